// The control base, the pane's control list, and the button family of Win32-backed controls.
#include "framework/Controls.h"
#include "framework/Framework.h"

#include "platform/Geometry.h"
#include "platform/PortDrawing.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Control

Control::Control() = default;

Control::~Control() = default;

void Control::Destroy() { delete this; }

// Places the control at `rect` shifted by (dx, dy). The shift starts from the given base, not from
// the current place, so repeated calls don't add up: base left 10 with dx 5 gives 15 each time.
void Control::Offset(const RECT* rect, int dx, int dy)
{
    if (EqualRect(rect, &rect_))
        return;
    RECT moved = *rect;
    OffsetRect(&moved, (int16_t)dx, (int16_t)dy);
    SetRect(&moved);
}

void Control::AddListener(void* object) { listeners_.push_back(object); }

// Takes out the first match, so an object added twice needs two removals; an unknown one is
// ignored.
void Control::RemoveListener(void* object)
{
    auto it = std::find(listeners_.begin(), listeners_.end(), object);
    if (it != listeners_.end())
        listeners_.erase(it);
}

int Control::SetVisible(int flag)
{
    // Kept even without a window, because Attach reads it to choose WS_VISIBLE for a window made
    // later.
    visible_ = flag;
    if (HWND w = GetWindow())
        ShowWindow(w, flag ? SW_SHOW : SW_HIDE);
    return 1;
}

// Gives a new window what CreateWindowExA did not: the control's font and, if need be, its
// disabled state. The window must exist by now.
void Control::DressWindow()
{
    HWND w = GetWindow();
    SendMessageA(
        w, WM_SETFONT, (WPARAM)GetCachedFont(font_.number, font_.size, font_.style), FALSE);
    if (!enabled_)
        EnableWindow(w, FALSE);
}

void Control::FitWindow()
{
    if (HWND w = GetWindow())
        MoveWindow(
            w, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, TRUE);
}

void Control::ApplyFont()
{
    PortSelectFont(font_.number, font_.size, font_.style);
    if (!(font_.flags & kFontOpaque))
        PortSetTextMode(5);
}

// ---------------------------------------------------------------------------------------------
// ControlList

ControlList::~ControlList()
{
    // The tab stops are bare pointers that own nothing; dropping them first leaves none pointing
    // at a destroyed control.
    tabStops_.clear();
    // A control's destruction may look at the list (a radio group leaving): take each out first.
    while (!controls_.empty()) {
        Control* c = controls_.front();
        controls_.erase(controls_.begin());
        c->Destroy();
    }
}

// Attaches the controls added before the list had a pane; Add attaches later ones itself.
void ControlList::SetOwner(Pane* pane)
{
    owner_ = pane;
    for (Control* c : controls_)
        c->Attach(pane);
}

void ControlList::DetachAll()
{
    for (Control* c : controls_)
        c->Detach();
}

// The list takes ownership: its destructor destroys what is still in it. Null and a control
// already listed are ignored, so none is destroyed twice.
void ControlList::Add(Control* control)
{
    if (!control || std::find(controls_.begin(), controls_.end(), control) != controls_.end())
        return;
    controls_.push_back(control);
    if (owner_)
        control->Attach(owner_);
}

// Hands the control back to the caller detached but not destroyed. `it` is held across Detach, so
// a Detach must not change this list.
void ControlList::Remove(Control* control)
{
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end())
        return;
    control->Detach();
    controls_.erase(it);
    RemoveTabStop(control);
}

void ControlList::AddTabStop(Control* control)
{
    if (control)
        tabStops_.push_back(control);
}

void ControlList::RemoveTabStop(Control* control)
{
    auto it = std::find(tabStops_.begin(), tabStops_.end(), control);
    if (it != tabStops_.end())
        tabStops_.erase(it);
}

// Selects the stop after `control`, wrapping round: of three stops, index 2 leads to (2 + 1) % 3 =
// 0. A control that is no stop leads to the first one.
int ControlList::FocusNext(Control* control)
{
    if (tabStops_.empty())
        return 0;
    auto it = std::find(tabStops_.begin(), tabStops_.end(), control);
    size_t next
        = it == tabStops_.end() ? 0 : (size_t)(it - tabStops_.begin() + 1) % tabStops_.size();
    tabStops_[next]->Select();
    return 1;
}

void ControlList::DrawAll()
{
    // The copy keeps the walk valid when a Draw adds or removes controls, but it keeps none of
    // them alive.
    for (Control* c : std::vector<Control*>(controls_))
        c->Draw();
}

// Each control does its own hit test in Click, and the first to accept ends the walk. The result
// is its position counted from 1, so that 0 can mean nobody took the press.
int ControlList::MouseDown(int x, int y, int flags)
{
    for (size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i]->Click(x, y, flags))
            return (int)i + 1;
    return 0;
}

// A control under the mouse that returns 0 from Track lets a later, overlapping one have its turn.
// PtInRect leaves out the right and bottom edges.
int ControlList::TrackAt(int x, int y, int flags)
{
    POINT p{x, y};
    for (Control* c : controls_) {
        RECT r;
        c->GetRect(&r);
        if (PtInRect(&r, p))
            if (int taken = c->Track(x, y, flags))
                return taken;
    }
    return 0;
}

int ControlList::Notify(HWND window, int code)
{
    // The walk runs on a copy: a notification may end the dialog that owns these controls'
    // pane only later (a posted command), but a pane may still add or remove controls here.
    std::vector<Control*> all = controls_;
    for (size_t i = 0; i < all.size(); ++i) {
        if (int taken = all[i]->Notify(window, code)) {
            // Just a notification taken by the first control is passed on to its peers. The search
            // skips those the handler has removed meanwhile, whose pointers in the copy may be
            // stale.
            if (i == 0)
                for (size_t j = 1; j < all.size(); ++j)
                    if (std::find(controls_.begin(), controls_.end(), all[j]) != controls_.end())
                        all[j]->PeerNotified();
            return taken;
        }
    }
    return 0;
}

// One shared bit is enough for a match; the first control in list order wins.
Control* ControlList::FindWithStyle(int32_t bits)
{
    for (Control* c : controls_)
        if (c->GetStyle() & bits)
            return c;
    return nullptr;
}

void ControlList::ForEachRefresh()
{
    for (Control* c : controls_)
        c->Refresh();
}

// Asks on after a refusal, so every field gets to check its value in one pass. `except` is left
// out, such as the button that was pressed.
int ControlList::CheckValues(Control* except)
{
    int ok = 1;
    for (Control* c : std::vector<Control*>(controls_))
        if (c != except && !c->CheckValue())
            ok = 0;
    return ok;
}

// ---------------------------------------------------------------------------------------------
// ButtonControl and its family

ButtonControl::~ButtonControl()
{
    // The group holds a pointer to this button, so it has to go before the object does.
    LeaveGroup();
    if (window_)
        DestroyWindow(window_);
    window_ = nullptr;
}

// The members own the group together: the last one to leave deletes it. It must therefore come
// from new, and nobody may use it once it is empty.
void ButtonControl::LeaveGroup()
{
    if (!group_)
        return;
    auto it = std::find(group_->begin(), group_->end(), this);
    if (it != group_->end())
        group_->erase(it);
    if (group_->empty())
        delete group_;
    group_ = nullptr;
}

void ButtonControl::SetGroup(RadioButtonGroup* group)
{
    // Leaving comes first so that a button is never in two groups. It joins at the end, which
    // makes the first to join the front one that GetStyle marks.
    LeaveGroup();
    group_ = group;
    if (group_)
        group_->push_back(this);
}

// WS_GROUP tells Windows where a run of arrow-key neighbours begins, so it goes to the front
// member or to a lone button. Attach reads this as it makes the window; a group joined later does
// not restyle it.
int32_t ButtonControl::GetStyle()
{
    return !group_ || group_->empty() || group_->front() == this ? WS_GROUP : 0;
}

void ButtonControl::Attach(Pane* pane)
{
    owner_ = pane;
    if (!hasCaption_) {
        caption_.clear();
        hasCaption_ = 1;
    }
    // Without a pane window only the owner is remembered, and a later Attach makes the window. A
    // window already made is kept, so attaching twice is harmless.
    if (!pane || !pane->GetHWND() || window_)
        return;
    window_ = CreateWindowExA(WS_EX_NOPARENTNOTIFY, GetClassName(), caption_.c_str(),
        (DWORD)GetStyle() | WS_CHILD | (visible_ ? WS_VISIBLE : 0), rect_.left, rect_.top,
        rect_.right - rect_.left, rect_.bottom - rect_.top, pane->GetHWND(),
        (HMENU)(intptr_t)windowId_, AppInstance(), nullptr);
    if (!window_)
        return;
    // Values set before the window existed reach it now: font and enabled state here, then the
    // check mark.
    DressWindow();
    if (checkState_)
        SendMessageA(window_, BM_SETCHECK, (WPARAM)checkState_, 0);
}

void ButtonControl::Detach()
{
    if (!window_)
        return;
    // Cleared before the window goes, so a click notification arriving during DestroyWindow finds
    // no pane to tell.
    owner_ = nullptr;
    DestroyWindow(window_);
    window_ = nullptr;
}

void ButtonControl::Draw()
{
    // The window paints itself; RDW_UPDATENOW makes it do so before this returns.
    if (window_)
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
}

void ButtonControl::SetRect(const RECT* rect)
{
    if (EqualRect(rect, &rect_))
        return;
    rect_ = *rect;
    FitWindow();
}

// Unlike the base version, this also shifts a `rect` equal to the current one; SetRect then skips
// a move that changes nothing.
void ButtonControl::Offset(const RECT* rect, int dx, int dy)
{
    RECT moved = *rect;
    OffsetRect(&moved, (int16_t)dx, (int16_t)dy);
    SetRect(&moved);
}

void ButtonControl::SetEnabled(int flag)
{
    enabled_ = flag;
    if (window_)
        EnableWindow(window_, flag != 0);
}

// The live window is asked, not enabled_, so the answer is 0 before Attach.
int ButtonControl::IsEnabled() { return window_ ? (IsWindowEnabled(window_) ? 1 : 0) : 0; }

void ButtonControl::SetFont(const FontSpec* font)
{
    font_ = *font;
    if (window_)
        SendMessageA(window_, WM_SETFONT,
            (WPARAM)GetCachedFont(font_.number, font_.size, font_.style), TRUE);
}

void ButtonControl::SetValue(int32_t value)
{
    checkState_ = value;
    if (window_)
        SendMessageA(window_, BM_SETCHECK, (WPARAM)value, 0);
}

// The window is the authority while it exists; checkState_ is refreshed from it and answers alone
// before Attach and after Detach.
int32_t ButtonControl::GetValue()
{
    if (window_)
        checkState_ = (int32_t)SendMessageA(window_, BM_GETCHECK, 0, 0);
    return checkState_;
}

// Any code from the button's own window counts as taken, which stops the list's walk; a click is
// the one that acts.
int ButtonControl::Notify(HWND window, int code)
{
    if (!window || window != window_)
        return 0;
    if (code == BN_CLICKED)
        Clicked();
    return 1;
}

void ButtonControl::SetFocus()
{
    if (window_)
        ::SetFocus(window_);
}

void ButtonControl::SetRange(int32_t min, int32_t max)
{
    rangeMin_ = min;
    rangeMax_ = max;
    if (window_ && GetStyle() == 1)
        SetScrollRange(window_, SB_CTL, min, max, TRUE);
}

void ButtonControl::SetCaption(const char* text)
{
    caption_ = text ? text : "";
    hasCaption_ = 1;
    if (window_)
        SetWindowTextA(window_, caption_.c_str());
}

void ButtonControl::SetRefValue(int id)
{
    windowId_ = id;
    // A window made already answers to the new id too (Enter and Escape find buttons by it).
    if (window_)
        SetWindowLongPtrA(window_, GWLP_ID, (LONG_PTR)id);
}

// The match is exact, ampersand and case included: "&Yes" gives IDYES, while "Yes" gives the
// fallback 5011, as null does.
int ButtonControl::CaptionResult(const char* caption)
{
    if (!caption)
        return 5011;
    if (!std::strcmp(caption, "OK"))
        return IDOK;
    if (!std::strcmp(caption, "Cancel"))
        return IDCANCEL;
    if (!std::strcmp(caption, "&Yes"))
        return IDYES;
    if (!std::strcmp(caption, "&No"))
        return IDNO;
    return 5011;
}

int32_t PushButton::GetStyle()
{
    return ButtonControl::GetStyle() | WS_TABSTOP | (isDefault_ ? BS_DEFPUSHBUTTON : 0);
}

void PushButton::Attach(Pane* pane)
{
    ButtonControl::Attach(pane);
    // Focus needs the window that the base call has just made. With several default buttons, the
    // last one attached keeps it.
    if (isDefault_ && window_)
        ::SetFocus(window_);
}

void PushButton::SetDefault(int flag)
{
    // Before Attach, storing the flag is enough, since GetStyle reads it at creation; an existing
    // window has to be restyled by message.
    isDefault_ = flag;
    if (window_) {
        SendMessageA(window_, BM_SETSTYLE, flag ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        if (flag)
            ::SetFocus(window_);
    }
}

void PushButton::Clicked()
{
    if (owner_)
        owner_->ControlChanged(this, id_, 0, 0);
}

void DialogButton::Clicked()
{
    PushButton::Clicked();
    // Read after the pane was told, because its handler may have detached this button, which
    // clears owner_.
    Pane* pane = owner_;
    if (!pane)
        return;
    // Anything but Cancel asks the number fields first: one refusing its value keeps the dialog
    // open, having said why.
    const int result = dialogResult_ == -1 ? id_ : dialogResult_;
    if (windowId_ != IDCANCEL && !pane->GetControls()->CheckValues(this))
        return;
    // The result is stored before the command that ends the dialog is posted, so it is there when
    // the command is handled. Posting also lets this call finish first. A dialogResult_ of -1
    // stands for the button's own id_.
    pane->SetDialogResult(result);
    PostFrameCommand(kCommandEndModal);
}

// Just the member that starts the group is a tab stop, so Tab enters the group once and the arrow
// keys move inside it. Of three grouped buttons, the first has WS_GROUP and WS_TABSTOP, the others
// neither.
int32_t RadioButton::GetStyle()
{
    int32_t base = ButtonControl::GetStyle();
    return base | ((base & WS_GROUP) ? WS_TABSTOP : 0) | BS_RADIOBUTTON;
}

void RadioButton::Clicked()
{
    if (group_) {
        // Windows does not switch a BS_RADIOBUTTON by itself, so the marks are set here, this
        // button's included. The pane is told afterwards and finds the whole group settled.
        for (ButtonControl* b : RadioButtonGroup(*group_))
            b->SetValue(b == this ? 1 : 0);
    } else {
        SetValue(1);
    }
    if (owner_)
        owner_->ControlChanged(this, id_, 0, 0);
}

// A BS_CHECKBOX box does not flip on a click either; its mark changes through SetValue, as in
// Toggle.
int32_t CheckBox::GetStyle() { return ButtonControl::GetStyle() | BS_CHECKBOX | WS_TABSTOP; }

void CheckBox::Toggle()
{
    SetValue(GetValue() ? 0 : 1);
    if (owner_)
        owner_->ControlChanged(this, id_, 0, 0);
}

ListBoxControl::ListBoxControl(int multiple) : multiple_(multiple)
{
    FontSpec f = font_;
    f.number = 1;
    f.size = 8;
    // There is no window yet, so this just stores the font; DressWindow sends it after creation.
    SetFont(&f);
}

// Text added before Attach is not kept. The -1 then returned is also LB_ERR, so one test covers
// both failures.
int ListBoxControl::AddString(const char* text)
{
    return window_ ? (int)SendMessageA(window_, LB_ADDSTRING, 0, (LPARAM)text) : -1;
}

// Meant for a multiple-selection list: a single-selection one answers LB_ERR.
int ListBoxControl::GetSelCount()
{
    return window_ ? (int)SendMessageA(window_, LB_GETSELCOUNT, 0, 0) : 0;
}

int ListBoxControl::GetSelItems(int count, int* indices)
{
    if (!window_ || count <= 0 || !indices)
        return 0;
    return (int)SendMessageA(window_, LB_GETSELITEMS, (WPARAM)count, (LPARAM)indices);
}

void ComboControl::Attach(Pane* pane)
{
    // Tells a window made by this call from one already there, which must not be filled a second
    // time.
    const int had = window_ != nullptr;
    ButtonControl::Attach(pane);
    if (window_ && !had) {
        // Items come before the selection, since an empty list has nothing to select. checkState_
        // counts from 1 with 0 for none: 3 selects index 2.
        FillItems();
        if (checkState_)
            SendMessageA(window_, CB_SETCURSEL, (WPARAM)(checkState_ - 1), 0);
    }
}

// Runs once the window exists, so the pane can add its strings with AddString while handling
// ControlSelected.
void ComboControl::FillItems()
{
    if (owner_)
        owner_->ControlSelected(this, id_);
}

void ComboControl::SetValue(int32_t n)
{
    checkState_ = n;
    // An `n` of 0 becomes -1, which clears the selection.
    if (window_)
        SendMessageA(window_, CB_SETCURSEL, (WPARAM)(n - 1), 0);
}

int32_t ComboControl::GetValue()
{
    // With nothing selected CB_GETCURSEL gives CB_ERR, -1, which turns into 0 here.
    if (window_)
        checkState_ = (int32_t)SendMessageA(window_, CB_GETCURSEL, 0, 0) + 1;
    return checkState_;
}

// Also reports CBN_SELCHANGE, which comes as the selection moves. CBN_SELENDOK still goes to the
// base class, so one pick can tell the pane more than once.
int KeyedComboControl::Notify(HWND window, int code)
{
    if (window && window == window_ && code == CBN_SELCHANGE) {
        SelectionChanged();
        return 1;
    }
    return ComboControl::Notify(window, code);
}

int ComboControl::Notify(HWND window, int code)
{
    if (!window || window != window_)
        return 0;
    if (code == CBN_SELENDOK)
        SelectionChanged();
    return 1;
}

void ComboControl::SelectionChanged()
{
    // Called for its side effect: checkState_ is brought up to date before the pane hears of the
    // change.
    GetValue();
    if (owner_)
        owner_->ControlChanged(this, id_, 0, 0);
}

int ComboControl::AddString(const char* text)
{
    return window_ ? (int)SendMessageA(window_, CB_ADDSTRING, 0, (LPARAM)text) : -1;
}

void ComboControl::ResetContent()
{
    if (window_)
        SendMessageA(window_, CB_RESETCONTENT, 0, 0);
}

int ComboControl::GetDroppedState()
{
    return window_ ? (int)SendMessageA(window_, CB_GETDROPPEDSTATE, 0, 0) : 0;
}

// ---------------------------------------------------------------------------------------------
// PopupMenuControl

uint8_t PopupMenuCancelled = 0;

// The menu exists from construction on, so items can be added before the control is attached.
PopupMenuControl::PopupMenuControl() { menu_ = new Menu("", FrontDocumentWindow()); }

PopupMenuControl::~PopupMenuControl()
{
    delete menu_;
    menu_ = nullptr;
}

// With text set, the right edge follows the measured text and the caller's is ignored. A text 40
// wide at left 100 gives right 141 and a frame from 84 to 157.
void PopupMenuControl::SetRect(const RECT* rect)
{
    RECT r = *rect;
    if (hasText_ && !text_.empty()) {
        HDC dc = GetCurrentDC();
        // Outside drawing there is no current DC, so the screen's is borrowed for measuring and
        // released below; the current one is not ours to release.
        HDC own = dc ? nullptr : GetScreenDC(nullptr);
        HDC measure = dc ? dc : own;
        int width = 0;
        if (measure) {
            HGDIOBJ old
                = SelectObject(measure, GetCachedFont(font_.number, font_.size, font_.style));
            SIZE s{};
            GetTextExtentPoint32A(measure, text_.c_str(), (int)text_.size(), &s);
            width = s.cx;
            // The DC gets its old font back, as the cached font is shared and must not stay
            // selected.
            SelectObject(measure, old);
        }
        if (own)
            ReleaseScreenDC(nullptr, own);
        r.right = r.left + width + 1;
    }
    rect_ = r;
    frame_ = RECT{r.left - 16, r.top - 1, r.right + 16, r.bottom + 1};
}

void PopupMenuControl::SetText(const char* text)
{
    TextControl::SetText(text);
    RECT r = rect_;
    // Refits the box to the new text, keeping its left edge.
    SetRect(&r);
}

void PopupMenuControl::Draw()
{
    if (!owner_ || !GetCurrentDC())
        return;
    PortSetPattern(1);
    PortSetForeColor(RGB16{0, 0, 0});
    IntRect f{frame_.left, frame_.top, frame_.right, frame_.bottom};
    DrawBevelFrame(&f);
    TextControl::Draw();
}

int PopupMenuControl::Click(int x, int y, int)
{
    POINT p{x, y};
    // The frame is tested, not the text box, so the 16-pixel margins at both sides open the menu
    // too.
    if (!PtInRect(&frame_, p) || !owner_ || !enabled_)
        return 0;
    SetButtonHeld(0);
    if (markCurrent_ && current_ > 0)
        menu_->CheckItem(current_, 1);
    const int chosen = menu_->PopUpAt(owner_, frame_.right, frame_.top - 1);
    if (chosen > 0) {
        // The mark comes off before SetValue changes current_; afterwards the old item's number
        // would be lost and its mark would stay.
        if (markCurrent_ && current_ > 0)
            menu_->CheckItem(current_, 0);
        SetValue(chosen);
        Changed();
        PopupMenuCancelled = 0;
    } else {
        if (markCurrent_ && current_ > 0)
            menu_->CheckItem(current_, 0);
        // Click returns 1 for a pick and for a dismissed menu alike; this flag tells them apart
        // once it has returned.
        PopupMenuCancelled = 1;
    }
    return 1;
}

// A number outside the menu is still stored, but shows an empty text. SetText refits the box.
void PopupMenuControl::SetValue(int32_t n)
{
    current_ = n;
    char text[64] = {};
    if (n > 0 && n <= menu_->ItemCount())
        menu_->GetItemText(n, text);
    SetText(text);
}

void PopupMenuControl::Changed()
{
    if (!owner_)
        return;
    // The new text may have changed the frame's width, so the whole pane is redrawn, not just this
    // control.
    owner_->Refresh(kDrawWhole);
    owner_->ControlChanged(this, id_, 0, 0);
}

void PopupMenuControl::AppendItem(const char* text) { menu_->AppendItem(text); }
void PopupMenuControl::AppendSeparator() { menu_->AppendSeparator(); }
void PopupMenuControl::InsertItem(int position, const char* text)
{
    menu_->InsertItem(position, text);
}

// ---------------------------------------------------------------------------------------------
// IconControl

IconControl::~IconControl()
{
    if (icon_)
        DestroyIcon(icon_);
}

void IconControl::SetIcon(int number)
{
    iconName_ = number;
    // With a null instance the number names one of the system's own icons. A failed load leaves
    // null, and Draw then paints nothing.
    icon_ = LoadIconA(nullptr, MAKEINTRESOURCEA(number));
}

void IconControl::Draw()
{
    HDC dc = GetCurrentDC();
    if (icon_ && dc && owner_ && owner_->GetHWND() && IsWindowVisible(owner_->GetHWND()))
        DrawIcon(dc, rect_.left, rect_.top, icon_);
}

// ---------------------------------------------------------------------------------------------
// ScrollBarControl

HWND ScrollBarControl::PaneWindow() const { return owner_ ? owner_->GetHWND() : nullptr; }

// The bar belongs to the pane's window, which holds position and range. Nothing is cached here:
// without that window a set is lost and a get gives 0.
void ScrollBarControl::SetValue(int32_t v)
{
    if (HWND w = PaneWindow())
        SetScrollPos(w, bar_, v, TRUE);
}

int32_t ScrollBarControl::GetValue()
{
    HWND w = PaneWindow();
    return w ? GetScrollPos(w, bar_) : 0;
}

void ScrollBarControl::SetRange(int32_t min, int32_t max)
{
    if (HWND w = PaneWindow())
        SetScrollRange(w, bar_, min, max, TRUE);
}

void ScrollBarControl::GetRange(int32_t* min, int32_t* max)
{
    *min = *max = 0;
    if (HWND w = PaneWindow()) {
        int a = 0, b = 0;
        GetScrollRange(w, bar_, &a, &b);
        *min = a;
        *max = b;
    }
}

void ScrollBarControl::SetBarEnabled(int flag)
{
    if (HWND w = PaneWindow())
        EnableScrollBar(w, bar_, flag ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void ScrollBarControl::Track(int code, int thumb)
{
    HWND w = PaneWindow();
    // Codes past SB_BOTTOM, such as SB_ENDSCROLL, carry no movement.
    if (!w || code > SB_BOTTOM)
        return;
    int pos = GetScrollPos(w, bar_);
    int min = 0, max = 0;
    GetScrollRange(w, bar_, &min, &max);
    switch (code) {
    case SB_LINEUP:
        pos -= line_;
        break;
    case SB_LINEDOWN:
        pos += line_;
        break;
    case SB_PAGEUP:
        pos -= page_;
        break;
    case SB_PAGEDOWN:
        pos += page_;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb position is taken as a signed 16-bit number, so ranges below 0 work: 65526
        // becomes -10.
        pos = (int16_t)thumb;
        break;
    case SB_TOP:
        pos = min;
        break;
    case SB_BOTTOM:
        pos = max;
        break;
    default:
        break;
    }
    // SetScrollPos holds the position within the range, so the steps above need no check: 95 plus
    // a line of 10 with a maximum of 100 ends at 100.
    SetScrollPos(w, bar_, pos, TRUE);
    // While the thumb is dragged just the bar moves; the pane is redrawn when the release sends
    // SB_THUMBPOSITION.
    if (code != SB_THUMBTRACK && owner_)
        owner_->Refresh(kDrawScrolled);
}
