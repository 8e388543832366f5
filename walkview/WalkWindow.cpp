/*
 * Runs the window in which an observer walks through a document's model: it makes the panes, lays
 * them out and carries events between them and the document. Init must come first, since it makes
 * the panes; SetState then attaches them and, on activation, swaps the design windoids for this
 * window's own. Pane events go up through Notify, which handles some itself and forwards others,
 * while document changes come down through Update and end in a redraw or in new preferences. The
 * shared state is the observer, the target object, the path mode and the list of windoids put
 * away.
 */
#include "walkview/WalkWindow.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/ToolWindoid.h"
#include "editors/TumbleEditor.h"
#include "framework/ColorPalette.h"
#include "framework/DocumentFrames.h"
#include "framework/Framework.h"
#include "framework/LayersWindoid.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "walkview/PathButtons.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkControls.h"
#include "walkview/WalkView.h"
#include "model/DocumentEvents.h"
#include "model/TextureServices.h"

namespace {

int16_t RoundHalfUp(Fixed v) { return int16_t((v >> 16) + ((v >> 15) & 1)); }

// The view gives up this height at its foot and the controls and path buttons take it, so all
// three must measure it here or the strip would overlap or leave a gap.
int ThumbHeight() { return GetSystemMetrics(SM_CYVTHUMB); }

// A preference bit and the view option or render flag it turns on.
struct PreferenceBit {
    int32_t bit;
    int32_t flag;
};

// Bits of the word that have no pair in the list are dropped. A caller passes the inverted word
// for settings that are stored as "off" bits.
int MapBits(int32_t word, std::initializer_list<PreferenceBit> bits)
{
    int flags = 0;
    for (const PreferenceBit& b : bits)
        if (word & b.bit)
            flags |= b.flag;
    return flags;
}

// The path buttons stand at the right end of the controls strip.
class PathButtonPane : public ToolPalettePane {
public:
    explicit PathButtonPane(WalkWindow* owner) : owner_(owner) {}
    void ComputeLayout(RECT* rect, POINT*, int, int flag) override
    {
        owner_->Layout(rect, flag, kWalkPanePathButtons);
        if (ButtonPalette* palette = GetPalette()) {
            // Three buttons share the width the window granted: the full 72 pixels give cells of
            // 24, while a pane squeezed to 50 gives cells of 16.
            palette->SetCellWidth((rect->right - rect->left) / 3);
            // The palette is laid out in the pane's own coordinates, so the rectangle starts at
            // 0,0 and not at the pane's place in the window.
            RECT inside{0, 0, rect->right - rect->left, rect->bottom - rect->top};
            palette->Layout(&inside, nullptr);
        }
    }
    void Draw(int kind, int hScroll, int vScroll) override
    {
        ToolPalettePane::Draw(kind, hScroll, vScroll);
        // Drawn after the palette, so that the buttons do not paint over the rule.
        DrawStripRule(visibleRect_);
    }

private:
    WalkWindow* owner_;
};

constexpr int kPathButtonsWidth = 3 * 24;

} // namespace

// Only stores the pointers. The panes wait for Init, because CreatePaneByKind hands them this
// window and the observer.
WalkWindow::WalkWindow(Document* doc, PathObserver* pathObserver, Window* mdiWindow)
    : observer(pathObserver), document(doc), window(mdiWindow)
{
}

WalkWindow::~WalkWindow() = default;

void WalkWindow::Init(void* ownerObject)
{
    // Set before the panes are made: the path buttons show this mode as soon as they are built.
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
    // The pointers are cleared because the other methods test them for null before use; a late
    // event then finds nothing to act on.
    tools_ = nullptr;
    preview = nullptr;
    colorBar = nullptr;
    view = nullptr;
    controls = nullptr;
    toolPalette = nullptr;
    pathButtons = nullptr;
    Controller::Destroy();
}

// Besides returning the pane, each case stores it in its member, so making a kind a second time
// replaces the pointer without destroying the earlier pane. An unknown kind gives null. Init makes
// four of the kinds; the colour bar exists only if something else asks for it.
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

// The rectangle comes in as the space on offer and goes out as the pane's share. With a 17-pixel
// strip, an area 500 wide and 400 high gives the view rows 0 to 383, the controls columns 0 to 428
// of the strip and the path buttons columns 428 to 500.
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
        // Clamped so that the rectangle never turns inside out: in a window 50 wide the controls
        // shrink to nothing and the buttons get all 50.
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
    // In every state but 2 the colour bar and path buttons are pointed back at this window, so
    // that their events arrive here.
    if (value != 2) {
        if (colorBar)
            colorBar->SetPane(this);
        if (pathButtons)
            pathButtons->owner = this;
    }
    switch (value) {
    case 3:
        // Panes already attached are passed over, so entering this state again does not add them
        // twice.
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
            if (windoid && windoid->IsVisible()) {
                windoid->Hide();
                // Remembers what was hidden here, so that GiveBackWindoids does not show windoids
                // that were already hidden. The search keeps a windoid from being listed twice
                // when this state is entered again.
                if (std::find(putAway_.begin(), putAway_.end(), windoid) == putAway_.end())
                    putAway_.push_back(windoid);
            }
        if (Window* windoid = ToolWindoid()) {
            if (preview && !preview->IsAttached())
                windoid->AddPane(preview);
            // Placed before it is shown, so it does not appear at its old spot first. Under a
            // minimised window it stays hidden, and FollowWindow brings it up on restoring.
            PlaceToolWindoid();
            if (!windoid->IsVisible() && !IsIconic(window->GetHWND()))
                windoid->Show();
        }
        // The colour bar and the lighting command act on the document's object: its root.
        targetObject = document && document->world ? document->world->root : nullptr;
        Notify(nullptr, kEventUpdate, kWalkClickEnded, 0);
        break;
    default:
        break;
    }
}

// The argument is ignored: the title is the same for every document, which is why SetState can
// pass null.
void WalkWindow::SetTitle(const char*)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %s", "Walk", "Window");
    Controller::SetTitle(text);
    if (window)
        window->SetTitle(text);
}

Window* WalkWindow::GetWindow(int32_t) { return window; }

// Looked up afresh on each call, because these windoids can come and go. The list may hold nulls,
// so callers test each entry.
std::vector<Window*> WalkWindow::DesignWindoids() const
{
    std::vector<Window*> windoids;
    if (!document)
        return windoids;
    if (auto* design = dynamic_cast<DesignWindowChild*>(document->FindChildWindow(kDesignViewKind)))
        windoids.push_back(design->GetToolWindoid());
    windoids.push_back(FindLayersWindoid(FrontDocumentWindow()));
    if (Window* slices = FindSlicesWindoid(document))
        windoids.push_back(slices);
    return windoids;
}

// Makes the windoid on first use and returns the same one afterwards. Gives null while the walk
// window has no system window or there is no current frame; a later call then tries again.
Window* WalkWindow::ToolWindoid()
{
    if (tools_ || !window || !window->GetHWND())
        return tools_;
    FrameWindow* frame = GetCurrentFrame();
    if (!frame)
        return nullptr;
    constexpr int kWidth = 100, kHeight = 83;
    RECT w{};
    GetWindowRect(window->GetHWND(), &w);
    RECT r{w.left, w.top, w.left + kWidth, w.top + kHeight};
    tools_ = new Window;
    tools_->Create(&r, "Tools", 20, 20, 800, 800, 0, 0,
        kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    if (!tools_->GetHWND()) {
        delete tools_;
        tools_ = nullptr;
        return nullptr;
    }
    frame->AddWindow(tools_);
    // Keeps the frame the windoid was added to, since ToolWindoidStands must search that frame's
    // list even when another frame has become current.
    toolsFrame_ = frame;
    RECT client{};
    tools_->GetClientScreenRect(&client);
    const RECT fitted{client.left, client.top, client.left + kWidth, client.top + kHeight};
    tools_->SetBounds(&fitted);
    PlaceToolWindoid();
    return tools_;
}

void WalkWindow::PlaceToolWindoid()
{
    if (!ToolWindoidStands() || !window || !window->GetHWND())
        return;
    RECT t{};
    GetWindowRect(tools_->GetHWND(), &t);
    // Moves only when the place differs, and leaves size, stacking order and activation alone, so
    // following the walk window does not take the focus from it.
    const POINT at = WindoidPlaceBy(tools_, window);
    if (at.x != t.left || at.y != t.top)
        SetWindowPos(tools_->GetHWND(), nullptr, at.x, at.y, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WalkWindow::FollowWindow()
{
    if (!ToolWindoidStands() || !window || !window->GetHWND())
        return;
    if (IsIconic(window->GetHWND())) {
        HideToolWindoid();
        return;
    }
    PlaceToolWindoid();
    // Restored while it is the active window: its windoid comes back with it.
    if (!tools_->IsVisible() && window->IsVisible() && GetActiveWindowObject(nullptr) == window)
        tools_->Show();
}

// Tells whether the windoid still exists by looking for its address in the frame's list, without
// touching the object, which may already be gone. Callers must ask this before using tools_.
bool WalkWindow::ToolWindoidStands() const
{
    if (!tools_)
        return false;
    if (!toolsFrame_)
        return true;
    const std::vector<Window*>& all = toolsFrame_->Windows();
    return std::find(all.begin(), all.end(), tools_) != all.end();
}

bool WalkWindow::PutsAway(const Window* windoid) const
{
    return std::find(putAway_.begin(), putAway_.end(), windoid) != putAway_.end();
}

void WalkWindow::GiveBackWindoids()
{
    // Only windoids that still stand: one gone meanwhile is not in the list any more.
    for (Window* windoid : DesignWindoids())
        if (windoid && PutsAway(windoid) && !windoid->IsVisible())
            windoid->Show();
    // Emptied even of windoids that were not shown again, so the next activation starts a new
    // list.
    putAway_.clear();
}

void WalkWindow::HideToolWindoid()
{
    if (ToolWindoidStands() && tools_->IsVisible())
        tools_->Hide();
}

void WalkWindow::TurnPreview()
{
    // Roll goes in the low 16 bits and pitch in the high ones: roll 5 and pitch 3 make 0x00030005.
    // The unsigned cast keeps a negative roll from spreading its sign bits over the pitch.
    if (preview && observer)
        preview->Rotate(int32_t(uint16_t(observer->roll)) | (int32_t(observer->pitch) << 16),
            observer->heading);
}

// Only a design document has a chosen texture. For any other document, or none, the result is
// false and the texture null, which GetSelectedTexture relies on.
bool WalkWindow::ChosenTexture(TextureEntry** texture)
{
    *texture = nullptr;
    auto* design = dynamic_cast<DesignDocument*>(document);
    return design && Textures().ChosenTexture(design, texture);
}

void* WalkWindow::GetSelectedTexture()
{
    TextureEntry* texture = nullptr;
    ChosenTexture(&texture);
    return texture;
}

Preferences* WalkWindow::DocumentPreferences() const
{
    return document ? document->GetPreferences() : nullptr;
}

void WalkWindow::Notify(void* sender, int32_t kindOf, int32_t code, int32_t value)
{
    // Sender and value are passed on only where a case names them; otherwise the document gets
    // null and 0.
    auto forward = [&](int32_t k, int32_t c, void* from = nullptr, int32_t v = 0) {
        if (document)
            document->HandleEvent(k, c, from, v);
    };
    switch (kindOf) {
    case kEventRedraw:
        forward(kEventRedraw, code);
        // The observer's place, and the path it records, are kept in the level.
        if (code == kWalkMoved && document)
            document->SetDirty(1);
        break;
    case kEventEdit:
        // Handled here and not forwarded as an edit. The object is the one SetState took on
        // activation, the root of the document's world, so the colour goes to the root and not to
        // a picked object.
        if (code == kCodeColor) {
            // Without an object to colour there is nothing to change.
            if (!targetObject || !colorBar)
                break;
            const RGB16 c = colorBar->GetColor();
            targetObject->SetColor(ModelColor{c.red, c.green, c.blue}, 0xFFFF, 1);
            if (view)
                view->Refresh(kDrawWhole);
            if (document)
                document->SetDirty(1);
        } else if (code == kWalkEditLighting) {
            // The lighting window opens on the object, where the program can show one.
            if (!targetObject)
                break;
            if (WalkEditLightingHook && document)
                WalkEditLightingHook(document, targetObject);
        } else if (code == kCodeObjectSelected || code == kCodeOpenSurface) {
            // The design views select the object, or open its surface: the level as a whole is
            // nothing they select.
            if (code == kCodeObjectSelected && sender == targetObject)
                sender = nullptr;
            forward(kEventEdit, code, sender, value);
        } else {
            forward(kEventEdit, code);
        }
        break;
    case kEventUpdate:
        // Levelled, or at the end of a click or a held button: the preview turns as the
        // observer did. The end of a click goes no further.
        if (code == kWalkMoved || code == kWalkClickEnded)
            TurnPreview();
        if (code != kWalkClickEnded)
            forward(kEventUpdate, code);
        break;
    case kEventRecord:
        if (code == kDocumentRedraw && document)
            document->SetPathRecording(value);
        break;
    case kEventPlay:
        if (code == kDocumentRedraw && document)
            document->PlayPath();
        break;
    default:
        break;
    }
}

// Reseating finds the space around the observer again before the refresh, for changes that may
// have moved or removed the walls about it; the frame would otherwise be drawn from the old space.
void WalkWindow::Redraw(bool reseat)
{
    if (reseat && observer)
        observer->FindContainingSpace();
    if (view)
        view->Refresh(kDrawWhole);
}

// The same code can mean different work by event kind: kCodeApply reads the preferences again
// after a done or update event, reseats the observer after an add, remove or edit, and only
// repaints after a redraw.
void WalkWindow::Update(int32_t kindOf, int32_t code)
{
    auto any = [code](std::initializer_list<int32_t> codes) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    switch (kindOf) {
    case kEventDone:
    case kEventUpdate:
        // The design views' edits end with (7, 1013): every open view shows the model as it is.
        if (any({kCodeObjectSetting, kCodeObjects, kCodeGeometry, kDocumentRedraw, kCodeSlices}))
            Redraw(true);
        else if (any({kCodeApply, kDocumentRead, kDocumentNew}))
            ApplyPreferences(DocumentPreferences(), kindOf == kEventDone ? 1 : 0);
        break;
    case kEventAdd:
    case kEventRemove:
    case kEventEdit:
        if (any({kCodeObjectSetting, kCodeObjects, kCodeApply, kDocumentRedraw, kCodeSlices}))
            Redraw(true);
        break;
    case kEventRedraw:
        if (any({kCodeObjectSetting, kCodeGeometry, kCodeApply, kDocumentRedraw, kCodePick,
                kCodeSlices}))
            Redraw(false);
        break;
    default:
        break;
    }
}

// Takes over each preference group that is marked changed, or all of them when forced; a group
// whose change field is -1 is otherwise skipped. Bit 1 of r asks for a new layout and bit 2
// records a changed aspect, so any value from 1 to 3 makes the view adjust.
void WalkWindow::ApplyPreferences(Preferences* preferences, int32_t force)
{
    if (!preferences || !observer)
        return;
    int r = 0;
    if (NavigationPreferences* n = preferences->Navigation(); n && (force || n->change != -1)) {
        if (n->lens[0] != observer->lens || n->lens[1] != observer->film)
            observer->SetLens(n->lens[0], n->lens[1]);
        // Replaces the view's whole option word, so an option whose bit is clear is switched off.
        // Flags of 5 give press-to-move and zone ticks only.
        const auto options = int16_t(MapBits(n->flags,
            {{1, kWalkPressToMove}, {2, kWalkCrossHair}, {4, kWalkZoneTicks}, {8, kWalkCollision}}));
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
        // Textures and smooth shading are on unless their "off" bits are set.
        int flags = MapBits(g->shading, {{1, kRenderFills}, {2, kRenderFrames}})
            | MapBits(~g->shading, {{8, kRenderTextures}, {0x10, kRenderSmoothShading}})
            | MapBits(g->options,
                {{1, kRenderSeeThroughOuter}, {2, kRenderSeeThroughInner},
                    {4, kRenderSeeThroughConnected}})
            | MapBits(g->drawing, {{4, kRenderShaded}, {1, kRenderUnshaded}, {2, kRenderWhite}});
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
        Notify(nullptr, kEventRecord, kDocumentRedraw, 1);
    } else if (mode == kPathStopped) {
        Notify(nullptr, kEventRecord, kDocumentRedraw, 0);
    } else if (mode == kPathPlaying) {
        // The buttons show playing before the document is asked to play. Once that call returns
        // the mode falls back to stopped, and the buttons are set again below.
        if (pathButtons)
            pathButtons->ShowMode(kPathPlaying);
        Notify(nullptr, kEventPlay, kDocumentRedraw, 0);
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
    // Angles are compared by their low 8 bits, a full turn being 256: a heading of 256 matches an
    // observer at 0, and -1 matches 255.
    const int16_t angles[3] = {RoundHalfUp(roll), RoundHalfUp(pitch), RoundHalfUp(heading)};
    // The walk window shows the document's own observer, which the document has just placed
    // there: placing it again would lose the placement it keeps from before the move.
    if (observer->x == at[0] && observer->y == at[1] && observer->z == at[2]
        && observer->roll == (angles[0] & 255) && observer->pitch == (angles[1] & 255)
        && observer->heading == (angles[2] & 255))
        return;
    observer->SetPosition(at);
    observer->SetAngles(angles[0], angles[1], angles[2]);
}

// Null until another layer sets it; Notify tests it, so the lighting command does nothing before
// then.
void (*WalkEditLightingHook)(Document* document, ModelObject* object) = nullptr;
