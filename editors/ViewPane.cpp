/*
 * Joins a canvas, two rulers and the shared palettes into one editor view. Init collects the
 * palettes through the supervisor and makes the rulers, markers and canvas; state 3 puts the panes
 * into a window and state 7 brings up the palettes. The zoom is kept in the horizontal ruler, and
 * SetZoom passes its units on to the vertical ruler and the canvas before aligning the canvas
 * origin. Tool clicks go through DoToolCommand, events through Notify, and pointer positions
 * through SnapPoint, which also feeds the info bar. ApplyPreferences pushes changed preference
 * groups into the same panes.
 */
#include "editors/ViewPane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editors/DesignViewState.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignClipboard.h"
#include "editors/DesignDrops.h"
#include "editors/DesignEditing.h"
#include "editors/ViewCanvas.h"
#include "framework/ColorPalette.h"
#include "framework/Dialogs.h"
#include "framework/LayerListPane.h"
#include "framework/PanePicture.h"
#include "model/DocumentEvents.h"
#include "model/ModelObject.h"
#include "model/TextureServices.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"
#include "platform/Preferences.h"

namespace {

// Supervisor windows a view pane does not own: the tool windoid, the surface editor's, the
// tumble editor's slice list window and the layer windoid.
bool IsSupervisorWindow(int32_t id)
{
    return id == kWindowTools || id == kWindowInfo || id == kWindowSlices || id == kWindowLayers;
}

// Axes count from 1: 1 is x, 2 is y, and any other number falls to z.
Fixed AxisValue(const FixedPoint3& p, int axis) { return axis == 1 ? p.x : axis == 2 ? p.y : p.z; }
void SetAxisValue(FixedPoint3* p, int axis, Fixed v)
{
    (axis == 1 ? p->x : axis == 2 ? p->y : p->z) = v;
}

// A null group is refused even when forced, so a caller may use the pointer once this returns
// true.
bool GroupValid(const PreferenceGroup* group, int32_t force)
{
    return group != nullptr && (force || group->change != 0);
}

bool SameColour(const RGB16& a, const RGB16& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The corner box

void RulerCornerPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    // The client works the corner out from its two rulers; without a client the rectangle stays as
    // it came in.
    if (client_ != nullptr)
        client_->GetControlRect(rect, client_, kLayoutRulerCorner);
}

void RulerCornerPane::Draw(int, int, int)
{
    RECT r = visibleRect_;
    PortEraseRect(&r);
}

// ---------------------------------------------------------------------------------------------
// Set-up

ViewPane::ViewPane() = default;

ViewPane::~ViewPane()
{
    if (canvas != nullptr)
        canvas->Destroy();
    // The casts give the list a single element type. The corner is null here when Destroy has
    // already dealt with it.
    for (Pane* p : {static_cast<Pane*>(hRuler), static_cast<Pane*>(vRuler), rulerCorner})
        if (p != nullptr)
            p->Destroy();
    // The array holds only pointers, so each record is deleted one by one before the array goes.
    // ShowMarkersOnRulers hands these same records to the rulers as guides, which is why the
    // rulers are destroyed first.
    if (markers != nullptr) {
        for (int32_t i = 0; i < markers->GetCount(); i++)
            delete MarkerAt(i);
        markers->Destroy();
    }
}

// The kind must be set before this runs, since it decides both the canvas and the ids asked for:
// the surface editor asks for 125 and 122, the tumble editor for 99 and 123, any other kind for 99
// and 2.
void ViewPane::Init(void* ownerObject)
{
    Controller::Init(ownerObject);
    if (supervisor != nullptr) {
        // The shared panes are the document's; it has this view make the ones it lacks.
        for (int32_t id : {88, 100, 5, kind == kSurfaceEditorKind ? 125 : 99,
                 kind == kSurfaceEditorKind ? 122 : kind == kTumbleEditorKind ? 123 : 2, 8, 70,
                 13, 9}) {
            // Whatever comes back is kept, null included, and the dynamic casts turn a pane of
            // another type into null. Code that uses these pointers later therefore tests them
            // first.
            Pane* p = supervisor->GetControl(this, id);
            switch (id) {
            case 88:
                palette88 = p;
                break;
            case 100:
                palette100 = p;
                break;
            case 5:
                mainPalette = p;
                break;
            case 99:
            case 125:
                subPalette = dynamic_cast<ToolPalettePane*>(p);
                break;
            case 8:
                colourBar = dynamic_cast<ColorBar*>(p);
                break;
            case 70:
                pane70 = p;
                break;
            case 9:
                infoBar = dynamic_cast<InfoPalette*>(p);
                break;
            // Id 13 is asked for, but its pane is not kept. Without this case the default below
            // would store it in toolPane.
            case 13:
                break;
            default:
                // Ids 2, 122 and 123 end here: the tool palette under the number that belongs to
                // this kind of view.
                toolPane = dynamic_cast<ToolPalettePane*>(p);
                break;
            }
        }
    }
    // These stand until ApplyPreferences takes a defaults group.
    defaultSides = 3;
    defaultValue2 = 1;
    toolGroupIndex = kind == kSurfaceEditorKind ? 1 : 2;
    markers = DynArray::Create(0, int32_t(sizeof(RulerMarker*)), 4);
    rulerCorner = new RulerCornerPane(this);
    hRuler = new Ruler(this);
    vRuler = new Ruler(this);
    hRuler->SetAxis(1);
    vRuler->SetAxis(2);
    vRuler->SetOrientation(2);
    for (Ruler* r : {hRuler, vRuler}) {
        // Set 1 says which parts the ruler shows and set 4 holds the snap switch, which starts on.
        // ApplyPreferences later rewrites both from the editor group.
        r->SetFlags(kRulerTickBand | kRulerMarkerBand | kRulerGuides | kRulerOriginMarker
                | kRulerLiveGuideLine,
            1);
        r->SetFlags(1, 4);
    }
    canvas = CreateCanvas();
    canvas->Init(3);
    canvas->Attach(this);
    // An info bar made by GetControl earlier in Init was given the view state as it was before
    // this line; SetState passes it on again when the view takes over the shared panes.
    viewState = canvas->GetViewState();
}

void ViewPane::Destroy()
{
    // Clearing the pointer keeps the destructor from destroying the corner a second time.
    if (rulerCorner != nullptr) {
        rulerCorner->Destroy();
        rulerCorner = nullptr;
    }
    Controller::Destroy();
}

ViewCanvas* ViewPane::CreateCanvas()
{
    // A design view draws its document's model; other editors bring canvases of their own.
    if (kind == kDesignViewKind)
        return new DesignCanvas();
    return new ViewCanvas();
}

int32_t ViewPane::MarkerCount() const { return markers != nullptr ? markers->GetCount() : 0; }

RulerMarker* ViewPane::MarkerAt(int32_t index) const
{
    // A missing array or an index out of range gives null, so callers test the result. GetItem
    // writes the stored pointer into m, not a copy of the record.
    RulerMarker* m = nullptr;
    if (markers != nullptr && index >= 0 && index < markers->GetCount())
        markers->GetItem(index, &m);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Controller operations

Pane* ViewPane::GetControl(Controller*, int32_t id)
{
    // The info bar and the layer list are made here once their panes exist.
    switch (id) {
    // Init asks for just one of these ids, chosen by kind. Only a design view has its tool group
    // made and set here; for another kind the pane goes back without one being set.
    case 2:
    case 122:
    case 123: {
        auto* pane = new ToolPalettePane();
        if (kind == kDesignViewKind) {
            auto* tools = new DesignToolGroup();
            tools->Init();
            tools->SetOwner(this);
            pane->SetPalette(tools);
        }
        // The first argument is the pane to hang from, as in PutInToolWindoid; this palette hangs
        // from none.
        if (id == 2)
            pane->SetPlacement(nullptr, 5);
        toolPane = pane;
        return pane;
    }
    case kLayoutInfoBar: {
        auto* bar = new InfoPalette();
        bar->SetPane(this);
        bar->SetViewState(viewState);
        infoBar = bar;
        return bar;
    }
    case kLayoutColourBar: {
        auto* bar = new ColorBar();
        bar->SetPane(this);
        colourBar = bar;
        return bar;
    }
    default:
        return nullptr;
    }
}

// Mode 2 turns into 3 while the control bit is set in flags; other modes pass unchanged. Without a
// button group nothing is switched.
void ViewPane::SelectTool(int32_t flags, int32_t toolMode)
{
    if (toolMode == 2 && (flags & kModifierControl))
        toolMode = 3;
    if (ButtonGroup* group = MainGroup())
        group->SwitchTool(toolGroupIndex, toolMode);
}

ButtonGroup* ViewPane::MainGroup() const
{
    // The surface and tumble editors' first palette is their way back; their tools are the
    // second.
    ToolPalettePane* pane
        = kind == kSurfaceEditorKind || kind == kTumbleEditorKind ? subPalette : toolPane;
    // Null when the pane is missing or its palette is not a button group, so callers test the
    // result.
    return pane != nullptr ? dynamic_cast<ButtonGroup*>(pane->GetPalette()) : nullptr;
}

void ViewPane::LayoutRuler(RECT* rect, int orientation)
{
    GetControlRect(rect, this, orientation == 2 ? kLayoutVerticalRuler : kLayoutHorizontalRuler);
}

// The rectangle goes both ways: it comes in as the area to divide and leaves as the part that
// belongs to id. An id not handled here leaves it as it was.
void ViewPane::GetControlRect(RECT* rect, Controller*, int32_t id)
{
    // The rulers lay themselves out from the same rectangle the window gives every pane.
    auto rulerRect = [&](Ruler* ruler) {
        // Each ruler works on a copy, so asking one does not disturb what the other starts from. A
        // missing ruler yields the incoming rectangle.
        RECT r = *rect;
        POINT scroll{0, 0};
        if (ruler != nullptr)
            ruler->ComputeLayout(&r, &scroll, 3, 0);
        return r;
    };
    switch (id) {
    case kLayoutCanvas: {
        // The canvas takes what the rulers leave free. With a horizontal ruler of left 20, top 0,
        // right 400, bottom 20 and a vertical one of 0, 20, 20, 300, the canvas gets 20, 20, 400,
        // 300 and the corner box gets 0, 0, 20, 20.
        const RECT h = rulerRect(hRuler), v = rulerRect(vRuler);
        *rect = RECT{v.right, h.bottom, h.right, v.bottom};
        break;
    }
    case kLayoutColourBar: {
        // Under the lowest palette of the tool windoid.
        RECT column{0, 0, 0, 0};
        // Without a tool pane the column stays empty, and PlaceUnderColumn then leaves the
        // rectangle alone.
        GetPaletteColumn(&column);
        PlaceUnderColumn(column, rect);
        break;
    }
    case kLayoutInfoBar:
        if (supervisor != nullptr)
            supervisor->GetControlRect(rect, this, id);
        break;
    case kLayoutLayerList:
        rect->right = 100;
        break;
    case 11:
    case 26:
        rect->right = 81;
        break;
    case kLayoutRulerCorner: {
        const RECT h = rulerRect(hRuler), v = rulerRect(vRuler);
        *rect = RECT{v.left, h.top, h.left, v.top};
        break;
    }
    case kLayoutViewSwitch:
        // The bottom must be raised before the top is derived from it. With a bottom of 300 and a
        // metric of 17, the switch runs from 265 to 283.
        rect->bottom -= GetSystemMetrics(SM_CXHSCROLL);
        rect->top = rect->bottom - 18;
        rect->left = 21;
        rect->right = 96;
        break;
    default:
        break;
    }
}

Window* ViewPane::GetWindow(int32_t id)
{
    // For an id that is not a supervisor window, the canvas's window is the answer whatever the
    // id, once there is one. Before that the supervisor is asked, which is how state 3 finds the
    // window to fill.
    if (!IsSupervisorWindow(id) && canvas != nullptr && canvas->GetWindow() != nullptr)
        return canvas->GetWindow();
    return supervisor != nullptr ? supervisor->GetWindow(id) : nullptr;
}

void ViewPane::SetState(int32_t value)
{
    state = value;
    // States 2 and 12 leave the shared panes with whichever view they speak to; any other value
    // claims them.
    if (value != 2 && value != 12) {
        // The shared palettes and the colour bar now speak to this view.
        if (colourBar != nullptr)
            colourBar->SetPane(this);
        if (infoBar != nullptr) {
            infoBar->SetPane(this);
            infoBar->SetViewState(viewState);
        }
        if (ButtonGroup* group = MainGroup())
            group->SetOwner(this);
    }
    if (value != 2 && value != 12 && supervisor != nullptr) {
        if (kind == kDesignViewKind)
            supervisor->ShowWindoids(kLayersWindoidKind, 1);
        // Binding comes before showing, so the windoids come up already tied to this view.
        for (int group : {int(kTexturesWindoidKind), int('J')}) {
            supervisor->BindWindoids(group, this);
            supervisor->ShowWindoids(group, 1);
        }
    }
    switch (value) {
    case 1:
        // SetMode(0) also refreshes the main palette, so it is skipped when the mode is 0 already.
        if (mode != 0)
            SetMode(0);
        break;
    case 2:
        // Under a supervisor that is itself of the design kind, the layer windoid stays up.
        if (supervisor != nullptr && supervisor->GetKind() != kDesignViewKind)
            supervisor->ShowWindoids(kLayersWindoidKind, 0);
        if (canvas != nullptr)
            canvas->CancelTracking();
        break;
    case 3: {
        // Without a window the whole step is left out, origin and rulers included. Panes that are
        // already attached are passed over, so coming to this state again adds nothing twice.
        Window* window = GetWindow(kind);
        if (window == nullptr)
            break;
        for (Pane* p : {static_cast<Pane*>(hRuler), static_cast<Pane*>(vRuler), rulerCorner,
                 designToolPane, static_cast<Pane*>(canvas)})
            if (p != nullptr && !p->IsAttached())
                window->AddPane(p);
        AlignCanvasOrigin(0);
        ConfigureRulers();
        break;
    }
    case 7:
        ShowPalettes();
        // The view itself brings its tool up to date; the supervisor has nothing to do with it.
        Notify(nullptr, kEventUpdate, kCodeCanvas, 0);
        if (canvas != nullptr)
            canvas->UpdateInfoFields(InfoPhase::kPointer);
        break;
    default:
        break;
    }
}

Window* ViewPane::PutInToolWindoid(
    std::initializer_list<ToolPalettePane*> hung, std::initializer_list<Pane*> panes)
{
    if (supervisor == nullptr)
        return nullptr;
    // The result is not needed. The call comes first so that the windoid can exist by the time
    // GetWindow looks for it.
    supervisor->GetControl(this, kComponentToolWindoid);
    Window* tools = supervisor->GetWindow(kWindowTools);
    if (tools == nullptr)
        return nullptr;
    // Each is laid out after the pane it hangs from.
    Pane* above = toolPane;
    // A null entry does not break the chain, because above moves on only to a pane that exists.
    // With toolPane T and a list of null, A and B, A hangs from T and B hangs from A.
    for (ToolPalettePane* p : hung)
        if (p != nullptr) {
            p->SetPlacement(above, 2);
            above = p;
        }
    for (Pane* p : panes)
        if (p != nullptr && !p->IsAttached())
            tools->AddPane(p);
    // A colour bar or info bar alone does not bring the windoid up; there must be a tool palette
    // to go with it.
    if (!tools->IsVisible() && (toolPane != nullptr || subPalette != nullptr))
        tools->Show();
    return tools;
}

// Without a tool pane the rectangle is not written, so a caller sets it to something sensible
// first, as GetControlRect does.
void ViewPane::GetPaletteColumn(RECT* out) const
{
    if (toolPane != nullptr)
        toolPane->GetBounds(out);
}

void ViewPane::ShowPalettes()
{
    // The tool palettes and the layer list live in windoids of their own once they exist; the
    // colour bar sits under the tool palette in the same windoid.
    if (supervisor == nullptr)
        return;
    // The first list sets what hangs from what, the second what is added to the window. The tool
    // pane is only in the second because it heads the chain.
    PutInToolWindoid({subPalette}, {toolPane, subPalette, colourBar, infoBar});
    if (Window* layers = supervisor->GetWindow(kWindowLayers))
        if (layerList != nullptr && !layerList->IsAttached())
            layers->AddPane(layerList);
}

int ViewPane::GetPolygonSides() const
{
    // With no shape group the plain polygon tool is assumed, which reaches the default case and
    // gives defaultSides.
    const int tool = shapeGroup != nullptr ? shapeGroup->GetSelectedId(0) : kToolPolygon;
    switch (tool) {
    case kToolThreeSides:
        return 3;
    case kToolFourSides:
        return 4;
    case kToolSixSides:
        return 6;
    case kToolEightSides:
        return 8;
    default:
        return defaultSides;
    }
}

uint16_t ViewPane::OpacityChosenIn(ButtonPalette* palette)
{
    // The result is a 16-bit opacity: 0xFFFF for opaque, 0x8000 for half, 0 for transparent. The
    // first button that is down decides. A missing palette counts as opaque, whereas a palette
    // with no button down gives 0.
    if (palette == nullptr)
        return 0xFFFF;
    for (int i = 0; i < palette->GetCount(); ++i)
        if (palette->GetState(i))
            return palette->GetId(i) == kToolOpaque     ? 0xFFFF
                : palette->GetId(i) == kToolTranslucent ? 0x8000
                                                        : 0;
    return 0;
}

uint16_t ViewPane::GetOpacity() const { return OpacityChosenIn(modifierGroup); }

void ViewPane::SetMode(int32_t value)
{
    mode = value;
    // Only the low 16 bits are tested: 0x10000 is stored whole, yet refreshes the palette just as
    // 0 does.
    if ((value & 0xFFFF) == 0 && mainPalette != nullptr)
        mainPalette->Refresh(kDrawWhole);
}

void ViewPane::NotifyUp(int32_t what, int32_t code, void* sender, int32_t value)
{
    // The code is remembered even when there is no supervisor to pass it to.
    lastNotifyCode = code;
    if (supervisor != nullptr)
        supervisor->Notify(sender, what, code, value);
}

void ViewPane::Zoom(double factor)
{
    // Factors multiply the present scale, so 0.5 undoes 2.0. SetZoom ignores a result it can't
    // use, but the redraw notice goes up either way.
    SetZoom(GetZoom() * factor, 1);
    NotifyUp(kEventRedraw, kCodeCanvas);
}

void ViewPane::DoToolCommand(int32_t tool, int32_t arg, int32_t how)
{
    // A how of 2 stands for a double click. Most cases choose the tool on any click and add an
    // extra action on a double one.
    const bool twice = how == 2;
    switch (tool) {
    case kToolPolygon:
    case kToolThreeSides:
    case kToolFourSides:
    case kToolSixSides:
    case kToolEightSides:
        // The variants with a fixed number of sides are one tool to the canvas; GetPolygonSides
        // gets the number from the shape group.
        currentTool = kToolPolygon;
        if (twice)
            PostFrameCommand(kCommandNewObjectDefaults);
        break;
    case kToolRectangle:
    case kToolIrregular:
    case kToolEditSurface:
    case kToolHandle:
    case kToolMeasure:
    case kToolEyedropper:
    case kToolRigidFlag:
    case kToolSlice:
    case kToolSelectPlain:
    case kToolHide:
    case kToolLock:
    case kToolRotate:
    case kToolSkew:
        currentTool = int16_t(tool);
        // Double clicks undo what the tool does: hidden and locked objects come back, the
        // rotation and the skew go.
        if (twice && canvas != nullptr) {
            const int32_t undoing = tool == kToolHide ? kCommandUnhideAll
                : tool == kToolLock                   ? kCommandUnlockAll
                : tool == kToolRotate                 ? kCommandUnrotate
                                                      : kCommandUnskew;
            canvas->DoCommand(undoing, arg);
        }
        break;
    case kButtonEmptyCell:
        // The design tools' empty cell beside Select, down when Select is: going back to it
        // (Space) goes back to Select.
        if (kind == kDesignViewKind || kind == kSurfaceEditorKind)
            currentTool = kToolSelect;
        break;
    case kToolSelect:
        currentTool = kToolSelect;
        // A double click on the arrow selects everything first.
        if (twice && canvas != nullptr)
            canvas->DoCommand(kCommandSelectAll, arg);
        PostFrameCommand(kCommandArrowChosen);
        break;
    case kToolHand:
        currentTool = kToolHand;
        if (twice)
            PostFrameCommand(kCommandNewObjectDefaults);
        break;
    case kToolResize:
        currentTool = kToolResize;
        if (twice && canvas != nullptr)
            canvas->DoCommand(kCommandUnscale, arg);
        break;
    // A single click needs nothing done here, because GetOpacity looks at which button is down
    // whenever it is asked.
    case kToolTransparent:
    case kToolTranslucent:
    case kToolOpaque:
        if (twice && canvas != nullptr)
            canvas->DoCommand(tool == kToolTransparent ? kCommandTransparent
                    : tool == kToolTranslucent         ? kCommandTranslucent
                                                       : kCommandOpaque,
                arg);
        break;
    case kToolLighting:
        if (twice)
            PostFrameCommand(kCommandEditLighting);
        currentTool = kToolLighting;
        break;
    case kToolFlatShading:
    case kToolSmoothShading:
        if (twice)
            SetShading(tool == kToolSmoothShading);
        break;
    // The two steps zoom at once and leave the current tool alone, while the zoom tools below
    // become the current tool and zoom only on a double click.
    case kZoomOutStep:
        Zoom(0.5);
        break;
    case kZoomInStep:
        Zoom(2.0);
        break;
    case kToolZoomOut:
        currentTool = kToolZoomOut;
        if (twice)
            Zoom(0.5);
        break;
    case kToolZoomIn:
        currentTool = kToolZoomIn;
        if (twice)
            Zoom(2.0);
        break;
    case kToolViewTop:
        PostFrameCommand(kCommandViewTop);
        break;
    case kToolViewFront:
        PostFrameCommand(kCommandViewFront);
        break;
    case kToolViewRight:
        PostFrameCommand(kCommandViewRight);
        break;
    case kToolViewInside:
        PostFrameCommand(kCommandViewInside);
        break;
    case kToolViewOutside:
        PostFrameCommand(kCommandViewOutside);
        break;
    case kToolViewBoth:
        PostFrameCommand(kCommandViewBothSides);
        break;
    case kButtonReturn:
        PostFrameCommand(kCommandReturn);
        // The cast gives null both for a missing group and for one of another class, so only a
        // real return group is reset.
        if (auto* back = dynamic_cast<ReturnButtonGroup*>(returnGroup))
            back->Reset();
        break;
    default:
        break;
    }
    (void)arg;
    // Reached for every id, including buttons that left currentTool alone, so the canvas's tool is
    // brought into line after each click.
    if (canvas != nullptr)
        canvas->SetTool(GetCurrentTool());
}

void ViewPane::Notify(void* sender, int32_t what, int32_t code, int32_t value)
{
    // The Design menu's New Layer and Delete Layer: the frame's layer list makes or deletes the
    // layer, so the window entry that knows the frame carries them out.
    if (code == kCodeLayers && (what == kEventAdd || what == kEventRemove)) {
        if (supervisor != nullptr)
            supervisor->Notify(sender, what, code, value);
        return;
    }
    if (code == kCodeColor && colourBar != nullptr) {
        // The colour bar's colour is what new edits of this view apply; a design view's
        // selection takes it at once.
        colour = colourBar->GetColor();
        if (kind == kDesignViewKind && canvas != nullptr)
            canvas->DoCommand(kCommandColor, 0);
        return;
    }
    // The texture double-clicked in the Textures windoid: a design view's selection takes it,
    // as one step.
    if (code == kCodeTexture) {
        auto* design = dynamic_cast<DesignCanvas*>(canvas);
        if (kind == kDesignViewKind && design != nullptr)
            ApplySelectionTexture(design, Textures().CurrentTexture(document));
        return;
    }
    // Only the tool palette's zoom buttons reach here until the mode group exists.
    if (code == kZoomOutStep || code == kZoomInStep) {
        // The zoom items of ViewMenu arrive here as well, as only the code is tested and not what.
        // From a scale of 1, out gives 0.5 and in gives 2. The second notice tells that the
        // rulers' range has changed along with the canvas.
        SetZoom(code == kZoomOutStep ? GetZoom() / 2 : GetZoom() * 2, 1);
        NotifyUp(kEventRedraw, kCodeCanvas);
        NotifyUp(kEventUpdate, kCodeRulerRange);
    }
}

int ViewPane::ScaleBy(Fixed factor)
{
    // The zoom is divided by the factor, so zero and negative factors are refused.
    if (canvas == nullptr || factor <= 0)
        return 0;
    // The focus grows as the zoom shrinks, so a model scaled by the same factor keeps its size on
    // screen. With factor 2, zoom 1 and focus (3, 4), the focus becomes (6, 8) and the zoom 0.5.
    // Passing 0 to SetZoom leaves the focus just set as it is, without clamping.
    const FixedPoint2 f = canvas->focusPoint;
    canvas->focusPoint = FixedPoint2{FixMul(f.x, factor), FixMul(f.y, factor)};
    SetZoom(GetZoom() / FixedToDouble(factor), 0);
    return 0;
}

int ViewPane::ClipboardLeadsWith(ChunkStream* stream, int32_t word)
{
    // A stream standing at position 0 counts as empty.
    if (stream == nullptr || stream->GetPosition() == 0)
        return 0;
    // Position and mode are noted before the stream is rewound and switched to reading, and both
    // are put back after the check, so the caller can go on where it was.
    const int32_t position = stream->GetPosition();
    const int32_t writing = stream->IsWriting();
    stream->SetMode(kStreamReading);
    stream->Seek(0);
    const int fits = TransferCheckWord(stream, word);
    stream->Seek(position);
    stream->SetMode(writing);
    return fits;
}

// Only a prism record can be pasted into a view.
int ViewPane::GetSelectionState() { return canvas != nullptr ? canvas->GetSelectionState() : 0; }

int ViewPane::CanAccept(ChunkStream* stream)
{
    return ClipboardLeadsWith(stream, kClipboardObjectsWord);
}

void ViewPane::SetColor(const RGB16& value)
{
    // GetColor answers from the colour bar when there is one and from this field otherwise, so
    // both are set.
    colour = value;
    if (colourBar != nullptr) {
        colourBar->SelectInPalette(value);
        colourBar->SetColor(value);
        if (colourBar->IsAttached())
            colourBar->Refresh(kDrawActive);
    }
}

RGB16 ViewPane::GetColor() const { return colourBar != nullptr ? colourBar->GetColor() : colour; }

RECT ViewPane::AttachedBounds(std::initializer_list<const Pane*> panes)
{
    RECT out{0, 0, 0, 0};
    bool first = true;
    for (const Pane* p : panes) {
        if (p == nullptr || !p->IsAttached())
            continue;
        RECT b;
        p->GetBounds(&b);
        // The first attached pane starts the rectangle off, as the zeros would otherwise pull the
        // left edge to 0. The top stays that of this first pane. Panes of 10, 0, 50, 40 and 5, 40,
        // 60, 90 give 5, 0, 60, 90; with none attached the result is all zeros.
        if (first) {
            out = b;
            first = false;
        } else {
            out.left = std::min(out.left, b.left);
            out.right = std::max(out.right, b.right);
            out.bottom = std::max(out.bottom, b.bottom);
        }
    }
    return out;
}

void ViewPane::PlaceUnderColumn(const RECT& column, RECT* rect)
{
    // The strip is 15 high and shares the column's last row. A column of 0, 0, 60, 200 gives 0,
    // 199, 60, 214. A column without width leaves the rectangle unchanged.
    if (column.right > column.left)
        *rect = RECT{column.left, column.bottom - 1, column.right, column.bottom - 1 + 15};
}

int ViewPane::Export(File* file, int32_t format)
{
    // Gives -1 for a format that is not a still picture, or when there is no canvas to draw it.
    return IsStillPictureFormat(format) && canvas != nullptr ? canvas->ExportPicture(file, format)
                                                             : -1;
}

void ViewPane::SetShading(int flag)
{
    if (canvas != nullptr)
        canvas->SetShading(flag);
}

// ---------------------------------------------------------------------------------------------
// Orientation, rulers and zoom

int ViewPane::ViewOrientation() { return viewState != nullptr ? viewState->GetOrientation() : 1; }

void ViewPane::SetOrientation(int orientation)
{
    // The name is built in a copy, so SetTitle is never handed the title's own buffer. Kinds other
    // than the design view get their old title back unchanged.
    char kept[sizeof title];
    std::memcpy(kept, title, sizeof kept);
    // The view state has to turn first, since ConfigureRulers reads the depth axis and the
    // orientation from it.
    if (viewState != nullptr)
        viewState->SetOrientation(orientation);
    // A design view is named after the side it shows.
    if (const char* name = ViewOrientationName(orientation); name && kind == kDesignViewKind)
        std::snprintf(kept, sizeof kept, "%s %s", name, "View");
    ConfigureRulers();
    SetTitle(kept);
    SetZoom(GetZoom(), 0);
    NotifyUp(kEventRedraw, kCodeCanvas);
    if (canvas != nullptr) {
        canvas->UpdateInfoFields(InfoPhase::kPointer);
        canvas->Refresh(kDrawWhole);
    }
    RedrawRulers();
}

void ViewPane::ConfigureRulers()
{
    if (hRuler == nullptr || vRuler == nullptr)
        return;
    FixedPoint3 origin{0, 0, 0};
    Preferences* preferences = ForwardQuery();
    // A design view keeps its ruler origin in the default preferences. Any other view reads it
    // back from the horizontal ruler's marker, which must happen before the markers are written
    // further down.
    if (kind == kDesignViewKind && preferences != nullptr && preferences->Defaults() != nullptr) {
        origin = preferences->Defaults()->origin;
    } else {
        const Fixed x = hRuler->GetMarker(2) != nullptr ? hRuler->GetMarker(2)->position : 0;
        origin = FixedPoint3{x, 0, 0};
    }
    int hAxis = 1, vAxis = 2;
    // The rulers carry the two axes that are not the depth: depth 1 leaves 2 and 3, depth 2 leaves
    // 1 and 3. Anything else, or no view state, gives 1 and 2.
    switch (viewState != nullptr ? viewState->GetDepthAxis() : 3) {
    case 1:
        hAxis = 2, vAxis = 3;
        break;
    case 2:
        hAxis = 1, vAxis = 3;
        break;
    default:
        hAxis = 1, vAxis = 2;
        break;
    }
    hRuler->SetAxis(hAxis);
    vRuler->SetAxis(vAxis);
    if (RulerMarker* m = hRuler->GetMarker(2))
        m->position = AxisValue(origin, hAxis);
    if (RulerMarker* m = vRuler->GetMarker(2))
        m->position = AxisValue(origin, vAxis);
    const int o = ViewOrientation();
    hRuler->SetAxisFlags(o == 2 || o == 4 || o == 6 || o == 7 ? 8 : 4);
    vRuler->SetAxisFlags(4);
    // Both calls depend on what was just set: the info bar is given the new origin positions, and
    // the guides are shared out by the new axes.
    UpdateInfoOrigin();
    ShowMarkersOnRulers();
}

void ViewPane::ShowMarkersOnRulers()
{
    if (markers == nullptr || hRuler == nullptr || vRuler == nullptr)
        return;
    // The guides are cleared first, or each call would add the same markers again. A marker whose
    // axis is now the depth goes to neither ruler, but it stays in the array and shows again once
    // the view is turned.
    hRuler->ClearGuides();
    vRuler->ClearGuides();
    for (int32_t i = 0; i < markers->GetCount(); i++) {
        RulerMarker* m = MarkerAt(i);
        if (m == nullptr)
            continue;
        if (m->axis == hRuler->GetAxis())
            hRuler->AddGuide(m);
        else if (m->axis == vRuler->GetAxis())
            vRuler->AddGuide(m);
    }
    hRuler->ComputeTicks();
    vRuler->ComputeTicks();
}

// The horizontal ruler's scale is the one that counts; before the rulers exist the zoom is 1.
double ViewPane::GetZoom() const { return hRuler != nullptr ? hRuler->GetScale() : 1.0; }

void ViewPane::SetZoom(double value, int recentre)
{
    // The test is written as !(value > 0) because a comparison with NaN is false, so NaN is turned
    // away along with zero and negative values. The isfinite test then stops infinity.
    if (hRuler == nullptr || vRuler == nullptr || !(value > 0) || !std::isfinite(value))
        return;
    hRuler->SetScale(value);
    // The vertical ruler takes over the units that the horizontal one worked out, and the canvas
    // gets the same numbers below, so all three agree.
    RulerScale units{};
    hRuler->GetUnits(&units);
    vRuler->SetUnits(units);
    if (canvas == nullptr)
        return;
    if (recentre) {
        // The point is clamped first because the pixel is computed from it. Both must be settled
        // before the canvas's SetZoom below, while WorldToScreen still answers for the old zoom.
        canvas->focusPoint = canvas->ClampWorldPoint(canvas->focusPoint.x, canvas->focusPoint.y, 1);
        // The point stays where the view shows it now: a pixel kept from before a scroll would
        // carry the view back.
        canvas->focusPixel = canvas->WorldToScreen(canvas->focusPoint.x, canvas->focusPoint.y, 1);
    }
    canvas->SetZoom(units.scale, units.tickStepShift, units.worldPerPixel, units.shiftCount);
    // The origin is aligned only now, when rulers and canvas have the new scale.
    AlignCanvasOrigin(1);
    RedrawRulers();
}

void ViewPane::RedrawGuides()
{
    ShowMarkersOnRulers();
    for (Ruler* r : {hRuler, vRuler})
        if (r != nullptr)
            r->Refresh(kDrawInPlace);
    if (canvas != nullptr)
        canvas->Refresh(kDrawWhole);
}

void ViewPane::ReapplyZoom()
{
    if (canvas == nullptr)
        return;
    // Not laid out yet: the zoom it has is the one it will show.
    const ScrollPoint extent = canvas->VisibleExtent();
    if (extent.x <= 0 || extent.y <= 0)
        return;
    // The middle of the visible area becomes the focus: an extent of 400 by 300 gives pixel (200,
    // 150) and the world point under it. SetZoom then keeps that point in place.
    canvas->focusPixel = ScrollPoint{extent.x / 2, extent.y / 2};
    canvas->focusPoint = canvas->ScreenToWorld(extent.x / 2, extent.y / 2, 1);
    SetZoom(GetZoom(), 1);
}

void ViewPane::AlignCanvasOrigin(int redraw)
{
    // A canvas must exist by the time this is called. The rulers may answer with a slightly
    // different origin, and the canvas takes that answer, so that ruler ticks and drawing start
    // from the same place.
    const FixedPoint2 origin = canvas->GetWorldOrigin();
    const FixedPoint2 aligned = SyncRulers(origin.x, origin.y);
    canvas->SetWorldOrigin(aligned.x, aligned.y);
    if (!redraw)
        return;
    if (canvas->IsAttached())
        canvas->AdjustToWindow();
    canvas->Refresh(kDrawWhole);
}

FixedPoint2 ViewPane::SyncRulers(Fixed h, Fixed v)
{
    // With a ruler missing, the origin comes back as it was given.
    if (hRuler == nullptr || vRuler == nullptr)
        return FixedPoint2{h, v};
    return FixedPoint2{hRuler->AlignOrigin(h), vRuler->AlignOrigin(v)};
}

void ViewPane::RedrawRulers()
{
    for (Pane* p : {static_cast<Pane*>(hRuler), static_cast<Pane*>(vRuler), designToolPane})
        if (p != nullptr)
            p->Refresh(kDrawWhole);
}

void ViewPane::GetGridSteps(Fixed* h, Fixed* v) const
{
    *h = hRuler != nullptr ? hRuler->GetGridStep() : 0;
    *v = vRuler != nullptr ? vRuler->GetGridStep() : 0;
}

ViewEntry* ViewPane::CreateObject(ModelObject* object, int32_t surfaceIndex, int32_t entryKind)
{
    // Only the lighting window has something to show for no object: the whole model.
    if ((object == nullptr && entryKind != kLightingWindowKind) || document == nullptr)
        return nullptr;
    ObjectEditorTarget target;
    target.object = object;
    target.surfaceIndex = surfaceIndex;
    // A negative index, or no object, leaves the surface null and the target stands for the object
    // or the model as a whole.
    target.surface
        = object != nullptr && surfaceIndex >= 0 ? object->GetSurface(surfaceIndex) : nullptr;
    target.zoom = DoubleToFixed(GetZoom());
    // The kinds are the editors' window letters.
    return OpenObjectEditorWindow(document, entryKind, target);
}

Fixed ViewPane::SnapRotateAngle(Fixed angle)
{
    // Whole degrees, 0 to 359, to the nearest multiple of 5; a full turn is none. Turns past a
    // half are given back as negative ones, as the drag measures them.
    int32_t degrees = ((int32_t(angle >> 16) % 360) + 360) % 360;
    // Adding 2 before the whole division rounds to the nearest 5: 7 becomes 5 and 8 becomes 10. An
    // angle of 358 reaches 360 and so becomes 0, 183 becomes 185 and is returned as -175, and -7
    // arrives as 353, becomes 355 and is returned as -5.
    degrees = (degrees + 2) / 5 * 5;
    if (degrees == 360)
        degrees = 0;
    if (degrees > 180)
        degrees -= 360;
    return Fixed(degrees * 0x10000);
}

// Returns the position under a pixel in view units. On the way it may snap the angle, and it keeps
// the measure and the info bar up to date; without an info bar, view state or canvas it stops
// after the angle.
FixedPoint2 ViewPane::SnapPoint(int32_t x, int32_t y, Fixed* angle)
{
    int32_t px = x, py = y;
    const Fixed wx = hRuler != nullptr ? hRuler->TrackPosition(&px, 1) : 0;
    const Fixed wy = vRuler != nullptr ? vRuler->TrackPosition(&py, 1) : 0;
    // The rotate tool turns by whole multiples of 5 degrees while the rulers snap.
    const int tracked = canvas != nullptr ? canvas->GetTool() : GetCurrentTool();
    // The angle is snapped before it goes into the record, so the info bar shows the angle the
    // caller gets back.
    if (angle != nullptr && tracked == kToolRotate && hRuler != nullptr && hRuler->GetFlags(4) != 0)
        *angle = SnapRotateAngle(*angle);
    if (infoBar == nullptr || viewState == nullptr || canvas == nullptr)
        return FixedPoint2{wx, wy};
    // A press starts a measure: start and base are where it went down.
    const bool press = canvas->AtPress();
    const InfoPhase phase
        = canvas->GetTrackState() != TrackState::kIdle ? InfoPhase::kDrag : InfoPhase::kPointer;
    // Starting from the kept measure carries over the fields that are not set here.
    MeasureRecord record = measure_;
    record.current = FixedPoint3{wx, wy, 0};
    record.extra[2] = angle != nullptr ? *angle : 0;
    // While nothing is dragged the start follows the pointer, so the measured distance is zero.
    // During a drag only the current point moves.
    if (press || canvas->GetTrackState() == TrackState::kIdle) {
        record.start = record.base = record.current;
    } else {
        // The kept measure is in world units: back to view units for the conversion.
        record.start = viewState->TransformPoint(
            kWorldToView, measure_.start.x, measure_.start.y, measure_.start.z);
        record.base = viewState->TransformPoint(
            kWorldToView, measure_.base.x, measure_.base.y, measure_.base.z);
    }
    // The choice of fields changes only with the phase, and does so before the values are filled
    // in.
    if (phase != infoPhase_) {
        infoPhase_ = phase;
        canvas->UpdateInfoFields(phase);
    }
    // This converts all three points from view to world units together, so each of them must be in
    // view units here.
    UpdateInfoPoints(&record);
    return FixedPoint2{wx, wy};
}

void ViewPane::UpdateInfoPoints(MeasureRecord* record)
{
    if (viewState != nullptr) {
        // The points are converted in place, so the caller's record changes too and must not be
        // passed through a second time. Without a view state they are kept as given.
        for (FixedPoint3* p : {&record->start, &record->current, &record->base})
            *p = viewState->TransformPoint(kViewToWorld, p->x, p->y, p->z);
    }
    measure_ = *record;
    if (infoBar != nullptr)
        infoBar->UpdateValues(*record);
}

void ViewPane::ShowInfo(int count, const int16_t* numbers)
{
    if (infoBar != nullptr)
        infoBar->ShowFields(count, numbers);
}

void ViewPane::UpdateInfoOrigin()
{
    if (infoBar == nullptr || hRuler == nullptr || vRuler == nullptr)
        return;
    const RulerMarker* h = hRuler->GetMarker(2);
    const RulerMarker* v = vRuler->GetMarker(2);
    // A ruler without an origin marker counts as having its origin at 0.
    infoBar->SetRulerOrigins(h != nullptr ? h->position : 0, v != nullptr ? v->position : 0);
}

int ViewPane::ShowUnits()
{
    // A result of 0 means that nothing was shown, for want of a document or of a hook to show the
    // page.
    if (document == nullptr || ShowPreferencesPageHook == nullptr)
        return 0;
    ShowPreferencesPageHook(document, 5);
    return 1;
}

void ViewPane::ScrollCanvas(int x, int y)
{
    // A ruler dragged past its end: the canvas scrolls as for a drag that left it there. The
    // point is the ruler's own; each ruler lies along the canvas's edge, so its coordinate along
    // the ruler is the canvas's and the one across stays inside the canvas.
    if (canvas == nullptr)
        return;
    canvas->ScrollBy(x, y);
}

void ViewPane::ResetReadout()
{
    for (Ruler* r : {hRuler, vRuler})
        if (r != nullptr) {
            // TrackPosition takes the pixel by pointer, so each ruler gets a fresh -1.
            int32_t off = -1;
            r->TrackPosition(&off, 2);
        }
}

void ViewPane::DrawRulerLine(int pixel, int orientation, RulerLine style)
{
    if (canvas != nullptr)
        canvas->DrawRulerLine(pixel, orientation == 2 ? 2 : 1, style);
}

void ViewPane::RulerMarkerChanged(int32_t action, RulerMarker* marker)
{
    int32_t code = 0;
    Preferences* preferences = ForwardQuery();
    DefaultPreferences* defaults = preferences != nullptr ? preferences->Defaults() : nullptr;
    switch (action) {
    case RulerMarker::kGuide:
        code = kCodeRulerGuide;
        ShowMarkersOnRulers();
        break;
    case RulerMarker::kOrigin:
        code = kCodeRulerOrigin;
        if (kind == kDesignViewKind && defaults != nullptr && marker != nullptr) {
            // The new position goes into the preferences first, because ConfigureRulers reads the
            // origin from there and would otherwise put the marker back where it was.
            SetAxisValue(&defaults->origin, marker->axis, marker->position);
            ConfigureRulers();
        }
        break;
    case RulerMarker::kRange:
        code = kCodeRulerRange;
        if (marker != nullptr) {
            // A range whose ends have crossed is turned round: 5 and 2 become 2 and 5. From is
            // then never above to on this axis when they are stored below.
            if (marker->secondPosition < marker->position)
                std::swap(marker->position, marker->secondPosition);
            if (kind == kDesignViewKind && defaults != nullptr) {
                SetAxisValue(&defaults->from, marker->axis, marker->position);
                SetAxisValue(&defaults->to, marker->axis, marker->secondPosition);
            }
        }
        break;
    default:
        break;
    }
    // Sent after the preferences are written, so whoever hears it finds the new values there. An
    // action not handled above is announced with code 0.
    NotifyUp(kEventEdit, code);
    if (canvas != nullptr)
        canvas->Refresh(kDrawWhole);
}

// A double click on a design view's range marker aligns the selection to the depth range.
void ViewPane::SnapToRuler(int32_t how)
{
    if (kind != kDesignViewKind)
        return;
    // Only the low 16 bits of how are passed on.
    if (auto* design = dynamic_cast<DesignCanvas*>(canvas))
        AlignToDepthRange(design, how & 0xFFFF);
}

// ---------------------------------------------------------------------------------------------
// Preferences

void ViewPane::ApplyPreferences(Preferences* preferences, int32_t force)
{
    // Canvas and rulers are used below without further tests, so a view that lacks one of them
    // takes no preferences at all.
    if (preferences == nullptr || canvas == nullptr || hRuler == nullptr || vRuler == nullptr)
        return;
    // These collect what changed, so that the redrawing is done once at the end however many
    // settings differ.
    bool canvasChanged = false, rulerColours = false, rulerLayout = false;
    if (EditorPreferences* e = preferences->Editor(); GroupValid(e, force)) {
        if (!SameColour(canvas->fillColour, e->background)) {
            canvas->SetFillColor(e->background);
            canvasChanged = true;
        }
        for (Ruler* r : {hRuler, vRuler}) {
            r->SetBandColor(e->background);
            r->SetTickColor(e->ruler);
            r->SetMarkersColor(1, e->guide);
            r->SetMarkersColor(2, e->origin);
            if (kind == kDesignViewKind)
                r->SetMarkersColor(3, e->depth);
            // SnapPoint reads this same switch to decide whether a rotation is held to multiples
            // of 5 degrees.
            r->SetFlags((e->flags & kSnapToGrid) ? 1 : 0, 4);
        }
        rulerColours = true;
        guideColour = e->guide;
        if (!SameColour(canvas->GetGuideColor(), e->guide)) {
            canvas->SetGuideColor(e->guide);
            canvasChanged = true;
        }
        canvas->SetMarkerColor(e->guide);
        // The preference bits 2, 0x10, 8, 0x40 and 0x80 become the canvas's bits 1, 2, 4, 8 and
        // 0x10. Flags of 0x12, for example, give 3.
        uint8_t guides = 0;
        const int32_t f = e->flags;
        if (f & 2)
            guides |= 1;
        if (f & 0x10)
            guides |= 2;
        if (f & 8)
            guides |= 4;
        if (f & 0x40)
            guides |= 8;
        if (f & 0x80)
            guides |= 0x10;
        if (guides != canvas->GetGuideFlags()) {
            canvas->SetGuideFlags(guides);
            canvasChanged = true;
        }
        const uint8_t coordinates = e->mode == 1 ? 1 : 2;
        if (coordinates != canvas->GetCoordinateMode()) {
            canvas->SetCoordinateMode(coordinates);
            canvas->UpdateInfoFields(InfoPhase::kPointer);
        }
        // The marker band and the live guide line come with any of the three kinds of marker.
        // Flags of 5 give the tick band, the range marker, the marker band and the live line.
        int rulerFlags = 0;
        if (f & 1)
            rulerFlags |= kRulerTickBand;
        if (f & 4)
            rulerFlags |= kRulerRangeMarker;
        if (f & 0x10)
            rulerFlags |= kRulerGuides;
        if (f & 8)
            rulerFlags |= kRulerOriginMarker;
        if (f & (4 | 8 | 0x10))
            rulerFlags |= kRulerMarkerBand | kRulerLiveGuideLine;
        // Asking one ruler is enough, as both are given the same flags here and in Init.
        if (rulerFlags != hRuler->GetFlags(1)) {
            hRuler->SetFlags(rulerFlags, 1);
            vRuler->SetFlags(rulerFlags, 1);
            rulerLayout = true;
        }
    }
    if (DefaultPreferences* d = preferences->Defaults(); GroupValid(d, force)) {
        // A side count of zero or less is ignored and the earlier default stays.
        if (d->sides > 0)
            defaultSides = d->sides;
        defaultValue2 = d->levels;
    }
    if (UnitPreferences* u = preferences->Units(); GroupValid(u, force)) {
        Unit unit;
        UnitFromPreferences(*u, &unit);
        if (infoBar != nullptr) {
            infoBar->SetUnits(unit);
            UpdateInfoOrigin();
        }
        // The unit is compared field by field, so a group that is marked changed but holds the
        // same unit doesn't cause a new layout. The info bar has its unit set in either case.
        const Unit& now = hRuler->GetUnitRecord();
        if (now.code != unit.code || now.scale != unit.scale || now.promotable != unit.promotable
            || now.prefixExponent != unit.prefixExponent
            || std::strncmp(now.symbol, unit.symbol, sizeof unit.symbol) != 0) {
            hRuler->SetUnitRecord(unit);
            vRuler->SetUnitRecord(unit);
            UpdateInfoOrigin();
            rulerLayout = true;
        }
    }
    if (rulerLayout) {
        // Setting the same zoom again passes the horizontal ruler's new units on to the vertical
        // ruler and the canvas. It also redraws the rulers, which is why new colours need their
        // own redraw only in the other branch.
        SetZoom(GetZoom(), 1);
        for (Pane* p : {static_cast<Pane*>(hRuler), static_cast<Pane*>(vRuler), rulerCorner,
                 static_cast<Pane*>(canvas)})
            if (p->IsAttached())
                p->AdjustToWindow();
    } else if (rulerColours) {
        RedrawRulers();
    }
    if (canvasChanged)
        canvas->Refresh(kDrawWhole);
}

// ---------------------------------------------------------------------------------------------
// Layers

LayerListPane* ViewPane::GetLayerList()
{
    // The frame's Layers windoid holds the list, and may be made after the view: asked each time.
    if (supervisor != nullptr)
        layerList = supervisor->GetControl(this, kLayoutLayerList);
    // Without a supervisor the list found last is used. The cast gives null for a pane of another
    // class, so the caller has to reckon with null.
    return dynamic_cast<LayerListPane*>(layerList);
}

int ViewPane::OnLayerAction(Layer* layer, int32_t action, int32_t code)
{
    LayerActionTarget target;
    target.document = document;
    target.list = GetLayerList();
    // The leading :: is needed, as the plain name would find this method and not the free function
    // that does the work. The canvas is redrawn whatever the answer.
    const int answer = ::OnLayerAction(target, layer, action, code);
    if (canvas != nullptr)
        canvas->Refresh(kDrawWhole);
    return answer;
}
