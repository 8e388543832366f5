// The message box people see on the SDL desktop when no test script answers: a modal window
// with the text and the box's buttons, drawn in the classic look. Tab, Shift+Tab and the arrow
// keys move the focus between the buttons; Enter or Space presses the focused one (at first the
// default button), Esc or the close box the cancelling one.
#include "win32/user/user_internal.h"

#include <algorithm>
#include <cstring>

namespace user {

namespace {

// Shows a modal message box and returns the id of the chosen button. ShowMessageBox fills a
// BoxState on its own stack, measures the text, lays out the buttons, creates the window and hangs
// the state on it through GWL_USERDATA. It then pumps messages, while BoxProc turns mouse and
// keyboard input into changes of that state and PaintBox draws from it. The loop ends once
// `answer` is no longer 0, after which the state is detached before the window is destroyed.
struct BoxButton {
    int id;
    const char* label;
    RECT rect;
};

struct BoxState {
    std::string text;
    std::vector<BoxButton> buttons;
    // Index of the button the mouse went down on, or -1 when there is none.
    int pressed = -1;
    int focused = 0; // the button Enter and Space press, framed as the default one
    // Stays 0 while nothing is chosen, which is what keeps the modal loop running, so no button
    // may have the id 0.
    int answer = 0;
    int cancel = 0; // the answer of Esc and the close box; 0 when the box has none
};

const char kBoxClass[] = "KelborMessageBox";

std::vector<BoxButton> ButtonsFor(UINT type, int* cancel)
{
    // The low four bits pick the button set; icon and default-button flags lie above them. Type
    // 0x24 gives 4, which is MB_YESNO.
    switch (type & 0xF) {
    case MB_OKCANCEL:
        *cancel = IDCANCEL;
        return {{IDOK, "OK", {}}, {IDCANCEL, "Cancel", {}}};
    case MB_ABORTRETRYIGNORE:
        *cancel = 0;
        return {{IDABORT, "&Abort", {}}, {IDRETRY, "&Retry", {}}, {IDIGNORE, "&Ignore", {}}};
    case MB_YESNOCANCEL:
        *cancel = IDCANCEL;
        return {{IDYES, "&Yes", {}}, {IDNO, "&No", {}}, {IDCANCEL, "Cancel", {}}};
    case MB_YESNO:
        *cancel = 0;
        return {{IDYES, "&Yes", {}}, {IDNO, "&No", {}}};
    case MB_RETRYCANCEL:
        *cancel = IDCANCEL;
        return {{IDRETRY, "&Retry", {}}, {IDCANCEL, "Cancel", {}}};
    // A lone OK also answers Esc and the close box, so this kind can be dismissed without pressing
    // the button.
    default:
        *cancel = IDOK;
        return {{IDOK, "OK", {}}};
    }
}

HFONT BoxFont() { return DialogFont(); }

// FillRect leaves out the right and bottom edges, so a rectangle one unit wide or high comes out
// as a one-pixel line.
void Line(HDC dc, int l, int t, int r, int b, int color)
{
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, SysBrush(color));
}

void PaintBox(HWND hwnd, BoxState* st)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
        EndPaint(hwnd, &ps);
        return;
    }
    HGDIOBJ old = SelectObject(dc, BoxFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT client;
    GetClientRect(hwnd, &client);
    // The bottom 50 pixels are kept for the button row, which starts 35 pixels above the client's
    // lower edge.
    RECT text{16, 14, client.right - 16, client.bottom - 50};
    DrawText(dc, st->text.c_str(), (int)st->text.size(), &text,
        DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    for (size_t i = 0; i < st->buttons.size(); i++) {
        RECT r = st->buttons[i].rect;
        bool down = (int)i == st->pressed;
        bool focused = (int)i == st->focused;
        if (focused) { // the focused button has the default button's dark frame
            Line(dc, r.left, r.top, r.right, r.top + 1, COLOR_3DDKSHADOW);
            Line(dc, r.left, r.bottom - 1, r.right, r.bottom, COLOR_3DDKSHADOW);
            Line(dc, r.left, r.top, r.left + 1, r.bottom, COLOR_3DDKSHADOW);
            Line(dc, r.right - 1, r.top, r.right, r.bottom, COLOR_3DDKSHADOW);
            // The face and edges are drawn one pixel further in, or they would cover the dark
            // frame.
            InflateRect(&r, -1, -1);
        }
        Line(dc, r.left, r.top, r.right, r.bottom, COLOR_3DFACE);
        // Swapping the light and dark edges makes the button look sunken.
        int tl = down ? COLOR_3DDKSHADOW : COLOR_3DHILIGHT,
            br = down ? COLOR_3DHILIGHT : COLOR_3DDKSHADOW;
        Line(dc, r.left, r.top, r.right - 1, r.top + 1, tl);
        Line(dc, r.left, r.top, r.left + 1, r.bottom - 1, tl);
        Line(dc, r.left, r.bottom - 1, r.right, r.bottom, br);
        Line(dc, r.right - 1, r.top, r.right, r.bottom, br);
        if (!down) {
            Line(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, COLOR_3DSHADOW);
            Line(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, COLOR_3DSHADOW);
        }
        // Done after the edges are drawn, so just the label and the focus rectangle move with the
        // press.
        if (down)
            OffsetRect(&r, 1, 1);
        // The ampersand marks the key letter for WM_CHAR and is dropped for display: "&Yes" is
        // drawn as "Yes".
        std::string label;
        for (const char* p = st->buttons[i].label; *p; p++)
            if (*p != '&')
                label += *p;
        DrawText(dc, label.c_str(), (int)label.size(), &r,
            DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        if (focused) {
            RECT f = r;
            InflateRect(&f, -3, -3);
            DrawFocusRect(dc, &f);
        }
    }
    // The old font goes back in before EndPaint gives up the DC.
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

int ButtonAt(BoxState* st, LPARAM lParam)
{
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    for (size_t i = 0; i < st->buttons.size(); i++)
        if (PtInRect(&st->buttons[i].rect, p))
            return (int)i;
    return -1;
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null during creation and again during destruction, so those messages get default handling
    // and never touch a BoxState.
    auto* st = (BoxState*)GetWindowLongA(hwnd, GWL_USERDATA);
    if (!st)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        PaintBox(hwnd, st);
        return 0;
    case WM_LBUTTONDOWN:
        st->pressed = ButtonAt(st, lParam);
        if (st->pressed >= 0) {
            st->focused = st->pressed;
            // With the capture set, the release reaches the box even when the mouse has left it.
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_LBUTTONUP: {
        int at = ButtonAt(st, lParam);
        // The release counts only on the button that was pressed; sliding off before letting go
        // cancels the press.
        if (st->pressed >= 0 && at == st->pressed)
            st->answer = st->buttons[at].id;
        st->pressed = -1;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_KEYDOWN: {
        int n = (int)st->buttons.size(), step = 0;
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            st->answer = st->buttons[st->focused].id;
        else if (wParam == VK_ESCAPE && st->cancel)
            st->answer = st->cancel;
        else if (wParam == VK_TAB)
            step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
        else if (wParam == VK_RIGHT || wParam == VK_DOWN)
            step = 1;
        else if (wParam == VK_LEFT || wParam == VK_UP)
            step = -1;
        if (step) {
            // Adding n keeps the value from going negative: with three buttons, stepping back from
            // 0 gives (0 - 1 + 3) % 3 = 2.
            st->focused = (st->focused + step + n) % n;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_CHAR: {
        // A button's underlined letter chooses it.
        for (auto& b : st->buttons) {
            // Labels without an ampersand, such as "Cancel", have no key letter and are passed
            // over.
            const char* amp = strchr(b.label, '&');
            if (amp && toupper((unsigned char)amp[1]) == toupper((int)wParam))
                st->answer = b.id;
        }
        return 0;
    }
    // Not handed to DefWindowProcA, which would destroy the window. Where there is no cancelling
    // answer, the close box does nothing.
    case WM_CLOSE:
        if (st->cancel)
            st->answer = st->cancel;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// Runs the box modally; answers 0 when it could not be shown.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    WNDCLASSA probe;
    // The class stays registered after the first box, so later calls find it and skip this.
    if (!GetClassInfoA(nullptr, kBoxClass, &probe)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = BoxProc;
        wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_3DFACE + 1);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kBoxClass;
        if (!RegisterClassA(&wc))
            return 0;
    }
    BoxState st;
    st.text = text ? text : "";
    st.buttons = ButtonsFor(type, &st.cancel);
    int defaultButton = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    // A default beyond the last button is ignored: MB_DEFBUTTON2 on a lone OK leaves the focus at
    // 0.
    if (defaultButton < (int)st.buttons.size())
        st.focused = defaultButton;
    // Measure the text on a screen DC with the box's font.
    RECT measure{0, 0, 400, 0};
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, BoxFont());
        // DT_CALCRECT sizes the rectangle without drawing. The other flags must match those in
        // PaintBox, or the lines would break differently from what was measured.
        DrawText(dc, st.text.c_str(), (int)st.text.size(), &measure,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    const int bw = 75, bh = 23, gap = 6;
    // Three buttons take 3 * 81 - 6 = 237 pixels, as no gap follows the last one.
    int buttonsWidth = (int)st.buttons.size() * (bw + gap) - gap;
    int cw = std::max<int>(std::max<int>(measure.right + 32, buttonsWidth + 32), 180);
    int ch = std::max<int>(measure.bottom, 13) + 28 + bh + 14;
    // For text 13 pixels high, ch is 13 + 28 + 23 + 14 = 78 and the buttons start at 78 - 23 - 12
    // = 43.
    int bx = (cw - buttonsWidth) / 2, by = ch - bh - 12;
    for (auto& b : st.buttons) {
        SetRect(&b.rect, bx, by, bx + bw, by + bh);
        bx += bw + gap;
    }
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, cw, ch};
    // Grows the client size to the window size, so the caption and frame do not eat into the
    // layout.
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    HWND box = CreateWindowExA(WS_EX_DLGMODALFRAME, kBoxClass, caption ? caption : "Error", style,
        x, y, w, h, owner, nullptr, nullptr, nullptr);
    if (!box)
        return 0;
    // Must come before the box is shown, since BoxProc paints nothing of its own without the
    // state.
    SetWindowLongA(box, GWL_USERDATA, (LONG_PTR)&st);
    // An owner that was already disabled is left so at the end as well.
    bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(box, SW_SHOW);
    UpdateWindow(box);
    MSG m;
    bool quit = false;
    int quitCode = 0;
    while (!st.answer && IsWindow(box)) {
        // No window filter, so the thread's other windows go on painting while the box is up.
        BOOL r = GetMessageA(&m, nullptr, 0, 0);
        if (r <= 0) {
            // 0 means WM_QUIT and a negative result an error; only the quit is passed on
            // afterwards.
            quit = r == 0;
            quitCode = (int)m.wParam;
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // The owner is enabled before the box goes away, because a disabled window cannot take the
    // activation back.
    if (ownerEnabled)
        EnableWindow(owner, TRUE);
    // The state dies with this function, so the window must let go of it before its last messages
    // arrive.
    SetWindowLongA(box, GWL_USERDATA, 0);
    DestroyWindow(box);
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
    if (quit) // the quit belongs to the loop outside the box
        PostQuitMessage(quitCode);
    return st.answer;
}

} // namespace user
