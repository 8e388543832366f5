#include "ShellFixture.h"

#include "apps/gridwork/WalkViewTables.h"
#include "model/TextureRenderer.h"
#include "model/TextureStore.h"
#include "platform/DynArray.h"
#include "raster/DitherTables.h"
#include "walkview/Observer.h"
#include "walkview/PolygonClip.h"
#include "walkview/RenderTables.h"

#include <cstring>

namespace {

std::vector<std::pair<std::string, int>> g_steps;
void Record(const char* name, int starting) { g_steps.emplace_back(name, starting); }

TEST_F(ShellTest, SubsystemsStartAndStopInTheirOrder)
{
    g_steps.clear();
    SetSubsystemObserver(Record);
    GraphicsStartedHook = [] { g_steps.emplace_back("graphics", 1); };
    ASSERT_EQ(Start(""), 0);
    GraphicsStartedHook = nullptr;
    Stop();
    SetSubsystemObserver(nullptr);
    const std::vector<std::pair<std::string, int>> want = {{"graphics", 1}, {"IconCache::Init", 1},
        {"TextureList::Init", 1}, {"TextureIO::Init", 1}, {"SoundTable", 1},
        {"InitRenderTables", 1}, {"InitDitherTables", 1}, {"CreateClipScratch", 1},
        {"InitObserverLists", 1}, {"ShowSplash", 1}, {"FileCreator", 1}, {"StartupFrame", 1},
        {"ClipboardStream", 1}, {"UndoList", 1}, {"LoadGalleries", 1}, {"SoundTable::Destroy", 0},
        {"ClipboardStream::Destroy", 0}, {"UnloadGalleries", 0}, {"TextureIO::Destroy", 0},
        {"TextureList::Destroy", 0}, {"FreeRenderTables", 0}, {"FreeClipScratch", 0},
        {"FreeObserverLists", 0}, {"IconCache::Destroy", 0}, {"ShutdownRenderTables", 0}};
    EXPECT_EQ(g_steps, want);
}

// Start-up makes the program's tables and lists as the editor does, and they work; shut-down
// frees them again. Each is taken down first so that only start-up can have made it.
TEST_F(ShellTest, StartUpMakesTheSubsystemTablesAndShutDownFreesThem)
{
    InstallWalkViewTables();
    FreeRenderTables();
    FreeClipScratch();
    FreeObserverLists();
    std::memset(DitherCompactRows, 0, sizeof DitherCompactRows);
    std::memset(DitherThresholdRows, 0, sizeof DitherThresholdRows);
    std::memset(DitherStepRows, 0, sizeof DitherStepRows);
    DitherTablesReady = 0;
    ASSERT_EQ(RenderTablesReady(), false);
    ASSERT_EQ(ClipScratchRoom(), 0u);

    ASSERT_EQ(Start(""), 0);
    // The walk view's tables: scratch lists to write into, square roots, textured faces.
    EXPECT_TRUE(RenderTablesReady());
    auto* big = static_cast<int32_t*>(GetBigScratch(40));
    ASSERT_NE(big, nullptr);
    big[3 * 39 + 2] = 1;
    EXPECT_NEAR(FixSqrt(9 << 16) / 65536.0, 3.0, 0.01);
    EXPECT_NE(WalkTextureRenderer, nullptr);
    // The Bayer thresholds in the layouts the shaded painters read.
    EXPECT_TRUE(DitherTablesReady);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(DitherCompactRows[r][c], BayerIndex(r, c) * 1024) << r << "," << c;
            EXPECT_EQ(DitherThresholdRows[r][2 * c], BayerIndex(r, c) * 1024) << r << "," << c;
        }
    // The clipper's scratch has room for a face without growing.
    EXPECT_GE(ClipScratchRoom(), 16u);
    // The observer's eight clip lists, each held locked.
    for (DynArray* list : g_observerLists) {
        ASSERT_NE(list, nullptr);
        EXPECT_GT(list->GetLockCount(), 0);
    }
    // The program-wide texture list, empty and owned by nobody, and the transfer context.
    ASSERT_NE(GlobalTextureList(), nullptr);
    EXPECT_EQ(GlobalTextureList()->GetCount(), 0);
    EXPECT_EQ(GlobalTextureList()->owner, nullptr);
    const int32_t imagesBefore = TextureIO::ImageCount();
    ASSERT_NE(TextureIO::NewImage(kImageMemory), nullptr);
    EXPECT_EQ(TextureIO::ImageCount(), imagesBefore + 1);

    Stop();
    EXPECT_FALSE(RenderTablesReady());
    EXPECT_EQ(WalkTextureRenderer, nullptr);
    EXPECT_EQ(ClipScratchRoom(), 0u);
    for (DynArray* list : g_observerLists)
        EXPECT_EQ(list, nullptr);
    EXPECT_EQ(GlobalTextureList(), nullptr);
    EXPECT_EQ(TextureIO::ImageCount(), 0);
    SetWalkViewTables({});
}

TEST_F(ShellTest, WinMainStartsRunsTheLoopAndShutsDown)
{
    g_steps.clear();
    SetSubsystemObserver(Record);
    // The quit arrives once the loop has taken everything start-up queued.
    PostQuitMessage(0);
    EXPECT_EQ(ShellWinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL), 0);
    SetSubsystemObserver(nullptr);
    EXPECT_TRUE(IsApplicationStarted());
    EXPECT_EQ(GetShowCommand(), SW_SHOW);
    ASSERT_EQ(g_steps.size(), 24u);
    EXPECT_EQ(g_steps.front().first, "IconCache::Init");
    EXPECT_EQ(g_steps[14].first, "SoundTable::Destroy");
    EXPECT_EQ(g_steps.back().first, "ShutdownRenderTables");
    EXPECT_EQ(services.opens.size(), 1u);
    EXPECT_TRUE(FrameList().empty());
    EXPECT_EQ(GetStartupFrame(), nullptr);
    UnregisterShellClasses();
}

TEST_F(ShellTest, EmptyCommandLineOpensAnUntitledDocumentInTheFrameWindow)
{
    ASSERT_EQ(Start(""), 0);
    ASSERT_EQ(services.opens.size(), 1u);
    EXPECT_EQ(services.opens[0].mode, 7);
    FrameWindow* front = Front();
    ASSERT_TRUE(front && front->IsDocumentFrame());
    ASSERT_TRUE(front->GetHWND());
    EXPECT_TRUE(IsWindowVisible(front->GetHWND()));
    EXPECT_EQ(Caption(front->GetHWND()), "Kelbor Gridwork - Untitled");
    EXPECT_EQ(GetFrameHWND(), front->GetHWND());
    char cls[64] = {};
    GetClassNameA(
        GetParent(front->GetMDIClient()) == front->GetHWND() ? front->GetMDIClient() : nullptr, cls,
        sizeof cls);
    EXPECT_STRCASEEQ(cls, "MDICLIENT");
    // The start-up frame stays outside the list, without a window of its own.
    ASSERT_TRUE(GetStartupFrame());
    EXPECT_EQ(GetStartupFrame()->GetHWND(), nullptr);
    EXPECT_EQ(FrameList().size(), 1u);
    // 1024 wide: 800 x 600 centred, 20 from the top.
    RECT r;
    GetWindowRect(front->GetHWND(), &r);
    EXPECT_EQ(r.left, 112);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
}

TEST(CommandLineSplit, NamesAreCutAtBlanksAndQuotesGroup)
{
    struct Case {
        const char* line;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b", {"a", "b"}},
        {"  a   b  ", {"a", "b"}},
        {"\"C:\\Program Files\\gw.EXE\" C:\\maps\\x.gwx",
            {"C:\\Program Files\\gw.EXE", "C:\\maps\\x.gwx"}},
        {"\"open ended", {"open ended"}},
        {"\"\" x", {"", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> got;
        SplitCommandLine(c.line, &got);
        EXPECT_EQ(got, c.names);
    }
}

TEST(CommandLineSplit, ProgramNamesNeedMoreThanThreeCharacters)
{
    struct Case {
        const char* name;
        int skipped;
    };
    const Case cases[] = {{"exe", 0}, {"EXE", 0}, {"a.exe", 1}, {"gw.eXe", 1}, {"xexe", 1},
        {"a.ex", 0}, {"map.gwx", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsProgramName(c.name), c.skipped);
    }
}

TEST_F(ShellTest, CommandLineEdgeCases)
{
    std::string spaced = MakeFile("a b.GWX", "KMDL");
    std::string plain = MakeFile("doc.gwx", "KMDL");
    struct Case {
        std::string line;
        int opensFile; // 1: the expected path opened with mode 9; 0: only an untitled document
        std::string path;
    };
    const std::vector<Case> cases = {
        // A whole line that opens as one file is not split at its blank.
        {spaced, 1, spaced},
        // A quoted program path is skipped; the document after it opens.
        {"\"" + (dir / "Gridwork.EXE").string() + "\" " + plain, 1, plain},
        // Mixed case program names are skipped too.
        {"gw.eXe " + plain, 1, plain},
        // Nothing openable: the editor still opens an untitled document.
        {"only.exe other.EXE", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        services.opens.clear();
        ASSERT_EQ(Start(c.line.c_str()), 0);
        ASSERT_FALSE(services.opens.empty());
        if (c.opensFile) {
            EXPECT_EQ(services.opens[0].mode, 9);
            EXPECT_EQ(services.opens[0].path, c.path);
        } else {
            EXPECT_EQ(services.opens.back().mode, 7);
        }
        EXPECT_TRUE(Front()->IsDocumentFrame());
        Stop();
        SetDocumentServices(&services);
    }
    // The three-letter name itself is opened when it stands alone among program names.
    services.opens.clear();
    // A bare "exe" is tried as a document (here it cannot be read, so the alert names it).
    std::vector<std::string> list = {"gw.EXE", "exe"};
    ASSERT_EQ(Start(""), 0);
    ClearBoxLog();
    EXPECT_EQ(OpenCommandLineFiles(list), 1);
    auto log = BoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].text.find("exe.\""), std::string::npos);
    EXPECT_EQ(log[0].text.find("gw.EXE"), std::string::npos);
    EXPECT_EQ(log[1].text, "Error in loading file \"exe.\"");
}

TEST_F(ShellTest, UnknownFileOpensUntitledAndSaysItCannotLoad)
{
    std::string other = MakeFile("odd.gwx", "JUNK");
    ASSERT_EQ(Start(other.c_str()), 0);
    ASSERT_EQ(services.opens.size(), 1u);
    EXPECT_EQ(services.opens[0].mode, 8);
    auto log = BoxLog();
    // The reader's word, then which file did not load.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "Cannot load \"" + other + ".\"");
    EXPECT_EQ(log[1].text, "Error in loading file \"odd.gwx.\"");
}

TEST_F(ShellTest, LibraryWithoutItsGalleryChangesNothing)
{
    ASSERT_EQ(Start(""), 0);
    FrameWindow* before = Front();
    std::string lib = MakeFile("objects.lib", "KCLP");
    auto* file = new File(9, 0, 0, nullptr, nullptr);
    file->InitFromPath(lib.c_str());
    EXPECT_EQ(OpenDocumentFile(file, kFileFromPath), 0);
    EXPECT_EQ(Front(), before);
    EXPECT_EQ(services.opens.size(), 1u);
    EXPECT_TRUE(BoxLog().empty());
}

TEST_F(ShellTest, LoopEndsNestedRunOnEndOfDialogFromDialogLikeWindoid)
{
    ASSERT_EQ(Start(""), 0);
    auto* dialog = new Window();
    RECT r{300, 200, 500, 300};
    dialog->Create(&r, "Ask", 0, 0, 2000, 2000, 0, 0, kWindowCaption | kWindowDialogLike, 2);
    dialog->AddPane(new Pane(0));
    ShowWindow(dialog->GetHWND(), SW_SHOW);
    SetActiveWindow(dialog->GetHWND());
    PostMessageA(GetFrameHWND(), kCommandMessage, 0, 13);
    PostMessageA(GetFrameHWND(), kCommandMessage, 0, FourCC('N', 'E', 'X', 'T'));
    RunMessageLoop(1);
    // The loop stopped at the end-of-dialog command: the frame never saw it, and the next
    // message still waits.
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, GetFrameHWND(), kCommandMessage, kCommandMessage, PM_NOREMOVE));
    EXPECT_EQ(m.lParam, FourCC('N', 'E', 'X', 'T'));
    dialog->Destroy();
}

} // namespace
