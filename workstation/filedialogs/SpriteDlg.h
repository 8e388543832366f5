// Sprite (dialog 143): one frame of a sprite at a time with its offsets, the sprite's type,
// radius, beam length and synchronisation; frames exported, added, replaced, deleted and edited
// outside. Each change is written to the file at once.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/filedialogs/PreviewDlg.h"
#include "workstation/views/FileOpener.h"

class CSpriteDlg : public CPreviewDlg {
public:
    CSpriteDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    CString m_FrameText;
    int m_OriginX = 0, m_OriginY = 0;
    UINT m_Width = 0, m_Height = 0;
    float m_Radius = 0, m_BeamLength = 0;
    ExactFloatFields m_Floats;
    int m_Synchronize = 1;
    int m_Type = 0;
    int m_Frames = 0;
    int m_Current = 0; // 1-based; 0 for a sprite without frames

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // The name Export and Edit offer for a frame: torch_2.pcx for torch.spr at frame 2.
    std::string FrameName(int frame) const;

protected:
    bool ReadHeader();
    bool LoadFrame();
    bool WriteFrameInfo();
    void OnNext();
    void OnPrevious();
    void OnExit() override;
    void OnExport();
    void OnReplace();
    void OnAdd();
    void OnDelete();
    void OnEdit();
    LRESULT OnEditDone(WPARAM, LPARAM) override;
    DECLARE_MESSAGE_MAP()

    void ShowValues();

    std::string m_TempFile;
};

int ShowSpriteEditor(const EditorInputs& inputs);
