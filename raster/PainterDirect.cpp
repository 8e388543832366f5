// The 16-, 24- and 32-bit painter sets: one generic implementation, three instantiations.
#include "raster/PainterDirect.h"

#include "platform/Port.h"
#include "raster/PainterRowFill.h"
#include "raster/Painters.h"
#include "raster/SpanFill.h"

namespace painter {
namespace {

// The runs of the 16-, 24- and 32-bit rows take the packed rows' vector stores, one function for
// each path's instruction set.
#if KELBOR_ROW_VECTORS
[[gnu::target("avx2")]] void FillWordsAvx2(uint8_t* p, uint32_t word, size_t count)
{
    // The 32 matches the byte width of an AVX2 register. The target attribute lets the compiler
    // use those instructions in this one function even when the rest of the file is built for a
    // plainer processor, so it must be called only once SpanFillPath has reported the AVX2 path.
    StoreRun<32>(p, word, count);
}

// Same shape as the AVX2 version, with 64 for the 64-byte registers of AVX-512. A processor
// without these instructions faults on them, which is why FillWordsLong compares the path before
// it calls.
[[gnu::target("avx512f")]] void FillWordsAvx512(uint8_t* p, uint32_t word, size_t count)
{
    StoreRun<64>(p, word, count);
}
#endif

// Carries no target attribute, so it needs nothing beyond what the whole file is compiled for. It
// stands outside the KELBOR_ROW_VECTORS block because FillWordsLong must still have something to
// call when the two vector versions are compiled out.
void FillWordsPortable(uint8_t* p, uint32_t word, size_t count) { StoreRun<16>(p, word, count); }

} // namespace

// The way in from other files to the three run fillers, which sit in an unnamed namespace. The
// arguments go on unchanged and nothing is checked here, so the caller answers for p having room
// for the whole run. All three fillers must store the same result for the same arguments, since
// the path may change only the speed and not the picture.
void FillWordsLong(uint8_t* p, uint32_t word, size_t count)
{
#if KELBOR_ROW_VECTORS
    // Read once into a local, so both comparisons see the same value. They are tests for equality,
    // not for a minimum: a path that is neither of the two, including one added later, ends in the
    // portable version until it gets a branch of its own.
    const int path = SpanFillPath();
    // Returning a void call is legal in a void function, and it keeps the run from being filled a
    // second time by the code below.
    if (path == SpanPathAvx512)
        return FillWordsAvx512(p, word, count);
    if (path == SpanPathAvx2)
        return FillWordsAvx2(p, word, count);
#endif
    // Reached when the vector versions are compiled out, or when they are present but the reported
    // path is neither of theirs.
    FillWordsPortable(p, word, count);
}

} // namespace painter

using painter::Direct;

// Defines one pixel depth's painters as plain functions over Direct<B>; ## pastes the number into
// the names, so 16 gives FillPolygon16 and FillPolygonZ16. The Z names pass true for the depth
// test and write. DrawLine and DrawClippedLine accept depths too, so their signatures match the Z
// twins, but PlotLineWord ignores them there. Polygon results come from PaintPlain and
// PaintShaded: 1 for fewer than three vertices or an empty clip, 0 when neither fill nor stroke is
// asked for or the walk draws nothing. PaintShaded clamps the caller's own levels array, so the
// values passed in may change.
#define KELBOR_DIRECT_PAINTERS(B)                                                                  \
    int FillPolygon##B(Port* port, const PainterVertex* v, int n, const RGB16* fill,               \
        const RGB16* frame, PainterClip* clip, int flags, int checker)                             \
    {                                                                                              \
        return painter::PaintPlain<Direct<B>, false>(                                              \
            port, v, n, fill, frame, clip, flags, checker);                                        \
    }                                                                                              \
    int FillPolygonZ##B(Port* port, const PainterVertex* v, int n, const RGB16* fill,              \
        const RGB16* frame, PainterClip* clip, int flags, int checker)                             \
    {                                                                                              \
        return painter::PaintPlain<Direct<B>, true>(                                               \
            port, v, n, fill, frame, clip, flags, checker);                                        \
    }                                                                                              \
    int FillShadedPolygon##B(Port* port, const PainterVertex* v, int n, Fixed* levels,             \
        int colourIndex, const RGB16* frame, PainterClip* clip, int flags, int checker)            \
    {                                                                                              \
        return painter::PaintShaded<Direct<B>, false>(                                             \
            port, v, n, levels, colourIndex, frame, clip, flags, checker);                         \
    }                                                                                              \
    int FillShadedPolygonZ##B(Port* port, const PainterVertex* v, int n, Fixed* levels,            \
        int colourIndex, const RGB16* frame, PainterClip* clip, int flags, int checker)            \
    {                                                                                              \
        return painter::PaintShaded<Direct<B>, true>(                                              \
            port, v, n, levels, colourIndex, frame, clip, flags, checker);                         \
    }                                                                                              \
    void DrawLine##B(Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,        \
        const RGB16* colour)                                                                       \
    {                                                                                              \
        painter::DrawLineWord<Direct<B>, false>(                                                   \
            {x0, y0, z0}, {x1, y1, z1}, Direct<B>::LineWord(colour));                              \
    }                                                                                              \
    void DrawLineZ##B(Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,       \
        const RGB16* colour)                                                                       \
    {                                                                                              \
        painter::DrawLineWord<Direct<B>, true>(                                                    \
            {x0, y0, z0}, {x1, y1, z1}, Direct<B>::LineWord(colour));                              \
    }                                                                                              \
    void DrawClippedLine##B(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,     \
        int32_t z1, const RGB16* colour, PainterClip* clip)                                        \
    {                                                                                              \
        painter::DrawClippedLineWord<Direct<B>, false>(                                            \
            x0, y0, z0, x1, y1, z1, Direct<B>::LineWord(colour), clip);                            \
    }                                                                                              \
    void DrawClippedLineZ##B(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,    \
        int32_t z1, const RGB16* colour, PainterClip* clip)                                        \
    {                                                                                              \
        painter::DrawClippedLineWord<Direct<B>, true>(                                             \
            x0, y0, z0, x1, y1, z1, Direct<B>::LineWord(colour), clip);                            \
    }                                                                                              \
    void SolidSpan##B(SpanTarget t, int row, int width, const uint32_t words[2])                   \
    {                                                                                              \
        if (width > 0)                                                                             \
            Direct<B>::Solid(t, row, width, words);                                                \
    }                                                                                              \
    void CheckerSpan##B(SpanTarget t, int row, int width, const uint32_t words[2])                 \
    {                                                                                              \
        if (width > 0)                                                                             \
            Direct<B>::Checker(t, row, width, words);                                              \
    }                                                                                              \
    SpanTarget SpanTarget##B(int xs, int y) { return Direct<B>::Target(xs, y); }                   \
    void ShadedSpan##B(                                                                            \
        SpanTarget t, int row, int width, Fixed sL, Fixed sR, const ShadeRamp* ramp)               \
    {                                                                                              \
        if (width > 0)                                                                             \
            Direct<B>::ShadedPixels<false>(t, row, width, 0, 0, sL, sR, *ramp, false);             \
    }                                                                                              \
    void ShadedCheckerSpan##B(                                                                     \
        SpanTarget t, int row, int width, Fixed sL, Fixed sR, const ShadeRamp* ramp)               \
    {                                                                                              \
        if (width > 0)                                                                             \
            Direct<B>::ShadedPixels<false>(t, row, width, 0, 0, sL, sR, *ramp, true);              \
    }                                                                                              \
    void SolidSpanZ##B(                                                                            \
        SpanTarget t, int row, int width, Fixed z, Fixed zStep, const uint32_t words[2])           \
    {                                                                                              \
        if (width > 0)                                                                             \
            Direct<B>::DepthPixels(t, row, width, z, zStep, words, false);                         \
    }                                                                                              \
    void CheckerSpanZ##B(                                                                          \
        SpanTarget t, int row, int width, Fixed z, Fixed zStep, const uint32_t words[2])           \
    {                                                                                              \
        if (width > 0)                                                                             \
            Direct<B>::DepthPixels(t, row, width, z, zStep, words, true);                          \
    }                                                                                              \
    void ShadedSpanZ##B(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,          \
        Fixed sR, const ShadeRamp* ramp)                                                           \
    {                                                                                              \
        if (width > 0)                                                                             \
            Direct<B>::ShadedPixels<true>(t, row, width, z, zStep, sL, sR, *ramp, false);          \
    }                                                                                              \
    void ShadedCheckerSpanZ##B(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,   \
        Fixed sR, const ShadeRamp* ramp)                                                           \
    {                                                                                              \
        if (width > 0)                                                                             \
            Direct<B>::ShadedPixels<true>(t, row, width, z, zStep, sL, sR, *ramp, true);           \
    }                                                                                              \
    int BuildShadeRamp##B(int colourIndex, ShadeRamp* ramp)                                        \
    {                                                                                              \
        return Direct<B>::BuildRamps(colourIndex & 0xFF, ramp) ? 1 : 0;                            \
    }

// The span functions of each set repeat the width check that RowSpans makes for polygons, because
// they can be called without that walk; zero or negative widths do nothing. Depth comes as a start
// value and a step per pixel, as SpanStep computes it, while shade comes as the levels at both
// ends. These wrappers do not clamp the levels, which PaintShaded does before its walk. The ramp
// is dereferenced unchecked, so it must be a real one filled by the BuildShadeRamp of the same
// depth. That function keeps the low eight bits of the colour index, so 300 selects 44, and
// returns 0 on failure.
KELBOR_DIRECT_PAINTERS(16)
KELBOR_DIRECT_PAINTERS(24)
KELBOR_DIRECT_PAINTERS(32)

static_assert(kPaintCloseFrames == kPainterCloseFrames, "the ports ask the painters by this flag");
