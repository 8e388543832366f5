// The copy a holder takes of a WAD2 lump selector.
#include <gtest/gtest.h>

#include <cstring>

#include "library/textures/Wad2Textures.h"

namespace {

// The cast is not checked at run time, so the reference must really be a TextureLumpInfo.
// ExpectSame tests Kind() on both sides to catch a copy that came back as another kind.
const TextureLumpInfo& AsLump(const TextureReference& r)
{
    return static_cast<const TextureLumpInfo&>(r);
}

// Compares field by field and not as one block of memory, since header.name is compared by value
// and padding bytes may differ between equal records.
void ExpectSame(const TextureLumpInfo& a, const TextureLumpInfo& b)
{
    EXPECT_EQ(a.Kind(), 2);
    EXPECT_EQ(b.Kind(), 2);
    EXPECT_EQ(a.entry.filepos, b.entry.filepos);
    EXPECT_EQ(a.entry.disksize, b.entry.disksize);
    EXPECT_EQ(a.entry.size, b.entry.size);
    EXPECT_EQ(a.entry.type, b.entry.type);
    EXPECT_EQ(a.entry.compression, b.entry.compression);
    EXPECT_EQ(a.entry.pad1, b.entry.pad1);
    EXPECT_EQ(a.entry.pad2, b.entry.pad2);
    // The whole array is compared, including what follows a short name. A string compare would run
    // past the end of a name that fills the array and has no terminator.
    EXPECT_EQ(0, std::memcmp(a.entry.name, b.entry.name, sizeof a.entry.name));
    EXPECT_EQ(a.header.name, b.header.name);
    EXPECT_EQ(a.header.width, b.header.width);
    EXPECT_EQ(a.header.height, b.header.height);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(a.header.offsets[k], b.header.offsets[k]);
}

TEST(TextureLumpCopyTest, AFreshRecordCopiesEmpty)
{
    TextureLumpInfo fresh;
    auto copy = fresh.Clone();
    ASSERT_NE(copy, nullptr);
    const TextureLumpInfo& c = AsLump(*copy);
    EXPECT_EQ(c.Kind(), 2);
    EXPECT_EQ(c.EntryName(), "");
    EXPECT_EQ(c.header.name, "");
    // A new record has to start out zeroed, or its copy would carry indeterminate values.
    EXPECT_EQ(c.entry.filepos, 0u);
    EXPECT_EQ(c.header.width, 0u);
    EXPECT_EQ(c.header.offsets[3], 0u);
}

TEST(TextureLumpCopyTest, CopiesAreWholeAndIndependent)
{
    auto source = std::make_unique<TextureLumpInfo>();
    source->entry.filepos = 1234;
    source->entry.disksize = 4136;
    source->entry.size = 4136;
    source->entry.type = 'D';
    source->entry.compression = 0;
    source->entry.pad1 = 7;
    source->entry.pad2 = 9;
    source->entry.SetName("sixteen_chars_ab"); // all 16 name bytes
    source->header.name = "sixteen_chars_ab";
    source->header.width = 64;
    source->header.height = 32;
    // Each level is a quarter of the one before: 64 * 32 = 2048 bytes, then 512, then 128, all
    // counted from a first offset of 40.
    const uint32_t offsets[4] = {40, 40 + 2048, 40 + 2560, 40 + 2688};
    std::memcpy(source->header.offsets, offsets, sizeof offsets);

    auto copy = source->Clone();
    ASSERT_NE(copy, nullptr);
    ExpectSame(*source, AsLump(*copy));
    // With all 16 bytes in use, EntryName() has to stop at the array's size and not look for a
    // terminator.
    EXPECT_EQ(AsLump(*copy).EntryName(), "sixteen_chars_ab");
    // A copy must itself be copyable, with nothing lost the second time.
    auto second = copy->Clone();
    ExpectSame(AsLump(*copy), AsLump(*second));

    // The source is changed first and freed afterwards, so a copy that still shared storage with
    // it would show the new values or read freed memory.
    source->entry.filepos = 1;
    source->entry.SetName("other");
    source->header.width = 8;
    source.reset();
    EXPECT_EQ(AsLump(*copy).entry.filepos, 1234u);
    EXPECT_EQ(AsLump(*copy).EntryName(), "sixteen_chars_ab");
    EXPECT_EQ(AsLump(*copy).header.width, 64u);
}

// Records kept in the chooser's list come back as the same selector.
TEST(TextureLumpCopyTest, ListElementsCopyAsStored)
{
    WadLumpList list;
    TextureLumpInfo info;
    info.entry.filepos = 500;
    info.entry.type = 'D';
    info.entry.SetName("brick1");
    info.header.name = "brick1";
    info.header.width = 16;
    info.header.height = 16;
    info.header.offsets[0] = 40;
    ASSERT_GE(list.AppendLump(info), 0);
    // The element is taken out of the list before it is cloned, so this covers both steps: storing
    // in the list and copying from it.
    TextureLumpInfo element = list.Lump(0);
    auto copy = element.Clone();
    ExpectSame(element, AsLump(*copy));
    EXPECT_EQ(AsLump(*copy).entry.filepos, 500u);
    EXPECT_EQ(AsLump(*copy).EntryName(), "brick1");
}

} // namespace
