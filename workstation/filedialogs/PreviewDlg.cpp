/*
 * Connects a dialog's paint, scroll and destroy messages to its picture pane and gives the derived
 * editors one way to report file results. The pane gets its window in OnInitDialog, after the
 * dialog's own set-up, and is torn down in OnDestroy.
 */
#include "workstation/filedialogs/PreviewDlg.h"

#include "workstation/filedialogs/EditorSupport.h"
#include "workstation/views/FileOpener.h"

BEGIN_MESSAGE_MAP(CPreviewDlg, CDialog)
ON_WM_PAINT()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_DESTROY()
ON_BN_CLICKED(1004, OnExit)
ON_MESSAGE(WM_EDITDONE, OnEditDone)
END_MESSAGE_MAP()

CPreviewDlg::CPreviewDlg(
    UINT templateId, const EditorInputs& inputs, const RECT& pane, CWnd* parent)
    : CDialog(templateId, parent), m_FileName(inputs.name.c_str()), m_FullPath(inputs.path),
      m_TempDir(inputs.tempDir), m_Gamma(inputs.gamma), m_Palette(EditorPalette(inputs.palette)),
      m_Preview(pane, inputs.gamma, m_Palette)
{}

void CPreviewDlg::Fail(const FileMessage& msg)
{
    ShowFileMessage(msg);
    // The caption holds the path of the file that failed. Only the dialog's own file ends it; a
    // bad file the user picked does not.
    if (msg.caption == m_FullPath)
        EndDialog(IDOK);
}

void CPreviewDlg::ListWritten(bool written, const std::string& path, const FileMessage& msg)
{
    if (written)
        EditorCheckForFile(path);
    else
        Fail(msg);
}

BOOL CPreviewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Preview.SetUp(m_hWnd);
    return TRUE;
}

void CPreviewDlg::OnPaint()
{
    // The empty BeginPaint and EndPaint pair validates the window; without it Windows would keep
    // sending WM_PAINT. The pane draws afterwards.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
    m_Preview.DrawPreview();
}

void CPreviewDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    // The bar is null when the message comes from the window's own scroll bar and not from a
    // control.
    m_Preview.OnScroll(WM_HSCROLL, code, pos, bar ? bar->m_hWnd : nullptr);
    CDialog::OnHScroll(code, pos, bar);
}

void CPreviewDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    m_Preview.OnScroll(WM_VSCROLL, code, pos, bar ? bar->m_hWnd : nullptr);
    CDialog::OnVScroll(code, pos, bar);
}

void CPreviewDlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_Preview.TearDown();
}
