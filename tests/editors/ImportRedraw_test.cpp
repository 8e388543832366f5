// File > Hexen Import with a design view open: while the map is read only the progress window
// paints between its steps; the views paint once the import is over, and the new document's
// view shows the level.
#include "DesignWindowFixture.h"
#include "win32/golden_util.h"

#include "game/ImportReport.h"
#include "model/DesignObject.h"
#include "model/World.h"

#include <fstream>
#include <string>

namespace {

// WM_PAINTs served to each counted window, and each one's own procedure.
struct PaintCounter {
    HWND hwnd = nullptr;
    WNDPROC old = nullptr;
    int paints = 0;
};
PaintCounter g_counted;
// Paints of the counted view seen while the progress window was up.
int g_paintsWhileReading = 0;

LRESULT CALLBACK CountPaints(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT && hwnd == g_counted.hwnd) {
        g_counted.paints++;
        if (GetProgressWindow() != nullptr)
            g_paintsWhileReading++;
    }
    return CallWindowProcA(g_counted.old, hwnd, msg, wParam, lParam);
}

void CountPaintsOf(HWND hwnd)
{
    g_counted = PaintCounter{};
    g_paintsWhileReading = 0;
    g_counted.hwnd = hwnd;
    g_counted.old = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)CountPaints);
}

void StopCounting()
{
    if (g_counted.hwnd && IsWindow(g_counted.hwnd))
        SetWindowLongPtrA(g_counted.hwnd, GWLP_WNDPROC, (LONG_PTR)g_counted.old);
    g_counted.hwnd = nullptr;
}

// `rows` x 10 boxes of 64 units, 96 apart: seven lines a brush.
void WriteBoxesMap(const std::string& path, int rows)
{
    std::ofstream out(path, std::ios::binary);
    out << "{\n\"classname\" \"worldspawn\"\n";
    for (int i = 0; i < rows * 10; i++) {
        const int x0 = (i % 10) * 96 - 480, y0 = (i / 10) * 96 - 480;
        const std::string a = std::to_string(x0), b = std::to_string(x0 + 64);
        const std::string c = std::to_string(y0), d = std::to_string(y0 + 64);
        out << "{\n( " << b << ' ' << d << " 0 ) ( " << a << ' ' << d << " 0 ) ( " << a << ' ' << c
            << " 0 ) w 0 0 0 1 1\n"
            << "( " << b << ' ' << d << " 64 ) ( " << b << ' ' << c << " 64 ) ( " << a << ' ' << c
            << " 64 ) w 0 0 0 1 1\n"
            << "( " << b << ' ' << c << " 64 ) ( " << b << ' ' << c << " 0 ) ( " << a << ' ' << c
            << " 0 ) w 0 0 0 1 1\n"
            << "( " << b << ' ' << d << " 64 ) ( " << a << ' ' << d << " 64 ) ( " << a << ' ' << d
            << " 0 ) w 0 0 0 1 1\n"
            << "( " << a << ' ' << d << " 64 ) ( " << a << ' ' << c << " 64 ) ( " << a << ' ' << c
            << " 0 ) w 0 0 0 1 1\n"
            << "( " << b << ' ' << d << " 64 ) ( " << b << ' ' << d << " 0 ) ( " << b << ' ' << c
            << " 0 ) w 0 0 0 1 1\n}\n";
    }
    out << "}\n";
}

class ImportRedrawTest : public DesignWindowShellTest {
protected:
    void TearDown() override
    {
        StopCounting();
        ImportReportShownHook = nullptr;
        DesignWindowShellTest::TearDown();
    }
};

} // namespace

TEST_F(ImportRedrawTest, TheViewsPaintOnceTheImportEndsNotAtEveryLine)
{
    StartUntitled();
    // The view holds something to draw, so that every paint costs what it would.
    AddTetrahedron(0, 60);
    Pump();
    const std::string map = (dir / "boxes.map").string();
    const int rows = 10;
    WriteBoxesMap(map, rows);
    CountPaintsOf(canvas->GetHWND());
    // The map, then no texture file; the changed document is not kept; the report's OK.
    ImportReportShownHook = ClickDialogOk;
    ImportByMenu(map);
    // Read line by line (over 700 lines), the old view was painted at most as each of the two
    // progress windows (reading, textures) opened, not at the lines.
    EXPECT_LE(g_paintsWhileReading, 2);
    // Once more at most for the save question over it; the report comes after the view has gone.
    EXPECT_LE(g_counted.paints, 3);
    StopCounting();

    // The new document's view shows every box.
    Attach();
    EXPECT_EQ(Model()->world->root->CountMembers(), rows * 10);
    // The boxes are drawn over the background.
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    RECT r;
    GetWindowRect(child->GetDesignWindow()->GetHWND(), &r);
    golden::Compare(golden::Crop(shot, r), "import_redraw_boxes.png");
}
