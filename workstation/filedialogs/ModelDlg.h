// Model (dialog 142): the skins of a model one at a time, exported, added, replaced, deleted
// and edited outside (written at once); the header's scale, origin, eye, radius, sync type and
// flags (Model Flags, dialog 147), written by Exit.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/filedialogs/PictureSeriesDlg.h"
#include "workstation/formats/ModelFile.h"
#include "workstation/views/FileOpener.h"

class CModelFlagsDlg : public CDialog {
public:
    explicit CModelFlagsDlg(uint32_t flags, CWnd* parent = nullptr);
    uint32_t m_Flags;
    int m_Trail = 7;
    int m_Rotates = 0;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnOk();
    DECLARE_MESSAGE_MAP()
};

class CModelDlg : public CPictureSeriesDlg {
public:
    CModelDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    CString m_SkinText;
    UINT m_Width = 0, m_Height = 0;
    int m_Synchronize = 1;
    ModelHeader m_Header; // the header values as edited
    ExactFloatFields m_Floats;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    bool ReadHeader();
    bool LoadPicture() override;
    void OnExit() override;
    void OnFlags();
    DECLARE_MESSAGE_MAP()
};

int ShowModelEditor(const EditorInputs& inputs);
