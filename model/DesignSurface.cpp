/*
 * Keeps a surface and its features ready for display and picking in the surface editor. Points
 * pass from a feature's own frame to the surface's plane and then, with the object's scale and
 * shear applied, to the editor plane, where they are stored in editorPoints. Storing them marks
 * the attached outlines dirty. AttachEditor creates the outlines and opens the surface if needed,
 * and drawing, hit tests and rectangle selection go through those outlines. Closing frees the
 * points while detaching frees the outlines, so the two are independent steps.
 */
#include "model/DesignSurface.h"

#include "model/EditingServices.h"
#include "model/FeatureOutline.h"
#include "model/ViewOutline.h"

#include <algorithm>
#include <new>

#include "model/PtrAt.h"
#include "model/ModelObject.h"
#include "platform/DynArray.h"
#include "platform/Transform.h"


namespace {

// Bounds start inverted, low at plus this distance and high at minus it, so the first point sets
// both. If low is still above high at the end, there were no points.
constexpr Fixed kSurfaceFar = 9600 * kFixedOne;

void Widen(const FixedPoint2& p, FixedPoint2* low, FixedPoint2* high)
{
    low->x = std::min(low->x, p.x);
    low->y = std::min(low->y, p.y);
    high->x = std::max(high->x, p.x);
    high->y = std::max(high->y, p.y);
}

// Takes the pointer by reference and clears it, so a second call on the same list does nothing.
void DestroyList(DynArray*& list)
{
    if (list != nullptr)
        list->Destroy();
    list = nullptr;
}

} // namespace

// ---- Feature ----

void DesignFeature::Init()
{
    // Holds one outline per view, while editorPoints stays null until the feature is first placed
    // in an open editor.
    viewOutlines = DynArray::Create(0, int32_t(sizeof(Persistent*)), 4);
    editorPoints = nullptr;
    editorDirty = viewDirty = 0;
    editFlags = 0;
    editMark = 0;
    SurfaceFeature::Init();
}

void DesignFeature::Destroy()
{
    for (int32_t i = 0; viewOutlines != nullptr && i < viewOutlines->GetCount(); i++)
        delete PtrAt<Persistent>(viewOutlines, i);
    DestroyList(viewOutlines);
    DetachEditor();
    DestroyList(editorPoints);
    SurfaceFeature::Destroy();
}

void DesignFeature::Update()
{
    SurfaceFeature::Update();
    Editing().RefreshFeatureOutlines(this);
    // Existing editor points show that the feature has been placed in the editor, so they are
    // worked out again from its updated shape.
    if (editorPoints != nullptr)
        PlaceInEditor(1);
}

// Records the view's dirty state in any case, but works out editor points just when the owning
// surface is open in the editor and the feature has a frame.
void DesignFeature::PlaceInEditor(int16_t dirty)
{
    viewDirty = dirty;
    auto* surface = dynamic_cast<DesignSurface*>(owner);
    if (surface == nullptr || !surface->IsOpenInEditor() || frame == nullptr)
        return;
    if (editorPoints == nullptr
        && (editorPoints = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4)) == nullptr)
        return;
    editorPoints->SetCount(0);
    for (int32_t i = 0; i < CountPoints(); i++) {
        // The frame takes the feature's point into the surface's plane. ToEditorPlane then applies
        // the object's scale and shear.
        FixedPoint2 e = surface->ToEditorPlane(frame->Apply2D(GetPoint(i)));
        editorPoints->Append(&e);
    }
    editorDirty = dirty;
    // The editor's outline is projected again from the new points before it is drawn or hit.
    if (editorOutline != nullptr && dirty != 0)
        editorOutline->dirty = dirty;
}

void DesignFeature::GetEditorPointBounds(FixedPoint2* low, FixedPoint2* high) const
{
    *low = {kSurfaceFar, kSurfaceFar};
    *high = {-kSurfaceFar, -kSurfaceFar};
    for (int32_t i = 0; editorPoints != nullptr && i < editorPoints->GetCount(); i++) {
        FixedPoint2 p;
        editorPoints->GetItem(i, &p);
        Widen(p, low, high);
    }
}

// ---- Surface ----

void DesignSurface::Destroy()
{
    // Detaching walks the features to free their outlines, so it comes before the base class is
    // destroyed.
    DetachEditor();
    DestroyList(editorPoints);
    Surface::Destroy();
}

// Creates the derived kind of feature, which the casts throughout this code look for. It answers
// null when memory runs out.
SurfaceFeature* DesignSurface::NewFeature() { return new (std::nothrow) DesignFeature(); }

void DesignSurface::AddFeature(SurfaceFeature* feature, int side)
{
    Surface::AddFeature(feature, side);
    // The owner is checked after the base class has run, so a feature that did not end up on this
    // surface is left alone.
    if (openInEditor && feature != nullptr && feature->owner == this)
        if (auto* f = dynamic_cast<DesignFeature*>(feature)) {
            // Shown at once in the editor: its outline, on the side it went to.
            if (editorOutline != nullptr) {
                // AttachEditor leaves an existing outline as it is, so the feature is set again
                // below for one that already had an outline.
                f->AttachEditor(editorOutline->view);
                if (f->editorOutline != nullptr)
                    f->editorOutline->SetFeature(f);
            }
            f->PlaceInEditor(1);
        }
}

void DesignSurface::OpenInEditor()
{
    // The flag must be set first, because PlaceFeatures and PlaceInEditor compute points just
    // while it is set.
    openInEditor = true;
    PlaceFeatures(1);
}

// Frees the points of the surface and its features but keeps their outlines, which are
// DetachEditor's concern.
void DesignSurface::CloseInEditor()
{
    openInEditor = false;
    DestroyList(editorPoints);
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < CountFeatures(side); i++)
            if (auto* f = dynamic_cast<DesignFeature*>(GetFeature(side, i)))
                DestroyList(f->editorPoints);
}

// Turns the point into the object's axes, applies scale and shear there, and turns it back into
// the surface's plane. With an unturned frame, no shear and a scale of 2 along x, (3,4) becomes
// (6,4). Without a frame or an object the point is returned unchanged.
FixedPoint2 DesignSurface::ToEditorPlane(const FixedPoint2& p) const
{
    ModelObject* object = GetOwner();
    const Transform* frame = GetFrame();
    if (frame == nullptr || object == nullptr)
        return p;
    Transform t;
    frame->CopyTo(t);
    // The turn alone is wanted. With the translation left in, the scale would act on the surface's
    // position as well and shift its points.
    t.SetTranslation({0, 0, 0});
    Transform s;
    s.SetScale(object->worldTransform->GetScale());
    s.SetShear(object->worldTransform->GetShear());
    FixedPoint3 e = t.ApplyInverse(s.Apply(t.Apply({p.x, p.y, 0})));
    return {e.x, e.y};
}

void DesignSurface::PlaceFeatures(int16_t dirty)
{
    const DynArray* outline = GetOutline();
    if (openInEditor && outline != nullptr) {
        if (editorPoints == nullptr)
            editorPoints = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        if (editorPoints != nullptr) {
            editorPoints->SetCount(0);
            for (int32_t i = 0; i < outline->GetCount(); i++) {
                FixedPoint2 p;
                outline->GetItem(i, &p);
                FixedPoint2 e = ToEditorPlane(p);
                editorPoints->Append(&e);
            }
        }
        // A dirty value of 0 updates the stored state but does not clear a mark already waiting on
        // the outline below.
        editorDirty = dirty;
        if (editorOutline != nullptr && dirty != 0)
            editorOutline->dirty = dirty;
    }
    // Runs for a closed surface too, since the features still record the dirty state for the
    // views.
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < CountFeatures(side); i++)
            if (auto* f = dynamic_cast<DesignFeature*>(GetFeature(side, i)))
                f->PlaceInEditor(dirty);
}

// Measures the surface's outline directly, so it needs no editor points. Without an object the
// transform stays as constructed.
void DesignSurface::GetOutlineBounds(FixedPoint2* low, FixedPoint2* high) const
{
    *low = {kSurfaceFar, kSurfaceFar};
    *high = {-kSurfaceFar, -kSurfaceFar};
    ModelObject* object = GetOwner();
    Transform t;
    if (object != nullptr) {
        FixedPoint3 s = object->worldTransform->GetScale();
        t.SetScale2D(s.x, s.y);
        t.SetShear2D(object->worldTransform->GetShear().x);
    }
    const DynArray* outline = GetOutline();
    for (int32_t i = 0; outline != nullptr && i < outline->GetCount(); i++) {
        FixedPoint2 p;
        outline->GetItem(i, &p);
        Widen(t.Apply2D(p), low, high);
    }
}

// Joins the outline's bounds with those of the features on all three sides. The final shifts drop
// the fraction by rounding down, so 2.5 gives 2 and -2.5 gives -3.
IntRect DesignSurface::GetEditorBounds() const
{
    FixedPoint2 low, high;
    GetOutlineBounds(&low, &high);
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < CountFeatures(side); i++)
            if (auto* f = dynamic_cast<const DesignFeature*>(GetFeature(side, i))) {
                FixedPoint2 l, h;
                f->GetEditorPointBounds(&l, &h);
                // A feature without editor points has inverted bounds, which would spread the
                // result out to the far limits.
                if (l.x <= h.x) {
                    Widen(l, &low, &high);
                    Widen(h, &low, &high);
                }
            }
    // The editor's y axis points up: the top is the largest y.
    return {low.x >> 16, high.y >> 16, high.x >> 16, low.y >> 16};
}

// ---- The surface editor's outlines ----

void DesignFeature::AttachEditor(ViewState* view)
{
    // A second call keeps the first outline and its view. To change the view, detach first.
    if (editorOutline != nullptr)
        return;
    editorOutline = FeatureOutline::New();
    if (editorOutline == nullptr)
        return;
    editorOutline->SetFeature(this);
    editorOutline->SetView(view);
}

void DesignFeature::DetachEditor()
{
    if (editorOutline != nullptr)
        editorOutline->Destroy();
    editorOutline = nullptr;
}

void DesignFeature::DrawEditor()
{
    if (editorOutline != nullptr && !(editFlags & kFeatureEditHidden))
        editorOutline->Draw();
}

// Mode 1 takes selected features, 2 hidden ones, 4 those that are neither, and any other mode
// takes all. A feature both selected and hidden passes modes 1 and 2.
bool DesignFeature::PassesFilter(int mode) const
{
    const bool selected = (editFlags & kFeatureEditSelected) != 0;
    const bool hidden = (editFlags & kFeatureEditHidden) != 0;
    switch (mode) {
    case 1:
        return selected;
    case 2:
        return hidden;
    case 4:
        return !selected && !hidden;
    default:
        return true;
    }
}

bool DesignFeature::ContainedIn(const IntRect& rect, int mode) const
{
    return editorOutline != nullptr && PassesFilter(mode) && editorOutline->ContainedIn(rect);
}

DesignFeature* DesignFeature::HitTest(IntPoint* point, int flags, int handles, int mode)
{
    if (editorOutline == nullptr || !PassesFilter(mode))
        return nullptr;
    return editorOutline->HitTest(point, flags, handles) != 0 ? this : nullptr;
}

// Applies the same conditions as HitTest but puts the question to the outline's Probe.
DesignFeature* DesignFeature::HitTestProbe(IntPoint* point, int flags, int handles, int mode)
{
    if (editorOutline == nullptr || !PassesFilter(mode))
        return nullptr;
    return editorOutline->Probe(point, flags, handles) != 0 ? this : nullptr;
}

void DesignSurface::AttachEditor(ViewState* view)
{
    if (editorOutline == nullptr) {
        editorOutline = FeatureOutline::New();
        if (editorOutline != nullptr) {
            editorOutline->SetSurface(this);
            editorOutline->SetView(view);
        }
    }
    // Follows the making of the surface's outline, so that the points placed on opening can mark
    // it dirty.
    if (!openInEditor)
        OpenInEditor();
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < CountFeatures(side); i++)
            if (auto* f = dynamic_cast<DesignFeature*>(GetFeature(side, i)))
                f->AttachEditor(view);
}

// Frees the outlines alone. The surface still counts as open, and its points remain until
// CloseInEditor.
void DesignSurface::DetachEditor()
{
    if (editorOutline != nullptr)
        editorOutline->Destroy();
    editorOutline = nullptr;
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < CountFeatures(side); i++)
            if (auto* f = dynamic_cast<DesignFeature*>(GetFeature(side, i)))
                f->DetachEditor();
}

// The surface is drawn first and its features over it, side by side in order, with later features
// on top.
void DesignSurface::DrawEditor()
{
    if (editorOutline != nullptr)
        editorOutline->Draw();
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < CountFeatures(side); i++)
            if (auto* f = dynamic_cast<DesignFeature*>(GetFeature(side, i)))
                f->DrawEditor();
}

DesignSurface* DesignSurface::HitTestOutline(IntPoint* point, int hitFlags, int handles)
{
    if (editorOutline == nullptr)
        return nullptr;
    return editorOutline->HitTest(point, hitFlags, handles) != 0 ? this : nullptr;
}

DesignFeature* DesignSurface::FindFeatureAt(IntPoint* point, int hitFlags, int handles, int mode)
{
    return Search(point, hitFlags, handles, mode, false);
}

DesignFeature* DesignSurface::FindFeatureAtPoint(
    IntPoint* point, int hitFlags, int handles, int mode)
{
    return Search(point, hitFlags, handles, mode, true);
}

// Searches the side the view shows, then side 1, each from its last feature back, so the feature
// drawn last on a side is found first. Side 0 stands in when there is no outline or view.
DesignFeature* DesignSurface::Search(
    IntPoint* point, int hitFlags, int handles, int mode, bool probe)
{
    const int viewed = editorOutline != nullptr && editorOutline->view != nullptr
        ? editorOutline->view->GetSurfaceSide()
        : 0;
    for (int side : {viewed, 1})
        for (int32_t i = CountFeatures(side) - 1; i >= 0; i--)
            if (auto* f = dynamic_cast<DesignFeature*>(GetFeature(side, i)))
                if (DesignFeature* hit = probe ? f->HitTestProbe(point, hitFlags, handles, mode)
                                               : f->HitTest(point, hitFlags, handles, mode))
                    return hit;
    return nullptr;
}

// The return value concerns the surface's own outline. Whether features were caught shows in their
// marks and in the selection list.
bool DesignSurface::SelectInRect(DynArray* selection, const IntRect& rect, int mode)
{
    const int viewed = editorOutline != nullptr && editorOutline->view != nullptr
        ? editorOutline->view->GetSurfaceSide()
        : 0;
    for (int side : {1, viewed})
        for (int32_t i = 0; i < CountFeatures(side); i++) {
            auto* f = dynamic_cast<DesignFeature*>(GetFeature(side, i));
            if (f == nullptr || !f->ContainedIn(rect, mode))
                continue;
            // ContainedIn has already answered false for a feature without an outline, so the
            // pointer is valid here. The mark is set even when no list is passed.
            f->editorOutline->SetMark(kOutlineSelected);
            if (selection != nullptr)
                selection->Append(&f);
        }
    return editorOutline != nullptr && editorOutline->ContainedIn(rect);
}
