// The plain fill of every layout against a reference that puts the same rows pixel by pixel, on
// every path the processor has: clipped outlines at fractional positions, rows long enough for
// every vector loop and short ones within a word, odd widths, a port origin and padded rows, the
// pattern and the checkerboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster/PainterDirect.h"
#include "raster/PainterPacked.h"
#include "raster/SpanFill.h"
#include "tests/raster/PainterFixture.h"

namespace {

// Port pixel (xp, yp) of the reference surface takes the colour words' pixel there; parity is
// the polygon row's.
using FillRefPut = void (*)(paintertest::Surface& s, int xp, int yp, int parity,
    const uint32_t* words);
using FillRefWords = void (*)(const RGB16* fill, int flags, int checker, uint32_t* words);

template <class F>
void FillRefPutPacked(paintertest::Surface& s, int xp, int yp, int parity, const uint32_t* words)
{
    constexpr int kLast = (1 << F::kShift) - 1;
    for (int k = 0; k < F::kPlanes; ++k) {
        uint8_t* word = s.Row(yp) + k * s.RowBytes() + (xp >> F::kShift) * 4;
        const uint32_t mask = F::kPixel[xp & kLast];
        painter::Store32(
            word, (painter::Load32(word) & ~mask) | (words[2 * k + parity] & mask));
    }
}

template <int Bits>
void FillRefPutDirect(paintertest::Surface& s, int xp, int yp, int parity, const uint32_t* words)
{
    uint32_t value = words[parity];
    if (Bits == 16)
        value = (xp & 1) ? value >> 16 : value & 0xFFFF;
    std::memcpy(s.Row(yp) + xp * (Bits / 8), &value, Bits / 8);
}

struct FillRefLayout {
    const char* name;
    int bits, planes, width; // width: rows of about 650 bytes (263 per plane for four planes)
    PlainPainter fill;
    FillRefWords words;
    FillRefPut put;
};

const FillRefLayout kFillRefLayouts[] = {
    {"8-bit", 8, 1, 701, FillPolygon8, painter::Packed<painter::Bytes>::FillWords,
        FillRefPutPacked<painter::Bytes>},
    {"4-bit", 4, 1, 1301, FillPolygon4, painter::Packed<painter::Nibbles>::FillWords,
        FillRefPutPacked<painter::Nibbles>},
    {"four planes", 4, 4, 2101, FillPolygonPlanar, painter::Packed<painter::Planes>::FillWords,
        FillRefPutPacked<painter::Planes>},
    {"16-bit", 16, 1, 351, FillPolygon16, painter::Direct<16>::FillWords, FillRefPutDirect<16>},
    {"24-bit", 24, 1, 233, FillPolygon24, painter::Direct<24>::FillWords, FillRefPutDirect<24>},
    {"32-bit", 32, 1, 181, FillPolygon32, painter::Direct<32>::FillWords, FillRefPutDirect<32>},
};

constexpr int kFillRefRows = 13;

Fixed FillRefFixed(double v) { return Fixed(v * 65536.0); }

// An outline as a clip leaves it, for a surface w pixels wide, and the integer polygon it came
// from; the polygon's ends stay 4 pixels inside the
// right edge, room for a port origin.
struct FillRefShape {
    const char* name;
    std::vector<PainterVertex> polygon;
    std::vector<ClipVertex> clipped;
};

std::vector<FillRefShape> FillRefShapes(int w)
{
    const double h = kFillRefRows;
    const auto v = [](double x, double y) {
        return ClipVertex{FillRefFixed(x), FillRefFixed(y), 0};
    };
    const int16_t wi = int16_t(w), hi = int16_t(h);
    return {
        // Rows across nearly the whole surface, the right end moving a few pixels a row; the left
        // side lies on the clip's side x = 2.
        {"wide",
            {{-9, 0, 0}, {int16_t(wi - 1), 2, 0}, {int16_t(wi - 5), hi, 0}, {-9, hi, 0}},
            {v(2, 0.5), v(w - 4.3, 2.25), v(w - 7.6, h - 3.1), v(w / 2 + 0.7, h - 0.4),
                v(2, h - 1.5)}},
        // Rows from none to about 80 pixels starting at every position within a word.
        {"diamond",
            {{int16_t(wi / 2), 0, 0}, {int16_t(wi / 2 + 41), int16_t(hi / 2), 0},
                {int16_t(wi / 2), hi, 0}, {int16_t(wi / 2 - 38), int16_t(hi / 2), 0}},
            {v(w / 2, 0.6), v(w / 2 + 40.4, h / 2), v(w / 2 + 0.5, h - 0.3),
                v(w / 2 - 37.7, h / 2 + 0.25)}},
        // A sliver of rows a few pixels wide: runs within one word.
        {"sliver",
            {{int16_t(wi / 3), 0, 0}, {int16_t(wi / 3 + 3), hi, 0}, {int16_t(wi / 3 - 2), hi, 0}},
            {v(w / 3 + 0.3, 0.2), v(w / 3 + 2.9, h - 0.7), v(w / 3 - 1.6, h - 3.2)}},
    };
}

TEST(PainterFillReference, EveryLayoutAndPathFillsTheReferencePixels)
{
    const RGB16 fillColour{0xB7B7, 0x5A5A, 0x2323};
    const int flagCases[] = {kPaintFill, kPaintFill | kPaintPattern};
    for (const FillRefLayout& layout : kFillRefLayouts) {
        const std::vector<FillRefShape> shapes = FillRefShapes(layout.width);
        for (int path : {int(SpanPathPortable), int(SpanPathAvx2), int(SpanPathAvx512)}) {
            if (SetSpanFillPath(path) != path)
                continue; // this processor lacks the path
            for (const FillRefShape& shape : shapes)
                for (int flags : flagCases)
                    for (int checker : {0, 1})
                        for (int origin : {0, 3}) {
                            SCOPED_TRACE(std::string(layout.name) + " path " + std::to_string(path)
                                + " " + shape.name + " flags " + std::to_string(flags)
                                + " checker " + std::to_string(checker) + " origin "
                                + std::to_string(origin));
                            // Rows padded by a word with the origin, so that rows start at
                            // another alignment each.
                            const int pad = origin != 0 ? 4 : 0;
                            const int height = kFillRefRows + (origin != 0 ? 1 : 0);
                            paintertest::Surface want(
                                layout.bits, layout.width, height, layout.planes, pad);
                            paintertest::Surface got(
                                layout.bits, layout.width, height, layout.planes, pad);
                            paintertest::SyntheticEnvironment env(layout.bits);
                            CurrentPortCache.colorEnvironment = &env;
                            CurrentPortCache.xOrigin = origin;
                            CurrentPortCache.yOrigin = origin != 0 ? 1 : 0;
                            paintertest::ScriptedClip clip;
                            clip.script = shape.clipped;
                            const int n = int(shape.polygon.size());
                            ASSERT_EQ(1,
                                layout.fill(nullptr, shape.polygon.data(), n, &fillColour,
                                    &fillColour, &clip, flags, checker));
                            uint32_t words[8];
                            layout.words(&fillColour, flags, checker, words);
                            int painted = 0;
                            painter::Walk<0>(
                                shape.clipped.data(), int(shape.clipped.size()),
                                [](int, int) { return Fixed(0); },
                                [&](int y, const painter::Chain& l, const painter::Chain& r) {
                                    for (int x = l.x >> 16; x < (r.x >> 16); ++x) {
                                        const int xp = x + origin,
                                                  yp = y + CurrentPortCache.yOrigin;
                                        if (checker && ((xp ^ y) & 1) != 0)
                                            continue;
                                        layout.put(want, xp, yp, y & 1, words);
                                        ++painted;
                                    }
                                });
                            EXPECT_GT(painted, checker ? 5 : 10);
                            EXPECT_TRUE(got.SentinelsIntact());
                            int wrong = 0;
                            for (int y = 0; y < height; ++y)
                                for (int x = 0; x < layout.width; ++x)
                                    if (got.Get(x, y) != want.Get(x, y) && ++wrong <= 3)
                                        ADD_FAILURE() << "pixel " << x << "," << y << " is "
                                                      << got.Get(x, y) << ", not "
                                                      << want.Get(x, y);
                            ASSERT_EQ(0, wrong);
                            CurrentPortCache = PortCache{};
                        }
        }
    }
    SetSpanFillPath(SpanFillStartPath());
}

} // namespace
