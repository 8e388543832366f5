// The BUTTON class: push and default buttons, check boxes (two and three states, automatic or
// not), radio buttons, group boxes and owner-drawn buttons.
#include "win32/controls/controls_internal.h"

#include <algorithm>

namespace ctl {

namespace {

// Runs push buttons, check boxes, radio buttons and group boxes through one window procedure,
// picking the behaviour from the type bits of the window style. ButtonProc attaches a Button at
// WM_NCCREATE; later messages go to Common first and then to its own switch. Mouse, key and state
// messages change the flags and invalidate the window, and PaintButton later draws from those
// flags. A finished press, a released Space and BM_CLICK all end in Click, which updates the check
// state before the parent is notified.
struct Button : State {
    // Holds 0, 1 or 2 for unchecked, checked and indeterminate.
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    // Set from a left press until its release or the loss of capture. Kept apart from pushed,
    // which turns false while the pointer is dragged off the button.
    bool tracking = false;
};

// Read from the live style on each call, so a BM_SETSTYLE takes effect at the next message or
// paint.
UINT Kind(HWND hwnd) { return (UINT)(GetWindowLongA(hwnd, GWL_STYLE) & BS_TYPEMASK); }
bool IsPush(UINT k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || k == BS_PUSHBOX; }
bool IsRadio(UINT k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
bool IsCheck(UINT k)
{
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

std::string Text(HWND hwnd) { return WindowText(hwnd); }

// No erase is asked for, since WM_ERASEBKGND does nothing here and PaintButton fills the
// background itself.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// Unchecks the other automatic radio buttons of the group.
void UncheckGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // The search wraps round the group, so coming back to hwnd ends the loop.
    for (HWND h = GetNextDlgGroupItem(parent, hwnd, FALSE); h && h != hwnd;
         h = GetNextDlgGroupItem(parent, h, FALSE)) {
        if (Kind(h) == BS_AUTORADIOBUTTON)
            SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The state changes before BN_CLICKED goes out, so a parent that reads BM_GETCHECK in its handler
// gets the new value. The non-automatic kinds only notify and leave the check to the parent.
// Notify comes last because the parent may destroy the button in reply.
void Click(HWND hwnd, Button* b)
{
    switch (Kind(hwnd)) {
    case BS_AUTOCHECKBOX:
        // Any nonzero state, indeterminate included, goes back to unchecked.
        b->check = b->check ? BST_UNCHECKED : BST_CHECKED;
        Redraw(hwnd);
        break;
    case BS_AUTO3STATE:
        // Cycles 0, 1, 2, 0: unchecked, checked, indeterminate and round again.
        b->check = (b->check + 1) % 3;
        Redraw(hwnd);
        break;
    case BS_AUTORADIOBUTTON:
        b->check = BST_CHECKED;
        Redraw(hwnd);
        UncheckGroup(hwnd);
        break;
    }
    Notify(hwnd, BN_CLICKED);
}

void CheckMark(HDC dc, RECT box, int color)
{
    // The classic tick: seven columns, three pixels tall each.
    static const int rise[7] = {2, 3, 4, 3, 2, 1, 0};
    // In a 13 pixel box the tick covers columns and rows 3 to 9, leaving three pixels free on
    // every side.
    int x0 = box.left + 3, y0 = box.top + 3;
    for (int i = 0; i < 7; i++)
        FillSys(dc, RECT{x0 + i, y0 + rise[i], x0 + i + 1, y0 + rise[i] + 3}, color);
}

void PaintButton(HWND hwnd, Button* b, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT kind = Kind(hwnd);
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    std::string text = Text(hwnd);
    HFONT font = FontOf(b);
    // The parent draws the whole button, so nothing is filled beforehand and the state flags are
    // passed along in itemState.
    if (kind == BS_OWNERDRAW) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_BUTTON;
        di.CtlID = (UINT)GetDlgCtrlID(hwnd);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = (b->pushed ? ODS_SELECTED : 0) | (b->focused ? ODS_FOCUS : 0)
            | (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = rc;
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, (LPARAM)&di);
        return;
    }
    // DT_VCENTER works only with DT_SINGLELINE, so wrapped text goes without vertical centring.
    UINT textFormat = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
    if (IsPush(kind)) {
        HBRUSH face = ParentColor(hwnd, dc, WM_CTLCOLORBTN);
        FillRect(dc, &rc, face);
        RECT r = rc;
        bool isDefault = kind == BS_DEFPUSHBUTTON;
        // The outer frame takes one pixel per side, and the edge is then drawn inside it: 75 by 23
        // leaves 73 by 21.
        if (isDefault || b->focused) {
            Frame(dc, r, COLOR_WINDOWFRAME);
            InflateRect(&r, -1, -1);
        }
        if (b->pushed) {
            Frame(dc, r, COLOR_3DSHADOW);
        } else {
            Edge(dc, r, EDGE_RAISED);
        }
        RECT t = r;
        if (b->pushed)
            OffsetRect(&t, 1, 1);
        Label(dc, font, t, text, DT_CENTER | textFormat, enabled, GetSysColor(COLOR_BTNTEXT));
        if (b->focused) {
            RECT f = rc;
            InflateRect(&f, -4, -4);
            FocusFrame(dc, f);
        }
        return;
    }
    HBRUSH back = ParentColor(hwnd, dc, WM_CTLCOLORSTATIC);
    if (kind != BS_GROUPBOX) // a group box leaves the controls inside it alone
        FillRect(dc, &rc, back);
    if (kind == BS_GROUPBOX) {
        int th = TextHeight(font);
        // The frame starts at half the text height, so its top line runs through the middle of the
        // caption: at height 16 it lies 8 pixels down.
        RECT frame{rc.left, rc.top + th / 2, rc.right, rc.bottom};
        Edge(dc, frame, EDGE_ETCHED);
        if (!text.empty()) {
            int tw = TextWidth(font, text);
            // This strip is filled to break the frame line behind the caption, with two pixels
            // spare at each end. A 40 pixel text clears 8 to 52 and is drawn from 10.
            RECT t{rc.left + 8, rc.top, rc.left + 8 + tw + 4, rc.top + th};
            FillRect(dc, &t, back);
            t.left += 2;
            Label(dc, font, t, text, DT_LEFT | DT_SINGLELINE | DT_TOP, enabled,
                GetSysColor(COLOR_WINDOWTEXT));
        }
        return;
    }
    const int box = 13;
    bool left = (style & BS_LEFTTEXT) != 0;
    // Centres the mark vertically: in a height of 20 it starts at (20 - 13) / 2 = 3.
    int top = rc.top + (rc.bottom - rc.top - box) / 2;
    RECT mark = left ? RECT{rc.right - box, top, rc.right, top + box}
                     : RECT{rc.left, top, rc.left + box, top + box};
    // Leaves a gap of four pixels beside the mark. At width 100 the text gets 17 to 100, or 0 to
    // 83 with BS_LEFTTEXT.
    RECT t = left ? RECT{rc.left, rc.top, rc.right - box - 4, rc.bottom}
                  : RECT{rc.left + box + 4, rc.top, rc.right, rc.bottom};
    if (IsCheck(kind)) {
        FillSys(dc, mark, b->pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW);
        Edge(dc, mark, EDGE_SUNKEN);
        if (b->check == BST_CHECKED)
            CheckMark(dc, mark, enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        else if (b->check == BST_INDETERMINATE)
            CheckMark(dc, mark, COLOR_3DSHADOW);
    } else if (IsRadio(kind)) {
        // A round field drawn from spans: shadow above-left, highlight below-right.
        static const int span[12] = {4, 2, 1, 1, 0, 0, 0, 0, 1, 1, 2, 4};
        int x0 = mark.left, y0 = mark.top;
        for (int y = 0; y < 12; y++) {
            // Row y covers a up to but not including e: row 0 fills pixels 4 to 7, row 4 all
            // twelve.
            int a = span[y], e = 12 - span[y];
            FillSys(dc, RECT{x0 + a, y0 + y, x0 + e, y0 + y + 1},
                y < 6 ? COLOR_3DSHADOW : COLOR_3DHILIGHT);
            // The inner fill is one pixel narrower at each end, which leaves the outline showing;
            // rows 0 and 11 are outline only.
            if (y > 0 && y < 11)
                FillSys(dc, RECT{x0 + a + 1, y0 + y, x0 + e - 1, y0 + y + 1},
                    b->pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW);
        }
        if (b->check)
            for (int y = 4; y < 8; y++) {
                // A dot four pixels across with its corners cut: pixels 5 and 6 in the outer rows,
                // 4 to 7 in the middle ones.
                int a = (y == 4 || y == 7) ? 5 : 4, e = 12 - a;
                FillSys(dc, RECT{x0 + a, y0 + y, x0 + e, y0 + y + 1}, COLOR_WINDOWTEXT);
            }
    }
    Label(dc, font, t, text, DT_LEFT | textFormat, enabled, GetSysColor(COLOR_WINDOWTEXT));
    if (b->focused && !text.empty()) {
        RECT f = t;
        int tw = TextWidth(font, text), th = TextHeight(font);
        f.left -= 1;
        f.right = std::min<LONG>(t.left + tw + 2, rc.right);
        // Puts the frame one pixel outside a vertically centred line: in a height of 20 with text
        // 16 high it runs from 1 to 19.
        f.top = t.top + (t.bottom - t.top - th) / 2 - 1;
        f.bottom = f.top + th + 2;
        FocusFrame(dc, f);
    }
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto b = Get<Button>(hwnd);
    // There is no state until WM_NCCREATE attaches it, so messages that come earlier get the
    // default handling.
    if (!b) {
        if (msg == WM_NCCREATE) {
            Attach(hwnd, std::make_shared<Button>());
            // A group box only draws its frame and caption: what is inside shows the parent.
            if ((GetWindowLongA(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX)
                SetWindowLongA(
                    hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(b.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    UINT kind = Kind(hwnd);
    switch (msg) {
    // The dialog manager uses these codes to find the default push button and to treat radio
    // buttons as a group.
    case WM_GETDLGCODE:
        if (kind == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadio(kind))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (kind == BS_PUSHBUTTON || kind == BS_PUSHBOX || kind == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    // Lets the mouse through to the controls that the group box surrounds.
    case WM_NCHITTEST:
        if (kind == BS_GROUPBOX)
            return HTTRANSPARENT;
        break;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintButton(hwnd, b.get(), dc); });
    case WM_ERASEBKGND:
        return 1;
    case WM_ENABLE:
        // Disabling takes the focus away without a WM_KILLFOCUS: no focus frame stays behind.
        if (b->focused && GetFocus() != hwnd)
            b->focused = false;
        [[fallthrough]];
    case WM_SETTEXT: {
        // The default procedure runs first so that the new text or enabled state is in place
        // before the repaint.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        Redraw(hwnd);
        return msg == WM_SETTEXT ? TRUE : r;
    }
    case BM_GETCHECK:
        return (IsCheck(kind) || IsRadio(kind)) ? b->check : 0;
    case BM_SETCHECK: {
        UINT v = (UINT)wParam;
        // Other values are reduced to checked or unchecked: 2 sent to a two-state box, or 7 sent
        // to any, becomes 1.
        if (v > BST_INDETERMINATE
            || (v == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE))
            v = v ? BST_CHECKED : BST_UNCHECKED;
        if (IsCheck(kind) || IsRadio(kind)) {
            // Sends no notification, so UncheckGroup can clear the other buttons without the
            // parent seeing extra clicks.
            if (b->check != v) {
                b->check = v;
                Redraw(hwnd);
            }
        }
        return 0;
    }
    case BM_GETSTATE:
        // The check value fills the low two bits and the flags lie above it: checked, pushed and
        // focused give 1 + 4 + 8 = 13.
        return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    // Changes only the pressed look; no click follows and the capture is not touched.
    case BM_SETSTATE:
        if (b->pushed != (wParam != 0)) {
            b->pushed = wParam != 0;
            Redraw(hwnd);
        }
        return 0;
    case BM_SETSTYLE: {
        LONG style = (LONG)GetWindowLongA(hwnd, GWL_STYLE);
        // Replaces the type bits alone; visibility, BS_NOTIFY and the other style bits survive.
        SetWindowLongA(hwnd, GWL_STYLE, (style & ~BS_TYPEMASK) | (LONG)(wParam & BS_TYPEMASK));
        if (LOWORD(lParam))
            Redraw(hwnd);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd) && kind != BS_GROUPBOX)
            Click(hwnd, b.get());
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (kind == BS_GROUPBOX)
            return 0;
        SetFocus(hwnd);
        // Moving the focus runs other windows' handlers, which may have destroyed this button.
        if (!IsWindow(hwnd))
            return 0;
        SetCapture(hwnd);
        b->tracking = true;
        b->pushed = true;
        Redraw(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (b->tracking) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            // The signed macros matter during capture: a pointer left of or above the button gives
            // negative coordinates.
            bool in = PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != 0;
            if (in != b->pushed) {
                b->pushed = in;
                Redraw(hwnd);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!b->tracking)
            return 0;
        RECT rc;
        GetClientRect(hwnd, &rc);
        bool in = PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED: that handler then finds no
        // press to cancel.
        b->tracking = false;
        b->pushed = false;
        ReleaseCapture();
        Redraw(hwnd);
        if (in && IsWindow(hwnd))
            Click(hwnd, b.get());
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Something else took the capture, so the press is dropped without a click.
        if (b->tracking) {
            b->tracking = false;
            b->pushed = false;
            Redraw(hwnd);
        }
        return 0;
    case WM_KEYDOWN:
        // Testing pushed ignores the key's auto-repeat; the click itself waits for the release.
        if (wParam == VK_SPACE && kind != BS_GROUPBOX && !b->pushed) {
            b->pushed = true;
            Redraw(hwnd);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && b->pushed) {
            b->pushed = false;
            Redraw(hwnd);
            Click(hwnd, b.get());
        }
        return 0;
    case WM_CHAR:
        return 0;
    case WM_SETFOCUS:
        b->focused = true;
        Redraw(hwnd);
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)
            Notify(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b->focused = false;
        // Drops a press made with Space, so a later key release does not click. A mouse press goes
        // on until its release or the loss of capture.
        if (b->pushed && !b->tracking)
            b->pushed = false;
        Redraw(hwnd);
        if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)
            Notify(hwnd, BN_KILLFOCUS);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// With CS_DBLCLKS a quick second press arrives as WM_LBUTTONDBLCLK, which ButtonProc handles like
// a first one.
void RegisterButton() { RegisterControlClass("Button", ButtonProc, CS_DBLCLKS, nullptr); }

} // namespace ctl
