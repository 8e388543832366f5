#include "workstation/filedialogs/PreviewDlg.h"

BEGIN_MESSAGE_MAP(CPreviewDlg, CDialog)
ON_WM_PAINT()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_DESTROY()
END_MESSAGE_MAP()

void CPreviewDlg::OnPaint()
{
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
    PreviewPane().DrawPreview();
}

void CPreviewDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar)
{
    PreviewPane().OnScroll(WM_HSCROLL, code, pos, bar ? bar->m_hWnd : nullptr);
    CDialog::OnHScroll(code, pos, bar);
}

void CPreviewDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar)
{
    PreviewPane().OnScroll(WM_VSCROLL, code, pos, bar ? bar->m_hWnd : nullptr);
    CDialog::OnVScroll(code, pos, bar);
}

void CPreviewDlg::OnDestroy()
{
    CDialog::OnDestroy();
    PreviewPane().TearDown();
}
