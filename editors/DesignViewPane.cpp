/*
 * Runs the design view's pane and the three small panes it owns: a vertical ruler for depth, a
 * strip at the window's foot and the buttons that switch the orientation. Notify takes what
 * happens inside the view and mostly passes it up, while HandleEvent takes what comes down and
 * refreshes the panes concerned. The depth range is cached from the preferences: handlers clear
 * rangeLoaded_, and the next LoadDepthRange reads it again. A change of orientation keeps one
 * world point at the same pixel, then brings rulers and buttons into line. The owned panes exist
 * only once Init has run.
 */
#include "editors/DesignViewPane.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/InfoBarWindoid.h"
#include "editors/ViewCanvas.h"
#include "editors/WindowBorrowing.h"
#include "editors/DesignMenu.h"
#include "framework/ColorPalette.h"
#include "framework/Framework.h"
#include "framework/ShellBasics.h"
#include "framework/LayerListPane.h"
#include "framework/LayersWindoid.h"
#include "model/DesignObject.h"
#include "model/DocumentEvents.h"
#include "model/PtrAt.h"
#include "model/ValueChange.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

namespace {

// In 16.16 fixed point, so 4800 whole units either side of zero. Twice this value still fits in 32
// bits.
constexpr Fixed kDepthLimit = 4800 << 16;

// One number for a notification's or an event's kind and code, to choose by both at once.
constexpr int32_t EventKey(int32_t what, int32_t code) { return what * 10000 + code; }

// Axes count from 1. Any value other than 1 or 2 reads z, so callers check the range first where
// it matters.
Fixed AxisOf(const FixedPoint3& p, int axis) { return axis == 1 ? p.x : axis == 2 ? p.y : p.z; }

void SetAxisOf(FixedPoint3* p, int axis, Fixed v) { (axis == 1 ? p->x : axis == 2 ? p->y : p->z) = v; }

// The view-switch button that shows an orientation, -1 for the ones without a button.
int SwitchButtonOf(int orientation)
{
    // The even orientations are the opposites of the odd ones and have no button; the -1 they give
    // makes SetUp and SetOrientation leave all three buttons up.
    switch (orientation) {
    case 1:
        return 0;
    case 3:
        return 1;
    case 5:
        return 2;
    default:
        return -1;
    }
}

// The shape palette's buttons: the shape (1 straight, 2 cone, 4 ellipsoid) and the part.
struct ShapeButton {
    // Part 3 is the whole shape, 1 its upper half and 2 its lower half.
    int id, shape, part;
};
constexpr ShapeButton kShapeButtons[] = {{kToolShapeEllipsoid, 4, 3},
    {kToolShapeUpperEllipsoid, 4, 1}, {kToolShapeLowerEllipsoid, 4, 2}, {kToolShapeCone, 2, 3},
    {kToolShapeUpperCone, 2, 1}, {kToolShapeStraight, 1, 3}, {kToolShapeLowerCone, 2, 2}};

// The pointer leads into the constant table, so it stays valid and is not to be deleted. Null
// means the id is no shape button, which DoToolCommand takes as a tool for the base class.
const ShapeButton* FindShapeButton(int id)
{
    for (const ShapeButton& b : kShapeButtons)
        if (b.id == id)
            return &b;
    return nullptr;
}

// Widens the box by every object of the list that is still in the tree under `o`.
void WidenBySelected(const DesignObject* o, const DynArray* list, FixedPoint3* lo, FixedPoint3* hi,
    bool* found)
{
    // The list's entries are compared by address and not followed. An entry whose object has left
    // the tree therefore adds nothing to the box.
    for (int32_t i = 0; i < list->GetCount(); i++) {
        if (PtrAt<DesignObject>(list, i) != o)
            continue;
        FixedPoint3 a, b;
        o->GetExtent(&a, &b);
        // A lower corner beyond the upper one marks an empty extent, which must not widen the box.
        // The break leaves the list loop only; the members below are still visited.
        if (a.x > b.x)
            break;
        *lo = {std::min(lo->x, a.x), std::min(lo->y, a.y), std::min(lo->z, a.z)};
        *hi = {std::max(hi->x, b.x), std::max(hi->y, b.y), std::max(hi->z, b.z)};
        *found = true;
        // One match is enough, so an object listed twice is measured once.
        break;
    }
    // The members are searched whether or not their parent was listed. A member that is no
    // DesignObject is passed over together with anything under it.
    for (int32_t i = 0; i < o->CountMembers(); i++)
        if (const auto* m = dynamic_cast<const DesignObject*>(o->GetMember(i)))
            WidenBySelected(m, list, lo, hi, found);
}

// Rounds halves upward: 1.5 gives 2 and -1.5 gives -1. The sum is made in 64 bits so that adding
// the half cannot overflow near the largest Fixed.
int32_t RoundWhole(Fixed v) { return int32_t((int64_t(v) + 0x8000) >> 16); }

// The box around everything the level holds; false for an empty level.
bool LevelExtent(const DesignObject* root, FixedPoint3* lo, FixedPoint3* hi)
{
    // Stays false for a null root as well, and then lo and hi are left as the caller had them.
    bool found = false;
    for (int32_t i = 0; root != nullptr && i < root->CountMembers(); i++) {
        const auto* m = dynamic_cast<const DesignObject*>(root->GetMember(i));
        if (m == nullptr)
            continue;
        FixedPoint3 a, b;
        m->GetExtent(&a, &b);
        // A box inverted along any axis is empty and is left out.
        if (a.x > b.x || a.y > b.y || a.z > b.z)
            continue;
        // The first real box is copied rather than merged, so the caller need not prepare lo and
        // hi.
        if (!found) {
            *lo = a;
            *hi = b;
            found = true;
            continue;
        }
        *lo = {std::min(lo->x, a.x), std::min(lo->y, a.y), std::min(lo->z, a.z)};
        *hi = {std::max(hi->x, b.x), std::max(hi->y, b.y), std::max(hi->z, b.z)};
    }
    return found;
}

// Adds in 64 bits: two values of 16384 units or more would already overflow a 32-bit sum.
Fixed Middle(Fixed a, Fixed b) { return Fixed((int64_t(a) + b) / 2); }

// The buttons of the view-switch pane: a press only marks the button; its release switches.
class ViewSwitchPalette : public ButtonPalette {
public:
    explicit ViewSwitchPalette(ViewSwitchPane* owner) : owner_(owner) {}
    // To be called before Layout, which works from these cell sizes.
    void SetCell(int width, int height)
    {
        cellWidth_ = width;
        cellHeight_ = height;
    }
    void Release(int index, int downIndex, int) override
    {
        // The release counts only on the button that was pressed, so sliding off it cancels the
        // switch. The limit of 2 matches the three commands CommandOf knows.
        if (index < 0 || index > 2 || index != downIndex || index >= GetCount())
            return;
        // The press marked this button while the current view's stayed down: only one stays.
        for (int i = 0; i < GetCount(); i++)
            if (i != index)
                SetSelected(i, 0);
        SelectAndRefresh(index);
        // A code of 0 stands for no command and is not posted. The orientation itself changes
        // later, when the command reaches DoViewCommand.
        if (const int32_t code = owner_->CommandOf(index))
            PostFrameCommand(code);
    }

private:
    ViewSwitchPane* owner_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The depth ruler

void DesignRuler::Draw(int kind, int hScroll, int vScroll)
{
    // State 2 is the one in which SetState puts the windoids away; the ruler is dimmed for as long
    // as its view is in it.
    SetDimInactive(pane_ != nullptr && pane_->GetState() == 2);
    // A scroll arrives as a bar position. With vScroll at -100 and 200 units showing, the top is
    // at 100 and the centre becomes 100 - 200 / 2 = 0. The product is clamped in 64 bits before it
    // is narrowed to Fixed.
    if (kind == kDrawScrolled) {
        // The bar's position is the value at the top, negated: down shows smaller values.
        CentreOnValue(Fixed(std::clamp<int64_t>(
            (int64_t(-vScroll) - ShownSpan() / 2) * 65536, -kDepthLimit, kDepthLimit)));
        // The new centre has moved every tick, so the ruler is drawn whole instead of shifted.
        kind = kDrawWhole;
        HandBackKeys();
    }
    Ruler::Draw(kind, hScroll, vScroll);
}

// The ruler's length in whole world units. The sign is dropped because the distance may come out
// negative on a vertical ruler, and the shift discards the fraction.
int32_t DesignRuler::ShownSpan() const
{
    return int32_t(std::abs(int64_t(PixelToWorld(GetLength(), 0))) >> 16);
}

// Bar positions are negated top values. With 200 units showing they run from -4800, where the top
// shows 4800, to 4600, where the bottom shows -4800. When more than 9600 units fit, the maximum
// falls back to the minimum and the bar has a single position.
void DesignRuler::ComputeScrollLimits()
{
    Ruler::ComputeScrollLimits();
    vScrollMin_ = -(kDepthLimit >> 16);
    vScrollMax_ = std::max(vScrollMin_, (kDepthLimit >> 16) - ShownSpan());
}

void DesignRuler::SyncScrollBar()
{
    if (!IsAttached())
        return;
    // The limits depend on the current length and scale, so they are computed before the range is
    // set and the value is clamped to them.
    ComputeScrollLimits();
    SetVScrollRange(vScrollMin_, vScrollMax_);
    // At least 1, and so are the page and line steps below, so the bar still moves when less than
    // one unit shows.
    const int32_t span = std::max<int32_t>(ShownSpan(), 1);
    SetVScrollPage(std::max(span / 2, 1));
    SetVScrollLine(std::max(span / 8, 1));
    // The reverse of the sum in Draw: centre 0 with 200 units showing puts the top at 100 and the
    // bar at -100, which Draw turns back into centre 0. The two must change together.
    const int64_t top = (int64_t(centre_) >> 16) + span / 2;
    SetVScrollValue(int(std::clamp<int64_t>(-top, vScrollMin_, vScrollMax_)));
}

void DesignRuler::ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag)
{
    // Tick band, marker band and range marker always; the preferences may add the origin.
    SetFlags(GetFlags(1) | kRulerTickBand | kRulerMarkerBand | kRulerRangeMarker, 1);
    // It fills the windoid it stands in.
    const RECT whole = *rect;
    // The base class may narrow the rectangle for its own purposes, so the whole one is saved
    // before and put back after.
    Ruler::ComputeLayout(rect, scroll, mode, flag);
    *rect = whole;
    // The pane replaces the rectangle with the windoid's bounds when that windoid exists and
    // leaves it as it is otherwise.
    if (pane_ != nullptr)
        pane_->GetControlRect(rect, pane_, kWindowInfo);
}

void DesignRuler::LayoutChanged()
{
    // The bands and the end box stop where the scroll bar begins.
    if (hwnd_ != nullptr) {
        // The visible rectangle is cut to the client width before the base class lays out its
        // bands in it. A client width of zero is ignored, or a window without a size yet would
        // leave the ruler no width.
        RECT client{};
        GetClientRect(hwnd_, &client);
        if (client.right > 0)
            visibleRect_.right = std::min(visibleRect_.right, client.right);
    }
    Ruler::LayoutChanged();
    // A new length moves the middle: the same value stays there.
    CentreOnValue(centre_);
}

void DesignRuler::MouseDown(int x, int y, int flags)
{
    // While its view is in state 2 a press does nothing on the ruler, so no marker can be dragged
    // then.
    if (pane_ != nullptr && pane_->GetState() == 2)
        return;
    Ruler::MouseDown(x, y, flags);
}

void DesignRuler::MouseUp(int x, int y, int flags)
{
    // Runs in every state, so even a press that MouseDown ignored gives the keys back.
    Ruler::MouseUp(x, y, flags);
    HandBackKeys();
}

// The message is posted rather than sent, so the mouse or scroll handling under way finishes
// before the activation changes.
void DesignRuler::HandBackKeys()
{
    // A click on the ruler or its bar activated the windoid: the keys and the active caption go
    // back to the frame and the view, as after a click in the Tools windoid.
    if (Window* w = GetWindow(); w != nullptr && w->IsWindoid() && w->GetHWND() != nullptr)
        PostMessageA(w->GetHWND(), kWindoidHandBack, 0, 0);
}

void DesignRuler::GetContentRect(RECT* out)
{
    // The base class's rectangle is widened to hold the whole depth range. Pixels grow downward,
    // so the values are negated: a range from -100 to 300 asks for a top of -300 or less and a
    // bottom of 100 or more.
    Ruler::GetContentRect(out);
    if (pane_ == nullptr)
        return;
    RECT extent;
    pane_->GetExtent(&extent);
    out->top = std::min<LONG>(out->top, -extent.top);
    out->bottom = std::max<LONG>(out->bottom, -extent.bottom);
}

void DesignRuler::CentreOnValue(Fixed value)
{
    // The value is kept even when the ruler has no length yet; LayoutChanged calls here again with
    // it once there is one.
    centre_ = std::clamp(value, -kDepthLimit, kDepthLimit);
    if (GetLength() <= 0)
        return;
    // The middle pixel of a vertical ruler lies below its origin: larger values go up.
    CenterOn(centre_);
    // The ticks follow from the new origin, and the bar follows from centre_, so both come after
    // the move.
    ComputeTicks();
    SyncScrollBar();
}

int DesignRuler::ScrollStep(int y)
{
    // Only the sign of y counts. Each call moves the centre by one page.
    if (y == 0)
        return 0;
    // The page is turned from pixels into a world distance at the present scale, so a step covers
    // less depth when zoomed in. With a page worth 50 units, y = -1 takes centre 0 to 50.
    const Fixed page = PixelToDistance(std::max<int32_t>(ScrollPage(), 1));
    // Past the top shows larger values, past the bottom smaller ones.
    const int64_t next = int64_t(centre_) + (y < 0 ? page : -int64_t(page));
    CentreOnValue(Fixed(std::clamp<int64_t>(next, -kDepthLimit, kDepthLimit)));
    if (IsAttached())
        Refresh(kDrawWhole);
    // Answers 1 even when the centre was already at the limit and did not move.
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The strip

void StripPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    // The view that owns the strip decides its place; without one the rectangle stays as passed
    // in.
    if (client_ != nullptr)
        client_->GetControlRect(rect, client_, kLayoutDepthStrip);
}

void StripPane::Draw(int, int, int)
{
    // A result other than 0 from BeginDraw means there is nothing to draw into, and then EndDraw
    // must not be called either.
    if (hwnd_ == nullptr || BeginDraw() != 0)
        return;
    RECT r = visibleRect_;
    PortEraseRect(&r);
    PortSetForeColor(RGB16{0, 0, 0});
    // The last 15 pixels form a box for the mark. The line along the top stops at its left edge,
    // so the box is open above.
    const int box = r.right - 15;
    PortMoveTo(box, r.top);
    PortLineTo(box, r.bottom);
    PortMoveTo(r.left, r.top);
    PortLineTo(box, r.top);
    PortSetFont(125, 16, 0);
    PortSetTextMode(1);
    const int middle = (r.top + r.bottom) / 2;
    PortDrawChar(':', POINT{r.right - 12, middle + 8 - 3 - 16});
    // The font used for the mark is replaced before EndDraw, so that it does not carry over into
    // later drawing.
    PortSetFont(0, 12, 0);
    EndDraw();
    // The drawing was made off screen and shows only after this copy.
    CopyFromOffscreen(&r);
}

void StripPane::MouseDown(int, int, int)
{
    // A press anywhere in the strip makes the window run its resize handling again; the position
    // is not used.
    if (Window* w = GetWindow())
        w->Resized();
}

// ---------------------------------------------------------------------------------------------
// The view switch

ViewSwitchPane::ViewSwitchPane() = default;

ViewSwitchPane::~ViewSwitchPane() = default;

// The order of the buttons, top, front, right, is shared with SwitchButtonOf and CommandOf, so a
// change here needs the same change there. An initial of -1 leaves all of them up.
void ViewSwitchPane::SetUp(ViewPane* owner, int initial)
{
    owner_ = owner;
    auto* palette = new ViewSwitchPalette(this);
    palette->Init(3);
    const bool design = owner != nullptr && owner->GetKind() == kDesignViewKind;
    static const char* const kDesignHelp[] = {"Top View", "Front View", "Right View"};
    static const int kViewButtons[] = {kToolViewTop, kToolViewFront, kToolViewRight};
    for (int i = 0; i < 3; i++) {
        palette->AddButton(kViewButtons[i]);
        if (design)
            palette->SetHelpText(i, kDesignHelp[i]);
    }
    SetPalette(palette);
    if (initial >= 0 && initial < 3)
        palette->SetSelected(initial, 1);
}

void ViewSwitchPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (owner_ != nullptr)
        owner_->GetControlRect(rect, owner_, kLayoutViewSwitch);
    // The cast relies on SetUp having installed the palette; before SetUp there may be none, and
    // only the pane's own rectangle is set.
    auto* palette = static_cast<ViewSwitchPalette*>(GetPalette());
    if (palette == nullptr)
        return;
    const int n = palette->GetCount();
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // Each button an equal share of the width and the whole height.
    const int cell = owner_ != nullptr && owner_->GetKind() == kDesignViewKind && n > 0
        ? std::max(1, width / n)
        : 18;
    // The cell size goes in first because Layout uses it. Three buttons in 100 pixels get 33 each
    // and leave one pixel over; the floor of 1 keeps a very narrow pane from giving empty cells.
    palette->SetCell(cell, std::max(1, height));
    // The palette is laid out in the pane's own coordinates, so its rectangle starts at zero and
    // not at the pane's place in the window.
    RECT local{0, 0, width, height};
    palette->Layout(&local, nullptr);
}

int32_t ViewSwitchPane::CommandOf(int index) const
{
    // The same three buttons serve two kinds of view: in a design view they choose the
    // orientation, in others the side of a surface.
    const bool design = owner_ != nullptr && owner_->GetKind() == kDesignViewKind;
    static const int32_t kDesign[] = {kCommandViewTop, kCommandViewFront, kCommandViewRight};
    static const int32_t kSurface[]
        = {kCommandViewOutside, kCommandViewInside, kCommandViewBothSides};
    if (index < 0 || index > 2)
        return 0;
    return design ? kDesign[index] : kSurface[index];
}

// ---------------------------------------------------------------------------------------------
// The design pane

DesignPane::DesignPane(int orientation)
    : initialOrientation_(orientation >= 1 && orientation <= 6 ? orientation : 1)
{
    // The kind is set here because ViewSwitchPane::SetUp, called from Init, reads it to choose the
    // help texts, and CommandOf reads it to choose the commands.
    SetKind(kDesignViewKind);
}

DesignPane::~DesignPane()
{
    // The canvas's list holds a plain pointer to the menu. It is taken out before the menu is
    // deleted, or the menu bar could still reach it.
    if (designMenu_ != nullptr) {
        if (canvas != nullptr) {
            MenuList* menus = canvas->GetMenuList();
            menus->erase(std::remove(menus->begin(), menus->end(), designMenu_), menus->end());
        }
        delete designMenu_;
        designMenu_ = nullptr;
    }
    // designToolPane is a second pointer to viewSwitch_, cleared so that it does not outlive the
    // pane. A pane put there by someone else is left alone.
    if (designToolPane == viewSwitch_)
        designToolPane = nullptr;
    // Some of these may be null: Init may not have run, and Notify may already have destroyed the
    // depth ruler.
    for (Pane* p : {static_cast<Pane*>(depthRuler_), static_cast<Pane*>(strip_),
             static_cast<Pane*>(viewSwitch_)})
        if (p != nullptr)
            p->Destroy();
}

void DesignPane::Init(void* ownerObject)
{
    // Comes first, as the canvas, the view state and the two canvas rulers are used below.
    ViewPane::Init(ownerObject);
    if (viewState != nullptr)
        viewState->SetOrientation(initialOrientation_);
    // The ruler reports to depthOwner_ instead of to the pane, so its scrolling moves the ruler
    // alone and not the canvas.
    depthRuler_ = new DesignRuler(&depthOwner_, this);
    depthRuler_->SetOrientation(2);
    depthRuler_->SetFlags(kRulerTickBand | kRulerMarkerBand | kRulerRangeMarker, 1);
    depthRuler_->SetFlags(1, 4);
    depthRuler_->SetAxis(viewState != nullptr ? viewState->GetDepthAxis() : 3);
    // The second marker is the one that shows the depth range. UpdateRulerMarkers passes over a
    // ruler that lacks it.
    depthRuler_->EnsureSecondMarker();
    for (Ruler* r : {hRuler, vRuler})
        r->EnsureSecondMarker();
    strip_ = new StripPane(this);
    viewSwitch_ = new ViewSwitchPane();
    viewSwitch_->SetUp(this, SwitchButtonOf(initialOrientation_));
    designToolPane = viewSwitch_;
    // The menu bar shows the canvas's menus while its window is active.
    designMenu_ = new DesignMenu(this);
    canvas->GetMenuList()->push_back(designMenu_);
    // With the cache marked stale, the call below reads the range from the preferences before
    // giving it to all three rulers.
    rangeLoaded_ = false;
    UpdateRulerMarkers(7);
}

int DesignPane::GetOrientation() const
{
    // Until there is a view state the answer is the orientation the constructor was given.
    return viewState != nullptr ? viewState->GetOrientation() : initialOrientation_;
}

Pane* DesignPane::GetControl(Controller* requester, int32_t id)
{
    // The document keeps these panes; each owns its palette.
    if (id != 99 && id != 100)
        return ViewPane::GetControl(requester, id);
    // Every call makes a new pane, so the caller must keep the one it gets. This view is its first
    // owner; SetState hands the palette to whichever design view becomes active.
    auto* pane = new ToolPalettePane();
    if (id == 99) {
        auto* modifiers = new ModifierButtonGroup();
        modifiers->Init();
        modifiers->SetOwner(this);
        pane->SetPalette(modifiers);
    } else {
        auto* shapes = new DesignToolPalette();
        shapes->Init();
        shapes->SetOwner(this);
        // Its one column as wide as the two of the palettes above it.
        shapes->SetButtonSize(1);
        shapes->SetCellWidth(2 * shapes->GetCellWidth());
        pane->SetPalette(shapes);
    }
    return pane;
}

void DesignPane::ShowPalettes()
{
    // The modifiers under the main tools, the shapes under the modifiers.
    PutInToolWindoid({subPalette, GetShapePane()}, {toolPane, subPalette, GetShapePane()});
    ViewPane::ShowPalettes();
}

void DesignPane::GetPaletteColumn(RECT* out) const
{
    *out = AttachedBounds({toolPane, subPalette, palette100});
}

void DesignPane::DoToolCommand(int32_t tool, int32_t arg, int32_t toolMode)
{
    // Handled here and not passed on: the tool is recorded and the canvas told, and nothing of the
    // base class's tool handling runs.
    if (tool == kToolConnect) {
        currentTool = int16_t(tool);
        if (canvas != nullptr)
            canvas->SetTool(tool);
        return;
    }
    // A shape button is no tool. It leaves currentTool as it was and, in tool mode 2, reshapes the
    // selection at once.
    const ShapeButton* shape = FindShapeButton(tool);
    if (shape == nullptr) {
        ViewPane::DoToolCommand(tool, arg, toolMode);
        return;
    }
    // A single click only chooses the shape of new objects.
    if (toolMode == 2)
        if (auto* design = dynamic_cast<DesignCanvas*>(canvas))
            SetSelectionShape(design, shape->shape, shape->part);
}

void DesignPane::GetShape(int* shape, int* part) const
{
    const auto* pane = GetShapePane();
    const auto* palette = pane != nullptr ? dynamic_cast<ButtonPalette*>(pane->GetPalette()) : nullptr;
    // The choice is not stored in the view but read from the palette, where the first button that
    // is down decides. Without a palette or a pressed button it is 1 and 3, the whole straight
    // shape.
    const ShapeButton* chosen = nullptr;
    if (palette != nullptr)
        for (int i = 0; i < palette->GetCount() && chosen == nullptr; ++i)
            if (palette->GetState(i))
                chosen = FindShapeButton(palette->GetId(i));
    *shape = chosen != nullptr ? chosen->shape : 1;
    *part = chosen != nullptr ? chosen->part : 3;
}

uint16_t DesignPane::GetOpacity() const
{
    // Without the palette new objects are opaque, as the palette starts.
    return OpacityChosenIn(subPalette != nullptr ? subPalette->GetPalette() : nullptr);
}

void DesignPane::SetState(int32_t value)
{
    // In states 2 and 12 the view does not claim the shared palettes or the depth windoid, so they
    // keep speaking to the view that had them.
    if (value != 2 && value != 12) {
        AttachInfoBar();
        // The document's palettes now speak to this view.
        if (subPalette != nullptr)
            if (auto* modifiers = dynamic_cast<PlainButtonGroup*>(subPalette->GetPalette()))
                modifiers->SetOwner(this);
        if (ToolPalettePane* shapes = GetShapePane())
            if (auto* palette = dynamic_cast<PlainButtonGroup*>(shapes->GetPalette()))
                palette->SetOwner(this);
    }
    // The base class changes the state after the palettes have their new owner and before anything
    // below looks at windows.
    ViewPane::SetState(value);
    if (depthRuler_ != nullptr)
        depthRuler_->SetDimInactive(value == 2);
    if (value == 3) {
        // The strip stays at the foot of the view's window; the depth ruler stands in the depth
        // windoid, unless another view's ruler is there.
        if (Window* window = GetWindow(kind))
            if (strip_ != nullptr && !strip_->IsAttached())
                window->AddPane(strip_);
        // The ruler joins an empty windoid only. Taking the place of another view's ruler is left
        // to AttachInfoBar.
        if (Window* info = GetWindow(kWindowInfo))
            if (depthRuler_ != nullptr && !depthRuler_->IsAttached() && info->Panes().empty())
                info->AddPane(depthRuler_);
        // The value is unchanged, but the call works out the ticks and the scroll bar afresh for
        // the window the ruler now stands in.
        if (depthRuler_ != nullptr)
            depthRuler_->CentreOnValue(depthRuler_->GetCentreValue());
        // The text may be null because SetTitle makes its own from the orientation's name.
        SetTitle(nullptr);
    }
    // The layers and the depth ruler belong to the design views: they go with the last one to
    // leave the front and come back with the next. The depth ruler shows whenever a design view
    // is in front: nothing else sets the depth new objects are built at.
    if (value == 2) {
        // Put away, not closed: the panes stay in the windoids, which the branch below brings
        // back.
        for (int32_t id : {kWindowLayers, kWindowInfo})
            if (Window* windoid = GetWindow(id))
                windoid->PutAwayWithView();
    } else if (value == 1 || value == 7 || value == 12) {
        BringLayersWindoidBack(GetWindow(kWindowLayers));
        // The depth windoid comes back only if it holds this view's ruler, so a view never brings
        // up another's.
        if (Window* info = GetWindow(kWindowInfo); ShowsDepthRulerIn(info))
            BringInfoBarWindoidBack(info, GetWindow(kind), GetWindow(kWindowTools));
    }
    // These are changes between active and inactive, so the dimming set above has to be drawn.
    if ((value == 2 || value == 7) && depthRuler_ != nullptr && depthRuler_->IsAttached())
        depthRuler_->Refresh(kDrawWhole);
    // Whatever the state, the range the view builds in is read again when next asked.
    Notify(nullptr, kEventUpdate, kCodeDepthRuler, 0);
}

namespace {

// A null marker counts as different, which makes AdoptStoredGuides build the list anew.
bool SameGuide(const RulerMarker* m, const RulerMarkerData& d)
{
    return m != nullptr && m->position == d.position && m->axis == d.axis
        && m->colour.red == d.colour.red && m->colour.green == d.colour.green
        && m->colour.blue == d.colour.blue;
}

} // namespace

void DesignPane::AdoptStoredGuides()
{
    Preferences* preferences = ForwardQuery();
    DefaultPreferences* d = preferences != nullptr ? preferences->Defaults() : nullptr;
    if (d == nullptr || markers == nullptr)
        return;
    // The comparison goes by place, so the same guides in another order count as a change.
    bool same = markers->GetCount() == d->markerCount;
    for (int32_t i = 0; same && i < d->markerCount; i++)
        same = SameGuide(MarkerAt(i), d->markers[i]);
    // Leaving now keeps the existing marker objects, and whatever refers to them, intact.
    if (same)
        return;
    // The rulers drop their guides before the markers behind them are deleted below.
    for (Ruler* r : {hRuler, vRuler})
        if (r != nullptr)
            r->ClearGuides();
    for (int32_t i = 0; i < markers->GetCount(); i++)
        delete MarkerAt(i);
    markers->SetCount(0);
    for (int32_t i = 0; i < d->markerCount; i++) {
        const RulerMarkerData& data = d->markers[i];
        auto* m = new RulerMarker();
        m->Init();
        m->position = data.position;
        m->secondPosition = data.secondPosition;
        m->colour = data.colour;
        m->kind = RulerMarker::kGuide;
        m->axis = data.axis;
        // The list holds pointers, so Append is given the address of m. The view owns the markers
        // from here on: they are deleted by the loop above at the next change.
        markers->Append(&m);
    }
}

void DesignPane::StoreGuides()
{
    Preferences* preferences = ForwardQuery();
    DefaultPreferences* d = preferences != nullptr ? preferences->Defaults() : nullptr;
    if (d == nullptr || markers == nullptr)
        return;
    // The stored list is written anew as a whole, so guides that were removed or moved need no
    // separate handling. AdoptStoredGuides is the way back.
    d->ClearMarkers();
    for (int32_t i = 0; i < markers->GetCount(); i++)
        if (const RulerMarker* m = MarkerAt(i)) {
            RulerMarkerData data;
            data.position = m->position;
            data.secondPosition = m->secondPosition;
            data.colour = m->colour;
            data.kind = RulerMarker::kGuide;
            data.axis = m->axis;
            d->AddMarker(data);
        }
}

void DesignPane::RedrawDepthRuler()
{
    if (depthRuler_ != nullptr && depthRuler_->IsAttached())
        depthRuler_->Refresh(kDrawWhole);
}

void DesignPane::Notify(void* sender, int32_t what, int32_t code, int32_t value)
{
    if (what == kEventTool) {
        ViewPane::Notify(sender, what, code, value);
        return;
    }
    // Events outside this span of kinds are dropped here without being passed up.
    if (what < kEventAdd || what > kEventUpdate)
        return;
    // EventKey multiplies the kind by 10000, so pairs stay distinct while codes lie between 0 and
    // 9999. Two labels that met in one switch would not compile.
    switch (EventKey(what, code)) {
    case EventKey(kEventAdd, kCodeLayers):
    case EventKey(kEventRemove, kCodeLayers):
        // The frame's layer list makes or deletes the layer, asking first.
        ViewPane::Notify(sender, what, code, value);
        return;
    case EventKey(kEventRemove, kCodeDepthRuler):
        // The depth ruler's window is going: the ruler goes with the view's hold on it.
        if (depthRuler_ != nullptr) {
            // The ruler leaves its window before it is destroyed, so the window keeps no pointer
            // to it. With depthRuler_ null, the rest of the class goes on without a depth ruler.
            if (Window* w = depthRuler_->GetWindow())
                w->RemovePane(depthRuler_);
            depthRuler_->Destroy();
            depthRuler_ = nullptr;
        }
        return;
    // These end here: neither the base class nor the document hears of them.
    case EventKey(kEventRemove, kCodeRulerGuide):
    case EventKey(kEventRemove, kCodeRulerGuideMoved):
    case EventKey(kEventRedraw, kCodeTextureList):
    case EventKey(kEventEdit, kCodeTextureList):
        return;
    case EventKey(kEventRedraw, kCodeLayers):
        if (LayerListPane* list = GetLayerList())
            list->Refresh(kDrawActive);
        return;
    case EventKey(kEventRedraw, kCodeRulerRange):
        rangeLoaded_ = false;
        NotifyUp(what, code, this, value);
        return;
    case EventKey(kEventRedraw, kCodeInfo):
        // A redraw of the info goes up as a redraw of the ruler range, with no sender.
        NotifyUp(kEventRedraw, kCodeRulerRange, nullptr, value);
        return;
    case EventKey(kEventRedraw, kCodeColor):
    case EventKey(kEventRedraw, kCodeTexture):
    case EventKey(kEventEdit, kCodeTexture):
        ViewPane::Notify(sender, what, code, value);
        return;
    case EventKey(kEventEdit, kCodeColor):
        if (colourBar != nullptr)
            colourBar->Refresh(kDrawWhole);
        ViewPane::Notify(sender, what, code, value);
        return;
    case EventKey(kEventRedraw, kCodeCanvas):
        if (canvas != nullptr)
            canvas->Refresh(kDrawWhole);
        RedrawDepthRuler();
        return;
    case EventKey(kEventEdit, kCodeLayers):
        if (LayerListPane* list = GetLayerList())
            list->Invalidate();
        NotifyUp(what, code, this, value);
        return;
    case EventKey(kEventEdit, kCodeRulerRange):
        // Cleared before the event goes up, so that anything asking for the range in answer to it
        // reads the new one.
        rangeLoaded_ = false;
        NotifyUp(kEventEdit, kCodeRulerRange, nullptr, value);
        RedrawDepthRuler();
        return;
    case EventKey(kEventEdit, kCodeGeometry):
        // An edit of the geometry goes up as a redraw of the objects. Views that receive it
        // refresh their canvas in HandleEvent.
        NotifyUp(kEventRedraw, kCodeObjects, nullptr, value);
        return;
    case EventKey(kEventEdit, kCodeRulerOrigin):
        UpdateInfoOrigin();
        NotifyUp(what, code, this, value);
        return;
    case EventKey(kEventUpdate, kCodeRulerRange):
    case EventKey(kEventUpdate, kCodeDepthRuler):
        // SetState sends this event to itself at its end, so each change of state has the range
        // read again.
        rangeLoaded_ = false;
        return;
    case EventKey(kEventUpdate, kCodeCanvas):
        SelectTool(0, 2);
        return;
    default:
        // Whatever has no case goes up with this view as the sender, by which HandleEvent can tell
        // its own additions.
        NotifyUp(what, code, this, value);
        return;
    }
}

void DesignPane::HandleEvent(void* sender, int32_t what, int32_t code, int32_t value)
{
    // Any of the panes may be missing, so both helpers accept null. A pane that stands in no
    // window is not refitted.
    auto refresh = [](Pane* p, int refreshKind) {
        if (p != nullptr)
            p->Refresh(refreshKind);
    };
    auto refit = [](Pane* p) {
        if (p != nullptr && p->IsAttached())
            p->AdjustToWindow();
    };
    Pane* c = canvas;
    switch (EventKey(what, code)) {
    case EventKey(kEventDone, kCodeObjects):
    case EventKey(kEventRemove, kCodeLayers):
    case EventKey(kEventUpdate, kCodeObjects):
    case EventKey(kEventUpdate, kCodeSlices):
        // These events can change how much there is to show, so the canvas is fitted to the window
        // again and not just redrawn.
        refit(c);
        return;
    case EventKey(kEventDone, kDocumentRedraw):
    case EventKey(kEventRedraw, kDocumentRedraw):
    case EventKey(kEventEdit, kDocumentRedraw):
    case EventKey(kEventUpdate, kDocumentRedraw):
        if (auto* design = dynamic_cast<DesignCanvas*>(c))
            design->RedrawObserver();
        else if (c != nullptr)
            c->Invalidate();
        return;
    case EventKey(kEventDone, kDocumentRead):
        // The shared colour bar speaks to the view the person works in.
        if (colourBar != nullptr && state != 2) {
            colourBar->SetPane(this);
            colourBar->Refresh(kDrawWhole);
        }
        // Only a document that was read attaches the canvas again. Everything from the fallthrough
        // on is shared with a new document.
        if (canvas != nullptr)
            canvas->Attach(this);
        [[fallthrough]];
    case EventKey(kEventDone, kDocumentNew):
        // The guides the document keeps are the ones the rulers show.
        AdoptStoredGuides();
        // Comes after the guides were adopted, because the rulers are to show the markers of the
        // new list.
        ShowMarkersOnRulers();
        if (LayerListPane* list = GetLayerList())
            list->ShowLayersOf(document);
        // The zoom it has, again, about the point it shows; a point scrolled out of sight gives
        // way to the middle.
        SetZoom(GetZoom(), 1);
        // Sent through Notify so that the canvas and the depth ruler are both drawn whole.
        Notify(nullptr, kEventRedraw, kCodeCanvas, 0);
        return;
    case EventKey(kEventAdd, kCodeObjectSetting):
    case EventKey(kEventAdd, kCodeObjects):
        // The view that added the object is the sender and is not refreshed again.
        if (sender != this)
            refresh(c, 3);
        return;
    case EventKey(kEventRemove, kCodeObjectSetting):
    case EventKey(kEventRemove, kCodeObjects):
    case EventKey(kEventRedraw, kCodeObjects):
    case EventKey(kEventRedraw, kCodeGeometry):
    case EventKey(kEventEdit, kCodeObjectSetting):
    case EventKey(kEventEdit, kCodeObjects):
    case EventKey(kEventEdit, kCodeGeometry):
        refresh(c, 3);
        return;
    case EventKey(kEventRedraw, kCodeLayers):
        refresh(c, 1);
        return;
    case EventKey(kEventRedraw, kCodeRulerRange):
    case EventKey(kEventUpdate, kCodeRulerRange):
        rangeLoaded_ = false;
        return;
    case EventKey(kEventRedraw, kCodeInfo):
    case EventKey(kEventEdit, kCodeInfo):
        refresh(infoBar, 3);
        return;
    case EventKey(kEventRedraw, kCodeColor):
        refresh(colourBar, 1);
        return;
    case EventKey(kEventEdit, kCodeColor):
        refresh(colourBar, 3);
        return;
    case EventKey(kEventEdit, kCodeRulerRange):
        rangeLoaded_ = false;
        // The flag 7 gives the newly read range to the canvas rulers as well as to the depth
        // ruler.
        UpdateRulerMarkers(7);
        RedrawRulers();
        return;
    case EventKey(kEventEdit, kCodeRulerOrigin):
        UpdateRulerMarkers(11);
        refresh(hRuler, 1);
        refresh(vRuler, 1);
        RedrawDepthRuler();
        refresh(c, 1);
        return;
    case EventKey(kEventEdit, kCodePreferences):
        if (supervisor != nullptr)
            ApplyPreferences(supervisor->ForwardQuery(), 0);
        return;
    case EventKey(kEventEdit, kCodeRulerGuide):
    case EventKey(kEventEdit, kCodeRulerGuideMoved):
        // The flag 17 holds 16 without 4: the guides are put on the rulers again and the range
        // markers stay as they are.
        UpdateRulerMarkers(17);
        refresh(hRuler, 1);
        refresh(vRuler, 1);
        refresh(c, 1);
        return;
    case EventKey(kEventUpdate, kCodeLayers):
        refit(GetLayerList());
        return;
    case EventKey(kEventUpdate, kCodeCanvas):
        currentTool = kToolSelect;
        SelectTool(0, 1);
        return;
    case EventKey(kEventUpdate, kCodeDepthRuler):
        // The view's "Design" menu is its own: its owner is this view already.
        return;
    case EventKey(kEventEdit, kCodeObjectSelected): {
        // Chosen elsewhere (the walk view): the tumble editor makes way, and the view shows the
        // object selected in its middle. The sender is the object, the value the clear flag.
        ReturnBorrowedWindow(document, nullptr);
        // A void pointer must first go back to the type it was made from, here ModelObject; only
        // then can dynamic_cast test for the design object.
        auto* object = dynamic_cast<DesignObject*>(static_cast<ModelObject*>(sender));
        auto* design = dynamic_cast<DesignCanvas*>(canvas);
        // A locked object is not selected, though the borrowed window has been given back by now.
        if (object == nullptr || design == nullptr || (object->flags & kDesignLocked))
            return;
        design->SelectObject(object, value);
        design->CentreOnObject(object);
        return;
    }
    case EventKey(kEventEdit, kCodeOpenSurface): {
        // The sender is the object, the value the index of its surface. Without that surface
        // nothing opens (the editor would take the selection's).
        auto* object = static_cast<ModelObject*>(sender);
        if (object != nullptr && object->GetSurface(value) != nullptr)
            CreateObject(object, value, kSurfaceEditorKind);
        return;
    }
    case EventKey(kEventUpdate, kCodeObjectMade):
        // An object made beyond what the view could scroll to: the position lines go and the
        // scroll range takes it in.
        for (Ruler* r : {hRuler, vRuler})
            if (r != nullptr) {
                int32_t zero = 0;
                r->TrackPosition(&zero, 0);
            }
        refit(c);
        return;
    default:
        return;
    }
}

bool PlaceOverViewSwitchRow(ViewPane* pane, RECT* rect, Controller* requester, int32_t id)
{
    // The rectangle is both input and output. The row's place is worked out from the area as it
    // came in, since the base class overwrites it.
    const RECT full = *rect;
    if (id == kLayoutCanvas) {
        // The qualified name bypasses virtual dispatch. DesignPane::GetControlRect calls this
        // function for the canvas, so a plain call would come back here without end.
        pane->ViewPane::GetControlRect(rect, requester, id);
        // In a window lower than the button row the canvas gets no height rather than a negative
        // one.
        rect->bottom = std::max<LONG>(rect->top, ViewSwitchRowTop(full));
        return true;
    }
    if (id == kLayoutViewSwitch) {
        // From the canvas's left edge.
        *rect = ViewSwitchRowRect(full);
        return true;
    }
    // False tells the caller that the id is not one of these two and the rectangle is untouched.
    return false;
}

void DesignPane::GetControlRect(RECT* rect, Controller* requester, int32_t id)
{
    const RECT full = *rect;
    switch (id) {
    case kLayoutCanvas:
    case kLayoutViewSwitch:
        PlaceOverViewSwitchRow(this, rect, requester, id);
        break;
    case kWindowInfo:
        // The depth windoid's whole client area.
        if (Window* info = GetWindow(kWindowInfo))
            info->GetBounds(rect);
        break;
    case kLayoutDepthStrip: {
        // The strip begins where the view switch ends, so the switch is measured first, in a copy
        // of the whole area. The smaller of the two right edges keeps the strip's left side from
        // passing its right.
        RECT switcher = full;
        GetControlRect(&switcher, requester, kLayoutViewSwitch);
        *rect = RECT{std::min<LONG>(switcher.right, full.right),
            ViewSwitchRowTop(full), full.right, full.bottom};
        break;
    }
    default:
        ViewPane::GetControlRect(rect, requester, id);
        break;
    }
}

void DesignPane::SetTitle(const char* text)
{
    const char* name = ViewOrientationName(GetOrientation());
    // Only an orientation without a name uses the given text; otherwise the text is ignored.
    if (name == nullptr) {
        ViewPane::SetTitle(text);
        return;
    }
    char made[64];
    std::snprintf(made, sizeof made, "%s %s", name, "View");
    ViewPane::SetTitle(made);
}

FixedPoint3 DesignPane::ReferencePoint() const
{
    // The selection's centre, when something is selected.
    const auto* design = dynamic_cast<const DesignCanvas*>(canvas);
    const DesignObject* root = design != nullptr ? design->ModelRoot() : nullptr;
    if (root != nullptr && design->editList != nullptr && design->editList->GetCount() > 0) {
        // The box starts inside out, so the first extent that is merged replaces all six values.
        constexpr Fixed kFarAway = 0x7FFFFFFF;
        FixedPoint3 lo{kFarAway, kFarAway, kFarAway}, hi{-kFarAway, -kFarAway, -kFarAway};
        bool found = false;
        WidenBySelected(root, design->editList, &lo, &hi, &found);
        if (found)
            return FixedPoint3{Middle(lo.x, hi.x), Middle(lo.y, hi.y), Middle(lo.z, hi.z)};
    }
    // Else the middle of what the canvas shows, at the middle of the depth range; where that
    // range lies beside the level, at the middle of the level's depth, which the next view then
    // shows.
    const ScrollPoint extent = canvas->VisibleExtent();
    // The middle of the visible canvas fixes the two axes that lie in the view. The third cannot
    // come from the screen and is chosen below.
    const FixedPoint2 v = canvas->ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    FixedPoint3 world = viewState->ViewToWorld(v.x, v.y);
    const int depth = viewState->GetDepthAxis();
    // depthRange_ keeps the three lower bounds at 0 to 2 and the three upper ones at 3 to 5, so
    // axis 3 uses entries 2 and 5. The range must have been loaded; SetOrientation does so before
    // it calls here.
    const Fixed lower = depthRange_[depth - 1], upper = depthRange_[depth + 2];
    Fixed along = Middle(lower, upper);
    FixedPoint3 lo{}, hi{};
    if (LevelExtent(root, &lo, &hi)) {
        const Fixed from = AxisOf(lo, depth), to = AxisOf(hi, depth);
        // True only when the two spans do not meet. With a range of 500 to 600 and a level from 0
        // to 200, 500 lies above 200 and the depth becomes 100, the level's middle.
        if (std::max(lower, upper) < from || std::min(lower, upper) > to)
            along = Middle(from, to);
    }
    SetAxisOf(&world, depth, along);
    return world;
}

void DesignPane::KeepLevelInSight()
{
    auto* design = dynamic_cast<DesignCanvas*>(canvas);
    FixedPoint3 lo{}, hi{};
    if (design == nullptr || !LevelExtent(design->ModelRoot(), &lo, &hi))
        return;
    // Two opposite corners are enough for the box in the view. An orientation may mirror an axis,
    // so the tests below sort each pair with min and max.
    const FixedPoint2 a = viewState->ProjectPoint(lo), b = viewState->ProjectPoint(hi);
    const ScrollPoint extent = canvas->VisibleExtent();
    const FixedPoint2 c = canvas->ScreenToWorld(0, 0, 1);
    const FixedPoint2 d = canvas->ScreenToWorld(extent.x, extent.y, 1);
    // The spans overlap when each one's larger end reaches the other's smaller end; merely
    // touching counts as in sight.
    const bool acrossX = std::max(a.x, b.x) >= std::min(c.x, d.x) && std::min(a.x, b.x) <= std::max(c.x, d.x);
    const bool acrossY = std::max(a.y, b.y) >= std::min(c.y, d.y) && std::min(a.y, b.y) <= std::max(c.y, d.y);
    // Both axes must overlap. A level that lies beside the window in one direction is out of sight
    // even if it overlaps in the other.
    if (acrossX && acrossY)
        return;
    // None of it shows: its middle comes to the middle of the view.
    design->ShiftToMiddle(lo, hi);
    AlignCanvasOrigin(1);
}

void DesignPane::SetOrientation(int orientation)
{
    // The base class deals with an orientation outside 1 to 6 and with a view not yet set up;
    // there is nothing here to hold in place.
    if (orientation < 1 || orientation > 6 || viewState == nullptr || canvas == nullptr) {
        ViewPane::SetOrientation(orientation);
        return;
    }
    // Taken before the base class stores the new orientation, after which the two would be equal.
    const bool changed = viewState->GetOrientation() != orientation;
    LoadDepthRange();
    // The point and its pixel have to be found with the old projection, so both are measured
    // before the switch.
    const FixedPoint3 world = ReferencePoint();
    const FixedPoint2 before = viewState->ProjectPoint(world);
    const ScrollPoint pixel = canvas->WorldToScreen(before.x, before.y, 1);
    ViewPane::SetOrientation(orientation);
    if (changed) {
        // The same world point at the same place on the screen.
        const FixedPoint2 after = viewState->ProjectPoint(world);
        const FixedPoint2 now = canvas->ScreenToWorld(pixel.x, pixel.y, 1);
        // The point projects to `after` in the new view, while its old pixel now shows `now`.
        // Shifting the origin by their difference brings the point back under that pixel.
        canvas->ShiftOrigin(after.x, after.y, now.x, now.y);
        AlignCanvasOrigin(1);
        KeepLevelInSight();
    }
    if (depthRuler_ != nullptr) {
        const int depth = viewState->GetDepthAxis();
        depthRuler_->SetAxis(depth);
        // A new depth axis shows the middle of its range.
        if (changed) {
            const Fixed lower = depthRange_[depth - 1], upper = depthRange_[depth + 2];
            // The difference is taken in 64 bits so that a wide range cannot overflow. A range
            // from -100 to 300 gives -100 + 400 / 2 = 100.
            depthRuler_->CentreOnValue(Fixed(int64_t(lower) + (int64_t(upper) - lower) / 2));
        }
        UpdateRulerMarkers(7);
    }
    if (viewSwitch_ != nullptr && viewSwitch_->GetPalette() != nullptr) {
        ButtonPalette* palette = viewSwitch_->GetPalette();
        const int button = SwitchButtonOf(orientation);
        // After a click on the switch the button is already down, and nothing needs to change.
        if (palette->FirstDown() != button) {
            // A pane in a window also repaints its buttons; a detached one changes their state
            // alone.
            if (viewSwitch_->IsAttached())
                palette->SelectAndRefresh(button);
            else {
                if (palette->FirstDown() >= 0)
                    palette->SetSelected(palette->FirstDown(), 0);
                if (button >= 0)
                    palette->SetSelected(button, 1);
            }
        }
    }
    RedrawRulers();
}

void DesignPane::ConfigureRulers()
{
    // The base class sets up the canvas rulers first. The range markers are given out last because
    // each ruler's axis decides which bounds it gets.
    ViewPane::ConfigureRulers();
    if (depthRuler_ != nullptr && viewState != nullptr)
        depthRuler_->SetAxis(viewState->GetDepthAxis());
    UpdateRulerMarkers(7);
}

void DesignPane::SetZoom(double value, int recentre)
{
    ViewPane::SetZoom(value, recentre);
    if (depthRuler_ == nullptr || hRuler == nullptr)
        return;
    RulerScale units{};
    hRuler->GetUnits(&units);
    // The units are copied from the horizontal ruler after the base class has applied the zoom, so
    // depth is drawn at the same scale as the canvas.
    depthRuler_->SetUnitRecord(hRuler->GetUnitRecord());
    depthRuler_->SetUnits(units);
    // The same depth stays in the middle, but a new scale changes how many units show, and so the
    // ticks and the scroll range.
    depthRuler_->CentreOnValue(depthRuler_->GetCentreValue());
    UpdateRulerMarkers(7);
    if (depthRuler_->IsAttached())
        depthRuler_->Refresh(kDrawWhole);
}

void DesignPane::RedrawRulers()
{
    ViewPane::RedrawRulers();
    for (Pane* p : {static_cast<Pane*>(depthRuler_), static_cast<Pane*>(strip_)})
        if (p != nullptr && p->IsAttached())
            p->Refresh(kDrawWhole);
}

void DesignPane::ApplyPreferences(Preferences* preferences, int32_t force)
{
    ViewPane::ApplyPreferences(preferences, force);
    if (preferences == nullptr || depthRuler_ == nullptr || hRuler == nullptr)
        return;
    bool relayout = false;
    // Each group of preferences is applied when it has changed or when the caller forces it.
    if (EditorPreferences* e = preferences->Editor(); e != nullptr && (force || e->change)) {
        depthRuler_->SetBandColor(e->background);
        depthRuler_->SetTickColor(e->ruler);
        depthRuler_->SetMarkersColor(2, e->origin);
        depthRuler_->SetMarkersColor(3, e->depth);
        depthRuler_->SetFlags((e->flags & kSnapToGrid) ? 1 : 0, 4);
        // 27 is 19 with bit 8 added, so the ruler's flags follow that one bit of the preference. A
        // new layout is asked for only when they really differ.
        const int flags = (e->flags & 8) ? 27 : 19;
        if (flags != depthRuler_->GetFlags(1)) {
            depthRuler_->SetFlags(flags, 1);
            relayout = true;
        }
    }
    if (DefaultPreferences* d = preferences->Defaults(); d != nullptr && (force || d->change)) {
        // The depth range comes from this group, so the cached copy is dropped before the markers
        // are updated from it.
        rangeLoaded_ = false;
        UpdateRulerMarkers(7);
        auto* designCanvas = dynamic_cast<DesignCanvas*>(GetCanvas());
        if (designCanvas != nullptr && !(designCanvas->centrePoint == d->origin))
            designCanvas->SetCentrePoint(d->origin.x, d->origin.y, d->origin.z);
        UpdateRulerMarkers(9);
    }
    if (UnitPreferences* u = preferences->Units(); u != nullptr && (force || u->change)) {
        RulerScale units{};
        hRuler->GetUnits(&units);
        depthRuler_->SetUnitRecord(hRuler->GetUnitRecord());
        depthRuler_->SetUnits(units);
        relayout = true;
    }
    // A detached ruler keeps the new settings and has nothing to lay out or draw.
    if (!depthRuler_->IsAttached())
        return;
    if (relayout)
        depthRuler_->AdjustToWindow();
    depthRuler_->Refresh(kDrawWhole);
}

void DesignPane::RulerMarkerChanged(int32_t action, RulerMarker* marker)
{
    // The base class acts first, so the code below sees the marker list and the preferences as it
    // leaves them.
    ViewPane::RulerMarkerChanged(action, marker);
    // The document keeps the guides, so that they are saved with it.
    if (action == RulerMarker::kGuide)
        StoreGuides();
    if (action == RulerMarker::kRange) {
        // The preferences hold the new range: every ruler shows it.
        rangeLoaded_ = false;
        UpdateRulerMarkers(7);
        RedrawRulers();
    }
}

// Answers 1 when the command was one of the view commands and 0 to let others try it.
int DesignPane::DoViewCommand(int32_t code, int32_t)
{
    int orientation = 0;
    switch (code) {
    case kCommandViewTop:
        orientation = 1;
        break;
    case kCommandViewBottom:
        orientation = 2;
        break;
    case kCommandViewFront:
        orientation = 3;
        break;
    case kCommandViewBack:
        orientation = 4;
        break;
    case kCommandViewRight:
        orientation = 5;
        break;
    case kCommandViewLeft:
        orientation = 6;
        break;
    case kCommandViewOpposite: {
        // Top and bottom, front and back, right and left swap.
        const int now = GetOrientation();
        // An orientation without an opposite leaves the view as it is, but the command still
        // counts as handled.
        if (now < 1 || now > 6)
            return 1;
        // Opposites are numbered in pairs, the odd one first: 3 becomes 4 and 4 becomes 3.
        orientation = now % 2 == 1 ? now + 1 : now - 1;
        break;
    }
    default:
        return 0;
    }
    SetOrientation(orientation);
    return 1;
}

void DesignPane::LoadDepthRange()
{
    if (rangeLoaded_)
        return;
    Preferences* preferences = ForwardQuery();
    const DefaultPreferences* d = preferences != nullptr ? preferences->Defaults() : nullptr;
    // rangeLoaded_ stays false here, so the next call tries again; until then the old bounds
    // remain.
    if (d == nullptr)
        return;
    for (int axis = 1; axis <= 3; axis++) {
        Fixed lower = AxisOf(d->from, axis), upper = AxisOf(d->to, axis);
        // The two stored corners may be in either order on any axis. Sorting them lets the other
        // methods rely on lower not exceeding upper.
        if (upper < lower)
            std::swap(lower, upper);
        // Axis 2 goes to entries 1 and 4; GetDepthRange, ReferencePoint and UpdateRulerMarkers
        // index in the same way.
        depthRange_[axis - 1] = lower;
        depthRange_[axis + 2] = upper;
    }
    rangeLoaded_ = true;
}

void DesignPane::GetDepthRange(int axis, Fixed* upper, Fixed* lower)
{
    LoadDepthRange();
    // An axis outside 1 to 3 gives an empty range at zero instead of reading past the array.
    if (axis < 1 || axis > 3) {
        *upper = *lower = 0;
        return;
    }
    *lower = depthRange_[axis - 1];
    *upper = depthRange_[axis + 2];
}

void DesignPane::GetExtent(RECT* out)
{
    Fixed upper = 0, lower = 0;
    GetDepthRange(viewState != nullptr ? viewState->GetDepthAxis() : 3, &upper, &lower);
    // Only top and bottom carry values. They are world units with the larger on top, not pixels,
    // which is why DesignRuler::GetContentRect negates them.
    const int32_t a = RoundWhole(upper), b = RoundWhole(lower);
    *out = RECT{0, std::max(a, b), 0, std::min(a, b)};
}

void DesignPane::UpdateRulerMarkers(int flags)
{
    // Runs whatever the flags, so the cache is filled after any call for which the preferences are
    // there.
    LoadDepthRange();
    auto give = [&](Ruler* r) {
        if (r == nullptr || r->GetMarker(3) == nullptr)
            return;
        // Each ruler gets the range of the axis it measures, so the axis must be set before this
        // is called. A ruler without marker 3 has been passed over already.
        const int axis = r->GetAxis();
        if (axis < 1 || axis > 3)
            return;
        r->SetSecondMarkerRange(depthRange_[axis - 1], depthRange_[axis + 2]);
    };
    // Bit 4 asks for the range markers, and bits 1 and 2 say where: on the canvas rulers or on the
    // depth ruler. Without bit 4 those two do nothing. Thus 7 serves all three rulers, and 14 the
    // depth ruler alone.
    if (flags & 4) {
        if (flags & 1) {
            give(hRuler);
            give(vRuler);
        }
        if (flags & 2)
            give(depthRuler_);
    }
    if (flags & 16)
        ShowMarkersOnRulers();
}

bool DesignPane::ShowsDepthRulerIn(const Window* window) const
{
    // Being attached is not enough: the ruler may stand in a window other than the one asked
    // about.
    return window != nullptr && depthRuler_ != nullptr && depthRuler_->IsAttached()
        && depthRuler_->GetWindow() == window;
}

void DesignPane::AttachInfoBar()
{
    if (depthRuler_ == nullptr || viewState == nullptr)
        return;
    // The depth windoid shows this view's ruler: an empty one takes it, another view's ruler
    // makes way for it.
    Window* info = GetWindow(kWindowInfo);
    if (info != nullptr && !ShowsDepthRulerIn(info)) {
        bool free = true;
        // Goes through a copy of the list, because RemovePane changes the window's own list during
        // the loop. Rulers of other views are taken out; any other pane keeps the windoid from
        // being free.
        for (Pane* p : std::vector<Pane*>(info->Panes())) {
            auto* other = dynamic_cast<DesignRuler*>(p);
            if (other != nullptr && other->GetPane() != this)
                info->RemovePane(other);
            else
                free = false;
        }
        if (free) {
            // The ruler leaves the window it stands in before it joins this one, so that it is
            // never listed in two.
            if (depthRuler_->IsAttached() && depthRuler_->GetWindow() != nullptr)
                depthRuler_->GetWindow()->RemovePane(depthRuler_);
            info->AddPane(depthRuler_);
            // The windoid lays out its panes again, which gives the new ruler its size.
            info->Resized();
        }
    }
    // Done even when the windoid could not be taken, so the ruler has the right axis and range
    // when it is next shown.
    depthRuler_->SetAxis(viewState->GetDepthAxis());
    UpdateRulerMarkers(14);
    if (depthRuler_->IsAttached())
        depthRuler_->Refresh(kDrawWhole);
}

// ---------------------------------------------------------------------------------------------
// The depth ruler's owner

void DesignPane::DepthOwner::ScrollCanvas(int, int y)
{
    // The horizontal part is ignored. The ruler scrolls itself, and the canvas, which shows the
    // other two axes, stays where it is.
    if (pane_->depthRuler_ != nullptr)
        pane_->depthRuler_->ScrollStep(y);
}

void DesignPane::DepthOwner::RulerMarkerChanged(int32_t kind, RulerMarker* marker)
{
    // Passed to the pane, so a range changed on the depth ruler is stored and shown in the same
    // way as one changed on the canvas rulers.
    pane_->RulerMarkerChanged(kind, marker);
}

void DesignPane::DepthOwner::LayoutRuler(RECT*, int)
{
    // The depth ruler fills its windoid by itself.
}
