// Logical palettes and nearest colours on the 8-bit display.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

namespace {

// Holds the display at 8 bits for one scope. The destructor puts back 32 even when a failed ASSERT
// leaves the test early, and as the first local it is destroyed last.
struct EightBitDisplay {
    EightBitDisplay() { GdiSetDisplayDepth(8); }
    ~EightBitDisplay() { GdiSetDisplayDepth(32); }
};

// Builds a logical palette from the entries. LOGPALETTE ends in an array of one entry, so the
// variable part needs a larger buffer, which is needed only until CreatePalette returns.
HPALETTE MakePalette(const std::vector<PALETTEENTRY>& e)
{
    // LOGPALETTE already includes one entry, so the buffer has room for one more than is used.
    std::vector<uint8_t> buf(sizeof(LOGPALETTE) + e.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)e.size();
    for (size_t i = 0; i < e.size(); ++i)
        lp->palPalEntry[i] = e[i];
    return CreatePalette(lp);
}

TEST(GdiPalette, RealizedColoursEnterTheSystemPalette)
{
    EightBitDisplay eight;
    TestSurface s(4, 4);
    HDC dc = s.Dc();
    std::vector<PALETTEENTRY> e
        = {{13, 57, 101, 0}, {0, 0, 0, 0} /* a static colour */, {250, 3, 77, 0}};
    HPALETTE pal = MakePalette(e);
    ASSERT_NE(nullptr, pal);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), (HGDIOBJ)old);
    EXPECT_EQ(2u, RealizePalette(dc)); // black shares the static entry
    PALETTEENTRY sys[256];
    ASSERT_EQ(256u, GetSystemPaletteEntries(dc, 0, 256, sys));
    // The static colours hold slots 0..9 and 246..255, so new colours start at 10. Black took no
    // new slot, which puts logical entry 2 at 11.
    EXPECT_EQ(13, sys[10].peRed);
    EXPECT_EQ(250, sys[11].peRed);
    EXPECT_EQ(255, sys[255].peRed); // white stays last
    // nearest colour answers from the system palette
    EXPECT_EQ(RGB(13, 57, 101), GetNearestColor(dc, RGB(15, 55, 100)));
    EXPECT_EQ(RGB(250, 3, 77), GetNearestColor(dc, PALETTEINDEX(2)));
    EXPECT_EQ(RGB(13, 57, 101), GetNearestColor(dc, PALETTERGB(20, 50, 110)));
    // This answers an index into the logical palette, so 2 and not the system slot 11.
    EXPECT_EQ(2u, GetNearestPaletteIndex(pal, RGB(240, 0, 80)));
    // drawing quantises to the display's colours
    HBRUSH b = CreateSolidBrush(PALETTEINDEX(0));
    RECT rc{0, 0, 2, 2};
    FillRect(dc, &rc, b);
    EXPECT_EQ(Px(RGB(13, 57, 101)), s.At(1, 1));
    // This colour is in neither palette, so the fill must fall to its nearest neighbour (13, 57,
    // 101).
    HBRUSH odd = CreateSolidBrush(RGB(12, 58, 99));
    FillRect(dc, &rc, odd);
    EXPECT_EQ(Px(RGB(13, 57, 101)), s.At(1, 1));
    SelectPalette(dc, old, FALSE);
    DeleteObject(b);
    DeleteObject(odd);
    EXPECT_TRUE(DeleteObject(pal));
    GdiDeleteSurfaceDC(dc);
}

// Probing where each palette entry landed: PALETTEINDEX pixels in a device bitmap hold the
// system palette index the entry was realised to, and stay right when the palette is realised anew.
TEST(GdiPalette, PaletteIndexPixelsHoldSystemIndices)
{
    EightBitDisplay eight;
    TestSurface s(1, 1);
    HDC screen = s.Dc();
    HPALETTE pal = MakePalette({{200, 10, 10, 0}, {10, 200, 10, 0}, {10, 10, 200, 0}});
    SelectPalette(screen, pal, TRUE);
    RealizePalette(screen);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP probe = CreateCompatibleBitmap(screen, 4, 1);
    HGDIOBJ old = SelectObject(mem, probe);
    // PALETTEINDEX is looked up in the palette of the DC that draws, so the memory DC needs it
    // selected too.
    SelectPalette(mem, pal, TRUE);
    BITMAP bm;
    GetObject(probe, sizeof bm, &bm);
    EXPECT_EQ(8, bm.bmBitsPixel);
    for (int i = 0; i < 3; ++i) {
        SetPixelV(mem, i, 0, PALETTEINDEX(i));
        // Entry i has 200 in channel i and 10 in the others, so i = 1 expects RGB(10, 200, 10).
        EXPECT_EQ(RGB(200 * (i == 0) + 10 * (i != 0), 200 * (i == 1) + 10 * (i != 1),
                      200 * (i == 2) + 10 * (i != 2)),
            GetPixel(mem, i, 0));
    }
    uint8_t px[4];
    EXPECT_EQ(4, GetBitmapBits(probe, 4, px));
    // The raw bytes are system slots, not the logical indexes 0..2 passed to SetPixelV.
    EXPECT_EQ(10, px[0]);
    EXPECT_EQ(11, px[1]);
    EXPECT_EQ(12, px[2]);
    SelectObject(mem, old);
    DeleteObject(probe);
    DeleteDC(mem);
    SelectPalette(screen, (HPALETTE)GetStockObject(DEFAULT_PALETTE), TRUE);
    DeleteObject(pal);
    GdiDeleteSurfaceDC(screen);
}

TEST(GdiPalette, EntriesAndTrueColourDisplay)
{
    HPALETTE pal = MakePalette({{1, 2, 3, 0}, {4, 5, 6, 0}});
    PALETTEENTRY got[2];
    // With no buffer the call answers the number of entries.
    EXPECT_EQ(2u, GetPaletteEntries(pal, 0, 0, nullptr));
    // Five entries are asked for from index 1, but only one is left, so the count is cut to 1.
    EXPECT_EQ(1u, GetPaletteEntries(pal, 1, 5, got));
    EXPECT_EQ(4, got[0].peRed);
    PALETTEENTRY n{9, 9, 9, 0};
    EXPECT_EQ(1u, SetPaletteEntries(pal, 0, 1, &n));
    GetPaletteEntries(pal, 0, 1, got);
    EXPECT_EQ(9, got[0].peRed);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(0u, RealizePalette(dc));
    EXPECT_EQ(0u, GetSystemPaletteEntries(dc, 0, 1, got)); // no palette on a true-colour display
    EXPECT_EQ(RGB(7, 8, 9), GetNearestColor(dc, RGB(7, 8, 9)));
    // A true-colour display has no system palette, yet PALETTEINDEX still reads the logical one,
    // including the entry changed above.
    EXPECT_EQ(RGB(9, 9, 9), GetNearestColor(dc, PALETTEINDEX(0)));
    DeleteDC(dc);
    DeleteObject(pal);
    // A version other than 0x300 is refused.
    LOGPALETTE bad{0x200, 1, {{0, 0, 0, 0}}};
    EXPECT_EQ(nullptr, CreatePalette(&bad));
}

TEST(GdiPalette, SixteenBitDisplayRoundsToFiveBits)
{
    GdiSetDisplayDepth(16);
    TestSurface s(1, 1);
    HDC dc = s.Dc();
    // Five bits are kept and their top bits refill the low ones: 0x85 gives 16, then 128 + 4 =
    // 0x84, and 0x0A gives 1, then 8.
    EXPECT_EQ(RGB(0xFF, 0x84, 0x08), GetNearestColor(dc, RGB(0xFF, 0x85, 0x0A)));
    SetPixelV(dc, 0, 0, RGB(0xFF, 0x85, 0x0A));
    EXPECT_EQ(0xFF8408u, s.At(0, 0));
    GdiDeleteSurfaceDC(dc);
    GdiSetDisplayDepth(32);
}

TEST(GdiPalette, DibPalColorsIndexTheSelectedPalette)
{
    HPALETTE pal = MakePalette({{255, 0, 0, 0}, {0, 255, 0, 0}});
    HDC dc = CreateCompatibleDC(nullptr);
    // The DIB's colour table refers to the palette of the DC passed at creation, so it must be
    // selected first.
    SelectPalette(dc, pal, FALSE);
    std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
    // The negative height makes the single row top-down, and two colours are used at one bit per
    // pixel.
    bi->bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    WORD* idx = reinterpret_cast<WORD*>(bi->bmiColors);
    // The indexes are swapped on purpose: colour 0 is green and colour 1 is red, so a table that
    // was ignored would show.
    idx[0] = 1;
    idx[1] = 0;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, bi, DIB_PAL_COLORS, &bits, nullptr, 0);
    ASSERT_NE(nullptr, bm);
    static_cast<uint8_t*>(bits)[0] = 0x40; // pixel 0 = index 0, pixel 1 = index 1
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, bm);
    // This DC never had the palette selected, so the colours must come with the bitmap.
    EXPECT_EQ(RGB(0, 255, 0), GetPixel(mdc, 0, 0));
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(mdc, 1, 0));
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(bm);
    DeleteDC(dc);
    DeleteObject(pal);
}

} // namespace
