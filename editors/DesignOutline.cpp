/*
 * Turns an object's world vertices into pane pixels for one view and uses them to draw its faces,
 * show its handles, hit test it and draw feedback during drags. Build picks which vertices form
 * the silhouette and stores their indices in order; Project fills points, one pixel point per
 * vertex, along with the pixel bounds and centre. Draw and DrawHandles project on demand while
 * dirty is set, but the hit tests and feedback methods use the stored points as they are, so a
 * projection must come first. The value of kind, 1 for a whole ring, 2 for a side view and 4 for a
 * projected outline, decides how handles look and what a hit answers.
 */
#include "editors/DesignOutline.h"

#include <algorithm>
#include <cmath>

#include "editors/DesignViewState.h"
#include "model/DesignSurface.h"
#include "model/PtrAt.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceRender.h"
#include "platform/DynArray.h"
#include "platform/Fixed.h"
#include "platform/Polygon2D.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "raster/PainterTypes.h"

namespace {

constexpr RGB16 kBlack = {0, 0, 0};
constexpr RGB16 kWhite = {0xFFFF, 0xFFFF, 0xFFFF};

// A null list or an index outside it gives the origin, so callers can ask for a vertex without
// checking first.
FixedPoint3 VertexAt(const DynArray* list, int32_t i)
{
    FixedPoint3 p = {0, 0, 0};
    if (list != nullptr && i >= 0 && i < list->GetCount())
        list->GetItem(i, &p);
    return p;
}

// Through the design view's own projection; a view of another kind through its interface.
IntPoint ToPixels(const ViewState* view, const FixedPoint3& p)
{
    if (const auto* design = dynamic_cast<const DesignViewState*>(view))
        return design->ProjectToPixels(p.x, p.y, p.z);
    const FixedPoint2 v = view->ProjectPoint(p);
    return view->ScaleToView(v.x, v.y);
}

// x low, y high: how the view's whole-unit conversions take a point's first two values.
uint32_t PackShorts(const int16_t c[3])
{
    return uint32_t(uint16_t(c[0])) | (uint32_t(uint16_t(c[1])) << 16);
}
// The cast through int16_t restores the sign: x 3 and y -2 pack to 0xFFFE0003, and come back as 3
// and -2.
int32_t LowShort(uint32_t packed) { return int16_t(packed & 0xFFFF); }
int32_t HighShort(uint32_t packed) { return int16_t(packed >> 16); }

// A corner kept as three whole units, as the view's own conversion reads it.
FixedPoint3 FromShorts(const int16_t c[3])
{
    return DesignViewState::FixedPointFromShorts(PackShorts(c), c[2]);
}

// A 5 x 5 (half 2) or 3 x 3 (half 1) box about the point, in pane pixels.
RECT Box(IntPoint p, IntPoint offset, int half)
{
    // Right and bottom are exclusive, hence the extra one: half 2 about x 10 runs from 8 to 13 and
    // covers five pixels.
    const int x = p.x - offset.x, y = p.y - offset.y;
    return RECT{x - half, y - half, x + half + 1, y + half + 1};
}

// Left and top belong to the rectangle, right and bottom do not.
bool InRect(IntPoint p, const IntRect& r)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A list with entries wins over the single node, which counts only when the list is null or empty.
// The order of faces here is the order the hit tests number them in.
void CollectFaces(const DynArray* nodes, RenderNode* node, std::vector<SurfaceRender*>& out)
{
    out.clear();
    auto add = [&out](RenderNode* n) {
        for (int32_t k = 0; n != nullptr && k < n->CountPolygons(); k++)
            out.push_back(n->GetPolygon(k));
    };
    if (nodes != nullptr && nodes->GetCount() > 0)
        for (int32_t i = 0; i < nodes->GetCount(); i++)
            add(PtrAt<RenderNode>(nodes, i));
    else
        add(node);
}

// The lists one outline's drawing works through, kept from outline to outline: a redraw draws
// thousands of outlines and would otherwise take several heap blocks for each.
struct DrawScratch {
    std::vector<SurfaceRender*> faces;
    std::vector<int> classes;
    std::vector<int16_t> indices;
    std::vector<IntPoint> clipped;
};
// Shared by the outermost Draw calls only; a nested Draw must not touch it while its caller is
// still reading the lists.
DrawScratch g_drawScratch;

} // namespace

std::vector<SurfaceRender*> OutlineFaces(const DynArray* nodes, RenderNode* node)
{
    std::vector<SurfaceRender*> out;
    CollectFaces(nodes, node, out);
    return out;
}

// Starting dirty makes the first visible Draw, or the first DrawHandles, project the vertices.
DesignOutline::DesignOutline(ViewState* v)
{
    view = v;
    dirty = 1;
    kind = 1;
}

// The view coordinate that runs across the axis on screen, used to find the two extreme vertices
// of a ring seen from the side. The y axis is the one whose answer depends on the view: in
// orientations 1 and 2 its cross direction is horizontal, elsewhere vertical.
Fixed DesignOutline::AxisCoordinate(const ViewState* view, const FixedPoint3& p, int axis)
{
    const FixedPoint2 v = view->ProjectPoint(p);
    const int o = view->GetOrientation();
    if (axis == 1)
        return v.y;
    if (axis == 2)
        return o == 1 || o == 2 ? v.x : v.y;
    return v.x;
}

// Fills order with indices into the vertex list, not with points, so it needs redoing when the
// shape or orientation changes but not on a zoom. An axis the view cannot map, or n of zero or
// less, leaves order empty and kind as it was.
void DesignOutline::Build(const DynArray* vertices, int projected, int axis, int32_t n, int style,
    int rings, Fixed first, Fixed last)
{
    order.clear();
    const int32_t count = vertices != nullptr ? vertices->GetCount() : 0;
    if (projected) {
        kind = 4;
        // The last four indices, count to count + 3, are the corners of the bounding box that
        // Project appends after the vertices. With 8 vertices they are 8 to 11.
        for (int32_t i = 0; i < count + 4; i++)
            order.push_back(int16_t(i));
        return;
    }
    const int code = view != nullptr ? view->MapOrientation(axis) : 0;
    if (code == 0 || n <= 0)
        return;
    const bool reversed = CompareLong(first, last) != -1;
    // Vertex 0 comes before the rings, so the last ring starts one past the earlier ones: n 4 with
    // 3 rings gives 4 * 2 + 1 = 9. A ring count below 1 is taken as 1.
    const int32_t ringStart = n * (std::max(rings, 1) - 1) + 1;
    // Seen along the axis, the outline is one whole ring of n vertices, and each of them becomes a
    // handle.
    if (code == 1 || code == 2) {
        kind = 1;
        if (style == 3) {
            // From the other end the first ring is walked backwards: with n 4 the indices are 4,
            // 3, 2, 1, leaving out vertex 0.
            for (int32_t i = 0; i < n; i++)
                order.push_back(int16_t(code == 1 ? ringStart + i : n - i));
        } else if (style == 5) {
            for (int32_t i = 0; i < n; i++)
                order.push_back(int16_t(code == 1 ? ringStart + i : ringStart + n - 1 - i));
        } else if (style == 2 || style == 4) {
            // This shape has one ring and one lone vertex. Which of them comes first in the list
            // depends on the direction from first to last.
            const int32_t start = reversed ? ringStart : 0;
            for (int32_t i = 0; i < n; i++)
                order.push_back(int16_t(start + i));
        } else {
            for (int32_t i = 0; i < n; i++)
                order.push_back(int16_t(code == 1 ? i : 2 * n - 1 - i));
        }
        return;
    }
    // From the side the outline shrinks to three or four points: the extremes of one ring and what
    // lies across from them.
    kind = 2;
    const int32_t start
        = (style == 3 || style == 5 || ((style == 2 || style == 4) && reversed)) ? ringStart : 0;
    int32_t a = start, b = start;
    Fixed hi = 0, lo = 0;
    // Finds the ring vertices with the lowest (b) and highest (a) coordinate across the axis. The
    // first vertex sets both, and a tie keeps the earlier one. The test against count stops the
    // search at the end of a short list.
    for (int32_t i = 0; i < n && start + i < count; i++) {
        const Fixed c = AxisCoordinate(view, VertexAt(vertices, start + i), axis);
        if (i == 0 || c < lo)
            lo = c, b = start + i;
        if (i == 0 || c > hi)
            hi = c, a = start + i;
    }
    const int32_t lastIndex = count - 1;
    // A triangle with the lone vertex third. DrawReshaped depends on this order when it moves
    // index 2 by itself and 0 and 1 together.
    if (style == 2 || style == 4) {
        const int32_t third = reversed ? 0 : (style == 2 ? n : lastIndex);
        order = {int16_t(a), int16_t(b), int16_t(third)};
    } else if (style == 3 || style == 5) {
        // A diamond: the first and last vertices are the tips, with the ring's extremes between
        // them, so that indices 0 and 2 lie on the axis.
        order = {0, int16_t(b), int16_t(lastIndex), int16_t(a)};
    } else {
        // The second ring's matching vertices are n further on: a 1 and b 3 with n 4 give 1, 3, 7,
        // 5. Sides 0 and 2 are then the two ends and sides 1 and 3 run along the axis, which
        // HitTestHandle relies on.
        order = {int16_t(a), int16_t(b), int16_t(b + n), int16_t(a + n)};
    }
}

// Keeps the two corners and derives the visibility rectangle that Draw tests before projecting.
// The corners may come in either order, since a view can swap them: x 10 and 4 with y 2 and 8 give
// left 3, top 9, right 11, bottom 1. Without a design view the bounds are left as they were.
void DesignOutline::SetBounds(const int16_t a[3], const int16_t b[3])
{
    std::copy(a, a + 3, cornerA_);
    std::copy(b, b + 3, cornerB_);
    const auto* state = dynamic_cast<const DesignViewState*>(view);
    if (state == nullptr)
        return;
    uint32_t pa = 0, pb = 0;
    int16_t za = 0, zb = 0;
    state->TransformShortPoint(kWorldToView, PackShorts(a), a[2], &pa, &za);
    state->TransformShortPoint(kWorldToView, PackShorts(b), b[2], &pb, &zb);
    const int32_t ax = LowShort(pa), ay = HighShort(pa), bx = LowShort(pb), by = HighShort(pb);
    // Whole view units, top the larger y, one unit wider on every side: they hold at any zoom.
    bounds
        = {std::min(ax, bx) - 1, std::max(ay, by) + 1, std::max(ax, bx) + 1, std::min(ay, by) - 1};
}

// Turns whole view units into pixels at the present scale. The y values change sign because view
// units grow upwards and pixels downwards. A view of another kind gets its rectangle back
// unchanged.
IntRect DesignOutline::PixelRect(const IntRect& units) const
{
    const auto* state = dynamic_cast<const DesignViewState*>(view);
    if (state == nullptr)
        return units;
    int32_t p[4], q[4];
    // Shifting as unsigned keeps negative coordinates well defined on the way to 16.16.
    state->ScaleVector(Fixed(uint32_t(units.left) << 16), Fixed(uint32_t(units.top) << 16), 0, p);
    state->ScaleVector(
        Fixed(uint32_t(units.right) << 16), Fixed(uint32_t(units.bottom) << 16), 0, q);
    return {p[0], -p[1], q[0], -q[1]};
}

// Rebuilds everything that is measured in pixels and clears dirty. Points keeps the vertex
// numbering exactly, unused vertices included, because order and the faces' indices both look
// points up by vertex number.
void DesignOutline::Project(const OutlineDrawing& d)
{
    SetCursorKind(kCursorBusy);
    points.clear();
    vertexCount_ = d.worldVertices != nullptr ? d.worldVertices->GetCount() : 0;
    int32_t maxX = INT32_MIN, maxY = INT32_MIN, minX = INT32_MAX, minY = INT32_MAX;
    auto widen = [&](IntPoint p) {
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
    };
    // A projected outline stands on the vertices the faces still use: a slice leaves the cut
    // away corners in the list.
    std::vector<bool> used(size_t(vertexCount_), kind != 4);
    if (kind == 4) {
        for (const SurfaceRender* f : OutlineFaces(d.renderNodes, d.renderNode))
            for (uint16_t i : f->indices)
                if (i < used.size())
                    used[i] = true;
        // Drops vertices no face uses from the outline but keeps the four box corners. With 8
        // vertices and number 5 unused, order becomes 0 to 4, 6, 7, then 8 to 11.
        order.clear();
        for (int32_t i = 0; i < vertexCount_ + 4; i++)
            if (i >= vertexCount_ || used[size_t(i)])
                order.push_back(int16_t(i));
    }
    for (int32_t i = 0; i < vertexCount_; i++) {
        points.push_back(ToPixels(view, VertexAt(d.worldVertices, i)));
        // An unused vertex gets its point but must not stretch the bounds or shift the centre.
        if (used[size_t(i)])
            widen(points.back());
    }
    if (kind == 4) {
        const IntPoint a = ToPixels(view, FromShorts(d.boundsMin));
        const IntPoint b = ToPixels(view, FromShorts(d.boundsMax));
        widen(a);
        widen(b);
        // The box corners go round in sequence, so that neighbouring entries are joined by a side.
        points.push_back({a.x, a.y});
        points.push_back({a.x, b.y});
        points.push_back({b.x, b.y});
        points.push_back({b.x, a.y});
    }
    // With no point to widen them the extremes still hold their starting limits, and the sums
    // below would overflow.
    if (points.empty())
        maxX = maxY = minX = minY = 0;
    pixelCentre = {(maxX + minX) >> 1, (maxY + minY) >> 1};
    const auto* state = dynamic_cast<const DesignViewState*>(view);
    angle = state != nullptr
        ? int16_t(state->DepthAngleDegrees(d.rotation.x, d.rotation.y, d.rotation.z))
        : 0;
    // The order is maximum x, maximum y, minimum x, minimum y. The margin of 4, tested strictly,
    // leaves room for the 3 pixels by which a handle can be hit outside its vertex.
    pixelBounds[0] = maxX + 4;
    pixelBounds[1] = maxY + 4;
    pixelBounds[2] = minX - 4;
    pixelBounds[3] = minY - 4;
    dirty = 0;
}

// Fills the faces with black edges and then lets the features on them draw themselves. An outline
// outside the view returns before projecting and so stays dirty until it is seen.
void DesignOutline::Draw(const OutlineDrawing& d)
{
    if (view == nullptr || !view->RectVisible(bounds))
        return;
    if (dirty)
        Project(d);
    // Tested after projecting, so a layer with this flag still has current points and pixel
    // bounds.
    if (d.layerFlags & 0x02)
        return;
    const auto* state = dynamic_cast<const DesignViewState*>(view);
    const IntRect hit = state != nullptr ? state->GetHitRect() : view->hitRect;
    const IntPoint offset = view->GetOrigin();
    const bool colour = view->GetColorDepth() > 2;
    const RGB16 fill = colour ? RGB16{d.color[0], d.color[1], d.color[2]} : kWhite;
    PortSetPenMode(7);
    PortSetBackColor(kWhite);
    Polygon2D* painter = Polygon2D::New();
    if (painter == nullptr)
        return;
    // Drawing a feature below may draw another outline: it gets lists of its own.
    DrawScratch local;
    static int depth = 0;
    // Chosen before the guard below raises depth: the outermost call sees 0 and takes the shared
    // lists, a call made from a feature sees 1 or more and takes its own. The guard lowers depth
    // again on leaving.
    DrawScratch& scratch = depth == 0 ? g_drawScratch : local;
    struct Depth {
        Depth() { depth++; }
        ~Depth() { depth--; }
    } nested;
    std::vector<SurfaceRender*>& faces = scratch.faces;
    CollectFaces(d.renderNodes, d.renderNode, faces);
    std::vector<int>& classes = scratch.classes;
    classes.clear();
    // Bit 1 of a class marks a face turned to the viewer; a class of exactly 2 marks one seen
    // edge-on.
    bool anyFacing = false;
    for (SurfaceRender* f : faces) {
        const auto* s = dynamic_cast<const DesignViewState*>(view);
        const int c = s != nullptr
            ? s->ClassifyDirection(f->worldNormal[0], f->worldNormal[1], f->worldNormal[2])
            : 0;
        classes.push_back(c);
        anyFacing = anyFacing || (c & 1) != 0;
    }
    for (size_t k = 0; k < faces.size(); k++) {
        // Faces turned away are skipped only when some face is turned to the viewer. When none is,
        // all are painted, so an object seen purely edge-on, or in a view of another kind, still
        // appears.
        if (anyFacing && !(classes[k] & 1))
            continue;
        std::vector<int16_t>& idx = scratch.indices;
        idx.clear();
        for (uint16_t i : faces[k]->indices)
            idx.push_back(int16_t(i));
        const std::vector<IntPoint>& clipped
            = ClipIndexedPolygonToRect(points, idx, hit, offset.x, offset.y);
        // Fewer than three points left after clipping enclose no area.
        if (clipped.size() < 3)
            continue;
        std::vector<IntPoint>& copy = scratch.clipped;
        copy = clipped;
        painter->FillWinding(copy, kPaintFill | kPaintStroke, 0, d.unlocked ? 1 : 3, 0, &fill,
            &kBlack, 1, nullptr);
    }
    PortSetPattern(1);
    // Features on faces that are seen or edge-on.
    if (d.layerFlags & 0x04)
        for (size_t k = 0; k < faces.size(); k++) {
            Surface* s = faces[k]->surface;
            if (s == nullptr || !(classes[k] & 3) || !(s->flags & 0x38))
                continue;
            // Features are kept under three side numbers, and those that are not design features
            // are passed over. The last argument tells a feature that its face is edge-on.
            for (int side = 0; side <= 2; side++)
                for (int32_t i = 0; i < s->CountFeatures(side); i++)
                    if (auto* f = dynamic_cast<DesignFeature*>(s->GetFeature(side, i)))
                        f->DrawOutline(view, d, classes[k] == 2 ? 1 : 0);
        }
    painter->Destroy();
    PortSetForeColor(kBlack);
}

// Draws a box at each silhouette point and then the closed frame through them. Boxes are hollow
// for a side view and solid otherwise. Pattern 1 and pen mode 7 are put back at the end for the
// drawing that follows.
int DesignOutline::DrawHandles(const OutlineDrawing& d, int handleIndex, int objectFlags)
{
    if (view == nullptr)
        return 0;
    if (dirty)
        Project(d);
    const auto* state = dynamic_cast<const DesignViewState*>(view);
    const IntRect hit = state != nullptr ? state->GetHitRect() : view->hitRect;
    const IntPoint offset = view->GetOrigin();
    PortSetPattern(kind == 4 ? 3 : 1);
    PortSetPenMode(1);
    const RGB16 selection = (objectFlags & 4) ? RGB16{0xFFFF, 0, 0} : kBlack;
    PortSetForeColor(selection);
    PortSetBackColor(kWhite);
    for (size_t k = 0; k < order.size(); k++) {
        const int16_t i = order[k];
        if (i < 0 || size_t(i) >= points.size())
            continue;
        const IntPoint p = {points[size_t(i)].x - offset.x, points[size_t(i)].y - offset.y};
        // The test uses the vertex itself, so a box whose centre lies outside the pane is left out
        // entirely.
        if (!InRect(p, hit))
            continue;
        const RECT r = Box(points[size_t(i)], offset, 2);
        if (kind == 2)
            PortFrameRect(&r);
        else
            PortPaintRect(&r);
    }
    std::vector<IntPoint> silhouette;
    for (size_t k = 0; k < order.size(); k++)
        silhouette.push_back(Silhouette(k));
    const std::vector<IntPoint> clipped = ClipPolygonToRect(silhouette, hit, offset.x, offset.y);
    if (clipped.size() >= 2) {
        Polygon2D* painter = Polygon2D::New();
        if (painter != nullptr) {
            // Copied, not inverted: the frame lies on the edges just drawn, and inverting them
            // would take them away while the object is selected.
            painter->FillWinding(clipped, kPaintStroke, 7, 0, 6, nullptr, &selection, 1, nullptr);
            painter->Destroy();
        }
    }
    PortSetPattern(1);
    PortSetPenMode(7);
    return 0;
}

// The pixel point of the k-th silhouette entry. The caller must keep k below order.size(); only
// the stored index is checked, and one without a point gives 0, 0.
IntPoint DesignOutline::Silhouette(size_t k) const
{
    const int16_t i = order[k];
    return i >= 0 && size_t(i) < points.size() ? points[size_t(i)] : IntPoint{0, 0};
}

void DesignOutline::FillVertexMarks(int)
{
    if (view == nullptr)
        return;
    const auto* state = dynamic_cast<const DesignViewState*>(view);
    const IntRect hit = state != nullptr ? state->GetHitRect() : view->hitRect;
    const IntPoint offset = view->GetOrigin();
    PortSetPenMode(1);
    PortSetPattern(1);
    // Runs over the vertices alone: stopping at vertexCount_ leaves out the box corners a
    // projected outline has at the end of points.
    for (int32_t i = 0; i < vertexCount_ && size_t(i) < points.size(); i++) {
        const IntPoint p = {points[size_t(i)].x - offset.x, points[size_t(i)].y - offset.y};
        if (!InRect(p, hit))
            continue;
        const RECT r = {p.x - 1, p.y - 1, p.x + 2, p.y + 2};
        PortPaintRect(&r);
    }
    PortSetPenMode(7);
}

// Marks the same vertices as FillVertexMarks with hollow 5 x 5 boxes, but in whatever pen mode and
// pattern the caller has set.
void DesignOutline::FrameVertexMarks(int)
{
    if (view == nullptr)
        return;
    const auto* state = dynamic_cast<const DesignViewState*>(view);
    const IntRect hit = state != nullptr ? state->GetHitRect() : view->hitRect;
    const IntPoint offset = view->GetOrigin();
    for (int32_t i = 0; i < vertexCount_ && size_t(i) < points.size(); i++) {
        const IntPoint p = {points[size_t(i)].x - offset.x, points[size_t(i)].y - offset.y};
        if (!InRect(p, hit))
            continue;
        // Box takes off the origin itself, so it gets the stored point and not p.
        const RECT r = Box(points[size_t(i)], offset, 2);
        PortFrameRect(&r);
    }
}

// Answers what lies under the point: 0 nothing, 1 a corner of a ring, 2 or 4 a corner or side to
// drag, 8 anywhere within a projected outline. The point is in the same pixels as points, with the
// view's origin not taken off. A corner hit moves the point onto the corner.
int DesignOutline::HitTestHandle(IntPoint* point, int16_t* handleIndex, int toolKind)
{
    *handleIndex = -1;
    const int32_t x = point->x, y = point->y;
    if (!(x < pixelBounds[0] && y < pixelBounds[1] && x > pixelBounds[2] && y > pixelBounds[3]))
        return 0;
    if (kind == 4)
        return 8;
    // Corners come before sides, because a point near a corner is also near the two sides that
    // meet there. For a corner at x 10 the reach is 8 to 13.
    for (size_t k = 0; k < order.size(); k++) {
        const IntPoint p = Silhouette(k);
        if (p.x - 3 < x && x < p.x + 4 && p.y - 3 < y && y < p.y + 4) {
            *point = p;
            int16_t index = int16_t(k);
            if (kind == 1) {
                *handleIndex = index;
                return 1;
            }
            switch (toolKind) {
            // Corners 1 and 3 are given the number of the end side they belong to, so either
            // corner of an end acts for that end: 1 becomes 0 and 3 becomes 2.
            case 1:
                *handleIndex = int16_t(index == 1 ? 0 : index == 3 ? 2 : index);
                return 2;
            case 2:
            case 4:
                *handleIndex = index;
                return 2;
            case 3:
            case 5:
                *handleIndex = index;
                // The answer depends on which corner was hit: 1 and 3 give 4, the others 2.
                return index == 1 || index == 3 ? 4 : 2;
            default:
                *handleIndex = index;
                // For other tools the answer is 0, yet the index is set and the point has moved to
                // the corner.
                return 0;
            }
        }
    }
    // Side k runs from entry k to the next, the last one back to entry 0. The point stays where it
    // was.
    for (size_t k = 0; k < order.size(); k++) {
        const IntPoint a = Silhouette(k), b = Silhouette((k + 1) % order.size());
        if (PointNearSegment(x, y, a.x, a.y, b.x, b.y)) {
            *handleIndex = int16_t(k);
            // In a side view sides 0 and 2 give 2 and the others 4; every side of a ring gives 2.
            return kind == 1 || k == 0 || k == 2 ? 2 : 4;
        }
    }
    return 0;
}

// Answers the position in faces of the first face hit, or -1; 0 is a real hit. With 4 or
// kOutlineEdgeOnFaces in mode it looks for a nearby edge and moves the point onto it, otherwise
// for a facing face that contains the point. In a view of another kind all classes are 0, so
// nothing is hit.
int DesignOutline::HitTestSurface(
    const std::vector<SurfaceRender*>& faces, IntPoint* point, int mode, int slop) const
{
    // The slop widens the bounds: shrinking them by it would keep a point within the edge
    // tolerance of the outline from ever reaching an edge.
    const int32_t x = point->x, y = point->y;
    if (!(x < pixelBounds[0] + slop && y < pixelBounds[1] + slop && x > pixelBounds[2] - slop
            && y > pixelBounds[3] - slop))
        return -1;
    const auto* state = dynamic_cast<const DesignViewState*>(view);
    auto classOf = [state](const SurfaceRender* f) {
        return state != nullptr
            ? state->ClassifyDirection(f->worldNormal[0], f->worldNormal[1], f->worldNormal[2])
            : 0;
    };
    auto at = [this](uint16_t i) { return size_t(i) < points.size() ? points[i] : IntPoint{0, 0}; };
    for (size_t k = 0; k < faces.size(); k++) {
        const SurfaceRender* f = faces[k];
        const size_t n = f->indices.size();
        if (n < 3)
            continue;
        const int c = classOf(f);
        if (mode & (4 | kOutlineEdgeOnFaces)) {
            // The edge-on mode wants class 2 exactly; otherwise any class bit shared with mode
            // admits the face.
            if ((mode & kOutlineEdgeOnFaces) ? c != 2 : !(c & mode))
                continue;
            for (size_t e = 0; e < n; e++) {
                const IntPoint a = at(f->indices[e]), b = at(f->indices[(e + 1) % n]);
                if (PointNearSegment(x, y, a.x, a.y, b.x, b.y)) {
                    *point = PerpendicularFoot(x, y, a.x, a.y, b.x, b.y);
                    return int(k);
                }
            }
            continue;
        }
        if (!(c & 1))
            continue;
        // The point is inside when it lies to the left of no edge, which depends on the winding of
        // a facing face and on the face being convex. The loop stops at the first edge that rules
        // it out.
        bool inside = true;
        int last = 0;
        for (size_t e = 0; e < n && inside; e++) {
            const IntPoint a = at(f->indices[e]), b = at(f->indices[(e + 1) % n]);
            last = PointSideOfLine(x, y, a.x, a.y, b.x, b.y);
            inside = last != kSideLeft;
        }
        if (inside && last != kSideDegenerate)
            return int(k);
    }
    return -1;
}

// The tolerance widens only the quick bounds test. Working on a copy keeps the caller's point when
// an edge hit would have moved it.
int DesignOutline::HitTestEdge(
    const DynArray* nodes, RenderNode* node, IntPoint point, int tolerance, int mode)
{
    IntPoint p = point;
    return HitTestSurface(OutlineFaces(nodes, node), &p, mode, tolerance);
}

// Takes a position in the silhouette, not a vertex number; one out of range gives 0, 0.
IntPoint DesignOutline::VertexPoint(int32_t index) const
{
    return index >= 0 && size_t(index) < order.size() ? Silhouette(size_t(index)) : IntPoint{0, 0};
}

// Draws with the current pen and comes back to its starting point. Starting at the last of three
// points gives 2, 0, 1, 2.
void DesignOutline::DrawClosed(const std::vector<IntPoint>& pts, int startAtLast) const
{
    if (pts.size() < 2 || view == nullptr)
        return;
    const IntPoint o = view->GetOrigin();
    const size_t n = pts.size();
    const size_t first = startAtLast ? n - 1 : 0;
    PortMoveTo(pts[first].x - o.x, pts[first].y - o.y);
    for (size_t k = 1; k <= n; k++) {
        const IntPoint& p = pts[(first + k) % n];
        PortLineTo(p.x - o.x, p.y - o.y);
    }
}

void DesignOutline::DrawOffset(int32_t dx, int32_t dy)
{
    std::vector<IntPoint> pts;
    for (size_t k = 0; k < order.size(); k++)
        pts.push_back({Silhouette(k).x + dx, Silhouette(k).y + dy});
    DrawClosed(pts, 0);
}

// The turn is in degrees, 16.16, and its fraction is dropped. Sine and cosine come at 128 to the
// unit, so adding 64 before the shift by 7 rounds. A turn of 90 looks up 270, with sine -128 and
// cosine 0, and takes the offset 100, 0 to 0, -100, which is upwards on screen.
void DesignOutline::DrawRotated(Fixed turn, int32_t cx, int32_t cy)
{
    int32_t s = 0, c = 0;
    SinCosDegrees(360 - (turn >> 16), &s, &c);
    std::vector<IntPoint> pts;
    for (size_t k = 0; k < order.size(); k++) {
        const int32_t x = Silhouette(k).x - cx, y = Silhouette(k).y - cy;
        pts.push_back({cx + ((x * c - y * s + 64) >> 7), cy + ((x * s + y * c + 64) >> 7)});
    }
    DrawClosed(pts, 1);
}

void DesignOutline::DrawScaled(int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t)
{
    // A factor of 0 means that axis is not scaled.
    const Fixed fx = sx != 0 ? sx : 0x10000, fy = sy != 0 ? sy : 0x10000;
    auto scale = [](int32_t v, Fixed f) {
        // Rounds the 16.16 product to a whole pixel, in 64 bits so that the added half cannot
        // overflow. An offset of 10 by 0x18000 is 0xF0000, which gives 15. Offsets from the centre
        // must fit in 16 bits.
        return int32_t((int64_t(FixMulShift(f, int16_t(v), 0)) + 0x8000) >> 16);
    };
    std::vector<IntPoint> pts;
    for (size_t k = 0; k < order.size(); k++) {
        const IntPoint p = Silhouette(k);
        pts.push_back({cx + scale(p.x - cx, fx), cy + scale(p.y - cy, fy)});
    }
    DrawClosed(pts, 0);
}

// Shows the two sides that meet at a dragged corner. With more than three corners the new place
// must lie in the quad of the neighbours and the corners beyond them; elsewhere the neighbours are
// joined directly, as if the corner were gone. A triangle has no such limit.
void DesignOutline::DrawMovedVertex(int32_t x, int32_t y, int32_t index, int)
{
    const int32_t n = int32_t(order.size());
    if (n < 2 || index < 0 || index >= n || view == nullptr)
        return;
    const IntPoint o = view->GetOrigin();
    const IntPoint prev = Silhouette(size_t((index + n - 1) % n));
    const IntPoint next = Silhouette(size_t((index + 1) % n));
    bool allowed = true;
    if (n > 3) {
        const IntPoint back2 = Silhouette(size_t((index + n - 2) % n));
        const IntPoint ahead2 = Silhouette(size_t((index + 2) % n));
        allowed = PointInQuad(x, y, back2, prev, ahead2, next) != 0;
    }
    PortMoveTo(prev.x - o.x, prev.y - o.y);
    if (allowed)
        PortLineTo(x - o.x, y - o.y);
    PortLineTo(next.x - o.x, next.y - o.y);
}

void DesignOutline::DrawOpen(const std::vector<IntPoint>& pts) const
{
    if (pts.size() < 2 || view == nullptr)
        return;
    const IntPoint o = view->GetOrigin();
    PortMoveTo(pts[0].x - o.x, pts[0].y - o.y);
    for (size_t k = 1; k < pts.size(); k++)
        PortLineTo(pts[k].x - o.x, pts[k].y - o.y);
}

// Previews a corner added on the side after index and answers whether the place is accepted. With
// check 0 the pointer is not looked at and the existing sides about the corner are drawn.
int DesignOutline::DrawInsertedVertex(int32_t x, int32_t y, int32_t index, int check)
{
    const int32_t n = int32_t(order.size());
    if (n < 2 || index < 0 || index >= n)
        return 0;
    // Adding n before the second remainder handles negative positions: -1 with n 4 gives 3.
    auto at = [&](int32_t i) { return Silhouette(size_t(((i % n) + n) % n)); };
    const IntPoint prev = at(index - 1), here = at(index), next = at(index + 1);
    if (!check) {
        DrawOpen({prev, here, next});
        return 1;
    }
    if (PointInQuad(x, y, prev, here, at(index + 2), next)) {
        DrawOpen({here, {x, y}, next});
        return 1;
    }
    DrawOpen({here, next});
    return 0;
}

// Previews a side or corner drag by dx, dy in one of three ways, picked by kind and handleKind.
// Answers 0 only when the outline has fewer than two points.
int DesignOutline::DrawReshaped(int32_t dx, int32_t dy, int32_t, int32_t index, int handleKind, int)
{
    const int32_t n = int32_t(order.size());
    if (n < 2)
        return 0;
    auto at = [&](int32_t i) { return Silhouette(size_t(((i % n) + n) % n)); };
    auto moved = [&](int32_t i, int32_t mx, int32_t my) {
        const IntPoint p = at(i);
        return IntPoint{p.x + mx, p.y + my};
    };
    if (kind == 2 && (handleKind == 3 || handleKind == 5)) {
        // The corner follows the pointer, its neighbours half way.
        std::vector<IntPoint> pts;
        // Starts two past the dragged corner and visits each one once. With n 4 and index 1 the
        // order is 3, 0, 1, 2: the far corner stays, 0 and 2 move by half, and 1 moves fully.
        for (int32_t k = 2; k < n + 2; k++) {
            const int32_t i = index + k;
            const int32_t d = ((i - index) % n + n) % n;
            if (d == 0)
                pts.push_back(moved(i, dx, dy));
            else if (d == 1 || d == n - 1)
                pts.push_back(moved(i, dx / 2, dy / 2));
            else
                pts.push_back(at(i));
        }
        DrawClosed(pts, 0);
        return 1;
    }
    if (kind == 2 && (handleKind == 2 || handleKind == 4)) {
        // In the triangle Build makes, entry 2 is the lone vertex and moves alone between fixed
        // ends. For another index the base, entries 0 and 1, moves as a whole and entry 2 stays.
        if (index == 2)
            DrawOpen({at(1), moved(2, dx, dy), at(0)});
        else
            DrawClosed({at(2), moved(0, dx, dy), moved(1, dx, dy)}, 0);
        return 1;
    }
    // The side from index to the next corner moves, and the sides joining it stretch to the
    // corners that stay.
    DrawOpen({at(index - 1), moved(index, dx, dy), moved(index + 1, dx, dy), at(index + 2)});
    return 1;
}

// Draws a regular polygon with as many corners as the outline, about its pixel centre. The list of
// points belongs to this method and must be destroyed here.
void DesignOutline::DrawCircle(int32_t radius, int32_t startDegrees) const
{
    DynArray* ring = MakeCirclePoints(
        int32_t(order.size()), pixelCentre.x, pixelCentre.y, radius, startDegrees);
    if (ring == nullptr)
        return;
    std::vector<IntPoint> pts;
    for (int32_t i = 0; i < ring->GetCount(); i++) {
        IntPoint p = {0, 0};
        ring->GetItem(i, &p);
        pts.push_back(p);
    }
    ring->Destroy();
    DrawClosed(pts, 0);
}

// Both radius and direction follow the pointer, so the ring turns as it grows. A pointer 3 across
// and 4 down from the centre gives radius 5.
void DesignOutline::DrawCircleFeedback(int32_t x, int32_t y, int32_t, int32_t, int32_t)
{
    const int32_t dx = x - pixelCentre.x, dy = y - pixelCentre.y;
    DrawCircle(
        int32_t(std::lround(std::hypot(double(dx), double(dy)))), VectorAngleDegrees(dx, dy));
}

// Only the radius follows the pointer; the start angle is that of the first silhouette point, so
// the ring keeps its present turn.
void DesignOutline::DrawRadiusFeedback(int32_t x, int32_t y, int32_t, int32_t)
{
    if (order.empty())
        return;
    const IntPoint first = Silhouette(0);
    const int32_t dx = x - pixelCentre.x, dy = y - pixelCentre.y;
    DrawCircle(int32_t(std::lround(std::hypot(double(dx), double(dy)))),
        VectorAngleDegrees(first.x - pixelCentre.x, first.y - pixelCentre.y));
}

void DesignOutline::DrawArcHandle(int32_t x, int32_t y, Fixed depth, int32_t index)
{
    const int32_t n = int32_t(order.size());
    if (n < 3 || index < 0 || index >= n || view == nullptr)
        return;
    const IntPoint o = view->GetOrigin();
    // Two entries on is the opposite corner of a four-sided outline, and it stays fixed while the
    // pointer sets the other.
    const IntPoint a = Silhouette(size_t((index + 2) % n));
    IntPoint corners[4];
    MakeRotatedShapePoints(
        corners, {x - o.x, y - o.y}, {a.x - o.x, a.y - o.y}, {0, 0}, depth, 1, 1);
}

void DesignOutline::DrawArcHandle2(int32_t x, int32_t y, Fixed depth, int32_t index)
{
    const int32_t n = int32_t(order.size());
    if (n < 3 || index < 0 || index >= n || view == nullptr)
        return;
    const IntPoint o = view->GetOrigin();
    const IntPoint held = Silhouette(size_t(index));
    const IntPoint next = Silhouette(size_t((index + 1) % n));
    // The corner across from the held one stays: the outline is drawn from it.
    IntPoint lo = held, hi = held;
    // Finds the box around the whole outline, so that the fixed corner can be read from where the
    // held one lies in it. Held at 50, 30 in a box from 10, 10 to 50, 30, the fixed corner is 10,
    // 10.
    for (int32_t i = 0; i < n; i++) {
        const IntPoint p = Silhouette(size_t(i));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const IntPoint a{held.x == lo.x ? hi.x : lo.x, held.y == lo.y ? hi.y : lo.y};
    // The pointer's offset from the held corner, of which only the part across the side
    // counts: a side along x drops the x part, one along y the y part. Where the rectangle was
    // drawn from decides which sides those are; a side of no length goes by its place.
    const bool alongX = held.y == next.y && held.x != next.x ? true
        : held.x == next.x && held.y != next.y              ? false
                                                             : index == 1 || index == 3;
    const int32_t mode = alongX ? 2 : 4;
    IntPoint corners[4];
    MakeRotatedShapePoints(corners, {held.x - o.x, held.y - o.y}, {a.x - o.x, a.y - o.y},
        {x - held.x, y - held.y}, depth, mode, 1);
}
