// Planar geometry shared by the design views, the outline editors, the surfaces and the walk
// view: side tests, perpendiculars, planes, whole-degree sines and generated shapes.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "win32/windows.h"

#include "platform/Fixed.h"

class DynArray;

// Same layout as the Win32 POINT and RECT (int32 fields).
struct IntPoint {
    int32_t x;
    int32_t y;
};

struct IntRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

inline bool operator==(const IntPoint& a, const IntPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const IntRect& a, const IntRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One step of clipping a convex polygon of real points: what lies where `side` is not negative,
// with a point put in where an edge crosses; `out` is cleared first.
template <class Point, class Side>
void KeepNonNegativeSide(const std::vector<Point>& polygon, Side side, std::vector<Point>& out)
{
    out.clear();
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
        const double sp = side(p), sq = side(q);
        if (sp >= 0)
            out.push_back(p);
        if ((sp >= 0) != (sq >= 0)) {
            const double t = sp / (sp - sq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
}

// Answers of the side tests.
enum : int {
    kSideRight = 0, // A < B
    kSideLeft = 1, // A > B
    kSideOnLine = 2, // collinear (for segments: behind the start)
    kSideDegenerate = 3 // no line, the point on the start, or (segments) collinear ahead
};

int PointSideOfLine(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int PointSideOfSegment(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int PointSideOfLineFixed(Fixed px, Fixed py, Fixed x1, Fixed y1, Fixed x2, Fixed y2);
int PointInQuad(int32_t px, int32_t py, IntPoint q1, IntPoint q2, IntPoint q3, IntPoint q4);
int NineSideTests(IntPoint a, IntPoint b, IntPoint c, IntPoint d, IntPoint e, IntPoint f);
// Turning sense of a DynArray of FixedPoint2: 1 or 0, -1 for fewer than three usable points.
int PolygonWinding(const DynArray* points);
// Moves point `index` of a FixedPoint2 list by (dx, dy), saturating; with `edge` the point after
// it too (the first after the last).
void MoveListedPoints(DynArray* points, int32_t index, bool edge, Fixed dx, Fixed dy);
int PointNearSegment(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

IntPoint PerpendicularFoot(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
FixedPoint2 PerpendicularOffsetFixed(Fixed px, Fixed py, Fixed x1, Fixed y1, Fixed x2, Fixed y2);
void PlaneFromPoints(const FixedPoint3& p1, const FixedPoint3& p0, const FixedPoint3& p2, Fixed* a,
    Fixed* b, Fixed* c, Fixed* d);
void PlaneFromPointsDouble(const FixedPoint3& p1, const FixedPoint3& p0, const FixedPoint3& p2,
    double* a, double* b, double* c, double* d);
Fixed PointPlaneDistance(Fixed px, Fixed py, Fixed pz, Fixed a, Fixed b, Fixed c, Fixed d);
FixedPoint3 RotationBetweenVectors(const FixedPoint3& u, const FixedPoint3& v, int axisCode);
// Projects the points named by an int16 index list (into a DynArray of FixedPoint3) across the
// dominant axis of the normal, appending FixedPoint2 to out. An axis code of 0 is chosen and
// written back. Indices outside the point array are passed over and answer -2.
int ProjectPolygonToPlane(const int16_t normal[3], const DynArray* indices, const DynArray* points,
    DynArray* out, int32_t* axisCode);

// 128 x sin(d degrees), d = 0..369, truncated and limited to -127..127.
extern const std::array<int8_t, 370> DegreeSineTable;
void SinCosDegrees(int32_t deg, int32_t* sine, int32_t* cosine);
int32_t VectorAngleDegrees(int32_t a, int32_t b);
// A new DynArray of count IntPoints (owned by the caller); null when count < 1 or no memory.
DynArray* MakeCirclePoints(
    int32_t count, int32_t cx, int32_t cy, int32_t radius, int32_t startDegrees);
// Empties the list (of FixedPoint2) and appends n vertices; answers the first angle.
Fixed MakeRegularPolygon(DynArray* list, Fixed cx, Fixed cy, Fixed vx, Fixed vy, int32_t n);
// Corners of a rectangle dragged from anchor a to p in a view turned by u, offset by e; with draw
// set the closed outline is drawn in the current port.
void MakeRotatedShapePoints(
    IntPoint out[4], IntPoint p, IntPoint a, IntPoint e, Fixed u, int32_t mode, int32_t draw = 0);

// Drawing in the current port.
void DrawRectOutline(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Erased and framed, with a shadow along the bottom and right.
void DrawBevelFrame(const IntRect* rect);
// Shortens text in place (ending in "...") until its width in the current DC is at most width.
// The destination needs room for at least 256 characters.
void TruncateTextToWidth(char* text, int32_t width);

// A polygon's region and the part of it not yet covered by other polygons.
struct PolyRegion {
    HRGN whole = nullptr;
    HRGN uncovered = nullptr;

    // points: FixedPoint2, rounded half up. 0, or -1 when a region cannot be made.
    int Create(const DynArray* points);
    // 1 when the polygon covered some of what was uncovered.
    int Cover(const DynArray* points);
    int AnyUncovered() const;
    // Deletes both regions; the record itself belongs to the caller.
    void Destroy();
};

void ClipRectAroundPoint(IntRect* rect, int32_t x, int32_t y);
void NormalizeRect(IntRect* rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Mean of three 16-bit channels and a middle grey.
int32_t AverageFourWords(const uint16_t colour[3]);
