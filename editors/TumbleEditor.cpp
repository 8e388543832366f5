/*
 * Shows one design object in a window taken over from the design view, where it can be turned,
 * recoloured and sliced. OpenTumbleEditor reuses the document's editor or has the document make
 * one through the factory that InstallTumbleEditor registers, so that registration must come
 * first. TumbleWindowChild then builds a TumblePane and a floating Slices windoid and hands the
 * pane its target. Model notices reach the pane through HandleEvent, while palettes, cube and
 * slice list speak to it through Notify and a small link object. The canvas trackball and the cube
 * pass one rotation matrix back and forth to stay aligned. A file-level target pointer and a list
 * of live editors link the free functions to the windows.
 */
#include "editors/TumbleEditor.h"

#include <algorithm>
#include <vector>

#include <cstdio>

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/SliceList.h"
#include "editors/TumbleCanvas.h"
#include "editors/ToolWindoid.h"
#include "editors/ViewPane.h"
#include "editors/WindowBorrowing.h"
#include "framework/ColorPalette.h"
#include "editors/DocumentWindows.h"
#include "framework/DocumentFrames.h"
#include "framework/Framework.h"
#include "framework/LayersWindoid.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/Slice.h"
#include "model/World.h"
#include "model/DocumentEvents.h"
#include "model/TextureServices.h"
#include "platform/ChunkStream.h"

namespace {

// The object the next tumble editor is made for: the maker has only the document.
DesignObject* g_tumbleTarget = nullptr;

// Every tumble editor there is, for the model's notices that name no document.
std::vector<TumbleWindowChild*>& LiveTumbleEditors()
{
    // A function-local static is built on first use, so the list is ready however early it is
    // asked for. NewTumbleChild adds entries and the TumbleWindowChild destructor takes them out.
    static std::vector<TumbleWindowChild*> editors;
    return editors;
}

// The one selected object of the document's design view, else null.
DesignObject* TumbleSelectedObject(Document* document)
{
    // Each step of this chain may yield null: no document, no design view open, a child of another
    // type, no pane or a canvas of another class. All of them end in the same null result.
    auto* design = document != nullptr
        ? dynamic_cast<DesignWindowChild*>(document->FindChildWindow(kDesignViewKind))
        : nullptr;
    ViewPane* view = design != nullptr ? design->GetViewPane() : nullptr;
    auto* canvas = view != nullptr ? dynamic_cast<DesignCanvas*>(view->GetCanvas()) : nullptr;
    if (canvas == nullptr)
        return nullptr;
    // Zero selected objects and two or more are treated alike, because the editor can show just
    // one.
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    return selected.size() == 1 ? selected.front() : nullptr;
}

// Searches depth first and compares addresses without reading through wanted, so a pointer to an
// object already deleted can be passed in. Nodes more than 256 levels below the start count as
// absent, which also ends the descent if the tree should loop back on itself.
bool TumbleInTree(const ModelObject* node, const ModelObject* wanted, int depth)
{
    if (node == nullptr || depth > 256)
        return false;
    if (node == wanted)
        return true;
    for (int32_t i = 0; i < node->CountMembers(); i++)
        if (TumbleInTree(node->GetMember(i), wanted, depth + 1))
            return true;
    return false;
}

// The factory the document calls for this kind of child. Returning null means no editor: wrong
// kind, no document, no object to show, or a child that KeepIfMade did not keep.
ViewEntry* NewTumbleChild(Document* document, int32_t kind)
{
    if (kind != kTumbleEditorKind || document == nullptr)
        return nullptr;
    // A target set by OpenTumbleEditor wins over the selection. The selection serves when the
    // child is created by some other route, where the global is null.
    DesignObject* target
        = g_tumbleTarget != nullptr ? g_tumbleTarget : TumbleSelectedObject(document);
    // The tumble editor works on one object: without one there is nothing to show.
    if (target == nullptr)
        return nullptr;
    // The cast leaves a null from KeepIfMade null, so just the children that were kept enter the
    // live list below.
    auto* child = static_cast<TumbleWindowChild*>(
        EditorWindowEntry::KeepIfMade(new TumbleWindowChild(document, target)));
    if (child != nullptr)
        LiveTumbleEditors().push_back(child);
    return child;
}

} // namespace

void TumbleToolGroup::Init()
{
    ButtonPalette::Init(1);
    struct Tool {
        int id;
        const char* help;
    };
    static const Tool tools[] = {
        {kTumbleToolSelect,
            "Select Object Tool - The Select Object Tool is used to select and edit objects, "
            "surfaces, surface features or slices."},
        {kTumbleToolZoom,
            "The Zoom tool magnifies the Design View. (hold Ctrl to decrease magnification)"},
        {kTumbleToolMove,
            "Move View Tool - The Move View Tool is used to rotate (tumble) an object or "
            "directional light source in three dimensions in the Tumble Editor."},
        {kTumbleToolSlice,
            "Slice Tool - The Slice Tool adds a surface to an object by slicing off a piece of "
            "that object."},
        {kTumbleToolSurface,
            "The Surface Editor allows you to edit features on the object surface. "},
    };
    int i = 0;
    for (const Tool& t : tools) {
        if (AddButton(t.id) == 0)
            SetHelpText(i, t.help);
        i++;
    }
    // Index 2 is the third row of the table above, Move View. It has to agree with the table's
    // order and with the tool TumblePane::Init gives the canvas, or the lit button and the working
    // tool would differ at the start.
    previous_ = home_ = 2;
    SetSelected(2, 1);
}

// ---- The view pane ----------------------------------------------------------------------------

namespace {

// Ids under which the pane asks its supervisor for the palettes of the tool windoid.
constexpr int32_t kTumbleReturnPaneId = 123;
constexpr int32_t kTumbleToolsPaneId = 99;
constexpr int32_t kTumbleModifierPaneId = 100;

// The axis toggles stand at the lower right of the canvas, inside its scroll bars.
class TumbleAxisPane : public ToolPalettePane {
public:
    // The owner is kept as a plain pointer. It stays valid because the TumblePane destroys this
    // pane in its own destructor.
    explicit TumbleAxisPane(TumblePane* owner) : owner_(owner) { SetPlacement(nullptr, 7); }
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override
    {
        RECT area = *rect;
        // The placement works inside the canvas's rectangle instead of the rectangle passed in, so
        // the toggles keep to the canvas corner when palettes or rulers take room elsewhere.
        if (owner_ != nullptr)
            owner_->GetControlRect(&area, owner_, kLayoutCanvas);
        // Takes the scroll bars off before the base places the toggles. With a canvas ending at x
        // 800 and a bar 17 wide, the toggles may reach 783.
        area.right -= GetSystemMetrics(SM_CXVSCROLL);
        area.bottom -= GetSystemMetrics(SM_CYHSCROLL);
        ToolPalettePane::ComputeLayout(&area, scroll, mode, flag);
        *rect = area;
    }

private:
    TumblePane* owner_;
};

} // namespace

TumblePane::TumblePane(Document* ownerDocument, TumbleWindowChild* child)
    : document_(ownerDocument), child_(child)
{
    kind = kTumbleEditorKind;
    // Two document pointers are kept: document_ holds whatever was given, while this one is null
    // when the document is not a DesignDocument.
    this->document = dynamic_cast<DesignDocument*>(ownerDocument);
}

TumblePane::~TumblePane()
{
    // The cube, the toggles and the slice list are the pane's own; the palettes of the tool
    // windoid are its supervisor's.
    for (Pane* p : {static_cast<Pane*>(cube_), static_cast<Pane*>(axisPane_),
             static_cast<Pane*>(slices_)})
        if (p != nullptr)
            p->Destroy();
}

ViewCanvas* TumblePane::CreateCanvas() { return new TumbleCanvas(this); }

TumbleCanvas* TumblePane::GetCanvas() const { return dynamic_cast<TumbleCanvas*>(canvas); }

Window* TumblePane::GetTumbleWindow() const
{
    return child_ != nullptr ? child_->GetTumbleWindow() : nullptr;
}

// Gives null once the frame no longer lists the windoid, so callers here do not reach a window
// that has already been closed.
Window* TumblePane::GetSlicesWindoid() const
{
    return child_ != nullptr && child_->SlicesWindoidStands() ? child_->GetSlicesWindoid() : nullptr;
}

ReturnPalettePane* TumblePane::GetReturnPane() const
{
    return dynamic_cast<ReturnPalettePane*>(toolPane);
}

ToolPalettePane* TumblePane::GetModifierPane() const
{
    return dynamic_cast<ToolPalettePane*>(palette100);
}

// Sets up the pane after the base has done its part, since the lines below read the palettes and
// canvas held in base members. Each palette is looked up by cast and may be null. The cube,
// toggles and slice list are made here but join a window later, in SetState and ShowPalettes.
void TumblePane::Init(void* ownerObject)
{
    ViewPane::Init(ownerObject);
    toolGroupIndex = 2;
    if (ReturnPalettePane* back = GetReturnPane()) {
        back->SetLentWindow(GetTumbleWindow());
        returnGroup = back->GetGroup();
    }
    if (subPalette != nullptr)
        tools_ = dynamic_cast<TumbleToolGroup*>(subPalette->GetPalette());
    if (ToolPalettePane* p = GetModifierPane())
        modifierGroup = p->GetPalette();
    cube_ = new TumblePreviewCanvas();
    // With the pane as its target, a turn of the cube comes back as kPreviewTurned in Notify.
    cube_->SetTarget(this);
    axes_ = new ToggleButtonGroup();
    axes_->Init();
    axes_->SetOwner(this);
    axisPane_ = new TumbleAxisPane(this);
    axisPane_->SetPalette(axes_);
    slices_ = new SliceListPane();
    // The list reports to slicesLink_ and not to the pane itself. The link turns a chosen row into
    // a SelectSlice call.
    slices_->SetOwner(&slicesLink_);
    // The pane and the canvas each hold a current tool, so both are set to the one
    // TumbleToolGroup::Init selects.
    currentTool = kTumbleToolMove;
    if (canvas != nullptr)
        canvas->SetTool(kTumbleToolMove);
}

// Makes a new pane on each request for one of the three tool windoid ids and leaves it to the
// caller; the destructor here does not destroy them. Other ids go to the base.
Pane* TumblePane::GetControl(Controller* requester, int32_t id)
{
    switch (id) {
    case kTumbleReturnPaneId: {
        auto* pane = new ReturnPalettePane(document_, this, kTumbleColumnWidth);
        pane->SetPlacement(nullptr, 5);
        return pane;
    }
    case kTumbleToolsPaneId: {
        auto* group = new TumbleToolGroup();
        group->Init();
        group->SetOwner(this);
        group->SetCellWidth(kTumbleColumnWidth);
        auto* pane = new ToolPalettePane();
        pane->SetPalette(group);
        return pane;
    }
    case kTumbleModifierPaneId: {
        auto* group = new ModifierButtonGroup();
        group->Init();
        group->SetOwner(this);
        // Half the column width per cell lets two modifier buttons stand side by side in the width
        // of one tool button.
        group->SetCellWidth(kTumbleColumnWidth / 2);
        auto* pane = new ToolPalettePane();
        pane->SetPalette(group);
        return pane;
    }
    default:
        return ViewPane::GetControl(requester, id);
    }
}

void TumblePane::GetPaletteColumn(RECT* out) const
{
    *out = AttachedBounds({toolPane, subPalette, palette100});
}

// Fills rect for the parts this pane knows and asks the base for the rest. For the axis toggles,
// and for the slice list when its windoid has no window, rect is left as the caller set it.
void TumblePane::GetControlRect(RECT* rect, Controller* requester, int32_t id)
{
    switch (id) {
    case kTumblePartAxes:
        // The toggles place themselves.
        return;
    case kTumblePartSlices: {
        Window* w = GetSlicesWindoid();
        if (w != nullptr && w->GetHWND() != nullptr)
            GetClientRect(w->GetHWND(), rect);
        return;
    }
    case kTumblePartCube: {
        // A square standing on the axis toggles.
        RECT r{0, 0, 0, 0};
        // The cube is measured from the toggles, so they need their place first. Toggles at left
        // 700, top 500, right 760 give a cube at 700, 440, 760, 500: as wide as they are, as high
        // as wide. Without a toggle pane the result is an empty rectangle at the origin.
        if (axisPane_ != nullptr)
            axisPane_->GetBounds(&r);
        *rect = RECT{r.left, r.top - (r.right - r.left), r.right, r.top};
        return;
    }
    default:
        ViewPane::GetControlRect(rect, requester, id);
        return;
    }
}

void TumblePane::GetControlRect(RECT* rect, int, int id) { GetControlRect(rect, this, int32_t(id)); }

void TumblePane::SliceLink::Notify(Pane*, int kind, int code, int)
{
    // A row of the slice list was chosen.
    if (kind == kEventListCommand && pane_->slices_ != nullptr)
        pane_->SelectSlice(pane_->slices_->SliceAt(code));
}

// Returns 1 when rect was filled and 0 when it was left untouched, because the id is another one
// or the windoid is gone.
int TumblePane::SliceLink::GetControlRect(int id, RECT* rect)
{
    Window* w = pane_->GetSlicesWindoid();
    if (id != kTumblePartSlices || w == nullptr || w->GetHWND() == nullptr)
        return 0;
    GetClientRect(w->GetHWND(), rect);
    return 1;
}

void TumblePane::SetState(int32_t value)
{
    // The groups are tied to this pane before the base handles the state, so a command raised
    // during the change already arrives here. States 2 and 12 leave the ties as they are.
    if (value != 2 && value != 12) {
        // The groups speak to this pane; the canvas turns on the axes the toggles allow.
        if (tools_ != nullptr)
            tools_->SetOwner(this);
        if (axes_ != nullptr)
            axes_->SetOwner(this);
        if (auto* modifiers = dynamic_cast<ButtonGroup*>(modifierGroup))
            modifiers->SetOwner(this);
        if (cube_ != nullptr)
            cube_->SetTarget(this);
        if (GetCanvas() != nullptr && axes_ != nullptr)
            GetCanvas()->trackball.SetAxes(uint8_t(axes_->GetFlags()));
    }
    ViewPane::SetState(value);
    switch (value) {
    case 1:
    case 7:
        if (tools_ != nullptr) {
            // Sends the lit tool through DoToolCommand again so the canvas matches the palette. An
            // id of 0 means no button is selected, and Move View stands in.
            const int id = tools_->GetSelectedId(0);
            DoToolCommand(id == 0 ? kTumbleToolMove : id, 0, 1);
        }
        if (value == 7 && supervisor != nullptr)
            // The design view's layer list has nothing for the editor.
            if (Window* layers = supervisor->GetWindow(kWindowLayers); layers && layers->IsVisible())
                layers->Hide();
        break;
    case 3:
        // The cube and the toggles stand over the canvas's lower right corner.
        if (Window* w = GetWindow(kind)) {
            // The toggles go in before the cube because the cube's square is computed from their
            // bounds. The IsAttached test lets state 3 arrive more than once without adding a pane
            // twice.
            for (Pane* p : {static_cast<Pane*>(axisPane_), static_cast<Pane*>(cube_)})
                if (p != nullptr && !p->IsAttached())
                    w->AddPane(p);
        }
        SetTitle(nullptr);
        break;
    default:
        break;
    }
}

void TumblePane::ShowPalettes()
{
    // The canvas lies under the cube and the toggles and leaves them their place when it draws.
    if (canvas != nullptr && canvas->GetHWND() != nullptr) {
        // The cube and toggles are sibling windows overlapping the canvas. WS_CLIPSIBLINGS keeps
        // the canvas from painting over them, and HWND_BOTTOM puts it beneath them; either one
        // alone would not be enough. The two panes are then marked for repainting, without erasing
        // their background.
        HWND h = canvas->GetHWND();
        SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) | WS_CLIPSIBLINGS);
        SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        for (Pane* p : {static_cast<Pane*>(cube_), static_cast<Pane*>(axisPane_)})
            if (p != nullptr && p->GetHWND() != nullptr)
                InvalidateRect(p->GetHWND(), nullptr, FALSE);
    }
    PutInToolWindoid(
        {subPalette, GetModifierPane()}, {toolPane, subPalette, palette100, colourBar, infoBar});
    // Fitting follows the placing of the palettes, since the windoid's size depends on the column
    // they form.
    if (child_ != nullptr)
        child_->FitToolWindoid();
    // The slice list in the Slices windoid.
    if (Window* w = GetSlicesWindoid(); w != nullptr && slices_ != nullptr && !slices_->IsAttached())
        w->AddPane(slices_);
}

// Gives, in screen coordinates, the area windoids should keep clear of. UnionRect ignores an empty
// rectangle, so the zero start adds nothing: a cube at 700, 440, 760, 500 and toggles at 700, 500,
// 760, 560 give 700, 440, 760, 560. With neither attached the result is empty.
RECT TumblePane::OwnControls() const
{
    RECT own{0, 0, 0, 0};
    for (Pane* p : {static_cast<Pane*>(cube_), static_cast<Pane*>(axisPane_)}) {
        if (p == nullptr || !p->IsAttached() || p->GetHWND() == nullptr)
            continue;
        RECT r;
        GetWindowRect(p->GetHWND(), &r);
        UnionRect(&own, &own, &r);
    }
    return own;
}

// The text passed in is ignored; the title is the same whatever the caller or the object.
void TumblePane::SetTitle(const char*)
{
    std::snprintf(title, sizeof title, "%s", "Tumble Editor");
    if (Window* w = GetTumbleWindow())
        w->SetTitle(title);
}

// A selection here means a slice chosen in the list; picked faces do not count.
int TumblePane::HasSelection() { return GetCurrentSlice() != nullptr ? 1 : 0; }

int TumblePane::CanAccept(ChunkStream* stream) { return ClipboardLeadsWith(stream, kSliceClipboardWord); }

int TumblePane::CanAcceptClipboard() { return ClipboardHoldsSlice(); }

// Brings canvas and slice list into line with the object after it changed, keeping the chosen row
// where it still exists. It is also the way back for an editor that was hidden while the model
// changed.
void TumblePane::FollowTarget()
{
    TumbleCanvas* c = GetCanvas();
    // TargetAlive is more than a test: when the object has left the document it also clears
    // target_ and empties the list.
    if (c != nullptr && TargetAlive()) {
        c->model->MarkForBuild();
        // Face ids past the object's faces now (a slice undone elsewhere) pick nothing.
        const int32_t faces = target_->CountSurfaces();
        // With 8 faces, ids 0 to 7 stay and 8 or -1 are dropped. The erase is needed because
        // remove_if just moves the kept ids forward.
        auto& picked = c->selectedFaces;
        picked.erase(std::remove_if(picked.begin(), picked.end(),
                         [faces](int32_t id) { return id < 0 || id >= faces; }),
            picked.end());
    }
    if (slices_ != nullptr) {
        // The row is read before Rebuild, which makes the rows anew. If row 3 of four was chosen
        // and three rows remain, 3 is out of range, so no row is chosen again and the slice line
        // goes too.
        const int row = TargetAlive() ? slices_->GetSelectedIndex() : -1;
        slices_->Rebuild();
        if (row >= 0 && row < slices_->GetRowCount())
            slices_->SelectRow(row);
        else if (c != nullptr)
            c->sliceShown = 0;
        if (slices_->IsAttached())
            slices_->Refresh(kDrawWhole);
    }
    if (c != nullptr && c->IsAttached())
        c->Refresh(kDrawWhole);
}

// Takes notices from the model and the windoids, passed on by TumbleWindowChild::HandleEvent. The
// branches are tried in order and the first match of kind and code wins; pairs not listed fall
// through. Some branches call Notify, so the work is done in one place for both routes.
void TumblePane::HandleEvent(void*, int32_t what, int32_t code, int32_t)
{
    TumbleCanvas* c = GetCanvas();
    auto redraw = [c](int refreshKind) {
        if (c != nullptr)
            c->Refresh(refreshKind);
    };
    if (what == kEventDone && code == kCodeSlices) {
        if (slices_ != nullptr && TargetAlive()) {
            slices_->SetObject(target_);
            slices_->AdjustToWindow();
        }
    } else if (what == kEventDone && code == kDocumentNew) {
        ReapplyZoom();
        Notify(nullptr, kEventRedraw, kCodeCanvas, 0);
    } else if (what == kEventRedraw && code == kCodeGeometry) {
        redraw(7);
    } else if (what == kEventEdit && code == kCodeGeometry) {
        redraw(3);
    } else if (what == kEventEdit && code == kCodePreferences) {
        if (supervisor != nullptr)
            ApplyPreferences(supervisor->ForwardQuery(), 0);
    } else if (what == kEventUpdate
        && (code == kCodeObjectSetting || code == kCodeGeometry || code == kCodeSlices)) {
        FollowTarget();
    } else if (what == kEventUpdate && code == kCodeColor) {
        if (c != nullptr && c->IsAttached()) {
            c->model->MarkForBuild();
            c->Refresh(kDrawWhole);
        }
    } else if (what == kEventUpdate && code == kCodeCanvas) {
        // Back to Move View, and the cube turned as the object is.
        currentTool = kTumbleToolMove;
        SelectTool(0, 1);
        if (c != nullptr)
            c->SetTool(GetCurrentTool());
        Notify(nullptr, kEventEdit, kCodeViewTurned, 0);
    } else if (what == kEventEdit && code == kCodeTexture) {
        Notify(static_cast<void*>(nullptr), kEventEdit, kCodeTexture, 0);
    } else if (what == kEventRemove && code == kDocumentRead) {
        // Reading the document anew replaces every object: this one is gone.
        LetGoOfTarget();
    }
    // Runs after the chain for update notices of any code, so the trackball ends with the axes the
    // toggles show, whatever the branch above did.
    if (what == kEventUpdate && c != nullptr && axes_ != nullptr)
        c->trackball.SetAxes(uint8_t(axes_->GetFlags()));
}

// Drops the object from the pane, canvas and slice list at once, then asks the window to close.
// After this nothing in the pane points at the object, so the caller may go on to delete it.
void TumblePane::LetGoOfTarget()
{
    target_ = nullptr;
    if (GetCanvas() != nullptr)
        GetCanvas()->SetTarget(nullptr);
    if (slices_ != nullptr)
        slices_->SetObject(nullptr);
    Window* w = GetTumbleWindow();
    // Posting returns at once and the close is handled later from the message queue. Closing
    // directly could destroy this pane while it is still inside the notice that led here.
    if (w != nullptr && w->GetHWND() != nullptr)
        PostMessageA(w->GetHWND(), WM_CLOSE, 0, 0);
}

// Points pane, canvas and slice list at a new object and starts the view afresh: the trackball is
// reset, the toggles' axes are applied, and CanvasTurned copies the resulting matrix to the cube.
// Calling it again for the same object would lose the user's rotation. Null is accepted and skips
// the colour step.
void TumblePane::SetTarget(DesignObject* target)
{
    target_ = target;
    model = target;
    // Opening on an object starts a step of its own: Undo here never reaches an edit made
    // elsewhere before it.
    Undo_NewGroup(kChangeNone);
    TumbleCanvas* c = GetCanvas();
    if (c != nullptr)
        c->SetTarget(target);
    if (slices_ != nullptr)
        slices_->SetObject(target);
    if (c != nullptr) {
        c->trackball.Init();
        if (axes_ != nullptr)
            c->trackball.SetAxes(uint8_t(axes_->GetFlags()));
        CanvasTurned();
    }
    // The bar starts at the object's own colour.
    if (colourBar != nullptr && target != nullptr) {
        const ModelColor mc = target->GetColor(2);
        colour = RGB16{mc.red, mc.green, mc.blue};
        // The pane's colour and the bar are set together, so later code may read either.
        colourBar->SetColor(colour);
        if (colourBar->IsAttached())
            colourBar->Refresh(kDrawWhole);
    }
}

void TumblePane::ApplyBarColor()
{
    if (colourBar == nullptr || GetCanvas() == nullptr)
        return;
    colour = colourBar->GetColor();
    GetCanvas()->SetFaceColor(ModelColor{colour.red, colour.green, colour.blue});
}

// Looks for the object by walking the document's tree instead of reading through target_, which
// may be stale. No document, world or root counts as gone. A miss clears target_ and the slice
// list, so callers should test this before using target_.
int TumblePane::TargetAlive()
{
    if (target_ == nullptr)
        return 0;
    const ModelObject* root
        = document_ != nullptr && document_->world != nullptr ? document_->world->root : nullptr;
    if (TumbleInTree(root, target_, 0))
        return 1;
    target_ = nullptr;
    if (slices_ != nullptr)
        slices_->SetObject(nullptr);
    return 0;
}

Slice* TumblePane::GetCurrentSlice() const
{
    return slices_ != nullptr ? slices_->GetSelectedSlice() : nullptr;
}

// Makes the list, the canvas's slice line and the cube agree on one slice. Clicks in the list
// arrive here through SliceLink::Notify. A null slice changes nothing, so the old choice stays.
void TumblePane::SelectSlice(Slice* slice)
{
    TumbleCanvas* c = GetCanvas();
    if (slices_ == nullptr || c == nullptr || slice == nullptr)
        return;
    slices_->SelectSlice(slice);
    c->ShowSlice(slice);
    c->model->MarkForBuild();
    c->Refresh(kDrawWhole);
    CanvasTurned();
}

// Rebuilds the list after slices were added or removed, then chooses the row given. A value
// outside the rows, such as -1, or 2 when two rows are left, clears both the choice and the slice
// line.
void TumblePane::SlicesChanged(int select)
{
    if (slices_ == nullptr)
        return;
    TumbleCanvas* c = GetCanvas();
    slices_->Rebuild();
    if (select >= 0 && select < slices_->GetRowCount()) {
        slices_->SelectRow(select);
        if (c != nullptr)
            c->ShowSlice(slices_->GetSelectedSlice());
    } else {
        slices_->ClearSelection();
        if (c != nullptr)
            c->sliceShown = 0;
    }
    slices_->Refresh(kDrawWhole);
    if (c != nullptr)
        c->Refresh(kDrawWhole);
    CanvasTurned();
}

// Carries the rotation from canvas to cube. The other direction is the kPreviewTurned case in
// Notify.
void TumblePane::CanvasTurned()
{
    if (GetCanvas() == nullptr || cube_ == nullptr)
        return;
    cube_->SetMatrix(GetCanvas()->trackball.matrix);
    cube_->Refresh(kDrawWhole);
}

void TumblePane::DoToolCommand(int32_t tool, int32_t arg, int32_t toolMode)
{
    TumbleCanvas* c = GetCanvas();
    switch (tool) {
    // Slice is recorded here directly and does not pass through the base's tool handling; the
    // canvas still gets it below.
    case kTumbleToolSlice:
        currentTool = int16_t(tool);
        break;
    case kButtonReturn:
        // Back to the view the editor took the window from.
        if (ReturnPalettePane* back = GetReturnPane())
            back->Pressed();
        break;
    default:
        ViewPane::DoToolCommand(tool, arg, toolMode);
        break;
    }
    // The canvas is told GetCurrentTool and not the command's id, because a command such as Return
    // is not a tool.
    if (c != nullptr)
        c->SetTool(GetCurrentTool());
    if (tool != kToolZoomRect && this->mode == 1)
        SetMode(0);
}

// Sorts messages from palettes, cube and windoids by kind first. Just kEventEdit goes on to the
// second switch, which needs a canvas; the other kinds are settled and return in the first.
void TumblePane::Notify(void* sender, int32_t what, int32_t code, int32_t value)
{
    TumbleCanvas* c = GetCanvas();
    switch (what) {
    case kEventTool:
        ViewPane::Notify(sender, what, code, value);
        return;
    case kEventAdd:
    case kEventRemove:
        // The Layers windoid's new and delete go on as in every view.
        if (code == kCodeLayers)
            ViewPane::Notify(sender, what, code, value);
        return;
    case kEventRedraw:
        // A redraw of the canvas is done here, while one for anything else is passed up to the
        // supervisor.
        if (code == kCodeCanvas) {
            if (c != nullptr)
                c->Refresh(kDrawWhole);
        } else if (supervisor != nullptr) {
            supervisor->Notify(this, what, code, value);
        }
        return;
    case kEventUpdate:
        if (code == kCodeSlices && slices_ != nullptr)
            slices_->ClearSelection();
        return;
    case kEventEdit:
        break;
    default:
        return;
    }
    if (c == nullptr)
        return;
    switch (code) {
    case kCodeObjects:
        // The object is shared with the document's other views, so after drawing itself the pane
        // passes the change up.
        c->Refresh(kDrawWhole);
        if (supervisor != nullptr)
            supervisor->Notify(this, kEventEdit, kCodeObjects, 0);
        break;
    case kCodeColor:
        ApplyBarColor();
        break;
    case kCodeTexture:
        // The Textures windoid's current texture.
        c->ApplyFaceTexture(Textures().CurrentTexture(document));
        break;
    case kCodeViewTurned:
        CanvasTurned();
        break;
    case kPreviewTurned:
        if (cube_ != nullptr) {
            // The cube was turned: the object follows, without its slice line.
            c->SetMatrix(cube_->trackball.matrix);
            c->sliceShown = 0;
            c->Refresh(kDrawWhole);
        }
        break;
    case kCodeRulerOrigin:
        UpdateInfoOrigin();
        c->Refresh(kDrawWhole);
        break;
    case kCodeSlices:
        if (slices_ != nullptr) {
            // Count and row must be read before Rebuild, since comparing the counts tells what
            // happened. From three rows to four, row 3 is chosen; from three to two, -1 clears the
            // choice; with the count unchanged, the old row is chosen again.
            const int before = slices_->GetRowCount();
            const int row = slices_->GetSelectedIndex();
            slices_->Rebuild();
            const int now = slices_->GetRowCount();
            // One row fewer: none chosen; more: the new last one; else the row kept.
            SlicesChanged(now < before ? -1 : now > before ? now - 1 : row);
        }
        if (supervisor != nullptr)
            supervisor->Notify(this, kEventEdit, kCodeObjects, 0);
        break;
    case kCodeRulerGuide:
    case kCodeRulerGuideMoved:
        RedrawGuides();
        break;
    case kCodeAxes:
        if (axes_ != nullptr)
            c->trackball.SetAxes(uint8_t(axes_->GetFlags()));
        break;
    default:
        if (supervisor != nullptr)
            supervisor->Notify(this, what, code, value);
        break;
    }
}

// ---- The window entry -------------------------------------------------------------------------

TumbleWindowChild::TumbleWindowChild(Document* document, DesignObject* target)
    : EditorWindowEntry(document, kTumbleEditorKind, target != nullptr)
{
    // The editor takes over the front design window; without one it makes nothing.
    if (window_ == nullptr)
        return;

    // The Slices windoid under the tool windoid, else beside the editor's window: at its right
    // when there is room, else at its left.
    RECT w{};
    // The window's screen rectangle is the fallback anchor for the Slices windoid.
    GetWindowRect(window_->GetHWND(), &w);
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    RECT s{0, 0, 0, 0};
    if (Window* tools = StandingToolWindoid(frame_); tools != nullptr) {
        RECT t;
        tools->GetScreenRect(&t);
        // The windoid needs a gap of 4 and a height of 230, and 240 leaves 6 to spare at the
        // screen's bottom. A tool windoid ending at 600 on a screen 900 high gives 840, so the
        // windoid runs from 604 to 834.
        if (t.bottom + 240 <= GetSystemMetrics(SM_CYSCREEN))
            s = RECT{t.left, t.bottom + 4, t.left + 100, t.bottom + 234};
    }
    if (IsRectEmpty(&s)) {
        // Here 106 is the width of 100 plus a gap of 6. On a screen 1920 wide, a window ending at
        // 1500 puts the windoid at 1506. One spanning 400 to 1900 would need 2006, so it goes to
        // 294; the left side never goes below 0.
        const int sx = w.right + 106 <= screen ? w.right + 6 : std::max<int>(0, w.left - 106);
        s = RECT{sx, w.top, sx + 100, w.top + 230};
    }
    slicesWindow_ = new Window;
    slicesWindow_->Create(&s, "Slices", 100, 120, 100, 32000, 100, 120,
        kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    // The frame's answer replaces the pointer and may be null, which is why it is tested again
    // below.
    slicesWindow_ = frame_->AddMadeWindow(slicesWindow_);

    // The pane has to be adopted first, because GetPane reads it from pane_.
    AdoptPane(new TumblePane(document, this), this);
    window_->Resized();
    GetPane()->SetTarget(target);
    if (slicesWindow_ != nullptr) {
        if (GetPane()->GetSliceList() != nullptr)
            slicesWindow_->AddPane(GetPane()->GetSliceList());
        KeepWindoidOff(slicesWindow_, OwnControls());
    }
}

// Leaves the live list first, so TumbleEditorObjectRemoved cannot find a half-destroyed editor.
// For a child that never entered the list the erase does nothing.
TumbleWindowChild::~TumbleWindowChild()
{
    std::vector<TumbleWindowChild*>& live = LiveTumbleEditors();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    DestroyAll();
    DestroySlicesWindoid();
}

// The static cast holds because the constructor adopts a TumblePane and nothing else. A null pane_
// stays null, so callers test the result.
TumblePane* TumbleWindowChild::GetPane() const { return static_cast<TumblePane*>(pane_); }

// Compares addresses in the frame's window list without touching the window, so it works even
// after the windoid was destroyed elsewhere. Without a frame to ask, a non-null pointer counts as
// standing.
bool TumbleWindowChild::SlicesWindoidStands() const
{
    if (slicesWindow_ == nullptr)
        return false;
    if (frame_ == nullptr)
        return true;
    const std::vector<Window*>& all = frame_->Windows();
    return std::find(all.begin(), all.end(), slicesWindow_) != all.end();
}

void TumbleWindowChild::DestroySlicesWindoid()
{
    if (slicesWindow_ == nullptr)
        return;
    // The answer is taken before the member is cleared, since SlicesWindoidStands reads it. The
    // member is cleared before Destroy, so a call back into this class finds no windoid, and a
    // second call does nothing.
    const bool stands = SlicesWindoidStands();
    Window* w = slicesWindow_;
    slicesWindow_ = nullptr;
    if (stands)
        w->Destroy();
}

void TumbleWindowChild::OtherWindowClosing(void* window)
{
    PaneWindowEntry::OtherWindowClosing(window);
    // The Slices windoid going first (the frame closing) leaves the slice list to the pane.
    if (window != nullptr && window == slicesWindow_) {
        if (pane_ != nullptr && GetPane()->GetSliceList() != nullptr
            && GetPane()->GetSliceList()->IsAttached())
            slicesWindow_->RemovePane(GetPane()->GetSliceList());
        // Forgetting the pointer here keeps DestroySlicesWindoid from destroying a window that is
        // already closing.
        slicesWindow_ = nullptr;
    }
}

void TumbleWindowChild::ReleaseWindow()
{
    EditorWindowEntry::ReleaseWindow();
    DestroySlicesWindoid();
}

int TumbleWindowChild::ToolWindoidWidth(const RECT& column) const
{
    // The right edge serves as the width because it counts from 0, taking in the margin left of
    // the column: a column from 4 to 60 gives 60. An empty column gives -1.
    return column.right <= column.left ? -1 : column.right;
}

RECT TumbleWindowChild::OwnControls() const
{
    return pane_ != nullptr ? GetPane()->OwnControls() : RECT{0, 0, 0, 0};
}

void TumbleWindowChild::WindowShown()
{
    EditorWindowEntry::WindowShown();
    if (slicesWindow_ != nullptr && SlicesWindoidStands()) {
        if (Window* tools = GetToolWindoid())
            KeepWindoidUnder(slicesWindow_, tools);
        // Keeping clear of the cube and toggles comes after the placing under the tool windoid, so
        // it has the last word. Both come before Show, so the windoid does not appear in one place
        // and then jump.
        KeepWindoidOff(slicesWindow_, OwnControls());
        slicesWindow_->Show();
    }
}

void TumbleWindowChild::ComingToFront() { WindowShown(); }

// Swaps the palettes and the Slices windoid in and out as the user moves between windows.
// Activation takes effect just while the window is visible; deactivation hides the windoid.
void TumbleWindowChild::WindowActivated(int active)
{
    active_ = active;
    // Both states apply the lit tool through TumblePane::SetState, and 7 also hides the Layers
    // windoid.
    if (active && pane_ != nullptr && window_ != nullptr && window_->IsVisible()) {
        // The tool windoid shows the editor's palettes in place of the design view's.
        pane_->SetState(1);
        pane_->SetState(7);
    }
    if (window_ == nullptr || !SlicesWindoidStands())
        return;
    if (active && window_->IsVisible() && !slicesWindow_->IsVisible()) {
        // A hidden list drew nothing of what changed meanwhile: it is made again.
        if (pane_ != nullptr)
            GetPane()->FollowTarget();
        if (Window* tools = GetToolWindoid())
            KeepWindoidUnder(slicesWindow_, tools);
        KeepWindoidOff(slicesWindow_, OwnControls());
        slicesWindow_->Show();
    } else if (!active && slicesWindow_->IsVisible()) {
        slicesWindow_->Hide();
    }
}

void TumbleWindowChild::HandleEvent(int32_t eventKind, int32_t event, void* sender, int32_t value)
{
    if (pane_ == nullptr)
        return;
    // Only the window the user works in takes the double-clicked texture.
    if (eventKind == kEventEdit && event == kCodeTexture
        && !(active_ && window_ != nullptr && window_->IsVisible()))
        return;
    // The pane takes the sender first and the kind second, unlike this method, so the order of the
    // arguments matters.
    pane_->HandleEvent(sender, eventKind, event, value);
}

int TumbleWindowChild::CanAcceptClipboard() const { return ClipboardHoldsSlice(); }

TumblePane* FindTumbleEditor(Document* document)
{
    auto* child = document != nullptr
        ? dynamic_cast<TumbleWindowChild*>(document->FindChildWindow(kTumbleEditorKind))
        : nullptr;
    return child != nullptr ? child->GetPane() : nullptr;
}

Window* FindSlicesWindoid(Document* document)
{
    auto* child = document != nullptr
        ? dynamic_cast<TumbleWindowChild*>(document->FindChildWindow(kTumbleEditorKind))
        : nullptr;
    return child != nullptr && child->SlicesWindoidStands() ? child->GetSlicesWindoid() : nullptr;
}

// Opens the editor on target, or on the single selected object when target is null, and returns
// its pane. A document has one editor at a time: an open one is given the object and brought
// forward. Null means there was no document, no object, or no window could be made.
TumblePane* OpenTumbleEditor(Document* document, DesignObject* target)
{
    if (document == nullptr)
        return nullptr;
    if (target == nullptr)
        target = TumbleSelectedObject(document);
    if (target == nullptr)
        return nullptr;
    if (TumblePane* open = FindTumbleEditor(document)) {
        // SetTarget resets the rotation, so it is skipped when the object is already shown.
        if (open->GetTarget() != target)
            open->SetTarget(target);
        if (open->GetChild() != nullptr)
            open->GetChild()->BringToFront();
        return open;
    }
    // The global is set just around the creation call, during which NewTumbleChild reads it. Left
    // set, it would override the selection in a later creation and could point at a deleted
    // object.
    g_tumbleTarget = target;
    ViewEntry* child = document->CreateChildWindow(nullptr, kTumbleEditorKind);
    g_tumbleTarget = nullptr;
    auto* made = dynamic_cast<TumbleWindowChild*>(child);
    return made != nullptr ? made->GetPane() : nullptr;
}

// To be called while an object is being removed, so that editors showing it let go of it and
// close. The object is compared by address and not read.
void TumbleEditorObjectRemoved(DesignObject* object)
{
    if (object == nullptr)
        return;
    // Loops over a copy, so the walk stays valid if letting go should change the live list.
    for (TumbleWindowChild* editor : std::vector<TumbleWindowChild*>(LiveTumbleEditors()))
        if (editor->GetPane() != nullptr && editor->GetPane()->GetTarget() == object)
            editor->GetPane()->LetGoOfTarget();
}

// Until this has run, the document has no factory here for the kind, and OpenTumbleEditor cannot
// reach NewTumbleChild.
void InstallTumbleEditor() { SetDocumentWindowFactory(kTumbleEditorKind, NewTumbleChild); }
