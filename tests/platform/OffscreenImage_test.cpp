/*
 * Tests StreamImage, which writes an offscreen as an image record or rebuilds one from it; the
 * stream it is given decides the direction. A record is big-endian: a 16-byte header with width,
 * height, depth, row length and total length, then a CMAP chunk of colours unless the caller
 * passes its own list, then a DATA chunk with the padded rows. The tests check the bytes, read
 * records whose depth or colours differ from the reader's, and then feed in records that are cut
 * short, damaged or announce more than they hold.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/MemoryOffscreen.h"
#include "PortFixture.h"
#include "support/StreamBytes.h"

namespace {

using streambytes::Bytes;

class ImageRecordTest : public PortFixture {
protected:
    static Bytes Write(K_Offscreen* o, DynArray* colours = nullptr, int compression = 0)
    {
        ChunkStream s(1);
        EXPECT_EQ(o->StreamImage(&s, colours, compression), 0);
        return streambytes::Contents(s);
    }
    static int Read(
        K_Offscreen* o, const Bytes& bytes, DynArray* colours = nullptr, int compression = 0)
    {
        ChunkStream s(0);
        streambytes::Load(s, bytes);
        return o->StreamImage(&s, colours, compression);
    }
    static uint32_t Be32(const Bytes& b, size_t at)
    {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8
            | b[at + 3];
    }
    static uint16_t Be16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
    // A picture every layout can hold: colours of its own palette, or a spread of exact values.
    static void Paint(K_Offscreen* o)
    {
        int n = 0;
        // The table is null for offscreens that hold colours directly. Each branch picks colours
        // its layout can store exactly, or the round trips would fail on rounding. For 16 bits the
        // & 0xF8 leaves multiples of 8: at x 36, 288 & 0xF8 is 32.
        const uint32_t* table = o->GetColourTable(&n);
        const PixelMap& m = o->GetPixelMap();
        for (int y = 0; y < o->GetHeight(); ++y)
            for (int x = 0; x < o->GetWidth(); ++x) {
                uint32_t rgb;
                if (table)
                    rgb = table[(x * 7 + y * 3) % n];
                else if (m.bitsPerPixel == 16)
                    rgb = uint32_t((x * 8) & 0xF8) << 16 | uint32_t((y * 24) & 0xF8) << 8 | 0x80;
                else
                    rgb = uint32_t(x * 5 & 0xFF) << 16 | uint32_t(y * 11 & 0xFF) << 8
                        | uint32_t((x ^ y) & 0xFF);
                o->SetPixel(x, y, Rgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)));
            }
    }
    static void ExpectSamePixels(K_Offscreen* a, K_Offscreen* b)
    {
        ASSERT_EQ(a->GetWidth(), b->GetWidth());
        ASSERT_EQ(a->GetHeight(), b->GetHeight());
        for (int y = 0; y < a->GetHeight(); ++y)
            for (int x = 0; x < a->GetWidth(); ++x)
                ASSERT_EQ(Packed(a->GetPixel(x, y)), Packed(b->GetPixel(x, y))) << x << "," << y;
    }
};

TEST_F(ImageRecordTest, EightBitRecordStoresPaddedRowsAndItsColours)
{
    UseDisplay(8);
    K_Offscreen* o = NewOffscreen(100, 2, 8);
    o->GetPixelMap().rowTable[0][0] = 200;
    o->GetPixelMap().rowTable[1][99] = 17;
    const Bytes b = Write(o);
    // This is 100 x 2 at depth 8. Rows are padded from 100 to 0x80 = 128 bytes, which makes 0x100
    // = 256 in total, so the last pixel of row 1 sits 128 + 99 bytes into the data.
    const Bytes header = {0x00, 0x64, 0x00, 0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,
        0x00, 0x00, 0x01, 0x00};
    ASSERT_GE(b.size(), 16u + 8 + 1024 + 8 + 256);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 16), header);
    EXPECT_EQ(Be32(b, 16), uint32_t(MakeTag("CMAP")));
    EXPECT_EQ(Be32(b, 20), 1024u);
    const uint32_t* table = GetColorTable256();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(Be32(b, 24 + 4 * size_t(i)), table[i] & 0xFFFFFF) << i;
    const size_t data = 24 + 1024;
    EXPECT_EQ(Be32(b, data), uint32_t(MakeTag("DATA")));
    EXPECT_EQ(Be32(b, data + 4), 256u);
    EXPECT_EQ(b[data + 8], 200);
    EXPECT_EQ(b[data + 8 + 128 + 99], 17);
    EXPECT_EQ(b.size(), data + 8 + 256);
    o->Dispose();
}

TEST_F(ImageRecordTest, TrueColourRecordHasAnEmptyColourMap)
{
    K_Offscreen* o = NewOffscreen(10, 3, 24, 1);
    o->SetPixel(0, 0, Rgb(1, 2, 3));
    const Bytes b = Write(o);
    EXPECT_EQ(Be16(b, 4), 24);
    // Ten pixels are padded to 32 at three bytes each, so a row takes 96 bytes and three rows take
    // 288.
    EXPECT_EQ(Be32(b, 8), 3u * 32);
    EXPECT_EQ(Be32(b, 12), 3u * 32 * 3);
    EXPECT_EQ(Be32(b, 16), uint32_t(MakeTag("CMAP")));
    EXPECT_EQ(Be32(b, 20), 0u);
    EXPECT_EQ(Be32(b, 24), uint32_t(MakeTag("DATA")));
    EXPECT_EQ(Be32(b, 28), 288u);
    EXPECT_EQ(Bytes(b.begin() + 32, b.begin() + 35), (Bytes{3, 2, 1}));
    o->Dispose();
}

// Whatever kind and depth, writing and reading back gives the same pixels.
TEST_F(ImageRecordTest, WriteThenReadIsTheIdentityForEveryKind)
{
    for (const OffscreenKind& c : OffscreenKinds(37, 5)) {
        SCOPED_TRACE(c.name);
        UseDisplay(c.display);
        K_Offscreen* a = c.make();
        Paint(a);
        const Bytes b = Write(a);
        K_Offscreen* back = c.make();
        const RECT small = {0, 0, 3, 3};
        // Shrinking the reader to 3 x 3 first makes sure that its final size comes from the record
        // and not from c.make().
        back->Resize(&small, 0);
        EXPECT_EQ(Read(back, b), 0);
        ExpectSamePixels(a, back);
        // And the same bytes again.
        EXPECT_EQ(Write(back), b);
        a->Dispose();
        back->Dispose();
    }
}

TEST_F(ImageRecordTest, CallersColourListReplacesTheColourMap)
{
    UseDisplay(8);
    K_Offscreen* a = NewOffscreen(8, 2, 8);
    Paint(a);
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 16);
    const uint32_t* table = GetColorTable256();
    for (int i = 0; i < 256; ++i) {
        const RGB16 c{uint16_t((table[i] >> 16) << 8), uint16_t((table[i] >> 8 & 0xFF) << 8),
            uint16_t((table[i] & 0xFF) << 8)};
        list->Append(&c);
    }
    const Bytes b = Write(a, list);
    // DATA follows the header at once. With a list no CMAP is written, so whoever reads these
    // indices must be handed the colours again.
    EXPECT_EQ(Be32(b, 16), uint32_t(MakeTag("DATA")));
    K_Offscreen* back = NewOffscreen(1, 1, 8);
    EXPECT_EQ(Read(back, b), -1); // nothing to tell the indices' colours
    EXPECT_EQ(Read(back, b, list), 0);
    ExpectSamePixels(a, back);
    list->Destroy();
    a->Dispose();
    back->Dispose();
}

TEST_F(ImageRecordTest, StoredIndexTakesItsColourFromTheList)
{
    // An 8-bit record of one pixel with index 200 into a list whose entry 200 is a colour of
    // the default environment.
    const uint32_t colour = GetColorTable256()[123];
    // The header of a 1 x 1 record at depth 8, its single byte padded to a row of 4. The CMAP
    // below has 201 entries, 804 bytes, so index 200 is the last one it covers.
    Bytes b = {0, 1, 0, 1, 0, 8, 0, 0, 0, 0, 0, 4, 0, 0, 0, 4};
    auto put32 = [&b](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
    };
    put32(uint32_t(MakeTag("CMAP")));
    put32(201 * 4);
    for (int i = 0; i < 201; ++i)
        put32(i == 200 ? colour : 0);
    put32(uint32_t(MakeTag("DATA")));
    put32(4);
    for (uint8_t v : {200, 0, 0, 0})
        b.push_back(v);
    IndexedOffscreen o;
    const RECT r = {0, 0, 4, 4};
    ASSERT_EQ(o.Init(&r, 8, nullptr, 0), 0);
    ASSERT_EQ(Read(&o, b), 0);
    EXPECT_EQ(o.GetWidth(), 1);
    // The reader keeps its own table: index 200 is not copied but looked up by its colour and
    // stored as 123.
    EXPECT_EQ(o.GetPixelMap().rowTable[0][0], 123);
    EXPECT_EQ(Packed(o.GetPixel(0, 0)), colour);
}

TEST_F(ImageRecordTest, OtherCompressionArgumentLeavesTheOffscreen)
{
    K_Offscreen* a = NewOffscreen(6, 6, -1);
    const Bytes b = Write(a);
    K_Offscreen* back = NewOffscreen(2, 2, -1);
    EXPECT_EQ(Read(back, b, nullptr, 2), 1);
    EXPECT_EQ(back->GetWidth(), 2);
    a->Dispose();
    back->Dispose();
}

TEST_F(ImageRecordTest, LockedOffscreenIsNotRecreatedByARead)
{
    K_Offscreen* a = NewOffscreen(6, 6, -1);
    const Bytes b = Write(a);
    K_Offscreen* back = NewOffscreen(2, 2, -1);
    // Row addresses must stay valid while the pixels are locked, so a read that would need 6 x 6
    // is refused and the 2 x 2 offscreen is kept.
    back->LockPixels();
    EXPECT_EQ(Read(back, b), -1);
    EXPECT_EQ(back->GetWidth(), 2);
    back->UnlockPixels();
    a->Dispose();
    back->Dispose();
}

TEST_F(ImageRecordTest, TruncatedAndCorruptRecordsFailCleanly)
{
    UseDisplay(8);
    K_Offscreen* a = NewOffscreen(20, 4, 8);
    Paint(a);
    const Bytes good = Write(a);
    K_Offscreen* back = NewOffscreen(2, 2, 8);
    // Every length below 64 is tried, which covers the header, the start of the CMAP chunk and its
    // first entries; after that, steps of 37 keep the run short. n stays below the full size, so
    // at least one byte is missing.
    for (size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 37)) {
        Bytes cut(good.begin(), good.begin() + long(n));
        EXPECT_NE(Read(back, cut), 0) << n;
    }
    struct Damage {
        // Offset of the byte to overwrite in an otherwise good record. In turn the entries hit the
        // width twice, the height, the depth, the field after it, the row length, the total length
        // and the CMAP length.
        size_t at;
        uint8_t value;
    } damages[] = {{0, 0x80}, {1, 0}, {3, 0}, {5, 7}, {7, 1}, {11, 1}, {15, 0}, {20, 0x7F}};
    for (const Damage& d : damages) {
        Bytes bad = good;
        bad[d.at] = d.value;
        EXPECT_NE(Read(back, bad), 0) << d.at;
    }
    a->Dispose();
    back->Dispose();
}

} // namespace

namespace {

// A record that announces more rows than it holds takes no memory for them.
TEST_F(ImageRecordTest, AnnouncedSizeWithoutTheRowsIsRefusedBeforeAllocating)
{
    // Announces 30000 x 30000 at depth 32, which is 120000 bytes a row and 3,600,000,000 in all,
    // in a record that ends after its 16 header bytes.
    Bytes b = {0x75, 0x30, 0x75, 0x30, 0, 32, 0, 0};
    const uint32_t rowBytes = 30000 * 4;
    for (uint32_t v : {rowBytes, uint32_t(uint64_t(rowBytes) * 30000 & 0xFFFFFFFF)})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
    K_Offscreen* o = NewOffscreen(3, 3, -1);
    EXPECT_EQ(Read(o, b), -1); // the total does not even match in 32 bits
    Bytes honest = {0x0B, 0xB8, 0x00, 0x02, 0, 32, 0, 0}; // 3000 x 2, rows of 12000 bytes
    for (uint32_t v : {12000u, 24000u})
        for (int s = 24; s >= 0; s -= 8)
            honest.push_back(uint8_t(v >> s));
    for (uint8_t c : Bytes{'C', 'M', 'A', 'P', 0, 0, 0, 0, 'D', 'A', 'T', 'A', 0, 0, 0, 8})
        honest.push_back(c);
    // The DATA chunk agrees with itself, 8 bytes announced and 8 present, but the header's rows
    // need 24000. The width of 3 afterwards shows that the offscreen was not recreated.
    honest.resize(honest.size() + 8, 0);
    EXPECT_EQ(Read(o, honest), -1);
    EXPECT_EQ(o->GetWidth(), 3);
    o->Dispose();
}

} // namespace

namespace {

// A record of another layout is converted pixel by pixel into the reader's own format.
TEST_F(ImageRecordTest, DeeperRecordsBecomeTheReadersColours)
{
    K_Offscreen* a = NewOffscreen(9, 3, -1);
    Paint(a);
    const Bytes b = Write(a);
    IndexedOffscreen indexed;
    DirectOffscreen direct;
    const RECT r = {0, 0, 1, 1};
    ASSERT_EQ(indexed.Init(&r, 8, nullptr, 0), 0);
    ASSERT_EQ(direct.Init(&r, 16, nullptr, 0), 0);
    ASSERT_EQ(Read(&indexed, b), 0);
    ASSERT_EQ(Read(&direct, b), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            const RGB16 c = a->GetPixel(x, y);
            // An indexed reader stores the entry that Color2Index picks for each colour. The
            // direct one keeps the top five bits of a channel, so 0x1900 reads back as 0x1800.
            ASSERT_EQ(Packed(indexed.GetPixel(x, y)), Packed(Index2Color(Color2Index(c))));
            ASSERT_EQ(direct.GetPixel(x, y).red, (c.red >> 11) << 11);
            ASSERT_EQ(direct.GetPixel(x, y).blue, (c.blue >> 11) << 11);
        }
    a->Dispose();
}

} // namespace
