// The tab control in a pane of the running editor: rows and their order, clicks on tabs and on
// their sloping sides, and the limits it keeps (ten rows, names of fifty characters, a tab that
// cannot be had, a strip with no current tab).
#include "ControlsFixture.h"

#include "framework/TabControl.h"

#include <string>
#include <vector>

namespace {

class TabControlTest : public ControlsTest {
protected:
    // A tab control of `width` in a fresh dialog pane, with the tabs named.
    TabControl* Strip(int width, const std::vector<std::string>& names)
    {
        OpenDialog(0, 700, 360);
        auto* tabs = new TabControl();
        RECT r{10, 10, 10 + width, 35};
        tabs->SetRect(&r);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(tabs->AddTab(names[i].c_str(), int32_t(100 + i)), int32_t(100 + i));
        pane->AddControl(tabs);
        ShowDialog();
        pane->Refresh(kDrawWhole);
        Pump();
        return tabs;
    }
    POINT OnScreen(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(pane->GetHWND(), &p);
        return p;
    }
    void ClickAt(int x, int y)
    {
        POINT p = OnScreen(x, y);
        TestClick(p.x, p.y);
        Pump();
    }
    void ClickTab(TabControl* tabs, int i)
    {
        RECT t = tabs->TabRect(i);
        ClickAt((t.left + t.right) / 2, (t.top + t.bottom) / 2);
    }
    // Each row holds what fits: a tab starts a new row only when it would not fit in the one
    // before, and every tab is in exactly one row.
    static void ExpectRowsFill(TabControl* tabs, int width)
    {
        const int slant = tabs->Slant();
        auto w = [&](int i) { return tabs->Tab(i).right - tabs->Tab(i).left - 2 * slant; };
        auto xAfter = [&](int i) { return tabs->Tab(i).left + slant + w(i); };
        int expectedNext = 0;
        for (int r = 0; r < tabs->RowCount(); ++r) {
            int first = -1, last = -1;
            for (int i = 0; i < tabs->TabCount(); ++i)
                if (tabs->RowOf(i) == r) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            ASSERT_EQ(first, expectedNext) << "row " << r;
            expectedNext = last + 1;
            EXPECT_EQ(tabs->Tab(first).left, 0);
            const bool capped = r == kTabMaxRows - 1;
            for (int i = first + 1; i <= last; ++i) {
                EXPECT_EQ(tabs->Tab(i).left, xAfter(i - 1)) << "tab " << i;
                if (!capped) {
                    EXPECT_LE(xAfter(i - 1) + slant + w(i), width) << "tab " << i;
                }
            }
            // The next row's first tab would have run past the width here.
            if (r + 1 < tabs->RowCount()) {
                EXPECT_GT(xAfter(last) + slant + w(last + 1), width) << "row " << r;
            }
        }
        EXPECT_EQ(expectedNext, tabs->TabCount());
    }
};

// Rows for tabs of every count and width: one row when they fit, more when they do not, and
// never more than ten, the last row then holding the rest. The strip is as high as its rows.
TEST_F(TabControlTest, TabsWrapIntoAtMostTenRows)
{
    struct Case {
        int width, count, rowsAtLeast, rowsAtMost;
    };
    const Case cases[] = {
        {600, 3, 1, 1},
        {200, 8, 2, 6},
        {120, 12, 4, 10},
        {60, 40, 10, 10},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (int i = 0; i < c.count; ++i)
            names.push_back("Page " + std::to_string(i + 1));
        TabControl* tabs = Strip(c.width, names);
        SCOPED_TRACE("width " + std::to_string(c.width));
        EXPECT_GE(tabs->RowCount(), c.rowsAtLeast);
        EXPECT_LE(tabs->RowCount(), c.rowsAtMost);
        EXPECT_EQ(tabs->GetStripHeight(), tabs->RowCount() * tabs->TabHeight());
        RECT r;
        tabs->GetRect(&r);
        EXPECT_EQ(r.bottom - r.top, tabs->RowCount() * 25);
        ExpectRowsFill(tabs, c.width);
        if (c.count == 40) {
            EXPECT_EQ(tabs->RowOf(9), 9);
            EXPECT_EQ(tabs->RowOf(39), 9);
            // A tab of the crowded last row is still chosen by a click.
            ClickTab(tabs, 9);
            EXPECT_EQ(tabs->Current(), 9);
        }
    }
}

// A name of sixty characters keeps its first fifty; the value comes back as given.
TEST_F(TabControlTest, LongNamesAreCutToFifty)
{
    const std::string sixty(60, 'x');
    TabControl* tabs = Strip(600, {sixty, "Short"});
    EXPECT_EQ(std::string(tabs->Tab(0).name), std::string(50, 'x'));
    EXPECT_STREQ(tabs->Tab(1).name, "Short");
    EXPECT_EQ(tabs->GetCurrentPage(), 100);
    tabs->FindPageIndex(101);
    EXPECT_EQ(tabs->Current(), 1);
    EXPECT_EQ(tabs->GetCurrentPage(), 101);
}

// A click in a tab chooses it; one on the sloping left part, within half a slant of its left
// edge, chooses the neighbour on the left; one below the strip is not the strip's.
TEST_F(TabControlTest, ClicksChooseTheTabUnderThePoint)
{
    TabControl* tabs = Strip(600, {"One", "Two", "Three", "Four"});
    ASSERT_EQ(tabs->RowCount(), 1);
    const int half = tabs->Slant() / 2;
    const RECT two = tabs->TabRect(1);
    const int y = (two.top + two.bottom) / 2;
    struct Case {
        int x, expected;
    };
    const Case cases[] = {
        {(two.left + two.right) / 2, 1},
        {two.left + half + 1, 1},
        {two.left + half, 0},
        {two.left + 1, 0},
        {(tabs->TabRect(3).left + tabs->TabRect(3).right) / 2, 3},
        {(tabs->TabRect(2).left + tabs->TabRect(2).right) / 2, 2},
    };
    for (const Case& c : cases) {
        ClickAt(c.x, y);
        EXPECT_EQ(tabs->Current(), c.expected) << "x " << c.x;
    }
    // One row is not widened: its tabs start two pixels below the control's top.
    RECT r;
    tabs->GetRect(&r);
    EXPECT_EQ(two.top, r.top + 2);
    EXPECT_EQ(two.bottom, r.bottom);
    // Below the strip: nothing changes.
    ClickAt((two.left + two.right) / 2, r.bottom + 5);
    EXPECT_EQ(tabs->Current(), 2);
    // A disabled tab is not chosen.
    tabs->EnableTab(1, 0);
    ClickAt((two.left + two.right) / 2, y);
    EXPECT_EQ(tabs->Current(), 2);
}

// The row of the current tab is drawn nearest the page: choosing a tab of an upper row brings
// that row down, and the rows' bands reach four pixels past each inner side.
TEST_F(TabControlTest, TheCurrentRowComesDownToThePage)
{
    TabControl* tabs = Strip(150, {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"});
    ASSERT_GE(tabs->RowCount(), 2);
    const int rows = tabs->RowCount();
    EXPECT_EQ(tabs->RowAt(rows - 1), tabs->RowOf(0));
    const int last = tabs->TabCount() - 1;
    const int upper = tabs->RowOf(last);
    ASSERT_NE(upper, tabs->RowOf(0));
    ClickTab(tabs, last);
    EXPECT_EQ(tabs->Current(), last);
    EXPECT_EQ(tabs->RowAt(rows - 1), upper);
    RECT r;
    tabs->GetRect(&r);
    // The outer rows are widened on their inner side only.
    const int h = (r.bottom - r.top + 4) / rows;
    const RECT front = tabs->TabRect(last);
    EXPECT_EQ(front.top, r.top - 4 + h * (rows - 1) + 2);
    EXPECT_EQ(front.bottom, r.top - 4 + h * rows);
    const RECT top = tabs->TabRect(0);
    EXPECT_EQ(top.top, r.top + 2);
    // And back: the first row returns to the bottom.
    ClickTab(tabs, 0);
    EXPECT_EQ(tabs->Current(), 0);
    EXPECT_EQ(tabs->RowAt(rows - 1), tabs->RowOf(0));
}

// A tab record that cannot be had is said so (-1), and nothing of it is left in the strip; the
// strips of windoids say so too.
TEST_F(TabControlTest, ATabThatCannotBeHadIsReported)
{
    TabControl* tabs = Strip(600, {"One"});
    tabrecords::FailNext(1);
    EXPECT_EQ(tabs->AddTab("Two", 7), -1);
    EXPECT_EQ(tabs->TabCount(), 1);
    EXPECT_EQ(tabs->AddTab("Two", 7), 7);
    EXPECT_EQ(tabs->TabCount(), 2);

    TabStripPane strip;
    strip.Init();
    tabrecords::FailNext(1);
    EXPECT_EQ(strip.AddTabWithId("Lost", 40), 0);
    EXPECT_EQ(strip.InsertTabWithId("Kept", 0, 41), 1);
    EXPECT_EQ(strip.TabCount(), 1);
    EXPECT_EQ(strip.FindTab(40), -1);
    EXPECT_EQ(strip.FindTab(41), 0);
}

// A page strip before any page is chosen has no current tab: it draws every tab behind the line
// and takes a click as the first choice; its pages then belong to no dialog.
TEST_F(TabControlTest, AStripWithNoCurrentTabDrawsNoneInFront)
{
    OpenDialog(0, 500, 200);
    auto* strip = new TabPageStrip(nullptr, 1);
    RECT r{10, 10, 400, 150};
    strip->SetRect(&r);
    strip->AddTab("First", 0);
    strip->AddTab("Second", 1);
    pane->AddControl(strip);
    ShowDialog();
    EXPECT_EQ(strip->Current(), -1);
    EXPECT_EQ(strip->GetCurrentPage(), -1);
    pane->Refresh(kDrawWhole);
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(pane->GetHWND(), &shot));
    // Under the middle of the second tab the row's line runs on: no tab is open to the page.
    const RECT second = strip->TabRect(1);
    const int x = (second.left + second.right) / 2;
    const uint32_t line = shot.pixels[(size_t)(second.bottom - 1) * (size_t)shot.width + (size_t)x];
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    EXPECT_EQ(line & 0xFFFFFF,
        (uint32_t)((GetRValue(text) << 16) | (GetGValue(text) << 8) | GetBValue(text)));
    ClickAt(x, (second.top + second.bottom) / 2);
    EXPECT_EQ(strip->Current(), 1);
}

} // namespace
