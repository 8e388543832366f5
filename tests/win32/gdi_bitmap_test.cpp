// DIB section layouts at every depth and the DIB transfers in both row orders.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The palette entries all differ, so a test can map a colour back to exactly one index. RGBQUAD
// lists blue first, and because 17 is odd, i * 17 cut to a byte gives a different blue for each i
// below 256. Entry 5 is blue 85, green 190, red 38.
std::vector<RGBQUAD> Table(int n)
{
    std::vector<RGBQUAD> t;
    for (int i = 0; i < n; ++i)
        t.push_back(RGBQUAD{(BYTE)(i * 17), (BYTE)(255 - i * 13), (BYTE)(i * 7 + 3), 0});
    return t;
}

// The oracle: where a pixel lives in a DIB and how its value is packed.
uint32_t ReadPacked(const uint8_t* bits, int w, int h, int bpp, bool topDown, int x, int y)
{
    // DIB rows are padded to a multiple of four bytes: 13 pixels at 24 bits are 312 bits, which
    // round up to 10 words or 40 bytes.
    int stride = ((w * bpp + 31) / 32) * 4;
    // Bottom-up rows are stored last line first, so with h = 5 the top line y = 0 is memory row 4.
    const uint8_t* row = bits + (size_t)(topDown ? y : h - 1 - y) * stride;
    switch (bpp) {
    case 1:
        // The leftmost pixel is the highest bit of its byte: x = 9 is bit 6 of byte 1.
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        // Two pixels share a byte, the even x in the high four bits.
        return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    case 8:
        return row[x];
    case 16:
        return row[2 * x] | row[2 * x + 1] << 8;
    case 24:
        // Bytes in memory run blue, green, red, so the result reads as 0xRRGGBB.
        return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    default:
        // The fourth byte is left out, so a comparison does not depend on what the unused byte
        // holds.
        return row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16;
    }
}

// One run of the layout test: the bits per pixel, and whether memory row 0 is the top line.
struct DepthCase {
    int bpp;
    bool topDown;
};

class DibLayoutTest : public ::testing::TestWithParam<DepthCase> {};

// Draws through SetPixelV and then checks the raw memory with ReadPacked, so a mistake shared by
// SetPixelV and GetPixel would still show.
TEST_P(DibLayoutTest, PixelsLandWhereTheFormatSays)
{
    // An odd width of 13 makes the rows at each depth below 32 end in padding, for example 39
    // bytes of pixels in a 40-byte row at 24 bits.
    const int w = 13, h = 5;
    DepthCase c = GetParam();
    // Depths up to 8 bits need a colour table of 2 to the power of the depth: 2, 16 or 256
    // entries.
    std::vector<RGBQUAD> table = c.bpp <= 8 ? Table(1 << c.bpp) : std::vector<RGBQUAD>{};
    Dib d(w, h, c.bpp, table, c.topDown);
    ASSERT_NE(nullptr, d.bmp);
    DIBSECTION ds;
    ASSERT_EQ((int)sizeof ds, GetObject(d.bmp, sizeof ds, &ds));
    EXPECT_EQ(((w * c.bpp + 31) / 32) * 4, ds.dsBm.bmWidthBytes);
    EXPECT_EQ(d.bits, ds.dsBm.bmBits);
    EXPECT_EQ(c.bpp, ds.dsBmih.biBitCount);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For the indexed depths k is a table index and must wrap at the table size: at 4
            // bits, x = 4 and y = 1 give 17 % 16 = 1. For the deeper ones it stays below 251, so k
            // and 255 - k both fit a channel.
            int k = (x * 3 + y * 5) % (c.bpp <= 8 ? (1 << c.bpp) : 251);
            COLORREF col;
            uint32_t want;
            if (c.bpp <= 8) {
                col = RGB(table[k].rgbRed, table[k].rgbGreen, table[k].rgbBlue);
                want = (uint32_t)k;
            } else {
                col = RGB(k, 255 - k, (k * 3) & 255);
                if (c.bpp == 16) {
                    // Sixteen-bit pixels keep the top five bits of each channel, with red at bit
                    // 10. For k = 9 the colour is (9, 246, 27), which packs to 1, 30 and 3, or
                    // 1024 + 960 + 3 = 1987.
                    want = (GetRValue(col) >> 3) << 10 | (GetGValue(col) >> 3) << 5
                        | GetBValue(col) >> 3;
                } else {
                    want = (uint32_t)GetRValue(col) << 16 | (uint32_t)GetGValue(col) << 8
                        | GetBValue(col);
                }
            }
            SetPixelV(d.dc, x, y, col);
            ASSERT_EQ(want, ReadPacked((uint8_t*)d.bits, w, h, c.bpp, c.topDown, x, y))
                << "bpp " << c.bpp << " at " << x << "," << y;
            // At 16 bits the low three bits of each channel are gone, so the exact colour cannot
            // be read back.
            if (c.bpp != 16) {
                ASSERT_EQ(col, GetPixel(d.dc, x, y));
            }
        }
}

// Each depth runs in both row orders. A new depth also needs its own case in ReadPacked, whose
// default branch reads four bytes per pixel.
INSTANTIATE_TEST_SUITE_P(AllDepths, DibLayoutTest,
    ::testing::Values(DepthCase{1, true}, DepthCase{1, false}, DepthCase{4, true},
        DepthCase{4, false}, DepthCase{8, true}, DepthCase{8, false}, DepthCase{16, true},
        DepthCase{16, false}, DepthCase{24, true}, DepthCase{24, false}, DepthCase{32, true},
        DepthCase{32, false}));

TEST(GdiDib, ColorTableCanBeChanged)
{
    Dib d(4, 1, 8, Table(256));
    // In RGBQUAD order this is blue 1, green 2, red 3.
    RGBQUAD q{1, 2, 3, 0};
    EXPECT_EQ(1u, SetDIBColorTable(d.dc, 5, 1, &q));
    RGBQUAD back[2];
    EXPECT_EQ(2u, GetDIBColorTable(d.dc, 5, 2, back));
    EXPECT_EQ(3, back[0].rgbRed);
    // Index 256 is one past the last entry, so nothing is set and the count is 0.
    EXPECT_EQ(0u, SetDIBColorTable(d.dc, 256, 1, &q));
    // Cut at the table's end; nothing without the caller's table.
    RGBQUAD tail[5]{};
    // Only entries 254 and 255 exist from this start, hence 2 of the 5. Entry 5, set above, is not
    // touched and is used again below.
    EXPECT_EQ(2u, SetDIBColorTable(d.dc, 254, 5, tail));
    EXPECT_EQ(2u, GetDIBColorTable(d.dc, 254, 5, tail));
    EXPECT_EQ(0u, GetDIBColorTable(d.dc, 0, 1, nullptr));
    // Writes the index straight into memory, so GetPixel has to look it up in the changed table
    // and finds red 3, green 2, blue 1.
    static_cast<uint8_t*>(d.bits)[0] = 5;
    EXPECT_EQ(RGB(3, 2, 1), GetPixel(d.dc, 0, 0));
}

TEST(GdiDib, BadHeadersAreRefused)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    // Seven bits per pixel is not a DIB depth; the rest of the header is valid, so the depth alone
    // must cause the refusal.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 7, BI_RGB, 0, 0, 0, 0, 0};
    // A non-null start value lets the test see that the failing call clears the pointer.
    void* bits = (void*)1;
    EXPECT_EQ(nullptr, CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    EXPECT_EQ(nullptr, bits);
    // The depth is made valid first, so that the zero width is the one thing left to refuse.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biWidth = 0;
    EXPECT_EQ(nullptr, CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    // 60000 x 60000 pixels of four bytes come to 14.4 billion bytes, more than 32 bits can count.
    bi.bmiHeader.biWidth = 60000;
    bi.bmiHeader.biHeight = 60000; // far beyond the allowed size
    EXPECT_EQ(nullptr, CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    DeleteDC(dc);
}

// A 32-bit source read back as 24-bit rows: bottom-up buffers start at the bottom row.
TEST(GdiDib, GetDIBitsConvertsInBothRowOrders)
{
    const int w = 3, h = 4;
    Dib src(w, h, 32);
    // Red encodes the column and green the row, so a converted byte tells which source pixel it
    // came from.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(src.dc, x, y, RGB(10 * x, 20 * y, 7));
    HDC dc = CreateCompatibleDC(nullptr);
    for (bool topDown : {false, true}) {
        BITMAPINFO bi{};
        // A negative height in the header asks for top-down rows.
        bi.bmiHeader
            = {sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<uint8_t> buf(12 * 2, 0xEE); // stride of 3 pixels at 24 bits is 12
        // scan lines 1 and 2
        EXPECT_EQ(2, GetDIBits(dc, src.bmp, 1, 2, buf.data(), &bi, DIB_RGB_COLORS));
        for (int i = 0; i < 2; ++i) {
            int y = topDown ? 1 + i : h - 1 - (1 + i);
            for (int x = 0; x < w; ++x) {
                // Each row has 9 bytes of pixels and 3 of padding, and each pixel is stored blue,
                // green, red.
                const uint8_t* p = &buf[i * 12 + x * 3];
                EXPECT_EQ(7, p[0]);
                EXPECT_EQ(20 * y, p[1]) << "topDown " << topDown << " row " << i;
                EXPECT_EQ(10 * x, p[2]);
            }
        }
    }
    // a zero bit count asks for the format
    BITMAPINFO q{};
    // Only the size is filled in; with the bit count left at 0 and no buffer, the call describes
    // the bitmap in the header and copies no pixels.
    q.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_NE(0, GetDIBits(dc, src.bmp, 0, 0, nullptr, &q, DIB_RGB_COLORS));
    EXPECT_EQ(32, q.bmiHeader.biBitCount);
    EXPECT_EQ(w, q.bmiHeader.biWidth);
    DeleteDC(dc);
}

// Eight bits asked of a deeper bitmap come in the colours of the logical palette selected into
// the DC, each pixel its nearest entry; without one, in the system palette.
TEST(GdiDib, GetDIBitsAtEightBitsTakesTheSelectedPalette)
{
    const int w = 4, h = 1;
    Dib src(w, h, 32);
    const COLORREF colours[w]
        = {RGB(70, 28, 18), RGB(200, 90, 40), RGB(5, 5, 120), RGB(250, 250, 240)};
    for (int x = 0; x < w; ++x)
        SetPixelV(src.dc, x, 0, colours[x]);
    // LOGPALETTE is declared with a single entry, so this struct repeats its layout with room for
    // five and is cast for the call.
    struct {
        WORD version, count;
        PALETTEENTRY entries[5];
    } description{0x300, 5,
        {{255, 255, 255, 0}, {72, 30, 20, 0}, {0, 0, 128, 0}, {204, 92, 44, 0}, {0, 0, 0, 0}}};
    HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&description));
    ASSERT_NE(palette, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // BITMAPINFO has room for one colour only, while an 8-bit read can fill in 256 entries.
    // Without this larger struct the call would write past the end.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[256];
    } bi{};
    // Sets the header afresh for each read, so the second does not depend on what the first left
    // there. Four pixels at 8 bits fill a 4-byte row with no padding.
    auto read = [&](std::vector<uint8_t>* row) {
        bi.h = {sizeof(BITMAPINFOHEADER), w, h, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
        row->assign(4, 0xEE);
        return GetDIBits(
            dc, src.bmp, 0, 1, row->data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
    };
    // The former palette is kept so that it can be selected again, both for the second half and to
    // release this one before it is deleted.
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    std::vector<uint8_t> row;
    ASSERT_EQ(1, read(&row));
    // The nearest entries by squared distance: (70, 28, 18) is 12 away from entry 1 but 6008 from
    // black, (200, 90, 40) is 36 from entry 3, (5, 5, 120) is 114 from entry 2, and the near white
    // is 275 from entry 0.
    const int want[w] = {1, 3, 2, 0};
    for (int x = 0; x < w; ++x)
        EXPECT_EQ(row[x], want[x]) << x;
    // The returned table must list the palette in its own order, or the indices checked above
    // would mean other colours.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bi.colours[i].rgbRed, description.entries[i].peRed) << i;
        EXPECT_EQ(bi.colours[i].rgbGreen, description.entries[i].peGreen) << i;
        EXPECT_EQ(bi.colours[i].rgbBlue, description.entries[i].peBlue) << i;
    }
    // The default palette selected again: the system palette's table, each pixel its nearest
    // entry there.
    SelectPalette(dc, previous, FALSE);
    ASSERT_EQ(1, read(&row));
    // Squared distances order the same way as real ones, and the largest, 3 * 255 * 255 = 195075,
    // fits an int.
    auto distance = [](const RGBQUAD& q, COLORREF c) {
        const int r = q.rgbRed - GetRValue(c), g = q.rgbGreen - GetGValue(c),
                  b = q.rgbBlue - GetBValue(c);
        return r * r + g * g + b * b;
    };
    for (int x = 0; x < w; ++x) {
        EXPECT_NE(distance(bi.colours[row[x]], colours[x]), 0) << "not the selected palette's";
        // No entry may be closer than the chosen one. Ties pass, since the comparison allows equal
        // distances.
        for (const RGBQUAD& q : bi.colours)
            EXPECT_GE(distance(q, colours[x]), distance(bi.colours[row[x]], colours[x])) << x;
    }
    DeleteDC(dc);
    DeleteObject(palette);
}

// Colours every format holds exactly go out through GetDIBits at each depth and back in through
// SetDIBits unchanged, in both row orders and in two halves by scan line.
TEST(GdiDib, RoundTripThroughEveryDepthAndRowOrder)
{
    // Channels are only 0 or 255, which even five bits per channel can give back exactly.
    const COLORREF colors[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 255, 0),
        RGB(0, 0, 255), RGB(255, 255, 0), RGB(0, 255, 255)};
    const int w = 7, h = 5;
    Dib src(w, h, 32);
    // Each row holds all seven colours, shifted by two from the row above, so swapped rows or
    // columns change the result.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(src.dc, x, y, colors[(x + 2 * y) % 7]);
    HDC dc = CreateCompatibleDC(nullptr);
    // One bit is left out because two colours cannot hold these seven.
    for (int bpp : {4, 8, 16, 24, 32})
        for (bool topDown : {false, true}) {
            // The byte buffer has room for the largest table, 256 entries. GetDIBits fills it at 4
            // and 8 bits, and SetDIBits later reads the same table to decode the rows.
            std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
            auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
            bi->bmiHeader = {
                sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, (WORD)bpp, BI_RGB, 0, 0, 0, 0, 0};
            int stride = ((w * bpp + 31) / 32) * 4;
            std::vector<uint8_t> rows((size_t)stride * h);
            // scan lines 0-1 then 2-4, each into its place in the buffer
            ASSERT_EQ(2, GetDIBits(dc, src.bmp, 0, 2, rows.data(), bi, DIB_RGB_COLORS));
            ASSERT_EQ(
                3, GetDIBits(dc, src.bmp, 2, 3, rows.data() + 2 * stride, bi, DIB_RGB_COLORS));
            Dib back(w, h, 32);
            SelectObject(back.dc, GetStockObject(BLACK_BRUSH));
            // The halves go back in the opposite order to the reading, so each must be placed by
            // its scan line number and not by the order of calls.
            ASSERT_EQ(
                3, SetDIBits(dc, back.bmp, 2, 3, rows.data() + 2 * stride, bi, DIB_RGB_COLORS));
            ASSERT_EQ(2, SetDIBits(dc, back.bmp, 0, 2, rows.data(), bi, DIB_RGB_COLORS));
            // At 32 bits the rows have no padding, so the two surfaces can be compared as one
            // block, unused bytes included.
            EXPECT_EQ(0, std::memcmp(src.bits, back.bits, (size_t)w * h * 4))
                << bpp << " topDown " << topDown;
        }
    DeleteDC(dc);
}

TEST(GdiDib, SetDIBitsFromIndexedBottomUpRows)
{
    const int w = 5, h = 3;
    HDC dc = CreateCompatibleDC(nullptr);
    // The bitmap is made from a surface DC because a fresh memory DC holds a 1-bit bitmap, and a
    // bitmap compatible with that would be monochrome.
    TestSurface screen(1, 1);
    HDC sdc = screen.Dc();
    HBITMAP bm = CreateCompatibleBitmap(sdc, w, h); // 32 bits like the display
    std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 16 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
    bi->bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<RGBQUAD> t = Table(16);
    std::memcpy(bi->bmiColors, t.data(), 16 * 4);
    // 4-bit rows of 5 pixels are 4 bytes; row 0 in memory is the bottom line
    uint8_t rows[3][4] = {{0x01, 0x23, 0x40, 0}, {0x56, 0x78, 0x90, 0}, {0xAB, 0xCD, 0xE0, 0}};
    EXPECT_EQ(h, SetDIBits(dc, bm, 0, h, rows, bi, DIB_RGB_COLORS));
    HGDIOBJ old = SelectObject(dc, bm);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Undoes the bottom-up order: the top line y = 0 comes from rows[2], so pixel (0, 0)
            // is the high half of 0xAB, index 10.
            const uint8_t* r = rows[h - 1 - y];
            int idx = x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
            EXPECT_EQ(RGB(t[idx].rgbRed, t[idx].rgbGreen, t[idx].rgbBlue), GetPixel(dc, x, y))
                << x << "," << y;
        }
    // the same pixels back as a 1-bit top-down DIB: black and white by nearness
    BITMAPINFO mono[3] = {};
    mono[0].bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out first.
    SelectObject(dc, old);
    uint8_t out[3][4];
    EXPECT_EQ(h, GetDIBits(dc, bm, 0, h, out, mono, DIB_RGB_COLORS));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* r = rows[h - 1 - y];
            int idx = x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
            // This is the squared distance to black, and dw is the one to white. Entry 0 is (3,
            // 255, 0): 65034 from black and 128529 from white, so its bit is 0. Equal distances
            // also count as black.
            int lum = t[idx].rgbRed * t[idx].rgbRed + t[idx].rgbGreen * t[idx].rgbGreen
                + t[idx].rgbBlue * t[idx].rgbBlue;
            int dw = (255 - t[idx].rgbRed) * (255 - t[idx].rgbRed)
                + (255 - t[idx].rgbGreen) * (255 - t[idx].rgbGreen)
                + (255 - t[idx].rgbBlue) * (255 - t[idx].rgbBlue);
            int bit = (out[y][x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(dw < lum ? 1 : 0, bit) << x << "," << y;
        }
    GdiDeleteSurfaceDC(sdc);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST(GdiDib, CreateDIBitmapFillsADeviceBitmap)
{
    TestSurface screen(1, 1);
    HDC sdc = screen.Dc();
    uint32_t px[2] = {0x112233, 0x445566}; // one bottom-up row
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // CBM_INIT makes the call copy px into the new bitmap; without it the pixels would not be set
    // from the data.
    HBITMAP bm = CreateDIBitmap(sdc, &bi.bmiHeader, CBM_INIT, px, &bi, DIB_RGB_COLORS);
    ASSERT_NE(nullptr, bm);
    HDC mem = CreateCompatibleDC(sdc);
    HGDIOBJ old = SelectObject(mem, bm);
    EXPECT_EQ(RGB(0x44, 0x55, 0x66), GetPixel(mem, 1, 0));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
    GdiDeleteSurfaceDC(sdc);
}

TEST(GdiDib, SixteenBitRoundTrip)
{
    // Two 16-bit pixels fill a 4-byte row exactly, so p[0] and p[1] are neighbours on the top
    // line.
    Dib d(2, 2, 16);
    uint16_t* p = static_cast<uint16_t*>(d.bits);
    p[0] = (31 << 10); // pure red
    p[1] = (1 << 5);
    // Five bits are spread over the whole byte: 31 must come back as 255, where a plain shift by
    // three would give 248, and 1 comes back as 8.
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(d.dc, 0, 0));
    EXPECT_EQ(RGB(0, 8, 0), GetPixel(d.dc, 1, 0));
}

TEST(GdiBitmap, MonochromeAndPlanarDeviceBitmaps)
{
    // WORD-aligned rows: 9 pixels take 2 bytes
    const uint8_t bits[] = {0x80, 0x80, 0x55, 0x00};
    // Bytes 0x80, 0x80 set pixels 0 and 8 of the first row; 0x55 sets the odd pixels of the
    // second.
    HBITMAP mono = CreateBitmap(9, 2, 1, 1, bits);
    BITMAP bm;
    ASSERT_EQ((int)sizeof bm, GetObject(mono, sizeof bm, &bm));
    EXPECT_EQ(2, bm.bmWidthBytes);
    EXPECT_EQ(1, bm.bmBitsPixel);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mono);
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 0, 0));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 1, 0));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 8, 0));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 1, 1));
    EXPECT_FALSE(DeleteObject(mono)); // still selected
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(mono));
    // four planes: pixel 0 has planes 0 and 2 set = index 5 (dark magenta)
    const uint8_t planar[] = {0x80, 0, 0x00, 0, 0x80, 0, 0x00, 0};
    // A row is stored plane after plane, two bytes each, so one line with four planes takes 8
    // bytes. Pixel 1 has no plane set and is index 0, black.
    HBITMAP p4 = CreateBitmap(2, 1, 4, 1, planar);
    GetObject(p4, sizeof bm, &bm);
    EXPECT_EQ(4, bm.bmPlanes);
    EXPECT_EQ(1, bm.bmBitsPixel);
    old = SelectObject(dc, p4);
    EXPECT_EQ(RGB(128, 0, 128), GetPixel(dc, 0, 0));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 1, 0));
    uint8_t back[8] = {};
    // The bytes must come back in the same plane order as they were given.
    EXPECT_EQ(8, GetBitmapBits(p4, 8, back));
    EXPECT_EQ(0, std::memcmp(back, planar, 8));
    SelectObject(dc, old);
    DeleteObject(p4);
    DeleteDC(dc);
}

} // namespace
