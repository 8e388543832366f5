/*
 * Keeps convex polygons used as clips and cuts them with rectangles, point lists and each other.
 * With mode 0 a polygon is a stack of slices, each a left and a right point at one height, stored
 * in falling y; any other mode keeps a 16.16 outline and needs the installed routine table for
 * cutting. An unbounded polygon sets no limit, so Intersect hands the other one back. The cutting
 * methods return null when they have no polygon to give.
 */
#include "platform/Polygon2D.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/K_Offscreen.h"
#include "platform/Port.h"

namespace {

// EmitOutline's shared result: each call overwrites it, so a caller copies what it wants to keep.
std::vector<IntPoint> g_outline;
// Kept as a pointer, not copied: the table has to outlive its use here. While it is null, software
// cuts come out empty.
const SoftClipRoutines* g_softClip = nullptr;
// In 16.16; a software result no wider or no taller than this counts as empty.
Fixed g_minimumSize = 0;

// Rounds halves up: 0x18000 (1.5) gives 1 + 1 = 2, and -0.5 gives -1 + 1 = 0.
int RoundPolygonFixed(Fixed a) { return (a >> 16) + ((a >> 15) & 1); }

int32_t Interpolate(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t y)
{
    // A level edge gives its first point, which avoids dividing by zero. Otherwise the fraction is
    // dropped: from (0, 0) to (10, 4), height 1 gives 10 / 4 = 2.
    return y1 == y0 ? x0 : x0 + (x1 - x0) * (y - y0) / (y1 - y0);
}

// The outline without its closing repeat or an apex listed on both sides.
template <class Point>
std::vector<Point> Vertices(const std::vector<Point>& outline)
{
    std::vector<Point> v;
    for (const Point& p : outline)
        if (v.empty() || v.back().x != p.x || v.back().y != p.y)
            v.push_back(p);
    while (v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y)
        v.pop_back();
    return v;
}

// The smallest box holding the points (there is at least one).
SoftClipBox BoxAround(const std::vector<FixedPoint2>& points)
{
    SoftClipBox b{points[0].y, points[0].y, points[0].x, points[0].x};
    for (const FixedPoint2& p : points) {
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
    }
    return b;
}

// More than two points whose outline keeps the clip's turning sense (clockwise on the screen)
// and encloses some area, counted on the rounded coordinates.
bool EnclosesArea(const std::vector<FixedPoint2>& p)
{
    if (p.size() <= 2)
        return false;
    int64_t sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const FixedPoint2& prev = p[i == 0 ? p.size() - 1 : i - 1];
        // Summed over the closed outline this is twice the area; slivers that collapse when
        // rounded come to 0 and are refused.
        sum += int64_t(RoundPolygonFixed(prev.x) - RoundPolygonFixed(p[i].x))
            * (RoundPolygonFixed(prev.y) + RoundPolygonFixed(p[i].y));
    }
    return sum > 0;
}

} // namespace

void SetSoftClipRoutines(const SoftClipRoutines* routines) { g_softClip = routines; }
const SoftClipRoutines* GetSoftClipRoutines() { return g_softClip; }
void SetSoftClipMinimumSize(Fixed size) { g_minimumSize = size; }

Polygon2D::Polygon2D() { Init(); }

Polygon2D* Polygon2D::New() { return new (std::nothrow) Polygon2D; }

void Polygon2D::Init()
{
    // Software mode needs a window offscreen with its fast flag set, Flash Graphics on and not
    // suspended, and no picking. Each polygon makes the choice for itself, so both modes can meet
    // in Intersect.
    const bool software = WindowOffscreen && IsFlashGraphicsEnabled() && !IsFlashGraphicsSuspended()
        && WindowOffscreen->GetFastFlag() && !IsPickMode();
    mode_ = software ? uint32_t(uint16_t(WindowOffscreen->GetFastFlag())) : 0;
    DynArray::Init(0, sizeof(PolygonSlice), software ? 480 : 8);
    bounded_ = 0;
    // The box starts inverted, so that the first slice added sets left and right through min and
    // max.
    left_ = 32000;
    top_ = 32000;
    right_ = -32000;
    bottom_ = -32000;
    hasOutline_ = 0;
    outline_.clear();
    equations_.clear();
    empty_ = 0;
}

void Polygon2D::Destroy()
{
    if (painterClip_ && g_softClip)
        g_softClip->freePainterClip(painterClip_);
    painterClip_ = nullptr;
    DynArray::Destroy();
}

// Made on first request and kept until Destroy; null while no routines are installed.
PainterClip* Polygon2D::GetPainterClip()
{
    if (!painterClip_ && g_softClip)
        painterClip_ = g_softClip->makePainterClip(*this);
    return painterClip_;
}

void Polygon2D::SetOutline(const std::vector<FixedPoint2>& points)
{
    outline_ = points;
    equations_.clear();
    hasOutline_ = 1;
    const size_t n = points.size();
    // Equation i belongs to the edge from point i - 1 to point i, so equation 0 is the closing
    // edge.
    for (size_t i = 0; i < n && g_softClip; ++i) {
        const FixedPoint2& from = points[i == 0 ? n - 1 : i - 1];
        PolygonEdgeEquation eq{};
        g_softClip->lineEquation(from.x, from.y, points[i].x, points[i].y, &eq);
        equations_.push_back(eq);
    }
}

// Fills r with the points cut by this outline, or with the points alone when this polygon has
// none. Failure and emptiness both show in r's empty flag, which NewSoftwareResult turns into
// null.
void Polygon2D::IntersectSoftware(Polygon2D* r, const std::vector<IntPoint>& points) const
{
    r->bounded_ = 1;
    r->outerBox_ = outerBox_;
    if (!g_softClip || points.empty()) {
        r->empty_ = 1;
        return;
    }
    std::vector<FixedPoint2> clipped;
    if (hasOutline_) {
        if (empty_ || g_softClip->clipPoints(*this, points.data(), int(points.size()), &clipped) < 0
            || !EnclosesArea(clipped)) {
            r->empty_ = 1;
            return;
        }
    } else {
        // The shift is done unsigned so that negative coordinates keep their bits: -1 becomes
        // 0xFFFF0000, which is -1.0.
        for (const IntPoint& p : points)
            clipped.push_back({Fixed(uint32_t(p.x) << 16), Fixed(uint32_t(p.y) << 16)});
    }
    SoftClipBox b = BoxAround(clipped);
    if (!hasOutline_) {
        // The right and bottom edges of integer points are exclusive.
        b.maxX -= 1;
        b.maxY -= 1;
        // Points on the excluded edges move in by 1/65536: a rectangle from 0 to 10 ends at
        // 655359. The inner max keeps clamp's limits in order when the points have no width or
        // height.
        for (FixedPoint2& p : clipped) {
            p.x = std::clamp(p.x, b.minX, std::max(b.minX, b.maxX));
            p.y = std::clamp(p.y, b.minY, std::max(b.minY, b.maxY));
        }
    }
    r->box_ = b;
    if (int64_t(b.maxX) - b.minX <= g_minimumSize || int64_t(b.maxY) - b.minY <= g_minimumSize) {
        r->empty_ = 1;
        return;
    }
    r->SetOutline(clipped);
}

// Cuts the other's outline by every edge of this one, in 16.16; inside is the side this
// outline turns to.
Polygon2D* Polygon2D::IntersectOutlines(Polygon2D* other)
{
    // Copied first, because other is ended before the cutting starts and must not be read after
    // that.
    std::vector<FixedPoint2> subject = other->outline_;
    const bool otherEmpty = other->empty_ || !other->hasOutline_;
    other->Destroy();
    if (empty_ || otherEmpty || !g_softClip)
        return nullptr;
    const std::vector<FixedPoint2>& clip = outline_;
    int64_t sense = 0;
    for (size_t i = 0; i < clip.size(); ++i) {
        const FixedPoint2& a = clip[i];
        const FixedPoint2& b = clip[(i + 1) % clip.size()];
        // The sign of the doubled area tells which side of the edges is inside; with no area there
        // is no inside, and the result is null.
        sense += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    if (sense == 0)
        return nullptr;
    // Each pass keeps the part of subject on the inner side of one clip edge and feeds it to the
    // next; fewer than three points cannot enclose anything.
    for (size_t e = 0; e < clip.size() && subject.size() >= 3; ++e) {
        const FixedPoint2 a = clip[e], b = clip[(e + 1) % clip.size()];
        auto side = [&](const FixedPoint2& q) {
            const int64_t c = int64_t(b.x - a.x) * (q.y - a.y) - int64_t(b.y - a.y) * (q.x - a.x);
            return sense > 0 ? c : -c;
        };
        std::vector<FixedPoint2> out;
        for (size_t i = 0; i < subject.size(); ++i) {
            const FixedPoint2 p = subject[i], q = subject[(i + 1) % subject.size()];
            const int64_t sp = side(p), sq = side(q);
            if (sp >= 0)
                out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // The share of the way from p to q at which the edge is met: sides 3 and -1 give 3
                // / 4 = 0.75. One side is negative and the other is not, so the divisor is never
                // zero.
                const double t = double(sp) / double(sp - sq);
                out.push_back({Fixed(std::lround(p.x + t * (double(q.x) - p.x))),
                    Fixed(std::lround(p.y + t * (double(q.y) - p.y)))});
            }
        }
        subject.swap(out);
    }
    const std::vector<FixedPoint2> kept = Vertices(subject);
    if (!EnclosesArea(kept))
        return nullptr;
    Polygon2D* r = New();
    if (!r)
        return nullptr;
    r->mode_ = mode_;
    r->bounded_ = 1;
    r->outerBox_ = outerBox_;
    SoftClipBox b = BoxAround(kept);
    r->box_ = b;
    if (int64_t(b.maxX) - b.minX <= g_minimumSize || int64_t(b.maxY) - b.minY <= g_minimumSize) {
        r->Destroy();
        return nullptr;
    }
    r->SetOutline(kept);
    return r;
}

Polygon2D* Polygon2D::NewSoftwareResult(const std::vector<IntPoint>& points) const
{
    Polygon2D* c = New();
    if (!c)
        return nullptr;
    // A bounded source passes its mode on; an unbounded one leaves the mode that Init chose.
    c->mode_ = bounded_ ? mode_ : c->mode_;
    c->bounded_ = 1;
    if (empty_)
        c->empty_ = 1;
    else
        IntersectSoftware(c, points);
    if (c->empty_) {
        c->Destroy();
        return nullptr;
    }
    return c;
}

void Polygon2D::Reset()
{
    SetCount(0);
    bounded_ = 0;
    left_ = 32000;
    top_ = 32000;
    right_ = -32000;
    bottom_ = -32000;
}

PolygonSlice Polygon2D::GetSlice(int32_t i) const
{
    PolygonSlice s{};
    GetItem(i, &s);
    return s;
}

void Polygon2D::AddSlice(PolygonSlice s)
{
    // Keeps the left point left, with its vertex flag travelling along. Top and bottom are not
    // touched here; the code that builds the polygon sets them.
    if (s.leftX > s.rightX) {
        std::swap(s.leftX, s.rightX);
        std::swap(s.leftIsVertex, s.rightIsVertex);
    }
    Append(&s);
    left_ = std::min(left_, s.leftX);
    right_ = std::max(right_, s.rightX);
}

// Walks from the greatest y down both sides at once, f forwards along the left and b backwards
// along the right, with one slice at each vertex height. The points should be convex and clockwise
// on the screen. The square (0, 0), (10, 0), (10, 10), (0, 10) starts at index 2 and gives two
// slices, at y 10 and y 0.
Polygon2D* Polygon2D::SetFromPoints(const std::vector<IntPoint>& p)
{
    Reset();
    const int n = int(p.size());
    if (n < 3) {
        top_ = -32000;
        bottom_ = 32000;
        return this;
    }
    bounded_ = 1;
    int t = 0;
    for (int i = 1; i < n; ++i)
        if (p[size_t(i)].y > p[size_t(t)].y)
            t = i;
    const int32_t yT = p[size_t(t)].y;
    auto next = [n](int i) { return (i + 1) % n; };
    auto prev = [n](int i) { return (i + n - 1) % n; };
    int f0 = t;
    // Points level with the start are passed on both sides, so that the first slice spans a flat
    // edge from end to end; a pointed start gives both ends the same x.
    while (p[size_t(next(f0))].y == yT) {
        f0 = next(f0);
        if (f0 == t)
            return this; // every point at one height: no slices
    }
    int b0 = t;
    // Needs no stop of its own: the loop before has shown that some point has another height.
    while (p[size_t(prev(b0))].y == yT)
        b0 = prev(b0);
    int f = next(f0), b = prev(b0);
    top_ = yT;
    AddSlice({p[size_t(f0)].x, yT, p[size_t(b0)].x, yT, 1, 1});
    for (;;) {
        const bool last = f == b;
        const PolygonSlice s = GetSlice(GetCount() - 1);
        const IntPoint pf = p[size_t(f)], pb = p[size_t(b)];
        // Both sides have a vertex at this height, so one slice holds both. When f and b are the
        // same vertex, it is the closing point.
        if (last || pf.y == pb.y) {
            AddSlice({pf.x, pf.y, pb.x, pb.y, 1, 1});
            if (last) {
                bottom_ = pf.y;
                break;
            }
            f = next(f);
            if (f == b) {
                bottom_ = pb.y;
                break;
            }
            b = prev(b);
        } else if (pb.y < pf.y) {
            // The left vertex has the greater y, so the right side gets a point on its edge from
            // the last slice towards pb, unflagged because the outline does not turn there.
            AddSlice({pf.x, pf.y, Interpolate(s.rightX, s.rightY, pb.x, pb.y, pf.y), pf.y, 1, 0});
            f = next(f);
        } else {
            AddSlice({Interpolate(s.leftX, s.leftY, pf.x, pf.y, pb.y), pb.y, pb.x, pb.y, 0, 1});
            b = prev(b);
        }
    }
    return this;
}

Polygon2D* Polygon2D::IntersectRect(const IntRect& r)
{
    if (bounded_)
        return nullptr;
    const std::vector<IntPoint> corners
        = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    Polygon2D* c = New();
    if (!c)
        return nullptr;
    if (c->mode_ == 0) {
        c->SetFromPoints(corners);
        return c;
    }
    // This polygon only showed that the current mode is software; the result is built as an
    // outline instead.
    c->Destroy();
    c = NewSoftwareResult(corners);
    // A first clip is its own outer box, which later software cuts inherit.
    if (c)
        c->outerBox_ = c->box_;
    return c;
}

// Goes down the left points and back up the right ones, adding flagged vertices, and closes on the
// start. A triangle with its apex in the first slice lists that apex twice at the end, which
// Vertices removes.
const std::vector<IntPoint>& Polygon2D::EmitOutline() const
{
    g_outline.clear();
    const int32_t n = GetCount();
    if (n == 0)
        return g_outline;
    const PolygonSlice first = GetSlice(0);
    g_outline.push_back({first.leftX, first.leftY});
    for (int32_t i = 1; i < n; ++i) {
        const PolygonSlice s = GetSlice(i);
        if (s.leftIsVertex)
            g_outline.push_back({s.leftX, s.leftY});
    }
    for (int32_t i = n - 1; i >= 0; --i) {
        const PolygonSlice s = GetSlice(i);
        if (s.rightIsVertex)
            g_outline.push_back({s.rightX, s.rightY});
    }
    g_outline.push_back({first.leftX, first.leftY});
    return g_outline;
}

Polygon2D* Polygon2D::IntersectPoints(const std::vector<IntPoint>& given)
{
    if (given.size() <= 2)
        return nullptr;
    // Outlines of either turning sense stand for the same region: slices and software
    // outlines are built from the one that turns clockwise on the screen.
    std::vector<IntPoint> turned;
    if (DoubledArea(given) < 0)
        turned.assign(given.rbegin(), given.rend());
    const std::vector<IntPoint>& points = turned.empty() ? given : turned;
    if (bounded_ && mode_ != 0)
        return NewSoftwareResult(points);
    Polygon2D* other = New();
    if (!other)
        return nullptr;
    if (!bounded_ && other->mode_ != 0) {
        other->Destroy();
        return NewSoftwareResult(points);
    }
    // Slices are wanted even when the current mode is software, because a bounded polygon of mode
    // 0 is cut as slices.
    other->mode_ = 0;
    other->SetFromPoints(points);
    if (!bounded_)
        return other;
    return Intersect(other);
}

namespace {

// The two edges between slice s and the slice n below it, at height y: points on the edges,
// not vertices.
PolygonSlice EdgesAt(const PolygonSlice& s, const PolygonSlice& n, int32_t y)
{
    return {Interpolate(s.leftX, s.leftY, n.leftX, n.leftY, y), y,
        Interpolate(s.rightX, s.rightY, n.rightX, n.rightY, y), y, 0, 0};
}

// The boundary point at x takes the point from / fromFlag; a point that stays where it was keeps
// its own vertex flag as well.
void TakePoint(int32_t& x, int32_t& flag, int32_t from, int32_t fromFlag)
{
    flag = x == from ? (flag | fromFlag) : fromFlag;
    x = from;
}

// The slice before the first one below height y (the first itself when it is below already);
// -1 when no slice lies below y.
int32_t BandStart(const Polygon2D& p, int32_t y)
{
    const int32_t n = p.GetCount();
    int32_t k = 0;
    while (k < n && p.GetSlice(k).leftY >= y)
        ++k;
    if (k == n)
        return -1;
    return k > 0 ? k - 1 : 0;
}

} // namespace

void Polygon2D::AppendBandSlice(PolygonSlice s)
{
    // The first slice opens the outline, so both its points must be vertices even if they were cut
    // from an edge.
    if (GetCount() == 0)
        s.leftIsVertex = s.rightIsVertex = 1;
    AddSlice(s);
}

// Cuts one band, in which both polygons have straight sides and shared top and bottom heights, and
// appends the outcome to c. sb and nb are copies that turn into the sides of the intersection
// here, so the caller goes on with its uncut slices.
void Polygon2D::IntersectEdges(
    const PolygonSlice& sa, const PolygonSlice& na, PolygonSlice sb, PolygonSlice nb, Polygon2D* c)
{
    if ((sa.leftX >= sb.rightX && nb.rightX < na.leftX)
        || (sb.leftX >= sa.rightX && na.rightX < nb.leftX))
        return;
    const int32_t topY = sb.leftY, bottomY = nb.leftY;
    // Left boundary: the larger of the two left edges.
    bool hasXL = false, hasXR = false;
    IntPoint xl{}, xr{};
    if (sa.leftX >= sb.leftX && na.leftX >= nb.leftX) {
        TakePoint(sb.leftX, sb.leftIsVertex, sa.leftX, sa.leftIsVertex);
        TakePoint(nb.leftX, nb.leftIsVertex, na.leftX, na.leftIsVertex);
    } else if (sb.leftX >= sa.leftX && nb.leftX >= na.leftX) {
        if (sb.leftX == sa.leftX)
            sb.leftIsVertex |= sa.leftIsVertex;
        if (nb.leftX == na.leftX)
            nb.leftIsVertex |= na.leftIsVertex;
    } else {
        // Each polygon has the larger left edge at one end of the band, so the edges cross inside
        // it and the boundary bends at xl.
        xl = LineIntersection(
            sa.leftX, sa.leftY, na.leftX, na.leftY, sb.leftX, sb.leftY, nb.leftX, nb.leftY);
        hasXL = true;
        if (sb.leftX > sa.leftX)
            TakePoint(nb.leftX, nb.leftIsVertex, na.leftX, na.leftIsVertex);
        else
            TakePoint(sb.leftX, sb.leftIsVertex, sa.leftX, sa.leftIsVertex);
    }
    // Right boundary: the smaller of the two right edges.
    if (sa.rightX <= sb.rightX && na.rightX <= nb.rightX) {
        TakePoint(sb.rightX, sb.rightIsVertex, sa.rightX, sa.rightIsVertex);
        TakePoint(nb.rightX, nb.rightIsVertex, na.rightX, na.rightIsVertex);
    } else if (sb.rightX <= sa.rightX && nb.rightX <= na.rightX) {
        if (sb.rightX == sa.rightX)
            sb.rightIsVertex |= sa.rightIsVertex;
        if (nb.rightX == na.rightX)
            nb.rightIsVertex |= na.rightIsVertex;
    } else {
        xr = LineIntersection(
            sa.rightX, sa.rightY, na.rightX, na.rightY, sb.rightX, sb.rightY, nb.rightX, nb.rightY);
        hasXR = true;
        if (sb.rightX < sa.rightX)
            TakePoint(nb.rightX, nb.rightIsVertex, na.rightX, na.rightIsVertex);
        else
            TakePoint(sb.rightX, sb.rightIsVertex, sa.rightX, sa.rightIsVertex);
    }
    const IntPoint sL{sb.leftX, sb.leftY}, sR{sb.rightX, sb.rightY};
    const IntPoint nL{nb.leftX, nb.leftY}, nR{nb.rightX, nb.rightY};
    auto at = [](IntPoint from, IntPoint to, int32_t y) {
        return Interpolate(from.x, from.y, to.x, to.y, y);
    };
    auto point = [](IntPoint p) { return PolygonSlice{p.x, p.y, p.x, p.y, 1, 1}; };
    // The boundaries cross above the band's top: the intersection starts at their apex.
    bool apexTop = false;
    if (sb.rightX < sb.leftX) {
        const IntPoint l = hasXL ? xl : nL, r = hasXR ? xr : nR;
        const IntPoint p = LineIntersection(sL.x, sL.y, l.x, l.y, sR.x, sR.y, r.x, r.y);
        // An apex that rounds to the band's bottom is left to the bottom slice, or two slices
        // would share that height.
        if (p.y == bottomY) {
            apexTop = true;
            nb.leftIsVertex = nb.rightIsVertex = 1;
        } else {
            c->AppendBandSlice(point(p));
        }
    }
    // Where the edges cross, in falling y.
    if (hasXL && hasXR) {
        if (xl.y == xr.y) {
            c->AppendBandSlice({xl.x, xl.y, xr.x, xr.y, 1, 1});
        } else if (xr.y > xl.y) {
            // The crossing with the greater y comes first to keep the slices in falling order. The
            // other side is read from the half of its bent edge that spans the height: sL to xl
            // before the bend, xr to nR after it.
            c->AppendBandSlice({at(sL, xl, xr.y), xr.y, xr.x, xr.y, 0, 1});
            c->AppendBandSlice({xl.x, xl.y, at(xr, nR, xl.y), xl.y, 1, 0});
        } else {
            c->AppendBandSlice({xl.x, xl.y, at(sR, xr, xl.y), xl.y, 1, 0});
            c->AppendBandSlice({at(xl, nL, xr.y), xr.y, xr.x, xr.y, 0, 1});
        }
    } else if (hasXL) {
        c->AppendBandSlice({xl.x, xl.y, at(sR, nR, xl.y), xl.y, 1, 0});
    } else if (hasXR) {
        c->AppendBandSlice({at(sL, nL, xr.y), xr.y, xr.x, xr.y, 0, 1});
    }
    // The bottom of the band.
    if (nb.rightX < nb.leftX) {
        // The sides have crossed before the bottom, so the intersection closes in a point, found
        // from the last bend of each side or from the band's top.
        const IntPoint l = hasXL ? xl : sL, r = hasXR ? xr : sR;
        const IntPoint p = LineIntersection(l.x, l.y, nL.x, nL.y, r.x, r.y, nR.x, nR.y);
        if (p.y == topY && c->GetCount() > 0) {
            const PolygonSlice s = point(p);
            c->SetItem(c->GetCount() - 1, &s);
        } else {
            c->AppendBandSlice(point(p));
        }
    } else if (nb.leftIsVertex || nb.rightIsVertex) {
        // The bottom is written where a side has a vertex, as unbent sides run on into the next
        // band. If c is still empty, the band's top goes first, unless the apex lies at the
        // bottom.
        if (c->GetCount() == 0) {
            if (apexTop)
                nb.leftIsVertex = nb.rightIsVertex = 1;
            else
                c->AppendBandSlice(sb);
        }
        c->AppendBandSlice(nb);
    } else if (nb.leftX == nb.rightX) {
        nb.leftIsVertex = 1;
        c->AppendBandSlice(nb);
    }
}

// Walks both polygons' slices down band by band, each band cut by IntersectEdges.
Polygon2D* Polygon2D::Intersect(Polygon2D* other)
{
    // Takes over other, which is either destroyed on the way or handed back as the result; the
    // caller may go on only with the returned pointer.
    if (!other)
        return nullptr;
    if (other->mode_ != 0 || (bounded_ && mode_ != 0)) {
        if (other->mode_ != 0 && !other->bounded_) {
            other->Destroy();
            return nullptr;
        }
        if (!bounded_)
            return other;
        if (mode_ != 0 && other->mode_ != 0)
            return IntersectOutlines(other);
        if (mode_ != 0) {
            // A GDI polygon cut by this software one: its outline as integer points.
            const std::vector<IntPoint> points = Vertices(other->EmitOutline());
            other->Destroy();
            std::vector<IntPoint> clockwise = points;
            if (DoubledArea(clockwise) < 0)
                std::reverse(clockwise.begin(), clockwise.end());
            return clockwise.size() > 2 ? NewSoftwareResult(clockwise) : nullptr;
        }
        // A software polygon cut by this GDI one: its outline rounded to whole pixels.
        std::vector<IntPoint> points;
        for (const FixedPoint2& p : other->outline_)
            points.push_back({RoundPolygonFixed(p.x), RoundPolygonFixed(p.y)});
        const int otherEmpty = other->empty_;
        other->Destroy();
        points = Vertices(points);
        if (otherEmpty || points.size() < 3)
            return nullptr;
        if (DoubledArea(points) < 0)
            std::reverse(points.begin(), points.end());
        Polygon2D* gdi = New();
        if (!gdi)
            return nullptr;
        gdi->mode_ = 0;
        gdi->SetFromPoints(points);
        // One further call is enough: both polygons now have mode 0 and take the slice path below,
        // where gdi is used up.
        return Intersect(gdi);
    }
    if (other->GetCount() < 2) {
        other->Destroy();
        return nullptr;
    }
    if (!bounded_)
        return other;
    const Polygon2D& a = *this;
    const Polygon2D& b = *other;
    const int32_t countA = a.GetCount(), countB = b.GetCount();
    // Boxes may touch sideways but must overlap in height; top is the greater y.
    if (countA < 2
        || !(b.right_ >= a.left_ && a.right_ >= b.left_ && a.bottom_ < b.top_
            && b.bottom_ < a.top_)) {
        other->Destroy();
        return nullptr;
    }
    // The first band: the slices of each just above or at the other's top.
    int32_t j = 0;
    // The polygon that starts at the greater y skips the slices before the other's start; the
    // other one begins at its slice 0.
    int32_t i = BandStart(a, b.GetSlice(0).leftY);
    if (i == 0)
        j = BandStart(b, a.GetSlice(0).leftY);
    if (i < 0 || j < 0) {
        other->Destroy();
        return nullptr;
    }
    PolygonSlice sa = a.GetSlice(i), sb = b.GetSlice(j);
    // Both must start at one height, so the higher one is cut at the other's top.
    if (sa.leftY < sb.leftY)
        sb = EdgesAt(sb, b.GetSlice(j + 1), sa.leftY);
    else if (sb.leftY < sa.leftY)
        sa = EdgesAt(sa, a.GetSlice(i + 1), sb.leftY);
    Polygon2D* c = New();
    if (!c) {
        other->Destroy();
        return nullptr;
    }
    c->mode_ = mode_;
    c->bounded_ = 1;
    const PolygonSlice first{
        std::max(sa.leftX, sb.leftX), sa.leftY, std::min(sa.rightX, sb.rightX), sa.leftY, 1, 1};
    if (first.rightX >= first.leftX)
        c->AddSlice(first);
    // Each pass goes down to the nearer of the two next heights, cuts the other polygon there and
    // advances only the one that had a slice; at equal heights both advance. With next heights 6
    // and 4 the band ends at 6.
    while (i <= countA - 2 && j <= countB - 2) {
        const bool last = i == countA - 2 || j == countB - 2;
        const PolygonSlice nextA = a.GetSlice(i + 1), nextB = b.GetSlice(j + 1);
        PolygonSlice na, nb;
        if (nextB.leftY < nextA.leftY) {
            na = nextA;
            // Taken from the stored slices rather than the cut sb, so rounding does not add up
            // over several bands.
            nb = EdgesAt(b.GetSlice(j), nextB, na.leftY);
            // Once either polygon is in its final band the cut points count as vertices, so that
            // IntersectEdges writes the bottom.
            nb.leftIsVertex = last || nb.leftX == na.leftX;
            nb.rightIsVertex = last || nb.rightX == na.rightX;
            ++i;
        } else if (nextA.leftY < nextB.leftY) {
            nb = nextB;
            na = EdgesAt(a.GetSlice(i), nextA, nb.leftY);
            na.leftIsVertex = last || na.leftX == nb.leftX;
            na.rightIsVertex = last || na.rightX == nb.rightX;
            ++j;
        } else {
            na = nextA;
            nb = nextB;
            ++i;
            ++j;
            if (last)
                na.leftIsVertex = na.rightIsVertex = nb.leftIsVertex = nb.rightIsVertex = 1;
        }
        if (sa.leftY != na.leftY) {
            IntersectEdges(sa, na, sb, nb, c);
        } else if (c->GetCount() > 0) {
            // A band without height has no edges to cross; the overlap of the two slices is added
            // directly.
            PolygonSlice s{0, na.leftY, 0, na.leftY, 0, 0};
            if (na.leftX < nb.leftX) {
                s.leftX = nb.leftX;
                s.leftIsVertex = na.leftIsVertex | nb.leftIsVertex;
            } else {
                s.leftX = na.leftX;
                s.leftIsVertex = na.leftIsVertex;
            }
            if (na.rightX < nb.rightX) {
                s.rightX = na.rightX;
                s.rightIsVertex = na.rightIsVertex | nb.rightIsVertex;
            } else {
                s.rightX = nb.rightX;
                s.rightIsVertex = nb.rightIsVertex;
            }
            if (s.rightX >= s.leftX)
                c->AddSlice(s);
        } else {
            na.leftIsVertex = na.rightIsVertex = nb.leftIsVertex = nb.rightIsVertex = 1;
        }
        sa = na;
        sb = nb;
    }
    other->Destroy();
    int32_t n = c->GetCount();
    if (n < 2) {
        c->Destroy();
        return nullptr;
    }
    // Two last slices at one height would close the polygon twice; the earlier one stays and
    // becomes the end, with both points flagged.
    if (c->GetSlice(n - 1).leftY == c->GetSlice(n - 2).leftY) {
        c->SetCount(--n);
        PolygonSlice s = c->GetSlice(n - 1);
        s.leftIsVertex = s.rightIsVertex = 1;
        c->SetItem(n - 1, &s);
    }
    // The slice box over what is left.
    c->left_ = 32000;
    // Counted anew because replacing or dropping slices does not shrink the limits that AddSlice
    // keeps.
    c->right_ = -32000;
    for (int32_t k = 0; k < n; ++k) {
        const PolygonSlice s = c->GetSlice(k);
        c->left_ = std::min({c->left_, s.leftX, s.rightX});
        c->right_ = std::max({c->right_, s.leftX, s.rightX});
    }
    c->top_ = c->GetSlice(0).leftY;
    c->bottom_ = c->GetSlice(n - 1).leftY;
    return c;
}

// Treats both pairs as endless lines, so the point may lie outside the segments; parallel lines
// give the first point. For (0, 0) to (10, 10) and (0, 10) to (10, 0), m is -200 and r is 100, so
// x is 10 + 100 * 10 / -200 = 5.
IntPoint LineIntersection(
    int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4)
{
    // Near-plane projections reach tens of thousands, where 32-bit products wrap.
    int64_t h = int64_t(x1) - x2, l = int64_t(y1) - y2;
    if (h < 0) {
        h = -h;
        l = -l;
    }
    const int64_t m = h * (int64_t(y4) - y3) - l * (int64_t(x4) - x3);
    if (m == 0)
        return {x1, y1};
    const int64_t r
        = (int64_t(y4) - y3) * (int64_t(x4) - x2) - (int64_t(x4) - x3) * (int64_t(y4) - y2);
    auto along = [&](int32_t base, int64_t d) {
        // r is itself a difference of products, so multiplying it by a distance can pass 64 bits;
        // the clamp holds far-off crossings of nearly parallel lines within the result type.
        const __int128 v = __int128(base) + __int128(r) * d / m;
        return int32_t(std::clamp<__int128>(v, INT32_MIN, INT32_MAX));
    };
    return {along(x2, h), along(y2, l)};
}

// Positive when the points turn clockwise with y growing downwards: a square of side 10 gives 200.
// An empty list gives 0.
int64_t DoubledArea(const std::vector<IntPoint>& p)
{
    int64_t a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const IntPoint& u = p[i];
        const IntPoint& v = p[(i + 1) % p.size()];
        a += int64_t(u.x) * v.y - int64_t(v.x) * u.y;
    }
    return a;
}

// A result of 1 for a single edge, the closing one included, puts the point outside, so the answer
// depends on the turning sense of the points.
int PointInConvexPolygon(int32_t x, int32_t y, const IntPoint* p, int n)
{
    if (!p || n < 3)
        return 0;
    for (int i = 0; i + 1 < n; ++i)
        if (PointSideOfLine(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, x, y) == 1)
            return 0;
    return PointSideOfLine(p[n - 1].x, p[n - 1].y, p[0].x, p[0].y, x, y) == 1 ? 0 : 1;
}
