// A smoother path through a run of recorded placements: between neighbours, placements on a
// Catmull-Rom spline, as many as their distance asks for. The path movie plays along it.
#pragma once

#include "model/ObserverPlacement.h"

class DynArray;

// A new list of new points (the caller frees both): the run from `first` to `last` (backwards
// when last < first), every chosen point once and `density` times the average count of
// placements between them. Null when the path holds fewer points than the run.
DynArray* ResamplePath(const DynArray* path, int32_t first, int32_t last, int32_t density);

// Model units and 1/256 turns mixed one to one; angles along the shorter arc.
double PathSegmentLength(const FixedPoint3& positionA, const FixedPoint3& orientationA,
    const FixedPoint3& positionB, const FixedPoint3& orientationB);
// The uniform spline through p0 (t = 0) and p1 (t = 1) with neighbours pm and p2.
double CatmullRomValue(double pm, double p0, double p1, double p2, double t);
// The same for angles in 1/256 turn, every blend along the shorter arc; the result may lie
// outside 0..256.
double CatmullRomAngle(double am, double a0, double a1, double a2, double t);
// Appends (P0, O0), then `count` placements evenly spaced in the spline parameter.
int EmitPathSegment(DynArray* list, const FixedPoint3 positions[4],
    const FixedPoint3 orientations[4], int32_t count);
int InterpolatePathPoint(DynArray* list, const FixedPoint3 positions[4],
    const FixedPoint3 orientations[4], double t);
// The phantom neighbours beyond the ends of a run.
FixedPoint3 ExtendPosition(const FixedPoint3& nearPoint, const FixedPoint3& farPoint);
FixedPoint3 ExtendOrientation(const FixedPoint3& nearPoint, const FixedPoint3& farPoint);
