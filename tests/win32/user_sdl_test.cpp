// The SDL backend runs the same window manager: started on SDL's dummy video driver (no display
// needed), it presents the desktop, follows desktop resizes and stops cleanly.
#include "user_recorder.h"
#include "win32/desktop.h"

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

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

namespace {

// Starts SDL on its dummy video driver (a 1024x768 display, no real one needed).
bool StartDummySdl(const char* scale)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (scale)
        setenv("KELBOR_SCALE", scale, 1);
    else
        unsetenv("KELBOR_SCALE");
    return KelborStartDesktop("sdl") == 0;
}

void StopDummySdl()
{
    KelborStopDesktop();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("KELBOR_SCALE");
}

} // namespace

TEST_F(UserTest, SdlWindowFitsTheDisplay)
{
    struct Case {
        int width, height;
        const char* scale;
        int wantScale, wantWidth, wantHeight;
    } cases[] = {
        {400, 300, "2", 2, 400, 300}, // fits as asked
        {400, 300, "3", 2, 400, 300}, // 1200 wide would not: the scale comes down
        {800, 600, "2", 1, 800, 600},
        {1600, 1200, "1", 1, 1024, 768}, // larger than the display: the desktop shrinks to it
    };
    for (auto& c : cases) {
        KelborResizeDesktop(c.width, c.height);
        if (!StartDummySdl(c.scale))
            GTEST_SKIP() << "SDL is not built in or cannot start here";
        EXPECT_EQ(KelborDesktopScale(), c.wantScale) << c.width << "x" << c.height;
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.wantWidth);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.wantHeight);
        StopDummySdl();
    }
}

TEST_F(UserTest, SdlServesSendsAndPostsFromOtherThreadsWhileWaiting)
{
    if (!StartDummySdl(nullptr))
        GTEST_SKIP() << "SDL is not built in or cannot start here";
    HWND h = Top("Served", 10, 10, 200, 100);
    TestPump(100);
    Recorder::Get().On(WM_USER, [](HWND, WPARAM w, LPARAM, bool*) { return (LRESULT)w * 2; });
    Recorder::Get().On(WM_USER + 1, [](HWND, WPARAM, LPARAM, bool*) {
        PostQuitMessage(5);
        return (LRESULT)0;
    });
    std::vector<LRESULT> answers;
    std::thread worker([&] {
        for (int i = 0; i < 50; i++)
            answers.push_back(SendMessageA(h, WM_USER, (WPARAM)i, 0));
        PostMessageA(h, WM_USER + 1, 0, 0);
    });
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    worker.join();
    EXPECT_EQ(m.wParam, 5u);
    ASSERT_EQ(answers.size(), 50u);
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(answers[i], 2 * i);
    DestroyWindow(h);
    StopDummySdl();
}

#ifdef KELBOR_TEST_SDL
#include "sdl_window_pixels.h"

TEST_F(UserTest, SdlTextAndWheelBecomeMessages)
{
    if (!StartDummySdl(nullptr))
        GTEST_SKIP() << "SDL is not built in or cannot start here";
    HWND h = Top("Typed", 10, 10, 200, 100);
    SetFocus(h);
    TestPump(100);
    Recorder::Get().Clear();
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "a\xc3\xa9\xe2\x82\xac\xe4\xb8\xad"); // a, e acute, euro, a CJK one
    SDL_PushEvent(&e);
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.y = 1;
    w.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&w);
    // A key of a non-US layout (e acute on a French keyboard): named by its place, and its
    // character comes only from the text event.
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = 0xE9;
    k.key.keysym.scancode = SDL_SCANCODE_APOSTROPHE;
    SDL_PushEvent(&k);
    k.type = SDL_KEYUP;
    SDL_PushEvent(&k);
    for (int i = 0; i < 5; i++)
        TestPump(100);
    std::vector<WPARAM> chars;
    for (auto& r : Recorder::Get().Of(WM_CHAR))
        chars.push_back(r.wParam);
    EXPECT_EQ(chars,
        (std::vector<WPARAM>{'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xE4, 0xB8, 0xAD})); // UTF-8 bytes
    auto downs = Recorder::Get().Of(WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].wParam, (WPARAM)VK_OEM_7);
    auto wheels = Recorder::Get().Of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), WHEEL_DELTA);
    DestroyWindow(h);
    StopDummySdl();
}

// End to end: after windows move and repaint, what the SDL window shows is the desktop's pixels,
// each one scaled up, though only the drawn areas were sent frame by frame: a mark put in the
// window where nothing was drawn since stays.
TEST_F(UserTest, SdlShowsWhatTheDesktopHolds)
{
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(scale);
        KelborResizeDesktop(400, 300);
        if (!StartDummySdl(scale))
            GTEST_SKIP() << "SDL is not built in or cannot start here";
        const int s = KelborDesktopScale();
        ASSERT_EQ(s, atoi(scale));
        HWND a = Top("Shown", 10, 10, 150, 100);
        HWND b = Top("Other", 200, 150, 100, 80);
        TestPump(100);
        SDL_Window* window = SdlDesktopWindow();
        ASSERT_NE(window, nullptr);
        SDL_Surface* out = SDL_GetWindowSurface(window);
        ASSERT_NE(out, nullptr) << SDL_GetError();
        ASSERT_EQ(out->format->BytesPerPixel, 4);
        auto shown = [&](int x, int y) { return SdlShownPixel(out, x, y); };
        // The desktop's corner, far from both windows.
        const int markX = 395 * s, markY = 295 * s;
        ((Uint32*)((uint8_t*)out->pixels + (size_t)markY * out->pitch))[markX]
            = SDL_MapRGB(out->format, 1, 2, 3);
        for (int i = 1; i <= 6; i++) {
            SetWindowPos(a, nullptr, 10 + 10 * i, 10 + 8 * i, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            if (i == 3)
                InvalidateRect(b, nullptr, TRUE);
            TestPump(100); // presents at its end
        }
        TestImage desk;
        ASSERT_TRUE(TestCaptureDesktop(&desk));
        ASSERT_GE(out->w, desk.width * s);
        ASSERT_GE(out->h, desk.height * s);
        size_t differ = 0;
        for (int y = 0; y < desk.height * s; y++)
            for (int x = 0; x < desk.width * s; x++)
                if (!(x == markX && y == markY))
                    differ += shown(x, y) != desk.pixels[(size_t)(y / s) * desk.width + x / s];
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(shown(markX, markY), 0x010203u);
        DestroyWindow(a);
        DestroyWindow(b);
        StopDummySdl();
    }
}
#endif

#ifdef KELBOR_TEST_SDL
#include "win32/shell.h"

// Files dropped on the SDL window (one drop, two files) reach the accepting window under the
// mouse as one WM_DROPFILES.
TEST_F(UserTest, SdlFileDropsBecomeDropFiles)
{
    if (!StartDummySdl(nullptr))
        GTEST_SKIP() << "SDL is not built in or cannot start here";
    HWND h = CreateWindowExA(WS_EX_ACCEPTFILES, "Recorder", "Drop", WS_POPUP | WS_VISIBLE, 0, 0,
        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr,
        nullptr);
    TestPump(100);
    std::vector<std::string> names;
    Recorder::Get().On(WM_DROPFILES, [&](HWND, WPARAM wParam, LPARAM, bool*) {
        HDROP d = (HDROP)wParam;
        char buf[256];
        for (UINT i = 0; i < DragQueryFileA(d, 0xFFFFFFFF, nullptr, 0); i++) {
            DragQueryFileA(d, i, buf, sizeof buf);
            names.push_back(buf);
        }
        DragFinish(d);
        return (LRESULT)0;
    });
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    SDL_PushEvent(&e);
    for (const char* f : {"/tmp/first.pak", "/tmp/second.wad"}) {
        SDL_Event d{};
        d.type = SDL_DROPFILE;
        d.drop.file = SDL_strdup(f);
        SDL_PushEvent(&d);
    }
    e.type = SDL_DROPCOMPLETE;
    SDL_PushEvent(&e);
    for (int i = 0; i < 5; i++)
        TestPump(100);
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/first.pak", "/tmp/second.wad"}));
    EXPECT_EQ(Recorder::Get().Of(WM_DROPFILES).size(), 1u);
    DestroyWindow(h);
    StopDummySdl();
}
#endif
