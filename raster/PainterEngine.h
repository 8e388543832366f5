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

// One chain of the walk: the current edge and up to two carried values (z, level).
struct Chain {
    int end = 0;
    int rows = 0;
    Fixed x = 0, dx = 0;
    Fixed v[2] = {0, 0};
    Fixed dv[2] = {0, 0};
};

// Runs the walk over the clipped vertices; get(i, k) gives carried value k of vertex i and
// row(y, left, right) draws one row. Answers 0 when every vertex rounds to one row, else 1.
// Row y is drawn when FixRound(ytop) <= y < FixRound(ybottom) for its edges, the edges sampled
// at row centres.
template <int N, class Get, class Row>
int Walk(const ClipVertex* cv, int m, Get get, Row row)
{
    auto prev = [m](int i) { return i == 0 ? m - 1 : i - 1; };
    auto next = [m](int i) { return i == m - 1 ? 0 : i + 1; };
    auto rowOf = [](Fixed y) { return FixRound(y); };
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
        c.rows = rowOf(cv[end].y) - rowOf(cv[start].y);
        Fixed values[3], stepsv[3];
        values[0] = cv[start].x;
        stepsv[0] = cv[end].x - cv[start].x;
        for (int k = 0; k < N; ++k) {
            values[k + 1] = get(start, k);
            stepsv[k + 1] = WrapSub(get(end, k), get(start, k));
        }
        SetupEdgeOf<N + 1>(c.rows, cv[start].y, cv[end].y, values, stepsv);
        c.x = values[0] + 0x8000;
        c.dx = stepsv[0];
        for (int k = 0; k < N; ++k) {
            c.v[k] = values[k + 1];
            c.dv[k] = stepsv[k + 1];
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

// Whether the line between corner c and o leaves out c's pixel: a steep line its lower end, a
// shallow one its right end.
template <class V>
bool LeavesOutCorner(const V& c, const V& o)
{
    const int64_t dx = int64_t(o.x) - c.x, dy = int64_t(o.y) - c.y;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx < ady)
        return dy < 0;
    return dx <= 0;
}

// The corners whose pixel both their lines leave out, each drawn as a line one row long down
// from the corner. Only corners whose two edges are stroked (flags null: all).
template <class V, class Line>
void CloseLeftOutCorners(const V* v, const uint8_t* flags, int m, Line line)
{
    for (int i = 0; i < m; ++i) {
        const int p = i == 0 ? m - 1 : i - 1, q = i == m - 1 ? 0 : i + 1;
        if (flags != nullptr && (flags[p] == 0 || flags[i] == 0))
            continue;
        if (LeavesOutCorner(v[i], v[p]) && LeavesOutCorner(v[i], v[q]))
            line(v[i]);
    }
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
