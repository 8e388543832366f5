// The painter set for 8-bit destinations: palette indices, four pixels to a 32-bit word.
#include "raster/PainterPacked.h"

using Layout8 = painter::Packed<painter::Bytes>;

KELBOR_PACKED_PAINTERS(8, Layout8)

void PlotLine8(Port*, Fixed x0, Fixed y0, Fixed x1, Fixed y1, const RGB16* colour)
{
    // PlotLineWord ignores z when Z is false, so the zeros only fill the vertices; the two-colour
    // toggle starts afresh with each line.
    painter::DrawLineWord<Layout8, false>({x0, y0, 0}, {x1, y1, 0}, Layout8::MakePen(colour));
}

// z is compared as unsigned: a pixel is drawn, and its depth stored, when z is at least the test
// row's value, so equal depths overwrite.
void PlotLineZ8(
    Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1, const RGB16* colour)
{
    painter::DrawLineWord<Layout8, true>({x0, y0, z0}, {x1, y1, z1}, Layout8::MakePen(colour));
}

// Takes whole-pixel end points, unlike PlotLine8; clipping comes first, and each piece handed on
// is drawn with its toggle back at 0.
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

KELBOR_PACKED_SPANS(Layout8, painter::Bytes, FillCheckerSpan8, FillSpanZ8, FillCheckerSpanZ8,
    FillShadedSpan8, FillShadedCheckerSpan8, FillShadedSpanZ8, FillShadedCheckerSpanZ8, SpanTarget8,
    BuildShadeRamps8)
