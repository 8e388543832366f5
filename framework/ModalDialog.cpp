// The dialog pane and its nested loop.
#include "framework/Dialogs.h"

#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
// Runs a dialog as a pane in a window of its own, with a nested message loop. InitWindow notes the
// active window and the focus and makes the window, the Add methods fill it, Show sets the focus,
// Run loops until kEndDialogCommand arrives, and CloseDialog destroys the window and restores what
// was active. Answers travel through result_: a press stores it and a posted command wakes the
// loop. Nested dialogs form a chain through outer_, with g_currentModal naming the innermost
// running one.
void (*g_observer)(ModalDialog*) = nullptr;
ModalDialog* g_currentModal = nullptr;

} // namespace

void SetModalDialogObserver(void (*observer)(ModalDialog*)) { g_observer = observer; }
void ModalDialog::NotifyObserver(ModalDialog* dialog)
{
    if (g_observer)
        g_observer(dialog);
}
ModalDialog* ModalDialog::Current() { return g_currentModal; }

ModalDialog::ModalDialog() : Pane(0), alive_(std::make_shared<int>(1)) {}

// Clears the shared flag, of which Run holds its own reference, so a loop still on the stack
// learns that its dialog is gone. The dialog also takes itself off the chain, since Run can no
// longer do it.
ModalDialog::~ModalDialog()
{
    *alive_ = 0;
    if (g_currentModal == this)
        g_currentModal = outer_;
}

// Places the box and returns how many lines the text needs; the height is used as given. With
// textWidth 0 the width is not limited and the answer is 1.
int ModalDialog::FitRect(RECT* rect, int width, int height, int textWidth)
{
    RECT work;
    GetScreenWorkRect(&work);
    const int w = work.right - work.left;
    // On a work area 1280 wide this is min(852, 400) = 400.
    const int widest = std::min(w / 3 * 2, 400);
    int lines = 1;
    if (textWidth > 0) {
        width = std::min(width, widest);
        int usable = width - 69;
        // For a width of 400, 331 remain, and a tenth less leaves 298. A text 700 wide then takes
        // 3 lines: 700, 402, 104.
        usable -= usable / 10;
        if (usable > 0) {
            while (textWidth > usable) {
                textWidth -= usable;
                ++lines;
            }
        }
    }
    // Centred on half the work area's width from x = 0, as the dialogs always were.
    rect->left = (w >> 1) - (width >> 1);
    rect->right = rect->left + width;
    rect->top = (work.top + work.bottom) / 2 - height / 2;
    rect->bottom = rect->top + height;
    return lines;
}

void ModalDialog::Init(const RECT* rect)
{
    InitWindow(rect, 0, 0, 0, 0, 0, 0, kWindowCaption | kWindowDialogLike);
}

// Sets up the window and hooks the pane into it. When the window can't be made, the method returns
// with the pane in no window.
void ModalDialog::InitWindow(const RECT* rect, int minW, int minH, int maxW, int maxH,
    int layoutW, int layoutH, int flags)
{
    built_ = result_ = 0;
    focusControl_ = nullptr;
    // Noted before the new window is made, because that may move the activation; CloseDialog goes
    // back to these two.
    activeBefore_ = GetActiveWindow();
    focusBefore_ = GetFocus();
    auto* window = new Window();
    window->Create(rect, title_, minW, minH, maxW, maxH, layoutW, layoutH, flags, 2);
    if (!window->GetHWND()) {
        delete window;
        return;
    }
    window->AddPane(this);
    Activate();
    if (hwnd_) {
        // The controls are child windows of the pane: the background fill leaves them alone.
        SetWindowLongA(hwnd_, GWL_STYLE, GetWindowLongA(hwnd_, GWL_STYLE) | WS_CLIPCHILDREN);
        // From here DialogPaneProc sees the messages first and passes on to Pane::Proc what it
        // does not answer.
        SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, (LONG_PTR)DialogPaneProc);
    }
}

void ModalDialog::SetTitle(const char* text)
{
    snprintf(title_, sizeof title_, "%s", text ? text : "");
    if (window_)
        window_->SetTitle(title_);
}

FontSpec ModalDialog::BoxFont()
{
    // The dialogs' own face at the size of the system's dialog font.
    FontSpec font;
    font.number = 7;
    font.size = 11;
    return font;
}

// The same number serves as reference value and control id, while the result is kept apart.
// Without a pane window the button is not entered as a tab stop.
DialogButton* ModalDialog::AddButton(
    const RECT& rect, const char* caption, int result, int windowId, RadioButtonGroup* group)
{
    auto* button = new DialogButton();
    button->SetCaption(caption);
    button->SetResult(result);
    button->SetRefValue(windowId);
    button->SetId(windowId);
    // Before the window is made: the first of a group starts it.
    if (group)
        button->SetGroup(group);
    AddBoxControl(button, rect);
    if (hwnd_)
        GetControls()->AddTabStop(button);
    return button;
}

TextControl* ModalDialog::AddText(const RECT& rect, const char* text)
{
    auto* label = new TextControl();
    label->SetText(text);
    return AddBoxControl(label, rect);
}

EditControl* ModalDialog::AddEdit(const RECT& rect, const char* text)
{
    auto* edit = new EditControl();
    edit->SetText(text);
    AddBoxControl(edit, rect);
    GetControls()->AddTabStop(edit);
    return edit;
}

IconControl* ModalDialog::AddIcon(const RECT& rect, int systemIcon)
{
    auto* icon = new IconControl();
    icon->SetIcon(systemIcon);
    return AddBoxControl(icon, rect);
}

PushButton* ModalDialog::AddPushButton(
    const RECT& rect, const char* caption, int id, RadioButtonGroup* group)
{
    auto* button = new PushButton();
    button->SetCaption(caption);
    button->SetRefValue(id);
    button->SetId(id);
    if (group)
        button->SetGroup(group);
    AddBoxControl(button, rect);
    GetControls()->AddTabStop(button);
    return button;
}

// Lists the adopted handles first, then the windows of the control classes; controls without a
// window are left out.
std::vector<HWND> ModalDialog::Controls() const
{
    std::vector<HWND> all = controls_;
    if (ControlList* list = const_cast<ModalDialog*>(this)->GetControls())
        for (int i = 0; i < list->GetCount(); ++i)
            if (HWND h = list->At(i)->GetWindow())
                all.push_back(h);
    return all;
}

// Adopted controls are the ones Owns and ButtonPressed answer for. Null and repeated handles are
// ignored, so each is listed once.
void ModalDialog::AdoptControl(HWND control)
{
    if (control && std::find(controls_.begin(), controls_.end(), control) == controls_.end())
        controls_.push_back(control);
}

void ModalDialog::RemoveControl(HWND control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // With defaultButton_ set, focusControl_ is that button's window and stays with it.
    if (focusControl_ == control && !defaultButton_)
        focusControl_ = nullptr;
}

// The default is held in one of two ways: a plain handle in focusControl_ alone, or a PushButton
// in defaultButton_ with its window in focusControl_. Switching first takes the default look from
// the old one in its own way. Null leaves no default.
void ModalDialog::SetFocusControl(HWND button)
{
    if (button == focusControl_ && !defaultButton_)
        return;
    if (defaultButton_) {
        defaultButton_->SetDefault(0);
        defaultButton_ = nullptr;
    } else if (focusControl_ && IsWindow(focusControl_)) {
        SendMessageA(focusControl_, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    focusControl_ = button;
    if (button) {
        SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        SetFocus(button);
    }
}

// Unlike the handle version this does not call SetFocus; Show gives the focus to focusControl_
// later. A null button passes the first test, so it clears both fields.
void ModalDialog::SetFocusControl(PushButton* button)
{
    if (button && button == defaultButton_)
        return;
    if (defaultButton_)
        defaultButton_->SetDefault(0);
    else if (focusControl_ && IsWindow(focusControl_))
        SendMessageA(focusControl_, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    defaultButton_ = button;
    focusControl_ = button ? button->GetWindow() : nullptr;
    if (button)
        button->SetDefault(1);
}

void ModalDialog::SetEscapeResult(int result)
{
    escapeResult_ = result;
    // A flag of its own, so that 0 can be an Esc answer too.
    hasEscape_ = 1;
}

// The buffer ends up terminated, and empty for a null control. Longer text is cut to size - 1
// characters.
void ModalDialog::GetControlText(HWND control, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    if (control)
        GetWindowTextA(control, buffer, size);
    buffer[size - 1] = 0;
}

void ModalDialog::Show()
{
    if (!window_)
        return;
    window_->Show();
    SetActiveWindow(window_->GetHWND());
    // The default button keeps the focus; otherwise the first tab stop takes it.
    HWND focus = initialFocus_ && IsWindow(initialFocus_) ? initialFocus_ : focusControl_;
    if (!focus)
        focus = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (focus)
        SetFocus(focus);
}

// Returns the stored result, or 0 when the dialog was destroyed while its loop ran. Handling a
// message may delete this pane, so the members are read only after *alive has been tested.
int ModalDialog::Run()
{
    // A capture left from a press elsewhere would keep the mouse from the dialog.
    if (GetCapture())
        ReleaseCapture();
    HWND previous = GetActiveWindow();
    // A local reference, because alive_ itself goes with the pane.
    std::shared_ptr<int> alive = alive_;
    running_ = 1;
    outer_ = g_currentModal;
    g_currentModal = this;
    NotifyObserver(this);
    MSG msg;
    // A button's press posts command 13, which ends the loop here (and goes no further).
    while (*alive) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: the outer loop sees it too.
            PostQuitMessage((int)msg.wParam);
            break;
        }
        if (msg.message == kCommandMessage && msg.lParam == kEndDialogCommand)
            break;
        // The order matters: the dialog's own translation first, then the dialog keys such as Tab,
        // Enter and Esc, and last the ordinary dispatch.
        if (*alive && PreTranslate(&msg))
            continue;
        if (*alive && hwnd_ && IsDialogMessageA(hwnd_, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    const int result = *alive ? result_ : 0;
    if (*alive) {
        running_ = 0;
        g_currentModal = outer_;
    }
    if (previous && IsWindow(previous))
        SetActiveWindow(previous);
    return result;
}

// Ends the dialog's life: the pane is deleted on both paths, so it must have been made with new,
// and the caller must not use it afterwards. Past the close the code works with locals alone.
void ModalDialog::CloseDialog()
{
    // Read before the window goes, and this pane with it.
    HWND own = window_ ? window_->GetHWND() : nullptr;
    // If another window was active by now, the activation is left where it is.
    const bool wasActive = own && GetActiveWindow() == own;
    const HWND back = activeBefore_;
    const HWND focus = focusBefore_;
    if (window_)
        window_->Close(); // hides and destroys the window, and with it this pane
    else
        delete this;
    // Closing leaves the activation to the window manager, which gives the window and not the
    // control that had the keyboard: both come back as they were before.
    if (!wasActive || !back || back == own || !IsWindow(back) || !IsWindowVisible(back)
        || !IsWindowEnabled(back))
        return;
    if (GetActiveWindow() != back)
        SetActiveWindow(back);
    // The old focus must still be a visible, enabled control in the window just reactivated.
    if (focus && focus != own && IsWindow(focus) && IsWindowVisible(focus) && IsWindowEnabled(focus)
        && (focus == back || IsChild(back, focus)))
        SetFocus(focus);
}

// Stores the result before posting, so that it is in place when Run wakes and reads it.
void ModalDialog::EndWith(int result)
{
    result_ = result;
    // Outside its loop (a progress window between steps) the result alone tells.
    if (!running_)
        return;
    // Command 13 ends the innermost loop; without a frame the loop is woken by a message of
    // its own.
    if (!PostFrameCommand(kEndDialogCommand))
        PostMessageA(hwnd_, kCommandMessage, 0, kEndDialogCommand);
}

void ModalDialog::SetDialogResult(int result)
{
    result_ = result;
    // The button has posted command 13 to the frame; without a frame the loop is woken here.
    if (running_ && !GetFrameHWND() && hwnd_)
        PostMessageA(hwnd_, kCommandMessage, 0, kEndDialogCommand);
}

void ModalDialog::ButtonPressed(HWND button, int id)
{
    // A template's button ends the dialog with its identifier.
    if (button && std::find(controls_.begin(), controls_.end(), button) != controls_.end()) {
        char cls[32] = {};
        GetClassNameA(button, cls, sizeof cls);
        // The low style bits give the kind of button, so adopted check boxes and radio buttons do
        // not end the dialog.
        const LONG kind = GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK;
        if (strcasecmp(cls, "BUTTON") == 0 && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON))
            EndWith(id);
    }
}

// A PushButton default has precedence, and when it is disabled nothing is pressed. Otherwise the
// plain handle goes the way of a click, with its control id as the result.
void ModalDialog::PressDefaultButton()
{
    if (defaultButton_) {
        if (defaultButton_->IsEnabled())
            defaultButton_->Clicked();
        return;
    }
    if (focusControl_ && IsWindowEnabled(focusControl_))
        ButtonPressed(focusControl_, GetDlgCtrlID(focusControl_));
}

void ModalDialog::Draw(int, int, int)
{
    HDC dc = GetCurrentDC();
    if (!hwnd_ || !built_ || !dc)
        return;
    RECT r;
    GetClientRect(hwnd_, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    PortSetTextMode(5);
    DrawControls();
}

int ModalDialog::KeyDown(int key, int modifiers)
{
    if ((key == VK_RETURN || key == '+') && !(modifiers & kModifierOption))
        PressDefaultButton();
    return 0;
}

int ModalDialog::Owns(HWND control) const
{
    return control && std::find(controls_.begin(), controls_.end(), control) != controls_.end();
}

// Climbs from the window through its parents to the nearest pane. That pane decides: if it is not
// a modal dialog the answer is null, without looking further out.
ModalDialog* ModalDialog::FromHandle(HWND hwnd)
{
    while (hwnd) {
        char cls[64] = {};
        GetClassNameA(hwnd, cls, sizeof cls);
        if (std::strcmp(cls, "Kelbor:PaneProc") == 0)
            return dynamic_cast<ModalDialog*>((Pane*)GetWindowLongPtrA(hwnd, 0));
        hwnd = GetParent(hwnd);
    }
    return nullptr;
}

LRESULT CALLBACK ModalDialog::DialogPaneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* dialog = dynamic_cast<ModalDialog*>((Pane*)GetWindowLongPtrA(hwnd, 0));
    if (dialog) {
        switch (msg) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            auto button = (HWND)lParam;
            // BN_CLICKED is 0, so a command without a control, such as Esc, passes this test too.
            if (HIWORD(wParam) != BN_CLICKED)
                break;
            if (id == IDCANCEL && !button) {
                // Esc: the Cancel button when there is one, else the dialog's own answer.
                HWND cancel = GetDlgItem(hwnd, IDCANCEL);
                if (cancel && IsWindowEnabled(cancel)) {
                    if (dialog->Owns(cancel))
                        dialog->ButtonPressed(cancel, IDCANCEL);
                    else
                        dialog->ControlNotify(cancel, BN_CLICKED);
                }
                else if (dialog->hasEscape_)
                    dialog->EndWith(dialog->escapeResult_);
                return 0;
            }
            if (!button)
                button = GetDlgItem(hwnd, id);
            // The pane's own controls (the control classes) hear of their clicks there.
            if (!dialog->Owns(button))
                break;
            dialog->ButtonPressed(button, id);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            dialog->PaneFocusChanged();
            break;
        case DM_GETDEFID:
            // IsDialogMessage asks this when Enter is pressed; 0 says that there is no default
            // button.
            if (dialog->focusControl_)
                return MAKELONG(GetDlgCtrlID(dialog->focusControl_), DC_HASDEFID);
            return 0;
        default:
            break;
        }
    }
    return Pane::Proc(hwnd, msg, wParam, lParam);
}
