// A file editor dialog with a picture pane: the pane takes the dialog's paint, scroll-bar and
// destroy messages.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/ImagePreview.h"

class CPreviewDlg : public CDialog {
public:
    using CDialog::CDialog;

protected:
    // The pane lives in the editor, built after the palette it draws with.
    virtual ImagePreview& PreviewPane() = 0;

    void OnPaint();
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
