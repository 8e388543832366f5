// What every pane offers beyond drawing in its own window: showing itself as a temporary pop-up,
// dragging an item onto another pane, and drawing itself into another port (print, picture).
#include "framework/Framework.h"

#include "platform/K_Offscreen.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstring>

K_Offscreen*& PaneBufferSlot();

// ---------------------------------------------------------------------------------------------
// Pop-ups

void Pane::PopUp(const PopUpPlacement* placement)
{
    const RECT savedFrame = frameRect_, savedLayout = layoutRect_, savedVisible = visibleRect_;
    const int savedCX = centreX_, savedCY = centreY_;
    PopUpPlacement at = placement ? *placement : PopUpPlacement{};
    POINT p{at.x, at.y};
    Pane* previous = GetFocusedPane();
    if (previous && previous != this) {
        if (previous->GetHWND()) {
            SendMessageA(previous->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
            ClientToScreen(previous->GetHWND(), &p);
        }
        previous->Unfocus();
    }
    K_Offscreen*& buffer = PaneBufferSlot();
    if (!buffer) {
        RECT small{0, 0, 32, 32};
        buffer = new K_Offscreen();
        if (buffer->Init(&small, -1, nullptr, 0, 0) != 0) {
            delete buffer;
            buffer = nullptr;
            MessageBeep(1);
            popUpFlags_ = 0;
            return;
        }
    }
    popUpFlags_ = 0x40;
    RECT work;
    GetScreenWorkRect(&work);
    RECT r = work;
    RefreshDepth();
    POINT pos{0, 0};
    ComputeLayout(&r, &pos, 4, 0);
    const int m = at.margin, extra = at.margin ? 1 : 0;
    r = RECT{r.left - m, r.top - m, r.right + m + extra, r.bottom + m + extra};
    OffsetRect(&r, p.x, p.y);
    if (at.beside)
        PlaceRectNear(&r, &work, at.beside);
    else
        ConstrainRect(&r, &work);

    auto* window = new Window();
    window->Create(&r, "Pop Up", 0, 0, 32000, 32000, 0, 0, kWindowPopUp, 2);
    window->AddPane(this);
    window->Show();
    Refresh(kDrawWhole);
    if (hwnd_)
        SetCapture(hwnd_);
    SetPopUpActive(1);
    SetButtonHeld(1);
    RunMessageLoop(1);
    SetPopUpActive(0);
    SetButtonHeld(0);
    if (GetCapture() && GetCapture() == hwnd_)
        ReleaseCapture();
    window->RemovePane(this);
    window->Close();
    // The press that opened the pop-up activated the palette's windoid, and its release went to
    // the pop-up: the windoid hands the activation back as after any click on it.
    if (HWND active = GetActiveWindow(); active && active != GetFrameHWND()) {
        char cls[32] = {};
        GetClassNameA(active, cls, sizeof cls);
        if (std::strcmp(cls, "Kelbor:WindoidProc") == 0)
            PostMessageA(active, kWindoidHandBack, 0, 0);
    }
    if (previous && previous != this)
        previous->Focus();
    frameRect_ = savedFrame;
    layoutRect_ = savedLayout;
    visibleRect_ = savedVisible;
    centreX_ = savedCX;
    centreY_ = savedCY;
    popUpFlags_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

namespace {

// The pane under a screen point, when it is one of this thread's panes; else null.
Pane* PaneUnderPoint(POINT screen, int* foreign)
{
    *foreign = 0;
    HWND w = WindowFromPoint(screen);
    if (!w)
        return nullptr;
    if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) {
        *foreign = 1;
        return nullptr;
    }
    for (;;) {
        POINT local = screen;
        ScreenToClient(w, &local);
        HWND child = ChildWindowFromPoint(w, local);
        if (!child || child == w)
            break;
        w = child;
    }
    char cls[33] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::strcmp(cls, "Kelbor:PaneProc") != 0)
        return nullptr;
    return (Pane*)GetWindowLongPtrA(w, 0);
}

// The drag's feedback is drawn by the source on the screen DC in xor.
void DrawFeedbackAt(Pane* source, POINT screen) { source->DrawDragFeedback(screen.x, screen.y); }

// The screen itself as the current port while it stands: a 2-pixel black pen, a white brush
// (not used for filling), xor drawing.
class ScreenFeedbackPort {
public:
    ScreenFeedbackPort()
    {
        dc_ = GetScreenDC(nullptr);
        if (!dc_)
            return;
        pen_ = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
        brush_ = CreateSolidBrush(RGB(255, 255, 255));
        oldPen_ = SelectObject(dc_, pen_);
        oldBrush_ = SelectObject(dc_, GetStockObject(NULL_BRUSH));
        previous_ = GetCurrentDC();
        SetCurrentDC(dc_);
    }
    ~ScreenFeedbackPort() { Close(); }
    ScreenFeedbackPort(const ScreenFeedbackPort&) = delete;
    ScreenFeedbackPort& operator=(const ScreenFeedbackPort&) = delete;
    bool IsOpen() const { return dc_ != nullptr; }
    void Close()
    {
        if (!dc_)
            return;
        PortPenNormal();
        SetCurrentDC(previous_);
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        DeleteObject(pen_);
        DeleteObject(brush_);
        ReleaseScreenDC(nullptr, dc_);
        dc_ = nullptr;
    }

private:
    HDC dc_ = nullptr;
    HDC previous_ = nullptr;
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
    HGDIOBJ oldPen_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr;
};

} // namespace

void Pane::DrawDragFeedbackOnScreen(POINT screen)
{
    ScreenFeedbackPort port;
    if (!port.IsOpen())
        return;
    PortSetXorPen(1);
    DrawFeedbackAt(this, screen);
}

void Pane::DragItem(void* item, int flags)
{
    EndDraw();
    if (GetFocusedPane() == this)
        Unfocus();
    ScreenFeedbackPort port;
    if (!port.IsOpen())
        return;
    POINT at{0, 0};
    MSG msg;
    if (PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)) {
        at = POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        if (msg.hwnd)
            ClientToScreen(msg.hwnd, &at);
    }
    PortSetXorPen(1);
    DrawFeedbackAt(this, at);
    Pane* target = nullptr;
    POINT last = at;
    // The mouse's messages in their order, until the button is released.
    while (GetMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_LBUTTONUP) > 0) {
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        if (msg.hwnd)
            ClientToScreen(msg.hwnd, &p);
        if (msg.message == WM_LBUTTONUP) {
            at = p;
            break;
        }
        if (msg.message != WM_MOUSEMOVE)
            continue;
        // The feedback is off the screen while the panes under it hear of the drag: one that
        // draws itself again (its drop marks) would wipe it, and the xor meant to erase it
        // would then draw it back for good.
        DrawFeedbackAt(this, last);
        int foreign = 0;
        Pane* over = PaneUnderPoint(p, &foreign);
        Pane* hovered = target;
        target = nullptr;
        if (over == this && windoidKind_ != 2) {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        } else if (over && over->AcceptsDrop(this)) {
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            target = over;
        } else {
            SetCursorKind(kCursorNoDrop);
        }
        if (hovered && hovered != target)
            hovered->DragLeave();
        if (target) {
            POINT local = p;
            ScreenToClient(target->GetHWND(), &local);
            target->DragOver(local.x, local.y, item);
        }
        DrawFeedbackAt(this, p);
        last = p;
    }
    // The release was the drag's: the button is no longer held for the pane.
    if (GetCapture() && GetCapture() == hwnd_)
        ReleaseCapture();
    SetButtonHeld(0);
    DrawFeedbackAt(this, last);
    Pane* hovered = target;
    port.Close();
    // The release point decides the target.
    int foreign = 0;
    Pane* over = PaneUnderPoint(at, &foreign);
    target = nullptr;
    if (over == this ? windoidKind_ == 2 : (over && over->AcceptsDrop(this)))
        target = over;
    if (hovered && hovered != target)
        hovered->DragLeave();
    if (target) {
        POINT local = at;
        ScreenToClient(target->GetHWND(), &local);
        target->Focus();
        target->Drop(local.x, local.y, this, flags);
        target->Unfocus();
    }
    Focus();
}

// ---------------------------------------------------------------------------------------------
// Drawing into another port

void Pane::DrawForPort(Port* port)
{
    const int kind = port->GetKind();
    const int drawKind = kind == kPortPrintJob ? 10 : kind == kPortPicture ? 11 : kind;
    Draw(drawKind, GetHScrollValue(), GetVScrollValue());
}

bool Pane::DrawFittedOnPage(Port* port)
{
    HDC printer = port->AcquireDC(nullptr);
    const int w = visibleRect_.right - visibleRect_.left,
              h = visibleRect_.bottom - visibleRect_.top;
    const int pageW = printRect_.right - printRect_.left,
              pageH = printRect_.bottom - printRect_.top;
    if (!printer || w <= 0 || h <= 0 || pageW <= 0 || pageH <= 0)
        return false;
    // The view drawn as the screen shows it, then scaled with its proportions kept.
    RECT bounds{0, 0, visibleRect_.right, visibleRect_.bottom};
    const RGB16 white{0xFFFF, 0xFFFF, 0xFFFF};
    auto* view = new K_Offscreen();
    if (view->Init(&bounds, 32, &white, 0, 1) != 0) {
        view->Dispose();
        return false;
    }
    K_Offscreen* const savedPort = CurrentPort;
    const HDC savedDC = GetCurrentDC();
    redirectPort_ = view;
    view->BeginDraw();
    Draw(kDrawPrint, GetHScrollValue(), GetVScrollValue());
    view->EndDraw();
    redirectPort_ = port;
    SetCurrentPort(savedPort);
    SetCurrentDC(savedDC);

    const double scale = std::min(double(pageW) / w, double(pageH) / h);
    const int outW = std::max(1, int(w * scale + 0.5)), outH = std::max(1, int(h * scale + 0.5));
    const int x = printRect_.left + (pageW - outW) / 2, y = printRect_.top;
    const int savedMode
        = SetStretchBltMode(printer, PrintsAsLineArt() && scale < 1 ? BLACKONWHITE : COLORONCOLOR);
    StretchBlt(printer, x, y, outW, outH, view->AcquireDC(nullptr), visibleRect_.left,
        visibleRect_.top, w, h, SRCCOPY);
    SetStretchBltMode(printer, savedMode);
    view->Dispose();
    return true;
}

int Pane::DrawIntoPort(Port* port)
{
    if (!port)
        return -1;
    if (GetFocusedPane() && GetFocusedPane() != this)
        GetFocusedPane()->Unfocus();
    SetFocusedPane(this);
    int r = port->Open();
    if (r != 0) {
        SetFocusedPane(nullptr);
        return r;
    }
    redirectPort_ = port;
    const RECT savedFrame = frameRect_, savedLayout = layoutRect_, savedVisible = visibleRect_,
               savedContent = contentRect_;
    const int savedLimits[4] = {hScrollMin_, vScrollMin_, hScrollMax_, vScrollMax_};
    const int savedH = GetHScrollValue(), savedV = GetVScrollValue();
    const int savedDepth = depth_, savedCX = centreX_, savedCY = centreY_;

    bool fitToPage = false;
    if (port->GetKind() == kPortPrintJob) {
        HDC screen = hwnd_ ? ::GetDC(hwnd_) : nullptr;
        HDC printer = port->AcquireDC(nullptr);
        const int screenX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 72;
        const int screenY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 72;
        int dpiX = screenX, dpiY = screenY, offX = 0, offY = 0, pageW = 0, pageH = 0;
        if (printer) {
            dpiX = GetDeviceCaps(printer, LOGPIXELSX);
            dpiY = GetDeviceCaps(printer, LOGPIXELSY);
            // The printers here have no unprintable edge: the page is the printable area.
            pageW = GetDeviceCaps(printer, HORZRES);
            pageH = GetDeviceCaps(printer, VERTRES);
        }
        if (screen)
            ::ReleaseDC(hwnd_, screen);
        float left = 0, top = 0, right = 0, bottom = 0;
        int mode = 1;
        if (Preferences* prefs = GetPreferences()) {
            if (PreferenceGroup11* page = prefs->PageLayout()) {
                const float scale = page->unit == 2 ? 0.03937f : 1.0f;
                right = page->margins[0] * scale;
                left = page->margins[1] * scale;
                top = page->margins[2] * scale;
                bottom = page->margins[3] * scale;
                mode = page->fit;
            }
        }
        if (mode == 3 || mode == 4) {
            printRect_ = RECT{0, 0, 0, 0};
        } else {
            printRect_ = RECT{(LONG)(left * dpiX) - offX, (LONG)(top * dpiY) - offY,
                pageW - (LONG)(right * dpiX) - offX, pageH - (LONG)(bottom * dpiY) - offY};
            if (mode == 2) {
                visibleRect_.right = visibleRect_.left + (printRect_.right - printRect_.left);
                visibleRect_.bottom = visibleRect_.top + (printRect_.bottom - printRect_.top);
            } else {
                // Scaling the drawing area by the resolutions' ratio printed the screen's pixels
                // one for one: a view wider than the page lost its right side. The view as shown
                // is fitted whole onto the page instead.
                fitToPage = true;
            }
        }
    } else {
        port->GetBounds(&visibleRect_);
    }
    depth_ = port->GetDepth();
    centreX_ = (visibleRect_.left + visibleRect_.right) / 2;
    centreY_ = (visibleRect_.top + visibleRect_.bottom) / 2;
    LayoutChanged();
    if (!fitToPage || !DrawFittedOnPage(port))
        DrawForPort(port);
    const int result = port->Close();

    frameRect_ = savedFrame;
    layoutRect_ = savedLayout;
    visibleRect_ = savedVisible;
    contentRect_ = savedContent;
    hScrollMin_ = savedLimits[0];
    vScrollMin_ = savedLimits[1];
    hScrollMax_ = savedLimits[2];
    vScrollMax_ = savedLimits[3];
    depth_ = savedDepth;
    centreX_ = savedCX;
    centreY_ = savedCY;
    SetHScrollValue(savedH);
    SetVScrollValue(savedV);
    LayoutChanged();
    redirectPort_ = nullptr;
    SetFocusedPane(nullptr);
    Focus();
    Unfocus();
    if (result != 0)
        ShowErrorNumber(result);
    SetFocusedPane(nullptr);
    return result;
}
