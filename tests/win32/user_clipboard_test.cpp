// The clipboard (with the desktop's clipboard text behind CF_TEXT), the caret and icons.
#include "user_recorder.h"
#include "kernel_fixture.h"
#include "gdi_test_util.h"
#include "win32/desktop.h"
#include "win32/testing_media.h"

#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// The block is one byte longer than the text, so the terminating NUL that Read relies on goes with
// it. The caller owns the block until SetClipboardData accepts it; after that the clipboard does.
HGLOBAL Text(const char* text)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
    memcpy(GlobalLock(h), text, strlen(text) + 1);
    GlobalUnlock(h);
    return h;
}

std::string Read(HANDLE h)
{
    if (!h)
        return "<none>";
    std::string s(static_cast<const char*>(GlobalLock(h)));
    GlobalUnlock(h);
    return s;
}

std::string DesktopText()
{
    char buffer[256];
    int n = KelborGetClipboardText(buffer, sizeof buffer);
    return n < 0 ? "<none>" : std::string(buffer);
}

class ClipboardTest : public UserTest {
protected:
    // Starts each test with an empty clipboard that belongs to owner. The recorder is cleared
    // last, since creating the window and emptying the clipboard can send messages that tests
    // would otherwise count.
    void SetUp() override
    {
        UserTest::SetUp();
        owner = Top("Owner", 10, 10, 200, 100);
        ASSERT_TRUE(OpenClipboard(owner));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_TRUE(CloseClipboard());
        Recorder::Get().Clear();
    }
    HWND owner = nullptr;
};

} // namespace

TEST_F(ClipboardTest, TextReachesTheDesktopWithItsLineEndsAndComesBack)
{
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL block = Text("first\r\nsecond");
    // Success returns the same handle and passes the block to the clipboard, so the test must not
    // free it.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    ASSERT_TRUE(CloseClipboard());
    // The desktop side sees bare "\n" line ends, while the CF_TEXT read further down must give
    // "\r\n" again.
    EXPECT_EQ(DesktopText(), "first\nsecond");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardOwner(), owner);

    // Opening without a window is enough for reading. It does not change the owner, which changes
    // when the clipboard is emptied.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "first\r\nsecond");
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, TextCopiedElsewhereReplacesEverythingWeHeld)
{
    UINT mine = RegisterClipboardFormatA("Kelbor Objects");
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    // A private format next to CF_TEXT shows whether outside text replaces the whole content or
    // just the text entry.
    SetClipboardData(mine, Text("object bytes"));
    SetClipboardData(CF_TEXT, Text("ours"));
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(mine));

    // Stands for a copy made by another program. The checks that follow run before the clipboard
    // is opened again, so the availability and owner queries must notice the change by themselves.
    ASSERT_EQ(KelborSetClipboardText("from another program\nline 2"), 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(mine));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    ASSERT_TRUE(OpenClipboard(owner));
    // Text from outside arrives with "\n" and is read through CF_TEXT with "\r\n".
    EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "from another program\r\nline 2");
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, CallsNeedTheClipboardOpen)
{
    struct Case {
        const char* what;
        bool ok;
    };
    HGLOBAL block = Text("x");
    // The calls run while the table is filled, and braced initialisers are evaluated in order.
    // CloseClipboard is therefore the last of them before GetLastError is checked below.
    Case cases[] = {
        {"SetClipboardData", SetClipboardData(CF_TEXT, block) != nullptr},
        {"GetClipboardData", GetClipboardData(CF_TEXT) != nullptr},
        {"EmptyClipboard", EmptyClipboard() != FALSE},
        {"EnumClipboardFormats", EnumClipboardFormats(0) != 0},
        {"CloseClipboard", CloseClipboard() != FALSE},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(c.ok) << c.what;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLIPBOARD_NOT_OPEN);
    // The refused SetClipboardData did not take the block, so it still belongs to the test.
    GlobalFree(block);
    EXPECT_EQ(DesktopText(), "");
}

TEST_F(ClipboardTest, OneThreadHasItOpenAtATime)
{
    ASSERT_TRUE(OpenClipboard(owner));
    // Starts as TRUE so that the check passes just when the second thread was really refused. The
    // join makes the result ready before it is read.
    BOOL other = TRUE;
    std::thread([&] { other = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(other);
    ASSERT_TRUE(CloseClipboard());
    // The thread that opened the clipboard has to close it too; the main thread could not do so on
    // its behalf.
    std::thread([&] {
        other = OpenClipboard(nullptr);
        CloseClipboard();
    }).join();
    EXPECT_TRUE(other);
}

TEST_F(ClipboardTest, TheTestDriverTakesBackAClipboardLeftOpen)
{
    // The thread ends without CloseClipboard, and its end alone does not release the clipboard:
    // the OpenClipboard that follows must still fail.
    std::thread([&] {
        OpenClipboard(nullptr);
        SetClipboardData(CF_TEXT, Text("left behind"));
    }).join();
    EXPECT_FALSE(OpenClipboard(owner));
    ASSERT_TRUE(CreateCaret(owner, nullptr, 1, 1));
    // One call has to undo three things: the text left behind, the open state held by the finished
    // thread, and the caret made just above. The checks after it take these in turn.
    TestResetShellAndMedia();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(OpenClipboard(owner));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(SetCaretPos(1, 1)) << "no caret any more";
}

TEST_F(ClipboardTest, RegisteredFormatsAndEnumerationInTheOrderSet)
{
    UINT a = RegisterClipboardFormatA("Kelbor Surface");
    // Registered formats get ids from 0xC000 up, which keeps them apart from the predefined ones
    // such as CF_TEXT.
    EXPECT_GE(a, 0xC000u);
    // Format names compare without regard to case, so this must find the first id and not make a
    // new one.
    EXPECT_EQ(RegisterClipboardFormatA("KELBOR SURFACE"), a);
    UINT b = RegisterClipboardFormatA("Kelbor Light");
    EXPECT_NE(a, b);
    char name[64];
    // The result counts the characters without the terminating NUL: "Kelbor Light" has 12.
    EXPECT_EQ(GetClipboardFormatNameA(b, name, sizeof name), 12);
    EXPECT_STREQ(name, "Kelbor Light");
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);

    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    SetClipboardData(b, Text("light"));
    SetClipboardData(CF_TEXT, Text("text"));
    SetClipboardData(a, Text("surface"));
    SetClipboardData(b, Text("light 2")); // replaces, keeps its place
    std::vector<UINT> order;
    // Zero asks for the first format, each result is passed back to get the next, and zero ends
    // the walk. Four sets of three different formats give b, CF_TEXT, a, because the second set of
    // b reuses its entry.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
        order.push_back(f);
    EXPECT_EQ(order, (std::vector<UINT>{b, CF_TEXT, a}));
    EXPECT_EQ(CountClipboardFormats(), 3);
    EXPECT_EQ(Read(GetClipboardData(b)), "light 2");
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, BitmapsAreGdiObjectsTheClipboardDeletes)
{
    // The pixels stay undefined because the test looks at handles alone. There is no DeleteObject
    // here: once set, both bitmaps belong to the clipboard.
    HBITMAP first = CreateBitmap(2, 2, 1, 1, nullptr);
    HBITMAP second = CreateBitmap(3, 3, 1, 1, nullptr);
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_BITMAP, first), first);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, second), second);
    // GetObjectType gives 0 for a handle that no longer names a GDI object, which is how the test
    // sees the deletion.
    EXPECT_EQ(GetObjectType(first), 0u) << "replaced: deleted";
    EXPECT_EQ(GetClipboardData(CF_BITMAP), second);
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetObjectType(second), 0u) << "emptied: deleted";
    ASSERT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, OwnersAreToldWhenTheyLoseItAndRenderOnRequest)
{
    UINT late = RegisterClipboardFormatA("Kelbor Late");
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    // A null handle promises the data for later. The format counts as available at once, and the
    // owner is asked for the content when someone reads it.
    SetClipboardData(late, nullptr);
    ASSERT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(late));
    Recorder::Get().Clear(); // emptying told the owner itself first
    // Runs while the other window has the clipboard open, so it sets the data without opening or
    // emptying anything. Emptying here would throw away what is being asked for.
    Recorder::Get().On(WM_RENDERFORMAT, [&](HWND, WPARAM format, LPARAM, bool*) -> LRESULT {
        SetClipboardData((UINT)format, Text("rendered"));
        return 0;
    });

    HWND other = Top("Other", 300, 10, 200, 100);
    ASSERT_TRUE(OpenClipboard(other));
    // This read triggers WM_RENDERFORMAT, and the handler's text must be there when the call
    // returns. One recorded message means that the owner was asked once.
    EXPECT_EQ(Read(GetClipboardData(late)), "rendered");
    EXPECT_EQ(Recorder::Get().Of(WM_RENDERFORMAT).size(), 1u);
    // Emptying tells the previous owner with WM_DESTROYCLIPBOARD and then makes the window that
    // opened the clipboard the new owner.
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    auto lost = Recorder::Get().Of(WM_DESTROYCLIPBOARD);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].hwnd, owner);
    EXPECT_EQ(GetClipboardOwner(), other);
}

// ---------------------------------------------------------------------------------------------
// Caret.

namespace {

const uint32_t kWhite = 0xFFFFFF;

// Draws the caret in a window with a plain white background, where inversion gives pure black. The
// tick count is set by hand, so blinking depends on TestAdvanceClock and not on real time.
class CaretTest : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        WNDCLASSA wc{};
        // The class is registered when the lookup fails; if an earlier test has left it
        // registered, it is used again, since registering the same name twice would fail.
        if (!GetClassInfoA(nullptr, "CaretWhite", &wc)) {
            wc.lpfnWndProc = Recorder::Proc;
            // A system colour used as a class background is passed as its index plus one, so that
            // index 0 differs from a null brush.
            wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
            wc.lpszClassName = "CaretWhite";
            ASSERT_NE(RegisterClassA(&wc), 0);
        }
        TestSetTickCount(1000);
        hwnd = CreateWindowExA(0, "CaretWhite", "Caret", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
            300, 200, nullptr, nullptr, nullptr, nullptr);
        // Lets the new window handle its pending messages, so the white background is in place
        // before pixels are read.
        TestPump(100);
    }
    void TearDown() override
    {
        // The result is not checked, because some tests have already destroyed the caret or its
        // window.
        DestroyCaret();
        UserTest::TearDown();
    }
    // The client pixels of the rectangle, as '#' (black) and '.' (white) rows.
    std::string Pixels(int x, int y, int w, int h)
    {
        TestImage img;
        EXPECT_TRUE(TestCaptureDesktop(&img));
        // The capture covers the whole desktop, so the client origin is turned into screen
        // coordinates first.
        POINT o{0, 0};
        ClientToScreen(hwnd, &o);
        std::string out;
        for (int j = 0; j < h; j++) {
            for (int i = 0; i < w; i++) {
                uint32_t p = img.At(o.x + x + i, o.y + y + j);
                // A colour that is neither black nor white becomes '?', so it can match neither
                // expected picture.
                out += p == 0 ? '#' : p == kWhite ? '.' : '?';
            }
            out += '\n';
        }
        return out;
    }
    HWND hwnd = nullptr;
};

// A 2 x 3 caret at (11, 21) seen through a 4 x 5 view from (10, 20). The one-pixel border makes a
// wrong position or size visible on each side.
const char kShown[] = "....\n.##.\n.##.\n.##.\n....\n";
const char kGone[] = "....\n....\n....\n....\n....\n";

} // namespace

TEST_F(CaretTest, ShowsInvertedAndBlinksOnTheClock)
{
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 2, 3));
    ASSERT_TRUE(SetCaretPos(11, 21));
    EXPECT_EQ(Pixels(10, 20, 4, 5), kGone) << "hidden until shown";
    ASSERT_TRUE(ShowCaret(hwnd));
    EXPECT_EQ(Pixels(10, 20, 4, 5), kShown);
    // One blink time switches the caret off, and a second one switches it on again. The clock step
    // needs the pump after it for the change to be drawn.
    TestAdvanceClock(GetCaretBlinkTime());
    TestPump(20);
    EXPECT_EQ(Pixels(10, 20, 4, 5), kGone);
    TestAdvanceClock(GetCaretBlinkTime());
    TestPump(20);
    EXPECT_EQ(Pixels(10, 20, 4, 5), kShown);
    POINT pt{};
    ASSERT_TRUE(GetCaretPos(&pt));
    EXPECT_EQ(pt.x, 11);
    EXPECT_EQ(pt.y, 21);
}

TEST_F(CaretTest, HidingNestsAndMovingRedrawsAtTheNewPlace)
{
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 2, 3));
    SetCaretPos(11, 21);
    ShowCaret(hwnd);
    // A new caret is hidden once and ShowCaret brings the count to 0. The two hides raise it to 2,
    // so the first ShowCaret leaves 1, still hidden, and the second makes it visible. A null
    // window means the caret of the calling thread.
    ASSERT_TRUE(HideCaret(hwnd));
    ASSERT_TRUE(HideCaret(nullptr));
    EXPECT_EQ(Pixels(10, 20, 4, 5), kGone);
    TestAdvanceClock(GetCaretBlinkTime());
    TestPump(20);
    EXPECT_EQ(Pixels(10, 20, 4, 5), kGone) << "a hidden caret does not blink";
    ShowCaret(hwnd);
    EXPECT_EQ(Pixels(10, 20, 4, 5), kGone) << "still hidden once";
    ShowCaret(hwnd);
    EXPECT_EQ(Pixels(10, 20, 4, 5), kShown);
    // Both places are checked without a pump between: the move itself erases the old image and
    // draws the new one.
    SetCaretPos(31, 21);
    EXPECT_EQ(Pixels(10, 20, 4, 5), kGone);
    EXPECT_EQ(Pixels(30, 20, 4, 5), kShown);
    ASSERT_TRUE(DestroyCaret());
    EXPECT_EQ(Pixels(30, 20, 4, 5), kGone);
    EXPECT_FALSE(ShowCaret(hwnd));
}

TEST_F(CaretTest, RepaintingKeepsTheCaretRightAndLeavesNoTrace)
{
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 2, 3));
    SetCaretPos(11, 21);
    ShowCaret(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    TestPump(20);
    EXPECT_EQ(Pixels(10, 20, 4, 5), kShown) << "shown again after the paint";
    // Moved while its window paints: drawn once, at the new place, when the paint ends.
    Recorder::Get().On(WM_PAINT, [&](HWND h, WPARAM, LPARAM, bool*) -> LRESULT {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        // The fill below covers both places. A caret drawn already here would be painted over, and
        // the next blink, which inverts, would then leave black where it should clear.
        SetCaretPos(31, 21);
        RECT all{0, 0, 300, 200};
        FillRect(ps.hdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        EndPaint(h, &ps);
        return 0;
    });
    InvalidateRect(hwnd, nullptr, TRUE);
    TestPump(20);
    EXPECT_EQ(Pixels(10, 20, 4, 5), kGone);
    EXPECT_EQ(Pixels(30, 20, 4, 5), kShown);
    TestAdvanceClock(GetCaretBlinkTime());
    TestPump(20);
    EXPECT_EQ(Pixels(30, 20, 4, 5), kGone) << "blinks off without leaving a mark";
    TestAdvanceClock(GetCaretBlinkTime());
    TestPump(20);
    EXPECT_EQ(Pixels(30, 20, 4, 5), kShown);
}

TEST_F(CaretTest, OnlyTheOwnerShowsItAndItGoesWithItsWindow)
{
    HWND other = Top("Other", 400, 50, 200, 100);
    // Width 0 asks for the system's border width instead of an invisible caret.
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 0, 4));
    EXPECT_FALSE(ShowCaret(other));
    // The handle names no window, so the call must fail.
    EXPECT_FALSE(CreateCaret((HWND)(uintptr_t)0x1234, nullptr, 1, 1));
    DestroyWindow(hwnd);
    EXPECT_FALSE(SetCaretPos(1, 1));
    // Jumps far ahead after the window and its caret are gone, to show that the pump copes with
    // the time a blink would have been due.
    TestAdvanceClock(2000);
    EXPECT_GE(TestPump(20), 0);
}

// ---------------------------------------------------------------------------------------------
// Icons.

namespace {

const uint32_t kGreen = 0x00FF00;

// The 32 x 32 image of tiny.ico: alternate rows 0x55 and 0xAA (bottom-up), 1 white, 0 black,
// no transparent pixels.
uint32_t TinyIcon(int x, int y)
{
    // Row y = 31 is stored first and uses 0x55, binary 01010101, so x = 0 is black and x = 1
    // white. Row y = 0 is stored last, has the odd index 31 and uses 0xAA, so x = 0 is white.
    int bottomUp = 31 - y;
    int byte = bottomUp % 2 ? 0xAA : 0x55;
    return ((byte >> (7 - x % 8)) & 1) ? 0xFFFFFF : 0;
}

// mask16.ico: colour (x * 16, y * 16, 128), transparent where (x + y) % 5 == 0.
bool Mask16Clear(int x, int y) { return (x + y) % 5 == 0; }
// For x and y from 0 to 15 each product stays at or below 240 and fits its byte: (1, 2) gives
// 0x102080.
uint32_t Mask16(int x, int y) { return (uint32_t)(x * 16) << 16 | (uint32_t)(y * 16) << 8 | 128; }

} // namespace

TEST(Icons, ResourceIconsDrawExactly)
{
    HMODULE self = GetModuleHandleA(nullptr);
    HICON tiny = LoadIconA(self, MAKEINTRESOURCE(150));
    ASSERT_NE(tiny, nullptr);
    Dib dib(40, 40, 32);
    RECT all{0, 0, 40, 40};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    // Deletes the brush also when an ASSERT leaves the test early.
    std::unique_ptr<void, BOOL (*)(HGDIOBJ)> keep(green, DeleteObject);
    FillRect(dib.dc, &all, green);
    SetTextColor(dib.dc, RGB(255, 0, 0)); // must not leak into the masks
    SetBkColor(dib.dc, RGB(0, 0, 255));
    ASSERT_TRUE(DrawIcon(dib.dc, 4, 4, tiny));
    auto px = static_cast<const uint32_t*>(dib.bits);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++) {
            // The icon covers 4 to 35 in both directions; everything around it must keep the green
            // fill. The fourth byte of a pixel carries no colour and is masked off in the
            // comparison.
            bool in = x >= 4 && y >= 4 && x < 36 && y < 36;
            uint32_t want = in ? TinyIcon(x - 4, y - 4) : kGreen;
            ASSERT_EQ(px[y * 40 + x] & 0xFFFFFF, want) << x << "," << y;
        }

    HICON masked = (HICON)LoadImageA(self, MAKEINTRESOURCE(701), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(masked, nullptr);
    FillRect(dib.dc, &all, green);
    // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, here 16 x 16.
    ASSERT_TRUE(DrawIconEx(dib.dc, 2, 3, masked, 0, 0, 0, nullptr, DI_NORMAL));
    // Clear pixels are combined with the background by XOR, not skipped, and this image has colour
    // under its clear bits. At (0, 0) green 0x00FF00 and 0x000080 give 0x00FF80, while the covered
    // pixel (1, 0) is simply 0x100080.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(px[(y + 3) * 40 + x + 2] & 0xFFFFFF,
                Mask16Clear(x, y) ? kGreen ^ Mask16(x, y) : Mask16(x, y))
                << x << "," << y;
    // Twice the size: every pixel doubled.
    FillRect(dib.dc, &all, green);
    ASSERT_TRUE(DrawIconEx(dib.dc, 0, 0, masked, 32, 32, 0, nullptr, DI_NORMAL));
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(px[y * 40 + x] & 0xFFFFFF,
                Mask16(x / 2, y / 2) ^ (Mask16Clear(x / 2, y / 2) ? kGreen : 0))
                << x << "," << y;
    // The mask alone: black where the icon covers, white where it is clear.
    ASSERT_TRUE(DrawIconEx(dib.dc, 0, 0, masked, 0, 0, 0, nullptr, DI_MASK));
    // (0, 0) is clear because 0 % 5 is 0, and (1, 0) is covered.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[1] & 0xFFFFFF, 0u);
    EXPECT_TRUE(DestroyIcon(tiny));
    EXPECT_TRUE(DestroyIcon(masked));
    EXPECT_FALSE(DrawIcon(dib.dc, 0, 0, masked));
    EXPECT_EQ(LoadIconA(self, MAKEINTRESOURCE(4711)), nullptr);
}

TEST(Icons, StandardIconsAreSharedAndDrawnWithTheirShapes)
{
    HICON hand = LoadIconA(nullptr, IDI_HAND);
    ASSERT_NE(hand, nullptr);
    // IDI_ERROR is another name for IDI_HAND, so the very same shared handle must come back.
    EXPECT_EQ(LoadIconA(nullptr, IDI_ERROR), hand);
    EXPECT_TRUE(DestroyIcon(hand)); // shared: stays usable
    Dib dib(32, 32, 32);
    RECT all{0, 0, 32, 32};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    auto px = static_cast<const uint32_t*>(dib.bits);
    // Each case probes one pixel of a standard icon. The green ones lie outside the shape and show
    // that the background comes through.
    struct Case {
        LPCSTR id;
        int x, y;
        uint32_t color;
    } cases[] = {
        {IDI_HAND, 0, 0, kGreen}, // outside the disk
        {IDI_HAND, 16, 5, 0xFF0000}, // red disk
        {IDI_HAND, 16, 16, 0xFFFFFF}, // the cross
        {IDI_HAND, 16, 1, 0x000000}, // the outline
        {IDI_QUESTION, 16, 28, 0xFFFFFF}, // disk below the glyph
        {IDI_QUESTION, 16, 25, 0x0000FF}, // the dot
        {IDI_QUESTION, 12, 7, 0x0000FF}, // the glyph's top bar
        {IDI_EXCLAMATION, 12, 20, 0xFFFF00}, // triangle body
        {IDI_EXCLAMATION, 16, 9, 0x000000}, // the bar of "!"
        {IDI_EXCLAMATION, 0, 10, kGreen},
        {IDI_ASTERISK, 15, 7, 0x0000FF}, // the dot of "i"
        {IDI_APPLICATION, 10, 6, 0x000080}, // title bar
        {IDI_APPLICATION, 10, 20, 0xFFFFFF},
        {IDI_APPLICATION, 10, 2, kGreen},
    };
    for (const Case& c : cases) {
        // Filled again for each case, so the icon drawn before cannot show through the transparent
        // parts.
        FillRect(dib.dc, &all, green);
        HICON icon = LoadIconA(nullptr, c.id);
        ASSERT_NE(icon, nullptr);
        ASSERT_TRUE(DrawIcon(dib.dc, 0, 0, icon));
        // The id is printed as a number, because streaming it as an LPCSTR would follow it as a
        // pointer to text.
        EXPECT_EQ(px[c.y * 32 + c.x] & 0xFFFFFF, c.color)
            << (uintptr_t)c.id << " at " << c.x << "," << c.y;
    }
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(99)), nullptr);
    DeleteObject(green);
}

TEST(Icons, BuiltFromBitmapsAndTakenApartAgain)
{
    // 2 x 2: colour red, green / blue, white; the mask clears the top-right pixel.
    Dib color(2, 2, 32);
    auto c = static_cast<uint32_t*>(color.bits);
    c[0] = 0xFF0000;
    // Black under the clear mask bit: XOR with 0 leaves the destination as it was.
    c[1] = 0;
    c[2] = 0x0000FF;
    c[3] = 0xFFFFFF;
    // The leftmost pixel is the highest bit of the first byte, so 0x40 marks x = 1. Each row of a
    // one-bit bitmap takes a whole WORD.
    const WORD maskRows[2] = {0x40, 0x00}; // bit 1 of row 0
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
    SelectObject(color.dc, color.old); // a bitmap is read while not selected
    ICONINFO info{TRUE, 0, 0, mask, color.bmp};
    HICON icon = CreateIconIndirect(&info);
    // Selects the bitmap again and refreshes color.old, so color is back in the state it had
    // before the icon was made.
    color.old = SelectObject(color.dc, color.bmp);
    ASSERT_NE(icon, nullptr);
    Dib dst(2, 2, 32);
    auto d = static_cast<uint32_t*>(dst.bits);
    // A colour that occurs nowhere in the icon, so an untouched pixel can be recognised.
    for (int i = 0; i < 4; i++)
        d[i] = 0x123456;
    ASSERT_TRUE(DrawIconEx(dst.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(d[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(d[1] & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(d[2] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(d[3] & 0xFFFFFF, 0xFFFFFFu);

    ICONINFO back{};
    // GetIconInfo hands out new bitmaps that the caller must delete, apart from the icon itself.
    ASSERT_TRUE(GetIconInfo(icon, &back));
    EXPECT_TRUE(back.fIcon);
    BITMAP bm{};
    ASSERT_TRUE(GetObject(back.hbmMask, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Building a second icon from the returned bitmaps proves that mask and colours survived the
    // round trip.
    HICON again = CreateIconIndirect(&back);
    for (int i = 0; i < 4; i++)
        d[i] = 0x654321;
    ASSERT_TRUE(DrawIcon(dst.dc, 0, 0, again));
    EXPECT_EQ(d[1] & 0xFFFFFF, 0x654321u);
    EXPECT_EQ(d[2] & 0xFFFFFF, 0x0000FFu);
    DeleteObject(back.hbmMask);
    DeleteObject(back.hbmColor);
    // CreateIconIndirect works on copies, so the original mask remains the test's to delete.
    DeleteObject(mask);
    DestroyIcon(icon);
    DestroyIcon(again);
    ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
    EXPECT_EQ(CreateIconIndirect(&none), nullptr);
}

TEST(Icons, BitmapsLoadFromResources)
{
    HBITMAP bm = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(300));
    ASSERT_NE(bm, nullptr);
    BITMAP info{};
    ASSERT_TRUE(GetObject(bm, sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    // tiny.bmp, bottom-up: blue, green, then red, white
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    // A bitmap cannot be deleted properly while it is selected, so the old one goes back in first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
    EXPECT_EQ(LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(4711)), nullptr);
}

namespace {

// An .ico file of square 24-bit images, each one colour, with the top-left pixel clear.
std::string IcoFile(const std::vector<std::pair<int, uint32_t>>& images)
{
    // Both helpers write the lowest byte first, the order that .ico files use.
    auto put16 = [](std::string& s, int v) {
        s += (char)v;
        s += (char)(v >> 8);
    };
    auto put32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; i++)
            s += (char)(v >> (8 * i));
    };
    std::string head, blobs;
    put16(head, 0);
    put16(head, 1);
    put16(head, (int)images.size());
    // The images begin after the 6-byte header and one 16-byte entry per image: at 38 for two
    // images.
    size_t offset = 6 + 16 * images.size();
    for (auto [size, color] : images) {
        std::string dib;
        put32(dib, 40);
        put32(dib, (uint32_t)size);
        // The height is given twice over because the image holds the colour rows and then the mask
        // rows.
        put32(dib, (uint32_t)size * 2);
        put16(dib, 1);
        put16(dib, 24);
        dib += std::string(24, '\0');
        // Rows are padded to 4 bytes. With size 4 a colour row takes 12 bytes and a mask row 4;
        // with size 5 the 15 colour bytes grow to 16.
        int xorStride = (size * 3 + 3) / 4 * 4, andStride = (size + 31) / 32 * 4;
        for (int y = 0; y < size; y++) {
            std::string row;
            for (int x = 0; x < size; x++) {
                uint32_t c = (y == size - 1 && x == 0) ? 0 : color; // black under the clear bit
                // Pixels are stored blue, green, red.
                row += (char)(c & 0xFF);
                row += (char)((c >> 8) & 0xFF);
                row += (char)((c >> 16) & 0xFF);
            }
            row.resize((size_t)xorStride, '\0');
            dib += row;
        }
        for (int y = 0; y < size; y++) {
            std::string row((size_t)andStride, '\0');
            if (y == size - 1) // bottom-up: the last row is the top one
                row[0] = (char)0x80;
            dib += row;
        }
        head += (char)size;
        head += (char)size;
        // The explicit length keeps the two zero bytes, which would otherwise end the literal.
        head += std::string("\0\0", 2);
        put16(head, 1);
        put16(head, 24);
        put32(head, (uint32_t)dib.size());
        // Taken before this image is appended. A 4 x 4 image is 40 + 48 + 16 = 104 bytes, so in a
        // file of two the second starts at 38 + 104 = 142.
        put32(head, (uint32_t)(offset + blobs.size()));
        blobs += dib;
    }
    return head + blobs;
}

class IconFileTest : public KernelFolder {};

} // namespace

TEST_F(IconFileTest, IconFilesLoadTheNearestImageAndRefuseBrokenOnes)
{
    WriteBytes("two.ico", IcoFile({{4, 0xFF0000}, {8, 0x00FF00}}));
    std::string bytes = IcoFile({{4, 0x0000FF}});
    // The directory still announces 104 bytes, but 10 of them are missing.
    WriteBytes("cut.ico", bytes.substr(0, bytes.size() - 10));
    std::string badOffset = bytes;
    // Byte 18 is the lowest byte of the offset in the first entry: 6 for the header plus 12. The
    // offset grows from 22 to 240 in a file of 126 bytes.
    badOffset[18] = (char)0xF0; // the image offset points past the end
    WriteBytes("offset.ico", badOffset);
    // A wantSize of 0 means that loading must fail. The upper-case name also checks that files are
    // found without regard to case.
    struct Case {
        std::string file;
        int cx;
        int wantSize;
        uint32_t color;
    } cases[] = {
        {"two.ico", 8, 8, 0x00FF00},
        {"TWO.ICO", 3, 3, 0xFF0000}, // nearest is the 4 x 4, drawn at 3 x 3
        {"two.ico", 0, 4, 0xFF0000}, // no size: the first
        {"cut.ico", 0, 0, 0},
        {"offset.ico", 0, 0, 0},
        {"none.ico", 0, 0, 0},
    };
    for (const Case& c : cases) {
        HICON icon = (HICON)LoadImageA(
            nullptr, Path(c.file).c_str(), IMAGE_ICON, c.cx, c.cx, LR_LOADFROMFILE);
        if (!c.wantSize) {
            EXPECT_EQ(icon, nullptr) << c.file;
            continue;
        }
        ASSERT_NE(icon, nullptr) << c.file;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        GetObject(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, c.wantSize) << c.file;
        Dib dib(8, 8, 32);
        auto px = static_cast<uint32_t*>(dib.bits);
        // Again a colour that is in none of the images, to tell the clear corner from a drawn
        // pixel.
        for (int i = 0; i < 64; i++)
            px[i] = 0x123456;
        DrawIcon(dib.dc, 0, 0, icon);
        EXPECT_EQ(px[0] & 0xFFFFFF, 0x123456u) << c.file << ": the clear corner";
        // Pixel (1, 1) lies inside even the 3 x 3 icon and away from the clear corner, so it shows
        // which image was chosen.
        EXPECT_EQ(px[1 * 8 + 1] & 0xFFFFFF, c.color) << c.file;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}
