// DefWindowProc: text, frames and hit testing, closing, system commands, cursors.
#include "win32/user/user_internal.h"
#include "win32/user/ui_hooks.h"

#include <algorithm>
#include <cstring>

// Gives windows their default behaviour and works out where the parts of their frames lie.
// DefWindowProcA first offers a message to DefUiProc and handles it here only if that declines.
// FrameSize and CaptionHeight supply the measurements for the client area, the caption buttons and
// hit testing, so these must change together to stay in step. Window records are read under the
// lock of S(), which is released before messages are sent or frames painted, because the code
// reached that way may take the lock itself.
void SendMoveSize(HWND hwnd, const WINDOWPOS* pos);

using namespace user;

namespace user {

// The first match wins, so a sizing frame takes precedence over a dialog frame and that over a
// thin border. The one value serves both directions.
void FrameSize(DWORD style, DWORD exStyle, int* cx, int* cy)
{
    int f = 0;
    if (style & WS_THICKFRAME)
        f = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        f = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        f = GetSystemMetrics(SM_CXBORDER);
    *cx = *cy = f;
}

int CaptionHeight(DWORD style, DWORD exStyle)
{
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain border gives
    // no caption.
    if ((style & WS_CAPTION) != WS_CAPTION)
        return 0;
    return (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION)
                                        : GetSystemMetrics(SM_CYCAPTION);
}

// Caption buttons in screen coordinates: close at the right, then maximise and minimise.
RECT CaptionButtonRect(Window* w, int hit)
{
    // Call with the lock held. A button the window lacks gets an empty rectangle, which no point
    // can hit.
    RECT r = ScreenRect(w), none{0, 0, 0, 0};
    int f, fy;
    FrameSize(w->style, w->exStyle, &f, &fy);
    int cap = CaptionHeight(w->style, w->exStyle);
    if (!cap)
        return none;
    // With a caption of 19 the buttons are 14 high and 16 wide. If the frame is 4 and the right
    // edge 200, close spans 178 to 194, maximise 160 to 176 and minimise 144 to 160.
    int bh = cap - 1 - 4, bw = bh + 2;
    int top = r.top + fy + 2;
    RECT close{r.right - f - 2 - bw, top, r.right - f - 2, top + bh};
    bool sys = (w->style & WS_SYSMENU) != 0;
    // The two boxes need a system menu and are not given to tool windows.
    bool boxes
        = sys && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !(w->exStyle & WS_EX_TOOLWINDOW);
    RECT max{close.left - 2 - bw, top, close.left - 2, top + bh};
    RECT min{max.left - bw, top, max.left, top + bh};
    // Only a window that asks for a maximise box has one; a lone minimise box takes its place.
    bool hasMax = (w->style & WS_MAXIMIZEBOX) != 0;
    if (!hasMax)
        min = max;
    switch (hit) {
    case HTCLOSE:
        return sys ? close : none;
    case HTMAXBUTTON:
        return boxes && hasMax ? max : none;
    case HTMINBUTTON:
        return boxes ? min : none;
    }
    return none;
}

// Tests from the most certain area to the least: minimised caption, client, sizing edges, plain
// frame, caption, menu, scroll bars. Later tests rely on earlier ones having returned, so the
// order matters.
LRESULT HitTest(HWND hwnd, POINT pt)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = Find(hwnd);
    if (!w)
        return HTNOWHERE;
    RECT r = ScreenRect(w);
    if (!PtInRect(&r, pt))
        return HTNOWHERE;
    if (w->style & WS_MINIMIZE) {
        // Its caption's buttons stay there to be pressed: the minimise box restores it.
        for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
            RECT b = CaptionButtonRect(w, hit);
            if (PtInRect(&b, pt))
                return hit;
        }
        return HTCAPTION;
    }
    RECT c = ScreenClientRect(w);
    if (PtInRect(&c, pt))
        return HTCLIENT;
    int f, fy;
    FrameSize(w->style, w->exStyle, &f, &fy);
    // A maximised window cannot be sized, so its edges fall through to HTBORDER.
    if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
        // Corners reach further along the edge than the frame is thick. With a caption metric of
        // 19 and a frame of 4, a point 2 below the top gives HTTOPLEFT when 10 from the left, but
        // HTTOP when 40 from it.
        int corner = GetSystemMetrics(SM_CYCAPTION) - 3;
        bool left = pt.x < r.left + f, right = pt.x >= r.right - f;
        bool top = pt.y < r.top + fy, bottom = pt.y >= r.bottom - fy;
        if (left || right || top || bottom) {
            bool nearLeft = pt.x < r.left + corner, nearRight = pt.x >= r.right - corner;
            bool nearTop = pt.y < r.top + corner, nearBottom = pt.y >= r.bottom - corner;
            if ((top && nearLeft) || (left && nearTop))
                return HTTOPLEFT;
            if ((top && nearRight) || (right && nearTop))
                return HTTOPRIGHT;
            if ((bottom && nearLeft) || (left && nearBottom))
                return HTBOTTOMLEFT;
            if ((bottom && nearRight) || (right && nearBottom))
                return HTBOTTOMRIGHT;
            if (left)
                return HTLEFT;
            if (right)
                return HTRIGHT;
            if (top)
                return HTTOP;
            return HTBOTTOM;
        }
    }
    RECT inner = r;
    InflateRect(&inner, -f, -fy);
    if (!PtInRect(&inner, pt))
        return HTBORDER;
    int cap = CaptionHeight(w->style, w->exStyle);
    if (cap && pt.y < inner.top + cap) {
        for (int hit : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
            RECT b = CaptionButtonRect(w, hit);
            if (PtInRect(&b, pt))
                return hit;
        }
        // The leftmost part of the caption, as wide as the caption is high, opens the system menu.
        if ((w->style & WS_SYSMENU) && !(w->exStyle & WS_EX_TOOLWINDOW) && pt.x < inner.left + cap)
            return HTSYSMENU;
        return HTCAPTION;
    }
    if (!(w->style & WS_CHILD) && pt.y < c.top && HasMenuBar(hwnd))
        return HTMENU;
    // Scroll bars lie outside the client area, to its right and below it. The square where both
    // would meet matches neither test and counts as border.
    if ((w->style & WS_VSCROLL) && pt.x >= c.right && pt.y < c.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && pt.y >= c.bottom && pt.x < c.right)
        return HTHSCROLL;
    return HTBORDER;
}

} // namespace user

// Turns the window rectangle in r into its client rectangle in place; r is left as it was if the
// window is gone.
static void CalcClient(HWND hwnd, RECT* r)
{
    DWORD style, ex;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w)
            return;
        style = w->style;
        ex = w->exStyle;
    }
    // A minimised window has an empty client area at its top left corner.
    if (style & WS_MINIMIZE) {
        r->right = r->left;
        r->bottom = r->top;
        return;
    }
    int f, fy;
    FrameSize(style, ex, &f, &fy);
    InflateRect(r, -f, -fy);
    r->top += CaptionHeight(style, ex);
    // Taken after the frame, since the menu bar's height is asked for the width that remains.
    // Children have no menu bar.
    if (!(style & WS_CHILD))
        r->top += MenuBarHeight(hwnd, r->right - r->left);
    if (ex & WS_EX_CLIENTEDGE)
        InflateRect(r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    if (style & WS_VSCROLL)
        r->right -= GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its own frame would turn the rectangle inside out; the size stops at
    // zero instead.
    if (r->right < r->left)
        r->right = r->left;
    if (r->bottom < r->top)
        r->bottom = r->top;
}

// Opposite edges and corners share a double arrow; every other hit gets the plain arrow.
static LPCSTR SizeCursor(int hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    }
    return IDC_ARROW;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A separate flag is needed because 0 is also a proper result of a handled message.
    bool handled = false;
    LRESULT ui = DefUiProc(hwnd, message, wParam, lParam, &handled);
    if (handled)
        return ui;
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = (CREATESTRUCTA*)lParam;
        // The name may be a resource number instead of a pointer, and must then not be read as
        // text.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            std::lock_guard<std::mutex> g(S().lock);
            if (Window* w = Find(hwnd))
                w->text = cs->lpszName;
        }
        // FALSE here would make the window's creation fail.
        return TRUE;
    }
    case WM_NCCALCSIZE:
        // With wParam set, lParam points to a larger structure whose first rectangle is the one to
        // change; otherwise it points to the rectangle itself.
        if (lParam)
            CalcClient(hwnd, wParam ? &((NCCALCSIZE_PARAMS*)lParam)->rgrc[0] : (RECT*)lParam);
        return 0;
    case WM_NCHITTEST:
        // The macros keep the sign, as screen coordinates can be negative.
        return HitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
        PaintFrame(hwnd);
        return 0;
    case WM_NCACTIVATE: {
        {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            if (!w)
                return FALSE;
            // Stored before painting, and the inner block ends first so that PaintFrame runs
            // without the lock.
            w->ncActive = wParam != 0;
        }
        PaintFrame(hwnd);
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The empty pair marks the window as painted; without it WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseBackground(hwnd, (HDC)wParam) ? 1 : 0;
    case WM_SETTEXT: {
        {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            if (!w)
                return FALSE;
            w->text = lParam ? (const char*)lParam : "";
        }
        PaintFrame(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        char* buf = (char*)lParam;
        if (!w || !buf || wParam == 0)
            return 0;
        // wParam counts the closing zero: "Hello" with room for 4 is stored as "Hel" and 3 is
        // returned.
        size_t n = std::min(w->text.size(), (size_t)wParam - 1);
        memcpy(buf, w->text.data(), n);
        buf[n] = 0;
        return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        return w ? (LRESULT)w->text.size() : 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are for the system's own use and are masked off, so 0xF063 still
        // counts as SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Goes through the window's own procedure, which may refuse to close; DestroyWindow is
            // reached only if WM_CLOSE comes back here.
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        }
        return 0;
    case WM_NCLBUTTONDOWN: {
        int hit = (int)wParam;
        bool maximized = IsZoomed(hwnd);
        // Buttons can be pressed at any time, but a maximised window can be neither moved nor
        // sized. The hit codes from HTLEFT to HTBOTTOMRIGHT are consecutive and cover the edges
        // and corners.
        if (hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON
            || (!maximized && (hit == HTCAPTION || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT))))
            BeginTracking(hwnd, hit, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    case WM_NCLBUTTONUP:
        if (wParam == HTCLOSE || wParam == HTMINBUTTON || wParam == HTMAXBUTTON)
            CaptionButtonReleased(
                hwnd, (int)wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_NCLBUTTONDBLCLK:
        // Tested first, so a minimised window is restored even if it has no maximise box.
        if (wParam == HTCAPTION && IsIconic(hwnd))
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
        else if (wParam == HTCAPTION && (GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
            PostMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_MOUSEACTIVATE: {
        HWND parent = nullptr;
        {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            if (w && (w->style & WS_CHILD) && w->parent)
                parent = w->parent->hwnd;
        }
        if (parent) {
            // The parent decides first; only if it answers 0 does the child allow activation
            // itself.
            LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    }
    case WM_MOUSEWHEEL: {
        // A child that does not scroll passes the wheel to its parent.
        HWND parent = nullptr;
        {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            // The climb stops below the desktop, so a wheel turn nobody uses ends with 0.
            if (w && (w->style & WS_CHILD) && w->parent && w->parent != S().desktop)
                parent = w->parent->hwnd;
        }
        return parent ? SendMessageA(parent, WM_MOUSEWHEEL, wParam, lParam) : 0;
    }
    case WM_ACTIVATE:
        // A nonzero high word means that the window is minimised, and then it takes no focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            SetFocus(hwnd);
        return 0;
    case WM_SETCURSOR: {
        HWND parent = nullptr;
        HCURSOR cls = nullptr;
        {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            if (!w)
                return FALSE;
            if ((w->style & WS_CHILD) && w->parent)
                parent = w->parent->hwnd;
            cls = w->cls->cursor;
        }
        // Parents are asked before the cursor is set, and a parent that returns TRUE keeps its own
        // choice.
        if (parent && SendMessageA(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        int hit = (short)LOWORD(lParam);
        if (hit == HTCLIENT) {
            if (cls)
                SetCursor(cls);
            // Without a class cursor nothing is set and the current cursor stays.
            return cls != nullptr;
        }
        SetCursor(LoadCursorA(nullptr, SizeCursor(hit)));
        return FALSE;
    }
    case WM_WINDOWPOSCHANGED:
        SendMoveSize(hwnd, (const WINDOWPOS*)lParam);
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is set while Alt is held.
        if (wParam == VK_F1 + 3 && (lParam & (1 << 29))) { // Alt+F4
            HWND top = hwnd;
            // Focus may be in a nested child, so this climbs to the first window that is not a
            // child and closes that.
            for (HWND p; (GetWindowLongA(top, GWL_STYLE) & WS_CHILD) && (p = GetParent(top));)
                top = p;
            PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_CANCELMODE:
        // Only this window's own capture is released; another window's is left alone.
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_SHOWWINDOW:
    case WM_GETMINMAXINFO:
        return 0;
    }
    return 0;
}
