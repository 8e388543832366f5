/*
 * Checks the shared tables and scratch lists behind the walk view's drawing: shade maps, palette
 * remapping, list rings and the fixed-point square root. The two shade map tests hold a Tables
 * object, which builds the maps at the start and frees them when the test leaves its scope.
 * Expected shades come from Darken, which repeats the arithmetic apart from the table builder. The
 * scratch and square root tests call their own set-up functions.
 */
#include "walkview/RenderTables.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ColorEnvironment.h"

namespace {

// The maps are built while the colour environments exist and freed before them. An ASSERT macro
// returns from its function, which a constructor does not allow, so a failure here is recorded and
// the test body still runs.
struct Tables {
    Tables()
    {
        InitColorEnvironments();
        EXPECT_NE(GetColorEnvironment(8), nullptr);
        EXPECT_EQ(ShadeTables::Build(), 1);
    }
    ~Tables()
    {
        ShadeTables::Free();
        ShutdownColorEnvironments();
    }
};

// The added 15 rounds the division by 31 to the nearest value. Level 16 takes 255 to (255 * 15 +
// 15) / 31 = 3840 / 31 = 123.
int Darken(int c, int level) { return (c * (31 - level) + 15) / 31; }

TEST(RenderTablesTest, ShadeLevelsDarkenEveryPaletteColour)
{
    Tables t;
    ASSERT_NE(ShadeDeviceRows, nullptr);
    const ColorEnvironment* env8 = GetColorEnvironment(8);
    const ColorEnvironment* env32 = GetColorEnvironment(32);
    const ColorEnvironment* env16 = GetColorEnvironment(16);
    ASSERT_NE(env8, nullptr);
    for (int level : {0, 1, 16, 30, 31}) {
        for (int r = 0; r < 256; r += 7) {
            const RGB16 c = env8->IndexToColor16(r);
            const RGB16 s = {uint16_t(Darken(c.red >> 8, level) << 8),
                uint16_t(Darken(c.green >> 8, level) << 8),
                uint16_t(Darken(c.blue >> 8, level) << 8)};
            const auto* map = static_cast<const uint8_t*>(ShadeDeviceRows[level][12]);
            // Level 0 must give back the index itself. Going through a best match could answer
            // another index when two palette entries share a colour.
            if (level == 0)
                EXPECT_EQ(map[r], r);
            else
                EXPECT_EQ(map[r], uint8_t(env8->ColorToPatternWord(s) >> 24));
            ASSERT_NE(env32, nullptr);
            ASSERT_NE(env16, nullptr);
            EXPECT_EQ(static_cast<const uint32_t*>(ShadeDeviceRows[level][18])[r],
                env32->ColorToFillWord(s));
            EXPECT_EQ(static_cast<const uint16_t*>(ShadeDeviceRows[level][19])[r],
                uint16_t(env16->ColorToFillWord(s)));
        }
    }
    // Level 31 is black, and every colour's best match for it.
    const RGB16 black = {0, 0, 0};
    const auto* dark = static_cast<const uint8_t*>(ShadeDeviceRows[31][12]);
    for (int r = 0; r < 256; r++)
        EXPECT_EQ(dark[r], uint8_t(env8->ColorToPatternWord(black) >> 24));
    for (int slot = 0; slot < 8; slot++)
        for (int r = 0; r < 256; r++)
            EXPECT_EQ(static_cast<const uint8_t*>(ShadeDeviceRows[5][slot])[r], 0);
}

TEST(RenderTablesTest, DarkeningArithmetic)
{
    EXPECT_EQ(Darken(255, 16), 123);
    EXPECT_EQ(Darken(255, 0), 255);
    EXPECT_EQ(Darken(255, 31), 0);
}

TEST(RenderTablesTest, RemapGoesThroughTheDeviceIndices)
{
    Tables t;
    uint8_t reverse[256];
    for (int i = 0; i < 256; i++)
        reverse[i] = uint8_t(255 - i);
    // Entries 0 to 199 go through reverse, so 199 becomes 56. Entry 200 would be 55 but keeps 200,
    // and the environment rows stay as they were.
    ShadeTables::Remap(reverse, 200);
    const auto* dev = static_cast<const uint8_t*>(ShadeDeviceRows[0][13]);
    const auto* env = static_cast<const uint8_t*>(ShadeTables::EnvironmentRows()[0][13]);
    EXPECT_EQ(dev[10], 245);
    EXPECT_EQ(env[10], 10);
    EXPECT_EQ(dev[199], 56);
    EXPECT_EQ(dev[200], 200) << "indices past the entry count keep their values";
}

TEST(RenderTablesTest, ScratchRingsComeRoundAfterFive)
{
    ASSERT_EQ(InitRenderTables(), 0);
    ScratchRing::Reserve(4);
    void* seen[6];
    for (void*& p : seen)
        p = ScratchRing::NextPair1();
    // The sixth call hands out the first list again, so a caller's list is overwritten five calls
    // later.
    EXPECT_EQ(seen[5], seen[0]);
    for (int i = 0; i < 5; i++)
        for (int j = i + 1; j < 5; j++)
            EXPECT_NE(seen[i], seen[j]);
    // Growth keeps every list locked and big enough.
    ScratchRing::Reserve(100);
    auto* triple = static_cast<int32_t*>(ScratchRing::NextTriple2());
    ASSERT_NE(triple, nullptr);
    triple[3 * 399 + 2] = 7; // the last element of 400
    auto* big = static_cast<int32_t*>(GetBigScratch(50));
    ASSERT_NE(big, nullptr);
    big[3 * 49 + 2] = 1;
    ReserveSplitLists(30);
    // Reserving 30 has to leave room for 60 pairs and 60 triples; the writes below touch the last
    // integer of each.
    ASSERT_NE(g_splitPairs[1], nullptr);
    g_splitPairs[1][2 * 59 + 1] = 1;
    g_splitTriples[1][3 * 59 + 2] = 1;
    FreeRenderTables();
    EXPECT_EQ(g_splitTriples[1], nullptr);
}

TEST(RenderTablesTest, SquareRootsFromTheTable)
{
    BuildSqrtTable();
    EXPECT_EQ(FixSqrt(0), 0);
    EXPECT_EQ(FixSqrt(-5), 0);
    EXPECT_EQ(FixSqrt(0x10000), 0x10000);
    EXPECT_EQ(FixSqrt(0x40000), 0x20000);
    EXPECT_EQ(FixSqrt(0x8000), 46340);
    // The largest input is looked up as 127/256 and scaled by 256, giving about 180.3 where the
    // true root is about 181.0.
    EXPECT_EQ(FixSqrt(0x7FFFFFFF), Fixed(65536.0 * std::sqrt(127 / 256.0)) << 8);
    for (Fixed x : {1, 100, 0x3FFF, 0x12345, 0x1000000, 0x7654321}) {
        double want = std::sqrt(x / 65536.0) * 65536.0;
        EXPECT_NEAR(FixSqrt(x), want, want / 64 + 1) << x;
    }
}

} // namespace
