/*
 * Keeps a tree of model objects in step as it changes: setup and teardown, membership, units,
 * colours, placement, lights, surfaces and textures. Most edits end in Rebuild, which makes the
 * shape anew, or in Update, which only moves it; both take the object's nodes out of contact with
 * its owner first and bring them back after. Groups are passed through, so contacts are kept with
 * the nearest ancestor that is not a group. World transforms and bounds are derived state: parents
 * must be current before their members are placed, and group bounds come after the members. Helper
 * threads can build the shape of a lone object through RebuildAlone, steered by per-thread flags.
 */
#include "model/ModelObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include "model/AttributeList.h"
#include "model/ChunkRead.h"
#include "model/MemberIndex.h"
#include "model/PtrAt.h"
#include "model/RenderNode.h"
#include "model/SlicePlane.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/LightList.h"
#include "platform/Services.h"
#include "platform/Transform.h"

// May stay null. ReprojectObjectTextures then still places the surfaces but makes no coordinates.
DynArray* (*ComputeSurfaceTextureCoordsHook)(const DynArray* points, int dimensions,
    const IntRect rects[2], TextureEntry* texture, double unitScale,
    const TexturePlane* placement)
    = nullptr;
int (*ModelProgressHook)(int32_t position, int mode) = nullptr;

namespace {

// Set while RebuildRead rebuilds: the world geometry leaves the lighting for the first draw.
thread_local bool g_lightLater = false;
// Set on a helper thread building a shape: nothing there may call out of the model.
thread_local bool g_onHelper = false;

// Set for the member AddChildDeferred adds: a member of a list being read, lit when first drawn.
thread_local bool g_deferNext = false;

DynArray* NewList(int32_t elementSize, int32_t growth)
{
    return DynArray::Create(0, elementSize, growth);
}

// Takes the pointer by reference and clears it, so a second call on the same list does nothing.
void DestroyObjectList(DynArray*& list)
{
    if (list != nullptr)
        list->Destroy();
    list = nullptr;
}

// An object's own list, set up empty in place; null when its first block cannot be had.
DynArray* OwnList(DynArray& own, int32_t elementSize, int32_t growth)
{
    return own.Init(0, elementSize, growth) == 0 ? &own : nullptr;
}

// Ends a list, which is either the object's own one or one on the heap.
void DropList(DynArray*& list, const DynArray& own)
{
    if (list != &own)
        DestroyObjectList(list);
    list = nullptr;
}

// A negative length leaves the old bytes as they are, while zero empties the list. If the list
// cannot be resized nothing is copied. With null bytes the list gets its length but no contents
// are written.
void SetBytes(DynArray*& list, const void* bytes, int32_t length, int32_t growth)
{
    if (length < 0)
        return;
    if (list == nullptr && (list = NewList(1, growth)) == nullptr)
        return;
    if (list->SetCount(length) != 0)
        return;
    if (length > 0 && bytes != nullptr)
        std::memcpy(list->ItemPtr(0), bytes, size_t(length));
}

// Whole-unit bounds that overlap or touch on every axis.
bool BoundsTouch(const int16_t* a, const int16_t* b)
{
    for (int i = 0; i < 3; i++)
        if (a[i + 3] < b[i] || b[i + 3] < a[i])
            return false;
    return true;
}

} // namespace

// ---- Lifetime ----

void ModelObject::Init(World* newWorld)
{
    // An object starts as the empty kind, which AddChild, SetColor and the texture setters refuse.
    // One of the Make methods has to give it a kind first.
    kind = kKindEmpty;
    world = newWorld;
    parent = nullptr;
    members = nullptr;
    lights = nullptr;
    unit = nullptr;
    name = data = nullptr;
    hidden = 0;
    extrusionType = 0;
    extrusionAxis = sweepStyle = 0;
    segmentCount = 0;
    bottomHeight = topHeight = 0;
    for (Fixed& o : endOffsets)
        o = 0;
    // The outline, the vertex lists and both transforms live inside the object, and the pointers
    // merely refer to them. Destroy must therefore end these lists with DropList and must not
    // delete the transforms.
    outline = OwnList(ownOutline_, int32_t(sizeof(FixedPoint2)), 4);
    meshVertices = meshFaces = slices = nullptr;
    insideColor = outsideColor = ModelColor();
    opacity = 0;
    surfaces = nullptr;
    insideShading = outsideShading = 0;
    insideTexture = outsideTexture = nullptr;
    attributes = new (std::nothrow) AttributeList("");
    ownLocal_.SetIdentity();
    ownWorld_.SetIdentity();
    localTransform = &ownLocal_;
    worldTransform = &ownWorld_;
    for (int i = 0; i < 6; i++)
        localBounds[i] = worldBounds[i] = 0;
    localVertices = OwnList(ownLocalVertices_, int32_t(sizeof(FixedPoint3)), 8);
    worldVertices = OwnList(ownWorldVertices_, int32_t(sizeof(FixedPoint3)), 8);
    // Nothing fills the screen and camera lists (the walk view keeps its own per node): four
    // heap blocks per object that every open took for nothing.
    screenVertices = cameraVertices = nullptr;
    renderNodes = nullptr;
    renderNode = nullptr;
    anchorCache = nullptr;
    memberIndex = nullptr;
}

// Ends the object, its whole subtree and everything it owns. The parent is not told, so a member
// that is to go alone must be taken out with RemoveChild first.
void ModelObject::Destroy()
{
    delete memberIndex;
    memberIndex = nullptr;
    // Last member first: the texture entries find each leaving user at the end of their lists.
    for (int32_t i = CountMembers() - 1; i >= 0; i--) {
        ModelObject* m = GetMember(i);
        if (m != nullptr)
            m->Destroy();
    }
    DestroyObjectList(members);
    // A light list belongs to the object that holds it, not to the members that find it by looking
    // upwards.
    if (lights != nullptr)
        lights->DeleteAll();
    lights = nullptr;
    ClearUnit();
    DestroyObjectList(name);
    DestroyObjectList(data);
    delete attributes;
    attributes = nullptr;
    if (insideTexture != nullptr)
        insideTexture->RemoveObjectUser(this);
    if (outsideTexture != nullptr)
        outsideTexture->RemoveObjectUser(this);
    insideTexture = outsideTexture = nullptr;
    DropList(outline, ownOutline_);
    DestroyObjectList(meshVertices);
    // Each mesh face is a list of its own, so the faces must be destroyed before the list that
    // points to them.
    if (meshFaces != nullptr) {
        for (int32_t i = 0; i < meshFaces->GetCount(); i++) {
            DynArray* face = PtrAt<DynArray>(meshFaces, i);
            DestroyObjectList(face);
        }
    }
    DestroyObjectList(meshFaces);
    for (int32_t i = 0; i < CountSlices(); i++)
        delete GetSlice(i);
    DestroyObjectList(slices);
    // Nodes go before the surfaces they point to.
    for (int32_t i = 0; surfaces != nullptr && i < surfaces->GetCount(); i++)
        if (Surface* s = PtrAt<Surface>(surfaces, i))
            s->EndingWithObject();
    DestroyRenderNodes();
    if (surfaces != nullptr) {
        for (int32_t i = 0; i < surfaces->GetCount(); i++) {
            Surface* s = PtrAt<Surface>(surfaces, i);
            if (s != nullptr)
                s->Destroy();
        }
    }
    DestroyObjectList(surfaces);
    localTransform = worldTransform = nullptr;
    DropList(localVertices, ownLocalVertices_);
    DropList(worldVertices, ownWorldVertices_);
    DestroyObjectList(screenVertices);
    DestroyObjectList(cameraVertices);
    DestroyObjectList(anchorCache);
    // The object frees itself, so it must have been made with new, and nothing may touch it after
    // this call.
    delete this;
}

SlicePlane* ModelObject::NewSlice() { return new (std::nothrow) SlicePlane(); }

Surface* ModelObject::NewSurface() { return new (std::nothrow) Surface(); }

// ---- Kind changes ----

void ModelObject::MakeRoot()
{
    kind = kKindRoot;
    Rebuild();
}

void ModelObject::MakeGroup()
{
    kind = kKindGroup;
    Rebuild();
}

// Takes over both lists, including the face lists inside the second one; the caller must not free
// them. The current lists may be passed back in, for instance after editing them in place, since
// each is compared before the old one is destroyed.
void ModelObject::MakePolyhedron(DynArray* vertices, DynArray* faces)
{
    kind = kKindPolyhedron;
    insideColor = outsideColor = ModelColor();
    opacity = 0xFFFF;
    if (meshVertices != vertices)
        DestroyObjectList(meshVertices);
    if (meshFaces != nullptr && meshFaces != faces) {
        for (int32_t i = 0; i < meshFaces->GetCount(); i++) {
            DynArray* face = PtrAt<DynArray>(meshFaces, i);
            DestroyObjectList(face);
        }
        DestroyObjectList(meshFaces);
    }
    meshVertices = vertices;
    meshFaces = faces;
    Rebuild();
}

// Copies the outline points, so the caller keeps its own list, in contrast to MakePolyhedron.
// Offsets and segments are reset. Axis and style are stored unchecked; IsValid tells whether they
// make sense.
void ModelObject::MakeExtrusion(
    int axis, int style, const DynArray* outlinePoints, Fixed bottom, Fixed top)
{
    kind = kKindExtrusion;
    extrusionType = 1;
    extrusionAxis = uint8_t(axis);
    sweepStyle = uint8_t(style);
    segmentCount = 1;
    bottomHeight = bottom;
    topHeight = top;
    insideColor = outsideColor = ModelColor();
    opacity = 0xFFFF;
    for (Fixed& o : endOffsets)
        o = 0;
    if (outline == nullptr)
        outline = NewList(int32_t(sizeof(FixedPoint2)), 4);
    if (outline != nullptr && outlinePoints != nullptr)
        outlinePoints->CopyTo(outline);
    Rebuild();
}

// ---- Tree ----

int32_t ModelObject::CountMembers() const { return members != nullptr ? members->GetCount() : 0; }

ModelObject* ModelObject::GetMember(int32_t index) const
{
    return PtrAt<ModelObject>(members, index);
}

bool DeferMemberMeetings = true;

// The wish to defer travels in a per-thread flag because AddChild has no parameter for it.
// AddChild reads and clears it at once, so that nothing added further down inherits it.
void ModelObject::AddChildDeferred(ModelObject* child)
{
    g_deferNext = DeferMemberMeetings;
    AddChild(child);
    g_deferNext = false;
}

// Takes in a child without changing where it stands in the world. The order counts: it is rescaled
// while it still has its own unit, which is then dropped so that it follows the parent's.
void ModelObject::Adopt(ModelObject* child, const ModelUnit* u, bool defer)
{
    if (u != nullptr)
        child->RescaleToUnit(u);
    child->ClearUnit();
    child->parent = this;
    // Taking the parent's world transform back out of the child's local one leaves the two
    // combined as they were. Release does the opposite.
    child->localTransform->Unconcat(*worldTransform);
    if (members == nullptr)
        members = NewList(int32_t(sizeof(ModelObject*)), 4);
    // A long member list grows by half its length at a time rather than by a few entries, so
    // that reading thousands of members does not copy the list thousands of times.
    if (members != nullptr && members->GetCount() >= 64
        && members->GetCount() == members->GetCapacity()) {
        // Setting the count up and straight back leaves the members as they were but the room
        // larger: a full list of 64 makes space for 96.
        const int32_t n = members->GetCount();
        if (members->SetCount(n + n / 2) == 0)
            members->SetCount(n);
    }
    // The index is told only of a child that really got into the list, so that the two hold the
    // same members.
    if (members != nullptr && members->Append(&child) >= 0)
        MemberIndexAdded(this, child);
    child->UpdateFacing();
    // Linking and meeting are done by the owner, not by this object, because this object may be a
    // group, which has no nodes for the child to stand in.
    if (ModelObject* o = child->GetOwner()) {
        o->LinkRenderNodes(child);
        o->IntersectMembers(child);
    }
    // A member of a list being read is lit when first drawn: relighting its tree here would
    // light every polygon once more for each group around it.
    if (defer)
        child->PropagateColorLater();
    else
        child->PropagateColor();
}

// Undoes Adopt. Contacts and links have to go while the parent pointer is still set, since
// GetOwner finds its way through it.
void ModelObject::Release(ModelObject* child, const DynArray* keep, const ModelUnit* u)
{
    if (ModelObject* o = child->GetOwner()) {
        o->DetachRenderNodes(child);
        o->UnlinkRenderNodes(child);
    }
    // The first call spares links to the objects in keep; the second takes another relation and
    // spares none.
    child->UnlinkSurfacesExcept(-1, keep, 0);
    child->UnlinkSurfaces(-1, nullptr, -1, 1);
    if (members != nullptr) {
        int index = members->FindFromEnds(&child);
        if (index >= 0) {
            members->RemoveAt(index);
            MemberIndexRemoved(this, child);
        }
    }
    // Puts the parent's world transform into the local one, so that the child stays in place once
    // it has no parent.
    child->localTransform->Concat(*worldTransform);
    child->parent = nullptr;
    // Runs after the parent is cleared. A child without a unit of its own then has nothing to be
    // compared with, so it takes a copy of the unit and its numbers are left alone.
    if (u != nullptr)
        child->RescaleToUnit(u);
    // Without a parent the child may find other lights, or none, so its tree is lit again.
    child->PropagateColor();
}

void ModelObject::AddChild(ModelObject* child)
{
    // Read and cleared ahead of the early return, so that a refused child cannot leave the flag
    // set for the next one.
    const bool defer = g_deferNext;
    g_deferNext = false;
    if (child == nullptr || kind == kKindEmpty || child->kind == kKindEmpty)
        return;
    Adopt(child, GetUnit(), defer);
    if (IsGroup())
        UpdateGroupBounds();
}

void ModelObject::RemoveChild(ModelObject* child)
{
    if (child == nullptr || kind == kKindEmpty)
        return;
    // Detached, it is in no one's unit: it takes this object's unit as its own.
    Release(child, nullptr, GetUnit());
    if (IsGroup())
        UpdateGroupBounds();
}

// Works like AddChild for each entry but measures the group once at the end instead of once per
// member. Null entries are skipped.
void ModelObject::AddMembers(const DynArray* list)
{
    if (list == nullptr || kind == kKindEmpty)
        return;
    const ModelUnit* u = GetUnit();
    for (int32_t i = 0; i < list->GetCount(); i++)
        if (ModelObject* child = PtrAt<ModelObject>(list, i))
            Adopt(child, u, false);
    if (IsGroup())
        UpdateGroupBounds();
}

void ModelObject::RemoveMembers(const DynArray* list)
{
    if (list == nullptr || kind == kKindEmpty)
        return;
    // Fetched once, as no release changes the unit of this object.
    const ModelUnit* u = GetUnit();
    // Links among the objects that move together stay.
    for (int32_t i = 0; i < list->GetCount(); i++)
        if (ModelObject* child = PtrAt<ModelObject>(list, i))
            Release(child, list, u);
    if (IsGroup())
        UpdateGroupBounds();
}

// Groups are looked through: a box in a group in a room has the room as its owner. The answer is
// null for an object with no ancestor other than groups.
ModelObject* ModelObject::GetOwner() const
{
    for (ModelObject* p = parent; p != nullptr; p = p->parent)
        if (p->kind != kKindGroup)
            return p;
    return nullptr;
}

// An object that is not directly in a group is its own answer, so the result is never null.
ModelObject* ModelObject::GetTopGroup()
{
    ModelObject* o = this;
    while (o->parent != nullptr && o->parent->IsGroup())
        o = o->parent;
    return o;
}

// With withGroups zero, roots and groups are left out of the count but their members still count.
// A group of three solids gives 3, or 4 with withGroups set.
int32_t ModelObject::CountObjects(int withGroups) const
{
    int32_t n = 0;
    for (int32_t i = 0; i < CountMembers(); i++)
        if (const ModelObject* m = GetMember(i))
            n += m->CountObjects(withGroups);
    if (withGroups != 0 || (kind != kKindRoot && kind != kKindGroup))
        n += 1;
    return n;
}

// Returns the first node that has the point inside. Nodes the point is merely close to are
// collected in list and the search goes on, so a null answer may still come with entries there.
// Solids are tested themselves, but their own members are not searched.
RenderNode* ModelObject::FindSpaceAt(const int16_t point[3], DynArray* list)
{
    for (int32_t i = 0; i < CountMembers(); i++) {
        ModelObject* m = GetMember(i);
        if (m == nullptr)
            continue;
        if (m->IsGroup()) {
            if (RenderNode* found = m->FindSpaceAt(point, list))
                return found;
            continue;
        }
        for (int32_t k = 0; k < m->CountRenderNodes(); k++) {
            RenderNode* node = m->GetRenderNode(k);
            int c = node->ClassifyPoint(point[0], point[1], point[2]);
            if (c == kPointNearFace && list != nullptr)
                list->Append(&node);
            else if (c == kPointInside)
                return node;
        }
    }
    return nullptr;
}

int ModelObject::ClassifyPoint(const int16_t point[3]) const
{
    // The root holds every point and an empty object none, so neither asks its nodes.
    if (kind == kKindEmpty)
        return kPointOutside;
    if (kind == kKindRoot)
        return kPointInside;
    int answer = kPointOutside;
    for (int32_t k = 0; k < CountRenderNodes(); k++) {
        answer = GetRenderNode(k)->ClassifyPoint(point[0], point[1], point[2]);
        if (answer == kPointInside)
            break;
    }
    return answer;
}

// ---- Length units ----

ModelUnit* ModelObject::GetUnit() const
{
    // The nearest unit wins: the object's own, then its parent's, and so on up. Members normally
    // have none, since Adopt drops it.
    for (const ModelObject* o = this; o != nullptr; o = o->parent)
        if (o->unit != nullptr)
            return o->unit;
    return nullptr;
}

void ModelObject::ClearUnit()
{
    delete unit;
    unit = nullptr;
}

void ModelObject::RescaleToUnit(const ModelUnit* newUnit)
{
    if (newUnit == nullptr)
        return;
    if (const ModelUnit* cur = GetUnit()) {
        // A ratio within 0.0001 of one counts as the same unit, which spares a rebuild of the
        // whole tree and the rounding it would add.
        double r = newUnit->RatioFrom(cur);
        // A unit of size zero (or worse) gives no ratio to scale by; the geometry stays as it is
        // rather than collapsing or saturating.
        if (std::isfinite(r) && r > 0 && (r < 0.9999 || r > 1.0001))
            ScaleBy(DoubleToFixed(r));
    }
    if (unit == nullptr && (unit = new (std::nothrow) ModelUnit()) == nullptr)
        return;
    // The unit is stored even when nothing was scaled. With no earlier unit, the numbers are
    // simply taken to be in the new one already.
    newUnit->CopyTo(unit);
}

// Multiplies the stored dimensions rather than the transform's scale, so IsScaled gives the same
// answer as before. With factor 2 an outline point (3, 4) becomes (6, 8), and the distance from
// the parent doubles as well. The root's own transform is left alone.
void ModelObject::ScaleBy(Fixed factor)
{
    if (kind == kKindExtrusion) {
        bottomHeight = FixMul(bottomHeight, factor);
        topHeight = FixMul(topHeight, factor);
        for (Fixed& o : endOffsets)
            o = FixMul(o, factor);
        for (int32_t i = 0; i < OutlineCount(); i++) {
            FixedPoint2* p = static_cast<FixedPoint2*>(outline->ItemPtr(i));
            p->x = FixMul(p->x, factor);
            p->y = FixMul(p->y, factor);
        }
    } else if (kind == kKindPolyhedron && meshVertices != nullptr) {
        for (int32_t i = 0; i < meshVertices->GetCount(); i++) {
            FixedPoint3* p = static_cast<FixedPoint3*>(meshVertices->ItemPtr(i));
            p->x = FixMul(p->x, factor);
            p->y = FixMul(p->y, factor);
            p->z = FixMul(p->z, factor);
        }
    }
    if (kind == kKindExtrusion || kind == kKindPolyhedron) {
        for (int32_t i = 0; i < CountSlices(); i++)
            GetSlice(i)->SlicePlane::Scale(factor);
        for (int32_t i = 0; surfaces != nullptr && i < surfaces->GetCount(); i++)
            if (Surface* s = PtrAt<Surface>(surfaces, i))
                s->Scale(factor);
    }
    if (kind == kKindExtrusion || kind == kKindPolyhedron || kind == kKindGroup) {
        FixedPoint3 t = localTransform->GetTranslation();
        localTransform->SetTranslation(
            {FixMul(t.x, factor), FixMul(t.y, factor), FixMul(t.z, factor)});
    }
    // This object is rebuilt before its members, whose world transforms are made from its own.
    Rebuild();
    for (int32_t i = 0; i < CountMembers(); i++)
        if (ModelObject* m = GetMember(i))
            m->ScaleBy(factor);
}

// ---- Colours, opacity, shading, visibility ----

void ModelObject::SetColor(const ModelColor& color, uint16_t opacityWord, int side)
{
    // Side 0 is the inside, 2 the outside and 1 both. Below an opacity of 0xF000 the side is
    // ignored and both get the colour: 0x8000 with side 0 changes the outside too.
    if (kind == kKindEmpty)
        return;
    if (side == 1 || opacityWord < 0xF000) {
        insideColor = outsideColor = color;
    } else if (side == 0) {
        insideColor = color;
    } else if (side == 2) {
        outsideColor = color;
    }
    opacity = opacityWord;
    PropagateColor();
}

ModelColor ModelObject::GetColor(int side) const
{
    if (IsSpecial())
        return ModelColor();
    // When reading, any side but 0 means the outside, so side 1 answers with the outside colour.
    return side != 0 ? outsideColor : insideColor;
}

uint16_t ModelObject::GetOpacity() const { return IsSpecial() ? 0 : opacity; }

// Stores the value and nothing more: the polygons are not relit here, so a caller that wants to
// see the change has to ask for that.
void ModelObject::SetShading(uint8_t value, int side)
{
    if (side == 1)
        insideShading = outsideShading = value;
    else if (side == 0)
        insideShading = value;
    else
        outsideShading = value;
}

uint8_t ModelObject::GetShading(int side) const
{
    return side != 0 ? outsideShading : insideShading;
}

namespace {

// Surfaces take their colours before the nodes are lit, since lighting should start from the new
// ones. With lightLater the nodes are only marked stale. An empty object ends the descent, so
// whatever is below it is not reached.
void SpreadColor(ModelObject* o, bool lightLater)
{
    if (o->kind == kKindEmpty)
        return;
    for (int32_t i = 0; o->surfaces != nullptr && i < o->surfaces->GetCount(); i++)
        if (Surface* s = PtrAt<Surface>(o->surfaces, i))
            s->SyncColors();
    for (int32_t k = 0; k < o->CountRenderNodes(); k++) {
        if (lightLater)
            o->GetRenderNode(k)->lightingStale = true;
        else
            o->GetRenderNode(k)->RelightAll();
    }
    if (o->world != nullptr)
        o->world->BumpChangeStamp();
    for (int32_t i = 0; i < o->CountMembers(); i++)
        if (ModelObject* m = o->GetMember(i))
            SpreadColor(m, lightLater);
}

} // namespace

void ModelObject::PropagateColor() { SpreadColor(this, false); }

void ModelObject::PropagateColorLater() { SpreadColor(this, true); }

// For changes of light rather than colour: the surfaces are not synced, and an empty object does
// not stop the descent as it does in SpreadColor.
void ModelObject::RelightTree()
{
    for (int32_t k = 0; k < CountRenderNodes(); k++)
        GetRenderNode(k)->RelightAll();
    for (int32_t i = 0; i < CountMembers(); i++)
        if (ModelObject* m = GetMember(i))
            m->RelightTree();
    if (world != nullptr)
        world->BumpChangeStamp();
}

void ModelObject::SetHidden(int16_t value)
{
    hidden = value;
    if (world != nullptr)
        world->BumpChangeStamp();
    // Hiding a group hides what is in it, at any depth. Members of a solid or of the root keep
    // their own setting.
    if (IsGroup())
        for (int32_t i = 0; i < CountMembers(); i++)
            if (ModelObject* m = GetMember(i))
                m->SetHidden(value);
}

// ---- Placement ----

void ModelObject::MapCentreToParent(FixedPoint3& centre) const
{
    // Callers give the centre in world coordinates, but the local transform works in those of the
    // parent. Without a parent the two are the same.
    if (parent != nullptr)
        centre = parent->worldTransform->ApplyInverse(centre);
}

// The common path of the placement setters: change the local transform, then let Update carry it
// to the world copy, the surfaces and the members. Special kinds cannot be moved this way.
template <class Change>
void ModelObject::ChangeLocal(Change change)
{
    if (IsSpecial())
        return;
    change(*localTransform);
    Update();
}

// The centre is mapped inside the change, so a special object is turned away before its parent's
// transform is used.
template <class Change>
void ModelObject::ChangeAbout(Fixed cx, Fixed cy, Fixed cz, Change change)
{
    ChangeLocal([&](Transform& t) {
        FixedPoint3 centre = {cx, cy, cz};
        MapCentreToParent(centre);
        change(t, centre);
    });
}

void ModelObject::Translate(Fixed dx, Fixed dy, Fixed dz)
{
    ChangeLocal([&](Transform& t) { t.Translate({dx, dy, dz}); });
}

void ModelObject::SetTranslation(Fixed x, Fixed y, Fixed z)
{
    ChangeLocal([&](Transform& t) { t.SetTranslation3D({x, y, z}); });
}

void ModelObject::RotateAbout(Fixed ax, Fixed ay, Fixed az, Fixed cx, Fixed cy, Fixed cz)
{
    ChangeAbout(cx, cy, cz, [&](Transform& t, const FixedPoint3& centre) {
        t.RotateAbout({ax, ay, az}, centre);
    });
}

void ModelObject::SetRotation(Fixed ax, Fixed ay, Fixed az)
{
    ChangeLocal([&](Transform& t) { t.SetRotation3D({ax, ay, az}); });
}

void ModelObject::ScaleAbout(Fixed sx, Fixed sy, Fixed sz, Fixed cx, Fixed cy, Fixed cz)
{
    ChangeAbout(cx, cy, cz, [&](Transform& t, const FixedPoint3& centre) {
        t.ScaleAbout({sx, sy, sz}, centre);
    });
}

void ModelObject::SetScale(Fixed sx, Fixed sy, Fixed sz)
{
    ChangeLocal([&](Transform& t) { t.SetScale3D({sx, sy, sz}); });
}

bool ModelObject::IsScaled() const
{
    // An exact comparison, so a scale that is off by a rounding step counts as scaled.
    FixedPoint3 s = localTransform->GetScale();
    return s.x != kFixedOne || s.y != kFixedOne || s.z != kFixedOne;
}

bool ModelObject::IsRotated() const
{
    FixedPoint3 r = localTransform->GetRotation();
    return r.x != 0 || r.y != 0 || r.z != 0;
}

// ---- Lights ----

void ModelObject::SetLights(LightList* list)
{
    // The object takes over the new list and ends the old one, unless it is given the list it
    // already has. The tree is then relit, because members without lights of their own use these.
    if (lights != nullptr && lights != list)
        lights->DeleteAll();
    lights = list;
    RelightTree();
}

// The nearest list going up replaces those above it; lists are not combined.
LightList* ModelObject::FindLights() const
{
    for (const ModelObject* o = this; o != nullptr; o = o->parent)
        if (o->lights != nullptr)
            return o->lights;
    return nullptr;
}

// May return an ancestor's list, so lights added to it also reach everything else that looks up to
// that ancestor. A list of its own is made only when none is found above.
LightList* ModelObject::GetOrCreateLights()
{
    if (LightList* found = FindLights())
        return found;
    lights = LightList::Create();
    return lights;
}

// ---- Name, data, anchor, attributes ----

void ModelObject::SetName(const void* bytes, int32_t length) { SetBytes(name, bytes, length, 16); }

void ModelObject::SetData(const void* bytes, int32_t length) { SetBytes(data, bytes, length, 16); }

// A list that exists but holds no entries counts as having none.
bool ModelObject::HasAttributes() const
{
    int32_t count = 0;
    return attributes != nullptr && attributes->Count(&count) == 1 && count > 0;
}

// The text must not point into the list GetAnchor returned, because that list is destroyed before
// the text is read. A null or empty text leaves the cache null and is still passed on to the
// attributes.
void ModelObject::SetAnchorUrl(const char* text)
{
    DestroyObjectList(anchorCache);
    if (attributes == nullptr)
        return;
    if (text != nullptr && *text != '\0')
        SetBytes(anchorCache, text, int32_t(std::strlen(text)), 4);
    SetUrlIn(attributes, text);
}

bool ModelObject::HasAnchor() const
{
    Attribute* record = nullptr;
    return HasAttributes() && attributes->FindByType(kAttributeUrl, &record) == 1;
}

// The object owns the list it returns, and the next call to this or to SetAnchorUrl destroys it.
// It holds the bytes of the address without a closing zero, so its count is the length.
DynArray* ModelObject::GetAnchor()
{
    DestroyObjectList(anchorCache);
    Attribute* record = nullptr;
    const char* url = nullptr;
    if (!HasAttributes() || attributes->FindByType(kAttributeUrl, &record) == 0
        || record->GetUrl(&url) == 0)
        return nullptr;
    SetBytes(anchorCache, url, int32_t(std::strlen(url)), 4);
    return anchorCache;
}

// ---- Surfaces and links ----

void ModelObject::EnsureSurfaceSlots(int32_t count)
{
    // A new list is made with its slots at once: one block, never grown.
    if (surfaces == nullptr
        && (surfaces = DynArray::Create(std::max(count, 0), int32_t(sizeof(Surface*)), 4))
            == nullptr)
        return;
    if (surfaces->GetCount() < count)
        surfaces->SetCount(count);
}

// Never creates anything: a face that has no surface yet gives null. BuildExtrusionNode uses this,
// so building a shape does not fill the list with surfaces nobody asked for.
Surface* ModelObject::FindSurface(int32_t face) const
{
    if (IsSpecial() || face < 0 || face >= CountSurfaces())
        return nullptr;
    return PtrAt<Surface>(surfaces, face);
}

// Makes the surface on first use and keeps it in the slot, so later calls return the same one.
// Callers must still expect null, for a face out of range or when memory runs out.
Surface* ModelObject::GetSurface(int32_t face)
{
    if (IsSpecial() || face < 0 || face >= CountSurfaces())
        return nullptr;
    EnsureSurfaceSlots(CountSurfaces());
    if (surfaces == nullptr || face >= surfaces->GetCount())
        return nullptr;
    if (Surface* existing = PtrAt<Surface>(surfaces, face))
        return existing;
    Surface* s = NewSurface();
    if (s == nullptr)
        return nullptr;
    s->Init(this);
    // A face without a polygon leaves the new surface unplaced until RefitSurfaces finds a record
    // for it.
    if (SurfaceRender* record = GetSurfacePolygon(face))
        s->PlaceOn(record, localVertices);
    surfaces->SetItem(face, &s);
    return s;
}

SurfaceRender* ModelObject::GetSurfacePolygon(int32_t face) const
{
    if (face < 0 || face >= CountSurfaces())
        return nullptr;
    for (int32_t k = 0; k < CountRenderNodes(); k++)
        if (SurfaceRender* r = GetRenderNode(k)->FindSurfaceRender(face))
            return r;
    return nullptr;
}

// Both surfaces are created if needed. One call to Link is made, from the first side, and a pair
// already linked is left alone so that it is not linked twice.
void ModelObject::ConnectSurfaces(int32_t face, ModelObject* other, int32_t otherFace)
{
    if (other == nullptr || IsSpecial() || other->IsSpecial())
        return;
    Surface* first = GetSurface(face);
    Surface* second = other->GetSurface(otherFace);
    if (first != nullptr && second != nullptr && !first->IsLinked(other, second, -1))
        first->Link(other, second);
}

// A negative face means all surfaces of the object. Surfaces are looked up without being made,
// since one that does not exist has no links to cut.
void ModelObject::UnlinkSurfaces(int32_t face, ModelObject* other, int32_t otherFace, int relation)
{
    if (IsSpecial() || surfaces == nullptr)
        return;
    Surface* otherSurface
        = other != nullptr && otherFace >= 0 ? other->FindSurface(otherFace) : nullptr;
    if (face >= 0) {
        if (Surface* s = FindSurface(face))
            s->Unlink(other, otherSurface, relation);
        return;
    }
    for (int32_t i = 0; i < surfaces->GetCount(); i++)
        if (Surface* s = PtrAt<Surface>(surfaces, i))
            s->Unlink(other, otherSurface, relation);
}

// As in UnlinkSurfaces, a negative face takes in every surface. The objects list names those whose
// links are to stay.
void ModelObject::UnlinkSurfacesExcept(int32_t face, const DynArray* objects, int relation)
{
    if (IsSpecial() || surfaces == nullptr)
        return;
    for (int32_t i = 0; i < surfaces->GetCount(); i++) {
        if (face >= 0 && i != face)
            continue;
        if (Surface* s = PtrAt<Surface>(surfaces, i))
            s->UnlinkAllExcept(objects, relation);
    }
}

bool ModelObject::HasSurfaceLinks(const ModelObject* object, int relation) const
{
    for (int32_t i = 0; surfaces != nullptr && i < surfaces->GetCount(); i++)
        if (Surface* s = PtrAt<Surface>(surfaces, i))
            if (s->IsLinked(object, nullptr, relation))
                return true;
    return false;
}

// A group has no faces of its own to turn, so the request goes to its members.
void ModelObject::UpdateFacing()
{
    if (IsGroup()) {
        for (int32_t i = 0; i < CountMembers(); i++)
            if (ModelObject* m = GetMember(i))
                m->UpdateFacing();
        return;
    }
    for (int32_t i = 0; surfaces != nullptr && i < surfaces->GetCount(); i++) {
        if (Surface* s = PtrAt<Surface>(surfaces, i)) {
            s->UpdateFacing();
            s->UpdateMemberFacing();
        }
    }
}

// ---- Render nodes ----

void ModelObject::AddRenderNode(RenderNode* node)
{
    // A single node, the usual case, sits in renderNode and needs no list. A second node moves
    // both into renderNodes and clears renderNode, so at most one of the two is in use. Read nodes
    // through CountRenderNodes and GetRenderNode, which know both forms.
    if (node == nullptr)
        return;
    if (renderNode == nullptr && renderNodes == nullptr) {
        renderNode = node;
        return;
    }
    if (renderNodes == nullptr) {
        renderNodes = NewList(int32_t(sizeof(RenderNode*)), 4);
        if (renderNodes == nullptr)
            return;
        renderNodes->Append(&renderNode);
        renderNode = nullptr;
    }
    renderNodes->Append(&node);
}

void ModelObject::DestroyRenderNodes()
{
    for (int32_t i = 0; renderNodes != nullptr && i < renderNodes->GetCount(); i++)
        delete PtrAt<RenderNode>(renderNodes, i);
    DestroyObjectList(renderNodes);
    delete renderNode;
    renderNode = nullptr;
}

int32_t ModelObject::CountRenderNodes() const
{
    if (renderNodes != nullptr)
        return renderNodes->GetCount();
    return renderNode != nullptr ? 1 : 0;
}

RenderNode* ModelObject::GetRenderNode(int32_t index) const
{
    if (renderNodes != nullptr)
        return PtrAt<RenderNode>(renderNodes, index);
    return index == 0 ? renderNode : nullptr;
}

namespace {

// Runs `leaf` on the object, or on every object a group holds, however deep.
template <typename Leaf>
void ForEachUngrouped(ModelObject* object, const Leaf& leaf)
{
    if (object == nullptr)
        return;
    if (object->IsGroup()) {
        for (int32_t i = 0; i < object->CountMembers(); i++)
            ForEachUngrouped(object->GetMember(i), leaf);
        return;
    }
    leaf(object);
}

} // namespace

namespace {

// The contacts between the nodes of the world's spaces may differ from now on: every node's list
// is made again when it is next asked for.
void ContactsChanged(World* world)
{
    // Nothing is recomputed here. Raising the number is enough to make every list of contacts out
    // of date, so several changes in a row cost no more than one.
    if (world != nullptr)
        world->contactGeneration++;
}

} // namespace

// Links this object's nodes to the object, or to everything inside it when it is a group. A null
// object links nothing, so Rebuild can pass members unchecked.
void ModelObject::LinkRenderNodes(ModelObject* object)
{
    ForEachUngrouped(object, [this](ModelObject* o) {
        for (int32_t k = 0; k < CountRenderNodes(); k++)
            GetRenderNode(k)->LinkObject(o);
    });
    ContactsChanged(world);
}

void ModelObject::UnlinkRenderNodes(ModelObject* object)
{
    ForEachUngrouped(object, [this](ModelObject* o) {
        for (int32_t k = 0; k < CountRenderNodes(); k++)
            GetRenderNode(k)->UnlinkObject(o);
    });
    ContactsChanged(world);
}

// An object that moves or leaves drops its contacts; they are made again when they are next
// asked for, from the places the objects have then.
void ModelObject::DetachRenderNodes(ModelObject* object)
{
    ForEachUngrouped(object, [](ModelObject* o) {
        for (int32_t k = 0; k < o->CountRenderNodes(); k++)
            o->GetRenderNode(k)->DropContacts();
    });
    ContactsChanged(world);
}

// The object's turn to meet its neighbours. Which node of two offers its faces first in their
// contact (when their spheres are alike) is the one whose object met the other: the later one
// to take its turn, or, among the members of one group taking theirs together, the earlier in
// the group. So the contacts made when they are asked for are those the objects would have made
// meeting now, one by one, without each object that joins a crowded space paying for a meeting
// with every object it touches.
void ModelObject::IntersectMembers(ModelObject* object)
{
    if (object == nullptr || world == nullptr)
        return;
    // The turn fills the high half and the place in the group, counted down, the low half. A later
    // turn therefore gives a larger value, and within one turn the first member has the largest:
    // its low half is 0xFFFFFFFF, the next one's 0xFFFFFFFE.
    const uint64_t turn = ++world->meetings;
    uint32_t place = 0;
    ForEachUngrouped(object, [&](ModelObject* o) {
        o->meetOrder = turn << 32 | (0xFFFFFFFFu - place++);
    });
    ContactsChanged(world);
}

// Adds to out without clearing it first. The neighbours found are tested again against the exact
// bounds, and a group is entered only if its own bounds touch, which spares looking at its
// members. The object itself is left out.
void ModelObject::TouchingLeaves(const ModelObject* object, std::vector<ModelObject*>* out)
{
    if (object == nullptr)
        return;
    // Only touching neighbours meet; a group's bounds hold all of its members.
    std::vector<ModelObject*> near;
    NearMembers(this, object->worldBounds, false, &near);
    for (ModelObject* m : near) {
        if (!BoundsTouch(m->worldBounds, object->worldBounds))
            continue;
        if (m->IsGroup())
            m->TouchingLeaves(object, out);
        else if (m != object)
            out->push_back(m);
    }
}

void ModelObject::IntersectObjects(ModelObject* a, ModelObject* b)
{
    for (int32_t i = 0; i < a->CountRenderNodes(); i++)
        for (int32_t k = 0; k < b->CountRenderNodes(); k++)
            a->GetRenderNode(i)->Intersect(b->GetRenderNode(k));
}

// ---- Rebuild and update ----

void ModelObject::Rebuild()
{
    // The old nodes must leave the owner before RebuildShape deletes them, and the new ones are
    // linked once the shape is done. The owner is looked up once, as a rebuild does not change the
    // tree.
    if (world != nullptr)
        world->BumpChangeStamp();
    ModelObject* o = GetOwner();
    if (o != nullptr) {
        o->DetachRenderNodes(this);
        o->UnlinkRenderNodes(this);
    }
    RebuildShape();
    if (o != nullptr) {
        o->LinkRenderNodes(this);
        o->IntersectMembers(this);
    }
    // This object's own nodes are new as well, so its members have to be linked to them again. The
    // members themselves are not rebuilt.
    for (int32_t i = 0; i < CountMembers(); i++)
        LinkRenderNodes(GetMember(i));
    if (IsGroup())
        UpdateGroupBounds();
    // Its own bounds come first, because the group around it measures its members by them.
    if (parent != nullptr && parent->IsGroup())
        parent->UpdateGroupBounds();
}

void ModelObject::RebuildShape()
{
    // Slices are applied in list order, each cutting what the earlier ones left, and the cut face
    // gets the number SliceSurfaceIndex gives for it. Surfaces are fitted last, when the remaining
    // polygons and the world vertices are known.
    BuildGeometry();
    for (int32_t k = 0; k < CountRenderNodes(); k++) {
        RenderNode* node = GetRenderNode(k);
        for (int32_t i = 0; i < CountSlices(); i++)
            node->CutBySlice(*GetSlice(i), SliceSurfaceIndex(i));
        node->DropEmptyPolygons();
    }
    UpdateWorldGeometry();
    RefitSurfaces();
}

bool ModelObject::LightingLater() { return g_lightLater; }

bool ModelObject::OnHelper() { return g_onHelper; }

// The earlier flag value is put back instead of false, so that one such rebuild inside another
// does not end the outer one's setting.
void ModelObject::RebuildRead()
{
    const bool outer = g_lightLater;
    g_lightLater = true;
    Rebuild();
    g_lightLater = outer;
}

namespace {
bool ShowsImage(const TextureEntry* texture) { return texture != nullptr && texture->HasImage(); }
} // namespace

bool ModelObject::CanRebuildAlone() const
{
    // Rebuild of such an object is its shape alone: no owner to link into, no members, no
    // group bounds.
    if ((kind != kKindExtrusion && kind != kKindPolyhedron) || parent != nullptr
        || CountMembers() != 0 || world == nullptr)
        return false;
    // Pictures to map and features to fit call on services beyond the model; while a
    // document is read its textures have no pictures yet.
    if (ShowsImage(insideTexture) || ShowsImage(outsideTexture))
        return false;
    for (int32_t i = 0; surfaces != nullptr && i < surfaces->GetCount(); i++)
        if (const Surface* s = PtrAt<Surface>(surfaces, i))
            if (ShowsImage(s->GetTexture(0)) || ShowsImage(s->GetTexture(2)))
                return false;
    return !HasSurfaceFeatures();
}

// Looks at sides 0, 1 and 2, unlike the texture test before it, which asks for 0 and 2.
bool ModelObject::HasSurfaceFeatures() const
{
    for (int32_t i = 0; surfaces != nullptr && i < surfaces->GetCount(); i++)
        if (const Surface* s = PtrAt<Surface>(surfaces, i))
            for (int side = 0; side < 3; side++)
                if (s->CountFeatures(side) > 0)
                    return true;
    return false;
}

// Does the shape part of Rebuild and no more. The flags are per thread, so other threads are not
// affected. The change stamp belongs to the world all objects share, so it is left to
// FinishRebuildAlone, which has to be called afterwards.
void ModelObject::RebuildAlone()
{
    const bool outerLight = g_lightLater, outerHelper = g_onHelper;
    g_lightLater = g_onHelper = true;
    RebuildShape();
    g_lightLater = outerLight;
    g_onHelper = outerHelper;
}

// Gets the memory for both vertex lists ahead of the build by setting a count and taking it back
// to zero. The count is the same upper limit BuildGeometry tests: 4 points in style 5 with 3
// segments reserve 4 * 7 + 2 = 30, though 22 are used. Lists that already hold vertices are left
// alone.
void ModelObject::ReserveShapeVertices()
{
    int64_t count = 0;
    if (kind == kKindExtrusion && CountRings() >= 1)
        count = int64_t(OutlineCount()) * (CountRings() + 1) + 2;
    else if (kind == kKindPolyhedron && meshVertices != nullptr)
        count = meshVertices->GetCount();
    if (count <= 0 || count > 0xFFFF)
        return;
    for (DynArray* list : {localVertices, worldVertices})
        if (list != nullptr && list->GetCount() == 0 && list->SetCountForWrite(int32_t(count)) == 0)
            list->SetCount(0);
}

void ModelObject::FinishRebuildAlone()
{
    if (world != nullptr)
        world->BumpChangeStamp();
    Rebuilt();
}

// For a move without a change of shape: the nodes stay, so they drop their contacts but need no
// unlinking and relinking as in Rebuild.
void ModelObject::Update()
{
    if (world != nullptr)
        world->BumpChangeStamp();
    ModelObject* o = GetOwner();
    if (o != nullptr)
        o->DetachRenderNodes(this);
    UpdateWorldGeometry();
    RefitSurfaces();
    if (o != nullptr)
        o->IntersectMembers(this);
    // Members follow after this object's world transform is made, as theirs build on it. Group
    // bounds wait until all of them have moved.
    for (int32_t i = 0; i < CountMembers(); i++)
        if (ModelObject* m = GetMember(i))
            m->Update();
    if (IsGroup())
        UpdateGroupBounds();
    if (parent != nullptr && parent->IsGroup())
        parent->UpdateGroupBounds();
}

// Joins the world bounds of the direct members, so an inner group must be measured before the one
// around it. An empty group ends with its limits inside out, which overlap nothing in an ordinary
// comparison.
void ModelObject::UpdateGroupBounds()
{
    int16_t b[6] = {32767, 32767, 32767, -32768, -32768, -32768};
    for (int32_t i = 0; i < CountMembers(); i++) {
        const ModelObject* m = GetMember(i);
        if (m == nullptr)
            continue;
        for (int a = 0; a < 3; a++) {
            if (m->worldBounds[a] < b[a])
                b[a] = m->worldBounds[a];
            if (m->worldBounds[a + 3] > b[a + 3])
                b[a + 3] = m->worldBounds[a + 3];
        }
    }
    for (int a = 0; a < 6; a++)
        worldBounds[a] = b[a];
    MemberIndexBoundsChanged(this);
}

// ---- Object textures ----

TextureEntry* ModelObject::GetTexture(int side) const
{
    if (IsSpecial())
        return nullptr;
    return side != 0 ? outsideTexture : insideTexture;
}

// Keeps each texture's list of users in step with the two slots. Giving a side the texture it
// already has changes nothing. One texture on both sides is registered once for each side, and
// Destroy takes it off the same way.
void ModelObject::AssignTexture(TextureEntry* texture, int side)
{
    if (kind == kKindEmpty)
        return;
    auto assign = [this, texture](TextureEntry*& slot) {
        if (slot == texture)
            return;
        if (slot != nullptr)
            slot->RemoveObjectUser(this);
        if (texture != nullptr)
            texture->AddObjectUser(this);
        slot = texture;
    };
    if (side == 0 || side == 1)
        assign(insideTexture);
    if (side == 2 || side == 1)
        assign(outsideTexture);
}

void ModelObject::SetTexture(TextureEntry* texture, int side)
{
    if (kind == kKindEmpty)
        return;
    AssignTexture(texture, side);
    ReprojectObjectTextures();
}

void ModelObject::ReprojectObjectTextures(bool surfacesPlaced)
{
    // Works on the single node alone: an object whose nodes are in a list has renderNode null and
    // is left as it is.
    if (renderNode == nullptr || renderNode->CountPolygons() == 0)
        return;
    // Without a unit anywhere above, the model is in inches.
    const ModelUnit* u = GetUnit();
    const double unitScale = u != nullptr ? u->GetScale() : 0.0254;
    for (int32_t i = 0; i < renderNode->CountPolygons(); i++) {
        SurfaceRender* record = renderNode->GetPolygon(i);
        // A face textured on both sides is placed once: the second placing would repeat the
        // first exactly. So would its coordinates, where both sides wear one texture.
        bool placed = false;
        // Remembers the last texture and its coordinates, which this loop owns, so that the same
        // texture on the outside can copy them instead of calling the hook again.
        TextureEntry* mapped = nullptr;
        DynArray* mappedCoords = nullptr;
        for (int side : {0, 2}) {
            TextureEntry* texture = record->GetSideTexture(side);
            if (texture == nullptr || !texture->HasImage())
                continue;
            Surface* surface = GetSurface(record->face);
            if (surface != nullptr && !placed) {
                // A surface may have been placed on another record, or not at all if GetSurface
                // has just made it, so the flag alone is not enough.
                if (!surfacesPlaced || !surface->PlacedOn(record)) {
                    surface->PlaceOn(record, localVertices);
                } else {
                    // The surface stands where it was placed; its features are fitted again
                    // as a placing would, for links and places made since.
                    for (int featureSide = 0; featureSide < 3; featureSide++)
                        for (int32_t f = 0; f < surface->CountFeatures(featureSide); f++)
                            surface->GetFeature(featureSide, f)->Update();
                }
                placed = true;
            }
            // Without coordinates to make, the other side has nothing left to do.
            if (ComputeSurfaceTextureCoordsHook == nullptr) {
                if (placed)
                    break;
                continue;
            }
            if (texture == mapped) {
                if (DynArray* mapping = record->GetTextureMapping(side)) {
                    mapping->SetCount(0);
                    mappedCoords->CopyTo(mapping);
                }
                continue;
            }
            DynArray* coords = nullptr;
            // A texture with a mapping mode is laid on from the 3D points and the placement filled
            // in by the surface. Mode zero uses the face's flat outline, with two dimensions and
            // no placement.
            if (surface != nullptr && texture->mappingMode != 0) {
                DynArray* points = Surface::RecordPoints(record, localVertices);
                if (points == nullptr)
                    continue;
                TexturePlane placement;
                surface->FillPlacement(&placement, record);
                coords = ComputeSurfaceTextureCoordsHook(
                    points, 3, texture->imageRects, texture, unitScale, &placement);
                points->Destroy();
            } else if (surface != nullptr && surface->GetOutline() != nullptr) {
                // The face in its plane: the outline is the record's polygon through the
                // inverse of the surface frame.
                coords = ComputeSurfaceTextureCoordsHook(
                    surface->GetOutline(), 2, texture->imageRects, texture, unitScale, nullptr);
            }
            if (coords == nullptr)
                continue;
            // The mapping is emptied first, so that coordinates from an earlier texture do not
            // remain. If the hook gave none, this step is not reached and the mapping keeps what
            // it had.
            if (DynArray* mapping = record->GetTextureMapping(side)) {
                mapping->SetCount(0);
                coords->CopyTo(mapping);
            }
            // Reached with earlier coordinates when the two sides wear different textures; those
            // of the first side are finished with by then.
            if (mappedCoords != nullptr)
                mappedCoords->Destroy();
            mapped = texture;
            mappedCoords = coords;
        }
        if (mappedCoords != nullptr)
            mappedCoords->Destroy();
    }
}

// When writing, each side that has a texture gets a chunk with its index, and an empty chunk
// closes the set. A side without a texture writes nothing. The first error stops further chunks
// and is returned, so the closing chunk appears only after success.
int ModelObject::TransferTextures(ChunkStream* stream)
{
    if (stream == nullptr)
        return -1;
    const int32_t tagInside = MakeTag("TXID"), tagOutside = MakeTag("TXOD"),
                  tagEnd = MakeTag("TATR");
    if (stream->IsWriting() == 1) {
        int r = 0;
        for (auto [tag, texture] :
            {std::pair{tagInside, insideTexture}, std::pair{tagOutside, outsideTexture}}) {
            if (texture == nullptr || r != 0)
                continue;
            // Textures are stored by index, and without the hook there is no index to write.
            if (TextureIndexForEntryHook == nullptr)
                return -1;
            int32_t index = TextureIndexForEntryHook(texture);
            // A chunk that could not begin is not open: closing it would close the caller's.
            r = stream->BeginChunk(tag);
            if (r == 0) {
                r = stream->TransferValue(&index, kValueInt32);
                stream->EndChunk();
            }
        }
        if (r == 0 && (r = stream->BeginChunk(tagEnd)) == 0)
            stream->EndChunk();
        return r;
    }
    // Reading assigns the textures without mapping them, unlike SetTexture; the coordinates follow
    // with the next rebuild or update. Any tag but the inside one goes to the outside.
    return ReadTextureChunks(stream, MakeTag("PLTX"), [&](int32_t tag, TextureEntry* entry) {
        AssignTexture(entry, tag == tagInside ? 0 : 2);
        return true;
    });
}

// Compares world bounds along axis 1, 2 or 3. With this object from 0 to 10, another from 2 to 8
// gives 3 (it lies within), 5 to 15 gives 2 (partly over) and 10 to 12 gives 1 (apart). Merely
// touching counts as apart here, whereas BoundsTouch accepts it. The object itself also gives 1,
// and an axis out of range gives 2.
int ModelObject::CompareExtentOnAxis(const ModelObject* other, int axis) const
{
    if (other == this)
        return 1;
    if (axis < 1 || axis > 3)
        return 2;
    const int a = axis - 1;
    if (other->worldBounds[a] >= worldBounds[a + 3] || worldBounds[a] >= other->worldBounds[a + 3])
        return 1;
    if (other->worldBounds[a] >= worldBounds[a] && worldBounds[a + 3] >= other->worldBounds[a + 3])
        return 3;
    return 2;
}
