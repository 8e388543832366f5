// JPEG pictures of the running editor: File > Export JPEG... through its options panel ("JPEG
// Snapshot Options", size only) from a design view and from the walk window, read back by the
// tests' own baseline reader against what the view shows; a write that cannot be made leaves
// nothing and is reported; the picture kinds without a writer (PICT, the picture sequence)
// report a failure instead of answering success with no file.
#include "OptionsPanelControls.h"
#include "tests/editors/dialogs/PropertyDialogsFixture.h"
#include "WalkLevelFixture.h"

#include "bench/walkview/WalkLevel.h"
#include "framework/Progress.h"
#include "media/ViewPictureExport.h"
#include "apps/gridwork/WalkViewTables.h"
#include "media/panels/OptionsPanel.h"
#include "media/panels/SnapshotOptionsPanel.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "support/JpegTestDecoder.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindowChild.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

class JpegExportTest : public WalkLevelDialogsTest {
protected:
    void SetUp() override
    {
        WalkLevelDialogsTest::SetUp();
        InstallViewPictureExport();
    }
    void TearDown() override
    {
        RemoveViewPictureExport();
        WalkLevelDialogsTest::TearDown();
    }
    ExportPreferences* Settings() { return Model()->GetPreferences()->Export(); }
    static OptionsDialog* Panel() { return CurrentOptionsPanel(); }
    template <class T>
    static T* JpegPanelControl(int nth = 0)
    {
        return OptionsPanelControl<T>(nth);
    }
    static ButtonControl* JpegPanelButton(const char* caption)
    {
        return OptionsPanelButton(caption);
    }
    static void JpegPanelOk() { ClickWindow(JpegPanelButton("OK")->GetWindow()); }
    // Opens the size list and moves its selection by `moves` items.
    static void JpegChooseSize(int moves)
    {
        Control* combo = JpegPanelControl<SizePresetCombo>();
        ASSERT_NE(combo, nullptr);
        ClickWindow(combo->GetWindow());
        TestKeyPress(VK_F4);
        for (int i = 0; i < std::abs(moves); ++i)
            TestKeyPress(moves > 0 ? VK_DOWN : VK_UP);
    }
    // File > Export JPEG... (its underlined J), its panel driven by the steps.
    void ExportJpegByMenu(std::vector<std::function<void()>> steps)
    {
        RunDialog([this] { FileMenuItem('J'); }, std::move(steps));
    }
    size_t FolderEntries() const
    {
        return size_t(std::distance(std::filesystem::directory_iterator(dir), {}));
    }

    // The walk window on the walk level, its view 160 x 120 and drawn without smoothing.
    void OpenJpegWalk()
    {
        PathObserver* observer = PutTheWalkLevelIn();
        ASSERT_NE(observer, nullptr);
        DesignDocument* d = Model();
        jpegWalk = OpenWalkSized(d, kJpegWalkW, kJpegWalkH);
        ASSERT_NE(jpegWalk, nullptr);
        // The doorway between the two rooms, seen from the first.
        const int16_t at[3] = {30, 100, 50};
        observer->SetPosition(at);
        observer->SetAngles(0, 0, 192);
        observer->FindContainingSpace();
        jpegWalk->view->Refresh(kDrawWhole);
        Pump();
    }
    // The walk view's pixels on the desktop, without its aids.
    TestImage JpegWalkScreen()
    {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        RECT r;
        GetWindowRect(jpegWalk->view->GetHWND(), &r);
        return golden::Crop(shot, r);
    }

    static constexpr int kJpegWalkW = 160, kJpegWalkH = 120;
    WalkWindow* jpegWalk = nullptr;
};

} // namespace

// File > Export JPEG... shows the JPEG panel (its title, a size and nothing else), asks for a
// name under "Save JPEG as:" and writes a JPEG of the size chosen; the "Window" picture is what
// the view shows within the quality's error.
TEST_F(JpegExportTest, DesignViewPictureFollowsThePanelAndTheView)
{
    Open();
    AddBox(20, -100);
    AddBox(120, -200);
    Pump();
    const RECT& visible = canvas->VisibleRect();
    const int viewW = visible.right - visible.left, viewH = visible.bottom - visible.top;
    ASSERT_GT(viewW, 100);
    struct JpegSizeCase {
        const char* name;
        int sizeMoves; // from "Window"
        const char* width;
        const char* height;
        int w, h; // 0: the view's
    };
    static const JpegSizeCase cases[] = {
        {"window.jpg", 0, nullptr, nullptr, 0, 0},
        {"small.jpg", -5, nullptr, nullptr, 320, 200},
        {"custom.jpg", 1, "203", "151", 203, 151},
    };
    for (const JpegSizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings()->value10 = 5;
        Settings()->value12 = 8; // another panel's depth: a JPEG is in colour all the same
        ClearBoxLog();
        const std::filesystem::path path = dir / c.name;
        TestScriptFileName(path.string().c_str());
        static const JpegSizeCase* now;
        now = &c;
        static std::string title;
        static bool depthShown;
        std::vector<std::function<void()>> steps = {[] {
            char text[256] = {};
            GetWindowTextA(Panel()->GetWindow()->GetHWND(), text, sizeof text);
            title = text;
            depthShown = JpegPanelControl<BmpDepthCombo>() != nullptr
                || JpegPanelControl<PictDepthCombo>() != nullptr;
            JpegChooseSize(now->sizeMoves);
        }};
        if (c.width)
            steps.push_back(
                [] { TypeInto(JpegPanelControl<OptionField>(0)->GetWindow(), now->width); });
        if (c.height)
            steps.push_back(
                [] { TypeInto(JpegPanelControl<OptionField>(1)->GetWindow(), now->height); });
        steps.push_back([] { JpegPanelOk(); });
        ExportJpegByMenu(steps);
        Pump();
        EXPECT_EQ(title, "JPEG Snapshot Options");
        EXPECT_FALSE(depthShown);
        EXPECT_EQ(TestScriptsLeft(), 0);
        EXPECT_TRUE(Alerts().empty());
        const jpegtest::Picture p = jpegtest::Decode(jpegtest::ReadFile(path.string()));
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.width, c.w ? c.w : viewW);
        EXPECT_EQ(p.height, c.h ? c.h : viewH);
        EXPECT_EQ(p.components, 3);
    }

    // The view's own picture against the canvas on screen, less the scroll bars.
    const jpegtest::Picture p = jpegtest::Decode(jpegtest::ReadFile((dir / "window.jpg").string()));
    ASSERT_EQ(p.error, "");
    TestImage shot;
    TestCaptureWindow(canvas->GetHWND(), &shot);
    ASSERT_EQ(shot.width, p.width);
    ASSERT_EQ(shot.height, p.height);
    size_t inked = 0;
    for (uint32_t px : shot.pixels)
        inked += (px & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(inked, 100u) << "the boxes' outlines";
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LT(jpegtest::MeanError(p, channel, p.width - 20, p.height - 20,
                      [&](int x, int y) { return shot.At(x, y) & 0xFFFFFF; }),
            6.0)
            << "channel " << channel;
}

// The walk window in front: File > Export JPEG... writes its view at the panel's size (the
// document's export reaches the walk window's own), and the picture is what the view shows.
TEST_F(JpegExportTest, WalkViewPictureHoldsTheViewsPixels)
{
    Open();
    OpenJpegWalk();
    ASSERT_NE(jpegWalk, nullptr);
    const TestImage screen = JpegWalkScreen();
    ASSERT_EQ(screen.width, kJpegWalkW);
    ASSERT_EQ(screen.height, kJpegWalkH);
    Settings()->value10 = 5;
    const std::filesystem::path path = dir / "walk.jpg";
    TestScriptFileName(path.string().c_str());
    ClearBoxLog();
    // "Custom" (one below "Window"), 160 x 120 typed.
    ExportJpegByMenu({
        [] { JpegChooseSize(1); },
        [] { TypeInto(JpegPanelControl<OptionField>(0)->GetWindow(), "160"); },
        [] { TypeInto(JpegPanelControl<OptionField>(1)->GetWindow(), "120"); },
        [] { JpegPanelOk(); },
    });
    Pump();
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{});
    const jpegtest::Picture p = jpegtest::Decode(jpegtest::ReadFile(path.string()));
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.width, kJpegWalkW);
    ASSERT_EQ(p.height, kJpegWalkH);
    size_t lit = 0;
    for (uint32_t px : screen.pixels)
        lit += (px & 0xFFFFFF) != 0;
    EXPECT_GT(lit, size_t(kJpegWalkW * kJpegWalkH / 2)) << "the rooms fill the view";
    // The last row is the window's edge line, not the view. The rooms' brick and tile textures
    // are the hardest a picture gets for the quality (about 4 to 6 per channel).
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LT(jpegtest::MeanError(p, channel, kJpegWalkW, kJpegWalkH - 1,
                      [&](int x, int y) { return screen.At(x, y) & 0xFFFFFF; }),
            6.5)
            << "channel " << channel;
}

// A JPEG that cannot be written (no such folder; a folder in the file's place) says so, leaves no
// file or temporary behind, and an older file stays as it was; a size past what the settings hold
// is refused by its field before any file is asked for.
TEST_F(JpegExportTest, FailedWriteLeavesNothingAndReports)
{
    Open();
    AddBox(0, 0);
    Pump();
    std::filesystem::create_directories(dir / "taken.jpg" / "inside");
    {
        std::ofstream(dir / "old.jpg", std::ios::binary) << "an older picture";
    }
    struct JpegFailCase {
        const char* what;
        std::filesystem::path path;
        const char* width; // typed as a custom width, or the view's size
    };
    const JpegFailCase cases[] = {
        {"no such folder", dir / "missing" / "x.jpg", nullptr},
        {"a folder in its place", dir / "taken.jpg", nullptr},
        {"too large", dir / "old.jpg", "100000"},
    };
    for (const JpegFailCase& c : cases) {
        SCOPED_TRACE(c.what);
        Settings()->value10 = 5;
        const size_t entries = FolderEntries();
        TestScriptFileName(c.path.string().c_str());
        ClearBoxLog();
        static const char* width;
        width = c.width;
        std::vector<std::function<void()>> steps;
        if (c.width) {
            steps.push_back([] { JpegChooseSize(1); });
            steps.push_back([] { TypeInto(JpegPanelControl<OptionField>(0)->GetWindow(), width); });
        }
        steps.push_back([] { JpegPanelOk(); });
        if (c.width)
            steps.push_back([] { ClickWindow(JpegPanelButton("Cancel")->GetWindow()); });
        ExportJpegByMenu(steps);
        ASSERT_TRUE(testwait::WaitUntil([this] { return !Alerts().empty(); }, [this] { Pump(); }));
        EXPECT_EQ(Alerts(),
            std::vector<std::string>{c.width ? "Width out of range. (0 to 32767)"
                                             : "The picture could not be written."});
        EXPECT_EQ(TestScriptsLeft(), c.width ? 1 : 0);
        TestClearScripts();
        EXPECT_EQ(FolderEntries(), entries) << "no temporary left";
        EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
        EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.jpg" / "inside"));
        std::ifstream in(dir / "old.jpg", std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "an older picture");
    }
}

// A path longer than the picture writers' path records is refused with a message naming it:
// nothing is written, neither under it nor under the path cut short.
TEST_F(JpegExportTest, APathTooLongIsRefusedNeverCut)
{
    Open();
    AddBox(0, 0);
    Pump();
    std::filesystem::path deep = dir;
    while (deep.string().size() < 300)
        deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    const std::filesystem::path path = deep / "picture.jpg";
    ASSERT_GT(path.string().size(), 259u);
    auto files = [this] {
        size_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    };
    const size_t before = files();
    Settings()->value10 = 5;
    TestScriptFileName(path.string().c_str());
    ClearBoxLog();
    ExportJpegByMenu({[] { JpegPanelOk(); }});
    ASSERT_TRUE(testwait::WaitUntil([this] { return !Alerts().empty(); }, [this] { Pump(); }));
    EXPECT_EQ(Alerts(),
        std::vector<std::string>{"The path \"" + path.string()
            + "\" is too long: a path of at most 259 characters can be used here.  Nothing was "
              "read or written through it."});
    EXPECT_EQ(files(), before);
}

// The picture kinds this platform has no writer for (PICT, the picture sequence) answer a failure, which the export reports,
// rather than success with no file: PICT from a design view and from the walk window, and the
// walk window's picture sequence (its frames would go to picture resources, which are not kept
// here) refused with "Error #-1" like QuickTime.
TEST_F(JpegExportTest, KindsWithoutAWriterReportAFailure)
{
    Open();
    AddBox(0, 0);
    Pump();
    File file(kFileFromPath, 0, 0, nullptr, nullptr);
    const std::filesystem::path never = dir / "never.pic";
    file.InitFromPath(never.string().c_str());
    auto* view = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind))
                     ->GetViewPane();
    EXPECT_LT(view->Export(&file, 3), 0);

    // PICT through the export command: its panel, its save dialog, then the report.
    TestScriptFileName(never.string().c_str());
    ClearBoxLog();
    RunDialog([this] { ExportFramePicture(Front(), 3); }, {[] { JpegPanelOk(); }});
    ASSERT_TRUE(testwait::WaitUntil([this] { return !Alerts().empty(); }, [this] { Pump(); }));
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"The picture could not be written."});

    // The walk window: a PICT still and a picture sequence of a recorded path.
    OpenJpegWalk();
    ASSERT_NE(jpegWalk, nullptr);
    auto* observer = dynamic_cast<PathObserver*>(Model()->observer);
    ASSERT_NE(observer, nullptr);
    observer->RecordPoint();
    observer->RecordPoint();
    ASSERT_EQ(observer->PathLength(), 2);
    Settings()->value10 = 0;
    Settings()->value11 = RECT{0, 0, kJpegWalkW, kJpegWalkH};
    Settings()->extra16[1] = 0;
    Settings()->extra16[2] = 1;
    Settings()->value20 = 0;
    struct JpegKindCase {
        int32_t format;
        std::vector<std::string> alerts;
    };
    const JpegKindCase cases[] = {{3, {}}, {4, {"Error #-1"}}, {5, {"Error #-1"}}};
    for (const JpegKindCase& c : cases) {
        SCOPED_TRACE(c.format);
        ClearBoxLog();
        ASSERT_EQ(Progress_OpenWithStop(), 0);
        EXPECT_LT(jpegWalk->Export(&file, c.format), 0);
        Progress_Close();
        Pump();
        EXPECT_EQ(Alerts(), c.alerts);
    }
    EXPECT_FALSE(std::filesystem::exists(never));
}
