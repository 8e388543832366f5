// Movies of the running editor: a path recorded in the walk window by its keys, then File >
// Export AVI Movie... and Export FLC Movie... through the movie panel (frames, rate) and the save
// dialog, read back by the tests' own readers and ffprobe; Stop in the progress window leaves no
// file; without a walk window or a path, and with a file that cannot be opened, an alert says so
// and nothing is written.
#include "OptionsPanelControls.h"
#include "tests/editors/dialogs/PropertyDialogsFixture.h"
#include "WalkLevelFixture.h"

#include "tests/codecs/FlicTestReader.h"
#include "tests/codecs/MovieProbe.h"
#include "bench/walkview/WalkLevel.h"
#include "framework/Progress.h"
#include "media/ViewPictureExport.h"
#include "tests/codecs/AviTestFrames.h"
#include "apps/gridwork/WalkViewTables.h"
#include "media/panels/OptionsPanel.h"
#include "media/panels/SnapshotOptionsPanel.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindowChild.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

constexpr int kMovieMenuW = 160, kMovieMenuH = 120;

class MovieMenuTest : public WalkLevelDialogsTest {
protected:
    ExportPreferences* Settings() { return Model()->GetPreferences()->Export(); }
    static OptionsDialog* Panel() { return CurrentOptionsPanel(); }
    template <class T>
    static T* MovieMenuControl(int nth)
    {
        T* c = OptionsPanelControl<T>(nth);
        if (!c)
            ADD_FAILURE() << "no such control in the panel";
        return c;
    }
    static void MovieMenuOk()
    {
        if (ButtonControl* ok = OptionsPanelButton("OK"))
            ClickWindow(ok->GetWindow());
    }
    // The level in the untitled document, drawn without smoothing.
    void OpenMovieLevel()
    {
        Open();
        observer = PutTheWalkLevelIn();
        ASSERT_NE(observer, nullptr);
        observer->FindContainingSpace();
    }
    // Window > Walk by its keys; the view sized 160 x 120.
    void OpenMovieWalk()
    {
        walk = OpenWalkSized(Model(), kMovieMenuW, kMovieMenuH);
        ASSERT_NE(walk, nullptr);
        Pump();
    }
    void MovieMenuPress(ToolPalettePane* pane, int index)
    {
        RECT r;
        pane->GetPalette()->GetButtonRect(index, &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(pane->GetHWND(), &p);
        // Apart from the last press, not a double click.
        ClickApart(p, false);
        Pump();
        // A frozen clock holds back the dialogs' timers.
        TestReleaseClock();
    }
    // A press a movie frame after the one before: each is a point of its own in a recorded path.
    void MovieMenuKey(int vk)
    {
        TestAdvanceClock(100);
        TestKeyDown(vk);
        TestKeyUp(vk);
        Pump();
        Pump();
    }
    // Recording on, `steps` moves forward and a turn, recording off: a path of steps + 2 points.
    void RecordMovieMenuPath(int steps)
    {
        const int16_t start[3] = {100, 100, 50};
        observer->SetPosition(start);
        observer->SetAngles(0, 0, 0);
        observer->FindContainingSpace();
        walk->view->Refresh(kDrawWhole);
        Pump();
        MovieMenuPress(walk->toolPalette, 0);
        ASSERT_EQ(observer->recording, 1);
        for (int i = 0; i < steps; ++i)
            MovieMenuKey(VK_UP);
        MovieMenuKey(VK_LEFT);
        MovieMenuKey(VK_LEFT);
        MovieMenuPress(walk->toolPalette, 1);
        ASSERT_EQ(observer->recording, 0);
    }
    // What the view shows at a path point, without its aids.
    TestImage MovieMenuViewAt(int32_t point)
    {
        const int16_t options = walk->view->navigator.options;
        walk->view->navigator.options = int16_t(options & ~(kWalkCrossHair | kWalkZoneTicks));
        observer->GoToPoint(point);
        walk->view->Refresh(kDrawWhole);
        Pump();
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        RECT r;
        GetWindowRect(walk->view->GetHWND(), &r);
        walk->view->navigator.options = options;
        return golden::Crop(shot, r);
    }
    // The movie export by its menu letter ('V' AVI, 'F' FLC), the panel answered with frames
    // first..last (counted from 1) and the rate, saved as `path`.
    void ExportMovieByMenu(int letter, const char* first, const char* last, const char* rate,
        const std::filesystem::path& path)
    {
        TestScriptFileName(path.string().c_str());
        static std::string movieFirst, movieLast, movieRate;
        movieFirst = first;
        movieLast = last;
        movieRate = rate;
        // The panel's fields: width, height, first frame, last frame, rate.
        RunDialog([this, letter] { FileMenuItem(letter); },
            {
                [] { TypeInto(MovieMenuControl<OptionField>(2)->GetWindow(), movieFirst.c_str()); },
                [] { TypeInto(MovieMenuControl<OptionField>(3)->GetWindow(), movieLast.c_str()); },
                [] { TypeInto(MovieMenuControl<OptionField>(4)->GetWindow(), movieRate.c_str()); },
                [] { MovieMenuOk(); },
            });
        Pump();
    }
    size_t MovieMenuEntries() const
    {
        return size_t(std::distance(std::filesystem::directory_iterator(dir), {}));
    }
    // The panel's custom size: the view's own.
    void MovieMenuCustomSize()
    {
        Settings()->value10 = 0;
        Settings()->value11 = RECT{0, 0, kMovieMenuW, kMovieMenuH};
        Settings()->value20 = 0;
        Settings()->value14 = 1;
        Settings()->extraWord = 0;
    }


    PathObserver* observer = nullptr;
    WalkWindow* walk = nullptr;
};

// The microseconds a frame of the main AVI header of the file, 0 when there is none.
uint32_t MovieMenuAviFrameTime(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    const size_t at = b.find("avih");
    if (at == std::string::npos || at + 12 > b.size())
        return 0;
    return uint8_t(b[at + 8]) | uint8_t(b[at + 9]) << 8 | uint8_t(b[at + 10]) << 16
        | uint32_t(uint8_t(b[at + 11])) << 24;
}

// Stop is pressed once the movie has written its first frame: a timer of the thread, served by
// the progress window's own pumping while the movie runs.
bool g_movieMenuStopPressed = false;
// Presses Stop at the first step after a frame: input posted here is taken by that step.
void MovieMenuPressStop(ProgressDialog* progress)
{
    if (!progress || progress->GetValue() < 1 || !progress->GetButton())
        return;
    ProgressStepHook = nullptr;
    RECT r;
    GetWindowRect(progress->GetButton(), &r);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    g_movieMenuStopPressed = true;
}

} // namespace

// File > Export AVI Movie... and Export FLC Movie... write frames 2 to 4 of a path recorded by
// the keys at the rate typed into the panel: each AVI frame is the view at its point, the FLC
// has the frames and the size, and ffprobe reads both; nothing else is left in the folder.
TEST_F(MovieMenuTest, MenuMoviesHoldThePanelsFramesAndRate)
{
    OpenMovieLevel();
    OpenMovieWalk();
    ASSERT_NE(walk, nullptr);
    RecordMovieMenuPath(3);
    ASSERT_EQ(observer->PathLength(), 5);
    MovieMenuCustomSize();
    const size_t entries = MovieMenuEntries();

    const std::filesystem::path avi = dir / "walk.avi";
    ExportMovieByMenu('V', "2", "4", "5", avi);
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{});
    EXPECT_EQ(Settings()->extra16[1], 1);
    EXPECT_EQ(Settings()->extra16[2], 3);
    EXPECT_EQ(Settings()->value19, 5);
    EXPECT_EQ(GetProgressDialog(), nullptr) << "the progress window closed";
    EXPECT_EQ(observer->PathLength(), 5) << "the movie recorded nothing";

    const std::filesystem::path flc = dir / "walk.flc";
    ExportMovieByMenu('F', "2", "4", "5", flc);
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{});
    EXPECT_EQ(MovieMenuEntries(), entries + 2) << "the two movies and nothing beside them";

    const auto frames = AviTestFrames(avi.string(), kMovieMenuW, kMovieMenuH);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t f = 0; f < frames.size(); f++) {
        const TestImage want = MovieMenuViewAt(int32_t(f) + 1);
        ASSERT_EQ(want.width, kMovieMenuW);
        int differ = 0;
        // The last row is the window's edge line, not the view.
        for (int y = 0; y + 1 < kMovieMenuH; y++)
            for (int x = 0; x < kMovieMenuW; x++)
                differ += frames[f][size_t(y) * kMovieMenuW + x] != (want.At(x, y) & 0xFFFFFF);
        EXPECT_EQ(differ, 0) << "AVI frame " << f;
    }
    EXPECT_NE(frames[0], frames[2]);

    const flictest::FlicMovie movie
        = flictest::FlicReader(flictest::FlicReadFile(flc.string())).Read();
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.magic, 0xAF12) << "FLC, not the 320 x 200 FLI";
    EXPECT_EQ(movie.width, kMovieMenuW);
    EXPECT_EQ(movie.height, kMovieMenuH);
    EXPECT_EQ(movie.frames, 3);
    EXPECT_EQ(movie.speed, 200u) << "milliseconds a frame at 5 a second";

    if (!MovieProbeInstalled())
        GTEST_SKIP() << "ffprobe is not installed: the movies were not checked with it";
    const std::string probedAvi = MovieProbe(avi.string());
    EXPECT_NE(probedAvi.find("width=160\nheight=120\nr_frame_rate=5/1\nnb_read_frames=3"),
        std::string::npos)
        << probedAvi;
    const std::string probedFlc = MovieProbe(flc.string());
    EXPECT_NE(probedFlc.find("width=160\nheight=120"), std::string::npos) << probedFlc;
    EXPECT_NE(probedFlc.find("nb_read_frames=4"), std::string::npos)
        << "three frames and the ring frame: " << probedFlc;
}

// A rate of 0, or text that is no rate, typed into File > Export AVI Movie...'s panel is refused
// with its range; the field shows the rate it had, and the movie is written at that rate.
TEST_F(MovieMenuTest, ARateTheMovieCannotHaveIsRefusedAndTheMovieKeepsItsRate)
{
    OpenMovieLevel();
    OpenMovieWalk();
    ASSERT_NE(walk, nullptr);
    RecordMovieMenuPath(1);
    MovieMenuCustomSize();
    for (const char* typed : {"0", "abc"}) {
        SCOPED_TRACE(typed);
        Settings()->value19 = 5;
        ClearBoxLog();
        const std::filesystem::path path = dir / (std::string("rate-") + typed + ".avi");
        TestScriptFileName(path.string().c_str());
        static const char* movieRate;
        static std::string shownRate;
        movieRate = typed;
        shownRate.clear();
        RunDialog([this] { FileMenuItem('V'); },
            {
                [] {
                    TypeInto(MovieMenuControl<OptionField>(4)->GetWindow(), movieRate);
                    TestKeyPress(VK_TAB);
                },
                [] {
                    shownRate = WindowText(MovieMenuControl<OptionField>(4)->GetWindow());
                    MovieMenuOk();
                },
            });
        Pump();
        EXPECT_EQ(Alerts(), std::vector<std::string>{"Rate out of range. (1 to 32767)"});
        EXPECT_EQ(shownRate, "5");
        EXPECT_EQ(Settings()->value19, 5);
        EXPECT_EQ(TestScriptsLeft(), 0);
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(MovieMenuAviFrameTime(path), 200000u) << "five frames a second";
        EXPECT_EQ(AviTestFrames(path.string(), kMovieMenuW, kMovieMenuH).size(), 3u);
    }
}

// Stop in the progress window after the first frame: the export says the movie was stopped, no
// movie and no temporary is left, an older movie of that name stays as it was, and the observer
// keeps its path.
TEST_F(MovieMenuTest, StopMidMovieLeavesNoFile)
{
    OpenMovieLevel();
    OpenMovieWalk();
    ASSERT_NE(walk, nullptr);
    RecordMovieMenuPath(6);
    ASSERT_EQ(observer->PathLength(), 8);
    MovieMenuCustomSize();
    struct MovieMenuStopCase {
        const char* name;
        int letter;
        bool older;
    };
    const MovieMenuStopCase cases[] = {{"new.avi", 'V', false}, {"old.avi", 'V', true},
        {"new.flc", 'F', false}, {"old.flc", 'F', true}};
    for (const MovieMenuStopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / c.name;
        if (c.older)
            std::ofstream(path, std::ios::binary) << "an older movie";
        const size_t entries = MovieMenuEntries();
        ClearBoxLog();
        g_movieMenuStopPressed = false;
        struct MovieMenuStepHookGuard {
            ~MovieMenuStepHookGuard() { ProgressStepHook = nullptr; }
        } unhook;
        ProgressStepHook = MovieMenuPressStop;
        ExportMovieByMenu(c.letter, "1", "8", "10", path);
        ProgressStepHook = nullptr;
        EXPECT_TRUE(g_movieMenuStopPressed);
        ASSERT_TRUE(testwait::WaitUntil([this] { return !Alerts().empty(); }, [this] { Pump(); }));
        EXPECT_EQ(Alerts(), std::vector<std::string>{"The movie was stopped; no file was written."});
        EXPECT_EQ(std::filesystem::exists(path), c.older);
        if (c.older) {
            std::ifstream in(path, std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "an older movie");
        }
        EXPECT_EQ(MovieMenuEntries(), entries) << "no temporary left";
        EXPECT_EQ(observer->PathLength(), 8);
        EXPECT_EQ(GetProgressDialog(), nullptr);
    }
}

// Without a walk window, and with one but no path, the movie commands say what is missing and
// show no panel and no save dialog; a movie file that cannot be opened (no such folder) gives
// "An error occurred while opening the file." once and writes nothing.
TEST_F(MovieMenuTest, MissingWalkPathOrFileIsReported)
{
    OpenMovieLevel();
    const size_t entries = MovieMenuEntries();
    const char* const noWindow
        = "Open the walk window and record a path there before exporting a movie.";
    const char* const noPath = "Record a path in the walk window before exporting a movie.";
    for (int letter : {'V', 'F'}) {
        SCOPED_TRACE(letter);
        ClearBoxLog();
        FileMenuItem(letter);
        ASSERT_TRUE(testwait::WaitUntil([this] { return !Alerts().empty(); }, [this] { Pump(); }));
        EXPECT_EQ(Alerts(), std::vector<std::string>{noWindow});
        EXPECT_EQ(ModalDialog::Current(), nullptr) << "no panel";
    }
    OpenMovieWalk();
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(observer->PathLength(), 0);
    for (int letter : {'V', 'F'}) {
        SCOPED_TRACE(letter);
        ClearBoxLog();
        FileMenuItem(letter);
        ASSERT_TRUE(testwait::WaitUntil([this] { return !Alerts().empty(); }, [this] { Pump(); }));
        EXPECT_EQ(Alerts(), std::vector<std::string>{noPath});
        EXPECT_EQ(ModalDialog::Current(), nullptr) << "no panel";
    }
    EXPECT_EQ(MovieMenuEntries(), entries);

    RecordMovieMenuPath(1);
    MovieMenuCustomSize();
    for (int letter : {'V', 'F'}) {
        SCOPED_TRACE(letter);
        ClearBoxLog();
        ExportMovieByMenu(letter, "1", "3", "10", dir / "missing" / "walk.mov");
        ASSERT_TRUE(testwait::WaitUntil([this] { return !Alerts().empty(); }, [this] { Pump(); }));
        EXPECT_EQ(
            Alerts(), std::vector<std::string>{"An error occurred while opening the file."});
        EXPECT_EQ(GetProgressDialog(), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(MovieMenuEntries(), entries);
}

// With the walk window in front and the "Window" size, both movie panels show the view's size
// (160 x 120), and the movies are made in it.
TEST_F(MovieMenuTest, WindowSizeInTheMoviePanelsIsTheWalkViewsOwn)
{
    OpenMovieLevel();
    OpenMovieWalk();
    ASSERT_NE(walk, nullptr);
    RecordMovieMenuPath(1);
    MovieMenuCustomSize();
    Settings()->value10 = 5;
    Settings()->extra16[1] = 0;
    Settings()->extra16[2] = 2;
    for (int letter : {'V', 'F'}) {
        SCOPED_TRACE(letter);
        const std::filesystem::path path = dir / (letter == 'V' ? "window.avi" : "window.flc");
        TestScriptFileName(path.string().c_str());
        static std::string shownWidth, shownHeight, shownItem;
        shownWidth = shownHeight = shownItem = "";
        RunDialog([this, letter] { FileMenuItem(letter); },
            {
                [] {
                    shownWidth = WindowText(MovieMenuControl<OptionField>(0)->GetWindow());
                    shownHeight = WindowText(MovieMenuControl<OptionField>(1)->GetWindow());
                    shownItem = ComboText(MovieMenuControl<SizePresetCombo>(0)->GetWindow());
                },
                [] { MovieMenuOk(); },
            });
        Pump();
        EXPECT_EQ(shownItem, "Window");
        EXPECT_EQ(shownWidth, "160");
        EXPECT_EQ(shownHeight, "120");
        EXPECT_EQ(Alerts(), std::vector<std::string>{});
        EXPECT_EQ(Settings()->value10, 5);
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_EQ(AviTestFrames((dir / "window.avi").string(), kMovieMenuW, kMovieMenuH).size(),
        3u);
    const flictest::FlicMovie movie
        = flictest::FlicReader(flictest::FlicReadFile((dir / "window.flc").string())).Read();
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.width, kMovieMenuW);
    EXPECT_EQ(movie.height, kMovieMenuH);
}
