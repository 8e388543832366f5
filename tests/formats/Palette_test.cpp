/*
 * Checks the nearest-colour search and the ways a game palette is found. The search runs on a grey
 * ramp with a few entries changed, so the expected index follows from the colour asked for.
 * GamePalette is tried on one folder as it fills up: empty it gives the built-in fallback, then a
 * pack supplies the palette, and last a loose file takes over from the pack.
 */
#include "formats/FileIO.h"
#include "formats/Pak.h"
#include "formats/Palette.h"
#include "formats/TempDir.h"

#include <gtest/gtest.h>

namespace {

PaletteBytes GreyPalette()
{
    PaletteBytes p;
    for (int i = 0; i < 256; ++i)
        p[size_t(3 * i)] = p[size_t(3 * i + 1)] = p[size_t(3 * i + 2)] = uint8_t(i);
    return p;
}

} // namespace

// Grey 100 ends up at entries 10, 20 and 100, and the lowest index wins. For (51, 52, 53) entry 52
// is off by 1, 0, 1, while 51 and 53 are off by 0, 1 and 2 in some order.
TEST(FindNearestColor, TiesBlackAndFarColours)
{
    PaletteBytes p = GreyPalette();
    for (int i : {10, 20})
        p[size_t(3 * i)] = p[size_t(3 * i + 1)] = p[size_t(3 * i + 2)] = 100;
    EXPECT_EQ(FindNearestColor(100, 100, 100, 0, 255, p.data()), 10);
    EXPECT_EQ(FindNearestColor(0, 0, 0, 0, 254, p.data()), 0);
    // Pure black answers 0 even when the range excludes it.
    EXPECT_EQ(FindNearestColor(0, 0, 0, 5, 254, p.data()), 0);
    EXPECT_EQ(FindNearestColor(400, 400, 400, 0, 255, p.data()), 255);
    EXPECT_EQ(FindNearestColor(400, 400, 400, 0, 254, p.data()), 254);
    EXPECT_EQ(FindNearestColor(50, 50, 50, 20, 10, p.data()), 0); // last below first
    EXPECT_EQ(FindNearestColor(51, 52, 53, 0, 255, p.data()), 52);
    // Far outside the 32-bit domain of the sums: still the nearest entry, no overflow.
    EXPECT_EQ(FindNearestColor(40000, 40000, 40000, 0, 255, p.data()), 255);
}

TEST(GamePalette, FallbackHoldsTheAnchors)
{
    const PaletteBytes& p = FallbackGamePalette();
    struct Anchor {
        int index, r, g, b;
    };
    const Anchor anchors[] = {
        {0, 0, 0, 0},
        {1, 0, 0, 0},
        {31, 252, 252, 252},
        {32, 8, 8, 12},
        {47, 188, 196, 220},
        {48, 32, 24, 20},
        {128, 24, 4, 4},
        {143, 252, 0, 0},
        {240, 100, 38, 116},
        {250, 88, 168, 232},
        {254, 252, 172, 24},
        {255, 252, 252, 252},
    };
    for (const Anchor& a : anchors) {
        SCOPED_TRACE(a.index);
        EXPECT_EQ(p[size_t(3 * a.index)], a.r);
        EXPECT_EQ(p[size_t(3 * a.index + 1)], a.g);
        EXPECT_EQ(p[size_t(3 * a.index + 2)], a.b);
    }
    // The grey ramp rises in steps of 4 to 12.
    for (int i = 2; i < 32; ++i) {
        // Measured on red alone; the ramp runs from 0 at entry 1 to 252 at entry 31.
        int step = p[size_t(3 * i)] - p[size_t(3 * (i - 1))];
        EXPECT_GE(step, 4) << i;
        EXPECT_LE(step, 12) << i;
        EXPECT_EQ(p[size_t(3 * i)] % 4, 0);
    }
}

TEST(GamePalette, ShortPaletteFileLeavesThePaletteUnchanged)
{
    TempDir dir;
    std::string path = dir / "palette.lmp";
    TempDir::Write(path, Bytes(700, 9));
    PaletteBytes p = GreyPalette();
    EXPECT_EQ(LoadPaletteFile(path, p.data()), kFileReadError);
    // 700 bytes are short of 768, and not even the part that could be read may reach the caller's
    // palette.
    EXPECT_EQ(p, GreyPalette());
    Bytes longer(800, 7);
    TempDir::Write(path, longer);
    EXPECT_EQ(LoadPaletteFile(path, p.data()), kFileOk);
    // Of a longer file the first 768 bytes are used, up to this last one.
    EXPECT_EQ(p[767], 7);
}

TEST(GamePalette, FoundLooseOrInsideAPackElseFallback)
{
    TempDir dir;
    EXPECT_EQ(GamePalette((dir / "nothing")), FallbackGamePalette());
    EXPECT_EQ(GamePalette(dir.path().string()), FallbackGamePalette());

    // Inside PAK0.PAK (upper-case names, as game data often is).
    Bytes palette(768);
    for (size_t i = 0; i < 768; ++i)
        palette[i] = uint8_t(i * 7);
    // The zeros are the directory's offset and length, filled in below once they are known.
    Bytes pak = {'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0};
    pak.insert(pak.end(), palette.begin(), palette.end());
    Bytes directory;
    PutPakEntry(directory, "GFX/Palette.lmp", 12, 768);
    // Taken before the directory is appended, so the size is also the directory's offset: 12 + 768
    // = 780.
    SetU32(pak.data() + 4, uint32_t(pak.size()));
    SetU32(pak.data() + 8, uint32_t(directory.size()));
    pak.insert(pak.end(), directory.begin(), directory.end());
    TempDir::Write(dir / "PAK0.PAK", pak);
    PaletteBytes got = GamePalette(dir.path().string());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), palette.begin()));

    // A loose gfx/palette.lmp is preferred.
    TempDir::Write(dir / "gfx/palette.lmp", Bytes(768, 3));
    got = GamePalette(dir.path().string());
    // The pack's byte here would be 700 modulo 256 = 188, so 3 can only come from the loose file.
    EXPECT_EQ(got[100], 3);
}
