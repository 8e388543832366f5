// An editor dialog over the named entries of one file (a map's textures, an archive's entries)
// in a multiple-selection list beside the focused entry's picture: the list, the name question
// and check, the mip texture editing and the outside program they share. Both dialogs place
// Extract, Replace, Rename and Edit on the same buttons, so their commands are routed here.
#pragma once
#include "workstation/app/DialogKeys.h"
#include "workstation/filedialogs/PreviewDlg.h"

#include <functional>
#include <string>
#include <vector>

struct FileMessage;

// Where a dialog's template places what every entry list dialog has.
struct EntryListLayout {
    UINT templateId;
    int listId, countId;
    RECT pane;
};

class CEntryListDlg : public CPreviewDlg {
public:
    CEntryListDlg(const EntryListLayout& layout, const EditorInputs& inputs, CWnd* parent);

    // The focused entry's size and the number of entries.
    int m_Width = 0, m_Height = 0, m_Count = 0;

    // The dialog and its pane set up, then the list filled (its damage said) and shown.
    BOOL OnInitDialog() override;
    // The file's name, the focused entry's size and the count; each dialog adds its own fields.
    void DoDataExchange(CDataExchange* dx) override;
    // Enter in the list or a field never closes the dialog.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    // Fills the list from the file; false when the file could not be read (the dialog ends).
    virtual bool LoadList(bool sayDamage) = 0;
    // The selection or the focused entry changed: the buttons and the picture follow.
    virtual void OnListChange() = 0;
    // Whether Enter was pressed in one of the dialog's own fields.
    virtual bool EnterInOwnField(const MSG*) const { return false; }
    // Whether the dialog opens with the first entry selected.
    virtual bool SelectsFirstOnOpen() const { return false; }
    // The entry commands on the buttons every such dialog has.
    virtual void OnExtractEntry() = 0;
    virtual void OnEditEntry() = 0;
    // The one selected entry's data taken from a file the user picks, then shown again.
    void OnReplaceEntry();
    // The one selected entry renamed in the file, then in the list, where it stays selected.
    void OnRenameEntry();
    // Asks for the file whose data replace the entry's; empty when cancelled.
    virtual std::string PickReplacement(const std::string& entry) = 0;
    // The file's own operations on one entry; false when they could not be done (the message
    // in `msg`).
    virtual bool ReplaceEntry(const std::string& entry, const std::string& path, FileMessage* msg)
        = 0;
    virtual bool RenameEntry(const std::string& old, const std::string& name, FileMessage* msg) = 0;
    // The list's own control differs from dialog to dialog, so its selection change cannot
    // stand in a map.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    DECLARE_MESSAGE_MAP()

    // A load of the file's names done: one that failed is reported (the file's own failure ends
    // the dialog); the damage of a file that loaded is said when asked (once, when it opens); the
    // names fill the list and give the count. False when the load failed.
    bool ShowLoaded(
        bool loaded, const FileMessage& msg, bool sayDamage, const std::vector<std::string>& names);

    std::vector<std::string> SelectedNames() const;
    // The entry's text; empty when it does not fit a name.
    std::string ListText(int index) const;
    // Asks for a name with `name` offered; false when cancelled or nothing was entered (said).
    bool AskName(std::string& name);
    // Whether another entry already has the name, whatever its case; with skipSelected the first
    // selected entry (the one being renamed) does not count.
    bool NameTaken(const std::string& name, bool skipSelected) const;
    // The new name for the selected entry `old`; false when none was given or another entry has
    // it (said).
    bool AskRename(const std::string& old, std::string& name);
    // Shows a mip texture file in the Multum In Parvo Texture dialog until it is closed.
    void EditMipFile(const std::string& path, const std::string& fileName);

    // Entries copied into a WAD2 archive the user picks: `copy` makes it anew (`made`) where no
    // file is, or adds to it where one is and is an archive (a file that is not is said). The
    // file list learns of a new archive, and with `listExisting` of a changed one too.
    void AddToWad(bool listExisting,
        const std::function<int(bool made, const std::string& path, FileMessage* msg)>& copy);

    const int m_ListId, m_CountId;
    std::string m_TempFile;
};
