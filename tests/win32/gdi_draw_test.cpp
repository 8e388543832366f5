// Pens, ROP2 modes, lines, polygons and shapes.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

namespace {

// Oracle: binary raster operation from its four-entry truth table (mode - 1).
uint32_t Rop2Oracle(int mode, uint32_t p, uint32_t d)
{
    // The top byte stays zero, as only the 24 colour bits take part.
    uint32_t out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        // The pen bit is the high bit of the table index and the destination bit the low one, so
        // pen 1 over destination 0 selects entry 2.
        int idx = (((p >> bit) & 1) << 1) | ((d >> bit) & 1);
        // R2_XORPEN is 7, and 7 - 1 = 0110 in binary: entries 1 and 2 are set, which is exclusive
        // or. R2_COPYPEN is 13, and 12 = 1100 sets entries 2 and 3, which is the pen alone.
        out |= (((uint32_t)(mode - 1) >> idx) & 1u) << bit;
    }
    return out;
}

TEST(GdiDraw, EveryRop2ModeOnALine)
{
    const COLORREF pen = RGB(0xC3, 0x5A, 0x0F);
    // Against the pen, the top bytes 0xC3 and 0x96 already contain all four pairs of pen and
    // destination bits, so each entry of the truth table is exercised.
    const uint32_t dst = 0x96E1F0;
    for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
        TestSurface s(8, 3, dst);
        HDC dc = s.Dc();
        HPEN p = CreatePen(PS_SOLID, 1, pen);
        HGDIOBJ old = SelectObject(dc, p);
        // SetROP2 answers the previous mode, which is R2_COPYPEN in a fresh DC. This is why the
        // surface and DC are made anew for each mode.
        EXPECT_EQ(R2_COPYPEN, SetROP2(dc, mode));
        MoveToEx(dc, 1, 1, nullptr);
        // LineTo leaves out its end point: x 1..5 are drawn and x 6 keeps the destination colour.
        LineTo(dc, 6, 1);
        for (int x = 0; x < 8; ++x) {
            uint32_t want = x >= 1 && x < 6 ? Rop2Oracle(mode, Px(pen), dst) : dst;
            ASSERT_EQ(want, s.At(x, 1)) << "mode " << mode << " x " << x;
            ASSERT_EQ(dst, s.At(x, 0));
        }
        POINT cp;
        GetCurrentPositionEx(dc, &cp);
        // The current position still moves to the undrawn end, so a following LineTo would start
        // there without drawing any pixel twice.
        EXPECT_EQ(6, cp.x);
        SelectObject(dc, old);
        DeleteObject(p);
        GdiDeleteSurfaceDC(dc);
    }
}

TEST(GdiDraw, XorTwiceRestoresAndPolylineSharesVertices)
{
    TestSurface s(10, 10, 0x404040);
    HDC dc = s.Dc();
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SetROP2(dc, R2_XORPEN);
    // The last point repeats the first to close the figure. Each segment leaves its end to the
    // next one, and the final end (1, 1) was already drawn by the first segment.
    POINT pts[4] = {{1, 1}, {8, 1}, {8, 8}, {1, 1}};
    Polyline(dc, pts, 4);
    // each vertex drawn once: xor leaves no hole at the corners
    EXPECT_EQ(0xBFBFBFu, s.At(8, 1));
    // 0x404040 xor 0xFFFFFF is 0xBFBFBF. A second hit on the closing vertex would have turned it
    // back to 0x404040.
    EXPECT_EQ(0xBFBFBFu, s.At(1, 1));
    EXPECT_EQ(0xBFBFBFu, s.At(5, 5));
    // The same figure again must undo each pixel, which also shows that both passes touch exactly
    // the same ones.
    Polyline(dc, pts, 4);
    for (uint32_t v : s.pixels)
        ASSERT_EQ(0x404040u, v);
    GdiDeleteSurfaceDC(dc);
}

TEST(GdiDraw, DottedPenAlternatesAndFillsGapsWhenOpaque)
{
    for (int mode : {TRANSPARENT, OPAQUE}) {
        TestSurface s(12, 1, 0x111111);
        HDC dc = s.Dc();
        HPEN p = CreatePen(PS_DOT, 1, RGB(255, 255, 255));
        SelectObject(dc, p);
        SetBkMode(dc, mode);
        SetBkColor(dc, RGB(0, 0, 0));
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 10, 0);
        for (int x = 0; x < 10; ++x) {
            // Dots fall on even x. The gap at x 3 shows the background colour 0 when opaque and
            // the untouched 0x111111 when transparent.
            uint32_t want = x % 2 == 0 ? 0xFFFFFFu : mode == OPAQUE ? 0u : 0x111111u;
            EXPECT_EQ(want, s.At(x, 0)) << x;
        }
        // x 10 is even and would carry a dot, so its old colour proves that the end point is left
        // out of styled lines too.
        EXPECT_EQ(0x111111u, s.At(10, 0));
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(p);
        GdiDeleteSurfaceDC(dc);
    }
}

TEST(GdiDraw, DiagonalLineLeavesOutItsEnd)
{
    TestSurface s(6, 6);
    HDC dc = s.Dc();
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 4, 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i < 4 ? 0xFFFFFFu : 0u, s.At(i, i)) << i;
    GdiDeleteSurfaceDC(dc);
}

TEST(GdiDraw, WidePenCoversItsWidth)
{
    TestSurface s(12, 12);
    HDC dc = s.Dc();
    HPEN p = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
    SelectObject(dc, p);
    MoveToEx(dc, 2, 5, nullptr);
    LineTo(dc, 9, 5);
    // Three pixels centred on y 5 are rows 4..6. Column 5 is well away from both ends of the line,
    // so the shape of the caps does not matter.
    for (int y = 3; y < 8; ++y)
        EXPECT_EQ(y >= 4 && y <= 6 ? 0xFFFFFFu : 0u, s.At(5, y)) << y;
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(p);
    GdiDeleteSurfaceDC(dc);
}

// The self-crossing star: the centre pentagon is covered twice.
TEST(GdiDraw, PolygonWindingAgainstAlternate)
{
    POINT star[5] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    for (int mode : {WINDING, ALTERNATE}) {
        TestSurface s(41, 40);
        HDC dc = s.Dc();
        // Without a pen only the interior is painted, which is what the region can be compared
        // with.
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        SetPolyFillMode(dc, mode);
        Polygon(dc, star, 5);
        // The region is built from the same points and fill mode, so Polygon and CreatePolygonRgn
        // must agree on every pixel, edges included.
        HRGN oracle = CreatePolygonRgn(star, 5, mode);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 41; ++x)
                ASSERT_EQ(PtInRegion(oracle, x, y) ? 0xFFFFFFu : 0u, s.At(x, y))
                    << mode << " " << x << "," << y;
        // The winding number in the centre is two: not zero, so WINDING fills it, but even, so
        // ALTERNATE leaves it open.
        EXPECT_EQ(mode == WINDING ? 0xFFFFFFu : 0u, s.At(20, 20));
        DeleteObject(oracle);
        GdiDeleteSurfaceDC(dc);
    }
}

TEST(GdiDraw, RectangleOutlineAndFillAreExclusive)
{
    TestSurface s(10, 10);
    HDC dc = s.Dc();
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, b);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    // The outline takes columns 1 and 5 and rows 2 and 7. The brush gets what is left, x 2..4 and
    // y 3..6.
    Rectangle(dc, 1, 2, 6, 8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool outer = x >= 1 && x < 6 && y >= 2 && y < 8;
            bool inner = x >= 2 && x < 5 && y >= 3 && y < 7;
            uint32_t want = !outer ? 0u : inner ? 0x0000FFu : 0xFFFFFFu;
            ASSERT_EQ(want, s.At(x, y)) << x << "," << y;
        }
    // without a pen the fill stops one short on the right and bottom
    TestSurface t(10, 10);
    HDC dc2 = t.Dc();
    SelectObject(dc2, b);
    SelectObject(dc2, GetStockObject(NULL_PEN));
    // The fill covers 1..3, and column 4, where the right outline would have been, stays black.
    Rectangle(dc2, 1, 1, 5, 5);
    EXPECT_EQ(0x0000FFu, t.At(3, 3));
    EXPECT_EQ(0u, t.At(4, 3));
    // The brush is selected into two DCs, and both must let go of it before it is deleted.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc2, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
    GdiDeleteSurfaceDC(dc);
    GdiDeleteSurfaceDC(dc2);
}

TEST(GdiDraw, EllipseStaysInsideItsBox)
{
    TestSurface s(20, 20);
    HDC dc = s.Dc();
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Ellipse(dc, 2, 3, 16, 13);
    EXPECT_EQ(0xFFFFFFu, s.At(9, 8));
    // The corner of the box lies outside the curve, so a plain rectangle fill would fail here.
    EXPECT_EQ(0u, s.At(2, 3));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (s.At(x, y)) {
                ASSERT_TRUE(x >= 2 && x < 16 && y >= 3 && y < 13) << x << "," << y;
            }
    GdiDeleteSurfaceDC(dc);
}

TEST(GdiDraw, FillRgnAndFrameRgn)
{
    TestSurface s(12, 12);
    HDC dc = s.Dc(1, 1);
    // With the DC at (1, 1) the region covers surface 3..8, so 3 and 8 are on the frame, 5 is
    // inside and 9 is outside.
    HRGN r = CreateRectRgn(2, 2, 8, 8);
    FrameRgn(dc, r, (HBRUSH)GetStockObject(WHITE_BRUSH), 1, 1);
    EXPECT_EQ(0xFFFFFFu, s.At(3, 3));
    EXPECT_EQ(0xFFFFFFu, s.At(8, 5));
    EXPECT_EQ(0u, s.At(5, 5));
    EXPECT_EQ(0u, s.At(9, 5));
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    FillRgn(dc, r, b);
    EXPECT_EQ(0x010203u, s.At(5, 5));
    // FillRgn covers the whole region, so the white frame is painted over as well.
    EXPECT_EQ(0x010203u, s.At(3, 3));
    DeleteObject(b);
    DeleteObject(r);
    GdiDeleteSurfaceDC(dc);
}

} // namespace

// Fills, lines and raster operations reach exactly the pixels of the clip, whether the clip is
// one rectangle or not, set by the window manager or by the program, with the DC moved on its
// surface: each case against the same drawing without a clip, masked by the clip's regions.
TEST(GdiDraw, ClippedDrawingKeepsToTheClip)
{
    struct Case {
        const char* name;
        // Origin of the DC on the surface. Device coordinates plus this origin give target
        // coordinates.
        int ox, oy;
        RECT system; // target coordinates; empty for none
        RECT hole; // cut out of the system clip when not empty
        RECT program; // device coordinates; empty for none
        // An all-zero program rectangle already means that no clip is selected, so selecting an
        // empty region, which hides everything, needs its own flag.
        bool programEmpty; // the program selects an empty region
    } cases[] = {
        {"none", 0, 0, {}, {}, {}, false},
        {"system rect", 0, 0, {5, 4, 30, 33}, {}, {}, false},
        {"system with a hole", 0, 0, {5, 4, 30, 33}, {10, 10, 20, 14}, {}, false},
        {"program rect, moved DC", 3, 2, {}, {}, {6, 1, 25, 29}, false},
        {"both rects, moved DC", 3, 2, {5, 4, 30, 33}, {}, {8, 9, 40, 40}, false},
        {"program rect over a holed system clip", 1, 3, {0, 0, 36, 36}, {12, 0, 15, 40},
            {2, 2, 30, 30}, false},
        {"program clip empty", 2, 2, {5, 4, 30, 33}, {}, {}, true},
    };
    const POINT star[5] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    // Both surfaces get this same drawing. It sets the pen, brush and fill mode itself, so its
    // result depends only on the DC's origin and clip.
    auto draw = [&](HDC dc) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        SetPolyFillMode(dc, WINDING);
        Polygon(dc, star, 5);
        HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        SelectObject(dc, red);
        // The six lines start left of the surface and end past its right edge at various slopes. A
        // clipped line must keep the steps of the unclipped one, or its pixels would shift.
        for (int k = 0; k < 40; k += 7) {
            MoveToEx(dc, -3, k, nullptr);
            LineTo(dc, 44, 40 - k);
        }
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(red);
        // Inverting reads the destination, so a leak past the clip would turn the black pixels
        // there white.
        PatBlt(dc, 4, 20, 30, 9, DSTINVERT);
    };
    for (const Case& c : cases) {
        auto has = [](const RECT& r) { return r.right > r.left && r.bottom > r.top; };
        TestSurface plain(44, 42), clipped(44, 42);
        HDC ref = plain.Dc(c.ox, c.oy);
        draw(ref);
        HRGN system = nullptr;
        if (has(c.system)) {
            system = CreateRectRgnIndirect(&c.system);
            if (has(c.hole)) {
                HRGN hole = CreateRectRgnIndirect(&c.hole);
                CombineRgn(system, system, hole, RGN_DIFF);
                DeleteObject(hole);
            }
        }
        // The region stays alive after this call because the comparison below still tests points
        // against it.
        HDC dc = clipped.Dc(c.ox, c.oy, system);
        HRGN program = nullptr;
        if (has(c.program) || c.programEmpty) {
            program = c.programEmpty ? CreateRectRgn(0, 0, 0, 0) : CreateRectRgnIndirect(&c.program);
            SelectClipRgn(dc, program);
        }
        draw(dc);
        int drawn = 0;
        for (int y = 0; y < 42; ++y)
            for (int x = 0; x < 44; ++x) {
                // The system clip is tested in target coordinates and the program's in device
                // coordinates. In the case with both rectangles, the program's left edge 8 plus
                // origin 3 is 11, so x 11..29 and y 11..32 remain.
                bool in = (!system || PtInRegion(system, x, y))
                    && (!program || PtInRegion(program, x - c.ox, y - c.oy));
                ASSERT_EQ(in ? plain.At(x, y) : 0u, clipped.At(x, y)) << c.name << " " << x << "," << y;
                drawn += clipped.At(x, y) != 0;
            }
        // The drawing reaches the clip at all (a case that draws nothing would prove nothing).
        EXPECT_EQ(c.programEmpty, drawn == 0) << c.name;
        GdiDeleteSurfaceDC(ref);
        GdiDeleteSurfaceDC(dc);
        if (system)
            DeleteObject(system);
        if (program)
            DeleteObject(program);
    }
}
