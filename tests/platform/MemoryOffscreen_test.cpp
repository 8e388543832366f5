/*
 * Tests pixels kept in memory, either as one-byte indices into a colour table or as 16-bit words
 * with five bits per channel, and the code that moves them in and out. Colours enter through
 * SetPixel, a copy, a bitmap resource or a row transfer; the checks read them back with GetPixel
 * or straight from the row table, so both the conversion and the byte layout are pinned. The
 * recording test works through the globals PictureOffscreen and WindowOffscreen and disposes both
 * before it ends.
 */
#include "platform/MemoryOffscreen.h"

#include <gtest/gtest.h>

#include "platform/ChunkStream.h"
#include "platform/Picture.h"
#include "platform/RowTransfer.h"
#include "platform/DynArray.h"
#include "win32/resources.h"

#include <cstring>
#include <vector>
#include "PortFixture.h"
#include "support/StreamBytes.h"

namespace {

class MemoryOffscreenTest : public PortFixture {};

// Depth 15 yields the 8-bit indexed kind and 16 the direct kind. The odd width of five shows how
// their rows differ: an indexed row is widened to 8 bytes and its pixel map reports that widened
// width, while a direct row takes exactly 5 * 2 = 10 bytes and keeps width 5.
TEST_F(MemoryOffscreenTest, DepthChoosesTheKindAndRowBytes)
{
    const RECT b = {0, 0, 5, 3};
    MemoryOffscreen* i = NewMemoryOffscreen(&b, 15, nullptr, 0);
    MemoryOffscreen* d = NewMemoryOffscreen(&b, 16, nullptr, 0);
    ASSERT_NE(dynamic_cast<IndexedOffscreen*>(i), nullptr);
    ASSERT_NE(dynamic_cast<DirectOffscreen*>(d), nullptr);
    EXPECT_EQ(i->GetRowBytes(), 8);
    EXPECT_EQ(i->GetPixelMap().width, 8);
    EXPECT_EQ(i->GetDepth(), 8);
    EXPECT_EQ(d->GetRowBytes(), 10);
    EXPECT_EQ(d->GetPixelMap().width, 5);
    EXPECT_EQ(d->GetDepth(), 16);
    EXPECT_EQ(d->GetPixelMap().memory, 1);
    EXPECT_EQ(d->AcquireDC(nullptr), nullptr);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(d->GetRowTable()[y], d->GetBaseAddress() + 10 * y);
    i->Dispose();
    d->Dispose();
}

TEST_F(MemoryOffscreenTest, DirectPixelsKeepFiveBitsPerChannel)
{
    DirectOffscreen d;
    const RECT b = {0, 0, 4, 4};
    ASSERT_EQ(d.Init(&b, 16, nullptr, 0), 0);
    // The channels are 16 bits wide but only their top five bits survive: 0xFFFF becomes 31 and
    // reads back as 31 << 11 = 0xF800, while 0x8000 becomes 16 and comes back unchanged.
    d.SetPixel(1, 2, RGB16{0xFFFF, 0x8000, 0x0000});
    const RGB16 c = d.GetPixel(1, 2);
    EXPECT_EQ(c.red, 0xF800);
    EXPECT_EQ(c.green, 0x8000);
    EXPECT_EQ(c.blue, 0x0000);
    // Pixel x 1 starts two bytes into row 2, low byte first. The word is 31 << 10 for red plus 16
    // << 5 for green, 0x7C00 + 0x0200.
    const uint8_t* p = d.GetRowTable()[2] + 2;
    EXPECT_EQ(p[0] | p[1] << 8, 0x7E00); // 11111 10000 00000
    // Outside the offscreen nothing is written or read.
    d.SetPixel(4, 0, RGB16{0xFFFF, 0xFFFF, 0xFFFF});
    d.SetPixel(-1, 0, RGB16{0xFFFF, 0xFFFF, 0xFFFF});
    EXPECT_EQ(d.GetPixel(4, 0).red, 0);
}

TEST_F(MemoryOffscreenTest, IndexedPixelsAreIndicesOfTheDefaultEnvironment)
{
    IndexedOffscreen o;
    const RECT b = {0, 0, 3, 1};
    ASSERT_EQ(o.Init(&b, 8, nullptr, 0), 0);
    const RGB16 colour = Index2Color(40);
    o.SetPixel(2, 0, colour);
    // The stored index need not be 40: a table may hold the same colour twice, so the check
    // compares the colours and not the indices.
    EXPECT_EQ(Index2Color(o.GetRowTable()[0][2]).red, colour.red);
    EXPECT_EQ(Packed(o.GetPixel(2, 0)), Packed(colour));
}

TEST_F(MemoryOffscreenTest, CopyFromTakesBoundsAndPixels)
{
    K_Offscreen* source = NewOffscreen(6, 4, -1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            source->SetPixel(x, y, Rgb(uint8_t(x * 40), uint8_t(y * 64), 0x80));
    DirectOffscreen d;
    const RECT b = {0, 0, 1, 1};
    ASSERT_EQ(d.Init(&b, 16, nullptr, 0), 0);
    ASSERT_EQ(d.CopyFrom(source), 0);
    EXPECT_EQ(d.GetWidth(), 6);
    // Red loses its low three bits on the way: at x 5 it is 200, 200 >> 3 = 25, and 25 << 11 =
    // 0xC800.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(d.GetPixel(x, y).red, ((x * 40) >> 3) << 11);
    // A copy between two of the same layout moves whole rows.
    DirectOffscreen twin;
    ASSERT_EQ(twin.Init(&b, 16, nullptr, 0), 0);
    ASSERT_EQ(twin.CopyFrom(&d), 0);
    EXPECT_EQ(std::memcmp(twin.GetRowTable()[3], d.GetRowTable()[3], 12), 0);
    source->Dispose();
}

TEST_F(MemoryOffscreenTest, ThumbnailBuffersReadAndHalve)
{
    // The brightest sample weighs double: (255 + 255 + 3) / 5.
    const uint8_t block[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0};
    // The only lit byte is the red of the fourth four-byte pixel. Counted twice it gives 510, and
    // (510 + 3) / 5 truncates to 102, where a plain average would give 63.
    RgbBuffer half;
    const RECT r = {0, 0, 2, 2};
    ASSERT_EQ(half.HalveFrom(block, &r, 2, 2), 0);
    EXPECT_EQ(half.width, 1);
    EXPECT_EQ(half.height, 1);
    EXPECT_EQ(half.pixels[2], 102);
    EXPECT_EQ(half.pixels[0], 0);

    DirectOffscreen d;
    const RECT b = {0, 0, 3, 2};
    ASSERT_EQ(d.Init(&b, 16, nullptr, 0), 0);
    d.SetPixel(2, 1, RGB16{0xF800, 0x0800, 0x1000});
    RgbBuffer rgb;
    ASSERT_EQ(rgb.FromPort(&d), 0);
    EXPECT_EQ(rgb.count, 6);
    // Each pixel takes four bytes in the order blue, green, red, zero. Pixel (2, 1) is number 5
    // and starts at byte 20, while count is in pixels.
    const uint8_t* p = rgb.pixels + (1 * 3 + 2) * 4;
    EXPECT_EQ(p[0], 0x10);
    EXPECT_EQ(p[1], 0x08);
    EXPECT_EQ(p[2], 0xF8);
    EXPECT_EQ(p[3], 0);
    rgb.Clear();
    EXPECT_EQ(rgb.pixels, nullptr);
    EXPECT_EQ(rgb.count, 0);
}

TEST_F(MemoryOffscreenTest, PictureFileIsAHeaderOfZeros)
{
    Picture* p = new Picture;
    p->Init(0);
    EXPECT_EQ(p->GetKind(), kPortPicture);
    EXPECT_EQ(p->GetFlags(), 3);
    EXPECT_EQ(p->GetReady(), 1);
    ChunkStream s(1);
    EXPECT_EQ(p->StreamFile(&s), 0);
    EXPECT_EQ(streambytes::Contents(s), streambytes::Bytes(512, 0));
    EXPECT_EQ(p->LoadBitmap(9999, nullptr), -1);
    EXPECT_EQ(p->GetFlags(), 0);
    const RECT b = {0, 0, 40, 30};
    p->SetBounds(&b);
    RECT out;
    p->GetBounds(&out);
    EXPECT_EQ(out.right, 40);
    p->Dispose();
}

TEST_F(MemoryOffscreenTest, PictureRecordingSuspendsFlashGraphicsUntilClosed)
{
    PictureOffscreen = NewOffscreen(32, 32, -1);
    Picture p;
    p.Init(0);
    // Open fails but has already suspended flash graphics and raised the nest count of
    // PictureOffscreen. Close is therefore due even after a -1; without it both would stay in
    // force.
    EXPECT_EQ(p.Open(), -1); // no bitmap: nothing to record into the picture
    EXPECT_EQ(IsFlashGraphicsSuspended(), 1);
    EXPECT_EQ(PictureOffscreen->GetNestCount(), 1);
    EXPECT_EQ(p.Close(), 0);
    EXPECT_EQ(IsFlashGraphicsSuspended(), 0);
    EXPECT_EQ(PictureOffscreen->GetNestCount(), 0);
    PictureOffscreen->Dispose();
    EXPECT_EQ(PictureOffscreen, nullptr);

    Picture buffered;
    buffered.Init(1);
    const RECT b = {0, 0, 12, 9};
    buffered.SetBounds(&b);
    EXPECT_EQ(buffered.Open(), 0);
    // A picture set up with Init(1) opens without a bitmap. WindowOffscreen then has the picture's
    // width and its last pixel, (11, 8), is white. It is still there after Close, so the test
    // disposes it.
    ASSERT_NE(WindowOffscreen, nullptr);
    EXPECT_EQ(WindowOffscreen->GetWidth(), 12);
    EXPECT_EQ(Packed(WindowOffscreen->GetPixel(11, 8)), 0xFFFFFFu);
    EXPECT_EQ(buffered.Close(), 0);
    WindowOffscreen->Dispose();
}

} // namespace

namespace {

// A 4 x 2 24-bit bitmap resource, bottom row first as DIBs store it.
struct BitmapResource {
    // entry holds a raw pointer into this vector and table points at entry, so the bytes must not
    // be resized after the constructor, and the object must stay in place while it is registered.
    std::vector<BYTE> dib;
    KelborResourceEntry entry{};
    KelborResourceTable table{};
    static uint32_t Colour(int x, int y)
    {
        return uint32_t(0x30 * x) << 16 | uint32_t(0x70 * y) << 8 | 0x0F;
    }
    BitmapResource()
    {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = 4;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 24;
        dib.resize(sizeof h);
        std::memcpy(dib.data(), &h, sizeof h);
        // Rows go in from y 1 to y 0, and each pixel as blue, green, red. A row is 4 * 3 = 12
        // bytes, already a multiple of the four that DIB rows are aligned to, so no padding is
        // added.
        for (int y = 1; y >= 0; --y)
            for (int x = 0; x < 4; ++x)
                for (int k : {0, 8, 16})
                    dib.push_back(BYTE(Colour(x, y) >> k));
        entry = {2, nullptr, 700, nullptr, dib.data(), DWORD(dib.size())};
        table = {&entry, 1};
        KelborRegisterResources(nullptr, &table);
    }
    ~BitmapResource() { KelborUnregisterResources(nullptr, &table); }
};

TEST_F(MemoryOffscreenTest, BitmapResourceLoadsIntoAnOffscreen)
{
    BitmapResource resource;
    Picture* p = new Picture;
    p->Init(0);
    // LoadBitmap is given the resource number negated, where LoadBitmapResource further down takes
    // 700 itself.
    ASSERT_EQ(p->LoadBitmap(-700, nullptr), 0);
    RECT b;
    p->GetBounds(&b);
    EXPECT_EQ(b.right, 4);
    EXPECT_EQ(b.bottom, 2);
    // Drawn into a larger rectangle the bitmap stretches.
    K_Offscreen* big = NewOffscreen(8, 4, -1);
    big->BeginDraw();
    const RECT all = {0, 0, 8, 4};
    p->DrawBitmap(&all);
    big->EndDraw();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Packed(big->GetPixel(x, y)), BitmapResource::Colour(x / 2, y / 2))
                << x << "," << y;
    big->Dispose();
    p->Dispose();

    auto* o = new K_Offscreen;
    ASSERT_EQ(o->LoadBitmapResource(700, 0, nullptr), 0);
    EXPECT_EQ(o->GetWidth(), 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Packed(o->GetPixel(x, y)), BitmapResource::Colour(x, y));
    EXPECT_EQ(o->LoadBitmapResource(701, 0, nullptr), -1);
    o->Dispose();
}

} // namespace

namespace {

// Rows leave and enter memory offscreens as codec rows, top row first or, reversed, bottom row
// first.
TEST_F(MemoryOffscreenTest, RowTransfersMoveCodecRows)
{
    DirectOffscreen d;
    const RECT b = {0, 0, 3, 2};
    ASSERT_EQ(d.Init(&b, 16, nullptr, 0), 0);
    d.SetPixel(0, 0, RGB16{0xF800, 0, 0});
    d.SetPixel(2, 1, RGB16{0, 0, 0xF800});
    RowTransfer* read = d.NewRowTransfer(0, nullptr, 24, nullptr, 0); // top row first
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRowBytes(), 9);
    uint8_t rows[18] = {};
    // Five rows are asked for but only two exist, so 18 bytes are enough. The last argument is the
    // step of 9 bytes from one row to the next.
    EXPECT_EQ(read->ReadRows(rows, 5, 0, 9), 2); // answers the rows it delivered
    EXPECT_EQ(rows[2], 0xF8); // red of (0, 0), first row out
    EXPECT_EQ(rows[9 + 6], 0xF8); // blue of (2, 1)
    read->Destroy();
    EXPECT_EQ(d.NewRowTransfer(0, nullptr, 12, nullptr, 0), nullptr);

    IndexedOffscreen i;
    ASSERT_EQ(i.Init(&b, 8, nullptr, 0), 0);
    const RGB16 colours[2] = {Index2Color(9), Index2Color(250)};
    DynArray* palette = DynArray::Create(0, sizeof(RGB16), 4);
    palette->Append(&colours[0]);
    palette->Append(&colours[1]);
    // The incoming bytes index this two-colour palette, not the offscreen's own table, so they are
    // translated on the way in. With kTransferTopFirst the first row, 0 1 0, lands at y 1 and the
    // second, 1 1 1, at y 0.
    RowTransfer* write = i.NewRowTransfer(1, nullptr, 8, palette, kTransferTopFirst);
    ASSERT_NE(write, nullptr);
    const uint8_t in[6] = {0, 1, 0, 1, 1, 1};
    EXPECT_EQ(write->WriteRows(in, 2, 0, 3), 2);
    write->Destroy();
    // Each colour is stored as the matcher's entry of the offscreen's own colours.
    const ColorEnvironment* env = GetDefaultColorEnvironment();
    DynArray* own = DynArray::Create(0, sizeof(RGB16), 16);
    for (int k = 0; k < env->GetEntryCount(); ++k) {
        const ColorEnvironment::Entry& e = env->GetEntries()[k];
        const RGB16 c{uint16_t(e.red << 8), uint16_t(e.green << 8), uint16_t(e.blue << 8)};
        own->Append(&c);
    }
    ColourMatcher matcher;
    ASSERT_EQ(matcher.Init(own, 4, 4, 4), 0);
    own->Destroy();
    // Gives the colour to expect after matching, since the entry picked for a palette colour need
    // not equal it. Match takes 8-bit channels, hence the shifts.
    auto stored = [&](const RGB16& c) {
        return Packed(Index2Color(matcher.Match(c.red >> 8, c.green >> 8, c.blue >> 8)));
    };
    // Reversed: the first codec row is the bottom row.
    EXPECT_EQ(Packed(i.GetPixel(1, 1)), stored(colours[1]));
    EXPECT_EQ(Packed(i.GetPixel(0, 1)), stored(colours[0]));
    EXPECT_EQ(Packed(i.GetPixel(2, 0)), stored(colours[1]));
    EXPECT_EQ(Packed(i.GetPixel(0, 0)), stored(colours[1]));
    palette->Destroy();
}

} // namespace
