#include "library/textures/Wad2Textures.h"
#include "formats/TempDir.h"

#include <gtest/gtest.h>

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
    Bytes out(12, 0);
    Bytes dir;
    for (const Entry& e : entries) {
        WadLumpInfo l;
        l.filepos = uint32_t(out.size());
        l.type = e.type;
        l.SetName(e.name);
        MipTexHeader h;
        h.name = e.name;
        h.width = e.width;
        h.height = e.height;
        h.offsets[0] = 40;
        uint8_t raw[40];
        h.Write(raw);
        out.insert(out.end(), raw, raw + 40);
        for (uint32_t y = 0; y < e.height; ++y)
            for (uint32_t x = 0; x < e.width; ++x)
                out.push_back(uint8_t(e.fill + y));
        l.disksize = l.size = uint32_t(out.size() - l.filepos);
        l.Put(dir);
    }
    std::memcpy(out.data(), "WAD2", 4);
    SetU32(&out[4], uint32_t(entries.size()));
    SetU32(&out[8], uint32_t(out.size()));
    out.insert(out.end(), dir.begin(), dir.end());
    return out;
}

}  // namespace

TEST(Wad2Textures, ListingKeepsUsableFirstOfEachName)
{
    TempDir dir;
    std::string path = dir / "t.wad";
    TempDir::Write(path, MakeWad({{"wall", TYP_MIPTEX, 16, 16, 1}, {"wall", TYP_MIPTEX, 8, 8, 2}, {"WALL", TYP_MIPTEX, 8, 8, 3},
                                  {"flat", TYP_MIPTEX, 0, 16, 4}, {"palette", TYP_PALETTE, 8, 8, 5}, {"", TYP_MIPTEX, 8, 8, 6},
                                  {"*water", TYP_MIPTEX, 8, 8, 7}, {"+0_button", TYP_MIPTEX, 8, 8, 8}, {"brick", TYP_MIPTEX, 8, 8, 9}}));
    WadLumpList list;
    ASSERT_EQ(LoadWadTextureList(path, list), 0);
    std::vector<std::string> names;
    for (const auto& t : list)
        names.push_back(t.EntryName());
    EXPECT_EQ(names, (std::vector<std::string>{"wall", "WALL", "*water", "+0_button", "brick"}));
    EXPECT_EQ(list[0].header.width, 16u);
    list.Sort();
    names.clear();
    for (const auto& t : list)
        names.push_back(t.EntryName());
    EXPECT_EQ(names, (std::vector<std::string>{"brick", "+0_button", "wall", "WALL", "*water"}));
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
    EXPECT_EQ(list.size(), 1u);
    SetU32(&wad[8], 0xFFFFFFF0u);
    TempDir::Write(path, wad);
    ASSERT_EQ(LoadWadTextureList(path, list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(Wad2Textures, ReadingRowsByNameAndByLumpInfo)
{
    TempDir dir;
    std::string path = dir / "t.wad";
    TempDir::Write(path, MakeWad({{"Sky4", TYP_MIPTEX, 64, 32, 10}, {"other", TYP_MIPTEX, 8, 8, 0}}));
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
    std::unique_ptr<TextureReference> copy = list[1].Clone();
    ASSERT_EQ(reader.FindTexture(*copy), 0);
    EXPECT_EQ(reader.Width(), 8u);

    // A lump info pointing beyond the file is refused.
    TextureLumpInfo bad = list[0];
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
    Wad2Reader reader;
    EXPECT_EQ(BuildGamePalette(reader), 0);
    EXPECT_EQ(&reader.Palette(), &colors);
    // A game folder with a palette lump supplies the real one.
    TempDir dir;
    TempDir::Write(dir / "gfx/palette.lmp", Bytes(768, 17));
    SetGamePaletteFolder(dir.path().string());
    EXPECT_EQ(GamePaletteColors()[143].red, 17 * 256);
    SetGamePaletteFolder("");
}
