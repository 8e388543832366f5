#include "library/textures/Wad2Textures.h"
#include "formats/TempDir.h"
#include "tests/formats/WadBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Entry {
    std::string name;
    uint8_t type;
    uint32_t width, height;
    uint8_t fill;
};

// A WAD2 file of mip textures (or other lumps) laid out one after another.
Bytes MakeWad(const std::vector<Entry>& entries)
{
    std::vector<WadTestLump> lumps;
    for (const Entry& e : entries) {
        const auto rows = [&e](uint32_t, uint32_t y) { return e.fill + y; };
        lumps.push_back({e.name, e.type, MipLumpBytes(e.name, e.width, e.height, rows)});
    }
    return WadBytes(lumps);
}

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

TEST(Wad2Textures, ListingKeepsUsableFirstOfEachName)
{
    TempDir dir;
    std::string path = dir / "t.wad";
    TempDir::Write(path,
        MakeWad({{"wall", TYP_MIPTEX, 16, 16, 1}, {"wall", TYP_MIPTEX, 8, 8, 2},
            {"WALL", TYP_MIPTEX, 8, 8, 3}, {"flat", TYP_MIPTEX, 0, 16, 4},
            {"palette", TYP_PALETTE, 8, 8, 5}, {"", TYP_MIPTEX, 8, 8, 6},
            {"*water", TYP_MIPTEX, 8, 8, 7}, {"+0_button", TYP_MIPTEX, 8, 8, 8},
            {"brick", TYP_MIPTEX, 8, 8, 9}}));
    WadLumpList list;
    ASSERT_EQ(LoadWadTextureList(path, list), 0);
    EXPECT_EQ(
        Names(list), (std::vector<std::string>{"wall", "WALL", "*water", "+0_button", "brick"}));
    // Each record keeps the entry and the header as read.
    TextureLumpInfo first = list.Lump(0);
    EXPECT_EQ(first.header.width, 16u);
    EXPECT_EQ(first.header.name, "wall");
    EXPECT_EQ(first.entry.filepos, 12u);
    EXPECT_EQ(first.entry.type, TYP_MIPTEX);
    EXPECT_EQ(list.Lump(4).header.offsets[0], 40u);
    EXPECT_EQ(list.GetElementSize(), int32_t(sizeof(TextureLumpRecord)));
    EXPECT_EQ(list.GetGrowthStep(), 1);
    list.Sort();
    std::vector<std::string> sorted = Names(list);
    ASSERT_EQ(sorted.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(sorted.begin(), sorted.begin() + 2),
        (std::vector<std::string>{"brick", "+0_button"}));
    EXPECT_EQ(sorted[4], "*water");
    // "wall" and "WALL" tie; both stay, next to each other.
    EXPECT_TRUE((sorted[2] == "wall" && sorted[3] == "WALL")
        || (sorted[2] == "WALL" && sorted[3] == "wall"));
    // Sorting moved whole records: each name still has its own header.
    for (int32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.Lump(i).header.name, list.EntryName(i));
    EXPECT_EQ(list.GetLockCount(), 0);
}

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

TEST(Wad2Textures, NotAWad2FileAndDamagedDirectories)
{
    TempDir dir;
    std::string path = dir / "x.wad";
    TempDir::Write(path, Bytes{'W', 'A', 'D', '3', 0, 0, 0, 0, 0, 0, 0, 0});
    WadLumpList list;
    std::string alert;
    EXPECT_EQ(LoadWadTextureList(path, list, &alert), kNotAWad2File);
    EXPECT_EQ(alert, "This file is not a WAD2 file.");
    Wad2Reader reader;
    alert.clear();
    EXPECT_EQ(reader.Open(path, &alert), -1);
    EXPECT_EQ(alert, "This file is not a WAD2 file.");

    // Huge counts and offsets beyond the file list only what is really there.
    Bytes wad = MakeWad({{"ok", TYP_MIPTEX, 8, 8, 1}});
    SetU32(&wad[4], 0xFFFFFFFFu);
    TempDir::Write(path, wad);
    ASSERT_EQ(LoadWadTextureList(path, list), 0);
    EXPECT_EQ(list.GetCount(), 1);
    SetU32(&wad[8], 0xFFFFFFF0u);
    TempDir::Write(path, wad);
    ASSERT_EQ(LoadWadTextureList(path, list), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(Wad2Textures, ReadingRowsByNameAndByLumpInfo)
{
    TempDir dir;
    std::string path = dir / "t.wad";
    TempDir::Write(
        path, MakeWad({{"Sky4", TYP_MIPTEX, 64, 32, 10}, {"other", TYP_MIPTEX, 8, 8, 0}}));
    Wad2Reader reader;
    ASSERT_EQ(reader.Open(path), 0);
    ASSERT_EQ(reader.FindTexture(TextureByName("SKY4")), 0);
    EXPECT_EQ(reader.Width(), 64u);
    EXPECT_EQ(reader.Height(), 32u);
    uint8_t row[64];
    for (int y = 0; y < 32; ++y) {
        ASSERT_EQ(reader.ReadRow(row, sizeof row), 0);
        EXPECT_EQ(row[0], 10 + y);
        EXPECT_EQ(row[63], 10 + y);
    }
    EXPECT_EQ(reader.ReadRow(row, sizeof row), -1);

    std::string alert;
    EXPECT_EQ(reader.FindTexture(TextureByName("nothere"), &alert), -1);
    EXPECT_EQ(alert, "This WAD2 file does not contain the texture \"nothere\".");

    WadLumpList list;
    ASSERT_EQ(LoadWadTextureList(path, list), 0);
    std::unique_ptr<TextureReference> copy = list.Lump(1).Clone();
    ASSERT_EQ(reader.FindTexture(*copy), 0);
    EXPECT_EQ(reader.Width(), 8u);
    ASSERT_EQ(reader.ReadRow(row, 8), 0);
    EXPECT_EQ(row[0], 0);

    // A lump info pointing beyond the file is refused.
    TextureLumpInfo bad = list.Lump(0);
    bad.header.offsets[0] = 0x7FFFFFF0;
    EXPECT_EQ(reader.FindTexture(bad, &alert), -1);

    TempDir::Write(path, MakeWad({{"pal", TYP_PALETTE, 8, 8, 0}}));
    Wad2Reader none;
    ASSERT_EQ(none.Open(path), 0);
    EXPECT_EQ(none.FindTexture(TextureByName("pal"), &alert), -1);
    EXPECT_EQ(alert, "This wadfile contains no textures.");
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
    // A reader gets its own 256-entry copy, built once.
    Wad2Reader reader;
    EXPECT_EQ(reader.Palette().GetCount(), 0);
    EXPECT_EQ(BuildGamePalette(reader), 0);
    ASSERT_EQ(reader.Palette().GetCount(), 256);
    ASSERT_EQ(reader.Palette().GetElementSize(), int32_t(sizeof(GameColor)));
    const void* block = reader.Palette().ItemPtr(0);
    for (int32_t i = 0; i < 256; ++i) {
        GameColor c;
        ASSERT_EQ(reader.Palette().GetItem(i, &c), 0);
        EXPECT_EQ(c.red, colors[size_t(i)].red);
        EXPECT_EQ(c.green, colors[size_t(i)].green);
        EXPECT_EQ(c.blue, colors[size_t(i)].blue);
    }
    EXPECT_EQ(BuildGamePalette(reader), 0);
    EXPECT_EQ(reader.Palette().ItemPtr(0), block);
    // A game folder with a palette lump supplies the real one.
    TempDir dir;
    TempDir::Write(dir / "gfx/palette.lmp", Bytes(768, 17));
    SetGamePaletteFolder(dir.path().string());
    EXPECT_EQ(GamePaletteColors()[143].red, 17 * 256);
    SetGamePaletteFolder("");
}

TEST(Wad2Textures, ALumpTooShortForItsHeaderIsNotListedOrRead)
{
    TempDir dir;
    std::string path = dir / "short.wad";
    // "short" holds the 8 bytes right in front of the next lump, so a 40-byte header read at its
    // position takes its width and height from the next lump's name ("ijkl", "mnop").
    const std::string next = "abcdefghijklmnop";
    Bytes wad = MakeWad({{"short", TYP_MIPTEX, 4, 4, 1}, {next, TYP_MIPTEX, 16, 16, 2}});
    size_t dir0 = GetU32(&wad[8]);
    SetU32(&wad[dir0], GetU32(&wad[dir0 + 32]) - 8);
    SetU32(&wad[dir0 + 4], 8);
    TempDir::Write(path, wad);
    WadLumpList list;
    ASSERT_EQ(LoadWadTextureList(path, list), 0);
    EXPECT_EQ(Names(list), std::vector<std::string>{next});
    Wad2Reader reader;
    ASSERT_EQ(reader.Open(path), 0);
    std::string alert;
    EXPECT_EQ(reader.FindTexture(TextureByName("short"), &alert), -1);
    EXPECT_EQ(alert, "The texture \"short\" is damaged in this WAD2 file.");
    ASSERT_EQ(reader.FindTexture(TextureByName(next)), 0);
    EXPECT_EQ(reader.Width(), 16u);
}
