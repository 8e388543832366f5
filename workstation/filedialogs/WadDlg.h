// Wad Archive (dialog 145): the entries of a WAD2 archive by name with the focused entry's kind,
// size and picture; entries exported, imported, replaced, renamed, deleted, converted, copied
// into other archives and edited (mip textures in the Multum In Parvo Texture dialog). Every
// change rewrites the archive at once.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/ExternalEdit.h"
#include "workstation/filedialogs/PreviewDlg.h"
#include "workstation/views/FileOpener.h"

#include <vector>

class CWadDlg : public CPreviewDlg {
public:
    CWadDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    CString m_Kind;
    int m_Entries = 0;
    int m_Width = 0, m_Height = 0;
    long m_Wasted = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    bool Editing() const { return m_Runner.IsRunning(); }

protected:
    bool LoadDirectory(bool sayDamage = false);
    void OnSelchangeEntryList();
    void OnExport();
    void OnImport();
    void OnReplace();
    void OnRename();
    void OnDelete();
    void OnClean();
    void OnAddTo();
    void OnEdit();
    LRESULT OnEditDone(WPARAM, LPARAM);
    void OnMakeLump() { Convert(0); }
    void OnMakeMip() { Convert(1); }
    void OnMakeConchars() { Convert(2); }
    void OnExit() { OnOK(); }
    DECLARE_MESSAGE_MAP()

    void Convert(int target);
    std::vector<std::string> SelectedNames() const;
    std::string FocusedName() const;
    void SelectName(const std::string& name);
    // Shows the operation's message; an archive that cannot be opened ends the dialog.
    void Fail(const struct FileMessage& msg);
    bool AskName(std::string& name);

    ExternalEditRunner m_Runner;
    std::string m_TempFile, m_EditedName;
};

int ShowWadEditor(const EditorInputs& inputs);
