// Message boxes and common dialogs answer from the script and are logged.
#include "user_recorder.h"
#include "support/WaitUntil.h"
#include "win32/desktop.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

TEST_F(UserTest, MessageBoxesAnswerFromTheScriptAndAreLogged)
{
    TestScriptMessageBox(IDYES);
    TestScriptMessageBox(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Save changes?", "Gridwork", MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Really?", nullptr, MB_OKCANCEL), IDCANCEL);
    // Unscripted boxes take their cancelling answer.
    EXPECT_EQ(MessageBoxA(nullptr, "Done.", "Info", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Q", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Retry?", "Q", MB_RETRYCANCEL), IDCANCEL);
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].text, "Save changes?");
    EXPECT_EQ(log[0].caption, "Gridwork");
    EXPECT_EQ(log[0].answer, IDYES);
    EXPECT_EQ(log[1].caption, "Error"); // no caption given
    EXPECT_EQ(log[3].type, (UINT)MB_YESNO);
    EXPECT_EQ(TestScriptsLeft(), 0);
    SetLastError(0);
    EXPECT_EQ(MessageBoxA((HWND)(uintptr_t)0x7654321, "x", "y", MB_OK), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    TestClearMessageBoxLog();
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(UserTest, FileDialogsTakeTheScriptedPath)
{
    char file[MAX_PATH] = "";
    char title[64] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Gridwork (*.GWX)\0*.GWX\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    TestScriptFileName("/levels/castle.gwx");
    TestScriptFileName(nullptr);
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_STREQ(file, "/levels/castle.gwx");
    EXPECT_STREQ(title, "castle.gwx");
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_STREQ(file + ofn.nFileExtension, "gwx");
    EXPECT_FALSE(GetSaveFileNameA(&ofn)); // scripted Cancel
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_FALSE(GetSaveFileNameA(&ofn)); // nothing scripted: Cancel
    // A buffer too small fails with the error Win32 gives.
    char tiny[8];
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    TestScriptFileName("/a/much/longer/path.map");
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
    ofn.lStructSize = 3;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);
}

TEST_F(UserTest, ColourDialogTakesTheScriptedColour)
{
    COLORREF custom[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.rgbResult = RGB(1, 2, 3);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    TestScriptColor(TRUE, RGB(255, 0, 0));
    TestScriptColor(FALSE, 0);
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0));
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(255, 0, 0)); // a cancel leaves the colour
}

TEST_F(UserTest, HeadlessDesktopKeepsClipboardTextAndRefusesUnknownBackends)
{
    EXPECT_STREQ(KelborBackendName(), "headless");
    EXPECT_EQ(KelborStartDesktop("teletype"), -1);
    EXPECT_EQ(KelborStartDesktop("headless"), 0);
    EXPECT_EQ(KelborSetClipboardText("brush 12"), 0);
    char buf[5];
    EXPECT_EQ(KelborGetClipboardText(buf, sizeof buf), 8); // the full length; the copy is cut
    EXPECT_STREQ(buf, "brus");
    EXPECT_EQ(KelborSetClipboardText(nullptr), -1);
}

TEST_F(UserTest, InteractiveMessageBoxIsModalAndAnswersKeys)
{
    HWND owner = Top("Owner", 0, 0, 300, 200);
    TestPump(50);
    TestInteractiveMessageBoxes(TRUE);
    std::atomic<bool> ownerWasDisabled{false};
    std::atomic<bool> sawBox{false};
    TestImage shot;
    std::thread person([&] {
        HWND box = nullptr;
        testwait::WaitUntil(
            [&] { return (box = FindWindowA("KelborMessageBox", "Question")) != nullptr; });
        if (!box)
            return;
        sawBox = true;
        // The box paints on its own thread's time: wait for its caption rather than guess. It
        // paints from its modal loop, so by then its owner has been disabled (the window is
        // found a moment earlier, when it is made).
        testwait::WaitUntil([&] {
            TestCaptureWindow(box, &shot);
            return shot.width > 0 && shot.At(shot.width / 2, 10) == 0x000080u;
        });
        ownerWasDisabled = !IsWindowEnabled(owner);
        TestKeyPress('N'); // the underlined letter of "No"
    });
    int answer = MessageBoxA(owner, "Save the changes to Untitled?", "Question", MB_YESNOCANCEL);
    person.join();
    ASSERT_TRUE(sawBox);
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FindWindowA("KelborMessageBox", nullptr), nullptr);
    EXPECT_EQ(GetActiveWindow(), owner);
    ASSERT_GT(shot.width, 0);
    EXPECT_EQ(shot.At(shot.width / 2, 10), 0x000080u); // its caption is the active one
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].answer, IDNO);
}

namespace {

// Keys a person presses in a box: a virtual key, with Shift held when asked.
struct BoxKey {
    int vk;
    bool shift = false;
};

// Shows an interactive box and presses the keys once it is up; answers what it answered.
int AnswerBoxWithKeys(HWND owner, UINT type, const std::vector<BoxKey>& keys)
{
    TestInteractiveMessageBoxes(TRUE);
    std::thread person([&] {
        HWND box = nullptr;
        if (!testwait::WaitUntil([&] {
                box = FindWindowA("KelborMessageBox", "Keys");
                return box && GetFocus() == box;
            }))
            return;
        for (const BoxKey& k : keys) {
            if (k.shift)
                TestKeyDown(VK_SHIFT);
            TestKeyPress(k.vk);
            if (k.shift)
                TestKeyUp(VK_SHIFT);
        }
    });
    int answer = MessageBoxA(owner, "Replace the file?", "Keys", type);
    person.join();
    TestInteractiveMessageBoxes(FALSE);
    return answer;
}

} // namespace

TEST_F(UserTest, MessageBoxKeysMoveTheFocusBetweenItsButtons)
{
    HWND owner = Top("Owner", 0, 0, 300, 200);
    TestPump(50);
    const BoxKey tab{VK_TAB}, backTab{VK_TAB, true}, right{VK_RIGHT}, left{VK_LEFT},
        down{VK_DOWN}, up{VK_UP}, enter{VK_RETURN}, space{VK_SPACE};
    struct Case {
        UINT type;
        std::vector<BoxKey> keys;
        int want;
    } cases[] = {
        {MB_YESNOCANCEL, {enter}, IDYES},
        {MB_YESNOCANCEL, {tab, enter}, IDNO},
        {MB_YESNOCANCEL, {tab, tab, space}, IDCANCEL},
        {MB_YESNOCANCEL, {tab, tab, tab, enter}, IDYES}, // round again
        {MB_YESNOCANCEL, {backTab, enter}, IDCANCEL},
        {MB_YESNOCANCEL, {right, right, left, enter}, IDNO},
        {MB_YESNOCANCEL, {down, space}, IDNO},
        {MB_YESNOCANCEL, {up, up, enter}, IDNO},
        {MB_OKCANCEL, {right, space}, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, {enter}, IDNO},
        {MB_YESNO | MB_DEFBUTTON2, {backTab, enter}, IDYES},
        {MB_OK, {tab, enter}, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << ", " << c.keys.size() << " keys");
        EXPECT_EQ(AnswerBoxWithKeys(owner, c.type, c.keys), c.want);
        EXPECT_EQ(FindWindowA("KelborMessageBox", nullptr), nullptr);
    }
}

TEST_F(UserTest, MessageBoxFramesTheFocusedButton)
{
    HWND owner = Top("Owner", 0, 0, 300, 200);
    TestPump(50);
    TestInteractiveMessageBoxes(TRUE);
    // The "No" button's left edge, before and after Tab moves the focus onto it.
    std::vector<uint32_t> edges[2];
    std::thread person([&] {
        HWND box = nullptr;
        if (!testwait::WaitUntil([&] {
                box = FindWindowA("KelborMessageBox", "Frame");
                return box && GetFocus() == box;
            }))
            return;
        auto edgeOfNo = [&] {
            // Three 75-pixel buttons 6 apart, centred in the client area, 12 above its bottom.
            RECT c;
            GetClientRect(box, &c);
            POINT p{(c.right - (3 * 75 + 12)) / 2 + 81, c.bottom - 12 - 12};
            ClientToScreen(box, &p);
            TestImage shot;
            TestCaptureDesktop(&shot);
            return shot.At(p.x, p.y);
        };
        testwait::WaitUntil([&] { return edgeOfNo() == 0xFFFFFFu; }); // painted, not focused
        edges[0].push_back(edgeOfNo());
        TestKeyPress(VK_TAB);
        // The button repaints face first, frame last: a capture in between sees the face, so
        // the wait is for the frame itself.
        testwait::WaitUntil([&] { return edgeOfNo() == 0x000000u; });
        edges[1].push_back(edgeOfNo());
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(MessageBoxA(owner, "Save the changes?", "Frame", MB_YESNOCANCEL), IDCANCEL);
    person.join();
    TestInteractiveMessageBoxes(FALSE);
    ASSERT_EQ(edges[0].size(), 1u);
    ASSERT_EQ(edges[1].size(), 1u);
    EXPECT_EQ(edges[0][0], 0xFFFFFFu); // a plain button's highlight
    EXPECT_EQ(edges[1][0], 0x000000u); // the focused one's dark frame
}
