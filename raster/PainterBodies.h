// The plain and shaded painter bodies and the line drawers, generic over a destination
// layout L. A layout provides: Target, PlainRow, PlainRowZ, ShadedRow, ShadedRowZ (each calls
// the layout's own span routine), FillWords (up to eight words), Pen, MakePen, Plot,
// kToggleOnFail, BuildRamps, kRamps, and Line<Z> and ClippedLine<Z> (the layout's own line
// drawer and line set-up).
#pragma once
#include "raster/PainterEngine.h"

namespace painter {

// Lines of the pattern layouts alternate two colours: the toggle flips at every pixel written
// and, where the layout says so, also at a pixel the depth test turns away.
template <class L, bool Z>
inline void PlotLineWord(
    int col, int row, Fixed z, const DepthRows& depth, const typename L::Pen& pen, int& toggle)
{
    if constexpr (Z) {
        if (static_cast<uint32_t>(z) < *depth.testRow) {
            if (L::kToggleOnFail)
                toggle ^= 1;
            return;
        }
        *depth.writeRow = static_cast<uint32_t>(z);
    }
    L::Plot(col, row, pen, toggle);
    toggle ^= 1;
}

template <class L, bool Z>
void DrawLineWord(ClipVertex a, ClipVertex b, const typename L::Pen& pen)
{
    int toggle = 0;
    DrawLineGeneric<Z>(a, b, [&pen, &toggle](int col, int row, Fixed z, const DepthRows& depth) {
        PlotLineWord<L, Z>(col, row, z, depth, pen, toggle);
    });
}

template <class L, bool Z>
void DrawClippedLineWord(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
    const typename L::Pen& pen, PainterClip* clip)
{
    ClippedLine(x0, y0, z0, x1, y1, z1, clip,
        [&pen](ClipVertex a, ClipVertex b) { DrawLineWord<L, Z>(a, b, pen); });
}

template <class L, bool Z>
int OutlineOnly(
    Port* port, const PainterVertex* v, int n, const RGB16* frame, PainterClip* clip, int flags)
{
    StrokeOutline(v, n, [&](const PainterVertex& a, const PainterVertex& b) {
        L::template ClippedLine<Z>(port, a, b, frame, clip);
    });
    if (flags & kPaintCloseFrames)
        CloseLeftOutCorners(v, nullptr, n, [&](const PainterVertex& a) {
            const PainterVertex below{a.x, a.y + 1, a.z};
            L::template ClippedLine<Z>(port, a, below, frame, clip);
        });
    return 1;
}

// What both painters do before they clip: the result when the call ends here, else -1.
template <class L, bool Z>
int Prologue(
    Port* port, const PainterVertex* v, int n, const RGB16* frame, PainterClip* clip, int flags)
{
    if (n < 3 || v == nullptr)
        return 1;
    if (clip == nullptr || clip->IsEmpty())
        return 1;
    if (!(flags & kPaintFill)) {
        if (!(flags & kPaintStroke))
            return 0;
        return OutlineOnly<L, Z>(port, v, n, frame, clip, flags);
    }
    return -1;
}

// z per pixel across a span of w pixels, the span starting at zL.
inline Fixed SpanStep(Fixed left, Fixed right, int w)
{
    return FixDivHook(WrapSub(right, left), static_cast<Fixed>(static_cast<uint32_t>(w) << 16));
}

// The walk's row callback: the row's span [xs, xe), when not empty, with its target and (depth
// twins) the depth rows of its first pixel, goes to span(target, y, width, left, right).
template <class L, bool Z, class Span>
auto RowSpans(Span& span)
{
    return [&span](int y, const Chain& l, const Chain& r) {
        const int xs = l.x >> 16, w = (r.x >> 16) - xs;
        if (w <= 0)
            return;
        SpanTarget t = L::Target(xs, y);
        if constexpr (Z)
            SetupDepthRows(&t.depth, static_cast<uint32_t>(xs + CurrentPortCache.xOrigin),
                static_cast<uint32_t>(y + CurrentPortCache.yOrigin));
        span(t, y, w, l, r);
    };
}

template <class L, bool Z>
int PaintPlain(Port* port, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker)
{
    if (const int early = Prologue<L, Z>(port, v, n, frame, clip, flags); early >= 0)
        return early;
    ClipVertex* cv = nullptr;
    uint8_t* edgeFlags = nullptr;
    int m = 0;
    if (clip->ClipPolygon(v, n, &cv, &edgeFlags, &m, 0) != 0)
        return 1;
    uint32_t words[8];
    L::FillWords(fill, flags, checker, words);
    auto get = [cv](int i, int) { return cv[i].z; };
    auto span = [&](SpanTarget& t, int y, int w, const Chain& l, const Chain& r) {
        if constexpr (Z)
            L::PlainRowZ(t, y, w, l.v[0], SpanStep(l.v[0], r.v[0], w), words, checker != 0);
        else
            L::PlainRow(t, y, w, words, checker != 0);
    };
    int drew;
    if constexpr (!Z && requires { L::kRowWalk; }) {
        // The layout's own walk, with the port and the path read once for the polygon.
        drew = L::WalkSolid(cv, m, words, checker != 0);
    } else {
        drew = Walk < Z ? 1 : 0 > (cv, m, get, RowSpans<L, Z>(span));
    }
    if (!drew)
        return 0;
    if (flags & kPaintStroke) {
        StrokeClipped(cv, edgeFlags, m,
            [&](ClipVertex a, ClipVertex b) { L::template Line<Z>(port, a, b, frame); });
        if ((flags & kPaintCloseFrames) && m > 2)
            CloseLeftOutCorners(cv, edgeFlags, m, [&](const ClipVertex& a) {
                ClipVertex below = a;
                below.y = WrapAdd(a.y, 0x10000);
                L::template Line<Z>(port, a, below, frame);
            });
    }
    return 1;
}

template <class L, bool Z>
int PaintShaded(Port* port, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker)
{
    if (const int early = Prologue<L, Z>(port, v, n, frame, clip, flags); early >= 0)
        return early;
    if (levels == nullptr)
        return 1;
    ClampLevels(levels, n);
    ShadeRamp ramps[L::kRamps];
    if (!L::BuildRamps(colourIndex & 0xFF, ramps))
        return 1; // no shade tables yet
    ClipVertex* cv = nullptr;
    int32_t* clipped = nullptr;
    int m = 0;
    if (clip->ClipPolygonWithValues(v, n, &cv, &m, levels, &clipped, 0) != 0)
        return 1;
    ClampLevels(clipped, m);
    // Carried values: z first (depth twins), then the level.
    auto get = [cv, clipped](int i, int k) { return Z && k == 0 ? cv[i].z : clipped[i]; };
    constexpr int kLevel = Z ? 1 : 0;
    auto span = [&](SpanTarget& t, int y, int w, const Chain& l, const Chain& r) {
        if constexpr (Z)
            L::ShadedRowZ(t, y, w, l.v[0], SpanStep(l.v[0], r.v[0], w), l.v[kLevel], r.v[kLevel],
                ramps, checker != 0);
        else
            L::ShadedRow(t, y, w, l.v[kLevel], r.v[kLevel], ramps, checker != 0);
    };
    // The shaded fill strokes nothing after it: a frame is drawn only in outline-only mode.
    const int drew = Walk < Z ? 2 : 1 > (cv, m, get, RowSpans<L, Z>(span));
    return drew ? 1 : 0;
}

} // namespace painter
