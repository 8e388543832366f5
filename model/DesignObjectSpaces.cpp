// Rooms, links between touching faces, extents and the geometry edits of design objects.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "model/AttributeList.h"
#include "model/Coverage.h"
#include "model/DesignObject.h"
#include "model/EntityRecord.h"
#include "model/MemberIndex.h"
#include "model/PtrAt.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "platform/DynArray.h"
#include "platform/FixedVector.h"
#include "platform/Geometry.h"
#include "platform/Transform.h"

namespace {

// Start value for minimum and maximum searches, which begin at +9600 and -9600 and close in on the
// points they meet. A search that meets nothing keeps its low end above its high end.
constexpr Fixed kFar = 9600 * kFixedOne;

// A null pointer counts as no solid, so callers can test what a lookup returned without checking
// it first.
bool IsSolid(const ModelObject* o)
{
    return o != nullptr && (o->kind == kKindExtrusion || o->kind == kKindPolyhedron);
}

// A solid read from a map is one brush of the level and never a room: what lies inside it stays
// an object (or entity) of its own, as the map has it.
bool ReadFromMap(const ModelObject* o)
{
    // The attribute itself is of no interest here; the pointer is needed because FindByType hands
    // its result out through it.
    Attribute* kept = nullptr;
    return o->attributes != nullptr && o->HasAttributes()
        && o->attributes->FindByType(kAttributeHexenMap, &kept) == 1;
}

// Whole units, a fraction of one half or more rounding up.
int32_t RoundWhole(Fixed v) { return int32_t((int64_t(v) + 0x8000) >> 16); }

// A missing list or an index out of range gives the origin instead of failing. Callers get no sign
// of it, so a bad index shows up as a point at (0, 0, 0).
FixedPoint3 PointAt(const DynArray* list, int32_t i)
{
    FixedPoint3 p = {0, 0, 0};
    if (list != nullptr && i >= 0 && i < list->GetCount())
        list->GetItem(i, &p);
    return p;
}

// Every vertex index that a polygon of the object's render nodes uses.
std::vector<uint16_t> UsedVertices(const ModelObject* o)
{
    // Vertices that no polygon refers to are left out, so leftovers in the vertex list cannot
    // stretch an extent or sway an enclosure test.
    std::vector<uint16_t> used;
    for (int32_t k = 0; k < o->CountRenderNodes(); k++) {
        RenderNode* node = o->GetRenderNode(k);
        for (int32_t i = 0; i < node->CountPolygons(); i++)
            for (uint16_t v : node->GetPolygon(i)->indices)
                used.push_back(v);
    }
    // Sorting has to come first because unique drops only neighbouring repeats. Two triangles 0 1
    // 2 and 0 2 3 give 0 0 1 2 2 3 and then 0 1 2 3.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    return used;
}

// Bounds hold the three minima and then the three maxima. The comparisons are strict, so boxes
// that merely share a face still overlap: a maximum of 64 against a minimum of 64 passes.
bool BoundsOverlap(const int16_t* a, const int16_t* b)
{
    for (int i = 0; i < 3; i++)
        if (a[i + 3] < b[i] || b[i + 3] < a[i])
            return false;
    return true;
}

// The answers of member scans, as the group rules collect them.
void Collect(int a, bool* inside, bool* outside)
{
    *inside = a != kEnclosesOutside && (*inside || a == kEnclosesPartly || a == kEnclosesInside);
    *outside = (*outside && a != kEnclosesInside) || a == kEnclosesOutside || a == kEnclosesPartly;
}

bool IsEntity(const ModelObject* o)
{
    // The null test must stay first, since HasAttributes is asked about the same object only once
    // the list is known to exist.
    if (o->attributes == nullptr || !o->HasAttributes())
        return false;
    Attribute* record = nullptr;
    if (o->attributes->FindByType(kAttributeHexen, &record) != 1)
        return false;
    EntityRecord entity;
    // The second way of reading the record is tried only when the first does not answer 1. If both
    // fail, `entity` was never filled, so the function leaves before looking at it.
    if (record->CopyEntityRecord(&entity) != 1 && record->GetEntityRecord(&entity) != 1)
        return false;
    // Having a record is not enough: one whose class_id is 1 leaves the object an ordinary piece
    // of geometry.
    return entity.class_id != 1;
}

// The intersection of two convex polygons (either winding).
std::vector<PlanePoint> ClipConvex(std::vector<PlanePoint> subject, std::vector<PlanePoint> clip)
{
    // The side test below takes the left of an edge as the inner side, which holds only for a
    // counter-clockwise clip polygon. The subject's winding does not matter, as it is only cut.
    if (PlaneArea(clip) < 0)
        std::reverse(clip.begin(), clip.end());
    // The subject is cut by one clip edge after another, and what remains goes on to the next.
    // Once nothing remains, further edges cannot bring anything back.
    for (size_t e = 0; e < clip.size() && !subject.empty(); e++) {
        PlanePoint a = clip[e], b = clip[(e + 1) % clip.size()];
        // The cross product of the edge with the vector to the point. For the edge (0, 0) to (4,
        // 0), the point (2, 3) gives 12 and lies on the inner side, while (2, -3) gives -12.
        auto side = [&](const PlanePoint& p) {
            return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        };
        std::vector<PlanePoint> out;
        KeepNonNegativeSide(subject, side, out);
        subject.swap(out);
    }
    return subject;
}

// Drops the coordinate along `axis` (1 for x, 2 for y, otherwise z) and keeps the other two in
// cyclic order. Two polygons can be compared only when both were projected along the same axis.
std::vector<PlanePoint> Project(const ModelObject* o, const SurfaceRender* r, int axis)
{
    std::vector<PlanePoint> out;
    for (uint16_t i : r->indices) {
        FixedPoint3 p = PointAt(o->worldVertices, i);
        // Whole units make corners that differ by a small fraction coincide, so they do not
        // produce slivers of overlap.
        double x = RoundWhole(p.x), y = RoundWhole(p.y), z = RoundWhole(p.z);
        if (axis == 1)
            out.push_back({y, z});
        else if (axis == 2)
            out.push_back({z, x});
        else
            out.push_back({x, y});
    }
    return out;
}

} // namespace

// ---- Relations between objects ----

int DesignObject::MayTouch(const ModelObject* other) const
{
    const int16_t* a = worldBounds;
    const int16_t* b = other->worldBounds;
    // The boxes count as apart only if they fail to overlap on x, y and z alike; sharing a real
    // stretch of a single axis is enough to go on. This is a coarse first sieve, and the spheres
    // below do the finer sorting.
    bool apart = true;
    for (int i = 0; i < 3; i++)
        if (!(a[i + 3] <= b[i] || b[i + 3] <= a[i]))
            apart = false;
    if (apart)
        return 0;
    // The bounding spheres of the render nodes.
    const RenderNode* na = GetRenderNode(0);
    const RenderNode* nb = other->GetRenderNode(0);
    // Without a render node there is no sphere to compare, and the answer is that the objects do
    // not touch.
    if (na == nullptr || nb == nullptr)
        return 0;
    // Squares are compared so that no root is needed, in 64 bits so that they fit. Centres 100
    // apart with radii 60 and 50 give 10000 < 12100, so the objects may touch.
    int64_t dist = 0;
    for (int i = 0; i < 3; i++)
        dist += int64_t(na->GetCentre()[i] - nb->GetCentre()[i])
            * (na->GetCentre()[i] - nb->GetCentre()[i]);
    const int64_t r = int64_t(na->GetRadius()) + nb->GetRadius();
    return dist < r * r ? 1 : 0;
}

// Tells where `other` lies as seen from this object: inside, outside or partly both. The two flags
// gather evidence, and the answer is read from them at the end.
int DesignObject::Encloses(ModelObject* other)
{
    if (other == nullptr || other == this)
        return kEnclosesOutside;
    // An extrusion whose ends are at the same height has no interior that could hold something.
    if (kind == kKindExtrusion && bottomHeight == topHeight)
        return kEnclosesOutside;
    if (IsSolid(this) && ReadFromMap(this))
        return kEnclosesOutside;
    bool inside = false, outside = false;
    if (IsSolid(this)) {
        if (IsSolid(other)) {
            // Classifying vertices is the costly part, so bounds that do not meet settle the
            // answer as outside straight away.
            if (BoundsOverlap(worldBounds, other->worldBounds)) {
                for (uint16_t v : UsedVertices(other)) {
                    FixedPoint3 p = PointAt(other->worldVertices, v);
                    // ClassifyPoint takes whole 16-bit units, so the vertices are rounded before
                    // they are tested.
                    const int16_t q[3] = {int16_t(RoundWhole(p.x)), int16_t(RoundWhole(p.y)),
                        int16_t(RoundWhole(p.z))};
                    // A vertex may be neither inside nor outside, for example when it lies on a
                    // face. It then sets no flag and leaves the decision to the other vertices.
                    int c = ClassifyPoint(q);
                    inside = inside || c == kPointInside;
                    outside = outside || c == kPointOutside;
                    // One vertex on either side already means partly, and the remaining ones
                    // cannot change that.
                    if (inside && outside)
                        break;
                }
            } else {
                outside = true;
            }
        } else if (other->kind == kKindGroup) {
            // The scan ends at the first member found inside or partly inside. An outcome of
            // outside followed by inside ends as inside, because Collect clears the outside flag,
            // so one enclosed member speaks for the whole group.
            for (int32_t i = 0; i < other->CountMembers() && !inside; i++)
                Collect(Encloses(other->GetMember(i)), &inside, &outside);
        } else if (other->kind == kKindRoot) {
            return kEnclosesOutside;
        }
    } else if (kind == kKindGroup) {
        // A group does not act as a room for its own direct members, even if one of them surrounds
        // another.
        if (other->parent == this)
            return kEnclosesOutside;
        // A group encloses through its members: they are asked in turn until one holds `other` at
        // least partly. Members that are not design objects are passed over.
        for (int32_t i = 0; i < CountMembers() && !inside; i++)
            if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
                Collect(m->Encloses(other), &inside, &outside);
    } else if (kind == kKindRoot) {
        // The root holds whatever it is asked about, apart from null and itself, which were turned
        // away above.
        inside = true;
    }
    if (inside && outside)
        return kEnclosesPartly;
    if (outside)
        return kEnclosesOutside;
    // This is also the answer when neither flag was set, as for an empty group or a solid whose
    // vertices all lie on this object's faces.
    return kEnclosesInside;
}

// Finds the innermost space that wholly encloses this object. A solid first climbs out of an owner
// it has left and then descends as deep as it can; a group takes the first room one of its members
// finds.
ModelObject* DesignObject::FindRoom()
{
    if (IsSolid(this)) {
        ModelObject* r = GetOwner();
        // An object without an owner stands in no space, so there is no place to start from.
        if (r == nullptr || r == this)
            return nullptr;
        auto encloses = [this](ModelObject* space) {
            DesignObject* d = dynamic_cast<DesignObject*>(space);
            return d != nullptr ? d->Encloses(this) : kEnclosesOutside;
        };
        // Climbing begins only when the owner lies wholly clear of the object; an owner that still
        // holds part of it stays the starting point. Once begun, the climb stops at a space that
        // encloses it completely, or at the root.
        if (r->kind != kKindRoot && encloses(r) == kEnclosesOutside)
            while (r->kind != kKindRoot && encloses(r) != kEnclosesInside) {
                ModelObject* up = r->GetOwner();
                if (up == nullptr)
                    break;
                r = up;
            }
        // A solid encloses only what its bounds meet; groups and other kinds are asked always.
        std::vector<ModelObject*> near;
        // Each round steps into one enclosing member and looks again from there. With room B
        // inside room A under the root, a solid in B goes from the root to A, then to B, and stops
        // when no member of B encloses it.
        for (bool deeper = true; deeper;) {
            deeper = false;
            // The candidates belong to the space being searched, so the list is emptied and filled
            // anew after each step down.
            near.clear();
            NearMembers(r, worldBounds, true, &near);
            for (ModelObject* m : near) {
                if (m != this && encloses(m) == kEnclosesInside) {
                    r = m;
                    deeper = true;
                    break;
                }
            }
        }
        return r;
    }
    if (kind == kKindGroup) {
        for (int32_t i = 0; i < CountMembers(); i++)
            if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
                if (ModelObject* r = m->FindRoom())
                    return r;
        return nullptr;
    }
    // The root is its own room; the remaining kinds have none.
    return kind == kKindRoot ? this : nullptr;
}

// Brings a solid's members in line with its present shape in two steps: members now wholly outside
// go to the parent, then neighbours now wholly inside are taken in. A group passes the request on
// to its members.
void DesignObject::GatherContained()
{
    if (kind == kKindGroup) {
        for (int32_t i = 0; i < CountMembers(); i++)
            if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
                m->GatherContained();
        return;
    }
    if (!IsSolid(this))
        return;
    if (CountMembers() > 0 && parent != nullptr) {
        // The members to leave are collected before one is moved, because removing them during the
        // scan would shift the indices still to be visited.
        DynArray* leaving = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 8);
        for (int32_t i = CountMembers() - 1; leaving != nullptr && i >= 0; i--) {
            ModelObject* m = GetMember(i);
            // A member that is only partly outside stays; it has to be completely clear of the
            // solid to be sent away.
            if (m != nullptr && Encloses(m) == kEnclosesOutside)
                leaving->Append(&m);
        }
        if (leaving != nullptr && leaving->GetCount() > 0) {
            // The members are taken off this object before the parent receives them, so that they
            // are not listed in both at once.
            RemoveMembers(leaving);
            parent->AddMembers(leaving);
        }
        if (leaving != nullptr)
            leaving->Destroy();
    }
    ModelObject* owner = GetOwner();
    if (owner == nullptr || owner->members == nullptr)
        return;
    // The outermost group that holds this solid can itself be among the candidates. Taking it in
    // would make the solid contain its own ancestor, so it is skipped below.
    ModelObject* top = GetTopGroup();
    DynArray* coming = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 8);
    if (coming == nullptr)
        return;
    // Only what this solid's bounds meet can lie inside it, and groups, which are asked always.
    std::vector<ModelObject*> near;
    NearMembers(owner, worldBounds, true, &near);
    for (auto it = near.rbegin(); it != near.rend(); ++it) {
        ModelObject* m = *it;
        // Coming in is stricter than staying: a candidate has to be wholly inside, while a present
        // member may straddle the boundary. An object lying across a wall therefore keeps its
        // current place.
        if (m != top && m != this && Encloses(m) == kEnclosesInside)
            coming->Append(&m);
    }
    if (coming->GetCount() > 0) {
        // The whole list is removed through the parent of its first entry, which relies on the
        // candidates sharing that parent. It is read before the removal, while the link still
        // stands.
        ModelObject* from = PtrAt<ModelObject>(coming, 0)->parent;
        if (from != nullptr)
            from->RemoveMembers(coming);
        AddMembers(coming);
    }
    coming->Destroy();
}

// Groups are kept whole: a member is in its room when the group's space is that room, and a
// member that has left the room takes its outermost group along rather than leaving it.
void DesignObject::AssignToRoom()
{
    ModelObject* space = GetOwner();
    auto* top = dynamic_cast<DesignObject*>(GetTopGroup());
    // GetTopGroup may answer with this object itself, which does not count as being grouped.
    // Without this test the calls to top->AssignToRoom below would recurse without end.
    const bool grouped = top != nullptr && top != this;
    if (IsSolid(this)) {
        // A solid with no parent is not part of the tree yet, so it is neither moved nor filled.
        if (parent == nullptr)
            return;
        ModelObject* r = FindRoom();
        if (r != nullptr && r != space) {
            // The outermost group decides for all its members. Its own pass ends by gathering
            // contents for them, so nothing more is to be done here.
            if (grouped) {
                top->AssignToRoom();
                return;
            }
            MoveTo(r);
        }
        // This runs even when the room did not change, since a resized or shifted solid may have
        // gained or lost contents where it stands.
        GatherContained();
        return;
    }
    if (kind != kKindGroup || CountMembers() == 0)
        return;
    ModelObject* last = nullptr;
    bool found = false;
    // One member whose room is the present space is enough to keep the group here. Otherwise
    // `last` ends as the answer for the last member asked: with rooms A and then B, neither being
    // the present space, the group moves to B.
    for (int32_t i = 0; i < CountMembers() && !found; i++)
        if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i))) {
            last = m->FindRoom();
            found = last == space;
        }
    // A null answer from the last member means no room was found for it, and the group then stays
    // where it is.
    if (!found && last != nullptr) {
        if (grouped) {
            top->AssignToRoom();
            return;
        }
        MoveTo(last);
    }
    // Contents are gathered after the move, so the members look for them among their new
    // neighbours.
    for (int32_t i = 0; i < CountMembers(); i++)
        if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
            m->GatherContained();
}

// Returns the owner's own member list, not a copy, so a change made through it changes the space.
// Null when the object has no owner.
DynArray* DesignObject::GetSpaceMembers() const
{
    ModelObject* space = GetOwner();
    return space != nullptr ? space->members : nullptr;
}

// Empties a solid by handing its members to the space the solid itself stands in. A group keeps
// its members and passes the request on to them.
void DesignObject::ReleaseMembers()
{
    if (IsSolid(this)) {
        ModelObject* space = GetOwner();
        if (space == nullptr)
            return;
        // The walk runs backwards because moving a member takes it out of this list; going
        // forwards would skip the one that slides into its place.
        for (int32_t i = CountMembers() - 1; i >= 0; i--)
            if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
                m->MoveTo(space);
    } else if (kind == kKindGroup) {
        for (int32_t i = 0; i < CountMembers(); i++)
            if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
                m->ReleaseMembers();
    }
}

// ---- Surface links ----

int DesignObject::SaveSurfaceLinks(DynArray* lists[3]) const
{
    // The -1 tells RecheckSurfaceLinks that there is nothing to work on.
    if (surfaces == nullptr)
        return -1;
    for (int32_t i = 0; i < surfaces->GetCount(); i++) {
        Surface* s = PtrAt<Surface>(surfaces, i);
        if (s == nullptr)
            continue;
        for (int j = 0; j < 3; j++) {
            for (const Surface::Pair& l : s->GetLinks(j)) {
                // Links are written down by object and surface index instead of surface pointer. A
                // linked surface that cannot be found in its object is recorded as -3, which sets
                // it apart from a valid index.
                int32_t index = l.object != nullptr && l.object->surfaces != nullptr
                    ? l.object->surfaces->Find(&l.surface)
                    : -1;
                SurfaceLinkRecord record = {l.object, int16_t(index < 0 ? -3 : index), int16_t(i)};
                // A caller may leave out a list it does not need. Records are appended, so a list
                // that already holds some keeps them.
                if (lists[j] != nullptr)
                    lists[j]->Append(&record);
            }
        }
    }
    return 0;
}

// Replays the records of SaveSurfaceLinks. Which of the three lists a record came from is not
// passed on to ConnectSurfaces; the list only sets the order.
int DesignObject::RestoreSurfaceLinks(DynArray* lists[3])
{
    for (int j = 0; j < 3; j++)
        for (int32_t k = 0; lists[j] != nullptr && k < lists[j]->GetCount(); k++) {
            SurfaceLinkRecord record;
            lists[j]->GetItem(k, &record);
            ConnectSurfaces(record.ownIndex, record.object, record.linkedIndex);
        }
    return 0;
}

// Drops links between faces that no longer meet. Links are unlinked one by one and made again only
// if the faces still touch, so no new partners are looked for.
void DesignObject::RecheckSurfaceLinks()
{
    DynArray* lists[3];
    for (DynArray*& l : lists)
        l = DynArray::Create(0, int32_t(sizeof(SurfaceLinkRecord)), 4);
    // Working from a saved copy matters because unlinking and connecting change the very link
    // lists that would otherwise be walked.
    if (SaveSurfaceLinks(lists) == 0) {
        for (DynArray* l : lists) {
            for (int32_t k = 0; l != nullptr && k < l->GetCount(); k++) {
                SurfaceLinkRecord record;
                l->GetItem(k, &record);
                UnlinkSurfaces(record.ownIndex, record.object, record.linkedIndex, -1);
                // SurfacesTouch takes the other object's surface before this object's own, the
                // reverse of the order used by ConnectSurfaces.
                if (SurfacesTouch(record.object, record.linkedIndex, record.ownIndex) == 1)
                    ConnectSurfaces(record.ownIndex, record.object, record.linkedIndex);
            }
        }
    }
    for (DynArray* l : lists)
        if (l != nullptr)
            l->Destroy();
}

// Answers 1 when two faces lie against each other with a shared area. The tests run from cheap to
// costly: normals, bounds, plane distance, entities, and last the true overlap.
int DesignObject::SurfacesTouch(ModelObject* other, int32_t otherSurface, int32_t ownSurface)
{
    if (other == nullptr)
        return 0;
    const SurfaceRender* P = GetSurfacePolygon(ownSurface);
    const SurfaceRender* Q = other->GetSurfacePolygon(otherSurface);
    // The own face needs three corners to define a plane, whereas one corner of the other face is
    // enough to measure its distance.
    if (P == nullptr || Q == nullptr || P->indices.size() < 3 || Q->indices.empty())
        return 0;
    // Siblings stand side by side, so touching faces look at each other and their normals cancel.
    // Otherwise one object is taken to stand within the other's space, where the touching faces
    // have normals of the same direction, which must be equal.
    const bool siblings = parent == other->parent;
    // The world's normals: the two objects may be turned differently.
    for (int a = 0; a < 3; a++) {
        int d = siblings ? P->worldNormal[a] + Q->worldNormal[a] : P->worldNormal[a] - Q->worldNormal[a];
        // A small difference per component is let through. For siblings, 256 and -253 sum to 3 and
        // pass, while 256 and -252 sum to 4 and fail.
        if (std::abs(d) > 3)
            return 0;
    }
    if (MayTouch(other) == 0)
        return 0;
    const size_t n = P->indices.size();
    Fixed a, b, c, d;
    // The three points are spread around the outline to make the plane steadier than neighbouring
    // corners would. Four corners give 0, 1 and 2; eight give 0, 2 and 4.
    PlaneFromPoints(PointAt(worldVertices, P->indices[0]),
        PointAt(worldVertices, P->indices[(n + 2) / 4]),
        PointAt(worldVertices, P->indices[(n + 1) / 2]), &a, &b, &c, &d);
    // A plane of no direction lies far from every point.
    const FixedPoint3 q0 = PointAt(other->worldVertices, Q->indices[0]);
    // One point is enough because the normals were already found parallel. Up to two units of
    // distance, inclusive, still count as touching.
    if (std::abs(int64_t(PointPlaneDistance(q0.x, q0.y, q0.z, a, b, c, d))) > 2 * kFixedOne)
        return 0;
    if (IsEntity(this) || IsEntity(other))
        return 0;
    // Both faces are flattened along the axis chosen from the own face; with parallel normals it
    // suits the other one too.
    const int axis = DominantAxisOf(P->worldNormal);
    std::vector<PlanePoint> overlap = ClipConvex(Project(this, P, axis), Project(other, Q, axis));
    // Faces that meet only along an edge or at a corner leave an overlap without area, and that is
    // not a touch.
    return overlap.size() >= 3 && std::fabs(PlaneArea(overlap)) > 1e-9 ? 1 : 0;
}

// ---- Extents and fitting ----

void DesignObject::GetExtent(FixedPoint3* minimum, FixedPoint3* maximum) const
{
    *minimum = {kFar, kFar, kFar};
    *maximum = {-kFar, -kFar, -kFar};
    // A group spans the extents of its members. A member with no extent returns its start values,
    // which cannot narrow or widen the result.
    if (kind == kKindGroup) {
        for (int32_t i = 0; i < CountMembers(); i++) {
            const DesignObject* m = dynamic_cast<const DesignObject*>(GetMember(i));
            if (m == nullptr)
                continue;
            FixedPoint3 lo, hi;
            m->GetExtent(&lo, &hi);
            *minimum = {
                std::min(minimum->x, lo.x), std::min(minimum->y, lo.y), std::min(minimum->z, lo.z)};
            *maximum = {
                std::max(maximum->x, hi.x), std::max(maximum->y, hi.y), std::max(maximum->z, hi.z)};
        }
        return;
    }
    // Kinds without geometry of their own leave the reversed start values in place, so a minimum
    // above the maximum means nothing was measured.
    if (!IsSolid(this))
        return;
    for (uint16_t v : UsedVertices(this)) {
        FixedPoint3 p = PointAt(worldVertices, v);
        *minimum
            = {std::min(minimum->x, p.x), std::min(minimum->y, p.y), std::min(minimum->z, p.z)};
        *maximum
            = {std::max(maximum->x, p.x), std::max(maximum->y, p.y), std::max(maximum->z, p.z)};
    }
}

// Widens the given box so that it holds the bounds of the root's members, and answers 1 only if it
// had to. The box is both input and output, so the caller must fill it first.
int DesignObject::EncloseChildren(FixedPoint3* minimum, FixedPoint3* maximum) const
{
    if (kind != kKindRoot || CountMembers() == 0)
        return 0;
    // The widest 16-bit values, so the first member's bounds replace them on each axis.
    int16_t u[6] = {32767, 32767, 32767, -32768, -32768, -32768};
    for (int32_t i = 0; i < CountMembers(); i++)
        if (const ModelObject* m = GetMember(i))
            for (int a = 0; a < 3; a++) {
                u[a] = std::min(u[a], m->worldBounds[a]);
                u[a + 3] = std::max(u[a + 3], m->worldBounds[a + 3]);
            }
    Fixed* lo[3] = {&minimum->x, &minimum->y, &minimum->z};
    Fixed* hi[3] = {&maximum->x, &maximum->y, &maximum->z};
    bool contains = true;
    int32_t rl[3], rh[3];
    for (int a = 0; a < 3; a++) {
        rl[a] = RoundWhole(*lo[a]);
        rh[a] = RoundWhole(*hi[a]);
        if (u[a] < rl[a] || u[a + 3] > rh[a])
            contains = false;
    }
    // A box that is already large enough is left untouched, down to its fractions.
    if (contains)
        return 0;
    for (int a = 0; a < 3; a++) {
        int32_t nl = std::min<int32_t>(rl[a], u[a]), nh = std::max<int32_t>(rh[a], u[a + 3]);
        *lo[a] = Fixed(uint32_t(nl) << 16) | (*lo[a] & 0xFFFF);
        *hi[a] = Fixed(uint32_t(nh) << 16) | (*hi[a] & 0xFFFF);
    }
    return 1;
}

// Turns this object into the parent of the listed ones, centred on their common bounds. It answers
// 1 even for an empty list, where nothing is changed.
int DesignObject::GroupObjects(const DynArray* list)
{
    if (list == nullptr || list->GetCount() == 0)
        return 1;
    int16_t u[6] = {9600, 9600, 9600, -9600, -9600, -9600};
    for (int32_t i = 0; i < list->GetCount(); i++)
        if (const ModelObject* m = PtrAt<ModelObject>(list, i))
            for (int a = 0; a < 3; a++) {
                u[a] = std::min(u[a], m->worldBounds[a]);
                u[a + 3] = std::max(u[a + 3], m->worldBounds[a + 3]);
            }
    // The middle of the common bounds in whole units, each end halved before adding. Bounds of -64
    // and 128 give -32 + 64 = 32.
    auto centre = [&](int a) { return Fixed(uint32_t((u[a] >> 1) + (u[a + 3] >> 1)) << 16); };
    // The position is set while the group is not yet holding the listed objects, so this step does
    // not carry them along.
    SetTranslation(centre(0), centre(1), centre(2));
    ModelObject* first = PtrAt<ModelObject>(list, 0);
    // The first object's parent stands for the whole list, so the objects should come from the
    // same place. It has to be remembered before they are removed from it.
    ModelObject* p = first != nullptr ? first->parent : nullptr;
    if (p != nullptr)
        p->RemoveMembers(list);
    AddMembers(list);
    // The group takes the place its members left, as a child of their former parent. A list
    // without a parent leaves the group unattached.
    if (p != nullptr)
        p->AddChild(this);
    return 1;
}

// Moves surface features back to the origin of their frame and, for an extrusion, fits the outline
// around them and shifts the object to make up for it. Objects without suitable surfaces are
// merely rebuilt.
void DesignObject::Recenter()
{
    if (kind == kKindGroup) {
        for (int32_t i = 0; i < CountMembers(); i++)
            if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
                m->Recenter();
        Rebuild();
        return;
    }
    if (!IsSolid(this) || surfaces == nullptr) {
        Rebuild();
        return;
    }
    bool any = false;
    FixedPoint3 lo3 = {0, 0, 0}, hi3 = {0, 0, 0};
    for (int32_t i = 0; i < surfaces->GetCount(); i++) {
        Surface* s = PtrAt<Surface>(surfaces, i);
        if (s == nullptr || !(s->flags & kSurfaceFeatureBits) || s->GetFrame() == nullptr)
            continue;
        // The common bounds of the features on all three sides are needed before one is moved,
        // since they share a single shift.
        FixedPoint2 lo = {kFar, kFar}, hi = {-kFar, -kFar};
        for (int side = 0; side < 3; side++)
            for (int32_t k = 0; k < s->CountFeatures(side); k++) {
                FixedPoint2 l, h;
                s->GetFeature(side, k)->GetPlaneBounds(&l, &h);
                lo = {std::min(lo.x, l.x), std::min(lo.y, l.y)};
                hi = {std::max(hi.x, h.x), std::max(hi.y, h.y)};
            }
        // The features shift together, so their arrangement is kept. Bounds of (3, 5) to (11, 9)
        // become (0, 0) to (8, 4).
        for (int side = 0; side < 3; side++)
            for (int32_t k = 0; k < s->CountFeatures(side); k++)
                s->GetFeature(side, k)->Translate(-lo.x, -lo.y);
        // The corners are taken from the bounds before the shift, as they tell where the features
        // used to be. When several surfaces carry features, the last one decides.
        lo3 = s->GetFrame()->Apply({lo.x, lo.y, 0});
        hi3 = s->GetFrame()->Apply({hi.x, hi.y, 0});
        any = true;
    }
    // A polyhedron has no outline to refit, so for it the shift of the features is the whole
    // change.
    if (!any || kind != kKindExtrusion) {
        Rebuild();
        return;
    }
    FixedPoint2 a = MapFromExtrusionAxis(lo3), b = MapFromExtrusionAxis(hi3);
    FixedPoint2 size = {FixSub(b.x, a.x), FixSub(b.y, a.y)};
    // The new outline is a rectangle with one corner at the origin, starting up its y side.
    // RectangleSideAlongX falls back on this same order for sides of no length.
    const FixedPoint2 corners[4] = {{0, 0}, {0, size.y}, {size.x, size.y}, {size.x, 0}};
    outline->SetCount(0);
    for (const FixedPoint2& c : corners)
        outline->Append(&c);
    // The outline now begins at the origin, so the object itself moves by the old low corner to
    // keep the rectangle where the features were.
    Translate(lo3.x, lo3.y, lo3.z);
    Rebuild();
}

// ---- Probing a surface ----

FixedPoint3 DesignObject::GetSurfaceNormal(int32_t surface) const
{
    const SurfaceRender* r = GetSurfacePolygon(surface);
    if (r == nullptr)
        return {0, 0, 0};
    // The stored whole numbers become Fixed values of the same size, so a component of 256 comes
    // out as 256.0. GetSurfaceOffset, by contrast, scales the world normal to a length of one.
    return {Fixed(uint32_t(int32_t(r->normal[0])) << 16),
        Fixed(uint32_t(int32_t(r->normal[1])) << 16), Fixed(uint32_t(int32_t(r->normal[2])) << 16)};
}

// Gives the vector that leads from the point straight to the plane ax + by + cz + d = 0. For c =
// 1, d = -10 and a point at z = 4, t is -(4 - 10) / 1 = 6 and the offset is (0, 0, 6).
FixedPoint3 PointToPlaneOffset(const FixedPoint3& point, Fixed a, Fixed b, Fixed c, Fixed d)
{
    double da = FixedToDouble(a), db = FixedToDouble(b), dc = FixedToDouble(c);
    // Dividing by the squared length lets the normal have any length: with c = 2 and d = -20, the
    // same point gives t = 3 and again an offset of 6.
    double n = da * da + db * db + dc * dc;
    // A plane without a direction has no nearest point, and the division below would be by zero.
    if (n <= 0)
        return {0, 0, 0};
    double t = -(da * FixedToDouble(point.x) + db * FixedToDouble(point.y)
                   + dc * FixedToDouble(point.z) + FixedToDouble(d))
        / n;
    return {DoubleToFixed(da * t), DoubleToFixed(db * t), DoubleToFixed(dc * t)};
}

// Returns the point's foot on the face's plane, which may lie beyond the face's edges. If the face
// or its plane cannot be determined, the point comes back unchanged.
FixedPoint3 DesignObject::ProjectOntoSurface(const FixedPoint3& point, int32_t surface) const
{
    const SurfaceRender* r = GetSurfacePolygon(surface);
    if (r == nullptr || r->indices.empty())
        return point;
    const int32_t n = int32_t(r->indices.size());
    int32_t i0 = 0, i1 = (n + 2) / 4, i2 = (n + 1) / 2, k = 0;
    // The search below can push an index up to n, one past the last corner, so it is held to n - 1
    // here.
    auto v
        = [&](int32_t i) { return PointAt(worldVertices, r->indices[size_t(std::min(i, n - 1))]); };
    // Corners that coincide would give no plane, so later corners are tried in their place. The
    // counter k is shared by the three loops, which bounds the search to n steps in total.
    while (k < n && v(i0) == v(i1))
        i1 = ++k;
    while (k < n && v(i0) == v(i2))
        i2 = ++k;
    while (k < n && v(i1) == v(i2))
        i2 = ++k;
    double a, b, c, d;
    PlaneFromPointsDouble(v(i0), v(i1), v(i2), &a, &b, &c, &d);
    // The plane's coefficients may be larger than 16.16 holds: normalise them first.
    double length = std::sqrt(a * a + b * b + c * c);
    // Corners on one line, or all in one spot, leave a normal of no length and no plane to project
    // onto.
    if (length <= 0)
        return point;
    // The distance term is divided by the length as well; scaling the normal alone would describe
    // a different plane.
    FixedPoint3 offset = PointToPlaneOffset(point, DoubleToFixed(a / length),
        DoubleToFixed(b / length), DoubleToFixed(c / length), DoubleToFixed(d / length));
    return {FixAdd(point.x, offset.x), FixAdd(point.y, offset.y), FixAdd(point.z, offset.z)};
}

// Writes the average of the face's world vertices to `out` and answers 1. Without a usable face it
// writes back `point` and answers 0, so `out` is filled either way.
int DesignObject::MoveSurfacePlane(FixedPoint3* out, const FixedPoint3& point, int32_t surface) const
{
    const SurfaceRender* r = GetSurfacePolygon(surface);
    *out = point;
    if (r == nullptr || r->indices.empty() || worldVertices == nullptr)
        return 0;
    // The sums are kept in double because adding many Fixed coordinates could exceed their range.
    double sum[3] = {0, 0, 0};
    for (uint16_t i : r->indices) {
        const FixedPoint3 p = PointAt(worldVertices, i);
        sum[0] += FixedToDouble(p.x);
        sum[1] += FixedToDouble(p.y);
        sum[2] += FixedToDouble(p.z);
    }
    const double n = double(r->indices.size());
    *out = {DoubleToFixed(sum[0] / n), DoubleToFixed(sum[1] / n), DoubleToFixed(sum[2] / n)};
    return 1;
}

int DesignObject::GetSurfaceOffset(FixedPoint3* out, int32_t surface) const
{
    const SurfaceRender* r = GetSurfacePolygon(surface);
    *out = {0, 0, 0};
    if (r == nullptr)
        return 0;
    // Stored 256 long: 1.0 is 256 times that.
    *out = {Fixed(int32_t(r->worldNormal[0]) * 256), Fixed(int32_t(r->worldNormal[1]) * 256),
        Fixed(int32_t(r->worldNormal[2]) * 256)};
    // A face whose stored normal is zero is reported as a failure, just like a missing face.
    return out->x != 0 || out->y != 0 || out->z != 0 ? 1 : 0;
}

// ---- Geometry edits ----

FixedPoint3 DesignObject::LocalDirection(const FixedPoint3& v, const Transform* frame) const
{
    // The difference of two transformed points cancels the frame's position and leaves its turning
    // and scaling. With a frame moved by 100 along x, (10, 0, 0) gives -90 - (-100) = 10.
    FixedPoint3 a = frame->ApplyInverse(v), o = frame->ApplyInverse({0, 0, 0});
    return {FixSub(a.x, o.x), FixSub(a.y, o.y), FixSub(a.z, o.z)};
}

// Splits a local point into its place in the outline's plane and, if asked for, its depth along
// the extrusion axis. Passing null for the depth skips that part.
FixedPoint2 DesignObject::ToExtrusionPlane(const FixedPoint3& p, Fixed* depth) const
{
    if (depth != nullptr)
        *depth = extrusionAxis == 1 ? p.x : (extrusionAxis == 2 ? p.y : p.z);
    return MapFromExtrusionAxis(p);
}

// The offset comes in world directions, while the object's position is relative to its parent, so
// it is turned into the parent's space first. Without a parent it is used as it is.
int DesignObject::MoveBy(Fixed dx, Fixed dy, Fixed dz)
{
    FixedPoint3 d = {dx, dy, dz};
    if (parent != nullptr)
        d = LocalDirection(d, parent->worldTransform);
    Translate(d.x, d.y, d.z);
    return 0;
}

// Moves an extrusion's origin while its shape keeps its place: the object is shifted one way, the
// outline and heights the other.
int DesignObject::MoveOrigin(Fixed dx, Fixed dy, Fixed dz)
{
    if (kind != kKindExtrusion)
        return 0;
    const FixedPoint3 local = LocalDirection({dx, dy, dz}, worldTransform);
    Translate(dx, dy, dz);
    Fixed w = 0;
    FixedPoint2 u = ToExtrusionPlane(local, &w);
    for (int32_t i = 0; outline != nullptr && i < outline->GetCount(); i++) {
        FixedPoint2* p = static_cast<FixedPoint2*>(outline->ItemPtr(i));
        *p = FixedVec2Sub(*p, u);
    }
    // Raising the origin by 16 turns heights of 0 and 64 into -16 and 48, so both ends stay where
    // they were.
    bottomHeight = FixSub(bottomHeight, w);
    topHeight = FixSub(topHeight, w);
    Rebuild();
    return 0;
}

// Shifts the two ends independently. The part of each offset within the outline's plane slants the
// extrusion, and the part along its axis changes that end's height.
int DesignObject::MoveEnds(const FixedPoint3& bottom, const FixedPoint3& top)
{
    if (kind != kKindExtrusion)
        return 0;
    Fixed wb = 0, wt = 0;
    FixedPoint2 ub = ToExtrusionPlane(LocalDirection(bottom, worldTransform), &wb);
    FixedPoint2 ut = ToExtrusionPlane(LocalDirection(top, worldTransform), &wt);
    OffsetEnds(ub.x, ub.y, ut.x, ut.y);
    OffsetHeights(wb, wt);
    return 0;
}

int DesignObject::SetEndHeights(FixedPoint3* bottom, FixedPoint3* top)
{
    if (kind != kKindExtrusion || bottom == nullptr || top == nullptr)
        return 0;
    // Both parameters are read and then overwritten: they bring the wanted world positions in and
    // carry the former ends out. The wanted ones must be copied first, and the former ones worked
    // out before the heights change.
    const FixedPoint3 b = *bottom, t = *top;
    *bottom = worldTransform->Apply(MapToExtrusionAxis(endOffsets[0], endOffsets[1], bottomHeight));
    *top = worldTransform->Apply(MapToExtrusionAxis(endOffsets[2], endOffsets[3], topHeight));
    Fixed db = 0, dt = 0;
    // Only the depth along the axis is used; a sideways difference in the wanted position has no
    // effect.
    ToExtrusionPlane(worldTransform->ApplyInverse(b), &db);
    ToExtrusionPlane(worldTransform->ApplyInverse(t), &dt);
    OffsetHeights(FixSub(db, bottomHeight), FixSub(dt, topHeight));
    return 0;
}

// Whether the side from point `index` to the next runs along x. The corners' order depends on
// where the drag that drew the rectangle began, so the points decide; a side of no length
// falls back on the order of an outline that starts up its y side.
bool DesignObject::RectangleSideAlongX(int32_t index) const
{
    const int32_t n = outline != nullptr ? outline->GetCount() : 0;
    if (n > 0 && index >= 0 && index < n) {
        const FixedPoint2 p = OutlinePoint(index), q = OutlinePoint(index + 1 == n ? 0 : index + 1);
        if (p.y == q.y && p.x != q.x)
            return true;
        if (p.x == q.x && p.y != q.y)
            return false;
    }
    // In an outline that starts up its y side, sides 0 and 2 run along y and sides 1 and 3 along
    // x. For extrusion axis 2 the roles are exchanged.
    const bool odd = index == 1 || index == 3;
    return extrusionAxis == 2 ? !odd : odd;
}

// Moves one outline point and adjusts the others so that a rectangle or regular polygon keeps its
// form. It returns the point's index afterwards, which can change, and leaves the rebuilding to
// the caller.
int32_t DesignObject::ConformShape(Fixed dx, Fixed dy, int32_t index)
{
    const int32_t n = outline != nullptr ? outline->GetCount() : 0;
    if (index < 0 || index >= n)
        return index;
    auto move = [this](int32_t i, Fixed mx, Fixed my) {
        FixedPoint2* p = static_cast<FixedPoint2*>(outline->ItemPtr(i));
        p->x = FixAdd(p->x, mx);
        p->y = FixAdd(p->y, my);
    };
    if (extrusionType == 2) {
        int32_t next = index + 1 == n ? 0 : index + 1, prev = index == 0 ? n - 1 : index - 1;
        // The neighbour across the side along x follows in y, the other in x.
        if (!RectangleSideAlongX(index))
            std::swap(next, prev);
        move(index, dx, dy);
        move(next, 0, dy);
        move(prev, dx, 0);
    } else if (extrusionType == 3) {
        FixedPoint2 p = OutlinePoint(index);
        // The polygon is made anew around the origin from the moved corner, with the same number
        // of corners. Its old numbering is lost, so the moved corner is treated as number 0.
        MakeRegularPolygon(outline, 0, 0, FixAdd(p.x, dx), FixAdd(p.y, dy), n);
        index = 0;
    } else {
        return index;
    }
    // Dragging a corner past the opposite side turns the outline's winding around, and reversing
    // the list restores it. Point i then sits at n - i - 1, so index 1 of 4 becomes 2.
    if (PolygonWinding(outline) == 0) {
        outline->Reverse();
        return n - index - 1;
    }
    return index;
}

int32_t DesignObject::MoveVertex(Fixed dx, Fixed dy, Fixed dz, int32_t index)
{
    if (kind != kKindExtrusion)
        return index;
    Fixed w = 0;
    FixedPoint2 u = ToExtrusionPlane(LocalDirection({dx, dy, dz}, worldTransform), &w);
    if (w != 0)
        OffsetHeights(-w, -w);
    switch (extrusionType) {
    case 1:
        MoveOutlinePoint(index, u.x, u.y);
        return index;
    case 2:
    case 3: {
        // ConformShape changes just the outline, so the geometry is rebuilt afterwards. The caller
        // should go on with the returned index, as the corner may have been renumbered.
        int32_t answer = ConformShape(u.x, u.y, index);
        Rebuild();
        return answer;
    }
    default:
        return index;
    }
}

int32_t DesignObject::MoveEdge(Fixed dx, Fixed dy, Fixed dz, int32_t index)
{
    if (kind != kKindExtrusion)
        return index;
    Fixed w = 0;
    FixedPoint2 u = ToExtrusionPlane(LocalDirection({dx, dy, dz}, worldTransform), &w);
    const int32_t n = outline != nullptr ? outline->GetCount() : 0;
    if (index < 0 || index >= n)
        return index;
    switch (extrusionType) {
    case 1:
        MoveOutlineEdge(index, u.x, u.y);
        return index;
    case 2: {
        // A side moves square to itself.
        if (RectangleSideAlongX(index))
            u.x = 0;
        else
            u.y = 0;
        // With the other component cleared, ConformShape moves both ends of this side equally and
        // leaves the opposite side in place.
        int32_t g = ConformShape(u.x, u.y, index);
        Rebuild();
        if (g == index)
            return index;
        // After a reversal the side runs from the point before g to g, so it carries the number g
        // - 1. Side 1 of 4 gives g = 2 and becomes 1; side 3 gives g = 0 and wraps round to 3.
        return g - 1 < 0 ? n - 1 + g : g - 1;
    }
    case 3: {
        FixedPoint2 G = OutlinePoint(index), H = OutlinePoint(index + 1 == n ? 0 : index + 1);
        // The middle of the side, moved by the drag. Adding half the difference to one end avoids
        // summing two coordinates that might overflow together.
        FixedPoint2 M = {FixAdd(FixAdd(H.x, FixSub(G.x, H.x) >> 1), u.x),
            FixAdd(FixAdd(H.y, FixSub(G.y, H.y) >> 1), u.y)};
        double r = std::hypot(FixedToDouble(M.x), FixedToDouble(M.y));
        // The corner keeps its direction from the origin and takes the moved middle's distance. A
        // corner at the origin has no direction, so angle 0 is used.
        double t
            = (G.x == 0 && G.y == 0) ? 0.0 : std::atan2(FixedToDouble(G.y), FixedToDouble(G.x));
        FixedPoint2 moved = {DoubleToFixed(r * std::cos(t)), DoubleToFixed(r * std::sin(t))};
        outline->SetItem(index, &moved);
        // The zero offset makes ConformShape rebuild the polygon from the corner just placed,
        // without moving it further.
        ConformShape(0, 0, index);
        Rebuild();
        return 0;
    }
    default:
        return index;
    }
}

int32_t DesignObject::InsertVertex(Fixed x, Fixed y, Fixed z, int32_t index)
{
    if (kind != kKindExtrusion)
        return index;
    // This is a position, not a direction, so the full inverse transform is applied, including the
    // frame's translation.
    FixedPoint2 q = ToExtrusionPlane(worldTransform->ApplyInverse({x, y, z}), nullptr);
    // A fifth corner ends the rectangle, so the outline first becomes a free one and is then
    // handled by the next branch.
    if (extrusionType == 2)
        SetExtrusionType(1);
    if (extrusionType == 1) {
        InsertOutlinePoint(index + 1, q);
        return index;
    }
    if (extrusionType == 3) {
        // The inserted point serves to raise the corner count. ConformShape then lays out a
        // regular polygon with one more side through corner `index`, so the place of the new point
        // does not survive.
        InsertOutlinePoint(index + 1, q);
        int32_t answer = ConformShape(0, 0, index);
        Rebuild();
        return answer;
    }
    return index;
}

int32_t DesignObject::DeleteVertex(FixedPoint3* point, int32_t index)
{
    // At least three corners must remain to form an outline, so one with fewer than four refuses
    // the deletion with -1.
    if (kind != kKindExtrusion || outline == nullptr || outline->GetCount() < 4)
        return -1;
    if (index < 0 || index >= outline->GetCount())
        return -1;
    if (extrusionType == 3) {
        DeleteOutlinePoint(index);
        // The remaining corners are spread evenly again, with the size and direction taken from
        // whichever corner is now number 0.
        int32_t answer = ConformShape(0, 0, 0);
        Rebuild();
        return answer;
    }
    if (extrusionType == 2)
        SetExtrusionType(1);
    if (extrusionType == 1) {
        // The corner's place has to be read before it is deleted. It is handed out as a world
        // position at depth 0 of the extrusion, not at either end.
        FixedPoint2 p = OutlinePoint(index);
        if (point != nullptr)
            *point = worldTransform->Apply(MapToExtrusionAxis(p.x, p.y, 0));
        DeleteOutlinePoint(index);
    }
    return index;
}

// Cases 1 and 2 compare the end heights, and ends at equal height may both be dragged. Cases 3 and
// 4 depend on the sweep style, and other values of `which` are allowed.
int DesignObject::CanDragEnd(int which) const
{
    switch (which) {
    case 1:
        return bottomHeight > topHeight ? 0 : 1;
    case 2:
        return topHeight > bottomHeight ? 0 : 1;
    case 3:
        return sweepStyle == 2 || sweepStyle == 4 ? 0 : 1;
    case 4:
        return sweepStyle == 3 || sweepStyle == 5 ? 0 : 1;
    default:
        return 1;
    }
}
