// Files dropped from the desktop: WM_DROPFILES to the window that accepts them, read with
// DragQueryFile and DragQueryPoint.
#include "user_recorder.h"
#include "win32/shell.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the last WM_DROPFILES carried, read in the handler as a program reads it.
struct Dropped {
    HWND to = nullptr;
    std::vector<std::string> names;
    POINT pt{};
    BOOL inClient = FALSE;
};

Dropped ReadDrop(HWND to, HDROP drop)
{
    Dropped d;
    d.to = to;
    UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; i++) {
        UINT len = DragQueryFileA(drop, i, nullptr, 0);
        std::string name(len + 1, '\0');
        EXPECT_EQ(DragQueryFileA(drop, i, name.data(), len + 1), len);
        name.resize(len);
        d.names.push_back(name);
    }
    d.inClient = DragQueryPoint(drop, &d.pt);
    return d;
}

} // namespace

TEST_F(UserTest, DroppedFilesGoToTheWindowThatAcceptsThem)
{
    HWND top = Top("Top", 10, 10, 400, 300);
    HWND panel = Child(top, 1, 20, 30, 200, 150);
    HWND inner = Child(panel, 2, 10, 10, 50, 50);
    ASSERT_TRUE(top && panel && inner);
    DragAcceptFiles(panel, TRUE);
    EXPECT_TRUE(GetWindowLongA(panel, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    std::vector<Dropped> seen;
    Recorder::Get().On(WM_DROPFILES, [&](HWND h, WPARAM wParam, LPARAM, bool*) {
        seen.push_back(ReadDrop(h, (HDROP)wParam));
        DragFinish((HDROP)wParam);
        return (LRESULT)0;
    });
    const std::vector<std::string> files{"/tmp/one.map", "/tmp/a folder/two.wad"};
    // On a child that does not accept: its accepting parent gets them, the point in its client.
    POINT p{5, 6};
    ClientToScreen(inner, &p);
    EXPECT_TRUE(TestDropFiles(p.x, p.y, files));
    TestPump(20);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].to, panel);
    EXPECT_EQ(seen[0].names, files);
    EXPECT_EQ(seen[0].pt.x, 10 + 5);
    EXPECT_EQ(seen[0].pt.y, 10 + 6);
    EXPECT_TRUE(seen[0].inClient);
    // Outside every accepting window: nobody takes them.
    POINT off{350, 250};
    ClientToScreen(top, &off);
    EXPECT_FALSE(TestDropFiles(off.x, off.y, files));
    EXPECT_FALSE(TestDropFiles(-50, -50, files));
    // A top-level window made with WS_EX_ACCEPTFILES, dropped on its caption: non-client.
    HWND frame = CreateWindowExA(WS_EX_ACCEPTFILES, "Recorder", "Frame",
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 450, 10, 200, 150, nullptr, nullptr, nullptr, nullptr);
    RECT wr;
    GetWindowRect(frame, &wr);
    EXPECT_TRUE(TestDropFiles(wr.left + 60, wr.top + 8, {"/x"}));
    TestPump(20);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].to, frame);
    EXPECT_FALSE(seen[1].inClient);
    EXPECT_EQ(seen[1].names, std::vector<std::string>{"/x"});
    // Refusing again stops them; an empty list is no drop.
    DragAcceptFiles(panel, FALSE);
    EXPECT_FALSE(TestDropFiles(p.x, p.y, files));
    EXPECT_FALSE(TestDropFiles(wr.left + 60, wr.top + 8, {}));
    TestPump(20);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(UserTest, DropHandlesAreReadSafely)
{
    HWND top = CreateWindowExA(WS_EX_ACCEPTFILES, "Recorder", "Top",
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HDROP kept = nullptr;
    Recorder::Get().On(WM_DROPFILES, [&](HWND, WPARAM wParam, LPARAM, bool*) {
        kept = (HDROP)wParam;
        return (LRESULT)0;
    });
    POINT p{20, 20};
    ClientToScreen(top, &p);
    ASSERT_TRUE(TestDropFiles(p.x, p.y, {"/tmp/long-name.map"}));
    TestPump(20);
    ASSERT_NE(kept, nullptr);
    char small[5] = "zzzz";
    EXPECT_EQ(DragQueryFileA(kept, 0, small, sizeof small), 4u); // cut, and ended with a zero
    EXPECT_STREQ(small, "/tmp");
    EXPECT_EQ(DragQueryFileA(kept, 0, small, 0), 0u);
    EXPECT_EQ(DragQueryFileA(kept, 1, small, sizeof small), 0u); // no such file
    EXPECT_EQ(DragQueryFileA(kept, 0xFFFFFFFF, nullptr, 0), 1u);
    DragFinish(kept);
    // Handles that are not (or no longer) drops answer nothing.
    char buf[16];
    int local = 0;
    for (HDROP bad : {kept, (HDROP) nullptr, (HDROP)&local}) {
        EXPECT_EQ(DragQueryFileA(bad, 0xFFFFFFFF, nullptr, 0), 0u);
        EXPECT_EQ(DragQueryFileA(bad, 0, buf, sizeof buf), 0u);
        POINT pt;
        EXPECT_FALSE(DragQueryPoint(bad, &pt));
        DragFinish(bad);
    }
}
