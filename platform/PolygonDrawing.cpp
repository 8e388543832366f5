#include <algorithm>

#include "platform/Polygon2D.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"

POINT (*PolygonOriginHook)() = nullptr;
int (*PickIsTransparentHook)(const PickRecord& record) = nullptr;

namespace {

const PickRecord kNoPick = {nullptr, nullptr, nullptr, -1, -1};

struct PickState {
    int on = 0;
    int32_t x = 0, y = 0;
    PickRecord current = kNoPick;
    PickRecord result = kNoPick;
};
PickState g_pick;

std::vector<IntPoint> g_device;
std::vector<FixedPoint2> g_texturePoints;
std::vector<PolygonVertex> g_painterVertices;

POINT Origin() { return PolygonOriginHook ? PolygonOriginHook() : POINT{0, 0}; }

// Appends view points as device points, leaving out repeats.
void ToDevice(const std::vector<IntPoint>& in, std::vector<IntPoint>& out)
{
    const POINT o = Origin();
    out.clear();
    std::vector<IntPoint> kept;
    for (size_t i = 0; i < in.size(); ++i)
        if (i == 0 || in[i].x != in[i - 1].x || in[i].y != in[i - 1].y)
            kept.push_back(in[i]);
    if (kept.size() > 1 && kept.back().x == kept.front().x && kept.back().y == kept.front().y)
        kept.pop_back();
    for (const IntPoint& p : kept)
        out.push_back({int32_t(o.x) + p.x, int32_t(o.y) - p.y});
}

int64_t Area(const std::vector<IntPoint>& p)
{
    int64_t a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const IntPoint& u = p[i];
        const IntPoint& v = p[(i + 1) % p.size()];
        a += int64_t(u.x) * v.y - int64_t(v.x) * u.y;
    }
    return a;
}

std::vector<POINT> Points(const std::vector<IntPoint>& v)
{
    std::vector<POINT> out;
    for (const IntPoint& p : v)
        out.push_back({p.x, p.y});
    return out;
}

} // namespace

const std::vector<IntPoint>& CopyPolygonToScratch(const std::vector<IntPoint>& points, int reverse)
{
    g_device = points;
    if (reverse)
        std::reverse(g_device.begin(), g_device.end());
    return g_device;
}

const std::vector<IntPoint>& PolygonToDevice(const std::vector<IntPoint>& points, int forward)
{
    std::vector<IntPoint> ordered = points;
    if (!forward)
        std::reverse(ordered.begin(), ordered.end());
    ToDevice(ordered, g_device);
    return g_device;
}

const std::vector<IntPoint>& IndexedPolygonToDevice(
    const std::vector<IntPoint>& array, const std::vector<int16_t>& indices, int forward)
{
    std::vector<IntPoint> ordered;
    for (int16_t i : indices)
        if (i >= 0 && size_t(i) < array.size())
            ordered.push_back(array[size_t(i)]);
    return PolygonToDevice(ordered, forward);
}

const std::vector<PolygonVertex>& BuildPainterVertices(
    const std::vector<IntPoint>& points, int forward)
{
    std::vector<IntPoint> ordered = points;
    if (!forward)
        std::reverse(ordered.begin(), ordered.end());
    g_painterVertices.clear();
    for (size_t i = 0; i < ordered.size(); ++i)
        if (i == 0 || ordered[i].x != ordered[i - 1].x || ordered[i].y != ordered[i - 1].y)
            g_painterVertices.push_back({ordered[i].x, ordered[i].y, 0x7FFFFFFFu});
    if (g_painterVertices.size() > 1 && g_painterVertices.back().x == g_painterVertices.front().x
        && g_painterVertices.back().y == g_painterVertices.front().y)
        g_painterVertices.pop_back();
    return g_painterVertices;
}

const std::vector<FixedPoint2>& FlipPolygonY(
    const std::vector<FixedPoint2>& points, int32_t height, int reverse)
{
    g_texturePoints.clear();
    for (const FixedPoint2& p : points)
        g_texturePoints.push_back({p.x, ((height - 1) << 16) - p.y});
    if (reverse)
        std::reverse(g_texturePoints.begin(), g_texturePoints.end());
    return g_texturePoints;
}

void GdiFillPolygon(const std::vector<IntPoint>& device)
{
    HDC dc = GetCurrentDC();
    if (!dc || device.empty())
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, ColorRefOf(PortGetForeColor()));
    HGDIOBJ old = pen ? SelectObject(dc, pen) : nullptr;
    const std::vector<POINT> pts = Points(device);
    Polygon(dc, pts.data(), int(pts.size()));
    if (old)
        SelectObject(dc, old);
    if (pen)
        DeleteObject(pen);
}

void GdiPolyline(const std::vector<IntPoint>& device)
{
    HDC dc = GetCurrentDC();
    if (!dc || device.size() < 2)
        return;
    const std::vector<POINT> pts = Points(device);
    Polyline(dc, pts.data(), int(pts.size()));
}

int IsPickMode() { return g_pick.on; }

int PickByDrawing(int (*target)(void*), void* context, int32_t x, int32_t y, PickRecord* out)
{
    g_pick.on = 1;
    g_pick.x = x;
    g_pick.y = y;
    g_pick.current = g_pick.result = kNoPick;
    const int r = target ? target(context) : 0;
    g_pick.on = 0;
    if (out)
        *out = g_pick.result;
    return r;
}

int Polygon2D::FillOrFrame(const std::vector<IntPoint>& device, const RGB16* fill,
    const RGB16* frame, int flags, int penMode, int fillPattern, int framePattern)
{
    std::vector<IntPoint> outline;
    if (bounded_) {
        std::vector<IntPoint> pts = device;
        // Slices are built from one turning sense.
        if (Area(pts) < 0)
            std::reverse(pts.begin(), pts.end());
        Polygon2D* temp = New();
        if (!temp)
            return 0;
        temp->SetFromPoints(pts);
        Polygon2D* c = Intersect(temp);
        if (!c)
            return 0;
        outline = c->EmitOutline();
        c->Destroy();
    } else {
        outline = device;
        if (!outline.empty())
            outline.push_back(outline.front());
    }

    if (g_pick.on) {
        if (PickIsTransparentHook && PickIsTransparentHook(g_pick.current))
            return 1;
        bool inside = !bounded_;
        if (bounded_) {
            const int32_t n = GetCount();
            int32_t k = -1;
            for (int32_t i = n - 1; i >= 0; --i)
                if (GetSlice(i).leftY > g_pick.y) {
                    k = i;
                    break;
                }
            if (k >= 0 && k < n - 1) {
                const PolygonSlice a = GetSlice(k), b = GetSlice(k + 1);
                inside = g_pick.y >= b.leftY
                    && PointSideOfLine(g_pick.x, g_pick.y, a.leftX, a.leftY, b.leftX, b.leftY) != 1
                    && PointSideOfLine(g_pick.x, g_pick.y, b.rightX, b.rightY, a.rightX, a.rightY)
                        != 1;
            }
        }
        // The inside test reads one turning sense; view points flipped to device points have
        // the other.
        std::vector<IntPoint> ordered = device;
        if (Area(ordered) < 0)
            std::reverse(ordered.begin(), ordered.end());
        if (inside
            && PointInConvexPolygon(g_pick.x, g_pick.y, ordered.data(), int(ordered.size())) == 1)
            g_pick.result = g_pick.current;
        return 1;
    }

    const int savedPattern = GetPatternNumber();
    int savedPen = 0;
    if (penMode) {
        PortGetPenMode(&savedPen);
        PortSetPenMode(penMode);
    }
    if (fill)
        PortSetForeColor(*fill);
    if (flags & 8) {
        if (fillPattern)
            PortSetPattern(fillPattern);
        GdiFillPolygon(outline);
    }
    if (flags & 4) {
        const int before = GetPatternNumber();
        if (framePattern)
            PortSetPattern(framePattern);
        if (frame)
            PortSetForeColor(*frame);
        const int now = GetPatternNumber();
        const bool grey = now == 2 || now == 3 || now == 4;
        if (grey)
            PortSetForeColor(RGB16{0x8000, 0x8000, 0x8000});
        GdiPolyline(outline);
        if (grey)
            PortSetForeColor(fill ? *fill : RGB16{0, 0, 0});
        if (framePattern)
            PortSetPattern(before);
    }
    if (fillPattern)
        PortSetPattern(savedPattern);
    if (penMode)
        PortRestorePenMode(savedPen);
    return 1;
}

int Polygon2D::DrawPolygon(const std::vector<IntPoint>& points, int flags, int fillPattern,
    int framePattern, const RGB16* fill, const RGB16* frame, int forward, const PickRecord* pick)
{
    if (g_pick.on && pick)
        g_pick.current = *pick;
    if (mode_ != 0)
        return PaintSoftware(points, flags, fillPattern, fill, frame, forward);
    return FillOrFrame(
        PolygonToDevice(points, forward), fill, frame, flags, 0, fillPattern, framePattern);
}

// The painters clip against this polygon themselves; the points go to them unconverted.
int Polygon2D::PaintSoftware(const std::vector<IntPoint>& points, int flags, int fillPattern,
    const RGB16* fill, const RGB16* frame, int forward)
{
    if (empty_ || !WindowOffscreen || !CurrentFillRoutine)
        return 0;
    // The painters draw only through a clip; views always cut theirs from the port rectangle.
    PainterClip* clip = bounded_ ? GetPainterClip() : nullptr;
    if (!clip)
        return 0;
    BuildPainterVertices(points, forward);
    std::vector<PolygonVertex>& v = g_painterVertices;
    if (v.size() < 3)
        return 0;
    // The painters' edge walk fills only outlines turning clockwise on the screen; GDI fills
    // either sense, and both modes must cover the same pixels.
    int64_t twiceArea = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const PolygonVertex& a = v[i];
        const PolygonVertex& b = v[(i + 1) % v.size()];
        twiceArea += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    if (twiceArea < 0)
        std::reverse(v.begin(), v.end());
    return CurrentFillRoutine(WindowOffscreen, reinterpret_cast<const PainterVertex*>(v.data()),
        int(v.size()), fill, frame, clip, flags, fillPattern);
}

int Polygon2D::DrawIndexedPolygon(const std::vector<IntPoint>& array,
    const std::vector<int16_t>& indices, int flags, int fillPattern, int framePattern,
    const RGB16* fill, const RGB16* frame, int forward, const PickRecord* pick)
{
    if (g_pick.on && pick)
        g_pick.current = *pick;
    if (mode_ != 0) {
        std::vector<IntPoint> ordered;
        for (int16_t i : indices)
            if (i >= 0 && size_t(i) < array.size())
                ordered.push_back(array[size_t(i)]);
        return PaintSoftware(ordered, flags, fillPattern, fill, frame, forward);
    }
    return FillOrFrame(IndexedPolygonToDevice(array, indices, forward), fill, frame, flags, 0,
        fillPattern, framePattern);
}

int Polygon2D::FillWinding(const std::vector<IntPoint>& points, int flags, int penMode,
    int fillPattern, int framePattern, const RGB16* fill, const RGB16* frame, int forward,
    const PickRecord* pick)
{
    if (g_pick.on && pick)
        g_pick.current = *pick;
    HDC dc = GetCurrentDC();
    const int old = dc ? SetPolyFillMode(dc, WINDING) : 0;
    const int r = FillOrFrame(
        PolygonToDevice(points, forward), fill, frame, flags, penMode, fillPattern, framePattern);
    if (dc)
        SetPolyFillMode(dc, old);
    return r;
}

namespace {

std::vector<IntPoint> g_rectClip;

// One pass: keeps the points whose coordinate (x when onX) is on the kept side of e.
void ClipPass(std::vector<IntPoint>& pts, int32_t e, bool onX, bool keepAbove)
{
    std::vector<IntPoint> out;
    auto coord = [&](const IntPoint& p) { return onX ? p.x : p.y; };
    auto inside = [&](const IntPoint& p) { return keepAbove ? coord(p) >= e : coord(p) <= e; };
    auto cross = [&](const IntPoint& a, const IntPoint& b) {
        if (onX)
            return IntPoint{e, a.y + (e - a.x) * (b.y - a.y) / (b.x - a.x)};
        return IntPoint{a.x + (e - a.y) * (b.x - a.x) / (b.y - a.y), e};
    };
    for (size_t i = 0; i < pts.size(); ++i) {
        const IntPoint& a = pts[i];
        const IntPoint& b = pts[(i + 1) % pts.size()];
        if (inside(a)) {
            out.push_back(a);
            if (!inside(b))
                out.push_back(cross(a, b));
        } else if (inside(b)) {
            out.push_back(cross(a, b));
        }
    }
    pts.swap(out);
}

} // namespace

const std::vector<IntPoint>& ClipPolygonToRect(
    const std::vector<IntPoint>& points, const IntRect& r, int32_t dx, int32_t dy)
{
    const POINT o = Origin();
    const int32_t ox = o.x, oy = o.y;
    const int32_t left = r.left - ox, top = r.top - oy, right = r.right - ox,
                  bottom = r.bottom - oy;
    std::vector<IntPoint> pts;
    for (const IntPoint& p : points)
        pts.push_back({p.x - ox - dx, p.y - oy - dy});
    g_rectClip.clear();
    ClipPass(pts, top, false, true);
    if (!pts.empty())
        ClipPass(pts, bottom, false, false);
    if (!pts.empty())
        ClipPass(pts, left, true, true);
    if (!pts.empty())
        ClipPass(pts, right, true, false);
    for (const IntPoint& p : pts)
        g_rectClip.push_back({p.x, -p.y});
    return g_rectClip;
}

const std::vector<IntPoint>& ClipIndexedPolygonToRect(const std::vector<IntPoint>& array,
    const std::vector<int16_t>& indices, const IntRect& rect, int32_t dx, int32_t dy)
{
    std::vector<IntPoint> pts;
    for (int16_t i : indices)
        if (i >= 0 && size_t(i) < array.size())
            pts.push_back(array[size_t(i)]);
    return ClipPolygonToRect(pts, rect, dx, dy);
}
