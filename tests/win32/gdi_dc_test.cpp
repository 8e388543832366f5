// Surface DCs, brushes, stock objects, clipping and saved states.
#include "gdi_test_util.h"
#include "win32/internal/gdi_hooks.h"

#include <gtest/gtest.h>

namespace {

TEST(GdiSurface, FillRectIsExclusiveAndOffsetByOrigin)
{
    // The expected range below follows from adding the DC origin to the rectangle and keeping its
    // right and bottom edges out. Logical x 1..3 plus 3 gives surface x 4..6, and logical y 1..2
    // plus 4 gives surface y 5..6.
    TestSurface s(20, 20);
    HDC dc = s.Dc(3, 4);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT rc{1, 1, 4, 3};
    EXPECT_TRUE(FillRect(dc, &rc, red));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool in = x >= 4 && x < 7 && y >= 5 && y < 7;
            // Surface pixels are 0xRRGGBB while a COLORREF keeps red in its low byte, so RGB(255,
            // 0, 0) must read back as 0xFF0000. Comparing every pixel also catches paint outside
            // the rectangle.
            ASSERT_EQ(in ? 0xFF0000u : 0u, s.At(x, y)) << x << "," << y;
        }
    EXPECT_TRUE(GdiDeleteSurfaceDC(dc));
    DeleteObject(red);
}

COLORREF Purple(int) { return RGB(128, 0, 128); }

TEST(GdiSurface, FillRectTakesSystemColourIndices)
{
    TestSurface s(4, 4);
    HDC dc = s.Dc();
    RECT rc{0, 0, 2, 2};
    // FillRect takes a system colour index plus one in place of a brush handle. The plus one keeps
    // index 0 apart from a null handle.
    EXPECT_TRUE(FillRect(dc, &rc, (HBRUSH)(uintptr_t)(5 + 1))); // the window colour
    EXPECT_EQ(0xFFFFFFu, s.At(1, 1));
    // Purple ignores its index, so the next fill gives 0x800080 only if the colour is asked from
    // the provider at the time of the fill.
    GdiSetSysColorProvider(Purple);
    EXPECT_TRUE(FillRect(dc, &rc, (HBRUSH)(uintptr_t)(15 + 1)));
    EXPECT_EQ(0x800080u, s.At(1, 1));
    // The provider belongs to no DC, so it is removed here or later tests would also see purple.
    GdiSetSysColorProvider(nullptr);
    // 40 would mean colour index 39, which is past COLOR_INFOBK (24) and must be refused.
    EXPECT_FALSE(FillRect(dc, &rc, (HBRUSH)(uintptr_t)40));
    GdiDeleteSurfaceDC(dc);
}

TEST(GdiSurface, SystemColourBrushesUseTheWindowManagersColours)
{
    TestSurface s(1, 1);
    HDC dc = s.Dc();
    RECT rc{0, 0, 1, 1};
    for (int i = 0; i <= COLOR_INFOBK; ++i) {
        ASSERT_TRUE(FillRect(dc, &rc, (HBRUSH)(uintptr_t)(i + 1)));
        // EXPECT rather than ASSERT lets the loop go on and report each colour that differs.
        EXPECT_EQ(Px(GetSysColor(i)), s.At(0, 0)) << "colour " << i;
    }
    GdiDeleteSurfaceDC(dc);
}

TEST(GdiSurface, SystemClipRegionLimitsDrawing)
{
    TestSurface s(16, 16);
    HRGN clip = CreateRectRgn(0, 0, 8, 16);
    HRGN hole = CreateRectRgn(2, 2, 4, 4);
    // Cutting the hole leaves a region that no single rectangle can describe, which is why
    // GetClipBox must answer COMPLEXREGION below.
    CombineRgn(clip, clip, hole, RGN_DIFF);
    HDC dc = s.Dc(0, 0, clip);
    DeleteObject(clip); // the DC keeps its own copy
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool in = x < 8 && !(x >= 2 && x < 4 && y >= 2 && y < 4);
            ASSERT_EQ(in ? 0xFFFFFFu : 0u, s.At(x, y)) << x << "," << y;
        }
    RECT box;
    EXPECT_EQ(COMPLEXREGION, GetClipBox(dc, &box));
    // The box bounds the whole clip, so the hole at 2..3 does not change its right edge of 8.
    EXPECT_EQ(8, box.right);
    GdiDeleteSurfaceDC(dc);
    DeleteObject(hole);
}

// A single pixel read or written keeps to the same clip as drawing does: the surface, the
// system clip, the DC's own clip and the origins all count.
TEST(GdiSurface, PixelsKeepToTheClipThatDrawingKeepsTo)
{
    TestSurface s(16, 16);
    HRGN system = CreateRectRgn(1, 0, 14, 16);
    HRGN hole = CreateRectRgn(5, 5, 7, 9);
    CombineRgn(system, system, hole, RGN_DIFF);
    // On the surface the system clip is x 1..13 and y 0..15 without the hole at x 5..6, y 5..8. It
    // is given in surface coordinates and does not move with the DC origin (2, 1).
    HDC dc = s.Dc(2, 1, system);
    DeleteObject(system);
    DeleteObject(hole);
    // The program's clip is relative to the DC origin: device x 0..9, y 0..11 is surface x 2..11,
    // y 1..12.
    IntersectClipRect(dc, 0, 0, 10, 12);
    ExcludeClipRect(dc, 6, 0, 8, 3);
    // The order matters: the clips above are already fixed in device space, so this moves only the
    // logical coordinates. Logical (x, y) is now surface (x + 3, y + 3).
    SetViewportOrgEx(dc, 1, 2, nullptr);
    int visible = 0;
    // From -3 to 17 the loop visits surface positions 0..20, which is the whole surface and a
    // margin beyond its right and bottom edges.
    for (int y = -3; y < 18; ++y)
        for (int x = -3; x < 18; ++x) {
            const bool in = PtVisible(dc, x, y) != FALSE;
            visible += in;
            EXPECT_EQ(SetPixel(dc, x, y, RGB(0, 0, 255)) != CLR_INVALID, in) << x << "," << y;
            const COLORREF got = GetPixel(dc, x, y);
            EXPECT_EQ(got != CLR_INVALID, in) << x << "," << y;
            if (in) {
                EXPECT_EQ(RGB(0, 0, 255), got) << x << "," << y;
            }
        }
    int painted = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            painted += s.At(x, y) != 0;
    // Equal counts show that each visible position reached its own surface pixel and that nothing
    // was written elsewhere. Here that is 10 * 12 = 120, less 6 for the excluded rectangle and 8
    // for the hole, so 106.
    EXPECT_EQ(painted, visible);
    // These bounds keep the test from passing when everything or nothing is visible.
    EXPECT_GT(visible, 40);
    EXPECT_LT(visible, 16 * 16 / 2);
    GdiDeleteSurfaceDC(dc);
}

TEST(GdiSurface, FrameRectAndInvertRect)
{
    TestSurface s(10, 10);
    HDC dc = s.Dc();
    RECT rc{1, 1, 6, 5};
    // The frame is one pixel thick and lies inside the rectangle: the 5x4 outer box without its
    // 3x2 interior.
    FrameRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inOuter = x >= 1 && x < 6 && y >= 1 && y < 5;
            bool inInner = x >= 2 && x < 5 && y >= 2 && y < 4;
            ASSERT_EQ(inOuter && !inInner ? 0xFFFFFFu : 0u, s.At(x, y)) << x << "," << y;
        }
    // The square covers both untouched black at (0, 0) and the frame's white corner at (1, 1), so
    // inversion is seen in both directions.
    RECT inv{0, 0, 2, 2};
    InvertRect(dc, &inv);
    EXPECT_EQ(0xFFFFFFu, s.At(0, 0));
    EXPECT_EQ(0u, s.At(1, 1));
    GdiDeleteSurfaceDC(dc);
}

TEST(GdiDc, ClipRectsAndSaveRestore)
{
    TestSurface s(12, 12);
    HDC dc = s.Dc(2, 2);
    int saved = SaveDC(dc);
    EXPECT_EQ(1, saved);
    EXPECT_EQ(SIMPLEREGION, IntersectClipRect(dc, 0, 0, 6, 6));
    // With the origin at (2, 2), the clip is now surface 2..7 in both axes without the corner
    // 2..3.
    EXPECT_EQ(COMPLEXREGION, ExcludeClipRect(dc, 0, 0, 2, 2));
    SetTextColor(dc, RGB(1, 2, 3));
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    // The rectangle reaches past all edges of the surface, so only the clip decides what is
    // painted.
    RECT all{-10, -10, 20, 20};
    FillRect(dc, &all, b);
    EXPECT_EQ(0u, s.At(2, 2)); // excluded
    EXPECT_EQ(0xFFu, s.At(4, 2)); // inside
    EXPECT_EQ(0u, s.At(8, 8)); // outside the intersected rect
    // -1 names the most recently saved state. Restoring it brings back the clip and the text
    // colour together.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(RGB(0, 0, 0), GetTextColor(dc));
    FillRect(dc, &all, b);
    EXPECT_EQ(0xFFu, s.At(11, 11));
    // This pixel is logical (-2, -2): without a clip, drawing is bounded by the surface and not by
    // the DC origin.
    EXPECT_EQ(0xFFu, s.At(0, 0));
    EXPECT_FALSE(RestoreDC(dc, 1)); // nothing left to restore
    GdiDeleteSurfaceDC(dc);
    DeleteObject(b);
}

TEST(GdiDc, SelectClipRgnAndViewportOrigin)
{
    TestSurface s(12, 12);
    HDC dc = s.Dc();
    HRGN r = CreateRectRgn(4, 4, 8, 8);
    EXPECT_EQ(SIMPLEREGION, SelectClipRgn(dc, r));
    // The clip was selected first and stays at device 4..7. The fill covers device 1..5, so only
    // 4..5 is painted.
    SetViewportOrgEx(dc, 1, 1, nullptr);
    RECT rc{0, 0, 5, 5}; // device 1..6
    FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(0u, s.At(3, 3));
    EXPECT_EQ(0xFFFFFFu, s.At(4, 4));
    EXPECT_EQ(0xFFFFFFu, s.At(5, 5));
    EXPECT_EQ(0u, s.At(6, 6));
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(3, box.left); // logical
    SelectClipRgn(dc, nullptr);
    // Logical 9 is device 10, outside the old clip but on the surface, so it is visible only once
    // the null region has removed the clip.
    EXPECT_TRUE(PtVisible(dc, 9, 9));
    GdiDeleteSurfaceDC(dc);
    DeleteObject(r);
}

TEST(GdiDc, StockObjectsAndSelection)
{
    TestSurface s(4, 4);
    HDC dc = s.Dc();
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    EXPECT_EQ((DWORD)OBJ_BRUSH, GetObjectType(white));
    EXPECT_EQ((DWORD)OBJ_PEN, GetObjectType(GetStockObject(BLACK_PEN)));
    EXPECT_EQ((DWORD)OBJ_FONT, GetObjectType(GetStockObject(SYSTEM_FONT)));
    EXPECT_TRUE(DeleteObject(white)); // stock objects ignore deletion
    EXPECT_EQ((DWORD)OBJ_BRUSH, GetObjectType(white));
    HBRUSH b = CreateSolidBrush(RGB(9, 9, 9));
    HGDIOBJ old = SelectObject(dc, b);
    // A fresh surface DC starts with the white stock brush selected.
    EXPECT_EQ(white, old);
    EXPECT_TRUE(DeleteObject(b)); // deferred while selected: the DC still draws with it
    EXPECT_TRUE(PatBlt(dc, 0, 0, 2, 2, PATCOPY));
    EXPECT_EQ(0x090909u, s.At(1, 1));
    SelectObject(dc, old);
    EXPECT_EQ(nullptr, SelectObject(dc, (HGDIOBJ)0x1234));
    LOGBRUSH lb;
    EXPECT_EQ((int)sizeof lb, GetObject(white, sizeof lb, &lb));
    EXPECT_EQ(RGB(255, 255, 255), lb.lbColor);
    GdiDeleteSurfaceDC(dc);
}

TEST(GdiDc, DeviceCapsFollowTheDisplayModel)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(32, GetDeviceCaps(dc, BITSPIXEL));
    EXPECT_EQ(0, GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSX));
    // The depth is global, so the DC made before the change must report the new display.
    ASSERT_TRUE(GdiSetDisplayDepth(8));
    EXPECT_EQ(8, GetDeviceCaps(dc, BITSPIXEL));
    EXPECT_NE(0, GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(256, GetDeviceCaps(dc, SIZEPALETTE));
    EXPECT_EQ(20, GetDeviceCaps(dc, NUMRESERVED));
    ASSERT_TRUE(GdiSetDisplayDepth(4));
    // Sixteen colours are reported as four planes of one bit, not as four bits in one plane.
    EXPECT_EQ(1, GetDeviceCaps(dc, BITSPIXEL));
    EXPECT_EQ(4, GetDeviceCaps(dc, PLANES));
    HBITMAP bm = CreateCompatibleBitmap(dc, 8, 2); // the DC still holds its 1x1 mono bitmap
    BITMAP info;
    GetObject(bm, sizeof info, &info);
    // The bitmap follows the one held by the memory DC, so it has one plane although the display
    // reports four.
    EXPECT_EQ(1, info.bmPlanes);
    DeleteObject(bm);
    EXPECT_FALSE(GdiSetDisplayDepth(7));
    // The depth outlives this test, so it is put back to 32 for the tests that follow.
    ASSERT_TRUE(GdiSetDisplayDepth(32));
    DeleteDC(dc);
}

} // namespace

namespace {

// Callers report GDI failures through GetLastError, as on Win32.
TEST(GdiErrors, ForeignOrDeletedHandlesFailWithInvalidHandle)
{
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    ASSERT_TRUE(DeleteObject(brush));
    // The address of a local variable serves as a handle value that GDI never gave out.
    int local = 0;
    // Clearing the error first proves that the code read below was set by this call.
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(brush)) << "deleted brush";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(&local), GetStockObject(BLACK_BRUSH)), nullptr)
        << "foreign DC";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(&local)), nullptr) << "foreign object";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    DeleteDC(dc);
}

} // namespace

namespace {

// A device bitmap on the 8-bit display holds system palette indexes, so a pattern made from it
// must read the palette as realised now, not as it was when the bitmap was made.
TEST(GdiPattern, DeviceBitmapPatternReadsTheLiveSystemPalette)
{
    // The depth must be 8 before the bitmap is made, or it would not hold palette indexes.
    ASSERT_TRUE(GdiSetDisplayDepth(8));
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 8, 8);
    ASSERT_NE(bm, nullptr);
    const COLORREF green = RGB(10, 200, 30);
    struct {
        LOGPALETTE head;
    } lp{};
    lp.head.palVersion = 0x300;
    lp.head.palNumEntries = 1;
    lp.head.palPalEntry[0] = {10, 200, 30, 0};
    HPALETTE pal = CreatePalette(&lp.head);
    SelectPalette(screen, pal, FALSE);
    // Green enters the system palette only here, after the bitmap was made, so a palette copied at
    // the bitmap's creation would lack it.
    ASSERT_NE(RealizePalette(screen), UINT(0xFFFFFFFF));
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all{0, 0, 8, 8};
    HBRUSH solid = CreateSolidBrush(green);
    FillRect(mem, &all, solid);
    SelectObject(mem, old);
    HBRUSH pattern = CreatePatternBrush(bm);
    ASSERT_NE(pattern, nullptr);
    // Back at 32 bits the surface can show the exact green, so the pattern's indexes must still be
    // turned into the realised colour.
    ASSERT_TRUE(GdiSetDisplayDepth(32));
    TestSurface s(8, 8);
    HDC dc = s.Dc();
    FillRect(dc, &all, pattern);
    EXPECT_EQ(s.At(3, 3), Px(green));
    GdiDeleteSurfaceDC(dc);
    DeleteObject(pattern);
    DeleteObject(solid);
    DeleteDC(mem);
    DeleteObject(bm);
    ReleaseDC(nullptr, screen);
    DeleteObject(pal);
}

} // namespace
