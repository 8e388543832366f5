/*
 * These tests compare the colour tables, dither words and bitmap records with values recomputed
 * here from the same colours. The ColorEnvironmentTest cases pick a display depth with UseDisplay,
 * then fetch an environment for a pixel depth, so that palette and direct displays go through the
 * same checks. Colours go in as RGB16 with the 8-bit value in the high byte of each channel, and
 * table entries come back as red, green and blue packed into one word. The ColourMatcherTest cases
 * use no display: they build their own colour lists, which they destroy, and one test holds the
 * matcher to an exhaustive search.
 */
#include "platform/ColorEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "PortFixture.h"
#include "platform/DynArray.h"

namespace {

class ColorEnvironmentTest : public PortFixture {
protected:
    // Multiplying the low byte by 0x01010101 repeats it in all four bytes, so 0x2A gives
    // 0x2A2A2A2A. The result equals w only when the dither cell uses a single index.
    static bool FourBytesEqual(uint32_t w) { return (w & 0xFF) * 0x01010101u == w; }
    // The low byte of each channel stays zero, so 0xFC becomes 0xFC00, while the application table
    // stores 0xFCFC. Both give the same value after a shift right by 8.
    static RGB16 C8(int r, int g, int b)
    {
        return RGB16{uint16_t(r << 8), uint16_t(g << 8), uint16_t(b << 8)};
    }
};

TEST_F(ColorEnvironmentTest, AppColourTableHolds237Colours)
{
    const DynArray* t = BuildAppColorTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetCount(), 237);
    EXPECT_EQ(t->GetElementSize(), 6);
    RGB16 first{}, last{}, some{};
    t->GetItem(0, &first);
    t->GetItem(236, &last);
    t->GetItem(1, &some);
    EXPECT_EQ(first.red, 0xFC * 257);
    // The OR of the three channels is zero only if each one is, so the last colour must be black.
    EXPECT_EQ(last.red | last.green | last.blue, 0);
    EXPECT_EQ(some.green, 0xB8 * 257);
    EXPECT_EQ(BuildAppColorTable(), t); // built once
}

TEST_F(ColorEnvironmentTest, PaletteDisplayGetsTheApplicationPalette)
{
    UseDisplay(8);
    HPALETTE pal = GetAppPalette();
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(AppPalette, pal); // what the screen DC and the drawing layer select
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
    const DynArray* t = BuildAppColorTable();
    const uint32_t* table = GetColorTable256();
    // The 237 application colours fill palette entries 10 to 246, leaving ten static entries below
    // them and nine above.
    for (int i = 0; i < 237; ++i) {
        RGB16 c{};
        t->GetItem(i, &c);
        const int r = c.red >> 8, g = c.green >> 8, b = c.blue >> 8;
        const PALETTEENTRY& p = e[10 + i];
        EXPECT_EQ(p.peRed, r) << i;
        EXPECT_EQ(p.peGreen, g) << i;
        // The palette's blue is forced odd, except that 0xFF becomes 0xFE: 0x00 turns into 0x01
        // and 0x10 into 0x11. The colour table checked below keeps the unaltered blue, so the two
        // must not be compared directly.
        EXPECT_EQ(p.peBlue, b == 0xFF ? 0xFE : (b | 1)) << i;
        EXPECT_EQ(p.peFlags, PC_NOCOLLAPSE) << i;
        EXPECT_EQ(table[10 + i], uint32_t(r << 16 | g << 8 | b)) << i;
    }
    // The static entries keep the system palette's colours.
    PALETTEENTRY sys[256];
    HDC dc = GetDC(nullptr);
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys), 256u);
    ReleaseDC(nullptr, dc);
    for (int i : {0, 9, 255})
        EXPECT_EQ(table[i], uint32_t(sys[i].peRed << 16 | sys[i].peGreen << 8 | sys[i].peBlue));
    EXPECT_EQ(e[0].peFlags, 0);
    HWND w = CreateWindowExA(0, "STATIC", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GE(RealizeAppPalette(w), 0);
    DestroyWindow(w);
}

TEST_F(ColorEnvironmentTest, DirectDisplayTableHoldsStaticAndApplicationColours)
{
    // No display is chosen in this test, so the fixture's starting display must be one without a
    // palette for these null results to hold.
    EXPECT_EQ(GetAppPalette(), nullptr);
    EXPECT_EQ(AppPalette, nullptr);
    EXPECT_EQ(RealizeAppPalette(nullptr), 0);
    const uint32_t* t = GetColorTable256();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t[i], kStandardColors16[i]);
    EXPECT_EQ(t[8], 0xC0DCC0u);
    EXPECT_EQ(t[9], 0xA6CAF0u);
    EXPECT_EQ(t[10], 0xFCFCFCu);
    EXPECT_EQ(t[77], 0u); // application colour 67 is the standard 80 80 80
    EXPECT_EQ(t[78], 0x807064u); // its neighbour is kept
    // Here entry 246 is a static colour. On a palette display the same entry holds application
    // colour 236, because 10 + 236 = 246.
    EXPECT_EQ(t[246], 0xFFFBF0u);
    EXPECT_EQ(t[247], 0xA0A0A4u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t[248 + i], kStandardColors16[8 + i]);
    const uint32_t* t16 = GetColorTable16();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t16[i], kStandardColors16[i]);
}

// Every exact colour lands in a one-colour cell; every other cell's first pick is the entry
// with the smallest score for the cell's centre.
TEST_F(ColorEnvironmentTest, InverseTableOnPaletteAndDirectDisplays)
{
    for (int display : {8, 32}) {
        for (int depth : {8, 4}) {
            SCOPED_TRACE(display * 100 + depth);
            UseDisplay(display);
            const ColorEnvironment* env = GetColorEnvironment(depth);
            ASSERT_NE(env, nullptr);
            ASSERT_EQ(env->IsValid(), 1);
            // Depths 8 and 4 must be indexed even on the 32-bit display: the mode follows the
            // depth asked for, not the screen.
            ASSERT_EQ(env->IsDirectMode(), 0);
            ASSERT_EQ(env->GetEntryCount(), 1 << depth);
            const ColorEnvironment::Entry* e = env->GetEntries();
            for (int i = 0; i < env->GetEntryCount(); ++i) {
                const uint32_t w = env->LookupColor(C8(e[i].red, e[i].green, e[i].blue));
                ASSERT_TRUE(FourBytesEqual(w)) << i << " " << std::hex << w;
            }
            const uint32_t* inv = env->GetInverseTable();
            // A cell number holds four bits for each channel, red highest, and its centre is 16 *
            // n + 8. Cell 0x3A5 therefore has the centre 56, 168, 88.
            for (int cell = 0; cell < 4096; ++cell) {
                const int t[3]
                    = {16 * (cell >> 8) + 8, 16 * (cell >> 4 & 15) + 8, 16 * (cell & 15) + 8};
                // Cells that contain an entry's own colour are skipped, since the loop above has
                // already required them to hold one repeated index.
                bool exact = false;
                for (int i = 0; i < env->GetEntryCount(); ++i)
                    exact = exact
                        || (QuantiseChannel(e[i].red) << 8 | QuantiseChannel(e[i].green) << 4
                               | QuantiseChannel(e[i].blue))
                            == cell;
                if (exact)
                    continue;
                int best = 0, bestScore = 1 << 30;
                for (int i = 0; i < env->GetEntryCount(); ++i) {
                    const int d[3] = {e[i].red - t[0], e[i].green - t[1], e[i].blue - t[2]};
                    // Each channel's distance is cut down to a multiple of 8, then uneven errors
                    // are penalised, red against green four times as heavily. Errors of 10, 10, 10
                    // score 24, while 10, -10, 0 scores 16 + 80 + 20 = 116, so a shift in
                    // brightness beats a shift in hue.
                    const int s = std::abs(d[0]) / 8 * 8 + std::abs(d[1]) / 8 * 8
                        + std::abs(d[2]) / 8 * 8 + 4 * std::abs(d[0] - d[1]) + std::abs(d[0] - d[2])
                        + std::abs(d[1] - d[2]);
                    // The strict comparison lets the lowest entry win a tie, so the order of the
                    // entries matters.
                    if (s < bestScore) {
                        bestScore = s;
                        best = i;
                    }
                }
                // The first pick may have moved to byte 0 or stayed in byte 3.
                const int first = int(inv[cell] >> 24), moved = int(inv[cell] & 0xFF);
                ASSERT_TRUE(first == e[best].index || moved == e[best].index)
                    << cell << " " << std::hex << inv[cell];
                // All four indices must fit the depth. At depth 4 an index of 16 or more would
                // spill into its neighbour when the bytes are packed into nibbles.
                for (int k = 0; k < 4; ++k) {
                    const int b = int(inv[cell] >> (8 * k) & 0xFF);
                    ASSERT_LT(b, 1 << depth);
                }
            }
        }
    }
}

// A mid grey between palette greys is dithered from the greys around it, so the cell's mean
// comes near the target.
TEST_F(ColorEnvironmentTest, DitherCellsAverageTowardTheTarget)
{
    UseDisplay(32);
    const ColorEnvironment* env = GetColorEnvironment(4);
    for (int g4 : {3, 5, 9, 13}) {
        // Repeating the four bits in each channel selects a grey cell: 5 gives cell 0x555, whose
        // centre is 88.
        const uint32_t w = env->GetInverseTable()[g4 << 8 | g4 << 4 | g4];
        int sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += env->IndexToColor(int(w >> (8 * k) & 0xFF)).green;
        const int target = 16 * g4 + 8;
        // The allowance of 48 is three cell widths, which leaves room for how few greys a
        // 16-colour table offers.
        EXPECT_LE(std::abs(sum / 4 - target), 48) << g4 << " " << std::hex << w;
    }
}

TEST_F(ColorEnvironmentTest, FourBitWordsPackIndicesIntoNibbles)
{
    UseDisplay(32);
    const ColorEnvironment* env = GetColorEnvironment(4);
    // The fixed seed makes the generator yield the same numbers on every run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    for (int n = 0; n < 200; ++n) {
        const RGB16 c = C8(int(rng() & 255), int(rng() & 255), int(rng() & 255));
        const uint32_t w = env->LookupColor(c);
        // Byte 3 is the cell's main index, the one that IndexOf returns and that a solid fill
        // repeats. The other three matter only to the pattern word.
        const uint32_t b0 = w & 0xF, b1 = w >> 8 & 0xF, b2 = w >> 16 & 0xF, b3 = w >> 24 & 0xF;
        EXPECT_EQ(env->IndexOf(c), int(b3));
        EXPECT_EQ(env->ColorToFillWord(c), b3 * 0x11111111u);
        // Two indices share a byte, and each byte is doubled to fill half of the word. With b0 to
        // b3 equal to 1, 2, 3, 4, low is 0x21, high is 0x43 and the word is 0x43432121.
        const uint32_t low = b1 << 4 | b0, high = b3 << 4 | b2;
        EXPECT_EQ(env->ColorToPatternWord(c), (high * 0x101u) << 16 | low * 0x101u);
    }
    const RGB16 red = C8(0xFF, 0, 0);
    EXPECT_EQ(env->IndexOf(red), 9);
    // Red is an exact table colour, so its cell is not dithered and the pattern word equals a
    // solid fill of index 9.
    EXPECT_EQ(env->ColorToPatternWord(red), 0x99999999u);
    const ColorEnvironment* env8 = GetColorEnvironment(8);
    EXPECT_EQ(env8->ColorToFillWord(red), uint32_t(env8->IndexOf(red)) * 0x01010101u);
    // At depth 8 an index already takes a whole byte, so the lookup word serves as the pattern
    // without repacking.
    EXPECT_EQ(
        env8->ColorToPatternWord(C8(0x12, 0x34, 0x56)), env8->LookupColor(C8(0x12, 0x34, 0x56)));
    EXPECT_EQ(Packed(Index2Color(9)), 0xA6CAF0u);
    // Index 300 lies beyond the 256 entries and must still give an answer, with red zero.
    EXPECT_EQ(Index2Color(300).red, 0);
    EXPECT_EQ(Color2Index(C8(0xA6, 0xCA, 0xF0)), 9);
}

TEST_F(ColorEnvironmentTest, DirectDepthsProbeTheirChannelTables)
{
    for (int display : {16, 24, 32}) {
        UseDisplay(display);
        const ColorEnvironment* e16 = GetColorEnvironment(16);
        ASSERT_EQ(e16->IsDirectMode(), 1);
        // The last entries of the three channel tables together set all fifteen colour bits in
        // both halves of the word, so each table must already hold its bits twice.
        EXPECT_EQ(e16->GetChannelTable(0)[255] | e16->GetChannelTable(1)[255]
                | e16->GetChannelTable(2)[255],
            0x7FFF7FFFu);
        // Channels below 8 lose all their bits when five are kept, so 1, 2, 3 becomes pixel 0.
        EXPECT_EQ(e16->IndexOf(C8(1, 2, 3)), 0);
        for (int depth : {16, 24, 32}) {
            const ColorEnvironment* env = GetColorEnvironment(depth);
            ASSERT_EQ(env->IsDirectMode(), 1) << depth;
            EXPECT_EQ(env->GetEntryCount(), 0);
            // Steps of 15, 17 and 51 all divide 255, so each channel is tried at both of its
            // extremes.
            for (int r = 0; r < 256; r += 15)
                for (int g = 0; g < 256; g += 17)
                    for (int b = 0; b < 256; b += 51) {
                        uint32_t want;
                        if (depth == 16) {
                            // Five bits are kept from each channel and the pixel is stored twice.
                            // For 255, 0, 51 the pixel is 0x7C06 and the word 0x7C067C06.
                            const uint32_t p = uint32_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
                            want = p | p << 16;
                        } else {
                            want = uint32_t(r << 16 | g << 8 | b);
                        }
                        ASSERT_EQ(env->ColorToFillWord(C8(r, g, b)), want) << depth;
                        ASSERT_EQ(env->ColorToPatternWord(C8(r, g, b)), want) << depth;
                    }
        }
    }
}

TEST_F(ColorEnvironmentTest, BitmapInfoDescribesTheBitmap)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, 13, 7);
    BitmapRecord r{};
    // The two failures have separate codes: a record size of 56 is refused with -3, and a null
    // bitmap with an accepted size gives -4. Success returns the size itself.
    EXPECT_EQ(BitmapInfo(screen, bm, 56, &r), -3);
    EXPECT_EQ(BitmapInfo(screen, nullptr, 60, &r), -4);
    ASSERT_EQ(BitmapInfo(screen, bm, 60, &r), 60);
    EXPECT_EQ(r.size, 60);
    EXPECT_EQ(r.dc, screen);
    EXPECT_EQ(r.bitmap, bm);
    EXPECT_EQ(r.width, 13);
    EXPECT_EQ(r.absoluteHeight, 7);
    EXPECT_EQ(r.depth, r.planes * r.bitsPerPixel);
    // Rows may be padded, so the row length has only a lower bound.
    EXPECT_GE(r.rowBytes * 8, 13 * r.bitsPerPixel);
    EXPECT_EQ(r.bits, r.bitsAgain);
    EXPECT_EQ(r.limit, 0x7FFFFFFF);
    DeleteObject(bm);
    ReleaseDC(nullptr, screen);
}

// ---- HSV matcher ----

TEST(ColourMatcherTest, RgbToHsvOfPrimariesAndGrey)
{
    // Hue runs round a circle of 256 steps, which puts green at 85 and blue at 170. Magenta lies a
    // sixth of a turn before red, at -42, and wraps to 214. Greys have no saturation and report
    // hue 0.
    struct Case {
        int r, g, b, h, s, v;
    } cases[] = {
        {255, 0, 0, 0, 255, 255}, {0, 255, 0, 85, 255, 255}, {0, 0, 255, 170, 255, 255},
        {128, 128, 128, 0, 0, 128}, {0, 0, 0, 0, 0, 0},
        {255, 0, 255, 214, 255, 255}, // a negative hue wraps
    };
    for (const Case& c : cases) {
        int h, s, v;
        RgbToHsv(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(v, c.v);
    }
}

// Builds a list from packed red, green, blue words, placing each byte in the high half of its
// channel. The list is on the heap and the caller must call Destroy on it.
DynArray* ListOf(std::initializer_list<uint32_t> colours)
{
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 8);
    for (uint32_t c : colours) {
        const RGB16 rgb{
            uint16_t((c >> 16) << 8), uint16_t((c >> 8 & 0xFF) << 8), uint16_t((c & 0xFF) << 8)};
        list->Append(&rgb);
    }
    return list;
}

// The nearest entry by the HSV distance, searched over the whole palette for every request.
int BruteNearest(const DynArray* list, int r, int g, int b, int bits)
{
    // With fewer than 8 bits a channel is replaced by the middle of its step. At 4 bits, 130
    // becomes (8 * 2 + 1) << 3 = 136, as does every value from 128 to 143.
    auto centre = [&](int v) { return bits < 8 ? ((v >> (8 - bits)) * 2 + 1) << (7 - bits) : v; };
    auto sine = [](int h, bool cosine) {
        const double theta = h * 2 * 3.14159 / 256;
        // The truncation counts, because the test demands the same index for each request: an
        // angle of 32 gives 90.5, which is cut to 90.
        return int32_t(float(128 * (cosine ? std::cos(theta) : std::sin(theta))));
    };
    int h, s, v;
    RgbToHsv(centre(r), centre(g), centre(b), &h, &s, &v);
    int best = 0;
    uint64_t bestD = ~0ull;
    for (int i = 0; i < list->GetCount(); ++i) {
        RGB16 c{};
        list->GetItem(i, &c);
        int h2, s2, v2;
        RgbToHsv(c.red >> 8, c.green >> 8, c.blue >> 8, &h2, &s2, &v2);
        uint64_t d;
        if (s == 0 && s2 != 0) {
            // A grey request puts every coloured entry at one fixed distance, far above what the
            // formula below can reach. A coloured entry can thus win only when the list has no
            // grey.
            d = 0x80000000u;
        } else {
            // Hue and saturation become a point on a disc and the value its height, so hues 250
            // and 5 count as close although their numbers are far apart.
            const int64_t x = ((s * sine(h, false)) >> 8) - ((s2 * sine(h2, false)) >> 8);
            const int64_t y = ((s * sine(h, true)) >> 8) - ((s2 * sine(h2, true)) >> 8);
            d = uint64_t(x * x + y * y + int64_t(v - v2) * (v - v2));
        }
        // Ties keep the earlier entry. As bestD starts at the maximum, even a list of equally
        // distant colours yields index 0.
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

TEST(ColourMatcherTest, MatchAgreesWithABruteForceSearch)
{
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 8);
    std::mt19937 rng(11);
    for (int i = 0; i < 60; ++i) {
        const RGB16 c{uint16_t((rng() & 255) << 8), uint16_t((rng() & 255) << 8),
            uint16_t((rng() & 255) << 8)};
        list->Append(&c);
    }
    // Four bits make many requests share a cell, while eight bits keep each colour distinct, so
    // both ways of rounding a request are tried.
    for (int bits : {4, 8}) {
        ColourMatcher m;
        ASSERT_EQ(m.Init(list, bits, bits, bits), 0);
        for (int n = 0; n < 3000; ++n) {
            const int r = int(rng() & 255), g = int(rng() & 255), b = int(rng() & 255);
            ASSERT_EQ(m.Match(r, g, b), BruteNearest(list, r, g, b, bits))
                << bits << ": " << r << "," << g << "," << b;
            ASSERT_EQ(m.Match(r, g, b), BruteNearest(list, r, g, b, bits)); // cached
        }
    }
    list->Destroy();
}

TEST(ColourMatcherTest, GreysAvoidColouredEntriesAndDepthsAreLimited)
{
    DynArray* coloured = ListOf({0x00FF00, 0xFF0000, 0x0000FF});
    ColourMatcher m;
    // Bit counts are limited to the range 1 to 8: 0 is raised to 1, 12 is lowered to 8, and 4 is
    // kept.
    ASSERT_EQ(m.Init(coloured, 0, 12, 4), 0);
    EXPECT_EQ(m.GetRedBits(), 1);
    EXPECT_EQ(m.GetGreenBits(), 8);
    EXPECT_EQ(m.GetBlueBits(), 4);
    EXPECT_EQ(m.Match(200, 200, 200), 0); // only coloured entries: the first
    coloured->Destroy();
    DynArray* mixed = ListOf({0xFF0000, 0x808080, 0x00FF00, 0xF0F0F0});
    // The matcher is used again after its first list is gone, so a second Init must replace
    // everything taken from that list before Match is called.
    ASSERT_EQ(m.Init(mixed, 8, 8, 8), 0);
    EXPECT_EQ(m.Match(130, 130, 130), 1);
    EXPECT_EQ(m.Match(250, 250, 250), 3);
    EXPECT_EQ(m.Match(250, 10, 10), 0);
    EXPECT_EQ(m.Match(10, 240, 10), 2);
    mixed->Destroy();
}

} // namespace
