/*
 * Turns a surface's or feature's source points into a polygon in view units, from which the hit
 * tests and drawings then work. Draw projects again when the outline is dirty; the hit tests and
 * rubber bands do not, so they see the last projection. A hit test leaves the index of the point
 * or edge it found, and together with the mark this tells the reshape and insert bands what is
 * being dragged. Points become pane coordinates by subtracting the view's origin, at the moment of
 * drawing. Two scratch lists, shared by the whole program, serve the offset functions at the end.
 */
#include "model/FeatureOutline.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/DesignSurface.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "model/ViewOutline.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/K_Offscreen.h"
#include "platform/Polygon2D.h"
#include "platform/PortDrawing.h"
#include "platform/Transform.h"

namespace {

DynArray* g_scratch[2] = {nullptr, nullptr};

// Makes the list on first use. A failed creation leaves the slot null, so the caller must check,
// and the next call tries again.
DynArray* Scratch(int i)
{
    if (g_scratch[i] == nullptr)
        g_scratch[i] = DynArray::Create(0, int32_t(sizeof(IntPoint)), 8);
    return g_scratch[i];
}

// The feature wins over the surface when both are set. An object that is not of the design classes
// has no editor points and gives null, as does a null surface, since dynamic_cast passes null
// through.
const DynArray* SourcePoints(const FeatureOutline* o)
{
    if (o->feature != nullptr) {
        auto* f = dynamic_cast<DesignFeature*>(o->feature);
        return f != nullptr ? f->editorPoints : nullptr;
    }
    auto* s = dynamic_cast<DesignSurface*>(o->surface);
    return s != nullptr ? s->editorPoints : nullptr;
}

// Side 0 is the outside. Without a view the answer is false, so the inside rules apply.
bool OutsideView(const ViewState* v) { return v != nullptr && v->GetSurfaceSide() == 0; }

// Rounds down, also below zero: 2.5 gives 2 and -0.5 gives -1. The whole part of a 16.16 value
// fits int16_t.
int16_t Whole(Fixed v) { return int16_t(v >> 16); }

} // namespace

FeatureOutline* FeatureOutline::New()
{
    auto* o = new (std::nothrow) FeatureOutline();
    if (o == nullptr)
        return nullptr;
    o->points = DynArray::Create(0, int32_t(sizeof(IntPoint)), 4);
    // An outline never leaves here without its list; the half-made one is deleted.
    if (o->points == nullptr) {
        delete o;
        return nullptr;
    }
    return o;
}

// Frees the point list and the object itself, so the pointer is dead afterwards. The surface,
// feature and view are left alone.
void FeatureOutline::Destroy()
{
    if (points != nullptr)
        points->Destroy();
    delete this;
}

// The feature must be cleared, or SourcePoints would go on reading its points. This does not set
// dirty, so an outline that was already projected needs Project or the dirty flag after a new
// target.
void FeatureOutline::SetSurface(Surface* value)
{
    surface = value;
    feature = nullptr;
}

// A null feature clears the surface too and leaves side as it was.
void FeatureOutline::SetFeature(SurfaceFeature* value)
{
    feature = value;
    surface = value != nullptr ? value->owner : nullptr;
    if (surface != nullptr)
        side = int16_t(surface->FindFeatureSide(value));
}

int32_t FeatureOutline::CountPoints() const { return points != nullptr ? points->GetCount() : 0; }

IntPoint FeatureOutline::GetPoint(int32_t i) const
{
    IntPoint p = {0, 0};
    if (points != nullptr)
        points->GetItem(i, &p);
    return p;
}

// Fills two kinds of bounds: minX to maxY in whole plane units, not mirrored, for ContainedIn, and
// the centre in view units, mirrored in the outside view, for the regular polygon's rubber band.
void FeatureOutline::Project()
{
    if (view == nullptr || points == nullptr)
        return;
    const bool outside = OutsideView(view);
    FixedPoint2 origin = {0, 0};
    if (feature != nullptr && feature->frame != nullptr)
        origin = {feature->frame->GetTranslation().x, feature->frame->GetTranslation().y};
    IntPoint c = view->ScaleToView(origin.x, origin.y);
    if (outside)
        c.x = -c.x;
    centerX = c.x;
    centerY = c.y;
    // The box behind the centre starts at the frame's origin and so always includes it. With the
    // origin at x 10 and points from 20 to 40, the box runs from 10 to 40 and the centre is 25.
    // Without points the centre is the origin.
    int32_t sx0 = c.x, sy0 = c.y, sx1 = c.x, sy1 = c.y;
    // An inverted range, so that the first point replaces both ends; this holds for points within
    // 9600 units of zero. The shifted value still fits in 32 bits.
    Fixed lo[2] = {9600 << 16, 9600 << 16}, hi[2] = {-(9600 << 16), -(9600 << 16)};
    // Emptied before the source is looked up, so an outline that lost its source shows nothing
    // instead of its old points.
    points->SetCount(0);
    const DynArray* src = SourcePoints(this);
    for (int32_t i = 0; src != nullptr && i < src->GetCount(); i++) {
        FixedPoint2 p = {0, 0};
        src->GetItem(i, &p);
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x);
        hi[1] = std::max(hi[1], p.y);
        IntPoint v = view->ScaleToView(p.x, p.y);
        if (outside)
            v.x = -v.x;
        points->Append(&v);
        sx0 = std::min(sx0, v.x);
        sy0 = std::min(sy0, v.y);
        sx1 = std::max(sx1, v.x);
        sy1 = std::max(sy1, v.y);
    }
    minX = Whole(lo[0]);
    minY = Whole(lo[1]);
    maxX = Whole(hi[0]);
    maxY = Whole(hi[1]);
    centerX = (sx0 + sx1) >> 1;
    centerY = (sy0 + sy1) >> 1;
    // Reached just after a full projection. The early return without a view leaves the flag set,
    // so a later Draw tries again.
    dirty = 0;
}

// Tries points, then edges, then the interior. Points go first because a corner also lies within
// reach of its two edges. A hit on a point or edge moves the caller's point onto it; the other
// results leave it unchanged.
int FeatureOutline::Test(IntPoint* point, int handles, bool record)
{
    const int32_t n = CountPoints();
    if (handles) {
        for (int32_t i = 0; i < n; i++) {
            const IntPoint p = GetPoint(i);
            // Half open: a point at 10 is caught from 7 to 12.
            if (point->x >= p.x - 3 && point->x < p.x + 3 && point->y >= p.y - 3
                && point->y < p.y + 3) {
                if (record)
                    hitIndex = int16_t(i);
                *point = p;
                return kOutlinePointHeld;
            }
        }
        for (int32_t i = 0; i < n; i++) {
            const IntPoint a = GetPoint(i), b = GetPoint(i + 1 < n ? i + 1 : 0);
            // Keeps the test to the segment, since the distance below is measured to the endless
            // line. It also narrows the reach of level and upright edges to 3 units, while
            // slanting ones get up to 5: 4 units off a level edge misses, but (50, 56) against the
            // edge from (0, 0) to (100, 100) is 4.24 away and hits.
            if (point->x < std::min(a.x, b.x) - 3 || point->x > std::max(a.x, b.x) + 3
                || point->y < std::min(a.y, b.y) - 3 || point->y > std::max(a.y, b.y) + 3)
                continue;
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
            // Two points in the same place would make the distance a division by zero.
            if (len <= 0)
                continue;
            // The cross product divided by the edge's length is the distance to its line. In the
            // example above that is 600 / 141.4.
            const double d = std::fabs((point->x - a.x) * dy - (point->y - a.y) * dx) / len;
            if (d > 5)
                continue;
            if (record)
                hitIndex = int16_t(i);
            *point = PerpendicularFoot(point->x, point->y, a.x, a.y, b.x, b.y);
            return kOutlineEdgeHeld;
        }
    }
    if (n < 3)
        return 0;
    // Outside when the point lies on the outer side of any edge: the left in the inside view,
    // the right in the outside view.
    const int outer = OutsideView(view) ? kSideRight : kSideLeft;
    // One edge with the point on its outer side is enough to answer outside, which relies on a
    // convex polygon whose points run in the expected direction.
    for (int32_t i = 0; i < n; i++) {
        const IntPoint a = GetPoint(i), b = GetPoint(i + 1 < n ? i + 1 : 0);
        if (PointSideOfLine(point->x, point->y, a.x, a.y, b.x, b.y) == outer)
            return 0;
    }
    return kOutlineSelected;
}

// The mark and the result can differ. With handles a miss answers 0 but keeps the outline marked
// as selected. Without them a shift click inside clears the mark, a shift click outside leaves it,
// and a plain click sets it to 8 or 0.
int FeatureOutline::HitTest(IntPoint* point, int flags, int handles)
{
    const int result = Test(point, handles, true);
    if (handles)
        mark = int16_t(result != 0 ? result : kOutlineSelected);
    else if (PointerEvent(flags).shift()) {
        if (result == kOutlineSelected)
            mark = 0;
    } else
        mark = int16_t(result);
    return result;
}

// Ignores the flags, but still records hitIndex when a handle or edge is hit, which changes what
// the next rubber band takes as held.
int FeatureOutline::Probe(IntPoint* point, int flags, int handles)
{
    return Test(point, handles, true);
}

// Uses the plane bounds of the last Project, so zoom and mirroring play no part. Touching sides
// count as contained.
bool FeatureOutline::ContainedIn(const IntRect& rect) const
{
    return rect.top >= maxY && rect.bottom <= minY && rect.left <= minX && rect.right >= maxX;
}

// The visibility check compares view units with the view's rectangle, so it comes before the
// origin is subtracted. The right and bottom sides are exclusive, hence the extra 1: half 2 gives
// squares of 5 pixels and half 1 gives 3. The port is left in pen mode 7, whatever it had before.
void FeatureOutline::DrawSquares(int half, int fill) const
{
    if (view == nullptr)
        return;
    const IntPoint o = view->GetOrigin();
    PortSetForeColor(RGB16{0, 0, 0});
    PortSetPenMode(1);
    for (int32_t i = 0; i < CountPoints(); i++) {
        const IntPoint p = GetPoint(i);
        if (p.x < view->rect.left || p.x >= view->rect.right || p.y < view->rect.top
            || p.y >= view->rect.bottom)
            continue;
        const RECT r
            = {p.x - o.x - half, p.y - o.y - half, p.x - o.x + half + 1, p.y - o.y + half + 1};
        if (fill)
            PortPaintRect(&r);
        else
            PortFrameRect(&r);
    }
    PortSetPenMode(7);
}

void FeatureOutline::DrawHandles() const { DrawSquares(2, 1); }

void FeatureOutline::DrawHollowHandles() const { DrawSquares(2, 0); }

void FeatureOutline::DrawSmallHandles() const { DrawSquares(1, 1); }

// Takes view units and draws with the port's current pen. The count check comes before p[0] is
// read, so callers may pass an empty list.
void FeatureOutline::DrawPath(const IntPoint* p, int n, bool closed) const
{
    if (n < 2)
        return;
    const IntPoint o = view != nullptr ? view->GetOrigin() : IntPoint{0, 0};
    PortMoveTo(p[0].x - o.x, p[0].y - o.y);
    for (int i = 1; i < n; i++)
        PortLineTo(p[i].x - o.x, p[i].y - o.y);
    if (closed)
        PortLineTo(p[0].x - o.x, p[0].y - o.y);
}

int (*OutlineTextureHook)(const OutlineTexturing& drawing) = nullptr;

// False tells Draw to paint the plain polygon instead. The device list must not be empty, because
// its first point is read to close the outline; Draw makes sure of two points.
bool FeatureOutline::DrawTextured(const std::vector<IntPoint>& device, int viewed, uint16_t opacity)
{
    TextureEntry* texture = nullptr;
    const DynArray* mapping = nullptr;
    if (feature != nullptr) {
        texture = feature->texture;
        mapping = feature->textureCoords;
    } else if (surface != nullptr) {
        texture = surface->GetTexture(viewed);
        SurfaceRender* record = surface->GetRenderRecord();
        mapping = record != nullptr ? record->GetTextureMapping(viewed) : nullptr;
    }
    K_Offscreen* image = texture != nullptr ? texture->GetFrame(0) : nullptr;
    // Points and coordinates are paired by position, so lists of different length can't be drawn.
    if (OutlineTextureHook == nullptr || image == nullptr || mapping == nullptr
        || mapping->GetCount() != int32_t(device.size()))
        return false;
    const RGB16 black = {0, 0, 0};
    // A see-through outline shows black where the image lets light through.
    if (opacity <= 0x0FFF) {
        std::vector<IntPoint> closed = device;
        PortSetForeColor(black);
        GdiFillPolygon(closed);
        closed.push_back(closed.front());
        GdiPolyline(closed);
    }
    // The image height times the repeat is rounded to a whole number before it becomes 16.16
    // again. A height of 64 with a repeat of 1.5 gives 96, and a coordinate of 0.5 then becomes
    // 48. Both axes use this one scale.
    const Fixed scale = Fixed(std::lround(image->GetHeight() * (texture->repeatY / 65536.0))) << 16;
    std::vector<IntPoint> outlinePoints = device;
    std::vector<FixedPoint2> coords;
    for (int32_t i = 0; i < mapping->GetCount(); i++) {
        FixedPoint2 c = {0, 0};
        mapping->GetItem(i, &c);
        coords.push_back({FixMul(c.x, scale), FixMul(c.y, scale)});
    }
    // Both lists are turned together so that each point keeps its own coordinate.
    if (viewed == 0) {
        std::reverse(outlinePoints.begin(), outlinePoints.end());
        std::reverse(coords.begin(), coords.end());
    }
    const int drawn = OutlineTextureHook({&outlinePoints, &coords, texture});
    return drawn == 0;
}

// Projects before looking at the view or the point count, since a new outline has no points until
// then.
void FeatureOutline::Draw()
{
    if (dirty)
        Project();
    if (view == nullptr || CountPoints() < 2)
        return;
    const int viewed = view->GetSurfaceSide();
    ModelColor colour;
    uint16_t opacity = 0xFFFF;
    if (feature != nullptr) {
        colour = feature->color;
        opacity = feature->opacity;
    } else if (surface != nullptr) {
        colour = surface->GetColor(viewed);
        opacity = surface->GetOpacity();
    }
    std::vector<IntPoint> device;
    const IntPoint o = view->GetOrigin();
    for (int32_t i = 0; i < CountPoints(); i++) {
        const IntPoint p = GetPoint(i);
        device.push_back({p.x - o.x, p.y - o.y});
    }
    const RGB16 black = {0, 0, 0};
    // Side 1 is filled whatever the view shows; otherwise the outline is filled just in the view
    // of its own side and drawn as a patterned line in the other.
    if (side == 1 || side == viewed) {
        RGB16 fill = {colour.red, colour.green, colour.blue};
        // Up to 0x0FFF the fill is black in pattern 1, from 0x1000 to 0xEFFF the colour in pattern
        // 2, and from 0xF000 the colour in pattern 1.
        if (opacity <= 0x0FFF) {
            PortSetPattern(1);
            fill = black;
        } else {
            PortSetPattern(opacity >= 0xF000 ? 1 : 2);
        }
        if (!DrawTextured(device, viewed, opacity)) {
            PortSetForeColor(fill);
            GdiFillPolygon(device);
            PortSetForeColor(black);
            // Added after the fill and the textured attempt, which needs one point per coordinate;
            // here it brings the line back to its start.
            device.push_back(device.front());
            GdiPolyline(device);
        }
        PortSetForeColor(black);
    } else {
        PortSetPattern(3);
        PortSetForeColor(RGB16{colour.red, colour.green, colour.blue});
        device.push_back(device.front());
        GdiPolyline(device);
        PortSetForeColor(black);
    }
    // Restored for both branches, or later drawing in this port would inherit the pattern.
    PortSetPattern(1);
}

// The drag runs from (a, b) to (c, d) in view units. The mark picks what moves: the whole outline,
// the held point or the held edge. A dragged body shifts by the difference, so (10, 10) to (15, 8)
// moves its points by (5, -2).
int FeatureOutline::DrawReshapeFeedback(int32_t a, int32_t b, int32_t c, int32_t d, int flags)
{
    if (feature == nullptr)
        return 0;
    const int32_t n = CountPoints();
    if (n < 3)
        return 0;
    std::vector<IntPoint> p;
    for (int32_t i = 0; i < n; i++)
        p.push_back(GetPoint(i));
    if (mark == kOutlineSelected) {
        for (IntPoint& q : p)
            q = {q.x + c - a, q.y + d - b};
        DrawPath(p.data(), int(p.size()), true);
        return 1;
    }
    // Wraps in both directions: with 4 points, -1 gives 3 and 5 gives 1.
    auto at = [&](int32_t i) { return p[size_t(((i % n) + n) % n)]; };
    const int32_t h = hitIndex < 0 ? 0 : hitIndex;
    const bool ctrl = PointerEvent(flags).ctrl();
    // Ctrl treats the feature as free for this drag, and below also skips the limit on where a
    // held point may go.
    const int shape = ctrl ? int(kShapeFree) : int(feature->shape);
    if (shape == kShapeFree || shape == 0) {
        if (mark == kOutlinePointHeld) {
            const bool inside
                = ctrl || PointInQuad(c, d, at(h - 2), at(h - 1), at(h + 2), at(h + 1));
            const IntPoint path[3] = {at(h - 1), {c, d}, at(h + 1)};
            if (inside) {
                DrawPath(path, 3, false);
                return 1;
            }
            // A refused place shows the neighbours joined directly, without the held point.
            const IntPoint skip[2] = {at(h - 1), at(h + 1)};
            DrawPath(skip, 2, false);
            return 0;
        }
        // An edge held: the edge moved, joined to its neighbours.
        const IntPoint e0 = {at(h).x + c - a, at(h).y + d - b};
        const IntPoint e1 = {at(h + 1).x + c - a, at(h + 1).y + d - b};
        const IntPoint path[4] = {at(h - 1), e0, e1, at(h + 2)};
        DrawPath(path, 4, false);
        return 1;
    }
    if (shape == kShapeRegular) {
        // The pointer's distance from the centre is the new radius. A held point also turns the
        // ring to the pointer, while a held edge keeps the angle of point 0. With the centre at
        // (0, 0), 4 points and a corner held at (0, 10), the ring is (0, 10), (-10, 0), (0, -10),
        // (10, 0).
        const double r = std::hypot(double(c - centerX), double(d - centerY));
        const IntPoint start = mark == kOutlinePointHeld ? IntPoint{c, d} : at(0);
        const double a0 = std::atan2(double(start.y - centerY), double(start.x - centerX));
        std::vector<IntPoint> ring;
        for (int32_t i = 0; i < n; i++) {
            const double t = a0 + 2 * M_PI * i / n;
            ring.push_back({centerX + int32_t(std::lround(r * std::cos(t))),
                centerY + int32_t(std::lround(r * std::sin(t)))});
        }
        DrawPath(ring.data(), int(ring.size()), true);
        return 1;
    }
    // A rectangle rebuilt from the held corner's opposite corner through the point.
    const IntPoint opposite = at(h + 2);
    const IntPoint rect[4] = {opposite, {c, opposite.y}, {c, d}, {opposite.x, d}};
    DrawPath(rect, 4, true);
    return 1;
}

// The fixed point (a, b) is in pane coordinates, so the origin is added before it meets the
// points. A factor of 0 counts as 1. With the fixed point at 100 and a factor of 2, a point at 110
// goes to 120.
int FeatureOutline::DrawScaleFeedback(int32_t a, int32_t b, Fixed sx, Fixed sy)
{
    const double fx = sx == 0 ? 1.0 : sx / 65536.0, fy = sy == 0 ? 1.0 : sy / 65536.0;
    const IntPoint o = view != nullptr ? view->GetOrigin() : IntPoint{0, 0};
    const double cx = a + o.x, cy = b + o.y;
    std::vector<IntPoint> p;
    for (int32_t i = 0; i < CountPoints(); i++) {
        const IntPoint q = GetPoint(i);
        p.push_back({int32_t(std::lround(cx + (q.x - cx) * fx)),
            int32_t(std::lround(cy + (q.y - cy) * fy))});
    }
    DrawPath(p.data(), int(p.size()), true);
    return 1;
}

// Here (a, b) is in view units and is used as it is. The angle loses its fraction and is taken
// from 360, which reverses the turn. Sine and cosine are whole parts of 128: for 90 degrees they
// are -128 and 0, so a point 10 to the right of the centre goes to b - 10.
int FeatureOutline::DrawRotateFeedback(int32_t a, int32_t b, Fixed degrees)
{
    int32_t s = 0, c = 0;
    SinCosDegrees(360 - (degrees >> 16), &s, &c);
    std::vector<IntPoint> p;
    for (int32_t i = 0; i < CountPoints(); i++) {
        const IntPoint q = GetPoint(i);
        const int32_t dx = q.x - a, dy = q.y - b;
        p.push_back({a + (dx * c - dy * s) / 128, b + (dx * s + dy * c) / 128});
    }
    DrawPath(p.data(), int(p.size()), true);
    return 1;
}

// With an edge held, shows it bent through the new point, or left straight with answer 0 when the
// point falls outside the quad of the neighbouring points. Otherwise the pointer is not used and
// the held point is drawn with its two neighbours.
int FeatureOutline::DrawInsertFeedback(int32_t c, int32_t d)
{
    const int32_t n = CountPoints();
    if (n < 2)
        return 0;
    auto at = [&](int32_t i) { return GetPoint(((i % n) + n) % n); };
    const int32_t h = hitIndex < 0 ? 0 : hitIndex;
    if (mark == kOutlineEdgeHeld) {
        if (PointInQuad(c, d, at(h - 1), at(h), at(h + 2), at(h + 1))) {
            const IntPoint path[3] = {at(h), {c, d}, at(h + 1)};
            DrawPath(path, 3, false);
            return 1;
        }
        const IntPoint path[2] = {at(h), at(h + 1)};
        DrawPath(path, 2, false);
        return 0;
    }
    const IntPoint path[3] = {at(h - 1), at(h), at(h + 1)};
    DrawPath(path, 3, false);
    return 1;
}

// The result is the shared first list, so it lasts until the next call of this function or
// GatherIndexed. Missing points give an empty list; null means the list could not be made.
const DynArray* OffsetPoints(const DynArray* points, int32_t x, int32_t y)
{
    DynArray* out = Scratch(0);
    if (out == nullptr)
        return nullptr;
    const int32_t n = points != nullptr ? points->GetCount() : 0;
    // Copy first: the input may be the second scratch list.
    std::vector<IntPoint> in(size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; i++)
        points->GetItem(i, &in[size_t(i)]);
    out->SetCount(0);
    for (const IntPoint& p : in) {
        IntPoint q = {p.x - x, p.y - y};
        q.x = std::max(q.x, -32767);
        q.y = std::max(q.y, -32767);
        out->Append(&q);
    }
    return out;
}

// Indices outside the points are skipped, so the result can be shorter than the index list. The
// points may themselves be an earlier result, because they are read completely before OffsetPoints
// empties the first list.
const DynArray* GatherIndexed(const DynArray* points, const DynArray* indices, int32_t x, int32_t y)
{
    DynArray* second = Scratch(1);
    if (second == nullptr)
        return nullptr;
    second->SetCount(0);
    for (int32_t i = 0; indices != nullptr && i < indices->GetCount(); i++) {
        int16_t k = 0;
        indices->GetItem(i, &k);
        if (points == nullptr || k < 0 || k >= points->GetCount())
            continue;
        IntPoint p = {0, 0};
        points->GetItem(k, &p);
        second->Append(&p);
    }
    return OffsetPoints(second, x, y);
}

void FreeOutlineScratch()
{
    // Taken by reference so that the null reaches the array; Scratch then makes new lists when
    // asked again. Results handed out earlier are dead from here on.
    for (DynArray*& s : g_scratch) {
        if (s != nullptr)
            s->Destroy();
        s = nullptr;
    }
}
