// The painter set for 4-bit packed destinations: eight palette indices to a 32-bit word, the
// even column in the high nibble; colours drawn as 2 x 2 pattern cells c3 c2 over c1 c0.
#include "raster/PainterPacked.h"

using Layout4 = painter::Packed<painter::Nibbles>;

KELBOR_PACKED_PAINTERS(4, Layout4)
KELBOR_PACKED_LINES(Layout4, DrawLine4, PlotLineZ4, DrawClippedLine4, DrawSegmentInClipZ4)
KELBOR_PACKED_SPANS(Layout4, painter::Nibbles, CheckerSpan4, FillSpanZ4, FillCheckerSpanZ4,
    ShadedSpan4, ShadedCheckerSpan4, FillShadedSpanZ4, FillShadedCheckerSpanZ4, SpanTarget4,
    BuildShadeRamps4)
