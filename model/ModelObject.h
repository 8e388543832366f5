// A node of the level model: the model root, a group, an extruded outline or a polyhedron, with
// its local geometry, placements, side colours and textures, per-face surfaces, render nodes,
// name, data, lights, length unit and attributes.
#pragma once

#include <cstdint>
#include <vector>

#include "model/SlabPool.h"
#include "platform/DynArray.h"
#include "platform/Fixed.h"
#include "platform/Persistent.h"
#include "platform/Transform.h"

class AttributeList;
class DynArray;
class LightList;
class MemberIndex;
class ModelUnit;
class RenderNode;
class SlicePlane;
class Surface;
class SurfaceRender;
class TextureEntry;
class Transform;
class World;
struct IntRect;
struct TexturePlane;

enum : uint16_t {
    kKindExtrusion = 0x100,
    kKindGroup = 0x200,
    kKindPolyhedron = 0x300,
    kKindEmpty = 0xFF01,
    kKindRoot = 0xFF02,
};

// Three 16-bit channels.
struct ModelColor {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};
inline bool operator==(const ModelColor& a, const ModelColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Handed from the vertex builders of an extruded outline to its face builder.
struct ExtrusionShape {
    int32_t ringPoints = 0;
    int32_t bands = 0;
    uint8_t firstCap = 0;
    uint8_t lastCap = 0;
};

class ModelObject : public Persistent {
public:
    ModelObject() = default;
    ~ModelObject() override = default;
    // An object owns its lists in place: a copy would share their blocks.
    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;
    SLABPOOL_ALLOCATION

    // Virtual operations after Transfer.
    virtual void Init(World* world);
    virtual void Destroy();
    virtual void Rebuild();
    virtual void Update();
    // Rebuild for an object being read: its polygons are lit when first drawn, as every member
    // of a read list is, instead of by lights it has not joined yet.
    void RebuildRead();
    // RebuildRead in two halves for a member read on its own, outside any list: the shape,
    // which touches nothing beyond the object and may be made on another thread, and then on
    // the reading thread what the world and its views learn of it. CanRebuildAlone tells
    // whether the first half is so for this object.
    bool CanRebuildAlone() const;
    // Whether a surface of the object bears a feature.
    bool HasSurfaceFeatures() const;
    void RebuildAlone();
    // Gives the vertex lists room for the shape beforehand, on the reading thread: grown on a
    // helper, they would wait on the reader's heap.
    void ReserveShapeVertices();
    void FinishRebuildAlone();
    // Called after the object's shape is made again, for what is kept beside it.
    virtual void Rebuilt() {}
    virtual SlicePlane* NewSlice();
    virtual Surface* NewSurface();
    // A chunk of the body that the object's own reader does not take; passed over, and named
    // as left out, unless a kind of object takes it.
    virtual int ReadUnknownChunk(ChunkStream* stream, int32_t tag);
    virtual int BeforeSave(ChunkStream*) { return 0; }
    virtual int AfterSave(ChunkStream*) { return 0; }

    // Stored form: the bodies of 'PRSM' (Transfer), 'PGRP' and 'ROOT' at the stream's current
    // chunk, by the stream's direction. The caller opens and closes the chunk.
    int Transfer(ChunkStream* stream) override;
    int TransferGroup(ChunkStream* stream);
    int TransferRoot(ChunkStream* stream);
    int TransferMembers(ChunkStream* stream);
    int ReadMember(ChunkStream* stream, DynArray** dropped, bool isGroup);
    int TransferConnections(ChunkStream* stream, const DynArray* dropped);

    // Kind changes; each rebuilds. The polyhedron takes both lists; the extrusion copies the
    // outline (FixedPoint2 elements).
    void MakeRoot();
    void MakeGroup();
    void MakePolyhedron(DynArray* vertices, DynArray* faces);
    void MakeExtrusion(int axis, int style, const DynArray* outlinePoints, Fixed bottom, Fixed top);

    // The tree.
    void AddChild(ModelObject* child);
    void RemoveChild(ModelObject* child);
    void AddMembers(const DynArray* list);
    void RemoveMembers(const DynArray* list);
    ModelObject* GetOwner() const;
    ModelObject* GetTopGroup();
    bool IsGroup() const { return kind == kKindGroup; }
    bool IsSpecial() const { return kind >= 0xFF00; }
    int32_t CountMembers() const;
    ModelObject* GetMember(int32_t index) const;
    int32_t CountObjects(int withGroups) const;
    RenderNode* FindSpaceAt(const int16_t point[3], DynArray* list);
    int ClassifyPoint(const int16_t point[3]) const;
    // 1 apart along the axis (1 x, 2 y, 3 z of the world bounds; touching is apart) or the same
    // object, 3 when this extent holds the other's, 2 otherwise.
    int CompareExtentOnAxis(const ModelObject* other, int axis) const;

    // Length units. A member keeps no unit of its own: it is in its nearest ancestor's.
    ModelUnit* GetUnit() const;
    void ClearUnit();
    void RescaleToUnit(const ModelUnit* newUnit);
    // Scaling of the subtree about the model origin.
    void ScaleBy(Fixed factor);

    // Colours, opacity, shading, visibility.
    void SetColor(const ModelColor& color, uint16_t opacityWord, int side);
    ModelColor GetColor(int side) const;
    uint16_t GetOpacity() const;
    void SetShading(uint8_t value, int side);
    uint8_t GetShading(int side) const;
    void PropagateColor();
    // What PropagateColor does, with each render node's lighting left until the node is next
    // drawn: the members of a list being read take it.
    void PropagateColorLater();
    // Lights every polygon of the subtree again (after its lights changed).
    void RelightTree();
    void SetHidden(int16_t value);

    // Placement: nothing for the special kinds.
    void Translate(Fixed dx, Fixed dy, Fixed dz);
    void SetTranslation(Fixed x, Fixed y, Fixed z);
    void RotateAbout(Fixed ax, Fixed ay, Fixed az, Fixed cx, Fixed cy, Fixed cz);
    void SetRotation(Fixed ax, Fixed ay, Fixed az);
    void ScaleAbout(Fixed sx, Fixed sy, Fixed sz, Fixed cx, Fixed cy, Fixed cz);
    void SetScale(Fixed sx, Fixed sy, Fixed sz);
    bool IsScaled() const;
    bool IsRotated() const;

    // Lights.
    void SetLights(LightList* list);
    LightList* FindLights() const;
    LightList* GetOrCreateLights();

    // Name, data, anchor and attributes.
    void SetName(const void* bytes, int32_t length);
    void SetData(const void* bytes, int32_t length);
    DynArray* GetName() const { return name; }
    DynArray* GetData() const { return data; }
    AttributeList* GetAttributes() const { return attributes; }
    bool HasAttributes() const;
    void SetAnchorUrl(const char* text);
    bool HasAnchor() const;
    DynArray* GetAnchor();

    // Surfaces and links.
    Surface* FindSurface(int32_t face) const;
    Surface* GetSurface(int32_t face);
    SurfaceRender* GetSurfacePolygon(int32_t face) const;
    void ConnectSurfaces(int32_t face, ModelObject* other, int32_t otherFace);
    void UnlinkSurfaces(int32_t face, ModelObject* other, int32_t otherFace, int relation);
    void UnlinkSurfacesExcept(int32_t face, const DynArray* objects, int relation);
    bool HasSurfaceLinks(const ModelObject* object, int relation) const;
    void UpdateFacing();
    void EnsureSurfaceSlots(int32_t count);

    // Render nodes.
    void AddRenderNode(RenderNode* node);
    void DestroyRenderNodes();
    int32_t CountRenderNodes() const;
    RenderNode* GetRenderNode(int32_t index) const;
    void LinkRenderNodes(ModelObject* object);
    void UnlinkRenderNodes(ModelObject* object);
    void DetachRenderNodes(ModelObject* object);
    // The object takes its turn to meet the members of this space (its render nodes' contacts
    // are made when they are next asked for).
    void IntersectMembers(ModelObject* object);
    // The objects that are no groups among this space's members, however deep in groups, whose
    // bounds touch those of `object` (itself left out), in member order.
    void TouchingLeaves(const ModelObject* object, std::vector<ModelObject*>* out);
    // Every render node of a meets every render node of b (RenderNode::Intersect): a is the one
    // that met the other.
    void IntersectObjects(ModelObject* a, ModelObject* b);
    // Reading a member list: a member added this way is lit when it is first drawn; members
    // meet their siblings as they are added.
    void AddChildDeferred(ModelObject* child);
    // Members read on while helpers built the ones before them join the list, in order.
    void JoinWaitingMembers();

    // Extrusion and shape queries.
    uint16_t GetExtrusionType() const { return extrusionType; }
    void SetExtrusionType(uint16_t value) { extrusionType = value; }
    int GetExtrusionAxis() const { return extrusionAxis; }
    bool IsExtrusionType3() const;
    bool IsPrismStyle() const;
    bool IsSweepStyle2or3() const;
    bool IsSweepStyle4or5() const;
    bool HasStyle4or5() const { return IsSweepStyle4or5(); }
    int SweepEndCount() const;
    bool HasExtrusionOffsets() const;
    bool IsValid() const;

    // Geometry: counts and face numbers.
    int32_t CountSurfaces() const;
    int32_t CountBaseSurfaces() const;
    int32_t CountSliceSurfaces() const;
    int32_t CountEndCaps() const;
    int32_t CountSideSurfaces() const;
    int32_t CountRings() const;
    int32_t EndCapSurfaceIndex(int end) const;
    int32_t SideSurfaceIndex(int32_t point, int32_t ring) const;
    int32_t SliceSurfaceIndex(int32_t k) const;
    FixedPoint3 MapToExtrusionAxis(Fixed u, Fixed v, Fixed h) const;
    FixedPoint2 MapFromExtrusionAxis(const FixedPoint3& p) const;
    FixedPoint3 SurfaceNormal(int32_t face) const;

    // Geometry: building.
    void BuildGeometry();
    void BuildPrismVertices(ExtrusionShape* shape);
    void BuildSweepVertices(ExtrusionShape* shape);
    void BuildRingVertices(int32_t first, Fixed offsetX, Fixed offsetY, Fixed height, Fixed scale);
    void BuildExtrusionNode(const ExtrusionShape& shape);
    void UpdateWorldGeometry();
    void RefitSurfaces();
    void RecomputeBounds();
    void UpdateGroupBounds();

    // Extrusion edits that keep every surface on its face.
    void SetSweepStyle(int style, int segments);
    void UpdateSweepEnds(int segments);
    void OffsetHeights(Fixed db, Fixed dt);
    void OffsetEnds(Fixed dbx, Fixed dby, Fixed dtx, Fixed dty);
    void FlipExtrusion();
    void InsertOutlinePoint(int32_t index, const FixedPoint2& point);
    void DeleteOutlinePoint(int32_t index);
    void AppendOutlinePoints(int32_t count);
    void TrimOutlinePoints(int32_t count);
    void MoveOutlinePoint(int32_t index, Fixed dx, Fixed dy);
    void MoveOutlineEdge(int32_t index, Fixed dx, Fixed dy);

    // Slices.
    void EnsureSliceList();
    void ApplySlice(SlicePlane* slice);
    void RemoveSlice(SlicePlane* slice);
    int32_t CountSlices() const;
    SlicePlane* GetSlice(int32_t index) const;

    // Object textures.
    TextureEntry* GetTexture(int side) const;
    void AssignTexture(TextureEntry* texture, int side);
    void SetTexture(TextureEntry* texture, int side);
    // With surfacesPlaced, the caller vouches that the geometry is unchanged since the surfaces
    // were last placed: a surface already placed on its polygon is not placed again.
    void ReprojectObjectTextures(bool surfacesPlaced = false);
    int TransferTextures(ChunkStream* stream);

    // The record, in the order of its fields.
    uint16_t kind = 0;
    World* world = nullptr;
    // When the object last took its turn to meet its neighbours (IntersectMembers): a later
    // turn is a larger number.
    uint64_t meetOrder = 0;
    ModelObject* parent = nullptr;
    DynArray* members = nullptr;
    LightList* lights = nullptr;
    ModelUnit* unit = nullptr;
    DynArray* name = nullptr;
    DynArray* data = nullptr;
    int16_t hidden = 0;
    uint16_t extrusionType = 0;
    uint8_t extrusionAxis = 0;
    uint8_t sweepStyle = 0;
    int16_t segmentCount = 0;
    Fixed bottomHeight = 0;
    Fixed topHeight = 0;
    Fixed endOffsets[4] = {0, 0, 0, 0};
    DynArray* outline = nullptr;
    DynArray* meshVertices = nullptr;
    DynArray* meshFaces = nullptr;
    DynArray* slices = nullptr;
    ModelColor insideColor;
    ModelColor outsideColor;
    uint16_t opacity = 0;
    DynArray* surfaces = nullptr;
    uint8_t insideShading = 0;
    uint8_t outsideShading = 0;
    TextureEntry* insideTexture = nullptr;
    TextureEntry* outsideTexture = nullptr;
    DynArray* cameraVertices = nullptr;
    Transform* localTransform = nullptr;
    Transform* worldTransform = nullptr;
    int16_t localBounds[6] = {0, 0, 0, 0, 0, 0};
    int16_t worldBounds[6] = {0, 0, 0, 0, 0, 0};
    DynArray* localVertices = nullptr;
    DynArray* worldVertices = nullptr;
    DynArray* renderNodes = nullptr;
    RenderNode* renderNode = nullptr;
    DynArray* screenVertices = nullptr;
    AttributeList* attributes = nullptr;
    DynArray* anchorCache = nullptr;
    // Not stored: the members by their bounds, made when a search of a large space needs it.
    MemberIndex* memberIndex = nullptr;

protected:
    enum class Body {
        Object,
        Group,
        Root
    };
    int TransferBody(ChunkStream* stream, Body body);
    int WriteBody(ChunkStream* stream, Body body);
    int ReadBody(ChunkStream* stream, Body body);
    int ReadChunk(ChunkStream* stream, Body body, int32_t tag, DynArray** dropped);
    bool AcceptChunk(int32_t tag, uint16_t* seen);
    int TransferColors(ChunkStream* stream);
    int TransferOutline(ChunkStream* stream);
    int TransferMesh(ChunkStream* stream);
    int TransferSlices(ChunkStream* stream);
    int WriteSurfaces(ChunkStream* stream);
    int ReadSurface(ChunkStream* stream);
    int32_t OutlineCount() const;
    FixedPoint2 OutlinePoint(int32_t i) const;
    void InsertSurfaceSlots(int32_t at, int32_t count);
    void RemoveSurfaceSlots(int32_t at, int32_t count);
    void SetPrismEnds(int on);
    void SetBothEndsSwept(int on);
    void SetSegments(int segments);
    void MapCentreToParent(FixedPoint3& centre) const;

private:
    // A change of the local placement, then the object brought up to date; the special objects
    // keep theirs.
    // child made a member: placed and scaled in this object's space, its render nodes and
    // intersections joined to its owner's (later, when defer, for a list being read).
    void Adopt(ModelObject* child, const ModelUnit* u, bool defer);
    // child out of the members and back in world space; its surface links to the objects in keep
    // stay.
    void Release(ModelObject* child, const DynArray* keep, const ModelUnit* u);
    template <class Change>
    void ChangeLocal(Change change);
    // ChangeLocal about a centre given in the parent's space, mapped into the object's own.
    template <class Change>
    void ChangeAbout(Fixed cx, Fixed cy, Fixed cz, Change change);
    // Whether the rebuild under way is RebuildRead's.
    static bool LightingLater();
    // Whether this thread is a helper building a shape.
    static bool OnHelper();
    // The shape, its world copy and its surfaces' places, from the object's own records.
    void RebuildShape();

    // Every object has both placements: they live in the object itself (localTransform and
    // worldTransform point here), so that reading thousands of objects does not take two heap
    // blocks for each.
    Transform ownLocal_;
    Transform ownWorld_;
    // Every object has an outline and two vertex lists: their lists live in the object too (the
    // elements stay on the heap), and the pointers above name them.
    DynArray ownOutline_;
    DynArray ownLocalVertices_;
    DynArray ownWorldVertices_;
};

// Texture-coordinate service of the walk view: a new list of texture coordinates (8 bytes each)
// for the points (FixedPoint2 in the face's plane when `dimensions` is 2 and there is no
// placement; FixedPoint3 in object space with the placement otherwise), mapped into the
// texture's two image rectangles; or null. While it is null no coordinates are made.
extern DynArray* (*ComputeSurfaceTextureCoordsHook)(const DynArray* points, int dimensions,
    const IntRect rects[2], TextureEntry* texture, double unitScale,
    const TexturePlane* placement);

// The progress window while a model is read (mode 0: the position is the stream position) or
// written (mode 1: one more object); mode 2 steps it again without moving the bar. Answers
// non-zero when the user cancels; null shows none.
extern int (*ModelProgressHook)(int32_t position, int mode);
// Whether reading puts the meetings of a member list's objects off until the list is whole
// (false: each member meets its siblings as it is added; for comparisons).
extern bool DeferMemberMeetings;

// Reads one 'PRSM' or 'PGRP' chunk (header included) into a new object of the world: 0 and the
// object, or an error and no object at all. Damaged input is refused whole.
int ReadObjectChunk(ChunkStream* stream, World* world, ModelObject** result);
// Writes the object as a 'PRSM' or 'PGRP' chunk.
int WriteObjectChunk(ChunkStream* stream, ModelObject* object);
// Reads a 'ROOT' body into a new root and, when it reads whole, puts it in place of the world's
// root; on failure the world keeps its model as it was.
int ReadRootBody(ChunkStream* stream, World* world);
