/*
 * Draws what the observer sees into an offscreen of the view's size, adds the navigation aids and
 * copies the result to the window, a picture or a movie frame. Keys and pointer movements go to
 * the navigator, whose notifications come back through Tell to the controller, and the controller
 * decides what to redraw. Clicks and drops outside walk mode pick the object under the pointer and
 * then select, edit or texture it. Drawing and picking both borrow the global offscreen, port and
 * DC and must put them back. Init comes before SetTarget, and a layout before the first frame.
 */
#include "walkview/WalkView.h"

#include "editors/SurfaceCanvas.h"
#include "editors/SurfacePane.h"
#include "editors/SurfaceWindowChild.h"
#include "framework/Framework.h"
#include "framework/InfoLine.h"
#include "framework/PrintPort.h"
#include "framework/Window.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/TextureEntry.h"
#include "platform/ChunkStream.h"
#include "platform/InputFlags.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkControls.h"
#include "walkview/WalkWindow.h"
#include "model/DocumentEvents.h"

namespace {

constexpr RGB16 kWalkBlack{0, 0, 0};
constexpr RGB16 kWalkWhite{0xFFFF, 0xFFFF, 0xFFFF};

// An object that is no DesignObject, or a null one, counts as free to change.
bool LockedOrRigid(const ModelObject* object)
{
    const auto* design = dynamic_cast<const DesignObject*>(object);
    return design && (design->flags & (kDesignLocked | kDesignRigid)) != 0;
}

} // namespace

WalkView::WalkView() : Pane(0) {}

WalkView::~WalkView()
{
    if (toolTip) {
        ToolTip::Destroy(toolTip);
        toolTip = nullptr;
    }
    // The globals may still point at this frame; they are cleared first so that nothing draws into
    // freed memory.
    if (frame_) {
        if (WindowOffscreen == frame_)
            WindowOffscreen = nullptr;
        if (CurrentPort == frame_)
            SetCurrentPort(nullptr);
        // Disposing frees the offscreen.
        frame_->Dispose();
    }
}

void WalkView::Init(int)
{
    // Replaces the whole navigator, including its options, aspect and notify callback, so
    // SetTarget has to follow Init.
    navigator = WalkNavigator{};
    writingMovie = 0;
    lastDrawKind = 0;
    hoverItem = nullptr;
    hoverLabel.clear();
    toolTipShown = 0;
    if (!toolTip)
        toolTip = ToolTip::Create();
}

void WalkView::SetTarget(WalkWindow* window, PathObserver* pathObserver)
{
    controller = window;
    observer = pathObserver;
    // The callback holds this view's address, so the navigator must not outlive the view; as a
    // member it does not.
    navigator.notify = [this](int32_t kind, int32_t code) { Tell(kind, code); };
}

void WalkView::Tell(int32_t kind, int32_t code, void* sender, int32_t value)
{
    if (controller)
        controller->Notify(sender, kind, code, value);
}

// Before the controls exist the view behaves as in walk mode.
int WalkView::Mode() const
{
    return controller && controller->controls ? controller->controls->GetMode() : kWalkModeWalk;
}

int WalkView::SetAspect(int16_t width, int16_t height)
{
    if (navigator.SetAspect(width, height) == 0)
        return 0;
    LayoutChanged();
    return 1;
}

void WalkView::ComputeLayout(RECT* rect, POINT*, int, int flag)
{
    if (controller)
        controller->Layout(rect, flag, kWalkPaneView);
}

// Takes the right and bottom edges as width and height, which holds as long as the visible
// rectangle starts at (0, 0).
void WalkView::LayoutChanged()
{
    navigator.LayoutChanged(visibleRect_.right, visibleRect_.bottom, visibleRect_.right / 2,
        visibleRect_.bottom / 2, observer);
}

// Counts as on when there are no preferences. The returned value is the one RenderFrame later
// hands back to restore the setting.
int UseConfiguredFlashGraphics(const Preferences* preferences)
{
    const int flash = preferences && preferences->Config() ? preferences->Config()->flash : 1;
    return SetFlashGraphicsEnabled(flash != 0 ? 1 : 0);
}

Preferences* WalkView::GetPreferences()
{
    return controller ? controller->DocumentPreferences() : nullptr;
}

// Draws into the given port, or into the view's own offscreen when it is null. False means nothing
// was drawn: no observer, an empty view, or no offscreen of the right size. These exits come
// before the global state is touched.
bool WalkView::RenderFrame(int16_t interruptibleFrame, K_Offscreen* into)
{
    const RECT& v = navigator.viewRect;
    const int w = v.right - v.left, h = v.bottom - v.top;
    if (!observer || w <= 0 || h <= 0)
        return false;
    // The offscreen follows the view rectangle, not the pane, so the aspect's bars have no pixels
    // in it. A port passed in is used at the size it has.
    if (!into && (!frame_ || frame_->GetWidth() != w || frame_->GetHeight() != h)) {
        const RECT bounds{0, 0, w, h};
        if (!frame_) {
            frame_ = new K_Offscreen;
            if (frame_->Init(&bounds, -1, nullptr, 0, 0) != 0) {
                // Back to null, so the next frame tries again and does not draw into a half-made
                // offscreen.
                delete frame_;
                frame_ = nullptr;
                return false;
            }
        } else if (frame_->Resize(&bounds, 0) != 0) {
            return false;
        }
    }
    // The pipeline draws into the window offscreen; the pane's own drawing state comes back
    // afterwards. The textured painters run as the Config preference's "Flash Graphics" says.
    K_Offscreen* savedOffscreen = WindowOffscreen;
    K_Offscreen* savedPort = CurrentPort;
    const HDC savedDC = GetCurrentDC();
    const int wasFlash = UseConfiguredFlashGraphics(GetPreferences());
    K_Offscreen* const target = into ? into : frame_;
    WindowOffscreen = target;
    target->BeginDraw();
    observer->Render(interruptibleFrame);
    // Changes pane coordinates to the frame's own: with the view starting at x = 100 and the
    // centre at 500, the cross hair lies at 400.
    const int cx = navigator.centreX - v.left, cy = navigator.centreY - v.top;
    // The arms are black up to 10 pixels and white from there to 13, so some part shows on both
    // dark and light scenes.
    if (HasOption(kWalkCrossHair)) {
        PortSetPenMode(7);
        PortSetForeColor(kWalkBlack);
        PortMoveTo(cx - 10, cy);
        PortLineTo(cx + 10, cy);
        PortMoveTo(cx, cy - 10);
        PortLineTo(cx, cy + 10);
        PortSetForeColor(kWalkWhite);
        PortMoveTo(cx - 13, cy);
        PortLineTo(cx - 10, cy);
        PortMoveTo(cx + 10, cy);
        PortLineTo(cx + 13, cy);
        PortMoveTo(cx, cy - 13);
        PortLineTo(cx, cy - 10);
        PortMoveTo(cx, cy + 10);
        PortLineTo(cx, cy + 13);
        PortSetForeColor(kWalkBlack);
    }
    if (HasOption(kWalkZoneTicks)) {
        const int dx = navigator.zoneWidth, dy = navigator.zoneHeight;
        // Draws the marks of zone border i on both sides of the centre, so the negative sign of
        // the zone height makes no difference. The marks for rows lie along the vertical line
        // through the centre; vertical adds those for columns along the horizontal one.
        auto ticks = [&](int i, int from, int to, bool vertical) {
            for (int s : {-1, 1}) {
                PortMoveTo(cx + from, cy - s * i * dy);
                PortLineTo(cx + to, cy - s * i * dy);
                if (vertical) {
                    PortMoveTo(cx - s * i * dx, cy + from);
                    PortLineTo(cx - s * i * dx, cy + to);
                }
            }
        };
        for (int i = 1; i <= 5; i++) {
            PortSetForeColor(kWalkWhite);
            // The shorter black mark is drawn over the longer white one and leaves white ends, so
            // the order of the two counts.
            ticks(i, -5, 6, true);
            PortSetForeColor(kWalkBlack);
            ticks(i, -3, 4, true);
        }
        // A sixth mark is drawn for rows alone. The zone width is a sixth of the half width, so a
        // sixth column mark would fall at the pane's edge, while the height is a seventh of the
        // half height: 6 * 42 = 252 of 300 still has room.
        PortSetForeColor(kWalkWhite);
        ticks(6, -5, 6, false);
        PortSetForeColor(kWalkBlack);
        ticks(6, -3, 4, false);
    }
    // Puts back what was changed above. Draw goes on to copy the finished frame through the
    // current DC, which has to be the pane's again by then.
    target->EndDraw();
    WindowOffscreen = savedOffscreen;
    SetFlashGraphicsEnabled(wasFlash);
    SetCurrentPort(savedPort);
    SetCurrentDC(savedDC);
    framesDrawn_++;
    return true;
}

// Gives the port back when a frame drawn straight into it would match one drawn in the offscreen
// and copied: same size and depth, the view at (0, 0) and no bars to paint. Otherwise null, and
// Draw takes the way through the offscreen. The same test decides whether a port may be remembered
// as holding the last frame.
K_Offscreen* WalkView::MoviePortLikeFrame(Port* out) const
{
    auto* port = dynamic_cast<K_Offscreen*>(out);
    const RECT& v = navigator.viewRect;
    const auto empty = [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; };
    if (!writingMovie || !port || !frame_ || v.left != 0 || v.top != 0
        || port->GetWidth() != v.right || port->GetHeight() != v.bottom
        || frame_->GetWidth() != v.right || frame_->GetHeight() != v.bottom
        || port->GetActualDepth() != frame_->GetActualDepth() || !empty(navigator.barRect1)
        || !empty(navigator.barRect2))
        return nullptr;
    return port;
}

bool WalkView::RenderMovieFrame(Port* out)
{
    // Drawing into the port holding the frame before gives the pixels drawing into the
    // offscreen and copying it would: what the scene leaves uncovered keeps the frame before.
    K_Offscreen* port = MoviePortLikeFrame(out);
    // True just when this port is the one that received the frame before, so the first frame of a
    // movie goes through the offscreen.
    return port && port == movieFrame_ && RenderFrame(0, port);
}

// Brings the last movie frame back into the view's offscreen, which falls behind while frames are
// drawn straight into the movie's port. It must run while that port still exists.
void WalkView::SettleMovieFrame()
{
    K_Offscreen* held = movieFrame_;
    // Forgotten before the copy, so a second call does nothing and the port is not used again
    // after the movie.
    movieFrame_ = nullptr;
    if (!held || !frame_)
        return;
    HDC dc = frame_->AcquireDC(nullptr);
    HDC source = held->AcquireDC(nullptr);
    if (dc && source)
        BitBlt(dc, 0, 0, frame_->GetWidth(), frame_->GetHeight(), source, 0, 0, SRCCOPY);
}

void WalkView::Draw(int kind, int, int)
{
    if (!hwnd_ || !observer)
        return;
    // The quick way for movie frames: no offscreen and no copy. movieFrame_ stays set, as the port
    // now holds the newest frame.
    if (GetRedirectPort() && RenderMovieFrame(GetRedirectPort())) {
        lastDrawKind = int16_t(kind);
        return;
    }
    // A frame through the offscreen: it holds the last frame drawn again.
    if (movieFrame_)
        SettleMovieFrame();
    if (!RenderFrame(kind == 11 || writingMovie != 0 || !IsApplicationStarted() ? 0 : 1))
        return;
    const RECT& v = navigator.viewRect;
    if (Port* out = GetRedirectPort()) {
        // A picture or a movie frame: the scene alone, with the aspect's bars in black.
        if (HDC dc = out->AcquireDC(nullptr)) {
            // The offscreen has no pixels for the bars, so they are filled here, and the copy
            // starts at the view's own corner in the port.
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            for (const RECT* bar : {&navigator.barRect1, &navigator.barRect2})
                if (bar->right > bar->left && bar->bottom > bar->top)
                    FillRect(dc, bar, black);
            DeleteObject(black);
            HDC source = frame_->AcquireDC(nullptr);
            BitBlt(dc, v.left, v.top, v.right - v.left, v.bottom - v.top, source, 0, 0, SRCCOPY);
            out->ReleaseDC(dc);
        }
        // The movie's next frame may be drawn straight into this port, which holds this one.
        movieFrame_ = MoviePortLikeFrame(out);
        lastDrawKind = int16_t(kind);
        return;
    }
    // This kind brings the offscreen up to date without showing it in the window.
    if (kind == 11) {
        lastDrawKind = int16_t(kind);
        return;
    }
    RECT copy = v;
    const HDC dc = GetCurrentDC();
    if (!dc) {
        lastDrawKind = int16_t(kind);
        return;
    }
    // Two draws of kind 1 in a row without zone ticks leave the bars as they are, and the line
    // below then spans the view alone. In other cases the bars are painted again and the line runs
    // across the whole pane.
    if (!(kind == 1 && lastDrawKind == 1 && !HasOption(kWalkZoneTicks))) {
        PortSetForeColor(kWalkBlack);
        for (const RECT* bar : {&navigator.barRect1, &navigator.barRect2})
            if (bar->right > bar->left && bar->bottom > bar->top)
                PortPaintRect(bar);
        copy = visibleRect_;
    }
    HDC source = frame_->AcquireDC(nullptr);
    BitBlt(dc, v.left, v.top, v.right - v.left, v.bottom - v.top, source, 0, 0, SRCCOPY);
    // The line that parts the view from the strip below it.
    PortSetForeColor(kWalkBlack);
    PortMoveTo(copy.left, copy.bottom - 1);
    PortLineTo(copy.right, copy.bottom - 1);
    lastDrawKind = int16_t(kind);
}

// Takes pane coordinates. Points on the bars, and any point before the first frame has made the
// offscreen, give no hit and an empty result.
int WalkView::Pick(int32_t x, int32_t y, WalkPickResult* out)
{
    *out = WalkPickResult{};
    const RECT& v = navigator.viewRect;
    if (!observer || !frame_ || x < v.left || y < v.top || x >= v.right || y >= v.bottom)
        return 0;
    K_Offscreen* savedOffscreen = WindowOffscreen;
    K_Offscreen* savedPort = CurrentPort;
    const HDC savedDC = GetCurrentDC();
    // The pick draws through the global offscreen, so the view's own frame is put there for the
    // call and the state restored after it, as in RenderFrame.
    WindowOffscreen = frame_;
    // The pick wants pixels of the frame: x = 150 in a view starting at 100 becomes 50.
    const int hit = WalkPick(observer, x - v.left, y - v.top, out);
    WindowOffscreen = savedOffscreen;
    SetCurrentPort(savedPort);
    SetCurrentDC(savedDC);
    return hit;
}

// Null without a controller or window. The navigator then posts no repeats, and a held key moves
// on just by the keyboard's own messages.
HWND WalkView::WindowHandle() const
{
    Window* window = controller ? controller->GetWindow(kWalkWindowKind) : nullptr;
    return window ? window->GetHWND() : nullptr;
}

int WalkView::KeyDown(int key, int modifiers)
{
    // A modifier let go while another window had the keyboard (the dialog Ctrl+; opens) never
    // came here as a release: the keys held now are what count.
    if (!(modifiers & kModifierControl))
        navigator.keyCtrl = 0;
    if (!(modifiers & kModifierShift))
        navigator.keyShift = 0;
    // Tab has no bit among the modifiers, so the keyboard state is asked; a negative value means
    // the key is down. This can clear the flag but not set it, which is left to the Tab key's own
    // message.
    if (GetKeyState(VK_TAB) >= 0)
        navigator.keyTab = 0;
    return navigator.KeyNavigate(key, modifiers, observer, WindowHandle());
}

int WalkView::KeyUp(int key, int modifiers)
{
    return navigator.KeyRelease(key, modifiers, WindowHandle());
}

void WalkView::TrackControls(int x, int y, int flags, int inside)
{
    // With a button held the label stays as it is, which also saves drawing the scene for a pick
    // on each movement.
    if (!PointerEvent(flags).held()) {
        const void* previous = hoverItem;
        hoverItem = nullptr;
        WalkPickResult pick;
        std::string text;
        if (inside && Pick(x, y, &pick))
            hoverItem = WalkHoverLabel(pick, &text);
        // Nothing with a label lies under the pointer, so the tooltip goes and the next labelled
        // item counts as new.
        if (!hoverItem) {
            hoverLabel.clear();
            if (toolTipShown && toolTip)
                ToolTip::Hide(toolTip);
            toolTipShown = 0;
        } else if (hoverItem != previous) {
            // Reached when the labelled item changed, judged by its address. Over the same item
            // the tooltip stays where it first came up and does not follow the pointer.
            hoverLabel = text;
            if (toolTipShown && toolTip)
                ToolTip::Hide(toolTip);
            // A square of 32 pixels around the pointer, changed to screen coordinates for the
            // tooltip.
            POINT corners[2]{{x - 16, y - 16}, {x + 16, y + 16}};
            if (hwnd_)
                MapWindowPoints(hwnd_, nullptr, corners, 2);
            const RECT avoid{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            toolTipShown = toolTip && ToolTip::Show(toolTip, &avoid, hoverLabel.c_str()) ? 1 : 0;
        }
    }
    // Runs with a button held as well, since press-to-move depends on it.
    navigator.HoverNavigate(x, y, flags, inside, Mode(), observer);
}

void WalkView::MouseMoved(int x, int y, int flags)
{
    // The pointer gone from the view (to another pane, a caption or another window) leaves no
    // help of the view behind.
    const POINT at{x, y};
    if (!PtInRect(&visibleRect_, at)) {
        ForgetInfoText();
        return;
    }
    const char* help = navigator.CursorHelp(x, y, flags, Mode());
    // Modes without help text leave the info line as it was.
    if (help)
        ShowInfoText(x, y, flags, help);
}

// Sets the chosen texture on the whole object or on the picked surface, then asks for a redraw.
// The caller must have made sure that the pick holds an object.
void WalkView::ApplyTexture(const WalkPickResult& pick, int side, bool wholeObject)
{
    // Without a choice in the Textures windoid there is nothing to paint: the click must not
    // take the texture off.
    TextureEntry* texture = nullptr;
    if (!controller || !controller->ChosenTexture(&texture))
        return;
    if (wholeObject) {
        pick.object->SetTexture(texture, side);
    } else if (Surface* record = pick.object->GetSurface(pick.surface)) {
        record->SetTexture(texture, side);
    } else {
        // The object has no record for this surface: nothing changed, so no redraw is asked for.
        return;
    }
    // A choice can still come with a null texture. That null has been passed on above; just the
    // reload has to be skipped.
    if (texture)
        texture->ReloadUsers();
    Tell(kEventRedraw, kCodeApply);
}

void WalkView::MouseDown(int x, int y, int flags)
{
    const int mode = Mode();
    // The click does not move the observer; movement comes from TrackControls.
    if (mode == kWalkModeWalk) {
        navigator.Click(mode);
        return;
    }
    WalkPickResult pick;
    const int hit = Pick(x, y, &pick);
    switch (mode) {
    case kWalkModeSelectSurface:
        // The editor is looked up after the notification, because the notification is what opens
        // it. The controller is checked here since its document is needed below.
        if (hit && !LockedOrRigid(pick.object) && controller) {
            // The design views open the surface editor on it.
            Tell(kEventEdit, kCodeOpenSurface, pick.object, pick.surface);
            // Seen from the side the pick hit: inside (side 0) or outside (side 2).
            SurfacePane* editor = FindSurfaceEditor(controller->GetDocument());
            SurfaceCanvas* canvas = editor ? editor->GetCanvas() : nullptr;
            // The editor found may show another surface, for example when the request was not
            // followed; its side is then left alone.
            if (canvas && canvas->GetSurface() == pick.object->GetSurface(pick.surface)
                && (pick.side == 0 || pick.side == 2))
                canvas->ShowSide(pick.side == 0 ? 7 : 8);
        }
        break;
    case kWalkModeSelectObject: {
        // Tests the object and not the hit, so an object picked without a surface number can still
        // be selected.
        if (!pick.object)
            break;
        // A member of a group selects its outermost group, and an object outside groups selects
        // itself.
        ModelObject* top = pick.object->GetTopGroup();
        ModelObject* chosen = top && top->IsGroup() ? top : pick.object;
        Tell(kEventEdit, kCodeObjectSelected, chosen, PointerEvent(flags).shift() ? 0 : 1);
        if (WalkObjectChosenHook)
            WalkObjectChosenHook();
        // A right click also opens the object's properties in the design views.
        if (flags & kMouseRightHeld)
            PostFrameCommand(kCommandEntityProperties);
        break;
    }
    case kWalkModeTexture:
        // Shift passes on the side that was hit, and without it side 1 is used. Ctrl textures the
        // whole object instead of the one surface.
        if (hit && !LockedOrRigid(pick.object))
            ApplyTexture(
                pick, PointerEvent(flags).shift() ? pick.side : 1, PointerEvent(flags).ctrl());
        break;
    default:
        break;
    }
}

void WalkView::MouseUp(int, int, int) { navigator.MouseUp(Mode()); }

int WalkView::DoCommand(int32_t code, int32_t)
{
    if (code == kCommandPrint) {
        // The scene on one page of the frame's printer; without this the command went on to
        // another window of the frame, which printed a design view instead.
        Window* window = GetWindow();
        if (PrintPort* port = window ? window->GetPrintSettings() : nullptr)
            DrawIntoPort(port);
        // Taken even when there is no port to print to, so the command does not travel on.
        return 1;
    }
    return navigator.DoCommand(code, observer, GetPreferences());
}

int WalkView::AcceptsDrop(Pane* source)
{
    // Textures come from the Textures windoid's list, the one pane whose drags are of kind 2.
    return source && source->WindoidKind() == 2 ? 1 : 0;
}

void WalkView::Drop(int x, int y, Pane* source, int modifiers)
{
    // The source is tested again here, so a drop does not depend on the caller having asked
    // AcceptsDrop.
    if (!AcceptsDrop(source))
        return;
    WalkPickResult pick;
    if (!Pick(x, y, &pick) || LockedOrRigid(pick.object))
        return;
    // A drop on one surface needs that surface to have a polygon. With Ctrl the whole object takes
    // the texture and the polygon does not matter.
    if (!(modifiers & kModifierControl) && !pick.object->GetSurfacePolygon(pick.surface))
        return;
    ApplyTexture(pick, 1, (modifiers & kModifierControl) != 0);
}

// Called after an object was chosen in the view, once the controller has been told; null means
// nobody is listening.
void (*WalkObjectChosenHook)() = nullptr;
