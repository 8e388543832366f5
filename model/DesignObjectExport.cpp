// The walk by which a model exports itself: objects with their surfaces and the features and
// connected faces on them, members in the order the map writer has always seen them.
#include "model/DesignObject.h"
#include "model/Layer.h"
#include "model/RenderNode.h"
#include "model/SceneWalker.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "platform/DynArray.h"

namespace {

// Two 16-bit components share each word, the first in the low half: red 0x1111 and green 0x2222
// give 0x22221111, and opacity sits above blue.
ColorPair Pack(const ModelColor& c, uint16_t opacity)
{
    return {uint32_t(c.red) | uint32_t(c.green) << 16, uint32_t(c.blue) | uint32_t(opacity) << 16};
}

int32_t LayerNumber(const DesignObject* o)
{
    return o->GetLayer() != nullptr ? int32_t(int16_t(o->GetLayer()->number)) : -1;
}

// A face's vertex order as the walker takes it: 16-bit indices into its object's points.
DynArray* IndexArray(const IndexList& indices)
{
    DynArray* list = DynArray::Create(0, 2, 4);
    if (list == nullptr)
        return nullptr;
    for (uint16_t i : indices) {
        // An index above 32767 turns negative here but keeps its 16 bits.
        const int16_t index = int16_t(i);
        list->Append(&index);
    }
    return list;
}

// The face of a stack entry in world points.
DynArray* EntryPolygon(const Surface::Pair& e)
{
    SurfaceRender* r = e.surface != nullptr ? e.surface->GetRenderRecord() : nullptr;
    if (r == nullptr || e.object == nullptr || e.object->worldVertices == nullptr)
        return nullptr;
    DynArray* indices = IndexArray(r->indices);
    DynArray* points = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 4);
    if (indices != nullptr && points != nullptr)
        SceneWalker::GatherPoints(e.object->worldVertices, indices, points);
    if (indices != nullptr)
        indices->Destroy();
    // Without indices the points were never gathered, so the empty list is freed here. When only
    // the points failed, the null pointer is returned below. A list that is returned belongs to
    // the caller.
    if (indices == nullptr && points != nullptr) {
        points->Destroy();
        return nullptr;
    }
    return points;
}

// The walker is told the current feature before its polygon begins. The kind tells whose feature
// it is: 3 for the exported surface's own, 1 for those of a connected face.
void ExportFeatures(SceneWalker* walker, Surface* s, int kind)
{
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < s->CountFeatures(side); i++) {
            SurfaceFeature* f = s->GetFeature(side, i);
            if (f == nullptr)
                continue;
            walker->SetCurrentFeature(f);
            const ColorPair c = Pack(f->color, f->opacity);
            walker->AddPolygon(f->worldPoints, c.a, c.b, side, kind);
            walker->EndPolygon();
        }
}

// The connected faces of both stacks, the surface's own features, then the connected faces'
// features.
void ExportSurfaceFeatures(SceneWalker* walker, Surface* s)
{
    for (int stack = kStackOuter; stack <= kStackInner; stack++)
        for (const Surface::Pair& e : s->GetStack(stack)) {
            DynArray* points = EntryPolygon(e);
            if (points == nullptr)
                continue;
            const uint16_t opacity = e.surface->GetOpacity();
            // Opacity above 0xF000 counts as fully opaque and is sent as 0xFFFF with 1000; 0xF000
            // itself is sent unchanged with 1.
            const bool opaque = opacity > 0xF000;
            const ColorPair c = Pack(e.surface->GetColor(2), opaque ? 0xFFFF : opacity);
            walker->AddPolygon(points, c.a, c.b, opaque ? 1000 : 1, stack + 1);
            walker->EndPolygon();
            // The points are freed once the polygon has ended, so a walker that needs them later
            // must copy them.
            points->Destroy();
        }
    ExportFeatures(walker, s, 3);
    // Only the features of a connected face are sent, not the faces in its own stacks, so the walk
    // goes one level deep.
    for (int stack = kStackOuter; stack <= kStackInner; stack++)
        for (const Surface::Pair& e : s->GetStack(stack))
            if (e.surface != nullptr)
                ExportFeatures(walker, e.surface, 1);
}

} // namespace

int DesignObject::Export(SceneWalker* walker)
{
    if (walker == nullptr)
        return 0;
    const bool shape = kind == kKindExtrusion || kind == kKindPolyhedron;
    // An extrusion or polyhedron without a render node sends no surfaces of its own, but its
    // members are still walked below.
    if (shape && renderNode != nullptr) {
        walker->SetCurrentGroup(this);
        walker->BeginGroup(worldVertices, Pack(insideColor, opacity), Pack(outsideColor, opacity),
            LayerNumber(this));
        for (int32_t i = 0; i < renderNode->CountPolygons(); i++)
            ExportSurface(walker, renderNode->GetPolygon(i));
        walker->EndGroup();
    }
    // The answer is kept for the whole call, so that the begin and end of the entity group stay
    // paired around the members.
    const bool entities = IsGroup() && walker->WantsEntities() != 0;
    if (entities) {
        walker->SetCurrentGroup(this);
        walker->BeginEntityGroup(LayerNumber(this), 0, 0);
    }
    if (members != nullptr && members->GetCount() > 0) {
        // Sorting works on a copy of the pointers, which leaves the order of the member list
        // itself untouched. Context and mode are set before Sort runs.
        ObjectSortList sorted;
        sorted.Init(0, int32_t(sizeof(ModelObject*)), 4);
        sorted.context = walker;
        sorted.mode = 1;
        members->CopyTo(&sorted);
        sorted.Sort();
        for (int32_t i = 0; i < sorted.GetCount(); i++) {
            ModelObject* m = nullptr;
            sorted.GetItem(i, &m);
            if (auto* d = dynamic_cast<DesignObject*>(m))
                d->Export(walker);
            // The hook runs once for each member at every level, also for one that is no
            // DesignObject and exports nothing.
            if (ModelProgressHook != nullptr)
                ModelProgressHook(1, 1);
        }
    }
    if (entities) {
        // Members that exported themselves may have made themselves the current group, so this
        // object is set again before its entity group is closed.
        walker->SetCurrentGroup(this);
        walker->EndEntityGroup();
    }
    return 0;
}

int DesignObject::ExportSurface(SceneWalker* walker, SurfaceRender* record)
{
    walker->SetCurrentSurface(record);
    Surface* s = record->surface;
    // The object's own colours and opacity serve only a record without a surface; otherwise the
    // surface's values replace all three.
    ModelColor inside = insideColor, outside = outsideColor;
    uint16_t word = opacity;
    if (s != nullptr) {
        inside = s->GetColor(0);
        outside = s->GetColor(2);
        word = s->GetOpacity();
    }
    if (DynArray* indices = IndexArray(record->indices)) {
        // Each normal component goes into the high 16 bits of a Fixed. Widening to int32_t keeps
        // the sign, and the shift is done unsigned because the value may be negative: -2 becomes
        // 0xFFFE0000.
        walker->BeginSurface(indices, Pack(inside, word), Pack(outside, word),
            Fixed(uint32_t(int32_t(record->worldNormal[0])) << 16),
            Fixed(uint32_t(int32_t(record->worldNormal[1])) << 16),
            Fixed(uint32_t(int32_t(record->worldNormal[2])) << 16));
        indices->Destroy();
    }
    // Features and connected faces are sent before EndSurface, so the walker receives them while
    // this surface is still the current one.
    if (s != nullptr)
        ExportSurfaceFeatures(walker, s);
    walker->EndSurface();
    return 0;
}
