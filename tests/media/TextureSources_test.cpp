/*
 * Tests textures from the picture file to the saved table and back. Small BMP files of a known
 * colour pattern go through AddTexture, and the checks cover the frames and thumbnail made from
 * them, the sharing of one image between entries, and the files that are refused. The table tests
 * write textures into a memory chunk stream, take its bytes apart by hand and read them back,
 * always in the order BeginTransfer, index or entry lookups, TransferTableChunk, EndTransfer. The
 * last tests put a scripted answer behind the question asked for a taken name and check which
 * entry, name and picture result. The transfer, the image count and the conflict answers are state
 * outside any one list, so each test sets or resets what it relies on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codecs/BmpFile.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "platform/PortFixture.h"
#include "support/StreamBytes.h"
#include "tests/media/TextureFolderFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TextureSourceTest : public TextureFolderFixture {
protected:
    // The fixture empties and removes this folder around each test, so the file names below can
    // repeat from test to test.
    TextureSourceTest() : TextureFolderFixture("texture-sources") {}
    // Pure colours in 4 x 4 blocks, so that halved levels average to exact colours.
    static uint32_t BlockColour(int x, int y)
    {
        // Four columns on, the index moves by 1; four rows on, by 3, so blocks that touch along a
        // side differ. Pixel (0,0) gives 0, red; (4,0) gives 1, green; (0,4) gives 3, white; (8,4)
        // gives (2 + 3) % 6 = 5, magenta.
        const int b = (x / 4 + 3 * (y / 4)) % 6;
        static const uint32_t colours[6]
            = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF};
        return colours[b];
    }
    // A 24-bit BMP file of the block pattern.
    std::string WriteBmp(const std::string& name, int w, int h)
    {
        K_Offscreen* o = NewOffscreen(w, h, 24, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = BlockColour(x, y);
                o->SetPixel(x, y, Rgb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
            }
        // WriteBmpFile disposes of the offscreen, so it must not be used or disposed of here.
        return WriteBmpFile(name, o);
    }
    static RECT Bounds(K_Offscreen* o)
    {
        RECT r;
        o->GetBounds(&r);
        return r;
    }
};

TEST_F(TextureSourceTest, FramesAreHalvedPowersOfTwoWithAThumbnail)
{
    const std::string path = WriteBmp("wall.bmp", 100, 60);
    TextureList list;
    TextureEntry* e = nullptr;
    ASSERT_EQ(AddTexture(&list, "wall", path.c_str(), &e), 0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->image, nullptr);
    EXPECT_STREQ(e->image->source->GetTypeText(), "BMP");
    EXPECT_STREQ(e->image->source->GetSizeText(), "100h x 60v");
    // The 100 x 60 picture fills the 32 pixels of width; its height becomes 32 * 60 / 100 = 19,
    // centred from (32 - 19) / 2 = 6 down to 6 + 19 = 25.
    const RECT t = e->image->thumbnailRect;
    EXPECT_EQ(
        (std::vector<int>{t.left, t.top, t.right, t.bottom}), (std::vector<int>{0, 6, 32, 25}));
    // The thumbnail holds the picture scaled into its rectangle and white around it.
    EXPECT_EQ(Packed(e->GetThumbnail()->GetPixel(16, 2)), 0xFFFFFFu);
    // Row 6 is the first row of the scaled picture, so its left pixel is the picture's red corner
    // block. Row 2, tested above, lies in the white margin.
    EXPECT_EQ(Packed(e->GetThumbnail()->GetPixel(0, 6)), BlockColour(0, 0));

    ASSERT_EQ(e->LoadPixels(), 0);
    // Frames come from a file rounded down to powers of two, 100 x 60 to 64 x 32, and are halved
    // until one side is 1, which takes six levels.
    ASSERT_EQ(e->GetFrameCount(), 6);
    const int sizes[6][2] = {{64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}};
    for (int n = 0; n < 6; ++n) {
        K_Offscreen* f = e->GetFrame(n);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetWidth(), sizes[n][0]) << "frame " << n;
        EXPECT_EQ(f->GetHeight(), sizes[n][1]) << "frame " << n;
        // The frame rectangle is measured in the unscaled picture, not in the frame: level 1 is a
        // 32 x 16 frame but its rectangle is 50 x 30, and level 5 ends at 3 x 1.
        const RECT r = e->image->source->GetFrameRect(n);
        EXPECT_EQ(r.right, 100 >> n);
        EXPECT_EQ(r.bottom, 60 >> n);
    }
    // One past the last level gives null, so a caller can detect the end of the chain.
    EXPECT_EQ(e->GetFrame(6), nullptr);
    // Level 1 is frame 0 reduced by 2 x 2 cells (frame 0 is the picture scaled to 64 x 32).
    K_Offscreen* f0 = e->GetFrame(0);
    K_Offscreen* f1 = e->GetFrame(1);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            // The reduction weighs the brightest of the four once more.
            uint32_t sum[3] = {0, 0, 0}, top[3] = {0, 0, 0};
            // The four source pixels of a cell: the low bit of k picks the column and k / 2 the
            // row, so k = 3 is the lower right one.
            for (int k = 0; k < 4; ++k) {
                const uint32_t c = Packed(f0->GetPixel(2 * x + (k & 1), 2 * y + k / 2));
                for (int ch = 0; ch < 3; ++ch) {
                    // The shift binds before the mask: channel 0 shifts by 16 for red, 1 by 8 for
                    // green, 2 by 0 for blue.
                    const uint32_t v = c >> (16 - 8 * ch) & 255;
                    sum[ch] += v;
                    top[ch] = std::max(top[ch], v);
                }
            }
            const uint32_t c1 = Packed(f1->GetPixel(x, y));
            for (int ch = 0; ch < 3; ++ch) {
                // Five weights in all, with 3 added before the division for rounding. Cell values
                // 255, 0, 0, 0 give (255 + 255 + 3) / 5 = 102, where a plain average would give
                // 63. A difference of up to 8, one step of a 5-bit channel, passes; each larger
                // one is counted, but only the first three are printed.
                const int want = int((sum[ch] + top[ch] + 3) / 5),
                          got = int(c1 >> (16 - 8 * ch) & 255);
                // 5-bit channels of 16-bit frames
                if (std::abs(want - got) > 8 && ++wrong < 4)
                    ADD_FAILURE() << x << "," << y << " channel " << ch << " " << want << " "
                                  << got;
            }
        }
    EXPECT_EQ(wrong, 0);

    // Unloading gives up the halved levels only; frame 0 must still be there to draw with.
    e->UnloadPixels();
    EXPECT_NE(e->GetFrame(0), nullptr) << "frame 0 stays";
    EXPECT_EQ(e->GetFrame(1), nullptr);
    list.DeleteAll(0);
}

// Loading an image makes its thumbnail through the source's own routine, which keeps frame 0
// and lets the halved levels go.
TEST_F(TextureSourceTest, LoadingMakesTheThumbnailAndKeepsOnlyFrameZero)
{
    const std::string path = WriteBmp("wall.bmp", 100, 60);
    TextureList list;
    TextureEntry* e = nullptr;
    ASSERT_EQ(AddTexture(&list, "wall", path.c_str(), &e), 0);
    ASSERT_EQ(e->LoadPixels(), 0);
    ASSERT_EQ(e->GetFrameCount(), 6);
    // Held to show below that the second load keeps this very offscreen and does not build an
    // equal one.
    K_Offscreen* frame0 = e->GetFrame(0);
    // Paint the thumbnail over: the load makes it again, from the held frame 0.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            e->GetThumbnail()->SetPixel(x, y, Rgb(1, 2, 3));
    ASSERT_EQ(e->image->Load(path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(e->GetFrame(0), frame0);
    for (int n = 1; n < 6; ++n)
        EXPECT_EQ(e->GetFrame(n), nullptr) << "frame " << n;
    // Frame 0 is 64 x 32: its thumbnail rows are 8 to 24.
    EXPECT_EQ(e->image->thumbnailRect.top, 8);
    // The thumbnail is now made from the 64 x 32 frame, not the 100 x 60 picture: 32 x 16 pixels,
    // from (32 - 16) / 2 = 8 to 24. Its first pixel must be frame 0's, which also shows that the
    // paint is gone.
    EXPECT_EQ(Packed(e->GetThumbnail()->GetPixel(0, 8)), Packed(frame0->GetPixel(0, 0)));
    list.DeleteAll(0);
}

// Images are shared by file, not by entry name: two entries, one image with a share count of 2.
// The image has to outlive the first entry destroyed and go with the last.
TEST_F(TextureSourceTest, EntriesOfOneFileShareTheirImage)
{
    const std::string path = WriteBmp("stone.bmp", 16, 16);
    TextureList list;
    TextureEntry* a = nullptr;
    TextureEntry* b = nullptr;
    ASSERT_EQ(AddTexture(&list, "a", path.c_str(), &a), 0);
    ASSERT_EQ(AddTexture(&list, "b", path.c_str(), &b), 0);
    ASSERT_EQ(a->image, b->image);
    EXPECT_EQ(a->image->shareCount, 2);
    EXPECT_EQ(TextureIO::ImageCount(), 1);
    // The pixels are loaded through b before a is destroyed, so destroying a must not take away
    // pixels that b still shows.
    ASSERT_EQ(b->LoadPixels(), 0);
    a->Destroy();
    EXPECT_EQ(list.GetCount(), 1);
    ASSERT_NE(b->GetFrame(0), nullptr);
    EXPECT_EQ(b->GetFrame(0)->GetWidth(), 16);
    EXPECT_EQ(TextureIO::ImageCount(), 1);
    b->Destroy();
    EXPECT_EQ(TextureIO::ImageCount(), 0);
}

TEST_F(TextureSourceTest, UnreadableFilesAddNothing)
{
    const std::string bmp = WriteBmp("real.bmp", 8, 8);
    const std::string jpg = dir_ + "/photo.jpg";
    // A readable BMP under a .jpg name: its contents are good, yet it has to fail like the others.
    std::filesystem::copy_file(bmp, jpg);
    const std::string missing = dir_ + "/gone.bmp";
    const std::string broken = dir_ + "/broken.bmp";
    std::ofstream(broken) << "not a picture";
    TextureList list;
    PortAlerts().clear();
    for (const std::string& path : {jpg, missing, broken, dir_ + "/noext"}) {
        // The pointer starts as a value that is neither null nor an entry, so the null check below
        // proves that a failed add clears it. It is never dereferenced.
        TextureEntry* e = reinterpret_cast<TextureEntry*>(1);
        EXPECT_NE(AddTexture(&list, "t", path.c_str(), &e), 0) << path;
        EXPECT_EQ(e, nullptr);
        EXPECT_EQ(list.GetCount(), 0);
    }
    // A failed add must not leave an image behind in the store either, even though no entry points
    // to it.
    EXPECT_EQ(TextureIO::ImageCount(), 0);
}

// The table bytes of one entry's 'TXST' for the properties set below.
Bytes ExpectedSettings()
{
    // Multi-byte numbers are stored high byte first, so 0x18000 is 00 01 80 00. The bytes total 44
    // and follow SetProperties value for value; change both together.
    return Bytes{
        0x05, 0xC8, 0xFF, // flags 5, 200 (stored as -56), -1
        0x00, 0x01, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, // values
        0x01, 0x02, 0x03, 0x7F, // options
        0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, // repeatX 2.0, repeatY 1.0
        0x00, 0x0A, 0x00, 0x00, 0x00, 0x05, 0x80, 0x00, // tile 10.0 x 5.5
        0x00, 0x02, 0x00, 0x03, // units
        0x00, 0x01, // tileX 0, tileY 1
        0x00, 0x05, // mapping mode
        0x09, // option E
    };
}

// Sets each property to a value that can be told apart in the table bytes of ExpectedSettings, so
// a field written in the wrong place or width shows up.
void SetProperties(TextureEntry* e)
{
    e->flags[0] = 5;
    // Takes one byte in the table, C8, which is signed when read back: the reading test expects
    // -56.
    e->flags[1] = 200;
    e->flags[2] = -1;
    e->values[0] = 0x18000;
    e->values[1] = int32_t(0xFFFF0000);
    e->values[2] = 7;
    e->options[0] = 1;
    e->options[1] = 2;
    e->options[2] = 3;
    e->options[3] = 127;
    // Repeats and tile sizes are fixed-point with 16 fraction bits: 0x20000 is 2.0 and 0x58000 is
    // 5.5.
    e->repeatX = 0x20000;
    e->repeatY = 0x10000;
    e->tileWidth = 0xA0000;
    e->tileHeight = 0x58000;
    e->tileWidthUnit = 2;
    e->tileHeightUnit = 3;
    e->tileX = 0;
    e->tileY = 1;
    e->mappingMode = 5;
    e->optionE = 9;
}

// The chunk of the tag inside `body`, searched at one level.
Bytes FindChunk(const Bytes& body, const char* tag)
{
    size_t i = 0;
    while (i + 8 <= body.size()) {
        // A chunk is a 4-byte tag, a 4-byte length with the high byte first, then the body. The
        // length leaves out the header and the pad byte.
        const uint32_t n = uint32_t(body[i + 4]) << 24 | uint32_t(body[i + 5]) << 16
            | uint32_t(body[i + 6]) << 8 | body[i + 7];
        // Gives the first match, without its header. A chunk with an empty body gives the same
        // empty result as no chunk at all.
        if (std::memcmp(&body[i], tag, 4) == 0)
            return Bytes(body.begin() + long(i) + 8, body.begin() + long(i + 8 + n));
        // Bodies of odd length are followed by one pad byte: a length of 43 moves on by 8 + 43 + 1
        // = 52.
        i += 8 + n + (n & 1);
    }
    return {};
}

TEST_F(TextureSourceTest, TableHoldsOnlyTexturesInUseInTheOrderMet)
{
    TextureList list;
    std::vector<TextureEntry*> entries;
    for (int i = 0; i < 4; ++i) {
        TextureEntry* e = nullptr;
        // Each picture has its own file and width, 8, 16, 24 and 32, so no two entries share an
        // image.
        const std::string path = WriteBmp("t" + std::to_string(i) + ".bmp", 8 + 8 * i, 8);
        ASSERT_EQ(AddTexture(&list, ("tex" + std::to_string(i)).c_str(), path.c_str(), &e), 0);
        entries.push_back(e);
    }
    SetProperties(entries[2]);
    ChunkStream s(1);
    // Indices are handed out between here and the table write, and the write covers only entries
    // that got one. Asking after the write would be too late for the entry to be in the table.
    TextureIO::BeginTransfer(&s, &list);
    // The model meets texture 2, then 0; 1 and 3 are not used.
    EXPECT_EQ(TextureIndexForEntryHook(entries[2]), 1);
    EXPECT_EQ(TextureIndexForEntryHook(entries[0]), 2);
    // Asking again gives the index already assigned, not a third one.
    EXPECT_EQ(TextureIndexForEntryHook(entries[2]), 1);
    // No texture has a fixed answer of its own and uses up no index.
    EXPECT_EQ(TextureIndexForEntryHook(nullptr), -2);
    ASSERT_EQ(TextureIO::TransferTableChunk(&s), 0);
    TextureIO::EndTransfer(&s);
    // The index holds for one transfer only. EndTransfer puts it back to -1, so that the next
    // transfer numbers from the start.
    for (TextureEntry* e : entries)
        EXPECT_EQ(e->fileIndex, -1);

    const Bytes file = streambytes::Contents(s);
    const Bytes table = FindChunk(file, "TXTB");
    ASSERT_FALSE(table.empty());
    // Two entries in the order met: texture 2 (index 1), then texture 0 (index 2).
    std::vector<Bytes> found;
    // Walks the entries by hand because FindChunk would return only the first TXTE.
    size_t i = 0;
    while (i + 8 <= table.size()) {
        const uint32_t n = uint32_t(table[i + 4]) << 24 | uint32_t(table[i + 5]) << 16
            | uint32_t(table[i + 6]) << 8 | table[i + 7];
        EXPECT_EQ(std::string(table.begin() + long(i), table.begin() + long(i) + 4), "TXTE");
        found.emplace_back(table.begin() + long(i) + 8, table.begin() + long(i + 8 + n));
        i += 8 + n + (n & 1);
    }
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(FindChunk(found[0], "TXID"), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(FindChunk(found[1], "TXID"), (Bytes{0, 0, 0, 2}));
    // The name is a field of 64 bytes filled up with zeros, whatever the length of the name.
    Bytes name(64, 0);
    std::memcpy(name.data(), "tex2", 4);
    EXPECT_EQ(FindChunk(found[0], "TXNM"), name);
    EXPECT_EQ(FindChunk(found[0], "TXST"), ExpectedSettings());
    // A memory stream holds the pixels themselves.
    EXPECT_FALSE(FindChunk(found[0], "TXPD").empty());
    EXPECT_TRUE(FindChunk(found[0], "TXRF").empty());
    list.DeleteAll(1);
}

TEST_F(TextureSourceTest, TableReadsBackWithPlaceholdersAndMerges)
{
    TextureList source;
    TextureEntry* a = nullptr;
    TextureEntry* b = nullptr;
    ASSERT_EQ(AddTexture(&source, "alpha", WriteBmp("a.bmp", 100, 60).c_str(), &a), 0);
    ASSERT_EQ(AddTexture(&source, "beta", WriteBmp("b.bmp", 8, 8).c_str(), &b), 0);
    SetProperties(a);
    ChunkStream s(1);
    TextureIO::BeginTransfer(&s, &source);
    // Gives alpha index 1 and beta index 2; the forward reference below relies on this order.
    TextureIndexForEntryHook(a);
    TextureIndexForEntryHook(b);
    ASSERT_EQ(TextureIO::TransferTableChunk(&s), 0);
    TextureIO::EndTransfer(&s);
    const Bytes file = streambytes::Contents(s);
    // The source entries go before the read, so the entries and pixels checked below have to come
    // from the stream's bytes.
    source.DeleteAll(1);

    // Into an empty list, with index 2 asked for before the table (a forward reference).
    TextureList list;
    list.owner = &list; // as a document's list: its textures are placed after the read
    ChunkStream r(0);
    streambytes::Load(r, file);
    TextureIO::BeginTransfer(&r, &list);
    // Objects may name a texture before its table is read, so the lookup hands out a placeholder
    // entry. The table then has to fill that same entry, as the pointer may already be in use.
    TextureEntry* early = TextureEntryForIndexHook(2);
    ASSERT_NE(early, nullptr);
    EXPECT_STREQ(early->name, "<UNINITIALIZED>");
    ASSERT_EQ(TextureIO::TransferTableChunk(&r), 0);
    EXPECT_EQ(TextureEntryForIndexHook(2), early) << "the table filled the placeholder";
    TextureIO::EndTransfer(&r);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(early->name, "beta");
    TextureEntry* alpha = list.FindByName("alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->flags[1], -56);
    EXPECT_EQ(alpha->flags[2], -1);
    EXPECT_EQ(alpha->tileHeight, 0x58000);
    EXPECT_EQ(alpha->tileHeightUnit, 3);
    EXPECT_EQ(alpha->optionE, 9);
    EXPECT_EQ(alpha->referenceCount, 1);
    ASSERT_NE(alpha->image, nullptr);
    EXPECT_STREQ(alpha->image->source->GetTypeText(), "Embed");
    EXPECT_STREQ(alpha->image->source->GetSizeText(), "100h x 60v");
    ASSERT_NE(alpha->GetFrame(0), nullptr);
    // Pixels embedded in the stream round up to powers of two, 100 x 60 to 128 x 64, while the
    // same picture read from its BMP file rounds down to 64 x 32.
    EXPECT_EQ(alpha->GetFrame(0)->GetWidth(), 128) << "embedded pixels round up";
    EXPECT_EQ(alpha->GetFrame(0)->GetHeight(), 64);
    // The coordinates map into the picture's own rectangle and the frame drawn.
    EXPECT_EQ(alpha->imageRects[0].right, 100);
    EXPECT_EQ(alpha->imageRects[0].bottom, 60);
    EXPECT_EQ(alpha->imageRects[1].right, 128);
    EXPECT_EQ(alpha->imageRects[1].bottom, 64);
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.Get(i)->fileIndex, -1);

    // Read again into the same list: the names match, no second entry remains.
    ChunkStream again(0);
    streambytes::Load(again, file);
    TextureIO::BeginTransfer(&again, &list);
    ASSERT_EQ(TextureIO::TransferTableChunk(&again), 0);
    TextureIO::EndTransfer(&again);
    EXPECT_EQ(list.GetCount(), 2);
    list.DeleteAll(1);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(TextureSourceTest, OlderSettingsAndDroppedOrDamagedEntries)
{
    // Builds one chunk as FindChunk reads it: tag, length with the high byte first, body, and a
    // pad byte after an odd body that the length doesn't count.
    auto chunk = [](const char* tag, const Bytes& body) {
        Bytes b(tag, tag + 4);
        const uint32_t n = uint32_t(body.size());
        for (int k = 3; k >= 0; --k)
            b.push_back(uint8_t(n >> (8 * k)));
        b.insert(b.end(), body.begin(), body.end());
        if (n & 1)
            b.push_back(0);
        return b;
    };
    Bytes settings = ExpectedSettings();
    // Leaves 43 bytes, an odd length, so the reader also has to step over the pad byte to reach
    // the next entry.
    settings.pop_back(); // no option E
    Bytes name(64, 0);
    std::memcpy(name.data(), "old", 3);
    Bytes entry = chunk("TXID", {0, 0, 0, 1});
    for (const Bytes& part : {chunk("TXNM", name), chunk("TXST", settings)})
        entry.insert(entry.end(), part.begin(), part.end());
    // This entry carries the first one's name and an empty TXVD chunk, which is what makes the
    // read drop it. The first entry of that name must survive.
    Bytes dropped = chunk("TXID", {0, 0, 0, 2});
    for (const Bytes& part : {chunk("TXNM", name), chunk("TXVD", {})})
        dropped.insert(dropped.end(), part.begin(), part.end());
    Bytes body = chunk("TXTE", entry);
    const Bytes second = chunk("TXTE", dropped);
    body.insert(body.end(), second.begin(), second.end());
    const Bytes file = chunk("TXTB", body);

    TextureList list;
    ChunkStream r(0);
    streambytes::Load(r, file);
    TextureIO::BeginTransfer(&r, &list);
    // An entry without pixels has nothing to count its users with; it stays, without an image.
    const int result = TextureIO::TransferTableChunk(&r);
    TextureIO::EndTransfer(&r);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(list.GetCount(), 1) << "the dropped texture is gone";
    // The missing last byte reads as 0, while the fields before it keep their places, as the
    // mapping mode of 5 shows.
    EXPECT_EQ(list.Get(0)->optionE, 0);
    EXPECT_EQ(list.Get(0)->mappingMode, 5);
    EXPECT_EQ(list.Get(0)->tileX, 0);
    list.DeleteAll(1);

    // A table cut inside an entry is refused.
    for (size_t cut : {file.size() - 3, size_t(30)}) {
        TextureList l2;
        ChunkStream c(0);
        // The whole table is 252 bytes. The cut at 249 falls in the 8-byte TXVD header that ends
        // it; the cut at 30 falls in the first entry's TXNM header, which starts at byte 28.
        Bytes part(file.begin(), file.begin() + long(cut));
        streambytes::Load(c, part);
        TextureIO::BeginTransfer(&c, &l2);
        EXPECT_NE(TextureIO::TransferTableChunk(&c), 0) << "cut at " << cut;
        // The transfer is ended after a failed read as well, before the next round begins its own.
        TextureIO::EndTransfer(&c);
        l2.DeleteAll(1);
    }
}

} // namespace

namespace {

// The questions asked, in order. The answer is a plain function pointer, so its lambda can't
// capture anything and reaches this list and nextAnswer as shared state instead.
std::vector<std::string>& Asked()
{
    static std::vector<std::string> asked;
    return asked;
}
int nextAnswer = 0;

// A taken name asks through `answer`.
class ConflictAnswers : public ReadingTextures {
public:
    explicit ConflictAnswers(int (*answer)(const char* message, int buttons)) : answer_(answer) {}
    int AskTextureConflict(const char* message, int buttons) override
    {
        return answer_(message, buttons);
    }

private:
    int (*answer_)(const char* message, int buttons);
};

TEST_F(TextureSourceTest, TakenNamesAskAndRenameNewGetsAUniqueName)
{
    const std::string a = WriteBmp("a.bmp", 8, 8);
    // A second file, so that the path at the end tells whether the entry took the new picture.
    const std::string b = WriteBmp("b.bmp", 16, 16);
    TextureList list;
    TextureEntry* first = nullptr;
    ASSERT_EQ(AddTexture(&list, "wall", a.c_str(), &first), 0);
    ConflictAnswers answers([](const char* message, int buttons) {
        Asked().push_back(std::string(message) + " /" + std::to_string(buttons));
        return nextAnswer;
    });
    // Takes the place of the fixture's silent readers. The first add above needed no answer, since
    // its name was still free.
    ScopedService<TextureServices> asking(InstallTextureServices, &answers);
    Asked().clear();
    // False offers the three single answers, true adds the ones for a whole command, six in all;
    // the number of buttons ends each recorded question.
    ResetTextureConflicts(false);
    struct Case {
        int answer;
        int count; // entries afterwards
        bool same; // the existing entry is handed out
    } cases[] = {
        {kTextureUseOld, 1, true},
        {0, 1, false}, // the box closed: nothing
        {kTextureRenameNew, 2, false},
        {kTextureRenameNew, 3, false},
        {kTextureUseNew, 3, true},
    };
    // The cases run on one list and build on each other: the counts go 1, 1, 2, 3, 3. Each add
    // returns 0, even with the box closed, so only the entry handed out tells that nothing was
    // added.
    for (const Case& c : cases) {
        nextAnswer = c.answer;
        TextureEntry* e = nullptr;
        EXPECT_EQ(AddTexture(&list, "wall", b.c_str(), &e), 0);
        EXPECT_EQ(list.GetCount(), c.count) << c.answer;
        if (c.same) {
            EXPECT_EQ(e, first);
        } else if (c.answer == 0) {
            EXPECT_EQ(e, nullptr);
        }
    }
    EXPECT_NE(list.FindByName("wall_2"), nullptr);
    EXPECT_NE(list.FindByName("wall_3"), nullptr);
    // The entry stays the same object, so its users keep it; only its picture changes.
    EXPECT_EQ(first->image->source->GetPath(), b) << "Use New loads the new picture";
    ASSERT_EQ(Asked().size(), 5u);
    EXPECT_EQ(Asked()[0],
        "Texture \"wall\" already exists in this model. Use the old or new texture? /3");

    // "Use All Old" answers the rest of the command without asking.
    ResetTextureConflicts(true);
    Asked().clear();
    nextAnswer = kTextureUseAllOld;
    TextureEntry* e = nullptr;
    EXPECT_EQ(AddTexture(&list, "wall", a.c_str(), &e), 0);
    // A different name that is also taken: the earlier answer covers it, so the count of questions
    // stays at 1.
    EXPECT_EQ(AddTexture(&list, "wall_2", a.c_str(), &e), 0);
    EXPECT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0].back(), '6');
    EXPECT_EQ(list.GetCount(), 3);
    list.DeleteAll(0);
}

// Rename New gives the new texture a name a map's face line and a WAD2 entry can carry: no
// blank or quote, at most 15 characters, the old name shortened to make room, and no other
// texture's whatever the case (the compilers look textures up so). Before, the copy of kbrick
// was "kbrick 2", which no face line can carry.
TEST_F(TextureSourceTest, RenamedTexturesGetNamesAMapAndAWadCanCarry)
{
    const std::string a = WriteBmp("a.bmp", 8, 8);
    // Always renames, so the second add of a name in each case goes straight to making the new
    // name.
    ConflictAnswers answers([](const char*, int) { return int(kTextureRenameNew); });
    ScopedService<TextureServices> asking(InstallTextureServices, &answers);
    ResetTextureConflicts(false);
    const struct {
        const char* taken; // in the list already, besides the name
        const char* name;
        const char* renamed;
    } cases[] = {
        {nullptr, "kbrick", "kbrick_2"},
        {"KBRICK_2", "kbrick", "kbrick_3"},
        {nullptr, "old brick", "old_brick_2"},
        {nullptr, "say \"hi\"", "say__hi__2"},
        {nullptr, "abcdefghijklmno", "abcdefghijklm_2"},
        {nullptr, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklm_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own list, so numbering starts again at _2. The 15-letter name is cut
        // to 13 letters to make room for the two of "_2"; the 26-letter one ends up the same.
        TextureList list;
        TextureEntry* e = nullptr;
        ASSERT_EQ(AddTexture(&list, c.name, a.c_str(), &e), 0);
        if (c.taken) {
            ASSERT_EQ(AddTexture(&list, c.taken, a.c_str(), &e), 0);
        }
        // Cleared so that the entry checked below can only be the one the next add hands out.
        e = nullptr;
        ASSERT_EQ(AddTexture(&list, c.name, a.c_str(), &e), 0);
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name, c.renamed);
        EXPECT_LE(std::strlen(e->name), 15u);
        list.DeleteAll(0);
    }
}

} // namespace
