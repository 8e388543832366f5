/*
 * Checks the polygon, span and line painters of six pixel layouts against expectations worked out
 * separately here. A test builds a Surface, which the painters reach through shared port state and
 * not as an argument, paints on it, then reads pixels back and compares them with the coverage and
 * colour helpers below. The polygon usually comes from a ScriptedClip, so fractional 16.16 corners
 * can be set directly. The parameterised suite runs once per layout; the plain tests after it
 * cover rounding, edge setup, spans, lines and dither tables. Depth state and dither tables are
 * global, so a test that changes them must put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "raster/DitherTables.h"
#include "raster/PainterDepth.h"
#include "raster/PainterEdge.h"
#include "raster/PainterPacked.h"
#include "raster/Painters.h"
#include "tests/raster/PainterFixture.h"

using namespace paintertest;

namespace {

// Converts to 16.16 by truncation: F(1.5) is 98304 exactly, while a value such as 3.2 loses what
// lies below 1/65536. Cases that need exact halves must use binary fractions.
constexpr Fixed F(double v) { return static_cast<Fixed>(v * 65536.0); }

// One layout with its four painters. A plain painter and its depth twin take the same arguments,
// as do the shaded pair, so a test can swap one for the other without further change.
struct PainterSet {
    const char* name;
    int bits; // bits of a pixel value: 4 for the 4-bit packed and the four-plane layouts
    int planes;
    PlainPainter plain;
    ShadedPainter shaded;
    PlainPainter plainZ;
    ShadedPainter shadedZ;
};

// The parameter list of the suite. Both 4-bit layouts have bits 4, so code that must tell them
// apart looks at planes. Each name becomes part of a test name and so has to be unique and
// alphanumeric.
const PainterSet kSets[] = {
    {"32bit", 32, 1, FillPolygon32, FillShadedPolygon32, FillPolygonZ32, FillShadedPolygonZ32},
    {"24bit", 24, 1, FillPolygon24, FillShadedPolygon24, FillPolygonZ24, FillShadedPolygonZ24},
    {"16bit", 16, 1, FillPolygon16, FillShadedPolygon16, FillPolygonZ16, FillShadedPolygonZ16},
    {"8bit", 8, 1, FillPolygon8, FillShadedPolygon8, FillPolygonZ8, FillShadedPolygonZ8},
    {"4bit", 4, 1, FillPolygon4, FillShadedPolygon4, FillPolygonZ4, FillShadedPolygonZ4},
    {"planar", 4, 4, FillPolygonPlanar, FillShadedPolygonPlanar, FillPolygonZPlanar,
        FillShadedPolygonZPlanar},
};

// A polygon handed to the painter as the clip's answer, in 16.16.
struct Case {
    const char* name;
    // Listed clockwise with y growing downwards. The order matters, since Coverage tells the left
    // side from the right by the direction in which an edge runs.
    std::vector<std::pair<double, double>> points;
};

// Edges have power-of-two heights so the edge steps are exact and the oracle can compare
// pixel for pixel, exact .5 crossings included.
const std::vector<Case> kCases = {
    {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
    {"fractional quad", {{1.25, 1.75}, {9.5, 1.75}, {11.5, 5.75}, {2.75, 9.75}}},
    {"exact halves", {{2.5, 0.5}, {7.5, 0.5}, {7.5, 8.5}, {2.5, 8.5}}},
    {"half slope", {{3, 1.5}, {5, 1.5}, {9, 9.5}, {1, 9.5}}},
    {"triangle", {{6, 0.25}, {12.5, 8.25}, {0.5, 16.25}}},
    {"flat top triangle", {{1, 2}, {13, 2}, {7, 10}}},
    {"flat bottom triangle", {{8, 1}, {14.5, 9}, {1.5, 9}}},
    {"sliver", {{4, 0}, {4.5, 16}, {4.25, 16}}},
    {"thin diagonal", {{1, 1}, {2, 1}, {14, 17}, {13, 17}}},
    {"one row", {{1.5, 3.25}, {9.75, 3.25}, {9.75, 4.25}, {1.5, 4.25}}},
    {"below half row", {{1, 3.5}, {9, 3.5}, {9, 3.75}, {1, 3.75}}},
    {"pentagon", {{6, 0}, {12, 4}, {10, 12}, {2, 12}, {0, 4}}},
    {"negative offset", {{0, 0.5}, {3.5, 0.5}, {3.5, 2.5}, {0, 2.5}}},
};

// Depth is left at 0. Reversing the list flips the winding and keeps the shape, which is how the
// tests get a polygon whose left and right sides have changed places.
std::vector<ClipVertex> ToClip(const Case& c, bool reversed = false)
{
    std::vector<ClipVertex> v;
    for (auto& p : c.points)
        v.push_back({F(p.first), F(p.second), 0});
    if (reversed)
        std::reverse(v.begin(), v.end());
    return v;
}

// Independent coverage: rows FixRound(top) .. FixRound(bottom) - 1 of each edge, x of each
// edge at the row centre, columns FixRound(left) .. FixRound(right) - 1. Edges that run down
// with increasing index bound the right side of a clockwise polygon, upward ones the left.
std::set<std::pair<int, int>> Coverage(const std::vector<ClipVertex>& v)
{
    std::set<std::pair<int, int>> covered;
    const int n = static_cast<int>(v.size());
    // Starting values far outside the range of rows used here, so the first vertex replaces both.
    int rowMin = 1 << 30, rowMax = -(1 << 30);
    for (auto& p : v)
        rowMin = std::min(rowMin, FixRound(p.y)), rowMax = std::max(rowMax, FixRound(p.y));
    for (int y = rowMin; y < rowMax; ++y) {
        // Edges are sampled at the middle of the row. For "half slope" row 2 has its centre at
        // 2.5, one unit below the top at 1.5: the left edge gives 3 - 2 * 1/8 = 2.75 and the right
        // 5 + 4 * 1/8 = 5.5, which round to 3 and 6, so columns 3 to 5 are covered.
        const double yc = y + 0.5;
        // NAN marks a side that no edge has supplied yet; a row that lacks either side covers
        // nothing.
        double left = NAN, right = NAN;
        for (int i = 0; i < n; ++i) {
            const ClipVertex& a = v[i];
            const ClipVertex& b = v[(i + 1) % n];
            // A horizontal edge crosses no row centre, and its zero height would be a divisor
            // below.
            if (a.y == b.y)
                continue;
            const ClipVertex& top = a.y < b.y ? a : b;
            const ClipVertex& bot = a.y < b.y ? b : a;
            // Rows are half open, so where two edges of one side meet, the row at the joint
            // belongs to the lower edge alone and is not computed twice.
            if (y < FixRound(top.y) || y >= FixRound(bot.y))
                continue;
            const double x = top.x / 65536.0
                + (bot.x - top.x) / 65536.0 * (yc - top.y / 65536.0) / ((bot.y - top.y) / 65536.0);
            (b.y > a.y ? right : left) = x;
        }
        if (std::isnan(left) || std::isnan(right))
            continue;
        // Back to 16.16 before rounding, so that halves go up by the same FixRound rule as for
        // rows. In "exact halves" 2.5 becomes 3 and 7.5 becomes 8, giving columns 3 to 7.
        const int xs = FixRound(static_cast<Fixed>(std::llround(left * 65536.0)));
        const int xe = FixRound(static_cast<Fixed>(std::llround(right * 65536.0)));
        // With reversed winding the left value is not below the right one, so this loop does not
        // run and the row stays empty.
        for (int x = xs; x < xe; ++x)
            covered.insert({x, y});
    }
    return covered;
}

// Handed over where the clip's script supplies the real polygon. Three vertices are needed because
// a count of two returns before anything is drawn.
const PainterVertex kDummy[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};

// The value a solid fill leaves in one pixel. The 8-bit layout takes the low byte of the fill
// word; the wider ones take the pattern word cut to the pixel's width, so 24 bits keeps the low
// three bytes.
uint32_t FillPixel(int bits, const RGB16& c)
{
    if (bits == 4)
        return Cell(c, 3); // the fill word's one index
    SyntheticEnvironment env(bits);
    const uint32_t w = bits == 8 ? env.ColorToFillWord(c) : env.ColorToPatternWord(c);
    return bits == 16 ? (w & 0xFFFF) : bits == 8 ? (w & 0xFF) : (w & (bits == 24 ? 0xFFFFFF : ~0u));
}

// The pixel a plain fill gives column xp (origin added) of polygon row y.
uint32_t ExpectedFill(int bits, const RGB16& c, int xp, int y, bool patterned)
{
    // The pattern exists just for the palette layouts; above 8 bits the flag makes no difference
    // to the expected colour.
    if (!patterned || bits > 8)
        return FillPixel(bits, c);
    // A 2 by 2 tile: even rows take cell 3 then 2, odd rows cell 1 then 0.
    if (bits == 4)
        return Cell(c, 3 - (2 * (y & 1) + (xp & 1)));
    const uint32_t w = SyntheticEnvironment(8).ColorToPatternWord(c);
    // Even rows use bytes 2 and 3 of the pattern word, odd rows bytes 0 and 1, picked by column
    // parity. With pattern bytes 40 to 43, row 0 reads 42, 43, 42 and row 1 reads 40, 41, 40.
    const int byte = (y & 1) ? (xp & 1) : 2 + (xp & 1);
    return (w >> (8 * byte)) & 0xFF;
}

// Line colour of the toggle: 4 bits alternate cells c2 and c3, 8 bits take pattern byte 2.
uint32_t LinePixel(int bits, const RGB16& c, int toggle)
{
    if (bits == 4)
        return Cell(c, 2 + (toggle & 1));
    // An 8-bit line keeps one colour along its length, so the toggle plays no part.
    if (bits == 8)
        return (SyntheticEnvironment(8).ColorToPatternWord(c) >> 16) & 0xFF;
    return FillPixel(bits, c);
}

// The shade ramp a palette-layout pixel takes: 0..3 for slots 12..15 (8 bits) or 8..11.
int ShadeSlot(int xp, int y, bool checker)
{
    // The checkerboard uses the odd-row pair on both rows. Without it, an even row gives slot 3 at
    // even columns and 2 at odd ones, and an odd row gives 1 and 0.
    const bool oddCells = checker || (y & 1);
    return oddCells ? ((xp & 1) ? 0 : 1) : ((xp & 1) ? 2 : 3);
}

class PainterTest : public ::testing::TestWithParam<PainterSet> {
protected:
    // The shaded painters read the dither tables. Calling this before each test is harmless
    // because a repeated call leaves the tables as they are.
    void SetUp() override { InitDitherTables(); }
    // A member and not a local of Make, because the port cache keeps a plain pointer to it while
    // the painters run.
    SyntheticEnvironment env_{GetParam().bits};
    const RGB16 fill_ = Colour(0xC5, 0x79, 40); // 4-bit cells 5, C, 9, 7
    const RGB16 frame_ = Colour(16, 240, 96);
    // Builds a surface in the layout under test and points the port cache at this fixture's colour
    // environment. With two surfaces alive, the test must choose the target itself through
    // MakeCurrent.
    Surface Make(int w = 20, int h = 20)
    {
        Surface s(GetParam().bits, w, h, GetParam().planes);
        CurrentPortCache.colorEnvironment = &env_;
        return s;
    }
};

TEST_P(PainterTest, CoverageMatchesOracleForTheTableOfPolygons)
{
    const PainterSet& set = GetParam();
    // Solid, checkerboard, patterned, and patterned with the checkerboard (the pattern ignored).
    for (int mode = 0; mode < 4; ++mode) {
        // Bit 0 of mode is the checkerboard and bit 1 the pattern, so mode 3 asks for both.
        const bool checker = mode & 1, patterned = mode & 2;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            Surface s = Make(21, 19);
            ScriptedClip clip;
            clip.script = ToClip(c);
            const auto expected = Coverage(clip.script);
            const int flags = kPaintFill | (patterned ? kPaintPattern : 0);
            const int result
                = set.plain(nullptr, kDummy, 3, &fill_, &frame_, &clip, flags, checker);
            bool oneRow = true;
            // A polygon whose vertices round to a single row has no height and returns 0. In
            // "below half row" 3.5 and 3.75 both round to 4, hence 0; in "one row" 3.25 and 4.25
            // round to 3 and 4, hence 1.
            for (auto& v : clip.script)
                oneRow = oneRow && FixRound(v.y) == FixRound(clip.script[0].y);
            EXPECT_EQ(result, oneRow ? 0 : 1);
            for (int y = 0; y < s.Height(); ++y)
                for (int x = 0; x < s.Width(); ++x) {
                    // The checkerboard keeps pixels whose column and row have the same parity.
                    // Pixels outside the coverage are compared too, so a stray write fails the
                    // test as surely as a missing one.
                    const bool in = expected.count({x, y}) && (!checker || ((x ^ y) & 1) == 0);
                    const uint32_t want
                        = ExpectedFill(set.bits, fill_, x, y, patterned && !checker);
                    ASSERT_EQ(s.Get(x, y), in ? want : s.BackgroundPixel()) << x << "," << y;
                }
            // The pixel loop sees just the visible area; the sentinels show writes that landed
            // outside it.
            EXPECT_TRUE(s.SentinelsIntact());
        }
    }
}

TEST_P(PainterTest, ReversedWindingFillsNothingButStrokesItsOutline)
{
    const PainterSet& set = GetParam();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Surface s = Make();
        ScriptedClip clip;
        // Same corners in the opposite order. Since the left bound then lies at or beyond the
        // right one, each span is empty.
        clip.script = ToClip(c, true);
        set.plain(nullptr, kDummy, 3, &fill_, &frame_, &clip, kPaintFill, 0);
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                ASSERT_EQ(s.Get(x, y), s.BackgroundPixel());
    }
    // The square the other way round: nothing filled, still its four sides.
    Surface s = Make();
    ScriptedClip clip;
    // Runs down the left side first, which is anticlockwise with y downwards. These are the
    // caller's own vertices, as the outline is drawn from them.
    const PainterVertex ccw[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    EXPECT_EQ(set.plain(nullptr, ccw, 4, &fill_, &frame_, &clip, kPaintFill | kPaintStroke, 0), 1);
    // Compared just for layouts above 8 bits, because palette lines use other cells or pattern
    // bytes than a solid fill does, as LinePixel shows.
    const uint32_t line = FillPixel(set.bits, frame_);
    int stroked = 0, filled = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            stroked += s.Get(x, y) != s.BackgroundPixel();
            filled += s.Get(x, y) == FillPixel(set.bits, fill_);
        }
    EXPECT_EQ(filled, 0);
    // A side is ten pixels long with its end left out, so three sides could reach 30 at most; more
    // than that means the fourth was drawn too.
    EXPECT_GT(stroked, 30);
    if (set.bits > 8) {
        EXPECT_EQ(s.Get(0, 5), line);
    }
}

// Every line of a frame leaves out its far end, so a framed square's bottom-right pixel, the end
// of both lines that meet there, stays empty: a gap in the frame. The close-frames option draws
// it, and every other frame pixel stays as it was.
TEST_P(PainterTest, CloseFramesFillsTheCornerBothLinesLeaveOut)
{
    const PainterSet& set = GetParam();
    const PainterVertex square[4] = {{2, 2, 0}, {12, 2, 0}, {12, 12, 0}, {2, 12, 0}};
    for (const int flags : {kPaintFill | kPaintStroke, kPaintStroke}) {
        SCOPED_TRACE(flags);
        // Paints the square on a fresh surface and returns its pixels row by row together with the
        // background value, so that two runs can be compared after their surfaces are gone.
        auto ring = [&](int extra) {
            Surface s = Make();
            ScriptedClip clip;
            EXPECT_EQ(set.plain(nullptr, square, 4, &fill_, &frame_, &clip, flags | extra, 0), 1);
            std::vector<uint32_t> pixels;
            for (int y = 0; y < s.Height(); ++y)
                for (int x = 0; x < s.Width(); ++x)
                    pixels.push_back(s.Get(x, y));
            return std::make_pair(pixels, s.BackgroundPixel());
        };
        const auto [plain, background] = ring(0);
        const auto [closed, unused] = ring(kPaintCloseFrames);
        (void)unused;
        const int width = Make().Width();
        auto at = [width](const std::vector<uint32_t>& p, int x, int y) {
            return p[size_t(y * width + x)];
        };
        // The frame's ring of 2..12 in both directions, but for its bottom-right corner.
        for (int k = 2; k <= 12; ++k)
            for (const auto& [x, y] : {std::make_pair(k, 2), std::make_pair(k, 12),
                     std::make_pair(2, k), std::make_pair(12, k)}) {
                // The one pixel in which the two runs are meant to differ; it is checked on its
                // own after the loop.
                if (x == 12 && y == 12)
                    continue;
                EXPECT_NE(at(plain, x, y), background) << x << "," << y;
                EXPECT_EQ(at(closed, x, y), at(plain, x, y)) << x << "," << y;
            }
        // The fill cannot hide the gap: it covers 2 to 11 in both directions and so never reaches
        // column or row 12.
        EXPECT_EQ(at(plain, 12, 12), background);
        EXPECT_NE(at(closed, 12, 12), background);
        // Nothing else moves.
        size_t differ = 0;
        // Counts over the whole surface and not just the ring, so closing the corner must not
        // touch the interior or the outside either.
        for (size_t i = 0; i < plain.size(); ++i)
            differ += plain[i] != closed[i];
        EXPECT_EQ(differ, 1u);
    }
}

// A return of 1 does not mean that pixels were drawn: too few vertices, an empty clip and a
// rejected polygon give 1 with the surface untouched. A call without paint flags gives 0.
TEST_P(PainterTest, ResultsOfTheContract)
{
    const PainterSet& set = GetParam();
    const PainterVertex square[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    // Not const because the shaded painters clamp levels in place. Zeros survive the clamp, so the
    // array can serve all the rows.
    Fixed levels[4] = {0, 0, 0, 0};
    struct Row {
        const char* name;
        int count;
        bool empty, reject;
        int flags;
        int want;
    } rows[] = {
        {"two vertices", 2, false, false, kPaintFill, 1},
        {"empty clip", 4, true, false, kPaintFill, 1},
        {"no flags", 4, false, false, 0, 0},
        {"wholly outside", 4, false, true, kPaintFill, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Surface s = Make();
        SyntheticShadeTables shades;
        ScriptedClip clip;
        clip.empty = r.empty;
        clip.reject = r.reject;
        EXPECT_EQ(set.plain(nullptr, square, r.count, &fill_, &frame_, &clip, r.flags, 0), r.want);
        EXPECT_EQ(
            set.shaded(nullptr, square, r.count, levels, 7, &frame_, &clip, r.flags, 0), r.want);
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x)
                ASSERT_EQ(s.Get(x, y), s.BackgroundPixel());
    }
    // Every clipped vertex on one row: 0, and no outline either.
    Surface s = Make();
    ScriptedClip clip;
    // The heights 3.2, 3.4 and 2.6 all round to row 3, so the polygon has no rows although its
    // vertices differ.
    clip.script = {{F(1), F(3.2), 0}, {F(9), F(3.4), 0}, {F(5), F(2.6), 0}};
    EXPECT_EQ(
        set.plain(nullptr, kDummy, 3, &fill_, &frame_, &clip, kPaintFill | kPaintStroke, 0), 0);
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            ASSERT_EQ(s.Get(x, y), s.BackgroundPixel());
}

TEST_P(PainterTest, OutlineOnlyDrawsTheSidesWithTheClosingSideFirstToLast)
{
    const PainterSet& set = GetParam();
    Surface s = Make();
    ScriptedClip clip;
    const PainterVertex square[4] = {{2, 2, 0}, {8, 2, 0}, {8, 8, 0}, {2, 8, 0}};
    EXPECT_EQ(set.plain(nullptr, square, 4, &fill_, &frame_, &clip, kPaintStroke, 0), 1);
    // With the stroke flag alone the polygon is not sent through the clip; the outline goes side
    // by side from the vertices.
    EXPECT_EQ(clip.calls, 0);
    // Pixel -> the line colour toggle it was drawn with; a later side overwrites.
    std::map<std::pair<int, int>, int> want;
    for (int x = 2; x < 8; ++x)
        want[{x, 2}] = x - 2; // (2,2) to (8,2)
    for (int y = 2; y < 8; ++y)
        want[{8, y}] = y - 2; // (8,2) to (8,8)
    // The toggle counts from where the side starts, so column 7 has 0 and column 2 has 5. Column 8
    // is left out, and as the right side stops at row 7, (8,8) stays background.
    for (int x = 7; x >= 2; --x)
        want[{x, 8}] = 7 - x; // (8,8) to (2,8): columns 7 .. 2
    // Written last, so this side owns (2,2). It stops at row 7, which leaves (2,8) with toggle 5
    // from the bottom side.
    for (int y = 2; y < 8; ++y)
        want[{2, y}] = y - 2; // closing (2,2) to (2,8)
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
            const auto it = want.find({x, y});
            ASSERT_EQ(s.Get(x, y),
                it != want.end() ? LinePixel(set.bits, frame_, it->second) : s.BackgroundPixel())
                << x << "," << y;
        }
    EXPECT_TRUE(s.SentinelsIntact());
}

TEST_P(PainterTest, PortOriginsShiftRowsAndColumnsAndTheCheckerboardUsesOffscreenColumns)
{
    const PainterSet& set = GetParam();
    for (bool checker : {false, true}) {
        Surface s = Make();
        // Polygon (0,0) now lands on offscreen pixel (3,2).
        CurrentPortCache.xOrigin = 3;
        CurrentPortCache.yOrigin = 2;
        ScriptedClip clip;
        const PainterVertex square[4] = {{0, 0, 0}, {5, 0, 0}, {5, 4, 0}, {0, 4, 0}};
        EXPECT_EQ(set.plain(nullptr, square, 4, &fill_, &frame_, &clip, kPaintFill, checker), 1);
        const uint32_t want = FillPixel(set.bits, fill_);
        for (int oy = 0; oy < s.Height(); ++oy)
            for (int ox = 0; ox < s.Width(); ++ox) {
                const int x = ox - 3, y = oy - 2; // polygon coordinates
                // Bounds are tested in polygon coordinates, but the checkerboard pairs the
                // offscreen column with the polygon row. Offscreen (3,2) is polygon (0,0): 3 and 0
                // differ in parity, so it stays blank, and (4,2) is the first pixel drawn.
                const bool in
                    = x >= 0 && x < 5 && y >= 0 && y < 4 && (!checker || ((ox ^ y) & 1) == 0);
                ASSERT_EQ(s.Get(ox, oy), in ? want : s.BackgroundPixel()) << ox << "," << oy;
            }
        EXPECT_TRUE(s.SentinelsIntact());
    }
}

TEST_P(PainterTest, NonMonotonePolygonFollowsItsTwoChains)
{
    const PainterSet& set = GetParam();
    Surface s = Make();
    ScriptedClip clip;
    // A block with a notch cut from the top, so rows 0 to 6 meet four upright edges, while a
    // painter that follows one left and one right chain draws a single span per row.
    clip.script = {{F(0), F(0), 0}, {F(3), F(0), 0}, {F(3), F(7), 0}, {F(7), F(7), 0},
        {F(7), F(0), 0}, {F(10), F(0), 0}, {F(10), F(10), 0}, {F(0), F(10), 0}};
    EXPECT_EQ(set.plain(nullptr, kDummy, 3, &fill_, &frame_, &clip, kPaintFill, 0), 1);
    // The right chain follows x = 3 down to row 7. From there the expected end is that of a
    // straight edge from (7,7) to (10,10), passing over the vertices back up at row 0: at the
    // centre of row 7 x is 7.5, which rounds to 8. The right arm above row 7 therefore stays
    // empty.
    auto right = [](int y) { return y < 7 ? 3 : y + 1; };
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool in = y < 10 && x < right(y);
            ASSERT_EQ(s.Get(x, y) == FillPixel(set.bits, fill_), in) << x << "," << y;
        }
}

TEST_P(PainterTest, StrokeAfterFillSkipsEdgesTheClipMade)
{
    const PainterSet& set = GetParam();
    Surface s = Make();
    ScriptedClip clip;
    clip.script = {{F(2), F(2), 0}, {F(12), F(2), 0}, {F(12), F(12), 0}, {F(2), F(12), 0}};
    // A flag belongs to the side that starts at its vertex, so the 0 at index 1 marks the side
    // from (12,2) to (12,12).
    clip.flags = {1, 0, 1, 1}; // the right side came from the clip
    set.plain(nullptr, kDummy, 3, &fill_, &frame_, &clip, kPaintFill | kPaintStroke, 0);
    const uint32_t fill = FillPixel(set.bits, fill_);
    EXPECT_NE(s.Get(2, 5), fill); // left side stroked
    EXPECT_NE(s.Get(5, 2), fill); // top stroked
    // A stroke of the right side would lie on column 12, just outside the fill. Column 11 must
    // keep the fill colour and column 12 the background.
    EXPECT_EQ(s.Get(11, 5), fill); // right column stays filled: no stroke there
    EXPECT_EQ(s.Get(12, 5), s.BackgroundPixel());
}

TEST_P(PainterTest, ShadedLevelsAreClampedInPlaceAndDitheredByBayer)
{
    const PainterSet& set = GetParam();
    SyntheticShadeTables shades;
    const PainterVertex tri[3] = {{0, 0, 0}, {16, 0, 0}, {0, 16, 0}};
    {
        Surface s = Make();
        ScriptedClip clip;
        // The three outcomes of the clamp: a negative level becomes 0, 31.5 is kept with its
        // fraction, and 40 becomes 31. The caller's own array is changed.
        Fixed levels[3] = {F(-5), F(31.5), F(40)};
        set.shaded(nullptr, tri, 3, levels, 9, &frame_, &clip, kPaintFill, 0);
        EXPECT_EQ(levels[0], 0);
        EXPECT_EQ(levels[1], F(31.5));
        EXPECT_EQ(levels[2], F(31));
    }
    struct Level {
        double level;
        bool checker;
    } runs[] = {{0, false}, {31.5, false}, {10.5, false}, {10.5, true}, {10.0, false},
        // 31/64: up only where the threshold is 33/64 or more, which tells neighbouring
        // dither columns apart where 1/2 cannot.
        {10.484375, false}, {10.484375, true}};
    for (const Level& run : runs) {
        SCOPED_TRACE(run.level);
        Surface s = Make();
        ScriptedClip clip;
        // Equal levels at the three corners make the shade constant, so differences between pixels
        // come from the dither alone.
        Fixed levels[3] = {F(run.level), F(run.level), F(run.level)};
        // The stroke flag is set as well, yet the loop below expects shades up to the edge and
        // background beyond it: a shaded fill gets no outline.
        EXPECT_EQ(set.shaded(nullptr, tri, 3, levels, 9, &frame_, &clip, kPaintFill | kPaintStroke,
                      run.checker),
            1);
        int high = 0, total = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                // The slanted side runs from (16,0) to (0,16). At the centre of row y it stands at
                // 15.5 - y, which rounds up to 16 - y, so the last column is 15 - y.
                const bool inside
                    = x + y < 16 && x < 16 && y < 16 && (!run.checker || ((x ^ y) & 1) == 0);
                if (!inside) {
                    ASSERT_EQ(s.Get(x, y), s.BackgroundPixel()) << x << "," << y;
                    continue;
                }
                // The threshold this pixel reads, from its memory position and row.
                int threshold;
                int slot = 0;
                const intptr_t offset = s.Row(y) - s.Base();
                if (set.bits == 8) {
                    // The real address decides here, not the column, so the result depends on
                    // where the row lies in memory. Two neighbouring bytes share a threshold, and
                    // the lowest address bit picks the ramp.
                    const uintptr_t a = reinterpret_cast<uintptr_t>(s.Row(y) + x);
                    threshold = BayerIndex((y >> 1) & 7, (a & 15) >> 1);
                    slot = run.checker || (y & 1) ? ((a & 1) ? 0 : 1) : ((a & 1) ? 2 : 3);
                } else if (set.bits == 4) {
                    // Packed: the pixel's offset in pixels; planes: its column.
                    const int k = set.planes == 4 ? x & 15 : (2 * offset + x) & 15;
                    threshold = BayerIndex((y >> 1) & 7, k >> 1);
                    slot = ShadeSlot(x, y, run.checker);
                } else {
                    // The position in the dither row, modulo 16: counted in pixels for 16 and 32
                    // bits but in bytes for 24, where pixel 6 starts at byte 18 and so gives 2.
                    const int k = set.bits == 16 ? (offset / 2 + x) & 15
                        : set.bits == 24         ? (offset + 3 * x) & 15
                                                 : (offset / 4 + x) & 15;
                    // Without the checkerboard the second half of the 16 positions moves on by one
                    // Bayer row: y = 2 with k = 9 reads row 3, column 1. With it, rows and columns
                    // are halved, so the same pixel reads row 1, column 4.
                    threshold = run.checker ? BayerIndex((y >> 1) & 7, (k >> 1) & 7)
                                            : BayerIndex(((y & 7) + (k >> 3)) & 7, k & 7);
                }
                // The threshold is added as 64ths and the sum cut down: 10.5 with threshold 32
                // gives 11, with 31 it stays at 10. The cap matters for 31.5, where 63/64 would
                // lead to a level 32.
                const int level
                    = std::min(31, static_cast<int>(std::floor(run.level + threshold / 64.0)));
                ASSERT_EQ(s.Get(x, y), shades.Pixel(set.bits, level, 9, slot)) << x << "," << y;
                high += level > static_cast<int>(run.level);
                ++total;
            }
        if (run.level == 10.5 && !run.checker) {
            // Half the thresholds lift 10.5 to 11, but the triangle cuts through dither tiles, so
            // the share is near one half and not exact. With 136 pixels the count may be 68, give
            // or take 17.
            EXPECT_NEAR(high, total / 2, total / 8);
        }
        EXPECT_TRUE(s.SentinelsIntact());
    }
}

TEST_P(PainterTest, DepthTwinsWithDepthInactiveDrawWhatThePlainPaintersDraw)
{
    const PainterSet& set = GetParam();
    SyntheticShadeTables shades;
    // Fill and frame, patterned fill and frame, outline only.
    const int plainFlags[3]
        = {kPaintFill | kPaintStroke, kPaintFill | kPaintStroke | kPaintPattern, kPaintStroke};
    for (const Case& c : kCases) {
        for (bool checker : {false, true}) {
            SCOPED_TRACE(c.name);
            Surface a = Make(), b = Make();
            ScriptedClip clip;
            clip.script = ToClip(c);
            std::vector<PainterVertex> vertices; // the outline's own, whole pixels
            for (auto& v : clip.script) {
                // Depth changes with x so that it is not constant over the polygon: x = 10 gives
                // 1000 + 655360 / 4096 = 1160.
                v.z = 1000 + v.x / 4096;
                vertices.push_back({v.x >> 16, v.y >> 16, static_cast<uint32_t>(v.z)});
            }
            clip.values.assign(clip.script.size(), F(12.25));
            // A different level at each vertex, 3, 8, 13 and so on, so the shaded pair is compared
            // over a gradient. The longest case has five vertices, which ends at 23.
            for (size_t i = 0; i < clip.values.size(); ++i)
                clip.values[i] = F(3 + 5 * i);
            Fixed levels[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            const int n = static_cast<int>(vertices.size());
            // Neither surface is cleared between flag sets, so both build up the same sequence of
            // drawings and a difference carries over to the later comparisons.
            for (int flags : plainFlags) {
                // The painters draw on the current surface, so the target has to be switched
                // before each of the two calls.
                a.MakeCurrent();
                set.plain(nullptr, vertices.data(), n, &fill_, &frame_, &clip, flags, checker);
                b.MakeCurrent();
                set.plainZ(nullptr, vertices.data(), n, &fill_, &frame_, &clip, flags, checker);
                for (int y = 0; y < a.Height(); ++y)
                    for (int x = 0; x < a.Width(); ++x)
                        ASSERT_EQ(a.Get(x, y), b.Get(x, y)) << x << "," << y << " flags " << flags;
            }
            for (int flags : {kPaintFill, kPaintStroke}) {
                a.MakeCurrent();
                set.shaded(nullptr, vertices.data(), n, levels, 5, &frame_, &clip, flags, checker);
                b.MakeCurrent();
                set.shadedZ(nullptr, vertices.data(), n, levels, 5, &frame_, &clip, flags, checker);
                for (int y = 0; y < a.Height(); ++y)
                    for (int x = 0; x < a.Width(); ++x)
                        ASSERT_EQ(a.Get(x, y), b.Get(x, y)) << x << "," << y << " flags " << flags;
            }
            EXPECT_TRUE(a.SentinelsIntact() && b.SentinelsIntact());
        }
    }
}

TEST_P(PainterTest, DepthTestAgainstAFullBuffer)
{
    const PainterSet& set = GetParam();
    SyntheticShadeTables shades;
    Surface s = Make(16, 8);
    std::vector<uint32_t> cells(16 * 8, 100);
    std::vector<uint32_t*> rows;
    for (int y = 0; y < 8; ++y)
        rows.push_back(cells.data() + y * 16);
    // A copy of the global depth state, put back at the end of the test.
    DepthBufferState saved = DepthBuffer;
    DepthBuffer.exists = DepthBuffer.capable = DepthBuffer.requested = 1;
    DepthBuffer.rowTable = rows.data();
    DepthBuffer.rowCount = 8;
    DepthBuffer.rowLength = 16;
    // Testing and writing go to the same cells, so a pixel that passes changes what the next
    // drawing is tested against.
    DepthBuffer.testFullBuffer = DepthBuffer.writeFullBuffer = 1;
    const PainterVertex band[4] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}};
    // Paints a band of 4 by 2 pixels at column x0 with one depth for the whole band. The colour
    // argument counts just for the plain painter; the shaded one draws colour 3 at level 0.
    auto paint = [&](int x0, uint32_t z, const RGB16& colour, bool shaded) {
        PainterVertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {band[i].x + x0, band[i].y, z};
        ScriptedClip clip;
        Fixed levels[4] = {0, 0, 0, 0};
        if (shaded)
            return set.shadedZ(nullptr, v, 4, levels, 3, &frame_, &clip, kPaintFill, 0);
        return set.plainZ(nullptr, v, 4, &colour, &frame_, &clip, kPaintFill, 0);
    };
    paint(0, 100, fill_, false); // equal passes
    paint(4, 99, fill_, false); // farther: nothing
    paint(8, 0x80000000u, fill_, false); // unsigned: nearer than 100
    paint(12, 101, fill_, true);
    const uint32_t want = FillPixel(set.bits, fill_);
    for (int x = 0; x < 16; ++x) {
        SCOPED_TRACE(x);
        // A pixel passes when its depth, taken as unsigned, is at least the stored one. The first
        // band meets 100 with 100 and passes, the second offers 99 and leaves both cell and colour
        // alone. A signed comparison would take 0x80000000 for negative and drop the third band.
        const uint32_t expectedZ = x < 4 ? 100 : x < 8 ? 100 : x < 12 ? 0x80000000u : 101;
        EXPECT_EQ(cells[x], expectedZ);
        if (x < 4 || (x >= 8 && x < 12)) {
            EXPECT_EQ(s.Get(x, 0), want);
        } else if (x < 8) {
            EXPECT_EQ(s.Get(x, 0), s.BackgroundPixel());
        } else {
            // Level 0 stays 0 under any threshold, as even 63/64 is cut away, so the expected
            // value varies just with the slot.
            EXPECT_EQ(s.Get(x, 1), shades.Pixel(set.bits, 0, 3, ShadeSlot(x, 1, false)));
        }
    }
    // A failing pixel between passing neighbours of the same word keeps colour and depth.
    cells.assign(cells.size(), 0);
    // Refilling the vector at its old size keeps its storage, so the row pointers in the depth
    // state are still good. At depth 200 the cells holding 0 pass and this one fails.
    cells[1] = 500;
    const RGB16 other = Colour(10, 20, 30);
    paint(0, 200, other, false);
    EXPECT_EQ(cells[1], 500u);
    EXPECT_EQ(cells[0], 200u);
    EXPECT_EQ(cells[2], 200u);
    // Still the colour of the first band: a failing pixel must keep its old value even where it
    // shares a memory word with pixels that are written.
    EXPECT_EQ(s.Get(1, 0), want);
    EXPECT_EQ(s.Get(0, 0), FillPixel(set.bits, other));
    EXPECT_EQ(s.Get(2, 0), FillPixel(set.bits, other));
    // A row past the buffer's last row uses row 0.
    DepthRows dr;
    // Column 3 of row 99 in a buffer of eight rows.
    SetupDepthRows(&dr, 3, 99);
    EXPECT_EQ(dr.testRow, cells.data() + 3);
    EXPECT_EQ(dr.testStride, 16);
    EXPECT_TRUE(s.SentinelsIntact());
    // The depth state still points into this test's vectors, which are freed on return, so later
    // painters must not see it. The checks above use EXPECT and not ASSERT, which would leave the
    // function before this line.
    RestoreDepthRouting(saved);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PainterTest, ::testing::ValuesIn(kSets),
    [](const auto& test) { return std::string(test.param.name); });

// Halves go towards positive infinity, not away from zero: -1.5 becomes -1 while -1.75 becomes -2.
// The value 0x17FFF is one step below 1.5 and still goes down.
TEST(FixRoundTest, HalvesRoundUp)
{
    EXPECT_EQ(FixRound(F(1.5)), 2);
    EXPECT_EQ(FixRound(F(-1.5)), -1);
    EXPECT_EQ(FixRound(F(-1.75)), -2);
    EXPECT_EQ(FixRound(0x17FFF), 1);
    EXPECT_EQ(FixRound(F(2.5)), 3);
}

TEST(SetupEdgeTest, SamplesAtRowCentres)
{
    Fixed x = 0, dx = F(4);
    // The change over the whole edge comes in and the step per row goes out: 4 over a height of 4
    // is 1. The first row centre, 3.5, lies 0.25 below the top at 3.25, so x moves on by a quarter
    // step.
    SetupEdge1(4, F(3.25), F(7.25), x, dx);
    EXPECT_EQ(dx, F(1));
    EXPECT_EQ(x, F(0.25));
    // One row: dx stays the whole change, x moves by the centre's fraction of the way.
    x = F(10), dx = F(8);
    SetupEdge1(1, F(2.25), F(3.25), x, dx);
    EXPECT_EQ(dx, F(8));
    EXPECT_EQ(x, F(10 + 8 * 0.25));
    // Two pairs share the one range.
    Fixed a = 0, da = F(4), b = F(1), db = F(-8);
    // The second pair falls by 8 over 4 rows, a step of -2, so its start moves by -2 * 0.25 from 1
    // to 0.5.
    SetupEdge2(4, F(3.25), F(7.25), a, da, b, db);
    EXPECT_EQ(da, F(1));
    EXPECT_EQ(db, F(-2));
    EXPECT_EQ(b, F(1 - 0.5));
    // Top and bottom are equal although two rows are asked for, so there is no height to divide
    // by.
    Fixed c = 0, dc = 0, d0 = 0, dd = 0, e = 0, de = 0, g = 0, dg = F(2);
    SetupEdge4(2, F(0), F(0), c, dc, d0, dd, e, de, g, dg);
    EXPECT_EQ(dg, 0); // no height: steps become 0
}

TEST(SpanTest, SixteenBitWidthOneTouchesOneHalf)
{
    Surface s(16, 8, 1);
    const uint32_t words[2] = {0x12341234, 0x12341234};
    // Two 16-bit pixels share a 32-bit word. Column 2 is the first half of its word and column 5
    // the second half, so the neighbour on either side must survive.
    SolidSpan16(SpanTarget16(2, 0), 0, 1, words);
    SolidSpan16(SpanTarget16(5, 0), 0, 1, words);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(s.Get(x, 0), x == 2 || x == 5 ? 0x1234u : s.BackgroundPixel()) << x;
}

TEST(SpanTest, TwentyFourBitWidthOneChangesThreeBytes)
{
    Surface s(24, 4, 1);
    const uint32_t words[2] = {0x00ABCDEF, 0x00ABCDEF};
    SolidSpan24(SpanTarget24(1, 0), 0, 1, words);
    const uint8_t* row = s.Row(0);
    for (int i = 0; i < 12; ++i) {
        // Pixel 1 occupies bytes 3 to 5, lowest byte first. The raw bytes are compared because a
        // 24-bit pixel does not line up with memory words.
        const uint8_t want = i == 3 ? 0xEF : i == 4 ? 0xCD : i == 5 ? 0xAB : kBackground;
        EXPECT_EQ(row[i], want) << i;
    }
}

TEST(SpanTest, EightBitSpansWriteOnlyTheirBytes)
{
    Surface s(8, 12, 1);
    const uint32_t words[2] = {0x77777777, 0x77777777};
    FillSpan8(SpanTarget8(3, 0), 0, 1, words);
    // Five bytes from column 5 start inside one 32-bit word and end inside the next, so both ends
    // are partial.
    FillSpan8(SpanTarget8(5, 0), 0, 5, words);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(s.Get(x, 0), x == 3 || (x >= 5 && x < 10) ? 0x77u : kBackground) << x;
    EXPECT_TRUE(s.SentinelsIntact());
}

TEST(SpanTest, ThirtyTwoBitCheckerboardIgnoresRowLength)
{
    // One odd and one even width. If parity were counted on from row to row, pixel (0,1) would be
    // number 7 at width 7 but number 8 at width 8; it has to be blank in both.
    for (int width : {7, 8}) {
        Surface s(32, width, 6);
        SyntheticEnvironment env(32);
        CurrentPortCache.colorEnvironment = &env;
        ScriptedClip clip;
        const PainterVertex all[4] = {{0, 0, 0}, {width, 0, 0}, {width, 6, 0}, {0, 6, 0}};
        const RGB16 c = Colour(1, 2, 3);
        FillPolygon32(nullptr, all, 4, &c, &c, &clip, kPaintFill, 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(s.Get(x, y) != s.BackgroundPixel(), ((x ^ y) & 1) == 0) << x << "," << y;
    }
}

TEST(EightBitTest, PatternWordsAndLineColour)
{
    Surface s(8, 8, 4);
    SyntheticEnvironment env(8);
    CurrentPortCache.colorEnvironment = &env;
    ScriptedClip clip;
    const PainterVertex all[4] = {{0, 0, 0}, {8, 0, 0}, {8, 4, 0}, {0, 4, 0}};
    const RGB16 c = Colour(40, 0, 0); // pattern bytes 40, 41, 42, 43
    FillPolygon8(nullptr, all, 4, &c, &c, &clip, kPaintFill | kPaintPattern, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t want = (y & 1) == 0 ? 42 + (x & 1) : 40 + (x & 1);
            EXPECT_EQ(s.Get(x, y), want) << x << "," << y;
        }
    // With the checkerboard the pattern flag is ignored: the fill index only.
    Surface t(8, 8, 4);
    // The first surface is still alive, so the new one is made the target explicitly.
    t.MakeCurrent();
    FillPolygon8(nullptr, all, 4, &c, &c, &clip, kPaintFill | kPaintPattern, 1);
    EXPECT_EQ(t.Get(0, 0), 40u);
    EXPECT_EQ(t.Get(1, 0), kBackground);
    EXPECT_EQ(t.Get(0, 1), kBackground);
    EXPECT_EQ(t.Get(1, 1), 40u);
    // Lines take byte 2 of the pattern word.
    Surface u(8, 8, 4);
    u.MakeCurrent();
    PlotLine8(nullptr, 0, 0, F(4), F(2), &c);
    int plotted = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (u.Get(x, y) != kBackground) {
                EXPECT_EQ(u.Get(x, y), 42u);
                // The line runs from column 0 to 4 and its end is left out.
                EXPECT_LT(x, 4);
                ++plotted;
            }
    // One pixel per column, since the line is longer across than down.
    EXPECT_EQ(plotted, 4);
}

// The larger coordinate is the one left out, whichever way the line runs: from 5 to 0 covers the
// same columns 0 to 4 as from 0 to 5. On the slope from (0,0) to (4,2), column 1 has its centre at
// 1.5, where y is 0.75 and the row 0; column 2 gives 1.25 and row 1. The last case begins and ends
// in the same pixel cell after rounding, so nothing is drawn.
TEST(LineTest, HalfOpenRowsAndColumnsInBothDirections)
{
    SyntheticEnvironment env(32);
    const RGB16 c = Colour(9, 9, 9);
    struct Row {
        double x0, y0, x1, y1;
        std::set<std::pair<int, int>> want;
    } rows[] = {
        {2, 0, 2, 5, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {0, 0, 5, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {5, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}}},
        {3.2, 1.1, 3.4, 1.3, {}},
    };
    for (const Row& r : rows) {
        Surface s(32, 8, 8);
        CurrentPortCache.colorEnvironment = &env;
        DrawLine32(nullptr, F(r.x0), F(r.y0), 0, F(r.x1), F(r.y1), 0, &c);
        std::set<std::pair<int, int>> got;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (s.Get(x, y) != s.BackgroundPixel())
                    got.insert({x, y});
        EXPECT_EQ(got, r.want) << r.x0 << "," << r.y0 << " to " << r.x1 << "," << r.y1;
    }
}

TEST(DitherTablesTest, RowsAsSpecified)
{
    InitDitherTables();
    // Thresholds are 64ths of a 16.16 unit, 1024 each, so 32768 is 32/64. Each value stands twice
    // because neighbouring columns share a threshold.
    const uint16_t row0[16] = {0, 0, 32768, 32768, 8192, 8192, 40960, 40960, 2048, 2048, 34816,
        34816, 10240, 10240, 43008, 43008};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(DitherThresholdRows[0][i], row0[i]);
    // The compact rows hold each threshold once: 64512 is 63 * 1024, the largest there is.
    const uint16_t compact7[8] = {64512, 31744, 56320, 23552, 62464, 29696, 54272, 21504};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(DitherCompactRows[7][i], compact7[i]);
    // Each step is the difference to the next distinct threshold in the row: 0 to 32768 is 32768,
    // and 32768 to 8192 is -24576. The last, -43008, leads from 43008 back to 0.
    const int32_t step0[8] = {32768, -24576, 32768, -38912, 32768, -24576, 32768, -43008};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(DitherStepRows[0][i], step0[i & 7]);
    for (int r = 0; r < 8; ++r) {
        int sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += DitherStepRows[r][i];
        // One period of eight steps must return to its start; any remainder would build up as a
        // drift in shade along a span.
        EXPECT_EQ(sum, 0);
    }
    // A second call changes nothing: cells altered since the first call stay as they are.
    DitherThresholdRows[3][3] ^= 0xFFFF;
    DitherCompactRows[5][2] ^= 0xFFFF;
    DitherStepRows[6][9] ^= 1;
    uint16_t before[8][16], compactBefore[8][8];
    int32_t stepBefore[8][16];
    std::memcpy(before, DitherThresholdRows, sizeof before);
    std::memcpy(compactBefore, DitherCompactRows, sizeof compactBefore);
    std::memcpy(stepBefore, DitherStepRows, sizeof stepBefore);
    InitDitherTables();
    EXPECT_EQ(std::memcmp(before, DitherThresholdRows, sizeof before), 0);
    EXPECT_EQ(std::memcmp(compactBefore, DitherCompactRows, sizeof compactBefore), 0);
    EXPECT_EQ(std::memcmp(stepBefore, DitherStepRows, sizeof stepBefore), 0);
    // Flipping the same bits again restores the tables, which are global and read by the tests
    // that follow.
    DitherThresholdRows[3][3] ^= 0xFFFF;
    DitherCompactRows[5][2] ^= 0xFFFF;
    DitherStepRows[6][9] ^= 1;
    // A value of n + 32/64 rounds up at the 32 cells whose threshold is at least 1/2.
    int up = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            up += ((F(10.5) + DitherCompactRows[r][c]) >> 16) == 11;
    EXPECT_EQ(up, 32);
}

} // namespace

namespace {

TEST(SpanTest, ShadedCheckerSpanSkipsAFirstPixelOfTheOtherParity)
{
    // A plain TEST has no fixture to prepare the tables, and it must also work when run alone or
    // first.
    InitDitherTables();
    SyntheticShadeTables shades;
    for (int bits : {16, 24, 32}) {
        Surface s(bits, 8, 2);
        ShadeRamp ramp;
        auto build = bits == 16 ? BuildShadeRamp16
            : bits == 24        ? BuildShadeRamp24
                                : BuildShadeRamp32;
        ASSERT_EQ(build(4, &ramp), 1);
        auto span = bits == 16 ? ShadedCheckerSpan16
            : bits == 24       ? ShadedCheckerSpan24
                               : ShadedCheckerSpan32;
        auto target = bits == 16 ? SpanTarget16 : bits == 24 ? SpanTarget24 : SpanTarget32;
        // The span starts at column 1, which is odd on an even row, so its first pixel is skipped
        // and drawing falls on 2 and 4. Reaching column 6 would mean that the skip had lengthened
        // the span.
        span(target(1, 0), 0, 5, 0, 0, &ramp); // columns 1..5 of even row 0
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(s.Get(x, 0) != s.BackgroundPixel(), x == 2 || x == 4) << bits << " " << x;
        EXPECT_EQ(s.Get(2, 0), shades.Pixel(bits, 0, 4));
    }
}

TEST(SpanTest, DepthTestedSpanAdvancesBothRowsPerColumn)
{
    Surface s(32, 6, 1);
    // The test and write rows are kept apart to show that depths are read from one and stored in
    // the other. Against depth 5, columns 1 and 3 fail with 9, and column 5 would pass but lies
    // past the five pixels of the span.
    uint32_t test[6] = {0, 9, 0, 9, 0, 0}, write[6] = {};
    SpanTarget t = SpanTarget32(0, 0);
    t.depth = {test, write, 0, 0};
    const uint32_t words[2] = {0x00112233, 0x00112233};
    SolidSpanZ32(t, 0, 5, 5, 0, words);
    for (int x = 0; x < 6; ++x) {
        const bool pass = x < 5 && test[x] <= 5;
        EXPECT_EQ(s.Get(x, 0), pass ? 0x00112233u : s.BackgroundPixel()) << x;
        // A pixel that fails leaves its write cell at 0, yet both rows still move on; otherwise
        // column 2 would be tested against the wrong cell.
        EXPECT_EQ(write[x], pass ? 5u : 0u) << x;
    }
}

} // namespace

namespace {

TEST(SpanTest, EightBitShadedSpanOfOneWholeLevelDrawsThatLevel)
{
    InitDitherTables();
    SyntheticShadeTables shades;
    Surface s(8, 12, 1);
    ShadeRamp ramps[4];
    ASSERT_EQ(BuildShadeRamps8(6, ramps), 1);
    // Both ends of the span have level 10 with no fraction. The largest threshold is below one
    // whole level, so dithering cannot lift any of the nine pixels to 11.
    FillShadedSpan8(SpanTarget8(1, 0), 9, F(10), F(10), &ramps[0], &ramps[1],
        DitherThresholdRows[0], DitherStepRows[0]);
    for (int x = 0; x < 12; ++x) {
        // Which of the two ramps a pixel uses follows the parity of its address, not of its
        // column, so the expectation is taken from the address as well.
        const uintptr_t a = reinterpret_cast<uintptr_t>(s.Row(0) + x);
        const uint32_t want
            = x >= 1 && x < 10 ? shades.Pixel(8, 10, 6, (a & 1) ? 0 : 1) : kBackground;
        EXPECT_EQ(s.Get(x, 0), want) << x;
    }
    EXPECT_TRUE(s.SentinelsIntact());
}

} // namespace
