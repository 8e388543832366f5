// The progress bar: a range, a position and a step, drawn as classic blocks (or one smooth bar)
// in a sunken field.
#include "win32/controls/controls_internal.h"

#include <algorithm>

namespace ctl {

namespace {

// Per-window state, made at WM_NCCREATE. The message handlers write these fields directly and then
// call Clamp, so pos lies in low..high by the time painting reads it. When high is not above low,
// Clamp falls back to low, because std::clamp needs ordered bounds.
struct Progress : State {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    void Clamp() { pos = high > low ? std::clamp(pos, low, high) : low; }
};

void PaintProgress(HWND hwnd, Progress* st, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    Edge(dc, rc, BDR_SUNKENOUTER);
    InflateRect(&rc, -1, -1);
    FillSys(dc, rc, COLOR_3DFACE);
    InflateRect(&rc, -1, -1);
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    bool vertical = (style & PBS_VERTICAL) != 0;
    int length = vertical ? rc.bottom - rc.top : rc.right - rc.left;
    int thickness = vertical ? rc.right - rc.left : rc.bottom - rc.top;
    if (length <= 0 || thickness <= 0 || st->high <= st->low)
        return;
    // Pixels filled: with range 0..100, pos 30 and length 200 this gives 60. The product is taken
    // in 64 bits since a wide range times the length can exceed an int.
    int filled = (int)((long long)(st->pos - st->low) * length / ((long long)st->high - st->low));
    auto bar = [&](int from, int to) {
        // from and to count from the start of the bar, which is the bottom when vertical, so a
        // vertical bar grows upwards.
        RECT r = vertical ? RECT{rc.left, rc.bottom - to, rc.right, rc.bottom - from}
                          : RECT{rc.left + from, rc.top, rc.left + to, rc.bottom};
        FillSys(dc, r, COLOR_HIGHLIGHT);
    };
    if (style & PBS_SMOOTH) {
        if (filled > 0)
            bar(0, filled);
        return;
    }
    // Blocks two thirds as wide as the bar is thick, two pixels apart; a started block is whole.
    int block = std::max(thickness * 2 / 3, 2);
    // With thickness 15 a block is 10 and the pitch 12: filled 60 draws blocks at 0, 12, 24, 36
    // and 48, while 61 adds a whole one at 60. The min trims the last block to the field.
    for (int at = 0; at < filled; at += block + 2)
        bar(at, std::min(at + block, length));
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto st = Get<Progress>(hwnd);
    if (!st) {
        if (msg == WM_NCCREATE)
            Attach(hwnd, std::make_shared<Progress>());
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(st.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    // Shared end of the position messages: the handler has stored an unchecked pos, this clamps
    // it, repaints if the result differs from old, and returns old as the message result.
    auto moved = [&](int old) {
        st->Clamp();
        if (st->pos != old)
            InvalidateRect(hwnd, nullptr, FALSE);
        return (LRESULT)old;
    };
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintProgress(hwnd, st.get(), dc); });
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        // The old range is packed as two 16-bit halves, so PBM_GETRANGE is the way to read wider
        // limits.
        LRESULT old = MAKELONG(st->low, st->high);
        if (msg == PBM_SETRANGE) {
            st->low = (int)LOWORD(lParam);
            st->high = (int)HIWORD(lParam);
        } else {
            st->low = (int)wParam;
            st->high = (int)lParam;
        }
        st->Clamp();
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE: {
        if (lParam) {
            PBRANGE* r = (PBRANGE*)lParam;
            r->iLow = st->low;
            r->iHigh = st->high;
        }
        return wParam ? st->low : st->high;
    }
    case PBM_SETPOS: {
        int old = st->pos;
        st->pos = (int)wParam;
        return moved(old);
    }
    case PBM_DELTAPOS: {
        int old = st->pos;
        // The 64-bit sum is first limited to int, then moved clamps it to the range: 50 plus -80
        // gives -30, which ends as 0 in 0..100.
        st->pos = (int)std::clamp<long long>((long long)old + (int)wParam, INT32_MIN, INT32_MAX);
        return moved(old);
    }
    case PBM_GETPOS:
        return st->pos;
    case PBM_SETSTEP: {
        int old = st->step;
        st->step = (int)wParam;
        return old;
    }
    case PBM_STEPIT: {
        int old = st->pos;
        long long next = (long long)old + st->step;
        long long range = (long long)st->high - st->low;
        // Past the end it starts over from the beginning.
        if (range > 0 && (next > st->high || next < st->low))
            next = st->low + (((next - st->low) % range) + range) % range;
        st->pos = (int)next;
        return moved(old);
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterProgress() { RegisterControlClass(PROGRESS_CLASS, ProgressProc, 0, nullptr); }

} // namespace ctl
