/*
 * Connects the surface editor's pane to the document's list of windows and chooses the surface it
 * opens on. The registered factory takes the pending editor target's surface, or else asks the
 * front design view for its one selected object and picks the surface facing the viewer. Once the
 * entry is made, document events, activation, clipboard queries and changes of target pass through
 * it to the pane. Construction can end without a pane, so these paths test for one first.
 */
#include "editors/SurfaceWindowChild.h"

#include <cstdint>
#include <vector>

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/SurfaceCanvas.h"
#include "editors/SurfacePane.h"
#include "editors/ViewPane.h"
#include "editors/WindowBorrowing.h"
#include "framework/ClipboardStream.h"
#include "framework/ColorPalette.h"
#include "framework/DocumentFrames.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/DocumentEvents.h"
#include "model/SurfaceRender.h"

SurfaceWindowChild::SurfaceWindowChild(Document* document, DesignSurface* target)
    : EditorWindowEntry(document, kSurfaceEditorKind, target != nullptr)
{
    // The editor takes over the front design window (or an open surface editor's); without one
    // it makes nothing.
    if (window_ == nullptr)
        return;
    // Adoption comes first because the calls below go through pane_, directly or by way of
    // GetPane().
    AdoptPane(new SurfacePane(document, this), this);
    pane_->SetTitle("Surface");
    window_->Resized();
    GetPane()->SetTarget(target);
    if (document_ != nullptr && document_->GetPreferences() != nullptr)
        if (ColorBar* bar = pane_->colourBar)
            GetPane()->SetColor(bar->GetColor());
}

// Called here rather than left to the base class, whose destructor runs when virtual calls no
// longer reach this class's PaneGoing.
SurfaceWindowChild::~SurfaceWindowChild() { DestroyAll(); }

// The unchecked cast holds because the constructor adopts nothing but a SurfacePane; a null pane_
// stays null.
SurfacePane* SurfaceWindowChild::GetPane() const { return static_cast<SurfacePane*>(pane_); }

void SurfaceWindowChild::PaneGoing(ViewPane* pane)
{
    if (auto* canvas = static_cast<SurfacePane*>(pane)->GetCanvas())
        canvas->SetSurface(nullptr);
}

void SurfaceWindowChild::WindowActivated(int active)
{
    // Recorded even when there is no pane, since HandleEvent reads it to decide who takes a
    // double-clicked texture.
    active_ = active;
    if (!active || pane_ == nullptr)
        return;
    // The tool windoid shows the editor's palettes in place of the design view's.
    pane_->SetState(1);
    pane_->SetState(7);
}

void SurfaceWindowChild::HandleEvent(int32_t eventKind, int32_t event, void* sender, int32_t value)
{
    if (pane_ == nullptr)
        return;
    // Only the window the user works in takes the double-clicked texture.
    if (eventKind == kEventEdit && event == kCodeTexture && active_ && window_ != nullptr
        && window_->IsVisible())
        pane_->Notify(nullptr, kEventEdit, kCodeTexture, 0);
    // A texture double-click already handed to Notify still arrives here as an ordinary event, so
    // the pane gets it by both paths.
    pane_->HandleEvent(sender, eventKind, event, value);
}

int SurfaceWindowChild::ShowsTarget(const ObjectEditorTarget& target) const
{
    // A target without a surface never matches, even while the editor itself shows none.
    return pane_ != nullptr && target.surface != nullptr
            && static_cast<Surface*>(GetPane()->GetTarget()) == target.surface
        ? 1
        : 0;
}

void SurfaceWindowChild::ShowTarget(const ObjectEditorTarget& target)
{
    // A null surface, or one that is not a DesignSurface, leaves the shown surface as it was.
    if (pane_ != nullptr)
        if (auto* surface = dynamic_cast<DesignSurface*>(target.surface))
            GetPane()->SetTarget(surface);
}

int SurfaceWindowChild::CanAcceptClipboard() const
{
    return pane_ != nullptr ? pane_->CanAccept(GetClipboardStream()) : 0;
}

// ---- Opening it ------------------------------------------------------------------------------

int32_t FacingSurface(DesignObject* object, int dx, int dy, int dz)
{
    if (object == nullptr)
        return -1;
    int32_t best = -1;
    // Starting at the lowest value lets the first usable surface win even with a negative product,
    // so the result may still face away from the direction. For direction (0, 0, 1) and normals
    // with z of -5, 8 and 8, the products are -5, 8 and 8: index 1 is returned, as a tie keeps the
    // earlier surface.
    int64_t bestDot = INT64_MIN;
    for (int32_t k = 0; k < object->CountSurfaces(); k++) {
        const SurfaceRender* polygon = object->GetSurfacePolygon(k);
        if (polygon == nullptr || object->GetSurface(k) == nullptr)
            continue;
        // Widened before multiplying, so large normal components do not overflow int.
        const int64_t dot = int64_t(polygon->normal[0]) * dx + int64_t(polygon->normal[1]) * dy
            + int64_t(polygon->normal[2]) * dz;
        if (dot > bestDot) {
            bestDot = dot;
            best = k;
        }
    }
    return best;
}

namespace {

// The front design view's one selected object and its surface facing that view's viewer.
DesignSurface* SurfaceOfDesignSelection(Document* document)
{
    auto* design = dynamic_cast<DesignWindowChild*>(document->FindChildWindow(kDesignViewKind));
    ViewPane* view = design != nullptr ? design->GetViewPane() : nullptr;
    auto* canvas = view != nullptr ? dynamic_cast<DesignCanvas*>(view->GetCanvas()) : nullptr;
    if (canvas == nullptr)
        return nullptr;
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    if (selected.size() != 1)
        return nullptr;
    // Towards the viewer of each design view: top, bottom, front, back, right, left.
    static const int toward[7][3]
        = {{0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}};
    const int o = view->GetViewState() != nullptr ? view->GetViewState()->GetOrientation() : 1;
    // Orientation 3 gives (0, -1, 0), the front view. Values outside 1 to 6 fall back to row 0,
    // which equals the top view's row.
    const int* d = toward[o >= 1 && o <= 6 ? o : 0];
    const int32_t k = FacingSurface(selected[0], d[0], d[1], d[2]);
    return k >= 0 ? dynamic_cast<DesignSurface*>(selected[0]->GetSurface(k)) : nullptr;
}

ViewEntry* NewSurfaceChild(Document* document, int32_t kind)
{
    if (kind != kSurfaceEditorKind || document == nullptr)
        return nullptr;
    // Asked for on a surface (a design view's Edit Surface tool, the walk view's click): that
    // surface.
    const ObjectEditorTarget* pending = PendingObjectEditorTarget();
    DesignSurface* clicked
        = pending != nullptr ? dynamic_cast<DesignSurface*>(pending->surface) : nullptr;
    // A pending target that is absent or holds no DesignSurface falls through to the selection;
    // with neither, no window is made.
    DesignSurface* target = clicked != nullptr ? clicked : SurfaceOfDesignSelection(document);
    if (target == nullptr)
        return nullptr;
    // The constructor may return early without a window, so the new entry goes through KeepIfMade
    // instead of being returned directly.
    return EditorWindowEntry::KeepIfMade(new SurfaceWindowChild(document, target));
}

} // namespace

SurfacePane* FindSurfaceEditor(Document* document)
{
    auto* child = document != nullptr
        ? dynamic_cast<SurfaceWindowChild*>(document->FindChildWindow(kSurfaceEditorKind))
        : nullptr;
    return child != nullptr ? child->GetPane() : nullptr;
}

SurfacePane* OpenSurfaceEditor(Document* document, DesignObject* object, int32_t surfaceIndex)
{
    if (document == nullptr || object == nullptr)
        return nullptr;
    ObjectEditorTarget target;
    target.object = object;
    target.surfaceIndex = surfaceIndex;
    target.surface = dynamic_cast<DesignSurface*>(object->GetSurface(surfaceIndex));
    if (target.surface == nullptr)
        return nullptr;
    auto* child = dynamic_cast<SurfaceWindowChild*>(
        OpenObjectEditorWindow(document, kSurfaceEditorKind, target));
    return child != nullptr ? child->GetPane() : nullptr;
}

void InstallSurfaceEditor() { SetDocumentWindowFactory(kSurfaceEditorKind, NewSurfaceChild); }
