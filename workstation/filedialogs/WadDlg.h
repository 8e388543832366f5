// Wad Archive (dialog 145): the entries of a WAD2 archive by name with the focused entry's kind,
// size and picture; entries exported, imported, replaced, renamed, deleted, converted, copied
// into other archives and edited (mip textures in the Multum In Parvo Texture dialog). Every
// change rewrites the archive at once.
#pragma once
#include "workstation/filedialogs/EntryListDlg.h"
#include "workstation/views/FileOpener.h"

#include <vector>

class CWadDlg : public CEntryListDlg {
public:
    CWadDlg(const EditorInputs& inputs, CWnd* parent = nullptr)
        : CEntryListDlg({145, 1006, 1020, {105, 25, 320, 150}}, inputs, parent)
    {}

    CString m_Kind;
    long m_Wasted = 0;

    void DoDataExchange(CDataExchange* dx) override;

protected:
    bool LoadList(bool sayDamage) override;
    bool EnterInOwnField(const MSG* msg) const override
    {
        return IsEnterIn(*this, msg, {1016, 1078});
    }
    bool LoadDirectory() { return LoadList(false); }
    void OnListChange() override;
    bool SelectsFirstOnOpen() const override { return true; }
    void OnExtractEntry() override;
    void OnImport();
    std::string PickReplacement(const std::string& entry) override;
    bool ReplaceEntry(const std::string& entry, const std::string& path, FileMessage* msg) override;
    bool RenameEntry(const std::string& old, const std::string& name, FileMessage* msg) override;
    void OnDelete();
    void OnClean();
    void OnAddTo();
    void OnEditEntry() override;
    LRESULT OnEditDone(WPARAM, LPARAM) override;
    void OnMakeLump() { Convert(0); }
    void OnMakeMip() { Convert(1); }
    void OnMakeConchars() { Convert(2); }
    DECLARE_MESSAGE_MAP()

    void Convert(int target);
    std::string FocusedName() const;
    void SelectName(const std::string& name);
    // Shows the operation's message; an archive that cannot be opened ends the dialog.
    void Fail(const FileMessage& msg) override;

    std::string m_EditedName;
};

int ShowWadEditor(const EditorInputs& inputs);
