// The import report on the headless desktop: its size, its texts, OK and the close box, and its
// picture against a reviewed PNG.
#include "game/ImportReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#define KELBOR_WIN32_TEST_DIR KELBOR_GAME_TEST_DIR
#include "win32/golden_util.h"
#include "win32/testing.h"

namespace {

struct ReportShown {
    HWND dialog = nullptr;
    RECT client{};
    std::vector<std::string> texts;
    TestImage shot;
    bool useClose = false;
};
ReportShown* g_shown = nullptr;

// The report's height with no notes: the rows of the title and the four counts and the OK
// button, as the report lays them out.
constexpr LONG kReportHeight = 163;

BOOL CALLBACK CollectText(HWND child, LPARAM)
{
    char text[128] = {};
    GetWindowTextA(child, text, sizeof text);
    g_shown->texts.push_back(text);
    return TRUE;
}

// On screen: look at it, then end it with OK (a click on the button) or the close box.
void OnShown(HWND dialog)
{
    g_shown->dialog = dialog;
    GetClientRect(dialog, &g_shown->client);
    EnumChildWindows(dialog, CollectText, 0);
    TestPump(100);
    TestCaptureWindow(dialog, &g_shown->shot);
    if (g_shown->useClose) {
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        return;
    }
    HWND ok = GetDlgItem(dialog, 1);
    RECT r;
    GetWindowRect(ok, &r);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Installs a watcher of the shown report for one test and takes it away again, also when the
// test stops early: no other test meets a hook or a desktop left behind.
class Watch {
public:
    explicit Watch(void (*onShown)(HWND), ReportShown* shown = nullptr)
    {
        TestResetDesktop(800, 600);
        g_shown = shown;
        ImportReportShownHook = onShown;
    }
    ~Watch()
    {
        ImportReportShownHook = nullptr;
        g_shown = nullptr;
        TestResetDesktop();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

} // namespace

TEST(ImportReport, ShowsTitleAndCountLinesAndEndsWithOk)
{
    ReportShown shown;
    Watch watch(OnShown, &shown);
    ImportCounts counts;
    counts.geometric_objects = 12;
    counts.entities = 1;
    counts.invalid_geometries = 0;
    counts.unknown_lines = 3;
    EXPECT_EQ(ShowResultsReport("Hexen 2 Map Status", counts), 1);
    ASSERT_NE(shown.dialog, nullptr);
    EXPECT_FALSE(IsWindow(shown.dialog));
    const std::vector<std::string> want = {"", "Hexen 2 Map Status", "12 Geometric Objects",
        "1 Hexen 2 Entitiy", "0 Invalid Geometries", "3 Unknown Lines", "OK"};
    EXPECT_EQ(shown.texts, want);
    // Short texts: the narrowest width the report takes.
    EXPECT_EQ(shown.client.right, 216);
    EXPECT_EQ(shown.client.bottom, kReportHeight);
    golden::Compare(shown.shot, "import_report.png");

    // The close box ends it as well.
    ReportShown closed;
    closed.useClose = true;
    g_shown = &closed;
    EXPECT_EQ(ShowResultsReport("Hexen 2 Map Status", ImportCounts()), 1);
    EXPECT_FALSE(IsWindow(closed.dialog));
}

TEST(ImportReport, NotesStandUnderTheCountsAndTheReportGrowsForThem)
{
    ReportShown shown;
    Watch watch(OnShown, &shown);
    ImportCounts counts;
    for (int i = 1; i <= 12; i++)
        counts.notes.push_back("Note " + std::to_string(i) + ".");
    EXPECT_EQ(ShowResultsReport("Hexen 2 Map Status", counts), 1);
    std::vector<std::string> want = {"", "Hexen 2 Map Status", "0 Geometric Objects",
        "0 Hexen 2 Entities", "0 Invalid Geometries", "0 Unknown Lines"};
    for (int i = 1; i <= 10; i++)
        want.push_back("Note " + std::to_string(i) + ".");
    want.push_back("... and 2 more.");
    want.push_back("OK");
    EXPECT_EQ(shown.texts, want);
    // One row of 13 pixels and a gap of 4 for each of the eleven short notes.
    EXPECT_EQ(shown.client.bottom, kReportHeight + 11 * 17);
}

namespace {

struct NoteFit {
    std::string text;
    RECT box{};
    RECT needed{};
};
std::vector<NoteFit>* g_noteFits = nullptr;

BOOL CALLBACK MeasureNote(HWND child, LPARAM)
{
    char text[1024] = {};
    GetWindowTextA(child, text, sizeof text);
    NoteFit fit;
    fit.text = text;
    GetClientRect(child, &fit.box);
    HDC dc = GetDC(child);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(child, WM_GETFONT, 0, 0));
    fit.needed = RECT{0, 0, fit.box.right, 0};
    DrawTextA(dc, text, -1, &fit.needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(child, dc);
    g_noteFits->push_back(fit);
    return TRUE;
}

void MeasureAndClose(HWND dialog)
{
    EnumChildWindows(dialog, MeasureNote, 0);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
}

std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

} // namespace

// A note longer than a line, with a path longer than a line, is shown whole: every word of it,
// in a box as wide and as high as its lines need.
TEST(ImportReport, ALongNoteWithALongPathIsShownWhole)
{
    std::vector<NoteFit> fits;
    g_noteFits = &fits;
    Watch watch(MeasureAndClose);
    ImportCounts counts;
    const std::string path = "/home/mapper/levels/hexen2/the-castle-of-the-four-winds/"
                             "textures-that-came-with-the-level/castle.wad";
    counts.notes.push_back("The WAD file \"" + path
        + "\" that the map names was not found: its textures were not loaded.");
    counts.notes.push_back("Short.");
    EXPECT_EQ(ShowResultsReport("Hexen 2 Map Status", counts), 1);
    int notesSeen = 0;
    for (const NoteFit& fit : fits) {
        bool note = false;
        for (const std::string& wanted : counts.notes)
            note = note || (!fit.text.empty() && Squeezed(fit.text) == Squeezed(wanted));
        if (!note)
            continue;
        notesSeen++;
        EXPECT_LE(fit.needed.right, fit.box.right) << fit.text;
        EXPECT_LE(fit.needed.bottom, fit.box.bottom) << fit.text;
    }
    EXPECT_EQ(notesSeen, 2);
    g_noteFits = nullptr;
}
