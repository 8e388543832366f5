// The starter textures the build lays out beside the editor (Textures/kelbor.wad): a WAD2 the
// editor's own reader lists and reads whole, each texture with some detail to see.
#include "media/Wad2Reader.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/File.h"
#include "platform/Path.h"
#include "platform/PortFixture.h"

class StarterTexturesTest : public PortFixture {};

TEST_F(StarterTexturesTest, TheBuiltWadHoldsTexturesTheEditorReadsWhole)
{
    File* file = new File(kFileRead, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(KELBOR_TEXTURE_WAD);
    file->SetPathRecord(&record);
    ASSERT_EQ(file->Open(), 0);
    WadLumpList list;
    ASSERT_EQ(LoadWadTextureList(file, list), 0);
    ASSERT_GE(list.GetCount(), 4);
    std::set<std::string> names;
    Wad2Reader reader;
    ASSERT_EQ(reader.Open(file), 0);
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const TextureLumpInfo lump = list.Lump(i);
        SCOPED_TRACE(lump.EntryName());
        names.insert(lump.EntryName());
        EXPECT_EQ(lump.header.name, lump.EntryName());
        // Sizes the game's compilers take: multiples of 16, with four mip levels in the lump.
        EXPECT_EQ(lump.header.width % 16, 0u);
        EXPECT_EQ(lump.header.height % 16, 0u);
        const uint32_t area = lump.header.width * lump.header.height;
        EXPECT_EQ(lump.entry.size, 40 + area + area / 4 + area / 16 + area / 64);
        for (int level = 1; level < 4; ++level)
            EXPECT_EQ(lump.header.offsets[level],
                lump.header.offsets[level - 1] + (area >> (2 * (level - 1))));

        ASSERT_EQ(reader.FindTexture(TextureByName(lump.EntryName())), 0);
        std::vector<uint8_t> row(size_t(reader.GetRowBytes()));
        std::set<uint8_t> colours;
        for (int y = 0; y < reader.GetRows(); ++y) {
            ASSERT_EQ(reader.ReadRow(row.data(), int(row.size())), 0);
            colours.insert(row.begin(), row.end());
        }
        // A pattern, not a flat fill, and never the transparent index.
        EXPECT_GE(colours.size(), 4u);
        EXPECT_EQ(colours.count(255), 0u);
    }
    EXPECT_EQ(names.size(), size_t(list.GetCount())) << "each name once";
    EXPECT_TRUE(PortAlerts().empty());
    file->Close();
    file->Destroy();
}
