/*
 * Tells whether convex polygons together cover a face: a region starts as one polygon, and each
 * Subtract replaces its pieces by what lies outside the polygon taken out, until IsEmpty finds
 * nothing left. The projection functions turn world points into such plane polygons. Polygons used
 * with one region must share the same axis, or their coordinates don't compare, and convexity is
 * assumed, not checked.
 */
#include "model/Coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/ModelObject.h"
#include "model/SurfaceRender.h"
#include "platform/DynArray.h"

namespace {

// Pieces smaller than this (square units) count as nothing: rounding leaves slivers.
constexpr double kNoArea = 1e-6;

// Subtract takes the left of each edge as inside, which holds only for this order.
std::vector<PlanePoint> CounterClockwise(std::vector<PlanePoint> p)
{
    if (PlaneArea(p) < 0)
        std::reverse(p.begin(), p.end());
    return p;
}

// The part of the convex polygon on the left of a→b (keepLeft) or on its right.
std::vector<PlanePoint> Cut(
    const std::vector<PlanePoint>& poly, PlanePoint a, PlanePoint b, bool keepLeft)
{
    auto side = [&](const PlanePoint& p) {
        double s = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        return keepLeft ? s : -s;
    };
    std::vector<PlanePoint> out;
    for (size_t i = 0; i < poly.size(); i++) {
        const PlanePoint& p = poly[i];
        const PlanePoint& q = poly[(i + 1) % poly.size()];
        double sp = side(p), sq = side(q);
        // A corner exactly on the line goes to both halves, so a crossing is computed only between
        // strictly opposite signs. With sp = 3 and sq = -1, t is 0.75.
        if (sp >= 0)
            out.push_back(p);
        if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
            double t = sp / (sp - sq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    return out;
}

// The kept axes follow in cyclic order, so the area's sign matches that of the dropped component
// of the normal given by the corner order.
PlanePoint Project(const FixedPoint3& p, int axis)
{
    double x = FixedToDouble(p.x), y = FixedToDouble(p.y), z = FixedToDouble(p.z);
    if (axis == 1)
        return {y, z};
    if (axis == 2)
        return {z, x};
    return {x, y};
}

} // namespace

CoverRegion::CoverRegion(const std::vector<PlanePoint>& convex)
{
    // A degenerate polygon leaves the region empty from the start.
    if (convex.size() >= 3 && std::fabs(PlaneArea(convex)) > kNoArea)
        pieces_.push_back(CounterClockwise(convex));
}

bool CoverRegion::Subtract(const std::vector<PlanePoint>& convex)
{
    if (convex.size() < 3 || std::fabs(PlaneArea(convex)) <= kNoArea)
        return false;
    const std::vector<PlanePoint> c = CounterClockwise(convex);
    bool removed = false;
    std::vector<std::vector<PlanePoint>> kept;
    for (const std::vector<PlanePoint>& piece : pieces_) {
        // Outside each edge of c lies a piece that stays; what is inside every edge goes.
        std::vector<PlanePoint> rest = piece;
        // Narrowing rest after each edge keeps the pieces from overlapping. Taking a centred 2 by
        // 2 square out of a 4 by 4 one leaves pieces of 4, 3, 3 and 2, which is 12 = 16 - 4.
        for (size_t e = 0; e < c.size() && rest.size() >= 3; e++) {
            const PlanePoint& a = c[e];
            const PlanePoint& b = c[(e + 1) % c.size()];
            std::vector<PlanePoint> outside = Cut(rest, a, b, false);
            if (outside.size() >= 3 && std::fabs(PlaneArea(outside)) > kNoArea)
                kept.push_back(outside);
            rest = Cut(rest, a, b, true);
        }
        if (rest.size() >= 3 && std::fabs(PlaneArea(rest)) > kNoArea)
            removed = true;
    }
    pieces_.swap(kept);
    return removed;
}

bool CoverRegion::IsEmpty() const { return pieces_.empty(); }

double PlaneArea(const std::vector<PlanePoint>& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const PlanePoint& u = p[i];
        const PlanePoint& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

int DominantAxisOf(const int16_t n[3])
{
    int ax = std::abs(n[0]), ay = std::abs(n[1]), az = std::abs(n[2]);
    if (ax >= ay && ax >= az)
        return 1;
    if (ay >= ax && ay >= az)
        return 2;
    return 3;
}

std::vector<PlanePoint> ProjectFace(
    const ModelObject* object, const SurfaceRender* record, int axis)
{
    std::vector<PlanePoint> out;
    if (object == nullptr || record == nullptr || object->worldVertices == nullptr)
        return out;
    for (uint16_t i : record->indices) {
        // An index past the vertex list gives the origin, so the corner count stays that of the
        // record.
        FixedPoint3 p = {0, 0, 0};
        if (i < object->worldVertices->GetCount())
            object->worldVertices->GetItem(i, &p);
        out.push_back(Project(p, axis));
    }
    return out;
}

std::vector<PlanePoint> ProjectPoints(const DynArray* points, int axis)
{
    std::vector<PlanePoint> out;
    for (int32_t i = 0; points != nullptr && i < points->GetCount(); i++) {
        FixedPoint3 p;
        points->GetItem(i, &p);
        out.push_back(Project(p, axis));
    }
    return out;
}
