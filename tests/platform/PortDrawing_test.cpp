/*
 * Tests drawing through the current port, together with the fonts, cursors, input and rectangle
 * helpers around it. Drawing tests bracket their calls with BeginDraw and EndDraw on an offscreen
 * port, because pens, colours and fonts act on the current DC, and then read the pixels back.
 * Time, key and mouse input and the colour dialog's answer are supplied by the Test functions, so
 * results do not depend on a real user or clock. The fixture sets up graphics and screen ports for
 * each test and shuts graphics down afterwards.
 */
#include "platform/PortDrawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PortFixture.h"
#include "win32/testing.h"
#include "win32/user/user_internal.h"

namespace {

class PortDrawingTest : public PortFixture {
protected:
    // The base fixture comes first and the desktop is reset before graphics and ports are
    // initialised on it. TearDown runs the other way round, with the base fixture last.
    void SetUp() override
    {
        PortFixture::SetUp();
        TestResetDesktop();
        InitGraphics(nullptr);
        InitScreenPorts();
    }
    void TearDown() override
    {
        // The busy cursor test sets the tick count by hand, so the clock is released here before
        // the next test runs.
        TestReleaseClock();
        ShutdownGraphics();
        PortFixture::TearDown();
    }
};

TEST_F(PortDrawingTest, PatternBitmapIsRebuiltOnlyOnChange)
{
    // Builds are counted from this starting value, so earlier ones do not matter. Setting 3 twice
    // costs one build.
    const int before = PatternBitmapBuilds();
    PortSetPattern(3);
    PortSetPattern(3);
    EXPECT_EQ(PatternBitmapBuilds(), before + 1);
    EXPECT_EQ(GetPatternNumber(), 3);
    PortSetPattern(6);
    EXPECT_EQ(PatternBitmapBuilds(), before + 2);
    // A dot pattern replaces the numbered one, which then reads as -1. Choosing 6 again is
    // therefore a change and must rebuild, although 6 was the last number set.
    PortSetDotPattern(2, 3);
    EXPECT_EQ(GetPatternNumber(), -1);
    PortSetPattern(6);
    EXPECT_EQ(PatternBitmapBuilds(), before + 3);
    uint8_t rows[8];
    GetPatternRows(6, rows);
    // The dot set with (2, 3) leaves a single 0 bit in the 8 x 8 cell: 0xFB in row 4 clears the
    // bit for column 5, counting from the high bit on the left.
    const uint8_t want[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(rows, want, 8), 0);
}

// Each pattern paints 0 bits in the foreground colour and 1 bits in the background colour.
TEST_F(PortDrawingTest, PatternsPaintForegroundAndBackground)
{
    K_Offscreen* o = NewOffscreen(16, 16, -1);
    const RGB16 fore = Rgb(0xC0, 0x10, 0x20), back = Rgb(0x10, 0x20, 0xE0);
    PortSetDotPattern(5, 1);
    for (int number = 1; number <= 6; ++number) {
        SCOPED_TRACE(number);
        o->BeginDraw();
        PortSetPattern(number);
        PortSetForeColor(fore);
        PortSetBackColor(back);
        const RECT all = {0, 0, 16, 16};
        PortPaintRect(&all);
        o->EndDraw();
        uint8_t rows[8];
        GetPatternRows(number, rows);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The pattern repeats every 8 pixels from the port's origin, and the highest bit
                // is the leftmost pixel. A row of 0xFB therefore puts the foreground at x = 5 and
                // x = 13.
                const bool background = rows[y % 8] >> (7 - x % 8) & 1;
                ASSERT_EQ(Packed(o->GetPixel(x, y)), Packed(background ? back : fore))
                    << x << "," << y;
            }
    }
    o->Dispose();
}

TEST_F(PortDrawingTest, PenModesChooseRasterOperationAndStyle)
{
    K_Offscreen* o = NewOffscreen(8, 8, -1);
    EXPECT_EQ(PortSetPenMode(8), 0); // no current DC yet
    o->BeginDraw();
    HDC dc = GetCurrentDC();
    // Reads whichever pen is selected at the time of the call, so it follows each mode change
    // without fetching the DC again.
    auto penStyle = [dc] {
        LOGPEN lp{};
        GetObject(GetCurrentObject(dc, OBJ_PEN), sizeof lp, &lp);
        return lp.lopnStyle;
    };
    // Mode 8 is listed twice because its raster operation also depends on the inverted flag:
    // R2_XORPEN when clear and R2_NOTXORPEN when set, dotted both times. The modes that expect
    // R2_COPYPEN share a solid pen.
    struct Case {
        int mode, inverted, rop;
        UINT style;
    } cases[] = {{1, 0, R2_NOTXORPEN, PS_SOLID}, {9, 0, R2_NOTXORPEN, PS_SOLID},
        {3, 0, R2_MERGEPENNOT, PS_SOLID}, {8, 0, R2_XORPEN, PS_DOT}, {8, 1, R2_NOTXORPEN, PS_DOT},
        {2, 0, R2_COPYPEN, PS_SOLID}, {7, 0, R2_COPYPEN, PS_SOLID}, {12, 0, R2_COPYPEN, PS_SOLID}};
    for (const Case& c : cases) {
        // PortSetXorPen(0) is relied on to flip the inverted flag, both to set it and to clear it.
        // This has to happen before the mode is chosen, since mode 8 takes its raster operation
        // from the flag.
        if (GetXorInverted() != c.inverted)
            PortSetXorPen(0);
        PortSetPenMode(c.mode);
        EXPECT_EQ(GetROP2(dc), c.rop) << c.mode;
        EXPECT_EQ(penStyle(), c.style) << c.mode;
        int saved = 0;
        PortGetPenMode(&saved);
        EXPECT_EQ(saved, c.mode);
    }
    // The flag is put back to clear so that it does not carry over into later drawing.
    if (GetXorInverted())
        PortSetXorPen(0);
    o->EndDraw();
    o->Dispose();
}

TEST_F(PortDrawingTest, XorLineDrawnTwiceLeavesThePixels)
{
    K_Offscreen* o = NewOffscreen(20, 5, -1);
    o->BeginDraw();
    PortSetForeColor(Rgb(0x33, 0x66, 0x99));
    const RECT all = {0, 0, 20, 5};
    PortPaintRect(&all);
    PortSetXorPen(1);
    PortSetForeColor(Rgb(0xFF, 0xFF, 0xFF));
    PortMoveTo(0, 2);
    PortLineTo(19, 2);
    // Only some change is required, since a dotted pen leaves gaps and a GDI line omits its end
    // point. Without this check, a line that drew nothing would pass the test for restored pixels.
    int changed = 0;
    for (int x = 0; x < 20; ++x)
        changed += Packed(o->GetPixel(x, 2)) != 0x336699u;
    EXPECT_GT(changed, 0);
    // The pen goes back to the start so that the second pass covers the same pixels. Combining the
    // same colour by XOR twice cancels out, which brings back 0x336699.
    PortMoveTo(0, 2);
    PortLineTo(19, 2);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(Packed(o->GetPixel(x, 2)), 0x336699u) << x;
    PortPenNormal();
    o->EndDraw();
    o->Dispose();
}

TEST_F(PortDrawingTest, FrameRectOutlinesInsideTheRectangle)
{
    K_Offscreen* o = NewOffscreen(10, 10, -1);
    const RGB16 white = Rgb(0xFF, 0xFF, 0xFF);
    o->BeginDraw();
    PortSetForeColor(white);
    const RECT all = {0, 0, 10, 10};
    PortPaintRect(&all);
    PortSetForeColor(Rgb(0, 0, 0));
    const RECT r = {2, 3, 7, 8};
    PortFrameRect(&r);
    o->EndDraw();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Right and bottom are exclusive, so the rectangle 2, 3, 7, 8 has its last column at 6
            // and its last row at 7. The one-pixel frame lies on those, and the interior must stay
            // white.
            const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 7;
            const bool edge = inside && (x == 2 || x == 6 || y == 3 || y == 7);
            ASSERT_EQ(Packed(o->GetPixel(x, y)), edge ? 0u : 0xFFFFFFu) << x << "," << y;
        }
    o->Dispose();
}

TEST_F(PortDrawingTest, FontCacheKeepsOneFontPerRequest)
{
    const int before = FontCacheCount();
    // Font number 0 yields the stock system font even with a style bit set, and takes no place in
    // the cache.
    EXPECT_EQ(GetCachedFont(0, 12, 1), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(FontCacheCount(), before);
    HFONT a = GetCachedFont(2, 9, 0);
    ASSERT_NE(a, nullptr);
    HFONT b = GetCachedFont(3, 12, 0);
    // Asking again for the same number, size and style must return the same handle, so three
    // requests add only two fonts. The handles stay with the cache and are not deleted here.
    EXPECT_EQ(GetCachedFont(2, 9, 0), a);
    EXPECT_EQ(FontCacheCount(), before + 2);
    EXPECT_NE(a, b);
    // The three style bits together must give a bold, italic and underlined font. The negative
    // height asks Windows for a character height of 10 rather than a cell height.
    HFONT styled = GetCachedFont(1, 10, 1 | 2 | 4);
    LOGFONT lf{};
    ASSERT_GT(GetObject(styled, sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfHeight, -10);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    ASSERT_GT(GetObject(a, sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfCharSet, OEM_CHARSET);
    EXPECT_STREQ(lf.lfFaceName, "KMonaco");
    EXPECT_EQ(PortSelectFont(2, 9, 0), nullptr); // no current DC
}

// Text drawn with every font number of the editor puts ink on the page; the faces of the
// private font file come from that file.
TEST_F(PortDrawingTest, TextDrawsWithEachFontNumber)
{
    EXPECT_EQ(IsFontFileLoaded(), 1);
    K_Offscreen* o = NewOffscreen(80, 24, -1);
    std::vector<std::vector<uint32_t>> pictures;
    // The page is painted white again for every font, so ink from the previous one is not counted.
    // The first eight entries equal their own index, which is why pictures[2] and pictures[3]
    // below belong to fonts 2 and 3.
    for (int number : {0, 1, 2, 3, 4, 5, 6, 7, 125, 126}) {
        SCOPED_TRACE(number);
        o->BeginDraw();
        PortSetForeColor(Rgb(0xFF, 0xFF, 0xFF));
        const RECT all = {0, 0, 80, 24};
        PortPaintRect(&all);
        PortSetForeColor(Rgb(0, 0, 0));
        PortSetTextMode(5);
        PortSetFont(number, 12, 0);
        PortDrawText("xHgW", 0, 4, POINT{2, 2});
        o->EndDraw();
        std::vector<uint32_t> pixels;
        int ink = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 80; ++x) {
                pixels.push_back(Packed(o->GetPixel(x, y)));
                ink += pixels.back() == 0;
            }
        EXPECT_GT(ink, 8);
        pictures.push_back(pixels);
    }
    // The private face KMonaco (2) is not the system's Courier (3).
    EXPECT_NE(pictures[2], pictures[3]);
    EXPECT_GT(GetTextWidth("xHgW", 1, 2), 0);
    EXPECT_LT(GetTextWidth("xHgW", 1, 2), GetTextWidth("xHgW", 0, 4));
    o->Dispose();
}

TEST_F(PortDrawingTest, BusyCursorWaitsThenTurnsAtMostEverySevenTicks)
{
    // One tick is 16 ms here, so this is tick 1000. The first call with kind 128 only starts the
    // wait: the arrow stays through tick 1030 and the first frame appears at 1031.
    TestSetTickCount(16 * 1000);
    SetCursorKind(0);
    HCURSOR arrow = GetCursor();
    SetCursorKind(128);
    for (int tick = 1000; tick <= 1030; ++tick) {
        TestSetTickCount(DWORD(tick) * 16);
        SetCursorKind(128);
        ASSERT_EQ(GetCursor(), arrow) << tick;
    }
    TestSetTickCount(1031 * 16);
    SetCursorKind(128);
    EXPECT_EQ(GetCursor(), GetBusyCursor(0));
    // The index already names the frame to show next, so it reads 1 while frame 0 is on screen.
    EXPECT_EQ(GetBusyFrameIndex(), 1);
    // Within six ticks of a frame nothing turns; the seventh shows the next frame.
    int frames = 1;
    // Frames turn only inside SetCursorKind, so it is called on every tick. Six turns follow, at
    // 1038, 1045 and so on up to 1073, where the index wraps from 6 to 0.
    for (int tick = 1032; tick < 1031 + 7 * 7; ++tick) {
        TestSetTickCount(DWORD(tick) * 16);
        SetCursorKind(128);
        if ((tick - 1031) % 7 == 0)
            ++frames;
        ASSERT_EQ(GetBusyFrameIndex(), frames % 7) << tick;
    }
    // Any other kind sets its cursor at once and the next busy call waits again.
    SetCursorKind(1);
    EXPECT_NE(GetCursor(), GetBusyCursor(0));
    const int index = GetBusyFrameIndex();
    SetCursorKind(128);
    EXPECT_EQ(GetBusyFrameIndex(), index);
}

#ifdef KELBOR_PLATFORM_STRINGS
// The picture a cursor shows, checked to be a picture: 32 x 32 with ink and clear pixels and its
// hot spot inside.
std::vector<uint32_t> CursorPicture(HCURSOR cursor, int id)
{
    user::CursorImage image;
    // A cursor without an image is reported and gives an empty list. ADD_FAILURE is used because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    if (!user::GetCursorImage(cursor, &image)) {
        ADD_FAILURE() << id << " has no picture of its own";
        return {};
    }
    EXPECT_EQ(image.width, 32) << id;
    EXPECT_EQ(image.height, 32) << id;
    EXPECT_GE(image.hotspotX, 0) << id;
    EXPECT_LT(image.hotspotX, image.width) << id;
    EXPECT_GE(image.hotspotY, 0) << id;
    EXPECT_LT(image.hotspotY, image.height) << id;
    int black = 0, white = 0, clear = 0;
    // Pixels are ARGB: opaque black, opaque white, or clear when alpha is 0. The minimum counts
    // below are out of 1024 pixels.
    for (uint32_t p : image.argb) {
        black += p == 0xFF000000u;
        white += p == 0xFFFFFFFFu;
        clear += (p >> 24) == 0;
    }
    EXPECT_GT(black, 20) << id;
    EXPECT_GT(white, 20) << id; // the rim that shows the shape on dark ground
    EXPECT_GT(clear, 200) << id;
    return image.argb;
}

TEST_F(PortDrawingTest, ToolCursorsAreTheProgramsOwnPictures)
{
    HINSTANCE self = reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr));
    SetCursorKind(0);
    HCURSOR arrow = GetCursor();
    std::vector<std::vector<uint32_t>> pictures;
    for (int id = kCursorCrosshair; id < kCursorCrosshair + kToolCursorCount; ++id) {
        HCURSOR loaded = LoadCursorA(self, MAKEINTRESOURCE(id));
        ASSERT_NE(loaded, nullptr) << id;
        pictures.push_back(CursorPicture(loaded, id));
        // The kind shows the cursor the start-up loaded, the same picture.
        SetCursorKind(id);
        EXPECT_NE(GetCursor(), arrow) << id;
        EXPECT_EQ(CursorPicture(GetCursor(), id), pictures.back()) << id;
        // Only the copy loaded by this test is destroyed, not the one SetCursorKind put on screen.
        // Its pixels are already held in pictures.
        DestroyCursor(loaded);
    }
    // Every tool cursor is a picture of its own.
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_NE(pictures[a], pictures[b]) << 10000 + a << " " << 10000 + b;
}

TEST_F(PortDrawingTest, BusyCursorFramesTurn)
{
    HINSTANCE self = reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr));
    std::vector<std::vector<uint32_t>> frames;
    for (int frame = 0; frame < 7; ++frame) {
        // This load only proves that the resource for the frame exists under 128 to 134. The
        // picture compared below comes from the cursor GetBusyCursor returns, and all seven must
        // differ or a turn would not be seen.
        HCURSOR loaded = LoadCursorA(self, MAKEINTRESOURCE(128 + frame));
        ASSERT_NE(loaded, nullptr) << frame;
        DestroyCursor(loaded);
        frames.push_back(CursorPicture(GetBusyCursor(frame), 128 + frame));
    }
    for (size_t a = 0; a < frames.size(); ++a)
        for (size_t b = a + 1; b < frames.size(); ++b)
            EXPECT_NE(frames[a], frames[b]) << a << " " << b;
}
#endif

TEST_F(PortDrawingTest, ModifierKeysFollowTheQueue)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PortKeys";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("PortKeys", "keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 100,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    SetFocus(w);
    struct Case {
        int vk, bits;
    } cases[] = {{VK_SHIFT, 4}, {VK_CONTROL, 8}, {VK_MENU, 0x12}};
    // The queue is pumped after each press and each release, so the state is read once the message
    // has been handled. Exact comparison also shows that no bit remains from the previous key.
    // VK_MENU reports two bits, 0x10 and 2.
    for (const Case& c : cases) {
        TestKeyDown(c.vk);
        TestPump(10);
        EXPECT_EQ(GetModifierKeys(), c.bits) << c.vk;
        TestKeyUp(c.vk);
        TestPump(10);
        EXPECT_EQ(GetModifierKeys(), 0) << c.vk;
    }
    DestroyWindow(w);
}

TEST_F(PortDrawingTest, WorkAreaAndPlacement)
{
    const RECT screen = {0, 0, 1024, 768};
    struct Bar {
        RECT bar;
        int autoHide;
        // The bars overhang the screen by two pixels, and the work area reaches two pixels past a
        // bar's inner edge: a bottom bar starting at 740 leaves work down to 742, and a top bar
        // ending at 30 leaves it from 28. A bar that hides itself takes nothing away.
        RECT work;
    } bars[] = {
        {{-2, 740, 1026, 770}, 0, {0, 0, 1024, 742}},
        {{-2, -2, 1026, 30}, 0, {0, 28, 1024, 768}},
        {{-2, -2, 60, 770}, 0, {58, 0, 1024, 768}},
        {{980, -2, 1026, 770}, 0, {0, 0, 982, 768}},
        {{-2, 740, 1026, 770}, 1, {0, 0, 1024, 768}},
    };
    for (const Bar& b : bars) {
        const RECT r = WorkRectFromTaskBar(screen, &b.bar, b.autoHide);
        EXPECT_TRUE(EqualRect(&r, &b.work))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    GdiSetDisplaySize(1024, 768);
    RECT limited;
    GetLimitedWorkRect(&limited);
    // On a 1024 x 768 display the limited work area is still capped at 800 x 600.
    const RECT want = {0, 0, 800, 600};
    EXPECT_TRUE(EqualRect(&limited, &want));
    GdiSetDisplaySize(800, 600);

    RECT big = {-50, -50, 150, 150};
    const RECT bounds = {0, 0, 100, 100};
    ConstrainRect(&big, &bounds);
    // A 200 x 200 rectangle cannot fit in 100 x 100. It keeps its size and is lined up with the
    // right and bottom of the bounds, overhanging at the left and top.
    const RECT aligned = {-100, -100, 100, 100};
    EXPECT_TRUE(EqualRect(&big, &aligned));

    struct Place {
        RECT start;
        RECT anchor;
        RECT result;
    } places[] = {
        {{0, 0, 20, 10}, {10, 10, 20, 20}, {21, 0, 41, 10}}, // room on the right
        {{80, 40, 100, 50}, {75, 10, 95, 20}, {54, 40, 74, 50}}, // left of it
        {{0, 0, 20, 10}, {0, 10, 100, 20}, {0, 21, 20, 31}}, // below
        {{0, 90, 20, 100}, {0, 80, 100, 99}, {0, 69, 20, 79}}, // above
        {{90, 95, 110, 105}, {-5, -5, 105, 105}, {80, 90, 100, 100}}, // no room: the bounds
    };
    for (const Place& p : places) {
        RECT r = p.start;
        PlaceRectNear(&r, &bounds, &p.anchor);
        EXPECT_TRUE(EqualRect(&r, &p.result)) << r.left << "," << r.top;
    }
}

TEST_F(PortDrawingTest, ColourDialogGivesHighBytes)
{
    // The starting values have non-zero low bytes, so the test shows that accepting replaces the
    // whole channel: 255 becomes 0xFF00, not 0xFFFF. Cancelling returns 0 and leaves the colour as
    // it was.
    RGB16 c = {0x1234, 0x5678, 0x9ABC};
    TestScriptColor(TRUE, RGB(255, 0, 0));
    EXPECT_NE(ChooseColorDialog("Colour", &c), 0);
    EXPECT_EQ(c.red, 0xFF00);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0);
    TestScriptColor(FALSE, 0);
    EXPECT_EQ(ChooseColorDialog("Colour", &c), 0);
    EXPECT_EQ(c.red, 0xFF00);
}

TEST_F(PortDrawingTest, PascalStringsConvertInPlace)
{
    char buffer[16] = "hello";
    // The length byte takes the place of the terminator and the text moves up by one, so the
    // converted string needs no more room than before.
    CToPascal(buffer);
    EXPECT_EQ(buffer[0], 5);
    EXPECT_EQ(std::memcmp(buffer + 1, "hello", 5), 0);
    PascalToC(buffer);
    EXPECT_STREQ(buffer, "hello");
    RECT r = {0, 0, 4, 4};
    EXPECT_EQ(PointInRect(3, 3, &r), 1);
    // The right edge is exclusive: x = 3 lies in a rectangle ending at 4, and x = 4 does not.
    EXPECT_EQ(PointInRect(4, 3, &r), 0);
    EXPECT_EQ(IsInterruptPending(), 0);
}

} // namespace

namespace {

// Key and button kinds count only when both halves of the press are queued.
TEST_F(PortDrawingTest, InputPollingWantsWholePresses)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PortPoll";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("PortPoll", "poll", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 200,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    SetFocus(w);
    TestPump(50);
    GetQueueStatus(QS_ALLEVENTS); // forget what came before
    EXPECT_EQ(PollInputQueue(QS_KEY), 0);
    // Nothing is pumped between the two halves, so the key-down is still queued when the release
    // arrives and completes the pair.
    TestKeyDown('A');
    EXPECT_EQ(PollInputQueue(QS_KEY) & QS_KEY, 0);
    TestKeyUp('A');
    EXPECT_NE(PollInputQueue(QS_KEY) & QS_KEY, 0);
    TestMouseDown(50, 50);
    TestMouseUp(50, 50);
    EXPECT_NE(PollInputQueue(QS_MOUSEBUTTON) & QS_MOUSEBUTTON, 0);
    // Flushing removes key and mouse messages in pairs.
    FlushInputEvents();
    MSG m;
    // PM_NOREMOVE only looks. The range covers key-down and key-up messages, so this confirms the
    // flush for keys but not for the mouse.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE));
    DestroyWindow(w);
}

} // namespace

namespace {

TEST_F(PortDrawingTest, EraseGreyAndClippedText)
{
    K_Offscreen* o = NewOffscreen(40, 20, -1);
    o->BeginDraw();
    PortSetForeColor(Rgb(0x10, 0x20, 0x30));
    const RECT all = {0, 0, 40, 20};
    PortPaintRect(&all);
    const RECT left = {0, 0, 20, 20}, right = {20, 0, 40, 20};
    // Erasing gives white and the grey fill 0xC0C0C0, whatever the foreground colour is; it is
    // still 0x102030 here.
    PortEraseRect(&left);
    PortFillGrayRect(&right);
    EXPECT_EQ(Packed(o->GetPixel(5, 5)), 0xFFFFFFu);
    EXPECT_EQ(Packed(o->GetPixel(25, 5)), 0xC0C0C0u);
    PortSetForeColor(Rgb(0, 0, 0));
    PortSetTextMode(5);
    PortSetFont(3, 14, 0);
    const RECT clip = {2, 2, 12, 18};
    // Eight wide letters cannot fit in a clip ten pixels across, so text that ignored the clip
    // would put black outside it.
    PortDrawTextClipped("WWWWWWWW", 0, 8, &clip);
    o->EndDraw();
    int inside = 0;
    // Only the white left half is scanned, and black there can come only from the text. The final
    // count makes sure that clipping did not remove everything.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (Packed(o->GetPixel(x, y)) == 0) {
                ++inside;
                ASSERT_TRUE(x >= 2 && x < 12 && y >= 2 && y < 18) << x << "," << y;
            }
    EXPECT_GT(inside, 4);
    o->Dispose();
}

} // namespace
