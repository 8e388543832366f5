// The chooser's list of WAD2 textures: its order, and the game palette their pixels are in.
#include "library/textures/Wad2Textures.h"
#include "formats/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> Names(const WadLumpList& list)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        names.push_back(list.EntryName(i));
    return names;
}

// A list of bare entries with the given names, in that order.
void Fill(WadLumpList& list, const std::vector<std::string>& names)
{
    list.SetCount(0);
    for (const std::string& n : names) {
        TextureLumpInfo info;
        info.entry.type = TYP_MIPTEX;
        info.entry.SetName(n);
        ASSERT_GE(list.AppendLump(info), 0);
    }
}

int CompareNames(const std::string& a, const std::string& b)
{
    WadLumpList list;
    Fill(list, {a, b});
    return list.Compare(list.ItemPtr(0), list.ItemPtr(1));
}

} // namespace

TEST(Wad2Textures, CompareSkipsLiquidAndAnimationPrefixesAndIgnoresCase)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"wall", "WALL", 0}, // case is ignored
        {"Brick", "brick", 0},
        {"*water", "water", 0}, // a leading "*" is skipped
        {"**lava", "+0*lava", 0}, // only one: both leave "*lava"
        {"+0_button", "button", 0}, // "+", the next character and one "_"
        {"+1button", "button", 0}, // the "_" only when there is one
        {"+a__x", "_x", 0}, // a second "_" stays
        {"+0", "", 0},
        {"+", "", 0},
        {"x*water", "water", 1}, // only a leading mark counts
        {"*_a", "_a", 0}, // the "_" after a "*" stays
        {"a_b", "aab", -1}, // letters fold to lower case: "_" (0x5F) before "a"
        {"A_B", "aab", -1},
        {"[", "a", -1}, // "[" (0x5B) before "a", after "A" upper-cased
        {"abc", "abcd", -1}, // a prefix comes first
        {"*sky", "+0_sky", 0},
        {"zz", "*aa", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareNames(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareNames(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}


TEST(Wad2Textures, SortIsTheArraysQuicksortWithTheListsCompare)
{
    WadLumpList list;
    Fill(list,
        {"+1_door", "Wall", "*lava", "brick", "+0_door", "wall", "*WATER", "a_b", "aab", "door",
            "+a_sky"});
    list.Sort();
    std::vector<std::string> names = Names(list);
    ASSERT_EQ(names.size(), 11u);
    // Non-decreasing under the list's own rule, and every record kept.
    for (int32_t i = 1; i < list.GetCount(); ++i)
        EXPECT_LE(list.Compare(list.ItemPtr(i - 1), list.ItemPtr(i)), 0)
            << names[size_t(i - 1)] << " before " << names[size_t(i)];
    std::vector<std::string> expectedSet = {"+1_door", "Wall", "*lava", "brick", "+0_door", "wall",
        "*WATER", "a_b", "aab", "door", "+a_sky"};
    std::vector<std::string> got = names;
    std::sort(got.begin(), got.end());
    std::sort(expectedSet.begin(), expectedSet.end());
    EXPECT_EQ(got, expectedSet);
    // The keys in order: a_b, aab, brick, door x3, lava, sky, wall x2, water.
    EXPECT_EQ(names[0], "a_b");
    EXPECT_EQ(names[1], "aab");
    EXPECT_EQ(names[2], "brick");
    EXPECT_EQ(names[6], "*lava");
    EXPECT_EQ(names[7], "+a_sky");
    EXPECT_EQ(names[10], "*WATER");
    // The sort is the array's own pivot-at-low quicksort, not a stable one: with the ties below
    // it answers exactly this order, which a stable sort would not.
    Fill(list, {"b", "a", "A", "B"});
    list.Sort();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "a", "b", "B"}));
}


TEST(Wad2Textures, GamePaletteHasSixteenBitChannels)
{
    SetGamePaletteFolder("");
    const auto& colors = GamePaletteColors();
    ASSERT_EQ(colors.size(), 256u);
    EXPECT_EQ(colors[0].red, 0);
    EXPECT_EQ(colors[143].red, 252 * 256);
    EXPECT_EQ(colors[250].green, 168 * 256);
    EXPECT_EQ(colors[255].blue, 252 * 256);
    // A game folder with a palette lump supplies the real one.
    TempDir dir;
    TempDir::Write(dir / "gfx/palette.lmp", Bytes(768, 17));
    SetGamePaletteFolder(dir.path().string());
    EXPECT_EQ(GamePaletteColors()[143].red, 17 * 256);
    SetGamePaletteFolder("");
}
