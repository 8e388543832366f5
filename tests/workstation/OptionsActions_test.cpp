// The Options listing's dialogs as the file list opens them: copies in and out of the settings.
#include "workstation/views/OptionsActions.h"

#include "WorkstationFixture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace {

// Once the dialog's loop runs (a thread timer fires inside it), `change` runs on the dialog and
// its Exit button ends it.
std::function<void(HWND)> g_change;
// Id of the running thread timer. The tick that finds the dialog sets it to 0, so a test reading 0
// afterwards knows the dialog really came up.
UINT_PTR g_timer = 0;

// A tick that comes before a window with control 1004 is active returns early and leaves the timer
// running, so the next tick tries again.
void CALLBACK CloseWhenOpen(HWND, UINT, UINT_PTR, DWORD)
{
    HWND dialog = GetActiveWindow();
    if (!dialog || !GetDlgItem(dialog, 1004))
        return;
    KillTimer(nullptr, g_timer);
    g_timer = 0;
    if (g_change)
        g_change(dialog);
    // Posted rather than sent, so the dialog handles it from its own loop once this callback has
    // returned.
    PostMessageA(dialog, WM_COMMAND, 1004, 0);
}

class OptionsActionsTest : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        g_timer = SetTimer(nullptr, 0, 1, CloseWhenOpen);
    }
    void TearDown() override
    {
        // Non-zero here means no dialog was found; the timer would otherwise go on firing into the
        // next test.
        if (g_timer)
            KillTimer(nullptr, g_timer);
        // The lambda can hold references into the finished test, so it must not outlive it.
        g_change = nullptr;
        WorkstationTest::TearDown();
    }
    WorkstationSettings settings;
    SettingsHost host;
};

TEST_F(OptionsActionsTest, ChangeDefaultsCopiesBackAndFixesTheSortKey)
{
    std::string palette(768, '\x05');
    WriteBytes("palette.lmp", palette);
    settings.m_SortType = 4;
    settings.m_SortTypeByExtension = true;
    settings.m_GammaCorrect = 0.5;
    g_change = [&](HWND dialog) {
        CheckDlgButton(dialog, 1106, BST_UNCHECKED); // sort by extension off
        SetDlgItemTextA(dialog, 1079, Path("palette.lmp").c_str());
    };
    ChangeDefaults(settings, host);
    EXPECT_EQ(g_timer, 0u) << "the dialog opened";
    EXPECT_FALSE(settings.m_SortTypeByExtension);
    EXPECT_EQ(settings.m_SortType, 2) << "key 4 turns into 2";
    EXPECT_EQ(settings.m_PalettePath, Path("palette.lmp"));
    ASSERT_NE(settings.Palette(), nullptr);
    EXPECT_EQ(settings.Palette()[0], 5);
}

TEST_F(OptionsActionsTest, FileFiltersEditTheHiddenFiles)
{
    settings.m_FileExceptions = {{"/q/a.txt"}, {"/q/b.txt"}};
    g_change = [](HWND dialog) {
        // Only row 0 is selected, so Remove must take /q/a.txt and leave /q/b.txt.
        SendDlgItemMessageA(dialog, 1073, LB_SETSEL, TRUE, 0);
        SendMessageA(dialog, WM_COMMAND, 1075, 0); // Remove
    };
    EditFileFilters(settings);
    EXPECT_EQ(g_timer, 0u) << "the dialog opened";
    ASSERT_EQ(settings.m_FileExceptions.size(), 1u);
    EXPECT_EQ(settings.m_FileExceptions[0].File_Name, "/q/b.txt");

    std::vector<std::string> directories = {"/q/id1/maps/"};
    g_change = nullptr;
    // The first dialog's tick killed the timer. Without a new one nothing would press Exit and
    // this call would not return.
    g_timer = SetTimer(nullptr, 0, 1, CloseWhenOpen);
    EditDirectoryFilters(directories);
    EXPECT_THAT(directories, ElementsAre("/q/id1/maps/"));
}

} // namespace
