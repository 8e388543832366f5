// Dialogs whose controls come from a dialog resource, and the page plumbing of tabbed dialogs.
#include "framework/Dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
// The hidden dialog only lends its items' places and texts.
INT_PTR CALLBACK HiddenProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
} // namespace

DialogDriver::~DialogDriver()
{
    if (hidden_)
        DestroyWindow(hidden_);
}

int DialogDriver::Init(ModalDialog* dialog, int templateId)
{
    dialog_ = dialog;
    templateId_ = templateId;
    pageTop_ = pageLeft_ = 0;
    if (!hidden_)
        hidden_ = CreateDialogParamA(AppInstance(), MAKEINTRESOURCEA(templateId), nullptr,
            HiddenProc, 0);
    return hidden_ ? 0 : -1;
}

void DialogDriver::Destroy()
{
    RemoveControls();
    delete this;
}

void DialogDriver::GetTitle(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    if (hidden_)
        GetWindowTextA(hidden_, buffer, size);
    buffer[size - 1] = 0;
}

void DialogDriver::GetRect(RECT* out) const
{
    *out = RECT{};
    if (hidden_)
        GetClientRect(hidden_, out);
}

HWND DialogDriver::ControlWithId(int id) const
{
    for (HWND h : controls_)
        if (IsWindow(h) && GetDlgCtrlID(h) == id)
            return h;
    return nullptr;
}

int DialogDriver::Run(int templateId)
{
    if (!hidden_)
        Init(dialog_, templateId);
    if (!dialog_ || !dialog_->GetHWND())
        return 2;
    if (!hidden_)
        return 4; // a missing resource: an empty page
    int made = 1;
    for (HWND item = GetWindow(hidden_, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) {
        char cls[64] = {}, text[256] = {};
        GetClassNameA(item, cls, sizeof cls);
        GetWindowTextA(item, text, sizeof text);
        RECT r;
        GetWindowRect(item, &r);
        MapWindowPoints(nullptr, hidden_, (POINT*)&r, 2);
        OffsetRect(&r, pageLeft_, pageTop_);
        const DWORD style = (DWORD)GetWindowLongA(item, GWL_STYLE) | WS_VISIBLE;
        HWND h = CreateWindowExA((DWORD)GetWindowLongA(item, GWL_EXSTYLE), cls, text, style,
            r.left, r.top, r.right - r.left, r.bottom - r.top, dialog_->GetHWND(),
            (HMENU)(intptr_t)GetDlgCtrlID(item), AppInstance(), nullptr);
        if (!h) {
            made = 0;
            break;
        }
        SendMessageA(h, WM_SETFONT, SendMessageA(item, WM_GETFONT, 0, 0), FALSE);
        controls_.push_back(h);
        dialog_->AdoptControl(h);
        // The template's default push button is the dialog's default.
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && strcasecmp(cls, "button") == 0)
            dialog_->SetFocusControl(h);
    }
    return made ? 4 : 2;
}

int DialogDriver::RemoveControls()
{
    if (controls_.empty())
        return 0;
    for (HWND h : controls_) {
        if (dialog_)
            dialog_->RemoveControl(h);
        if (IsWindow(h))
            DestroyWindow(h);
    }
    controls_.clear();
    return 1;
}

// ---- Tabbed dialogs ----------------------------------------------------------------------------

TabbedDialog::~TabbedDialog()
{
    for (DialogDriver* page : pages_)
        delete page;
}

void TabbedDialog::InitPages()
{
    switchPending_ = 1;
    previousPage_ = currentPage_ = pendingPage_ = nullptr;
    pageContext_ = pageTop_ = pageLeft_ = 0;
}

int TabbedDialog::AddPage(int templateId, DialogDriver* driver)
{
    if (!driver)
        return 0;
    driver->Init(this, templateId);
    pages_.push_back(driver);
    return 1;
}

void TabbedDialog::SelectPage(DialogDriver* driver)
{
    if (driver == currentPage_)
        return;
    pendingPage_ = driver;
    switchPending_ = 1;
}

int TabbedDialog::SelectPageByNumber(int n)
{
    if (n < 1 || n > (int)pages_.size())
        return 0;
    return RequestPage(pages_[(size_t)n - 1]);
}

int TabbedDialog::RequestPage(DialogDriver* driver)
{
    if (currentPage_ && driver != currentPage_) {
        const auto at = std::find(pages_.begin(), pages_.end(), driver);
        if (currentPage_->ControlChanged(nullptr, int(at - pages_.begin()), 0, 0) != 4)
            return 0;
    }
    SelectPage(driver);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
    return 1;
}

void TabbedDialog::SwitchPage()
{
    if (currentPage_) {
        currentPage_->LeavePage(pageContext_);
        currentPage_->RemoveControls();
    }
    if (pendingPage_) {
        previousPage_ = currentPage_;
        currentPage_ = pendingPage_;
        pendingPage_ = nullptr;
        switchPending_ = 0;
    }
    if (currentPage_) {
        currentPage_->SetOffsets(pageLeft_, pageTop_);
        currentPage_->Run(currentPage_->GetTemplateId());
        currentPage_->EnterPage(pageContext_);
    }
    if (hwnd_)
        if (HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE))
            SetFocus(first);
}

void TabbedDialog::Draw(int, int, int)
{
    if (!hwnd_)
        return;
    HDC dc = ::GetDC(hwnd_);
    RECT r;
    GetClientRect(hwnd_, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    ::ReleaseDC(hwnd_, dc);
    if (switchPending_) {
        SwitchPage();
        switchPending_ = 0;
    }
}

int TabbedDialog::ControlSelected(Control* control, int value)
{
    return currentPage_ ? currentPage_->ControlSelected(control, value) : 4;
}

int TabbedDialog::ControlChanged(Control* control, int value, int flag, int extra)
{
    return currentPage_ ? currentPage_->ControlChanged(control, value, flag, extra) : 4;
}
