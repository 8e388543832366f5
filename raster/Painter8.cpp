// The painter set for 8-bit destinations: palette indices, four pixels to a 32-bit word.
#include "raster/DitherTables.h"
#include "raster/PainterBodies.h"
#include "raster/PainterShade.h"
#include "raster/Painters.h"

namespace painter {
namespace {

const uint32_t kStartKeep8[4] = {0x00000000, 0x000000FF, 0x0000FFFF, 0x00FFFFFF};
const uint32_t kEndKeep8[4] = {0x00000000, 0xFFFFFF00, 0xFFFF0000, 0xFF000000};
const uint32_t kPixelMask8[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
const uint32_t kCheckerKeep8[2] = {0xFF00FF00, 0x00FF00FF};

struct Layout8 {
    static constexpr int kRamps = 4; // shade table slots 12, 13, 14, 15

    static SpanTarget Target(int xs, int y)
    {
        SpanTarget t{};
        const int xp = xs + CurrentPortCache.xOrigin;
        t.rowIndex = y + CurrentPortCache.yOrigin;
        t.rowStart = RowStart(t.rowIndex);
        t.rowBytes = CurrentPortCache.rowBytes;
        t.pointer = t.rowStart + (xp >> 2) * 4;
        t.index = xp & 3;
        return t;
    }

    static void Span(
        const SpanTarget& t, int rowParity, int w, const uint32_t* words, uint32_t extraKeep)
    {
        const uint32_t cw = words[rowParity & 1];
        const int j = t.index, end = j + w, tail = end & 3;
        int whole = end >> 2;
        uint8_t* p = t.pointer;
        if (whole == 0) {
            MaskedStore(p, cw, kStartKeep8[j] | kEndKeep8[tail] | extraKeep);
            return;
        }
        if (j != 0) {
            MaskedStore(p, cw, kStartKeep8[j] | extraKeep);
            p += 4;
            --whole;
        }
        if (extraKeep == 0) {
            for (int i = 0; i < whole; ++i, p += 4)
                Store32(p, cw);
        } else {
            for (int i = 0; i < whole; ++i, p += 4)
                MaskedStore(p, cw, extraKeep);
        }
        if (tail)
            MaskedStore(p, cw, kEndKeep8[tail] | extraKeep);
    }

    static void PlainRow(const SpanTarget& t, int row, int w, const uint32_t* words, bool checker)
    {
        Span(t, row & 1, w, words, checker ? kCheckerKeep8[row & 1] : 0);
    }

    static void PutByte(uint8_t* address, uint32_t byte)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(address);
        uint8_t* word = address - (a & 3);
        MaskedStore(word, byte * 0x01010101u, ~kPixelMask8[a & 3]);
    }

    static void Plot(int col, int row, uint32_t word)
    {
        uint8_t* rowStart = RowStart(row + CurrentPortCache.yOrigin);
        PutByte(rowStart + col + CurrentPortCache.xOrigin, word & 0xFF);
    }

    static void FillWords(const RGB16* fill, int flags, int checker, uint32_t* words)
    {
        const uint32_t w = (flags & kPaintPattern) && checker == 0 ? CurrentPortPatternWord(fill)
                                                                   : CurrentPortFillWord(fill);
        words[0] = (w & 0xFFFF0000u) | (w >> 16);
        words[1] = (w & 0x0000FFFFu) | (w << 16);
    }
    // The pixel a patterned fill puts at even rows and even columns.
    static uint32_t LineWord(const RGB16* colour)
    {
        return ((CurrentPortPatternWord(colour) >> 16) & 0xFF) * 0x01010101u;
    }

    static bool BuildRamps(int index, ShadeRamp* ramps)
    {
        if (ShadeDeviceRows == nullptr)
            return false;
        for (int r = 0; r < kRamps; ++r) {
            uint32_t* ramp = ramps[r].pixel;
            for (int level = 0; level < kShadeLevels; ++level) {
                const void* table = ShadeDeviceRows[level][12 + r];
                if (table == nullptr)
                    return false;
                ramp[level + 1] = static_cast<const uint8_t*>(table)[index];
            }
            ramp[0] = ramp[1];
            ramp[33] = ramp[32];
        }
        return true;
    }

    // Every pixel, or (checker) every other one; the threshold comes from the pixel's byte
    // address, one threshold per pair of addresses, and odd addresses take the odd map.
    static void ShadedSpan(const SpanTarget& t, int rowParity, int w, Fixed sL, Fixed sR,
        const ShadeRamp& oddMap, const ShadeRamp& evenMap, const uint16_t* thresholds, bool checker)
    {
        const Fixed step = SpanStep(sL, sR, w);
        Fixed s = sL;
        uint8_t* a = t.pointer + t.index;
        int stride = 1;
        if (checker) {
            if ((reinterpret_cast<uintptr_t>(a) & 1) != static_cast<uintptr_t>(rowParity & 1)) {
                ++a, --w;
                s += step;
            }
            stride = 2;
        }
        const Fixed sStep = step * stride;
        for (; w > 0; w -= stride, a += stride, s += sStep) {
            const uintptr_t address = reinterpret_cast<uintptr_t>(a);
            const Fixed v = s + static_cast<Fixed>(thresholds[address & 15]);
            PutByte(a, ((address & 1) ? oddMap : evenMap).At(v));
        }
    }

    // Slots 12 (odd addresses) and 13 (even) on odd rows and for the checkerboard, 14 and 15
    // on even rows.
    static void ShadedRow(const SpanTarget& t, int row, int w, Fixed sL, Fixed sR,
        const ShadeRamp* ramps, bool checker)
    {
        const bool oddSlots = checker || (row & 1);
        ShadedSpan(t, row & 1, w, sL, sR, ramps[oddSlots ? 0 : 2], ramps[oddSlots ? 1 : 3],
            DitherThresholdRows[(row >> 1) & 7], checker);
    }

    // No depth-buffered twins in this module.
    static void PlainRowZ(const SpanTarget&, int, int, Fixed, Fixed, const uint32_t*, bool) {}
    static void ShadedRowZ(
        const SpanTarget&, int, int, Fixed, Fixed, Fixed, Fixed, const ShadeRamp*, bool)
    {}
};

} // namespace
} // namespace painter

using painter::Layout8;

int FillPolygon8(Port*, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker)
{
    return painter::PaintPlain<Layout8, false>(v, n, fill, frame, clip, flags, checker);
}

int FillShadedPolygon8(Port*, const PainterVertex* v, int n, Fixed* levels, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker)
{
    return painter::PaintShaded<Layout8, false>(
        v, n, levels, colourIndex, frame, clip, flags, checker);
}

void PlotLine8(Port*, Fixed x0, Fixed y0, Fixed x1, Fixed y1, const RGB16* colour)
{
    painter::DrawLineWord<Layout8, false>({x0, y0, 0}, {x1, y1, 0}, Layout8::LineWord(colour));
}

void DrawSegmentInClip8(
    Port*, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const RGB16* colour, PainterClip* clip)
{
    painter::DrawClippedLineWord<Layout8, false>(
        x0, y0, 0, x1, y1, 0, Layout8::LineWord(colour), clip);
}

void FillSpan8(SpanTarget t, int rowParity, int width, const uint32_t words[2])
{
    if (width > 0)
        Layout8::Span(t, rowParity, width, words, 0);
}

void FillCheckerSpan8(SpanTarget t, int rowParity, int width, const uint32_t words[2])
{
    if (width > 0)
        Layout8::Span(t, rowParity, width, words, painter::kCheckerKeep8[rowParity & 1]);
}

SpanTarget SpanTarget8(int xs, int y) { return Layout8::Target(xs, y); }

// The step row is not needed here: carrying the sum by threshold differences gives the same
// pixels as reading each threshold.
void FillShadedSpan8(SpanTarget t, int width, Fixed sL, Fixed sR, const ShadeRamp* oddMap,
    const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t*)
{
    if (width > 0)
        Layout8::ShadedSpan(t, 0, width, sL, sR, *oddMap, *evenMap, thresholdRow, false);
}

void FillShadedCheckerSpan8(SpanTarget t, int row, int width, Fixed sL, Fixed sR,
    const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow)
{
    if (width > 0)
        Layout8::ShadedSpan(t, row & 1, width, sL, sR, *oddMap, *evenMap, thresholdRow, true);
}

int BuildShadeRamps8(int colourIndex, ShadeRamp ramps[4])
{
    return Layout8::BuildRamps(colourIndex & 0xFF, ramps) ? 1 : 0;
}
