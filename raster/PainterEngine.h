// The scan-conversion walk every painter runs, and the painter bodies shared by the
// layouts. Internal to the rasteriser: the layout modules instantiate it.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/PortCache.h"
#include "raster/PainterDepth.h"
#include "raster/PainterEdge.h"
#include "raster/PainterTypes.h"

namespace painter {

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
// Kept bits from the old word, the others from the colour word.
inline void MaskedStore(uint8_t* p, uint32_t colour, uint32_t keep)
{
    Store32(p, ((Load32(p) ^ colour) & keep) ^ colour);
}
// count copies of the 32-bit word from p on. Long runs store a vector at a time, 32 or 64 bytes
// where the processor has AVX2 or AVX-512 and the span fillers' path allows it (SpanFillPath),
// else 16; short ones are not worth the call.
void FillWordsLong(uint8_t* p, uint32_t word, size_t count);
inline void StoreWords(uint8_t* p, uint32_t word, int count)
{
    if (count >= 16) {
        FillWordsLong(p, word, size_t(count));
        return;
    }
    for (int i = 0; i < count; ++i, p += 4)
        Store32(p, word);
}
// The 16.16 value of an integer device coordinate whose low 16 bits count.
inline Fixed DeviceToFixed(int32_t v)
{
    return static_cast<Fixed>(static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16);
}

// Levels below 0 become 0; 32.0 and above become 31.0.
inline void ClampLevels(Fixed* levels, int n)
{
    for (int i = 0; i < n; ++i) {
        if (levels[i] < 0)
            levels[i] = 0;
        else if (levels[i] >= 0x200000)
            levels[i] = 0x1F0000;
    }
}

// The first column at or right of a line, row after row, in exact integer steps: the column
// whose centre lies on the line counts as covered, so ties go to the left edge's polygon.
struct ExactColumns {
    int64_t column = 0, rest = 0, base = 1, stepColumns = 0, stepRest = 0;

    static int64_t FloorDiv(__int128 a, int64_t b)
    {
        __int128 q = a / b;
        if (q * b > a)
            --q;
        return static_cast<int64_t>(q);
    }
    // The line through (ax, ay) and (bx, by), 16.16 with ay < by, from the centre of row y.
    void Start(Fixed ax, Fixed ay, Fixed bx, Fixed by, int y)
    {
        const int64_t d = int64_t(by) - ay;
        base = d * 65536;
        const __int128 centre = (__int128(y) << 16) + 0x8000;
        // The first column k whose centre k + 1/2 is at or right of the line's x at the row
        // centre: ceil(A / base) = floor((A + base - 1) / base), A = (x - 1/2) * base.
        const __int128 a
            = (__int128(ax) - 0x8000) * d + (__int128(bx) - ax) * (centre - ay) + base - 1;
        column = FloorDiv(a, base);
        rest = static_cast<int64_t>(a - __int128(column) * base);
        const int64_t s = (int64_t(bx) - ax) * 65536;
        stepColumns = FloorDiv(s, base);
        stepRest = s - stepColumns * base;
    }
    void Next()
    {
        column += stepColumns;
        rest += stepRest;
        if (rest >= base) {
            ++column;
            rest -= base;
        }
    }
};

// The unclipped vertices of a polygon drawn by the top-left rule and the clip's sides:
// clipped edges that lie on one of these sides are walked along it, so cuts rounded to 16.16
// move no tie.
struct TopLeftSource {
    const PainterVertex* v;
    int n;
    PainterClipSides clip;
};

// One chain of the walk: the current edge and up to two carried values (z, level).
struct Chain {
    int end = 0;
    int rows = 0;
    Fixed x = 0, dx = 0;
    Fixed v[2] = {0, 0};
    Fixed dv[2] = {0, 0};
    ExactColumns exact;
};

// The row of a 16.16 y: the first row whose centre lies below y (the painters' own rule), or
// under the top-left rule at or below it.
inline int RowOf(Fixed y, bool topLeft) { return topLeft ? (y + 0x7FFF) >> 16 : FixRound(y); }

// Whether a clipped edge lies on the side from (px, py) to (qx, qy), 16.16; the side then
// becomes the line, running downwards.
inline bool OnSide(
    ClipVertex a, ClipVertex b, int64_t px, int64_t py, int64_t qx, int64_t qy, Fixed* line)
{
    const int64_t dx = qx - px, dy = qy - py;
    if (dy == 0)
        return false;
    // Cuts lie within a few units of the side they were made on; 64 units (1/1024 pixel)
    // leaves room and still tells sides of whole-pixel polygons apart.
    const int64_t tolerance = 64 * ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy));
    const __int128 ca = __int128(dx) * (a.y - py) - __int128(dy) * (a.x - px);
    const __int128 cb = __int128(dx) * (b.y - py) - __int128(dy) * (b.x - px);
    if (ca > tolerance || ca < -tolerance || cb > tolerance || cb < -tolerance)
        return false;
    if (dy > 0)
        line[0] = Fixed(px), line[1] = Fixed(py), line[2] = Fixed(qx), line[3] = Fixed(qy);
    else
        line[0] = Fixed(qx), line[1] = Fixed(qy), line[2] = Fixed(px), line[3] = Fixed(py);
    return true;
}

// The line a clipped edge is walked along: the polygon's or the clip's side it lies on, else
// its own ends.
inline void EdgeLine(const TopLeftSource& src, ClipVertex a, ClipVertex b, Fixed* line)
{
    line[0] = a.x, line[1] = a.y, line[2] = b.x, line[3] = b.y;
    for (int j = 0; j < src.n; ++j) {
        const PainterVertex& p = src.v[j];
        const PainterVertex& q = src.v[j + 1 == src.n ? 0 : j + 1];
        if (OnSide(a, b, DeviceToFixed(p.x), DeviceToFixed(p.y), DeviceToFixed(q.x),
                DeviceToFixed(q.y), line))
            return;
    }
    for (int j = 0; j < src.clip.count; ++j) {
        const FixedPoint2& p = src.clip.ends[2 * j];
        const FixedPoint2& q = src.clip.ends[2 * j + 1];
        if (OnSide(a, b, p.x, p.y, q.x, q.y, line))
            return;
    }
}

// Runs the walk over the clipped vertices; get(i, k) gives carried value k of vertex i and
// row(y, left, right) draws one row. Answers 0 when every vertex rounds to one row, else 1.
// With a top-left source the rows and columns whose centres lie exactly on an edge belong to
// the polygon on that edge's right and below it, as GDI fills them, and edge crossings are
// exact; without one the walk steps its edges as the painters always have.
template <int N, class Get, class Row>
int Walk(const ClipVertex* cv, int m, Get get, Row row, const TopLeftSource* topLeft = nullptr)
{
    const bool tl = topLeft != nullptr;
    auto prev = [m](int i) { return i == 0 ? m - 1 : i - 1; };
    auto next = [m](int i) { return i == m - 1 ? 0 : i + 1; };
    auto rowOf = [tl](Fixed y) { return RowOf(y, tl); };
    int top = 0;
    for (int i = 1; i < m; ++i)
        if (cv[i].y < cv[top].y)
            top = i;
    int l = top, steps = 0;
    while (rowOf(cv[prev(l)].y) == rowOf(cv[l].y)) {
        l = prev(l);
        if (++steps >= m)
            return 0;
    }
    int r = top;
    steps = 0;
    while (rowOf(cv[next(r)].y) == rowOf(cv[r].y)) {
        r = next(r);
        if (++steps >= m)
            return 0;
    }
    auto arm = [&](Chain& c, int start, int end) {
        c.end = end;
        const int first = rowOf(cv[start].y);
        c.rows = rowOf(cv[end].y) - first;
        Fixed values[3], stepsv[3];
        values[0] = cv[start].x;
        stepsv[0] = cv[end].x - cv[start].x;
        for (int k = 0; k < N; ++k) {
            values[k + 1] = get(start, k);
            stepsv[k + 1] = WrapSub(get(end, k), get(start, k));
        }
        // Under the top-left rule an edge starting exactly on a row's centre starts on that row,
        // where its values already are; every other start rounds to the row FixRound gives.
        if (tl && (cv[start].y & 0xFFFF) == 0x8000)
            SetupEdgeAt(c.rows, 0, cv[end].y - cv[start].y, values, stepsv, N + 1);
        else
            SetupEdgeOf<N + 1>(c.rows, cv[start].y, cv[end].y, values, stepsv);
        c.x = values[0] + 0x8000;
        c.dx = stepsv[0];
        for (int k = 0; k < N; ++k) {
            c.v[k] = values[k + 1];
            c.dv[k] = stepsv[k + 1];
        }
        if (tl && c.rows > 0) {
            Fixed line[4];
            EdgeLine(*topLeft, cv[start], cv[end], line);
            c.exact.Start(line[0], line[1], line[2], line[3], first);
        }
    };
    Chain left, right;
    arm(left, l, prev(l));
    arm(right, r, next(r));
    int y = rowOf(cv[l].y);
    // Each pass that is not the last moves a chain end towards the other, so m + 2 passes
    // always suffice; the bound only guards against a broken vertex ring.
    for (int pass = 0; pass < m + 2; ++pass) {
        const bool last = left.end == right.end;
        int n;
        bool leftEnded = false, rightEnded = false;
        if (left.rows < right.rows) {
            n = left.rows;
            leftEnded = true;
            right.rows -= n;
            left.rows = 0;
        } else if (right.rows < left.rows) {
            n = right.rows;
            rightEnded = true;
            left.rows -= n;
            right.rows = 0;
        } else {
            n = left.rows;
            leftEnded = rightEnded = true;
            left.rows = right.rows = 0;
        }
        for (int i = 0; i < n; ++i) {
            if (tl) {
                left.x = static_cast<Fixed>(static_cast<uint32_t>(left.exact.column) << 16);
                right.x = static_cast<Fixed>(static_cast<uint32_t>(right.exact.column) << 16);
                left.exact.Next();
                right.exact.Next();
            }
            row(y, left, right);
            ++y;
            left.x += left.dx;
            right.x += right.dx;
            for (int k = 0; k < N; ++k) {
                left.v[k] = WrapAdd(left.v[k], left.dv[k]);
                right.v[k] = WrapAdd(right.v[k], right.dv[k]);
            }
        }
        if (last)
            break;
        // The next edge of a chain that ended, past edges that run upwards.
        auto rearm = [&](Chain& c, const Chain& other, auto step) {
            const int start = c.end;
            int end = start, rows;
            do {
                end = step(end);
                rows = rowOf(cv[end].y) - rowOf(cv[start].y);
            } while (rows < 0 && end != other.end);
            arm(c, start, end);
        };
        if (leftEnded)
            rearm(left, right, prev);
        if (rightEnded && left.end != right.end)
            rearm(right, left, next);
    }
    return 1;
}

inline uint8_t* RowStart(int rowIndex) { return CurrentPortCache.rowTable[rowIndex]; }

// The target of column xs of polygon row y in words of 1 << shift pixels (shift -1: pixels
// of bytes bytes each, addressed by themselves).
inline SpanTarget WordTarget(int xs, int y, int shift, int bytes = 4)
{
    SpanTarget t{};
    const int xp = xs + CurrentPortCache.xOrigin;
    t.rowIndex = y + CurrentPortCache.yOrigin;
    t.rowStart = RowStart(t.rowIndex);
    t.rowBytes = CurrentPortCache.rowBytes;
    if (shift < 0) {
        t.pointer = t.rowStart + xp * bytes;
    } else {
        t.pointer = t.rowStart + (xp >> shift) * 4;
        t.index = xp & ((1 << shift) - 1);
    }
    return t;
}

// Offset of a row from the start of the pixel memory, in bytes.
inline intptr_t RowOffset(int rowIndex)
{
    if (CurrentPortCache.baseAddress)
        return RowStart(rowIndex) - CurrentPortCache.baseAddress;
    return static_cast<intptr_t>(rowIndex) * CurrentPortCache.rowBytes;
}

// Line drawing shared by every layout. Plot(col, row, z, depthRows) writes one pixel
// (the z and depth arguments only matter to the depth-tested drawers).
template <bool Depth, class Plot>
void DrawLineGeneric(ClipVertex a, ClipVertex b, Plot plot)
{
    if (b.y < a.y)
        std::swap(a, b);
    const Fixed x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    const Fixed dx = x1 - x0, dy = y1 - y0;
    const Fixed adx = dx < 0 ? -dx : dx;
    const int32_t xo = CurrentPortCache.xOrigin, yo = CurrentPortCache.yOrigin;
    DepthRows depth{};
    Fixed z = a.z, dz = WrapSub(b.z, a.z);
    auto moveColumn = [&](int dir) {
        if (Depth) {
            depth.testRow += dir;
            depth.writeRow += dir;
        }
    };
    auto moveRow = [&]() {
        if (Depth) {
            depth.testRow += depth.testStride;
            depth.writeRow += depth.writeStride;
        }
    };
    if (adx < dy) {
        const int rows = FixRound(y1) - FixRound(y0);
        if (rows <= 0)
            return;
        Fixed v[2] = {x0, z}, s[2] = {dx, dz};
        SetupEdgeOf<Depth ? 2 : 1>(rows, y0, y1, v, s);
        Fixed x = v[0];
        z = v[1];
        int col = x >> 16, row = FixRound(y0);
        if (Depth)
            SetupDepthRows(&depth, col + xo, row + yo);
        const int dir = dx >= 0 ? 1 : -1;
        for (int i = 0; i < rows; ++i) {
            plot(col, row, z, depth);
            const int before = x >> 16;
            x += s[0];
            if (Depth)
                z = WrapAdd(z, s[1]);
            if ((x >> 16) != before) {
                col += dir;
                moveColumn(dir);
            }
            ++row;
            moveRow();
        }
        return;
    }
    if (dx == 0 && dy == 0)
        return;
    if (dx >= 0) {
        const int columns = FixRound(x1) - FixRound(x0);
        if (columns <= 0)
            return;
        Fixed v[2] = {y0, z}, s[2] = {dy, dz};
        SetupEdgeOf<Depth ? 2 : 1>(columns, x0, x1, v, s);
        Fixed y = v[0];
        z = v[1];
        int col = FixRound(x0), row = y >> 16;
        if (Depth)
            SetupDepthRows(&depth, col + xo, row + yo);
        for (int i = 0; i < columns; ++i) {
            plot(col, row, z, depth);
            ++col;
            moveColumn(1);
            const int before = y >> 16;
            y += s[0];
            if (Depth)
                z = WrapAdd(z, s[1]);
            if ((y >> 16) != before) {
                ++row;
                moveRow();
            }
        }
        return;
    }
    // Leftwards: sample from the centre of column FixRound(x0) - 1.
    const int columns = FixRound(x0) - FixRound(x1);
    if (columns <= 0)
        return;
    const Fixed centre = static_cast<Fixed>(static_cast<uint32_t>(FixRound(x0)) << 16) - 0x8000;
    const Fixed toCentre = centre - x0;
    const Fixed run = x1 - x0;
    Fixed y = y0, step = 0, zstep = 0;
    if (columns >= 2) {
        step = FixDivHook(dy, run);
        y += FixMulHook(step, toCentre);
        if (Depth) {
            zstep = FixDivHook(dz, run);
            z = WrapAdd(z, FixMulHook(zstep, toCentre));
        }
    } else {
        const Fixed f = FixDivHook(toCentre, run);
        y += FixMulHook(dy, f);
        if (Depth)
            z = WrapAdd(z, FixMulHook(dz, f));
    }
    int col = FixRound(x0) - 1, row = y >> 16;
    if (Depth)
        SetupDepthRows(&depth, col + xo, row + yo);
    for (int i = 0; i < columns; ++i) {
        plot(col, row, z, depth);
        --col;
        moveColumn(-1);
        const int before = y >> 16;
        y -= step;
        if (Depth)
            z = WrapSub(z, zstep);
        if ((y >> 16) != before) {
            ++row;
            moveRow();
        }
    }
}

// Whether the centre of pixel (x, y) lies inside every side (whole-pixel ends, clockwise on
// the screen) or exactly on a left or top one: the pixels a GDI clip region of the same outlines
// holds.
inline bool InsideSides(const PainterClipSides& sides, int x, int y)
{
    const int64_t cx = 2 * int64_t(x) + 1, cy = 2 * int64_t(y) + 1;
    for (int j = 0; j < sides.count; ++j) {
        const int64_t ax = sides.ends[2 * j].x >> 16, ay = sides.ends[2 * j].y >> 16;
        const int64_t dx = (sides.ends[2 * j + 1].x >> 16) - ax;
        const int64_t dy = (sides.ends[2 * j + 1].y >> 16) - ay;
        int64_t side = dx * (cy - 2 * ay) - dy * (cx - 2 * ax);
        if (side == 0)
            side = dy != 0 ? -dy : dx;
        if (side <= 0)
            return false;
    }
    return true;
}

// GDI's line from a to b in device pixels, the end point left out: one pixel per step along
// the longer axis, the other axis moving when the error passes zero. z runs linearly.
template <class Plot>
void GdiLine(int32_t ax, int32_t ay, uint32_t az, int32_t bx, int32_t by, uint32_t bz, Plot plot)
{
    const int32_t dx = bx > ax ? bx - ax : ax - bx, dy = by > ay ? by - ay : ay - by;
    const int32_t sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int32_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    int32_t x = ax, y = ay;
    int64_t err = 2 * int64_t(minor) - major;
    const int64_t zSpan = int64_t(bz) - int64_t(az);
    for (int32_t i = 0; i < major; ++i) {
        plot(x, y, static_cast<Fixed>(static_cast<uint32_t>(int64_t(az) + zSpan * i / major)));
        if (err > 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            err -= 2 * int64_t(major);
        }
        err += 2 * int64_t(minor);
        if (xMajor)
            x += sx;
        else
            y += sy;
    }
}

// The device coordinate of a painter vertex: only its low 16 bits count.
inline int32_t VertexCoordinate(int32_t v) { return static_cast<int16_t>(v); }

// Whether the port holds pixel (x, y) of polygon coordinates.
inline bool InPort(int x, int y)
{
    const int64_t px = int64_t(x) + CurrentPortCache.xOrigin;
    const int64_t py = int64_t(y) + CurrentPortCache.yOrigin;
    return px >= 0 && py >= 0 && px < CurrentPortCache.width && py < CurrentPortCache.height;
}

// Integer end points (low 16 bits significant) clipped by the clip polygon, then drawn.
template <class Draw>
void ClippedLine(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
    PainterClip* clip, Draw draw)
{
    if (clip == nullptr || clip->IsEmpty())
        return;
    ClipVertex a{DeviceToFixed(x0), DeviceToFixed(y0), z0};
    ClipVertex b{DeviceToFixed(x1), DeviceToFixed(y1), z1};
    if (clip->ClipSegment(&a, &b) != 0)
        return;
    draw(a, b);
}

// The prologue's outline-only mode: sides i to i + 1, then the closing side from the first
// vertex to the last.
template <class Segment>
void StrokeOutline(const PainterVertex* v, int n, Segment segment)
{
    for (int i = 0; i + 1 < n; ++i)
        segment(v[i], v[i + 1]);
    segment(v[0], v[n - 1]);
}

// After a fill: the clipped polygon's own edges, never the ones the clip made.
template <class Line>
void StrokeClipped(const ClipVertex* cv, const uint8_t* flags, int m, Line line)
{
    if (m <= 2 || flags == nullptr)
        return;
    for (int i = 0; i < m; ++i) {
        const int p = i == 0 ? m - 1 : i - 1;
        if (flags[p])
            line(cv[i], cv[p]);
    }
}

} // namespace painter
