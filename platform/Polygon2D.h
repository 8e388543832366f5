// Convex clip regions held as horizontal slices at every vertex height, in integer device
// coordinates. A polygon that was never set is unbounded and contains everything.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"
#include "platform/Geometry.h"

// What a pick answers: the polygon's object, render node, feature render data (null for a
// surface), surface index and side (-1 when none).
struct PickRecord {
    void* object;
    void* node;
    void* featureData;
    int32_t surface;
    int32_t side;
};

struct PolygonSlice {
    int32_t leftX, leftY, rightX, rightY;
    int32_t leftIsVertex, rightIsVertex;
};

class Polygon2D : public DynArray {
public:
    Polygon2D();

    // A new, unbounded polygon; null without memory. Callers Destroy what they receive.
    static Polygon2D* New();

    // Builds the slices of a convex polygon whose forward walk from its highest vertex follows
    // the side of smaller x (device rectangles listed left-top, right-top, right-bottom,
    // left-bottom do). Fewer than 3 points leave it unbounded.
    Polygon2D* SetFromPoints(const std::vector<IntPoint>& points);
    // The rectangle cut from an unbounded polygon; null from a bounded one.
    Polygon2D* IntersectRect(const IntRect& rect);
    // This polygon and the other, or null when they do not overlap; `other` is consumed unless
    // it is itself the answer (this polygon unbounded).
    Polygon2D* Intersect(Polygon2D* other);
    Polygon2D* IntersectPoints(const std::vector<IntPoint>& points);
    // The vertices in drawing order, closed by a repeat of the first: the module's scratch list,
    // valid until the next call.
    const std::vector<IntPoint>& EmitOutline() const;

    // Drawing through the clip polygon on the current DC. Points are view points (y up); flags 8
    // fill and 4 frame; null colours and 0 patterns or pen modes leave the current ones. In pick
    // mode nothing is drawn: a polygon under the pick point becomes the pick result.
    int DrawPolygon(const std::vector<IntPoint>& points, int flags, int fillPattern,
        int framePattern, const RGB16* fill, const RGB16* frame, int forward,
        const PickRecord* pick);
    int DrawIndexedPolygon(const std::vector<IntPoint>& array, const std::vector<int16_t>& indices,
        int flags, int fillPattern, int framePattern, const RGB16* fill, const RGB16* frame,
        int forward, const PickRecord* pick);
    int FillWinding(const std::vector<IntPoint>& points, int flags, int penMode, int fillPattern,
        int framePattern, const RGB16* fill, const RGB16* frame, int forward,
        const PickRecord* pick);
    // Device points: 1 drawn (or tested), 0 clipped away.
    int FillOrFrame(const std::vector<IntPoint>& device, const RGB16* fill, const RGB16* frame,
        int flags, int penMode, int fillPattern, int framePattern);

    int IsBounded() const { return bounded_; }
    int32_t GetLeft() const { return left_; }
    int32_t GetTop() const { return top_; }
    int32_t GetRight() const { return right_; }
    int32_t GetBottom() const { return bottom_; }
    PolygonSlice GetSlice(int32_t i) const;

private:
    void Reset();
    void AddSlice(PolygonSlice s);

    int32_t bounded_ = 0;
    uint32_t mode_ = 0;
    int32_t left_ = 32000, top_ = 32000, right_ = -32000, bottom_ = -32000;
};

IntPoint LineIntersection(
    int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
// 1 when the point is inside or on the edge of the convex polygon (n >= 3), else 0.
int PointInConvexPolygon(int32_t x, int32_t y, const IntPoint* points, int n);

// ---- Point lists for drawing (results are scratch lists, valid until the same call again) ----

// The focused pane's drawing origin; (0, 0) without one.
extern POINT (*PolygonOriginHook)();
const std::vector<IntPoint>& CopyPolygonToScratch(const std::vector<IntPoint>& points, int reverse);
// Device points (ox + x, oy - y), repeats and the closing repeat dropped.
const std::vector<IntPoint>& PolygonToDevice(const std::vector<IntPoint>& points, int forward);
const std::vector<IntPoint>& IndexedPolygonToDevice(
    const std::vector<IntPoint>& array, const std::vector<int16_t>& indices, int forward);
// 16.16 points mirrored to (x, ((height - 1) << 16) - y).
const std::vector<FixedPoint2>& FlipPolygonY(
    const std::vector<FixedPoint2>& points, int32_t height, int reverse);
void GdiFillPolygon(const std::vector<IntPoint>& device);
void GdiPolyline(const std::vector<IntPoint>& device);

// ---- Picking ----

// Transparent surfaces and openings are never picked; the render data decides (no hook: opaque).
extern int (*PickIsTransparentHook)(const PickRecord& record);
int IsPickMode();
// Has target draw itself with pick mode on; out receives the last polygon drawn under (x, y).
int PickByDrawing(
    int (*target)(void* context), void* context, int32_t x, int32_t y, PickRecord* out);

// Sutherland-Hodgman clip of integer points to a rectangle, both taken relative to the drawing
// origin (points also shifted by -dx, -dy); the result holds (x, -y), empty when nothing is left.
const std::vector<IntPoint>& ClipPolygonToRect(
    const std::vector<IntPoint>& points, const IntRect& rect, int32_t dx, int32_t dy);
const std::vector<IntPoint>& ClipIndexedPolygonToRect(const std::vector<IntPoint>& array,
    const std::vector<int16_t>& indices, const IntRect& rect, int32_t dx, int32_t dy);
