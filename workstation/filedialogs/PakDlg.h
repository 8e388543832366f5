// Pack Archive (dialog 150): a pack's folders and files as a tree, extracting the chosen file or
// folder, or the whole pack, into the folder the list shows. The pack itself is never changed.
#pragma once
#include "mfc/CDialog.h"
#include "mfc/CTreeListCtrl.h"
#include "workstation/formats/PakFile.h"
#include "workstation/views/FileOpener.h"

// Folders (0) before files (1).
int CALLBACK CompareItemKind(LPARAM first, LPARAM second, LPARAM parameter);

class CPakDlg : public CDialog {
public:
    CPakDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    std::string m_PakPath;
    CTreeCtrl m_Tree;
    CString m_FileName;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void LoadDirectory();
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
    void SortUnder(HTREEITEM parent);
    // The operation's message, or what it passed over; the dialog ends when the pack is gone.
    void Finish(int result, const FileMessage& msg, const PakExtractStats& stats);

    TVSORTCB m_Sort{};
};

int ShowPakEditor(const EditorInputs& inputs);
