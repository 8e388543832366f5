/*
 * Converts points, depths, angles and outlines between a view's axes and the world's by switching
 * on one stored orientation number. Setup stores zoom, offsets and rectangles but not the
 * orientation, which SetOrientation or SetSurfaceSide picks; while it is 0 the transforms give
 * zeros. TransformPoint holds the point permutations that the projection, short-point and outline
 * methods go through, with zoom applied afterwards where pixels are wanted. Angle triples and
 * direction classes have their own switches, which have to stay consistent with it.
 */
#include "editors/DesignViewState.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/DynArray.h"
#include "platform/PortDrawing.h"

namespace {

constexpr Fixed kDegreesPerRadian = 0x394BB8;

// Shifts as unsigned so that negative values are well defined. Only the low 16 bits of v survive,
// so whole units must fit -32768..32767.
Fixed Whole(int32_t v) { return Fixed(uint32_t(v) << 16); }

int32_t HalfUp(Fixed v) { return (v >> 16) + ((v >> 15) & 1); }

} // namespace

const char* ViewOrientationName(int orientation)
{
    static const char* const names[] = {"Top", "Bottom", "Front", "Back", "Right", "Left"};
    return orientation >= 1 && orientation <= 6 ? names[orientation - 1] : nullptr;
}

void DesignViewState::Init()
{
    penFactors[0] = penFactors[1] = 1;
    lineWidth = 1;
}

void DesignViewState::Setup(const IntRect& pane, const IntRect& world, int32_t originX,
    int32_t originY, Fixed zoom, int colourClass)
{
    hitRect_ = {pane.left - 5, pane.top - 5, pane.right + 5, pane.bottom + 5};
    hitRect = hitRect_;
    visibleWorld_ = world;
    origin_ = drawOffset_ = {originX, originY};
    zoom_ = zoom;
    colourClass_ = colourClass;
    // World top is the larger y, so negating it yields the smaller pixel row: at zoom 2.0, top 100
    // and bottom -50 become rows -200 and 100.
    visiblePixels_ = {FixMulToInt(Whole(world.left), zoom), FixMulToInt(Whole(-world.top), zoom),
        FixMulToInt(Whole(world.right), zoom), FixMulToInt(Whole(-world.bottom), zoom)};
    // What feature outlines keep their marks within: the visible pixels, y down.
    rect = visiblePixels_;
    // Reads drawOffset_, so it has to come after the assignment above.
    AlignPatterns();
}

void DesignViewState::AlignPatterns() const
{
    // C++ remainders keep the sign of the dividend; adding 8 brings the phase into 0..7, so an
    // offset of -3 gives 5.
    PortSetDotPattern(((drawOffset_.x % 8) + 8) % 8, ((drawOffset_.y % 8) + 8) % 8);
}

void DesignViewState::SetPenFactors(int16_t a, int16_t b)
{
    penFactors[0] = a;
    penFactors[1] = b;
    lineWidth = a;
}

// Accepts any number; the mapping switches answer zeros for one they do not list.
void DesignViewState::SetOrientation(int o)
{
    if (o != orientation_)
        orientation_ = o;
}

// Sides other than 0 and 2 leave the orientation as it was, and the argument is returned unchanged
// either way.
int DesignViewState::SetSurfaceSide(int side)
{
    if (side == 0)
        orientation_ = 7;
    else if (side == 2)
        orientation_ = 8;
    return side;
}

int DesignViewState::RectVisible(const IntRect& r) const
{
    const IntRect& v = visibleWorld_;
    // The comparisons are strict, so rectangles that merely share an edge count as visible.
    return r.top < v.bottom || v.top < r.bottom || v.right < r.left || r.right < v.left ? 0 : 1;
}

FixedPoint3 DesignViewState::TransformPoint(
    TransformDirection direction, Fixed x, Fixed y, Fixed z) const
{
    if (direction != kWorldToView && direction != kViewToWorld)
        return {0, 0, 0};
    // The two directions part only in the side views 3, 5 and 6.
    const bool second = direction == kViewToWorld;
    switch (orientation_) {
    case 1:
    case 8:
        return {x, y, z};
    case 2:
        return {-x, y, -z};
    case 3:
        // A cyclic or signed swap is not its own inverse, hence two forms. World (1, 2, 3) becomes
        // view (1, 3, -2), and the second form takes that back to (1, 2, 3).
        return second ? FixedPoint3{x, -z, y} : FixedPoint3{x, z, -y};
    case 4:
        return {-x, z, y};
    case 5:
        return second ? FixedPoint3{z, x, y} : FixedPoint3{y, z, x};
    case 6:
        return second ? FixedPoint3{-z, -x, y} : FixedPoint3{-y, z, -x};
    case 7:
        // Depth is dropped here, so mapping there and back loses z.
        return {-x, y, 0};
    default:
        return {0, 0, 0};
    }
}

FixedPoint2 DesignViewState::ProjectPoint(
    TransformDirection direction, Fixed x, Fixed y, Fixed z) const
{
    const FixedPoint3 v = TransformPoint(direction, x, y, z);
    return {v.x, v.y};
}

void DesignViewState::TransformShortPoint(TransformDirection direction, uint32_t packedXY,
    int16_t z, uint32_t* outXY, int16_t* outZ) const
{
    *outXY = 0;
    *outZ = 0;
    if ((direction != kWorldToView && direction != kViewToWorld) || orientation_ < 1
        || orientation_ > 6)
        return;
    // The int16_t casts restore each half's sign before widening.
    const int16_t x = int16_t(packedXY & 0xFFFF), y = int16_t(packedXY >> 16);
    // Whole inputs are only permuted or negated, so the fraction stays zero and the shifts below
    // need no rounding.
    const FixedPoint3 r = TransformPoint(direction, Whole(x), Whole(y), Whole(z));
    *outXY = uint32_t(uint16_t(r.x >> 16)) | (uint32_t(uint16_t(r.y >> 16)) << 16);
    *outZ = int16_t(r.z >> 16);
}

IntPoint DesignViewState::ProjectToPixels(Fixed x, Fixed y, Fixed z) const
{
    const FixedPoint3 v = TransformPoint(kWorldToView, x, y, z);
    // The result is relative to the world origin; drawOffset_ is not added.
    return {FixMulToInt(v.x, zoom_), -FixMulToInt(v.y, zoom_)};
}

void DesignViewState::ProjectToPixels3(Fixed x, Fixed y, Fixed z, int32_t out[3]) const
{
    const FixedPoint3 v = TransformPoint(kWorldToView, x, y, z);
    out[0] = FixMulToInt(v.x, zoom_);
    out[1] = -FixMulToInt(v.y, zoom_);
    // Depth is negated as well, so it grows away from the viewer.
    out[2] = -FixMulToInt(v.z, zoom_);
}

IntPoint DesignViewState::ScaleToView(Fixed dx, Fixed dy) const
{
    // Takes offsets already in view axes, so orientation plays no part.
    return {FixMulToInt(dx, zoom_), -FixMulToInt(dy, zoom_)};
}

void DesignViewState::ScaleVector(Fixed x, Fixed y, Fixed z, int32_t out[4]) const
{
    out[0] = HalfUp(FixMul(x, zoom_));
    out[1] = HalfUp(FixMul(y, zoom_));
    out[2] = HalfUp(FixMul(z, zoom_));
    out[3] = 0;
}

// Picks from a triple in angle order, not x, y, z: views 3 and 4 look along y but use a, and 5 and
// 6 look along x but use b. Mode 1 also applies the view's sign.
Fixed DesignViewState::MapDepth(Fixed a, Fixed b, Fixed c, int mode) const
{
    if (mode != 0 && mode != 1)
        return 0;
    switch (orientation_) {
    case 1:
        return c;
    case 2:
        return mode == 0 ? c : -c;
    case 3:
        return mode == 0 ? a : -a;
    case 4:
        return a;
    case 5:
        return b;
    case 6:
        return mode == 0 ? b : -b;
    case 7:
        return -c;
    case 8:
        return c;
    default:
        return 0;
    }
}

int32_t DesignViewState::DepthAngleDegrees(Fixed a, Fixed b, Fixed c) const
{
    const Fixed degrees = FixMul(MapDepth(a, b, c, 1), kDegreesPerRadian);
    int32_t whole = degrees >> 16;
    if ((degrees & 0xFFFF) > 0x8000)
        whole++;
    // Wrapping follows rounding, so 359.7 becomes 360 and then 0. An angle of -π/2 gives -90 and
    // ends as 270.
    while (whole < 0)
        whole += 360;
    while (whole >= 360)
        whole -= 360;
    return whole;
}

// Inverse of MapDepth in mode 1: feeding this triple back returns v in all eight orientations.
FixedTriple DesignViewState::DepthAngles(Fixed v) const
{
    switch (orientation_) {
    case 1:
    case 8:
        return {0, 0, v};
    case 2:
    case 7:
        return {0, 0, -v};
    case 3:
        return {-v, 0, 0};
    case 4:
        return {v, 0, 0};
    case 5:
        return {0, v, 0};
    case 6:
        return {0, -v, 0};
    default:
        return {0, 0, 0};
    }
}

// Mode 1 undoes mode 0. In view 5, (a, b, c) becomes (c, a, b) and then (a, b, c) again.
// Orientations 7 and 8 give zeros.
FixedTriple DesignViewState::MapAngles(int mode, Fixed a, Fixed b, Fixed c) const
{
    if (mode != 0 && mode != 1)
        return {0, 0, 0};
    switch (orientation_) {
    case 1:
        return {a, b, c};
    case 2:
        return {a, b, -c};
    case 3:
        return mode == 0 ? FixedTriple{c, b, -a} : FixedTriple{-c, b, a};
    case 4:
        return {c, b, a};
    case 5:
        return mode == 0 ? FixedTriple{c, a, b} : FixedTriple{b, c, a};
    case 6:
        return mode == 0 ? FixedTriple{c, a, -b} : FixedTriple{b, -c, a};
    default:
        return {0, 0, 0};
    }
}

int DesignViewState::MapOrientation(int axis) const
{
    static const int kX[6] = {4, 3, 6, 5, 1, 2};
    static const int kY[6] = {4, 3, 2, 1, 6, 5};
    if (axis == 3)
        return orientation_;
    if ((axis != 1 && axis != 2) || orientation_ < 1 || orientation_ > 6)
        return 0;
    // Both tables are indexed by orientation - 1: orientation 3 gives 6 for axis 1 and 2 for axis
    // 2.
    return axis == 1 ? kX[orientation_ - 1] : kY[orientation_ - 1];
}

int DesignViewState::ClassifyDirection(int16_t x, int16_t y, int16_t z) const
{
    int32_t depth = 0, u = 0, v = 0;
    bool toward = false;
    switch (orientation_) {
    case 1:
    case 2:
        depth = z, u = x, v = y;
        toward = orientation_ == 1 ? z > 0 : z < 0;
        break;
    case 3:
    case 4:
        depth = y, u = x, v = z;
        toward = orientation_ == 3 ? y < 0 : y > 0;
        break;
    case 5:
    case 6:
        depth = x, u = y, v = z;
        toward = orientation_ == 5 ? x > 0 : x < 0;
        break;
    default:
        return 0;
    }
    // Depths of -5..5 count as edge-on, and this test comes first, so a zero vector also gives 2.
    if (depth > -6 && depth < 6)
        return 2;
    // In view 1, (0, 0, 10) gives 4 + 1 = 5 and (3, 0, -10) gives 8.
    return (u == 0 && v == 0 ? 4 : 8) + (toward ? 1 : 0);
}

FixedPoint3 DesignViewState::NormaliseOutline(
    DynArray* points, Fixed dx, Fixed dy, Fixed dz, int keepOrigin) const
{
    const int32_t n = points != nullptr ? points->GetCount() : 0;
    FixedPoint3 centre = {dx, dy, dz};
    if (!keepOrigin) {
        Fixed lo[2] = {0x7FFFFFFF, 0x7FFFFFFF}, hi[2] = {INT32_MIN, INT32_MIN};
        for (int32_t i = 0; i < n; i++) {
            FixedPoint2 p;
            points->GetItem(i, &p);
            lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
            lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
        }
        // Centre of the bounding box, summed in 64 bits because two large 16.16 values can
        // overflow 32.
        centre = n > 0 ? FixedPoint3{Fixed((int64_t(lo[0]) + hi[0]) / 2),
                     Fixed((int64_t(lo[1]) + hi[1]) / 2), 0}
                       : FixedPoint3{0, 0, 0};
    }
    for (int32_t i = 0; i < n; i++) {
        FixedPoint2 p;
        points->GetItem(i, &p);
        p.x -= centre.x;
        p.y -= centre.y;
        // Turns the centred point into profile axes. With centre (4, 1), point (5, 3) becomes (1,
        // 2), then (2, 1) in view 3 or (2, -1) in view 4.
        switch (orientation_) {
        case 2:
        case 6:
        case 7:
            p.x = -p.x;
            break;
        case 3:
            std::swap(p.x, p.y);
            break;
        case 4:
            p = {p.y, -p.x};
            break;
        default:
            break;
        }
        points->SetItem(i, &p);
    }
    // Checked after the turn, since the mirroring cases flip the winding.
    if (orientation_ != 7 && orientation_ != 8 && PolygonWinding(points) == 0)
        points->Reverse();
    // The centre is still in view axes, untouched by the turn above.
    return TransformPoint(kViewToWorld, centre.x, centre.y, centre.z);
}

FixedPoint3 DesignViewState::FixedPointFromShorts(uint32_t packedXY, int16_t z)
{
    return {Whole(int16_t(packedXY & 0xFFFF)), Whole(int16_t(packedXY >> 16)), Whole(z)};
}

// Rounds with HalfUp, unlike TransformShortPoint's plain shift. The uint16_t casts keep a negative
// x from spilling into y's half.
void DesignViewState::ShortPointFromFixed(
    Fixed x, Fixed y, Fixed z, uint32_t* packedXY, int16_t* outZ)
{
    *packedXY = uint32_t(uint16_t(HalfUp(x))) | (uint32_t(uint16_t(HalfUp(y))) << 16);
    *outZ = int16_t(HalfUp(z));
}
