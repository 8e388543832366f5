// BSP Map (dialog 138): the textures of a compiled map by name with the focused one's picture;
// textures extracted, replaced, renamed, edited in the Multum In Parvo Texture dialog and copied
// into WAD2 archives; the entity text extracted, replaced and edited outside. Every change is
// written to the map at once.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/ExternalEdit.h"
#include "workstation/filedialogs/PreviewDlg.h"
#include "workstation/views/FileOpener.h"

#include <vector>

class CBspDlg : public CPreviewDlg {
public:
    CBspDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    int m_Count = 0;
    int m_Width = 0, m_Height = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    bool Editing() const { return m_Runner.IsRunning(); }

protected:
    bool LoadMipList(bool sayDamage = false);
    void OnSelchangeMipList();
    void OnExtractMip();
    void OnReplaceMip();
    void OnRenameMip();
    void OnEditMip();
    void OnAddToWad();
    void OnExtractEntities();
    void OnReplaceEntities();
    void OnEditEntities();
    LRESULT OnEditDone(WPARAM, LPARAM);
    void OnExit() { OnOK(); }
    DECLARE_MESSAGE_MAP()

    std::vector<std::string> SelectedNames() const;
    std::string TextureFileName(const std::string& name) const;

    ExternalEditRunner m_Runner;
    std::string m_TempFile;
};

int ShowBspEditor(const EditorInputs& inputs);
