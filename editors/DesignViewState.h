// The projection of one orthographic design view (or one side of the surface editor): its
// orientation, zoom, visible part of the world and pixel offsets, and the axis permutations of
// the eight orientations both ways, in 16.16 and in 16-bit whole units.
//
// View coordinates are X right, Y up, Z towards the viewer; pixels have y down, so each step from
// view units to pixels negates Y. The model reads it through its ViewState interface.
#pragma once

#include <cstdint>

#include "model/ViewOutline.h"
#include "platform/Fixed.h"
#include "platform/Geometry.h"

class DynArray;

struct FixedTriple {
    Fixed a, b, c;
};

// Which way DesignViewState::TransformPoint maps: world points into the view's axes (x right,
// y up, z towards the viewer), or the view's back into the world.
enum TransformDirection : int {
    kWorldToView = 0,
    kViewToWorld = 1,
};

class DesignViewState final : public ViewState {
public:
    DesignViewState() { Init(); }

    void Init();
    // paneRect in pixels; visibleWorld in whole world units (top the larger y); the world
    // origin's pixel offset; zoom in pixels per unit (16.16).
    void Setup(const IntRect& paneRect, const IntRect& visibleWorld, int32_t originX,
        int32_t originY, Fixed zoom, int colourClass);
    // Puts the dotted pattern's dot on the drawing offset, so dotted fills scroll with the view.
    void AlignPatterns() const;

    void SetPenFactors(int16_t a, int16_t b);
    void SetOrientation(int o);
    int GetOrientation() const override { return orientation_; }
    Fixed GetZoom() const { return zoom_; }
    IntPoint GetOrigin() const override { return drawOffset_; }
    int GetColorDepth() const override { return colourClass_; }
    int SetSurfaceSide(int side);
    // False only when the rectangle (whole view units, top the larger y) lies wholly outside
    // the visible world rectangle: how outlines keep their bounds.
    int RectVisible(const IntRect& r) const override;

    // A direction that is neither gives zeros.
    FixedPoint3 TransformPoint(TransformDirection direction, Fixed x, Fixed y, Fixed z) const;
    // A point of the view's plane (depth 0) in the world.
    FixedPoint3 ViewToWorld(Fixed x, Fixed y) const
    {
        return TransformPoint(kViewToWorld, x, y, 0);
    }
    FixedPoint2 ProjectPoint(TransformDirection direction, Fixed x, Fixed y, Fixed z) const;
    FixedPoint2 ProjectPoint(const FixedPoint3& p) const override
    {
        return ProjectPoint(kWorldToView, p.x, p.y, p.z);
    }
    // x low and y high in the packed words; design views (orientations 1 to 6) only.
    void TransformShortPoint(TransformDirection direction, uint32_t packedXY, int16_t z,
        uint32_t* outXY, int16_t* outZ) const;
    IntPoint ProjectToPixels(Fixed x, Fixed y, Fixed z) const;
    void ProjectToPixels3(Fixed x, Fixed y, Fixed z, int32_t out[3]) const;
    IntPoint ScaleToView(Fixed dx, Fixed dy) const override;
    void ScaleVector(Fixed x, Fixed y, Fixed z, int32_t out[4]) const;
    Fixed MapSurfaceCoordinate(Fixed u) const { return orientation_ == 7 ? -u : u; }
    FixedPoint2 MapSurfacePoint(Fixed u, Fixed v) const
    {
        return orientation_ == 7 ? FixedPoint2{-u, v} : FixedPoint2{u, v};
    }

    Fixed MapDepth(Fixed a, Fixed b, Fixed c, int mode) const;
    Fixed MapDepth(const FixedPoint3& p, int mode) const override
    {
        return MapDepth(p.x, p.y, p.z, mode);
    }
    // The depth component of an angle triple (radians, 16.16) in whole degrees 0..359.
    int32_t DepthAngleDegrees(Fixed a, Fixed b, Fixed c) const;
    FixedTriple DepthAngles(Fixed value) const;
    FixedTriple MapAngles(int mode, Fixed a, Fixed b, Fixed c) const;
    int MapOrientation(int axis) const override;
    // 2 edge-on; 4 along the depth axis, 8 slanted; plus 1 when it points at the viewer.
    int ClassifyDirection(int16_t x, int16_t y, int16_t z) const;

    // Turns a drawn outline (FixedPoint2 view points) into a profile about its centre in the
    // profile's own axes, every one wound the same way; answers the centre as a world point.
    FixedPoint3 NormaliseOutline(
        DynArray* points, Fixed dx, Fixed dy, Fixed dz, int keepOrigin) const;
    static FixedPoint3 FixedPointFromShorts(uint32_t packedXY, int16_t z);
    static void ShortPointFromFixed(Fixed x, Fixed y, Fixed z, uint32_t* packedXY, int16_t* outZ);

    const IntRect& GetHitRect() const { return hitRect_; }
    const IntRect& GetVisibleWorld() const { return visibleWorld_; }
    const IntRect& GetVisiblePixels() const { return visiblePixels_; }
    int16_t penFactors[2] = {1, 1};

private:
    IntRect hitRect_ = {0, 0, 0, 0};
    IntRect visibleWorld_ = {0, 0, 0, 0};
    IntPoint origin_ = {0, 0};
    IntRect visiblePixels_ = {0, 0, 0, 0};
    IntPoint drawOffset_ = {0, 0};
    Fixed zoom_ = 0;
    int colourClass_ = 0;
    int orientation_ = 0;
};

// View titles by orientation 1..6 ("Top" ... "Left"); null for others.
const char* ViewOrientationName(int orientation);
