// The editor's frame with its menu bar, info line and an open windoid, compared pixel for pixel
// with a reviewed PNG beside this file. KELBOR_UPDATE_GOLDEN=1 writes a new picture instead.
#include "ShellFixture.h"
#include "apps/gridwork/ProgramWiring.h"
#include "support/MenuPicture.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

#include "editors/DesignWindow.h"
#include "framework/DesignDocumentServices.h"
#include "framework/InfoLine.h"
#include "platform/Services.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A palette-like pane: white with a black frame and a row of boxes.
struct SwatchPane : Pane {
    SwatchPane() : Pane(0) {}
    void Draw(int, int, int) override
    {
        HDC dc = ::GetDC(hwnd_);
        RECT r = visibleRect_;
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        ::FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        for (int i = 0; i < 4; ++i) {
            RECT box{8, 8 + i * 28, 40, 30 + i * 28};
            FillRect(dc, &box, (HBRUSH)GetStockObject(i % 2 ? GRAY_BRUSH : BLACK_BRUSH));
        }
        ::ReleaseDC(hwnd_, dc);
    }
};

class GoldenTest : public ShellTest {
protected:
    // Compares with the reviewed picture, or writes a new one under KELBOR_UPDATE_GOLDEN=1.
    void CompareWithGolden(const TestImage& shot, const char* name) { golden::Compare(shot, name); }
    // The frame with one of its menus pulled down by Alt and the menu's letter, as a person sees
    // it: the caption, the bar and the menu (the MDI area's scroll bars further off are left
    // out, as their thumbs come and go while the menu is up).
    bool MenuPicture(char letter, int height, TestImage* part)
    {
        TestImage shot;
        const bool taken = PullDownMenuPicture(letter, [this] { Pump(); }, &shot, nullptr);
        EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
        if (!taken)
            return false;
        part->width = 400;
        part->height = height;
        part->pixels.clear();
        for (int y = 0; y < part->height; ++y)
            for (int x = 0; x < part->width; ++x)
                part->pixels.push_back(shot.At(100 + x, 10 + y));
        return true;
    }
};

TEST_F(GoldenTest, FrameWithMenuBarAndWindoid)
{
    ASSERT_EQ(Start(""), 0);
    FrameWindow* frame = Front();
    // The frame's own File, Edit, Window and About menus.
    frame->RebuildMenuBar();
    RECT content;
    frame->GetContentRect(&content);
    auto* windoid = new Window();
    RECT r{content.left + 20, content.top + 40, content.left + 68, content.top + 160};
    windoid->Create(&r, "Tools", 0, 0, 400, 400, 0, 0,
        kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    frame->AddWindow(windoid);
    windoid->AddPane(new SwatchPane());
    windoid->Show();
    frame->SetInfoLineText("GridWork");
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    // The memory gauge shows this machine's free memory at this moment: the picture holds it in
    // green, once its colour is checked against that memory.
    RECT client;
    GetClientRect(frame->GetHWND(), &client);
    POINT origin{0, 0};
    ClientToScreen(frame->GetHWND(), &origin);
    const COLORREF gauge = MemoryGaugeColor(GetFreeMemory(), GetTotalMemory());
    const uint32_t expected = (uint32_t)GetRValue(gauge) << 16 | (uint32_t)GetGValue(gauge) << 8
        | GetBValue(gauge);
    for (int y = client.bottom - 15; y < client.bottom - 3; ++y)
        for (int x = client.right - 18; x < client.right - 4; ++x) {
            uint32_t& p = shot.pixels[(size_t)(origin.y + y) * shot.width + (origin.x + x)];
            EXPECT_EQ(p, expected) << x << "," << y;
            p = 0x008000;
        }

    CompareWithGolden(shot, "frame_windoid.png");
}

// The frame as a person sees it with its File menu pulled down (Alt+F): the commands with their
// keys, Save grayed while the document is unchanged, the exports grayed until they exist.
TEST_F(GoldenTest, FrameWithItsFileMenuOpen)
{
    ASSERT_EQ(Start(""), 0);
    TestImage part;
    ASSERT_TRUE(MenuPicture('F', 440, &part)) << "the File menu never showed";
    CompareWithGolden(part, "frame_file_menu.png");
}

// The document's Edit menu pulled down (Alt+E): its keys and mnemonics, everything but
// Preferences grayed while the document itself is in front.
TEST_F(GoldenTest, DocumentFrameWithItsEditMenuOpen)
{
    static DesignDocumentServices documents;
    SetDocumentServices(&documents);
    ASSERT_EQ(Start(""), 0);
    TestImage part;
    ASSERT_TRUE(MenuPicture('E', 440, &part)) << "the Edit menu never showed";
    CompareWithGolden(part, "frame_edit_menu.png");
}

} // namespace

namespace {

// What the editor shows at start-up on an 800 x 600 desktop, as the headless desktop draws it:
// tests/win32/gridwork_xvfb_check.sh compares it with the program on SDL under a virtual X
// display. The picture goes to KELBOR_HOME (or the temporary folder).
TEST_F(GoldenTest, StartupFrameForTheXvfbComparison)
{
    static DesignDocumentServices documents;
    SetDocumentServices(&documents);
    // As in the program, the untitled document shows in its design window.
    InstallGridworkWindows();
    struct NoDesignWindowsAfter {
        ~NoDesignWindowsAfter() { RemoveGridworkWindows(); }
    } restore;
    TestResetDesktop(800, 600);
    ASSERT_EQ(Start(""), 0);
    Pump();
    FrameWindow* frame = Front();
    ASSERT_TRUE(frame && frame->IsDocumentFrame());
    RECT r;
    GetWindowRect(frame->GetHWND(), &r);
    EXPECT_EQ(r.left, 64);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 780);
    EXPECT_EQ(r.bottom, 580);
    EXPECT_EQ(Caption(frame->GetHWND()), "Kelbor Gridwork - Untitled");
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    const char* home = getenv("KELBOR_HOME");
    const std::filesystem::path folder
        = home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "gridwork_headless.png").string();
    ASSERT_TRUE(TestWritePng(shot, path.c_str()));
}

} // namespace
