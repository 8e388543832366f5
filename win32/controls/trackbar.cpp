// The track bar: a thumb on a sunken channel with tick marks, moved by keys, by clicks beside
// the thumb (a page at a time) and by dragging; each move goes to the parent as WM_HSCROLL (or
// WM_VSCROLL for a vertical bar).
#include "win32/controls/controls_internal.h"

#include <algorithm>

namespace ctl {

namespace {

// Maps a position within a range to pixels along a bar and back, and turns keys, clicks and drags
// into new positions. Measure lays out channel and thumb from the window size for painting, hit
// tests and PosAt, so the three agree. User moves go through MoveTo, which clamps, stores and then
// reports to the parent, while the TBM_ messages change the TrackBar state silently. dragging and
// paging live from button down to button up or loss of capture and decide what is reported at the
// end.
constexpr int kThumbLength = 11; // along the channel
// The most it takes; Measure shrinks it in a shallow window, down to 6.
constexpr int kThumbDepth = 20; // across it

struct TrackBar : State {
    int low = 0;
    int high = 100;
    int pos = 0;
    int line = 1;
    int page = 20;
    int freq = 1;
    bool dragging = false;
    bool paging = false;
    // Takes long long so that pos plus a page cannot overflow before it is limited. With low above
    // high the range shrinks to low: 50 to 10 gives 50.
    int Clamp(long long v) const { return (int)std::clamp<long long>(v, low, std::max(low, high)); }
};

bool TrackVertical(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & TBS_VERT) != 0; }

// The channel's ends along the bar, and the thumb's rectangle.
struct Geometry {
    // Pixel positions of the thumb's middle at low and at high.
    int from, to;
    RECT channel, thumb;
};

Geometry Measure(HWND hwnd, const TrackBar* st)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool vertical = TrackVertical(hwnd);
    int length = vertical ? rc.bottom : rc.right;
    // Leaves 8 pixels beside the thumb where it can: 30 gives 20, 16 gives 8, and 10 gives the
    // minimum of 6.
    int depth = std::min(kThumbDepth, std::max((vertical ? rc.right : rc.bottom) - 8, 6));
    Geometry g;
    g.from = kThumbLength / 2 + 4;
    // With a length of 119 the bar runs from 9 to 109, so at both ends the thumb stays 4 pixels
    // inside. The max keeps this end from falling before the start in a tiny window.
    g.to = std::max(g.from, length - kThumbLength / 2 - 5);
    // In long long, as a range over most of int would overflow. From 9 to 109, position 25 of 0 to
    // 100 lands on pixel 34; an empty range puts the thumb at the start.
    long long span = (long long)st->high - st->low;
    int at
        = g.from + (span > 0 ? (int)((long long)(st->pos - st->low) * (g.to - g.from) / span) : 0);
    int across = 4; // the thumb's top (left) edge
    if (vertical) {
        g.channel = RECT{across + depth / 2 - 2, g.from - 2, across + depth / 2 + 2, g.to + 3};
        g.thumb = RECT{across, at - kThumbLength / 2, across + depth, at + kThumbLength / 2 + 1};
    } else {
        g.channel = RECT{g.from - 2, across + depth / 2 - 2, g.to + 3, across + depth / 2 + 2};
        g.thumb = RECT{at - kThumbLength / 2, across, at + kThumbLength / 2 + 1, across + depth};
    }
    return g;
}

int PosAt(HWND hwnd, const TrackBar* st, POINT pt)
{
    Geometry g = Measure(hwnd, st);
    int along = TrackVertical(hwnd) ? pt.y : pt.x;
    // The division below needs a bar with some length.
    if (g.to <= g.from)
        return st->low;
    // Adding half the divisor rounds to the nearest position: on pixels 9 to 109 with a range of 0
    // to 10, pixel 34 gives (250 + 50) / 100 = 3 and pixel 33 gives 2.
    long long span = (long long)st->high - st->low;
    long long v
        = st->low + ((long long)(along - g.from) * span + (g.to - g.from) / 2) / (g.to - g.from);
    // A captured pointer can be beyond either end.
    return st->Clamp(v);
}

void PaintTrackBar(HWND hwnd, TrackBar* st, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, ParentColor(hwnd, dc, WM_CTLCOLORSTATIC));
    Geometry g = Measure(hwnd, st);
    Edge(dc, g.channel, EDGE_SUNKEN);
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    bool vertical = TrackVertical(hwnd);
    if ((style & TBS_AUTOTICKS) && !(style & TBS_NOTICKS) && st->high > st->low) {
        long long span = (long long)st->high - st->low;
        // At most one tick per two pixels, and always the last.
        long long step = std::max<long long>(st->freq, 1);
        long long pixels = std::max(g.to - g.from, 1);
        // Twice the range over the pixels, rounded up: a range of 1000 on 100 pixels gives a step
        // of 20, which puts the ticks 2 pixels apart.
        step = std::max(step, (2 * span + pixels - 1) / pixels);
        int beyond = vertical ? g.thumb.right + 2 : g.thumb.bottom + 2;
        for (long long v = st->low; v <= st->high; v += step) {
            int at = g.from + (int)((v - st->low) * (g.to - g.from) / span);
            RECT t = vertical ? RECT{beyond, at, beyond + 4, at + 1}
                              : RECT{at, beyond, at + 1, beyond + 4};
            FillSys(dc, t, COLOR_BTNTEXT);
        }
        // The steps can miss the end: 0 to 10 by 3 stops at 9.
        RECT end = vertical ? RECT{beyond, g.to, beyond + 4, g.to + 1}
                            : RECT{g.to, beyond, g.to + 1, beyond + 4};
        FillSys(dc, end, COLOR_BTNTEXT);
    }
    FillSys(dc, g.thumb, COLOR_3DFACE);
    Edge(dc, g.thumb, EDGE_RAISED);
    if (GetFocus() == hwnd) {
        RECT f = rc;
        FocusFrame(dc, f);
    }
}

// pos shares wParam with the code and has 16 bits there; larger positions have to be read with
// TBM_GETPOS.
void Report(HWND hwnd, int code, int pos = 0)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(
            parent, TrackVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), (LPARAM)hwnd);
}

// Moves the thumb and tells the parent; false when it did not move.
void MoveTo(HWND hwnd, TrackBar* st, long long to, int code)
{
    int now = st->Clamp(to);
    if (now != st->pos) {
        st->pos = now;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    // Sent even when the thumb stood still at an end, and after pos was stored, so the parent can
    // already read the new position.
    Report(hwnd, code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? now : 0);
}

LRESULT CALLBACK TrackBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto st = Get<TrackBar>(hwnd);
    if (!st) {
        if (msg == WM_NCCREATE)
            Attach(hwnd, std::make_shared<TrackBar>());
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(st.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    auto redraw = [&] { InvalidateRect(hwnd, nullptr, FALSE); };
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintTrackBar(hwnd, st.get(), dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        redraw();
        return 0;
    case WM_KEYDOWN: {
        int code = -1;
        long long to = st->pos;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
            code = TB_LINEUP, to -= st->line;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            code = TB_LINEDOWN, to += st->line;
            break;
        case VK_PRIOR:
            code = TB_PAGEUP, to -= st->page;
            break;
        case VK_NEXT:
            code = TB_PAGEDOWN, to += st->page;
            break;
        case VK_HOME:
            code = TB_TOP, to = st->low;
            break;
        case VK_END:
            code = TB_BOTTOM, to = st->high;
            break;
        default:
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        }
        MoveTo(hwnd, st.get(), to, code);
        return 0;
    }
    case WM_KEYUP:
        if (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_DOWN
            || wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
            Report(hwnd, TB_ENDTRACK);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        // Focus handlers run inside SetFocus and may destroy the window.
        if (!IsWindow(hwnd))
            return 0;
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        Geometry g = Measure(hwnd, st.get());
        SetCapture(hwnd);
        // No offset is kept, so the first move to a new position brings the thumb's middle under
        // the pointer.
        if (PtInRect(&g.thumb, pt)) {
            st->dragging = true;
            return 0;
        }
        // Beside the thumb: a page towards the click.
        st->paging = true;
        int along = TrackVertical(hwnd) ? pt.y : pt.x;
        int thumbAt = TrackVertical(hwnd) ? g.thumb.top : g.thumb.left;
        if (along < thumbAt)
            MoveTo(hwnd, st.get(), (long long)st->pos - st->page, TB_PAGEUP);
        else
            MoveTo(hwnd, st.get(), (long long)st->pos + st->page, TB_PAGEDOWN);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->dragging) {
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            int to = PosAt(hwnd, st.get(), pt);
            if (to != st->pos) // the parent hears of each new position once
                MoveTo(hwnd, st.get(), to, TB_THUMBTRACK);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        bool dragged = st->dragging, paged = st->paging;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here; otherwise the
        // end would be reported twice.
        st->dragging = st->paging = false;
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
            ReleaseCapture();
        if (dragged)
            Report(hwnd, TB_THUMBPOSITION, st->pos);
        // A drag ends with TB_THUMBPOSITION and TB_ENDTRACK, paging with the latter alone. The
        // parent may have destroyed the window on the first.
        if ((dragged || paged) && IsWindow(hwnd))
            Report(hwnd, TB_ENDTRACK);
        return 0;
    }
    case TBM_GETPOS:
        return st->pos;
    case TBM_GETRANGEMIN:
        return st->low;
    case TBM_GETRANGEMAX:
        return st->high;
    case TBM_SETPOS:
        st->pos = st->Clamp((int)lParam);
        if (wParam)
            redraw();
        return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        // The packed form carries unsigned words, 0 to 65535; the two single messages take a full
        // int.
        if (msg == TBM_SETRANGE)
            st->low = (int)LOWORD(lParam), st->high = (int)HIWORD(lParam);
        else if (msg == TBM_SETRANGEMIN)
            st->low = (int)lParam;
        else
            st->high = (int)lParam;
        // A narrower range can leave pos outside. The parent is not told.
        st->pos = st->Clamp(st->pos);
        if (wParam)
            redraw();
        return 0;
    case TBM_SETTICFREQ:
        st->freq = std::max((int)wParam, 1);
        redraw();
        return 0;
    case TBM_SETPAGESIZE: {
        int old = st->page;
        st->page = (int)lParam;
        return old;
    }
    case TBM_GETPAGESIZE:
        return st->page;
    case TBM_SETLINESIZE: {
        int old = st->line;
        st->line = (int)lParam;
        return old;
    }
    case TBM_GETLINESIZE:
        return st->line;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterTrackBar() { RegisterControlClass(TRACKBAR_CLASS, TrackBarProc, 0, nullptr); }

} // namespace ctl
