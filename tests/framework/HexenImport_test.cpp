// File > Hexen Import on the real editor: a map the export wrote comes back as a new document
// with its report; cancels and a refused save question keep the document there was.
#include "DesignShellFixture.h"
#include "support/WaitUntil.h"

#include "editors/dialogs/GameSettingsDialog.h"
#include "framework/FileMenu.h"
#include "framework/Progress.h"
#include "game/ImportReport.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/EntityRecord.h"
#include "model/World.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

int g_reports = 0;
std::vector<std::string> g_reportTexts;
// The front frame's caption while the report was read.
std::string g_captionAtReport;

// A person reads the report and clicks its OK button.
void ReadReportAndClickOk(HWND dialog)
{
    g_reports++;
    g_reportTexts.clear();
    FrameWindow* front = FrontDocumentWindow();
    g_captionAtReport = front ? Caption(front->GetHWND()) : "";
    HWND ok = nullptr;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char text[128] = {};
        GetWindowTextA(c, text, sizeof text);
        if (text[0])
            g_reportTexts.push_back(text);
        if (std::string(text) == "OK")
            ok = c;
    }
    RECT r{};
    GetWindowRect(ok, &r);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class HexenImportTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        g_reports = 0;
        ImportReportShownHook = ReadReportAndClickOk;
    }
    void TearDown() override
    {
        ImportReportShownHook = nullptr;
        DesignShellTest::TearDown();
    }
    // The editor started with a tetrahedron in its untitled level, exported by File > Hexen
    // Export to the map `name`, whose path is answered.
    std::string StartAndExport(const char* name)
    {
        EXPECT_EQ(Start(""), 0);
        AddTetrahedron(0, 60);
        const std::string map = (dir / name).string();
        TestScriptFileName(map.c_str());
        FileMenuItem('E');
        EXPECT_TRUE(std::filesystem::exists(map));
        return map;
    }
};

} // namespace

TEST_F(HexenImportTest, AMapTheExportWroteComesBackAsANewDocumentWithItsReport)
{
    const std::string map = StartAndExport("level.map");
    ASSERT_FALSE(HasFailure());
    DesignDocument* before = Model();

    // Hexen Import: the map, then no texture file (the WAD dialog is cancelled), then the save
    // question of the changed document (No), then the report.
    ClearBoxLog();
    ImportByMenu(map);
    ASSERT_EQ(g_reports, 1);
    EXPECT_EQ(g_reportTexts,
        (std::vector<std::string>{"Hexen 2 Map Status", "1 Geometric Object", "1 Hexen 2 Entitiy",
            "0 Invalid Geometries", "0 Unknown Lines", "OK"}));
    const auto log = BoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Save changes to \"Untitled\"?");

    // A new document named after the map, untitled until it is saved, and changed.
    DesignDocument* d = Model();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d, before);
    EXPECT_EQ(Caption(Frame()->GetHWND()), "Kelbor Gridwork - level.GWX");
    EXPECT_TRUE(Frame()->IsUntitled());
    EXPECT_TRUE(d->IsDirty());
    // The tetrahedron (its 50-unit map corners back at 60 model units) and the player start
    // the export added.
    ModelObject* root = d->world->root;
    ASSERT_EQ(root->CountMembers(), 2);
    int polyhedra = 0, boxes = 0;
    for (int32_t i = 0; i < root->CountMembers(); i++) {
        ModelObject* o = root->GetMember(i);
        EntityRecord record;
        if (record.LoadFrom(o->GetAttributes()) == 1) {
            boxes++;
            continue;
        }
        polyhedra++;
        Fixed high = 0;
        for (int32_t k = 0; k < o->worldVertices->GetCount(); k++) {
            FixedPoint3 p;
            o->worldVertices->GetItem(k, &p);
            high = std::max({high, p.x, p.y, p.z});
        }
        EXPECT_NEAR(high / 65536.0, 60.0, 0.01);
    }
    EXPECT_EQ(polyhedra, 1);
    EXPECT_EQ(boxes, 1);

    // Save now asks for a document name: the map is not overwritten.
    const std::string saved = (dir / "level.GWX").string();
    TestScriptFileName(saved.c_str());
    TestKeyDown(VK_CONTROL);
    TestKeyPress('S');
    TestKeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_FALSE(Model()->IsDirty());
}

// A saved level is open when another map is imported: the frame, its design window and the
// Window menu name the new, unsaved document after the map, never after the level that was open,
// whether that level was left as it was or changed and not kept.
TEST_F(HexenImportTest, AnImportedMapIsNamedAfterTheMapNotAfterTheLevelThatWasOpen)
{
    struct Case {
        const char* name;
        bool changed;
    };
    for (const Case c : {Case{"left as it was", false}, Case{"changed and not kept", true}}) {
        SCOPED_TRACE(c.name);
        const std::string castle = StartAndExport("castle.map");
        ASSERT_FALSE(HasFailure());
        const std::string house = (dir / "house.GWX").string();
        TestScriptFileName(house.c_str());
        FileMenuItem('A');
        ASSERT_EQ(TestScriptsLeft(), 0);
        ASSERT_EQ(Caption(Frame()->GetHWND()), "Kelbor Gridwork - house.GWX");
        ASSERT_FALSE(Frame()->IsUntitled());
        if (c.changed)
            AddTetrahedron(100, 20);

        ClearBoxLog();
        g_reports = 0;
        g_captionAtReport.clear();
        TestScriptFileName(castle.c_str());
        TestScriptFileName(nullptr);
        if (c.changed)
            ScriptBox(IDNO);
        FileMenuItem('I');
        EXPECT_EQ(TestScriptsLeft(), 0);
        // The report of the map is read over the level it made.
        EXPECT_EQ(g_reports, 1);
        EXPECT_EQ(g_captionAtReport, "Kelbor Gridwork - castle.GWX");
        ASSERT_NE(Frame(), nullptr);
        EXPECT_EQ(Caption(Frame()->GetHWND()), "Kelbor Gridwork - castle.GWX");
        EXPECT_TRUE(Frame()->IsUntitled());
        char title[256] = {};
        Frame()->GetTitle(title);
        EXPECT_EQ(std::string(title), "castle.GWX");
        // No window of the program still carries the old level's name.
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            EXPECT_EQ(Caption(h).find("house"), std::string::npos) << Caption(h);
        Stop();
    }
}

namespace {

// The progress window's line at each step, and whether it was still the window the reading
// opened.
struct StageStep {
    std::string line;
    bool firstWindow;
};
std::vector<StageStep> g_steps;
std::weak_ptr<int> g_firstWindow;

void RecordStage(ProgressDialog* progress)
{
    if (g_steps.empty())
        g_firstWindow = progress->Alive();
    const std::shared_ptr<int> first = g_firstWindow.lock();
    g_steps.push_back(StageStep{progress->GetLine1() ? progress->GetLine1()->StoredText() : "",
        first && first == progress->Alive()});
}

} // namespace

// Reading the map and adding its textures go on in one progress window, which is gone once the
// new document is there.
TEST_F(HexenImportTest, ReadingAndAddingTexturesShareOneProgressWindow)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 60);
    const std::string map = (dir / "stages.map").string();
    TestScriptFileName(map.c_str());
    FileMenuItem('E');
    ASSERT_TRUE(std::filesystem::exists(map));
    Model()->SetDirty(0);
    g_steps.clear();
    ProgressStepHook = RecordStage;
    TestScriptFileName(map.c_str());
    TestScriptFileName(nullptr);
    FileMenuItem('I');
    ProgressStepHook = nullptr;
    Pump();
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(g_reports, 1);
    EXPECT_EQ(GetProgressWindow(), nullptr);
    bool reading = false, textures = false;
    for (const StageStep& step : g_steps) {
        reading |= step.line.rfind("Reading: ", 0) == 0;
        textures |= step.line.rfind("Adding WAD2 textures", 0) == 0;
        EXPECT_TRUE(step.firstWindow) << step.line;
    }
    EXPECT_TRUE(reading);
    EXPECT_TRUE(textures);
}

TEST_F(HexenImportTest, CancelsAndARefusedSaveQuestionKeepTheDocumentThereWas)
{
    const std::string map = StartAndExport("keep.map");
    ASSERT_FALSE(HasFailure());
    DesignDocument* before = Model();
    FrameWindow* frame = Front();

    // The open dialog cancelled.
    TestScriptFileName(nullptr);
    FileMenuItem('I');
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Model(), before);

    // Read, then Cancel at the save question: the import is dropped, and no report speaks of a
    // level that never opened.
    ClearBoxLog();
    TestScriptFileName(map.c_str());
    TestScriptFileName(nullptr);
    ScriptBox(IDCANCEL);
    FileMenuItem('I');
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Front(), frame);
    EXPECT_EQ(Model(), before);
    EXPECT_TRUE(before->IsDirty());
    EXPECT_EQ(g_reports, 0);

    // A file that is not there is not taken: nothing changes, nothing is reported.
    TestScriptFileName((dir / "gone.map").string().c_str());
    FileMenuItem('I');
    EXPECT_EQ(Front(), frame);
    EXPECT_EQ(Model(), before);
    EXPECT_EQ(g_reports, 0);
}

namespace {
std::string g_gameOptionsCaption;
void LookAndPressEscape(HWND dialog)
{
    char text[64] = {};
    GetWindowTextA(dialog, text, sizeof text);
    g_gameOptionsCaption = text;
    TestKeyPress(VK_ESCAPE);
}
} // namespace

TEST_F(HexenImportTest, GameOptionsFromTheFileMenuOpensTheSettingsDialog)
{
    ASSERT_EQ(Start(""), 0);
    GameSettingsShownHook = LookAndPressEscape;
    g_gameOptionsCaption.clear();
    DesignDocument* d = Model();
    // The dialog is left to the hook (the shell's observer would cancel it at once).
    OnNextBox([](ModalDialog*) {});
    FileMenuItem('G');
    EXPECT_EQ(g_gameOptionsCaption, "Game Options");
    // Cancelled: the document is as it was.
    EXPECT_EQ(Model(), d);
    EXPECT_FALSE(d->IsDirty());
    EntityRecord record;
    EXPECT_NE(record.LoadFrom(d->world->root->GetAttributes()), 1);
    GameSettingsShownHook = nullptr;
}

// Cancel stops the reading: what was read before it is the new level, its textures are looked
// for and the report is shown.
TEST_F(HexenImportTest, CancelOnTheProgressWindowStopsTheReadingAndKeepsWhatWasRead)
{
    ASSERT_EQ(Start(""), 0);
    DesignDocument* before = Model();
    // A map long enough to be still reading when the person reaches the button.
    const std::string map = (dir / "long.map").string();
    {
        std::ofstream out(map, std::ios::binary);
        out << "{\n\"classname\" \"worldspawn\"\n";
        for (int i = 0; i < 4000; i++) {
            const std::string a = std::to_string(200 * i), b = std::to_string(200 * i + 100);
            out << "{\n( " << b << " 100 0 ) ( " << a << " 100 0 ) ( " << a
                << " 0 0 ) w 0 0 0 1 1\n"
                << "( " << b << " 100 100 ) ( " << b << " 0 100 ) ( " << a
                << " 0 100 ) w 0 0 0 1 1\n"
                << "( " << b << " 0 100 ) ( " << b << " 0 0 ) ( " << a << " 0 0 ) w 0 0 0 1 1\n"
                << "( " << b << " 100 100 ) ( " << a << " 100 100 ) ( " << a
                << " 100 0 ) w 0 0 0 1 1\n"
                << "( " << a << " 100 100 ) ( " << a << " 0 100 ) ( " << a << " 0 0 ) w 0 0 0 1 1\n"
                << "( " << b << " 100 100 ) ( " << b << " 100 0 ) ( " << b
                << " 0 0 ) w 0 0 0 1 1\n}\n";
        }
        out << "}\n";
    }
    std::string caption, button;
    std::thread person([&] {
        // Waits for the window and its button to be on screen, then clicks the button until
        // the window goes.
        HWND progress = nullptr, cancel = nullptr;
        testwait::WaitUntil([&] {
            progress = FindWindowA("Kelbor:WindoidProc", "Kelbor Gridwork");
            HWND pane = progress ? GetWindow(progress, GW_CHILD) : nullptr;
            cancel = nullptr;
            for (HWND c = pane ? GetWindow(pane, GW_CHILD) : nullptr; c && !cancel;
                 c = GetWindow(c, GW_HWNDNEXT))
                if (Caption(c) == "Cancel")
                    cancel = c;
            return cancel && IsWindowVisible(progress);
        });
        if (!cancel)
            return;
        caption = Caption(progress);
        button = Caption(cancel);
        testwait::WaitUntil([&] { return !IsWindow(progress); },
            [&] {
                RECT r{};
                if (GetWindowRect(cancel, &r))
                    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
    });
    TestScriptFileName(map.c_str());
    FileMenuItem('I');
    person.join();
    EXPECT_EQ(caption, "Kelbor Gridwork");
    EXPECT_EQ(button, "Cancel");
    EXPECT_EQ(GetProgressWindow(), nullptr);
    ASSERT_NE(Model(), nullptr);
    EXPECT_NE(Model(), before);
    EXPECT_LT(Model()->world->root->CountMembers(), 4000);
    EXPECT_EQ(g_reports, 1);
    EXPECT_NE(std::find(g_reportTexts.begin(), g_reportTexts.end(), "OK"), g_reportTexts.end());
}
