// Graphic Lump (dialog 139): shows a lump, converts it to PCX, and rewrites it from the picture
// the paint program leaves after an external edit.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/PreviewDlg.h"
#include "workstation/views/FileOpener.h"

class CLumpDlg : public CPreviewDlg {
public:
    CLumpDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    UINT m_Width = 0, m_Height = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // False (after the message, with the dialog ended) when the lump cannot be read.
    bool LoadLump();

protected:
    void OnConvert();
    void OnEdit();
    LRESULT OnEditDone(WPARAM, LPARAM) override;
    DECLARE_MESSAGE_MAP()

    std::string m_TempFile;
};

int ShowLumpEditor(const EditorInputs& inputs);
