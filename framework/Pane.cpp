// Panes: the drawing and input areas of windows, with scrolling and the held-button repeat.
#include "framework/Framework.h"

#include "platform/K_Offscreen.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <algorithm>

namespace {
Pane* g_creatingPane = nullptr;
Pane* g_hoverPane = nullptr;
int g_buttonHeld = 0;
int g_popUpActive = 0;
K_Offscreen* g_buffer = nullptr;
// The pane that made the shared buffer its drawing port last: what the buffer holds is its.
Pane* FocusedPane = nullptr;
K_Offscreen* g_activeBuffer = nullptr;

void ReleaseHeldCapture()
{
    if (g_buttonHeld && GetCapture())
        ReleaseCapture();
    g_buttonHeld = 0;
}
} // namespace

K_Offscreen*& PaneBufferSlot() { return g_buffer; }
K_Offscreen* Pane::Buffer() { return g_buffer; }
Pane* GetHoverPane() { return g_hoverPane; }
Pane* GetFocusedPane() { return FocusedPane; }

int Pane::BeginDraw()
{
    RECT bounds{
        0, 0, visibleRect_.right - visibleRect_.left, visibleRect_.bottom - visibleRect_.top};
    if (g_buffer) {
        if (g_buffer->GetWidth() != bounds.right || g_buffer->GetHeight() != bounds.bottom)
            g_buffer->Resize(&bounds, 0);
    } else {
        g_buffer = new K_Offscreen();
        if (g_buffer->Init(&bounds, -1, nullptr, 0, 0) != 0) {
            delete g_buffer;
            g_buffer = nullptr;
        }
    }
    if (!g_buffer)
        return -1;
    FocusedPane = this;
    g_buffer->BeginDraw();
    g_activeBuffer = g_buffer;
    g_buffer->SetVisibleRect(&visibleRect_);
    return 0;
}

void Pane::EndDraw()
{
    if (g_activeBuffer)
        g_activeBuffer->EndDraw();
    g_activeBuffer = nullptr;
}

void Pane::CopyFromOffscreen(const RECT* rect)
{
    if (!g_buffer || FocusedPane != this || !hwnd_)
        return;
    HDC source = g_buffer->AcquireDC(nullptr);
    HDC dc = GetDC(hwnd_);
    BitBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, source,
        rect->left, rect->top, SRCCOPY);
    ReleaseDC(hwnd_, dc);
}
int IsButtonHeld() { return g_buttonHeld; }

Pane::Pane(int flags)
{
    creationFlags_ = flags;
    ReleaseHeldCapture();
}

Pane::~Pane()
{
    if (window_ && attached_)
        window_->RemovePane(this);
    if (g_hoverPane == this)
        g_hoverPane = nullptr;
    if (FocusedPane == this)
        FocusedPane = nullptr;
}

void Pane::Draw(int, int, int) {}
void Pane::ComputeLayout(RECT*, POINT*, int, int) {}
void Pane::MouseDown(int, int, int) {}
void Pane::MouseUp(int, int, int) {}
void Pane::MouseMoved(int, int, int) {}
int Pane::KeyDown(int, int) { return 0; }
int Pane::KeyUp(int, int) { return 0; }
int Pane::DoCommand(int32_t, int32_t) { return 0; }
void Pane::GetContentRect(RECT* out) { *out = contentRect_; }

void Pane::Activate()
{
    active_ = 1;
    if (hwnd_) {
        EnableScrollBar(hwnd_, SB_BOTH, ESB_ENABLE_BOTH);
        EnableWindow(hwnd_, TRUE);
    }
}

void Pane::Deactivate()
{
    active_ = 0;
    if (hwnd_) {
        EnableScrollBar(hwnd_, SB_BOTH, ESB_DISABLE_BOTH);
        EnableWindow(hwnd_, FALSE);
    }
}

static int HasBar(int flags, int bar) { return flags & (bar == SB_VERT ? 1 : 2); }

static int BarValue(HWND hwnd, int bar)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, bar, &si);
    return si.nPos;
}

int Pane::GetVScrollValue() const
{
    return HasBar(creationFlags_, SB_VERT) && attached_ ? BarValue(hwnd_, SB_VERT) : 0;
}
int Pane::GetHScrollValue() const
{
    return HasBar(creationFlags_, SB_HORZ) && attached_ ? BarValue(hwnd_, SB_HORZ) : 0;
}
void Pane::SetVScrollValue(int v)
{
    if (HasBar(creationFlags_, SB_VERT) && attached_)
        SetScrollPos(hwnd_, SB_VERT, v, TRUE);
}
void Pane::SetHScrollValue(int v)
{
    if (HasBar(creationFlags_, SB_HORZ) && attached_)
        SetScrollPos(hwnd_, SB_HORZ, v, TRUE);
}
void Pane::GetVScrollRange(int* min, int* max) const
{
    *min = *max = 0;
    if (HasBar(creationFlags_, SB_VERT) && attached_)
        GetScrollRange(hwnd_, SB_VERT, min, max);
}
void Pane::GetHScrollRange(int* min, int* max) const
{
    *min = *max = 0;
    if (HasBar(creationFlags_, SB_HORZ) && attached_)
        GetScrollRange(hwnd_, SB_HORZ, min, max);
}

void Pane::ComputeScrollLimits()
{
    int w = visibleRect_.right - visibleRect_.left, h = visibleRect_.bottom - visibleRect_.top;
    hScrollMin_ = contentRect_.left;
    vScrollMin_ = contentRect_.top;
    hScrollMax_ = std::max(hScrollMin_, (int)contentRect_.right - w);
    vScrollMax_ = std::max(vScrollMin_, (int)contentRect_.bottom - h);
}

void Pane::UpdateScrollBars(int redraw)
{
    if (attached_) {
        if (HasBar(creationFlags_, SB_VERT)) {
            int v = GetVScrollValue();
            SetScrollRange(hwnd_, SB_VERT, vScrollMin_, vScrollMax_, FALSE);
            int c = std::clamp(v, vScrollMin_, vScrollMax_);
            if (c != GetVScrollValue())
                SetScrollPos(hwnd_, SB_VERT, c, TRUE);
        }
        if (HasBar(creationFlags_, SB_HORZ)) {
            int v = GetHScrollValue();
            SetScrollRange(hwnd_, SB_HORZ, hScrollMin_, hScrollMax_, FALSE);
            int c = std::clamp(v, hScrollMin_, hScrollMax_);
            if (c != GetHScrollValue())
                SetScrollPos(hwnd_, SB_HORZ, c, TRUE);
        }
    }
    LayoutChanged();
    if (redraw)
        Refresh(active_ ? 3 : 4);
}

int Pane::ScrollBy(int dx, int dy)
{
    ComputeScrollLimits();
    UpdateScrollBars(0);
    int h = GetHScrollValue(), v = GetVScrollValue();
    int nh = HasBar(creationFlags_, SB_HORZ) ? std::clamp(h - dx, hScrollMin_, hScrollMax_) : h;
    int nv = HasBar(creationFlags_, SB_VERT) ? std::clamp(v - dy, vScrollMin_, vScrollMax_) : v;
    int result = 0;
    if (dy != 0 && nv == v)
        result |= 1;
    if (dx != 0 && nh == h)
        result |= 2;
    if (result)
        return result;
    if (nh != h)
        SetHScrollValue(nh);
    if (nv != v)
        SetVScrollValue(nv);
    Refresh(2);
    return 0;
}

void Pane::ScrollTo(int h, int v, int kind)
{
    int min, max;
    GetHScrollRange(&min, &max);
    SetHScrollValue(std::clamp(h, min, std::max(min, max)));
    GetVScrollRange(&min, &max);
    SetVScrollValue(std::clamp(v, min, std::max(min, max)));
    Refresh(kind ? kind : 2);
}

void Pane::Refresh(int kind)
{
    if (!hwnd_ || !window_ || window_->IsMinimised() || !window_->IsVisible())
        return;
    Draw(kind, GetHScrollValue(), GetVScrollValue());
}

void Pane::Invalidate()
{
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void Pane::SaveScrollPositions()
{
    savedH_ = GetHScrollValue();
    savedV_ = GetVScrollValue();
}

void Pane::RestoreScrollPositions()
{
    SetHScrollValue(savedH_);
    SetVScrollValue(savedV_);
}

void Pane::AttachToWindow(Window* window)
{
    window_ = window;
    RECT r;
    window->GetBounds(&r);
    POINT pos{0, 0};
    ComputeLayout(&r, &pos, 1, 0);
    frameRect_ = r;
    visibleRect_ = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    GetContentRect(&contentRect_);
    ComputeScrollLimits();
    g_creatingPane = this;
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (creationFlags_ & 1)
        style |= WS_VSCROLL;
    if (creationFlags_ & 2)
        style |= WS_HSCROLL;
    hwnd_ = CreateWindowExA(0, "Kelbor:PaneProc", "", style, r.left, r.top, r.right - r.left,
        r.bottom - r.top, window->GetHWND(), nullptr, AppInstance(), nullptr);
    g_creatingPane = nullptr;
    LayoutChanged();
    attached_ = 1;
    if (creationFlags_ & 1) {
        SetScrollRange(hwnd_, SB_VERT, vScrollMin_, vScrollMax_, FALSE);
        if (pos.y)
            SetScrollPos(hwnd_, SB_VERT, pos.y, FALSE);
    }
    if (creationFlags_ & 2) {
        SetScrollRange(hwnd_, SB_HORZ, hScrollMin_, hScrollMax_, FALSE);
        if (pos.x)
            SetScrollPos(hwnd_, SB_HORZ, pos.x, FALSE);
    }
}

void Pane::DetachFromWindow()
{
    attached_ = 0;
    if (hwnd_) {
        SetWindowLongPtrA(hwnd_, 0, 0);
        ValidateRect(hwnd_, nullptr);
        DestroyWindow(hwnd_);
    }
    if (g_hoverPane == this)
        g_hoverPane = nullptr;
    hwnd_ = nullptr;
    window_ = nullptr;
}

void Pane::Relayout(int flag)
{
    if (!window_)
        return;
    RECT r;
    window_->GetBounds(&r);
    POINT pos{GetHScrollValue(), GetVScrollValue()};
    POINT before = pos;
    ComputeLayout(&r, &pos, 2, flag);
    if (pos.x != before.x)
        SetHScrollValue(pos.x);
    if (pos.y != before.y)
        SetVScrollValue(pos.y);
    frameRect_ = r;
    visibleRect_ = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    ComputeScrollLimits();
    LayoutChanged();
    UpdateScrollBars(0);
    if (hwnd_) {
        MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

int Pane::MouseDownEvent(int x, int y, int flags)
{
    lastDownX_ = x;
    lastDownY_ = y;
    MouseDown(x, y, flags);
    return 1;
}

void Pane::MouseUpEvent(int x, int y, int flags)
{
    HoverEvent(x, y, flags);
    MouseUp(x, y, flags);
}

void Pane::HoverEvent(int x, int y, int flags)
{
    if (!attached_)
        return;
    POINT p{x, y};
    TrackControls(x, y, flags, PtInRect(&visibleRect_, p));
    if (flags & 1) {
        if (FrameWindow* f = FrontDocumentWindow())
            if (f->GetHWND())
                f->SetInfoLineText("");
    } else {
        MouseMoved(x, y, flags);
    }
}

static bool QueueHasMouseOrRepeat(HWND hwnd)
{
    MSG m;
    return PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)
        || PeekMessageA(&m, hwnd, kHoverRepeatMessage, kHoverRepeatMessage, PM_NOREMOVE);
}

LRESULT CALLBACK Pane::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* pane = (Pane*)GetWindowLongPtrA(hwnd, 0);
    switch (msg) {
    case WM_CREATE:
        SetWindowLongPtrA(hwnd, 0, (LONG_PTR)g_creatingPane);
        if (g_creatingPane)
            g_creatingPane->hwnd_ = hwnd;
        ReleaseHeldCapture();
        return 0;
    case WM_DESTROY:
        ReleaseHeldCapture();
        if (g_hoverPane == pane)
            g_hoverPane = nullptr;
        return 0;
    case WM_PAINT: {
        if (!pane)
            break;
        PAINTSTRUCT ps;
        RECT u;
        bool region = GetUpdateRect(hwnd, &u, FALSE) && !IsRectEmpty(&u);
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        pane->Refresh(region ? 7 : 1);
        return 0;
    }
    case WM_ERASEBKGND:
        if (pane && pane->attached_)
            break;
        return 0;
    case WM_KEYDOWN:
        if (pane)
            pane->KeyDown((int)wParam, GetModifierKeys());
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        if (!pane)
            return 0;
        int bar = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
        int pos = BarValue(hwnd, bar), step = 0;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            step = -16;
            break;
        case SB_LINEDOWN:
            step = 16;
            break;
        case SB_PAGEUP:
            step = -64;
            break;
        case SB_PAGEDOWN:
            step = 64;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            step = (short)HIWORD(wParam) - pos;
            break;
        default:
            break;
        }
        if (step) {
            if (bar == SB_VERT)
                pane->ScrollBy(0, -step);
            else
                pane->ScrollBy(-step, 0);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        if (!pane)
            return 0;
        int flags = (int)wParam;
        if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK)
            flags |= 0x10000;
        else
            flags |= msg == WM_LBUTTONDOWN ? 0x20000 : msg == WM_RBUTTONDOWN ? 0x40000 : 0x80000;
        if (!g_popUpActive)
            SetCapture(hwnd);
        g_buttonHeld = 1;
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (pane->windoidKind_ >= 1 && pane->windoidKind_ <= 8) {
            if (FrameWindow* f = FrontDocumentWindow())
                if (f->GetHWND())
                    SetFocus(f->GetHWND());
        }
        POINT p{x, y};
        if ((pane->popUpFlags_ & 0x40) && !PtInRect(&pane->frameRect_, p)) {
            ReleaseCapture();
            g_buttonHeld = 0;
            g_popUpActive = 0;
            PostFrameCommand(13);
            return 0;
        }
        if (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONDBLCLK)
            flags |= 4;
        else if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK)
            flags |= 8;
        pane->MouseDownEvent(x, y, flags);
        PostMessageA(hwnd, kHoverRepeatMessage, wParam, lParam);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        if (!pane)
            return 0;
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (g_buttonHeld && !g_popUpActive) {
            pane->MouseUpEvent(x, y, (int)wParam);
            g_buttonHeld = 0;
            ReleaseCapture();
            if (pane->popUpFlags_ & 0x10)
                PostFrameCommand(13);
            PostMessageA(hwnd, kHoverRepeatMessage, wParam, lParam);
        } else if (g_popUpActive) {
            pane->MouseUpEvent(x, y, (int)wParam);
            g_buttonHeld = 0;
            POINT p{x, y};
            if ((pane->popUpFlags_ & 0x40) && PtInRect(&pane->frameRect_, p)) {
                ReleaseCapture();
                g_popUpActive = 0;
                PostFrameCommand(13);
            }
        }
        return 0;
    }
    case WM_MOUSEMOVE:
    case kHoverRepeatMessage: {
        if (!pane)
            return 0;
        int flags = ((int)wParam & ~1) | g_buttonHeld;
        if (g_hoverPane && g_hoverPane != pane)
            g_hoverPane->HoverEvent(-32000, -32000, flags);
        if (wParam & MK_MBUTTON)
            flags |= 4;
        else if (wParam & MK_RBUTTON)
            flags |= 8;
        MSG paint;
        while (PeekMessageA(&paint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageA(&paint);
        pane->HoverEvent(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), flags);
        if (((flags & (4 | 8)) || g_buttonHeld || pane->WantsRepeat())
            && !QueueHasMouseOrRepeat(hwnd)) {
            WPARAM w = wParam;
            MSG key;
            if (PeekMessageA(&key, nullptr, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE)) {
                if (key.wParam == VK_SHIFT)
                    w = key.message == WM_KEYDOWN ? (w | 4) : (w & ~(WPARAM)4);
                else if (key.wParam == VK_CONTROL)
                    w = key.message == WM_KEYDOWN ? (w | 8) : (w & ~(WPARAM)8);
            }
            PostMessageA(hwnd, kHoverRepeatMessage, w, lParam);
        }
        g_hoverPane = pane;
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
