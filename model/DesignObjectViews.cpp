// A design object in the design views: its outline per view, drawing in tree order, handles,
// picking by the lock and layer rules, rectangle selection and drag feedback.
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/EditingServices.h"
#include "model/Layer.h"
#include "model/PtrAt.h"
#include "model/ViewOutline.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/Polygon2D.h"
#include "platform/PortDrawing.h"
#include "platform/Transform.h"


// Orientations 1, 2, 7 and 8 share axis 3, while 3 and 4 share axis 2 and 5 and 6 share axis 1.
// Any other orientation answers 0, which names no axis. FindTargetAt compares objects along this
// axis, and DrawEdgeFeedback uses it to choose which pointer movement counts.
int ViewState::GetDepthAxis() const
{
    switch (GetOrientation()) {
    case 1:
    case 2:
    case 7:
    case 8:
        return 3;
    case 3:
    case 4:
        return 2;
    case 5:
    case 6:
        return 1;
    default:
        return 0;
    }
}

// The comparisons are strict, so rectangles that merely touch do not count as visible. With r
// spanning 10 to 20 across and the view's rectangle 20 to 30, the test 20 < 20 fails and the
// answer is 0.
int ViewState::RectVisible(const IntRect& r) const
{
    return r.left < rect.right && rect.left < r.right && r.top < rect.bottom && rect.top < r.bottom
        ? 1
        : 0;
}

namespace {

// Answers null when the member is not a DesignObject, so the loops over members in this file test
// the result before using it.
DesignObject* MemberAt(const ModelObject* o, int32_t i)
{
    return dynamic_cast<DesignObject*>(o->GetMember(i));
}

bool IsShape(const ModelObject* o)
{
    return o->kind == kKindExtrusion || o->kind == kKindPolyhedron;
}

// Looks at the layer alone. The object's own locked and hidden flags are judged apart from it,
// because some pick modes ask for exactly those objects.
bool LayerBlocks(const DesignObject* o)
{
    return o->GetLayer() != nullptr && (o->GetLayer()->flags & (kLayerLocked | kLayerHidden)) != 0;
}

// Locked or hidden by its own flag or by its layer's.
bool IsLocked(const DesignObject* o)
{
    return (o->flags & kDesignLocked) != 0
        || (o->GetLayer() != nullptr && (o->GetLayer()->flags & kLayerLocked) != 0);
}

bool IsHidden(const DesignObject* o)
{
    return (o->flags & kDesignHidden) != 0
        || (o->GetLayer() != nullptr && (o->GetLayer()->flags & kLayerHidden) != 0);
}

// Mode 1 picks locked objects, 2 hidden ones, 4 those neither locked nor hidden, 7 any.
bool ModeRefuses(const DesignObject* o, int mode)
{
    // The layer is judged before the mode, so even mode 7 cannot pick an object whose layer is
    // locked or hidden.
    if (LayerBlocks(o))
        return true;
    // These are the object's own flags, the layer's having been dealt with above. An object that
    // is both locked and hidden passes modes 1, 2 and 7, and fails mode 4.
    const bool locked = (o->flags & kDesignLocked) != 0;
    const bool hidden = (o->flags & kDesignHidden) != 0;
    switch (mode) {
    case 1:
        return !locked;
    case 2:
        return !hidden;
    case 4:
        return locked || hidden;
    case 7:
        return false;
    default:
        return locked || hidden;
    }
}

// Strict on all four sides: an outline that touches the selection rectangle's edge from within is
// not yet inside it.
bool Inside(const IntRect& inner, const IntRect& outer)
{
    return inner.left > outer.left && inner.right < outer.right && inner.top > outer.top
        && inner.bottom < outer.bottom;
}

bool Meets(const IntRect& a, const IntRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// The table is indexed by the view's number. Null covers a missing table, a null view, a number
// out of range and an empty slot alike, so callers need one test.
Outline* DesignObject::GetOutline(const ViewState* view) const
{
    if (outlines == nullptr || view == nullptr || view->number < 0
        || view->number >= outlines->GetCount())
        return nullptr;
    return PtrAt<Outline>(outlines, view->number);
}

// Gathers what an outline needs in order to draw itself in one view. DrawTree adds the layer flags
// and the unlocked state afterwards, whereas DrawEditHandles passes the drawing on as filled here.
void DesignObject::FillDrawing(OutlineDrawing* d, ViewState* view) const
{
    d->worldVertices = worldVertices;
    d->layer = layer;
    d->renderNodes = renderNodes;
    d->renderNode = renderNode;
    // Without a world transform the translation and rotation keep the values the OutlineDrawing
    // was constructed with.
    if (worldTransform != nullptr) {
        d->translation = worldTransform->GetTranslation();
        d->rotation = worldTransform->GetRotation();
    }
    // worldBounds holds six values, the three minima first and then the three maxima, so the
    // maximum for axis a lies at a + 3.
    for (int a = 0; a < 3; a++) {
        d->boundsMin[a] = worldBounds[a];
        d->boundsMax[a] = worldBounds[a + 3];
    }
    d->extrusionType = extrusionType;
    d->view = view;
    // A layer flagged as coloured overrides the object's own outside colour.
    const ModelColor c = layer != nullptr && (layer->flags & kLayerColored)
        ? ModelColor{layer->color.red, layer->color.green, layer->color.blue}
        : outsideColor;
    d->color[0] = c.red;
    d->color[1] = c.green;
    d->color[2] = c.blue;
}

// Tells whether the outline must be projected from the solid instead of following the plain rings.
// That is so for groups, polyhedra and cut objects, and for an extrusion turned about an axis
// other than its own.
int DesignObject::NeedsProjectedOutline() const
{
    // A cut object's rings no longer stand whole: its outline follows what is left of it.
    if (kind == kKindGroup || kind == kKindPolyhedron || CountSlices() > 0)
        return 1;
    if (worldTransform == nullptr)
        return 0;
    const FixedPoint3 r = worldTransform->GetRotation();
    // The rotation triple turns about y, x and z in that order of its fields.
    const bool aboutX = r.y != 0, aboutY = r.x != 0, aboutZ = r.z != 0;
    // A turn about the extrusion axis itself does not tilt the extrusion. With axis 3, a rotation
    // of z alone answers 0, while any x or y in the triple answers 1.
    switch (extrusionAxis) {
    case 1:
        return aboutY || aboutZ ? 1 : 0;
    case 2:
        return aboutX || aboutZ ? 1 : 0;
    case 3:
        return aboutX || aboutY ? 1 : 0;
    default:
        return 0;
    }
}

void DesignObject::BuildOutline(Outline* o)
{
    // The ring's point count is taken from the outline array and is 0 when the object has none.
    // Heights, sweep style and segment count are passed as they stand, so a change to them shows
    // after the outline is built again.
    o->Build(worldVertices, NeedsProjectedOutline(), extrusionAxis,
        outline != nullptr ? outline->GetCount() : 0, sweepStyle, segmentCount, bottomHeight,
        topHeight);
}

// Gives this object and its members an outline for the view where they lack one. Calling it again
// is harmless, since objects that already have an outline for the view keep it.
void DesignObject::BuildOutlines(ViewState* view)
{
    for (int32_t i = 0; i < CountMembers(); i++)
        if (DesignObject* m = MemberAt(this, i))
            m->BuildOutlines(view);
    // This test follows the recursion on purpose: members added later under an object that already
    // has its outline still get theirs.
    if (kind == kKindRoot || view == nullptr || view->number < 0 || GetOutline(view) != nullptr)
        return;
    // Without views that make outlines the object keeps no table of them.
    Outline* o = Editing().NewOutline(view);
    if (o == nullptr)
        return;
    if (outlines == nullptr)
        outlines = DynArray::Create(0, int32_t(sizeof(Outline*)), 4);
    // Pads the table with nulls until the view's number is a valid index. With one entry and view
    // number 3, three nulls are appended and the count becomes 4. A failed append ends the loop,
    // which would otherwise not finish.
    Outline* none = nullptr;
    while (outlines != nullptr && outlines->GetCount() <= view->number)
        if (outlines->Append(&none) < 0)
            break;
    // Without a slot nothing would own the new outline, so it is deleted here.
    if (outlines == nullptr || outlines->GetCount() <= view->number) {
        delete o;
        return;
    }
    o->view = view;
    // From here the table owns the outline, and RemoveViewOutline or DestroyOutlines deletes it.
    outlines->SetItem(view->number, &o);
    BuildOutline(o);
    o->SetBounds(worldBounds, worldBounds + 3);
}

void DesignObject::RemoveViewOutline(ViewState* view)
{
    for (int32_t i = 0; i < CountMembers(); i++)
        if (DesignObject* m = MemberAt(this, i))
            m->RemoveViewOutline(view);
    if (kind == kKindRoot)
        return;
    Outline* o = GetOutline(view);
    if (o == nullptr)
        return;
    delete o;
    // The slot is emptied, not removed. Removing it would shift the later entries, and their
    // indexes would no longer match their views' numbers.
    Outline* none = nullptr;
    outlines->SetItem(view->number, &none);
}

// Frees this object's outlines and leaves those of its members alone. The pointer is cleared so
// that GetOutline answers null afterwards and BuildOutlines can start a new table.
void DesignObject::DestroyOutlines()
{
    for (int32_t i = 0; outlines != nullptr && i < outlines->GetCount(); i++)
        delete PtrAt<Outline>(outlines, i);
    if (outlines != nullptr)
        outlines->Destroy();
    outlines = nullptr;
}

void DesignObject::RefreshOutlines(int all)
{
    for (int32_t i = 0; outlines != nullptr && i < outlines->GetCount(); i++) {
        Outline* o = PtrAt<Outline>(outlines, i);
        if (o == nullptr)
            continue;
        // A light refresh rebuilds outlines of kind 4 alone. The others keep their structure and
        // receive new bounds and the dirty mark, which calls for a new projection from the current
        // world points.
        if (all != 0 || o->kind == 4)
            BuildOutline(o);
        o->SetBounds(worldBounds, worldBounds + 3);
        o->SetDirty(1);
    }
}

// Walks the whole subtree. Mode 2 builds the outlines anew, and any other mode gives the light
// refresh. The root has no outline of its own and just passes the call on to its members.
void DesignObject::RebuildOutlines(int mode)
{
    if (kind != kKindRoot) {
        RefreshOutlines(mode == 2 ? 1 : 0);
        // Features are projected from their world points when next drawn. Only surfaces that
        // exist can hold features: none is made here.
        for (int32_t s = 0; surfaces != nullptr && s < surfaces->GetCount(); s++) {
            Surface* surface = PtrAt<Surface>(surfaces, s);
            // A surface with none of these flag bits set is passed over without looking through
            // its three sides for features.
            if (surface == nullptr || !(surface->flags & 0x38))
                continue;
            for (int side = 0; side <= 2; side++)
                for (int32_t i = 0; i < surface->CountFeatures(side); i++)
                    if (auto* f = dynamic_cast<DesignFeature*>(surface->GetFeature(side, i)))
                        Editing().RefreshFeatureOutlines(f);
        }
    }
    for (int32_t i = 0; i < CountMembers(); i++)
        if (DesignObject* m = MemberAt(this, i))
            m->RebuildOutlines(mode);
}

int DesignObject::RefreshAllOutlines()
{
    RebuildOutlines(1);
    return 0;
}

// Answers 0 when the object has no outline in this view.
int DesignObject::GetViewOutlineKind(const ViewState* view) const
{
    const Outline* o = GetOutline(view);
    return o != nullptr ? o->kind : 0;
}

// Draws the object before its members, so members appear on top and later members over earlier
// ones. PickOrFind walks the members in reverse to match.
void DesignObject::DrawTree(ViewState* view)
{
    // Kinds from 0xFF00 upwards draw nothing themselves, but the walk still reaches their members
    // below.
    if (kind != kKindRoot && kind < 0xFF00) {
        PortSetPenMode(7);
        OutlineDrawing d;
        FillDrawing(&d, view);
        d.layerFlags = layer != nullptr ? layer->flags : 0;
        d.unlocked = (GetLockState() & 1) == 0 ? 1 : 0;
        if (Outline* o = GetOutline(view)) {
            // With bit 2 of the lock state set the outline is not drawn, yet a dirty one within
            // the visible rectangle is still projected. PickOrFind tests the outlines of such
            // objects too and depends on their points.
            if (GetLockState() & 2) {
                if (o->dirty && view->RectVisible(o->bounds))
                    o->Project(d);
            } else if (!IsGroup()) {
                o->Draw(d);
            }
        }
    }
    for (int32_t i = 0; i < CountMembers(); i++)
        if (DesignObject* m = MemberAt(this, i))
            m->DrawTree(view);
    PortSetPattern(1);
}

// A non-zero lock state (1 to 3) is handed back as the refusal and no handles are drawn. Otherwise
// the answer is that of the outline's DrawHandles, or 0 when this view has no outline.
int DesignObject::DrawEditHandles(ViewState* view)
{
    const int state = GetLockState() & 3;
    if (state != 0)
        return state;
    Outline* o = GetOutline(view);
    if (o == nullptr)
        return 0;
    OutlineDrawing d;
    FillDrawing(&d, view);
    return o->DrawHandles(d, handleIndex, flags);
}

// Frames the vertex marks of this object alone, without its members. MarkOutlineVertices follows
// the same rules but fills the marks.
void DesignObject::DrawPointMarks(ViewState* view, int arg)
{
    if (kind == kKindRoot || kind >= 0xFF00)
        return;
    if (Outline* o = GetOutline(view))
        o->FrameVertexMarks(arg);
}

void DesignObject::MarkOutlineVertices(ViewState* view, int arg)
{
    if (kind == kKindRoot || kind >= 0xFF00)
        return;
    if (Outline* o = GetOutline(view))
        o->FillVertexMarks(arg);
}

// The one walk behind PickAt and FindAt. It tests the object, then its members from the front, and
// lets a member's hit replace its own. The stopped flag is shared by the whole walk, so a locked
// object found deep in the tree ends the search in the levels above it as well.
DesignObject* DesignObject::PickOrFind(
    IntPoint point, ViewState* view, int mode, int marking, bool* stopped)
{
    // Without marking, the marks go to a local variable and the object's editMark stays as it was.
    // The logic below can then be the same for both uses.
    int16_t local = editMark;
    int16_t* mark = marking ? &editMark : &local;
    DesignObject* result = nullptr;
    if (kind == kKindRoot) {
        result = this;
        *mark = kMarkSelected;
    } else if (IsGroup()) {
        *mark = kMarkSelected;
    } else if (IsShape(this)) {
        Outline* o = GetOutline(view);
        // A miss clears the mark, and the members are then not searched: members of a shape can be
        // picked only where the shape's own outline is hit.
        if (o == nullptr || o->HitTestEdge(renderNodes, renderNode, point, 12, 0) < 0) {
            *mark = kMarkNone;
        } else {
            // Only a pick that marks may change what a drag holds: the hover's look at the
            // point the button comes up at runs before the drag's edit is made.
            if (marking)
                handleIndex = int16_t(view->MapOrientation(extrusionAxis));
            result = this;
            *mark = kMarkSelected;
        }
    } else {
        return nullptr;
    }
    // Front-most first: the last member is drawn last.
    if (CountMembers() > 0 && *mark != kMarkNone)
        for (int32_t i = CountMembers() - 1; i >= 0; i--) {
            DesignObject* m = MemberAt(this, i);
            DesignObject* hit
                = m != nullptr ? m->PickOrFind(point, view, mode, marking, stopped) : nullptr;
            if (hit != nullptr) {
                // The member takes the place of this object, whose mark is cleared so that parent
                // and member are not both marked by one pick.
                result = hit;
                *mark = kMarkNone;
                break;
            }
            // The root keeps itself as the result even when the walk is stopped, so a pick from
            // the root answers the root here and not null.
            if (*stopped) {
                // A locked member in front: this object, behind it, is not picked either.
                if (kind != kKindRoot)
                    result = nullptr;
                *mark = kMarkNone;
                break;
            }
        }
    if (IsGroup()) {
        // Groups climb one level at a time. A shape in an inner group becomes the inner group,
        // which is then a direct member of the outer group and becomes that. A hit on a shape's
        // own member inside a group has another parent and is returned as it is.
        if (result == nullptr) {
            *mark = kMarkNone;
        } else if (result->parent == this) {
            // A hit on a direct member picks the whole group.
            if (marking)
                result->editMark = kMarkNone;
            *mark = kMarkSelected;
            result = this;
        }
    } else if (kind == kKindRoot) {
        *mark = kMarkNone;
    } else if (*mark == kMarkSelected && ModeRefuses(this, mode & ~kPickStopAtLocked)) {
        // A locked object stands in front of what lies behind it; a hidden one is not seen.
        if ((mode & kPickStopAtLocked) && IsLocked(this) && !IsHidden(this))
            *stopped = true;
        *mark = kMarkNone;
        // Reached when no member was hit, because a hit member has cleared the mark by then. A
        // refused object therefore does not keep its pickable members from being found.
        result = nullptr;
    }
    return result;
}

// Picks and records: the objects passed on the way have their editMark rewritten, and a shape that
// is hit also gets a new handleIndex. Use FindAt to look without those effects.
DesignObject* DesignObject::PickAt(IntPoint point, ViewState* view, int mode)
{
    bool stopped = false;
    return PickOrFind(point, view, mode, 1, &stopped);
}

DesignObject* DesignObject::FindAt(IntPoint point, ViewState* view, int mode)
{
    bool stopped = false;
    return PickOrFind(point, view, mode, 0, &stopped);
}

// Answers the index of the edge under the point, or -1 for groups, for objects with bit 2 in their
// lock state and for those without an outline.
int DesignObject::HitTestEdge(IntPoint point, ViewState* view)
{
    if (IsGroup() || (GetLockState() & 2))
        return -1;
    Outline* o = GetOutline(view);
    if (o == nullptr)
        return -1;
    return o->HitTestEdge(renderNodes, renderNode, point, 2, 0);
}

// Asks first with the edge-on-faces option, and falls back to the plain edge test when that finds
// nothing.
int DesignObject::HitTestSeenSide(IntPoint point, ViewState* view)
{
    if (IsGroup() || (GetLockState() & 2))
        return -1;
    Outline* o = GetOutline(view);
    if (o == nullptr)
        return -1;
    const int side = o->HitTestEdge(renderNodes, renderNode, point, 2, kOutlineEdgeOnFaces);
    return side >= 0 ? side : HitTestEdge(point, view);
}

// Works out which part of the object was pressed and stores it in editMark, edgeIndex and
// handleIndex. The feedback methods and GetHandleIndex read these later, so this call must come
// before the drag. The result is 0 when nothing was hit.
int DesignObject::HitTestHandles(IntPoint* point, IntPoint* out, ViewState* view)
{
    if (IsGroup()) {
        edgeIndex = handleIndex = -1;
        // A group has no handles of its own. It counts as hit as a whole when a member that is
        // neither locked nor hidden can be picked at the point.
        for (int32_t i = 0; i < CountMembers(); i++)
            if (DesignObject* m = MemberAt(this, i))
                if (m->PickAt(*point, view, 4) != nullptr)
                    return kMarkSelected;
        return 0;
    }
    if (kind == kKindRoot) {
        edgeIndex = handleIndex = -1;
        return 0;
    }
    if (!IsShape(this) || (GetLockState() & 3) != 0)
        return 0;
    Outline* o = GetOutline(view);
    if (o == nullptr)
        return 0;
    const int answer = o->HitTestHandle(point, &handleIndex, sweepStyle);
    int result = 0;
    // No vertex or edge handle was hit, so the edges decide. An edge found by the first test can
    // be marked as an edge, for outline kinds 1, 2 and 4. One found just by the second test leaves
    // the object marked as a whole.
    if (answer == 0 || answer == 8) {
        editMark = kMarkSelected;
        edgeIndex = int16_t(HitTestEdge(*point, view));
        if (edgeIndex < 0)
            edgeIndex = int16_t(o->HitTestEdge(renderNodes, renderNode, *point, 12, 0));
        else if (o->kind == 1 || o->kind == 2 || o->kind == 4)
            editMark = kMarkEdge;
        result = edgeIndex < 0 ? 0 : editMark;
    } else if (answer == 1) {
        edgeIndex = int16_t(HitTestEdge(*point, view));
        editMark = kMarkVertex;
        if (out != nullptr)
            *out = o->VertexPoint(handleIndex);
        result = kMarkVertex;
    } else if (answer == 2 || answer == 4) {
        edgeIndex = int16_t(HitTestEdge(*point, view));
        const int32_t n = o->CountPoints();
        const IntPoint a = o->VertexPoint(handleIndex);
        // The last edge closes the ring. With four points and handleIndex 3, the next index 4 is
        // out of range and b becomes point 0.
        const IntPoint b = o->VertexPoint(n > 0 && handleIndex + 1 < n ? handleIndex + 1 : 0);
        if (out != nullptr) {
            // The perpendicular from the point to the line a-b moves it onto the edge.
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            // When a and b coincide there is no line to project on and the division would be by
            // zero, so the point stays put. Otherwise, for a (0,0), b (10,0) and a point (4,3), t
            // is 0.4 and the point moves to (4,0). As t is not limited to 0 to 1, the foot may lie
            // beyond the edge's ends.
            if (len2 > 0) {
                const double t = ((out->x - a.x) * dx + (out->y - a.y) * dy) / len2;
                const double fx = a.x + t * dx, fy = a.y + t * dy;
                out->x += int32_t(fx - out->x);
                out->y += int32_t(fy - out->y);
            }
        }
        editMark = int16_t(answer);
        result = answer;
    }
    // Inside a group the member carries no mark, but the result still tells the caller what was
    // hit.
    if (parent != nullptr && parent->IsGroup())
        editMark = kMarkNone;
    return result;
}

// Finds the object under the point that could receive the dragged one. The dragged object and the
// excluded ones return at once, so their members are ruled out with them. The root offers itself
// when nothing deeper is found.
DesignObject* DesignObject::FindTargetAt(
    DesignObject* dragged, ViewState* view, IntPoint point, const DynArray* exclusions)
{
    if (this == dragged)
        return nullptr;
    for (int32_t i = 0; exclusions != nullptr && i < exclusions->GetCount(); i++)
        if (PtrAt<ModelObject>(exclusions, i) == this)
            return nullptr;
    DesignObject* candidate = nullptr;
    if (IsShape(this)) {
        // When the comparison along the view's depth axis gives 1, this shape and its members are
        // ruled out as targets.
        if (dragged != nullptr && CompareExtentOnAxis(dragged, view->GetDepthAxis()) == 1)
            return nullptr;
        Outline* o = GetOutline(view);
        if (o == nullptr || o->HitTestEdge(renderNodes, renderNode, point, 12, 6) < 0)
            return nullptr;
        if (parent != nullptr && parent->IsGroup() && parent == dragged)
            return nullptr;
        candidate = this;
    } else if (kind == kKindRoot) {
        candidate = this;
    }
    for (int32_t i = 0; i < CountMembers(); i++)
        if (DesignObject* m = MemberAt(this, i))
            if (DesignObject* hit = m->FindTargetAt(dragged, view, point, exclusions)) {
                // A member that accepts the point is preferred to its parent. Members are tried
                // from the first on, unlike in PickOrFind, and the first hit ends the search.
                candidate = hit;
                break;
            }
    return candidate;
}

// Gathers objects lying wholly within the rectangle, all of them siblings. parentInOut starts as
// null and is set to the parent of the first one found, and objects under another parent are then
// left out.
void DesignObject::CollectHitsInRect(
    DynArray* list, const IntRect& rect, ModelObject** parentInOut, ViewState* view, int mode)
{
    if (kind != kKindRoot) {
        const Outline* o = GetOutline(view);
        const IntRect seen = o != nullptr ? o->PixelBounds() : IntRect{0, 0, 0, 0};
        // An object whose outline does not meet the rectangle is dropped together with its
        // members.
        if (o == nullptr || !Meets(seen, rect))
            return;
        // A group's members are not gathered singly, since the group stands for them.
        const bool grouped = parent != nullptr && parent->IsGroup();
        if (!LayerBlocks(this) && !grouped && Inside(seen, rect)) {
            const bool locked = (flags & kDesignLocked) != 0;
            const bool isHidden = (flags & kDesignHidden) != 0;
            const bool qualifies = mode == 1 ? locked : mode == 2 ? isHidden : !locked && !isHidden;
            if (qualifies) {
                if (*parentInOut == nullptr || *parentInOut == parent) {
                    *parentInOut = parent;
                    DesignObject* self = this;
                    list->Append(&self);
                }
                // The members of a qualifying object are not searched, even when the object itself
                // was left out for having another parent.
                return;
            }
        }
    }
    // Once one is found, only its siblings can join it.
    for (int32_t i = 0; i < CountMembers() && (*parentInOut == nullptr || *parentInOut == this);
         i++)
        if (DesignObject* m = MemberAt(this, i))
            m->CollectHitsInRect(list, rect, parentInOut, view, mode);
}

// In orientations 2, 3 and 6 the ring is counted the other way round, so the index must be
// mirrored. The stored handleIndex is not changed.
int DesignObject::GetHandleIndex(const ViewState* view) const
{
    const int orientation = view->GetOrientation();
    if (orientation != 2 && orientation != 3 && orientation != 6)
        return handleIndex;
    const int32_t n = outline != nullptr ? outline->GetCount() : 0;
    // With four points, vertex 0 becomes 3 and vertex 3 becomes 0.
    if (editMark == kMarkVertex)
        return n - 1 - handleIndex;
    // An edge is named by its first vertex, hence one less than for vertices. With four points,
    // edge 0 between vertices 0 and 1 becomes edge 2. The closing edge 3 gives -1 and stays 3.
    const int32_t k = n - 2 - handleIndex;
    return k < 0 ? n - 1 : k;
}

// Answers 1 or 2 for the two opposite directions, or 3 when the handle is neither 0 nor 2. A
// bottom height above the top height swaps 1 and 2, except for sweep styles 2 and 4, where the
// handle alone decides.
int DesignObject::ResizeDirectionInView(const ViewState* view) const
{
    const bool inverted = bottomHeight > topHeight;
    const int m = view->MapOrientation(extrusionAxis);
    if (m == 1)
        return inverted ? 1 : 2;
    if (m == 2)
        return inverted ? 2 : 1;
    if (sweepStyle == 2 || sweepStyle == 4)
        return handleIndex == 2 ? 1 : 2;
    if (handleIndex == 0)
        return inverted ? 1 : 2;
    if (handleIndex == 2)
        return inverted ? 2 : 1;
    return 3;
}

void DesignObject::DrawRotateFeedback(Fixed angle, int32_t cx, int32_t cy, ViewState* view)
{
    if (Outline* o = GetOutline(view))
        o->DrawRotated(angle, cx, cy);
}

void DesignObject::DrawMoveVertexFeedback(int32_t x, int32_t y, int32_t, int32_t, ViewState* view)
{
    if (Outline* o = GetOutline(view))
        o->DrawMovedVertex(x, y, handleIndex, editMark == kMarkResize ? 1 : 0);
}

void DesignObject::DrawScaleFeedback(
    int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, ViewState* view)
{
    if (Outline* o = GetOutline(view))
        o->DrawScaled(a, b, c, d, e);
}

int DesignObject::DrawReshapeFeedback(
    int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t value, int hitFlags, ViewState* view)
{
    Outline* o = GetOutline(view);
    if (o == nullptr)
        return 1;
    if (o->kind == 2) {
        if (editMark == kMarkResize)
            return o->DrawReshaped(x - x0, y - y0, value, handleIndex, sweepStyle, hitFlags);
        // Drawn with no offset: an outline of kind 2 stays in place unless it is being resized.
        o->DrawOffset(0, 0);
        return 1;
    }
    DrawMovedEdges(o, x, y, x0, y0, value, hitFlags, view);
    return 1;
}

void DesignObject::DrawMovedEdges(Outline* o, int32_t x, int32_t y, int32_t x0, int32_t y0,
    int32_t value, int hitFlags, ViewState* view)
{
    o->DrawOffset(x - x0, y - y0);
    // Members follow the moved outline unless the control key is held. A group's members follow in
    // either case, because the group is made up of them.
    if (!PointerEvent(hitFlags).ctrl() || IsGroup())
        for (int32_t i = 0; i < CountMembers(); i++)
            if (DesignObject* m = MemberAt(this, i))
                m->DrawEdgeFeedback(x, y, x0, y0, value, hitFlags, view);
}

int DesignObject::DrawEdgeFeedback(
    int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t value, int hitFlags, ViewState* view)
{
    // A rigid object refuses to have its vertices or size changed, but moving it as a whole or by
    // an edge still goes through below.
    if ((editMark == kMarkVertex || editMark == kMarkResize) && (this->flags & kDesignRigid))
        return 0;
    Outline* o = GetOutline(view);
    if (o == nullptr)
        return 1;
    // The special shapes apply to outlines of kind 1 with the control key up. In all other cases
    // the outline is handled as shape 1, point by point.
    const int shape = PointerEvent(hitFlags).ctrl() || o->kind != 1 ? 1 : extrusionType;
    const int32_t n = outline != nullptr ? outline->GetCount() : 0;
    const FixedPoint3 turn
        = worldTransform != nullptr ? worldTransform->GetRotation() : FixedPoint3{0, 0, 0};
    switch (editMark) {
    case kMarkVertex:
        if (shape == 1)
            return o->DrawMovedEdge(x0, y0, hitFlags, handleIndex);
        if (shape == 2)
            o->DrawArcHandle(x0, y0, view->MapDepth(turn, 1), handleIndex);
        else if (shape == 3)
            o->DrawCircleFeedback(x0, y0, value, n, handleIndex);
        return 1;
    case kMarkResize:
        if (shape == 1) {
            int32_t dx = x - x0, dy = y - y0;
            if (o->kind == 2) {
                // Just one direction of the drag counts. Axis 1 keeps dx, so a drag of (12,5)
                // becomes (12,0). Axis 3 keeps dy, and axis 2 keeps dy when the view's depth axis
                // is 3 and dx otherwise.
                if (extrusionAxis == 1)
                    dy = 0;
                else if (extrusionAxis == 2)
                    (view->GetDepthAxis() == 3 ? dx : dy) = 0;
                else if (extrusionAxis == 3)
                    dx = 0;
            }
            return o->DrawReshaped(dx, dy, value, handleIndex, sweepStyle, hitFlags);
        }
        // The rectangle and the regular polygon follow the pointer, not the point pressed.
        if (shape == 2)
            o->DrawArcHandle2(x, y, view->MapDepth(turn, 1), handleIndex);
        else if (shape == 3)
            o->DrawRadiusFeedback(x, y, n, handleIndex);
        return 1;
    case kMarkEdge:
    case kMarkSelected:
        DrawMovedEdges(o, x, y, x0, y0, value, hitFlags, view);
        return 1;
    default:
        return 1;
    }
}

// Draws the feature's ring in its layer's colour if that layer is coloured, and in its own colour
// otherwise. Hidden features and rings of fewer than three points are skipped.
void DesignFeature::DrawOutline(ViewState* view, const OutlineDrawing& d, int edgeOn)
{
    if (view == nullptr || (editFlags & kFeatureEditHidden) || worldPoints == nullptr
        || worldPoints->GetCount() < 3)
        return;
    const Layer* l = d.layer;
    const RGB16 colour = l != nullptr && (l->flags & kLayerColored)
        ? RGB16{l->color.red, l->color.green, l->color.blue}
        : RGB16{color.red, color.green, color.blue};
    if (view->GetColorDepth() > 2)
        PortSetForeColor(colour);
    // The feature's world points, seen as the view sees them, in pane pixels.
    std::vector<IntPoint> pts;
    for (int32_t i = 0; i < worldPoints->GetCount(); i++) {
        FixedPoint3 p = {0, 0, 0};
        worldPoints->GetItem(i, &p);
        const FixedPoint2 v = view->ProjectPoint(p);
        pts.push_back(view->ScaleToView(v.x, v.y));
    }
    const IntPoint origin = view->GetOrigin();
    // One thinner than the view's line, but at least 1, so that a line width of 1 does not give an
    // empty pen.
    const int32_t wide = std::max(1, view->lineWidth - 1);
    PortSetPenSize(wide, wide);
    const std::vector<IntPoint> clipped = ClipPolygonToRect(pts, view->hitRect, origin.x, origin.y);
    // Clipping may leave nothing of the ring within the view, and then there is nothing to paint.
    if (clipped.size() >= 2) {
        Polygon2D* painter = Polygon2D::New();
        if (painter != nullptr) {
            const RGB16 frameColour = view->GetColorDepth() > 2 ? colour : RGB16{0, 0, 0};
            painter->FillWinding(clipped, 4, 0, 0, 3, nullptr, &frameColour, 1, nullptr);
            painter->Destroy();
        }
    }
    // Puts the pen back to the view's full line width for whatever is drawn next.
    PortSetPenSize(view->lineWidth, view->lineWidth);
}
