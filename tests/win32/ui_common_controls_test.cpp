// The progress bar, track bar and up-down control: their ranges and positions, what they tell
// the parent, input, bad values, and the progress bar's pixels against a simple oracle.
#include "ui_helpers.h"

#include <algorithm>

namespace {

class CommonControls : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        InitCommonControls();
        parent = Top("Parent", 0, 0, 500, 300);
        Pump();
    }
    HWND Make(const char* cls, DWORD style, int x, int y, int w, int h, int id = 1)
    {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
            (HMENU)(uintptr_t)id, nullptr, nullptr);
    }
    // (code, position) of each scroll message the parent got from `from`.
    std::vector<std::pair<int, int>> Scrolls(UINT msg, HWND from)
    {
        std::vector<std::pair<int, int>> out;
        for (auto& r : Recorder::Get().Of(msg))
            if ((HWND)r.lParam == from)
                out.emplace_back(LOWORD(r.wParam), (short)HIWORD(r.wParam));
        return out;
    }
    HWND parent = nullptr;
};

TEST_F(CommonControls, ProgressPositionsStayInTheRangeAndStepsWrap)
{
    HWND p = Make(PROGRESS_CLASS, 0, 10, 10, 200, 20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SendMessageA(p, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELONG(0, 100));
    struct Case {
        UINT msg;
        WPARAM w;
        int answer, after;
    } cases[] = {
        {PBM_SETPOS, 20, 0, 20},
        {PBM_SETPOS, 80, 20, 50}, // past the end: the end
        {PBM_SETPOS, (WPARAM)-5, 50, 0},
        {PBM_DELTAPOS, 15, 0, 15},
        {PBM_SETSTEP, 20, 10, 15},
        {PBM_STEPIT, 0, 15, 35},
        {PBM_STEPIT, 0, 35, 5}, // 55 starts over from the beginning
        {PBM_DELTAPOS, (WPARAM)INT32_MAX, 5, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        EXPECT_EQ(SendMessageA(p, c.msg, c.w, 0), c.answer);
        EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), c.after);
    }
    PBRANGE r{};
    EXPECT_EQ(SendMessageA(p, PBM_GETRANGE, TRUE, (LPARAM)&r), 0);
    EXPECT_EQ(r.iHigh, 50);
    // An empty or reversed range holds the position at its low end and draws nothing.
    SendMessageA(p, PBM_SETRANGE32, 10, 10);
    EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), 10);
    SendMessageA(p, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), 10);
    UpdateWindow(p);
}

TEST_F(CommonControls, SmoothProgressFillsItsShareOfTheField)
{
    HWND p = Make(PROGRESS_CLASS, PBS_SMOOTH, 10, 10, 104, 20);
    SendMessageA(p, PBM_SETPOS, 25, 0);
    UpdateWindow(p);
    TestImage img;
    ASSERT_TRUE(TestCaptureWindow(p, &img));
    // Inside the edge and a one-pixel margin: 100 pixels, a quarter of them highlighted.
    uint32_t hi = GetSysColor(COLOR_HIGHLIGHT), face = GetSysColor(COLOR_3DFACE);
    auto rgb = [](COLORREF c) {
        return (uint32_t)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    for (int x = 2; x < 102; x++)
        EXPECT_EQ(img.At(x, 10), x < 27 ? rgb(hi) : rgb(face)) << x;
}

TEST_F(CommonControls, TrackBarKeysAndClicksMoveTheThumbAndTellTheParent)
{
    HWND t = Make(TRACKBAR_CLASS, TBS_AUTOTICKS, 10, 10, 220, 40);
    ASSERT_NE(t, nullptr);
    SendMessageA(t, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageA(t, TBM_SETPAGESIZE, 0, 4);
    SendMessageA(t, TBM_SETPOS, TRUE, 99);
    EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 10);
    SendMessageA(t, TBM_SETPOS, TRUE, 5);
    SetFocus(t);
    Pump();
    Recorder::Get().Clear();
    Press(VK_RIGHT);
    Press(VK_PRIOR);
    Press(VK_END);
    Press(VK_RIGHT); // already at the end: still reported
    EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 10);
    std::vector<std::pair<int, int>> want{{TB_LINEDOWN, 0}, {TB_ENDTRACK, 0}, {TB_PAGEUP, 0},
        {TB_ENDTRACK, 0}, {TB_BOTTOM, 0}, {TB_ENDTRACK, 0}, {TB_LINEDOWN, 0}, {TB_ENDTRACK, 0}};
    EXPECT_EQ(Scrolls(WM_HSCROLL, t), want);
    // A click left of the thumb pages down towards it; dragging the thumb tracks then sets.
    Recorder::Get().Clear();
    ClickAt(t, 20, 14);
    EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 6);
    RECT rc;
    GetClientRect(t, &rc);
    int from = 9, to = rc.right - 10; // the channel's ends
    int thumbX = from + 6 * (to - from) / 10;
    POINT a = At(t, thumbX, 14), b = At(t, from + 2 * (to - from) / 10, 14);
    DragBetween(a, b);
    EXPECT_EQ(SendMessageA(t, TBM_GETPOS, 0, 0), 2);
    want = {{TB_PAGEUP, 0}, {TB_ENDTRACK, 0}, {TB_THUMBTRACK, 2}, {TB_THUMBPOSITION, 2},
        {TB_ENDTRACK, 0}};
    EXPECT_EQ(Scrolls(WM_HSCROLL, t), want);
}

TEST_F(CommonControls, UpDownStepsItsBuddyAndTheParentMayVetoAStep)
{
    HWND edit = Make("EDIT", WS_BORDER, 10, 10, 80, 20, 5);
    HWND ud = Make(UPDOWN_CLASS, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 0, 16, 20, 6);
    ASSERT_NE(ud, nullptr);
    EXPECT_EQ((HWND)SendMessageA(ud, UDM_GETBUDDY, 0, 0), edit);
    RECT er, ur;
    GetWindowRect(edit, &er);
    GetWindowRect(ud, &ur);
    EXPECT_EQ(ur.left, er.right); // placed against the field, which gave up the room
    EXPECT_EQ(er.right - er.left + ur.right - ur.left, 80);
    // The default range runs from 100 at the bottom to 0 at the top.
    EXPECT_EQ(SendMessageA(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
    SendMessageA(ud, UDM_SETRANGE32, 0, 2000);
    SendMessageA(ud, UDM_SETPOS32, 0, 999);
    EXPECT_EQ(Text(edit), "999");
    Recorder::Get().Clear();
    ClickAt(ud, 5, 3); // the top arrow
    EXPECT_EQ(Text(edit), "1,000");
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 1000);
    auto notes = Recorder::Get().Of(WM_NOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(
        Scrolls(WM_VSCROLL, ud), (std::vector<std::pair<int, int>>{{SB_THUMBPOSITION, 1000}}));
    // The parent vetoes: nothing moves.
    Recorder::Get().On(WM_NOTIFY,
        [](HWND, WPARAM, LPARAM l, bool*) -> LRESULT { return ((NMHDR*)l)->code == UDN_DELTAPOS; });
    ClickAt(ud, 5, 3);
    EXPECT_EQ(Text(edit), "1,000");
    // A text the user typed is where the next step starts; text that is no number is an error.
    Recorder::Get().On(WM_NOTIFY, nullptr);
    SetWindowTextA(edit, "17");
    ClickAt(ud, 5, 17); // the bottom arrow
    EXPECT_EQ(Text(edit), "16");
    SetWindowTextA(edit, "lots");
    BOOL error = FALSE;
    SendMessageA(ud, UDM_GETPOS32, 0, (LPARAM)&error);
    EXPECT_TRUE(error);
    EXPECT_NE(HIWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 0);
    // At the end without UDS_WRAP the step does nothing; with it the position wraps.
    SendMessageA(ud, UDM_SETPOS32, 0, 2000);
    ClickAt(ud, 5, 3);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 2000);
    SetWindowLongA(ud, GWL_STYLE, GetWindowLongA(ud, GWL_STYLE) | UDS_WRAP);
    ClickAt(ud, 5, 3);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 0);
}

TEST_F(CommonControls, AControlDestroyedByItsParentDuringANotificationDoesNoHarm)
{
    HWND ud = Make(UPDOWN_CLASS, 0, 10, 10, 16, 30, 6);
    HWND t = Make(TRACKBAR_CLASS, 0, 40, 10, 200, 30, 7);
    Recorder::Get().On(WM_NOTIFY, [](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
        DestroyWindow(((NMHDR*)l)->hwndFrom);
        return 0;
    });
    Recorder::Get().On(WM_HSCROLL, [](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
        DestroyWindow((HWND)l);
        return 0;
    });
    ClickAt(ud, 5, 25);
    EXPECT_FALSE(IsWindow(ud));
    ClickAt(t, 190, 14);
    EXPECT_FALSE(IsWindow(t));
}

} // namespace

namespace {

class TabControls : public CommonControls {
protected:
    HWND MakeTabs(DWORD style, int width, std::initializer_list<const char*> names)
    {
        HWND t = Make(WC_TABCONTROL, style, 10, 10, width, 150, 9);
        int i = 0;
        for (const char* n : names) {
            TCITEMA item{};
            item.mask = TCIF_TEXT | TCIF_PARAM;
            item.pszText = (LPSTR)n;
            item.lParam = 100 + i;
            EXPECT_EQ(SendMessageA(t, TCM_INSERTITEMA, (WPARAM)i, (LPARAM)&item), i);
            i++;
        }
        return t;
    }
    RECT ItemRect(HWND t, int i)
    {
        RECT r{};
        SendMessageA(t, TCM_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
        return r;
    }
};

TEST_F(TabControls, ClicksAndArrowsSelectAfterAskingTheParent)
{
    HWND t = MakeTabs(0, 300, {"General", "Paths", "Output"});
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageA(t, TCM_GETROWCOUNT, 0, 0), 1);
    std::vector<UINT> codes;
    bool refuse = false;
    Recorder::Get().On(WM_NOTIFY, [&](HWND, WPARAM, LPARAM l, bool*) -> LRESULT {
        NMHDR* h = (NMHDR*)l;
        codes.push_back(h->code);
        return h->code == TCN_SELCHANGING && refuse;
    });
    RECT r = ItemRect(t, 2);
    ClickAt(t, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));
    codes.clear();
    Press(VK_LEFT);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);
    refuse = true;
    Press(VK_LEFT);
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, TCN_SELCHANGING}));
    // Set by the program: no notifications; out of range: refused.
    codes.clear();
    EXPECT_EQ(SendMessageA(t, TCM_SETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(t, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_EQ(SendMessageA(t, TCM_SETCURSEL, (WPARAM)-1, 0), -1);
    EXPECT_TRUE(codes.empty());
    Recorder::Get().On(WM_NOTIFY, nullptr);
}

TEST_F(TabControls, ItemsKeepTheirDataAndBadIndexesFail)
{
    HWND t = MakeTabs(0, 300, {"A", "B", "C"});
    char buf[4];
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    ASSERT_TRUE(SendMessageA(t, TCM_GETITEMA, 1, (LPARAM)&item));
    EXPECT_STREQ(buf, "B");
    EXPECT_EQ(item.lParam, 101);
    std::string huge(5000, 'x');
    TCITEMA big{};
    big.mask = TCIF_TEXT;
    big.pszText = huge.data();
    ASSERT_TRUE(SendMessageA(t, TCM_SETITEMA, 1, (LPARAM)&big));
    ASSERT_TRUE(SendMessageA(t, TCM_GETITEMA, 1, (LPARAM)&item));
    EXPECT_STREQ(buf, "xxx"); // cut to the buffer
    for (WPARAM bad : {(WPARAM)3, (WPARAM)-1}) {
        EXPECT_FALSE(SendMessageA(t, TCM_GETITEMA, bad, (LPARAM)&item));
        EXPECT_FALSE(SendMessageA(t, TCM_SETITEMA, bad, (LPARAM)&big));
        EXPECT_FALSE(SendMessageA(t, TCM_DELETEITEM, bad, 0));
        RECT r;
        EXPECT_FALSE(SendMessageA(t, TCM_GETITEMRECT, bad, (LPARAM)&r));
    }
    EXPECT_FALSE(SendMessageA(t, TCM_GETITEMA, 0, 0));
    EXPECT_EQ(SendMessageA(t, TCM_INSERTITEMA, 0, 0), -1);
    // Past the end appends; removing a tab before the selected one keeps the selection.
    item.pszText = (LPSTR) "D";
    EXPECT_EQ(SendMessageA(t, TCM_INSERTITEMA, 99, (LPARAM)&item), 3);
    SendMessageA(t, TCM_SETCURSEL, 2, 0);
    EXPECT_TRUE(SendMessageA(t, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(t, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_TRUE(SendMessageA(t, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(t, TCM_GETCURSEL, 0, 0), -1);
    UpdateWindow(t);
}

TEST_F(TabControls, SeveralRowsFillTheWidthAndTheSelectedRowMeetsThePage)
{
    HWND t = MakeTabs(
        TCS_MULTILINE, 160, {"Compile", "Light", "Visibility", "Game", "Output", "Batch file"});
    int rows = (int)SendMessageA(t, TCM_GETROWCOUNT, 0, 0);
    ASSERT_GE(rows, 2);
    RECT client;
    GetClientRect(t, &client);
    int bottomRow = 0;
    for (int i = 0; i < 6; i++)
        bottomRow = std::max(bottomRow, (int)ItemRect(t, i).bottom);
    // The first tab is selected: its row is the one next to the page.
    EXPECT_EQ(ItemRect(t, 0).bottom, bottomRow);
    // Every row reaches the right edge.
    for (int i = 0; i < 6; i++) {
        RECT r = ItemRect(t, i);
        bool last = true;
        for (int j = 0; j < 6; j++)
            if (j != i && ItemRect(t, j).top == r.top && ItemRect(t, j).left > r.left)
                last = false;
        if (last) {
            EXPECT_EQ(r.right, client.right - 2) << i;
        }
    }
    // Selecting a tab of another row brings that row down.
    SendMessageA(t, TCM_SETCURSEL, 5, 0);
    EXPECT_EQ(ItemRect(t, 5).bottom, bottomRow);
    EXPECT_LT(ItemRect(t, 0).bottom, bottomRow);
    // The page lies below every row.
    RECT page = client;
    SendMessageA(t, TCM_ADJUSTRECT, FALSE, (LPARAM)&page);
    EXPECT_GT(page.top, bottomRow);
    SendMessageA(t, TCM_ADJUSTRECT, TRUE, (LPARAM)&page);
    EXPECT_EQ(page.top, client.top);
    EXPECT_EQ(page.right, client.right);
}

} // namespace
