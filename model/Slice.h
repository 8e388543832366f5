// The slice of a design object: the plane plus the tumble editor's reference point and corners.
#pragma once

#include "model/SlicePlane.h"

class Slice : public SlicePlane {
public:
    // Reference point (0, 0, 0), then the plane.
    void Init(Fixed a, Fixed b, Fixed c, Fixed d) override;

    void SetPoint(Fixed x, Fixed y, Fixed z) { point = {x, y, z}; }
    FixedPoint3 GetPoint() const { return point; }
    void SetCorners(Fixed x1, Fixed y1, Fixed x2, Fixed y2);
    void GetCorners(FixedPoint2* first, FixedPoint2* second) const;
    // Scales the corners, then the plane; the reference point stays.
    void Scale(Fixed s);
    // The 40-byte extension record: a dropped triple, the point, the two corners. Answers 0.
    int TransferExtension(ChunkStream* stream);

    FixedPoint3 point = {0, 0, 0};
    FixedPoint2 corner1 = {0, 0};
    FixedPoint2 corner2 = {0, 0};
};
