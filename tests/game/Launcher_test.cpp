// The launcher against stand-in front ends and batch files: small shell scripts that record the
// arguments they were given and end with a chosen code.
#include "tests/support/FileText.h"
#include "game/Launcher.h"
#include "formats/GameFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MapTestSupport.h"
#include "support/WaitUntil.h"
#include "win32/desktop.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

struct LaunchFolder {
    std::string dir;
    explicit LaunchFolder(const char* name)
    {
        dir = testing::TempDir() + "launcher_" + name + "/";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "hx2.ini")
            << "[Hexen2Info]\nHexen2Path=" << dir << "game\nExeName=" << dir
            << "game/h2.exe\nPlayerClass=3\nSkill=2\n";
        // The batch file writes its arguments, one a line, then marks that it is done.
        std::ofstream(dir + "hx2.bat")
            << "printf '%s\\n' \"$@\" > \"" << dir << "game-args.txt.part\"\nmv \"" << dir
            << "game-args.txt.part\" \"" << dir << "game-args.txt\"\n";
    }
    void FrontEnd(int code) const
    {
        const std::string path = dir + "KILNSET.DLL";
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << dir
                            << "front-args.txt\"\nexit " << code << "\n";
        chmod(path.c_str(), 0755);
    }
    std::string WaitFor(const std::string& name) const
    {
        testwait::WaitUntil([&] { return std::filesystem::exists(dir + name); },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
        return FileText(dir + name);
    }
};

} // namespace

TEST(Launcher, MapNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Maps\\castle.map", "castle"},
        {"C:\\Maps\\my.level.map", "my"},
        {"C:\\Maps\\..castle.map", "..castle"},
        {"/home/me/maps/keep.map", "keep"},
        {"plain", "plain"},
    };
    for (auto [path, name] : cases)
        EXPECT_EQ(LaunchMapName(path), name) << path;
}

TEST(Launcher, FrontEndAnswersDecideWhatFollows)
{
    LaunchFolder f("answers");
    // A map path a shell would split or run stays one argument.
    const std::string map = f.dir + "my level; touch pwned.map";
    struct Case {
        int code;
        bool alert;
    };
    for (Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.code);
        f.FrontEnd(c.code);
        AlertCatcher alerts;
        int asked = 0;
        LaunchServices s;
        s.programDirectory = f.dir;
        s.ask = [&](const char*, const char*) { return asked++, IDCANCEL; };
        EXPECT_EQ(LaunchGame(map, 22, s), 0);
        EXPECT_EQ(FileText(f.dir + "front-args.txt"), "GWMAP\n" + map + "\n");
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(alerts.Texts().size(), c.alert ? 1u : 0u);
        if (c.alert) {
            // The front end's own exit code, never the system's "no error".
            EXPECT_EQ(alerts.Texts()[0],
                "Error: " + std::to_string(c.code) + "\nKilnset ended with exit code "
                    + std::to_string(c.code)
                    + (c.code == 1 ? " (the compile failed)." : " (the compile was stopped)."));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(f.dir + "pwned.map"));

    // Compiled, but not copied into the game: said so, with why, never as a failed compile.
    auto setGameFolder = [](const char* folder) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameFolderKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr),
            ERROR_SUCCESS);
        if (folder)
            RegSetValueExA(key, kGameFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder),
                DWORD(std::strlen(folder) + 1));
        else
            RegDeleteValueA(key, kGameFolderValue);
        RegCloseKey(key);
    };
    const std::string savedFolder = RegisteredGameFolder();
    f.FrontEnd(3);
    const struct {
        const char* folder;
        std::string said;
    } copies[] = {
        {nullptr,
            "Error: 3\nKilnset ended with exit code 3: the map was compiled, but not copied "
            "into the game, because no Hexen II game folder is set.\nSet it with: kilnset "
            "--set-game-folder FOLDER"},
        {"/srv/hexen2",
            "Error: 3\nKilnset ended with exit code 3: the map was compiled, but could "
            "not be copied into the game folder /srv/hexen2 (Kilnset's output says "
            "why)."},
    };
    for (const auto& c : copies) {
        setGameFolder(c.folder);
        AlertCatcher alerts;
        LaunchServices s;
        s.programDirectory = f.dir;
        EXPECT_EQ(LaunchGame(map, 22, s), 0);
        ASSERT_EQ(alerts.Texts().size(), 1u);
        EXPECT_EQ(alerts.Texts()[0], c.said);
        EXPECT_EQ(alerts.Texts()[0].find("the compile failed"), std::string::npos);
    }
    setGameFolder(savedFolder.empty() ? nullptr : savedFolder.c_str());

    // No front end at all.
    std::filesystem::remove(f.dir + "KILNSET.DLL");
    AlertCatcher alerts;
    LaunchServices s;
    s.programDirectory = f.dir;
    EXPECT_EQ(LaunchGame(map, 22, s), 0);
    ASSERT_EQ(alerts.Texts().size(), 1u);
    EXPECT_EQ(alerts.Texts()[0], "Error: 2\nThe system cannot find the file specified.\r\n");
}

// A quit asked for while the front end runs (the close a SIGTERM posts to the main window) is
// not left waiting for the compile: the wait ends at once, says nothing, and the close stays
// queued for the editor's own loop, which asks whether to save; the front end goes on by
// itself.
TEST(Launcher, AQuitWhileTheFrontEndRunsIsNotHeldBack)
{
    TestResetDesktop();
    LaunchFolder f("quit");
    const std::string go = f.dir + "go", ended = f.dir + "ended";
    // A front end that runs until it is told to end (or, left alone, for about a minute).
    {
        std::ofstream(f.dir + "KILNSET.DLL")
            << "#!/bin/sh\ni=0\nwhile [ ! -e '" << go << "' ] && [ $i -lt 1200 ]; do sleep 0.05; "
            << "i=$((i + 1)); done\n: > '" << ended << "'\nexit 1\n";
    }
    chmod((f.dir + "KILNSET.DLL").c_str(), 0755);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "LauncherMainWindow";
    RegisterClassA(&wc);
    HWND main = CreateWindowExA(0, "LauncherMainWindow", "Gridwork",
        WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    SetActiveWindow(main);
    ASSERT_EQ(KelborCloseOnSignals(1), 0);
    ASSERT_EQ(raise(SIGTERM), 0);
    AlertCatcher alerts;
    int asked = 0;
    LaunchServices s;
    s.programDirectory = f.dir;
    s.ask = [&](const char*, const char*) { return asked++, IDYES; };
    EXPECT_EQ(LaunchGame(f.dir + "keep.map", 22, s), 0);
    // Back while the front end still runs: no alert, no launch question.
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_TRUE(alerts.Texts().empty());
    EXPECT_EQ(asked, 0);
    // The close is still there for the main window's loop.
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, main, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_EQ(m.wParam & 0xFFF0, WPARAM(SC_CLOSE));
    KelborCloseOnSignals(0);
    DestroyWindow(main);
    std::ofstream(go) << "";
    f.WaitFor("ended");
    TestResetDesktop();
}

// scripts/run-editor builds each program in a folder of its own: the editor in apps/gridwork,
// the front end in apps/kilnset.
TEST(Launcher, FindsTheFrontEndInTheBuildTree)
{
    LaunchFolder f("buildtree");
    std::filesystem::create_directories(f.dir + "apps/gridwork");
    std::filesystem::create_directories(f.dir + "apps/kilnset");
    const std::string editor = f.dir + "apps/gridwork/";
    const std::string frontEnd = f.dir + "apps/kilnset/kilnset";
    std::ofstream(frontEnd) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << f.dir
                            << "front-args.txt\"\nexit 0\n";
    chmod(frontEnd.c_str(), 0755);
    EXPECT_EQ(FrontEndArguments(editor, "/m.map")[0], editor + "../kilnset/kilnset");
    AlertCatcher alerts;
    LaunchServices s;
    s.programDirectory = editor;
    EXPECT_EQ(LaunchGame("/m.map", 22, s), 0);
    EXPECT_TRUE(alerts.Texts().empty());
    EXPECT_EQ(FileText(f.dir + "front-args.txt"), "GWMAP\n/m.map\n");
    // One beside the editor comes first.
    std::ofstream(editor + "kilnset") << "#!/bin/sh\nexit 0\n";
    chmod((editor + "kilnset").c_str(), 0755);
    EXPECT_EQ(FrontEndArguments(editor, "/m.map")[0], editor + "kilnset");
}

TEST(Launcher, LaunchAnswerAsksThenStartsTheGameBatchFile)
{
    LaunchFolder f("launch");
    f.FrontEnd(666);
    const std::string map = f.dir + "castle.map";
    AlertCatcher alerts;
    std::string question, caption;
    int answer = IDCANCEL, closes = 0;
    std::vector<std::string> replaced;
    LaunchServices s;
    s.programDirectory = f.dir;
    s.ask = [&](const char* q, const char* c) {
        question = q;
        caption = c;
        return answer;
    };
    s.confirmClose = [&] { return closes++, 1; };
    s.replace = [&](const char* path, const char* const* argv) -> intptr_t {
        for (const char* const* a = argv; *a; ++a)
            replaced.push_back(*a);
        return 0;
    };

    // Cancel: nothing starts and the save question is not asked.
    EXPECT_EQ(LaunchGame(map, 22, s), 0);
    EXPECT_EQ(question, "Would you like to exit Gridwork before launching Hexen II ?");
    EXPECT_EQ(caption, "Hexen II Launcher");
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(std::filesystem::exists(f.dir + "game-args.txt"));

    const std::string gameArgs = f.dir + "game/\n" + f.dir + "game/h2.exe\n3\n2\ncastle\n";
    // No: the batch file runs beside the editor.
    answer = IDNO;
    EXPECT_EQ(LaunchGame(map, 22, s), 0);
    EXPECT_EQ(f.WaitFor("game-args.txt"), gameArgs);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(replaced.empty());

    // Yes: the batch file takes the editor's place.
    answer = IDYES;
    EXPECT_EQ(LaunchGame(map, 22, s), 0);
    EXPECT_EQ(closes, 2);
    ASSERT_EQ(replaced.size(), 6u);
    EXPECT_EQ(replaced[0], f.dir + "hx2.bat");
    EXPECT_EQ(replaced[5], "castle");
    EXPECT_TRUE(alerts.Texts().empty());

    // Yes, then Cancel in the save question: the editor stays, with its unsaved work.
    replaced.clear();
    s.confirmClose = [&] { return closes++, 0; };
    EXPECT_EQ(LaunchGame(map, 22, s), 0);
    EXPECT_EQ(closes, 3);
    EXPECT_TRUE(replaced.empty());
    EXPECT_TRUE(alerts.Texts().empty());
    // No, then Cancel: the game starts beside the editor, which keeps running.
    std::filesystem::remove(f.dir + "game-args.txt");
    answer = IDNO;
    EXPECT_EQ(LaunchGame(map, 22, s), 0);
    EXPECT_EQ(f.WaitFor("game-args.txt"), gameArgs);
    EXPECT_EQ(closes, 4);
    EXPECT_TRUE(replaced.empty());
}
