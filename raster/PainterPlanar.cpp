// The painter set for four-plane destinations: each row holds four plane rows of R bytes,
// plane k bit k of every index, 32 pixels to a word, the leftmost in bit 7 of the first byte.
#include "raster/PainterPacked.h"

using LayoutPlanar = painter::Packed<painter::Planes>;
using painter::IndexedShadedSpan;
using painter::Planes;

uint8_t PlanarShiftTable[32];
uint16_t PlanarBitTable[32];

void InitPlanarShiftTable()
{
    for (int j = 0; j < 32; ++j)
        PlanarShiftTable[j] = static_cast<uint8_t>(7 - (j & 7));
}

void InitPlanarBitTable()
{
    for (int j = 0; j < 32; ++j)
        PlanarBitTable[j] = static_cast<uint16_t>(0x80 >> (j & 7));
}

namespace {
// Filled during static initialisation, before any painter can run.
[[maybe_unused]] const bool kPlanarTablesReady
    = (InitPlanarShiftTable(), InitPlanarBitTable(), true);
} // namespace

KELBOR_PACKED_PAINTERS(Planar, LayoutPlanar)

void DrawLinePlanar(
    Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1, const RGB16* colour)
{
    painter::DrawLineWord<LayoutPlanar, false>(
        {x0, y0, z0}, {x1, y1, z1}, LayoutPlanar::MakePen(colour));
}

void DrawLineZPlanar(
    Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1, const RGB16* colour)
{
    painter::DrawLineWord<LayoutPlanar, true>(
        {x0, y0, z0}, {x1, y1, z1}, LayoutPlanar::MakePen(colour));
}

void DrawClippedLinePlanar(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip)
{
    painter::DrawClippedLineWord<LayoutPlanar, false>(
        x0, y0, z0, x1, y1, z1, LayoutPlanar::MakePen(colour), clip);
}

void DrawClippedLineZPlanar(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip)
{
    painter::DrawClippedLineWord<LayoutPlanar, true>(
        x0, y0, z0, x1, y1, z1, LayoutPlanar::MakePen(colour), clip);
}

void PlaneWordsOf(const uint32_t words[2], uint32_t planeWords[8])
{
    planeWords[0] = words[0];
    planeWords[1] = words[1];
    Planes::ExpandWords(planeWords);
}

void SolidSpanPlanar(SpanTarget t, int rowParity, int width, const uint32_t planeWords[8])
{
    if (width > 0)
        LayoutPlanar::Span(t, rowParity, width, planeWords, false);
}

void CheckerSpanPlanar(SpanTarget t, int rowParity, int width, const uint32_t planeWords[8])
{
    if (width > 0)
        LayoutPlanar::Span(t, rowParity, width, planeWords, true);
}

void SolidSpanZPlanar(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t planeWords[8])
{
    if (width > 0)
        LayoutPlanar::SpanZ(t, rowParity, width, z, zStep, planeWords, false);
}

void CheckerSpanZPlanar(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t planeWords[8])
{
    if (width > 0)
        LayoutPlanar::SpanZ(t, rowParity, width, z, zStep, planeWords, true);
}

SpanTarget SpanTargetPlanar(int xs, int y) { return LayoutPlanar::Target(xs, y); }

void ShadedSpanPlanar(SpanTarget t, int width, Fixed sL, Fixed sR, const ShadeRamp* oddMap,
    const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t*)
{
    if (width > 0)
        IndexedShadedSpan<Planes, false>(
            t, 0, width, 0, 0, sL, sR, *oddMap, *evenMap, thresholdRow, false);
}

void ShadedCheckerSpanPlanar(SpanTarget t, int row, int width, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow)
{
    if (width > 0)
        IndexedShadedSpan<Planes, false>(
            t, row & 1, width, 0, 0, sL, sR, *oddMap, *evenMap, thresholdRow, true);
}

void ShadedSpanZPlanar(SpanTarget t, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t*)
{
    if (width > 0)
        IndexedShadedSpan<Planes, true>(
            t, 0, width, z, zStep, sL, sR, *oddMap, *evenMap, thresholdRow, false);
}

void ShadedCheckerSpanZPlanar(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow)
{
    if (width > 0)
        IndexedShadedSpan<Planes, true>(
            t, row & 1, width, z, zStep, sL, sR, *oddMap, *evenMap, thresholdRow, true);
}

int BuildShadeRampsPlanar(int colourIndex, ShadeRamp ramps[4])
{
    return LayoutPlanar::BuildRamps(colourIndex & 0xFF, ramps) ? 1 : 0;
}
