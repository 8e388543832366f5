// Regions and rectangle helpers.
#include "win32/gdi/gdi_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace gdi {

// Stores a region as horizontal bands sorted from top to bottom, each holding sorted, half-open
// spans, and builds, tests and combines such regions. The builders and set operations collect rows
// or strips and pass them to one append step, which drops empty ones and joins touching bands with
// equal spans. Because of that merging, the same pixels give the same lists, and equality and
// complexity can be read straight off the structure. The handle functions below wrap this: those
// that look a region up take the global lock first and work on the object in place. The rectangle
// helpers need no lock, since they touch just the caller's memory.
Region Region::FromRect(int l, int t, int r, int b)
{
    Region g;
    if (l < r && t < b)
        g.bands.push_back({t, b, {{l, r}}});
    return g;
}

// Compares the lists as stored, so {0,5},{5,8} differs from {0,8} although both cover the same
// pixels. Whoever builds spans has to join touching ones first.
static bool SameSpans(const std::vector<Span>& a, const std::vector<Span>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x1 != b[i].x1 || a[i].x2 != b[i].x2)
            return false;
    return true;
}

// Appends a band, merging it with the last one when they touch and match; the spans are moved
// or copied in only when they start a band of their own.
template <class Spans>
static void Append(Region& g, int y1, int y2, Spans&& spans)
{
    // Dropping empty rows here keeps bands without spans out of the list; Box() reads the first
    // and last span of a band without checking.
    if (spans.empty() || y1 >= y2)
        return;
    if (!g.bands.empty()) {
        Band& last = g.bands.back();
        // Rows [0,1) and [1,2) with equal spans become one band [0,2). If a row between them was
        // empty, y2 no longer equals y1 and the gap survives.
        if (last.y2 == y1 && SameSpans(last.spans, spans)) {
            last.y2 = y2;
            return;
        }
    }
    g.bands.push_back({y1, y2, std::forward<Spans>(spans)});
}

// Row i of the input is the scanline top + i. Equal neighbours collapse into one band and empty
// rows leave gaps; the spans of a row are taken as given, so they must already be sorted and
// apart.
Region Region::FromRowSpans(int top, const std::vector<std::vector<Span>>& rows)
{
    Region g;
    for (size_t i = 0; i < rows.size(); ++i)
        Append(g, top + (int)i, top + (int)i + 1, rows[i]);
    return g;
}

RECT Region::Box() const
{
    // Without this an empty region would have no first band to read; it reports a zero rectangle
    // instead.
    if (bands.empty())
        return {0, 0, 0, 0};
    // The vertical extent comes from the first and last band because bands are sorted. The
    // horizontal one needs a pass over the bands, but just the outer spans of each.
    RECT r{INT_MAX, bands.front().y1, INT_MIN, bands.back().y2};
    for (const Band& b : bands) {
        r.left = std::min<LONG>(r.left, b.spans.front().x1);
        r.right = std::max<LONG>(r.right, b.spans.back().x2);
    }
    return r;
}

// One band with one span is the single form a rectangle can take once Append has merged its rows,
// so no geometry has to be examined.
int Region::Complexity() const
{
    if (bands.empty())
        return NULLREGION;
    if (bands.size() == 1 && bands[0].spans.size() == 1)
        return SIMPLEREGION;
    return COMPLEXREGION;
}

bool Region::Contains(int x, int y) const
{
    for (const Band& b : bands) {
        // Bands run downwards, so once one starts below y, the point lies in a gap or above the
        // region.
        if (y < b.y1)
            return false;
        if (y >= b.y2)
            continue;
        for (const Span& s : b.spans)
            if (x >= s.x1 && x < s.x2)
                return true;
        // Bands do not overlap: no later one can hold this y.
        return false;
    }
    return false;
}

bool Region::Intersects(const RECT& rc) const
{
    // An empty rectangle has to be refused up front. With left = right = 5 and a span {0,10}, the
    // overlap test below would pass, as 0 < 5 and 10 > 5.
    if (rc.left >= rc.right || rc.top >= rc.bottom)
        return false;
    for (const Band& b : bands) {
        if (b.y2 <= rc.top)
            continue;
        if (b.y1 >= rc.bottom)
            break;
        for (const Span& s : b.spans)
            if (s.x1 < rc.right && s.x2 > rc.left)
                return true;
    }
    return false;
}

// Moving all coordinates by the same amount keeps order, gaps and merging intact, so the bands
// need no rebuilding.
void Region::Offset(int dx, int dy)
{
    for (Band& b : bands) {
        b.y1 += dy;
        b.y2 += dy;
        for (Span& s : b.spans) {
            s.x1 += dx;
            s.x2 += dx;
        }
    }
}

// Lists the rectangles top to bottom and left to right within a band, the order in which
// GetRegionData hands them out.
std::vector<RECT> Region::Rects() const
{
    std::vector<RECT> out;
    for (const Band& b : bands)
        for (const Span& s : b.spans)
            out.push_back({s.x1, b.y1, s.x2, b.y2});
    return out;
}

bool Region::operator==(const Region& o) const
{
    if (bands.size() != o.bands.size())
        return false;
    for (size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].y1 != o.bands[i].y1 || bands[i].y2 != o.bands[i].y2)
            return false;
        if (!SameSpans(bands[i].spans, o.bands[i].spans))
            return false;
    }
    return true;
}

// Decides whether a pixel belongs to the result from its membership in a and in b. For the four
// named modes a pixel in neither operand stays out, which Combine relies on when it skips
// uncovered strips.
static bool Apply(int mode, bool a, bool b)
{
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    default:
        return a;
    }
}

// Cuts the row at the span edges of both operands; membership cannot change between two
// neighbouring cuts, so one test settles each piece. For {0,10} XOR {5,15} the cuts are 0, 5, 10,
// 15 and the result is {0,5},{10,15}. A null list means that operand does not cover the row.
static std::vector<Span> CombineSpans(
    const std::vector<Span>* a, const std::vector<Span>* b, int mode)
{
    static const std::vector<Span> none;
    const std::vector<Span>& sa = a ? *a : none;
    const std::vector<Span>& sb = b ? *b : none;
    std::vector<int> xs;
    xs.reserve((sa.size() + sb.size()) * 2);
    for (const Span& s : sa) {
        xs.push_back(s.x1);
        xs.push_back(s.x2);
    }
    for (const Span& s : sb) {
        xs.push_back(s.x1);
        xs.push_back(s.x2);
    }
    std::sort(xs.begin(), xs.end());
    // Edges shared by both operands would otherwise produce pieces of zero width.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    // Both cursors only move forward, since the cuts rise and the span lists are sorted.
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        int x = xs[i];
        while (ia < sa.size() && sa[ia].x2 <= x)
            ++ia;
        while (ib < sb.size() && sb[ib].x2 <= x)
            ++ib;
        bool inA = ia < sa.size() && sa[ia].x1 <= x;
        bool inB = ib < sb.size() && sb[ib].x1 <= x;
        if (!Apply(mode, inA, inB))
            continue;
        // Joins pieces that touch. {0,10} OR {5,15} yields three pieces but has to end up as the
        // one span {0,15}, or SameSpans would no longer recognise equal rows.
        if (!out.empty() && out.back().x2 == x)
            out.back().x2 = xs[i + 1];
        else
            out.push_back({x, xs[i + 1]});
    }
    return out;
}

// Runs the same sweep vertically: the band edges of both regions cut the plane into strips, and
// within a strip each operand has one fixed span list or none.
Region Combine(const Region& a, const Region& b, int mode)
{
    // A copy does not look at b at all.
    if (mode == RGN_COPY)
        return a;
    std::vector<int> ys;
    for (const Band& x : a.bands) {
        ys.push_back(x.y1);
        ys.push_back(x.y2);
    }
    for (const Band& x : b.bands) {
        ys.push_back(x.y1);
        ys.push_back(x.y2);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        int y = ys[i];
        while (ia < a.bands.size() && a.bands[ia].y2 <= y)
            ++ia;
        while (ib < b.bands.size() && b.bands[ib].y2 <= y)
            ++ib;
        // These point into the operands, which stay unchanged because the result grows in a
        // separate region.
        const std::vector<Span>* sa
            = ia < a.bands.size() && a.bands[ia].y1 <= y ? &a.bands[ia].spans : nullptr;
        const std::vector<Span>* sb
            = ib < b.bands.size() && b.bands[ib].y1 <= y ? &b.bands[ib].spans : nullptr;
        if (!sa && !sb)
            continue;
        // Strips cut by an edge of the other operand often get equal spans again; Append joins
        // them, and drops strips where the mode leaves nothing.
        Append(out, y, ys[i + 1], CombineSpans(sa, sb, mode));
    }
    return out;
}

// Clips to a rectangle without the general sweep. An empty or inverted rc fails the y or x
// comparison for all bands and gives an empty region.
Region Intersect(const Region& a, const RECT& rc)
{
    Region out;
    for (const Band& b : a.bands) {
        int y1 = std::max<int>(b.y1, rc.top), y2 = std::min<int>(b.y2, rc.bottom);
        if (y1 >= y2)
            continue;
        std::vector<Span> spans;
        for (const Span& s : b.spans) {
            int x1 = std::max<int>(s.x1, rc.left), x2 = std::min<int>(s.x2, rc.right);
            if (x1 < x2)
                spans.push_back({x1, x2});
        }
        // Clipping can make neighbours equal: rows {0,5} and {0,8} cut at right = 5 are both {0,5}
        // and must merge, hence Append again.
        Append(out, y1, y2, std::move(spans));
    }
    return out;
}

// Fills by scanline, sampling at pixel centres. The points of all polygons follow one another in
// pts, counts[k] for polygon k, and each polygon is closed by an edge from its last point to its
// first.
Region PolygonRegion(const POINT* pts, const int* counts, int polys, int mode)
{
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    struct Hit {
        double x;
        int dir;
    };
    // Views fill thousands of small polygons a frame: the working lists are kept.
    thread_local std::vector<Edge> edges;
    thread_local std::vector<Hit> hits;
    thread_local std::vector<Span> row;
    // The list still holds the edges of the previous call on this thread.
    edges.clear();
    int ymin = INT_MAX, ymax = INT_MIN;
    const POINT* p = pts;
    for (int k = 0; k < polys; ++k) {
        int n = counts[k];
        for (int i = 0; i < n; ++i) {
            POINT a = p[i], b = p[(i + 1) % n];
            ymin = std::min<int>(ymin, a.y);
            ymax = std::max<int>(ymax, a.y);
            // A horizontal edge crosses no scanline centre, and the slope division below would
            // divide by zero for it.
            if (a.y == b.y)
                continue;
            // Edges are stored running downwards so that one range test finds the scanlines they
            // cross; dir keeps the original direction for the winding count.
            if (a.y < b.y)
                edges.push_back({(double)a.x, (double)a.y, (double)b.x, (double)b.y, 1});
            else
                edges.push_back({(double)b.x, (double)b.y, (double)a.x, (double)a.y, -1});
        }
        p += n;
    }
    Region g;
    if (edges.empty() || ymin >= ymax)
        return g;
    for (int y = ymin; y < ymax; ++y) {
        // Vertices have whole coordinates, so the half never falls on one and a corner shared by
        // two edges is not counted twice.
        double cy = y + 0.5;
        hits.clear();
        for (const Edge& e : edges) {
            if (cy < e.y0 || cy >= e.y1)
                continue;
            // The edge from (0,0) to (4,8) on row 2 is met at 2.5 * 4 / 8 = 1.25.
            double x = e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            hits.push_back({x, e.dir});
        }
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.x < b.x; });
        row.clear();
        int wind = 0;
        for (size_t i = 0; i + 1 < hits.size(); ++i) {
            wind += hits[i].dir;
            // For two nested squares drawn in the same direction the winding sums are 1, 2, 1, so
            // WINDING fills the inner one, while the alternate rule skips the odd gap and leaves a
            // hole.
            bool inside = mode == WINDING ? wind != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            // pixel x is inside when its centre x + 0.5 lies in [xa, xb)
            int x1 = (int)std::ceil(hits[i].x - 0.5);
            // Rounding both ends alike makes shapes with a common edge meet without sharing a
            // pixel. Crossings at 1.25 and 4.0 give x1 = 1 and x2 = 4, that is pixels 1 to 3.
            int x2 = (int)std::ceil(hits[i + 1].x - 0.5);
            if (x1 >= x2)
                continue;
            // Under WINDING, inner crossings split a filled stretch into touching parts, which are
            // joined here.
            if (!row.empty() && row.back().x2 >= x1)
                row.back().x2 = std::max(row.back().x2, x2);
            else
                row.push_back({x1, x2});
        }
        // Passed as an lvalue, so the row is copied only if it starts a new band and its buffer
        // stays usable for the next scanline.
        Append(g, y, y + 1, row);
    }
    return g;
}

} // namespace gdi

using namespace gdi;

// Asking Lookup for the region kind is what justifies the cast. Callers test for null and hold
// Lock() while they use the object.
static RegionObj* Rgn(HRGN h) { return static_cast<RegionObj*>(Lookup(h, Kind::Region)); }

// Accepts the corners in either order. Equal coordinates still give a handle, to an empty region.
HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto* o = new RegionObj;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    o->rgn = Region::FromRect(left, top, right, bottom);
    Register(o);
    return HandleAs<HRGN>(o);
}

HRGN CreateRectRgnIndirect(const RECT* rc)
{
    if (!rc)
        return nullptr;
    return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode)
{
    // Two points pass but enclose no pixel centre: both edges meet a scanline at the same x, so
    // the region comes out empty.
    if (!pts || count < 2 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    auto* o = new RegionObj;
    // With a single polygon the address of count serves as the one-entry array of counts.
    o->rgn = PolygonRegion(pts, &count, 1, fillMode);
    Register(o);
    return HandleAs<HRGN>(o);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    auto* o = new RegionObj;
    double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    std::vector<std::vector<Span>> rows(std::max(0, bottom - top));
    // A zero width or height leaves all rows empty and avoids dividing by a zero radius.
    if (rx > 0 && ry > 0) {
        for (int y = top; y < bottom; ++y) {
            double dy = (y + 0.5 - cy) / ry;
            double h = 1.0 - dy * dy;
            if (h < 0)
                continue;
            // Half the width of the ellipse at this row's centre. In a 4 by 4 box, row 0 has dy =
            // -0.75 and dx about 1.32, which covers pixels 1 and 2; row 1 covers 0 to 3.
            double dx = rx * std::sqrt(h);
            int x1 = (int)std::ceil(cx - dx - 0.5), x2 = (int)std::ceil(cx + dx - 0.5);
            if (x1 < x2)
                rows[y - top].push_back({x1, x2});
        }
    }
    o->rgn = Region::FromRowSpans(top, rows);
    Register(o);
    return HandleAs<HRGN>(o);
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    RegionObj* d = Rgn(dst);
    RegionObj* ra = Rgn(a);
    if (!d || !ra || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    // b is not looked up for a copy, so it may be null there.
    if (mode == RGN_COPY) {
        d->rgn = ra->rgn;
    } else {
        RegionObj* rb = Rgn(b);
        if (!rb)
            return ERROR;
        // Combine finishes a new region before the assignment, so dst may be the same handle as a
        // or b.
        d->rgn = Combine(ra->rgn, rb->rgn, mode);
    }
    return d->rgn.Complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    RegionObj* r = Rgn(rgn);
    if (!r)
        return ERROR;
    r->rgn.Offset(dx, dy);
    return r->rgn.Complexity();
}

int GetRgnBox(HRGN rgn, RECT* rc)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    RegionObj* r = Rgn(rgn);
    if (!r || !rc)
        return ERROR;
    *rc = r->rgn.Box();
    return r->rgn.Complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    RegionObj* r = Rgn(rgn);
    return r && r->rgn.Contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rc)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    RegionObj* r = Rgn(rgn);
    if (!r || !rc)
        return FALSE;
    // Intersects refuses inverted rectangles, so a sorted copy is tested and the caller's
    // rectangle stays as it was.
    RECT n = *rc;
    if (n.left > n.right)
        std::swap(n.left, n.right);
    if (n.top > n.bottom)
        std::swap(n.top, n.bottom);
    return r->rgn.Intersects(n);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    RegionObj* ra = Rgn(a);
    RegionObj* rb = Rgn(b);
    if (!ra || !rb)
        return ERROR;
    return ra->rgn == rb->rgn;
}

// Replaces the shape behind an existing handle, which remains valid for whoever holds it.
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    RegionObj* r = Rgn(rgn);
    if (!r)
        return FALSE;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    r->rgn = Region::FromRect(left, top, right, bottom);
    return TRUE;
}

// ---- Rectangles ----

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom)
{
    if (!rc)
        return FALSE;
    *rc = {left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rc) { return SetRect(rc, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dst, const RECT* src)
{
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL OffsetRect(RECT* rc, int dx, int dy)
{
    if (!rc)
        return FALSE;
    rc->left += dx;
    rc->right += dx;
    rc->top += dy;
    rc->bottom += dy;
    return TRUE;
}

// Negative amounts shrink and are not clamped: {0,0,10,10} by -6 becomes {6,6,4,4}, which
// IsRectEmpty reports as empty.
BOOL InflateRect(RECT* rc, int dx, int dy)
{
    if (!rc)
        return FALSE;
    rc->left -= dx;
    rc->right += dx;
    rc->top -= dy;
    rc->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rc) { return !rc || rc->left >= rc->right || rc->top >= rc->bottom; }

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    // Computed into a local first, so dst may be a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
        std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        SetRectEmpty(dst);
        return FALSE;
    }
    // An empty operand is ignored instead of stretching the result to its coordinates: {0,0,0,0}
    // with {5,5,9,9} gives {5,5,9,9}.
    if (ea) {
        *dst = *b;
        return TRUE;
    }
    if (eb) {
        *dst = *a;
        return TRUE;
    }
    *dst = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
        std::max(a->bottom, b->bottom)};
    return TRUE;
}

// Removes b from a only where a rectangle remains, that is where the overlap spans a's full width
// or height and touches a side; otherwise a is returned whole. {0,0,10,10} minus {6,0,20,10}
// leaves {0,0,6,10}.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    RECT r = *a, i;
    if (IntersectRect(&i, a, b)) {
        if (i.top == r.top && i.bottom == r.bottom) {
            // When b covers a completely this sets left to the old right edge, and the empty test
            // below then reports FALSE.
            if (i.left == r.left)
                r.left = i.right;
            else if (i.right == r.right)
                r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top)
                r.top = i.bottom;
            else if (i.bottom == r.bottom)
                r.bottom = i.top;
        }
    }
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

// The right and bottom edges are outside, matching the half-open spans of regions.
BOOL PtInRect(const RECT* rc, POINT pt)
{
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right
        && a->bottom == b->bottom;
}

DWORD GetRegionData(HRGN rgn, DWORD size, RGNDATA* data)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    RegionObj* r = Rgn(rgn);
    if (!r)
        return 0;
    std::vector<RECT> rects = r->rgn.Rects();
    DWORD need = (DWORD)(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    // A call without a buffer asks for the size; the caller allocates that much and calls again.
    // An empty region still needs the header.
    if (!data)
        return need;
    if (size < need)
        return 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = (DWORD)rects.size();
    data->rdh.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
    data->rdh.rcBound = r->rgn.Box();
    if (!rects.empty())
        std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return need;
}
