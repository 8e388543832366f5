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
