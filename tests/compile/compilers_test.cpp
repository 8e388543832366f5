// The compiler libraries against helper compilers that behave as the real ones do: they keep
// their output while it does not go to a terminal, refuse switches they do not know, end well on
// a leak, get killed by signals and start children through wrapper scripts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "compile/compilers/OutputLines.h"
#include "compile/compilers/Switches.h"
#include "compile/RunFinish.h"
#include "compile/CompileRun.h"
#include "kilnset_fixture.h"
#include "support/WaitUntil.h"

using namespace kilnset;

extern char** environ;

namespace {

const char* kBspSwitches
    = "-notjunc -nofill -noclip -onlyents -verbose -usehulls -hullnum -watervis";

} // namespace

class KilnsetCompilers : public KilnsetTest {
protected:
    // Reads a pid the helper wrote, once it is there.
    pid_t PidFrom(const std::string& name)
    {
        std::string text;
        EXPECT_TRUE(testwait::WaitUntil([&] {
            text = ReadBytes(name);
            return !text.empty() && text.back() == '\n';
        }));
        return text.empty() ? 0 : pid_t(std::stol(text));
    }
    // A BSP builder that starts, through itself as a wrapper, a child that writes a file every
    // few milliseconds and records both pids.
    std::string MakeWrappingCompiler()
    {
        WriteBytes("child.sh",
            "#!/bin/sh\necho $$ > '" + Path("child.pid") + "'\nwhile :; do echo x >> '"
                + Path("ticks") + "'; sleep 0.01; done\n");
        chmod(Path("child.sh").c_str(), 0755);
        return MakeRealCompiler("qbsp.sh", kBspSwitches,
            "echo $$ > '" + Path("wrapper.pid") + "'\nsay waiting\n'" + Path("child.sh")
                + "' &\nwait\n");
    }
    // What the shell command prints (standard output) once it has ended, and how it ended.
    static std::string OutputOf(const std::string& command, int* status)
    {
        std::string printed;
        std::FILE* out = popen(command.c_str(), "r");
        EXPECT_NE(out, nullptr) << command;
        if (!out)
            return printed;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            printed.append(buffer, n);
        *status = pclose(out);
        return printed;
    }
    std::string program = KILNSET_PROGRAM_DIR;
};

// Lines reach the front end as the compiler writes them, although it keeps its output when that
// goes to a pipe: the compiler sees a terminal.
TEST_F(KilnsetCompilers, OutputArrivesLineByLineWhileTheCompilerRuns)
{
    std::string bsp = MakeRealCompiler("qbsp.sh", kBspSwitches,
        "[ -t 1 ] && say 'on a terminal'\nsay first\n"
        "i=0; while [ ! -e '" + Path("go") + "' ] && [ $i -lt 1000 ]; do sleep 0.02; i=$((i+1)); done\n"
        "[ -e '" + Path("go") + "' ] || say 'gave up'\nsay last\nbsp > \"$b.bsp\"; : > \"$b.prt\"");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    run.Start(LoadSettings(dir), map);
    ASSERT_TRUE(testwait::WaitUntil(
        [&] { return sink.Has("first") || !run.Running(); }, [&] { run.Poll(20); }));
    EXPECT_TRUE(sink.Has("on a terminal"));
    EXPECT_TRUE(run.Running()) << "the first line came only with the end";
    WriteBytes("go", "");
    ASSERT_TRUE(Finished(run));
    EXPECT_FALSE(sink.Has("gave up"));
    EXPECT_TRUE(sink.Has("last"));
    EXPECT_FALSE(run.LastRunFailed());
}

// A zero byte in a compiler's line shows as nothing, as on a terminal: the text after it stays.
TEST_F(KilnsetCompilers, AZeroByteInAnOutputLineKeepsTheRestOfTheLine)
{
    std::string bsp = MakeRealCompiler("qbsp.sh", kBspSwitches,
        "printf 'name: \\000castle\\r\\nnext\\000\\n\\000\\n'\nbsp > \"$b.bsp\"; : > \"$b.prt\"");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    ASSERT_TRUE(RunsToItsEnd(run, LoadSettings(dir)));
    auto name = std::find(sink.lines.begin(), sink.lines.end(), "name: castle");
    ASSERT_NE(name, sink.lines.end());
    ASSERT_GE(sink.lines.end() - name, 3);
    EXPECT_EQ(*(name + 1), "next");
    EXPECT_EQ(*(name + 2), "");
}

// However the output is cut as it arrives, the same lines are passed on.
TEST(OutputLines, TheLinesDoNotDependOnHowTheOutputArrives)
{
    static std::vector<std::string> got;
    const struct {
        std::string output;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\r\ntwo\n\nthree", {"one", "two", "", "three"}},
        {"50%\r100%\r\n", {"50%\r100%"}},
        {"\r\n\r", {"", ""}},
        {std::string("a\0b\r\n\0", 7), {"ab", ""}},
        {"", {}},
    };
    for (const auto& c : cases)
        for (size_t chunk : {size_t(1), size_t(2), size_t(3), c.output.size() + 1}) {
            got.clear();
            OutputLines lines([](const char* text) {
                got.push_back(text);
                return 0;
            });
            for (size_t at = 0; at < c.output.size(); at += chunk)
                lines.Add(c.output.data() + at, std::min(chunk, c.output.size() - at));
            lines.Finish();
            EXPECT_EQ(got, c.lines) << ::testing::PrintToString(c.output) << " in chunks of " << chunk;
        }
}

// A compiler killed by a signal is named with the signal; what it wrote before stays in view and
// no later stage runs.
TEST_F(KilnsetCompilers, ACompilerKilledByASignalIsReportedWithItsName)
{
    std::string bsp
        = MakeRealCompiler("qbsp.sh", kBspSwitches, "say 'half way'\nkill -SEGV $$\nsay never");
    std::string light = MakeRealCompiler("light.sh", "-extra -dist -range", "say lit");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\n");
    CompileSettings s = LoadSettings(dir);
    s.light = true;
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    ASSERT_TRUE(RunsToItsEnd(run, s));
    auto half = std::find(sink.lines.begin(), sink.lines.end(), "half way");
    ASSERT_NE(half, sink.lines.end());
    ASSERT_NE(half + 1, sink.lines.end());
    EXPECT_EQ(*(half + 1), "The BSP builder qbsp.sh was killed by SIGSEGV (Segmentation fault).");
    EXPECT_FALSE(sink.Has("never"));
    EXPECT_FALSE(sink.Has("lit"));
    EXPECT_TRUE(run.LastRunFailed());
}

// A compiler that ends with a non-zero status is named with that status, right after its own
// lines, in a run and in the batch compile alike; the later stages do not run.
TEST_F(KilnsetCompilers, ACompilerThatFailsIsNamedWithItsExitStatus)
{
    struct Case {
        const char* failing;
        int status;
        const char* line;
    } cases[] = {
        {"qbsp.sh", 5, "The BSP builder qbsp.sh failed with exit status 5."},
        {"light.sh", 3, "The light tool light.sh failed with exit status 3."},
        {"vis.sh", 1, "The visibility tool vis.sh failed with exit status 1."},
    };
    std::string from = KILNSET_PROGRAM_DIR;
    for (const char* f : {"kilnset", "kilnset-stage", "Brushcut.dll", "Lampcast.dll", "Sightmap.dll"})
        std::filesystem::copy_file(from + f, Path(f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        auto body = [&](const char* name, const char* writes) {
            return std::string(name) == c.failing
                ? "say 'cannot go on'\nexit " + std::to_string(c.status)
                : std::string(writes) + "\nsay done";
        };
        std::string bsp = MakeRealCompiler(
            "qbsp.sh", kBspSwitches, body("qbsp.sh", "bsp > \"$b.bsp\"; : > \"$b.prt\""));
        std::string light
            = MakeRealCompiler("light.sh", "-extra -dist -range", body("light.sh", ""));
        std::string vis = MakeRealCompiler("vis.sh", "-fast -level -v", body("vis.sh", ""));
        WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\nVis=" + vis
            + "\n[DialogInfo]\nLIGHT=TRUE\nVIS=TRUE\n");
        CompileSettings s = LoadSettings(dir);
        s.light = s.vis = true;
        RecordingSink sink;
        CompileRun run(program, dir, sink);
        ASSERT_TRUE(RunsToItsEnd(run, s));
        EXPECT_TRUE(run.LastRunFailed());
        auto said = std::find(sink.lines.begin(), sink.lines.end(), "cannot go on");
        ASSERT_NE(said, sink.lines.end());
        ASSERT_GE(sink.lines.end() - said, 3);
        EXPECT_EQ(*(said + 1), c.line);
        EXPECT_EQ((said + 2)->rfind("Elapsed Time:", 0), 0u);

        // The batch compile prints the same line and ends as a failed run.
        if (std::string(c.failing) != "light.sh")
            continue;
        int status = -1;
        std::string printed = OutputOf(
            ShellQuote(Path("kilnset")) + " --batch KILN! " + ShellQuote(map), &status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), kExitFailed);
        EXPECT_NE(printed.find(std::string("cannot go on\n") + c.line + "\nElapsed Time:"),
            std::string::npos)
            << printed;
    }
}

// Each option becomes the switch gui.INI's [Switches] names for it; one the compiler lacks is
// left out with a line saying so, and the stage runs.
TEST_F(KilnsetCompilers, OnlySwitchesTheCompilerAcceptsArePassed)
{
    std::string bsp = MakeRealCompiler("qbsp.sh", kBspSwitches, "bsp > \"$b.bsp\"; : > \"$b.prt\"");
    std::string vis = MakeRealCompiler("vis.sh", "-fast -level -v", "say visible");
    struct Case {
        const char* switches; // gui.INI's [Switches] lines
        bool verbose;
        const char* call;
        std::vector<std::string> notes;
    } cases[] = {
        // The defaults: Gil Mode (set by default) and Verbose are left out.
        {"", true, "vis.sh -fast -level 3 ",
            {"Option \"Verbose\" left out: the visibility tool has no switch for it (VisVerbose= "
             "under [Switches] in gui.INI).",
                "Option \"Gil Mode\" left out: the visibility tool has no switch for it "
                "(VisGilMode= under [Switches] in gui.INI)."}},
        // This vis spells verbose -v.
        {"VisVerbose=-v\n", true, "vis.sh -fast -v -level 3 ",
            {"Option \"Gil Mode\" left out: the visibility tool has no switch for it (VisGilMode= "
             "under [Switches] in gui.INI)."}},
        {"VisGilMode=\nVisFast=-fast\n", false, "vis.sh -fast -level 3 ",
            {"Option \"Gil Mode\" left out: the visibility tool has no switch for it (VisGilMode= "
             "under [Switches] in gui.INI)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        std::filesystem::remove(Path("calls.log"));
        WriteSettings("[Compilers]\nBsp=" + bsp + "\nVis=" + vis + "\n[Switches]\n" + c.switches);
        CompileSettings s = LoadSettings(dir);
        s.vis = true;
        s.visOptions.fast = true;
        s.visOptions.verbose = c.verbose;
        s.visOptions.testLevel = "3";
        RecordingSink sink;
        CompileRun run(program, dir, sink);
        ASSERT_TRUE(RunsToItsEnd(run, s));
        EXPECT_FALSE(run.LastRunFailed());
        EXPECT_TRUE(sink.Has("visible"));
        std::vector<std::string> calls = Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1], c.call + map);
        std::vector<std::string> notes;
        for (const std::string& l : sink.lines)
            if (l.rfind("Option ", 0) == 0)
                notes.push_back(l);
        EXPECT_EQ(notes, c.notes);
    }
}

// A zero byte in gui.INI ends its line: the switch keeps what comes before it, and no word of a
// command line carries one.
TEST_F(KilnsetCompilers, AZeroByteInTheSwitchTableEndsItsLine)
{
    WriteSettings(std::string("[Switches]\nVisFast=-f\0ast -level 99\nVisVerbose=-v\n", 50));
    SwitchTable t = ReadSwitchTable(Path("gui.INI"));
    EXPECT_EQ(t.fast, "-f");
    EXPECT_EQ(t.visVerbose, "-v");
    VisOptions o;
    o.fast = o.verbose = true;
    EXPECT_EQ(VisSwitches(o, t), (std::vector<std::string>{"-f", "-v"}));
}

// The BSP builder ends with 0 on a leak but writes a point file and no portal file: the stage
// fails, light does not run on the leaked level, nothing goes into the game and the point file
// stays although temporary files are removed.
TEST_F(KilnsetCompilers, ALeakFailsTheRunAndKeepsThePointFile)
{
    WriteBytes("castle.prt", "old portals");
    std::string bsp = MakeRealCompiler("qbsp.sh", kBspSwitches,
        "say '**** leaked ****'\necho 'leak trail' > \"$b.pts\"\n: > \"$b.bsp\"\nexit 0");
    std::string light = MakeRealCompiler("light.sh", "-extra -dist -range", "say lit");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\n");
    CompileSettings s = LoadSettings(dir);
    s.light = true;
    ASSERT_TRUE(s.remove);
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    ASSERT_TRUE(RunsToItsEnd(run, s));
    EXPECT_TRUE(sink.Has(
        "leak: the map is not sealed; the point file " + Path("castle.pts") + " traces the leak."));
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_FALSE(sink.Has("lit"));
    EXPECT_TRUE(run.LastRunFailed());
    EXPECT_EQ(ReadBytes("castle.pts"), "leak trail\n");
    EXPECT_FALSE(Exists("game/data1/maps/castle.bsp"));

    // A sealed level writes its portal file, and an old point file does not count as a leak.
    std::string sealed = MakeRealCompiler(
        "sealed.sh", kBspSwitches, "bsp > \"$b.bsp\"; echo portals > \"$b.prt\"");
    WriteSettings("[Compilers]\nBsp=" + sealed + "\nLight=" + light + "\n");
    RecordingSink sink2;
    CompileRun run2(program, dir, sink2);
    ASSERT_TRUE(RunsToItsEnd(run2, s));
    EXPECT_FALSE(run2.LastRunFailed());
    EXPECT_TRUE(sink2.Has("lit"));
}

// Hull Number above 0 that writes no .bsp fails; the hull files made for a later run, and those
// "Use Existing Hull Files" reads, survive "Remove temporary files".
TEST_F(KilnsetCompilers, HullRunsKeepTheirHullFiles)
{
    std::string bsp = MakeRealCompiler("qbsp.sh", kBspSwitches,
        "case \"$*\" in *-usehulls*) [ -e \"$b.h1\" ] || { say 'no hull file'; exit 1; }; bsp > "
        "\"$b.bsp\"; : > \"$b.prt\";;\n"
        "*-hullnum*) echo hull > \"$b.h1\";;\n*) bsp > \"$b.bsp\"; : > \"$b.prt\";; esac");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    CompileSettings s = LoadSettings(dir);
    s.bspOptions.hullNum = "1";
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    ASSERT_TRUE(RunsToItsEnd(run, s));
    EXPECT_TRUE(run.LastRunFailed());
    EXPECT_TRUE(sink.Has("The BSP builder wrote no " + Path("castle.bsp") + " for hull 1."));
    EXPECT_TRUE(Exists("castle.h1"));

    s.bspOptions.hullNum = "0";
    s.bspOptions.useHulls = true;
    RecordingSink sink2;
    CompileRun run2(program, dir, sink2);
    ASSERT_TRUE(RunsToItsEnd(run2, s));
    EXPECT_FALSE(run2.LastRunFailed());
    EXPECT_FALSE(sink2.Has("no hull file"));
    EXPECT_TRUE(Exists("castle.h1"));
    EXPECT_TRUE(Exists("game/data1/maps/castle.bsp"));
}

// A compiler that is missing is found before any stage runs, not after BSP and light.
TEST_F(KilnsetCompilers, AMissingCompilerIsFoundBeforeTheFirstStage)
{
    std::string bsp = MakeRealCompiler("qbsp.sh", kBspSwitches, "bsp > \"$b.bsp\"; : > \"$b.prt\"");
    std::string light = MakeRealCompiler("light.sh", "-extra -dist -range", "say lit");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\nVis=" + Path("no-vis") + "\n");
    CompileSettings s = LoadSettings(dir);
    s.light = s.vis = true;
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    ASSERT_TRUE(RunsToItsEnd(run, s));
    EXPECT_TRUE(Calls().empty());
    ASSERT_GE(sink.lines.size(), 3u);
    EXPECT_NE(sink.lines[0].find(Path("no-vis")), std::string::npos) << sink.lines[0];
    EXPECT_EQ(sink.lines[1], "Load Failed: 2");
    EXPECT_TRUE(run.LastRunFailed());
}

// Stop ends the stage's whole process group: the compiler and the child its wrapper started are
// gone, and nothing writes files after "Compiler halted by user.".
TEST_F(KilnsetCompilers, StopLeavesNoProcessOfTheStage)
{
    WriteSettings("[Compilers]\nBsp=" + MakeWrappingCompiler() + "\n");
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    run.Start(LoadSettings(dir), map);
    ASSERT_TRUE(testwait::WaitUntil([&] { return sink.Has("waiting"); }, [&] { run.Poll(20); }));
    pid_t wrapper = PidFrom("wrapper.pid"), child = PidFrom("child.pid");
    ASSERT_TRUE(Alive(wrapper));
    ASSERT_TRUE(Alive(child));
    run.Stop();
    EXPECT_TRUE(sink.Has("Compiler halted by user."));
    EXPECT_TRUE(testwait::WaitUntil([&] { return !Alive(wrapper) && !Alive(child); }));
    std::string ticks = ReadBytes("ticks");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReadBytes("ticks"), ticks);
}

// SIGTERM and SIGINT of `kilnset --batch` end the stage's process group before the program goes;
// it answers "stopped".
TEST_F(KilnsetCompilers, SignalsToTheBatchCompileLeaveNoProcessOfTheStage)
{
    std::string from = KILNSET_PROGRAM_DIR;
    for (const char* f : {"kilnset", "kilnset-stage", "Brushcut.dll", "Lampcast.dll", "Sightmap.dll"})
        std::filesystem::copy_file(from + f, Path(f));
    WriteSettings("[Compilers]\nBsp=" + MakeWrappingCompiler() + "\n");
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        for (const char* f : {"wrapper.pid", "child.pid"})
            std::filesystem::remove(Path(f));
        std::string kilnsetPath = Path("kilnset");
        std::vector<std::string> words = {kilnsetPath, "--batch", "KILN!", map};
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t kilnset = 0;
        ASSERT_EQ(
            posix_spawn(&kilnset, kilnsetPath.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        pid_t wrapper = PidFrom("wrapper.pid"), child = PidFrom("child.pid");
        ASSERT_TRUE(Alive(child));
        kill(kilnset, sig);
        int status = 0;
        ASSERT_EQ(waitpid(kilnset, &status, 0), kilnset);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), kExitStopped);
        EXPECT_TRUE(testwait::WaitUntil([&] { return !Alive(wrapper) && !Alive(child); }));
    }
}

// The game folder: created maps folder, long paths, and copy failures that say why.
TEST_F(KilnsetCompilers, CopyIntoTheGameMakesItsMapsFolderAndSaysWhyItFails)
{
    WriteBytes("castle.bsp", LoadableBsp("b"));
    // A game folder without data1/maps yet.
    WriteBytes("fresh/h2.exe", "");
    SetGamePath(Path("fresh"));
    RecordingSink sink;
    EXPECT_TRUE(CopyFilesToGame(map, sink));
    EXPECT_EQ(ReadBytes("fresh/data1/maps/castle.bsp"), LoadableBsp("b"));

    // A game path longer than 129 characters.
    std::string longName = "game-" + std::string(150, 'x');
    WriteBytes(longName + "/data1/maps/.keep", "");
    SetGamePath(Path(longName));
    RecordingSink sink2;
    EXPECT_TRUE(CopyFilesToGame(map, sink2)) << (sink2.lines.empty() ? "" : sink2.lines[0]);
    EXPECT_EQ(ReadBytes(longName + "/data1/maps/castle.map"), "{\n}\n");

    // A read-only file in the way, and a game folder that is not there.
    SetGamePath(Path("game"));
    WriteBytes("game/data1/maps/castle.bsp", "old");
    chmod(Path("game/data1/maps/castle.bsp").c_str(), 0444);
    RecordingSink sink3;
    EXPECT_FALSE(CopyFilesToGame(map, sink3));
    ASSERT_EQ(sink3.lines.size(), 4u);
    EXPECT_EQ(sink3.lines[0], "BSP copy Failed");
    EXPECT_EQ(sink3.lines[3], "Access is denied.");
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), "old");

    SetGamePath(Path("gone"));
    RecordingSink sink4;
    EXPECT_FALSE(CopyFilesToGame(map, sink4));
    ASSERT_EQ(sink4.lines.size(), 2u);
    EXPECT_EQ(sink4.lines[0], "The Hexen II game folder " + Path("gone") + " does not exist.");
    EXPECT_FALSE(Exists("gone"));
}

TEST_F(KilnsetCompilers, SetGameFolderStoresWhatTheCopyReads)
{
    std::string why;
    EXPECT_EQ(SetGameDirectory(Path("nowhere"), &why), -1);
    EXPECT_EQ(why, "Not a folder: " + Path("nowhere"));
    WriteBytes("hexen2/data1/maps/.keep", "");
    ASSERT_EQ(SetGameDirectory(Path("hexen2"), &why), 0) << why;
    RecordingSink sink;
    EXPECT_EQ(GameDirectory(sink), Path("hexen2"));
}

// The batch file stops at the first stage that fails (a leak too) and copies what a run copies.
TEST_F(KilnsetCompilers, TheBatchFileStopsAtTheFirstFailureAndCopiesWhatARunCopies)
{
    std::string light = MakeRealCompiler("light.sh", "-extra -dist -range", "say lit");
    struct Case {
        const char* name;
        std::string body;
        bool lightRuns;
    } cases[] = {
        {"fails", "exit 1", false},
        {"leaks", "echo trail > \"$b.pts\"; : > \"$b.bsp\"", false},
        // The Hexen II builder writes an empty point file for a sealed level.
        {"sealed", ": > \"$b.pts\"; bsp built > \"$b.bsp\"; : > \"$b.prt\"", true},
        // The portal file of that sealed run does not hide a later leak.
        {"leaksagain", "echo trail > \"$b.pts\"; : > \"$b.bsp\"", false},
        {"good", "bsp built > \"$b.bsp\"; : > \"$b.prt\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Path("game/data1"));
        std::filesystem::remove(Path("calls.log"));
        std::string bsp = MakeRealCompiler(std::string(c.name) + ".sh", kBspSwitches, c.body);
        WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\n");
        CompileSettings s = LoadSettings(dir);
        s.light = true;
        RecordingSink sink;
        ASSERT_EQ(WriteBatchFile(dir, map, s, sink), 0);
        std::string command = "sh " + ShellQuote(Path("comph2.bat")) + " >/dev/null 2>&1";
        int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status) == 0, c.lightRuns);
        EXPECT_EQ(Calls().size(), c.lightRuns ? 2u : 1u);
        EXPECT_EQ(Exists("game/data1/maps/castle.bsp"), c.lightRuns);
    }
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), LoadableBsp("built\n"));
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.map"), "{\n}\n");
}

// A BSP builder that ends well but leaves a map the game cannot load has failed its stage: light
// does not run on it, the good map already in the game stays, the output names the file and why,
// `kilnset --batch` ends with 1, and the batch file stops at the same place. A light run on such
// a map fails the same way.
TEST_F(KilnsetCompilers, AMapTheGameCannotLoadFailsItsStageAndReplacesNothing)
{
    struct Case {
        const char* what;
        const char* writes; // shell text that writes $b.bsp
        const char* why;
    } cases[] = {
        {"empty", ": > \"$b.bsp\"", "it is empty"},
        {"cut short", "printf '\\035\\000\\000\\000' > \"$b.bsp\"",
            "it is shorter than a map's header (4 bytes)"},
        {"another version", "{ printf '\\036'; head -c 123 /dev/zero; } > \"$b.bsp\"",
            "its version 30 is not a Hexen II map's (29)"},
        {"a lump past its end",
            "{ printf '\\035\\000\\000\\000\\174\\000\\000\\000\\001'; head -c 115 /dev/zero; } > "
            "\"$b.bsp\"",
            "its lump 0 runs past the end of the file"},
        {"a header alone", "{ printf '\\035'; head -c 123 /dev/zero; } > \"$b.bsp\"",
            "it holds no entities, planes or models"},
    };
    std::string from = KILNSET_PROGRAM_DIR;
    for (const char* f : {"kilnset", "kilnset-stage", "Brushcut.dll", "Lampcast.dll", "Sightmap.dll"})
        std::filesystem::copy_file(from + f, Path(f));
    std::string light = MakeRealCompiler("light.sh", "-extra -dist -range", "say lit");
    const std::string bspPath = Path("castle.bsp");
    const std::string good = LoadableBsp("the good map\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("game/data1/maps/castle.bsp", good);
        std::filesystem::remove(Path("calls.log"));
        std::string bsp = MakeRealCompiler(
            "qbsp.sh", kBspSwitches, std::string(c.writes) + "; : > \"$b.prt\"\nsay done");
        WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\n[DialogInfo]\nLIGHT=TRUE\n");
        CompileSettings s = LoadSettings(dir);
        ASSERT_TRUE(s.light);
        const std::string said = "The game cannot load the map " + bspPath + ": " + c.why + ".";

        RecordingSink sink;
        CompileRun run(program, dir, sink);
        ASSERT_TRUE(RunsToItsEnd(run, s));
        EXPECT_TRUE(run.LastRunFailed());
        EXPECT_TRUE(sink.Has(said));
        EXPECT_FALSE(sink.Has(text::kCopied));
        EXPECT_FALSE(sink.Has("lit"));
        EXPECT_EQ(Calls().size(), 1u);
        EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), good);

        int status = -1;
        std::string printed = OutputOf(
            ShellQuote(Path("kilnset")) + " --batch KILN! " + ShellQuote(map), &status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), kExitFailed);
        EXPECT_NE(printed.find("done\n" + said + "\nElapsed Time:"), std::string::npos) << printed;
        EXPECT_EQ(printed.find(text::kCopied), std::string::npos) << printed;
        EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), good);

        std::filesystem::remove(Path("calls.log"));
        RecordingSink batchSink;
        ASSERT_EQ(WriteBatchFile(dir, map, s, batchSink), 0);
        printed = OutputOf("sh " + ShellQuote(Path("comph2.bat")) + " 2>&1", &status);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
        EXPECT_NE(printed.find("The game cannot load the map " + bspPath), std::string::npos)
            << printed;
        EXPECT_EQ(Calls().size(), 1u) << "light ran under the batch file";
        EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), good);
    }

    // Light alone on an empty map on disk: its stage fails too, and nothing reaches the game.
    WriteBytes("castle.bsp", "");
    CompileSettings lightOnly = LoadSettings(dir);
    lightOnly.bsp = false;
    lightOnly.light = true;
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    ASSERT_TRUE(RunsToItsEnd(run, lightOnly));
    EXPECT_TRUE(sink.Has("lit"));
    EXPECT_TRUE(sink.Has("The game cannot load the map " + bspPath + ": it is empty."));
    EXPECT_TRUE(run.LastRunFailed());
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), good);
}
