// Pack Archive (dialog 150): a pack's folders and files as a tree, extracting the chosen file or
// folder, or the whole pack, into the folder the list shows. The pack itself is never changed.
#pragma once
#include "mfc/CDialog.h"
#include "mfc/CTreeListCtrl.h"
#include "workstation/formats/PakFile.h"
#include "workstation/views/FileOpener.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Folders (0) before files (1).
int CALLBACK CompareItemKind(LPARAM first, LPARAM second, LPARAM parameter);

// A pack's names as the dialog's tree of folders and files, built before anything is shown.
class PakOutline {
public:
    struct Node {
        std::string text;
        long kind = 0; // the item's data word: 0 folder, 1 file
        std::vector<std::unique_ptr<Node>> children; // in the order they came
        std::unordered_map<std::string, Node*> byText; // the first child of each text
        Node* Make(const std::string& name, long itemKind);
        // The children in the order the tree shows them: folders, then files, each group
        // alphabetical without regard to case, equal texts in the order they came.
        std::vector<const Node*> Ordered() const;
    };
    PakOutline();
    // A name such as a/b/c: the folders on its way, found by their exact text (a file of that
    // text serves too) or made, then the file.
    void Add(const std::string& name);
    const Node* Root() const { return m_root.get(); }

private:
    std::unique_ptr<Node> m_root;
};

// Confirm File Replace (dialog 170): Yes, Yes to All, No or Cancel for a file that is there.
class CReplaceDlg : public CDialog {
public:
    static constexpr int kYesToAll = 1201;
    CReplaceDlg(const std::string& name, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

protected:
    void OnYes() { EndDialog(IDYES); }
    void OnYesToAll() { EndDialog(kYesToAll); }
    void OnNo() { EndDialog(IDNO); }
    DECLARE_MESSAGE_MAP()

private:
    std::string m_Name;
};

// Extracting (dialog 171): a modeless window over the pack dialog while entries are copied,
// with the bytes copied, a bar and Cancel; the pack dialog takes no input meanwhile. Create Pack
// shows it too, under a caption of its own.
class CExtractProgressDlg : public CDialog {
public:
    explicit CExtractProgressDlg(CWnd* owner, const char* caption = nullptr);
    ~CExtractProgressDlg() override;
    // Shows the bytes copied and takes the input that came meanwhile; false once Cancel was
    // pressed.
    bool Step(uint64_t done, uint64_t total);
    void OnCancel() override { m_cancelled = true; }
    void OnOK() override {}

private:
    CWnd* m_owner;
    bool m_cancelled = false;
};

// Told at each step once the window shows and before it takes its input (tests press Cancel).
extern void (*ExtractProgressHook)(HWND progress, uint64_t done, uint64_t total);

// Create Pack of the folder under the Creating Pack window (once there is more than one block to
// copy), then its message: where the pack went and what was left out, or `failText` with the
// reason; nothing after Cancel. Answers the new pack's path, or "".
std::string CreatePakWithProgress(
    const std::string& directory, bool lowerCase, const std::string& failText);

// Not Extracted (dialog 172): how many entries were passed over, and each with why, one to a
// line in a read-only box the user can select and copy from; Copy puts the whole list on the
// clipboard.
class CNotExtractedDlg : public CDialog {
public:
    CNotExtractedDlg(
        std::string summary, const std::vector<std::string>& lines, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

protected:
    void OnCopy();
    DECLARE_MESSAGE_MAP()

private:
    std::string m_Summary;
    std::string m_List; // the lines joined by CR LF
};

class CPakDlg : public CDialog {
public:
    CPakDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    std::string m_PakPath;
    CTreeCtrl m_Tree;
    CString m_FileName;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void LoadDirectory();
    // Adds the entry's name to the outline LoadDirectory shows.
    void InsertPath(std::string name);
    // Where extraction writes: the folder the list shows (which holds the pack it opened), or
    // the pack's own folder without a list.
    std::string DestinationFolder() const;

protected:
    void OnSelchangedTree(NMHDR* header, LRESULT* result);
    void OnExtract();
    void OnUnpack();
    void OnExit() { OnOK(); }
    DECLARE_MESSAGE_MAP()

private:
    void Show(const PakOutline::Node* node, HTREEITEM item);
    // The operation's message, or what it passed over; the dialog ends when the pack is gone.
    void Finish(int result, const FileMessage& msg, const PakExtractStats& stats);

    TVSORTCB m_Sort{};
    PakOutline m_Outline;
};

int ShowPakEditor(const EditorInputs& inputs);
