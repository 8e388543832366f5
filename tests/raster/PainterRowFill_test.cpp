// The plain fill's rows of the packed layouts against a pixel-by-pixel reference, on every path:
// each start and end within a word, short and long runs, both row parities, the checkerboard,
// port origins, padded and unaligned rows; and whole polygons with fractional clipped edges
// drawn alike on every path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/PainterPacked.h"
#include "raster/SpanFill.h"
#include "tests/raster/PainterFixture.h"

namespace {

// Rows of planes x planeBytes bytes each, starting offset bytes past a 64-byte boundary, in a
// pattern so that a wrong or missing store shows. Window() is the rows with 64 bytes on each
// side, which two instances compare whatever their allocations' alignment.
struct RowFillRows {
    std::vector<uint8_t> storage;
    std::vector<uint8_t*> rows;
    int planeBytes;
    uint8_t* base;
    size_t bytes;
    RowFillRows(int count, int planes, int planeBytesIn, int offset) : planeBytes(planeBytesIn)
    {
        const size_t stride = size_t(planes) * planeBytes;
        bytes = stride * count;
        storage.resize(bytes + 320);
        const uintptr_t line
            = (reinterpret_cast<uintptr_t>(storage.data()) + 64 + 63) & ~uintptr_t(63);
        base = reinterpret_cast<uint8_t*>(line) + offset;
        for (uint8_t* p = base - 64; p < base + bytes + 64; ++p)
            *p = uint8_t((p - base) * 29 + 7);
        for (int y = 0; y < count; ++y)
            rows.push_back(base + stride * y);
    }
    std::vector<uint8_t> Window() const { return {base - 64, base + bytes + 64}; }
};

// The reference: pixel by pixel, the pixel's bits of its word from the colour word, except
// those the checkerboard keeps.
template <class F>
void RowFillReference(RowFillRows& r, int xp, int yp, int w, int parity, const uint32_t* words,
    bool checker)
{
    constexpr int kLast = (1 << F::kShift) - 1;
    const uint32_t keep = checker ? F::kCheckerKeep[parity] : 0;
    for (int c = xp; c < xp + w; ++c)
        for (int k = 0; k < F::kPlanes; ++k) {
            uint8_t* word = r.rows[yp] + k * r.planeBytes + (c >> F::kShift) * 4;
            const uint32_t mask = F::kPixel[c & kLast] & ~keep;
            painter::Store32(
                word, (painter::Load32(word) & ~mask) | (words[2 * k + parity] & mask));
        }
}

template <class F>
void CheckRowFillerAgainstReference(const char* name)
{
    // Eight plane words (two for the one-plane layouts are read), every one different.
    const uint32_t words[8] = {0x8C4A2E61u, 0x13F5B7D9u, 0x0FF00FF0u, 0xA55AA55Au, 0x12345678u,
        0xFEDCBA98u, 0xFFFF0000u, 0x00FFFF00u};
    constexpr int kPixelsPerWord = 1 << F::kShift;
    const int widths[] = {1, 2, 3, kPixelsPerWord - 1, kPixelsPerWord, kPixelsPerWord + 1,
        3 * kPixelsPerWord + 5, 17 * kPixelsPerWord - 3, 40 * kPixelsPerWord + 7};
    for (int path : {int(SpanPathPortable), int(SpanPathAvx2), int(SpanPathAvx512)}) {
        const int inUse = SetSpanFillPath(path);
        for (int offset : {0, 4, 20, 60})
            for (int padWords : {0, 3})
                for (bool checker : {false, true})
                    for (int xOrigin : {0, 5})
                        for (int start = 0; start < 2 * kPixelsPerWord + 1; ++start)
                            for (int w : widths) {
                                SCOPED_TRACE(std::string(name) + " path "
                                    + std::to_string(inUse) + " offset " + std::to_string(offset)
                                    + " pad " + std::to_string(padWords) + " checker "
                                    + std::to_string(checker) + " origin "
                                    + std::to_string(xOrigin) + " start "
                                    + std::to_string(start) + " width " + std::to_string(w));
                                const int planeBytes
                                    = ((xOrigin + start + w + kPixelsPerWord - 1) / kPixelsPerWord
                                          + padWords)
                                    * 4;
                                RowFillRows got(3, F::kPlanes, planeBytes, offset);
                                RowFillRows want(3, F::kPlanes, planeBytes, offset);
                                CurrentPortCache = PortCache{};
                                CurrentPortCache.rowTable = got.rows.data();
                                CurrentPortCache.rowBytes = uint16_t(planeBytes);
                                CurrentPortCache.xOrigin = xOrigin;
                                CurrentPortCache.yOrigin = 1;
                                // A rectangle over polygon rows 0 and 1, which land on
                                // rows 1 and 2: both parities.
                                const Fixed left = start << 16, right = (start + w) << 16;
                                const ClipVertex box[4] = {
                                    {left, 0, 0}, {right, 0, 0}, {right, 2 << 16, 0}, {left, 2 << 16, 0}};
                                ASSERT_EQ(1, painter::WalkPackedSolid<F>(box, 4, words, checker));
                                for (int y = 0; y < 2; ++y)
                                    RowFillReference<F>(
                                        want, start + xOrigin, y + 1, w, y & 1, words, checker);
                                ASSERT_EQ(want.Window(), got.Window());
                            }
    }
    SetSpanFillPath(SpanFillStartPath());
    CurrentPortCache = PortCache{};
}

TEST(PainterRowFill, EightBitRowsMatchThePixelReference)
{
    CheckRowFillerAgainstReference<painter::Bytes>("8-bit");
}

TEST(PainterRowFill, FourBitRowsMatchThePixelReference)
{
    CheckRowFillerAgainstReference<painter::Nibbles>("4-bit");
}

TEST(PainterRowFill, FourPlaneRowsMatchThePixelReference)
{
    CheckRowFillerAgainstReference<painter::Planes>("four planes");
}

struct RowFillPolygonCase {
    const char* name;
    int bits, planes;
    PlainPainter fill;
};

const RowFillPolygonCase kRowFillPolygons[] = {
    {"8-bit", 8, 1, FillPolygon8},
    {"4-bit", 4, 1, FillPolygon4},
    {"four planes", 4, 4, FillPolygonPlanar},
};

// Every pixel of a surface, for comparing whole pictures.
std::vector<uint32_t> RowFillPixels(const paintertest::Surface& s)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            pixels.push_back(s.Get(x, y));
    return pixels;
}

TEST(PainterRowFill, PolygonsDrawTheSamePixelsOnEveryPath)
{
    // Slanted sides at fractional positions, as a clip leaves them, the checkerboard, a pattern
    // and a frame: the rows start and end at every position within their words.
    const PainterVertex shape[5] = {{3, 2, 0}, {181, 9, 0}, {203, 77, 0}, {96, 121, 0}, {1, 60, 0}};
    const auto fx = [](double v) { return Fixed(v * 65536.0); };
    const std::vector<ClipVertex> clipped = {{fx(3.5), fx(1.75), 0}, {fx(181.35), fx(9.25), 0},
        {fx(203.12), fx(77.5), 0}, {fx(96), fx(121.06), 0}, {fx(1.3), fx(60), 0}};
    const RGB16 fillColour{0xB7B7, 0x5A5A, 0x2323};
    const RGB16 frameColour{0x1111, 0xEEEE, 0x4444};
    const int flagCases[] = {kPaintFill, kPaintFill | kPaintStroke, kPaintFill | kPaintPattern};
    for (const RowFillPolygonCase& c : kRowFillPolygons)
        for (int flags : flagCases)
            for (int checker : {0, 1}) {
                SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags) + " checker "
                    + std::to_string(checker));
                std::vector<uint32_t> first;
                for (int path : {int(SpanPathPortable), int(SpanPathAvx2), int(SpanPathAvx512)}) {
                    SetSpanFillPath(path);
                    paintertest::Surface surface(c.bits, 211, 127, c.planes, 4);
                    paintertest::SyntheticEnvironment env(c.bits);
                    CurrentPortCache.colorEnvironment = &env;
                    paintertest::ScriptedClip clip;
                    clip.script = clipped;
                    EXPECT_EQ(1,
                        c.fill(nullptr, shape, 5, &fillColour, &frameColour, &clip, flags, checker));
                    EXPECT_TRUE(surface.SentinelsIntact());
                    const std::vector<uint32_t> pixels = RowFillPixels(surface);
                    // Something was drawn, and nothing outside the clipped outline.
                    EXPECT_NE(surface.BackgroundPixel(), pixels[size_t(60) * 211 + 100]);
                    EXPECT_EQ(surface.BackgroundPixel(), pixels[size_t(126) * 211 + 0]);
                    EXPECT_EQ(surface.BackgroundPixel(), pixels[size_t(1) * 211 + 2]);
                    if (first.empty())
                        first = pixels;
                    else
                        EXPECT_EQ(first, pixels);
                    CurrentPortCache = PortCache{};
                }
            }
    SetSpanFillPath(SpanFillStartPath());
}

} // namespace
