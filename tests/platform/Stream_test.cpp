/*
 * Transfers records of each tested kind through Stream and compares the exact bytes on the stream
 * and in memory. One call serves both directions: a stream made with 1 writes the record, one made
 * with 0 or switched by SetMode(0) reads into it. After switching, Seek(0) is needed to get back
 * to the start. The later tests cover texts, reads that run out of data, and kinds that do not
 * exist.
 */
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ChunkStream.h"
#include "support/StreamBytes.h"

namespace {

using streambytes::Bytes;
using streambytes::Contents;
using streambytes::Load;

// A record image: the bytes of the record as it lies in memory.
template <typename T>
Bytes Image(std::initializer_list<T> values)
{
    // T has to match the width of the record's fields, since it sets how many bytes each value
    // takes. The image is in the host's byte order, whereas the expected stream bytes have the
    // highest byte first.
    Bytes out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

TEST(StreamTest, RecordKindsBytesAndReadBack)
{
    struct Case {
        const char* name;
        int kind;
        Bytes record; // written from this
        Bytes stream; // gives these bytes
        // The previous content matters for kinds 102 and 103, which assign only the low 16 bits of
        // each 32-bit value. A written -1 becomes FF FF and comes back as 65535 in a zeroed
        // record, while 5 read over 0x7FFF0000 gives 0x7FFF0005.
        Bytes readInto; // reading them into this record image
        Bytes readBack; // gives this
    };
    // Packed colours keep only the high byte of each component, so 0xABCD is written as AB and
    // returns as 0xAB00. Kind 110 puts a zero byte in front of the three, and kind 111 puts its
    // fourth component there.
    const Case cases[] = {
        {"101 fixed 1.5", kRecordFixed, Image<int32_t>({0x00018000}), {0x00, 0x01, 0x80, 0x00},
            Image<int32_t>({0}), Image<int32_t>({0x00018000})},
        {"101 negative", kRecordFixed, Image<int32_t>({-2}), {0xFF, 0xFF, 0xFF, 0xFE},
            Image<int32_t>({7}), Image<int32_t>({-2})},
        {"102 point keeps high halves", kRecordPoint16, Image<int32_t>({-1, 2}),
            {0xFF, 0xFF, 0x00, 0x02}, Image<int32_t>({0, 0}), Image<int32_t>({65535, 2})},
        {"102 into a record with high bits", kRecordPoint16, Image<int32_t>({0x12340005, 3}),
            {0, 5, 0, 3}, Image<int32_t>({0x7FFF0000, -1}),
            Image<int32_t>({0x7FFF0005, int32_t(0xFFFF0003)})},
        {"103 rectangle", kRecordRect16, Image<int32_t>({1, -2, 300, 0x10004}),
            {0, 1, 0xFF, 0xFE, 1, 0x2C, 0, 4}, Image<int32_t>({0, 0, 0, 0}),
            Image<int32_t>({1, 0xFFFE, 300, 4})},
        {"104 three int16", kRecordInt16x3, Image<int16_t>({1, -1, 0x1234}),
            {0, 1, 0xFF, 0xFF, 0x12, 0x34}, Image<int16_t>({0, 0, 0}),
            Image<int16_t>({1, -1, 0x1234})},
        {"105 colour", kRecordColour, Image<uint16_t>({0xFFFF, 0x8080, 0}),
            {0xFF, 0xFF, 0x80, 0x80, 0, 0}, Image<uint16_t>({1, 1, 1}),
            Image<uint16_t>({0xFFFF, 0x8080, 0})},
        {"106 fixed point 2", kRecordFixedPoint2, Image<int32_t>({0x10000, -0x8000}),
            {0, 1, 0, 0, 0xFF, 0xFF, 0x80, 0}, Image<int32_t>({0, 0}),
            Image<int32_t>({0x10000, -0x8000})},
        {"107 fixed point 3", kRecordFixedPoint3, Image<int32_t>({1, 2, 3}),
            {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}, Image<int32_t>({0, 0, 0}),
            Image<int32_t>({1, 2, 3})},
        {"108 rotation", kRecordRotation, Image<int32_t>({0x3243F, 0, -1}),
            {0, 3, 0x24, 0x3F, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, Image<int32_t>({0, 0, 0}),
            Image<int32_t>({0x3243F, 0, -1})},
        {"109 shear scale", kRecordShearScale, Image<int32_t>({0x10000, 0x10000, 0x20000}),
            {0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}, Image<int32_t>({0, 0, 0}),
            Image<int32_t>({0x10000, 0x10000, 0x20000})},
        {"110 packed colour", kRecordColour24, Image<uint16_t>({0xFFFF, 0x8080, 0x0000}),
            {0x00, 0xFF, 0x80, 0x00}, Image<uint16_t>({1, 1, 1}),
            Image<uint16_t>({0xFF00, 0x8000, 0x0000})},
        {"110 low bytes dropped", kRecordColour24, Image<uint16_t>({0xABCD, 0x12FF, 0x3401}),
            {0, 0xAB, 0x12, 0x34}, Image<uint16_t>({0, 0, 0}),
            Image<uint16_t>({0xAB00, 0x1200, 0x3400})},
        {"111 packed with fourth", kRecordColour32,
            Image<uint16_t>({0x1111, 0x2222, 0x3333, 0xF0FF}), {0xF0, 0x11, 0x22, 0x33},
            Image<uint16_t>({0, 0, 0, 0}), Image<uint16_t>({0x1100, 0x2200, 0x3300, 0xF000})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkStream w(1);
        Bytes record = c.record;
        ASSERT_EQ(Stream::TransferByCode(&w, record.data(), c.kind), 0);
        // Writing must leave the caller's record as it was.
        EXPECT_EQ(record, c.record);
        EXPECT_EQ(Contents(w), c.stream);

        ChunkStream r(0);
        Load(r, c.stream);
        Bytes into = c.readInto;
        ASSERT_EQ(Stream::TransferByCode(&r, into.data(), c.kind), 0);
        EXPECT_EQ(into, c.readBack);
        // Exactly the record's bytes are consumed, so a following record would start in the right
        // place.
        EXPECT_EQ(r.GetPosition(), int32_t(c.stream.size()));
    }
}

TEST(StreamTest, TextRecords)
{
    std::string long300(300, 'x');
    struct Case {
        const char* name;
        std::string text;
        Bytes head; // the first bytes written
        size_t size; // total bytes written
        std::string back; // read back
    };
    // The length byte and the text together are padded to an even size. "ab" takes 3 bytes and
    // gets a zero, "abc" takes 4 and gets none, and 255 characters with their length byte make
    // 256.
    const Case cases[] = {
        {"odd length, no pad", "abc", {3, 'a', 'b', 'c'}, 4, "abc"},
        {"even length, pad", "ab", {2, 'a', 'b', 0}, 4, "ab"},
        {"empty", "", {0, 0}, 2, ""},
        {"cut to 255", long300, {0xFF, 'x', 'x'}, 256, std::string(255, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkStream w(1);
        std::string text = c.text;
        ASSERT_EQ(Stream::TransferByCode(&w, text.data(), kRecordCString), 0);
        Bytes out = Contents(w);
        ASSERT_EQ(out.size(), c.size);
        EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), out.begin()));

        w.SetMode(0);
        w.Seek(0);
        // The longest text has 255 characters, so 256 bytes are the least a caller must provide
        // for this kind. The '#' filling makes a missing terminator visible.
        char back[256];
        std::memset(back, '#', sizeof back);
        ASSERT_EQ(Stream::TransferByCode(&w, back, kRecordCString), 0);
        EXPECT_EQ(std::string(back), c.back);
        // The pad byte is skipped on reading as well.
        EXPECT_EQ(w.GetPosition(), int32_t(c.size));

        // Kind 113 holds the same text behind its length byte, with the same bytes.
        uint8_t pstring[256] = {};
        // The cut is made here because the length byte cannot hold more: 300 would wrap to 44.
        size_t l = std::min<size_t>(c.text.size(), 255);
        pstring[0] = uint8_t(l);
        std::memcpy(pstring + 1, c.text.data(), l);
        ChunkStream p(1);
        ASSERT_EQ(Stream::TransferByCode(&p, pstring, kRecordPString), 0);
        EXPECT_EQ(Contents(p), out);
        p.SetMode(0);
        p.Seek(0);
        uint8_t pback[256];
        std::memset(pback, '#', sizeof pback);
        ASSERT_EQ(Stream::TransferByCode(&p, pback, kRecordPString), 0);
        // Only the length byte and the text are compared; what lies behind them in the buffer is
        // left open.
        EXPECT_EQ(std::memcmp(pback, pstring, 1 + l), 0);
    }
}

TEST(StreamTest, PStringLengthByteIsUnsigned)
{
    uint8_t record[256];
    // Taken as a signed byte, 200 would be -56. Read correctly, it gives 1 + 200 bytes and one pad
    // byte, 202 in total.
    record[0] = 200;
    for (int i = 1; i <= 200; i++)
        record[i] = uint8_t(i);
    ChunkStream s(1);
    ASSERT_EQ(Stream::TransferByCode(&s, record, kRecordPString), 0);
    EXPECT_EQ(Contents(s).size(), 202u);
}

TEST(StreamTest, TextIsCutToTheCallersField)
{
    ChunkStream s(1);
    std::string text(40, 'k');
    text += "end";
    Stream::TransferByCode(&s, text.data(), kRecordCString);
    // The position behind the whole record: one length byte and 43 characters, 44 bytes without
    // padding.
    int32_t after = s.GetPosition();
    s.SetMode(0);
    s.Seek(0);
    char field[9];
    std::memset(field, '#', sizeof field);
    // Nine bytes take eight characters and the terminator. The rest of the text is still passed
    // over, so the stream ends up behind the record and not in the middle of it.
    ASSERT_EQ(Stream::TransferText(&s, field, sizeof field), 0);
    EXPECT_EQ(std::string(field), "kkkkkkkk");
    EXPECT_EQ(s.GetPosition(), after);
}

TEST(StreamTest, ARecordCutByTheChunkEndStopsThere)
{
    // A 3-D point whose chunk holds one and a half of its three values.
    ChunkStream s(1);
    // The chunk gets six bytes, 00 01 00 02 00 03, where the three values would need twelve.
    s.BeginChunk(MakeTag("TRIP"));
    int32_t v = 0x00010002;
    s.TransferValue(&v, kValueInt32);
    int16_t half = 0x0003;
    s.TransferValue(&half, kValueInt16);
    s.EndChunk();
    s.SetMode(0);
    s.Seek(0);
    ASSERT_EQ(s.NextChunk(), MakeTag("TRIP"));
    // With all bits set beforehand, bytes that were never read show up as FF.
    int32_t point[3] = {-1, -1, -1};
    EXPECT_EQ(Stream::TransferByCode(&s, point, kRecordFixedPoint3), 1);
    EXPECT_EQ(point[0], 0x00010002);
    // The high half of the second value arrived, its low half did not.
    EXPECT_EQ(point[1], int32_t(0x0003FFFF));
    EXPECT_EQ(point[2], -1);

    // A text whose chunk ends inside it keeps a terminator behind the bytes really read.
    ChunkStream t(1);
    t.BeginChunk(MakeTag("NAME"));
    // The length byte promises ten characters, but only three follow.
    uint8_t bytes[] = {10, 'a', 'b', 'c'};
    t.TransferBytes(bytes, 4);
    t.EndChunk();
    t.SetMode(0);
    t.Seek(0);
    ASSERT_EQ(t.NextChunk(), MakeTag("NAME"));
    char name[256];
    std::memset(name, '#', sizeof name);
    EXPECT_EQ(Stream::TransferByCode(&t, name, kRecordCString), 1);
    EXPECT_STREQ(name, "abc");
    // Leaves the used-up chunk, so the next read finds no data.
    t.EndChunk();
    // With no length byte at all the text is empty.
    std::memset(name, '#', sizeof name);
    EXPECT_NE(Stream::TransferByCode(&t, name, kRecordCString), 0);
    EXPECT_EQ(name[0], 0);
}

// After a failed read the components are 0, not their old values, unlike the fixed-point record
// above, whose unread value stayed as it was. A caller that needs the old colour has to keep a
// copy.
TEST(StreamTest, PackedColourIsAssignedEvenWhenTheReadFails)
{
    ChunkStream s(0);
    uint16_t colour[3] = {0x1234, 0x5678, 0x9ABC};
    EXPECT_NE(Stream::TransferByCode(&s, colour, kRecordColour24), 0);
    EXPECT_EQ(colour[0], 0);
    EXPECT_EQ(colour[1], 0);
    EXPECT_EQ(colour[2], 0);
}

TEST(StreamTest, UnknownKindTransfersNothing)
{
    // 100 and 114 lie directly outside the range of kinds used above, so they catch a bound that
    // is off by one.
    for (int kind : {100, 114, 0}) {
        ChunkStream s(1);
        int32_t v = 1;
        EXPECT_EQ(Stream::TransferByCode(&s, &v, kind), kRecordBadKind);
        // The kind is refused before anything reaches the stream.
        EXPECT_EQ(s.GetPosition(), 0);
    }
}

} // namespace
