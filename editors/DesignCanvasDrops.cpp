// What a design view takes from outside its own tools: textures and library items dropped on it,
// hover help on the info line, the secondary editors its editor tools open on an object, and the
// layer actions that touch its selection.
#include "editors/DesignDrops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/DocumentObserver.h"
#include "editors/LightingWindow.h"
#include "editors/TextureAssign.h"
#include "editors/ViewPane.h"
#include "framework/Framework.h"
#include "framework/LayerListPane.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/Layer.h"
#include "model/PtrAt.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"

int (*LibraryItemCopyHook)(Pane* source) = nullptr;
LibraryDropTarget* (*LibraryDropTargetHook)(POINT screenPoint) = nullptr;

const char* const kObserverHelpText = "The Observer represents your eyes in the virtual world.";

namespace {

const ObjectEditorTarget* g_pendingEditorTarget = nullptr;

bool DropOnObserver(DesignCanvas* canvas, int x, int y)
{
    const DesignDocument* d
        = canvas->GetOwnerPane() != nullptr ? canvas->GetOwnerPane()->document : nullptr;
    if (d == nullptr || d->observer == nullptr || canvas->GetViewState() == nullptr)
        return false;
    IntPoint at{x, y};
    return DocumentObserver(d->observer).HitTest(&at, canvas->GetViewState()) != 0;
}

// The object under a canvas pixel a drop would land on, without marking it; the model root when
// there is none.
DesignObject* DropObjectAt(DesignCanvas* canvas, int x, int y)
{
    DesignObject* root = canvas->ModelRoot();
    if (root == nullptr || canvas->GetViewState() == nullptr)
        return root;
    const IntPoint origin = canvas->GetViewState()->GetOrigin();
    DesignObject* found
        = root->FindAt(IntPoint{x + origin.x, y + origin.y}, canvas->GetViewState(), 4);
    return found != nullptr ? found : root;
}

// A texture dropped at a pixel: the object there takes it, with the selection it belongs to;
// the selection is the same afterwards. Dropped on empty space it leaves the selection empty.
void DropTexture(DesignCanvas* canvas, TextureEntry* texture, int x, int y)
{
    if (DropOnObserver(canvas, x, y))
        return;
    const std::vector<DesignObject*> saved = SelectedObjects(canvas);
    SelectObjects(canvas, {});
    canvas->PickAt(x, y);
    const std::vector<DesignObject*> hit = SelectedObjects(canvas);
    if (hit.empty())
        return;
    DesignObject* object = hit.front();
    bool restored = false;
    if (std::find(saved.begin(), saved.end(), object) != saved.end()) {
        SelectObjects(canvas, saved);
        restored = true;
    }
    if (!(object->flags & kDesignRigid))
        ApplySelectionTexture(canvas, texture);
    if (!restored)
        SelectObjects(canvas, saved);
    canvas->RecordPoint({0, 0}, ScrollPoint{}, PathStep::kClear);
}

// The layer actions reach every view of the document.
void TellViewsOfLayerAction(DesignDocument* document, Layer* layer, int action)
{
    for (DesignCanvas* canvas : LiveDesignCanvases())
        if (canvas->GetOwnerPane() != nullptr && canvas->GetOwnerPane()->document == document)
            canvas->LayerChanged(layer, action);
}

} // namespace

// ---- Drops -------------------------------------------------------------------------------------

void DesignCanvas::HighlightDropTarget(DesignObject* object, int on)
{
    if (object == nullptr || viewState == nullptr || object == ModelRoot() || GetHWND() == nullptr)
        return;
    // The drag draws its frame on the screen meanwhile: the canvas is the port only here.
    const HDC screen = GetCurrentDC();
    if (!on) {
        // The view drawn again has no marks.
        Refresh(kDrawWhole);
    } else {
        Focus();
        if (IsSelected(object)) {
            const std::vector<DesignObject*> marked
                = dragValue != nullptr ? SelectedObjects(this) : std::vector<DesignObject*>{object};
            for (DesignObject* o : marked)
                o->MarkOutlineVertices(viewState, 0);
        } else {
            object->DrawPointMarks(viewState, 0);
        }
        Unfocus();
    }
    SetCurrentDC(screen);
}

void DesignCanvas::DragOver(int x, int y, void* value)
{
    dragValue = value;
    if (ModelRoot() == nullptr || viewState == nullptr)
        return;
    if (dragHover == nullptr)
        dragHover = ModelRoot();
    DesignObject* over = DropObjectAt(this, x, y);
    if (over == dragHover)
        return;
    HighlightDropTarget(dragHover, 0);
    HighlightDropTarget(over, 1);
    dragHover = over;
}

void DesignCanvas::DragLeave()
{
    if (dragHover != nullptr && dragHover != ModelRoot())
        HighlightDropTarget(dragHover, 0);
    dragHover = ModelRoot();
}

void DesignCanvas::PickAt(int x, int y) { HitTestWithTool(kToolSelect, x, y, 0); }

void DesignCanvas::Drop(int x, int y, Pane* source, int flags)
{
    (void)flags;
    if (dragHover != nullptr && dragHover != ModelRoot())
        HighlightDropTarget(dragHover, 0);
    dragHover = ModelRoot();
    if (ownerPane == nullptr || ownerPane->document == nullptr || viewState == nullptr
        || GetTrackState() != TrackState::kIdle || source == nullptr)
        return;
    mousePoint = currentPoint = ScrollPoint{x, y};
    SetLastWorldPoint(ownerPane->SnapPoint(x, y));
    if (auto* textures = dynamic_cast<TextureDragSource*>(source)) {
        if (textures->Dragging())
            DropTexture(this, textures->DraggedTexture(), x, y);
        Invalidate();
        return;
    }
    // A library window's item: its objects on the clipboard, then pasted at the drop point.
    const int copied = LibraryItemCopyHook != nullptr ? LibraryItemCopyHook(source) : 1;
    if (copied == 1)
        return;
    const int pasted = copied == 0 ? PasteClipboard(this) : copied;
    if (pasted < 0) {
        MessageBeep(1);
        return;
    }
    if (FrameWindow* front = FrontDocumentWindow(); front != nullptr && front->GetHWND() != nullptr)
        SetFocus(front->GetHWND());
    Invalidate();
}

// ---- Hover help --------------------------------------------------------------------------------

const char* DesignToolHelpText(int tool, bool ctrl)
{
    static const char kZoomIn[] = "Click to zoom into an area by a factor of two.";
    static const char kZoomOut[] = "Click to zoom out from an area by a factor of two.";
    switch (tool) {
    case kToolSelect:
        return "Click on an object to select and reshape it. Drag to select multiple objects.";
    case kToolEditSurface:
        return "Click on a surface to edit it, or click on the edge of an object to edit that "
               "surface.";
    case kToolLighting:
        return "Click on an object to light it in the lighting window.";
    case kToolZoomOut:
        return ctrl ? kZoomIn : kZoomOut;
    case kToolZoomIn:
        return ctrl ? kZoomOut : kZoomIn;
    case kToolResizeHelp:
        return "Click an object and drag its handles to resize it.";
    case kToolRotateHelp:
        return "Click an object and drag around in a circle to change its rotation.";
    default:
        return nullptr;
    }
}

void DesignCanvas::ShowHoverHelp(int x, int y, int flags)
{
    if (GetTrackState() != TrackState::kIdle || IsButtonHeld() || ownerPane == nullptr)
        return;
    const char* text = DropOnObserver(this, x, y)
        ? kObserverHelpText
        : DesignToolHelpText(ownerPane->GetCurrentTool(), PointerEvent(flags).ctrl());
    if (text != nullptr)
        ShowInfoText(x, y, flags, text, HelpAreaAround(x, y));
    else if (FrameWindow* f = FrontDocumentWindow();
             f && std::strcmp(f->InfoLineText(), kObserverHelpText) == 0)
        // The observer's help is not said of a point away from it; a tool without help leaves
        // any other text as it is.
        ForgetInfoText();
}

// ---- Secondary editors -------------------------------------------------------------------------

const ObjectEditorTarget* PendingObjectEditorTarget() { return g_pendingEditorTarget; }

ViewEntry* OpenObjectEditorWindow(
    Document* document, int32_t kind, const ObjectEditorTarget& target)
{
    if (document == nullptr)
        return nullptr;
    if (kind == kLightingWindowKind)
        return OpenLightingWindow(document, target.object);
    if (ViewEntry* open = document->FindChildWindow(kind)) {
        if (auto* editor = dynamic_cast<ObjectEditorWindow*>(open); editor != nullptr
            && !editor->ShowsTarget(target))
            editor->ShowTarget(target);
        open->BringToFront();
        return open;
    }
    // A kind that no layer registered makes no window.
    const ObjectEditorTarget* before = g_pendingEditorTarget;
    g_pendingEditorTarget = &target;
    ViewEntry* child = document->CreateChildWindow(nullptr, kind);
    g_pendingEditorTarget = before;
    // The window it borrowed may lie behind the one asking (the walk view's select-surface
    // click): the editor is what was asked to be seen.
    if (child != nullptr)
        child->BringToFront();
    return child;
}

void DesignCanvas::OpenObjectEditor()
{
    const std::vector<DesignObject*> hit = GetDragList();
    const int pressed = GetTool();
    ViewCanvas::OpenObjectEditor();
    if (hit.empty() || ownerPane == nullptr || ownerPane->document == nullptr)
        return;
    DesignObject* object = hit.front();
    // A group has no surface of its own.
    if (object->IsGroup())
        return;
    const int32_t kind = pressed == kToolEditSurface ? kSurfaceEditorKind
        : pressed == kToolLighting                   ? kLightingWindowKind
        : pressed == kToolSlice                      ? kTumbleEditorKind
                                                     : 0;
    if (kind == 0)
        return;
    ownerPane->CreateObject(object, object->GetEditIndex(), kind);
}

// ---- Layer changes -----------------------------------------------------------------------------

int DesignCanvas::LayerChanged(Layer* layer, int action)
{
    if (layer == nullptr)
        return 1;
    const std::vector<DesignObject*> selected = SelectedObjects(this);
    switch (action) {
    case 5:
        // The model moved the objects as one undo step; what cannot be edited any more leaves
        // the selection.
        if (layer->GetFlags() & (kLayerLocked | kLayerHidden))
            SelectObjects(this, {});
        break;
    case 4:
    case 6: {
        std::vector<DesignObject*> keep;
        for (DesignObject* o : selected)
            if (o->GetLayer() != layer)
                keep.push_back(o);
        if (keep.size() != selected.size())
            SelectObjects(this, keep);
        break;
    }
    default:
        break;
    }
    Invalidate();
    return 1;
}

void InstallDesignDrops() { LayerSelectionHook = TellViewsOfLayerAction; }

void RemoveDesignDrops()
{
    if (LayerSelectionHook == TellViewsOfLayerAction)
        LayerSelectionHook = nullptr;
}

// ---- Objects dragged into a library ------------------------------------------------------------

int DesignCanvas::CanDragToLibrary()
{
    if (editList == nullptr)
        return 0;
    // However it was grabbed (a box's outline is its resize handles), a selection carried onto
    // a library goes there whole, and the model stays as it was.
    return editList->GetCount() > 0 ? 1 : 0;
}

int DesignCanvas::CopySelectionForLibrary() { return CopySelection(this) < 0 ? -1 : 0; }
