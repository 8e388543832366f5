// Sound and clipboard text on the SDL desktop: SDL's dummy drivers stand in for a display and a
// sound card (a real display is used when the test runs under one, such as Xvfb).
#include "user_recorder.h"
#include "win32/desktop.h"
#include "win32/testing_media.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Wave(int rate, int frames)
{
    auto put32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; i++)
            s += (char)(v >> (8 * i));
    };
    std::string w = "RIFF";
    put32(w, 36 + frames);
    w += "WAVEfmt ";
    put32(w, 16);
    w += std::string("\x01\x00\x01\x00", 4);
    put32(w, rate);
    put32(w, rate);
    w += std::string("\x01\x00\x08\x00", 4);
    w += "data";
    put32(w, frames);
    return w + std::string((size_t)frames, '\x80');
}

class SdlMediaTest : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        if (!getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (KelborStartDesktop("sdl") != 0)
            GTEST_SKIP() << "SDL is not built in or cannot start here";
    }
    void TearDown() override
    {
        PlaySoundA(nullptr, nullptr, SND_PURGE);
        KelborStopDesktop();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_VIDEODRIVER");
        UserTest::TearDown();
    }
};

} // namespace

TEST_F(SdlMediaTest, SoundsPlayThroughTheAudioDevice)
{
    std::string quarter = Wave(8000, 2000); // 250 ms
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PlaySoundA(quarter.data(), nullptr, SND_MEMORY | SND_SYNC | SND_NODEFAULT));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start)
                  .count();
    // A synchronous sound returns when it has been played (the device takes it at its pace).
    EXPECT_GE(ms, 200);
    ASSERT_TRUE(PlaySoundA(quarter.data(), nullptr, SND_MEMORY | SND_ASYNC | SND_LOOP));
    EXPECT_TRUE(PlaySoundA(nullptr, nullptr, 0));
}

TEST_F(SdlMediaTest, TextGoesThroughTheDesktopsClipboard)
{
    HWND owner = Top("Owner", 10, 10, 100, 60);
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    strcpy(static_cast<char*>(GlobalLock(h)), "to the\r\ndesktop");
    GlobalUnlock(h);
    ASSERT_EQ(SetClipboardData(CF_TEXT, h), h);
    ASSERT_TRUE(CloseClipboard());
    char text[64] = {};
    if (KelborGetClipboardText(text, sizeof text) < 0)
        GTEST_SKIP() << "this SDL video driver has no clipboard";
    EXPECT_STREQ(text, "to the\ndesktop");
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_STREQ(static_cast<const char*>(GetClipboardData(CF_TEXT)), "to the\r\ndesktop");
    ASSERT_TRUE(CloseClipboard());
}
