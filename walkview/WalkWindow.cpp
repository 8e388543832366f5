#include "walkview/WalkWindow.h"

#include "framework/DocumentFrames.h"

#include <algorithm>
#include <cstdio>

#include "framework/ColorPalette.h"
#include "framework/DesignDocumentServices.h"
#include "framework/DocumentFrames.h"
#include "framework/Framework.h"
#include "framework/InfoLine.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignWindow.h"
#include "editors/ViewPane.h"
#include "editors/SurfaceEditor.h"
#include "editors/TumbleEditor.h"
#include "framework/LayersWindoid.h"
#include "model/DesignObject.h"
#include "model/World.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/TextureEntry.h"
#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "walkview/PathObserver.h"
#include "walkview/SurfaceTextureCoords.h"

namespace {

constexpr int kButtonBit = 1;
constexpr int kShiftBit = 4;
constexpr int kCtrlBit = 8;
constexpr int kRightButtonBit = MK_RBUTTON;

constexpr RGB16 kWalkBlack{0, 0, 0};
constexpr RGB16 kWalkWhite{0xFFFF, 0xFFFF, 0xFFFF};

int16_t RoundHalfUp(Fixed v) { return int16_t((v >> 16) + ((v >> 15) & 1)); }

int ThumbHeight() { return GetSystemMetrics(SM_CYVTHUMB); }

bool LockedOrRigid(const ModelObject* object)
{
    const auto* design = dynamic_cast<const DesignObject*>(object);
    return design && (design->flags & (kDesignLocked | kDesignRigid)) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The view

WalkView::WalkView() : Pane(0) {}

WalkView::~WalkView()
{
    if (toolTip) {
        ToolTip::Destroy(toolTip);
        toolTip = nullptr;
    }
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
    navigator.notify = [this](int32_t kind, int32_t code) { Tell(kind, code); };
}

void WalkView::Tell(int32_t kind, int32_t code, void* sender, int32_t value)
{
    if (controller)
        controller->Notify(sender, kind, code, value);
}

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

void WalkView::LayoutChanged()
{
    navigator.LayoutChanged(visibleRect_.right, visibleRect_.bottom, visibleRect_.right / 2,
        visibleRect_.bottom / 2, observer);
}

Preferences* WalkView::GetPreferences()
{
    return controller ? controller->DocumentPreferences() : nullptr;
}

bool WalkView::RenderFrame(int16_t interruptibleFrame, K_Offscreen* into)
{
    const RECT& v = navigator.viewRect;
    const int w = v.right - v.left, h = v.bottom - v.top;
    if (!observer || w <= 0 || h <= 0)
        return false;
    if (!into && (!frame_ || frame_->GetWidth() != w || frame_->GetHeight() != h)) {
        const RECT bounds{0, 0, w, h};
        if (!frame_) {
            frame_ = new K_Offscreen;
            if (frame_->Init(&bounds, -1, nullptr, 0, 0) != 0) {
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
    const Preferences* preferences = GetPreferences();
    const int flash = preferences && preferences->Config() ? preferences->Config()->flash : 1;
    const int wasFlash = SetFlashGraphicsEnabled(flash != 0 ? 1 : 0);
    K_Offscreen* const target = into ? into : frame_;
    WindowOffscreen = target;
    target->BeginDraw();
    observer->Render(interruptibleFrame);
    const int cx = navigator.centreX - v.left, cy = navigator.centreY - v.top;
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
            ticks(i, -5, 6, true);
            PortSetForeColor(kWalkBlack);
            ticks(i, -3, 4, true);
        }
        PortSetForeColor(kWalkWhite);
        ticks(6, -5, 6, false);
        PortSetForeColor(kWalkBlack);
        ticks(6, -3, 4, false);
    }
    target->EndDraw();
    WindowOffscreen = savedOffscreen;
    SetFlashGraphicsEnabled(wasFlash);
    SetCurrentPort(savedPort);
    SetCurrentDC(savedDC);
    framesDrawn_++;
    return true;
}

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
    return port && port == movieFrame_ && RenderFrame(0, port);
}

void WalkView::SettleMovieFrame()
{
    K_Offscreen* held = movieFrame_;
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

int WalkView::Pick(int32_t x, int32_t y, WalkPickResult* out)
{
    *out = WalkPickResult{};
    const RECT& v = navigator.viewRect;
    if (!observer || !frame_ || x < v.left || y < v.top || x >= v.right || y >= v.bottom)
        return 0;
    K_Offscreen* savedOffscreen = WindowOffscreen;
    K_Offscreen* savedPort = CurrentPort;
    const HDC savedDC = GetCurrentDC();
    WindowOffscreen = frame_;
    const int hit = WalkPick(observer, x - v.left, y - v.top, out);
    WindowOffscreen = savedOffscreen;
    SetCurrentPort(savedPort);
    SetCurrentDC(savedDC);
    return hit;
}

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
    if (!(flags & kButtonBit)) {
        const void* previous = hoverItem;
        hoverItem = nullptr;
        WalkPickResult pick;
        std::string text;
        if (inside && Pick(x, y, &pick))
            hoverItem = WalkHoverLabel(pick, &text);
        if (!hoverItem) {
            hoverLabel.clear();
            if (toolTipShown && toolTip)
                ToolTip::Hide(toolTip);
            toolTipShown = 0;
        } else if (hoverItem != previous) {
            hoverLabel = text;
            if (toolTipShown && toolTip)
                ToolTip::Hide(toolTip);
            POINT corners[2]{{x - 16, y - 16}, {x + 16, y + 16}};
            if (hwnd_)
                MapWindowPoints(hwnd_, nullptr, corners, 2);
            const RECT avoid{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            toolTipShown = toolTip && ToolTip::Show(toolTip, &avoid, hoverLabel.c_str()) ? 1 : 0;
        }
    }
    navigator.HoverNavigate(x, y, flags, inside, Mode(), observer);
}

void WalkView::MouseMoved(int x, int y, int flags)
{
    const char* help = navigator.CursorHelp(x, y, flags, Mode());
    if (help)
        ShowInfoText(x, y, flags, help);
}

void WalkView::ApplyTexture(const WalkPickResult& pick, int side, bool wholeObject)
{
    TextureEntry* texture
        = controller ? static_cast<TextureEntry*>(controller->GetSelectedTexture()) : nullptr;
    if (wholeObject) {
        pick.object->SetTexture(texture, side);
    } else if (Surface* record = pick.object->GetSurface(pick.surface)) {
        record->SetTexture(texture, side);
    } else {
        return;
    }
    if (texture)
        texture->ReloadUsers();
    Tell(5, 1015);
}

void WalkView::MouseDown(int x, int y, int flags)
{
    const int mode = Mode();
    if (mode == kWalkModeWalk) {
        navigator.Click(mode);
        return;
    }
    WalkPickResult pick;
    const int hit = Pick(x, y, &pick);
    switch (mode) {
    case kWalkModeSelectSurface:
        if (hit && !LockedOrRigid(pick.object) && controller) {
            // Seen from the side the pick hit: inside (side 0) or outside (side 2).
            SurfacePane* editor = OpenSurfaceEditor(
                controller->GetDocument(), dynamic_cast<DesignObject*>(pick.object), pick.surface);
            if (editor && editor->GetCanvas() && (pick.side == 0 || pick.side == 2))
                editor->GetCanvas()->ShowSide(pick.side == 0 ? 7 : 8);
        }
        break;
    case kWalkModeSelectObject: {
        if (!pick.object)
            break;
        ModelObject* top = pick.object->GetTopGroup();
        ModelObject* chosen = top && top->IsGroup() ? top : pick.object;
        Tell(6, 1019, chosen, (flags & kShiftBit) ? 0 : 1);
        if (WalkObjectChosenHook)
            WalkObjectChosenHook();
        // A right click also opens the object's properties in the design views.
        if (flags & kRightButtonBit)
            PostFrameCommand(MakeTag("OBJP"));
        break;
    }
    case kWalkModeTexture:
        if (hit && !LockedOrRigid(pick.object))
            ApplyTexture(pick, (flags & kShiftBit) ? pick.side : 1, (flags & kCtrlBit) != 0);
        break;
    default:
        break;
    }
}

void WalkView::MouseUp(int, int, int) { navigator.MouseUp(Mode()); }

int WalkView::DoCommand(int32_t code, int32_t)
{
    return navigator.DoCommand(code, observer, GetPreferences());
}

int WalkView::AcceptsDrop(Pane* source)
{
    // Textures come from the Textures windoid's list, the one pane whose drags are of kind 2.
    return source && source->WindoidKind() == 2 ? 1 : 0;
}

void WalkView::Drop(int x, int y, Pane* source, int modifiers)
{
    if (!AcceptsDrop(source))
        return;
    WalkPickResult pick;
    if (!Pick(x, y, &pick) || LockedOrRigid(pick.object))
        return;
    if (!(modifiers & kCtrlBit) && !pick.object->GetSurfacePolygon(pick.surface))
        return;
    ApplyTexture(pick, 1, (modifiers & kCtrlBit) != 0);
}

// ---------------------------------------------------------------------------------------------
// The controls strip

namespace {

struct WalkButton {
    int icon;
    const char* help;
};

const WalkButton kWalkButtons[14] = {
    {150, "Press the Walk Mode button, click on the Walk window to move through space."},
    {154, "Press the Select Surface button, click on an object's surface to edit it."},
    {152, "Press the Select Object button, click on an object above to select it to be edited."},
    {216,
        "Press the Texture button then select a surface and the currently selected texture will "
        "be applied to that surface."},
    {1, ""},
    {162, "Press this button to move forward."},
    {196, "Press this button to move backward."},
    {160, "Press this button to turn left."},
    {164, "Press this button to turn right."},
    {166, "Press this button to move up."},
    {168, "Press this button to move down."},
    {1, ""},
    {215, "Press the Level Observer button to level the observer viewpoint."},
    {170, "Press the Home button to move back to the center of the world."},
};

// forward, up, dHeading of buttons 5 to 10.
const int kWalkButtonMoves[6][3] = {
    {20, 0, 0}, {-20, 0, 0}, {0, 0, 4}, {0, 0, -4}, {0, 10, 0}, {0, -10, 0}};

} // namespace

void WalkControlPalette::Build()
{
    while (GetCount() > 0)
        RemoveAt(GetCount() - 1);
    ButtonPalette::Init(-14);
    for (int i = 0; i < 14; i++) {
        AddButton(kWalkButtons[i].icon);
        SetHelpText(i, kWalkButtons[i].help);
    }
    SetSelected(0, 1);
}

void WalkControlPalette::SelectMode(int index)
{
    for (int i = 0; i < 4; i++)
        SetSelected(i, i == index ? 1 : 0);
    if (auto* strip = dynamic_cast<WalkControls*>(GetPane()))
        strip->SetMode(index);
}

void WalkControlPalette::MoveStep(int index)
{
    if (!observer || index < 5 || index > 10)
        return;
    const int* m = kWalkButtonMoves[index - 5];
    WalkMove move;
    move.forward = m[0];
    move.up = m[1];
    move.dHeading = m[2];
    WalkView* view = walkWindow ? walkWindow->view : nullptr;
    if (view) {
        view->navigator.MoveObserver(observer, move);
        return;
    }
    observer->Move(move.forward, move.side, move.up, move.dHeading, move.dPitch, move.dRoll);
}

void WalkControlPalette::ShowModeOnly()
{
    auto* strip = dynamic_cast<WalkControls*>(GetPane());
    const int mode = strip ? strip->GetMode() : 0;
    for (int i = 0; i < GetCount(); i++)
        SetSelected(i, i == mode ? 1 : 0);
}

void WalkControlPalette::Press(int index, int)
{
    Pane* strip = GetPane();
    if (index >= 5 && index <= 10)
        SetSelected(index, 1);
    // The walk view draws between the steps of a held button.
    if (index >= 5 && strip)
        strip->Unfocus();
    heldIndex_ = index;
    heldSince_ = GetTickCount();
    if (index >= 0 && index <= 3)
        SelectMode(index);
    else if (index >= 5 && index <= 10)
        MoveStep(index);
    else if (index == 12)
        PostFrameCommand(MakeTag("TILT"));
    else if (index == 13)
        PostFrameCommand(MakeTag("CTRO"));
    if (index >= 5 && strip)
        strip->Focus();
}

void WalkControlPalette::Track(int index, int, int)
{
    Pane* strip = GetPane();
    if (index >= 5 && strip)
        strip->Unfocus();
    if (index >= 0 && index <= 3) {
        SelectMode(index);
    } else if (index >= 5 && index <= 10) {
        // The pane layer tracks right after the press too: the button repeats only when held
        // past the delay, or at once when the pointer slides onto another move button.
        const uint32_t now = GetTickCount();
        if (index != heldIndex_) {
            heldIndex_ = index;
            heldSince_ = now;
            MoveStep(index);
        } else if (now - heldSince_ >= kHoldDelay) {
            MoveStep(index);
        }
    } else if (index == 12 || index < 0)
        ShowModeOnly();
    if (index >= 5 && strip)
        strip->Focus();
}

void WalkControlPalette::Release(int index, int, int)
{
    if (index >= 0 && index <= 3) {
        SelectMode(index);
        return;
    }
    if (index == 4 || index == 11 || index < 0)
        return;
    Pane* strip = GetPane();
    if (strip)
        strip->Unfocus();
    for (int i = 5; i <= 10; i++)
        SetSelected(i, 0);
    SetSelected(13, 0);
    if (walkWindow)
        walkWindow->Notify(nullptr, 7, kWalkClickEnded, 0);
    if (strip)
        strip->Focus();
}

void WalkControls::Init(int) { SetWindoidKind(8); }

void WalkControls::Attach(WalkWindow* window, PathObserver* pathObserver)
{
    walkWindow = window;
    palette = new WalkControlPalette();
    SetPalette(palette);
    palette->Build();
    palette->SetTarget(window, pathObserver);
    mode = 0;
}

void WalkControls::ComputeLayout(RECT* rect, POINT*, int, int flag)
{
    if (walkWindow)
        walkWindow->Layout(rect, flag, kWalkPaneControls);
    if (!palette)
        return;
    const int width = rect->right - rect->left;
    const int count = palette->GetCount();
    palette->SetCellWidth(count > 0 ? width / count : 18);
    RECT inside{0, 0, width, rect->bottom - rect->top};
    palette->Layout(&inside, nullptr);
}

void WalkControls::Draw(int kind, int hScroll, int vScroll)
{
    ToolPalettePane::Draw(kind, hScroll, vScroll);
    if (!GetCurrentDC())
        return;
    PortSetForeColor(kWalkBlack);
    PortMoveTo(visibleRect_.left, visibleRect_.top);
    PortLineTo(visibleRect_.right, visibleRect_.top);
}

// ---------------------------------------------------------------------------------------------
// The path buttons

void PathButtons::Build()
{
    while (GetCount() > 0)
        RemoveAt(GetCount() - 1);
    ButtonPalette::Init(3);
    for (int id : {121, 122, 123})
        AddButton(id);
    SetHelpText(0, "Press this button to record the observer's path.");
    SetHelpText(1, "Press this button to stop recording or playing the path.");
    SetHelpText(2, "Press this button to play the recorded path.");
}

void PathButtons::Press(int index, int)
{
    if (!owner)
        return;
    switch (GetId(index)) {
    case 121:
        owner->SetPathMode(kPathRecording);
        break;
    case 122:
        owner->SetPathMode(kPathStopped);
        break;
    case 123:
        owner->SetPathMode(kPathPlaying);
        break;
    default:
        break;
    }
}

void PathButtons::ShowMode(int32_t mode)
{
    for (int i = 0; i < GetCount(); i++)
        SetSelected(i, 0);
    SetSelected(mode == kPathRecording ? 0 : mode == kPathPlaying ? 2 : 1, 1);
    if (GetPane())
        GetPane()->Refresh(1);
}

namespace {

// The path buttons stand at the right end of the controls strip.
class PathButtonPane : public ToolPalettePane {
public:
    explicit PathButtonPane(WalkWindow* owner) : owner_(owner) {}
    void ComputeLayout(RECT* rect, POINT*, int, int flag) override
    {
        owner_->Layout(rect, flag, kWalkPanePathButtons);
        if (ButtonPalette* palette = GetPalette()) {
            palette->SetCellWidth((rect->right - rect->left) / 3);
            RECT inside{0, 0, rect->right - rect->left, rect->bottom - rect->top};
            palette->Layout(&inside, nullptr);
        }
    }
    void Draw(int kind, int hScroll, int vScroll) override
    {
        ToolPalettePane::Draw(kind, hScroll, vScroll);
        if (!GetCurrentDC())
            return;
        PortSetForeColor(kWalkBlack);
        PortMoveTo(visibleRect_.left, visibleRect_.top);
        PortLineTo(visibleRect_.right, visibleRect_.top);
    }

private:
    WalkWindow* owner_;
};

constexpr int kPathButtonsWidth = 3 * 24;

} // namespace

// ---------------------------------------------------------------------------------------------
// The controller

WalkWindow::WalkWindow(Document* doc, PathObserver* pathObserver, Window* mdiWindow)
    : observer(pathObserver), document(doc), window(mdiWindow)
{
}

WalkWindow::~WalkWindow() = default;

void WalkWindow::Init(void* ownerObject)
{
    pathMode = kPathStopped;
    Controller::Init(ownerObject);
    SetKind(kWalkWindowKind);
    view = static_cast<WalkView*>(CreatePaneByKind(kWalkPaneView));
    controls = static_cast<WalkControls*>(CreatePaneByKind(kWalkPaneControls));
    CreatePaneByKind(kWalkPanePathButtons);
    CreatePaneByKind(kWalkPanePreview);
}

void WalkWindow::Destroy()
{
    // The panes go with the window; each leaves it first.
    for (Pane* p : {static_cast<Pane*>(view), static_cast<Pane*>(controls),
             static_cast<Pane*>(toolPalette), static_cast<Pane*>(colorBar)})
        if (p)
            p->Destroy();
    // The windoid takes the preview with it; one never shown has not taken it yet.
    if (ToolWindoidStands())
        tools_->Destroy();
    else if (!tools_ && preview)
        preview->Destroy();
    tools_ = nullptr;
    preview = nullptr;
    colorBar = nullptr;
    view = nullptr;
    controls = nullptr;
    toolPalette = nullptr;
    pathButtons = nullptr;
    Controller::Destroy();
}

Pane* WalkWindow::CreatePaneByKind(int32_t paneKind)
{
    switch (paneKind) {
    case kWalkPaneView: {
        auto* made = new WalkView();
        made->Init(0);
        made->SetTarget(this, observer);
        view = made;
        return made;
    }
    case kWalkPaneControls:
    case 52: {
        auto* made = new WalkControls();
        made->Init(4);
        made->Attach(this, observer);
        controls = made;
        return made;
    }
    case kWalkPanePreview: {
        auto* cube = new TumblePreviewCanvas();
        cube->SetTarget(this);
        preview = cube;
        return cube;
    }
    case kWalkPaneColorBar: {
        auto* bar = new ColorBar();
        bar->SetPane(this);
        colorBar = bar;
        return bar;
    }
    case kWalkPanePathButtons: {
        auto* pane = new PathButtonPane(this);
        auto* buttons = new PathButtons();
        pane->SetPalette(buttons);
        buttons->Build();
        buttons->owner = this;
        buttons->ShowMode(pathMode);
        toolPalette = pane;
        pathButtons = buttons;
        return pane;
    }
    default:
        return nullptr;
    }
}

void WalkWindow::Layout(RECT* rect, int flag, int32_t paneKind)
{
    switch (paneKind) {
    case kWalkPaneColorBar:
        rect->bottom = rect->top + 15;
        break;
    case kWalkPanePreview: {
        // The cube stands at the foot of the tool palette's column when the palette shares its
        // window, else at the foot of the windoid.
        RECT column = *rect;
        if (toolPalette && preview && toolPalette->GetWindow()
            && toolPalette->GetWindow() == preview->GetWindow())
            toolPalette->GetBounds(&column);
        rect->left = column.left;
        rect->right = column.right;
        rect->bottom = column.bottom;
        rect->top = column.bottom - (flag ? 50 : 83);
        break;
    }
    case kWalkPaneView:
        rect->bottom -= ThumbHeight();
        break;
    case kWalkPaneControls:
        rect->top = rect->bottom - ThumbHeight();
        if (pathButtons)
            rect->right = std::max<LONG>(rect->left, rect->right - kPathButtonsWidth);
        break;
    case kWalkPanePathButtons:
        rect->top = rect->bottom - ThumbHeight();
        rect->left = std::max<LONG>(rect->left, rect->right - kPathButtonsWidth);
        break;
    default:
        break;
    }
}

void WalkWindow::SetState(int32_t value)
{
    state = value;
    if (value != 2) {
        if (colorBar)
            colorBar->SetPane(this);
        if (pathButtons)
            pathButtons->owner = this;
    }
    switch (value) {
    case 3:
        if (window) {
            for (Pane* p : {static_cast<Pane*>(view), static_cast<Pane*>(controls),
                     static_cast<Pane*>(toolPalette)})
                if (p && !p->IsAttached())
                    window->AddPane(p);
        }
        SetTitle(nullptr);
        break;
    case 7:
        // The design views' tool palette, layer list and slice list have nothing for the walk
        // view: they go while it is the active window.
        for (Window* windoid : DesignWindoids())
            if (windoid && windoid->IsVisible())
                windoid->Hide();
        if (Window* windoid = ToolWindoid()) {
            if (preview && !preview->IsAttached())
                windoid->AddPane(preview);
            if (!windoid->IsVisible())
                windoid->Show();
        }
        // The colour bar and the lighting command act on the document's object: its root.
        targetObject = document && document->world ? document->world->root : nullptr;
        Notify(nullptr, 7, kWalkClickEnded, 0);
        break;
    default:
        break;
    }
}

void WalkWindow::SetTitle(const char*)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %s", "Walk", "Window");
    Controller::SetTitle(text);
    if (window)
        window->SetTitle(text);
}

Window* WalkWindow::GetWindow(int32_t) { return window; }

void WalkWindow::SelectInDesignView(ModelObject* object, int32_t clear)
{
    auto* design = document ? dynamic_cast<DesignWindowChild*>(document->FindChildWindow('M')) : nullptr;
    ViewPane* pane = design ? design->GetViewPane() : nullptr;
    auto* canvas = pane ? dynamic_cast<DesignCanvas*>(pane->GetCanvas()) : nullptr;
    auto* chosen = dynamic_cast<DesignObject*>(object);
    if (!canvas || (chosen && (chosen->flags & kDesignLocked)))
        return;
    canvas->SelectObject(chosen, clear);
}

std::vector<Window*> WalkWindow::DesignWindoids() const
{
    std::vector<Window*> windoids;
    if (!document)
        return windoids;
    if (auto* design = dynamic_cast<DesignWindowChild*>(document->FindChildWindow('M')))
        windoids.push_back(design->GetToolWindoid());
    windoids.push_back(FindLayersWindoid(FrontDocumentWindow()));
    if (auto* tumble = dynamic_cast<TumblePane*>(document->FindChildWindow('O')))
        windoids.push_back(tumble->GetSlicesWindoid());
    return windoids;
}

Window* WalkWindow::ToolWindoid()
{
    if (tools_ || !window || !window->GetHWND())
        return tools_;
    FrameWindow* frame = GetCurrentFrame();
    if (!frame)
        return nullptr;
    // Beside the walk window's top right corner, at its left when the screen has no room.
    constexpr int kWidth = 100, kHeight = 83;
    RECT w{};
    GetWindowRect(window->GetHWND(), &w);
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    const int left
        = w.right + kWidth + 12 <= screen ? w.right + 6 : std::max<int>(0, w.left - kWidth - 12);
    RECT r{left, w.top, left + kWidth, w.top + kHeight};
    tools_ = new Window;
    tools_->Create(&r, "Tools", 20, 20, 800, 800, 0, 0,
        kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    if (!tools_->GetHWND()) {
        delete tools_;
        tools_ = nullptr;
        return nullptr;
    }
    frame->AddWindow(tools_);
    toolsFrame_ = frame;
    RECT client{};
    tools_->GetClientScreenRect(&client);
    const RECT fitted{client.left, client.top, client.left + kWidth, client.top + kHeight};
    tools_->SetBounds(&fitted);
    return tools_;
}

bool WalkWindow::ToolWindoidStands() const
{
    if (!tools_)
        return false;
    if (!toolsFrame_)
        return true;
    const std::vector<Window*>& all = toolsFrame_->Windows();
    return std::find(all.begin(), all.end(), tools_) != all.end();
}

void WalkWindow::HideToolWindoid()
{
    if (ToolWindoidStands() && tools_->IsVisible())
        tools_->Hide();
}

void WalkWindow::TurnPreview()
{
    if (preview && observer)
        preview->Rotate(int32_t(uint16_t(observer->roll)) | (int32_t(observer->pitch) << 16),
            observer->heading);
}

void* WalkWindow::GetSelectedTexture()
{
    // The Textures windoid's selection; the document has no such list yet.
    return nullptr;
}

Preferences* WalkWindow::DocumentPreferences() const
{
    return document ? document->GetPreferences() : nullptr;
}

void WalkWindow::Notify(void* sender, int32_t kindOf, int32_t code, int32_t value)
{
    (void)value;
    auto forward = [&](int32_t k, int32_t c) {
        if (document)
            document->HandleEvent(k, c);
    };
    switch (kindOf) {
    case 5:
        forward(5, code);
        if (code == kWalkMoved && document)
            document->SetDirty(1);
        break;
    case 6:
        if (code == 1006) {
            // Without an object to colour there is nothing to change.
            if (!targetObject || !colorBar)
                break;
            const RGB16 c = colorBar->GetColor();
            targetObject->SetColor(ModelColor{c.red, c.green, c.blue}, 0xFFFF, 1);
            if (view)
                view->Refresh(1);
            if (document)
                document->SetDirty(1);
        } else if (code == kWalkEditLighting) {
            // The lighting window opens on the object, where the program can show one.
            if (!targetObject)
                break;
            if (WalkEditLightingHook && document)
                WalkEditLightingHook(document, targetObject);
        } else {
            if (code == 1019 && sender == targetObject)
                sender = nullptr;
            forward(6, code);
            if (code == 1019)
                SelectInDesignView(static_cast<ModelObject*>(sender), value);
        }
        break;
    case 7:
        // Levelled, or at the end of a click or a held button: the preview turns as the
        // observer did. The end of a click goes no further.
        if (code == kWalkMoved || code == kWalkClickEnded)
            TurnPreview();
        if (code != kWalkClickEnded)
            forward(7, code);
        break;
    case 8:
        if (code == 1016 && document)
            document->SetPathRecording(value);
        break;
    case 9:
        if (code == 1016 && document)
            document->PlayPath();
        break;
    default:
        break;
    }
}

void WalkWindow::Redraw(bool reseat)
{
    if (reseat && observer)
        observer->FindContainingSpace();
    if (view)
        view->Refresh(1);
}

void WalkWindow::Update(int32_t kindOf, int32_t code)
{
    auto any = [code](std::initializer_list<int32_t> codes) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    switch (kindOf) {
    case 1:
    case 7:
        if (any({1001, 1002, 1016, 1028}))
            Redraw(true);
        else if (any({1015, 1029, 1030}))
            ApplyPreferences(DocumentPreferences(), kindOf == 1 ? 1 : 0);
        break;
    case 3:
    case 4:
    case 6:
        if (any({1001, 1002, 1015, 1016, 1028}))
            Redraw(true);
        break;
    case 5:
        if (any({1001, 1013, 1015, 1016, 1018, 1028}))
            Redraw(false);
        break;
    default:
        break;
    }
}

void WalkWindow::ApplyPreferences(Preferences* preferences, int32_t force)
{
    if (!preferences || !observer)
        return;
    int r = 0;
    if (NavigationPreferences* n = preferences->Navigation(); n && (force || n->change != -1)) {
        if (n->lens[0] != observer->lens || n->lens[1] != observer->film)
            observer->SetLens(n->lens[0], n->lens[1]);
        int16_t options = 0;
        if (n->flags & 1)
            options |= kWalkPressToMove;
        if (n->flags & 2)
            options |= kWalkCrossHair;
        if (n->flags & 4)
            options |= kWalkZoneTicks;
        if (n->flags & 8)
            options |= kWalkCollision;
        if (view) {
            view->SetOptions(options);
            const bool fixed = n->sizeSwitch != 0;
            if (view->navigator.SetAspect(int16_t(fixed ? n->size[0] : 0),
                    int16_t(fixed ? n->size[1] : 0)))
                r |= 2;
        }
        r |= 1;
    }
    if (RenderingPreferences* g = preferences->Rendering(); g && (force || g->change != -1)) {
        int flags = 0;
        if (g->shading & 1)
            flags |= kRenderFills;
        if (g->shading & 2)
            flags |= kRenderFrames;
        if (!(g->shading & 8))
            flags |= kRenderTextures;
        if (!(g->shading & 0x10))
            flags |= kRenderSmoothShading;
        if (g->options & 1)
            flags |= kRenderSeeThroughOuter;
        if (g->options & 2)
            flags |= kRenderSeeThroughInner;
        if (g->options & 4)
            flags |= kRenderSeeThroughConnected;
        if (g->drawing & 4)
            flags |= kRenderShaded;
        if (g->drawing & 1)
            flags |= kRenderUnshaded;
        if (g->drawing & 2)
            flags |= kRenderWhite;
        if (g->bytes[0])
            flags |= kRenderBlackFrames;
        if (g->bytes[3])
            flags |= kRenderTransparency;
        if (g->bytes[2])
            flags |= kRenderDither;
        observer->SetRenderFlags(flags);
        r |= 1;
    }
    if (UnitPreferences* u = preferences->Units(); u && (force || u->change != -1))
        r |= 1;
    observer->FindContainingSpace();
    if (r >= 1 && r <= 3 && view)
        view->AdjustToWindow();
}

void WalkWindow::SetPathMode(int32_t mode)
{
    pathMode = mode;
    if (mode == kPathRecording) {
        Notify(nullptr, 8, 1016, 1);
    } else if (mode == kPathStopped) {
        Notify(nullptr, 8, 1016, 0);
    } else if (mode == kPathPlaying) {
        if (pathButtons)
            pathButtons->ShowMode(kPathPlaying);
        Notify(nullptr, 9, 1016, 0);
        pathMode = kPathStopped;
    }
    if (pathButtons)
        pathButtons->ShowMode(pathMode);
}

void WalkWindow::PlaceObserver(Fixed x, Fixed y, Fixed z, Fixed roll, Fixed pitch, Fixed heading)
{
    if (!observer)
        return;
    const int16_t at[3] = {RoundHalfUp(x), RoundHalfUp(y), RoundHalfUp(z)};
    observer->SetPosition(at);
    observer->SetAngles(RoundHalfUp(roll), RoundHalfUp(pitch), RoundHalfUp(heading));
}

// ---------------------------------------------------------------------------------------------
// The document's side

namespace {

// The walk window's MDI window: hidden (Window > Walk), it takes the Tools windoid along.
class WalkMdiWindow : public Window {
public:
    explicit WalkMdiWindow(WalkWindowChild* child) : child_(child) {}
    void Hide() override
    {
        Window::Hide();
        if (WalkWindow* controller = child_->Controller())
            controller->HideToolWindoid();
    }

private:
    WalkWindowChild* child_;
};

} // namespace

WalkWindowChild::WalkWindowChild(Document* document) : document_(document)
{
    FrameWindow* frame = GetCurrentFrame();
    auto* observer = document ? dynamic_cast<PathObserver*>(document->observer) : nullptr;
    if (!frame || !observer)
        return;
    // The lower right of the document area, beside the design window's corner.
    RECT content{};
    frame->GetDocumentAreaRect(&content);
    const int w = content.right - content.left, h = content.bottom - content.top;
    const int width = std::max(240, w / 2), height = std::max(200, h / 2);
    RECT r{std::max(0, w - width - 16), std::max(0, h - height - 16), 0, 0};
    r.right = r.left + width;
    r.bottom = r.top + height;
    window_ = new WalkMdiWindow(this);
    window_->Create(&r, "Walk Window", 160, 120, 32000, 32000, 160, 120,
        kWindowCaption | kWindowSizable | kWindowSysMenu, 2);
    if (window_->GetHWND() == nullptr) {
        delete window_;
        window_ = nullptr;
        return;
    }
    frame->AddWindow(window_);
    controller_ = new WalkWindow(document, observer, window_);
    controller_->Init(this);
    controller_->SetState(3);
    controller_->ApplyPreferences(document->GetPreferences(), 1);
}

WalkWindowChild::~WalkWindowChild()
{
    DestroyController();
    if (window_) {
        Window* w = window_;
        window_ = nullptr;
        w->Destroy();
    }
}

void WalkWindowChild::DestroyController()
{
    if (controller_) {
        WalkWindow* c = controller_;
        controller_ = nullptr;
        c->Destroy();
    }
}

void WalkWindowChild::ForgetWindow()
{
    DestroyController();
    window_ = nullptr;
}

void WalkWindowChild::HandleEvent(int32_t kind, int32_t event)
{
    if (controller_)
        controller_->Update(kind, event);
}

void WalkWindowChild::ApplyPreferences(Preferences* preferences, int32_t force)
{
    if (controller_)
        controller_->ApplyPreferences(preferences, force);
}

void WalkWindowChild::PlaceObserver(const FixedPoint3&, const FixedPoint3&)
{
    // The window shows the document's own observer, placed already: it only draws again.
    if (controller_)
        controller_->Update(5, 1016);
}

void WalkWindowChild::SetTitle(const char*)
{
    if (controller_)
        controller_->SetTitle(nullptr);
}

void WalkWindowChild::PlaceWindow(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!window_)
        return;
    RECT r{left, top, right, bottom};
    window_->SetBounds(&r);
}

void WalkWindowChild::ShowWindow()
{
    if (!window_)
        return;
    window_->Show();
    // Asked for by the user: it comes in front of the design window.
    window_->BringToFront();
    if (controller_)
        controller_->SetState(7);
}

void WalkWindowChild::WindowActivated(int active)
{
    if (!controller_)
        return;
    if (active)
        controller_->SetState(7);
    else
        controller_->HideToolWindoid();
}

void WalkWindowChild::BringToFront()
{
    if (window_)
        window_->BringToFront();
}

void (*WalkEditLightingHook)(Document* document, ModelObject* object) = nullptr;
void (*WalkObjectChosenHook)() = nullptr;

ViewEntry* NewWalkWindowChild(Document* document, int32_t kind)
{
    if (kind != 'P' || !dynamic_cast<DesignDocument*>(document))
        return nullptr;
    auto* child = new WalkWindowChild(document);
    if (!child->GetWindow()) {
        delete child;
        return nullptr;
    }
    return child;
}

void InstallWalkWindows()
{
    SetDocumentWindowFactory('P', NewWalkWindowChild);
    // The textured faces the window shows find their texture coordinates here.
    InstallSurfaceTextureCoords();
}

void RemoveWalkWindows()
{
    if (GetDocumentWindowFactory('P') == NewWalkWindowChild)
        SetDocumentWindowFactory('P', nullptr);
    ComputeSurfaceTextureCoordsHook = nullptr;
}
