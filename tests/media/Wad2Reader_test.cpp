// The WAD2 reader on streams of small WAD2 files: the chooser's listing, the directory entries
// and mip headers it reads at the stream's position, the rows of one texture, and damaged files.
#include "media/Wad2Reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/PortFixture.h"
#include "tests/formats/WadBytes.h"
#include "tests/support/StreamBytes.h"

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

class Wad2ReaderTest : public PortFixture {
protected:
    // The stream reads the bytes from their start.
    ChunkStream& Holding(const Bytes& bytes)
    {
        stream_ = std::make_unique<ChunkStream>(1);
        streambytes::Load(*stream_, bytes);
        return *stream_;
    }
    std::unique_ptr<ChunkStream> stream_;
};

TEST_F(Wad2ReaderTest, ListingKeepsUsableFirstOfEachName)
{
    ChunkStream& s = Holding(MakeWad({{"wall", TYP_MIPTEX, 16, 16, 1}, {"wall", TYP_MIPTEX, 8, 8, 2},
        {"WALL", TYP_MIPTEX, 8, 8, 3}, {"flat", TYP_MIPTEX, 0, 16, 4},
        {"palette", TYP_PALETTE, 8, 8, 5}, {"", TYP_MIPTEX, 8, 8, 6},
        {"*water", TYP_MIPTEX, 8, 8, 7}, {"+0_button", TYP_MIPTEX, 8, 8, 8},
        {"brick", TYP_MIPTEX, 8, 8, 9}}));
    WadLumpList list;
    ASSERT_EQ(LoadWadTextureList(&s, list), 0);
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
    // Sorting moved whole records: each name still has its own header.
    for (int32_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.Lump(i).header.name, list.EntryName(i));
    EXPECT_TRUE(PortAlerts().empty());
}

// Entries and mip headers are read where the stream stands, one after another.
TEST_F(Wad2ReaderTest, EntriesAndHeadersComeFromTheStreamsPosition)
{
    const Bytes wad = MakeWad({{"one", TYP_MIPTEX, 16, 8, 1}, {"two", TYP_MIPTEX, 32, 16, 2}});
    ChunkStream& s = Holding(wad);
    Wad2Reader reader;
    reader.SetStream(&s);
    ASSERT_EQ(reader.ReadHeader(), 0);
    EXPECT_EQ(reader.LumpCount(), 2u);
    ASSERT_EQ(s.Seek(int32_t(reader.DirectoryOffset())), 0);
    WadLumpInfo a, b;
    ASSERT_EQ(reader.ReadEntry(a), 0);
    ASSERT_EQ(reader.ReadEntry(b), 0);
    EXPECT_EQ(a.Name(), "one");
    EXPECT_EQ(b.Name(), "two");
    EXPECT_EQ(s.GetPosition(), int32_t(reader.DirectoryOffset() + 2 * kWadLumpSize));
    // The directory ends the file: a third entry is not there.
    WadLumpInfo c;
    EXPECT_EQ(reader.ReadEntry(c), -1);
    ASSERT_EQ(s.Seek(int32_t(b.filepos)), 0);
    MipTexHeader h;
    ASSERT_EQ(reader.ReadMipHeader(h), 0);
    EXPECT_EQ(h.name, "two");
    EXPECT_EQ(h.width, 32u);
    EXPECT_EQ(h.height, 16u);
    EXPECT_EQ(h.offsets[0], 40u);
    ASSERT_EQ(s.Seek(int32_t(wad.size()) - 20), 0);
    EXPECT_EQ(reader.ReadMipHeader(h), -1) << "a header cut by the end of the file";
}

TEST_F(Wad2ReaderTest, NotAWad2FileAndDamagedDirectories)
{
    WadLumpList list;
    EXPECT_EQ(LoadWadTextureList(&Holding(Bytes{'W', 'A', 'D', '3', 0, 0, 0, 0, 0, 0, 0, 0}), list),
        kNotAWad2File);
    Wad2Reader reader;
    EXPECT_EQ(reader.Open(stream_.get()), -1);
    EXPECT_EQ(PortAlerts(),
        (std::vector<std::string>{"This file is not a WAD2 file.", "This file is not a WAD2 file."}));

    // Huge counts and offsets beyond the file list only what is really there.
    Bytes wad = MakeWad({{"ok", TYP_MIPTEX, 8, 8, 1}});
    SetU32(&wad[4], 0xFFFFFFFFu);
    ASSERT_EQ(LoadWadTextureList(&Holding(wad), list), 0);
    EXPECT_EQ(list.GetCount(), 1);
    SetU32(&wad[8], 0xFFFFFFF0u);
    ASSERT_EQ(LoadWadTextureList(&Holding(wad), list), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(Wad2ReaderTest, ReadingRowsByNameAndByLumpInfo)
{
    ChunkStream& s
        = Holding(MakeWad({{"Sky4", TYP_MIPTEX, 64, 32, 10}, {"other", TYP_MIPTEX, 8, 8, 0}}));
    Wad2Reader reader;
    ASSERT_EQ(reader.Open(&s), 0);
    EXPECT_EQ(reader.GetDepth(), 8);
    ASSERT_EQ(reader.FindTexture(TextureByName("SKY4")), 0);
    EXPECT_EQ(reader.GetRowBytes(), 64);
    EXPECT_EQ(reader.GetRows(), 32);
    const RECT r = reader.GetRect();
    EXPECT_EQ(r.right, 64);
    EXPECT_EQ(r.bottom, 32);
    // Rows through the codec's own row interface, in two calls.
    std::vector<uint8_t> rows(64 * 33, 0xEE);
    EXPECT_EQ(reader.ReadRows(rows.data(), 20, 0, 64), 20);
    EXPECT_EQ(reader.ReadRows(rows.data() + 20 * 64, 13, 20, 64), 12);
    for (int y = 0; y < 32; ++y) {
        EXPECT_EQ(rows[size_t(y * 64)], 10 + y);
        EXPECT_EQ(rows[size_t(y * 64 + 63)], 10 + y);
    }
    uint8_t row[64];
    EXPECT_EQ(reader.ReadRow(row, 64), -1);

    EXPECT_EQ(reader.FindTexture(TextureByName("nothere")), -1);
    EXPECT_EQ(PortAlerts(),
        std::vector<std::string>{"This WAD2 file does not contain the texture \"nothere\"."});

    WadLumpList list;
    ASSERT_EQ(LoadWadTextureList(&s, list), 0);
    std::unique_ptr<TextureReference> copy = list.Lump(1).Clone();
    ASSERT_EQ(reader.FindTexture(*copy), 0);
    EXPECT_EQ(reader.GetRowBytes(), 8);
    ASSERT_EQ(reader.ReadRow(row, 8), 0);
    EXPECT_EQ(row[0], 0);

    // A lump info pointing beyond the file is refused.
    TextureLumpInfo bad = list.Lump(0);
    bad.header.offsets[0] = 0x7FFFFFF0;
    PortAlerts().clear();
    EXPECT_EQ(reader.FindTexture(bad), -1);
    EXPECT_EQ(PortAlerts(),
        std::vector<std::string>{"The texture \"Sky4\" is damaged in this WAD2 file."});

    Wad2Reader none;
    ASSERT_EQ(none.Open(&Holding(MakeWad({{"pal", TYP_PALETTE, 8, 8, 0}}))), 0);
    PortAlerts().clear();
    EXPECT_EQ(none.FindTexture(TextureByName("pal")), -1);
    EXPECT_EQ(PortAlerts(), std::vector<std::string>{"This wadfile contains no textures."});
}

TEST_F(Wad2ReaderTest, TheReaderKeepsOneGamePalette)
{
    SetGamePaletteFolder("");
    const auto& colors = GamePaletteColors();
    Wad2Reader reader;
    EXPECT_EQ(reader.GetPalette(), nullptr);
    ASSERT_EQ(reader.Open(&Holding(MakeWad({{"a", TYP_MIPTEX, 8, 8, 0}}))), 0);
    const DynArray* palette = reader.GetPalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->GetCount(), 256);
    ASSERT_EQ(palette->GetElementSize(), int32_t(sizeof(GameColor)));
    for (int32_t i = 0; i < 256; ++i) {
        GameColor c;
        ASSERT_EQ(palette->GetItem(i, &c), 0);
        EXPECT_EQ(c.red, colors[size_t(i)].red);
        EXPECT_EQ(c.green, colors[size_t(i)].green);
        EXPECT_EQ(c.blue, colors[size_t(i)].blue);
    }
    // Built once: a second open keeps it.
    const void* block = palette->ItemPtr(0);
    ASSERT_EQ(reader.Open(stream_.get()), 0);
    EXPECT_EQ(reader.GetPalette(), palette);
    EXPECT_EQ(BuildGamePalette(&reader), 0);
    EXPECT_EQ(reader.GetPalette()->ItemPtr(0), block);
}

TEST_F(Wad2ReaderTest, ALumpTooShortForItsHeaderIsNotListedOrRead)
{
    // "short" holds the 8 bytes right in front of the next lump, so a 40-byte header read at its
    // position takes its width and height from the next lump's name ("ijkl", "mnop").
    const std::string next = "abcdefghijklmnop";
    Bytes wad = MakeWad({{"short", TYP_MIPTEX, 4, 4, 1}, {next, TYP_MIPTEX, 16, 16, 2}});
    size_t dir0 = GetU32(&wad[8]);
    SetU32(&wad[dir0], GetU32(&wad[dir0 + 32]) - 8);
    SetU32(&wad[dir0 + 4], 8);
    ChunkStream& s = Holding(wad);
    WadLumpList list;
    ASSERT_EQ(LoadWadTextureList(&s, list), 0);
    EXPECT_EQ(Names(list), std::vector<std::string>{next});
    Wad2Reader reader;
    ASSERT_EQ(reader.Open(&s), 0);
    EXPECT_EQ(reader.FindTexture(TextureByName("short")), -1);
    EXPECT_EQ(PortAlerts(),
        std::vector<std::string>{"The texture \"short\" is damaged in this WAD2 file."});
    ASSERT_EQ(reader.FindTexture(TextureByName(next)), 0);
    EXPECT_EQ(reader.GetRowBytes(), 16);
}

} // namespace
