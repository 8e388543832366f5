/*
 * Runs whole compiles through CompileRun with small shell scripts named as the compilers, then
 * compares what reached the sink, which compiler calls were recorded and which files lie beside
 * the map and in the game directory. A typical test writes gui.INI, loads the settings from it,
 * starts the run and drives it itself by polling until it ends or is stopped. The outcome is read
 * from the LastRun flags, which ExitCode turns into an exit status. Some tests pass a folder of
 * symlinks as the program folder, so that a stage library is missing or replaced.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "compile/RunFinish.h"
#include "compile/CompileRun.h"
#include "kilnset_fixture.h"
#include "support/WaitUntil.h"

using namespace kilnset;

class KilnsetRun : public KilnsetTest {
protected:
    // gui.INI naming the BSP builder and a light tool that only reports, and the settings read
    // from it with light on.
    CompileSettings BspThenLight(const std::string& bsp)
    {
        const std::string light = MakeCompiler("light.sh", {});
        WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\n");
        CompileSettings s = LoadSettings(dir);
        // Light is off by default. Without this the light tool would not start whatever the
        // builder did, and the tests that expect it to be skipped would prove nothing.
        s.light = true;
        return s;
    }
    // Must end in a slash, because names such as kilnset-stage and Brushcut.dll are appended to it
    // directly.
    std::string program = KILNSET_PROGRAM_DIR;
};

TEST_F(KilnsetRun, FullRunShowsEveryLineInOrderAndCopiesIntoTheGame)
{
    // A sealed map: the builder writes its portal file beside whatever else it leaves.
    std::string bsp = MakeCompiler("qbsp.sh", {"bsp", "prt", "pts", "h1", "h2", "h3", "h4", "h5"});
    std::string light = MakeCompiler("light.sh", {"lit"});
    std::string vis = MakeCompiler("vis.sh", {"vis"});
    WriteSettings("[Compilers]\nBsp=" + bsp + "\nLight=" + light + "\nVis=" + vis + "\n");
    CompileSettings s = LoadSettings(dir);
    s.light = s.vis = true;
    // "0" is the default and gives no switch, but "00" is a different text and is passed on as
    // -hullnum 00.
    s.bspOptions.hullNum = "00";
    s.extra = true;
    s.visOptions.testLevel = "3";

    // The clock is frozen before the start, so the times are exact however long the scripts take:
    // 25000 ms reads as 25 seconds, and 3700000 more make 3725000 ms, which is 1 hour, 2 minutes
    // and 5 seconds.
    kelbor::FreezeTickCount(5000);
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    ASSERT_TRUE(run.Start(s, map));
    EXPECT_TRUE(run.Running());
    EXPECT_FALSE(run.Start(s, map)); // one run at a time
    kelbor::AdvanceTickCount(25000);
    run.Tick();
    ASSERT_EQ(sink.elapsed.size(), 1u);
    EXPECT_EQ(sink.elapsed[0], "Elapsed Time: 0 hours, 0 minutes, 25 seconds");
    kelbor::AdvanceTickCount(3700000);
    ASSERT_TRUE(Finished(run));

    // The note on Gil Mode comes just before the visibility stage: the option is on by default,
    // while the default switch table has no word for it.
    std::vector<std::string> want
        = {"qbsp.sh starts", "qbsp.sh ends", "light.sh starts", "light.sh ends",
            "Option \"Gil Mode\" left out: the visibility tool has no switch for it (VisGilMode= "
            "under [Switches] in gui.INI).",
            "vis.sh starts", "vis.sh ends", "Elapsed Time: 1 hours, 2 minutes, 5 seconds",
            "Files sucessfully copied to Hexen II directory."};
    EXPECT_EQ(sink.lines, want);
    EXPECT_EQ(sink.finished, 1);
    EXPECT_FALSE(sink.failed);
    EXPECT_FALSE(run.LastRunFailed());
    EXPECT_TRUE(sink.alerts.empty());

    std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "qbsp.sh -hullnum 00 " + map);
    EXPECT_EQ(calls[1], "light.sh -extra -dist 1.0000 -range .5000 " + map);
    EXPECT_EQ(calls[2], "vis.sh -level 3 " + map);

    // castle.pts has to arrive here and, as checked below, be gone from beside the map, so a
    // cleanup that ran before the copy would lose it.
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.bsp"), LoadableBsp("qbsp.sh\n"));
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.pts"), "qbsp.sh\n");
    EXPECT_EQ(ReadBytes("game/data1/maps/castle.map"), "{\n}\n");
    for (const char* ext : {"h1", "h2", "h3", "h4", "h5", "pts"})
        EXPECT_FALSE(Exists(std::string("castle.") + ext)) << ext;
    EXPECT_TRUE(Exists("castle.bsp"));
    EXPECT_EQ(ExitCode(false, run.LastRunFailed(), run.LastRunStopped()), 0);
}

// The builder script runs to its last line and exits with 1, so it is the exit status alone that
// keeps the light stage from starting.
TEST_F(KilnsetRun, AFailingStageSkipsTheLaterOnesAndSetsTheExitCode)
{
    std::string bsp = MakeCompiler("qbsp.sh", {"h1"}, 1);
    const CompileSettings s = BspThenLight(bsp);
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    ASSERT_TRUE(RunsToItsEnd(run, s));
    EXPECT_EQ(Calls().size(), 1u);
    EXPECT_TRUE(sink.Has("qbsp.sh ends"));
    EXPECT_FALSE(sink.Has("light.sh starts"));
    EXPECT_FALSE(sink.Has("Files sucessfully copied to Hexen II directory."));
    EXPECT_TRUE(sink.alerts.empty()); // a failed run copies nothing and shows no box
    EXPECT_TRUE(sink.failed);
    EXPECT_TRUE(run.LastRunFailed());
    EXPECT_FALSE(Exists("game/data1/maps/castle.bsp"));
    EXPECT_FALSE(Exists("castle.h1")); // removed also after a failed run
    EXPECT_EQ(ExitCode(false, run.LastRunFailed(), run.LastRunStopped()), kExitFailed);
}

// Start itself finishes this run: nothing polls it, yet the closing lines and the single end
// report are there when the call returns.
TEST_F(KilnsetRun, MissingMapEndsTheRunAtOnce)
{
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    run.Start(CompileSettings{}, Path("nowhere.map"));
    EXPECT_FALSE(run.Running());
    ASSERT_GE(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0], "Map file does not exist.");
    // rfind with position 0 can match only at the beginning, so this is a starts-with test that
    // leaves the time itself open.
    EXPECT_EQ(sink.lines[1].rfind("Elapsed Time:", 0), 0u);
    EXPECT_EQ(sink.finished, 1);
    EXPECT_TRUE(run.LastRunFailed());
}

TEST_F(KilnsetRun, CompilerThatCannotBeFoundIsALoadFailureNamingIt)
{
    WriteSettings("[Compilers]\nBsp=" + Path("no-such-qbsp") + "\n");
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    ASSERT_TRUE(RunsToItsEnd(run, LoadSettings(dir)));
    // What to mend comes first, then the failure as the stage reports it.
    ASSERT_GE(sink.lines.size(), 3u);
    // The failure lines that follow name the stage library, not the compiler, so this first line
    // is what tells the user which path is wrong and which section of gui.INI holds it.
    EXPECT_NE(sink.lines[0].find(Path("no-such-qbsp")), std::string::npos) << sink.lines[0];
    EXPECT_NE(sink.lines[0].find("[Compilers]"), std::string::npos);
    EXPECT_EQ(sink.lines[1], "Load Failed: 2");
    EXPECT_EQ(sink.lines[2], program + "Brushcut.dll");
    EXPECT_TRUE(run.LastRunFailed());

    // The default name is looked for on PATH.
    std::string oldPath = std::getenv("PATH");
    // With the test's own folder as the whole PATH, a vis installed on the machine cannot be
    // found. The old value was copied into a string first, since setenv may invalidate what getenv
    // returned.
    setenv("PATH", folder.c_str(), 1);
    CompileSettings s;
    s.bsp = false;
    s.vis = true;
    RecordingSink sink2;
    CompileRun run2(program, dir, sink2);
    run2.Start(s, map);
    Finished(run2);
    // PATH goes back before the first ASSERT, which would leave the test early and let later tests
    // in this process inherit the changed value. For the same reason the result of Finished is not
    // asserted above.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_GE(sink2.lines.size(), 2u);
    EXPECT_NE(sink2.lines[0].find("\"vis\" was not found on PATH"), std::string::npos)
        << sink2.lines[0];
    EXPECT_EQ(sink2.lines[1], "Load Failed: 2");
}

TEST_F(KilnsetRun, MissingLibraryAndMissingEntryPoint)
{
    // A program folder with the stage program and no libraries.
    std::filesystem::create_symlink(program + "kilnset-stage", Path("kilnset-stage"));
    RecordingSink sink;
    // The first argument is the program folder, so the stage looks for its libraries in the test's
    // folder. The default settings run the BSP stage alone.
    CompileRun run(dir, dir, sink);
    run.Start(CompileSettings{}, map);
    ASSERT_TRUE(Finished(run));
    ASSERT_GE(sink.lines.size(), 4u);
    // The number tells the cases apart: 126 for a library that is not there, 127 for one without
    // its entry point, and 2, in the test before, for a compiler that was not found.
    EXPECT_EQ(sink.lines[0], "Load Failed: 126");
    EXPECT_EQ(sink.lines[1], dir + "Brushcut.dll");
    EXPECT_FALSE(sink.lines[2].empty());
    EXPECT_EQ(sink.lines[3].rfind("Elapsed Time:", 0), 0u);

    // A light library without its entry point.
    std::string fakes = KILNSET_FAKES_DIR;
    std::filesystem::create_symlink(fakes + "Lampcast.dll", Path("Lampcast.dll"));
    CompileSettings s;
    // Brushcut.dll is still missing from this folder, so with the BSP stage on the run would end
    // there and never reach the light library.
    s.bsp = false;
    s.light = true;
    RecordingSink sink2;
    CompileRun run2(dir, dir, sink2);
    ASSERT_TRUE(RunsToItsEnd(run2, s));
    ASSERT_GE(sink2.lines.size(), 2u);
    EXPECT_EQ(sink2.lines[0], "Address Failed: 127");
    EXPECT_FALSE(sink2.lines[1].empty());
    EXPECT_TRUE(run2.LastRunFailed());
}

TEST_F(KilnsetRun, EachCallbackTextShowsOneLine)
{
    std::string fakes = KILNSET_FAKES_DIR;
    std::filesystem::create_symlink(program + "kilnset-stage", Path("kilnset-stage"));
    std::filesystem::create_symlink(fakes + "Brushcut.dll", Path("Brushcut.dll"));
    CompileSettings s;
    s.bspOptions.hullNum = "1"; // the fake library answers its hull number
    RecordingSink sink;
    CompileRun run(dir, dir, sink);
    ASSERT_TRUE(RunsToItsEnd(run, s));
    ASSERT_GE(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0], "first line");
    EXPECT_EQ(sink.lines[1], "\n\nafter two line feeds");
    EXPECT_TRUE(run.LastRunFailed()); // a result of 1

    s.bspOptions.hullNum = "0";
    WriteBytes("castle.bsp", LoadableBsp()); // this library writes no map
    RecordingSink sink2;
    CompileRun run2(dir, dir, sink2);
    // Set after run2 was constructed and still in force, so the game directory has to be looked up
    // when the run needs it, not in the constructor.
    SetGamePath("");
    ASSERT_TRUE(RunsToItsEnd(run2, s));
    // The stages succeeded but there is no game directory: nothing is copied anywhere.
    EXPECT_TRUE(sink2.Has(text::kNoGameDirectory));
    ASSERT_EQ(sink2.alerts.size(), 1u);
    EXPECT_EQ(sink2.alerts[0], "Files were not copied to the Hexen II Directory.");
    EXPECT_TRUE(run2.LastRunFailed());
    // The compile itself worked: the run ends as not copied, not as a failed compile.
    EXPECT_TRUE(run2.LastRunCopyFailed());
    // Both LastRunFailed and LastRunCopyFailed are true here, and the copy failure decides:
    // answering kExitFailed would wrongly blame the compilers.
    EXPECT_EQ(
        ExitCode(false, run2.LastRunFailed(), run2.LastRunStopped(), run2.LastRunCopyFailed()),
        kExitNotCopied);
}

TEST_F(KilnsetRun, StopEndsALongStageAndLeavesNoProcess)
{
    // The script stores its process id before it prints "waiting", so the file is complete once
    // that line is seen. exec then turns the shell into sleep under the same id, so the id belongs
    // to the process that really has to go.
    std::string bsp = MakeCompiler("qbsp.sh", {"h1"}, 0,
        "echo $$ > '" + Path("compiler.pid") + "'\necho waiting\nexec sleep 60\n");
    const CompileSettings s = BspThenLight(bsp);
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    run.Start(s, map);
    // There is no event loop in the test; Poll is the step that WaitUntil repeats until the
    // condition holds.
    testwait::WaitUntil([&] { return sink.Has("waiting"); }, [&] { run.Poll(50); });
    ASSERT_TRUE(sink.Has("waiting"));
    // Both ids are taken before Stop, since StageProcessId answers 0 afterwards.
    pid_t stage = pid_t(run.StageProcessId());
    pid_t compiler = pid_t(std::stol(ReadBytes("compiler.pid")));
    ASSERT_GT(stage, 0);
    EXPECT_TRUE(Alive(compiler));

    // The bar fills in ten ticks and starts again; hours are not limited to a day.
    kelbor::FreezeTickCount(0);
    for (int i = 0; i < 12; ++i)
        run.Tick();
    // Thirteen values for twelve ticks: the first 0 was reported before any tick, ten ticks give 1
    // to 10, the eleventh returns to 0 and the twelfth gives 1. The polling above adds none.
    std::vector<int> want = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1};
    EXPECT_EQ(sink.progress, want);

    run.Stop();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(run.StageProcessId(), 0u);
    EXPECT_EQ(sink.finished, 1);
    EXPECT_TRUE(sink.Has("Compiler halted by user."));
    EXPECT_TRUE(run.LastRunStopped());
    EXPECT_EQ(ExitCode(false, run.LastRunFailed(), run.LastRunStopped()), kExitStopped);
    // The stage process is reaped at once; the compiler follows it.
    EXPECT_NE(kill(stage, 0), 0);
    // Signal 0 sends nothing and just asks whether the process exists. A dead child that was not
    // waited for would still answer, so the check above shows that Stop reaped the stage. The
    // compiler may take a moment longer, so it gets a wait.
    EXPECT_TRUE(testwait::WaitUntil([&] { return !Alive(compiler); },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }));
    EXPECT_FALSE(Exists("castle.h1"));

    // Stop and polling after the end change nothing: the end happened once.
    run.Stop();
    run.Poll(10);
    EXPECT_EQ(sink.finished, 1);
    // The builder is the one compiler called: Stop also drops the light stage that was due after
    // it.
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(KilnsetRun, RelativeMapPathReachesTheCompilerWhole)
{
    std::string bsp = MakeCompiler("qbsp.sh", {"bsp"});
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    WriteBytes("sub/hall.map", "{\n}\n");
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof old));
    ASSERT_EQ(chdir(folder.c_str()), 0);
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    run.Start(LoadSettings(dir), "sub/hall.map");
    // The result is kept instead of asserted at once, because the working directory must be
    // restored first or the tests after this one would run in the wrong folder. It may not be
    // restored earlier, while the run could still need the relative path.
    bool done = Finished(run);
    ASSERT_EQ(chdir(old), 0);
    ASSERT_TRUE(done);
    EXPECT_FALSE(run.LastRunFailed());
    EXPECT_EQ(ReadBytes("sub/hall.bsp"), LoadableBsp("qbsp.sh\n"));
    EXPECT_EQ(ReadBytes("game/data1/maps/hall.bsp"), LoadableBsp("qbsp.sh\n"));
}

TEST_F(KilnsetRun, PollReturnsWhileACompilerFloodsItsOutput)
{
    // yes repeats the word without end, so a Poll that read until the output paused would not come
    // back.
    std::string bsp = MakeCompiler("qbsp.sh", {}, 0, "exec yes flood\n");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    RecordingSink sink;
    CompileRun run(program, dir, sink);
    run.Start(LoadSettings(dir), map);
    // Each call comes back although the output never pauses; before, the first one never did.
    // A loaded machine may take seconds to start the stage.
    testwait::WaitUntil(
        [&] { return !run.Running() || sink.Has("flood"); }, [&] { run.Poll(20); });
    ASSERT_TRUE(sink.Has("flood"));
    // No time is measured: a Poll that failed to return would show as a hanging test.
    for (int i = 0; i < 5; ++i)
        run.Poll(20);
    EXPECT_TRUE(run.Running());
    run.Stop();
    // Output still unread when Stop is called must not appear after the closing time line.
    EXPECT_EQ(sink.lines.back().rfind("Elapsed Time:", 0), 0u);
}
