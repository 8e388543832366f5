// BSP Map (dialog 138): the textures of a compiled map by name with the focused one's picture;
// textures extracted, replaced, renamed, edited in the Multum In Parvo Texture dialog and copied
// into WAD2 archives; the entity text extracted, replaced and edited outside. Every change is
// written to the map at once.
#pragma once
#include "workstation/filedialogs/EntryListDlg.h"
#include "workstation/views/FileOpener.h"

#include <vector>

class CBspDlg : public CEntryListDlg {
public:
    CBspDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    int m_Count = 0;

    void DoDataExchange(CDataExchange* dx) override;

protected:
    bool LoadList(bool sayDamage) override;
    bool EnterInOwnField(const MSG* msg) const override { return IsEnterIn(*this, msg, {1105}); }
    void OnListChange() override;
    void OnExtractMip();
    void OnReplaceMip();
    void OnRenameMip();
    void OnEditMip();
    void OnAddToWad();
    void OnExtractEntities();
    void OnReplaceEntities();
    void OnEditEntities();
    LRESULT OnEditDone(WPARAM, LPARAM) override;
    DECLARE_MESSAGE_MAP()

    std::string TextureFileName(const std::string& name) const;
};

int ShowBspEditor(const EditorInputs& inputs);
