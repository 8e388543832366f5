// The painter set for 8-bit destinations: palette indices, four pixels to a 32-bit word.
#include "raster/PainterPacked.h"

using Layout8 = painter::Packed<painter::Bytes>;

KELBOR_PACKED_PAINTERS(8, Layout8)

void PlotLine8(Port*, Fixed x0, Fixed y0, Fixed x1, Fixed y1, const RGB16* colour)
{
    painter::DrawLineWord<Layout8, false>({x0, y0, 0}, {x1, y1, 0}, Layout8::MakePen(colour));
}

void PlotLineZ8(
    Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1, const RGB16* colour)
{
    painter::DrawLineWord<Layout8, true>({x0, y0, z0}, {x1, y1, z1}, Layout8::MakePen(colour));
}

void DrawSegmentInClip8(
    Port*, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const RGB16* colour, PainterClip* clip)
{
    painter::DrawClippedLineWord<Layout8, false>(
        x0, y0, 0, x1, y1, 0, Layout8::MakePen(colour), clip);
}

void DrawSegmentInClipZ8(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, const RGB16* colour, PainterClip* clip)
{
    painter::DrawClippedLineWord<Layout8, true>(
        x0, y0, z0, x1, y1, z1, Layout8::MakePen(colour), clip);
}

void FillSpan8(SpanTarget t, int rowParity, int width, const uint32_t words[2])
{
    if (width > 0)
        Layout8::Span(t, rowParity, width, words, false);
}

void FillCheckerSpan8(SpanTarget t, int rowParity, int width, const uint32_t words[2])
{
    if (width > 0)
        Layout8::Span(t, rowParity, width, words, true);
}

void FillSpanZ8(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t words[2])
{
    if (width > 0)
        Layout8::SpanZ(t, rowParity, width, z, zStep, words, false);
}

void FillCheckerSpanZ8(
    SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t words[2])
{
    if (width > 0)
        Layout8::SpanZ(t, rowParity, width, z, zStep, words, true);
}

SpanTarget SpanTarget8(int xs, int y) { return Layout8::Target(xs, y); }

// The step row is not needed here: carrying the sum by threshold differences gives the same
// pixels as reading each threshold.
void FillShadedSpan8(SpanTarget t, int width, Fixed sL, Fixed sR, const ShadeRamp* oddMap,
    const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t*)
{
    if (width > 0)
        painter::IndexedShadedSpan<painter::Bytes, false>(
            t, 0, width, 0, 0, sL, sR, *oddMap, *evenMap, thresholdRow, false);
}

void FillShadedCheckerSpan8(SpanTarget t, int row, int width, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow)
{
    if (width > 0)
        painter::IndexedShadedSpan<painter::Bytes, false>(
            t, row & 1, width, 0, 0, sL, sR, *oddMap, *evenMap, thresholdRow, true);
}

void FillShadedSpanZ8(SpanTarget t, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t*)
{
    if (width > 0)
        painter::IndexedShadedSpan<painter::Bytes, true>(
            t, 0, width, z, zStep, sL, sR, *oddMap, *evenMap, thresholdRow, false);
}

void FillShadedCheckerSpanZ8(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow)
{
    if (width > 0)
        painter::IndexedShadedSpan<painter::Bytes, true>(
            t, row & 1, width, z, zStep, sL, sR, *oddMap, *evenMap, thresholdRow, true);
}

int BuildShadeRamps8(int colourIndex, ShadeRamp ramps[4])
{
    return Layout8::BuildRamps(colourIndex & 0xFF, ramps) ? 1 : 0;
}
