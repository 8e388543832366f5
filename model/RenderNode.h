// The 3-D face set of one object: its polygons, bounds, centre and bounding sphere, the objects
// contained in its space and the contact planes to the neighbouring nodes of the same space.
// Drawing and visibility come with the walk view's side of the node.
#pragma once

#include <cstdint>
#include <vector>

#include "model/SurfaceRender.h"
#include "platform/Geometry.h"

class DynArray;
class ModelObject;
class Polygon2D;
class RenderContext;
class SlicePlane;
class Surface;

enum : int {
    kBoundsLocal = 0,
    kBoundsWorld = 1,
};

// Answers of RenderNode::ClassifyPoint.
enum : int {
    kPointInside = 1,
    kPointNearFace = 2,
    kPointOutside = 3,
};

class RenderNode {
public:
    explicit RenderNode(ModelObject* owner) : owner_(owner) {}
    virtual ~RenderNode();
    RenderNode(const RenderNode&) = delete;
    RenderNode& operator=(const RenderNode&) = delete;
    SLABPOOL_ALLOCATION

    ModelObject* GetOwner() const { return owner_; }

    // Room for count polygons more, so that adding them moves no list.
    void ReservePolygons(int32_t count) { polygons_.reserve(polygons_.size() + size_t(count)); }
    // A polygon of the owner's local vertices, clockwise seen from outside, as the given face;
    // its outward normal is the object's own for the face, else that of three of its corners.
    // Null, and nothing added, when neither gives a direction.
    SurfaceRender* AddPolygon(
        const uint16_t* indices, int32_t count, int32_t face, Surface* surface);
    int32_t CountPolygons() const { return int32_t(polygons_.size()); }
    SurfaceRender* GetPolygon(int32_t index) const;
    SurfaceRender* FindSurfaceRender(int32_t face) const;

    // Cuts every polygon by the plane (the negative side goes; new corners are added to the
    // owner's local vertices) and closes the cut with a polygon numbered capFace.
    void CutBySlice(const SlicePlane& plane, int32_t capFace);
    // Drops polygons left with fewer than three corners.
    void DropEmptyPolygons();

    // Whole-unit bounds of the local or world vertices the polygons use: minimum x, y, z then
    // maximum x, y, z; an empty node keeps 32767 and -32768. The local mode also sets the local
    // centre; the world mode the centre and the bounding-sphere radius (0 for an empty node).
    void ComputeBounds(int mode);
    const int16_t* GetBounds() const { return bounds_; }
    const int16_t* GetCentre() const { return centre_; }
    const int16_t* GetLocalCentre() const { return localCentre_; }
    int16_t GetRadius() const { return radius_; }

    // Contact planes between nodes of one space: the point and the normal (length 256) point
    // from this node towards the other.
    struct Contact {
        RenderNode* other;
        int16_t point[3];
        int16_t normal[3];
    };
    // Records a contact with a node whose sphere meets this one's (both ways).
    void Intersect(RenderNode* other);
    void AddContact(RenderNode* other, const int16_t point[3], const int16_t normal[3]);
    void RemoveContact(const RenderNode* other);
    // Drops every contact, on both sides.
    void DropContacts();
    // A node's contacts are made when they are first asked for after its world's objects
    // changed (every object touching a crowd of others would otherwise pay for contacts with
    // all of them as it is read): with each node of the touching objects of its space, whose
    // owner met this one's or was met by it as ModelObject::IntersectMembers decided. The
    // queries below bring the list up to date first; a node of no world keeps what was added.
    void EnsureContacts() const;
    int32_t CountContacts() const
    {
        EnsureContacts();
        return int32_t(contacts_.size());
    }
    const Contact* FindContact(const RenderNode* other) const;
    // How many contacts are held now (made, not asked for).
    int32_t CountHeldContacts() const { return int32_t(contacts_.size()); }

    // The point (whole units, local coordinates) against the node's faces, as a convex space.
    int ClassifyPoint(int16_t x, int16_t y, int16_t z) const;
    // The point against one face's plane alone, with the tolerance ClassifyPoint gives that
    // face: kPointInside behind it, kPointNearFace on it, kPointOutside in front of it. A face
    // without vertices holds every point behind it.
    int FaceSide(const SurfaceRender* face, int16_t x, int16_t y, int16_t z) const;

    // The objects whose space this node contains.
    void LinkObject(ModelObject* object);
    void UnlinkObject(ModelObject* object);
    bool ContainsObject(const ModelObject* object) const;
    int32_t CountContainedObjects() const { return int32_t(contained_.size()); }

    ModelObject* GetContainedObject(int32_t index) const;

    // Every polygon's world normal and lighting after the world placement or a colour changed;
    // with lightLater the lighting waits for LightIfStale.
    void UpdateNormals(bool lightLater = false);
    void RelightAll();
    // Set while the node's polygons wait for RelightAll: an object read from a file is lit
    // when it is first drawn, not once per level of the tree it is added to. Whatever draws
    // the node (or asks whether it shows) lights it first.
    bool lightingStale = false;
    void LightIfStale()
    {
        if (lightingStale)
            RelightAll();
    }

    // Drawing in the 3-D view. Draw draws the node's own inside faces and, back to front, the
    // nodes it contains, up to the stop node; through is the opening this node is seen through.
    void Draw(RenderContext* view, Polygon2D* clip, RenderNode* stop, SurfaceRender* through,
        uint32_t fogA, uint32_t fogB);
    int IsVisible(RenderContext* view);
    // Own pass 1 draws the faces seen from inside (side 0), pass 0 those seen from outside.
    void DrawPolygons(
        RenderContext* view, Polygon2D* clip, int ownPass, uint32_t fogA, uint32_t fogB);
    // Positive when p is to be drawn after q: the node whose projection begins deeper goes first.
    static int CompareDepth(const RenderNode* p, const RenderNode* q);
    // 1 when the contact's other node lies behind the contact plane as seen from the eye.
    static int IsInFront(const Contact& contact, const RenderContext* view);
    // The drawing order of the last rebuild.
    const std::vector<RenderNode*>& GetSorted() const { return sorted_; }
    const std::vector<Contact>& GetContacts() const
    {
        EnsureContacts();
        return contacts_;
    }

    // The change stamp for which the node last worked out its visibility; 0, which no world
    // has, until it is drawn.
    uint16_t changeStamp = 0;
    uint16_t orderStamp = 0;
    uint16_t throughStamp = 0;
    int32_t viewMin[4] = {0, 0, 0, 0};
    int32_t viewMax[4] = {0, 0, 0, 0};
    int16_t outcode = 0;
    int8_t frustumCode = 0;
    uint8_t visible = 0;
    int16_t sortIndex = 0;
    int16_t sortMark = -1;
    int32_t drawnCount = 0;
    int32_t ownDrawDepth = 0;
    // 1 while the owner's world placement mirrors (an odd number of negative scale factors);
    // the faces' corner lists were turned round when it became so.
    uint8_t mirrored = 0;
    // Device points (x right, y down) of the owner's vertices this frame, with the clipper's own.
    std::vector<IntPoint> screenPoints;

private:
    friend void SortRenderNodes(std::vector<RenderNode*>& list, const RenderContext* view);
    std::vector<RenderNode*> sorted_;
    ModelObject* owner_;
    std::vector<SurfaceRender*> polygons_;
    std::vector<ModelObject*> contained_;
    // Once a node contains many objects, a table of them (open addressing, a power of two in
    // size, null for free and kGone for taken out) answers ContainsObject without a walk of the
    // list: reading a level of thousands of objects links each into its space once.
    std::vector<const ModelObject*> containedTable_;
    size_t containedGone_ = 0;
    void RebuildContainedTable();
    bool FindContained(const ModelObject* object, size_t* slot) const;
    // Made when asked for (EnsureContacts), hence kept apart from what the node shows.
    mutable std::vector<Contact> contacts_;
    // The world's contact generation the list was made for; 0 before the first.
    mutable uint32_t contactGeneration_ = 0;
    bool ContactsCurrent() const;
    int16_t bounds_[6] = {32767, 32767, 32767, -32768, -32768, -32768};
    int16_t centre_[3] = {0, 0, 0};
    int16_t localCentre_[3] = {0, 0, 0};
    int16_t radius_ = 0;
};

// Repairs a depth-sorted drawing order with the nodes' contact planes: a node that must be seen
// behind an earlier one it overlaps on the screen is pulled in front of it.
void SortRenderNodes(std::vector<RenderNode*>& list, const RenderContext* view);

struct PickRecord;
// Whether a picked polygon is see-through (an opening, or a surface below opacity 4096), so
// picking passes it by; the walk view installs it as the platform's PickIsTransparentHook.
int PickIsSeeThrough(const PickRecord& record);
