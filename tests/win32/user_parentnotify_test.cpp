// WM_PARENTNOTIFY: a parent hears of its children's creation and destruction.
#include "user_recorder.h"

TEST_F(UserTest, ParentsHearOfChildrenComingAndGoing)
{
    HWND top = Top("Parent", 10, 10, 300, 200);
    HWND child = Child(top, 42, 0, 0, 50, 50);
    HWND quiet = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "Recorder", "", WS_CHILD | WS_VISIBLE, 60, 0,
        50, 50, top, (HMENU)43, nullptr, nullptr);
    ASSERT_TRUE(child && quiet);
    DestroyWindow(child);
    DestroyWindow(quiet);
    auto notes = Recorder::Get().Of(WM_PARENTNOTIFY);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].hwnd, top);
    EXPECT_EQ(notes[0].wParam, MAKEWPARAM(WM_CREATE, 42));
    EXPECT_EQ((HWND)notes[0].lParam, child);
    EXPECT_EQ(notes[1].hwnd, top);
    EXPECT_EQ(notes[1].wParam, MAKEWPARAM(WM_DESTROY, 42));
    EXPECT_EQ((HWND)notes[1].lParam, child);

    // Before anything of the child goes: it still exists when the parent hears of it.
    HWND again = Child(top, 44, 0, 0, 10, 10);
    bool alive = false;
    Recorder::Get().On(WM_PARENTNOTIFY, [&](HWND, WPARAM wParam, LPARAM lParam, bool*) {
        if (LOWORD(wParam) == WM_DESTROY)
            alive = IsWindow((HWND)lParam) && IsWindowVisible((HWND)lParam);
        return (LRESULT)0;
    });
    DestroyWindow(again);
    EXPECT_TRUE(alive);
    // Children destroyed along with their parent do not tell it.
    Recorder::Get().Clear();
    Child(top, 45, 0, 0, 10, 10);
    Recorder::Get().Clear();
    DestroyWindow(top);
    EXPECT_TRUE(Recorder::Get().Of(WM_PARENTNOTIFY).empty());
}

// A press in a child tells each parent up the chain, nearest first, with the point in that
// parent's client coordinates, before the child gets the press itself; a child made with
// WS_EX_NOPARENTNOTIFY stops the chain at itself.
TEST_F(UserTest, ParentsHearOfPressesInTheirChildren)
{
    struct Case {
        int button;
        UINT down;
    } cases[] = {{0, WM_LBUTTONDOWN}, {1, WM_RBUTTONDOWN}, {2, WM_MBUTTONDOWN}};
    for (const Case& k : cases) {
        TestResetDesktop(800, 600);
        Recorder::Get().Clear();
        HWND top = Top("Parent", 10, 10, 300, 200);
        HWND mid = Child(top, 5, 20, 30, 200, 100);
        HWND leaf = Child(mid, 6, 7, 9, 50, 50);
        ASSERT_TRUE(top && mid && leaf);
        POINT p{3, 4};
        ClientToScreen(leaf, &p);
        Recorder::Get().Clear();
        TestClick(p.x, p.y, k.button);
        TestPump(50);
        std::vector<Rec> seen;
        for (auto& r : Recorder::Get().Log())
            if (r.msg == WM_PARENTNOTIFY || (r.msg == k.down && r.hwnd == leaf))
                seen.push_back(r);
        ASSERT_EQ(seen.size(), 3u) << "button " << k.button;
        EXPECT_EQ(seen[0].hwnd, mid);
        EXPECT_EQ(seen[0].msg, (UINT)WM_PARENTNOTIFY);
        EXPECT_EQ(seen[0].wParam, MAKEWPARAM(k.down, 0));
        EXPECT_EQ(seen[0].lParam, MAKELPARAM(7 + 3, 9 + 4));
        EXPECT_EQ(seen[1].hwnd, top);
        EXPECT_EQ(seen[1].wParam, MAKEWPARAM(k.down, 0));
        EXPECT_EQ(seen[1].lParam, MAKELPARAM(20 + 7 + 3, 30 + 9 + 4));
        EXPECT_EQ(seen[2].hwnd, leaf);
        EXPECT_EQ(seen[2].msg, k.down);
        // Releases tell nobody.
        for (auto& r : Recorder::Get().Of(WM_PARENTNOTIFY))
            EXPECT_EQ(LOWORD(r.wParam), k.down);
    }

    // Opting out: the leaf stops everything; the middle window stops only what goes past it.
    TestResetDesktop(800, 600);
    HWND top = Top("Parent", 10, 10, 300, 200);
    HWND mid = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "Recorder", "", WS_CHILD | WS_VISIBLE, 20, 30,
        200, 100, top, (HMENU)5, nullptr, nullptr);
    HWND quiet = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0,
        50, 50, mid, (HMENU)6, nullptr, nullptr);
    HWND loud = Child(mid, 7, 100, 0, 50, 50);
    ASSERT_TRUE(mid && quiet && loud);
    POINT q{5, 5}, l{5, 5};
    ClientToScreen(quiet, &q);
    ClientToScreen(loud, &l);
    Recorder::Get().Clear();
    TestClick(q.x, q.y);
    TestPump(50);
    EXPECT_TRUE(Recorder::Get().Of(WM_PARENTNOTIFY).empty());
    TestClick(l.x, l.y);
    TestPump(50);
    auto notes = Recorder::Get().Of(WM_PARENTNOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].hwnd, mid);
    EXPECT_EQ(notes[0].lParam, MAKELPARAM(105, 5));
}
