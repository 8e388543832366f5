// Dialogs: DLGTEMPLATE and DLGTEMPLATEEX parsing, dialog units from the dialog font, modal and
// modeless creation, DefDlgProc, and the dialog manager's keyboard (IsDialogMessage).
#include "win32/controls/controls_internal.h"
#include "win32/dialog_template.h"
#include "win32/user/ui_hooks.h"
#include "win32/user/user_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace user {

namespace {

// The well-known class name of system dialogs. Build falls back to it when a template names no
// class, and RegisterDialogClass registers it.
const char kDialogClass[] = "#32770";

using DlgItem = dlgtemplate::Item;
using DlgTemplate = dlgtemplate::Template;

// Covers the six system class atoms a dialog template can hold. Any other atom gives null, which
// Build takes as a reason to refuse the template when it stands for the dialog's own class.
const char* AtomClass(WORD atom)
{
    switch (atom) {
    case 0x80:
        return "Button";
    case 0x81:
        return "Edit";
    case 0x82:
        return "Static";
    case 0x83:
        return "ListBox";
    case 0x84:
        return "ScrollBar";
    case 0x85:
        return "ComboBox";
    }
    return nullptr;
}

// The window class a class field names: a text as it stands, an atom by its system class. An
// atom nobody registered gives "#n", for which creation fails.
std::string ClassName(const dlgtemplate::NameOrOrdinal& cls)
{
    // An empty text passes through unchanged; for the dialog itself Build then uses kDialogClass.
    if (!cls.isOrdinal)
        return cls.text;
    const char* a = AtomClass(cls.ordinal);
    return a ? std::string(a) : "#" + std::to_string(cls.ordinal);
}

// State of one dialog window, held by shared_ptr. Whoever holds a copy from StateOf can go on
// reading it after the window is destroyed, which is how RunModal still gets the result.
struct Dialog : ctl::State {
    // Fallback for ProcOf when the window's DWLP_DLGPROC slot is zero.
    DLGPROC proc = nullptr;
    // True only while font is one that Build created. A shared font from DialogFont or one set by
    // the program must not be deleted here.
    bool ownsFont = false;
    // Pixels in 4 horizontal and in 8 vertical dialog units. Build measures them from the font
    // before it places anything.
    int baseX = 6, baseY = 13;
    // Id of the default push button; 0 means there is none.
    int defId = 0;
    // Set by EndDialog. It stops the loop in RunModal, while the window itself still exists until
    // RunModal destroys it.
    bool ended = false;
    INT_PTR result = 0;
    // Control that gets the focus back when the dialog is activated, shown modally or focused
    // itself. It may have been destroyed since, so users test it with IsWindow first.
    HWND lastFocus = nullptr;
    ~Dialog() override
    {
        if (ownsFont && font)
            DeleteObject(font);
    }
};

// The sample has 52 letters, so width / 26 is twice the average letter width, and (that + 1) / 2
// halves it with rounding. A width of 330 gives 12, then 13 / 2 = 6. Both units are at least 1, so
// scaling can't collapse a dialog to nothing because of its font.
void BaseUnits(HFONT font, int* x, int* y)
{
    static const char sample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int w = ctl::TextWidth(font, sample);
    *x = std::max((w / 26 + 1) / 2, 1);
    *y = std::max(ctl::TextHeight(font), 1);
}

// Multiplies in 64 bits so that large template values can't overflow, then truncates toward zero:
// 50 units with base 6 and div 4 give 75 pixels, 14 units with base 13 and div 8 give 22.
int Scale(int v, int base, int div) { return (int)((long long)v * base / div); }

// The window slot wins over the stored procedure, so a program that replaces DWLP_DLGPROC takes
// effect with the next message.
DLGPROC ProcOf(HWND hwnd, Dialog* d)
{
    LONG_PTR p = GetWindowLongA(hwnd, DWLP_DLGPROC);
    return p ? (DLGPROC)p : d ? d->proc : nullptr;
}

// For these messages the dialog procedure's own return value is the answer (a brush, an index, an
// order). For others it only says "handled", and the answer lies in DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg)
{
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM
        || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_INITDIALOG
        || msg == 0x0037 /* WM_QUERYDRAGICON */;
}

// With a message, the control can decide about that very key; without one it tells its general
// kind and wishes.
UINT Code(HWND h, MSG* m = nullptr)
{
    return (UINT)SendMessageA(h, WM_GETDLGCODE, m ? m->wParam : 0, (LPARAM)m);
}

bool Usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// Takes a snapshot of the direct children in z-order, so that messages sent while walking the list
// can't upset the walk. Build makes this order equal the template order.
std::vector<HWND> Children(HWND dlg)
{
    std::vector<HWND> v;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        v.push_back(c);
    return v;
}

// Asks by message instead of reading defId, so a dialog procedure that answers DM_GETDEFID itself
// is respected.
HWND DefButton(HWND dlg)
{
    LRESULT r = SendMessageA(dlg, DM_GETDEFID, 0, 0);
    if (HIWORD(r) != DC_HASDEFID)
        return nullptr;
    return GetDlgItem(dlg, LOWORD(r));
}

// Moves the focus to a control as the dialog manager does: the default push button follows a
// focused push button, and a field's text is selected whole.
void FocusControl(HWND dlg, HWND ctl, bool selectAll)
{
    // Lets callers pass on the result of a tab search that found nothing.
    if (!ctl || !IsWindow(ctl))
        return;
    HWND old = GetFocus();
    // A focus window outside this dialog counts as code 0, so its button style is left alone.
    UINT oldCode = old && IsChild(dlg, old) ? Code(old) : 0;
    UINT code = Code(ctl);
    HWND def = DefButton(dlg);
    // The target is a push button without the default look. Both the recorded default and the
    // button losing the focus give up that look before the target takes it, so two buttons don't
    // show it at once. The recorded default id does not change, which lets the look return to it
    // later.
    if (code & DLGC_UNDEFPUSHBUTTON) {
        if (def && def != ctl)
            SendMessageA(def, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (oldCode & DLGC_DEFPUSHBUTTON && old != ctl)
            SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        SendMessageA(ctl, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    } else if (!(code & DLGC_DEFPUSHBUTTON)) {
        // The target is no push button: a button that had the default look only because of the
        // focus loses it, and the recorded default gets it back.
        if ((oldCode & DLGC_DEFPUSHBUTTON) && old != def)
            SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (def && (Code(def) & DLGC_UNDEFPUSHBUTTON))
            SendMessageA(def, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
    SetFocus(ctl);
    // SetFocus sends messages whose handlers may destroy the control, hence the second IsWindow.
    if (selectAll && IsWindow(ctl) && (code & DLGC_HASSETSEL))
        SendMessageA(ctl, EM_SETSEL, 0, -1);
}

// Reports a click to the dialog by WM_COMMAND. A disabled button swallows the key, but a missing
// one (null) still sends the command, so Enter and Escape work in a dialog that has no OK or
// Cancel button.
void Press(HWND dlg, int id, HWND button)
{
    if (button && !IsWindowEnabled(button))
        return;
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

// Alt+letter or a plain letter on a control that takes no characters.
bool Mnemonic(HWND dlg, int ch)
{
    ch = toupper(ch);
    auto kids = Children(dlg);
    if (kids.empty())
        return false;
    HWND focus = GetFocus();
    size_t start = 0;
    // The search starts after the focused control and wraps, reaching that control last, so
    // repeating a letter cycles through controls that share it. With five children and the focus
    // on index 3 the order is 4, 0, 1, 2, 3. IsChild catches a focus that sits inside a compound
    // control.
    for (size_t i = 0; i < kids.size(); i++)
        if (kids[i] == focus || IsChild(kids[i], focus))
            start = i + 1;
    for (size_t k = 0; k < kids.size(); k++) {
        HWND h = kids[(start + k) % kids.size()];
        if (!Usable(h))
            continue;
        std::string text = ctl::WindowText(h);
        UINT code = Code(h);
        // With SS_NOPREFIX an ampersand is plain text and marks no letter.
        if ((code & DLGC_STATIC) && (GetWindowLongA(h, GWL_STYLE) & SS_NOPREFIX))
            continue;
        if (ctl::Mnemonic(text) != ch)
            continue;
        if (code & DLGC_STATIC) { // a label hands over to the control after it
            HWND next = h;
            for (size_t j = 1; j < kids.size(); j++) {
                HWND c = kids[((start + k) + j) % kids.size()];
                if (Usable(c) && !(Code(c) & DLGC_STATIC)) {
                    next = c;
                    break;
                }
            }
            // A label with no usable control to hand over to still consumes the key.
            if (next == h)
                return true;
            h = next;
            code = Code(h);
        }
        if (code & DLGC_BUTTON) {
            FocusControl(dlg, h, false);
            // Push buttons report straight to the dialog; check boxes and radio buttons need a
            // real click so that their state changes too.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
                Press(dlg, GetDlgCtrlID(h), h);
            else if (IsWindow(h))
                SendMessageA(h, BM_CLICK, 0, 0);
        } else {
            FocusControl(dlg, h, true);
        }
        return true;
    }
    return false;
}

// Returns a raw pointer for convenience. The caller's keep owns a share and must live as long as
// the pointer is used, since a handler may destroy the window in the middle of a call.
Dialog* StateOf(HWND hwnd, std::shared_ptr<Dialog>* keep)
{
    *keep = ctl::Get<Dialog>(hwnd);
    return keep->get();
}

// Turns a template into a window: parse, choose the font, measure units, create the dialog, attach
// its state, create the controls, run WM_INITDIALOG, set the focus and show it. Creation and
// messages run the program's handlers, which may destroy the dialog, so IsWindow is checked again
// after such steps. Returns null on failure or if the dialog is gone.
HWND Build(HINSTANCE instance, const BYTE* bytes, size_t size, HWND owner, DLGPROC proc,
    LPARAM param, bool modal)
{
    DlgTemplate t;
    // A dialog class given by an atom must be one of the system classes.
    if (!bytes || !dlgtemplate::Parse(bytes, size, &t) ||
        (t.cls.isOrdinal && !AtomClass(t.cls.ordinal))) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    EnsureSystemClasses();
    auto d = std::make_shared<Dialog>();
    d->proc = proc;
    if (t.hasFont && !t.face.empty() && t.pointSize > 0 && t.pointSize < 200) {
        // Converts points to pixels at 96 dpi, with 36 added to round to the nearest: 8 points
        // give -804 / 72 = -11, 9 points give -12. A negative height asks for the character height
        // without internal leading.
        d->font = CreateFont(-(t.pointSize * 96 + 36) / 72, 0, 0, 0,
            t.weight ? t.weight : FW_NORMAL, t.italic, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, t.face.c_str());
        d->ownsFont = d->font != nullptr;
    }
    // The shared fallback font leaves ownsFont false.
    if (!d->font)
        d->font = DialogFont();
    BaseUnits(d->font, &d->baseX, &d->baseY);
    // The window starts hidden even if the template says visible, so it doesn't appear before its
    // controls exist and WM_INITDIALOG has run. t.style keeps the original bit for the decision at
    // the end.
    DWORD style = t.style & ~(WS_VISIBLE | DS_SETFONT);
    bool child = (style & WS_CHILD) != 0;
    HMENU menu = nullptr;
    if (t.menu.isOrdinal)
        menu = LoadMenuA(instance, MAKEINTRESOURCE(t.menu.ordinal ? t.menu.ordinal : 0xFFFF));
    else if (!t.menu.text.empty())
        menu = LoadMenuA(instance, t.menu.text.c_str());
    // The template gives the size of the client area. AdjustWindowRectEx grows it by frame,
    // caption and menu, which usually makes r.left and r.top negative.
    RECT r{0, 0, Scale(t.cx, d->baseX, 4), Scale(t.cy, d->baseY, 8)};
    DWORD exStyle = t.ex | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    AdjustWindowRectEx(&r, style, menu != nullptr, exStyle);
    int x = Scale(t.x, d->baseX, 4), y = Scale(t.y, d->baseY, 8);
    int w = r.right - r.left, h = r.bottom - r.top;
    // A top-level dialog is placed relative to the owner's client origin, or to the screen with
    // DS_ABSALIGN. Adding r.left and r.top moves the frame outward so that the client area lands
    // on the template position. A child dialog keeps its parent-relative position.
    if (!child) {
        POINT o{0, 0};
        if (owner && !(style & DS_ABSALIGN))
            ClientToScreen(owner, &o);
        x += o.x + r.left;
        y += o.y + r.top;
        if (style & DS_CENTER) {
            RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            if (owner)
                GetWindowRect(owner, &area);
            x = area.left + (area.right - area.left - w) / 2;
            y = area.top + (area.bottom - area.top - h) / 2;
        }
        // Keeps the dialog on the screen: 300 wide on a 1024 screen, x is at most 724. The inner
        // max keeps the upper bound from going below 0, which std::clamp does not allow; an
        // oversized dialog starts at 0.
        x = std::clamp(x, 0, std::max(GetSystemMetrics(SM_CXSCREEN) - w, 0));
        y = std::clamp(y, 0, std::max(GetSystemMetrics(SM_CYSCREEN) - h, 0));
    }
    // The string must outlive cls, which may point into it.
    const std::string dialogClass = ClassName(t.cls);
    const char* cls = dialogClass.empty() ? kDialogClass : dialogClass.c_str();
    HWND dlg = CreateWindowExA(
        exStyle, cls, t.title.c_str(), style, x, y, w, h, owner, menu, instance, nullptr);
    if (!dlg) {
        // The menu belongs to the window only once creation succeeds; until then it must be
        // destroyed here.
        if (menu)
            DestroyMenu(menu);
        return nullptr;
    }
    // Until state and procedure are set here, DefDlgProcA finds neither, so the dialog procedure
    // gets none of the messages sent during creation. The WM_SETFONT below is the first it can
    // see.
    ctl::Attach(dlg, d);
    SetWindowLongA(dlg, DWLP_DLGPROC, (LONG_PTR)proc);
    SendMessageA(dlg, WM_SETFONT, (WPARAM)d->font, FALSE);
    HWND firstTab = nullptr;
    for (const DlgItem& it : t.items) {
        if (!IsWindow(dlg))
            return nullptr;
        std::string text = it.text.text;
        if (it.text.isOrdinal)
            text = "#" + std::to_string(it.text.ordinal);
        const std::string itemClass = ClassName(it.cls);
        // Controls are forced to be children whatever the template says. The creation data points
        // into the parsed template, so a control can rely on it only while it is being created.
        HWND c = CreateWindowExA(it.ex | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), text.c_str(),
            (it.style | WS_CHILD) & ~WS_POPUP, Scale(it.x, d->baseX, 4), Scale(it.y, d->baseY, 8),
            Scale(it.cx, d->baseX, 4), Scale(it.cy, d->baseY, 8), dlg,
            (HMENU)(uintptr_t)(WORD)it.id, instance,
            it.data.empty() ? nullptr : (LPVOID)it.data.data());
        if (!c) {
            if (!(t.style & DS_NOFAILCREATE)) {
                if (IsWindow(dlg))
                    DestroyWindow(dlg);
                // Set after DestroyWindow, so that nothing done during destruction replaces the
                // error code.
                UserSetLastError(ERROR_CANNOT_FIND_WND_CLASS);
                return nullptr;
            }
            continue;
        }
        // New windows start at the top of the z-order. Sending each to the bottom gives the
        // template order, on which tab order, groups and label hand-over depend.
        SetWindowPos(
            c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        SendMessageA(c, WM_SETFONT, (WPARAM)d->font, FALSE);
        // The first control that calls itself a default push button supplies the dialog's default
        // id.
        if (!d->defId && (Code(c) & DLGC_DEFPUSHBUTTON))
            d->defId = (int)(WORD)it.id;
        if (!firstTab && (it.style & WS_TABSTOP) && !(it.style & WS_DISABLED))
            firstTab = c;
    }
    if (!IsWindow(dlg))
        return nullptr;
    if (!firstTab)
        firstTab = GetNextDlgTabItem(dlg, nullptr, FALSE);
    // Called directly, not sent, so the raw return value is at hand. TRUE, also assumed without a
    // procedure, asks for the default focus; FALSE means the procedure has placed the focus
    // itself.
    DLGPROC p = ProcOf(dlg, d.get());
    INT_PTR setFocus = p ? p(dlg, WM_INITDIALOG, (WPARAM)firstTab, param) : TRUE;
    if (!IsWindow(dlg))
        return nullptr;
    // EndDialog was called during WM_INITDIALOG. The hidden window goes back to RunModal, which
    // skips showing it, picks up the result and destroys it.
    if (d->ended && modal)
        return dlg;
    if (setFocus && firstTab && IsWindow(firstTab)) {
        d->lastFocus = firstTab;
        // The first focus selects a field's text whole, also in a dialog shown only later: the
        // focus it gets then finds the selection, not a caret before the first letter.
        if (!(t.style & WS_VISIBLE) && (Code(firstTab) & DLGC_HASSETSEL))
            SendMessageA(firstTab, EM_SETSEL, 0, -1);
    }
    // Modeless dialogs appear only if the template asks for it; RunModal shows modal ones in any
    // case.
    if (t.style & WS_VISIBLE) {
        ShowWindow(dlg, SW_SHOW);
        if (!IsWindow(dlg))
            return nullptr;
        if (setFocus && firstTab && IsWindow(firstTab))
            FocusControl(dlg, firstTab, true);
    }
    return dlg;
}

bool LoadTemplate(HINSTANCE instance, LPCSTR name, const BYTE** bytes, size_t* size)
{
    HRSRC r = FindResourceA(instance, name, RT_DIALOG);
    if (!r)
        return false;
    *bytes = (const BYTE*)LockResource(LoadResource(instance, r));
    *size = SizeofResource(instance, r);
    return *bytes != nullptr;
}

// Runs the message loop until EndDialog is called, the window dies or WM_QUIT arrives. Gives the
// EndDialog result, or -1 if the loop ended any other way.
INT_PTR RunModal(HWND dlg, HWND owner)
{
    std::shared_ptr<Dialog> keep;
    Dialog* d = StateOf(dlg, &keep);
    if (!d)
        return -1;
    // Only an owner that was enabled is disabled, and only that one is enabled again, so an owner
    // already disabled for another reason stays so.
    bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled)
        EnableWindow(owner, FALSE);
    if (!d->ended && IsWindow(dlg)) {
        ShowWindow(dlg, SW_SHOW);
        if (d->lastFocus && IsWindow(d->lastFocus) && GetFocus() != d->lastFocus)
            FocusControl(dlg, d->lastFocus, true);
    }
    MSG m;
    bool quiet = false;
    bool idleMessages = !(GetWindowLongA(dlg, GWL_STYLE) & DS_NOIDLEMSG);
    while (!d->ended && IsWindow(dlg)) {
        // The owner hears each time the dialog falls idle, waiting for input.
        if (!quiet && !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            // WM_ENTERIDLE goes out once per idle spell. The loop condition is then tested again,
            // since the owner's handler may have ended the dialog; on the next pass quiet lets
            // GetMessageA block.
            quiet = true;
            if (idleMessages && owner && IsWindow(owner))
                SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)dlg);
            continue;
        }
        quiet = false;
        BOOL r = GetMessageA(&m, nullptr, 0, 0);
        if (r <= 0) {
            // WM_QUIT is meant for the outer loop, so it is posted again with its exit code.
            if (r == 0)
                PostQuitMessage((int)m.wParam);
            break;
        }
        // IsDialogMessageA dispatches the dialog's own messages itself; only those for other
        // windows are left to do here.
        if (!IsDialogMessageA(dlg, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    INT_PTR result = d->ended ? d->result : -1;
    // The owner is enabled before the dialog is destroyed. A disabled owner couldn't take over the
    // activation, and another window might come to the front.
    if (ownerEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dlg))
        DestroyWindow(dlg);
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
    return result;
}

} // namespace

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProcA(hwnd, msg, wParam, lParam);
}

void RegisterDialogClass()
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS | CS_GLOBALCLASS;
    wc.lpfnWndProc = DialogClassProc;
    // Reserves the window slots behind DWLP_MSGRESULT and DWLP_DLGPROC that DefDlgProcA and Build
    // use.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClassA(&wc);
}

} // namespace user

using namespace user;

// Offers each message to the dialog procedure first, apart from the first and last of a window's
// life. Nonzero from it ends the handling; zero leads to the dialog defaults below and then to
// DefWindowProcA.
LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<Dialog> keep;
    Dialog* d = StateOf(hwnd, &keep);
    DLGPROC proc = ProcOf(hwnd, d);
    if (proc && msg != WM_NCCREATE && msg != WM_NCDESTROY) {
        // Cleared first, so a handler that sets no result answers 0 and not the leftover of an
        // earlier message.
        SetWindowLongA(hwnd, DWLP_MSGRESULT, 0);
        INT_PTR r = proc(hwnd, msg, wParam, lParam);
        if (r) {
            if (ReturnsDirectly(msg))
                return r;
            return IsWindow(hwnd) ? GetWindowLongA(hwnd, DWLP_MSGRESULT) : 0;
        }
        if (!IsWindow(hwnd))
            return 0; // the procedure destroyed its own dialog
    }
    if (!d)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SETFONT:
        // Replacing the font frees the one Build created. When Build sends that same font, the
        // test keeps ownership as it is.
        if (d->ownsFont && d->font && d->font != (HFONT)wParam)
            DeleteObject(d->font), d->ownsFont = false;
        d->font = (HFONT)wParam;
        return 0;
    case WM_GETFONT:
        return (LRESULT)d->font;
    case DM_GETDEFID:
        return d->defId ? MAKELONG(d->defId, DC_HASDEFID) : 0;
    // Moves the default look from the old button to the new one along with the id. Controls that
    // are no push buttons are not restyled.
    case DM_SETDEFID: {
        HWND old = d->defId ? GetDlgItem(hwnd, d->defId) : nullptr;
        if (old && (Code(old) & DLGC_DEFPUSHBUTTON))
            SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        d->defId = (int)wParam;
        HWND now = GetDlgItem(hwnd, (int)wParam);
        if (now && (Code(now) & DLGC_UNDEFPUSHBUTTON))
            SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        // If the low word of lParam is set, wParam is a window handle; otherwise it is a
        // direction, where nonzero means backward.
        HWND target
            = LOWORD(lParam) ? (HWND)wParam : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        FocusControl(hwnd, target, true);
        return 0;
    }
    // Closing becomes a posted Cancel command, so the dialog procedure decides what happens;
    // nothing is destroyed here. A disabled Cancel button blocks closing, a missing one does not.
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
        return 0;
    }
    // Remembers the focused control on deactivation and gives the focus back on activation.
    // Without a live remembered control, the first tab stop gets it.
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsChild(hwnd, f))
                d->lastFocus = f;
        } else if (d->lastFocus && IsWindow(d->lastFocus)) {
            SetFocus(d->lastFocus);
        } else {
            HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
            if (first)
                FocusControl(hwnd, first, true);
        }
        return 0;
    case WM_SETFOCUS:
        if (d->lastFocus && IsWindow(d->lastFocus))
            SetFocus(d->lastFocus);
        return 0;
    case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // Sent to the dialog itself so that its procedure can supply a brush, which comes back as
        // the direct return value.
        HBRUSH b = (HBRUSH)SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, (LPARAM)hwnd);
        if (!b)
            b = ctl::DefaultColor((HDC)wParam, WM_CTLCOLORDLG);
        FillRect((HDC)wParam, &rc, b);
        return 1;
    }
    case WM_NCDESTROY:
        // Drops the window's share of the state; keep holds it until this call returns.
        ctl::Detach(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Modeless creation for a caller who knows the template's length, so parsing is bounded by the
// real size.
HWND KelborCreateDialogFromBytes(
    HINSTANCE instance, const void* tmpl, size_t size, HWND owner, DLGPROC proc, LPARAM param)
{
    return Build(instance, (const BYTE*)tmpl, size, owner, proc, param, false);
}

HWND CreateDialogIndirectParamA(
    HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc, LPARAM param)
{
    // Nothing says how long an in-memory template is; the parser stops at its last item.
    return Build(instance, (const BYTE*)tmpl, tmpl ? 1u << 20 : 0, owner, proc, param, false);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    const BYTE* bytes;
    size_t size;
    if (!LoadTemplate(instance, name, &bytes, &size))
        return nullptr;
    return Build(instance, bytes, size, owner, proc, param, false);
}

INT_PTR DialogBoxIndirectParamA(
    HINSTANCE instance, LPCDLGTEMPLATE tmpl, HWND owner, DLGPROC proc, LPARAM param)
{
    // A null template gets size 0 and is refused by Build with ERROR_INVALID_PARAMETER.
    HWND dlg = Build(instance, (const BYTE*)tmpl, tmpl ? 1u << 20 : 0, owner, proc, param, true);
    if (!dlg) {
        return -1;
    }
    return RunModal(dlg, owner);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    const BYTE* bytes;
    size_t size;
    if (owner && !IsWindow(owner)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    if (!LoadTemplate(instance, name, &bytes, &size))
        return -1;
    HWND dlg = Build(instance, bytes, size, owner, proc, param, true);
    if (!dlg)
        return -1;
    return RunModal(dlg, owner);
}

// Only records the result and hides the window. For a modal dialog the loop in RunModal then ends
// and destroys it; a modeless one stays hidden until its creator destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    std::shared_ptr<Dialog> keep;
    Dialog* d = StateOf(dialog, &keep);
    if (!d) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    d->ended = true;
    d->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// FALSE means the message is not for this dialog and is left to the caller. On TRUE it has been
// used as a dialog key or dispatched here, and dispatching it again would deliver it twice.
BOOL IsDialogMessageA(HWND dialog, LPMSG msg)
{
    if (!msg || !IsWindow(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    HWND focus = msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        UINT code = Code(focus, msg);
        if (code & DLGC_WANTMESSAGE)
            break;
        bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (msg->wParam) {
        case VK_TAB:
            // Leaving the inner switch this way sends the key on to the control through the
            // dispatch at the end.
            if (code & DLGC_WANTTAB)
                break;
            FocusControl(dialog, GetNextDlgTabItem(dialog, focus, shift), true);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            bool prev = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, focus, prev);
            if (next && next != focus) {
                FocusControl(dialog, next, true);
                // Moving with the arrows onto an automatic radio button also selects it. The
                // control is checked again because the focus change may have destroyed it.
                UINT nc = Code(next);
                if ((nc & DLGC_RADIOBUTTON) && IsWindow(next)
                    && (GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                    SendMessageA(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            // Enter presses the focused push button if there is one, else the default id, else
            // IDOK.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
                Press(dialog, GetDlgCtrlID(focus), focus);
                return TRUE;
            }
            LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            Press(dialog, id, GetDlgItem(dialog, id));
            return TRUE;
        }
        case VK_ESCAPE:
            Press(dialog, IDCANCEL, GetDlgItem(dialog, IDCANCEL));
            return TRUE;
        }
        break;
    }
    case WM_CHAR: {
        UINT code = Code(focus, msg);
        if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))
            break;
        // Tab, Enter and Escape (27) act on WM_KEYDOWN, so their characters are swallowed here.
        if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 27)
            return TRUE;
        if (Mnemonic(dialog, (int)msg->wParam))
            return TRUE;
        break;
    }
    case WM_SYSCHAR:
        // Alt+letter is tried whatever the control wants. Without a match it is dispatched, which
        // lets a menu react.
        if (Mnemonic(dialog, (int)msg->wParam))
            return TRUE;
        break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    std::shared_ptr<Dialog> keep;
    Dialog* d = StateOf(dialog, &keep);
    if (!d || !rect) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    rect->left = Scale(rect->left, d->baseX, 4);
    rect->right = Scale(rect->right, d->baseX, 4);
    rect->top = Scale(rect->top, d->baseY, 8);
    rect->bottom = Scale(rect->bottom, d->baseY, 8);
    return TRUE;
}

LONG GetDialogBaseUnits(void)
{
    // Created once and kept for the life of the program. These units describe the system font, not
    // the font of a particular dialog; use MapDialogRect for that.
    static HFONT system = CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET,
        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "System");
    int x, y;
    BaseUnits(system ? system : DialogFont(), &x, &y);
    return MAKELONG(x, y);
}

// Walks the children in a circle from control and returns the next that is visible, enabled and a
// tab stop. control itself is tried last and is also returned if nothing fits.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    auto kids = Children(dialog);
    int n = (int)kids.size();
    if (n == 0)
        return nullptr;
    int at = -1;
    for (int i = 0; i < n; i++)
        if (kids[(size_t)i] == control || (control && IsChild(kids[(size_t)i], control)))
            at = i;
    int dir = previous ? -1 : 1;
    // Without a starting point, the position is chosen so that the first step lands on the first
    // child going forward or on the last going backward.
    if (at < 0)
        at = previous ? 0 : n - 1;
    for (int k = 1; k <= n; k++) {
        // Adding n * 2 keeps the sum from going negative before the modulo: n = 5, at = 1, two
        // steps back give (1 - 2 + 10) % 5 = 4.
        HWND h = kids[(size_t)((at + dir * k + n * 2) % n)];
        if ((GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP) && Usable(h))
            return h;
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    auto kids = Children(dialog);
    int n = (int)kids.size();
    int at = -1;
    for (int i = 0; i < n; i++)
        if (kids[(size_t)i] == control)
            at = i;
    // Unlike the tab search, a control nested inside a child is not recognised here; the first
    // child is returned as it stands.
    if (at < 0)
        return n ? kids[0] : nullptr;
    // The group runs from a WS_GROUP control up to the next one.
    int first = at;
    while (first > 0 && !(GetWindowLongA(kids[(size_t)first], GWL_STYLE) & WS_GROUP))
        first--;
    int last = at;
    while (last + 1 < n && !(GetWindowLongA(kids[(size_t)last + 1], GWL_STYLE) & WS_GROUP))
        last++;
    int size = last - first + 1;
    for (int k = 1; k <= size; k++) {
        // Wraps within the group: with first = 2, last = 5 and at = 5, one step forward gives 2 +
        // (3 + 1 + 8) % 4 = 2.
        int i = first + ((at - first) + (previous ? -k : k) + size * 2) % size;
        if (Usable(kids[(size_t)i]))
            return kids[(size_t)i];
    }
    return control;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND h = GetDlgItem(dialog, id);
    return h ? SendMessageA(h, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND h = GetDlgItem(dialog, id);
    return h ? SetWindowTextA(h, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    // Cleared first, so the caller reads an empty string when the control doesn't exist.
    if (buffer && size > 0)
        buffer[0] = 0;
    HWND h = GetDlgItem(dialog, id);
    return h ? (UINT)GetWindowTextA(h, buffer, size) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The longest result, "-2147483648", needs 12 bytes with its terminator.
    char buf[16];
    if (isSigned)
        snprintf(buf, sizeof buf, "%d", (int)value);
    else
        snprintf(buf, sizeof buf, "%u", value);
    return SetDlgItemTextA(dialog, id, buf);
}

// Accepts blanks, an optional minus when signed, digits and trailing blanks, nothing else. Failure
// returns 0, so only translated tells it from a real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated)
        *translated = FALSE;
    char buf[64];
    HWND h = GetDlgItem(dialog, id);
    if (!h)
        return 0;
    GetWindowTextA(h, buf, sizeof buf);
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        p++;
    bool neg = false;
    if (isSigned && *p == '-') {
        neg = true;
        p++;
    }
    if (*p < '0' || *p > '9')
        return 0;
    unsigned long long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (unsigned)(*p++ - '0');
        // Tested after each digit, so v can't overflow however long the number is: 4294967296
        // fails.
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p)
        return 0;
    // The negative range reaches one further: -2147483648 passes, 2147483648 fails when signed.
    if (isSigned && v > (neg ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    return neg ? (UINT)(-(long long)v) : (UINT)v;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND h = GetDlgItem(dialog, id);
    if (!h)
        return FALSE;
    SendMessageA(h, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND h = GetDlgItem(dialog, id);
    return h ? (UINT)SendMessageA(h, BM_GETCHECK, 0, 0) : 0;
}

// Checks one id and clears the other existing ones between first and last, in whichever order the
// bounds come. If check lies outside the range, all of them are cleared. FALSE means no control in
// the range exists.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    if (first > last)
        std::swap(first, last);
    bool any = false;
    for (int id = first; id <= last; id++) {
        HWND h = GetDlgItem(dialog, id);
        if (!h)
            continue;
        any = true;
        SendMessageA(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return any;
}
