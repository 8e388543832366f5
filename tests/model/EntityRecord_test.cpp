/*
 * Pins down the stored form of an entity record, a fixed block of 3386 bytes: its default values,
 * the offsets of its fields, the sizes it accepts and its passage through an attribute list. The
 * tests turn records into bytes with a helper and mostly compare whole buffers, so a stray change
 * outside the field under test shows too. Record and list are both held to the exact size, and
 * storing twice must leave one entry.
 */
#include "model/EntityRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/AttributeList.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first whatever the machine's own order: 0x400 at offset 24 gives 00 04 00
// 00.
void Put32(Bytes& b, size_t offset, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[offset + i] = uint8_t(v >> (8 * i));
}

Bytes Stored(const EntityRecord& r)
{
    Bytes out(EntityRecord::kSize);
    r.ToBytes(out.data());
    return out;
}

TEST(EntityRecordTest, DefaultsByteForByte)
{
    // The size is spelled out instead of taken from kSize, so a change of the constant makes the
    // comparison with Stored fail.
    Bytes expected(3386, 0);
    for (size_t o : {4, 8, 12, 16})
        Put32(expected, o, 1);
    Put32(expected, 24, 0x400);
    Put32(expected, 284, 0x42C80000); // 100.0f
    const std::pair<size_t, uint32_t> ints[]
        = {{328, 2}, {352, 1}, {372, 1}, {376, 200}, {380, 200}, {384, 8}, {1212, 1}, {1244, 100},
            {1784, 3}, {2076, 1}, {2080, 1}, {2088, 1}, {2100, 300}, {2896, 1}};
    for (auto [o, v] : ints)
        Put32(expected, o, v);
    EntityRecord r;
    r.SetDefaults();
    EXPECT_EQ(Stored(r), expected);
}

TEST(EntityRecordTest, FieldOffsetsAndRoundTrip)
{
    // Every byte distinct where a field allows it, so a misplaced field shows.
    Bytes bytes(3386);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = uint8_t(i * 7 + 3);
    EntityRecord r;
    ASSERT_EQ(r.FromBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(Stored(r), bytes); // reserved bytes included
    // The top byte is widened to unsigned before the shift, as 24 places could push it into the
    // sign bit of an int.
    EXPECT_EQ(uint32_t(r.cnt),
        uint32_t(bytes[320] | bytes[321] << 8 | bytes[322] << 16 | uint32_t(bytes[323]) << 24));
    EXPECT_EQ(uint8_t(r.box_mode), bytes[3125]);
    EXPECT_EQ(r.greenmana, bytes[2894]);
    EXPECT_EQ(uint8_t(r.message_line), bytes[3382]);
    EXPECT_EQ(uint8_t(r.midi[0]), bytes[2112]);
}

TEST(EntityRecordTest, OtherSizesAreRefused)
{
    // One byte longer than a record, so the call with 3387 still has real memory behind it.
    Bytes bytes(3387, 0x55);
    EntityRecord r;
    r.SetDefaults();
    Bytes before = Stored(r);
    EXPECT_EQ(r.FromBytes(bytes.data(), 3385), -1);
    EXPECT_EQ(r.FromBytes(bytes.data(), 3387), -1);
    EXPECT_EQ(r.FromBytes(nullptr, 3386), -1);
    EXPECT_EQ(Stored(r), before);

    AttributeList list;
    EXPECT_EQ(list.Add(kAttributeHexen, "Hexen", 5, bytes.data(), 3385), 0);
    EXPECT_EQ(list.Add(kAttributeHexen, "Hexen", 5, nullptr, 0), 0); // a name alone is no record
    ASSERT_EQ(list.Add(kAttributeHexen, "Hexen", 5, bytes.data(), 3386), 1);
    Attribute* a = nullptr;
    ASSERT_EQ(list.FindByType(kAttributeHexen, &a), 1);
    // A refused SetData must leave the attribute's old data whole, hence the length of 3386 below.
    EXPECT_EQ(list.SetData(a, bytes.data(), 100), 0);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(a->GetData(&data, &length), 1);
    EXPECT_EQ(length, 3386u);
}

TEST(EntityRecordTest, CopyKeepsEveryFieldAndTerminatesTexts)
{
    Bytes bytes(3386);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = uint8_t(i * 13 + 1);
    // The pattern above takes every byte value once in 256 steps, zero included. The run of 'w'
    // leaves no zero in this field, so the length of 255 checked at the end can only come from the
    // terminator the copy writes.
    EntityRecord source;
    // A root path of 256 characters without a terminator.
    std::fill(bytes.begin() + 2368, bytes.begin() + 2624, uint8_t('w'));
    ASSERT_EQ(source.FromBytes(bytes.data(), bytes.size()), 0);
    EntityRecord copy;
    copy.SetDefaults();
    Attribute::StoreEntityRecord(&copy, source);
    Bytes expected = bytes;
    // The last byte of each 256-byte text field is its terminator.
    for (size_t o : {28, 400, 660, 920, 1256, 1512, 1816, 2112, 2368, 2624})
        expected[o + 255] = 0;
    EXPECT_EQ(Stored(copy), expected);
    EXPECT_EQ(copy.cnt, source.cnt);
    EXPECT_EQ(copy.box_mode, source.box_mode);
    EXPECT_EQ(copy.box_size_z, source.box_size_z);
    EXPECT_EQ(std::strlen(copy.wad), 255u);
}

TEST(EntityRecordTest, StoreOnListAddsThenReplaces)
{
    AttributeList list;
    EntityRecord r;
    EXPECT_EQ(r.LoadFrom(&list), 0);
    r.SetDefaults();
    r.class_id = 17;
    std::strcpy(r.message, "The Gate");
    ASSERT_EQ(r.StoreIn(&list), 1);
    r.class_id = 40;
    // The second store finds the entry made by the first and replaces it: the count stays 1 and
    // class_id reads 40, not 17.
    ASSERT_EQ(r.StoreIn(&list), 1);
    int32_t count = 0;
    list.Count(&count);
    EXPECT_EQ(count, 1);
    EntityRecord back;
    ASSERT_EQ(back.LoadFrom(&list), 1);
    EXPECT_EQ(back.class_id, 40);
    EXPECT_STREQ(back.message, "The Gate");
    Attribute* a = nullptr;
    list.FindByType(kAttributeHexen, &a);
    const uint8_t* name = nullptr;
    uint32_t nameLength = 0;
    a->GetName(&name, &nameLength);
    // The name is built from its length, so the test does not count on a terminator after it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name), nameLength), "Hexen");
}

} // namespace
