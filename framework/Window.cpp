// MDI windows and windoids: the windows of a frame and the panes they hold.
#include "framework/Window.h"

#include <algorithm>
#include <iterator>

#include "framework/Controls.h"
#include "framework/Dialogs.h"
#include "framework/InfoLine.h"
#include "framework/WindowServices.h"

#include "model/DocumentEvents.h"
#include "platform/ColorEnvironment.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {
Window* g_creating = nullptr;

// Disables every other top-level window of the thread while `keep` is up, and enables again
// only those it disabled: a box raised over another dialog leaves that dialog's frame disabled
// when it goes, and that dialog, not the frame, takes the activation back.
struct EnableArgs {
    HWND keep;
    std::vector<HWND>* disabled;
};
std::map<HWND, std::vector<HWND>>& DisabledBy()
{
    static std::map<HWND, std::vector<HWND>> lists;
    return lists;
}
BOOL CALLBACK DisableOne(HWND hwnd, LPARAM lParam)
{
    auto* a = (EnableArgs*)lParam;
    if (hwnd != a->keep && IsWindowEnabled(hwnd)) {
        EnableWindow(hwnd, FALSE);
        a->disabled->push_back(hwnd);
    }
    return TRUE;
}
void EnableOthers(HWND keep, BOOL enable)
{
    if (!enable) {
        EnableArgs a{keep, &DisabledBy()[keep]};
        EnumThreadWindows(GetCurrentThreadId(), DisableOne, (LPARAM)&a);
        return;
    }
    auto it = DisabledBy().find(keep);
    if (it == DisabledBy().end())
        return;
    const std::vector<HWND> disabled = std::move(it->second);
    DisabledBy().erase(it);
    for (HWND h : disabled)
        if (IsWindow(h))
            EnableWindow(h, TRUE);
}
} // namespace

Window* GetActiveWindowObject(FrameWindow* frame)
{
    if (!frame)
        frame = GetCurrentFrame();
    if (!frame || !frame->GetMDIClient())
        return nullptr;
    HWND child = (HWND)SendMessageA(frame->GetMDIClient(), WM_MDIGETACTIVE, 0, 0);
    if (!child || GetParent(child) != frame->GetMDIClient())
        return nullptr;
    return (Window*)GetWindowLongPtrA(child, 0);
}

void Window::OuterFromClient(RECT* r) const
{
    if (sizable_)
        InflateRect(r, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
    else if (!(flags_ & kWindowNoFrame))
        InflateRect(r, GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME));
    if (flags_ & kWindowCaption)
        r->top -= (flags_ & kWindowToolCaption) ? GetSystemMetrics(SM_CYSMCAPTION)
                                                : GetSystemMetrics(SM_CYCAPTION);
}

void Window::ClientFromOuter(RECT* r) const
{
    if (sizable_)
        InflateRect(r, -GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME));
    else
        InflateRect(r, -GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER));
    if (flags_ & kWindowCaption)
        r->top += GetSystemMetrics(SM_CYCAPTION);
    if (flags_ & kWindowDialogLike)
        InflateRect(r, -3, -3);
}

void Window::GetScreenRect(RECT* out) const
{
    *out = RECT{};
    if (hwnd_)
        GetWindowRect(hwnd_, out);
}

void Window::GetClientScreenRect(RECT* out) const
{
    GetScreenRect(out);
    if (hwnd_)
        ClientFromOuter(out);
}

void Window::KeepOnScreen()
{
    if (!hwnd_)
        return;
    RECT work, r, c;
    GetScreenWorkRect(&work);
    GetWindowRect(hwnd_, &r);
    GetClientRect(hwnd_, &c);
    int w = c.right, h = c.bottom, nc = (r.bottom - r.top) - h;
    RECT p{r.left, r.top + nc, r.left + w, r.top + nc + h};
    bool moved = false;
    if (r.left < work.left) {
        p.left = work.left + 4;
        moved = true;
    } else if (r.right > work.right) {
        p.left = work.right - 4 - w;
        moved = true;
    }
    p.right = p.left + w;
    if (r.top < work.top) {
        p.top = work.top + nc + 2;
        moved = true;
    } else if (r.top + nc > work.bottom) {
        p.top = work.bottom - nc;
        moved = true;
    }
    p.bottom = p.top + h;
    if (!moved)
        return;
    p.bottom -= nc + 2;
    SetBounds(&p);
}

void Window::PlaceClientAt(const RECT& rect)
{
    RECT r = rect;
    SetBounds(&r);
    // What is off after the first move is taken out by a second.
    RECT placed;
    GetClientScreenRect(&placed);
    if (!EqualRect(&placed, &r)) {
        RECT again{r.left + (r.left - placed.left), r.top + (r.top - placed.top),
            r.right + (r.right - placed.right), r.bottom + (r.bottom - placed.bottom)};
        SetBounds(&again);
    }
}

void Window::Create(const RECT* rect, const char* title, int minW, int minH, int maxW, int maxH,
    int layoutW, int layoutH, int flags, int closeMode)
{
    flags_ = flags;
    closeMode_ = closeMode;
    const int limits[6] = {minW, minH, maxW, maxH, layoutW, layoutH};
    std::copy(std::begin(limits), std::end(limits), limits_);
    snprintf(title_, sizeof title_, "%s", title ? title : "");
    sizable_ = (flags & kWindowSizable) != 0;
    minimised_ = 0;
    active_ = (flags & kWindowStartsActive) ? 1 : 0;
    TakeSizeLimits();
    RECT r = *rect;
    OuterFromClient(&r);

    DWORD style = WS_CLIPCHILDREN, ex = 0;
    if (flags & (kWindowDialogLike | kWindowPopUp | kWindowTopLevel)) {
        if ((flags & kWindowDialogLike) && (flags & kWindowCaption))
            style |= WS_CAPTION | WS_SYSMENU, ex |= WS_EX_DLGMODALFRAME;
        else if (flags & kWindowDialogLike)
            style |= WS_POPUP | WS_DLGFRAME;
        if (flags & kWindowPopUp)
            style |= WS_POPUP;
    } else {
        if (flags & kWindowCaption)
            style |= WS_CAPTION;
        if (flags & kWindowSysMenu)
            style |= WS_SYSMENU;
        if (flags & kWindowToolCaption)
            ex |= WS_EX_TOOLWINDOW;
        if (sizable_) {
            style |= WS_THICKFRAME;
            if (!(flags & kWindowFloating))
                style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        }
    }
    g_creating = this;
    FrameWindow* frame = GetCurrentFrame();
    if (frame)
        frame->Unpark();
    HWND owner = GetFrameHWND();
    // A windoid opens below the frame's menu bar: over it, it would hide the menus' titles.
    if ((flags & kWindowFloating) && owner && GetMenu(owner)) {
        POINT below{0, 0};
        ClientToScreen(owner, &below);
        if (r.top < below.y)
            OffsetRect(&r, 0, below.y - r.top);
    }
    int w = r.right - r.left, h = r.bottom - r.top;
    if (flags & kWindowModalPopUp) {
        hwnd_ = CreateWindowExA(0, "Kelbor:WindoidProc", title_, WS_POPUP | WS_BORDER | WS_SYSMENU,
            r.left, r.top, w, h, owner, nullptr, AppInstance(), nullptr);
        EnableOthers(hwnd_, FALSE);
    } else if (flags & (kWindowDialogLike | kWindowPopUp)) {
        hwnd_ = CreateWindowExA(ex, "Kelbor:WindoidProc", title_, style, r.left, r.top, w, h, owner,
            nullptr, AppInstance(), nullptr);
        EnableOthers(hwnd_, FALSE);
    } else if (flags & kWindowFloating) {
        hwnd_ = CreateWindowExA(ex, "Kelbor:WindoidProc", title_, style, r.left, r.top, w, h, owner,
            nullptr, AppInstance(), nullptr);
    } else if (flags & kWindowTopLevel) {
        hwnd_ = CreateWindowExA(0, "Kelbor:WindoidProc", title_, WS_POPUP, r.left, r.top, w, h,
            owner, nullptr, AppInstance(), nullptr);
    } else if (GetMDIClientHWND()) {
        MDICREATESTRUCTA mcs{};
        mcs.szClass = "Kelbor:WindowProc";
        mcs.szTitle = title_;
        mcs.hOwner = AppInstance();
        mcs.x = r.left;
        mcs.y = r.top;
        mcs.cx = w;
        mcs.cy = h;
        mcs.style = style;
        hwnd_ = (HWND)SendMessageA(GetMDIClientHWND(), WM_MDICREATE, 0, (LPARAM)&mcs);
    }
    if (g_creating == this)
        g_creating = nullptr;
}

// The limits given as client sizes, as whole-window sizes.
void Window::TakeSizeLimits()
{
    int ax = 0, ay = 0;
    if (sizable_) {
        ax = 2 * GetSystemMetrics(SM_CXFRAME);
        ay = 2 * GetSystemMetrics(SM_CYFRAME);
    } else if (!(flags_ & kWindowNoFrame)) {
        ax = 2 * GetSystemMetrics(SM_CXDLGFRAME);
        ay = 2 * GetSystemMetrics(SM_CYDLGFRAME);
    }
    if (flags_ & kWindowCaption)
        ay += GetSystemMetrics(SM_CYCAPTION);
    minSize_ = SIZE{limits_[0] + ax, limits_[1] + ay};
    maxSize_ = SIZE{limits_[2] + ax, limits_[3] + ay};
    layoutMin_ = SIZE{limits_[4] + ax, limits_[5] + ay};
}

void Window::SetSizeLimits(int minW, int minH, int maxW, int maxH)
{
    limits_[0] = minW;
    limits_[1] = minH;
    limits_[2] = maxW;
    limits_[3] = maxH;
    TakeSizeLimits();
}

Window* Window::CreateLike(const RECT* rect, int flags) const
{
    auto* made = new Window;
    made->Create(rect, title_, limits_[0], limits_[1], limits_[2], limits_[3], limits_[4],
        limits_[5], flags, closeMode_);
    if (!made->hwnd_) {
        delete made;
        return nullptr;
    }
    return made;
}

void Window::EnableOtherWindows() { EnableOthers(hwnd_, TRUE); }

void Window::Destroy()
{
    if (flags_ & (kWindowDialogLike | kWindowPopUp | kWindowModalPopUp))
        EnableOthers(hwnd_, TRUE);
    if (owner_)
        owner_->WindowNotify(this, kWindowClosing);
    while (!panes_.empty()) {
        Pane* p = panes_.front();
        RemovePane(p);
        delete p;
    }
    menus_.clear();
    HWND h = hwnd_;
    hwnd_ = nullptr;
    if (h) {
        SetWindowLongPtrA(h, 0, 0);
        if (owner_ && !IsWindoid() && owner_->GetMDIClient())
            SendMessageA(owner_->GetMDIClient(), WM_MDIDESTROY, (WPARAM)h, 0);
        else
            DestroyWindow(h);
    }
    if (FrameWindow* owner = owner_) {
        owner->RemoveWindow(this);
        // A gallery gone from the panel's place gives the document area its room back.
        if (h && IsWindoid() && owner->GetTarget() != owner && !owner->GetTarget()->IsDestroying())
            owner->GetTarget()->TexturePanelShown();
        // A window that had the keyboard took it along: the frame's keys must still work.
        HWND frame = owner->GetHWND();
        if (h && frame && !GetFocus() && GetActiveWindow() == frame)
            SetFocus(frame);
    }
    if (g_creating == this)
        g_creating = nullptr;
    delete this;
}

void Window::Close()
{
    // A lent window goes back to its lender and stays.
    if (Windowing().TakeWindowClose(this))
        return;
    PostFrameCommand(kCommandRebuildMenus);
    FrameWindow* owner = owner_;
    if (closeMode_ == 0) {
        if (owner)
            owner->Close();
        return;
    }
    // Whether this window is the frame's active one is settled before it goes away.
    bool wasActive = owner && GetActiveWindowObject(owner) == this;
    HWND client = owner ? owner->GetMDIClient() : nullptr;
    HWND self = hwnd_;
    if (wasActive && client && !IsWindoid())
        SendMessageA(client, WM_MDINEXT, (WPARAM)self, 0);
    if (closeMode_ == 1) {
        Hide();
    } else {
        if (flags_ & (kWindowDialogLike | kWindowPopUp))
            EnableOthers(hwnd_, TRUE);
        Hide();
        Destroy();
    }
    if (wasActive && owner) {
        if (Window* now = GetActiveWindowObject(owner))
            if (now->hwnd_ != self)
                now->BringToFront();
    }
}

void Window::PutAwayWithView()
{
    if (!IsVisible())
        return;
    Hide();
    awayWithView_ = 1;
}

void Window::Show()
{
    awayWithView_ = 0;
    if (IsVisible())
        return;
    if (owner_)
        owner_->WindowNotify(this, kWindowShowing);
    if (IsWindoid() && owner_ && owner_->GetHWND()
        && (!IsWindowVisible(owner_->GetHWND()) || IsIconic(owner_->GetHWND()))) {
        ShowWindow(hwnd_, SW_HIDE);
        return;
    }
    ShowWindow(hwnd_, IsWindoid() ? SW_SHOWNA : SW_SHOW);
    InvalidateRect(hwnd_, nullptr, FALSE);
    if (!IsWindoid() && owner_ && owner_->GetMDIClient())
        SendMessageA(owner_->GetMDIClient(), WM_MDIACTIVATE, (WPARAM)hwnd_, 0);
    Activated();
    if (owner_)
        owner_->ActivateWindow(this);
    active_ = 1;
}

void Window::Hide()
{
    if (owner_)
        owner_->WindowNotify(this, kWindowHiding);
    if (hwnd_)
        ShowWindow(hwnd_, SW_HIDE);
}

void Window::AddPane(Pane* pane)
{
    pane->AttachToWindow(this);
    panes_.push_back(pane);
    if (pane->GetHWND())
        EnableWindow(pane->GetHWND(), hwnd_ ? IsWindowEnabled(hwnd_) : TRUE);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
    pane->RestoreScrollPositions();
}

void Window::RemovePane(Pane* pane)
{
    auto it = std::find(panes_.begin(), panes_.end(), pane);
    if (it == panes_.end())
        return;
    pane->SaveScrollPositions();
    pane->DetachFromWindow();
    panes_.erase(it);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void Window::GetBounds(RECT* out) const
{
    *out = RECT{};
    if (hwnd_)
        GetClientRect(hwnd_, out);
}

Pane* Window::FindPaneAt(int x, int y) const
{
    RECT b;
    GetBounds(&b);
    if (!PointInRect(x, y, &b))
        return nullptr;
    for (Pane* pane : panes_) {
        const RECT& f = pane->FrameRect();
        if (PointInRect(x, y, &f) && PointInRect(x - f.left, y - f.top, &pane->VisibleRect()))
            return pane;
    }
    return nullptr;
}

void Window::RelayoutPanes(int tooSmall)
{
    for (Pane* p : panes_)
        p->Relayout(tooSmall);
    if (hwnd_)
        UpdateWindow(hwnd_);
}

void Window::Resized()
{
    RECT c;
    GetBounds(&c);
    RelayoutPanes(c.bottom < layoutMin_.cy || c.right < layoutMin_.cx);
}

int Window::KeyDown(int key, int modifiers)
{
    if (minimised_)
        return 0;
    for (Pane* p : panes_)
        if (p->KeyDown(key, modifiers))
            return 1;
    return 0;
}

int Window::KeyUp(int key, int modifiers)
{
    if (minimised_)
        return 0;
    for (Pane* p : panes_)
        if (p->KeyUp(key, modifiers))
            return 1;
    return 0;
}

void Window::Activated()
{
    if (!IsVisible())
        return;
    active_ = 1;
    if (!minimised_)
        for (Pane* p : panes_)
            p->Activate();
    if (owner_ && !owner_->IsDestroying())
        owner_->WindowNotify(this, kWindowActivated);
    PostFrameCommand(kCommandRebuildMenus);
}

void Window::LeaveHover()
{
    // A press under way keeps its pane: its release ends what it started.
    if (!IsButtonHeld()) {
        Pane* hover = GetHoverPane();
        if (hover && std::find(panes_.begin(), panes_.end(), hover) != panes_.end())
            EndPaneHover();
        // A repeat still on its way would bring the hover back.
        for (Pane* p : panes_) {
            MSG waiting;
            while (p->GetHWND()
                && PeekMessageA(&waiting, p->GetHWND(), kHoverRepeatMessage, kHoverRepeatMessage,
                    PM_REMOVE)) {}
        }
    }
    for (Pane* p : panes_)
        p->ForgetInfoText();
}

void Window::Deactivated()
{
    if (!IsVisible())
        return;
    // The help and labels of a window left behind no longer describe the window in front.
    LeaveHover();
    if (!minimised_)
        for (Pane* p : panes_)
            p->Deactivate();
    if (owner_)
        owner_->WindowNotify(this, kWindowDeactivated);
    PostFrameCommand(kCommandRebuildMenus);
}

void Window::BringToFront()
{
    if (!IsVisible()) {
        Show();
        return;
    }
    if (!IsWindoid() && owner_ && owner_->GetMDIClient())
        SendMessageA(owner_->GetMDIClient(), WM_MDIACTIVATE, (WPARAM)hwnd_, 0);
    BringWindowToTop(hwnd_);
    PostFrameCommand(kCommandRebuildMenus);
    active_ = 1;
}

void Window::AppActivated(int active)
{
    if (!(flags_ & kWindowFloating))
        return;
    if (!active) {
        wasVisible_ = IsVisible();
        if (wasVisible_)
            ShowWindow(hwnd_, SW_HIDE);
    } else if (wasVisible_) {
        ShowWindow(hwnd_, SW_SHOWNA);
    }
}

void Window::SetTitle(const char* text)
{
    snprintf(title_, sizeof title_, "%s", text);
    if (hwnd_)
        SetWindowTextA(hwnd_, title_);
    if (!(flags_ & (kWindowDialogLike | kWindowPopUp)) && IsVisible())
        PostFrameCommand(kCommandRebuildMenus);
}

void Window::SetBounds(const RECT* rect)
{
    RECT r = *rect;
    OuterFromClient(&r);
    int w = std::clamp(
        (int)(r.right - r.left), (int)minSize_.cx, std::max((int)minSize_.cx, (int)maxSize_.cx));
    int h = std::clamp(
        (int)(r.bottom - r.top), (int)minSize_.cy, std::max((int)minSize_.cy, (int)maxSize_.cy));
    if (HWND parent = GetParent(hwnd_)) {
        if (GetWindowLongA(hwnd_, GWL_STYLE) & WS_CHILD) {
            RECT pr;
            GetWindowRect(parent, &pr);
            OffsetRect(&r, -pr.left, -pr.top);
        }
    }
    MoveWindow(hwnd_, r.left, r.top, w, h, TRUE);
    active_ = 1;
}

namespace {

// The active document window of the current frame, when it is one of ours.
Window* ActiveDocumentWindow()
{
    HWND client = GetMDIClientHWND();
    HWND active = client != nullptr ? (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0) : nullptr;
    if (active == nullptr)
        return nullptr;
    char cls[32] = {};
    GetClassNameA(active, cls, sizeof cls);
    if (std::strcmp(cls, "Kelbor:WindowProc") != 0)
        return nullptr;
    return (Window*)GetWindowLongPtrA(active, 0);
}

} // namespace

LRESULT Window::Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* w = (Window*)GetWindowLongPtrA(hwnd, 0);
    if (!w)
        w = g_creating;
    if (!w)
        return -1;
    switch (msg) {
    case WM_CREATE:
        SetWindowLongPtrA(hwnd, 0, (LONG_PTR)w);
        w->hwnd_ = hwnd;
        if (w->flags_ & (kWindowFloating | kWindowTopLevel))
            PostMessageA(hwnd, kWindoidHandBack, 0, 0);
        return 0;
    case WM_SIZE: {
        // Whatever brought the window back (its box, or the MDI area maximising it in another's
        // place when it was chosen from the Window menu), it is minimised exactly while its size
        // says so: a flag left set would keep its panes from ever drawing or taking keys again.
        const int wasMinimised = w->minimised_;
        w->minimised_ = wParam == SIZE_MINIMIZED ? 1 : 0;
        if (wasMinimised && !w->minimised_ && w->owner_ && w->owner_->GetMDIClient()
            && (HWND)SendMessageA(w->owner_->GetMDIClient(), WM_MDIGETACTIVE, 0, 0) == hwnd)
            for (Pane* p : w->panes_)
                p->Activate();
        w->Resized();
        w->Placed();
        if (!w->IsWindoid() && w->owner_) {
            w->owner_->DocumentWindowSized();
            if (wParam == SIZE_MINIMIZED)
                w->owner_->PlaceIcons();
        }
        DrawInfoLine();
        return -1;
    }
    case WM_WINDOWPOSCHANGED:
        // However the texture panel came or went (the frame minimised and restored hides and
        // shows it after the frame's own layout), the document area makes room for it again.
        if (w->owner_ && w->owner_->GetTexturePanel() == w
            && (((WINDOWPOS*)lParam)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
            w->owner_->TexturePanelShown();
        // A gallery shown for the frame its own is linked to may stand docked in the panel's
        // place: that frame's document area follows it shown, hidden or moved.
        else if (w->owner_ && w->IsWindoid() && w->owner_->GetTarget() != w->owner_
            && (((WINDOWPOS*)lParam)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)
                || (((WINDOWPOS*)lParam)->flags & (SWP_NOMOVE | SWP_NOSIZE))
                    != (SWP_NOMOVE | SWP_NOSIZE)))
            w->owner_->GetTarget()->TexturePanelShown();
        return -1;
    case WM_MOVE:
        w->Placed();
        DrawInfoLine();
        return -1;
    case WM_CLOSE:
        // A dialog in its loop ends, answering 0, instead of being destroyed under its caller,
        // which reads it and closes it after the loop.
        for (Pane* pane : w->Panes())
            if (auto* dialog = dynamic_cast<ModalDialog*>(pane); dialog && dialog->IsRunning()) {
                dialog->EndWith(0);
                return 0;
            }
        // A minimised or maximised window goes back to its own size first: the windows left
        // behind are not shown maximised in its stead. One already in its own size is left as
        // it is (a restore would bring a windoid to the front).
        if (IsIconic(hwnd) || IsZoomed(hwnd)) {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
            if ((Window*)GetWindowLongPtrA(hwnd, 0) != w)
                return 0;
        }
        w->Close();
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_PAINT: {
        // The panes paint themselves; what none of them covers shows white in a document window
        // (a lent window whose new panes take less room than the old) and the button face in a
        // windoid (beside a palette row wider than the column), not what was there before: a
        // dragged windoid would otherwise keep the desktop and its own old pieces there.
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(hwnd, &ps)) {
            FillRect(dc, &ps.rcPaint,
                w->IsWindoid() ? GetSysColorBrush(COLOR_BTNFACE)
                               : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            EndPaint(hwnd, &ps);
        }
        return 0;
    }
    case WM_ACTIVATEAPP:
        w->AppActivated((int)wParam);
        return -1;
    case WM_MOUSEACTIVATE:
        // A click in any window keeps the front frame's Tools windoid above the other windoids;
        // a modal box is left in front of it.
        if (FrameWindow* front = FrontDocumentWindow();
            front && !(w->flags_ & (kWindowDialogLike | kWindowPopUp | kWindowModalPopUp)))
            if (Window* tools = front->GetToolWindoid(); tools && tools->hwnd_ && tools != w)
                SetWindowPos(tools->hwnd_, HWND_TOP, 0, 0, 0, 0,
                    SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        return -1;
    case WM_NCHITTEST:
        EndPaneHover();
        return -1;
    case WM_NCPAINT:
        RestoreInfoLine();
        return -1;
    case WM_QUERYNEWPALETTE:
        RealizeAppPalette(hwnd);
        return 1;
    case WM_PALETTECHANGED:
        InvalidateRect(hwnd, nullptr, FALSE);
        return -1;
    case WM_GETMINMAXINFO:
        if (!(w->flags_ & kWindowDialogLike)) {
            auto* mm = (MINMAXINFO*)lParam;
            mm->ptMinTrackSize = POINT{w->minSize_.cx, w->minSize_.cy};
            mm->ptMaxTrackSize = POINT{w->maxSize_.cx, w->maxSize_.cy};
        }
        return -1;
    case WM_KEYDOWN: {
        const int key = (int)(wParam & 0xFF), modifiers = GetModifierKeys();
        if (w->KeyDown(key, modifiers))
            return 1;
        // A palette windoid keeps the keyboard after a click on it; the keys it does not take
        // belong to the document window in front, as they would without the click.
        if (!w->IsWindoid() || (w->flags_ & (kWindowDialogLike | kWindowPopUp)))
            return 0;
        Window* front = ActiveDocumentWindow();
        return front != nullptr && front != w ? front->KeyDown(key, modifiers) : 0;
    }
    case WM_SYSCHAR:
        // Alt and a letter likewise: the menus are those of the frame the windoid floats over,
        // or of the frame its own frame is linked to.
        if (w->IsWindoid() && !(w->flags_ & (kWindowDialogLike | kWindowPopUp)) && w->owner_
            && w->owner_->GetTarget()->GetHWND())
            return SendMessageA(w->owner_->GetTarget()->GetHWND(), msg, wParam, lParam);
        return -1;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return w->KeyUp((int)(wParam & 0xFF), GetModifierKeys());
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            // What its views showed for the pointer goes with them.
            w->LeaveHover();
            w->minimised_ = 1;
        }
        else if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE)
            w->minimised_ = 0;
        return -1;
    case WM_MOUSEMOVE:
        SetCursorKind(kCursorArrow);
        return 0;
    case WM_PARENTNOTIFY:
        return 0;
    case WM_MDIACTIVATE:
        if ((HWND)lParam == hwnd)
            w->Activated();
        else
            w->Deactivated();
        return 0;
    case kWindoidHandBack:
        if (w->flags_ & (kWindowFloating | kWindowTopLevel)) {
            // A drop-down list still open under the pointer keeps the palette active: taking
            // the activation away would close it before it is chosen from.
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(hwnd, &at);
            Pane* pane = w->FindPaneAt(at.x, at.y);
            Control* combo = pane != nullptr ? pane->FindControlWithStyle(3) : nullptr;
            if (combo != nullptr && combo->GetWindow() != nullptr
                && SendMessageA(combo->GetWindow(), CB_GETDROPPEDSTATE, 0, 0) != 0)
                return 0;
            if (GetActiveWindow() == hwnd && GetFrameHWND())
                SetActiveWindow(GetFrameHWND());
        }
        return 0;
    default:
        return -1;
    }
}

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LRESULT r = Dispatch(hwnd, msg, wParam, lParam);
    return r == -1 ? DefMDIChildProcA(hwnd, msg, wParam, lParam) : r;
}

LRESULT CALLBACK Window::WindoidProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_WINDOWPOSCHANGING && placementFrozen_ && lParam)
        reinterpret_cast<WINDOWPOS*>(lParam)->flags
            |= SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER;
    LRESULT r = Dispatch(hwnd, msg, wParam, lParam);
    return r == -1 ? DefWindowProcA(hwnd, msg, wParam, lParam) : r;
}
