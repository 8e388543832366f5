/*
 * Checks how offscreen ports lay out their pixel memory and how they cooperate with global drawing
 * state. The fixture sets a simulated display depth and creates offscreens, whose pixel map, row
 * table and raw bytes are then inspected directly. Creating an offscreen also makes it the current
 * port and fills the painters' cache, so the order of creation, drawing and disposal matters in
 * these tests. Later tests cover nesting, locking, the screen port and the colour environments
 * that turn a colour into a fill word.
 */
#include "platform/K_Offscreen.h"

#include <gtest/gtest.h>

#include "platform/MemoryOffscreen.h"
#include "platform/PortCache.h"
#include "PortFixture.h"

namespace {

class OffscreenTest : public PortFixture {};

// Eight spare pixels are added and the sum is rounded up to a multiple of 32: 100 becomes 108 and
// then 128.
int PaddedWidth(int w) { return ((w + 8) + 31) & ~31; }
// Bytes per row, rounded up to whole 32-bit words. For width 100 at 24 bits that is 128*24 = 3072
// bits, or 384 bytes.
int Stride(int w, int bpp) { return ((PaddedWidth(w) * bpp + 31) / 32) * 4; }

TEST_F(OffscreenTest, LayoutFollowsDisplayAndRequest)
{
    // A request of -1 takes the display's depth. On the 16, 24 and 32-bit displays a request for 8
    // yields the display's own depth unless force is set, and then 24. The 8-bit display grants 1,
    // 4 and 24 but answers 16 with 8.
    struct Case {
        int display, request, force, bpp;
    } cases[] = {
        {32, -1, 0, 32},
        {32, 8, 0, 32},
        {32, 8, 1, 24},
        {24, 8, 0, 24},
        {16, 8, 0, 16},
        {16, 8, 1, 24},
        {8, 8, 0, 8},
        {8, 16, 0, 8},
        {8, 4, 0, 4},
        {8, 1, 0, 1},
        {4, 8, 0, 4},
        {8, 24, 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << " request " << c.request);
        UseDisplay(c.display);
        K_Offscreen* o = NewOffscreen(100, 7, c.request, c.force);
        const PixelMap& m = o->GetPixelMap();
        EXPECT_EQ(m.bitsPerPixel, c.bpp);
        EXPECT_EQ(m.planes, 1);
        // The pixel map records the padded width, while GetWidth below still answers the 100 that
        // was asked for.
        EXPECT_EQ(m.width, 128);
        EXPECT_EQ(m.height, 7);
        EXPECT_EQ(m.rowBytes, Stride(100, c.bpp));
        EXPECT_EQ(o->GetRowBytes(), Stride(100, c.bpp));
        EXPECT_EQ(m.hasPixels, 1);
        ASSERT_NE(m.rowTable, nullptr);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(m.rowTable[i], m.bits + size_t(i) * m.rowBytes);
        EXPECT_EQ(o->GetWidth(), 100);
        EXPECT_EQ(o->GetHeight(), 7);
        // Every reallocation leaves the offscreen current, its rows in the painters' cache.
        EXPECT_EQ(CurrentPort, o);
        EXPECT_EQ(CurrentPortCache.rowTable, m.rowTable);
        EXPECT_EQ(CurrentPortCache.bitsPerPixel, c.bpp);
        EXPECT_EQ(CurrentPortCache.rowBytes, m.rowBytes);
        o->Dispose();
        // Disposing the current port must clear the global pointer, or later drawing would go to
        // freed memory.
        EXPECT_EQ(CurrentPort, nullptr);
    }
}

TEST_F(OffscreenTest, PlanarOffscreenHoldsFourPlaneRows)
{
    PlanarOffscreen o;
    const RECT b = {0, 0, 20, 3};
    ASSERT_EQ(o.Init(&b, 4, nullptr, 0), 0);
    const PixelMap& m = o.GetPixelMap();
    EXPECT_EQ(m.planes, 4);
    EXPECT_EQ(m.bitsPerPixel, 1);
    EXPECT_EQ(m.width, 32);
    // One plane needs 32 bits, 4 bytes, per row. GetRowBytes counts all four planes, 16 bytes, and
    // that is also the step between row table entries.
    EXPECT_EQ(m.rowBytes, 4);
    EXPECT_EQ(o.GetRowBytes(), 16);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.rowTable[i], m.bits + i * 16);
    // Colour 13 (bits 1101) at x = 9: bit 6 of byte 1 in planes 0, 2 and 3.
    o.SetPixel(9, 1, Rgb(0xFF, 0x00, 0xFF));
    // Within a row the planes follow each other 4 bytes apart, and plane n holds bit n of the
    // colour index. Pixel 9 is the second pixel of byte 1, counted from the high bit, so its mask
    // is 0x80 >> 1 = 0x40.
    const uint8_t* row = m.rowTable[1];
    EXPECT_EQ(row[1], 0x40);
    EXPECT_EQ(row[4 + 1], 0x00);
    EXPECT_EQ(row[8 + 1], 0x40);
    EXPECT_EQ(row[12 + 1], 0x40);
    EXPECT_EQ(Packed(o.GetPixel(9, 1)), 0xFF00FFu);
}

// Pixels set through the port land in the row layout of their depth and read back unchanged.
TEST_F(OffscreenTest, PixelsRoundTripInTheirRowLayout)
{
    // The offset is the pixel number times the bytes per pixel: 5*4 = 20, 5*3 = 15, 5*2 = 10.
    // Channels are stored blue first. At 16 bits each channel has 5 bits, so magenta is 0x7C1F
    // with the low byte first. At 1 bit white is a set bit, and pixel 5 is 0x80 >> 5 = 0x04.
    struct Case {
        int display, request, force;
        RGB16 colour;
        std::vector<uint8_t> bytesAt5; // the bytes of the row that hold pixel 5
        int offset;
    } cases[] = {
        {32, -1, 0, Rgb(0x12, 0x34, 0x56), {0x56, 0x34, 0x12, 0x00}, 20},
        {32, 24, 1, Rgb(0x12, 0x34, 0x56), {0x56, 0x34, 0x12}, 15},
        {16, -1, 0, Rgb(0xFF, 0x00, 0xFF), {0x1F, 0x7C}, 10},
        {8, 1, 0, Rgb(0xFF, 0xFF, 0xFF), {0x04}, 0},
    };
    for (const Case& c : cases) {
        UseDisplay(c.display);
        K_Offscreen* o = NewOffscreen(16, 4, c.request, c.force);
        o->SetPixel(5, 2, c.colour);
        const uint8_t* row = o->GetPixelMap().rowTable[2];
        for (size_t i = 0; i < c.bytesAt5.size(); ++i)
            EXPECT_EQ(row[c.offset + i], c.bytesAt5[i]) << c.display << " byte " << i;
        EXPECT_EQ(Packed(o->GetPixel(5, 2)), Packed(c.colour));
        EXPECT_EQ(o->GetPixel(5, 2).red, c.colour.red); // 8-bit channels come back times 257
        o->Dispose();
    }
    // Palette depths store the index of the colour.
    UseDisplay(8);
    K_Offscreen* o8 = NewOffscreen(16, 4, 8);
    const uint32_t* table = GetColorTable256();
    const uint32_t colour = table[77];
    o8->SetPixel(3, 1, Rgb(colour >> 16, colour >> 8 & 0xFF, colour & 0xFF));
    // Compares colours rather than expecting index 77, so a palette that holds the same colour
    // twice still passes.
    EXPECT_EQ(table[o8->GetPixelMap().rowTable[1][3]], colour);
    EXPECT_EQ(Packed(o8->GetPixel(3, 1)), colour);
    o8->Dispose();
    K_Offscreen* o4 = NewOffscreen(16, 4, 4);
    o4->SetPixel(2, 0, Rgb(0x80, 0x00, 0x80)); // standard colour 5
    o4->SetPixel(3, 0, Rgb(0xFF, 0xFF, 0x00)); // standard colour 11
    // Two pixels share a byte, the even one in the high half: pixels 2 and 3 with indices 5 and 11
    // give 0x5B.
    EXPECT_EQ(o4->GetPixelMap().rowTable[0][1], 0x5B);
    EXPECT_EQ(Packed(o4->GetPixel(3, 0)), 0xFFFF00u);
    o4->Dispose();
}

TEST_F(OffscreenTest, NestedBeginDrawMakesCurrentOnceAndResetsColours)
{
    K_Offscreen* a = NewOffscreen(10, 10, -1);
    K_Offscreen* b = NewOffscreen(10, 10, -1);
    // The offscreen created last is current, so the switch to a below is a real change.
    ASSERT_EQ(CurrentPort, b);
    a->BeginDraw();
    EXPECT_EQ(CurrentPort, a);
    EXPECT_EQ(GetCurrentDC(), a->GetDC());
    PortSetForeColor(Rgb(1, 2, 3));
    // Moves the current port away behind a's back, so the nested BeginDraw would reveal itself if
    // it selected a again.
    SetCurrentPort(b);
    a->BeginDraw(); // nested: not made current again
    EXPECT_EQ(CurrentPort, b);
    EXPECT_EQ(Packed(PortGetForeColor()), 0u);
    EXPECT_EQ(a->GetNestCount(), 2);
    a->EndDraw();
    // Each BeginDraw needs its own EndDraw; after the last one no drawing context is left current.
    a->EndDraw();
    EXPECT_EQ(a->GetNestCount(), 0);
    EXPECT_EQ(GetCurrentDC(), nullptr);
    a->Dispose();
    b->Dispose();
}

TEST_F(OffscreenTest, LockedOffscreenRefusesToResize)
{
    K_Offscreen* o = NewOffscreen(10, 10, -1);
    // The old row table pointer is kept to show that a refused resize did not reallocate the
    // pixels somebody may hold.
    uint8_t* const* rows = o->GetRowTable();
    o->LockPixels();
    const RECT bigger = {0, 0, 300, 300};
    EXPECT_EQ(o->Resize(&bigger, 0), -1);
    // The refusal is also reported to the user, exactly once.
    ASSERT_EQ(PortAlerts().size(), 1u);
    EXPECT_EQ(PortAlerts()[0], "K_Offscreen is locked in Resize().");
    EXPECT_EQ(o->GetRowTable(), rows);
    EXPECT_EQ(o->GetWidth(), 10);
    o->UnlockPixels();
    EXPECT_EQ(o->Resize(&bigger, 0), 0);
    EXPECT_EQ(o->GetWidth(), 300);
    o->Dispose();
}

TEST_F(OffscreenTest, FillColourPaintsTheBounds)
{
    auto* o = new K_Offscreen;
    const RECT b = {5, 5, 25, 15};
    const RGB16 fill = Rgb(0x20, 0x40, 0x60);
    // The bounds give a 20 by 10 area that does not start at the origin. Pixels are still
    // addressed from 0, 0, while the global bounds keep the offset of 5.
    ASSERT_EQ(o->Init(&b, -1, &fill, 0, 0), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(Packed(o->GetPixel(x, y)), 0x204060u) << x << "," << y;
    EXPECT_EQ(o->GetGlobalBounds().left, 5);
    EXPECT_EQ(o->GetDepthField(), 32);
    o->Dispose();
}

TEST_F(OffscreenTest, ScreenPortIsTheLargestAndNeverResized)
{
    K_Offscreen* screen = FindLargestScreenPort(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->IsScreenPort(), 1);
    RECT b;
    screen->GetBounds(&b);
    EXPECT_EQ(b.right, 800);
    EXPECT_EQ(b.bottom, 600);
    const RECT r = {0, 0, 10, 10};
    // The screen port's size belongs to the display, so Resize refuses it just as it refuses a
    // locked offscreen.
    EXPECT_EQ(screen->Resize(&r, 0), -1);
    EXPECT_EQ(SelectFillRoutines(screen), 0);
    // Top and bottom are equal, so the rectangle has no height. The call changes it in place,
    // moving bottom from 4 to 5 to leave one row to search with.
    RECT flat = {3, 4, 9, 4};
    FindLargestScreenPort(&flat);
    EXPECT_EQ(flat.bottom, 5);
}

TEST_F(OffscreenTest, FlashGraphicsSwitchesAnswerTheOldValue)
{
    // Each setter returns the previous value, so a caller can restore it. The test ends with both
    // switches back at 0, where it found them.
    EXPECT_EQ(SetFlashGraphicsEnabled(1), 0);
    EXPECT_EQ(IsFlashGraphicsEnabled(), 1);
    EXPECT_EQ(SetFlashGraphicsEnabled(0), 1);
    EXPECT_EQ(SuspendFlashGraphics(1), 0);
    EXPECT_EQ(SuspendFlashGraphics(0), 1);
}

} // namespace

namespace {

// Offscreens and the painters' cache keep environment pointers: a restart of the colour state
// must not free what they point at.
TEST_F(OffscreenTest, ColourEnvironmentsSurviveARestart)
{
    K_Offscreen* o = NewOffscreen(4, 4, -1);
    const ColorEnvironment* env = o->GetColorEnvironment();
    ASSERT_NE(env, nullptr);
    ShutdownColorEnvironments();
    EXPECT_EQ(GetColorEnvironment(32), nullptr);
    InitColorEnvironments();
    // The address must be the same as before the restart, since o still holds it. The next line
    // then uses the old pointer to show it works.
    EXPECT_EQ(GetColorEnvironment(32), env);
    EXPECT_EQ(env->ColorToFillWord(Rgb(1, 2, 3)), 0x010203u);
    // A fill word covers 32 bits of pixels, so shallower depths repeat the value: red 0x7C00 twice
    // at 16 bits, index 11 eight times at 4 bits, and the index byte four times at 8 bits.
    EXPECT_EQ(GetColorEnvironment(16)->ColorToFillWord(Rgb(0xFF, 0, 0)), 0x7C007C00u);
    EXPECT_EQ(GetColorEnvironment(4)->ColorToFillWord(Rgb(0xFF, 0xFF, 0)), 0xBBBBBBBBu);
    const uint32_t c = GetColorTable256()[33];
    EXPECT_EQ(GetColorEnvironment(8)->ColorToFillWord(Rgb(c >> 16, c >> 8 & 0xFF, c & 0xFF)),
        uint32_t(Color2Index(Rgb(c >> 16, c >> 8 & 0xFF, c & 0xFF))) * 0x01010101u);
    o->Dispose();
}

} // namespace

namespace {

TEST_F(OffscreenTest, OffscreensTakeTheEnvironmentOfTheirOwnLayout)
{
    UseDisplay(16);
    // Forced to 24 bits on a 16-bit display, so the offscreen and the display disagree. Taking the
    // display's environment would produce fill words in the wrong pixel format.
    K_Offscreen* deep = NewOffscreen(4, 4, 24, 1);
    K_Offscreen* same = NewOffscreen(4, 4, -1);
    ASSERT_EQ(deep->GetPixelMap().bitsPerPixel, 24);
    EXPECT_EQ(deep->GetColorEnvironment(), GetColorEnvironment(24));
    EXPECT_EQ(same->GetColorEnvironment(), GetColorEnvironment(16));
    EXPECT_EQ(deep->ColorToFillWord(Rgb(0x12, 0x34, 0x56)), 0x123456u);
    deep->Dispose();
    same->Dispose();
}

} // namespace
