// PCX File (dialog 137): shows a PCX picture in the workstation palette and turns it into a
// graphic lump, a mip texture, a one-frame sprite or a palette lump; Edit runs the paint program
// on the file itself and shows the result. The PCX file itself is never written here.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/PreviewDlg.h"
#include "workstation/views/FileOpener.h"

class CPcxDlg : public CPreviewDlg {
public:
    CPcxDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    UINT m_Width = 0, m_Height = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Reads (again) and shows the picture; false, after its message, when it cannot be read.
    bool LoadImage();
    const ImagePreview& Preview() const { return m_Preview; }

protected:
    void OnMakeLump();
    void OnMakeMip();
    void OnMakeSprite();
    void OnExtractPalette();
    void OnEdit();
    LRESULT OnEditDone(WPARAM, LPARAM) override;
    DECLARE_MESSAGE_MAP()

    // Asks where a conversion goes; empty on Cancel.
    std::string AskSavePath(const char* extension, const char* filterName, const std::string& name);
    void Write(const std::string& path, const Bytes& data, const char* failure);
};

int ShowPcxEditor(const EditorInputs& inputs);
