// Sprite (dialog 143): one frame of a sprite at a time with its offsets, the sprite's type,
// radius, beam length and synchronisation; frames exported, added, replaced, deleted and edited
// outside. Each change is written to the file at once.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/filedialogs/PictureSeriesDlg.h"
#include "workstation/views/FileOpener.h"

class CSpriteDlg : public CPictureSeriesDlg {
public:
    CSpriteDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    CString m_FrameText;
    int m_OriginX = 0, m_OriginY = 0;
    UINT m_Width = 0, m_Height = 0;
    float m_Radius = 0, m_BeamLength = 0;
    ExactFloatFields m_Floats;
    int m_Synchronize = 1;
    int m_Type = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The name Export and Edit offer for a frame.
    std::string FrameName(int frame) const { return PictureName(frame); }

protected:
    bool ReadHeader();
    bool LoadPicture() override;
    bool WriteFrameInfo();
    bool LeavePicture() override { return WriteFrameInfo(); }
    void OnExit() override;
    DECLARE_MESSAGE_MAP()

    void ShowValues();
};

int ShowSpriteEditor(const EditorInputs& inputs);
