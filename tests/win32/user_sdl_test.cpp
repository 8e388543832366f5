// The SDL backend runs the same window manager: started on SDL's dummy video driver (no display
// needed), it presents the desktop, follows desktop resizes and stops cleanly.
#include "user_recorder.h"
#include "win32/desktop.h"

#include <cstdlib>

TEST_F(UserTest, SdlBackendStartsPresentsAndStops)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (KelborStartDesktop("sdl") != 0)
        GTEST_SKIP() << "SDL is not built in or cannot start here";
    EXPECT_STREQ(KelborBackendName(), "sdl");
    HWND h = Top("On SDL", 20, 20, 200, 100);
    // The backend's thread waits for input inside the message calls; bounded pumping still ends.
    TestPump(100);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    KelborResizeDesktop(640, 480);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    TestPump(100);
    TestImage img;
    ASSERT_TRUE(TestCaptureWindow(h, &img));
    EXPECT_EQ(img.At(100, 10), 0x000080u);
    KelborStopDesktop();
    EXPECT_STREQ(KelborBackendName(), "headless");
    unsetenv("SDL_VIDEODRIVER");
}
