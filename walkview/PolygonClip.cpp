#include "walkview/PolygonClip.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "raster/PainterEdge.h"

namespace {

// Shifts right until zero, at least 1: 0 and 1 both count as 1.
int ShiftLength(uint32_t v)
{
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n < 1 ? 1 : n;
}

uint32_t Magnitude(int32_t v)
{
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// The classification and crossing form chosen for one clip edge.
struct EdgeForm {
    enum Kind {
        kHorizontal,
        kVertical,
        kGeneral
    } kind;
    Fixed coord; // y of a horizontal edge, x of a vertical one
    EdgeEquation eq;

    static EdgeForm For(const EdgeEquation& eq, const FixedPoint2& end)
    {
        EdgeForm f{kGeneral, 0, eq};
        if (eq.A == 0) {
            f.kind = kHorizontal;
            f.coord = end.y;
        } else if (eq.B == 0) {
            f.kind = kVertical;
            f.coord = end.x;
        }
        return f;
    }

    Fixed Value(Fixed x, Fixed y) const
    {
        switch (kind) {
        case kHorizontal:
            return eq.B <= 0 ? WrapSub(coord, y) : WrapSub(y, coord);
        case kVertical:
            return eq.A <= 0 ? WrapSub(coord, x) : WrapSub(x, coord);
        default:
            return WrapAdd(WrapAdd(FixMulHook(eq.A, x), FixMulHook(eq.B, y)), eq.K);
        }
    }
};

int Classify(Fixed d) { return d < 0 ? 1 : d == 0 ? 0 : -1; }

Fixed ClipLerp(Fixed start, Fixed end, Fixed t)
{
    return start == end ? start : WrapAdd(start, FixMulHook(WrapSub(end, start), t));
}

// The crossing parameter: P has edge magnitude a, Q magnitude b. The interpolation starts at
// the vertex farther from the edge; startIsQ tells which one that is.
Fixed CrossingT(Fixed a, Fixed b, bool* startIsQ)
{
    const Fixed sum = WrapAdd(a, b);
    Fixed t;
    if (a < b) {
        t = FixDivHook(b, sum);
        *startIsQ = true;
    } else {
        t = FixDivHook(a, sum);
        *startIsQ = false;
    }
    return std::clamp<Fixed>(t, 0, 0x10000);
}

// Vertex kinds the ring clipper works on, each with its own payload.
struct FlagVertex {
    Fixed x, y, z;
    uint8_t flag;
};
struct ValueVertex {
    Fixed x, y, z;
    int32_t value;
};
struct PlainXY {
    Fixed x, y;
};
struct TexVertex {
    Fixed x, y, z;
    TexCoord tc;
};

template <class V>
void SetPosition(V& out, const V& s, const V& e, Fixed t, const EdgeForm& form)
{
    out.x = form.kind == EdgeForm::kVertical ? form.coord : ClipLerp(s.x, e.x, t);
    out.y = form.kind == EdgeForm::kHorizontal ? form.coord : ClipLerp(s.y, e.y, t);
    if constexpr (!std::is_same_v<V, PlainXY>)
        out.z = ClipLerp(s.z, e.z, t);
}

// The vertex where the polygon edge from P (edge value dP) to Q (dQ) meets the clip edge.
template <class V>
V Crossing(const V& p, Fixed dP, const V& q, Fixed dQ, const EdgeForm& form)
{
    bool startIsQ;
    const Fixed t = CrossingT(
        static_cast<Fixed>(Magnitude(dP)), static_cast<Fixed>(Magnitude(dQ)), &startIsQ);
    const V& s = startIsQ ? q : p;
    const V& e = startIsQ ? p : q;
    V out = s;
    SetPosition(out, s, e, t, form);
    if constexpr (std::is_same_v<V, ValueVertex>)
        out.value = ClipLerp(s.value, e.value, t);
    if constexpr (std::is_same_v<V, TexVertex>)
        out.tc = LerpTexturePerspective(
            {s.x, s.y, s.z}, s.tc, {e.x, e.y, e.z}, e.tc, t, {out.x, out.y, out.z});
    return out;
}

template <class V>
void SetFlag(V& v, uint8_t flag)
{
    if constexpr (std::is_same_v<V, FlagVertex>)
        v.flag = flag;
}
template <class V>
uint8_t FlagOf(const V& v)
{
    if constexpr (std::is_same_v<V, FlagVertex>)
        return v.flag;
    else
        return 0;
}

// Per-call scratch: edge values of the current ring.
std::vector<Fixed>& EdgeValues()
{
    static std::vector<Fixed> values;
    return values;
}

// Clips the ring p[0..n-1] against one clip edge into out; answers the new count or -1.
template <class V>
int ClipByEdge(const V* p, int n, std::vector<V>& outList, const EdgeForm& form)
{
    // A ring of n vertices gives at most n kept vertices and n crossings.
    if (static_cast<int>(outList.size()) < 2 * n + 2)
        outList.resize(2 * n + 2);
    V* out = outList.data();
    std::vector<Fixed>& d = EdgeValues();
    if (static_cast<int>(d.size()) < n)
        d.resize(n);
    for (int i = 0; i < n; ++i)
        d[i] = form.Value(p[i].x, p[i].y);
    int k = 0;
    auto append = [&](const V& v) {
        if (k > 0 && v.x == out[k - 1].x && v.y == out[k - 1].y) {
            // One corner: the edge that leaves it is the later vertex's, and so is its flag.
            SetFlag(out[k - 1], FlagOf(v));
            return;
        }
        out[k++] = v;
    };
    auto cls = [&](int i) { return Classify(d[i]); };
    int crossings = 0;
    int j = 0;
    if (cls(0) == -1) {
        j = 1;
        while (j < n && cls(j) == -1)
            ++j;
        if (j == n)
            return -1;
        if (cls(j) == 1) {
            V c = Crossing(p[j - 1], d[j - 1], p[j], d[j], form);
            SetFlag(c, FlagOf(p[j - 1]));
            append(c);
        }
        ++crossings;
    }
    while (j < n) {
        int lastClass;
        do {
            append(p[j]);
            lastClass = cls(j);
            ++j;
        } while (j < n && cls(j) != -1);
        if (j == n)
            break;
        if (lastClass == 1) {
            V c = Crossing(p[j], d[j], p[j - 1], d[j - 1], form);
            SetFlag(c, 0);
            append(c);
        } else if (k > 0) {
            // Leaving from a vertex on the clip's edge: what follows it runs along that edge.
            SetFlag(out[k - 1], 0);
        }
        ++crossings;
        while (j < n && cls(j) == -1)
            ++j;
        if (j == n)
            break;
        if (cls(j) == 1) {
            V c = Crossing(p[j - 1], d[j - 1], p[j], d[j], form);
            SetFlag(c, FlagOf(p[j - 1]));
            append(c);
        }
        ++crossings;
    }
    if (crossings > 0) {
        const int first = cls(0), last = cls(n - 1);
        if (first == -1 && last == 1) {
            V c = Crossing(p[0], d[0], p[n - 1], d[n - 1], form);
            SetFlag(c, 0);
            append(c);
        } else if (first == -1 && last == 0 && k > 0) {
            SetFlag(out[k - 1], 0);
        } else if (first == 1 && last == -1) {
            V c = Crossing(p[n - 1], d[n - 1], p[0], d[0], form);
            SetFlag(c, FlagOf(p[n - 1]));
            append(c);
        }
    }
    if (k > 1 && out[k - 1].x == out[0].x && out[k - 1].y == out[0].y)
        --k;
    return k < 3 ? -1 : k;
}

// Runs the ring through every clip edge, swapping between the two lists of a pair.
template <class V>
int ClipRing(const SoftClipPolygon& clip, std::vector<V> (&pair)[2], int n, int* current)
{
    int which = 0;
    const int edges = static_cast<int>(clip.equations.size());
    for (int i = 0; i < edges; ++i) {
        const EdgeForm form = EdgeForm::For(clip.equations[i], clip.outline[i]);
        const int k = ClipByEdge(pair[which].data(), n, pair[1 - which], form);
        if (k < 0)
            return -1;
        n = k;
        which = 1 - which;
    }
    *current = which;
    return n;
}

// More than one pixel outside the clip box: nothing sensible is left to draw.
template <class V>
bool StraysOutside(const SoftClipPolygon& clip, const V* v, int n)
{
    for (int i = 0; i < n; ++i) {
        if (int64_t{v[i].x} - clip.left < -0x10000 || int64_t{v[i].x} - clip.right > 0x10000
            || int64_t{v[i].y} - clip.top < -0x10000 || int64_t{v[i].y} - clip.bottom > 0x10000)
            return true;
    }
    return false;
}

// The box pre-test on integer input; a polygon that only touches the box is rejected.
bool MissesBox(
    const SoftClipPolygon& clip, int64_t minX, int64_t maxX, int64_t minY, int64_t maxY, int margin)
{
    const int64_t m = int64_t{margin} * 65536;
    return maxX - clip.left <= m || clip.right - minX <= m || maxY - clip.top <= m
        || clip.bottom - minY <= m;
}

template <class P>
bool IntegerInputMisses(const SoftClipPolygon& clip, const P* points, int count, int margin)
{
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (int i = 0; i < count; ++i) {
        const int64_t x = int64_t{static_cast<int16_t>(points[i].x)} * 65536;
        const int64_t y = int64_t{static_cast<int16_t>(points[i].y)} * 65536;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    return MissesBox(clip, minX, maxX, minY, maxY, margin);
}

Fixed ToFixed(int32_t v)
{
    return static_cast<Fixed>(static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16);
}

// Module scratch lists, kept between calls so that steady drawing allocates nothing.
std::vector<FlagVertex> g_flagPair[2];
std::vector<ValueVertex> g_valuePair[2];
std::vector<PlainXY> g_xyPair[2];
std::vector<TexVertex> g_texPair[2];
std::vector<ClipVertex> g_outPoints;
std::vector<uint8_t> g_outFlags;
std::vector<int32_t> g_outValues;
std::vector<FixedPoint2> g_outXY;
std::vector<TexCoord> g_outTex;

template <class V>
void Reserve(std::vector<V> (&pair)[2], size_t n)
{
    for (auto& list : pair)
        if (list.size() < n)
            list.resize(n);
}

template <class V>
void Release(std::vector<V>& list)
{
    std::vector<V>().swap(list);
}

template <class T>
void GrowTo(std::vector<T>& list, int n)
{
    if (static_cast<int>(list.size()) < n)
        list.resize(n);
}

// Clips the ring whose vertex i is `make(i)` through `pair` into `points` and `extras`, which
// `split` fills from each clipped vertex: the clipped count, or -1 when nothing stays or a vertex
// strays outside. The outline clips differ only in what rides along with each point.
template <class V, class P, class E, class Make, class Split>
int ClipInto(const SoftClipPolygon& clip, std::vector<V> (&pair)[2], int count, Make make,
    std::vector<P>& points, std::vector<E>& extras, Split split)
{
    Reserve(pair, clip.outline.size() + count);
    for (int i = 0; i < count; ++i)
        pair[0][i] = make(i);
    int which = 0;
    const int n = ClipRing(clip, pair, count, &which);
    if (n < 0)
        return -1;
    const V* v = pair[which].data();
    if (StraysOutside(clip, v, n))
        return -1;
    GrowTo(points, n);
    GrowTo(extras, n);
    for (int i = 0; i < n; ++i)
        split(v[i], &points[i], &extras[i]);
    return n;
}

// The clips of integer input: the box pre-test, then ClipInto, and the caller's pointers set to
// the lists it filled (the extras only where the caller asks for them).
template <class P, class V, class Out, class E, class Make, class Split>
int ClipIntegerInput(const SoftClipPolygon& clip, const P* points, int count, int margin,
    std::vector<V> (&pair)[2], Make make, std::vector<Out>& outList, std::vector<E>& extras,
    Split split, Out** outPoints, E** outExtras, int* outCount)
{
    if (points == nullptr || count < 1)
        return -1;
    if (IntegerInputMisses(clip, points, count, margin))
        return -1;
    if (clip.outline.size() <= 2)
        return -1;
    // The other clip routines grow only the list they fill, so each is grown on its own.
    const int n = ClipInto(clip, pair, count, make, outList, extras, split);
    if (n < 0)
        return -1;
    *outPoints = outList.data();
    if (outExtras)
        *outExtras = extras.data();
    *outCount = n;
    return 0;
}

// The flag clips: screen points with depth (PainterVertex into ClipVertex) or without it
// (DevicePoint into FixedPoint2, clipped at z = 0), each corner flagged 1 and a crossing taking
// the flag of the edge it cuts.
template <class P, class Out>
int ClipFlagged(const SoftClipPolygon& clip, const P* points, int count, int margin,
    std::vector<Out>& outList, Out** outPoints, uint8_t** outFlags, int* outCount)
{
    constexpr bool kDepth = std::is_same_v<Out, ClipVertex>;
    return ClipIntegerInput(
        clip, points, count, margin, g_flagPair,
        [&](int i) {
            Fixed z = 0;
            if constexpr (kDepth)
                z = static_cast<Fixed>(points[i].z);
            return FlagVertex{ToFixed(points[i].x), ToFixed(points[i].y), z, 1};
        },
        outList, g_outFlags,
        [](const FlagVertex& v, Out* point, uint8_t* extra) {
            if constexpr (kDepth)
                *point = {v.x, v.y, v.z};
            else
                *point = {v.x, v.y};
            *extra = v.flag;
        },
        outPoints, outFlags, outCount);
}

// Room the lists are given at start-up: more corners than a clipped face of a level has.
constexpr size_t kStartRoom = 64;

} // namespace

int CreateClipScratch()
{
    Reserve(g_flagPair, kStartRoom);
    Reserve(g_valuePair, kStartRoom);
    Reserve(g_xyPair, kStartRoom);
    Reserve(g_texPair, kStartRoom);
    if (g_outPoints.size() < kStartRoom)
        g_outPoints.resize(kStartRoom);
    if (g_outFlags.size() < kStartRoom)
        g_outFlags.resize(kStartRoom);
    if (g_outValues.size() < kStartRoom)
        g_outValues.resize(kStartRoom);
    if (g_outXY.size() < kStartRoom)
        g_outXY.resize(kStartRoom);
    if (g_outTex.size() < kStartRoom)
        g_outTex.resize(kStartRoom);
    return 0;
}

void FreeClipScratch()
{
    for (int i = 0; i < 2; i++) {
        Release(g_flagPair[i]);
        Release(g_valuePair[i]);
        Release(g_xyPair[i]);
        Release(g_texPair[i]);
    }
    Release(g_outPoints);
    Release(g_outFlags);
    Release(g_outValues);
    Release(g_outXY);
    Release(g_outTex);
}

size_t ClipScratchRoom()
{
    return g_outPoints.size();
}

void MakeLineEquation(Fixed x0, Fixed y0, Fixed x1, Fixed y1, EdgeEquation* out)
{
    int32_t a = WrapSub(y1, y0);
    int32_t b = WrapSub(x0, x1);
    const int bits = std::max(ShiftLength(Magnitude(a)), ShiftLength(Magnitude(b)));
    const int s = 16 - bits;
    if (s >= 0) {
        a = static_cast<int32_t>(static_cast<uint32_t>(a) << s);
        b = static_cast<int32_t>(static_cast<uint32_t>(b) << s);
    } else {
        a >>= -s;
        b >>= -s;
    }
    out->A = a;
    out->B = b;
    out->K = WrapSub(0, WrapAdd(FixMulHook(x0, a), FixMulHook(y0, b)));
}

void SoftClipPolygon::SetOutline(const FixedPoint2* corners, int count)
{
    outline.assign(corners, corners + std::max(count, 0));
    equations.clear();
    if (count <= 0)
        return;
    top = bottom = corners[0].y;
    left = right = corners[0].x;
    for (int i = 0; i < count; ++i) {
        top = std::min(top, corners[i].y), bottom = std::max(bottom, corners[i].y);
        left = std::min(left, corners[i].x), right = std::max(right, corners[i].x);
        const FixedPoint2& from = corners[i == 0 ? count - 1 : i - 1];
        EdgeEquation eq;
        MakeLineEquation(from.x, from.y, corners[i].x, corners[i].y, &eq);
        equations.push_back(eq);
    }
}

int SoftClipPolygon::ClipPolygon(const PainterVertex* points, int count, ClipVertex** outPoints,
    uint8_t** outFlags, int* outCount, int margin)
{
    return ClipFlagged(*this, points, count, margin, g_outPoints, outPoints, outFlags, outCount);
}

int SoftClipPolygon::ClipPolygonWithValues(const PainterVertex* points, int count,
    ClipVertex** outPoints, int* outCount, const int32_t* values, int32_t** outValues, int margin)
{
    if (values == nullptr)
        return -1;
    return ClipIntegerInput(
        *this, points, count, margin, g_valuePair,
        [&](int i) {
            return ValueVertex{ToFixed(points[i].x), ToFixed(points[i].y),
                static_cast<Fixed>(points[i].z), values[i]};
        },
        g_outPoints, g_outValues,
        [](const ValueVertex& v, ClipVertex* point, int32_t* extra) {
            *point = {v.x, v.y, v.z};
            *extra = v.value;
        },
        outPoints, outValues, outCount);
}

int SoftClipPolygon::ClipPolygonXY(const DevicePoint* points, int count, FixedPoint2** outPoints,
    uint8_t** outFlags, int* outCount, int margin)
{
    return ClipFlagged(*this, points, count, margin, g_outXY, outPoints, outFlags, outCount);
}

int SoftClipPolygon::ClipShadedTexturedPolygon(const ClipVertex* points, const TexCoord* texcoords,
    int count, ClipVertex** outPoints, TexCoord** outTexcoords, int* outCount, int margin)
{
    if (points == nullptr || texcoords == nullptr || count < 1)
        return -1;
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (int i = 0; i < count; ++i) {
        minX = std::min<int64_t>(minX, points[i].x), maxX = std::max<int64_t>(maxX, points[i].x);
        minY = std::min<int64_t>(minY, points[i].y), maxY = std::max<int64_t>(maxY, points[i].y);
    }
    if (MissesBox(*this, minX, maxX, minY, maxY, margin))
        return -1; // PolygonMissesBox
    const int n = ClipInto(
        *this, g_texPair, count,
        [&](int i) {
            return TexVertex{points[i].x, points[i].y, points[i].z, texcoords[i]};
        },
        g_outPoints, g_outTex,
        [](const TexVertex& v, auto* point, auto* extra) {
            *point = {v.x, v.y, v.z};
            *extra = v.tc;
        });
    if (n < 0)
        return -1;
    *outPoints = g_outPoints.data();
    *outTexcoords = g_outTex.data();
    *outCount = n;
    return 0;
}

int SoftClipPolygon::ClipSegment(ClipVertex* p, ClipVertex* q)
{
    if (empty)
        return -1;
    if (std::max(p->x, q->x) < left || std::min(p->x, q->x) > right || std::max(p->y, q->y) < top
        || std::min(p->y, q->y) > bottom)
        return -1;
    const int edges = static_cast<int16_t>(equations.size());
    for (int i = 0; i < edges; ++i) {
        const EdgeForm form = EdgeForm::For(equations[i], outline[i]);
        const Fixed dP = form.Value(p->x, p->y), dQ = form.Value(q->x, q->y);
        if (dP < 0) {
            if (dQ <= 0)
                continue;
        } else if (dP > 0) {
            if (dQ >= 0)
                return -1;
        } else {
            if (dQ > 0)
                return -1;
            continue;
        }
        FlagVertex a{p->x, p->y, p->z, 0}, b{q->x, q->y, q->z, 0};
        const FlagVertex c = Crossing(a, dP, b, dQ, form);
        ClipVertex& moved = dP < 0 ? *q : *p;
        moved = {c.x, c.y, c.z};
    }
    return 0;
}

TexCoord LerpTexturePerspective(const ClipVertex& s, const TexCoord& st, const ClipVertex& e,
    const TexCoord& et, Fixed t, const ClipVertex& x)
{
    if (s.z == e.z)
        return {ClipLerp(st.u, et.u, t), ClipLerp(st.v, et.v, t)};
    Fixed rS = FixDivHook(s.z, x.z), rE = FixDivHook(e.z, x.z);
    const int b1 = ShiftLength(static_cast<uint32_t>(rS >> 16));
    const int b2 = ShiftLength(std::max(Magnitude(st.u >> 16), Magnitude(st.v >> 16)));
    int m = 0;
    if (b1 + b2 > 15) {
        m = b1 + b2 - 15;
        rS >>= m;
        rE >>= m;
    }
    auto one = [&](Fixed a, Fixed b) {
        const Fixed sa = FixMulHook(a, rS);
        const Fixed v = WrapAdd(sa, FixMulHook(t, WrapSub(FixMulHook(b, rE), sa)));
        return static_cast<Fixed>(static_cast<uint32_t>(v) << m);
    };
    return {one(st.u, et.u), one(st.v, et.v)};
}
