/*
 * Hosts the surface canvas and connects it to the tool palettes, the colour bar, the layer list
 * and the supervisor. Init fetches the palette panes and fills them with button groups that name
 * this pane as owner, and DoToolCommand turns a chosen tool into the current tool or an action on
 * the selection. Events come in two ways: Notify applies a change to the canvas and passes much of
 * it up to the supervisor, while HandleEvent mainly refreshes what is shown. The current tool is
 * held both here and in the canvas, so code that changes it here also tells the canvas. The
 * canvas, the supervisor and the bars may be null and are tested before use.
 */
#include "editors/SurfacePane.h"

#include <algorithm>
#include <cstdio>

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewPane.h"
#include "editors/SurfaceClipboard.h"
#include "editors/SurfaceWindowChild.h"
#include "framework/ColorPalette.h"
#include "framework/LayerListPane.h"
#include "model/DocumentEvents.h"
#include "model/TextureServices.h"
#include "platform/ChunkStream.h"
#include "platform/InputFlags.h"

namespace {

constexpr int32_t kSurfaceReturnPaneId = 122;
constexpr int32_t kSurfaceToolsPaneId = 125;
constexpr int32_t kSurfaceOpacityPaneId = 100;
constexpr int32_t kSurfaceSidesPaneId = 88;
constexpr int32_t kSurfaceSecondToolsPaneId = 69;

ModelColor ToModelColor(const RGB16& c) { return ModelColor{c.red, c.green, c.blue}; }

// The group a palette pane shows, made on first use and owned by the pane from then on.
template <class Group> Group* ShowGroup(ToolPalettePane* pane, PaletteOwner* owner, int cellWidth)
{
    // Without a pane there is no group, so the group pointers filled by Init can be null.
    if (pane == nullptr)
        return nullptr;
    // The cast fails for an empty pane and for a palette of another type, and a new group is then
    // put in. A second call finds its own group and keeps it with its state.
    auto* group = dynamic_cast<Group*>(pane->GetPalette());
    if (group == nullptr) {
        group = new Group();
        group->Init();
        // A width of 0, as the sides group passes, leaves the group's own cell width alone.
        if (cellWidth > 0)
            group->SetCellWidth(cellWidth);
        pane->SetPalette(group);
    }
    // Set for a group that was already there too, so that its buttons speak to the latest owner.
    group->SetOwner(owner);
    return group;
}

} // namespace

SurfacePane::SurfacePane(Document* ownerDocument, SurfaceWindowChild* child)
    : document_(ownerDocument), child_(child)
{
    kind = kSurfaceEditorKind;
    // Two views of one document: document_ accepts any kind, while this pointer is null when the
    // document is not a DesignDocument.
    this->document = dynamic_cast<DesignDocument*>(ownerDocument);
}

SurfacePane::~SurfacePane()
{
    // Init stores the same pane in both pointers, so this one is cleared before Destroy and cannot
    // be left pointing at a destroyed pane.
    if (designToolPane == viewSwitch_)
        designToolPane = nullptr;
    if (viewSwitch_ != nullptr)
        viewSwitch_->Destroy();
}

void SurfacePane::SetOrientation(int orientation)
{
    ViewPane::SetOrientation(orientation);
    if (viewSwitch_ != nullptr && viewSwitch_->GetPalette() != nullptr) {
        ButtonPalette* palette = viewSwitch_->GetPalette();
        // Orientation 7 belongs to button 1 and every other value to button 0. When that button is
        // already down, nothing below runs.
        const int button = orientation == 7 ? 1 : 0;
        if (palette->FirstDown() != button && viewSwitch_->IsAttached())
            palette->SelectAndRefresh(button);
        else if (palette->FirstDown() != button) {
            // A switch that is not attached only has its button states changed, with no refresh.
            // The old button is released first, and a negative FirstDown means there is none to
            // release.
            if (palette->FirstDown() >= 0)
                palette->SetSelected(palette->FirstDown(), 0);
            palette->SetSelected(button, 1);
        }
    }
}

ViewCanvas* SurfacePane::CreateCanvas() { return new SurfaceCanvas(this); }

// Null when there is no canvas or it is of another type, which is why callers test the result.
SurfaceCanvas* SurfacePane::GetCanvas() const { return dynamic_cast<SurfaceCanvas*>(canvas); }

Window* SurfacePane::GetSurfaceWindow() const
{
    return child_ != nullptr ? child_->GetSurfaceWindow() : nullptr;
}

void SurfacePane::Init(void* ownerObject)
{
    // The base goes first, since the steps below read supervisor, toolPane, subPalette and canvas,
    // which this method does not set itself.
    ViewPane::Init(ownerObject);
    if (supervisor != nullptr) {
        // Both panes are fetched before the groups are made for them. A control that is not a
        // palette pane leaves secondPane_ null, and ShowGroup then returns a null group.
        palette88 = supervisor->GetControl(this, kSurfaceSidesPaneId);
        secondPane_ = dynamic_cast<ToolPalettePane*>(
            supervisor->GetControl(this, kSurfaceSecondToolsPaneId));
    }
    // The groups the pane's palettes show; the panes own them.
    returnGroup = ShowGroup<ReturnButtonGroup>(toolPane, this, 54);
    toolGroup_ = ShowGroup<SurfaceToolPalette>(subPalette, this, 27);
    modifierGroup = ShowGroup<ModifierButtonGroup>(GetOpacityPane(), this, 27);
    shapeGroup = ShowGroup<SidesToolGroup>(GetSidesPane(), this, 0);
    secondGroup_ = ShowGroup<SurfaceModifierPalette>(secondPane_, this, 27);
    // The layer pop-up is the frame's, as the design views have it; asked again while the
    // frame has none yet.
    GetLayerList();
    viewSwitch_ = new ViewSwitchPane();
    viewSwitch_->SetUp(this, 0);
    designToolPane = viewSwitch_;
    currentTool = kSurfaceToolSelect;
    if (canvas != nullptr)
        canvas->SetTool(kSurfaceToolSelect);
}

Pane* SurfacePane::GetControl(Controller* requester, int32_t id)
{
    switch (id) {
    case kSurfaceReturnPaneId:
    case kSurfaceToolsPaneId:
    case kSurfaceOpacityPaneId:
    case kSurfaceSidesPaneId:
    case kSurfaceSecondToolsPaneId: {
        // Each call makes a new pane and keeps no pointer to it, so the caller has to hold on to
        // the result.
        auto* pane = new ToolPalettePane();
        if (id == kSurfaceReturnPaneId) {
            pane->SetPlacement(nullptr, 5);
            pane->SetOffset(2, 2);
        }
        return pane;
    }
    default:
        return ViewPane::GetControl(requester, id);
    }
}

void SurfacePane::GetPaletteColumn(RECT* out) const
{
    *out = AttachedBounds({toolPane, subPalette, palette100, palette88, secondPane_});
}

void SurfacePane::GetControlRect(RECT* rect, Controller* requester, int32_t id)
{
    // The base places a control only when the shared helper reports that it has not done so.
    if (!PlaceOverViewSwitchRow(this, rect, requester, id))
        ViewPane::GetControlRect(rect, requester, id);
}

void SurfacePane::SetState(int32_t value)
{
    // Ownership is renewed before the base handles the state, so the palettes already speak to
    // this pane when state 1 below reads the selected tool.
    if (value != 2 && value != 12) {
        // The palettes of the tool windoid speak to this pane.
        for (ToolPalettePane* p : {toolPane, subPalette, GetOpacityPane(), GetSidesPane(), secondPane_})
            if (p != nullptr && p->GetPalette() != nullptr) {
                // The two kinds of button group have separate SetOwner methods, so each type is
                // tried in turn; a palette of neither type keeps its owner.
                if (auto* group = dynamic_cast<ButtonGroup*>(p->GetPalette()))
                    group->SetOwner(this);
                else if (auto* plain = dynamic_cast<PlainButtonGroup*>(p->GetPalette()))
                    plain->SetOwner(this);
            }
    }
    ViewPane::SetState(value);
    switch (value) {
    case 1:
        if (toolGroup_ != nullptr) {
            // The palette's selected button is taken up again as the current tool, with an empty
            // cell counting as Select. The mode passed is 1, so none of the double click actions
            // in DoToolCommand run.
            const int id = toolGroup_->GetSelectedId(0);
            DoToolCommand(id == kButtonEmptyCell ? kSurfaceToolSelect : id, 0, 1);
        }
        break;
    case 3:
        // Null will do, as SetTitle ignores its argument.
        SetTitle(nullptr);
        break;
    case 7:
        // The design view's layer list and the tumble editor's slice list have nothing for it.
        if (supervisor != nullptr)
            for (int32_t id : {kWindowLayers, kWindowSlices})
                if (Window* w = supervisor->GetWindow(id); w != nullptr && w->IsVisible())
                    w->Hide();
        break;
    default:
        break;
    }
}

void SurfacePane::ShowPalettes()
{
    PutInToolWindoid({subPalette, GetOpacityPane(), GetSidesPane(), secondPane_},
        {toolPane, subPalette, palette100, palette88, secondPane_, colourBar, infoBar});
    // Fitted last, once the palettes have been put in the windoid.
    if (child_ != nullptr)
        child_->FitToolWindoid();
}

void SurfacePane::DoToolCommand(int32_t tool, int32_t arg, int32_t toolMode)
{
    // Read before the switch, which may replace the current tool; the test for an irregular
    // outline needs the old one.
    const int before = GetCurrentTool();
    switch (tool) {
    // These leave currentTool as it was, so the user goes on with the tool in hand.
    case kSurfaceSideThis:
    case kSurfaceSideBoth:
    case kSurfaceSideOther:
        // The side commands act only on a double click.
        if (toolMode == 2 && GetCanvas() != nullptr)
            GetCanvas()->SetFeatureSide(tool);
        break;
    case kSurfaceToolHide:
    case kSurfaceToolLock:
        // Hide and Lock stay chosen as tools even on a single click; the double click adds the
        // action. The flag is 2 for hidden and 1 for locked, and the last argument, 0, clears it.
        currentTool = int16_t(tool);
        // A double click brings every hidden or locked feature back (Ctrl: into the 3-D view).
        if (toolMode == 2 && GetCanvas() != nullptr)
            GetCanvas()->SetObjectFlag(tool == kSurfaceToolHide ? 2 : 1, arg & kModifierControl, 0);
        break;
    case kSurfaceToolRotate:
    case kSurfaceToolResize:
        currentTool = int16_t(tool);
        if (toolMode == 2 && GetCanvas() != nullptr)
            GetCanvas()->ResetTransform(tool);
        break;
    case kButtonEmptyCell:
    case kSurfaceToolSelect:
        currentTool = kSurfaceToolSelect;
        // A double click selects everything.
        if (toolMode == 2 && GetCanvas() != nullptr)
            GetCanvas()->SelectAll(1);
        break;
    // Full opacity is 0xFFFF, so Translucent sends 0x8000, about half, and Transparent sends 0.
    // Like the side commands, these do not become the current tool.
    case kToolTransparent:
    case kToolTranslucent:
    case kToolOpaque:
        // The opacity of new features; a double click makes the selection so.
        if (toolMode == 2 && GetCanvas() != nullptr)
            GetCanvas()->SetOpacity(tool == kToolOpaque ? 0xFFFF
                    : tool == kToolTranslucent          ? 0x8000
                                                        : 0);
        break;
    default:
        ViewPane::DoToolCommand(tool, arg, toolMode);
        break;
    }
    if (canvas != nullptr) {
        canvas->SetTool(GetCurrentTool());
        // Choosing another tool ends an irregular outline under way.
        if (before == kSurfaceToolIrregular)
            canvas->AbandonTrack();
    }
    // A tool command ends mode 1, except for the zoom rectangle and for calls made with toolMode
    // 0.
    if (tool != kToolZoomRect && toolMode != 0 && this->mode == 1)
        SetMode(0);
}

void SurfacePane::PassUp(int32_t what, int32_t code, int32_t value)
{
    // The supervisor sees this pane as the sender, whichever part raised the event. Without a
    // supervisor the event is dropped.
    if (supervisor != nullptr)
        supervisor->Notify(this, what, code, value);
}

void SurfacePane::RefreshLayerList(int refreshKind)
{
    if (LayerListPane* list = GetLayerList())
        list->Refresh(refreshKind);
}

void SurfacePane::Notify(void* sender, int32_t what, int32_t code, int32_t value)
{
    // Works in two stages: the first switch finishes tool, remove and update events and drops
    // unknown ones, and only redraw and edit events go on to the switch on code.
    SurfaceCanvas* c = GetCanvas();
    switch (what) {
    case kEventTool:
        ViewPane::Notify(sender, what, code, value);
        return;
    case kEventRemove:
        // Of the removals, only an object setting redraws the canvas here. Layers need a list that
        // accepts the command, and with none the request ends here; other codes go straight up.
        if (code == kCodeObjectSetting) {
            if (c != nullptr)
                c->Refresh(kDrawWhole);
            PassUp(what, code, value);
        } else if (code != kCodeLayers) {
            PassUp(what, code, value);
        } else if (LayerListPane* list = GetLayerList();
                   list != nullptr && list->AcceptsLayerCommand(what)) {
            // A layer goes only through a layer list that can take it.
            PassUp(what, code, value);
        }
        return;
    case kEventUpdate:
        if (code == kCodeCanvas) {
            // Activated: the Select tool, as the palette shows it.
            currentTool = kSurfaceToolSelect;
            SelectTool(0, 2);
            if (canvas != nullptr)
                canvas->SetTool(GetCurrentTool());
        } else {
            PassUp(what, code, value);
        }
        return;
    case kEventRedraw:
    case kEventEdit:
        break;
    default:
        return;
    }
    switch (code) {
    case kCodeLayers:
        // A layer change can alter what the canvas shows, so after the list it takes the same path
        // as an object setting.
        RefreshLayerList(3);
        [[fallthrough]];
    case kCodeObjectSetting:
        if (c != nullptr)
            c->Refresh(kDrawWhole);
        // Sent with a null sender instead of through PassUp, which would name this pane. A layer
        // change also goes up under the object setting code.
        if (supervisor != nullptr)
            supervisor->Notify(nullptr, what, kCodeObjectSetting, 0);
        return;
    case kCodeColor:
        // The colour bar's colour: what new features take, and the selection at once.
        if (colourBar != nullptr) {
            // Kept in the pane as well, because GetFeatureColor falls back on it when there is no
            // colour bar.
            colour = colourBar->GetColor();
            colourBar->Refresh(kDrawActive);
            if (c != nullptr)
                c->ApplyColor(ToModelColor(colour));
        }
        return;
    case kCodeTexture:
        // The earlier pick is dropped before the current texture is applied, whether or not there
        // is a canvas.
        pickedTexture_ = nullptr;
        if (c != nullptr)
            c->ApplyChosenTexture(Textures().CurrentTexture(document));
        return;
    // Listed so that it stops here; the default case would pass it up to the supervisor.
    case kCodeTextureList:
        return;
    case kCodeCanvas:
        if (c != nullptr)
            c->Refresh(kDrawWhole);
        return;
    case kCodeRulerOrigin:
        UpdateInfoOrigin();
        if (c != nullptr)
            c->Refresh(kDrawWhole);
        return;
    case kCodeRulerGuide:
    case kCodeRulerGuideMoved:
        RedrawGuides();
        return;
    default:
        PassUp(what, code, value);
        return;
    }
}

void SurfacePane::HandleEvent(void* sender, int32_t what, int32_t code, int32_t)
{
    SurfaceCanvas* c = GetCanvas();
    // Lets the pane skip additions and layer edits that it sent itself. Removals and object edits
    // are refreshed whoever sent them.
    const bool fromOther = sender != this;
    auto redraw = [](Pane* p, int refreshKind) {
        if (p != nullptr)
            p->Refresh(refreshKind);
    };
    switch (what) {
    case kEventDone:
        if (code == kDocumentNew) {
            // The zoom is settled before the redraw, so the canvas is drawn once at the right
            // scale. The redraw goes through this pane's own Notify, where the canvas code
            // refreshes the whole canvas and passes nothing up.
            ReapplyZoom();
            Notify(nullptr, kEventRedraw, kCodeCanvas, 0);
        }
        // A document read or set up anew: the layer pop-up shows its layers.
        if (LayerListPane* list = GetLayerList())
            list->ShowLayersOf(document);
        return;
    case kEventAdd:
        if (code == kCodeObjectSetting && fromOther)
            redraw(c, 3);
        return;
    case kEventRemove:
        if (code == kCodeObjectSetting)
            redraw(c, 3);
        else if (code == kCodeLayers)
            RefreshLayerList(3);
        return;
    case kEventRedraw:
    case kEventEdit:
        switch (code) {
        case kCodeObjectSetting:
            redraw(c, 1);
            break;
        case kCodeLayers:
            if (fromOther)
                RefreshLayerList(3);
            break;
        case kCodeInfo:
            redraw(infoBar, 3);
            break;
        case kCodeColor:
            redraw(colourBar, 3);
            break;
        case kCodeLayerList:
            RefreshLayerList(3);
            break;
        case kCodeGeometry:
            redraw(c, 3);
            break;
        case kCodePreferences:
            if (supervisor != nullptr)
                ApplyPreferences(supervisor->ForwardQuery(), 0);
            break;
        default:
            break;
        }
        return;
    case kEventUpdate:
        if (code == kCodeLayers) {
            if (LayerListPane* list = GetLayerList())
                list->AdjustToWindow();
        } else if (code == kCodeColor) {
            redraw(c, 1);
        } else if (code == kCodeCanvas) {
            // Select is set in the pane, the palette and then the canvas, so that all three agree.
            currentTool = kSurfaceToolSelect;
            SelectTool(0, 1);
            if (canvas != nullptr)
                canvas->SetTool(GetCurrentTool());
        } else if (code >= kCodeObjects && code <= kCodeSlices && c != nullptr) {
            // Reached for any code from kCodeObjects to kCodeSlices, both included, so the numeric
            // order of those codes matters. Layers, colour and canvas are tested earlier and never
            // get here.
            c->AdjustToWindow();
        }
        return;
    default:
        return;
    }
}

void SurfacePane::SetTitle(const char*)
{
    // The editor's title stays its own, whatever the document is called.
    std::snprintf(title, sizeof title, "%s", "Surface");
    if (Window* w = GetSurfaceWindow())
        w->SetTitle("Surface");
}

int SurfacePane::HasSelection()
{
    return GetCanvas() != nullptr && !GetCanvas()->Selection().empty() ? 1 : 0;
}

int SurfacePane::CanAccept(ChunkStream* stream)
{
    int32_t size = 0;
    // At least four bytes are required, because the check word is read from the first four without
    // further tests.
    if (stream == nullptr || stream->GetSize(&size) != 0 || size < 4 || stream->GetBuffer() == nullptr)
        return 0;
    // Only a record of surface features: its check word leads.
    const auto* bytes = static_cast<const uint8_t*>(stream->GetBuffer()->Lock());
    if (bytes == nullptr)
        return 0;
    // Put together with the highest byte first, so the result does not depend on the machine's
    // byte order: bytes 1, 2, 3, 4 give 0x01020304.
    const uint32_t word = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16)
        | (uint32_t(bytes[2]) << 8) | bytes[3];
    // The word has been copied out by now, so the comparison no longer needs the buffer.
    stream->GetBuffer()->Unlock();
    return word == uint32_t(kClipboardFeaturesWord) ? 1 : 0;
}

int SurfacePane::GetSelectionState()
{
    return GetCanvas() != nullptr ? GetCanvas()->GetSelectionState() : 0;
}

ModelColor SurfacePane::GetFeatureColor() const
{
    // The bar's present colour wins; the stored one serves only when there is no bar.
    return ToModelColor(colourBar != nullptr ? colourBar->GetColor() : colour);
}

void SurfacePane::SetTarget(DesignSurface* target)
{
    // A null target is ignored and the canvas keeps the surface it has.
    if (GetCanvas() != nullptr && target != nullptr)
        GetCanvas()->SetSurface(target);
}

DesignSurface* SurfacePane::GetTarget() const
{
    return GetCanvas() != nullptr ? GetCanvas()->GetSurface() : nullptr;
}

void SurfacePane::EditDone()
{
    // Uses the plain document pointer, so a document that is not a DesignDocument is marked as
    // changed too. The design canvases are invalidated even without a document.
    if (document_ != nullptr)
        document_->SetDirty(1);
    InvalidateDesignCanvases();
}
