// What one design object looks like in one design view: its vertices projected into the view's
// pixels, the order in which they form its silhouette there, and the bounds used to cull and
// hit-test it. It draws the object's faces, its handles and vertex marks, answers which handle,
// edge or face lies under the pointer, and draws the XOR feedback of reshaping drags.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ViewOutline.h"
#include "platform/InputFlags.h"

class DesignViewState;
class SurfaceRender;

class DesignOutline final : public Outline {
public:
    explicit DesignOutline(ViewState* v);

    void Build(const DynArray* vertices, int projected, int axis, int32_t vertexCount, int style,
        int rings, Fixed first, Fixed last) override;
    void SetBounds(const int16_t a[3], const int16_t b[3]) override;
    void Project(const OutlineDrawing& d) override;
    void Draw(const OutlineDrawing& d) override;
    int DrawHandles(const OutlineDrawing& d, int handleIndex, int objectFlags) override;
    void FillVertexMarks(int arg) override;
    void FrameVertexMarks(int arg) override;
    int HitTestEdge(
        const DynArray* nodes, RenderNode* node, IntPoint point, int tolerance, int mode) override;
    int HitTestHandle(IntPoint* point, int16_t* handleIndex, int toolKind) override;
    IntPoint VertexPoint(int32_t index) const override;
    int32_t CountPoints() const override { return int32_t(order.size()); }

    // The face of the object under the point: the polygon's place in its node, or -1. Mode bit
    // 4 looks for edges (of faces whose direction class shares a bit with the mode) and moves
    // the point onto the edge found; kOutlineEdgeOnFaces does so over the faces seen edge-on
    // alone; other modes look for a face containing the point.
    int HitTestSurface(
        const std::vector<SurfaceRender*>& faces, IntPoint* point, int mode, int slop) const;
    // The view coordinate of a world point along an object's profile axis.
    static Fixed AxisCoordinate(const ViewState* view, const FixedPoint3& p, int axis);

    void DrawRotated(Fixed angle, int32_t cx, int32_t cy) override;
    void DrawMovedVertex(int32_t x, int32_t y, int32_t index, int resize) override;
    void DrawOffset(int32_t dx, int32_t dy) override;
    void DrawScaled(int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t unused) override;
    // A vertex inserted at (x, y) on the edge from entry index; with check only where the
    // outline stays convex. Answers whether the insertion is allowed.
    int DrawInsertedVertex(int32_t x, int32_t y, int32_t index, int check);
    // The model's moved-edge feedback is the insertion; Ctrl drops the convexity check.
    int DrawMovedEdge(int32_t x0, int32_t y0, int flags, int32_t index) override
    {
        return DrawInsertedVertex(x0, y0, index, PointerEvent(flags).ctrl() ? 0 : 1);
    }
    int DrawReshaped(
        int32_t dx, int32_t dy, int32_t value, int32_t index, int handleKind, int flags) override;
    void DrawCircleFeedback(
        int32_t x, int32_t y, int32_t value, int32_t count, int32_t index) override;
    void DrawRadiusFeedback(int32_t x, int32_t y, int32_t count, int32_t index) override;
    // A rectangle's corner dragged to (x, y) about the opposite corner, turned by the object's
    // angle in the view (depth, radians).
    void DrawArcHandle(int32_t x, int32_t y, Fixed depth, int32_t index) override;
    // A rectangle's side dragged by the pointer at (x, y): corner index follows it across the
    // side only, the opposite corner stays.
    void DrawArcHandle2(int32_t x, int32_t y, Fixed depth, int32_t index) override;

    std::vector<int16_t> order;
    // Absolute view pixels; with kind 4 the four box corners follow the vertices.
    std::vector<IntPoint> points;
    // maxX, maxY, minX, minY, grown by 4.
    int32_t pixelBounds[4] = {0, 0, 0, 0};
    IntPoint pixelCentre = {0, 0};
    int16_t angle = 0;

    // A rectangle in whole view units (top the larger y) in absolute view pixels (y down).
    IntRect PixelRect(const IntRect& units) const;
    IntRect PixelBounds() const override { return PixelRect(bounds); }

private:
    int32_t vertexCount_ = 0;
    int16_t cornerA_[3] = {0, 0, 0};
    int16_t cornerB_[3] = {0, 0, 0};
    void DrawClosed(const std::vector<IntPoint>& pts, int startAtLast) const;
    void DrawOpen(const std::vector<IntPoint>& pts) const;
    void DrawCircle(int32_t radius, int32_t startDegrees) const;
    IntPoint Silhouette(size_t k) const;
};

// The faces an outline draws: every polygon of the object's render nodes.
std::vector<SurfaceRender*> OutlineFaces(const DynArray* nodes, RenderNode* node);

