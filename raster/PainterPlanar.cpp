// The painter set for four-plane destinations: each row holds four plane rows of R bytes,
// plane k bit k of every index, 32 pixels to a word, the leftmost in bit 7 of the first byte.
#include "raster/PainterPacked.h"

using LayoutPlanar = painter::Packed<painter::Planes>;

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
KELBOR_PACKED_LINES(
    LayoutPlanar, DrawLinePlanar, DrawLineZPlanar, DrawClippedLinePlanar, DrawClippedLineZPlanar)
KELBOR_PACKED_SPANS(LayoutPlanar, painter::Planes, CheckerSpanPlanar, SolidSpanZPlanar,
    CheckerSpanZPlanar, ShadedSpanPlanar, ShadedCheckerSpanPlanar, ShadedSpanZPlanar,
    ShadedCheckerSpanZPlanar, SpanTargetPlanar, BuildShadeRampsPlanar)

void PlaneWordsOf(const uint32_t words[2], uint32_t planeWords[8])
{
    planeWords[0] = words[0];
    planeWords[1] = words[1];
    painter::Planes::ExpandWords(planeWords);
}
