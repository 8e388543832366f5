// The toolbar, the status bar and tool tips: buttons and their states, clicks reaching the
// owner, check groups, embossed disabled images against a simple oracle, status parts and their
// texts, placement at the parent's bottom, and the tip that shows after the initial delay on the
// test clock and goes on leave and click.
#include "ui_helpers.h"

#include <algorithm>

namespace {

// Command ids, used both to address buttons and to recognise their clicks. They are not button
// indexes: MakeToolbar puts a separator at index 1, so kCut sits at 2, kBold at 3, kLeft at 4 and
// kRight at 5. The tool tip test also expects the numbers in its texts, as in "Tip 101" for kCut.
enum {
    kOpen = 100,
    kCut = 101,
    kBold = 102,
    kLeft = 103,
    kRight = 104,
};

// A COLORREF keeps red in its low byte, while the 32-bit pixels of Strip keep blue there. This
// navy is therefore 0x800000 as a COLORREF and 0x000080 as a pixel, and the two need converting
// before they are compared.
const COLORREF kInk = RGB(0, 0, 128);

// A strip of three 16x15 images on the toolbar face colour: image k has an ink square whose
// left edge is at 2 + 3k.
HBITMAP Strip()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 48;
    // A negative height makes the bitmap top-down, so row y starts at px[y * 48].
    info.bmiHeader.biHeight = -15;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    uint32_t* px = (uint32_t*)bits;
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 48; x++) {
            int k = x / 16, lx = x % 16;
            // Image 1, for example, has ink at lx 5 to 10 and y 4 to 9. The shift of three pixels
            // per image lets a pixel check notice when the wrong image was drawn.
            bool ink = lx >= 2 + 3 * k && lx < 8 + 3 * k && y >= 4 && y < 10;
            px[y * 48 + x] = ink ? 0x000080 : 0xC0C0C0;
        }
    // The caller owns the bitmap; its pixel memory goes with it on DeleteObject.
    return bm;
}

// Repeats the ink condition of Strip in coordinates of a single image, so the two must change
// together. Coordinates outside the image answer false.
bool InkAt(int image, int x, int y)
{
    return x >= 2 + 3 * image && x < 8 + 3 * image && y >= 4 && y < 10;
}

// Gives each test a parent window to own the bars, and keeps the toolbar's bitmap so that it can
// be deleted at the end. What the bars report is read back from the notes recorded for that
// parent.
class Bars : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        // Registers the window classes of the bars, so it has to run before any of them is
        // created.
        InitCommonControls();
        parent = Top("Bars", 0, 0, 400, 300);
        Pump();
    }
    // Builds the six-button toolbar the tests share and pumps messages so that it is laid out and
    // painted. Call it at most once per test, as `bitmap` holds a single strip.
    HWND MakeToolbar(DWORD style = 0)
    {
        HWND tb = CreateWindowExA(0, TOOLBARCLASSNAME, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
            0, parent, (HMENU)(uintptr_t)59392, nullptr, nullptr);
        // The toolbar must know the size of TBBUTTON before it is given any buttons.
        SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        bitmap = Strip();
        // With a null instance the second field is a bitmap handle, not a resource id. The strip
        // is the first one added, so its images get indexes 0 to 2, which the button table below
        // uses.
        TBADDBITMAP add{nullptr, (UINT_PTR)bitmap};
        EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 3, (LPARAM)&add), 0);
        // kLeft and kRight are neighbours and so form one check group, with kLeft checked at the
        // start. For the separator the first field is a width, and 0 asks for the default.
        TBBUTTON buttons[] = {
            {0, kOpen, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
            {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
            {1, kCut, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
            {2, kBold, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0},
            {0, kLeft, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECKGROUP, {}, 0, 0},
            {1, kRight, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
        };
        EXPECT_TRUE(SendMessageA(tb, TB_ADDBUTTONS, 6, (LPARAM)buttons));
        // The window was created with no size; this gives it one now that its buttons are known.
        SendMessageA(tb, TB_AUTOSIZE, 0, 0);
        Pump();
        return tb;
    }
    RECT Item(HWND tb, int index)
    {
        RECT r{};
        SendMessageA(tb, TB_GETITEMRECT, index, (LPARAM)&r);
        return r;
    }
    // Lists the command ids of the clicks the parent got from one control, in order. BN_CLICKED is
    // 0, which is also the code in a toolbar's WM_COMMAND.
    std::vector<int> Commands(HWND from)
    {
        std::vector<int> out;
        for (auto& n : Notes(parent))
            if (n.from == from && n.code == BN_CLICKED)
                out.push_back(n.id);
        return out;
    }
    void TearDown() override
    {
        // The bitmap goes last: a toolbar given a bitmap handle does not take ownership, and the
        // bitmap has to outlive its use there.
        UserTest::TearDown();
        if (bitmap)
            DeleteObject(bitmap);
    }
    HWND parent = nullptr;
    HBITMAP bitmap = nullptr;
};

TEST_F(Bars, ToolbarLaysOutButtonsAndAnswersForThem)
{
    HWND tb = MakeToolbar();
    EXPECT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 6);
    EXPECT_EQ(SendMessageA(tb, TB_COMMANDTOINDEX, kCut, 0), 2);
    EXPECT_EQ(SendMessageA(tb, TB_COMMANDTOINDEX, 999, 0), -1);
    // Buttons of the default size side by side, a separator 8 wide between them.
    struct Case {
        // Each left edge is the previous one plus its width: 4 + 24 = 28, 28 + 8 = 36, 36 + 24 =
        // 60. Index 4 would start at 84, which puts index 5 at 108.
        int index, left, width;
    } cases[] = {{0, 4, 24}, {1, 28, 8}, {2, 36, 24}, {3, 60, 24}, {5, 108, 24}};
    for (auto& c : cases) {
        RECT r = Item(tb, c.index);
        EXPECT_EQ(r.left, c.left) << c.index;
        EXPECT_EQ(r.right - r.left, c.width) << c.index;
        EXPECT_EQ(r.bottom - r.top, 22);
    }
    RECT bad{};
    EXPECT_FALSE(SendMessageA(tb, TB_GETITEMRECT, 6, (LPARAM)&bad));
    EXPECT_FALSE(SendMessageA(tb, TB_GETITEMRECT, (WPARAM)-1, (LPARAM)&bad));
    // Sized to the parent's width at its top.
    RECT wr, pc;
    GetWindowRect(tb, &wr);
    GetClientRect(parent, &pc);
    // Mapping two points converts the whole rectangle from screen to parent coordinates.
    MapWindowPoints(nullptr, parent, (LPPOINT)&wr, 2);
    EXPECT_EQ(wr.left, 0);
    EXPECT_EQ(wr.top, 0);
    EXPECT_EQ(wr.right, pc.right);
    EXPECT_EQ(wr.bottom - wr.top, 28);

    // States by command.
    EXPECT_TRUE(SendMessageA(tb, TB_ENABLEBUTTON, kCut, FALSE));
    EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONENABLED, kCut, 0));
    EXPECT_TRUE(SendMessageA(tb, TB_CHECKBUTTON, kBold, TRUE));
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, kBold, 0));
    EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, kBold, 0), TBSTATE_ENABLED | TBSTATE_CHECKED);
    EXPECT_TRUE(SendMessageA(tb, TB_PRESSBUTTON, kOpen, TRUE));
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONPRESSED, kOpen, 0));
    // TB_SETSTATE replaces all the state bits, so the pressed bit set just before is dropped.
    EXPECT_TRUE(SendMessageA(tb, TB_SETSTATE, kOpen, TBSTATE_ENABLED));
    EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, kOpen, 0), TBSTATE_ENABLED);
    // An unknown command answers -1, as 0 is a valid state with no bits set.
    EXPECT_EQ(SendMessageA(tb, TB_GETSTATE, 999, 0), -1);
    EXPECT_FALSE(SendMessageA(tb, TB_ENABLEBUTTON, 999, TRUE));
    // Hiding a button closes the gap.
    SendMessageA(tb, TB_HIDEBUTTON, kOpen, TRUE);
    // The separator moves to 4, and kCut follows at 4 + 8 = 12.
    EXPECT_EQ(Item(tb, 2).left, 12);
    TBBUTTON got{};
    // Hidden buttons still count in the indexes, so kBold is still at 3. Deleting one does shift
    // them, which moves kCut from 2 to 1.
    EXPECT_TRUE(SendMessageA(tb, TB_GETBUTTON, 3, (LPARAM)&got));
    EXPECT_EQ(got.idCommand, kBold);
    EXPECT_EQ(got.fsStyle, TBSTYLE_CHECK);
    EXPECT_TRUE(SendMessageA(tb, TB_DELETEBUTTON, 0, 0));
    EXPECT_EQ(SendMessageA(tb, TB_COMMANDTOINDEX, kCut, 0), 1);
    EXPECT_FALSE(SendMessageA(tb, TB_DELETEBUTTON, 40, 0));
}

TEST_F(Bars, ToolbarClicksReachTheOwnerAndCheckButtonsToggle)
{
    HWND tb = MakeToolbar();
    auto click = [&](int index) {
        RECT r = Item(tb, index);
        ClickAt(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    click(0);
    click(1); // the separator: nothing
    SendMessageA(tb, TB_ENABLEBUTTON, kCut, FALSE);
    click(2); // disabled: nothing
    click(3);
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, kBold, 0));
    click(3);
    EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONCHECKED, kBold, 0));
    click(5); // the group's other button takes the check
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, kRight, 0));
    EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONCHECKED, kLeft, 0));
    click(5); // a checked group button stays in
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, kRight, 0));
    // The separator and the disabled button add nothing, while the second click on kRight is
    // reported although its state did not change.
    EXPECT_EQ(Commands(tb), (std::vector<int>{kOpen, kBold, kBold, kRight, kRight}));

    // Pressed and dragged off: no command, and the button comes back out.
    Recorder::Get().Clear();
    RECT r = Item(tb, 0);
    // The release point is 40 pixels below the button and outside the toolbar, so the toolbar
    // hears of it only by holding the mouse capture.
    POINT in = At(tb, r.left + 5, r.top + 5), out = At(tb, r.left + 5, r.bottom + 40);
    TestMouseDown(in.x, in.y);
    Pump();
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONPRESSED, kOpen, 0));
    TestMouseMove(out.x, out.y);
    Pump();
    EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONPRESSED, kOpen, 0));
    TestMouseUp(out.x, out.y);
    Pump();
    EXPECT_TRUE(Commands(tb).empty());
}

TEST_F(Bars, ToolbarDrawsImagesAndEmbossesDisabledOnes)
{
    HWND tb = MakeToolbar(CCS_NODIVIDER);
    SendMessageA(tb, TB_ENABLEBUTTON, kCut, FALSE);
    InvalidateRect(tb, nullptr, TRUE);
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(tb, &shot));
    COLORREF face = GetSysColor(COLOR_3DFACE), light = GetSysColor(COLOR_3DHILIGHT),
             shadow = GetSysColor(COLOR_3DSHADOW);
    // Turns a COLORREF into the 0xRRGGBB form of the captured pixels.
    auto rgb = [](COLORREF c) {
        return (uint32_t)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    // The image sits centred: (24 - 16) / 2 and (22 - 15) / 2 inside the button.
    auto check = [&](int index, int image, bool enabled) {
        RECT r = Item(tb, index);
        int x0 = r.left + 4, y0 = r.top + 3;
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 16; x++) {
                // A disabled image is its ink in the shadow colour over a highlight copy one pixel
                // right and down. For image 1, (5,4) is shadow, (11,10) is highlight because
                // (10,9) is ink, and (11,4) is face. Where both cover a pixel, as at (6,5), shadow
                // wins, so the order of the branches matters.
                uint32_t want;
                if (enabled)
                    want = rgb(InkAt(image, x, y) ? kInk : face);
                else if (InkAt(image, x, y))
                    want = rgb(shadow);
                else if (x > 0 && y > 0 && InkAt(image, x - 1, y - 1))
                    want = rgb(light);
                else
                    want = rgb(face);
                // ASSERT leaves the lambda at the first wrong pixel, which keeps one misplaced
                // image from reporting hundreds of failures.
                ASSERT_EQ(shot.At(x0 + x, y0 + y), want) << index << " at " << x << "," << y;
            }
    };
    check(0, 0, true);
    check(2, 1, false);
}

TEST_F(Bars, StatusBarKeepsPartsTextsAndItsPlaceAtTheBottom)
{
    HWND sb = CreateWindowExA(0, STATUSCLASSNAME, "Ready", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP,
        0, 0, 0, 0, parent, (HMENU)(uintptr_t)59393, nullptr, nullptr);
    ASSERT_NE(sb, nullptr);
    auto placed = [&] {
        RECT wr, pc;
        GetWindowRect(sb, &wr);
        MapWindowPoints(nullptr, parent, (LPPOINT)&wr, 2);
        GetClientRect(parent, &pc);
        EXPECT_EQ(wr.left, 0);
        EXPECT_EQ(wr.right, pc.right);
        EXPECT_EQ(wr.bottom, pc.bottom);
        EXPECT_GT(wr.bottom - wr.top, 15);
    };
    placed();
    // The parent grows and passes WM_SIZE on: the bar follows.
    SetWindowPos(parent, nullptr, 0, 0, 500, 360, SWP_NOMOVE | SWP_NOZORDER);
    // The sizes in the message are zero: the bar must measure its parent's client area itself.
    SendMessageA(sb, WM_SIZE, 0, 0);
    placed();

    // A right edge of -1 stretches the last part to the end of the bar.
    int rights[] = {100, 200, -1};
    EXPECT_TRUE(SendMessageA(sb, SB_SETPARTS, 3, (LPARAM)rights));
    EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 0, (LPARAM)rights));
    EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 300, (LPARAM)rights));
    int back[4] = {};
    EXPECT_EQ(SendMessageA(sb, SB_GETPARTS, 4, (LPARAM)back), 3);
    EXPECT_EQ(back[1], 200);
    // The low byte is the part and the bits above it the drawing style. The length query returns
    // them as length 3 in the low word and the style in the high word.
    EXPECT_TRUE(SendMessageA(sb, SB_SETTEXT, 1 | SBT_POPOUT, (LPARAM) "CAP"));
    EXPECT_FALSE(SendMessageA(sb, SB_SETTEXT, 7, (LPARAM) "none"));
    EXPECT_EQ(SendMessageA(sb, SB_GETTEXTLENGTH, 1, 0), MAKELONG(3, SBT_POPOUT));
    char text[16] = {};
    // The window text given at creation belongs to part 0 and survives the division into parts.
    EXPECT_EQ(SendMessageA(sb, SB_GETTEXT, 0, (LPARAM)text), MAKELONG(5, 0));
    EXPECT_STREQ(text, "Ready");
    EXPECT_EQ(SendMessageA(sb, SB_GETTEXT, 9, (LPARAM)text), 0);
    RECT r{};
    EXPECT_TRUE(SendMessageA(sb, SB_GETRECT, 1, (LPARAM)&r));
    // Part 0 ends at 100 and a gap of 2 pixels follows.
    EXPECT_EQ(r.left, 102);
    EXPECT_EQ(r.right, 200);
    EXPECT_FALSE(SendMessageA(sb, SB_GETRECT, 3, (LPARAM)&r));
    // The last part stops before the size grip.
    RECT client;
    GetClientRect(sb, &client);
    EXPECT_TRUE(SendMessageA(sb, SB_GETRECT, 2, (LPARAM)&r));
    EXPECT_EQ(r.right, client.right - 14);
    // Simple mode shows its own text over the whole bar and keeps the parts' texts.
    SendMessageA(sb, SB_SIMPLE, TRUE, 0);
    SendMessageA(sb, SB_SETTEXT, SB_SIMPLEID, (LPARAM) "Open a file");
    EXPECT_TRUE(SendMessageA(sb, SB_ISSIMPLE, 0, 0));
    EXPECT_TRUE(SendMessageA(sb, SB_GETRECT, 0, (LPARAM)&r));
    EXPECT_EQ(r.right, client.right);
    SendMessageA(sb, SB_SIMPLE, FALSE, 0);
    EXPECT_EQ(SendMessageA(sb, SB_GETTEXTLENGTH, 1, 0), MAKELONG(3, SBT_POPOUT));
    // Its pixels: the sunken ring of part 1 (shadow at its top-left corner).
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(sb, &shot));
    COLORREF sh = GetSysColor(COLOR_3DSHADOW);
    uint32_t want = (GetRValue(sh) << 16) | (GetGValue(sh) << 8) | GetBValue(sh);
    RECT p0{};
    SendMessageA(sb, SB_GETRECT, 0, (LPARAM)&p0);
    EXPECT_EQ(shot.At(p0.left, p0.top), want);
    // The right edge is exclusive and the last column belongs to the ring's light right side, so
    // the top shadow ends at right - 2.
    EXPECT_EQ(shot.At(p0.right - 2, p0.top), want);
}

TEST_F(Bars, ToolTipShowsAfterTheInitialDelayAndHidesOnLeaveAndClick)
{
    // Time in this test moves only by the clock calls, so the delays below are exact.
    TestSetTickCount(10000);
    std::vector<int> asked;
    Recorder::Get().On(WM_NOTIFY, [&](HWND, WPARAM, LPARAM lParam, bool* handled) -> LRESULT {
        NMHDR* hdr = (NMHDR*)lParam;
        if (hdr->code == TTN_NEEDTEXT) {
            auto* info = (NMTTDISPINFOA*)hdr;
            asked.push_back((int)hdr->idFrom);
            snprintf(info->szText, sizeof info->szText, "Tip %d", (int)hdr->idFrom);
            return 0;
        }
        *handled = false;
        return 0;
    });
    HWND tb = MakeToolbar(TBSTYLE_TOOLTIPS);
    HWND tip = (HWND)SendMessageA(tb, TB_GETTOOLTIPS, 0, 0);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 5); // every button but the separator
    int delay = (int)SendMessageA(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0);
    EXPECT_GT(delay, 0);
    RECT r = Item(tb, 2);
    POINT p = At(tb, r.left + 6, r.top + 6);
    TestMouseMove(p.x, p.y);
    Pump();
    // Stops 10 ms short of the delay; the next 20 ms carry it 10 ms past.
    TestAdvanceClock((DWORD)delay - 10);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_TRUE(asked.empty());
    TestAdvanceClock(20);
    Pump();
    ASSERT_TRUE(IsWindowVisible(tip));
    // The text is asked for once, and only when the tip is about to show.
    EXPECT_EQ(asked, std::vector<int>{kCut});
    EXPECT_EQ(Text(tip), "Tip 101");
    // Below the pointer, not taking the activation.
    RECT tr;
    GetWindowRect(tip, &tr);
    EXPECT_GT(tr.top, p.y);
    EXPECT_NE(GetActiveWindow(), tip);
    // Leaving the toolbar: the watch notices and hides it.
    TestMouseMove(p.x, p.y + 150);
    Pump();
    TestAdvanceClock(200);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip));
    // Back on a button, then a click: it hides and stays hidden while the pointer rests there.
    RECT r0 = Item(tb, 0);
    POINT q = At(tb, r0.left + 6, r0.top + 6);
    TestMouseMove(q.x, q.y);
    Pump();
    TestAdvanceClock((DWORD)delay + 10);
    Pump();
    ASSERT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(Text(tip), "Tip 100");
    TestMouseDown(q.x, q.y);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip));
    TestMouseUp(q.x, q.y);
    Pump();
    // Two full delays show that the click suppresses the tip rather than just restarting its
    // delay.
    TestAdvanceClock((DWORD)delay * 2);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip));
    // A deactivated tip never shows.
    SendMessageA(tip, TTM_ACTIVATE, FALSE, 0);
    TestMouseMove(p.x, p.y);
    Pump();
    TestAdvanceClock((DWORD)delay * 2);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip));
    // The toolbar takes its tip with it.
    DestroyWindow(tb);
    EXPECT_FALSE(IsWindow(tip));
}

TEST_F(Bars, ToolTipToolsOfTheirOwnWithFixedTexts)
{
    TestSetTickCount(5000);
    HWND area = Child(parent, 5, 10, 40, 100, 50);
    HWND tip = CreateWindowExA(
        0, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    // The window and the id together identify a tool, so adding the same pair again is refused,
    // and the later messages find the tool by them.
    ti.hwnd = area;
    ti.uId = 1;
    // Covers only the left half of the 100 pixel wide area, in its client coordinates.
    ti.rect = RECT{0, 0, 50, 50};
    char first[] = "Left half";
    ti.lpszText = first;
    EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, (LPARAM)&ti));
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOL, 0, (LPARAM)&ti)); // the same tool twice
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 300);
    // The tool does not ask the tip to subclass its window, so mouse messages must be relayed by
    // hand. The pointer is moved to the same spot first, so that message and pointer agree.
    auto relay = [&](UINT msg, int x, int y) {
        MSG m{};
        m.hwnd = area;
        m.message = msg;
        m.lParam = MAKELPARAM(x, y);
        POINT s = At(area, x, y);
        TestMouseMove(s.x, s.y);
        SendMessageA(tip, TTM_RELAYEVENT, 0, (LPARAM)&m);
    };
    relay(WM_MOUSEMOVE, 10, 10);
    TestAdvanceClock(310);
    Pump();
    ASSERT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(Text(tip), "Left half");
    char second[] = "Changed";
    ti.lpszText = second;
    SendMessageA(tip, TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
    EXPECT_EQ(Text(tip), "Changed");
    char buffer[80] = {};
    // TTM_GETTEXT writes through this pointer, so it must point at a buffer with room for the
    // text.
    ti.lpszText = buffer;
    SendMessageA(tip, TTM_GETTEXT, 0, (LPARAM)&ti);
    EXPECT_STREQ(buffer, "Changed");
    // Outside every tool's rectangle: hidden at once.
    relay(WM_MOUSEMOVE, 80, 10);
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessageA(tip, TTM_DELTOOL, 0, (LPARAM)&ti);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    relay(WM_MOUSEMOVE, 10, 10);
    // Longer than the 300 ms delay, so a tool that was still registered would have shown its tip.
    TestAdvanceClock(400);
    Pump();
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

} // namespace
