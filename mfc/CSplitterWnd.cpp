/*
 * Divides a window into a grid of panes with bars between them that the user can drag.
 * CreateStatic must come first, as it sizes the row and column records; CreateView then fills the
 * cells one by one. The panes are not stored: they are found again as child windows by an id
 * computed from row and column. Dragging and the setters only record what is wanted; RecalcLayout
 * turns that and the client size into current sizes, which painting and bar hit-testing read.
 */
#include "mfc/CFrameWnd.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id)
{
    // IsChildPane reads a pane's id as 16 times the row plus the column, so more than 16 columns
    // would make ids ambiguous.
    if (!parent || rows < 1 || cols < 1 || rows > 16 || cols > 16 || m_hWnd)
        return FALSE;
    // The records must be in place before the window is made, because a WM_SIZE sent during
    // creation can already run the layout.
    m_nRows = rows;
    m_nCols = cols;
    m_rows.assign((size_t)rows, Info{});
    m_cols.assign((size_t)cols, Info{});
    LPCSTR cls = RegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW), nullptr);
    CRect r(0, 0, 0, 0);
    if (parent->m_hWnd)
        parent->GetClientRect(&r);
    return CWnd::Create(cls, nullptr, style | WS_CHILD | WS_CLIPCHILDREN, r, parent, id);
}

BOOL CSplitterWnd::CreateView(
    int row, int col, CRuntimeClass* viewClass, SIZE initial, CCreateContext* context)
{
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !viewClass
        || GetPane(row, col))
        return FALSE;
    // A size belongs to a whole column or row, so the last pane made in it decides its ideal size.
    m_cols[(size_t)col].ideal = std::max<int>(initial.cx, 0);
    m_rows[(size_t)row].ideal = std::max<int>(initial.cy, 0);
    CObject* made = viewClass->CreateObject();
    CWnd* view = DYNAMIC_DOWNCAST(CWnd, made);
    if (!view) {
        delete made;
        return FALSE;
    }
    CCreateContext local;
    if (!context)
        context = &local;
    CRect r(0, 0, initial.cx, initial.cy);
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, r, this,
            (UINT)IdFromRowCol(row, col), context)) {
        // A view whose window never came deletes itself only through the window.
        if (!view->m_hWnd)
            delete view;
        return FALSE;
    }
    // The rectangle given at creation is provisional; this puts the pane into its cell.
    RecalcLayout();
    return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols)
        return nullptr;
    HWND pane = ::GetDlgItem(m_hWnd, IdFromRowCol(row, col));
    return pane ? FromHandle(pane) : nullptr;
}

BOOL CSplitterWnd::IsChildPane(CWnd* wnd, int* row, int* col) const
{
    if (!wnd || !wnd->m_hWnd || ::GetParent(wnd->m_hWnd) != m_hWnd)
        return FALSE;
    // Offset 18 from the first pane id means row 1, column 2.
    int id = wnd->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
    if (id < 0 || id / 16 >= m_nRows || id % 16 >= m_nCols)
        return FALSE;
    if (row)
        *row = id / 16;
    if (col)
        *col = id % 16;
    return TRUE;
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int min)
{
    if (col < 0 || col >= m_nCols)
        return;
    // Takes effect at the next RecalcLayout, which is not started here.
    m_cols[(size_t)col].ideal = std::max(ideal, 0);
    m_cols[(size_t)col].min = std::max(min, 0);
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& min) const
{
    if (col < 0 || col >= m_nCols) {
        current = min = 0;
        return;
    }
    current = m_cols[(size_t)col].current;
    min = m_cols[(size_t)col].min;
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int min)
{
    if (row < 0 || row >= m_nRows)
        return;
    m_rows[(size_t)row].ideal = std::max(ideal, 0);
    m_rows[(size_t)row].min = std::max(min, 0);
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& min) const
{
    if (row < 0 || row >= m_nRows) {
        current = min = 0;
        return;
    }
    current = m_rows[(size_t)row].current;
    min = m_rows[(size_t)row].min;
}

// Every pane but the last gets its ideal size while it fits (none when that is below its
// minimum); the last pane takes what remains.
void CSplitterWnd::Lay(std::vector<Info>& infos, int total)
{
    int left = total;
    for (size_t i = 0; i < infos.size(); i++) {
        Info& in = infos[i];
        // The last pane has no bar after it. If kBorder were 2 and kBar 4, a total of 200 and an
        // ideal of 80 would give the first of two panes 80 (frame 8, room 192) and the last 108
        // (left 112, frame 4).
        int frame = 2 * kBorder + (i + 1 < infos.size() ? kBar : 0);
        int room = std::max(left - frame, 0);
        int want = i + 1 < infos.size() ? std::min(in.ideal, room) : room;
        if (want < in.min && i + 1 < infos.size())
            want = 0;
        // Only current is written; the ideal stays, so a pane squeezed by a small window regains
        // its size when there is room.
        in.current = want;
        left -= want + frame;
    }
}

void CSplitterWnd::RecalcLayout()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    Lay(m_cols, client.Width());
    Lay(m_rows, client.Height());
    int y = 0;
    for (int r = 0; r < m_nRows; r++) {
        int x = 0;
        for (int c = 0; c < m_nCols; c++) {
            if (CWnd* pane = GetPane(r, c))
                pane->MoveWindow(x + kBorder, y + kBorder, m_cols[(size_t)c].current,
                    m_rows[(size_t)r].current, TRUE);
            x += m_cols[(size_t)c].current + 2 * kBorder + kBar;
        }
        y += m_rows[(size_t)r].current + 2 * kBorder + kBar;
    }
    Invalidate(TRUE);
}

// Bar i lies after column or row i. Columns are tested first, so they win where two bars cross,
// and betweenColumns is left alone when the result is -1.
int CSplitterWnd::BarAt(POINT pt, bool* betweenColumns) const
{
    int x = 0;
    for (int c = 0; c + 1 < m_nCols; c++) {
        x += m_cols[(size_t)c].current + 2 * kBorder;
        if (pt.x >= x && pt.x < x + kBar) {
            *betweenColumns = true;
            return c;
        }
        x += kBar;
    }
    int y = 0;
    for (int r = 0; r + 1 < m_nRows; r++) {
        y += m_rows[(size_t)r].current + 2 * kBorder;
        if (pt.y >= y && pt.y < y + kBar) {
            *betweenColumns = false;
            return r;
        }
        y += kBar;
    }
    return -1;
}

// The steps along x and y must match RecalcLayout, or the edges would not surround the panes.
void CSplitterWnd::Paint(HDC dc)
{
    CRect client;
    GetClientRect(&client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_3DFACE));
    int y = 0;
    for (int r = 0; r < m_nRows; r++) {
        int x = 0;
        for (int c = 0; c < m_nCols; c++) {
            RECT box{x, y, x + m_cols[(size_t)c].current + 2 * kBorder,
                y + m_rows[(size_t)r].current + 2 * kBorder};
            ::DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
            x = box.right + kBar;
        }
        y += m_rows[(size_t)r].current + 2 * kBorder + kBar;
    }
}

LRESULT CSplitterWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        RecalcLayout();
        return r;
    }
    case WM_ERASEBKGND:
        // Claims the erase as done, since Paint fills the whole client area; erasing as well would
        // flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (dc)
            Paint(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_SETCURSOR: {
        if (LOWORD(lParam) == HTCLIENT && (HWND)wParam == m_hWnd) {
            POINT pt;
            ::GetCursorPos(&pt);
            ::ScreenToClient(m_hWnd, &pt);
            bool cols = true;
            if (m_tracking >= 0 || BarAt(pt, &cols) >= 0) {
                cols = m_tracking >= 0 ? m_trackColumns : cols;
                ::SetCursor(::LoadCursorA(nullptr, cols ? IDC_SIZEWE : IDC_SIZENS));
                return TRUE;
            }
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        bool cols = true;
        int bar = BarAt(pt, &cols);
        if (bar < 0)
            break;
        m_tracking = bar;
        m_trackColumns = cols;
        // Where in the bar it was taken, so that the bar does not jump.
        int start = 0;
        const std::vector<Info>& infos = cols ? m_cols : m_rows;
        for (int i = 0; i < bar; i++)
            start += infos[(size_t)i].current + 2 * kBorder + kBar;
        // A first column 100 wide whose bar is taken at x 105 gives offset 5; moving to x 125 then
        // gives a width of 125 - 0 - 5 = 120.
        m_trackOffset = (cols ? pt.x : pt.y) - start - infos[(size_t)bar].current;
        ::SetCapture(m_hWnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_tracking >= 0) {
            // With the mouse captured the pointer may be left of or above the window, so the words
            // are read as signed.
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            std::vector<Info>& infos = m_trackColumns ? m_cols : m_rows;
            int start = 0;
            for (int i = 0; i < m_tracking; i++)
                start += infos[(size_t)i].current + 2 * kBorder + kBar;
            int size = (m_trackColumns ? pt.x : pt.y) - start - m_trackOffset;
            infos[(size_t)m_tracking].ideal = std::max(size, 0);
            RecalcLayout();
            ::UpdateWindow(m_hWnd);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (m_tracking >= 0) {
            // Cleared before the release, which itself sends WM_CAPTURECHANGED.
            m_tracking = -1;
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // Also ends the drag when another window takes the capture and no button-up arrives here.
        m_tracking = -1;
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CWnd* CSplitterWnd::GetActivePane(int* row, int* col) const
{
    CFrameWnd* frame = GetParentFrame();
    CWnd* view = frame ? (CWnd*)frame->GetActiveView() : nullptr;
    if (!view || !IsChildPane(view, row, col)) {
        // Without an active view among the panes the focus decides, but only if a pane itself has
        // it and not a control inside one.
        view = FromHandle(::GetFocus());
        if (!view || !IsChildPane(view, row, col))
            return nullptr;
    }
    return view;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* wnd)
{
    CWnd* pane = wnd ? wnd : GetPane(row, col);
    if (!pane)
        return;
    CFrameWnd* frame = GetParentFrame();
    CView* view = DYNAMIC_DOWNCAST(CView, pane);
    // GetActivePane asks the frame first, so a view is made active through the frame; a pane that
    // is no view, or has no frame, just gets the focus.
    if (frame && view)
        frame->SetActiveView(view);
    else
        pane->SetFocus();
}

void CSplitterWnd::ActivateNext(BOOL previous)
{
    int row = 0, col = 0;
    if (!GetActivePane(&row, &col))
        row = col = 0;
    int count = m_nRows * m_nCols;
    int at = row * m_nCols + col;
    // Adding count - 1 steps back without going negative: in a 2 by 3 grid, back from 0 gives 5,
    // which is row 1, column 2.
    at = (at + (previous ? count - 1 : 1)) % count;
    SetActivePane(at / m_nCols, at % m_nCols);
}
