// An editor dialog over the named entries of one file (a map's textures, an archive's entries)
// in a multiple-selection list beside the focused entry's picture: the list, the name question
// and check, the mip texture editing and the outside program they share.
#pragma once
#include "workstation/app/DialogKeys.h"
#include "workstation/filedialogs/ExternalEdit.h"
#include "workstation/filedialogs/PreviewDlg.h"

#include <string>
#include <vector>

class CEntryListDlg : public CPreviewDlg {
public:
    CEntryListDlg(UINT templateId, int listId, const EditorInputs& inputs, const RECT& pane,
        CWnd* parent);

    int m_Width = 0, m_Height = 0;

    // The dialog and its pane set up, then the list filled (its damage said) and shown.
    BOOL OnInitDialog() override;
    // The file's name and the focused entry's size; each dialog adds its own fields.
    void DoDataExchange(CDataExchange* dx) override;
    // Enter in the list or a field never closes the dialog.
    BOOL PreTranslateMessage(MSG* msg) override;
    // An outside program runs on an entry until its end has been handled.
    bool Editing() const { return m_Runner.IsRunning(); }

protected:
    // Fills the list from the file; false when the file could not be read (the dialog ends).
    virtual bool LoadList(bool sayDamage) = 0;
    // The selection or the focused entry changed: the buttons and the picture follow.
    virtual void OnListChange() = 0;
    // Whether Enter was pressed in one of the dialog's own fields.
    virtual bool EnterInOwnField(const MSG* msg) const = 0;
    // Whether the dialog opens with the first entry selected.
    virtual bool SelectsFirstOnOpen() const { return false; }
    // The outside program has ended: what it wrote is taken back.
    virtual LRESULT OnEditDone(WPARAM, LPARAM) = 0;
    void OnExit() { OnOK(); }
    DECLARE_MESSAGE_MAP()

    // A load of the file's names done: one that failed is reported (the file's own failure ends
    // the dialog); the damage of a file that loaded is said when asked (once, when it opens); the
    // names fill the list. False when the load failed.
    bool ShowLoaded(bool loaded, const struct FileMessage& msg, bool sayDamage,
        const std::vector<std::string>& names);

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
    // Puts the new name in the list in place of the old; the new name's row.
    int RenameInList(const std::string& old, const std::string& name);
    // Shows a mip texture file in the Multum In Parvo Texture dialog until it is closed.
    void EditMipFile(const std::string& path, const std::string& fileName);

    // Where selected textures go: an archive made anew, one they are added to, or none (the
    // choice was cancelled, or the file is no archive, which is said).
    enum class WadTarget { None, New, Existing };
    WadTarget ChooseWad(std::string& path);

    const int m_ListId;
    ExternalEditRunner m_Runner;
    std::string m_TempFile;
};
