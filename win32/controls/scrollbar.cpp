// The SCROLLBAR class, the scroll bars of windows with WS_HSCROLL/WS_VSCROLL, and scrolling of a
// window's pixels. Both kinds of bar use the shared model, drawing and tracking of draw.cpp.
#include "win32/controls/controls_internal.h"
#include "win32/user/user_internal.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace ctl {

namespace {

// State of a SCROLLBAR control. A control keeps its model here, while the bars of a window's frame
// live in Bars(); both use the same Scroll type, so Apply and Fill serve both.
struct ScrollBar : State {
    Scroll model;
    int pressed = PartNone;
};

// Window scroll bars: [0] horizontal, [1] vertical. Map nodes stay put, so pointers into them
// last as long as the entry.
std::mutex barsLock;
// The map is allocated once and not deleted, so it stays usable while other static objects are
// destroyed at exit. Access to the map itself goes through barsLock.
std::map<HWND, Scroll[2]>& Bars()
{
    static auto* m = new std::map<HWND, Scroll[2]>();
    return *m;
}

// Finds the model of a frame bar, creating both bars of the window on first use with a maximum of
// 100. Returns null for a dead window and for codes other than SB_HORZ and SB_VERT, since bar
// indexes the two-element array. The lock covers the lookup and insertion; the pointer is used
// after it is released and is good until ForgetScrollBars erases the entry.
Scroll* WindowBar(HWND hwnd, int bar)
{
    if (!IsWindow(hwnd) || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    std::lock_guard<std::mutex> g(barsLock);
    auto it = Bars().find(hwnd);
    if (it == Bars().end()) {
        it = Bars()
                 .emplace(
                     std::piecewise_construct, std::forward_as_tuple(hwnd), std::forward_as_tuple())
                 .first;
        for (auto& s : it->second)
            s.max = 100;
    }
    return &it->second[bar];
}

bool Vertical(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

// The bar's rectangle in window coordinates (for painting) given the client's.
RECT BarRect(const RECT& client, int bar)
{
    // The bars lie just outside the client area: with a client of 0,0..200,100 and a bar width of
    // 17, the vertical one spans x 200..217 and y 0..100.
    if (bar == SB_VERT)
        return RECT{
            client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
    return RECT{
        client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

// The client rectangle on the screen, and its origin there.
RECT ScreenClient(HWND hwnd, POINT* origin)
{
    RECT c;
    GetClientRect(hwnd, &c);
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    OffsetRect(&c, o.x, o.y);
    *origin = o;
    return c;
}

RECT ScreenBar(HWND hwnd, int bar)
{
    POINT o;
    return BarRect(ScreenClient(hwnd, &o), bar);
}

void RedrawFrame(HWND hwnd) { user::PaintFrame(hwnd); }

// Shows or hides a window bar as its range asks, as Win32 does when a range is set.
void FitStyle(HWND hwnd, int bar, const Scroll& s, bool keep)
{
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    LONG style = (LONG)GetWindowLongA(hwnd, GWL_STYLE);
    // The bar is wanted if there is somewhere to scroll to, or if the caller asked to keep it
    // regardless.
    bool want = keep || s.MaxPos() > s.min;
    // Leaving early avoids a frame recalculation on each call. It also ends recursion: a size
    // handler that sets the range again finds the style bit already changed, because the bit is
    // written before SetWindowPos.
    if (want == ((style & bit) != 0))
        return;
    SetWindowLongA(hwnd, GWL_STYLE, want ? style | bit : style & ~bit);
    // Changing the style bit alone does not resize the client area; SWP_FRAMECHANGED makes the
    // window recompute its frame with or without the bar.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
        SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Copies the members named by fMask into the model and returns the resulting position. Clamp runs
// once after all of them, so a new position is checked against the range and page set in the same
// call, not against the old ones.
int Apply(Scroll& s, const SCROLLINFO* si)
{
    if (si->fMask & SIF_RANGE) {
        s.min = si->nMin;
        s.max = si->nMax;
    }
    // nPage is unsigned; limiting it to the largest int keeps a huge page from turning negative in
    // the cast.
    if (si->fMask & SIF_PAGE)
        s.page = (int)std::min<UINT>(si->nPage, 0x7FFFFFFF);
    if (si->fMask & SIF_POS)
        s.pos = si->nPos;
    s.Clamp();
    return s.pos;
}

// The reverse of Apply: writes just the members named by fMask and leaves the others as the caller
// had them. nTrackPos is the drag position while the thumb is being tracked and the plain position
// otherwise.
void Fill(const Scroll& s, SCROLLINFO* si)
{
    if (si->fMask & SIF_RANGE) {
        si->nMin = s.min;
        si->nMax = s.max;
    }
    if (si->fMask & SIF_PAGE)
        si->nPage = (UINT)s.page;
    if (si->fMask & SIF_POS)
        si->nPos = s.pos;
    if (si->fMask & SIF_TRACKPOS)
        si->nTrackPos = s.tracking ? s.track : s.pos;
}

void RedrawBar(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Runs a mouse drag or click on the control. The client point becomes a screen point, because the
// bar rectangle handed to TrackScroll is in screen coordinates too. Both callbacks look the state
// up again by handle instead of holding it, since the parent's scroll handler may destroy the
// control during tracking; the first then yields null and the second does nothing.
void TrackControl(HWND hwnd, POINT client)
{
    POINT o;
    const RECT rc = ScreenClient(hwnd, &o);
    POINT start{client.x + o.x, client.y + o.y};
    bool vertical = Vertical(hwnd);
    HWND parent = GetParent(hwnd);
    TrackScroll(
        parent, vertical ? WM_VSCROLL : WM_HSCROLL, hwnd, rc, vertical, start,
        [hwnd]() -> Scroll* {
            auto sb = Get<ScrollBar>(hwnd);
            return sb ? &sb->model : nullptr; // the registry keeps it while the window lives
        },
        [hwnd](int pressed) {
            if (auto sb = Get<ScrollBar>(hwnd)) {
                sb->pressed = pressed;
                RedrawBar(hwnd);
                // Paints the pressed look at once instead of waiting for WM_PAINT to come up in
                // the queue.
                UpdateWindow(hwnd);
            }
        });
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The local shared pointer keeps the state alive for the whole call, so s stays valid even if
    // a message sent from here destroys the window.
    auto sb = Get<ScrollBar>(hwnd);
    if (!sb) {
        if (msg == WM_NCCREATE)
            Attach(hwnd, std::make_shared<ScrollBar>());
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(sb.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    Scroll& s = sb->model;
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            ParentColor(hwnd, dc, WM_CTLCOLORSCROLLBAR);
            // A copy is drawn so that the window's own disabled state can grey the bar without
            // changing the model's flag. WM_ENABLE below repaints for the same reason.
            Scroll shown = s;
            shown.enabled = s.enabled && IsWindowEnabled(hwnd);
            DrawScroll(dc, rc, Vertical(hwnd), shown, sb->pressed);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        TrackControl(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        // -1 means the key does nothing here; 0 cannot serve for that because it is SB_LINEUP.
        // Arrow keys across the bar's direction are swallowed.
        int code = -1;
        bool v = Vertical(hwnd);
        switch (wParam) {
        case VK_UP:
            code = v ? SB_LINEUP : -1;
            break;
        case VK_DOWN:
            code = v ? SB_LINEDOWN : -1;
            break;
        case VK_LEFT:
            code = v ? -1 : SB_LINELEFT;
            break;
        case VK_RIGHT:
            code = v ? -1 : SB_LINERIGHT;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        }
        if (code >= 0) {
            HWND parent = GetParent(hwnd);
            // The key does not move the model. The parent is told the scroll code and sets the new
            // position itself, as with the mouse. Its handler may destroy this control, hence the
            // IsWindow check before SB_ENDSCROLL is sent.
            SendMessageA(parent, v ? WM_VSCROLL : WM_HSCROLL, (WPARAM)code, (LPARAM)hwnd);
            if (IsWindow(hwnd))
                SendMessageA(parent, v ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, (LPARAM)hwnd);
        }
        return 0;
    }
    case SBM_SETPOS: {
        int old = s.pos;
        s.pos = (int)wParam;
        s.Clamp();
        if (lParam)
            RedrawBar(hwnd);
        return old;
    }
    case SBM_GETPOS:
        return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        // The range messages return the previous position, not the previous range. Clamp then
        // pulls the position into the new limits.
        int old = s.pos;
        s.min = (int)wParam;
        s.max = (int)lParam;
        s.Clamp();
        if (msg == SBM_SETRANGEREDRAW)
            RedrawBar(hwnd);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam)
            *(int*)wParam = s.min;
        if (lParam)
            *(int*)lParam = s.max;
        return 0;
    case SBM_ENABLE_ARROWS:
        // The model has a single enabled flag for the whole bar, so it turns off just for
        // ESB_DISABLE_BOTH; other values turn it on.
        s.enabled = wParam != ESB_DISABLE_BOTH;
        RedrawBar(hwnd);
        return TRUE;
    case SBM_SETSCROLLINFO: {
        auto* si = (const SCROLLINFO*)lParam;
        if (!si)
            return 0;
        // Returns the position after clamping, which may differ from the one asked for. wParam is
        // the redraw flag.
        int r = Apply(s, si);
        if (wParam)
            RedrawBar(hwnd);
        return r;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = (SCROLLINFO*)lParam;
        if (!si)
            return FALSE;
        Fill(s, si);
        return TRUE;
    }
    case WM_ENABLE:
        RedrawBar(hwnd);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterScrollBar() { RegisterControlClass("ScrollBar", ScrollBarProc, CS_DBLCLKS, nullptr); }

// Called by the frame painter: draws the window's bars in window coordinates.
void PaintWindowScrollBars(HWND hwnd, HDC dc, const RECT& client, DWORD style)
{
    // style is passed in and decides which bars are drawn. A null model means the window is no
    // longer valid, so the loop ends the whole paint instead of trying the other bar.
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)))
            continue;
        Scroll* s = WindowBar(hwnd, bar);
        if (!s)
            return;
        Scroll shown = *s;
        DrawScroll(dc, BarRect(client, bar), bar == SB_VERT, shown, PartNone);
    }
    // With both bars present, the square where they meet belongs to neither rectangle from
    // BarRect, so it is filled here.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
        FillSys(dc,
            RECT{client.right, client.bottom, client.right + GetSystemMetrics(SM_CXVSCROLL),
                client.bottom + GetSystemMetrics(SM_CYHSCROLL)},
            COLOR_3DFACE);
}

// Drops both models of a window. Pointers obtained from WindowBar for it dangle afterwards, so
// callers that span message handling should fetch them again, as the tracking callback does.
void ForgetScrollBars(HWND hwnd)
{
    std::lock_guard<std::mutex> g(barsLock);
    Bars().erase(hwnd);
}

// Tracks a frame bar. The source handle is null because scroll messages from a window's own bars
// carry no control handle, unlike those of TrackControl. Hit codes other than HTVSCROLL are taken
// as the horizontal bar.
void TrackWindowScrollBar(HWND hwnd, int hit, POINT screen)
{
    int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    TrackScroll(
        hwnd, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, nullptr, ScreenBar(hwnd, bar),
        bar == SB_VERT, screen, [hwnd, bar]() { return WindowBar(hwnd, bar); },
        [hwnd](int) { RedrawFrame(hwnd); });
}

} // namespace ctl

using namespace ctl;

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (!info || !IsWindow(hwnd)) {
        UserSetLastError(info ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With SB_CTL, hwnd is the scroll bar control itself, so the request goes to its window
    // procedure; the other codes address the models in Bars().
    if (bar == SB_CTL)
        return (int)SendMessageA(hwnd, SBM_SETSCROLLINFO, (WPARAM)redraw, (LPARAM)info);
    Scroll* s = WindowBar(hwnd, bar);
    if (!s) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos = Apply(*s, info);
    // FitStyle can run the window's own handlers through SetWindowPos, and these may change or
    // erase the entry. So the result and a copy are taken first, and s is not used again.
    Scroll copy = *s;
    FitStyle(hwnd, bar, copy, (info->fMask & SIF_DISABLENOSCROLL) != 0);
    if (redraw)
        RedrawFrame(hwnd);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    if (!info || !IsWindow(hwnd))
        return FALSE;
    if (bar == SB_CTL)
        return (BOOL)SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, (LPARAM)info);
    Scroll* s = WindowBar(hwnd, bar);
    if (!s)
        return FALSE;
    Fill(*s, info);
    return TRUE;
}

// SetScrollInfo returns the new position while this function returns the old one, so the old is
// read first. A failed read ends the call before anything is set.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, bar, &old))
        return 0;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    // A failure also gives 0, which a caller cannot tell from a position of 0.
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // The span must fit in an int. It is computed in 64 bits because the subtraction could itself
    // overflow: -2000000000 to 2000000000 spans 4000000000 and is rejected.
    if ((long long)max - min > 0x7FFFFFFF) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    // Both pointers are required, and neither is written unless the range was read.
    if (!min || !max || !GetScrollInfo(hwnd, bar, &si))
        return FALSE;
    *min = si.nMin;
    *max = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (!IsWindow(hwnd))
        return FALSE;
    if (bar == SB_CTL)
        return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    // For frame bars just the style bits change; range, page and position stay in the model and
    // apply again when the bar is shown.
    LONG style = (LONG)GetWindowLongA(hwnd, GWL_STYLE);
    LONG bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL)
        : bar == SB_VERT       ? WS_VSCROLL
                               : WS_HSCROLL;
    LONG next = show ? style | bits : style & ~bits;
    if (next != style) {
        SetWindowLongA(hwnd, GWL_STYLE, next);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
            SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows)
{
    if (bar == SB_CTL)
        return (BOOL)SendMessageA(hwnd, SBM_ENABLE_ARROWS, arrows, 0);
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != SB_BOTH && bar != b)
            continue;
        Scroll* s = WindowBar(hwnd, b);
        if (!s)
            return FALSE;
        // Sets the flag for one bar, or for both with SB_BOTH. The frame is redrawn once after the
        // loop.
        s->enabled = arrows != ESB_DISABLE_BOTH;
    }
    RedrawFrame(hwnd);
    return TRUE;
}

namespace {

// The part of a client rectangle that other windows cover, in client coordinates; null when
// the window is gone.
HRGN HiddenPartOf(HWND hwnd, const RECT& area)
{
    // The lock is held while the window record is used. The returned region belongs to the caller,
    // who must delete it.
    std::lock_guard<std::mutex> g(user::S().lock);
    user::Window* w = user::Find(hwnd);
    if (!w)
        return nullptr;
    HRGN shown = user::VisibleRegion(w, true);
    const POINT origin = user::ClientOrigin(w);
    // The visible region is moved by the client origin so that it can be subtracted from area,
    // which is in client coordinates.
    OffsetRgn(shown, -origin.x, -origin.y);
    HRGN hidden = CreateRectRgnIndirect(&area);
    CombineRgn(hidden, hidden, shown, RGN_DIFF);
    DeleteObject(shown);
    return hidden;
}

} // namespace

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
    LPRECT updateRect, UINT flags)
{
    RECT client;
    if (!GetClientRect(hwnd, &client))
        return ERROR;
    RECT area = scroll ? *scroll : client;
    RECT limit = clip ? *clip : client;
    // From here on, area is the source and limit the clip, both cut to the client. For a 100 by
    // 100 client with dy -10 and no rectangles given, moved is y -10..90 and dest is y 0..90, so
    // the strip y 90..100 is left to repaint.
    IntersectRect(&area, &area, &client);
    IntersectRect(&limit, &limit, &client);
    RECT moved = area;
    OffsetRect(&moved, dx, dy);
    RECT dest;
    IntersectRect(&dest, &moved, &limit);
    // The pixels go through a bitmap so overlapping source and destination do not smear.
    if (!IsRectEmpty(&dest) && IsWindowVisible(hwnd)) {
        HDC dc = GetDC(hwnd);
        int w = dest.right - dest.left, h = dest.bottom - dest.top;
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bm = CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ old = SelectObject(mem, bm);
        // The source is dest shifted back by the offset, so just the pixels that land inside the
        // clip are read. In the example above, row 10 is copied to row 0.
        BitBlt(mem, 0, 0, w, h, dc, dest.left - dx, dest.top - dy, SRCCOPY);
        BitBlt(dc, dest.left, dest.top, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        ReleaseDC(hwnd, dc);
    }
    // What the move uncovered needs painting.
    HRGN uncovered = CreateRectRgnIndirect(&area);
    HRGN lim = CreateRectRgnIndirect(&limit);
    HRGN covered = CreateRectRgnIndirect(&dest);
    // Uncovered is the source area inside the clip, less what the copied pixels now cover.
    CombineRgn(uncovered, uncovered, lim, RGN_AND);
    CombineRgn(uncovered, uncovered, covered, RGN_DIFF);
    // So does what was copied from under another window (a palette over the client): those
    // pixels were the other window's, not this one's.
    if (HRGN hidden = HiddenPartOf(hwnd, area)) {
        // The hidden part travels with the copied pixels, so it is shifted by the same offset and
        // cut to dest before it is added to the region to repaint.
        OffsetRgn(hidden, dx, dy);
        CombineRgn(hidden, hidden, covered, RGN_AND);
        CombineRgn(uncovered, uncovered, hidden, RGN_OR);
        DeleteObject(hidden);
    }
    // dest serves as scratch space when the caller wants no rectangle; its region was already made
    // above. The region kind becomes the return value.
    int kind = GetRgnBox(uncovered, updateRect ? updateRect : &dest);
    // update must be an existing region, since CombineRgn replaces the contents of its target and
    // does not create it.
    if (update)
        CombineRgn(update, uncovered, nullptr, RGN_COPY);
    if (flags & SW_INVALIDATE)
        InvalidateRgn(hwnd, uncovered, (flags & SW_ERASE) ? TRUE : FALSE);
    DeleteObject(uncovered);
    DeleteObject(lim);
    DeleteObject(covered);
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r;
            GetWindowRect(c, &r);
            POINT p{r.left, r.top};
            // GetWindowRect gives screen coordinates, while SetWindowPos places a child in its
            // parent's client coordinates. SWP_NOZORDER also keeps the sibling order steady while
            // the loop walks it.
            ScreenToClient(hwnd, &p);
            SetWindowPos(
                c, nullptr, p.x + dx, p.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return kind;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    // Children move along when the whole client area scrolls, that is when no scroll rectangle is
    // given.
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
