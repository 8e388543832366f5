// Tabbed dialogs: a tab strip above a page that changes; each tab owns the page driver whose
// template makes the page's controls.
#include "framework/Dialogs.h"

#include "framework/DialogTemplate.h"
#include "framework/TabControl.h"
#include "platform/PortDrawing.h"

#include <cstring>

// Shows one of several pages in a dialog under a strip of tabs. AddPage gives each driver a tab;
// SelectPage only notes the chosen driver and asks for a repaint, and Draw then calls SwitchPage,
// which takes the old page's controls out and makes the new one's. Control events go to the
// current page's driver, while tab keys go to the strip. AddPage needs a strip, so InitPages or
// SetStrip has to come first. Here the strip drops its pages before it loses its dialog.
TabbedDialog::~TabbedDialog()
{
    // The pages go while the pane can still take their controls back.
    if (currentPage_)
        currentPage_->RemoveControls();
    if (strip_) {
        strip_->ClearPages();
        strip_->SetDialog(nullptr);
    }
}

void TabbedDialog::InitPages(int framed)
{
    // A second call keeps the strip and its tabs and only resets the page state.
    if (!strip_) {
        strip_ = new TabPageStrip(this, framed);
        AddControl(strip_);
    }
    // A switch is due from the start, so the first Draw calls SwitchPage even if nobody has chosen
    // a page.
    switchPending_ = 1;
    previousPage_ = currentPage_ = pendingPage_ = nullptr;
    pageContext_ = pageTop_ = pageLeft_ = 0;
}

void TabbedDialog::SetStrip(TabPageStrip* strip)
{
    if (strip == strip_)
        return;
    TabPageStrip* old = strip_;
    // The new strip is in place before the old one is emptied. ForgetPages ignores a strip that is
    // not strip_, so a call of it for the old strip leaves the page pointers alone.
    strip_ = strip;
    if (strip_) {
        strip_->SetDialog(this);
        AddControl(strip_);
    }
    if (old) {
        if (strip_)
            old->MovePagesTo(strip_);
        else
            old->ClearPages();
        old->SetDialog(nullptr);
        Pane::RemoveControl(old);
        old->Destroy();
    }
}

int TabbedDialog::ShowSinglePage(int templateId, DialogDriver* driver)
{
    // The template gives the caption and the size.
    if (driver->OpenFromTemplate(this, templateId) != 0) {
        // The dialog deletes itself here, so after a 0 the caller must not use it or the driver.
        delete driver;
        delete this;
        return 0;
    }
    if (!AddPage(templateId, driver)) {
        CloseDialog();
        return 0;
    }
    // AddPage fails without a strip, so strip_ is known to be set here.
    strip_->SetVisible(0);
    SelectPage(driver);
    SetEscapeResult(2);
    SetBuilt(1);
    Show();
    UpdateWindow(GetWindow()->GetHWND());
    return 1;
}

// Takes over the driver: one that cannot be given a tab is destroyed here, and the caller must not
// use it after a 0.
int TabbedDialog::AddPage(int templateId, DialogDriver* driver, int32_t value)
{
    if (!driver)
        return 0;
    driver->Init(this, templateId);
    if (!driver->HasTemplate() || !strip_) {
        driver->Destroy();
        return 0;
    }
    char title[256] = {};
    driver->GetTitle(title, sizeof title);
    // -1 asks for the next number in order: with two tabs already there, the new one gets 2.
    if (value == -1)
        value = strip_->TabCount();
    strip_->AddPage(title, value, driver);
    if (strip_->IndexOfPage(driver) < 0) {
        // No tab could be had: the page is not half there.
        driver->Destroy();
        return 0;
    }
    return 1;
}

void TabbedDialog::SelectPage(DialogDriver* driver)
{
    if (driver == currentPage_)
        return;
    pendingPage_ = driver;
    switchPending_ = 1;
    // The tab shown as current is the page's, whoever asked for it.
    if (strip_)
        strip_->MarkCurrent(strip_->IndexOfPage(driver));
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

int TabbedDialog::SelectPageByNumber(int n)
{
    // Pages count from 1 here and from 0 in the strip, so 1 selects tab 0.
    return strip_ ? strip_->SelectTab(n - 1) : 0;
}

int TabbedDialog::CheckPageValues() { return GetControls()->CheckValues(strip_); }

void TabbedDialog::ForgetPages(TabPageStrip* strip)
{
    if (strip != strip_)
        return;
    previousPage_ = currentPage_ = pendingPage_ = nullptr;
}

void TabbedDialog::FitToTabs()
{
    if (!strip_)
        return;
    int32_t left = 0, before = 0, after = 0;
    strip_->GetLeftAndHeight(&left, &before);
    strip_->MeasureTabs();
    strip_->GetLeftAndHeight(&left, &after);
    // The offsets are stored before the early return below, so SwitchPage can place a page under
    // the tabs even when the window is not resized.
    pageLeft_ = left;
    pageTop_ = after;
    const int grown = after - before;
    // Only a strip that got taller, say from 20 to 38, goes on to resize the window.
    if (grown <= 0 || !window_ || !window_->GetHWND())
        return;
    HWND window = window_->GetHWND();
    RECT r;
    GetWindowRect(window, &r);
    r.bottom += grown;
    RECT centred;
    ModalDialog::FitRect(&centred, r.right - r.left, r.bottom - r.top, 0);
    MoveWindow(window, centred.left, centred.top, centred.right - centred.left,
        centred.bottom - centred.top + grown, TRUE);
}

void TabbedDialog::SwitchPage()
{
    // A switch made from the strip by its keys leaves the keyboard on the strip.
    const bool stripHadFocus = hwnd_ && currentPage_ && GetFocus() == hwnd_;
    if (currentPage_) {
        // The old page is left while its controls still exist, and they are removed before Run
        // makes the new ones in the same dialog.
        currentPage_->LeavePage(pageContext_);
        currentPage_->RemoveControls();
    }
    // With no page pending, a current page is left and then run again below.
    if (pendingPage_) {
        previousPage_ = currentPage_;
        currentPage_ = pendingPage_;
        pendingPage_ = nullptr;
        switchPending_ = 0;
    } else if (!currentPage_ && strip_ && strip_->TabCount() > 0) {
        // Nothing chosen before the first draw: the strip's current tab, else the first.
        const int at = strip_->Current() >= 0 ? strip_->Current() : 0;
        currentPage_ = strip_->PageAt(at);
        strip_->MarkCurrent(at);
    }
    if (currentPage_) {
        currentPage_->SetOffsets(pageLeft_, pageTop_);
        currentPage_->Run(currentPage_->GetTemplateId());
        currentPage_->EnterPage(pageContext_);
    }
    if (!hwnd_)
        return;
    if (stripHadFocus)
        SetFocus(hwnd_);
    else if (HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE))
        SetFocus(first);
}

void TabbedDialog::Draw(int, int, int)
{
    HDC dc = GetCurrentDC();
    RECT r = visibleRect_;
    if (hwnd_)
        GetClientRect(hwnd_, &r);
    // The switch is made even without a device context; only the painting is skipped then.
    if (switchPending_) {
        if (dc)
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        SwitchPage();
        switchPending_ = 0;
    }
    if (!dc)
        return;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    PortSetTextMode(5);
    DrawControls();
}

Control* TabbedDialog::CreateItemControl(void* item)
{
    if (!currentPage_ || !item)
        return nullptr;
    // Only the item's id is passed on; the page's driver makes the control from it.
    return currentPage_->CreateItemControl(static_cast<DialogItem*>(item)->id);
}

int TabbedDialog::ControlSelected(Control* control, int value)
{
    return currentPage_ ? currentPage_->ControlSelected(control, value) : 4;
}

int TabbedDialog::ControlChanged(Control* control, int value, int flag, int extra)
{
    return currentPage_ ? currentPage_->ControlChanged(control, value, flag, extra) : 4;
}

void TabbedDialog::PaneFocusChanged()
{
    // The strip shows whether it holds the keyboard.
    if (strip_ && hwnd_) {
        RECT r;
        strip_->GetRect(&r);
        InvalidateRect(hwnd_, &r, FALSE);
    }
}

namespace {
bool StripKey(int key)
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN || key == VK_HOME
        || key == VK_END;
}
// These reach the strip only with Ctrl held; the strip keys need no Ctrl.
bool PageKey(int key) { return key == VK_TAB || key == VK_PRIOR || key == VK_NEXT; }
} // namespace

int TabbedDialog::KeyDown(int key, int modifiers)
{
    if (strip_ && !(modifiers & kModifierOption) && strip_->HasKeyFocus()
        && (StripKey(key) || ((modifiers & kModifierControl) && PageKey(key)))) {
        // The key ends here, whatever the strip made of it.
        strip_->KeyDown(key, modifiers);
        return 0;
    }
    return ModalDialog::KeyDown(key, modifiers);
}

int TabbedDialog::PreTranslate(MSG* msg)
{
    if (!msg || msg->message != WM_KEYDOWN || !strip_ || !hwnd_)
        return 0;
    // Keys meant for windows outside this dialog are left alone.
    if (msg->hwnd != hwnd_ && !IsChild(hwnd_, msg->hwnd))
        return 0;
    const int key = (int)msg->wParam;
    const int modifiers = GetModifierKeys();
    if (modifiers & kModifierOption)
        return 0;
    // Ctrl+Tab and its kin from any control of the dialog; the arrows only while the strip
    // holds the keyboard (elsewhere they walk a group of buttons).
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // The Ctrl state is added to the modifiers so that the strip sees it even if GetModifierKeys
    // left it out. Ctrl+Page Down in an edit field goes to the strip, while a plain Left there
    // returns 0 and stays with the field.
    if ((control && PageKey(key)) || (msg->hwnd == hwnd_ && StripKey(key)))
        return strip_->KeyDown(key, control ? modifiers | kModifierControl : modifiers);
    return 0;
}
