// The starter textures the build lays out beside the editor (Textures/kelbor.wad): a WAD2 the
// editor's own reader lists and reads whole, each texture with some detail to see.
#include "library/textures/Wad2Textures.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(StarterTextures, TheBuiltWadHoldsTexturesTheEditorReadsWhole)
{
    WadLumpList list;
    std::string alert;
    ASSERT_EQ(LoadWadTextureList(KELBOR_TEXTURE_WAD, list, &alert), 0) << alert;
    ASSERT_GE(list.GetCount(), 4);
    std::set<std::string> names;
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

        Wad2Reader reader;
        ASSERT_EQ(reader.Open(KELBOR_TEXTURE_WAD, &alert), 0) << alert;
        ASSERT_EQ(reader.FindTexture(TextureByName(lump.EntryName()), &alert), 0) << alert;
        std::vector<uint8_t> row(reader.Width());
        std::set<uint8_t> colours;
        for (uint32_t y = 0; y < reader.Height(); ++y) {
            ASSERT_EQ(reader.ReadRow(row.data(), row.size()), 0);
            colours.insert(row.begin(), row.end());
        }
        // A pattern, not a flat fill, and never the transparent index.
        EXPECT_GE(colours.size(), 4u);
        EXPECT_EQ(colours.count(255), 0u);
    }
    EXPECT_EQ(names.size(), size_t(list.GetCount())) << "each name once";
}
