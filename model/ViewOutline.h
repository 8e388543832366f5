// What the model needs of the design views: a view's projection state and an object's projected
// outline in one view. The design views provide both (and make outlines through the editing services);
// the model decides which outline is used, with what, in which order and under which lock rules.
#pragma once

#include <cstdint>

#include "platform/Fixed.h"
#include "platform/Geometry.h"

class DynArray;
class Layer;
class RenderNode;

class ViewState {
public:
    virtual ~ViewState() = default;
    // 1 top, 2 bottom, 3 front, 4 back, 5 right, 6 left; 7 and 8 the surface editor's two sides.
    virtual int GetOrientation() const = 0;
    // Below 3 the view draws with patterns, else with colours.
    virtual int GetColorDepth() const { return 8; }
    virtual IntPoint GetOrigin() const { return {0, 0}; }
    virtual FixedPoint2 ProjectPoint(const FixedPoint3& p) const = 0;
    virtual Fixed MapDepth(const FixedPoint3& p, int mode) const = 0;
    virtual int MapOrientation(int type) const = 0;
    // A plane vector scaled by the zoom with y negated, as a view point.
    virtual IntPoint ScaleToView(Fixed x, Fixed y) const = 0;
    // The world axis perpendicular to the view: 3 top and bottom and both surface views, 2 front
    // and back, 1 left and right, 0 otherwise.
    int GetDepthAxis() const;
    // 0 in the outside surface view (and any other), 2 in the inside one.
    int GetSurfaceSide() const { return GetOrientation() == 8 ? 2 : 0; }
    // Whether an outline's bounds reach into what the view shows. Here the bounds are taken in
    // the units of `rect`; a view that keeps outline bounds otherwise answers in its own.
    virtual int RectVisible(const IntRect& r) const;

    // The slot of this view in an object's outline list.
    int32_t number = 0;
    // The visible part of the view in absolute pixels, y down.
    IntRect rect = {0, 0, 0, 0};
    // The pane in pixels grown by 5 on every side: what drawing clips to.
    IntRect hitRect = {-32000, -32000, 32000, 32000};
    int32_t lineWidth = 1;
};

// A mode of Outline::HitTestEdge: the edges of the faces the view sees edge-on (an extrusion's
// sides seen along its axis), which are what the outline's lines show.
constexpr int kOutlineEdgeOnFaces = 16;

// What an object hands its outline to draw it.
struct OutlineDrawing {
    const DynArray* worldVertices = nullptr;
    Layer* layer = nullptr;
    const DynArray* renderNodes = nullptr;
    RenderNode* renderNode = nullptr;
    FixedPoint3 translation = {0, 0, 0};
    FixedPoint3 rotation = {0, 0, 0};
    int16_t boundsMin[3] = {0, 0, 0};
    int16_t boundsMax[3] = {0, 0, 0};
    uint16_t extrusionType = 0;
    ViewState* view = nullptr;
    uint16_t color[3] = {0, 0, 0};
    uint16_t layerFlags = 0;
    int unlocked = 0;
};

class Outline {
public:
    virtual ~Outline() = default;
    // Kinds: 1 free polygon, 2 box-like, 4 whole object.
    int16_t kind = 1;
    // What the view culls the outline by, as its view's RectVisible reads it.
    IntRect bounds = {0, 0, 0, 0};
    int dirty = 1;
    ViewState* view = nullptr;

    virtual void SetDirty(int flag) { dirty = flag; }
    virtual void Build(const DynArray* points, int projected, int axis, int32_t outlineCount,
        int sweepStyle, int segmentCount, Fixed bottom, Fixed top)
        = 0;
    virtual void SetBounds(const int16_t minimum[3], const int16_t maximum[3]) = 0;
    // The bounds in absolute view pixels (y down), as a rubber band meets them.
    virtual IntRect PixelBounds() const { return bounds; }
    virtual void Project(const OutlineDrawing& d) = 0;
    virtual void Draw(const OutlineDrawing& d) = 0;
    virtual int DrawHandles(const OutlineDrawing& d, int handleIndex, int objectFlags) = 0;
    virtual void FillVertexMarks(int arg) {}
    virtual void FrameVertexMarks(int arg) {}
    // The edge within the tolerance of the point, or -1.
    virtual int HitTestEdge(
        const DynArray* nodes, RenderNode* node, IntPoint point, int tolerance, int mode)
        = 0;
    // 0 none, 1 a vertex, 2 a handle or box edge, 4 an edge, 8 inside; may move the point.
    virtual int HitTestHandle(IntPoint* point, int16_t* handleIndex, int toolKind) = 0;
    // The grabbed vertex of the object's point list at the handle index, in view units.
    virtual IntPoint VertexPoint(int32_t index) const = 0;
    virtual int32_t CountPoints() const = 0;

    // Drag feedback into the current port.
    virtual void DrawRotated(Fixed angle, int32_t cx, int32_t cy) {}
    virtual void DrawMovedVertex(int32_t x, int32_t y, int32_t index, int resize) {}
    virtual int DrawMovedEdge(int32_t x0, int32_t y0, int flags, int32_t index) { return 1; }
    virtual void DrawArcHandle(int32_t x0, int32_t y0, Fixed depth, int32_t index) {}
    virtual void DrawArcHandle2(int32_t x0, int32_t y0, Fixed depth, int32_t index) {}
    virtual void DrawCircleFeedback(
        int32_t x0, int32_t y0, int32_t value, int32_t points, int32_t index)
    {}
    virtual int DrawReshaped(
        int32_t dx, int32_t dy, int32_t value, int32_t index, int sweepStyle, int flags)
    {
        return 1;
    }
    virtual void DrawRadiusFeedback(int32_t x0, int32_t y0, int32_t points, int32_t index) {}
    virtual void DrawOffset(int32_t dx, int32_t dy) {}
    virtual void DrawScaled(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {}
};

