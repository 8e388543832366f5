/*
 * Answers plane-geometry questions in integer, Fixed and double arithmetic, generates circles,
 * polygons and rotated rectangles, and does some GDI drawing and region work. The side tests
 * reduce to comparing the two halves of a cross product, and the quad, nine-test and winding
 * functions build on their four answer codes. Whole-degree sines come from a table built at
 * compile time, which the circle generator reads through SinCosDegrees. Point lists travel as
 * DynArray objects, and a list created here for the caller passes into the caller's ownership.
 * PolyRegion holds GDI handles between calls: Create comes first, then Cover and AnyUncovered, and
 * Destroy last.
 */
#include "platform/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/DynArray.h"
#include "platform/PortDrawing.h"

namespace {

// Pi in 16.16: 205887 / 65536 is about 3.14159.
constexpr Fixed kFixedPi = 0x3243F;

// A difference of two int32 values needs 33 bits, so a product of two such differences can pass
// the int64 range.
typedef __int128 Wide;

int Side(Wide a, Wide b) { return a > b ? kSideLeft : (a < b ? kSideRight : kSideOnLine); }

// Whole-degree sine table, generated at compile time: a long-double series on the reduced
// angle, snapped where 128 sin is an integer so those entries do not lose a unit.
constexpr long double SeriesSin(long double x)
{
    // Each term is made from the one before, so no factorial or power is formed. TableEntry hands
    // in angles from 0 to pi/2 only, where the terms shrink quickly.
    long double term = x, sum = x;
    for (int k = 1; k < 30; ++k) {
        term = -term * x * x / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

// Folds the angle into 0..90 and keeps the sign apart. For d = 300, r becomes 120 with sign -1,
// then 60; 128 sin 60 is about 110.85, so the entry is -110.
constexpr int8_t TableEntry(int d)
{
    int r = d % 360;
    int sign = 1;
    if (r >= 180) {
        r -= 180;
        sign = -1;
    }
    if (r > 90)
        r = 180 - r;
    long double v = sign * 128.0L * SeriesSin(r * 3.14159265358979323846264338327950288L / 180.0L);
    long double nearest = v < 0 ? -static_cast<long double>(static_cast<long>(-v + 0.5L))
                                : static_cast<long double>(static_cast<long>(v + 0.5L));
    long double diff = v - nearest;
    if (diff < 1e-12L && diff > -1e-12L)
        v = nearest;
    long t = static_cast<long>(v); // truncation toward zero
    // At 90 degrees the value is 128, one more than int8_t can hold. The lower limit keeps the
    // table symmetric about zero.
    if (t > 127)
        t = 127;
    if (t < -127)
        t = -127;
    return static_cast<int8_t>(t);
}

constexpr std::array<int8_t, 370> MakeSineTable()
{
    std::array<int8_t, 370> t{};
    for (int d = 0; d < 370; ++d)
        t[d] = TableEntry(d);
    t[210] = -63; // the stored table has this entry one unit short
    return t;
}

FixedPoint2 Point2At(const DynArray* list, int32_t i)
{
    return *static_cast<const FixedPoint2*>(list->ItemPtr(i));
}

} // namespace

const std::array<int8_t, 370> DegreeSineTable = MakeSineTable();

// Compares dy * wx with dx * wy, which is the sign of a cross product. For the line (0,0) to
// (0,10) and the point (5,3) that is 50 against 0, so kSideLeft. Reversing the line swaps left and
// right.
int PointSideOfLine(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1, wx = int64_t{px} - x1,
            wy = int64_t{py} - y1;
    // The start is singled out, the end is not: a point on (x2, y2) compares equal and gives
    // kSideOnLine.
    if ((dx == 0 && dy == 0) || (wx == 0 && wy == 0))
        return kSideDegenerate;
    return Side(Wide{dy} * wx, Wide{dx} * wy);
}

// Splits the collinear answer by direction from the start. For (0,0) to (10,0), the point (-4,0)
// gives kSideOnLine, while (4,0) and also (40,0) give kSideDegenerate: the far end is not checked.
int PointSideOfSegment(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int side = PointSideOfLine(px, py, x1, y1, x2, y2);
    if (side != kSideOnLine)
        return side;
    int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1, wx = int64_t{px} - x1,
            wy = int64_t{py} - y1;
    // The point is known to be collinear and not the start, so agreement in sign on one axis
    // settles the direction.
    bool ahead
        = (dx > 0 && wx > 0) || (dx < 0 && wx < 0) || (dy > 0 && wy > 0) || (dy < 0 && wy < 0);
    return ahead ? kSideDegenerate : kSideOnLine;
}

int PointSideOfLineFixed(Fixed px, Fixed py, Fixed x1, Fixed y1, Fixed x2, Fixed y2)
{
    Fixed dx = FixSub(x2, x1), dy = FixSub(y2, y1), wx = FixSub(px, x1), wy = FixSub(py, y1);
    if ((dx == 0 && dy == 0) || (wx == 0 && wy == 0))
        return kSideDegenerate;
    // Called for its side effect: the integer part of the product is left in FixHighWord. It must
    // be copied before the next multiplication replaces it.
    FixMulHook(dy, wx);
    int32_t high1 = FixHighWord;
    FixMulHook(dx, wy);
    int32_t high2 = FixHighWord;
    if (high1 != high2)
        return high1 > high2 ? kSideLeft : kSideRight;
    // Equal integer parts: compare the whole rounded products. (Comparing only the low halves
    // misorders a negative whole product against a negative one with a fraction.)
    auto rounded = [](Fixed a, Fixed b) {
        // Rounds the magnitude and puts the sign back, so halves go away from zero: a raw product
        // of 0x8000 gives 1 and -0x8000 gives -1.
        int64_t p = int64_t{a} * b;
        int64_t mag = ((p < 0 ? -p : p) + 0x8000) >> 16;
        return p < 0 ? -mag : mag;
    };
    return Side(rounded(dy, wx), rounded(dx, wy));
}

int PointInQuad(int32_t px, int32_t py, IntPoint q1, IntPoint q2, IntPoint q3, IntPoint q4)
{
    int s1 = PointSideOfSegment(px, py, q1.x, q1.y, q3.x, q3.y);
    int s2 = PointSideOfSegment(px, py, q1.x, q1.y, q4.x, q4.y);
    int s3 = PointSideOfSegment(q1.x, q1.y, q4.x, q4.y, q3.x, q3.y);
    int s4 = PointSideOfSegment(q4.x, q4.y, q3.x, q3.y, q2.x, q2.y);
    auto leftOrOn = [](int s) { return s == kSideLeft || s == kSideOnLine; };
    auto rightOrOn = [](int s) { return s == kSideRight || s == kSideOnLine; };
    // kSideOnLine shares the left branch, so a point in line with q1 and q3 but behind q1 needs
    // left or on-line answers from the remaining tests.
    switch (s1) {
    case kSideLeft:
    case kSideOnLine:
        return leftOrOn(s2) && leftOrOn(s3) && leftOrOn(s4) ? 1 : 0;
    case kSideRight:
        return rightOrOn(s2) && rightOrOn(s3) && rightOrOn(s4) ? 1 : 0;
    default:
        return s2 != kSideDegenerate ? 1 : 0;
    }
}

namespace {

// A group passes when its three answers lie on one side (or on the line).
bool GroupAgrees(
    IntPoint p, IntPoint a1, IntPoint b1, IntPoint a2, IntPoint b2, IntPoint a3, IntPoint b3)
{
    int s[3] = {PointSideOfLine(p.x, p.y, a1.x, a1.y, b1.x, b1.y),
        PointSideOfLine(p.x, p.y, a2.x, a2.y, b2.x, b2.y),
        PointSideOfLine(p.x, p.y, a3.x, a3.y, b3.x, b3.y)};
    // Both flags can survive together when the three answers are kSideOnLine. kSideDegenerate
    // clears both, so a line without length, or a point sitting on a line's first point, fails the
    // group.
    bool left = true, right = true;
    for (int v : s) {
        left = left && (v == kSideLeft || v == kSideOnLine);
        right = right && (v == kSideRight || v == kSideOnLine);
    }
    return left || right;
}

} // namespace

// Tests d against the lines b-a, e-b and f-b, then f against a-b, e-b and e-d, then e against b-f,
// d-f and d-c. The direction in which a line's ends are passed matters, because reversing one line
// swaps its left and right within the group.
int NineSideTests(IntPoint a, IntPoint b, IntPoint c, IntPoint d, IntPoint e, IntPoint f)
{
    if (!GroupAgrees(d, b, a, e, b, f, b))
        return 0;
    if (!GroupAgrees(f, a, b, e, b, e, d))
        return 0;
    if (!GroupAgrees(e, b, f, d, f, d, c))
        return 0;
    return 1;
}

void MoveListedPoints(DynArray* points, int32_t index, bool edge, Fixed dx, Fixed dy)
{
    const int32_t n = points->GetCount();
    // Both indices are worked out before the loop; without edge the loop stops after the first.
    // The index has to lie in the list, since the item pointer is used unchecked.
    for (int32_t i : {index, index + 1 == n ? 0 : index + 1}) {
        FixedPoint2* p = static_cast<FixedPoint2*>(points->ItemPtr(i));
        p->x = FixAdd(p->x, dx);
        p->y = FixAdd(p->y, dy);
        if (!edge)
            break;
    }
}

// Finds the points extreme in x and y and looks at the order in which the list visits them. Points
// may have to be dropped on the way, so this runs on a private copy and the caller's list stays as
// it was. A null list and a failed copy also answer -1.
int PolygonWinding(const DynArray* points)
{
    if (points == nullptr)
        return -1;
    // The copy is made at its final size and filled in one move.
    const int32_t count = points->GetCount();
    DynArray* copy = DynArray::CreateForWrite(count, sizeof(FixedPoint2), 8);
    if (copy == nullptr)
        return -1;
    // Moves the items as one block, which relies on them lying next to each other from item 0 on.
    if (count > 0)
        std::memcpy(copy->ItemPtr(0), points->ItemPtr(0), size_t(count) * sizeof(FixedPoint2));
    int answer = -1;
    for (;;) {
        int32_t n = copy->GetCount();
        if (n < 3)
            break;
        if (n == 3) {
            FixedPoint2 p0 = Point2At(copy, 0), p1 = Point2At(copy, 1), p2 = Point2At(copy, 2);
            // The first corner is tested against the line through the other two, and the code is
            // passed on as it is. Collinear corners can therefore answer 2 and coinciding ones 3,
            // besides 0 and 1.
            answer = PointSideOfLineFixed(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y);
            break;
        }
        // The comparisons below are strict, so among equal coordinates the lowest index is kept.
        int32_t minY = 0, maxY = 0, minX = 0, maxX = 0;
        for (int32_t i = 1; i < n; ++i) {
            FixedPoint2 p = Point2At(copy, i);
            if (CompareLong(p.y, Point2At(copy, minY).y) < 0)
                minY = i;
            if (CompareLong(p.y, Point2At(copy, maxY).y) > 0)
                maxY = i;
            if (CompareLong(p.x, Point2At(copy, minX).x) < 0)
                minX = i;
            if (CompareLong(p.x, Point2At(copy, maxX).x) > 0)
                maxX = i;
        }
        // Here the four extremes fall on just two points, as on a diagonal sliver, and two points
        // have no turning sense. One is removed and the search starts again; the list shrinks each
        // time, so this ends at the triangle case at the latest.
        if ((minY == minX && maxY == maxX) || (minY == maxX && maxY == minX)) {
            copy->RemoveAt(minY);
            continue;
        }
        // Goes round the bounding box by smallest x, smallest y, largest x, largest y, merging
        // neighbours that are the same point.
        int32_t order[4] = {minX, minY, maxX, maxY};
        int32_t idx[4];
        int k = 0;
        for (int i = 0; i < 4; ++i)
            if (k == 0 || order[i] != idx[k - 1])
                idx[k++] = order[i];
        if (k < 3)
            break; // all points on one vertical or horizontal line
        int32_t a = idx[0], b = idx[1], c = idx[2];
        // True when the indices fall cyclically, wherever the list starts. The diamond (0,5),
        // (5,0), (10,5), (5,10) gives 0, 1, 2 and answers 0; listed the other way round it gives
        // 0, 3, 2, which matches the second form, and answers 1.
        bool decreasing = (c < b && b < a) || (a < c && c < b) || (b < a && a < c);
        answer = decreasing ? 1 : 0;
        break;
    }
    copy->Destroy();
    return answer;
}

// Rejects points more than 3 units outside the bounding box, then accepts those within 5 units of
// the line measured along x or along y, not at right angles. For (0,0) to (100,10) and the point
// (50,8), the line is at y = 5, so the gap is 3 and the answer 1.
int PointNearSegment(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int64_t loX = x1 < x2 ? x1 : x2, hiX = x1 < x2 ? x2 : x1;
    int64_t loY = y1 < y2 ? y1 : y2, hiY = y1 < y2 ? y2 : y1;
    if (px < loX - 3 || px > hiX + 3 || py < loY - 3 || py > hiY + 3)
        return 0;
    // The line's x at height py and y at px; each is formed only once its divisor is known
    // not to be zero.
    auto nearInX = [&]() {
        if (y1 == y2)
            return false;
        int64_t xAt = x1 - (int64_t{y1} - py) * (int64_t{x1} - x2) / (int64_t{y1} - y2);
        return std::abs(px - xAt) <= 5;
    };
    auto nearInY = [&]() {
        if (x1 == x2)
            return false;
        int64_t yAt = y1 - (int64_t{x1} - px) * (int64_t{y1} - y2) / (int64_t{x1} - x2);
        return std::abs(py - yAt) <= 5;
    };
    // Beyond the ends in x, only the x distance counts. A horizontal segment has none, so a point
    // even one unit past its end answers 0. A segment with equal ends answers 0 for any point.
    if (px < loX || px > hiX)
        return nearInX() ? 1 : 0;
    if (nearInY())
        return 1;
    if (py < loY || py > hiY)
        return 0;
    return nearInX() ? 1 : 0;
}

// Works on the infinite line, so the foot may lie beyond either end. For (0,0) to (10,10) and the
// point (10,0): g = -10, h = 10, l = 0, m = 100, o = 200, which gives (5,5). Fractions are cut
// toward zero.
IntPoint PerpendicularFoot(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    double g = static_cast<double>(x1) - x2, h = static_cast<double>(y2) - y1;
    // Also catches two equal ends, so the divisor o below cannot be zero.
    if (g == 0)
        return {x1, py};
    if (h == 0)
        return {px, y1};
    double l = static_cast<double>(y1) * x2 - static_cast<double>(y2) * x1;
    double m = h * py - g * px;
    double o = g * g + h * h;
    return {static_cast<int32_t>((-h * l - g * m) / o), static_cast<int32_t>((h * m - l * g) / o)};
}

// Gives the step from the point to the foot, not the foot itself: for the line (0,0) to (10,10)
// and the point (10,0) it is (-5,5). The axis-parallel cases stay in Fixed and skip the trip
// through double.
FixedPoint2 PerpendicularOffsetFixed(Fixed px, Fixed py, Fixed x1, Fixed y1, Fixed x2, Fixed y2)
{
    if (x1 == x2)
        return {FixSub(x1, px), 0};
    if (y1 == y2)
        return {0, FixSub(y1, py)};
    double dpx = FixedToDouble(px), dpy = FixedToDouble(py);
    double dx1 = FixedToDouble(x1), dy1 = FixedToDouble(y1), dx2 = FixedToDouble(x2),
           dy2 = FixedToDouble(y2);
    double g = dx1 - dx2, h = dy2 - dy1;
    double l = dy1 * dx2 - dy2 * dx1;
    double m = h * dpy - g * dpx;
    double o = g * g + h * h;
    return {DoubleToFixed((-h * l - g * m) / o - dpx), DoubleToFixed((h * m - l * g) / o - dpy)};
}

// The normal is (p2 - p0) x (p1 - p0), so exchanging p1 and p2 flips it; d is chosen so that p0
// satisfies the equation. The normal is not of unit length, and collinear points make it zero.
void PlaneFromPointsDouble(const FixedPoint3& p1, const FixedPoint3& p0, const FixedPoint3& p2,
    double* a, double* b, double* c, double* d)
{
    double x0 = FixedToDouble(p0.x), y0 = FixedToDouble(p0.y), z0 = FixedToDouble(p0.z);
    double ux = FixedToDouble(p2.x) - x0, uy = FixedToDouble(p2.y) - y0,
           uz = FixedToDouble(p2.z) - z0;
    double vx = FixedToDouble(p1.x) - x0, vy = FixedToDouble(p1.y) - y0,
           vz = FixedToDouble(p1.z) - z0;
    double k[4];
    k[0] = uy * vz - uz * vy;
    k[1] = uz * vx - ux * vz;
    k[2] = ux * vy - uy * vx;
    k[3] = -(k[0] * x0 + k[1] * y0 + k[2] * z0);
    // Keep every coefficient inside the Fixed range by one common factor, d first.
    if (std::fabs(k[3]) > 32767.0) {
        // Dividing all four by one factor leaves the plane unchanged: a d of 65534 halves every
        // coefficient. Later divisions only shrink the values, so those already in range stay
        // there.
        double f = std::fabs(k[3]) / 32767.0;
        for (double& v : k)
            v /= f;
    }
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(std::trunc(k[i])) > 32767.0) {
            double f = std::fabs(k[i]) / 32767.0;
            for (double& v : k)
                v /= f;
        }
    }
    *a = k[0];
    *b = k[1];
    *c = k[2];
    *d = k[3];
}

void PlaneFromPoints(const FixedPoint3& p1, const FixedPoint3& p0, const FixedPoint3& p2, Fixed* a,
    Fixed* b, Fixed* c, Fixed* d)
{
    double k[4];
    PlaneFromPointsDouble(p1, p0, p2, &k[0], &k[1], &k[2], &k[3]);
    *a = DoubleToFixed(k[0]);
    *b = DoubleToFixed(k[1]);
    *c = DoubleToFixed(k[2]);
    *d = DoubleToFixed(k[3]);
}

// Divides by the length of the normal, so unscaled coefficients will do; the result is positive on
// the side the normal points to. For the plane (0, 0, 2, -4) and z = 5 it is 6 / 2 = 3. Without a
// normal the answer is 32767.0.
Fixed PointPlaneDistance(Fixed px, Fixed py, Fixed pz, Fixed a, Fixed b, Fixed c, Fixed d)
{
    if (a == 0 && b == 0 && c == 0)
        return 0x7FFF0000;
    double da = FixedToDouble(a), db = FixedToDouble(b), dc = FixedToDouble(c);
    double num = da * FixedToDouble(px) + db * FixedToDouble(py) + dc * FixedToDouble(pz)
        + FixedToDouble(d);
    return DoubleToFixed(num / std::sqrt(da * da + db * db + dc * dc));
}

// Drops the component along the axis and returns direction(u) - direction(v) - pi in radians, so
// opposite projections need no turn. The result is not wrapped: (1,0) against (0,1) gives about
// -4.71.
FixedPoint3 RotationBetweenVectors(const FixedPoint3& u, const FixedPoint3& v, int axisCode)
{
    Fixed ua, ub, va, vb;
    // The pairs run cyclically (y,z), (z,x), (x,y), which keeps the sense of rotation alike for
    // the three axes and matches ProjectPolygonToPlane.
    switch (axisCode) {
    case 1:
        ua = u.y, ub = u.z, va = v.y, vb = v.z;
        break;
    case 2:
        ua = u.z, ub = u.x, va = v.z, vb = v.x;
        break;
    default:
        ua = u.x, ub = u.y, va = v.x, vb = v.y;
        break;
    }
    Fixed angle;
    // Identical projections are set to +pi; the general formula would give -pi, as it does for
    // parallel ones of different length.
    if (ua == va && ub == vb) {
        angle = kFixedPi;
    } else if (ua == FixNegate(va) && ub == FixNegate(vb)) {
        angle = 0;
    } else {
        auto direction = [](Fixed a, Fixed b) {
            return (a == 0 && b == 0) ? 0.0 : std::atan2(FixedToDouble(b), FixedToDouble(a));
        };
        angle = FixSub(DoubleToFixed(direction(ua, ub) - direction(va, vb)), kFixedPi);
    }
    // The slots follow the rotation triple of FixedMatrix3, where x holds the turn about y, and y
    // the turn about x.
    switch (axisCode) {
    case 1:
        return {0, angle, 0};
    case 2:
        return {angle, 0, 0};
    default:
        return {0, 0, angle};
    }
}

int ProjectPolygonToPlane(const int16_t normal[3], const DynArray* indices, const DynArray* points,
    DynArray* out, int32_t* axisCode)
{
    // A nonzero code passed in is kept, so several polygons can share one projection. The values
    // are widened first because the magnitude of -32768 does not fit in 16 bits. On a tie x goes
    // before y, and y before z.
    if (*axisCode == 0) {
        int32_t nx = std::abs(int32_t{normal[0]}), ny = std::abs(int32_t{normal[1]}),
                nz = std::abs(int32_t{normal[2]});
        if (nx >= ny && nx >= nz)
            *axisCode = 1;
        else if (ny >= nx && ny >= nz)
            *axisCode = 2;
        else
            *axisCode = 3;
    }
    // A bad index is remembered while the remaining points are still appended, so out can end up
    // shorter than the index list. A failed append returns at once and leaves what was already
    // added.
    int result = 0;
    for (int32_t i = 0; i < indices->GetCount(); ++i) {
        int16_t index = *static_cast<const int16_t*>(indices->ItemPtr(i));
        if (index < 0 || index >= points->GetCount()) {
            result = kArrayBadIndex;
            continue;
        }
        FixedPoint3 p = *static_cast<const FixedPoint3*>(points->ItemPtr(index));
        FixedPoint2 q;
        switch (*axisCode) {
        case 1:
            q = {p.y, p.z};
            break;
        case 2:
            q = {p.z, p.x};
            break;
        default:
            q = {p.x, p.y};
            break;
        }
        int r = out->Append(&q);
        if (r < 0)
            return r;
    }
    return result;
}

void SinCosDegrees(int32_t deg, int32_t* sine, int32_t* cosine)
{
    // The remainder keeps the sign of deg, so -30 stays -30 and needs the turn added to become
    // 330.
    deg %= 360;
    if (deg < 0)
        deg += 360;
    // The cosine is read as the sine 90 degrees further on. For 300 that is 390, wrapped to 30,
    // which gives 64; for 270 it is entry 360, which the table also holds.
    int32_t c = deg + 90;
    if (c > 360)
        c -= 360;
    *sine = DegreeSineTable[deg];
    *cosine = DegreeSineTable[c];
}

// Takes atan2(a, b) in degrees less 90: (1,0) gives 0 and (0,1) gives 270, as does the zero
// vector. The fraction is cut toward zero before wrapping, so -0.5 becomes 0 and not 359.
int32_t VectorAngleDegrees(int32_t a, int32_t b)
{
    int32_t deg = (a == 0 && b == 0)
        ? -90
        : static_cast<int32_t>(
            std::atan2(static_cast<double>(a), static_cast<double>(b)) * 57.29577951308232 - 90.0);
    while (deg < 0)
        deg += 360;
    while (deg > 359)
        deg -= 360;
    return deg;
}

DynArray* MakeCirclePoints(
    int32_t count, int32_t cx, int32_t cy, int32_t radius, int32_t startDegrees)
{
    if (count < 1)
        return nullptr;
    DynArray* list = DynArray::Create(count, sizeof(IntPoint), count);
    if (list == nullptr)
        return nullptr;
    int32_t start = startDegrees % 360;
    if (start < 0)
        start += 360;
    double step = 360.0 / count;
    for (int32_t i = 0; i < count; ++i) {
        // The position is computed from i rather than summed, so cutting to whole degrees does not
        // build up: seven points fall at 0, 51, 102, 154, 205, 257 and 308. More than 360 points
        // repeat some directions.
        int32_t deg = static_cast<int32_t>(start + i * step) % 360;
        int32_t s, c;
        // The sine stops at 127 of 128, so a radius of 100 reaches (12700 + 64) >> 7 = 99 units
        // along an axis. Subtracting the sine term makes angles grow toward smaller y.
        SinCosDegrees(deg, &s, &c);
        // Arithmetic shifts: the division by 128 rounds half up.
        IntPoint p{static_cast<int32_t>(cx + ((int64_t{radius} * c + 64) >> 7)),
            static_cast<int32_t>(cy - ((int64_t{radius} * s + 64) >> 7))};
        list->SetItem(i, &p);
    }
    return list;
}

// (vx, vy) leads from the centre to the first vertex and so sets both radius and starting angle;
// later vertices follow at falling angles. The angle returned is in radians. With n below 1 the
// list stays empty, and a failed append leaves it short.
Fixed MakeRegularPolygon(DynArray* list, Fixed cx, Fixed cy, Fixed vx, Fixed vy, int32_t n)
{
    list->SetCount(0);
    double dx = FixedToDouble(vx), dy = FixedToDouble(vy);
    double r = std::sqrt(dx * dx + dy * dy);
    double t = (vx == 0 && vy == 0) ? 0.0 : std::atan2(dy, dx);
    double first = t;
    double ccx = FixedToDouble(cx), ccy = FixedToDouble(cy);
    for (int32_t i = 0; i < n; ++i) {
        FixedPoint2 p{DoubleToFixed(ccx + r * std::cos(t)), DoubleToFixed(ccy + r * std::sin(t))};
        if (list->Append(&p) < 0)
            break;
        t -= 6.283185307179586 / n;
    }
    return DoubleToFixed(first);
}

namespace {

void RotatedCorners(IntPoint out[4], IntPoint p, IntPoint a, IntPoint e, Fixed u, int32_t mode)
{
    // Only the low three bits choose the dropped offset, so bit 8 can be combined with them. The
    // comparison with mode 1 further down looks at the whole value.
    bool dropX = (mode & 7) == 2, dropY = (mode & 7) == 4;
    // An unturned view is handled in whole integers, giving an axis-parallel rectangle with a and
    // the offset p as opposite corners. Bit 8 plays no part here.
    if (u == 0) {
        int32_t ex = dropX ? 0 : e.x, ey = dropY ? 0 : e.y;
        IntPoint q{p.x + ex, p.y + ey};
        out[0] = a;
        out[1] = {a.x, q.y};
        out[2] = q;
        out[3] = {q.x, a.y};
        return;
    }
    // The constants are the stored ones (not exactly pi/2 and 2 pi): shapes already drawn
    // depend on them.
    double du = FixedToDouble(u);
    double s = std::sin(du), c = std::sin(du + 1.570196);
    // Turns the offset e and the drag p - a into the view's axes, where their sums w and h are the
    // sides of the rectangle. Offsets are dropped after this turn, so they are dropped along the
    // view's axes.
    double ex = e.x * c - e.y * s, ey = e.x * s + e.y * c;
    double qx = static_cast<double>(p.x) - a.x, qy = static_cast<double>(p.y) - a.y;
    double dx = qx * c - qy * s, dy = qx * s + qy * c;
    double s2 = std::sin(6.283185 - du), c2 = std::sin(6.283185 - du - 1.570196);
    if (dropX)
        ex = 0;
    if (dropY)
        ey = 0;
    double w = ex + dx, h = ey + dy;
    int32_t l, m, n, o;
    // Bit 8 leaves the sides unturned. Otherwise they are turned back by 2 pi - u; c2 comes out as
    // the negated cosine, which is why l and o are subtracted from the anchor below.
    if (mode & 8) {
        l = static_cast<int32_t>(w), m = 0, n = 0, o = static_cast<int32_t>(h);
    } else {
        l = static_cast<int32_t>(w * c2), m = static_cast<int32_t>(w * s2);
        n = static_cast<int32_t>(h * s2), o = static_cast<int32_t>(h * c2);
    }
    out[0] = a;
    out[1] = {a.x - l, a.y + m};
    // Mode 1 takes the far corner straight from p + e, free of the truncation in the four parts.
    out[2] = mode == 1 ? IntPoint{p.x + e.x, p.y + e.y} : IntPoint{a.x - l - n, a.y + m - o};
    out[3] = {a.x - n, a.y - o};
}

} // namespace

void MakeRotatedShapePoints(
    IntPoint out[4], IntPoint p, IntPoint a, IntPoint e, Fixed u, int32_t mode, int32_t draw)
{
    RotatedCorners(out, p, a, e, u, mode);
    if (!draw)
        return;
    PortMoveTo(out[0].x, out[0].y);
    // The mask turns i = 4 into corner 0, which closes the outline.
    for (int i = 1; i <= 4; ++i)
        PortLineTo(out[i & 3].x, out[i & 3].y);
}

void DrawRectOutline(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2),
                  b = std::max(y1, y2);
    PortMoveTo(l, t);
    PortLineTo(r, t);
    PortLineTo(r, b);
    PortLineTo(l, b);
    PortLineTo(l, t);
}

void DrawBevelFrame(const IntRect* rect)
{
    const RECT r = {rect->left, rect->top, rect->right, rect->bottom};
    // The erase has to come before the frame, or it would wipe the frame out.
    PortEraseRect(&r);
    PortFrameRect(&r);
    PortMoveTo(rect->left + 2, rect->bottom);
    PortLineTo(rect->right, rect->bottom);
    PortLineTo(rect->right, rect->top + 2);
}

void TruncateTextToWidth(char* text, int32_t width)
{
    HDC dc = GetCurrentDC();
    if (!text || !dc)
        return;
    char buffer[256];
    const size_t length = std::min<size_t>(std::strlen(text), 255);
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    // Leaves room for three dots and the terminator: 252 + 4 = 256.
    size_t n = std::min<size_t>(length, 252);
    auto wide = [&] {
        SIZE size{0, 0};
        GetTextExtentPoint(dc, buffer, int(std::strlen(buffer)), &size);
        return size.cx > width;
    };
    bool cut = false;
    // Drops one character per turn and writes the dots over the end: "Hall" becomes "Hal...", then
    // "Ha...". The result can be longer than the original text. At n = 0 the bare dots remain,
    // even if they are still too wide.
    while (n > 0 && wide()) {
        --n;
        std::memcpy(buffer + n, "...", 4);
        cut = true;
    }
    if (cut)
        std::memcpy(text, buffer, std::strlen(buffer) + 1);
}

namespace {

// Rounds half up to whole units.
int32_t RoundFixed(Fixed v) { return (v >> 16) + ((v & 0xFFFF) >= 0x8000 ? 1 : 0); }

// Gives a new region that the caller must delete, or null for a missing or empty list.
HRGN RegionOf(const DynArray* points)
{
    if (!points || points->GetCount() < 1)
        return nullptr;
    std::vector<POINT> pts;
    for (int32_t i = 0; i < points->GetCount(); ++i) {
        FixedPoint2 p{};
        points->GetItem(i, &p);
        pts.push_back({RoundFixed(p.x), RoundFixed(p.y)});
    }
    return CreatePolygonRgn(pts.data(), int(pts.size()), WINDING);
}

} // namespace

// Two separate regions are needed, because Cover deletes and replaces uncovered while whole stays.
// If only one could be made it remains set, so Destroy is still due after -1. Creating again
// without Destroy would lose the old handles.
int PolyRegion::Create(const DynArray* points)
{
    whole = RegionOf(points);
    uncovered = RegionOf(points);
    return whole && uncovered ? 0 : -1;
}

int PolyRegion::Cover(const DynArray* points)
{
    HRGN polygon = RegionOf(points);
    if (!polygon || !whole || !uncovered) {
        if (polygon)
            DeleteObject(polygon);
        return 0;
    }
    // CombineRgn needs an existing region as its destination, hence the empty placeholders here
    // and below.
    HRGN inside = CreateRectRgn(0, 0, 0, 0);
    int changed = 0;
    if (CombineRgn(inside, polygon, whole, RGN_AND) != NULLREGION) {
        HRGN rest = CreateRectRgn(0, 0, 0, 0);
        // Takes the overlap away from what was left. Comparing before the old region is deleted
        // tells whether anything changed, so covering the same part twice gives 0 the second time.
        CombineRgn(rest, uncovered, inside, RGN_DIFF);
        changed = EqualRgn(rest, uncovered) ? 0 : 1;
        DeleteObject(uncovered);
        uncovered = rest;
    }
    DeleteObject(inside);
    DeleteObject(polygon);
    return changed;
}

int PolyRegion::AnyUncovered() const
{
    if (!uncovered)
        return 0;
    // The copy is made just for the return value of CombineRgn, which tells whether the source is
    // empty.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    const int kind = CombineRgn(copy, uncovered, nullptr, RGN_COPY);
    DeleteObject(copy);
    return kind != NULLREGION && kind != ERROR ? 1 : 0;
}

void PolyRegion::Destroy()
{
    if (whole)
        DeleteObject(whole);
    if (uncovered)
        DeleteObject(uncovered);
    // Cleared handles let a second call find nothing to delete.
    whole = uncovered = nullptr;
}

// Edges move only inward, to at most 8 units from the point. If the point is far away the
// rectangle turns inside out: 0..10 in x with x = 50 becomes left 42, right 10.
void ClipRectAroundPoint(IntRect* rect, int32_t x, int32_t y)
{
    if (rect->left < x - 8)
        rect->left = x - 8;
    if (rect->right > x + 8)
        rect->right = x + 8;
    if (rect->top < y - 8)
        rect->top = y - 8;
    if (rect->bottom > y + 8)
        rect->bottom = y + 8;
}

void NormalizeRect(IntRect* rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    rect->left = x1 < x2 ? x1 : x2;
    rect->right = x1 < x2 ? x2 : x1;
    rect->top = y1 < y2 ? y1 : y2;
    rect->bottom = y1 < y2 ? y2 : y1;
}

int32_t AverageFourWords(const uint16_t colour[3])
{
    // The sum reaches at most 229373, well within int32_t. Black gives 8192 and white 57343, so
    // the result stays clear of both ends.
    return (int32_t{colour[0]} + colour[1] + colour[2] + 0x8000) >> 2;
}
