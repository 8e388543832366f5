// The up-down control: two arrow buttons that step a position through a range, optionally
// shown in and read from a buddy edit field. The parent may veto each step (UDN_DELTAPOS); then
// it hears the new position as WM_VSCROLL (WM_HSCROLL for a horizontal one).
#include "win32/controls/controls_internal.h"

#include <algorithm>
#include <cstdlib>

namespace ctl {

namespace {

// Keeps a position between two ends that may be given in either order, so limits are tested
// through Low() and High() while lower and upper keep which arrow leads where. UpDownProc attaches
// this state at WM_NCCREATE, and mouse presses and arrow keys both end in Step. Step takes a valid
// number from the buddy first, asks the parent, stores the position, writes the buddy and then
// sends the scroll message. The window may be destroyed in any of those exchanges, so Step holds
// the state by shared_ptr and tests the window again afterwards.
struct UpDown : State {
    int lower = 100; // the bottom (left) arrow's end
    int upper = 0;
    int pos = 0;
    HWND buddy = nullptr;
    int pressed = -1; // 0 top/right arrow, 1 bottom/left arrow
    int Low() const { return std::min(lower, upper); }
    int High() const { return std::max(lower, upper); }
};

DWORD UpDownStyle(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }

// The buddy's number, when it holds one (thousands separators allowed).
bool ReadBuddy(UpDown* st, int* out)
{
    if (!st->buddy || !IsWindow(st->buddy))
        return false;
    std::string text = WindowText(st->buddy);
    // Removing the commas undoes the grouping WriteBuddy adds, so "1,234" reads as 1234.
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    const char* p = text.c_str();
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    while (end && (*end == ' '))
        end++;
    // A failed read leaves *out alone. Trailing spaces are accepted, but other leftover characters
    // ("12a") or a number outside the range are refused.
    if (end == p || (end && *end) || v < st->Low() || v > st->High())
        return false;
    *out = (int)v;
    return true;
}

void WriteBuddy(HWND hwnd, UpDown* st)
{
    if (!(UpDownStyle(hwnd) & UDS_SETBUDDYINT) || !st->buddy || !IsWindow(st->buddy))
        return;
    char text[32];
    snprintf(text, sizeof text, "%d", st->pos);
    std::string shown = text;
    if (!(UpDownStyle(hwnd) & UDS_NOTHOUSANDS)) {
        size_t digitsFrom = shown[0] == '-' ? 1 : 0;
        // Works from the right so that earlier insertions don't shift the places still to come:
        // "1234567" gets a comma at 4, then at 1, giving "1,234,567". Stopping above digitsFrom
        // keeps "-123" from becoming "-,123".
        for (int i = (int)shown.size() - 3; i > (int)digitsFrom; i -= 3)
            shown.insert((size_t)i, ",");
    }
    SetWindowTextA(st->buddy, shown.c_str());
}

// Places the control against the buddy's right or left edge, taking its width from the buddy.
void Align(HWND hwnd, UpDown* st)
{
    DWORD style = UpDownStyle(hwnd);
    if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) || !st->buddy || !IsWindow(st->buddy))
        return;
    HWND parent = GetParent(hwnd);
    RECT b, self;
    GetWindowRect(st->buddy, &b);
    GetWindowRect(hwnd, &self);
    // MoveWindow takes a child's place in its parent's client coordinates, while GetWindowRect
    // gives screen ones. The control's own rectangle is used only for its width, so it needs no
    // mapping.
    MapWindowPoints(nullptr, parent, (LPPOINT)&b, 2);
    int w = self.right - self.left;
    if (w <= 0) // made without a size, as programs that let the buddy place it do
        w = GetSystemMetrics(SM_CXVSCROLL);
    // The pair together fills the buddy's old rectangle: a buddy 100 wide beside a control 16 wide
    // shrinks to 84. The floor of 0 covers a buddy narrower than the control.
    int bw = std::max((int)(b.right - b.left) - w, 0);
    if (style & UDS_ALIGNRIGHT) {
        MoveWindow(st->buddy, b.left, b.top, bw, b.bottom - b.top, TRUE);
        MoveWindow(hwnd, b.left + bw, b.top, w, b.bottom - b.top, TRUE);
    } else {
        MoveWindow(hwnd, b.left, b.top, w, b.bottom - b.top, TRUE);
        MoveWindow(st->buddy, b.left + w, b.top, bw, b.bottom - b.top, TRUE);
    }
}

// One step towards the upper end (+1) or the lower one (-1).
void Step(HWND hwnd, std::shared_ptr<UpDown> st, int direction)
{
    int current;
    // A number typed since the last step becomes the starting point; text that can't be read
    // leaves the stored position in force.
    if (ReadBuddy(st.get(), &current))
        st->pos = current;
    // With the initial ends (lower 100, upper 0) the top arrow must count down, so direction +1
    // becomes a step of -1, from 5 to 4.
    int toward
        = direction > 0 ? (st->upper >= st->lower ? 1 : -1) : (st->upper >= st->lower ? -1 : 1);
    // The sum is 64-bit because a range may reach INT_MAX, where adding one in int would overflow.
    long long next = (long long)st->pos + toward;
    if (next < st->Low() || next > st->High()) {
        if (!(UpDownStyle(hwnd) & UDS_WRAP))
            next = st->pos;
        else
            next = next < st->Low() ? st->High() : st->Low();
    }
    // At an end without UDS_WRAP nothing would change, so the parent isn't asked and gets no
    // scroll message.
    if (next == st->pos && !(UpDownStyle(hwnd) & UDS_WRAP))
        return;
    HWND parent = GetParent(hwnd);
    NMUPDOWN nm{};
    nm.hdr.hwndFrom = hwnd;
    nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(hwnd);
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = st->pos;
    nm.iDelta = (int)(next - st->pos);
    if (parent && SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm))
        return; // vetoed
    if (!IsWindow(hwnd))
        return;
    // Computed from the record rather than from next, because the parent may have altered iDelta
    // while answering. The clamp keeps such a change within the range.
    st->pos = (int)std::clamp<long long>((long long)nm.iPos + nm.iDelta, st->Low(), st->High());
    WriteBuddy(hwnd, st.get());
    if (parent && IsWindow(hwnd))
        SendMessageA(parent, (UpDownStyle(hwnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
            MAKEWPARAM(SB_THUMBPOSITION, (WORD)st->pos), (LPARAM)hwnd);
}

RECT ArrowRect(HWND hwnd, int which)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (UpDownStyle(hwnd) & UDS_HORZ) {
        int mid = rc.right / 2;
        // which 0 is the right (upper) arrow
        return which == 0 ? RECT{mid, 0, rc.right, rc.bottom} : RECT{0, 0, mid, rc.bottom};
    }
    int mid = rc.bottom / 2;
    // The halves share the middle line; with an odd height the second is one pixel taller, so no
    // strip is left unpainted.
    return which == 0 ? RECT{0, 0, rc.right, mid} : RECT{0, mid, rc.right, rc.bottom};
}

void PaintUpDown(HWND hwnd, UpDown* st, HDC dc)
{
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool horizontal = (UpDownStyle(hwnd) & UDS_HORZ) != 0;
    for (int which = 0; which < 2; which++) {
        RECT r = ArrowRect(hwnd, which);
        FillSys(dc, r, COLOR_3DFACE);
        Edge(dc, r, st->pressed == which ? EDGE_SUNKEN : EDGE_RAISED);
        RECT inner = r;
        InflateRect(&inner, -2, -2);
        // A pressed arrow shifts by one pixel to look pushed in along with its sunken edge.
        if (st->pressed == which)
            OffsetRect(&inner, 1, 1);
        Arrow(dc, inner, horizontal ? (which == 0 ? 3 : 2) : (which == 0 ? 0 : 1), enabled);
    }
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto st = Get<UpDown>(hwnd);
    if (!st) {
        // No state exists before WM_NCCREATE, so earlier messages, and that one itself, go to the
        // default handler.
        if (msg == WM_NCCREATE)
            Attach(hwnd, std::make_shared<UpDown>());
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(st.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    switch (msg) {
    case WM_CREATE:
        if (UpDownStyle(hwnd) & UDS_AUTOBUDDY) {
            // The buddy is the sibling just before this control in the Z order, so it has to be
            // created first.
            st->buddy = GetWindow(hwnd, GW_HWNDPREV);
            Align(hwnd, st.get());
        }
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done: PaintUpDown fills both halves itself, and erasing first would
        // only add flicker.
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintUpDown(hwnd, st.get(), dc); });
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        RECT up = ArrowRect(hwnd, 0);
        // A point outside the first arrow counts as the second one, so a press always picks one of
        // the two.
        st->pressed = PtInRect(&up, pt) ? 0 : 1;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        if (st->buddy && IsWindow(st->buddy))
            SetFocus(st->buddy);
        // Moving the focus runs other windows' handlers, which may have destroyed this control.
        if (IsWindow(hwnd))
            Step(hwnd, st, st->pressed == 0 ? 1 : -1);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (st->pressed >= 0) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this case;
            // that nested call then finds nothing pressed and does nothing.
            st->pressed = -1;
            InvalidateRect(hwnd, nullptr, FALSE);
            if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN:
        if ((UpDownStyle(hwnd) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN)) {
            Step(hwnd, st, wParam == VK_UP ? 1 : -1);
            return 0;
        }
        break;
    case UDM_SETRANGE:
        st->upper = (short)LOWORD(lParam);
        st->lower = (short)HIWORD(lParam);
        // A position left outside the new range moves to the nearest end: 80 becomes 50 when the
        // range shrinks to 0..50.
        st->pos = std::clamp(st->pos, st->Low(), st->High());
        return 0;
    case UDM_GETRANGE:
        return MAKELONG((WORD)st->upper, (WORD)st->lower);
    case UDM_SETRANGE32:
        st->lower = (int)wParam;
        st->upper = (int)lParam;
        st->pos = std::clamp(st->pos, st->Low(), st->High());
        return 0;
    case UDM_GETRANGE32:
        if (wParam)
            *(int*)wParam = st->lower;
        if (lParam)
            *(int*)lParam = st->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = st->pos;
        int want = msg == UDM_SETPOS ? (short)LOWORD(lParam) : (int)lParam;
        st->pos = std::clamp(want, st->Low(), st->High());
        WriteBuddy(hwnd, st.get());
        // The answer is the position before the change, cut to 16 bits for the older message.
        return msg == UDM_SETPOS ? (LRESULT)(WORD)old : old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
        // With a buddy, its text is the position; a text that is no number in range is an error.
        bool error = false;
        if (st->buddy && IsWindow(st->buddy)) {
            int v;
            if (ReadBuddy(st.get(), &v))
                st->pos = v;
            else
                error = true;
        }
        // UDM_GETPOS reports an unreadable buddy in the high word, UDM_GETPOS32 through the BOOL
        // at lParam. Either way the last known position is still returned.
        if (msg == UDM_GETPOS)
            return MAKELONG((WORD)st->pos, error ? 1 : 0);
        if (lParam)
            *(BOOL*)lParam = error;
        return st->pos;
    }
    case UDM_SETBUDDY: {
        HWND old = st->buddy;
        st->buddy = (HWND)wParam;
        Align(hwnd, st.get());
        return (LRESULT)old;
    }
    case UDM_GETBUDDY:
        return (LRESULT)st->buddy;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// CS_DBLCLKS turns the second of two quick clicks into WM_LBUTTONDBLCLK, which UpDownProc treats
// as another press, so fast clicking loses no steps.
void RegisterUpDown() { RegisterControlClass(UPDOWN_CLASS, UpDownProc, CS_DBLCLKS, nullptr); }

} // namespace ctl
