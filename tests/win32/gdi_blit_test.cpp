// Blits and stretches with each raster operation, pattern brushes, mono conversions.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Oracle: a ternary raster operation evaluated bit by bit from its truth table.
uint32_t RopOracle(DWORD rop, uint32_t p, uint32_t s, uint32_t d)
{
    // Only 24 bits are computed, so the result has a zero top byte and callers mask the real pixel
    // before comparing.
    uint32_t out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        // Pattern, source and destination bits form a number from 0 to 7, with the pattern
        // highest.
        int idx = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
        // The truth table is bits 16 to 23 of the code. SRCCOPY has 0xCC there: with only the
        // source bit set the index is 2, and bit 2 of 0xCC is 1.
        out |= ((rop >> (16 + idx)) & 1u) << bit;
    }
    return out;
}

// A fixed seed gives the same pixels on each run, as the standard fixes the output of mt19937. The
// bitmap must have 32 bits per pixel, since the loop writes w * h whole words with no gap between
// rows.
void FillRandom(Dib& d, int w, int h, uint32_t seed)
{
    std::mt19937 rng(seed);
    uint32_t* p = static_cast<uint32_t*>(d.bits);
    for (int i = 0; i < w * h; ++i)
        p[i] = rng() & 0xFFFFFF;
}

// The mix covers operations with and without a source or a pattern. The last has 0x22 as its truth
// table, set at indices 1 and 5: destination on and source off, whatever the pattern.
const DWORD kRops[]
    = {SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY, PATCOPY, PATINVERT, DSTINVERT, BLACKNESS,
        WHITENESS, SRCERASE, MERGECOPY, MERGEPAINT, PATPAINT, NOTSRCERASE, 0x00220326 /* DSna */};

TEST(GdiBlit, EveryRasterOperationMatchesTheOracle)
{
    const int w = 9, h = 7;
    COLORREF brush = RGB(0x3C, 0xA5, 0x0F);
    uint32_t p = Px(brush);
    for (DWORD rop : kRops) {
        // New bitmaps from the same seeds give each operation the same start, and two different
        // seeds keep source and destination unlike each other.
        Dib src(w, h, 32), dst(w, h, 32);
        FillRandom(src, w, h, 1);
        FillRandom(dst, w, h, 2);
        // The destination is copied first because it is an input of the operation and is
        // overwritten by the blit.
        std::vector<uint32_t> before(
            static_cast<uint32_t*>(dst.bits), static_cast<uint32_t*>(dst.bits) + w * h);
        HBRUSH b = CreateSolidBrush(brush);
        HGDIOBJ ob = SelectObject(dst.dc, b);
        // a 5x4 block from source (2,1) to destination (3,2)
        ASSERT_TRUE(BitBlt(dst.dc, 3, 2, 5, 4, src.dc, 2, 1, rop));
        const uint32_t* s = static_cast<uint32_t*>(src.bits);
        const uint32_t* d = static_cast<uint32_t*>(dst.bits);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool in = x >= 3 && x < 8 && y >= 2 && y < 6;
                // The block moves by one in both directions, so destination (3, 2) takes source
                // (2, 1). Pixels outside the block must keep their old value.
                uint32_t want = in ? RopOracle(rop, p, s[(y - 1) * w + x - 1], before[y * w + x])
                                   : before[y * w + x];
                ASSERT_EQ(want, d[y * w + x] & 0xFFFFFF)
                    << std::hex << "rop " << rop << " at " << std::dec << x << "," << y;
            }
        // The brush is taken out of the DC before it is deleted, because a selected object must
        // not be deleted.
        SelectObject(dst.dc, ob);
        DeleteObject(b);
    }
}

TEST(GdiBlit, StretchWithEachOperationUsesNearestSourcePixels)
{
    // Neither 7 / 3 nor 5 / 2 is whole, so source pixels cover unequal spans and rounding mistakes
    // show.
    const int sw = 3, sh = 2, dw = 7, dh = 5;
    // None of these operations uses the pattern, so RopOracle can be given 0 for it below.
    for (DWORD rop : {SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY}) {
        Dib src(sw, sh, 32), dst(dw, dh, 32);
        FillRandom(src, sw, sh, 3);
        FillRandom(dst, dw, dh, 4);
        std::vector<uint32_t> before(
            static_cast<uint32_t*>(dst.bits), static_cast<uint32_t*>(dst.bits) + dw * dh);
        SetStretchBltMode(dst.dc, COLORONCOLOR);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, dw, dh, src.dc, 0, 0, sw, sh, rop));
        const uint32_t* s = static_cast<uint32_t*>(src.bits);
        const uint32_t* d = static_cast<uint32_t*>(dst.bits);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                // the source pixel whose span holds the destination pixel's centre
                int sx = (2 * x + 1) * sw / (2 * dw), sy = (2 * y + 1) * sh / (2 * dh);
                // Across, x = 1 gives 9 / 14 = 0 and x = 2 gives 15 / 14 = 1, so source column 0
                // covers two destination pixels and column 1 starts at x = 2.
                uint32_t want = RopOracle(rop, 0, s[sy * sw + sx], before[y * dw + x]);
                ASSERT_EQ(want, d[y * dw + x] & 0xFFFFFF) << x << "," << y;
            }
    }
}

// Scrolling: a copy within one surface reads the source as it was before the copy.
TEST(GdiBlit, OverlappingCopyWithinOneSurface)
{
    // The four shifts go down, up, and diagonally both ways, since a copy loop that is right for
    // one direction overwrites its own source in the other.
    for (POINT d : {POINT{0, 3}, POINT{0, -3}, POINT{2, 1}, POINT{-2, -1}}) {
        TestSurface s(12, 12);
        // Each pixel gets its own value; the largest, 143 * 977 = 139711, fits in 24 bits.
        for (int i = 0; i < 144; ++i)
            s.pixels[i] = (uint32_t)i * 977;
        std::vector<uint32_t> before = s.pixels;
        HDC dc = s.Dc();
        // With the shift (0, 3), rows 6 to 8 are both source and destination. Copying from the top
        // down in place would overwrite row 6 before it was read.
        ASSERT_TRUE(BitBlt(dc, 3 + d.x, 3 + d.y, 6, 6, dc, 3, 3, SRCCOPY));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                // Goes back from the destination to its source: for the shift (0, 3), pixel (3, 6)
                // came from (3, 3).
                int sx = x - d.x, sy = y - d.y;
                bool in = x >= 3 + d.x && x < 9 + d.x && y >= 3 + d.y && y < 9 + d.y;
                uint32_t want = in ? before[sy * 12 + sx] & 0xFFFFFF : before[y * 12 + x];
                ASSERT_EQ(want, s.At(x, y)) << d.x << "," << d.y << " at " << x << "," << y;
            }
        GdiDeleteSurfaceDC(dc);
    }
}

// Shrinking a mask: the default mode keeps a lone black pixel, deletion may lose it.
TEST(GdiBlit, ShrinkModesKeepBlackOrWhite)
{
    const uint8_t rows[4][2] = {{0xF0, 0}, {0xB0, 0}, {0xF0, 0}, {0xF0, 0}}; // 4x4, black at (1,1)
    HBITMAP mono = CreateBitmap(4, 4, 1, 1, rows);
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(src, mono);
    struct Case {
        int mode;
        uint32_t want;
    };
    // One black pixel among sixteen separates the modes: BLACKONWHITE combines the pixels with AND
    // and gives black, WHITEONBLACK uses OR and gives white. COLORONCOLOR takes one pixel and
    // drops the others; the centre rule of the stretch test picks (2, 2), which is white.
    for (Case c : {Case{BLACKONWHITE, 0x000000u}, Case{WHITEONBLACK, 0xFFFFFFu},
             Case{COLORONCOLOR, 0xFFFFFFu}}) {
        Dib dst(1, 1, 32);
        // In a copy from monochrome the destination's text colour stands for 0 and its background
        // colour for 1, so these two make the result plain black or white.
        SetTextColor(dst.dc, RGB(0, 0, 0));
        SetBkColor(dst.dc, RGB(255, 255, 255));
        // A new DC starts in BLACKONWHITE, which is checked before the mode is changed.
        EXPECT_EQ(BLACKONWHITE, GetStretchBltMode(dst.dc));
        SetStretchBltMode(dst.dc, c.mode);
        StretchBlt(dst.dc, 0, 0, 1, 1, src, 0, 0, 4, 4, SRCCOPY);
        EXPECT_EQ(c.want, *static_cast<uint32_t*>(dst.bits) & 0xFFFFFF) << c.mode;
    }
    SelectObject(src, old);
    DeleteObject(mono);
    DeleteDC(src);
}

TEST(GdiBlit, NegativeExtentsMirror)
{
    Dib src(4, 1, 32), dst(4, 1, 32);
    uint32_t* s = static_cast<uint32_t*>(src.bits);
    for (int i = 0; i < 4; ++i)
        s[i] = (uint32_t)i + 1;
    // Starting at x = 3 with width -4, the copy runs leftwards over 3, 2, 1, 0, so the first
    // source pixel lands at x = 3.
    StretchBlt(dst.dc, 3, 0, -4, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    const uint32_t* d = static_cast<uint32_t*>(dst.bits);
    EXPECT_EQ(4u, d[0]);
    EXPECT_EQ(1u, d[3]);
}

TEST(GdiBlit, ClippedAndOutOfBoundsSourceLeaveDestination)
{
    // The fill colour marks untouched pixels: wherever it remains, nothing was drawn.
    TestSurface s(8, 8, 0x123456);
    HDC dc = s.Dc();
    IntersectClipRect(dc, 0, 0, 4, 8);
    Dib src(2, 2, 32);
    RECT all{0, 0, 2, 2};
    FillRect(src.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // The copy asks for 4x4 pixels but the source has 2x2, so just (2, 2) to (3, 3) can receive
    // white.
    BitBlt(dc, 2, 2, 4, 4, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(0xFFFFFFu, s.At(3, 3));
    EXPECT_EQ(0x123456u, s.At(4, 3)); // clipped
    EXPECT_EQ(0x123456u, s.At(2, 4)); // beyond the source
    GdiDeleteSurfaceDC(dc);
}

// Mono to colour: 0 takes the text colour and 1 the background colour; colour to mono: the
// source's background colour becomes 1.
TEST(GdiBlit, MonochromeConversions)
{
    // 0xA0 begins 101, so pixels 0 and 2 are 1 and pixel 1 is 0.
    const uint8_t bits[] = {0xA0, 0x00};
    HBITMAP mono = CreateBitmap(3, 1, 1, 1, bits);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    Dib dst(3, 1, 32);
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 255));
    BitBlt(dst.dc, 0, 0, 3, 1, mdc, 0, 0, SRCCOPY);
    const uint32_t* d = static_cast<uint32_t*>(dst.bits);
    // Pixel values have red in the high byte, so 0x0000FF is the blue background colour, the
    // reverse of the COLORREF order.
    EXPECT_EQ(0x0000FFu, d[0]);
    EXPECT_EQ(0xFF0000u, d[1]);
    EXPECT_EQ(0x0000FFu, d[2]);
    // back: blue is the source background colour
    SetBkColor(dst.dc, RGB(255, 0, 0));
    // The background colour of dst.dc is now red. Pixel 1, which became red above, turns into 1
    // and reads white; the blue pixels turn into 0 and read black.
    BitBlt(mdc, 0, 0, 3, 1, dst.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(mdc, 0, 0));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(mdc, 1, 0));
    SelectObject(mdc, old);
    DeleteObject(mono);
    DeleteDC(mdc);
}

// 8x8 pattern from a monochrome bitmap: 1 bits paint the background colour, 0 bits the text
// colour, tiled from the brush origin.
TEST(GdiBlit, PatternBrushTilesFromBrushOrigin)
{
    // CreateBitmap expects rows aligned to 16 bits, so each pattern byte needs a second byte after
    // it.
    uint16_t rows[8];
    const uint8_t pat[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i)
        rows[i] = pat[i]; // the byte then a zero byte
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH br = CreatePatternBrush(bm);
    DeleteObject(bm); // the brush keeps its own copy
    for (POINT org : {POINT{0, 0}, POINT{3, 5}}) {
        TestSurface s(20, 20);
        HDC dc = s.Dc();
        SetTextColor(dc, RGB(10, 20, 30));
        SetBkColor(dc, RGB(200, 100, 50));
        SetBrushOrgEx(dc, org.x, org.y, nullptr);
        // The rectangle starts off the tile grid, so a brush that tiled from its corner instead of
        // the brush origin would fail.
        RECT rc{1, 2, 19, 17};
        FillRect(dc, &rc, br);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                uint32_t want = 0;
                if (x >= 1 && x < 19 && y >= 2 && y < 17) {
                    // In C++ the remainder of a negative number is negative, hence the added 8.
                    // With origin 3, x = 1 gives -2, then 6.
                    int px = ((x - org.x) % 8 + 8) % 8, py = ((y - org.y) % 8 + 8) % 8;
                    // The leftmost pattern pixel is the highest bit. 0xC86432 is the background
                    // colour (200, 100, 50) and 0x0A141E the text colour (10, 20, 30).
                    want = (pat[py] >> (7 - px)) & 1 ? 0xC86432u : 0x0A141Eu;
                }
                ASSERT_EQ(want, s.At(x, y)) << x << "," << y;
            }
        GdiDeleteSurfaceDC(dc);
    }
    DeleteObject(br);
}

// A colour pattern of any size tiles from the brush origin, also behind an origin left of and
// above the surface and inside a clip of two pieces; each pixel takes its pattern place.
TEST(GdiBlit, ColourPatternOfAnySizeTilesFromTheOriginInsideTheClip)
{
    // One pattern size with its brush origin, and whether the drawing is clipped.
    struct Case {
        int pw, ph;
        POINT org;
        bool split; // clip to two rectangles instead of none
    };
    const Case cases[] = {
        {3, 2, {0, 0}, false}, {5, 3, {-7, -4}, false}, {1, 4, {2, 9}, true}, {7, 1, {-1, 3}, true},
        {8, 8, {11, -13}, true}};
    for (const Case& c : cases) {
        Dib pat(c.pw, c.ph, 32);
        auto* pp = static_cast<uint32_t*>(pat.bits);
        // Each pattern pixel gets a different colour, so a pixel taken from the wrong place shows.
        // The largest factor, 64, gives 0x4080C0, with no carry between channels.
        for (int i = 0; i < c.pw * c.ph; ++i)
            pp[i] = 0x010203u * (uint32_t)(i + 1);
        HBRUSH br = CreatePatternBrush(pat.bmp);
        ASSERT_NE(br, nullptr);
        TestSurface s(23, 19, 0xABCDEFu);
        HRGN clip = nullptr;
        if (c.split) {
            // The two pieces leave columns 9 to 12 free, and the right one is also shorter, so
            // spans have to stop and start again within a row.
            clip = CreateRectRgn(0, 0, 9, 19);
            HRGN right = CreateRectRgn(13, 4, 23, 15);
            // The union is stored in clip itself, so the right-hand region is no longer needed and
            // can be deleted.
            CombineRgn(clip, clip, right, RGN_OR);
            DeleteObject(right);
        }
        HDC dc = s.Dc(0, 0, clip);
        SetBrushOrgEx(dc, c.org.x, c.org.y, nullptr);
        RECT rc{1, 2, 22, 18};
        FillRect(dc, &rc, br);
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 23; ++x) {
                const bool inClip = !c.split || x < 9 || (x >= 13 && y >= 4 && y < 15);
                uint32_t want = 0xABCDEFu;
                if (inClip && x >= 1 && x < 22 && y >= 2 && y < 18) {
                    // Origin -7 with width 5 puts x = 1 at 8 % 5 = 3. Origin 11 with width 8 gives
                    // -10 % 8 = -2, which the added width turns into 6.
                    const int px = ((x - c.org.x) % c.pw + c.pw) % c.pw;
                    const int py = ((y - c.org.y) % c.ph + c.ph) % c.ph;
                    want = pp[py * c.pw + px];
                }
                ASSERT_EQ(want, s.At(x, y)) << c.pw << "x" << c.ph << " at " << x << "," << y;
            }
        // The DC goes first, because the clip region and the brush were in use by it.
        GdiDeleteSurfaceDC(dc);
        if (clip)
            DeleteObject(clip);
        DeleteObject(br);
    }
}

TEST(GdiBlit, PatBltWithPatternAndInvert)
{
    Dib d(8, 2, 32);
    uint32_t* p = static_cast<uint32_t*>(d.bits);
    for (int i = 0; i < 16; ++i)
        p[i] = 0x00FF00;
    // 0xAA sets the even pixels and 0x55 the odd ones, which makes a checkerboard.
    const uint16_t rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH br = CreatePatternBrush(bm);
    SelectObject(d.dc, br);
    SetTextColor(d.dc, RGB(0, 0, 0));
    SetBkColor(d.dc, RGB(255, 255, 255));
    // PATINVERT is an exclusive or with the pattern, so the black half of the checkerboard leaves
    // the green as it was.
    PatBlt(d.dc, 0, 0, 8, 2, PATINVERT);
    EXPECT_EQ(0xFF00FFu, p[0]); // 1 bit: white xor green
    EXPECT_EQ(0x00FF00u, p[1]);
    EXPECT_EQ(0x00FF00u, p[8]);
    // Inverting 0xFF00FF gives 0x00FF00, the first colour again.
    PatBlt(d.dc, 0, 0, 8, 2, DSTINVERT);
    EXPECT_EQ(0x00FF00u, p[0]);
    EXPECT_FALSE(PatBlt(d.dc, 0, 0, 1, 1, SRCCOPY)); // needs a source
    // Another brush is selected so that the pattern brush is free to be deleted.
    SelectObject(d.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(br);
    DeleteObject(bm);
}

TEST(GdiBlit, IndexedSourceToTrueColourAndBack)
{
    // RGBQUAD starts with blue, so the entries are black, red, green and blue in that order.
    std::vector<RGBQUAD> t = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    Dib src(4, 1, 8, t), dst(4, 1, 32), back(4, 1, 8, t);
    uint8_t* s = static_cast<uint8_t*>(src.bits);
    // The indices run 3, 2, 1, 0, so a copy that moved raw indices without the table could not
    // give the colours expected below.
    for (int i = 0; i < 4; ++i)
        s[i] = (uint8_t)(3 - i);
    BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, SRCCOPY);
    const uint32_t* d = static_cast<uint32_t*>(dst.bits);
    EXPECT_EQ(0x0000FFu, d[0]);
    EXPECT_EQ(0x00FF00u, d[1]);
    EXPECT_EQ(0xFF0000u, d[2]);
    EXPECT_EQ(0u, d[3]);
    // Going back, each colour is looked up in the destination's own table. All four are in it
    // exactly, so the first indices return.
    BitBlt(back.dc, 0, 0, 4, 1, dst.dc, 0, 0, SRCCOPY);
    const uint8_t* b = static_cast<uint8_t*>(back.bits);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(3 - i, b[i]);
}

TEST(GdiBlit, StretchDIBitsAndSetDIBitsToDeviceCountBottomUp)
{
    // 2x3 bottom-up 32-bit DIB: memory row 0 is the bottom line
    uint32_t px[6] = {1, 2, 3, 4, 5, 6};
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Dib d(2, 3, 32);
    // The count returned is of scan lines, here all three.
    EXPECT_EQ(3, SetDIBitsToDevice(d.dc, 0, 0, 2, 3, 0, 0, 0, 3, px, &bi, DIB_RGB_COLORS));
    const uint32_t* o = static_cast<uint32_t*>(d.bits);
    EXPECT_EQ(5u, o[0]); // top line = last memory row
    EXPECT_EQ(1u, o[4]);
    // ySrc counts from the bottom: the lower 2x1 of the image lands at (0,0)
    Dib e(2, 1, 32);
    // The whole image is three lines but one is asked for, and ySrc = 0 means its bottom line,
    // memory row 0 with the values 1 and 2.
    SetDIBitsToDevice(e.dc, 0, 0, 2, 1, 0, 0, 0, 3, px, &bi, DIB_RGB_COLORS);
    EXPECT_EQ(1u, static_cast<uint32_t*>(e.bits)[0]);
    Dib f(4, 6, 32);
    SetStretchBltMode(f.dc, COLORONCOLOR);
    // Both directions double, so each source pixel covers 2x2. The result counts the 3 source
    // lines and not the 6 drawn.
    EXPECT_EQ(3, StretchDIBits(f.dc, 0, 0, 4, 6, 0, 0, 2, 3, px, &bi, DIB_RGB_COLORS, SRCCOPY));
    const uint32_t* q = static_cast<uint32_t*>(f.bits);
    EXPECT_EQ(5u, q[0]);
    EXPECT_EQ(6u, q[3]);
    // The bottom right pixel is the second value of memory row 0, the bottom line of the image.
    EXPECT_EQ(2u, q[5 * 4 + 3]);
}

} // namespace
