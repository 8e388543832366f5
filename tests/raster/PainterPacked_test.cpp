// The 4-bit packed and four-plane layouts in detail, the packed depth spans and the
// depth-only fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/DitherTables.h"
#include "raster/PainterDepth.h"
#include "raster/PainterEdge.h"
#include "raster/PainterPacked.h"
#include "raster/Painters.h"
#include "tests/raster/PainterFixture.h"

using namespace paintertest;

namespace {

// The cast drops what is left of the fraction instead of rounding, so Fx(13.3) is 871628 from
// 871628.8, while halves and quarters such as Fx(1.25) = 0x14000 are exact.
constexpr Fixed Fx(double v) { return static_cast<Fixed>(v * 65536.0); }

// Input vertices for a clip double that answers its own script.
const PainterVertex kPackedDummy[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};

// A full depth buffer of w x h cells made current for the test's life; the old state comes
// back afterwards.
class FullDepthBuffer {
public:
    // Members are initialised in declaration order, so saved_ copies the global state before the
    // body below overwrites it. test and write choose whether fills compare against these cells
    // and whether they store into them.
    FullDepthBuffer(int w, int h, uint32_t value, bool test = true, bool write = true)
        : cells_(static_cast<size_t>(w) * h, value), saved_(DepthBuffer), width_(w)
    {
        // The row pointers point into cells_, so that vector must keep its size for as long as the
        // object lives. Cells() hands out a reference for reading and comparing, not for resizing.
        for (int y = 0; y < h; ++y)
            rows_.push_back(cells_.data() + static_cast<size_t>(y) * w);
        DepthBuffer.exists = DepthBuffer.capable = DepthBuffer.requested = 1;
        DepthBuffer.rowTable = rows_.data();
        DepthBuffer.rowCount = static_cast<uint32_t>(h);
        DepthBuffer.rowLength = static_cast<uint32_t>(w);
        DepthBuffer.testFullBuffer = test;
        DepthBuffer.writeFullBuffer = write;
    }
    // The body of a destructor runs before the members are destroyed, so the old routing is put
    // back while the cells and the row table still exist.
    ~FullDepthBuffer() { RestoreDepthRouting(saved_); }
    uint32_t& At(int x, int y) { return cells_[static_cast<size_t>(y) * width_ + x]; }
    std::vector<uint32_t>& Cells() { return cells_; }

private:
    std::vector<uint32_t> cells_;
    std::vector<uint32_t*> rows_;
    DepthBufferState saved_;
    int width_;
};

TEST(PackedMaskTest, TablesAsLaidOut)
{
    // Words are little-endian with the left pixel of a byte in its high nibble, so pixel 0 is 0xF0
    // and pixel 2 is 0xF000. A start mask covers the pixels before the index: entry 3 is pixels 0
    // to 2, 0xF0 | 0x0F | 0xF000 = 0xF0FF. An end mask covers the pixels from the index on, so
    // entry 7 is pixel 7 alone.
    EXPECT_EQ(StartMask4[0], 0u);
    EXPECT_EQ(StartMask4[1], 0xF0u);
    EXPECT_EQ(StartMask4[3], 0xF0FFu);
    EXPECT_EQ(EndMask4[1], 0xFFFFFF0Fu);
    EXPECT_EQ(EndMask4[7], 0x0F000000u);
    const uint32_t pixel4[8]
        = {0xF0, 0x0F, 0xF000, 0x0F00, 0xF00000, 0x0F0000, 0xF0000000, 0x0F000000};
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(PixelMask4[j], pixel4[j]) << j;
    // The same scheme with 32 one-bit pixels to a word, the leftmost in bit 0x80 of the first
    // byte. Start mask 9 is therefore the whole first byte plus the top bit of the second, 0x80FF.
    EXPECT_EQ(StartMaskPlanar[0], 0u);
    EXPECT_EQ(StartMaskPlanar[1], 0x80u);
    EXPECT_EQ(StartMaskPlanar[8], 0xFFu);
    EXPECT_EQ(StartMaskPlanar[9], 0x80FFu);
    EXPECT_EQ(EndMaskPlanar[1], 0xFFFFFF7Fu);
    EXPECT_EQ(EndMaskPlanar[8], 0xFFFFFF00u);
    EXPECT_EQ(EndMaskPlanar[31], 0x01000000u);
    EXPECT_EQ(PixelBitPlanar[0], 0x80u);
    EXPECT_EQ(PixelBitPlanar[7], 0x01u);
    EXPECT_EQ(PixelBitPlanar[8], 0x8000u);
    EXPECT_EQ(PixelBitPlanar[31], 0x01000000u);
    // The start-up tables are filled before any test runs.
    for (int j = 0; j < 32; ++j) {
        // For pixel 20 the three tables give byte 2, shift 3 and bit 0x08.
        EXPECT_EQ(PlanarByteIndex[j], j >> 3);
        EXPECT_EQ(PlanarShiftTable[j], 7 - (j & 7));
        EXPECT_EQ(PlanarBitTable[j], 0x80 >> (j & 7));
        // Start and end masks of one index must together cover the whole word, or a pixel would
        // belong to neither side. End mask 0 is not read here; all ones stand in for it.
        EXPECT_EQ(StartMaskPlanar[j] | (j ? EndMaskPlanar[j] : ~0u), ~0u);
    }
}

// Pixels of row 0 that differ from the background.
std::vector<int> Changed(const Surface& s, int y = 0)
{
    // A pixel drawn in the background's own colour would go unseen, so the tests that use this
    // draw in indices other than the background.
    std::vector<int> xs;
    for (int x = 0; x < s.Width(); ++x)
        if (s.Get(x, y) != s.BackgroundPixel())
            xs.push_back(x);
    return xs;
}

TEST(FourBitSpanTest, SpansTouchOnlyTheirNibbles)
{
    const uint32_t words[2] = {0x77777777, 0x77777777};
    // With eight pixels to a word, the row {3, 14} has all three parts of a long span: pixels 3 to
    // 7 of the first word, the whole second word and pixel 16 alone in the third. The checkerboard
    // row starts on odd column 1, which row 0 leaves out, so its first pixel is 2.
    struct Row {
        int x, w;
        bool checker;
        std::vector<int> want;
    } rows[] = {
        {2, 3, false, {2, 3, 4}},
        {4, 4, false, {4, 5, 6, 7}}, // ends at the word boundary
        {0, 8, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {3, 14, false, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {1, 10, true, {2, 4, 6, 8, 10}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        Surface s(4, 24, 1);
        (r.checker ? CheckerSpan4 : SolidSpan4<>)(SpanTarget4(r.x, 0), 0, r.w, words);
        EXPECT_EQ(Changed(s), r.want);
        for (int x : r.want)
            EXPECT_EQ(s.Get(x, 0), 7u);
        EXPECT_TRUE(s.SentinelsIntact());
    }
}

TEST(PlanarSpanTest, SpansWriteEveryPlaneAndNothingBeyond)
{
    // Two colour words, one for even and one for odd rows, become two words for each of the four
    // planes, hence room for eight.
    uint32_t words[2] = {0x55555555, 0x55555555}, planes[8];
    PlaneWordsOf(words, planes);
    {
        // Index 31: the least significant bit of the word's last byte in every plane.
        Surface s(4, 64, 1, 4);
        SolidSpanPlanar(SpanTargetPlanar(31, 0), 0, 1, planes);
        EXPECT_EQ(Changed(s), std::vector<int>{31});
        EXPECT_EQ(s.Get(31, 0), 5u); // planes 0 and 2 set, 1 and 3 clear
        const uint8_t background = 0x00; // index 0xA: planes 0 and 2 clear
        for (int k = 0; k < 4; ++k) {
            // The planes of a row lie one after another, RowBytes() apart, and pixel 31 is bit 0
            // of byte 3 in each. The other seven bits must keep the background, which is all ones
            // in planes 1 and 3 and all zeros in planes 0 and 2.
            const uint8_t b = s.Row(0)[k * s.RowBytes() + 3];
            EXPECT_EQ(b & 0xFE, (k & 1) ? 0xFE : background) << k;
            EXPECT_EQ(b & 1, (k & 1) ? 0 : 1) << k;
        }
        EXPECT_TRUE(s.SentinelsIntact());
    }
    {
        Surface s(4, 64, 1, 4);
        SolidSpanPlanar(SpanTargetPlanar(0, 0), 0, 32, planes);
        std::vector<int> want;
        for (int x = 0; x < 32; ++x)
            want.push_back(x);
        EXPECT_EQ(Changed(s), want);
    }
    {
        Surface s(4, 70, 2, 4);
        // Columns 3 to 62 of odd row 1. The checkerboard draws where column and row have the same
        // parity, so the odd columns change, and the span crosses from the first plane word into
        // the second.
        CheckerSpanPlanar(SpanTargetPlanar(3, 1), 1, 60, planes);
        std::vector<int> want;
        for (int x = 3; x < 63; x += 2)
            want.push_back(x);
        EXPECT_EQ(Changed(s, 1), want);
        EXPECT_TRUE(Changed(s, 0).empty());
        EXPECT_TRUE(s.SentinelsIntact());
    }
}

TEST(PlanarShadedSpanTest, PixelsSixToTenChangeOnlyBytesZeroAndOne)
{
    InitDitherTables();
    SyntheticShadeTables shades;
    Surface s(4, 64, 1, 4);
    ShadeRamp ramps[4];
    ASSERT_EQ(BuildShadeRampsPlanar(3, ramps), 1);
    std::vector<uint8_t> before(s.Row(0), s.Row(0) + 4 * s.RowBytes());
    ShadedSpanPlanar(SpanTargetPlanar(6, 0), 5, Fx(4), Fx(4), &ramps[2], &ramps[3],
        DitherThresholdRows[0], DitherStepRows[0]);
    // Pixels 6 and 7 are the last two bits of byte 0, and pixels 8 to 10 the first three of byte
    // 1. A store of a whole word that failed to merge the old bits would show in bytes 2 and 3.
    for (int k = 0; k < 4; ++k)
        for (int i = 2; i < s.RowBytes(); ++i)
            EXPECT_EQ(s.Row(0)[k * s.RowBytes() + i], before[k * s.RowBytes() + i])
                << k << " " << i;
    for (int x = 0; x < 64; ++x) {
        // Level 4 has no fraction, so dithering must not lift any pixel to the next level. Only
        // the cell alternates, 3 on even columns and 2 on odd ones.
        const uint32_t want
            = x >= 6 && x < 11 ? shades.Pixel(4, 4, 3, (x & 1) ? 2 : 3) : s.BackgroundPixel();
        EXPECT_EQ(s.Get(x, 0), want) << x;
    }
}

TEST(PlanarShadedSpanTest, DepthTestedPixelTwentyIsBitThreeOfByteTwo)
{
    InitDitherTables();
    SyntheticShadeTables shades;
    Surface s(4, 32, 1, 4);
    ShadeRamp ramps[4];
    ASSERT_EQ(BuildShadeRampsPlanar(1, ramps), 1);
    std::vector<uint8_t> before(s.Row(0), s.Row(0) + 4 * s.RowBytes());
    uint32_t test[1] = {0}, write[1] = {0};
    SpanTarget t = SpanTargetPlanar(20, 0);
    // The span tests against one row and writes to another, so a passing pixel shows in write
    // while test keeps its value. Depth 9 over a cell of 0 passes, because larger depths are
    // nearer.
    t.depth = {test, write, 0, 0};
    ShadedSpanZPlanar(
        t, 1, 9, 0, Fx(6), Fx(6), &ramps[2], &ramps[3], DitherThresholdRows[0], DitherStepRows[0]);
    EXPECT_EQ(write[0], 9u);
    const uint32_t index = shades.Pixel(4, 6, 1, 3); // even pixel, even row: cell c0
    // Bit k of the colour index goes to bit 3 of byte 2 in plane k. The other seven bits of that
    // byte and the other three bytes must come through unchanged.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i) {
            const uint8_t got = s.Row(0)[k * s.RowBytes() + i];
            const uint8_t old = before[k * s.RowBytes() + i];
            if (i != 2)
                EXPECT_EQ(got, old);
            else
                EXPECT_EQ(got, (old & ~0x08) | (((index >> k) & 1) << 3)) << k;
        }
}

struct LineLayout {
    const char* name;
    int planes;
    // The arguments are the port, then x, y and depth of the first end, the same for the second
    // end, and the colour.
    void (*line)(Port*, Fixed, Fixed, int32_t, Fixed, Fixed, int32_t, const RGB16*);
    void (*lineZ)(Port*, Fixed, Fixed, int32_t, Fixed, Fixed, int32_t, const RGB16*);
    // Whether a pixel that fails the depth test still uses up its turn in the alternation of the
    // two colour cells.
    bool toggleOnHiddenPixels;
};

const LineLayout kLineLayouts[] = {
    {"4bit", 1, DrawLine4, PlotLineZ4, true},
    {"planar", 4, DrawLinePlanar, DrawLineZPlanar, false},
};

class CellLineTest : public ::testing::TestWithParam<LineLayout> {};

TEST_P(CellLineTest, LinesAlternateCellsTwoAndThreeFromTheirFirstPixel)
{
    const LineLayout& l = GetParam();
    SyntheticEnvironment env(4);
    const RGB16 c = Colour(0x21, 0xC3, 0); // c2 = 3, c3 = 0xC
    struct Row {
        double x0, y0, x1, y1;
        // The right end of a horizontal line is left out whichever way it is drawn: 0 to 4 and 4
        // to 0 both cover columns 0 to 3. The alternation follows the drawing order, so the
        // reversed line gives cell two to column 3.
        std::vector<std::pair<int, int>> pixels; // in drawing order
    } rows[] = {
        {0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {4, 0, 0, 0, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
        {1, 0, 1, 3, {{1, 0}, {1, 1}, {1, 2}}},
    };
    for (const Row& r : rows) {
        Surface s(4, 8, 4, l.planes);
        CurrentPortCache.colorEnvironment = &env;
        l.line(nullptr, Fx(r.x0), Fx(r.y0), 0, Fx(r.x1), Fx(r.y1), 0, &c);
        // The list below checks only the expected pixels, so this count is what catches an extra
        // one elsewhere.
        int drawn = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                drawn += s.Get(x, y) != s.BackgroundPixel();
        EXPECT_EQ(drawn, static_cast<int>(r.pixels.size()));
        for (size_t i = 0; i < r.pixels.size(); ++i)
            EXPECT_EQ(s.Get(r.pixels[i].first, r.pixels[i].second), i % 2 ? 0xCu : 3u) << i;
        EXPECT_TRUE(s.SentinelsIntact());
    }
}

TEST_P(CellLineTest, DepthLineSkipsHiddenPixelsAndKeepsItsColourOrder)
{
    const LineLayout& l = GetParam();
    SyntheticEnvironment env(4);
    const RGB16 c = Colour(0x21, 0xC3, 0);
    {
        // All pass: A, B, A, B, A.
        Surface s(4, 8, 1, l.planes);
        CurrentPortCache.colorEnvironment = &env;
        l.lineZ(nullptr, 0, 0, 5, Fx(5), 0, 5, &c);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(s.Get(x, 0), x % 2 ? 0xCu : 3u) << x;
    }
    Surface s(4, 8, 1, l.planes);
    CurrentPortCache.colorEnvironment = &env;
    FullDepthBuffer depth(8, 1, 0);
    depth.At(1, 0) = 100;
    // Depth 50 beats the cells holding 0 but is behind the 100 in column 1, so that pixel and its
    // cell must stay as they were.
    l.lineZ(nullptr, 0, 0, 50, Fx(4), 0, 50, &c);
    EXPECT_EQ(s.Get(0, 0), 3u);
    EXPECT_EQ(s.Get(1, 0), s.BackgroundPixel());
    EXPECT_EQ(depth.At(1, 0), 100u);
    EXPECT_EQ(depth.At(2, 0), 50u);
    // The 4-bit line moves on to its next colour past the hidden pixel; the planar line moves
    // on only when it draws.
    const uint32_t second = l.toggleOnHiddenPixels ? 3 : 0xC;
    // The 4-bit line spends its second colour on hidden column 1, so columns 2 and 3 get 3 and
    // 0xC. The planar line still has that colour to use, so they get 0xC and 3.
    EXPECT_EQ(s.Get(2, 0), second);
    EXPECT_EQ(s.Get(3, 0), second == 3 ? 0xCu : 3u);
}

// GoogleTest accepts only letters, digits and underscores in these name suffixes and needs them
// unique, which limits what the name fields may hold.
INSTANTIATE_TEST_SUITE_P(Layouts, CellLineTest, ::testing::ValuesIn(kLineLayouts),
    [](const auto& test) { return std::string(test.param.name); });

// The two 4-bit layouts agree pixel for pixel when the packed memory and rows are multiples of
// 8 bytes, and a planar picture does not depend on the plane row length.
TEST(FourBitLayoutsTest, ShadedPackedAndPlanarGiveTheSameIndices)
{
    InitDitherTables();
    SyntheticShadeTables shades;
    SyntheticEnvironment env(4);
    const PainterVertex tri[3] = {{1, 0, 0}, {31, 3, 0}, {4, 22, 0}};
    for (int checker : {0, 1}) {
        Surface packed(4, 32, 24), planar(4, 32, 24, 4), wide(4, 32, 24, 4, 8);
        // These two checks are preconditions of the comparison, not results: without this
        // alignment the packed picture need not match the planar one.
        ASSERT_EQ(reinterpret_cast<uintptr_t>(packed.Base()) % 8, 0u);
        ASSERT_EQ(packed.RowBytes() % 8, 0);
        CurrentPortCache.colorEnvironment = &env;
        ScriptedClip clip;
        Fixed levels[3] = {Fx(0), Fx(13.3), Fx(31.9)};
        // Three surfaces are alive at once, so each has to be made the current port just before it
        // is drawn on.
        packed.MakeCurrent();
        EXPECT_EQ(
            FillShadedPolygon4(nullptr, tri, 3, levels, 7, nullptr, &clip, kPaintFill, checker), 1);
        planar.MakeCurrent();
        EXPECT_EQ(FillShadedPolygonPlanar(
                      nullptr, tri, 3, levels, 7, nullptr, &clip, kPaintFill, checker),
            1);
        wide.MakeCurrent();
        FillShadedPolygonPlanar(nullptr, tri, 3, levels, 7, nullptr, &clip, kPaintFill, checker);
        int drawn = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                ASSERT_EQ(planar.Get(x, y), packed.Get(x, y)) << x << "," << y;
                ASSERT_EQ(wide.Get(x, y), packed.Get(x, y)) << x << "," << y;
                drawn += packed.Get(x, y) != packed.BackgroundPixel();
            }
        // Three blank surfaces would agree as well. The triangle covers about 325 pixels, and
        // about half of them with the checkerboard, so 100 is a bound both passes clear.
        EXPECT_GT(drawn, 100);
        EXPECT_TRUE(packed.SentinelsIntact() && planar.SentinelsIntact() && wide.SentinelsIntact());
    }
}

// The plain depth spans of the packed layouts, against a test row.
struct PackedDepth {
    const char* name;
    int bits, planes;
    SpanTarget (*target)(int, int);
    // The arguments after the target are the row, whose parity picks the colour word, the width,
    // the depth at the first pixel, the depth step per column and the colour words.
    void (*solid)(SpanTarget, int, int, Fixed, Fixed, const uint32_t*);
    void (*checker)(SpanTarget, int, int, Fixed, Fixed, const uint32_t*);
    PlainPainter plainZ;
};

const PackedDepth kPackedDepth[] = {
    {"8bit", 8, 1, SpanTarget8, FillSpanZ8, FillCheckerSpanZ8, FillPolygonZ8},
    {"4bit", 4, 1, SpanTarget4, FillSpanZ4, FillCheckerSpanZ4, FillPolygonZ4},
    {"planar", 4, 4, SpanTargetPlanar, SolidSpanZPlanar, CheckerSpanZPlanar, FillPolygonZPlanar},
};

class PackedDepthTest : public ::testing::TestWithParam<PackedDepth> {
protected:
    // Colour words whose pixels are 6 (4 bits) or 0x66 (8 bits).
    static void Words(uint32_t* words)
    {
        words[0] = words[1] = 0x66666666u;
        if (GetParam().planes == 4) {
            // The planar conversion reads two words and fills the array they came from, so it
            // works from a copy. The caller's array needs room for eight words even though the
            // other layouts set only two.
            const uint32_t pair[2] = {words[0], words[1]};
            PlaneWordsOf(pair, words);
        }
    }
    static uint32_t Pixel6() { return GetParam().bits == 8 ? 0x66 : 6; }
};

TEST_P(PackedDepthTest, SpanBehindEveryCellChangesNothing)
{
    const PackedDepth& p = GetParam();
    Surface s(p.bits, 70, 1, p.planes);
    // Depth 5 is behind every cell of 1000, and the 7s in the separate write row would reveal a
    // store made without a pass.
    std::vector<uint32_t> test(80, 1000), write(80, 7);
    uint32_t words[8];
    Words(words);
    SpanTarget t = p.target(3, 0);
    t.depth = {test.data(), write.data(), 0, 0};
    p.solid(t, 0, 60, 5, 0, words);
    EXPECT_TRUE(Changed(s).empty());
    for (uint32_t w : write)
        EXPECT_EQ(w, 7u);
    EXPECT_TRUE(s.SentinelsIntact());
}

TEST_P(PackedDepthTest, PassingPixelsOnlyAndTheWordAfterTheSpanUntouched)
{
    const PackedDepth& p = GetParam();
    const int perWord = p.planes == 4 ? 32 : 32 / p.bits;
    // A word holds 4, 8 or 32 pixels, so the span starts at column 2, 10 or 58 and ends exactly on
    // a word boundary at 7, 15 or 63. A loop that ran one word too far would change the pixels
    // after it.
    const int first = 2 * perWord - 6; // six pixels up to the end of the second word
    Surface s(p.bits, 80, 1, p.planes);
    std::vector<uint32_t> test(80, 0), write(80, 0);
    // The comparison has to be unsigned: read as signed this cell would be -1 and the pixel would
    // pass.
    test[3] = 0xFFFFFFFF; // a failing pixel among passing ones
    uint32_t words[8];
    Words(words);
    SpanTarget t = p.target(first, 0);
    t.depth = {test.data(), write.data(), 0, 0};
    p.solid(t, 0, 6, Fx(20), Fx(1), words);
    for (int x = 0; x < 80; ++x) {
        // Depth cells are counted from the first pixel of the span, not from column 0, so cell 3
        // belongs to column first + 3.
        const int cell = x - first;
        const bool pass = cell >= 0 && cell < 6 && cell != 3;
        EXPECT_EQ(s.Get(x, 0), pass ? Pixel6() : s.BackgroundPixel()) << x;
    }
    for (int cell = 0; cell < 80; ++cell)
        EXPECT_EQ(write[cell], cell < 6 && cell != 3 ? static_cast<uint32_t>(Fx(20 + cell)) : 0u);
    EXPECT_TRUE(s.SentinelsIntact());
}

TEST_P(PackedDepthTest, CheckerboardSkipsAWrongParityFirstPixelAndItsCell)
{
    const PackedDepth& p = GetParam();
    Surface s(p.bits, 40, 2, p.planes);
    std::vector<uint32_t> test(40, 0), write(40, 0);
    test[1] = 50; // the second pixel's cell: tested and failing
    uint32_t words[8];
    Words(words);
    SpanTarget t = p.target(1, 0);
    t.depth = {test.data(), write.data(), 0, 0};
    // Depth advances on every column, drawn or not: pixel 2 has 11 and fails against the 50 in
    // cell 1, pixel 4 has 13 and pixel 6 has 15. Stepping only on drawn pixels would give 11 and
    // 12 for the last two.
    p.checker(t, 0, 6, 10, 1, words); // pixels 1..6 of even row 0: 2, 4, 6 tested
    EXPECT_EQ(Changed(s), (std::vector<int>{4, 6}));
    EXPECT_EQ(write[1], 0u);
    EXPECT_EQ(write[3], 13u); // z 10 at pixel 1, one step per column
    EXPECT_EQ(write[5], 15u);
    EXPECT_EQ(write[0] | write[2] | write[4], 0u);
}

// A span longer than the mask row goes through in pieces with the same result.
TEST_P(PackedDepthTest, SpansLongerThanTheMaskRow)
{
    const PackedDepth& p = GetParam();
    // 64 mask words cover 256 pixels at 8 bits, 512 at 4 bits and 2048 in planes.
    const int width = 2100; // beyond 64 mask words of every layout
    std::vector<uint32_t> small(64, 0);
    DepthBufferState before = DepthBuffer;
    SyntheticEnvironment env(p.bits);
    const RGB16 c = paintertest::Colour(0x66, 0x66, 0x66);
    for (int checker : {0, 1}) {
        Surface s(p.bits, width, 2, p.planes);
        CurrentPortCache.colorEnvironment = &env;
        FullDepthBuffer depth(width, 2, 0);
        // 37 and 600 share no factor, so any 600 neighbouring columns hold each value from 0 to
        // 599 once. Passing and failing pixels are thus mixed within words, and column 300 holds
        // exactly 300.
        for (int x = 0; x < width; ++x)
            depth.At(x, 0) = depth.At(x, 1) = (x * 37) % 600;
        // Set after the buffer above is installed, since the mask row is separate from the rows it
        // sets up. small outlives the loop and serves both passes.
        DepthBuffer.scratchMaskRow = small.data();
        DepthBuffer.scratchMaskCells = 64;
        ScriptedClip clip;
        const PainterVertex band[4] = {{0, 0, 300}, {width, 0, 300}, {width, 2, 300}, {0, 2, 300}};
        EXPECT_EQ(p.plainZ(nullptr, band, 4, &c, &c, &clip, kPaintFill, checker), 1);
        const uint32_t fill = p.bits == 8 ? 0x66 : 6;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t cell = (x * 37) % 600;
                // Equal depths pass, so a cell of 300 under a band at 300 is drawn. A failing or
                // skipped pixel keeps its old cell.
                const bool pass = cell <= 300 && (!checker || ((x ^ y) & 1) == 0);
                ASSERT_EQ(s.Get(x, y), pass ? fill : s.BackgroundPixel()) << x << "," << y;
                ASSERT_EQ(depth.At(x, y), pass ? 300u : cell) << x << "," << y;
            }
        EXPECT_TRUE(s.SentinelsIntact());
    }
    // small ends with this function, so the state taken before the loop goes back while it is
    // still alive.
    RestoreDepthRouting(before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PackedDepthTest, ::testing::ValuesIn(kPackedDepth),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DepthOnlyTest, ResetsTheCoveredCellsAndDrawsNoPixel)
{
    Surface s(8, 16, 10);
    // With the test off, depth 0 replaces the 77s although it would be behind them.
    FullDepthBuffer depth(16, 10, 77, false, true); // as its caller routes it
    ScriptedClip clip;
    const PainterVertex rect[4] = {{5, 2, 0}, {10, 2, 0}, {10, 7, 0}, {5, 7, 0}};
    EXPECT_EQ(FillPolygonDepthOnly(nullptr, rect, 4, nullptr, nullptr, &clip, kPaintFill, 0), 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x) {
            // Left and top edges are inside, right and bottom edges outside: 5 columns by 5 rows.
            const bool in = x >= 5 && x < 10 && y >= 2 && y < 7;
            EXPECT_EQ(depth.At(x, y), in ? 0u : 77u) << x << "," << y;
            EXPECT_EQ(s.Get(x, y), s.BackgroundPixel());
        }
    EXPECT_TRUE(s.SentinelsIntact());
}

TEST(DepthOnlyTest, InterpolatedDepthsWhereTheTestPasses)
{
    Surface s(8, 16, 10);
    FullDepthBuffer depth(16, 10, 0x25000);
    ScriptedClip clip;
    // Depth rises by 0x10000 per column from 0 at column 5, so column 7 has 0x20000, behind the
    // 0x25000 in the buffer, and column 8 is the first to pass with 0x30000.
    const PainterVertex rect[4] = {{5, 2, 0}, {10, 2, 0x50000}, {10, 7, 0x50000}, {5, 7, 0}};
    EXPECT_EQ(FillPolygonDepthOnly(nullptr, rect, 4, nullptr, nullptr, &clip, kPaintFill, 0), 1);
    for (int y = 2; y < 7; ++y) {
        EXPECT_EQ(depth.At(5, y), 0x25000u);
        EXPECT_EQ(depth.At(6, y), 0x25000u);
        EXPECT_EQ(depth.At(7, y), 0x25000u); // 0x20000 is behind
        EXPECT_EQ(depth.At(8, y), 0x30000u);
        EXPECT_EQ(depth.At(9, y), 0x40000u);
        EXPECT_EQ(depth.At(10, y), 0x25000u);
    }
}

TEST(DepthOnlyTest, ResultsWindingOutlineAndFrameLines)
{
    ScriptedClip clip;
    {
        FullDepthBuffer depth(16, 10, 5, false, true);
        // The vertices run the opposite way round from the rectangles above. Such a polygon
        // reports 1 yet writes nothing, while flags of 0 report 0.
        const PainterVertex ccw[4] = {{5, 2, 0}, {5, 7, 0}, {10, 7, 0}, {10, 2, 0}};
        EXPECT_EQ(FillPolygonDepthOnly(nullptr, ccw, 4, nullptr, nullptr, &clip, kPaintFill, 0), 1);
        for (uint32_t c : depth.Cells())
            EXPECT_EQ(c, 5u);
        EXPECT_EQ(FillPolygonDepthOnly(nullptr, ccw, 4, nullptr, nullptr, &clip, 0, 0), 0);
    }
    {
        FullDepthBuffer depth(16, 10, 5, false, true);
        ScriptedClip oneRow;
        // All three heights are nearest to row 3, so the polygon spans no rows. The result is 0,
        // and the frame is not drawn either although its flag is set.
        oneRow.script = {{Fx(1), Fx(3.2), 0}, {Fx(9), Fx(3.4), 0}, {Fx(5), Fx(2.6), 0}};
        EXPECT_EQ(FillPolygonDepthOnly(
                      nullptr, kPackedDummy, 3, nullptr, nullptr, &oneRow, kPaintFill | kPaintStroke, 0),
            0);
        for (uint32_t c : depth.Cells())
            EXPECT_EQ(c, 5u);
    }
    {
        // Outline only: the closed outline through the vertices, closing side first to last.
        FullDepthBuffer depth(16, 10, 5, false, true);
        const PainterVertex square[4] = {{2, 2, 0}, {6, 2, 0}, {6, 6, 0}, {2, 6, 0}};
        EXPECT_EQ(
            FillPolygonDepthOnly(nullptr, square, 4, nullptr, nullptr, &clip, kPaintStroke, 0), 1);
        // The count also shows that neither the call with flags 0 nor the outline reached the
        // clip; oneRow keeps a count of its own.
        EXPECT_EQ(clip.calls, 1); // only the earlier fill clipped
        int written = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool side = ((y == 2 || y == 6) && x >= 2 && x < 6)
                    || ((x == 2 || x == 6) && y >= 2 && y < 6);
                EXPECT_EQ(depth.At(x, y), side ? 0u : 5u) << x << "," << y;
                written += depth.At(x, y) == 0;
            }
        // Each side has four cells, its far end left out, which makes 16. The corner (2, 2) lies
        // on two sides and counts once, and (6, 6) lies on none.
        EXPECT_EQ(written, 15);
    }
    {
        // A frame edge from (0.5, 0) to (2.0, 0.4): one cell, column 1.
        FullDepthBuffer depth(4, 2, 5, false, true);
        // The ends go to columns 1 and 2 and the second is left out. Both heights go to row 0, so
        // a single cell takes depth 9.
        PlotLineDepth(nullptr, Fx(0.5), 0, 9, Fx(2), Fx(0.4), 9);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(depth.At(x, y), x == 1 && y == 0 ? 9u : 5u) << x << "," << y;
    }
}

// Every depth twin, writing to the full buffer over a cleared test row, leaves the depths the
// depth-only fill writes for the same polygon, frame included.
TEST(DepthOnlyTest, WritesTheDepthsTheTwinsWrite)
{
    InitDitherTables();
    SyntheticShadeTables shades;
    struct Twin {
        int bits, planes;
        PlainPainter plainZ;
        ShadedPainter shadedZ;
    } twins[] = {
        {32, 1, FillPolygonZ32, FillShadedPolygonZ32},
        {24, 1, FillPolygonZ24, FillShadedPolygonZ24},
        {16, 1, FillPolygonZ16, FillShadedPolygonZ16},
        {8, 1, FillPolygonZ8, FillShadedPolygonZ8},
        {4, 1, FillPolygonZ4, FillShadedPolygonZ4},
        {4, 4, FillPolygonZPlanar, FillShadedPolygonZPlanar},
    };
    ScriptedClip clip;
    // Fractional corners make the fills start their depths part way into a pixel, and 0x7FFFFFF0
    // is only 15 below the largest signed 32-bit value, so a twin that steps or rounds its depths
    // differently will not match.
    clip.script = {{Fx(1.25), Fx(0.5), 0x12345}, {Fx(17.5), Fx(2.25), 0x400000},
        {Fx(14.75), Fx(15.5), 0x9000}, {Fx(2.5), Fx(11.75), 0x7FFFFFF0}};
    clip.values = {Fx(1), Fx(9), Fx(20), Fx(30)};
    const RGB16 c = Colour(0x12, 0x34, 0x56);
    for (bool shaded : {false, true}) {
        // The frame is drawn in the plain pass only; the shaded pass compares the fill alone.
        const int flags = kPaintFill | (shaded ? 0 : kPaintStroke);
        std::vector<uint32_t> reference;
        {
            Surface s(8, 20, 18);
            FullDepthBuffer depth(20, 18, 1, false, true);
            EXPECT_EQ(
                FillPolygonDepthOnly(nullptr, kPackedDummy, 3, nullptr, nullptr, &clip, flags, 0), 1);
            // Copied out because the buffer ends with this block, before the twins install theirs.
            reference = depth.Cells();
        }
        for (const Twin& t : twins) {
            SCOPED_TRACE(std::to_string(t.bits) + (t.planes == 4 ? " planes" : "")
                + (shaded ? " shaded" : ""));
            Surface s(t.bits, 20, 18, t.planes);
            SyntheticEnvironment env(t.bits);
            CurrentPortCache.colorEnvironment = &env;
            // The starting value must be the 1 used for the reference, or the cells outside the
            // polygon would differ.
            FullDepthBuffer depth(20, 18, 1, false, true);
            Fixed levels[3] = {0, 0, 0};
            if (shaded)
                t.shadedZ(nullptr, kPackedDummy, 3, levels, 4, &c, &clip, flags, 0);
            else
                t.plainZ(nullptr, kPackedDummy, 3, &c, &c, &clip, flags, 0);
            EXPECT_EQ(depth.Cells(), reference);
        }
    }
}

} // namespace
