// The 3-D face set of one object: its polygons, bounds and the objects contained in its space.
// This holds what the model needs to build, cut and measure an object; drawing, visibility and
// the contact planes to neighbours come with the walk view's side of the node.
#pragma once

#include <cstdint>
#include <vector>

#include "model/SurfaceRender.h"

class DynArray;
class ModelObject;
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

    ModelObject* GetOwner() const { return owner_; }

    // A polygon of the owner's local vertices, clockwise seen from outside, as the given face;
    // its outward normal is taken from them.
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
    // maximum x, y, z; an empty node keeps 32767 and -32768.
    void ComputeBounds(int mode);
    const int16_t* GetBounds() const { return bounds_; }

    // The point (whole units, local coordinates) against the node's faces, as a convex space.
    int ClassifyPoint(int16_t x, int16_t y, int16_t z) const;

    // The objects whose space this node contains.
    void LinkObject(ModelObject* object);
    void UnlinkObject(ModelObject* object);
    bool ContainsObject(const ModelObject* object) const;
    int32_t CountContainedObjects() const { return int32_t(contained_.size()); }

    // The change stamp for which the node last worked out its visibility; 0, which no world
    // has, until it is drawn.
    uint16_t changeStamp = 0;

private:
    ModelObject* owner_;
    std::vector<SurfaceRender*> polygons_;
    std::vector<ModelObject*> contained_;
    int16_t bounds_[6] = {32767, 32767, 32767, -32768, -32768, -32768};
};
