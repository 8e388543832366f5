// The colour chooser in its interactive form, driven by input on the headless desktop.
#include "dialog_person.h"
#include "user_recorder.h"
#include "win32/commdlg.h"

using namespace person;

namespace {

enum {
    kDefine = 719,
    kHue = 703,
    kSat = 704,
    kLum = 705,
    kRed = 706,
    kGreen = 707,
    kAdd = 712
};

// GetDlgItemInt answers 0 for a field that holds 0 and also for an empty one, so the tests wait
// for values other than 0, such as 255, 20 or 9.
int Field(HWND dlg, int id) { return (int)GetDlgItemInt(dlg, id, nullptr, FALSE); }

class ColorDialogs : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        TestInteractiveCommonDialogs(TRUE);
        // Sixteen different greys, so a slot overwritten by mistake shows: RGB(1, 1, 1) in slot 1
        // must survive an addition to slot 0.
        for (int i = 0; i < 16; i++)
            custom[i] = RGB(i, i, i);
    }
    void TearDown() override
    {
        TestInteractiveCommonDialogs(FALSE);
        UserTest::TearDown();
    }
    // The struct points at the fixture's own array, so a colour added in the dialog is read back
    // from custom after the call. The start colour is taken up when CC_RGBINIT is set.
    CHOOSECOLORA Cc(DWORD flags, COLORREF start)
    {
        CHOOSECOLORA cc{};
        cc.lStructSize = sizeof cc;
        cc.rgbResult = start;
        cc.lpCustColors = custom;
        cc.Flags = flags;
        return cc;
    }
    COLORREF custom[16];
};

TEST_F(ColorDialogs, FullFormEditsTheColourAndAddsACustomOne)
{
    CHOOSECOLORA cc = Cc(CC_RGBINIT | CC_FULLOPEN, RGB(255, 0, 0));
    int hsl[3] = {-1, -1, -1}, hueAfter = -1;
    bool defineEnabled = true;
    Person p("Color", [&](HWND dlg, Person& me) {
        WaitFor([&] { return Field(dlg, kRed) == 255; });
        hsl[0] = Field(dlg, kHue);
        hsl[1] = Field(dlg, kSat);
        hsl[2] = Field(dlg, kLum);
        defineEnabled = IsWindowEnabled(GetDlgItem(dlg, kDefine));
        ClickControl(dlg, kGreen);
        // Green starts as the single digit 0. End and Backspace empty the field, so the typed text
        // makes 128 and not 1280 or 0128.
        TestKeyPress(VK_END);
        TestKeyPress(VK_BACK);
        TestTypeText("128");
        // The hue circle has 240 steps here: RGB(255, 128, 0) lies at 60 * 128 / 255, about 30
        // degrees, and 30 * 240 / 360 gives 20.
        if (!WaitFor([&] { return Field(dlg, kHue) == 20; }))
            me.Fail("hue did not follow green");
        hueAfter = Field(dlg, kHue);
        ClickControl(dlg, kAdd);
        ClickControl(dlg, IDOK);
    });
    ASSERT_TRUE(ChooseColorA(&cc));
    p.Join();
    EXPECT_EQ(p.failure, "");
    EXPECT_EQ(hsl[0], 0);
    EXPECT_EQ(hsl[1], 240);
    EXPECT_EQ(hsl[2], 120);
    EXPECT_FALSE(defineEnabled);
    EXPECT_EQ(hueAfter, 20);
    EXPECT_EQ(cc.rgbResult, RGB(255, 128, 0));
    EXPECT_EQ(custom[0], RGB(255, 128, 0));
    EXPECT_EQ(custom[1], RGB(1, 1, 1));
}

TEST_F(ColorDialogs, SmallFormPicksABasicColourAndOpensOnRequest)
{
    CHOOSECOLORA cc = Cc(0, RGB(1, 2, 3));
    bool hiddenAtFirst = false, shownAfter = false;
    int red = -1;
    Person p("Color", [&](HWND dlg, Person& me) {
        WaitFor([&] { return Painted(dlg); });
        hiddenAtFirst = !IsWindowVisible(GetDlgItem(dlg, kRed));
        // The top cell of the last column: white. Cells are 18 by 14 dialog units from (6,16).
        RECT cell{7 * 18 + 6 + 8, 16 + 6, 0, 0};
        // The sums give (140, 22) in dialog units: column 7 starts at 7 * 18 + 6 = 132, and 8 more
        // lands inside it. The click needs pixels, hence the mapping.
        MapDialogRect(dlg, &cell);
        ClickClient(dlg, cell.left, cell.top);
        ClickControl(dlg, kDefine);
        if (!WaitFor([&] { return IsWindowVisible(GetDlgItem(dlg, kRed)); }))
            me.Fail("the full form did not open");
        shownAfter = IsWindowVisible(GetDlgItem(dlg, kRed));
        red = Field(dlg, kRed);
        TestKeyPress(VK_RETURN);
    });
    ASSERT_TRUE(ChooseColorA(&cc));
    p.Join();
    EXPECT_EQ(p.failure, "");
    EXPECT_TRUE(hiddenAtFirst);
    EXPECT_TRUE(shownAfter);
    EXPECT_EQ(red, 255);
    EXPECT_EQ(cc.rgbResult, RGB(255, 255, 255));
}

TEST_F(ColorDialogs, CancelLeavesEverythingAlone)
{
    CHOOSECOLORA cc = Cc(CC_RGBINIT | CC_FULLOPEN, RGB(9, 9, 9));
    Person p("Color", [&](HWND dlg, Person&) {
        WaitFor([&] { return Field(dlg, kRed) == 9; });
        // Adding puts RGB(9, 9, 9) on the dialog's list, but slot 0 of the caller's array must
        // still be black after Escape.
        ClickControl(dlg, kAdd);
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_FALSE(ChooseColorA(&cc));
    p.Join();
    EXPECT_EQ(p.failure, "");
    EXPECT_EQ(cc.rgbResult, RGB(9, 9, 9));
    EXPECT_EQ(custom[0], RGB(0, 0, 0));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

} // namespace
