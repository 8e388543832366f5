// The print dialog and the printer behind it: settings without a dialog, the dialog driven by
// input, and pages written as PNG files.
#include "dialog_person.h"
#include "golden_util.h"
#include "user_recorder.h"
#include "win32/commdlg.h"

#include <cstdlib>
#include <filesystem>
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
    Person p("Print", [&](HWND dlg, Person& me) {
        ClickControl(dlg, kCopies);
        TestKeyPress(VK_END);
        TestKeyPress(VK_BACK);
        TestTypeText("2");
        if (!WaitFor([&] { return GetDlgItemInt(dlg, kCopies, nullptr, FALSE) == 2; }))
            me.Fail("copies not typed");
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

// The pages are files: the print dialog and its set-up say which folder they go to, and that
// each page is a PNG picture there.
TEST_F(Printing, TheDialogsSayWhereThePagesGo)
{
    // A folder named the same on every machine, so that the picture can be compared.
    setenv("KELBOR_PRINT_FOLDER", "/tmp/kelbor-print-pages", 1);
    for (const DWORD flags : {DWORD(PD_RETURNDC), DWORD(PD_PRINTSETUP | PD_RETURNIC)}) {
        const char* title = (flags & PD_PRINTSETUP) ? "Print Setup" : "Print";
        SCOPED_TRACE(title);
        PRINTDLGA pd = Pd(flags);
        std::string where, comment;
        TestImage shot;
        Person p(title, [&](HWND dlg, Person&) {
            where = Text(dlg, 1095);
            comment = Text(dlg, 1094);
            TestCaptureWindow(dlg, &shot);
            TestKeyPress(VK_ESCAPE);
        });
        EXPECT_FALSE(PrintDlgA(&pd));
        p.Join();
        EXPECT_EQ(p.failure, "");
        EXPECT_EQ(where, "/tmp/kelbor-print-pages");
        EXPECT_EQ(comment, "Each page is saved there as a PNG picture.");
        if (!(flags & PD_PRINTSETUP)) {
            ASSERT_GT(shot.width, 0);
            golden::Compare(shot, "print_dialog.png");
        }
    }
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

// A job never writes over the pages of an earlier one with the same name: its pages take the
// next numbers free in the folder, and the earlier pages keep what they showed.
TEST_F(Printing, ALaterJobNeverWritesOverAnEarlierJobsPages)
{
    TestInteractiveCommonDialogs(FALSE);
    PRINTDLGA pd = Pd(PD_RETURNDEFAULT);
    ASSERT_TRUE(PrintDlgA(&pd));
    auto* names = (DEVNAMES*)GlobalLock(pd.hDevNames);
    ASSERT_NE(names, nullptr);
    const std::string driver = (const char*)names + names->wDriverOffset;
    const std::string device = (const char*)names + names->wDeviceOffset;
    GlobalUnlock(pd.hDevNames);
    // Each job prints one page with a black box at its own place.
    const RECT boxes[3] = {{10, 10, 20, 20}, {40, 40, 50, 50}, {70, 70, 80, 80}};
    for (const RECT& box : boxes) {
        HDC dc = CreateDCA(driver.c_str(), device.c_str(), nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOA doc{sizeof doc, "Untitled", nullptr, nullptr, 0};
        ASSERT_GT(StartDocA(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        FillRect(dc, &box, (HBRUSH)GetStockObject(BLACK_BRUSH));
        ASSERT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
    }
    const char* files[3] = {"Untitled 001.png", "Untitled 002.png", "Untitled 003.png"};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(files[i]);
        TestImage page;
        ASSERT_TRUE(golden::ReadPng(folder + "/out/" + files[i], &page));
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(page.At(boxes[j].left + 5, boxes[j].top + 5), i == j ? 0u : 0xFFFFFFu) << j;
    }
    // Nothing else was left in the folder (no half-written page).
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder + "/out"))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 3);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

// Headless, a scripted answer comes first: copies and orientation, or cancelled; no dialog.
TEST_F(Printing, ScriptedAnswersServeThePrintDialog)
{
    TestInteractiveCommonDialogs(FALSE);
    PRINTDLGA pd = Pd(PD_RETURNDC);
    TestScriptPrint(TRUE, 3, TRUE);
    TestScriptPrint(FALSE);
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(pd.nCopies, 3);
    auto* mode = (DEVMODEA*)GlobalLock(pd.hDevMode);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode->dmCopies, 3);
    GlobalUnlock(pd.hDevMode);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 1100);
    DeleteDC(pd.hDC);
    HGLOBAL before = pd.hDevMode;
    EXPECT_FALSE(PrintDlgA(&pd)); // the cancelled answer
    EXPECT_EQ(pd.hDevMode, before);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_FALSE(PrintDlgA(&pd)); // nothing scripted, nobody to ask
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
}

PAGESETUPDLGA Psd(DWORD flags)
{
    PAGESETUPDLGA psd{};
    psd.lStructSize = sizeof psd;
    psd.Flags = flags;
    return psd;
}

bool Same(RECT a, RECT b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Page set-up: the paper and margins in the caller's units, the orientation in the settings.
TEST_F(Printing, PageSetupAnswersPaperMarginsAndOrientation)
{
    TestInteractiveCommonDialogs(FALSE);
    PAGESETUPDLGA d = Psd(PSD_RETURNDEFAULT);
    ASSERT_TRUE(PageSetupDlgA(&d));
    EXPECT_EQ(d.ptPaperSize.x, 8500);
    EXPECT_EQ(d.ptPaperSize.y, 11000);
    EXPECT_TRUE(Same(d.rtMargin, RECT{1000, 1000, 1000, 1000}));
    EXPECT_TRUE(d.Flags & PSD_INTHOUSANDTHSOFINCHES);
    ASSERT_NE(d.hDevMode, nullptr);
    ASSERT_NE(d.hDevNames, nullptr);
    // Defaults cannot be asked for over settings the caller holds.
    EXPECT_FALSE(PageSetupDlgA(&d));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)PDERR_RETDEFFAILURE);
    // Scripted: landscape swaps the paper; margins in hundredths of millimetres.
    PAGESETUPDLGA m = Psd(PSD_INHUNDREDTHSOFMILLIMETERS | PSD_MARGINS);
    m.rtMargin = RECT{500, 500, 500, 500};
    RECT want{1000, 1500, 2000, 2500};
    TestScriptPageSetup(TRUE, TRUE, &want);
    ASSERT_TRUE(PageSetupDlgA(&m));
    EXPECT_EQ(m.ptPaperSize.x, 27940);
    EXPECT_EQ(m.ptPaperSize.y, 21590);
    EXPECT_TRUE(Same(m.rtMargin, want));
    auto* mode = (DEVMODEA*)GlobalLock(m.hDevMode);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(m.hDevMode);
    // Cancelled, and margins that leave no page, change nothing.
    RECT kept = m.rtMargin;
    HGLOBAL keptMode = m.hDevMode;
    TestScriptPageSetup(FALSE);
    EXPECT_FALSE(PageSetupDlgA(&m));
    RECT huge{20000, 0, 20000, 0};
    TestScriptPageSetup(TRUE, TRUE, &huge);
    EXPECT_FALSE(PageSetupDlgA(&m));
    EXPECT_TRUE(Same(m.rtMargin, kept));
    EXPECT_EQ(m.hDevMode, keptMode);
    PAGESETUPDLGA bad = Psd(0);
    bad.lStructSize = 12;
    EXPECT_FALSE(PageSetupDlgA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);
    for (PAGESETUPDLGA* p : {&d, &m}) {
        GlobalFree(p->hDevMode);
        GlobalFree(p->hDevNames);
    }
}

// The interactive form: typed margins below the caller's minimum are refused until fixed.
TEST_F(Printing, PageSetupFormTakesTypedMargins)
{
    PAGESETUPDLGA psd = Psd(PSD_MINMARGINS);
    psd.rtMinMargin = RECT{250, 250, 250, 250};
    Person p("Page Setup", [&](HWND dlg, Person& me) {
        ClickControl(dlg, kLandscape);
        SetDlgItemTextA(dlg, 1155, "0.1"); // left, below the minimum
        ClickControl(dlg, IDOK);
        if (!WaitFor([] { return TestMessageBoxLog().size() == 1; }))
            me.Fail("no complaint");
        SetDlgItemTextA(dlg, 1155, "0.5");
        SetDlgItemTextA(dlg, 1158, "1.25"); // bottom
        ClickControl(dlg, IDOK);
    });
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(PageSetupDlgA(&psd));
    p.Join();
    EXPECT_EQ(p.failure, "");
    EXPECT_TRUE(Same(psd.rtMargin, RECT{500, 1000, 1000, 1250}));
    EXPECT_EQ(psd.ptPaperSize.x, 11000);
    auto* mode = (DEVMODEA*)GlobalLock(psd.hDevMode);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
    GlobalUnlock(psd.hDevMode);
    GlobalFree(psd.hDevMode);
    GlobalFree(psd.hDevNames);
}

} // namespace
