// What part of a face (or of a feature on it) the faces linked behind it cover: polygons are
// projected across the dominant axis of the face's normal and taken out of a region one by one.
#pragma once

#include <cstdint>
#include <vector>

class DynArray;
class ModelObject;
class SurfaceRender;

struct PlanePoint {
    double x, y;
};

// The signed area of the closed polygon: positive when it runs counter-clockwise.
double PlaneArea(const std::vector<PlanePoint>& p);

// A polygon region as convex pieces.
class CoverRegion {
public:
    explicit CoverRegion(const std::vector<PlanePoint>& convex);
    // Takes the convex polygon out; answers whether that removed any area.
    bool Subtract(const std::vector<PlanePoint>& convex);
    bool IsEmpty() const;

private:
    std::vector<std::vector<PlanePoint>> pieces_;
};

// 1 x, 2 y, 3 z: the axis of the normal's largest component (ties to the earlier axis).
int DominantAxisOf(const int16_t normal[3]);
// The face's corners from the object's world vertices, the dominant axis dropped.
std::vector<PlanePoint> ProjectFace(
    const ModelObject* object, const SurfaceRender* record, int axis);
// The points (FixedPoint3) of a list, projected the same way.
std::vector<PlanePoint> ProjectPoints(const DynArray* points, int axis);
