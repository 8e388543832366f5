/*
 * Turns a run of recorded placements into a denser list that lies on a spline through them.
 * ResamplePath measures the segments, then slides a window of four placements along the run, with
 * phantom ones beyond either end, and gives each segment inserted points in proportion to its
 * length. Positions are blended as plain numbers, while angles, in 1/256 turn, are blended along
 * the shorter arc. A failed append ends the loop, and the partial list is destroyed.
 */
#include "walkview/PathResample.h"

#include <cmath>

#include "platform/DynArray.h"

namespace {

// Into 0..256 (256 itself kept), as repeated steps of a whole turn would bring it.
double NormaliseAngle(double a)
{
    // 600 becomes 600 - 256 * 2 = 88, and -10 becomes 246.
    if (a > 256.0)
        a -= 256.0 * std::ceil((a - 256.0) / 256.0);
    if (a < 0.0)
        a += 256.0 * std::ceil(-a / 256.0);
    return a;
}

// The first operand moved by a turn so that it lies within half a turn of the second.
double ShorterArc(double first, double second)
{
    const double d = first - second;
    // 250 against 10 becomes -6; a difference of exactly 128 is left as it is.
    if (d > 128.0)
        return first - 256.0;
    if (d < -128.0)
        return first + 256.0;
    return first;
}

double AngleDifference(Fixed a, Fixed b)
{
    double d = NormaliseAngle(FixedToDouble(a)) - NormaliseAngle(FixedToDouble(b));
    if (d > 128.0)
        d -= 256.0;
    if (d < -128.0)
        d += 256.0;
    return d;
}

double Coordinate(const FixedPoint3& p, int i) { return FixedToDouble(i == 0 ? p.x : (i == 1 ? p.y : p.z)); }

void Corners(const DynArray* path, int32_t index, FixedPoint3* position, FixedPoint3* orientation)
{
    PathAt(path, index)->Get(position, orientation);
}

} // namespace

double PathSegmentLength(const FixedPoint3& positionA, const FixedPoint3& orientationA,
    const FixedPoint3& positionB, const FixedPoint3& orientationB)
{
    double sum = 0.0;
    for (int i = 0; i < 3; i++) {
        const double d = Coordinate(positionA, i) - Coordinate(positionB, i);
        sum += d * d;
    }
    const double angles[3] = {AngleDifference(orientationA.x, orientationB.x),
        AngleDifference(orientationA.y, orientationB.y),
        AngleDifference(orientationA.z, orientationB.z)};
    for (double d : angles)
        sum += d * d;
    return std::sqrt(sum);
}

double CatmullRomValue(double pm, double p0, double p1, double p2, double t)
{
    // The a values run through neighbouring pairs, and the b values blend those over a span of
    // two, which is why the result is halved. At t = 0 both a1 and a2 equal p0, so the curve
    // starts exactly there.
    const double a1 = -t * pm + (t + 1.0) * p0;
    const double a2 = (1.0 - t) * p0 + t * p1;
    const double a3 = (2.0 - t) * p1 + (t - 1.0) * p2;
    const double b1 = (1.0 - t) * a1 + (t + 1.0) * a2;
    const double b2 = (2.0 - t) * a2 + t * a3;
    return ((1.0 - t) * b1 + t * b2) / 2.0;
}

double CatmullRomAngle(double am, double a0, double a1, double a2, double t)
{
    am = NormaliseAngle(am);
    a0 = NormaliseAngle(a0);
    a1 = NormaliseAngle(a1);
    a2 = NormaliseAngle(a2);
    // Each blend moves only its own copy of the first operand.
    double A1 = -t * ShorterArc(am, a0) + (t + 1.0) * a0;
    double A2 = (1.0 - t) * ShorterArc(a0, a1) + t * a1;
    double A3 = (2.0 - t) * ShorterArc(a1, a2) + (t - 1.0) * a2;
    // ShorterArc shifts by one turn at most, so blends that have left 0..256 are brought back
    // before they are compared again.
    A1 = NormaliseAngle(A1);
    A2 = NormaliseAngle(A2);
    A3 = NormaliseAngle(A3);
    // Halved here, not at the end as in CatmullRomValue, since a doubled angle could not be
    // normalised.
    double B1 = ((1.0 - t) * ShorterArc(A1, A2) + (t + 1.0) * A2) / 2.0;
    double B2 = ((2.0 - t) * ShorterArc(A2, A3) + t * A3) / 2.0;
    B1 = NormaliseAngle(B1);
    B2 = NormaliseAngle(B2);
    return (1.0 - t) * ShorterArc(B1, B2) + t * B2;
}

FixedPoint3 ExtendPosition(const FixedPoint3& n, const FixedPoint3& f)
{
    auto one = [](Fixed a, Fixed b) { return FixAdd(a, FixShift(FixSub(a, b), -1)); };
    return FixedPoint3{one(n.x, f.x), one(n.y, f.y), one(n.z, f.z)};
}

FixedPoint3 ExtendOrientation(const FixedPoint3& n, const FixedPoint3& f)
{
    // Near 2 and far 250 give -246, which CatmullRomAngle normalises to 10, so the turn goes on by
    // the same 8 units.
    auto one = [](Fixed a, Fixed b) { return FixAdd(a, FixSub(a, b)); };
    return FixedPoint3{one(n.x, f.x), one(n.y, f.y), one(n.z, f.z)};
}

int InterpolatePathPoint(DynArray* list, const FixedPoint3 positions[4],
    const FixedPoint3 orientations[4], double t)
{
    Fixed place[3], turn[3];
    for (int i = 0; i < 3; i++) {
        place[i] = DoubleToFixed(CatmullRomValue(Coordinate(positions[0], i),
            Coordinate(positions[1], i), Coordinate(positions[2], i), Coordinate(positions[3], i), t));
        turn[i] = DoubleToFixed(CatmullRomAngle(Coordinate(orientations[0], i),
            Coordinate(orientations[1], i), Coordinate(orientations[2], i),
            Coordinate(orientations[3], i), t));
    }
    return AppendPathPoint(list, FixedPoint3{place[0], place[1], place[2]},
        FixedPoint3{turn[0], turn[1], turn[2]});
}

int EmitPathSegment(DynArray* list, const FixedPoint3 positions[4],
    const FixedPoint3 orientations[4], int32_t count)
{
    int r = AppendPathPoint(list, positions[1], orientations[1]);
    // A count of 3 gives t = 0.25, 0.5 and 0.75; t = 1 is left out, because the caller appends
    // that point next.
    const double h = 1.0 / (double(count) + 1.0);
    for (int32_t i = 1; i <= count && r == 0; i++)
        r = InterpolatePathPoint(list, positions, orientations, i * h);
    return r;
}

DynArray* ResamplePath(const DynArray* path, int32_t first, int32_t last, int32_t density)
{
    const int32_t step = first < last ? 1 : -1;
    // Computed in 64 bits so that distant ends cannot overflow. From 5 to 2 the step is -1 and n
    // is 4; equal ends give 1.
    const int64_t n = int64_t(step) * (int64_t(last) - first) + 1;
    if (first < 0 || last < 0 || n > PathCount(path))
        return nullptr;
    const int32_t count = int32_t(n);
    auto at = [&](int32_t k) { return first + k * step; };
    DynArray* out = NewPathList();
    if (!out)
        return nullptr;
    FixedPoint3 p[4], o[4];
    if (count == 1) {
        Corners(path, at(0), &p[0], &o[0]);
        if (AppendPathPoint(out, p[0], o[0]) != 0) {
            DestroyPathList(out);
            return nullptr;
        }
        return out;
    }
    double total = 0.0;
    for (int32_t k = 0; k + 1 < count; k++) {
        Corners(path, at(k), &p[0], &o[0]);
        Corners(path, at(k + 1), &p[1], &o[1]);
        total += PathSegmentLength(p[0], o[0], p[1], o[1]);
    }
    // Dividing by the points, not the segments, makes the insertions total about density * count:
    // three points 6 apart give average 4, and density 2 puts 3 into each segment.
    const double average = total / count;
    // The window of four: the phantom before the first point, then the first three.
    Corners(path, at(0), &p[1], &o[1]);
    Corners(path, at(1), &p[2], &o[2]);
    p[0] = ExtendPosition(p[1], p[2]);
    o[0] = ExtendOrientation(o[1], o[2]);
    int r = 0;
    for (int32_t k = 0; k + 1 < count && r == 0; k++) {
        if (k + 2 < count) {
            Corners(path, at(k + 2), &p[3], &o[3]);
        } else {
            p[3] = ExtendPosition(p[2], p[1]);
            o[3] = ExtendOrientation(o[2], o[1]);
        }
        // A path that never moves (total 0) gets no placements between its points.
        int32_t inserted = 0;
        if (average > 0.0 && density > 0) {
            const double s = density * PathSegmentLength(p[1], o[1], p[2], o[2]) / average;
            // Clamped first, because converting a double beyond the int range is undefined.
            inserted = s < double(INT32_MAX) ? int32_t(s) : INT32_MAX;
        }
        r = EmitPathSegment(out, p, o, inserted);
        for (int i = 0; i < 3; i++) {
            p[i] = p[i + 1];
            o[i] = o[i + 1];
        }
    }
    // After the last shift p[1] holds the run's final point, which no segment has appended.
    if (r == 0)
        r = AppendPathPoint(out, p[1], o[1]);
    if (r != 0) {
        DestroyPathList(out);
        return nullptr;
    }
    return out;
}
