// Cutting a textured polygon whose depth varies into fragments small enough that linear
// interpolation of the texture coordinates stays close to the perspective-correct mapping.
#include <cstdlib>
#include <cstring>

#include "raster/PainterEdge.h"
#include "walkview/RenderTables.h"
#include "walkview/TexturedScan.h"

// Shared by the steps below. FindConstantDepthLine sets orientation and slope, SetSplitStep then
// derives step from keys that use both, and DrawSplitPolygon reads the three, so they must run in
// that order.
SplitState g_splitState = {0, 0, 0};
int32_t g_splitFragments = 0;

namespace {

uint32_t Z(const ClipVertex& p) { return uint32_t(p.z); }

int SignificantBits(uint32_t v)
{
    int n = 0;
    for (; v != 0; v >>= 1)
        n++;
    return n;
}

Fixed AbsFixed(Fixed v) { return v < 0 ? Fixed(0u - uint32_t(v)) : v; }

Fixed Lerp(Fixed a, Fixed b, Fixed t) { return WrapAdd(a, FixMul(WrapSub(b, a), t)); }

struct Measure {
    Fixed xmin, xmax, ymin;
    int ixmax;
    uint32_t zmin, zmax;
    int izmin, izmax;
    // The keys of the vertices with the largest and smallest z, not the extremes of the key
    // itself, so keyMax can be less than keyMin.
    Fixed keyMax, keyMin;
};

// Slides the point along the constant-depth direction to ymin or xmin, so points on one such line
// share a key. With orientation 1, slope 0.5 and ymin 4, the point (10, 8) gives 10 + (4 - 8) *
// 0.5 = 8.
Fixed KeyOf(const ClipVertex& p, const Measure& m)
{
    if (g_splitState.orientation == 1)
        return WrapAdd(p.x, FixMul(WrapSub(m.ymin, p.y), g_splitState.slope));
    return WrapAdd(p.y, FixMul(WrapSub(m.xmin, p.x), g_splitState.slope));
}

Measure MeasureSplit(const ClipVertex* p, int n)
{
    Measure m{p[0].x, p[0].x, p[0].y, 0, Z(p[0]), Z(p[0]), 0, 0, 0, 0};
    for (int i = 1; i < n; i++) {
        if (p[i].x < m.xmin)
            m.xmin = p[i].x;
        if (p[i].x > m.xmax) {
            m.xmax = p[i].x;
            m.ixmax = i;
        }
        if (p[i].y < m.ymin)
            m.ymin = p[i].y;
        if (Z(p[i]) < m.zmin) {
            m.zmin = Z(p[i]);
            m.izmin = i;
        }
        if (Z(p[i]) > m.zmax) {
            m.zmax = Z(p[i]);
            m.izmax = i;
        }
    }
    // Taken after the loop because KeyOf needs the final xmin and ymin.
    m.keyMax = KeyOf(p[m.izmax], m);
    m.keyMin = KeyOf(p[m.izmin], m);
    return m;
}

Fixed DepthGradient(const ClipVertex& a, const ClipVertex& b)
{
    const uint32_t dz = Z(a) > Z(b) ? Z(a) - Z(b) : Z(b) - Z(a);
    const Fixed dx = AbsFixed(WrapSub(b.x, a.x)), dy = AbsFixed(WrapSub(b.y, a.y));
    return FixMul(FixDiv(Fixed(dz), dx > dy ? dx : dy), SplitTolerance);
}

// The crossing of the edge from low to high where the compared value equals cut.
enum CutKind {
    kCutDepth,
    kCutX
};

void Crossing(const ClipVertex& lo, const TexCoord& tlo, const ClipVertex& hi, const TexCoord& thi,
    uint32_t cut, CutKind kind, ClipVertex* out, TexCoord* tout)
{
    // Depths 100 and 300 cut at 150 give t = 0.25. The compared value is stored as cut, not
    // interpolated, so both pieces meet on exactly the same value.
    Fixed t = 0;
    if (kind == kCutDepth) {
        const uint32_t span = Z(hi) - Z(lo);
        if (span != 0)
            t = FixDiv(Fixed(cut - Z(lo)), Fixed(span));
        out->x = Lerp(lo.x, hi.x, t);
        out->y = Lerp(lo.y, hi.y, t);
        out->z = int32_t(cut);
    } else {
        const Fixed span = WrapSub(hi.x, lo.x);
        if (span != 0)
            t = FixDiv(WrapSub(Fixed(cut), lo.x), span);
        out->x = Fixed(cut);
        out->y = Lerp(lo.y, hi.y, t);
        out->z = Lerp(lo.z, hi.z, t);
    }
    *tout = LerpTexturePerspective(lo, tlo, hi, thi, t, *out);
}

// Splits along value == cut: the high side goes to the fragment lists, the rest to the next
// lists of the ring pair; answers the fragment's count and hands back the remainder.
int CutPolygon(TexCoord** coords, ClipVertex** points, int* count, uint32_t cut, int start,
    CutKind kind, int level)
{
    const int n = *count;
    const TexCoord* tc = *coords;
    const ClipVertex* pt = *points;
    // Both tests are strict: a vertex lying on the cut belongs to neither side, and the crossing
    // computed there stands in for it.
    auto above = [&](int i) { return kind == kCutDepth ? Z(pt[i]) > cut : pt[i].x > Fixed(cut); };
    auto below = [&](int i) { return kind == kCutDepth ? Z(pt[i]) < cut : pt[i].x < Fixed(cut); };
    auto next = [n](int i) { return i + 1 == n ? 0 : i + 1; };
    auto* fragT = reinterpret_cast<TexCoord*>(g_splitPairs[level]);
    auto* fragP = reinterpret_cast<ClipVertex*>(g_splitTriples[level]);
    auto* remT
        = static_cast<TexCoord*>(level == 0 ? ScratchRing::NextPair1() : ScratchRing::NextPair2());
    auto* remP = static_cast<ClipVertex*>(
        level == 0 ? ScratchRing::NextTriple1() : ScratchRing::NextTriple2());
    int fn = 0, rn = 0;
    // The walk must begin at a vertex above the cut. Depths 10, 10, 2, 2 cut at 6 from vertex 0
    // give the fragment 0, 1, x1, x2 and the remainder x1, 2, 3, x2, both in the original winding.
    int i = start, steps = 0;
    int last = start;
    while (above(i) && steps++ < n) {
        fragT[fn] = tc[i];
        fragP[fn++] = pt[i];
        last = i;
        i = next(i);
    }
    ClipVertex x1;
    TexCoord t1;
    Crossing(pt[i], tc[i], pt[last], tc[last], cut, kind, &x1, &t1);
    fragT[fn] = t1;
    fragP[fn++] = x1;
    remT[rn] = t1;
    remP[rn++] = x1;
    if (below(i)) {
        remT[rn] = tc[i];
        remP[rn++] = pt[i];
    }
    int lastBelow = i;
    int j = next(i);
    while (below(j) && j != start && steps++ < 2 * n) {
        remT[rn] = tc[j];
        remP[rn++] = pt[j];
        lastBelow = j;
        j = next(j);
    }
    ClipVertex x2;
    TexCoord t2;
    Crossing(pt[lastBelow], tc[lastBelow], pt[j], tc[j], cut, kind, &x2, &t2);
    fragT[fn] = t2;
    fragP[fn++] = x2;
    remT[rn] = t2;
    remP[rn++] = x2;
    if (j != start) {
        if (above(j)) {
            fragT[fn] = tc[j];
            fragP[fn++] = pt[j];
        }
        // High vertices that precede start in the ring complete the fragment.
        for (int k = next(j); k != start && steps++ < 3 * n; k = next(k)) {
            fragT[fn] = tc[k];
            fragP[fn++] = pt[k];
        }
    }
    *coords = remT;
    *points = remP;
    *count = rn;
    return fn;
}

// The first vertex with the largest depth, and a cut below it, when one is needed.
bool FindDepthCut(const ClipVertex* p, int n, uint32_t* cutOut, int* topOut)
{
    if (n < 3)
        return false;
    int top = 0;
    uint32_t zmin = Z(p[0]);
    for (int i = 1; i < n; i++) {
        if (Z(p[i]) > Z(p[top]))
            top = i;
        if (Z(p[i]) < zmin)
            zmin = Z(p[i]);
    }
    const uint32_t zmax = Z(p[top]);
    if (zmax == zmin)
        return false;
    // Caps the cut so that it lies at least step below the top: with zmax 100 and step 10 it is at
    // most 90.
    const uint32_t floor = g_splitState.step < zmax ? zmax - g_splitState.step : zmin - 1;
    auto next = [n](int i) { return i + 1 == n ? 0 : i + 1; };
    auto prev = [n](int i) { return i == 0 ? n - 1 : i - 1; };
    struct Walker {
        int pred, at;
    };
    // Two walkers descend from the top vertex in opposite directions around the polygon; pred is
    // the end of the current edge nearer the top.
    Walker fw{top, next(top)}, bw{top, prev(top)};
    for (int k = 0; k < n && Z(p[fw.at]) >= zmax; k++)
        fw = {fw.at, next(fw.at)};
    for (int k = 0; k < n && Z(p[bw.at]) >= zmax; k++)
        bw = {bw.at, prev(bw.at)};
    for (int guard = 0; guard < 2 * n + 2; guard++) {
        // The walker at the larger depth goes first, so zn falls within the depths of the other
        // walker's edge and can be located on it.
        const bool forward = Z(p[fw.at]) >= Z(p[bw.at]);
        const Walker& w = forward ? fw : bw;
        const Walker& o = forward ? bw : fw;
        const uint32_t zn = Z(p[w.at]);
        const uint32_t own = SlabLimit(p[w.pred], p[w.at]);
        ClipVertex onOther;
        TexCoord unused;
        const TexCoord none = {0, 0};
        Crossing(p[o.at], none, p[o.pred], none, zn, kCutDepth, &onOther, &unused);
        const uint32_t other = SlabLimit(p[o.pred], onOther);
        // The higher limit is the stricter one and serves both sides. Limits 80 and 70 with floor
        // 90 give 80: a vertex at 60 accepts that cut, while one at 85 sends the walk on.
        uint32_t cut = int32_t(own) > int32_t(other) ? own : other;
        if (cut > floor)
            cut = floor;
        if (zn < cut) {
            *cutOut = cut;
            *topOut = top;
            return true;
        }
        if (Z(p[fw.at]) == zmin && Z(p[bw.at]) == zmin)
            return false;
        Walker& mv = forward ? fw : bw;
        for (int k = 0; k < n && Z(p[mv.at]) == zn; k++)
            mv = {mv.at, forward ? next(mv.at) : prev(mv.at)};
    }
    return false;
}

// Pairing keyMin with zmax does no harm, as SlabLimit uses only the absolute distance between the
// keys. False means the limit leaves no depth below it, and the slab is drawn uncut.
bool FindCrossLineCut(const Measure& m, uint32_t* cut)
{
    ClipVertex a = {m.keyMin, 0, int32_t(m.zmax)}, b = {m.keyMax, 0, int32_t(m.zmin)};
    uint32_t c = SlabLimit(a, b);
    if (g_splitState.step < m.zmax && c > m.zmax - g_splitState.step)
        c = m.zmax - g_splitState.step;
    *cut = c;
    return c > m.zmin;
}

bool FindColumnCut(const Measure& m, Fixed* cut)
{
    const Fixed slope = g_splitState.slope;
    if (AbsFixed(slope) < 128)
        return false;
    const Fixed w = WrapSub(m.xmax, m.xmin);
    const Fixed keys = WrapSub(m.keyMax, m.keyMin);
    // The share of the depth range crossed along one row over the full width. Width 100, slope
    // 0.25 and a key range of 50 give 0.5, so a depth range of 400 changes by 200.
    const Fixed r = AbsFixed(FixDiv(FixMul(w, slope), keys));
    Fixed b;
    if (r <= 0x10000) {
        const Fixed zs = FixMul(Fixed(m.zmax - m.zmin), r);
        ClipVertex A = {w, 0, int32_t(m.zmin + uint32_t(zs))}, B = {0, 0, int32_t(m.zmin)};
        const uint32_t lim = SlabLimit(A, B);
        if (lim <= m.zmin)
            return false;
        b = FixMul(FixDiv(Fixed(uint32_t(A.z) - lim), zs), w);
    } else {
        // Here a row passes through the whole depth range before it has crossed the width, in a
        // distance of key range over slope: 50 / 0.25 = 200.
        ClipVertex A = {AbsFixed(FixDiv(keys, slope)), 0, int32_t(m.zmax)},
                   B = {0, 0, int32_t(m.zmin)};
        const uint32_t lim = SlabLimit(A, B);
        if (lim <= m.zmin)
            return false;
        b = FixMul(FixDiv(Fixed(m.zmax - lim), Fixed(m.zmax - m.zmin)), A.x);
    }
    // Narrower columns are widened to MinSplitPixels. The cut is measured back from xmax and must
    // fall strictly inside the polygon, otherwise there is none.
    const int whole = b >> 16;
    if (std::abs(whole) < MinSplitPixels) {
        b = b < 0 ? -MinSplitPixels * 65536 : MinSplitPixels * 65536;
        *cut = WrapSub(m.xmax, b);
        return *cut > m.xmin && *cut < m.xmax;
    }
    *cut = WrapSub(m.xmax, b);
    return *cut > m.xmin && *cut < m.xmax;
}

// Second level: peels pieces off one slab, by depth again for orientation 1, otherwise by columns
// from the right. What is left when no cut is found is drawn in one piece.
void DrawSlab(
    const SpanSetup* setup, TexCoord* coords, ClipVertex* points, int count, int32_t* cache)
{
    for (int guard = 0; guard < 4096 && count >= 3; guard++) {
        const Measure m = MeasureSplit(points, count);
        int fn = 0;
        if (g_splitState.orientation == 1) {
            uint32_t cut;
            if (!FindCrossLineCut(m, &cut))
                break;
            fn = CutPolygon(&coords, &points, &count, cut, m.izmax, kCutDepth, 1);
        } else {
            Fixed cut;
            if (!FindColumnCut(m, &cut))
                break;
            fn = CutPolygon(&coords, &points, &count, uint32_t(cut), m.ixmax, kCutX, 1);
        }
        ScanConvertTextured(setup, reinterpret_cast<TexCoord*>(g_splitPairs[1]),
            reinterpret_cast<ClipVertex*>(g_splitTriples[1]), fn, cache);
        g_splitFragments++;
    }
    ScanConvertTextured(setup, coords, points, count, cache);
    g_splitFragments++;
}

} // namespace

bool IsConstantDepth(const ClipVertex* p, int n)
{
    uint32_t lo = Z(p[0]), hi = Z(p[0]);
    for (int i = 1; i < n; i++) {
        lo = Z(p[i]) < lo ? Z(p[i]) : lo;
        hi = Z(p[i]) > hi ? Z(p[i]) : hi;
    }
    return lo == hi;
}

void FindConstantDepthLine(const ClipVertex* p, int n)
{
    uint32_t lo = Z(p[0]), hi = Z(p[0]);
    for (int i = 1; i < n; i++) {
        lo = Z(p[i]) < lo ? Z(p[i]) : lo;
        hi = Z(p[i]) > hi ? Z(p[i]) : hi;
    }
    // Depths 100, 100, 300, 300 give 200: the forward search meets it on edge 1-2, the backward
    // one, which includes the closing edge, on 3-0. The line joining the two places has constant
    // depth.
    const uint32_t mid = (hi + lo) >> 1;
    auto between = [](uint32_t a, uint32_t b, uint32_t m) {
        return (a <= m && m <= b) || (b <= m && m <= a);
    };
    auto at = [&](int a, int b) {
        Fixed t = 0;
        if (Z(p[b]) != Z(p[a]))
            t = FixDiv(Fixed(mid - Z(p[a])), Fixed(Z(p[b]) - Z(p[a])));
        return FixedPoint2{Lerp(p[a].x, p[b].x, t), Lerp(p[a].y, p[b].y, t)};
    };
    FixedPoint2 first = {p[0].x, p[0].y}, second = first;
    for (int i = 1; i < n; i++)
        if (between(Z(p[i - 1]), Z(p[i]), mid)) {
            first = at(i, i - 1);
            break;
        }
    for (int j = n - 1; j >= 0; j--) {
        const int k = j + 1 == n ? 0 : j + 1;
        const uint32_t a = Z(p[j]), b = Z(p[k]);
        const bool encloses = (a <= mid && mid < b) || (b < mid && mid <= a);
        if (encloses) {
            second = at(j, k);
            break;
        }
    }
    // Dividing by the longer axis keeps the slope within -1 to 1: dx 10 and dy 5 give orientation
    // 0 and slope 0.5.
    const Fixed dx = WrapSub(second.x, first.x), dy = WrapSub(second.y, first.y);
    if (dy == 0)
        g_splitState.orientation = 0, g_splitState.slope = 0;
    else if (dx == 0)
        g_splitState.orientation = 1, g_splitState.slope = 0;
    else if (AbsFixed(dy) < AbsFixed(dx))
        g_splitState.orientation = 0, g_splitState.slope = FixDiv(dy, dx);
    else
        g_splitState.orientation = 1, g_splitState.slope = FixDiv(dx, dy);
}

void SetSplitStep(const ClipVertex* p, int n)
{
    const Measure m = MeasureSplit(p, n);
    const Fixed a = AbsFixed(WrapSub(m.keyMax, m.keyMin));
    // Depth change per pixel across the constant-depth lines, times MinSplitPixels: 600 over 30
    // pixels is 20 per pixel.
    g_splitState.step = uint32_t(FixDiv(Fixed(m.zmax - m.zmin), a)) * uint32_t(MinSplitPixels);
}

// The depth down to which a piece starting at a may reach. An answer of Z(b) - 1 lets it run all
// the way to b.
uint32_t SlabLimit(ClipVertex a, ClipVertex b)
{
    if (Z(b) > Z(a))
        return Z(b) - 1;
    // Shifting a up to 22 significant bits keeps precision for small depths, and the answer is
    // shifted back: 1000 has 10 bits and moves by 12.
    int s = 22 - SignificantBits(Z(a));
    if (s < 0)
        s = 0;
    const uint32_t zb = Z(b);
    a.z = int32_t(Z(a) << s);
    b.z = int32_t(Z(b) << s);
    const Fixed g = DepthGradient(a, b);
    if (g == 0)
        return zb - 1;
    const uint32_t r = uint32_t(FixSqrt(FixMul(a.z, g)));
    // This is the square of sqrt(a) - sqrt(g): depth 10000 with g 100 gives 10000 + 100 - 2 * 1000
    // = 8100. From g = 4 * a upward it is no longer below a and cannot serve as a cut.
    const uint32_t lim = Z(a) + uint32_t(g) - 2 * r;
    if (lim < Z(a))
        return lim >> s;
    return zb - 1;
}

// First level: takes slabs off at the largest z and works down, handing each to DrawSlab and the
// remainder last. One cache, starting at -1, is shared by the scans of the whole polygon.
void DrawSplitPolygon(const SpanSetup* setup, TexCoord* coords, ClipVertex* points, int count)
{
    int32_t cache = -1;
    g_splitFragments = 0;
    uint32_t cut;
    int top;
    for (int guard = 0; guard < 4096 && FindDepthCut(points, count, &cut, &top); guard++) {
        const int fn = CutPolygon(&coords, &points, &count, cut, top, kCutDepth, 0);
        // The fragment lists of the first level are read before the second level reuses its own.
        DrawSlab(setup, reinterpret_cast<TexCoord*>(g_splitPairs[0]),
            reinterpret_cast<ClipVertex*>(g_splitTriples[0]), fn, &cache);
    }
    DrawSlab(setup, coords, points, count, &cache);
}
