// The painter set for 4-bit packed destinations: eight palette indices to a 32-bit word, the
// even column in the high nibble; colours drawn as 2 x 2 pattern cells c3 c2 over c1 c0.
#include "raster/PainterPacked.h"

using Layout4 = painter::Packed<painter::Nibbles>;
using painter::IndexedShadedSpan;
using painter::Nibbles;

KELBOR_PACKED_PAINTERS(4, Layout4)

void DrawLine4(
    Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1, const RGB16* colour)
{
    painter::DrawLineWord<Layout4, false>({x0, y0, z0}, {x1, y1, z1}, Layout4::MakePen(colour));
}

void PlotLineZ4(
    Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1, const RGB16* colour)
{
    painter::DrawLineWord<Layout4, true>({x0, y0, z0}, {x1, y1, z1}, Layout4::MakePen(colour));
}

void DrawClippedLine4(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
    const RGB16* colour, PainterClip* clip)
{
    painter::DrawClippedLineWord<Layout4, false>(
        x0, y0, z0, x1, y1, z1, Layout4::MakePen(colour), clip);
}

void DrawSegmentInClipZ4(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip)
{
    painter::DrawClippedLineWord<Layout4, true>(
        x0, y0, z0, x1, y1, z1, Layout4::MakePen(colour), clip);
}

void SolidSpan4(SpanTarget t, int rowParity, int width, const uint32_t words[2])
{
    if (width > 0)
        Layout4::Span(t, rowParity, width, words, false);
}

void CheckerSpan4(SpanTarget t, int rowParity, int width, const uint32_t words[2])
{
    if (width > 0)
        Layout4::Span(t, rowParity, width, words, true);
}

void FillSpanZ4(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t words[2])
{
    if (width > 0)
        Layout4::SpanZ(t, rowParity, width, z, zStep, words, false);
}

void FillCheckerSpanZ4(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t words[2])
{
    if (width > 0)
        Layout4::SpanZ(t, rowParity, width, z, zStep, words, true);
}

SpanTarget SpanTarget4(int xs, int y) { return Layout4::Target(xs, y); }

// As on 8 bits, the step row is not needed for the same pixels.
void ShadedSpan4(SpanTarget t, int width, Fixed sL, Fixed sR, const ShadeRamp* oddMap,
    const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t*)
{
    if (width > 0)
        IndexedShadedSpan<Nibbles, false>(
            t, 0, width, 0, 0, sL, sR, *oddMap, *evenMap, thresholdRow, false);
}

void ShadedCheckerSpan4(SpanTarget t, int row, int width, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow)
{
    if (width > 0)
        IndexedShadedSpan<Nibbles, false>(
            t, row & 1, width, 0, 0, sL, sR, *oddMap, *evenMap, thresholdRow, true);
}

void FillShadedSpanZ4(SpanTarget t, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t*)
{
    if (width > 0)
        IndexedShadedSpan<Nibbles, true>(
            t, 0, width, z, zStep, sL, sR, *oddMap, *evenMap, thresholdRow, false);
}

void FillShadedCheckerSpanZ4(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow)
{
    if (width > 0)
        IndexedShadedSpan<Nibbles, true>(
            t, row & 1, width, z, zStep, sL, sR, *oddMap, *evenMap, thresholdRow, true);
}

int BuildShadeRamps4(int colourIndex, ShadeRamp ramps[4])
{
    return Layout4::BuildRamps(colourIndex & 0xFF, ramps) ? 1 : 0;
}
