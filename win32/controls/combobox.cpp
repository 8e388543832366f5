// The COMBOBOX class: simple, drop-down and drop-down list combo boxes, built from an EDIT
// field and a list of the LISTBOX kind (a child for simple ones, a pop-up for drop-downs).
#include "win32/controls/controls_internal.h"

#include <algorithm>
#include <cstring>

namespace ctl {

namespace {

// Keeps a combo box in step with its inner windows: the list holds the items, the optional edit
// field holds the text, and Combo holds the chosen index. Many CB_ messages go straight on to the
// list, while a choice goes through Select, which updates index, highlight and field together.
// Drop and Close show and hide the pop-up list. While it is open its highlight may differ from
// sel, until Close either takes the highlight over or puts it back.
const int kEditId = 1001, kListId = 1000;

struct Combo : State {
    HWND edit = nullptr;
    HWND list = nullptr;
    bool dropped = false;
    bool focused = false;
    // Set when a mouse press opened the list, because the release of that same press must not
    // close it. PaintCombo also shows the button pressed while it is set.
    bool ignoreUp = false;
    bool quiet = false; // the combo itself is setting the field's text
    // Index of the settled choice in the list, -1 for none.
    int sel = -1;
    int accepting = -1; // the item picked while CBN_SELENDOK is out: what the owner reads then
    // Upper limit for the open list's height; Drop uses less when the items need less.
    int dropHeight = 100;
    // Set by CB_SETITEMHEIGHT; 0 means the height follows the font.
    int fieldHeight = 0;
    std::string typed; // the type-ahead's letters so far
    DWORD typedAt = 0;
};

// Letters further apart than this start a new search.
constexpr DWORD kTypeAheadMs = 1000;

// The kind sits in the low two bits: 1 simple, 2 drop-down, 3 drop-down list.
DWORD ComboKind(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE) & 3; }

int FieldHeight(Combo* c)
{
    if (c->fieldHeight)
        return c->fieldHeight;
    // Leaves eight pixels for edges and padding: text 16 high gives a field of 24.
    return TextHeight(FontOf(c)) + 8;
}

RECT ButtonRect(HWND hwnd, Combo* c)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int h = std::min<int>(FieldHeight(c), rc.bottom);
    int w = GetSystemMetrics(SM_CXVSCROLL);
    // In a client area 120 wide and 24 high with 16 pixel scroll bars, the button is 102 to 118
    // across and 2 to 22 down.
    return RECT{rc.right - 2 - w, 2, rc.right - 2, h - 2};
}

void Layout(HWND hwnd, Combo* c)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int fh = FieldHeight(c);
    DWORD kind = ComboKind(hwnd);
    if (c->edit) {
        if (kind == CBS_SIMPLE)
            MoveWindow(c->edit, 0, 0, rc.right, fh, TRUE);
        else
            MoveWindow(c->edit, 3, 3, rc.right - 6 - GetSystemMetrics(SM_CXVSCROLL), fh - 6, TRUE);
    }
    // Only the child list of a simple combo is placed here; Drop positions the pop-up one each
    // time it opens.
    if (c->list && kind == CBS_SIMPLE)
        MoveWindow(c->list, 0, fh, rc.right, std::max<int>(rc.bottom - fh, 0), TRUE);
}

std::string ItemText(Combo* c, int i)
{
    if (!c->list || i < 0)
        return "";
    LRESULT n = SendMessageA(c->list, LB_GETTEXTLEN, (WPARAM)i, 0);
    // The list answers with a negative value for an index it does not have, which counts as empty
    // text.
    if (n < 0)
        return "";
    // The extra byte takes the terminating null that LB_GETTEXT writes; the string is then cut
    // back to its text.
    std::string s((size_t)n + 1, '\0');
    SendMessageA(c->list, LB_GETTEXT, (WPARAM)i, (LPARAM)s.data());
    s.resize(strlen(s.c_str()));
    return s;
}

void ShowSelection(HWND hwnd, Combo* c)
{
    if (c->edit) {
        std::string t = ItemText(c, c->sel);
        // Setting the text makes the field send EN_UPDATE and EN_CHANGE before the call returns.
        // While quiet is set WM_COMMAND swallows them, so the owner does not take this for typing.
        c->quiet = true;
        SetWindowTextA(c->edit, t.c_str());
        c->quiet = false;
        if (c->focused)
            SendMessageA(c->edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

// An index out of range changes nothing. The field is refreshed even if the index stays the same,
// but CBN_SELCHANGE goes out only on a real change, and last, when index, list and field already
// agree.
void Select(HWND hwnd, Combo* c, int i, bool notify)
{
    int n = (int)SendMessageA(c->list, LB_GETCOUNT, 0, 0);
    if (i < 0 || i >= n)
        return;
    bool changed = i != c->sel;
    c->sel = i;
    SendMessageA(c->list, LB_SETCURSEL, (WPARAM)i, 0);
    ShowSelection(hwnd, c);
    if (notify && changed)
        Notify(hwnd, CBN_SELCHANGE);
}

// Hides the list and settles the choice: ok takes over the highlighted item, otherwise sel stands.
// Nothing happens unless the list is open.
void Close(HWND hwnd, Combo* c, bool ok)
{
    if (!c->dropped)
        return;
    // Cleared before anything is sent, so a nested call from a capture or focus change, or from
    // the owner's handler, returns at once.
    c->dropped = false;
    c->ignoreUp = false;
    if (GetCapture() == c->list)
        ReleaseCapture();
    ShowWindow(c->list, SW_HIDE);
    int picked = (int)SendMessageA(c->list, LB_GETCURSEL, 0, 0);
    // Makes CB_GETCURSEL report the new item before it is settled. With sel 2 and item 5 picked,
    // the owner reads 5 during CBN_SELENDOK, 2 during CBN_CLOSEUP and 5 again during
    // CBN_SELCHANGE.
    c->accepting = ok ? picked : -1;
    Notify(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // The owner may destroy the combo box while handling a notification, so this is checked before
    // its windows are used again.
    if (!IsWindow(hwnd))
        return;
    c->accepting = -1;
    Notify(hwnd, CBN_CLOSEUP);
    if (!IsWindow(hwnd))
        return;
    // Otherwise the highlight is put back to sel, undoing any movement made while the list was
    // open.
    if (ok && picked >= 0 && picked != c->sel)
        Select(hwnd, c, picked, true);
    else
        SendMessageA(c->list, LB_SETCURSEL, (WPARAM)c->sel, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void Drop(HWND hwnd, Combo* c, bool byMouse)
{
    if (c->dropped || ComboKind(hwnd) == CBS_SIMPLE)
        return;
    // Sent before the items are counted, so an owner that fills the list on CBN_DROPDOWN gets the
    // right height.
    Notify(hwnd, CBN_DROPDOWN);
    if (!IsWindow(hwnd))
        return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int n = (int)SendMessageA(c->list, LB_GETCOUNT, 0, 0);
    int ih = (int)SendMessageA(c->list, LB_GETITEMHEIGHT, 0, 0);
    // Five items of 16 need 82 pixels with the border, while ten need 162 and are cut to a
    // dropHeight of 100. An empty list still shows one row.
    int h = std::min(c->dropHeight, std::max(n, 1) * std::max(ih, 1) + 2);
    int y = wr.top + FieldHeight(c);
    // Opens upwards if the list would pass the bottom of the screen: with a screen of 768, top
    // 700, field 24 and list 82, 806 is too low and y becomes 618.
    if (y + h > GetSystemMetrics(SM_CYSCREEN))
        y = wr.top - h;
    // Shown without activation, so the keyboard focus stays with the combo box or its field.
    SetWindowPos(c->list, HWND_TOPMOST, wr.left, y, wr.right - wr.left, h, SWP_NOACTIVATE);
    SendMessageA(c->list, LB_SETCURSEL, (WPARAM)c->sel, 0);
    ShowWindow(c->list, SW_SHOWNOACTIVATE);
    c->dropped = true;
    c->ignoreUp = byMouse;
    // With the capture the list also receives clicks made outside it; Close gives the capture up.
    SetCapture(c->list);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void PaintCombo(HWND hwnd, Combo* c, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD kind = ComboKind(hwnd);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    HBRUSH back = ParentColor(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rc, back);
    // The field and list of a simple combo are child windows that paint themselves.
    if (kind == CBS_SIMPLE)
        return;
    RECT field{0, 0, rc.right, std::min<int>(FieldHeight(c), rc.bottom)};
    HBRUSH fieldBrush = ParentColor(hwnd, dc, WM_CTLCOLOREDIT);
    FillRect(dc, &field, enabled ? fieldBrush : GetSysColorBrush(COLOR_3DFACE));
    Edge(dc, field, EDGE_SUNKEN);
    RECT b = ButtonRect(hwnd, c);
    FillSys(dc, b, COLOR_3DFACE);
    // Pressed only until the opening click is released, although the list stays open after that.
    if (c->dropped && c->ignoreUp)
        Frame(dc, b, COLOR_3DSHADOW);
    else
        Edge(dc, b, EDGE_RAISED);
    Arrow(dc, b, 1, enabled);
    // A plain drop-down shows its text in the edit field; only the drop-down list draws the item
    // itself.
    if (kind != CBS_DROPDOWNLIST)
        return;
    RECT t{3, 3, b.left - 1, field.bottom - 3};
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_COMBOBOX;
        di.CtlID = (UINT)GetDlgCtrlID(hwnd);
        // With no choice the index -1 becomes the largest UINT and itemData is 0, so the owner
        // must expect a call without an item.
        di.itemID = (UINT)c->sel;
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = ODS_COMBOBOXEDIT | (c->focused && !c->dropped ? ODS_SELECTED | ODS_FOCUS : 0)
            | (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = t;
        di.itemData
            = c->sel >= 0 ? (ULONG_PTR)SendMessageA(c->list, LB_GETITEMDATA, (WPARAM)c->sel, 0) : 0;
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, (LPARAM)&di);
        return;
    }
    // Once the list is open it carries the highlight, so the field is drawn plain.
    bool lit = c->focused && !c->dropped;
    ListRow(dc, FontOf(c), t, ItemText(c, c->sel), lit, enabled);
    if (lit)
        FocusFrame(dc, t);
}

// The edit class's own procedure, saved when WM_CREATE puts ComboEditProc in its place. Messages
// that ComboEditProc does not take go on to it.
WNDPROC editProc = nullptr;

// An open list takes Enter and Esc itself: they close it, and only a second one reaches the
// dialog's buttons.
LRESULT ListKeys(HWND combo, const MSG* m)
{
    // A WM_GETDLGCODE query may come without a message, so m can be null.
    if (m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE)
        && SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0))
        return DLGC_WANTMESSAGE;
    return 0;
}

// The combo's field hands the keys that move through the list to the combo box.
LRESULT CALLBACK ComboEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
        int vk = (int)wParam;
        bool alt = msg == WM_SYSKEYDOWN;
        bool dropped = SendMessageA(GetParent(hwnd), CB_GETDROPPEDSTATE, 0, 0) != 0;
        // VK_F1 + 3 is F4. These keys return without reaching the edit procedure, so Up and Down
        // do not also move the caret.
        if (vk == VK_UP || vk == VK_DOWN || vk == VK_F1 + 3
            || (dropped && (vk == VK_RETURN || vk == VK_ESCAPE)))
            return SendMessageA(
                GetParent(hwnd), alt ? WM_SYSKEYDOWN : KELBOR_CB_LISTKEY, wParam, lParam);
    }
    // Adds to the edit field's own answer, so the keys it already asks for are kept.
    if (msg == WM_GETDLGCODE)
        return CallWindowProcA(editProc, hwnd, msg, wParam, lParam)
            | ListKeys(GetParent(hwnd), (const MSG*)lParam);
    return CallWindowProcA(editProc, hwnd, msg, wParam, lParam);
}

LRESULT ToList(Combo* c, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return c->list ? SendMessageA(c->list, msg, wParam, lParam) : CB_ERR;
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto keep = Get<Combo>(hwnd);
    if (!keep) {
        if (msg == WM_NCCREATE) {
            Attach(hwnd, std::make_shared<Combo>());
            // The scroll bar styles are the list's, not the field's.
            LONG style = (LONG)GetWindowLongA(hwnd, GWL_STYLE);
            SetWindowLongA(hwnd, GWL_STYLE, style & ~(WS_VSCROLL | WS_HSCROLL));
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Combo* c = keep.get();
    // Handled ahead of Common because the inner windows need the font too, and the height of a
    // drop-down follows it unless a fixed height was set.
    if (msg == WM_SETFONT) {
        c->font = (HFONT)wParam;
        if (c->edit)
            SendMessageA(c->edit, WM_SETFONT, wParam, lParam);
        if (c->list)
            SendMessageA(c->list, WM_SETFONT, wParam, lParam);
        if (ComboKind(hwnd) != CBS_SIMPLE) {
            RECT wr;
            GetWindowRect(hwnd, &wr);
            SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, FieldHeight(c),
                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        Layout(hwnd, c);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        // The pop-up list is not a child window, so it is destroyed explicitly; the list of a
        // simple combo goes with its parent.
        if (c->list && IsWindow(c->list) && ComboKind(hwnd) != CBS_SIMPLE)
            DestroyWindow(c->list);
    }
    LRESULT common;
    if (Common(c, hwnd, msg, wParam, lParam, &common))
        return common;
    DWORD kind = ComboKind(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto* cs = (CREATESTRUCTA*)lParam;
        DWORD style = cs ? (DWORD)cs->style : 0;
        // LBS_NOTIFY makes the list report its selection changes. The sorting, owner-draw and
        // string styles are copied over because the list is what holds the items.
        DWORD lbStyle = WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
        if (style & CBS_SORT)
            lbStyle |= LBS_SORT;
        if (style & CBS_OWNERDRAWFIXED)
            lbStyle |= LBS_OWNERDRAWFIXED;
        if (style & CBS_OWNERDRAWVARIABLE)
            lbStyle |= LBS_OWNERDRAWVARIABLE;
        if (style & CBS_HASSTRINGS)
            lbStyle |= LBS_HASSTRINGS;
        // For a child window the menu argument is its identifier; a pop-up would take it as a real
        // menu, so it gets null.
        if (kind == CBS_SIMPLE)
            c->list = CreateWindowExA(WS_EX_CLIENTEDGE, "ComboLBox", "",
                WS_CHILD | WS_VISIBLE | lbStyle, 0, 0, 0, 0, hwnd, (HMENU)(uintptr_t)kListId,
                nullptr, nullptr);
        else
            c->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "",
                WS_POPUP | WS_BORDER | lbStyle, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
        // Returning -1 from WM_CREATE makes the creation of the combo box fail.
        if (!c->list)
            return -1;
        SendMessageA(c->list, KELBOR_LB_SETCOMBO, (WPARAM)hwnd, 0);
        // A drop-down list has no field, so edit stays null, and later code tests it to tell this
        // kind apart.
        if (kind != CBS_DROPDOWNLIST) {
            DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
            c->edit = CreateWindowExA(kind == CBS_SIMPLE ? WS_EX_CLIENTEDGE : 0, "Edit", "", es, 0,
                0, 0, 0, hwnd, (HMENU)(uintptr_t)kEditId, nullptr, nullptr);
            if (!c->edit)
                return -1;
            editProc = (WNDPROC)SetWindowLongA(c->edit, GWL_WNDPROC, (LONG_PTR)ComboEditProc);
        }
        if (cs && kind != CBS_SIMPLE) {
            // The height given at creation includes the open list: cy 200 with a field of 24 gives
            // a dropHeight of 176, and the window itself shrinks to 24.
            c->dropHeight = std::max(cs->cy - FieldHeight(c), 20);
            SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, FieldHeight(c),
                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        Layout(hwnd, c);
        return 0;
    }
    case WM_SIZE:
        Layout(hwnd, c);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintCombo(hwnd, c, dc); });
    case WM_GETDLGCODE:
        // Asking for the arrows keeps the dialog from using them to move between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | ListKeys(hwnd, (const MSG*)lParam);
    case WM_SETFOCUS:
        // The field takes the focus, and its EN_SETFOCUS then sets focused and notifies the owner.
        if (c->edit) {
            SetFocus(c->edit);
            return 0;
        }
        c->focused = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // With a field this work is done on its EN_KILLFOCUS.
        if (c->edit)
            return 0;
        c->focused = false;
        // Focus passing to the combo's own list neither closes it nor counts as leaving the combo.
        if (IsWindow((HWND)wParam) && (HWND)wParam == c->list)
            return 0;
        Close(hwnd, c, false);
        if (IsWindow(hwnd)) {
            InvalidateRect(hwnd, nullptr, FALSE);
            Notify(hwnd, CBN_KILLFOCUS);
        }
        return 0;
    case WM_ENABLE:
        if (c->edit)
            EnableWindow(c->edit, (BOOL)wParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (kind == CBS_SIMPLE)
            return 0;
        if (!c->edit && GetFocus() != hwnd)
            SetFocus(hwnd);
        if (!IsWindow(hwnd))
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT b = ButtonRect(hwnd, c);
        // A drop-down list opens from a click anywhere on it, an editable one only from its
        // button. A click while the list is open closes it without accepting.
        if (kind == CBS_DROPDOWNLIST || PtInRect(&b, p)) {
            if (c->dropped)
                Close(hwnd, c, false);
            else
                Drop(hwnd, c, true);
        }
        return 0;
    }
    case KELBOR_CB_LISTUP:
        if (!c->dropped)
            return 0;
        // Only the first such release is skipped; the next message with wParam 0 closes the list
        // and keeps the old choice.
        if (!wParam && c->ignoreUp) { // the release of the press that opened the list
            c->ignoreUp = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        Close(hwnd, c, wParam != 0);
        return 0;
    // KELBOR_CB_LISTKEY brings the keys that ComboEditProc passes on; the other two arrive when
    // the combo box itself has the focus.
    case KELBOR_CB_LISTKEY:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        int vk = (int)wParam;
        bool alt = msg == WM_SYSKEYDOWN;
        // F4 and Alt with Up or Down open or close the list, and closing this way accepts the
        // highlighted item.
        if (vk == VK_F1 + 3 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
            if (c->dropped)
                Close(hwnd, c, true);
            else
                Drop(hwnd, c, false);
            return 0;
        }
        // Other Alt combinations go to the default procedure, which handles the menu keys.
        if (msg == WM_SYSKEYDOWN)
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        if (c->dropped) {
            if (vk == VK_RETURN) {
                Close(hwnd, c, true);
            } else if (vk == VK_ESCAPE) {
                Close(hwnd, c, false);
            } else {
                // In an open list the keys move only the highlight; sel and the owner learn of it
                // when Close accepts.
                int cur = (int)SendMessageA(c->list, LB_GETCURSEL, 0, 0);
                int n = (int)SendMessageA(c->list, LB_GETCOUNT, 0, 0);
                int to = vk == VK_DOWN ? cur + 1
                    : vk == VK_UP      ? cur - 1
                    : vk == VK_HOME    ? 0
                    : vk == VK_END     ? n - 1
                                       : cur;
                // An empty list must be skipped, since std::clamp needs its upper bound not to be
                // below the lower one.
                if (n > 0)
                    SendMessageA(c->list, LB_SETCURSEL, (WPARAM)std::clamp(to, 0, n - 1), 0);
            }
            return 0;
        }
        int n = (int)SendMessageA(c->list, LB_GETCOUNT, 0, 0);
        int to = c->sel;
        switch (vk) {
        case VK_DOWN:
        case VK_RIGHT:
            to = c->sel + 1;
            break;
        case VK_UP:
        case VK_LEFT:
            to = c->sel - 1;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = n - 1;
            break;
        default:
            return 0;
        }
        // In a closed list each key settles a new choice at once. With nothing chosen, Down gives
        // 0, and Up gives -2, which is clamped to 0.
        if (n > 0)
            Select(hwnd, c, std::clamp(to, 0, n - 1), true);
        return 0;
    }
    case WM_CHAR: {
        if (c->edit || wParam < 32)
            return 0;
        // Type-ahead: letters typed in quick succession find the item they begin; the same
        // letter again steps to the next item it begins.
        const DWORD now = GetMessageTime();
        // Unsigned subtraction keeps the interval right even when the message time wraps round.
        if (c->typed.empty() || now - c->typedAt > kTypeAheadMs)
            c->typed.clear();
        c->typedAt = now;
        c->typed += (char)wParam;
        // Typing "aaa" therefore looks for "a" each time and walks through the items that begin
        // with it.
        const bool repeated = c->typed.size() > 1
            && c->typed.find_first_not_of(c->typed[0]) == std::string::npos;
        const std::string wanted = repeated ? c->typed.substr(0, 1) : c->typed;
        const int cur = c->dropped ? (int)SendMessageA(c->list, LB_GETCURSEL, 0, 0) : c->sel;
        // A longer prefix may still match the item shown; a new search starts after it.
        const int from = c->typed.size() > 1 && !repeated ? cur - 1 : cur;
        // LB_FINDSTRING starts after the given index and wraps round. With item 3 current, a
        // second, different letter searches from 2, so item 3 is tried first and kept if it still
        // matches.
        int i = (int)SendMessageA(c->list, LB_FINDSTRING, (WPARAM)from, (LPARAM)wanted.c_str());
        if (i < 0)
            return 0;
        if (c->dropped)
            SendMessageA(c->list, LB_SETCURSEL, (WPARAM)i, 0);
        else
            Select(hwnd, c, i, true);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        if (c->dropped)
            return SendMessageA(c->list, WM_MOUSEWHEEL, wParam, lParam);
        // A closed list steps its selection, a notch an item.
        const int notches = (int)(short)HIWORD(wParam) / WHEEL_DELTA;
        const int n = (int)SendMessageA(c->list, LB_GETCOUNT, 0, 0);
        // A turn of less than one notch divides to 0 and is dropped. Turning up is positive and
        // lowers the index: from item 5, a delta of -240 leads to item 7.
        if (notches == 0 || n == 0 || kind == CBS_SIMPLE)
            return 0;
        Select(hwnd, c, std::clamp(c->sel - notches, 0, n - 1), true);
        return 0;
    }
    case WM_COMMAND: {
        HWND from = (HWND)lParam;
        int code = HIWORD(wParam);
        // A menu command has lParam 0, which would equal the null edit of a drop-down list, so
        // edit is tested as well.
        if (from == c->edit && c->edit) {
            if (c->quiet && (code == EN_CHANGE || code == EN_UPDATE))
                return 0;
            switch (code) {
            case EN_CHANGE:
                Notify(hwnd, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                Notify(hwnd, CBN_EDITUPDATE);
                break;
            case EN_SETFOCUS:
                c->focused = true;
                SendMessageA(c->edit, EM_SETSEL, 0, -1);
                Notify(hwnd, CBN_SETFOCUS);
                break;
            case EN_KILLFOCUS:
                c->focused = false;
                // The list closes unaccepted before the owner hears of the lost focus, and those
                // notifications may already have destroyed the combo box.
                Close(hwnd, c, false);
                if (IsWindow(hwnd))
                    Notify(hwnd, CBN_KILLFOCUS);
                break;
            }
        } else if (from == c->list) {
            // While the list is open a selection change is only a moving highlight. In a simple
            // combo dropped stays false, so a click settles the choice at once.
            if (code == LBN_SELCHANGE && !c->dropped) {
                int i = (int)SendMessageA(c->list, LB_GETCURSEL, 0, 0);
                if (i >= 0)
                    Select(hwnd, c, i, true);
            } else if (code == LBN_DBLCLK) {
                Notify(hwnd, CBN_DBLCLK);
            }
        }
        return 0;
    }
    case WM_SETTEXT:
        if (c->edit)
            return SendMessageA(c->edit, WM_SETTEXT, wParam, lParam);
        {
            // Without a field the text can only be that of an existing item, so an exact match is
            // selected and anything else fails.
            int i = (int)SendMessageA(c->list, LB_FINDSTRINGEXACT, (WPARAM)-1, lParam);
            if (i < 0)
                return CB_ERR;
            Select(hwnd, c, i, false);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (c->edit)
            return SendMessageA(c->edit, msg, wParam, lParam);
        std::string t = ItemText(c, c->sel);
        if (msg == WM_GETTEXTLENGTH)
            return (LRESULT)t.size();
        char* buf = (char*)lParam;
        // A zero size is refused before the subtraction below, which would wrap to a huge count.
        if (!buf || !wParam)
            return 0;
        // Leaves room for the null: "Orange" into a buffer of 4 gives "Ora" and returns 3.
        size_t n = std::min(t.size(), (size_t)wParam - 1);
        memcpy(buf, t.data(), n);
        buf[n] = 0;
        return (LRESULT)n;
    }
    case CB_ADDSTRING:
        return ToList(c, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
        return ToList(c, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        LRESULT r = ToList(c, LB_DELETESTRING, wParam, lParam);
        // Keeps sel on the same item after the list shifts. With sel 4, deleting item 2 makes it
        // 3, deleting item 4 clears the choice and the shown text, and deleting item 6 changes
        // nothing.
        if (r >= 0 && c->sel == (int)wParam) {
            c->sel = -1;
            ShowSelection(hwnd, c);
        } else if (r >= 0 && c->sel > (int)wParam) {
            c->sel--;
        }
        return r;
    }
    case CB_RESETCONTENT:
        ToList(c, LB_RESETCONTENT, 0, 0);
        c->sel = -1;
        if (c->edit)
            SetWindowTextA(c->edit, "");
        InvalidateRect(hwnd, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT:
        return ToList(c, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT:
        return ToList(c, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ToList(c, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING:
        return ToList(c, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ToList(c, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETITEMDATA:
        return ToList(c, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA:
        return ToList(c, LB_SETITEMDATA, wParam, lParam);
    case CB_GETCURSEL:
        // While CBN_SELENDOK is being handled, the item about to be chosen takes precedence over
        // sel.
        if (c->accepting >= 0)
            return c->accepting;
        return c->sel >= 0 ? c->sel : CB_ERR;
    case CB_SETCURSEL: {
        int n = (int)ToList(c, LB_GETCOUNT, 0, 0);
        int i = (int)wParam;
        // Passing -1 is the way to clear the choice; the shown text is emptied too, and the result
        // is CB_ERR even then.
        if (i < 0 || i >= n) {
            c->sel = -1;
            ToList(c, LB_SETCURSEL, (WPARAM)-1, 0);
            ShowSelection(hwnd, c);
            return CB_ERR;
        }
        // A choice made by the program sends no CBN_SELCHANGE.
        Select(hwnd, c, i, false);
        return i;
    }
    case CB_SELECTSTRING: {
        int i = (int)ToList(c, LB_FINDSTRING, wParam, lParam);
        if (i < 0)
            return CB_ERR;
        Select(hwnd, c, i, false);
        return i;
    }
    case CB_SHOWDROPDOWN:
        // Passes false for byMouse, as there is no button release to wait for. Hiding the list
        // this way does not accept the highlight.
        if (wParam)
            Drop(hwnd, c, false);
        else
            Close(hwnd, c, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->dropped;
    case CB_GETDROPPEDCONTROLRECT:
        if (!lParam)
            return CB_ERR;
        // The bottom edge is computed from the height limit, not from the list's present size: top
        // 100, field 24 and dropHeight 176 give 300.
        GetWindowRect(hwnd, (RECT*)lParam);
        ((RECT*)lParam)->bottom = ((RECT*)lParam)->top + FieldHeight(c) + c->dropHeight;
        return CB_OKAY;
    case CB_SETITEMHEIGHT:
        // Index -1 means the field, which accepts heights from 1 to 255; any other index is passed
        // to the list.
        if ((int)wParam == -1) {
            if ((int)lParam <= 0 || lParam > 255)
                return CB_ERR;
            c->fieldHeight = (int)lParam;
            Layout(hwnd, c);
            return CB_OKAY;
        }
        return ToList(c, LB_SETITEMHEIGHT, wParam, lParam);
    case CB_GETITEMHEIGHT:
        if ((int)wParam == -1)
            return FieldHeight(c);
        return ToList(c, LB_GETITEMHEIGHT, wParam, 0);
    case CB_LIMITTEXT:
        if (!c->edit)
            return CB_ERR;
        SendMessageA(c->edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!c->edit)
            return CB_ERR;
        return SendMessageA(c->edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
        if (!c->edit)
            return CB_ERR;
        // Going through short keeps the sign of each half: 0xFFFF becomes -1, which EM_SETSEL
        // treats specially, instead of position 65535.
        SendMessageA(c->edit, EM_SETSEL, (WPARAM)(int)(short)LOWORD(lParam),
            (LPARAM)(int)(short)HIWORD(lParam));
        return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// CS_DBLCLKS turns a quick second press into WM_LBUTTONDBLCLK, which ComboProc handles like a
// single press, so fast clicks still open and close the list.
void RegisterComboBox() { RegisterControlClass("ComboBox", ComboProc, CS_DBLCLKS, nullptr); }

} // namespace ctl
