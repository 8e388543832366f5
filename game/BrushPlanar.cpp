// Projection frames, turn and crossing predicates, and the cleaning of polygons.
#include <cmath>

#include "game/BrushBuilder.h"

namespace {

// The sweep coordinate's axis: z for the x and y codes, y for the z codes.
double SweepAxisValue(int32_t axis, const Point3d& p)
{
    return (axis == 3 || axis == -3) ? p.y : p.z;
}

// Drops the axis without the mirroring of ProjectToFrame: a mirrored coordinate would change the
// sign of both parts of the crossing ratio and leave its value alone.
void CrossingPlane(int32_t axis, const Point3d& p, double* first, double* second)
{
    switch (axis < 0 ? -axis : axis) {
    case 1:
        *first = p.y;
        *second = p.z;
        break;
    case 2:
        *first = p.x;
        *second = p.z;
        break;
    default:
        *first = p.x;
        *second = p.y;
        break;
    }
}

bool Near(const Point3d& a, const Point3d& b, double tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance
        && std::fabs(a.z - b.z) < tolerance;
}

int16_t IdAt(const DynArray* polygon, int32_t i)
{
    int16_t id = 0;
    polygon->GetItem(i, &id);
    return id;
}

} // namespace

// The u and v axes are right-handed about the signed axis, so reversing the sign mirrors v and
// turns clockwise into counter-clockwise. Point (1, 2, 3) gives (2, 3) for code 1 and (1, -3) for
// code 2; an unlisted code is treated as 3.
void ProjectToFrame(int32_t axis, const Point3d& p, double* u, double* v)
{
    switch (axis) {
    case 1:
        *u = p.y;
        *v = p.z;
        break;
    case -1:
        *u = p.y;
        *v = -p.z;
        break;
    case 2:
        *u = p.x;
        *v = -p.z;
        break;
    case -2:
        *u = p.x;
        *v = p.z;
        break;
    case -3:
        *u = p.x;
        *v = -p.y;
        break;
    default:
        *u = p.x;
        *v = p.y;
        break;
    }
}

// Levels within the tolerance tie, and ties do not chain: p may tie with q and q with r while p
// and r differ.
int CompareLevels(int32_t axis, const Point3d& p, const Point3d& q)
{
    double pk = SweepAxisValue(axis, p), qk = SweepAxisValue(axis, q);
    if (std::fabs(pk - qk) < kLevelTolerance)
        return 0;
    if (axis > 0)
        return pk > qk ? 1 : -1;
    return pk > qk ? -1 : 1;
}

// From z 10 to z 20 with the level at 15, t is 0.5. It is not clamped, so a level outside the
// segment gives a point on its extension.
Point3d LevelCrossing(int32_t axis, const Point3d& a, const Point3d& b, const Point3d& level)
{
    bool zSweep = !(axis == 3 || axis == -3);
    double ak = zSweep ? a.z : a.y;
    double bk = zSweep ? b.z : b.y;
    double lk = zSweep ? level.z : level.y;
    if (ak == bk)
        return a;
    double t = (ak - lk) / (ak - bk);
    Point3d r = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    // Sets the level exactly, since the interpolated value may be off by rounding.
    if (zSweep)
        r.z = lk;
    else
        r.y = lk;
    return r;
}

// A negative direction steps forward, any other back, both wrapping: with n = 4, index 3 steps
// forward to 0 and index 0 back to 3.
int32_t StepIndex(int32_t direction, int32_t i, int32_t n)
{
    if (direction < 0)
        return i + 1 >= n ? 0 : i + 1;
    return i - 1 < 0 ? n - 1 : i - 1;
}

// Answers 1 for a clockwise turn at b, 0 for a counter-clockwise one and 3 for straight or doubled
// points. In frame 3, (0,0), (0,1), (1,1) gives p = 0 and q = -1, so 1. A 2 is left for values
// that fail every comparison, such as NaN.
int BrushBuilder::TurnDirection(
    const Point3d& a, const Point3d& b, const Point3d& c, double tolerance) const
{
    double au, av, bu, bv, cu, cv;
    ProjectToFrame(axis, a, &au, &av);
    ProjectToFrame(axis, b, &bu, &bv);
    ProjectToFrame(axis, c, &cu, &cv);
    double eu = cu - bu, ev = cv - bv;
    double fu = au - bu, fv = av - bv;
    if (eu == 0.0 && ev == 0.0)
        return 3;
    if (fu == 0.0 && fv == 0.0)
        return 3;
    double p = ev * fu;
    double q = eu * fv;
    // The tolerance bounds a cross product, not a distance, so short edges count as straight at
    // larger angles than long ones.
    if (std::fabs(p - q) < tolerance)
        return 3;
    if (std::fabs(p) < tolerance && std::fabs(q) < tolerance)
        return 3;
    if (p > q)
        return 1;
    if (p < q)
        return 0;
    return 2;
}

// Gives the place on the way from q (0) to p (1) where it meets the line through a and b. For q
// (0,0), p (4,0), a (1,-1), b (1,1) in frame 3 it is 2 / 8 = 0.25, that is x = 1.
double BrushBuilder::CrossingParameter(
    const Point3d& p, const Point3d& q, const Point3d& a, const Point3d& b) const
{
    double p1, p2, q1, q2, a1, a2, b1, b2;
    CrossingPlane(axis, p, &p1, &p2);
    CrossingPlane(axis, q, &q1, &q2);
    CrossingPlane(axis, a, &a1, &a2);
    CrossingPlane(axis, b, &b1, &b2);
    double d1f = p1 - q1, d1s = p2 - q2;
    double d2f = b1 - a1, d2s = b2 - a2;
    double wf = b1 - q1, ws = b2 - q2;
    double den = d1f * d2s - d1s * d2f;
    // Parallel lines have no single crossing; 0 makes ClipByEdge use its current corner.
    if (den == 0.0)
        return 0.0;
    return (wf * d2s - ws * d2f) / den;
}

// Ids from 1 up are entries of groupPoints, negative ones of addedPoints: 1 and -1 both mean index
// 0 of their list.
bool BrushBuilder::GetPointById(int16_t id, Point3d* point) const
{
    *point = Point3d();
    if (id >= 1)
        return groupPoints && groupPoints->GetItem(id - 1, point) == 0;
    return addedPoints && addedPoints->GetItem(-int32_t(id) - 1, point) == 0;
}

Point3d BrushBuilder::PointById(int16_t id) const
{
    Point3d p;
    GetPointById(id, &p);
    return p;
}

// Starting at n - 3 takes the triples round the closed ring, so each point is the middle one once.
bool BrushBuilder::HasClockwiseCorner(const DynArray* polygon) const
{
    int32_t n = polygon ? polygon->GetCount() : 0;
    if (n <= 2)
        return false;
    for (int32_t j = 0; j < n; j++) {
        Point3d a = PointById(IdAt(polygon, (n - 3 + j) % n));
        Point3d b = PointById(IdAt(polygon, (n - 2 + j) % n));
        Point3d c = PointById(IdAt(polygon, (n - 1 + j) % n));
        if (TurnDirection(a, b, c, kLevelTolerance) == 1)
            return true;
    }
    return false;
}

// First merges neighbouring points that are close, then walks the corners and drops middle points
// that do not turn clockwise. The list may end with two points or fewer, so callers must count
// again.
void BrushBuilder::CleanPolygon(DynArray* polygon, double tolerance) const
{
    if (polygon->GetCount() > 2) {
        Point3d originalLast = PointById(IdAt(polygon, polygon->GetCount() - 1));
        Point3d kept = PointById(IdAt(polygon, 0));
        int32_t i = 1;
        while (i < polygon->GetCount()) {
            Point3d p = PointById(IdAt(polygon, i));
            // Compares with the last point kept, not the last one read, so a slow drift of close
            // points still leaves a new point once it has gone far enough.
            if (Near(p, kept, tolerance)) {
                polygon->RemoveAt(i);
            } else {
                kept = p;
                i++;
            }
        }
        if (polygon->GetCount() > 2 && Near(originalLast, PointById(IdAt(polygon, 0)), tolerance))
            polygon->RemoveAt(polygon->GetCount() - 1);
    }
    int32_t n = polygon->GetCount();
    if (n <= 2)
        return;
    int32_t ia = n - 3, ib = n - 2, ic = n - 1;
    for (int32_t steps = 0; steps < polygon->GetCount() && polygon->GetCount() > 2; steps++) {
        Point3d a = PointById(IdAt(polygon, ia));
        Point3d b = PointById(IdAt(polygon, ib));
        Point3d c = PointById(IdAt(polygon, ic));
        if (TurnDirection(a, b, c, tolerance) == 1) {
            ia = ib;
            ib = ic;
        } else {
            polygon->RemoveAt(ib);
            // Removing ib shifts the entries behind it down by one. The point a stays, as it now
            // comes before the next corner to test.
            if (ia > ib)
                ia--;
            if (ic > ib)
                ic--;
            ib = ic;
        }
        ic = ib + 1 >= polygon->GetCount() ? 0 : ib + 1;
    }
}
