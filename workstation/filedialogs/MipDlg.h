// Multum In Parvo Texture (dialog 140): one .mip file, one of its four levels at a time; rename,
// export a level as PCX, replace it from PCX, edit it outside, rebuild the smaller levels. Every
// change is written to the file at once.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/PreviewDlg.h"
#include "workstation/views/FileOpener.h"

class CMipDlg : public CPreviewDlg {
public:
    CMipDlg(const EditorInputs& inputs, CWnd* parent = nullptr);

    CString m_Name;
    int m_Width = 0, m_Height = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    int Level() const;
    // The name Export, Replace and Edit offer for the level shown.
    std::string DefaultLevelName() const;
    const ImagePreview& Preview() const { return m_Preview; }

protected:
    void OnSelchangeLevel();
    void OnExport();
    void OnReplace();
    void OnRebuild();
    void OnChangeName() { UpdateData(TRUE); }
    void OnExit() override;
    void OnEdit();
    LRESULT OnEditDone(WPARAM, LPARAM) override;
    DECLARE_MESSAGE_MAP()

    std::string m_TempFile;
};

int ShowMipEditor(const EditorInputs& inputs);
