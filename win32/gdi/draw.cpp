// Lines, polylines, polygons, rectangles and ellipses.
#include "win32/gdi/gdi_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace gdi;

namespace {

// Draws pixels with the pen through the DC's clip and raster mode.
struct PenPlotter {
    DcObj* dc;
    Target t;
    // The clip as one rectangle where it is one (most DCs), else as the region.
    bool rectClip = false;
    // Meaningful only while rectClip is true; otherwise `clip` holds the limits.
    RECT clipRect{};
    Region clip;
    uint32_t pen = 0, bk = 0, mask = 0;
    int style = PS_SOLID;
    int width = 1;
    // When set, the constructor stopped early and the colours, mask and clip were not filled in.
    bool null = false;
    bool opaqueGaps = false;
    // Counts pixels over the plotter's whole life, so a dash pattern runs on round the corners of
    // a polyline instead of restarting.
    int phase = 0;
    std::vector<std::vector<Span>> wide; // rows of a wide line, merged before painting
    int wideTop = 0;
    // Points of a wide line wait here until Flush, which must follow the last Line or nothing
    // appears.
    std::vector<POINT> stamps;

    explicit PenPlotter(DcObj* d) : dc(d), t(d->target())
    {
        PenObj* p = d->st.pen;
        style = p ? (int)(p->lp.lopnStyle & PS_STYLE_MASK) : PS_NULL;
        // R2_NOP leaves the destination as it is, so drawing is skipped just as for a missing pen
        // or missing pixels.
        null = !p || style == PS_NULL || !t.bits || d->st.rop2 == R2_NOP;
        if (null)
            return;
        width = std::max<int>(1, p->lp.lopnWidth.x);
        if (width > 1)
            style = PS_SOLID; // geometric pens draw solid
        // The region is built only when a single rectangle cannot describe the clip.
        rectClip = d->SingleClipRect(t, &clipRect);
        if (!rectClip)
            clip = d->EffectiveClip();
        pen = d->PixelFor(p->lp.lopnColor);
        bk = d->PixelFor(d->st.bkColor);
        mask = t.Mask();
        opaqueGaps = d->st.bkMode == OPAQUE;
    }

    bool Inside(int x, int y) const
    {
        if (rectClip)
            return x >= clipRect.left && x < clipRect.right && y >= clipRect.top
                && y < clipRect.bottom;
        return clip.Contains(x, y);
    }

    // Each call moves one pixel along the pattern. PS_DASH is 18 on and 6 off; PS_DASHDOT adds 3
    // on and 3 off, for a period of 30.
    bool On()
    {
        int i = phase++;
        switch (style) {
        case PS_DOT:
            return (i % 2) == 0;
        case PS_DASH:
            return (i % 24) < 18;
        case PS_DASHDOT:
            return (i % 30) < 18 || ((i % 30) >= 24 && (i % 30) < 27);
        case PS_DASHDOTDOT:
            return (i % 36) < 18 || (i % 36 >= 24 && i % 36 < 27) || (i % 36 >= 30 && i % 36 < 33);
        default:
            return true;
        }
    }

    void Plot(int x, int y)
    {
        if (width > 1) {
            stamps.push_back({x, y});
            return;
        }
        // Called before the clip test on purpose: clipped pixels still advance the pattern, so
        // dashes keep their place when only part of a line is visible.
        bool on = On();
        // Gaps are left alone in transparent mode and painted in the background colour in opaque
        // mode.
        if (!on && !opaqueGaps)
            return;
        if (!Inside(x, y))
            return;
        t.Put(x, y, Rop2(dc->st.rop2, on ? pen : bk, t.Get(x, y), mask));
    }

    // Wide pens: squares of the pen width centred on each point, painted once.
    void Flush()
    {
        if (stamps.empty())
            return;
        Region r;
        // An even width leans to the left and top: width 4 at x = 10 covers 8 to 11, width 3
        // covers 9 to 11.
        int half = width / 2;
        std::vector<RECT> rects;
        for (const POINT& p : stamps)
            rects.push_back({p.x - half, p.y - half, p.x - half + width, p.y - half + width});
        stamps.clear();
        // union in balanced pairs keeps the cost low
        std::vector<Region> parts;
        for (const RECT& rc : rects)
            parts.push_back(Region::FromRect(rc.left, rc.top, rc.right, rc.bottom));
        // Each round halves the list and carries an odd one over: five regions become three, two,
        // then one.
        while (parts.size() > 1) {
            std::vector<Region> next;
            for (size_t i = 0; i + 1 < parts.size(); i += 2)
                next.push_back(Combine(parts[i], parts[i + 1], RGN_OR));
            if (parts.size() % 2)
                next.push_back(parts.back());
            parts.swap(next);
        }
        // Cutting to the clip also keeps Put and Get inside the target. Since overlapping squares
        // were merged first, each pixel is combined once, which matters for modes such as XOR
        // where a second pass would undo the first.
        r = Combine(parts[0], rectClip ? Region::FromRect(clipRect.left, clipRect.top,
                                         clipRect.right, clipRect.bottom)
                                       : clip,
            RGN_AND);
        for (const Band& b : r.bands)
            for (int y = b.y1; y < b.y2; ++y)
                for (const Span& s : b.spans)
                    for (int x = s.x1; x < s.x2; ++x)
                        t.Put(x, y, Rop2(dc->st.rop2, pen, t.Get(x, y), mask));
    }

    // Bresenham from a to b in target pixels, the end point left out.
    void Line(POINT a, POINT b)
    {
        // Leaving out the end point lets joined segments share a corner without plotting it twice.
        // A line from a point to itself draws nothing.
        int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
        int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
        int x = a.x, y = a.y;
        // Step along the longer axis (x on a tie), the other following.
        const bool alongX = dx >= dy;
        // These are references, so stepping u and v moves the x and y passed to Plot.
        int& u = alongX ? x : y;
        int& v = alongX ? y : x;
        const int du = alongX ? dx : dy, dv = alongX ? dy : dx;
        const int su = alongX ? sx : sy, sv = alongX ? sy : sx;
        // The error decides when the shorter axis steps. From (0,0) to (4,2) it starts at 0, and
        // the pixels are (0,0), (1,0), (2,1) and (3,1).
        int err = 2 * dv - du;
        for (int i = 0; i < du; ++i) {
            Plot(x, y);
            if (err > 0) {
                v += sv;
                err -= 2 * du;
            }
            err += 2 * dv;
            u += su;
        }
    }
};

void FillShape(DcObj* dc, const Region& shape)
{
    FillRegionBrush(dc, shape, dc->st.brush, dc->st.rop2);
}

} // namespace

BOOL MoveToEx(HDC h, int x, int y, POINT* old) { return SetDcPoint(h, &DcState::cur, {x, y}, old); }

BOOL GetCurrentPositionEx(HDC h, POINT* out) { return GetDcPoint(h, &DcState::cur, out); }

BOOL LineTo(HDC h, int x, int y)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return FALSE;
    PenPlotter pp(dc);
    if (!pp.null) {
        pp.Line(dc->ToTarget(dc->st.cur.x, dc->st.cur.y), dc->ToTarget(x, y));
        pp.Flush();
    }
    // The position moves even when the pen draws nothing, so the next LineTo starts in the right
    // place.
    dc->st.cur = {x, y};
    return TRUE;
}

BOOL Polyline(HDC h, const POINT* pts, int count)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !pts || count < 2)
        return FALSE;
    PenPlotter pp(dc);
    if (pp.null)
        return TRUE;
    // One plotter serves all segments, so dashes continue and wide segments are merged before
    // painting. The last point is not drawn.
    for (int i = 0; i + 1 < count; ++i)
        pp.Line(dc->ToTarget(pts[i].x, pts[i].y), dc->ToTarget(pts[i + 1].x, pts[i + 1].y));
    pp.Flush();
    return TRUE;
}

BOOL Polygon(HDC h, const POINT* pts, int count)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !pts || count < 2)
        return FALSE;
    std::vector<POINT> tp(count);
    for (int i = 0; i < count; ++i)
        tp[i] = dc->ToTarget(pts[i].x, pts[i].y);
    // The inside is filled first so the outline drawn afterwards lies on top.
    FillShape(dc, PolygonRegion(tp.data(), &count, 1, dc->st.fillMode));
    PenPlotter pp(dc);
    if (!pp.null) {
        // The modulo joins the last point to the first, so the caller need not repeat it.
        for (int i = 0; i < count; ++i)
            pp.Line(tp[i], tp[(i + 1) % count]);
        pp.Flush();
    }
    return TRUE;
}

// Converts to target pixels and sorts the edges, so opposite corners may be given in either order.
static RECT Normal(DcObj* dc, int l, int t, int r, int b)
{
    POINT a = dc->ToTarget(l, t), c = dc->ToTarget(r, b);
    return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

// Paints a region with the pen colour and the DC's raster mode.
static void PenRegion(DcObj* dc, const Region& r)
{
    PenObj* p = dc->st.pen;
    if (!p || (p->lp.lopnStyle & PS_STYLE_MASK) == PS_NULL)
        return;
    // A temporary brush in the pen's colour lets borders use the same fill routine as interiors.
    BrushObj tmp;
    tmp.color = p->lp.lopnColor;
    FillRegionBrush(dc, r, &tmp, dc->st.rop2);
}

BOOL Rectangle(HDC h, int l, int t, int r, int b)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return FALSE;
    RECT rc = Normal(dc, l, t, r, b);
    PenObj* p = dc->st.pen;
    int style = p ? (int)(p->lp.lopnStyle & PS_STYLE_MASK) : PS_NULL;
    if (style == PS_NULL) {
        // without a pen the fill covers one pixel less on the right and bottom
        FillShape(dc, Region::FromRect(rc.left, rc.top, rc.right - 1, rc.bottom - 1));
        return TRUE;
    }
    int w = std::max<int>(1, p->lp.lopnWidth.x);
    Region outer = Region::FromRect(rc.left, rc.top, rc.right, rc.bottom);
    // The border lies wholly inside the rectangle: for 0 to 10 and width 3 the inside is 3 to 7.
    // Fill and solid border do not overlap, so a raster mode is not applied twice to one pixel.
    Region inner = Region::FromRect(rc.left + w, rc.top + w, rc.right - w, rc.bottom - w);
    FillShape(dc, inner);
    if (style == PS_SOLID || style == PS_INSIDEFRAME || w > 1) {
        PenRegion(dc, Combine(outer, inner, RGN_DIFF));
    } else {
        // This branch runs only for patterned pens of width 1, whose pixels are written as they
        // are plotted, so no Flush is needed.
        PenPlotter pp(dc);
        POINT c[4] = {{rc.left, rc.top}, {rc.right - 1, rc.top}, {rc.right - 1, rc.bottom - 1},
            {rc.left, rc.bottom - 1}};
        // Each side omits its end, which the next side starts with, so every corner is plotted
        // once in a normal rectangle.
        for (int i = 0; i < 4; ++i)
            pp.Line(c[i], c[(i + 1) % 4]);
    }
    return TRUE;
}

static Region EllipseRegion(const RECT& rc)
{
    HRGN e = CreateEllipticRgn(rc.left, rc.top, rc.right, rc.bottom);
    // The region is copied out before its handle is deleted.
    Region r = static_cast<RegionObj*>(Lookup(e, Kind::Region))->rgn;
    DeleteObject(e);
    return r;
}

BOOL Ellipse(HDC h, int l, int t, int r, int b)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc)
        return FALSE;
    RECT rc = Normal(dc, l, t, r, b);
    PenObj* p = dc->st.pen;
    int style = p ? (int)(p->lp.lopnStyle & PS_STYLE_MASK) : PS_NULL;
    Region outer = EllipseRegion(rc);
    if (style == PS_NULL) {
        FillShape(dc, outer);
        return TRUE;
    }
    int w = std::max<int>(1, p->lp.lopnWidth.x);
    // The border is the difference between two ellipses, the inner one inset by the pen width.
    // Patterned pens therefore give a solid outline here, unlike in Rectangle.
    Region inner = EllipseRegion({rc.left + w, rc.top + w, rc.right - w, rc.bottom - w});
    FillShape(dc, inner);
    PenRegion(dc, Combine(outer, inner, RGN_DIFF));
    return TRUE;
}
