// The print dialog and the printer behind it: settings without a dialog, the dialog driven by
// input, and pages written as PNG files.
#include "dialog_person.h"
#include "golden_util.h"
#include "user_recorder.h"
#include "win32/commdlg.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

using namespace person;

namespace {

enum {
    kCopies = 1154,
    kLandscape = 1057
};

class Printing : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        char tmpl[] = "/tmp/kelbor-print-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        setenv("KELBOR_PRINT_FOLDER", (folder + "/out").c_str(), 1);
        TestInteractiveCommonDialogs(TRUE);
    }
    void TearDown() override
    {
        TestInteractiveCommonDialogs(FALSE);
        unsetenv("KELBOR_PRINT_FOLDER");
        EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
        UserTest::TearDown();
    }
    PRINTDLGA Pd(DWORD flags)
    {
        PRINTDLGA pd{};
        pd.lStructSize = sizeof pd;
        pd.Flags = flags;
        pd.nCopies = 1;
        return pd;
    }
    std::string folder;
};

TEST_F(Printing, TheDefaultPrinterAnswersWithoutADialog)
{
    TestInteractiveCommonDialogs(FALSE);
    PRINTDLGA pd = Pd(PD_RETURNDEFAULT | PD_NOPAGENUMS | PD_NOSELECTION);
    ASSERT_TRUE(PrintDlgA(&pd));
    ASSERT_NE(pd.hDevNames, nullptr);
    ASSERT_NE(pd.hDevMode, nullptr);
    EXPECT_EQ(pd.hDC, nullptr);
    auto* names = (DEVNAMES*)GlobalLock(pd.hDevNames);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ((const char*)names + names->wDeviceOffset, "Kelbor PNG Printer");
    HDC dc = CreateDCA((const char*)names + names->wDriverOffset,
        (const char*)names + names->wDeviceOffset, (const char*)names + names->wOutputOffset,
        nullptr);
    GlobalUnlock(pd.hDevNames);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 850);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1100);
    DeleteDC(dc);
    // Asking again while holding settings would lose them: refused.
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)PDERR_RETDEFFAILURE);
    // Nobody to answer the dialog: cancelled.
    pd.Flags = PD_RETURNDC;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

TEST_F(Printing, PagesBecomePngFiles)
{
    PRINTDLGA pd = Pd(PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE);
    Person p("Print", [&](HWND dlg, Person& p) {
        ClickControl(dlg, kCopies);
        TestKeyPress(VK_END);
        TestKeyPress(VK_BACK);
        TestTypeText("2");
        if (!WaitFor([&] { return GetDlgItemInt(dlg, kCopies, nullptr, FALSE) == 2; }))
            p.Fail("copies not typed");
        TestKeyPress(VK_RETURN);
    });
    ASSERT_TRUE(PrintDlgA(&pd));
    p.Join();
    EXPECT_EQ(p.failure, "");
    EXPECT_EQ(pd.nCopies, 2);
    ASSERT_NE(pd.hDC, nullptr);
    HDC dc = pd.hDC;
    EXPECT_EQ(EndPage(dc), SP_ERROR); // no document yet
    DOCINFOA doc{sizeof doc, "Level/../One", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    RECT box{10, 10, 20, 20};
    FillRect(dc, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0); // a new page starts white
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    TestImage one, two;
    ASSERT_TRUE(golden::ReadPng(folder + "/out/Level_.._One 001.png", &one));
    ASSERT_TRUE(golden::ReadPng(folder + "/out/Level_.._One 002.png", &two));
    ASSERT_EQ(one.width, 850);
    ASSERT_EQ(one.height, 1100);
    EXPECT_EQ(one.At(15, 15), 0u);
    EXPECT_EQ(one.At(20, 20), 0xFFFFFFu);
    EXPECT_EQ(one.At(5, 5), 0xFFFFFFu);
    EXPECT_EQ(two.At(15, 15), 0xFFFFFFu);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

TEST_F(Printing, SetUpChoosesTheOrientation)
{
    PRINTDLGA pd = Pd(PD_PRINTSETUP | PD_RETURNIC);
    Person p("Print Setup", [&](HWND dlg, Person&) {
        ClickControl(dlg, kLandscape);
        ClickControl(dlg, IDOK);
    });
    ASSERT_TRUE(PrintDlgA(&pd));
    p.Join();
    EXPECT_EQ(p.failure, "");
    auto* mode = (DEVMODEA*)GlobalLock(pd.hDevMode);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(pd.hDevMode);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 1100);
    DeleteDC(pd.hDC);
    // Cancelled: the settings stay as they were.
    HGLOBAL before = pd.hDevMode;
    Person q("Print Setup", [&](HWND, Person&) { TestKeyPress(VK_ESCAPE); });
    EXPECT_FALSE(PrintDlgA(&pd));
    q.Join();
    EXPECT_EQ(pd.hDevMode, before);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

} // namespace
