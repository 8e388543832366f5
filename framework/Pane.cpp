// Panes: the drawing and input areas of windows, with scrolling, their controls, the focus that
// makes one of them the current drawing port, and the held-button repeat.
#include "framework/Controls.h"
#include "framework/FrameWindow.h"
#include "framework/Framework.h"

#include "platform/Geometry.h"
#include "platform/InputFlags.h"
#include "platform/K_Offscreen.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <algorithm>

namespace {
// Set only around CreateWindowExA in AttachToWindow, so that Proc can tie the new window to its
// pane in WM_CREATE, before that call has returned a handle.
Pane* g_creatingPane = nullptr;
// The pane that last got a move or repeat message. When another pane gets one, this pane is sent a
// hover at a far-off point, so that it drops its highlight.
Pane* g_hoverPane = nullptr;
// The pane whose help the info line shows: its text goes when the pane leaves its window.
Pane* g_infoTextPane = nullptr;
// Kept at 0 or 1, because Proc ORs it into the mouse flags as their lowest bit. It is set by a
// press in a pane and cleared on release.
int g_buttonHeld = 0;
// While nonzero, a press in a pane leaves the mouse capture alone, and a release reaches the pane
// even when no press was recorded.
int g_popUpActive = 0;
// One buffer serves all panes. BeginDraw resizes it to the pane about to draw, so its contents
// last only until another pane draws.
K_Offscreen* g_buffer = nullptr;
// The pane whose drawing the shared buffer holds: a copy for any other pane is skipped.
Pane* g_bufferOwner = nullptr;
// The pane that is the current drawing port.
Pane* FocusedPane = nullptr;
// Non-null only between a BeginDraw that got a buffer and its EndDraw, which makes a stray EndDraw
// harmless.
K_Offscreen* g_activeBuffer = nullptr;
// Posted to a pane window when what a control's notification ran (a field's alert) took the
// release of a press: the press still holding the mouse in that window is ended.
constexpr UINT kPaneEndLostPress = WM_USER + 2002;

// GetKeyState returns a short whose top bit means the key is down, hence the test for a negative
// value.
bool PaneLeftButtonDown() { return GetKeyState(VK_LBUTTON) < 0; }

// A control of the pane's window (a button) that still holds the mouse with no button down lets
// it go, and with it its pressed look, as it does when anything else takes the mouse.
void EndLostPress(HWND paneWindow)
{
    HWND held = GetCapture();
    // Any button still down means the press is real and must go on.
    if (!held || PaneLeftButtonDown() || GetKeyState(VK_RBUTTON) < 0 || GetKeyState(VK_MBUTTON) < 0)
        return;
    HWND top = paneWindow;
    for (HWND up; (GetWindowLongA(top, GWL_STYLE) & WS_CHILD) && (up = GetParent(top));)
        top = up;
    // The capture may belong to another window of the thread. Only a holder within this pane's own
    // top-level window is cancelled.
    if (held != top && !IsChild(top, held))
        return;
    SendMessageA(held, WM_CANCELMODE, 0, 0);
}

void ReleaseHeldCapture()
{
    // The capture is released only when a pane recorded a press, so a capture taken by other means
    // survives. The held flag is cleared in both cases.
    if (g_buttonHeld && GetCapture())
        ReleaseCapture();
    g_buttonHeld = 0;
}

// The window on the screen that holds `hwnd`: a pane lent to a windoid still names its maker's
// window, so the window is found by its parents.
HWND RootWindow(HWND hwnd)
{
    while (hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
        hwnd = GetParent(hwnd);
    return hwnd;
}

} // namespace

// Returns a reference to the pointer itself, so a caller can replace or clear the shared buffer as
// well as use it.
K_Offscreen*& PaneBufferSlot() { return g_buffer; }
K_Offscreen* Pane::Buffer() { return g_buffer; }
Pane* Pane::BufferOwner() { return g_bufferOwner; }
Pane* GetHoverPane() { return g_hoverPane; }
void EndPaneHover()
{
    // The global is cleared before the call, so code reached from HoverEvent no longer finds this
    // pane hovered. The point (-1, -1) lies outside every visible rectangle, since those start at
    // (0, 0).
    Pane* left = g_hoverPane;
    g_hoverPane = nullptr;
    if (left)
        left->HoverEvent(-1, -1, 0);
}
Pane* GetFocusedPane() { return FocusedPane; }
void SetFocusedPane(Pane* pane) { FocusedPane = pane; }
int IsButtonHeld() { return g_buttonHeld; }
int IsPopUpActive() { return g_popUpActive; }
// The pop-up loop of Pane::PopUp sets and clears these.
void SetPopUpActive(int flag) { g_popUpActive = flag; }
void SetButtonHeld(int flag) { g_buttonHeld = flag; }

// Bit 1 of the flags gives a vertical bar, bit 2 a horizontal one, and bit 4 dims the pane when it
// is drawn inactive. Flags of 5, for example, make a dimming pane with a vertical bar only. No
// window exists until AttachToWindow.
Pane::Pane(int flags)
{
    kind_ = kPortPane;
    hRes_ = vRes_ = 72;
    layoutMargin_ = 16;
    controls_ = new ControlList();
    creationFlags_ = flags;
    if (flags & 1)
        vScrollBar_ = new ScrollBarControl(SB_VERT);
    if (flags & 2)
        hScrollBar_ = new ScrollBarControl(SB_HORZ);
    dimInactive_ = (flags & 4) ? 1 : 0;
    // A press still held in some pane ends here, so the new pane does not start with the button
    // taken as down.
    ReleaseHeldCapture();
}

// Clears each global that may still point at this pane, so that none is left dangling. The focus
// goes first, because Unfocus hands back the DC.
Pane::~Pane()
{
    if (window_ && attached_)
        window_->RemovePane(this);
    if (FocusedPane == this)
        Unfocus();
    if (FocusedPane == this)
        FocusedPane = nullptr;
    if (g_hoverPane == this)
        g_hoverPane = nullptr;
    ForgetInfoText();
    // Without this, a later pane allocated at the same address would pass for the owner and copy
    // out drawing that is not its own.
    if (g_bufferOwner == this)
        g_bufferOwner = nullptr;
    delete controls_;
    controls_ = nullptr;
    if (vScrollBar_)
        vScrollBar_->Destroy();
    if (hScrollBar_)
        hScrollBar_->Destroy();
    if (ownedGdiObject_)
        DeleteObject(ownedGdiObject_);
}

// Leaves the window while the object is still whole; by the time the base destructor runs, the
// parts of a derived pane are gone. The pane must come from new, and must not be touched after
// this call.
void Pane::Destroy()
{
    if (window_ && attached_)
        window_->RemovePane(this);
    delete this;
}

void Pane::GetBounds(RECT* out) const
{
    RECT r{};
    if (window_)
        window_->GetBounds(&r);
    POINT pos{GetHScrollValue(), GetVScrollValue()};
    // ComputeLayout trims the window's bounds in place. Its third argument tells the occasions
    // apart: 1 on attaching, 2 on relayout, 3 for this query. A scroll position it changes is
    // dropped here.
    const_cast<Pane*>(this)->ComputeLayout(&r, &pos, 3, 0);
    *out = r;
}

// Returns 0 when drawing may go on, also for a redirected pane, which uses no buffer, and -1 when
// no buffer could be made. Pair it with EndDraw, then copy the result with CopyFromOffscreen.
int Pane::BeginDraw()
{
    if (redirectPort_)
        return 0;
    RECT frame;
    GetBounds(&frame);
    // The buffer starts at (0, 0) whatever the pane's place in the window: a frame from (10, 20)
    // to (110, 70) gives a buffer of 100 by 50.
    RECT bounds{0, 0, frame.right - frame.left, frame.bottom - frame.top};
    if (g_buffer) {
        if (g_buffer->GetWidth() != bounds.right || g_buffer->GetHeight() != bounds.bottom)
            g_buffer->Resize(&bounds, 0);
    } else {
        g_buffer = new K_Offscreen();
        // A buffer that failed to initialise is dropped at once, so the next BeginDraw tries again
        // instead of drawing into it.
        if (g_buffer->Init(&bounds, -1, nullptr, 0, 0) != 0) {
            delete g_buffer;
            g_buffer = nullptr;
        }
    }
    if (!g_buffer)
        return -1;
    g_bufferOwner = this;
    g_buffer->BeginDraw();
    g_activeBuffer = g_buffer;
    g_buffer->SetVisibleRect(&visibleRect_);
    controls_->ForEachRefresh();
    return 0;
}

void Pane::EndDraw()
{
    if (redirectPort_)
        return;
    if (g_activeBuffer)
        g_activeBuffer->EndDraw();
    g_activeBuffer = nullptr;
}

void Pane::CopyFromOffscreen(const RECT* rect)
{
    if (redirectPort_ || !g_buffer || g_bufferOwner != this || !hwnd_)
        return;
    HDC source = g_buffer->AcquireDC(nullptr);
    // The DC Focus took, else a DC of the pane window for just this copy.
    HDC dc = FocusedPane == this && dc_ ? dc_ : ::GetDC(hwnd_);
    // Source and target use the same coordinates, because the buffer and the pane's client area
    // both start at (0, 0).
    BitBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, source,
        rect->left, rect->top, SRCCOPY);
    // A DC taken by Focus stays with the pane until Unfocus; only the one fetched for this copy is
    // given back here.
    if (dc != dc_)
        ::ReleaseDC(hwnd_, dc);
}

// Only one pane holds the drawing port, so the previous holder first gives its DC back. A pane
// without a window, or whose DC could not be had, still becomes the focused pane, and Unfocus
// copes with both. Calls do not nest: one Unfocus undoes any number of them.
void Pane::Focus()
{
    if (redirectPort_ || FocusedPane == this)
        return;
    if (FocusedPane)
        FocusedPane->Unfocus();
    FocusedPane = this;
    if (!hwnd_)
        return;
    // Proc sets painting_ during WM_PAINT. BeginPaint then clips the drawing to the update region
    // and marks that region as painted.
    dc_ = painting_ ? BeginPaint(hwnd_, &paint_) : GetScreenDC(hwnd_);
    if (!dc_)
        return;
    SetCurrentDC(dc_);
    SelectDrawingObjects();
}

// Does nothing for a pane that is not focused, so callers need not check first.
void Pane::Unfocus()
{
    if (FocusedPane != this)
        return;
    if (hwnd_ && dc_) {
        // The selected objects are put back before the DC is released, so no object of the pane
        // stays selected in it.
        RestoreDrawingObjects();
        // The DC goes back the way it came: a paint's through EndPaint.
        if (paint_.hdc && paint_.hdc == dc_) {
            EndPaint(hwnd_, &paint_);
            // Cleared so that a later screen DC with the same handle value is not taken for this
            // paint's and passed to EndPaint.
            paint_.hdc = nullptr;
        } else
            ReleaseScreenDC(hwnd_, dc_);
        dc_ = nullptr;
        SetCurrentDC(nullptr);
    }
    dc_ = nullptr;
    FocusedPane = nullptr;
}

// Puts pen, pattern, font and colours back to black on white with 16 bits per channel. It acts on
// the current DC and does nothing when there is none.
void Pane::ResetDrawingState()
{
    if (!GetCurrentDC())
        return;
    PortSetPattern(1);
    PortSetPenMode(7);
    PortSetTextMode(4);
    PortSetFont(0, 12, 0);
    PortSetForeColor(RGB16{0, 0, 0});
    PortSetBackColor(RGB16{0xFFFF, 0xFFFF, 0xFFFF});
}

void Pane::FocusEditControl(EditControl* edit)
{
    if (edit)
        edit->SelectText(0, -1);
}

void Pane::ShowInfoText(int, int, int, const char* text)
{
    FrameWindow* f = FrontDocumentWindow();
    if (f && f->GetHWND())
        f->SetInfoLineText(text ? text : "");
    // Only a pane with text on the line is remembered. Null or empty text blanks the line and
    // leaves no owner.
    g_infoTextPane = text && *text ? this : nullptr;
    infoArea_ = visibleRect_;
}

void Pane::ShowInfoText(int x, int y, int flags, const char* text, const RECT& area)
{
    // The plain version sets the help area to the whole visible rectangle, so the narrower area
    // has to be stored after it.
    ShowInfoText(x, y, flags, text);
    infoArea_ = area;
}

RECT Pane::HelpAreaAround(int x, int y) const
{
    IntRect r{visibleRect_.left, visibleRect_.top, visibleRect_.right, visibleRect_.bottom};
    ClipRectAroundPoint(&r, x, y);
    return RECT{r.left, r.top, r.right, r.bottom};
}

// A help text for a button that is gone would tell of something the window no longer has.
void Pane::ForgetInfoText()
{
    // If another pane has written to the line since, its text must stay.
    if (g_infoTextPane != this)
        return;
    g_infoTextPane = nullptr;
    if (FrameWindow* f = FrontDocumentWindow(); f && f->GetHWND())
        f->SetInfoLineText("");
}

void Pane::RefreshDepth()
{
    RECT r = frameRect_;
    depth_ = GetScreenDepthFor(&r);
}

// Refresh passes the kind of drawing and the two scroll values. By default only the controls are
// drawn, so a pane with content of its own overrides this.
void Pane::Draw(int, int, int) { DrawControls(); }
void Pane::DrawControls() { controls_->DrawAll(); }
// By default the rectangle is left as it came, so a plain pane fills its window's bounds. An
// override may change both the rectangle and the scroll position.
void Pane::ComputeLayout(RECT*, POINT*, int, int) {}
void Pane::MouseDown(int, int, int) {}
void Pane::MouseUp(int, int, int) {}
void Pane::MouseMoved(int, int, int) {}
int Pane::KeyDown(int, int) { return 0; }
int Pane::KeyUp(int, int) { return 0; }
int Pane::DoCommand(int32_t, int32_t) { return 0; }
// The default returns the stored rectangle. AdjustToWindow and AttachToWindow store the answer
// back, so an override is what changes the content size.
void Pane::GetContentRect(RECT* out) { *out = contentRect_; }

void Pane::TrackControls(int x, int y, int flags, int inside)
{
    if (inside)
        controls_->TrackAt(x, y, flags);
}

// Draws a 50 by 50 box centred on the point, with both diagonals. For (100, 60) it runs from (75,
// 35) to (125, 85).
void Pane::DrawDragFeedback(int x, int y)
{
    RECT r{x - 25, y - 25, x + 25, y + 25};
    PortFrameRect(&r);
    PortMoveTo(r.left, r.top);
    PortLineTo(r.right, r.bottom);
    PortMoveTo(r.right, r.top);
    PortLineTo(r.left, r.bottom);
}

void Pane::AddControl(Control* control) { controls_->Add(control); }
void Pane::RemoveControl(Control* control) { controls_->Remove(control); }
int Pane::ControlNotify(HWND controlWindow, int code)
{
    return controls_->Notify(controlWindow, code);
}
Control* Pane::FindControlWithStyle(int32_t bits) { return controls_->FindWithStyle(bits); }

void Pane::Activate()
{
    active_ = 1;
    RefreshDepth();
    // Nothing is drawn between these two calls. Their effect is that whichever pane held the
    // drawing port gives its DC back.
    Focus();
    Unfocus();
    if (vScrollBar_)
        vScrollBar_->SetBarEnabled(1);
    if (hScrollBar_)
        hScrollBar_->SetBarEnabled(1);
    if (hwnd_)
        EnableWindow(hwnd_, TRUE);
}

void Pane::Deactivate()
{
    active_ = 0;
    RefreshDepth();
    if (vScrollBar_)
        vScrollBar_->SetBarEnabled(0);
    if (hScrollBar_)
        hScrollBar_->SetBarEnabled(0);
    // A disabled window gets no mouse or key input from the system, so an inactive pane does not
    // react until Activate enables it again.
    if (hwnd_)
        EnableWindow(hwnd_, FALSE);
}

void Pane::AdjustToWindow()
{
    if (!attached_)
        return;
    // The content size must be fresh before Relayout, which works out the scroll limits from it.
    GetContentRect(&contentRect_);
    Relayout(0);
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void Pane::SetLayoutMargin(int margin)
{
    // A pane not yet in a window only stores the margin.
    layoutMargin_ = margin;
    if (window_)
        AdjustToWindow();
}

// Scroll-bar access: nothing without that bar or while detached.
int Pane::GetVScrollValue() const { return vScrollBar_ && attached_ ? vScrollBar_->GetValue() : 0; }
int Pane::GetHScrollValue() const { return hScrollBar_ && attached_ ? hScrollBar_->GetValue() : 0; }
void Pane::SetVScrollValue(int v)
{
    if (vScrollBar_ && attached_)
        vScrollBar_->SetValue(v);
}
void Pane::SetHScrollValue(int v)
{
    if (hScrollBar_ && attached_)
        hScrollBar_->SetValue(v);
}
void Pane::GetVScrollRange(int* min, int* max) const
{
    *min = *max = 0;
    if (vScrollBar_ && attached_)
        vScrollBar_->GetRange(min, max);
}
void Pane::GetHScrollRange(int* min, int* max) const
{
    *min = *max = 0;
    if (hScrollBar_ && attached_)
        hScrollBar_->GetRange(min, max);
}
void Pane::SetVScrollRange(int min, int max)
{
    if (vScrollBar_ && attached_)
        vScrollBar_->SetRange(min, max);
}
void Pane::SetHScrollRange(int min, int max)
{
    if (hScrollBar_ && attached_)
        hScrollBar_->SetRange(min, max);
}
void Pane::SetVScrollUnit(int u)
{
    if (vScrollBar_ && attached_)
        vScrollBar_->SetUnit(u);
}
void Pane::SetHScrollUnit(int u)
{
    if (hScrollBar_ && attached_)
        hScrollBar_->SetUnit(u);
}
void Pane::SetVScrollPage(int p)
{
    if (vScrollBar_ && attached_)
        vScrollBar_->SetPage(p);
}
void Pane::SetHScrollPage(int p)
{
    if (hScrollBar_ && attached_)
        hScrollBar_->SetPage(p);
}
void Pane::SetVScrollLine(int l)
{
    if (vScrollBar_ && attached_)
        vScrollBar_->SetLine(l);
}
void Pane::SetHScrollLine(int l)
{
    if (hScrollBar_ && attached_)
        hScrollBar_->SetLine(l);
}

// The furthest scroll value puts the end of the content at the end of the view. Content from 0 to
// 500 in a view of 200 gives a limit of 300. Content of 150 would give -50, which is raised to the
// minimum, so nothing can scroll.
void Pane::ComputeScrollLimits()
{
    int w = visibleRect_.right - visibleRect_.left, h = visibleRect_.bottom - visibleRect_.top;
    hScrollMin_ = contentRect_.left;
    vScrollMin_ = contentRect_.top;
    hScrollMax_ = std::max(hScrollMin_, (int)contentRect_.right - w);
    vScrollMax_ = std::max(vScrollMin_, (int)contentRect_.bottom - h);
}

// Carries the limits from ComputeScrollLimits over to the bars and pulls the values inside them,
// so call that one first.
void Pane::UpdateScrollBars(int redraw)
{
    if (attached_) {
        if (vScrollBar_) {
            vScrollBar_->SetBarEnabled(1);
            // The value is read before the range is set, because setting a range may move the
            // value. With 300 read and a new range of 0 to 120, the bar ends at 120.
            int v = GetVScrollValue();
            vScrollBar_->SetRange(vScrollMin_, vScrollMax_);
            int c = std::clamp(v, vScrollMin_, vScrollMax_);
            if (c != GetVScrollValue())
                vScrollBar_->SetValue(c);
            VScrollAttached();
        }
        if (hScrollBar_) {
            hScrollBar_->SetBarEnabled(1);
            int v = GetHScrollValue();
            hScrollBar_->SetRange(hScrollMin_, hScrollMax_);
            int c = std::clamp(v, hScrollMin_, hScrollMax_);
            if (c != GetHScrollValue())
                hScrollBar_->SetValue(c);
            HScrollAttached();
        }
    }
    RefreshDepth();
    LayoutChanged();
    if (redraw)
        Refresh(active_ ? kDrawActive : kDrawInactive);
}

// Moves the content by the given distance, so a positive dy lowers the scroll value: from 40, a dy
// of -30 leads to 70. Returns 0 after scrolling, or bit 1 when the vertical and bit 2 when the
// horizontal move is impossible.
int Pane::ScrollBy(int dx, int dy)
{
    ComputeScrollLimits();
    UpdateScrollBars(0);
    int h = GetHScrollValue(), v = GetVScrollValue();
    int nh = hScrollBar_ ? std::clamp(h - dx, hScrollMin_, hScrollMax_) : h;
    int nv = vScrollBar_ ? std::clamp(v - dy, vScrollMin_, vScrollMax_) : v;
    int result = 0;
    if (dy != 0 && nv == v)
        result |= 1;
    if (dx != 0 && nh == h)
        result |= 2;
    // One blocked direction stops the whole move: with dx possible and dy blocked, neither bar
    // changes and nothing is redrawn.
    if (result)
        return result;
    if (nh != h)
        SetHScrollValue(nh);
    if (nv != v)
        SetVScrollValue(nv);
    Refresh(kDrawScrolled);
    return 0;
}

// Clamps to the ranges held by the bars. For a missing bar the range reads as 0 to 0 and setting
// the value does nothing. A kind of 0 means an ordinary scrolled redraw.
void Pane::ScrollTo(int h, int v, int kind)
{
    int min, max;
    GetHScrollRange(&min, &max);
    // std::clamp needs its lower bound not above the upper one, so an inverted range is flattened
    // to its minimum.
    SetHScrollValue(std::clamp(h, min, std::max(min, max)));
    GetVScrollRange(&min, &max);
    SetVScrollValue(std::clamp(v, min, std::max(min, max)));
    Refresh(kind ? kind : kDrawScrolled);
}

// Drags the content with the pointer, reading the cursor directly in a loop instead of waiting for
// messages. The ranges are read once, before the loop.
void Pane::TrackScrollDrag(int, int)
{
    int hMin, hMax, vMin, vMax;
    GetHScrollRange(&hMin, &hMax);
    GetVScrollRange(&vMin, &vMax);
    POINT last;
    GetCursorPos(&last);
    if (hwnd_)
        ScreenToClient(hwnd_, &last);
    while (IsInterruptPending()) {
        ResetDrawingState();
        POINT p;
        GetCursorPos(&p);
        if (hwnd_)
            ScreenToClient(hwnd_, &p);
        // Outside the pane the last point is kept, so coming back scrolls by the whole gap:
        // leaving at y 90 and returning at y 50 adds 40.
        if ((p.x == last.x && p.y == last.y) || !PtInRect(&visibleRect_, p))
            continue;
        SetVScrollValue(std::clamp(GetVScrollValue() + (int)(last.y - p.y), vMin, vMax));
        SetHScrollValue(std::clamp(GetHScrollValue() + (int)(last.x - p.x), hMin, hMax));
        last = p;
        // Focus returns at once if the pane still holds the port. The DC is kept from step to step
        // and given back after the loop.
        Focus();
        Draw(kDrawScrolled, GetHScrollValue(), GetVScrollValue());
    }
    Unfocus();
}

// Draws at once, within one Focus and Unfocus pair, instead of waiting for a paint message. A pane
// that is detached, minimised or hidden draws nothing.
void Pane::Refresh(int kind)
{
    if (!hwnd_ || !window_ || window_->IsMinimised() || !window_->IsVisible())
        return;
    int h = GetHScrollValue(), v = GetVScrollValue();
    Focus();
    Draw(kind, h, v);
    // Dimming paints a pattern over the finished drawing, so it comes after Draw. The pattern and
    // pen mode then return to the values ResetDrawingState uses.
    if (dimInactive_ && IsInactiveDrawKind(kind) && GetCurrentDC()) {
        PortSetPenMode(2);
        PortSetPattern(3);
        RECT r = visibleRect_;
        PortPaintRect(&r);
        PortSetPattern(1);
        PortSetPenMode(7);
    }
    Unfocus();
}

void Pane::Invalidate()
{
    // The DC is given back first, so that the coming paint can take its own through BeginPaint;
    // Focus would otherwise return early.
    if (FocusedPane == this)
        Unfocus();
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

// Lays the pane out first, because the child window is created from that rectangle, then creates
// the window and attaches the bars. A start position chosen by ComputeLayout is kept in pos until
// the bars can take it.
void Pane::AttachToWindow(Window* window)
{
    window_ = window;
    ResetDrawingState();
    RECT r;
    window->GetBounds(&r);
    POINT pos{0, 0};
    ComputeLayout(&r, &pos, 1, 0);
    frameRect_ = layoutRect_ = r;
    visibleRect_ = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    centreX_ = visibleRect_.right / 2;
    centreY_ = visibleRect_.bottom / 2;
    GetContentRect(&contentRect_);
    ComputeScrollLimits();
    g_creatingPane = this;
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (vScrollBar_)
        style |= WS_VSCROLL;
    if (hScrollBar_)
        style |= WS_HSCROLL;
    hwnd_ = CreateWindowExA(0, "Kelbor:PaneProc", "", style, r.left, r.top, r.right - r.left,
        r.bottom - r.top, window->GetHWND(), nullptr, AppInstance(), nullptr);
    g_creatingPane = nullptr;
    Focus();
    RefreshDepth();
    LayoutChanged();
    // Set only once the window exists, so messages sent during creation find the pane unattached.
    // It has to come before the bars are set up, since the scroll accessors ignore a detached
    // pane.
    attached_ = 1;
    if (vScrollBar_) {
        vScrollBar_->Attach(this);
        vScrollBar_->SetRange(vScrollMin_, vScrollMax_);
        if (pos.y)
            vScrollBar_->SetValue(pos.y);
        vScrollBar_->SetBarEnabled(1);
        VScrollAttached();
    }
    if (hScrollBar_) {
        hScrollBar_->Attach(this);
        hScrollBar_->SetRange(hScrollMin_, hScrollMax_);
        if (pos.x)
            hScrollBar_->SetValue(pos.x);
        hScrollBar_->SetBarEnabled(1);
        HScrollAttached();
    }
    Unfocus();
    // Controls come last, when the pane already has its window and layout.
    controls_->SetOwner(this);
}

// Clearing attached_ first stops hover events and scroll access while the parts are taken down.
void Pane::DetachFromWindow()
{
    attached_ = 0;
    ResetDrawingState();
    Focus();
    if (vScrollBar_)
        vScrollBar_->Detach();
    if (hScrollBar_)
        hScrollBar_->Detach();
    Unfocus();
    // Controls let go before DestroyWindow, which destroys the child windows along with the
    // pane's.
    controls_->DetachAll();
    if (hwnd_) {
        // With the slot cleared, messages sent during destruction find no pane. WM_DESTROY then
        // cannot recognise the hovered pane either, so that is cleared below.
        SetWindowLongPtrA(hwnd_, 0, 0);
        ValidateRect(hwnd_, nullptr);
        DestroyWindow(hwnd_);
    }
    if (g_hoverPane == this)
        g_hoverPane = nullptr;
    ForgetInfoText();
    hwnd_ = nullptr;
    window_ = nullptr;
}

// Recomputes the pane's place after a change of window or content. The order matters: the visible
// rectangle gives the scroll limits, and those give the bars their ranges.
void Pane::Relayout(int flag)
{
    if (!window_)
        return;
    RECT r;
    window_->GetBounds(&r);
    POINT pos{GetHScrollValue(), GetVScrollValue()};
    POINT before = pos;
    ComputeLayout(&r, &pos, 2, flag);
    // Only a position that ComputeLayout changed is written back, so an untouched bar is not set
    // again.
    if (pos.x != before.x)
        SetHScrollValue(pos.x);
    if (pos.y != before.y)
        SetVScrollValue(pos.y);
    frameRect_ = layoutRect_ = r;
    visibleRect_ = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    centreX_ = visibleRect_.right / 2;
    centreY_ = visibleRect_.bottom / 2;
    ComputeScrollLimits();
    LayoutChanged();
    UpdateScrollBars(0);
    if (hwnd_) {
        MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        // A move that keeps the size may only shift the old pixels, so the whole pane is marked
        // for repainting.
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

// Controls get the press first. Returns 2 when one took it and 1 when it went to the pane itself;
// the press point is stored in both cases.
int Pane::MouseDownEvent(int x, int y, int flags)
{
    ResetDrawingState();
    Focus();
    lastDownX_ = x;
    lastDownY_ = y;
    if (controls_->MouseDown(x, y, flags)) {
        Unfocus();
        return 2;
    }
    MouseDown(x, y, flags);
    Unfocus();
    return 1;
}

void Pane::MouseUpEvent(int x, int y, int flags)
{
    // HoverEvent ends by giving up the port, so the port has to be taken again for MouseUp.
    HoverEvent(x, y, flags);
    Focus();
    MouseUp(x, y, flags);
    Unfocus();
}

// Also serves to tell a pane that the pointer has left, by a point outside it. TrackControls is
// called then too, with inside as 0, so that an override can react.
void Pane::HoverEvent(int x, int y, int flags)
{
    if (!attached_)
        return;
    POINT p{x, y};
    Focus();
    TrackControls(x, y, flags, PtInRect(&visibleRect_, p));
    // During a press the controls still follow the pointer, but the info line is blanked and
    // MouseMoved is not called.
    if (PointerEvent(flags).held()) {
        if (FrameWindow* f = FrontDocumentWindow())
            if (f->GetHWND())
                f->SetInfoLineText("");
    } else {
        MouseMoved(x, y, flags);
    }
    Unfocus();
}

// Looks without removing anything: mouse messages for any window of the thread, repeats for this
// window only.
static bool QueueHasMouseOrRepeat(HWND hwnd)
{
    MSG m;
    return PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)
        || PeekMessageA(&m, hwnd, kHoverRepeatMessage, kHoverRepeatMessage, PM_NOREMOVE);
}

// The pane is kept in the window's extra bytes at offset 0. It is null before WM_CREATE and after
// DetachFromWindow, so the handlers that need it test for null.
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
        RECT u;
        // The update region is examined before Refresh, because BeginPaint empties it.
        bool region = GetUpdateRect(hwnd, &u, FALSE) && !IsRectEmpty(&u);
        pane->painting_ = 1;
        pane->Refresh(region ? kDrawUpdateRegion : kDrawWhole);
        pane->painting_ = 0;
        // A pane that drew nothing (hidden, minimised) still owes the system its paint.
        ValidateRect(hwnd, nullptr);
        return 0;
    }
    case WM_ERASEBKGND:
        // An attached pane gets the default erase; before that the background is left alone.
        if (pane && pane->attached_)
            break;
        return 0;
    case WM_WINDOWPOSCHANGING:
        // Until the pane is attached, a request to hide its window is struck out of the change.
        if (pane && !pane->attached_) {
            ((WINDOWPOS*)lParam)->flags &= ~(UINT)SWP_HIDEWINDOW;
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (pane)
            pane->KeyDown((int)wParam, GetModifierKeys());
        return 0;
    case WM_SYSCHAR:
        // Alt and a letter are the window's to place: a windoid hands them to its frame's menus.
        if (pane && pane->GetWindow() && pane->GetWindow()->GetHWND())
            return SendMessageA(pane->GetWindow()->GetHWND(), msg, wParam, lParam);
        break;
    case WM_NCHITTEST: {
        LRESULT hit = DefWindowProcA(hwnd, msg, wParam, lParam);
        // Hit tests come ahead of mouse moves, so the old pane loses its hover at once. A hit on a
        // scroll bar or border does not count.
        if (hit == HTCLIENT && g_hoverPane && g_hoverPane != pane) {
            Pane* left = g_hoverPane;
            g_hoverPane = nullptr;
            left->HoverEvent(-32000, -32000, 0);
        }
        return hit;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
        if (!pane)
            return 0;
        ScrollBarControl* bar = msg == WM_VSCROLL ? pane->vScrollBar_ : pane->hScrollBar_;
        // The high word carries the thumb position as a signed 16-bit number, so 0xFFF6 reads as
        // -10.
        if (bar)
            bar->Track(LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    }
    case WM_COMMAND: {
        if (!pane)
            return 0;
        int code = HIWORD(wParam);
        // A list's choice made with the keys while it is closed comes as CBN_SELCHANGE alone.
        if (code == BN_CLICKED || code == EN_KILLFOCUS || code == CBN_SELENDOK
            || code == CBN_SELCHANGE) {
            // The owner is looked up first: what a control sets off may close the window.
            HWND owner = RootWindow(hwnd);
            // A field losing the focus to a pressed button may raise an alert, which takes the
            // release: the button would hold the mouse, drawn pressed, once the alert closes.
            const bool pressing = PaneLeftButtonDown();
            // The handler may destroy the pane or its window, so nothing below uses the pane and
            // both windows are tested with IsWindow first.
            pane->ControlNotify((HWND)lParam, code);
            if (pressing && !PaneLeftButtonDown() && IsWindow(hwnd))
                PostMessageA(hwnd, kPaneEndLostPress, 0, 0);
            // Posted, not sent, so the owner handles it after the notification has fully returned.
            if (owner && IsWindow(owner))
                PostMessageA(owner, kWindoidHandBack, 0, 0);
        }
        return 0;
    }
    case kPaneEndLostPress:
        EndLostPress(hwnd);
        return 0;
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
            flags |= kMouseDoubleClick;
        else
            flags |= msg == WM_LBUTTONDOWN ? kMouseLeftDown
                : msg == WM_RBUTTONDOWN    ? kMouseRightDown
                                           : kMouseMiddleDown;
        if (!g_popUpActive)
            SetCapture(hwnd);
        g_buttonHeld = 1;
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // A press in one of these windoids gives the keyboard focus back to the document frame
        // before the pane sees the press.
        if (pane->windoidKind_ >= 1 && pane->windoidKind_ <= 8) {
            if (FrameWindow* f = FrontDocumentWindow())
                if (f->GetHWND())
                    SetFocus(f->GetHWND());
        }
        POINT p{x, y};
        // A press outside such a pop-up closes it. The pane gets no MouseDown, and the capture
        // just taken is released.
        if ((pane->popUpFlags_ & 0x40) && !PtInRect(&pane->frameRect_, p)) {
            ReleaseCapture();
            g_buttonHeld = 0;
            g_popUpActive = 0;
            PostFrameCommand(kCommandEndModal);
            return 0;
        }
        // The middle button stands in for Shift and the right one for Control.
        if (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONDBLCLK)
            flags |= kModifierShift;
        else if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK)
            flags |= kModifierControl;
        pane->MouseDownEvent(x, y, flags);
        // Starts the held-button repeat, which then keeps itself going. Only the window handle is
        // used here, since the press may have destroyed the pane.
        PostMessageA(hwnd, kHoverRepeatMessage, wParam, lParam);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        if (!pane)
            return 0;
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        // Without a pop-up, a release counts only if a pane saw the press; one whose press began
        // elsewhere is ignored.
        if (g_buttonHeld && !g_popUpActive) {
            pane->MouseUpEvent(x, y, (int)wParam);
            g_buttonHeld = 0;
            ReleaseCapture();
            // A press that put another window in front (the walk view opening the surface
            // editor) leaves no help or label of the window now behind, and no repeat that
            // would bring them back.
            Window* w = pane->GetWindow();
            // Windoids and windows without an owner do not count as left behind.
            const bool leftBehind
                = w && !w->IsWindoid() && w->Owner() && GetActiveWindowObject(w->Owner()) != w;
            if (leftBehind)
                w->LeaveHover();
            if (pane->popUpFlags_ & 0x10)
                PostFrameCommand(kCommandEndModal);
            if (!leftBehind)
                PostMessageA(hwnd, kHoverRepeatMessage, wParam, lParam);
            // A click in the Tools windoid leaves the keys with the frame, as its fields do.
            if (FrameWindow* f = FrontDocumentWindow()) {
                Window* tools = f->GetToolWindoid();
                if (tools && tools->GetHWND() && tools->GetHWND() == RootWindow(hwnd))
                    PostMessageA(tools->GetHWND(), kWindoidHandBack, 0, 0);
            }
        } else if (g_popUpActive) {
            pane->MouseUpEvent(x, y, (int)wParam);
            g_buttonHeld = 0;
            POINT p{x, y};
            // In a pop-up, a release inside the frame completes the choice and closes it; one
            // outside leaves it open.
            if ((pane->popUpFlags_ & 0x40) && PtInRect(&pane->frameRect_, p)) {
                ReleaseCapture();
                g_popUpActive = 0;
                PostFrameCommand(kCommandEndModal);
            }
        }
        return 0;
    }
    case WM_MOUSEMOVE:
    case kHoverRepeatMessage: {
        if (!pane)
            return 0;
        // The lowest bit tells of a press begun in a pane, with any button, not of the left
        // button's state. A right drag with a wParam of 2 gives 3, while a left button pressed
        // elsewhere gives 0.
        int flags = ((int)wParam & ~1) | g_buttonHeld;
        if (g_hoverPane && g_hoverPane != pane)
            g_hoverPane->HoverEvent(-32000, -32000, flags);
        if (wParam & MK_MBUTTON)
            flags |= kModifierShift;
        else if (wParam & MK_RBUTTON)
            flags |= kModifierControl;
        MSG paint;
        // Paint messages come only when the queue is otherwise empty, and the repeats would keep
        // it from being so. The loop ends only if each window validates itself when painted, as
        // panes do even when they drew nothing.
        while (PeekMessageA(&paint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessageA(&paint);
        pane->HoverEvent(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), flags);
        // Each repeat posts the next while a button or modifier is held or the pane asks for it. A
        // waiting mouse message or repeat suppresses this, so repeats do not pile up.
        if (((flags & (kModifierShift | kModifierControl)) || g_buttonHeld || pane->WantsRepeat())
            && !QueueHasMouseOrRepeat(hwnd)) {
            WPARAM w = wParam;
            MSG key;
            // A repeat carries the old wParam, so a Shift or Control key message still waiting in
            // the queue is worked into it. The key message itself stays there for its own handler.
            if (PeekMessageA(&key, nullptr, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE)) {
                if (key.wParam == VK_SHIFT)
                    w = key.message == WM_KEYDOWN ? (w | kModifierShift)
                                                  : (w & ~(WPARAM)kModifierShift);
                else if (key.wParam == VK_CONTROL)
                    w = key.message == WM_KEYDOWN ? (w | kModifierControl)
                                                  : (w & ~(WPARAM)kModifierControl);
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
