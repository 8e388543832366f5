/*
 * Drives CompileSession as a dialog would: one Start call that starts, stops or writes a batch
 * file depending on the state, captions that follow that state, and Close, which ends a run, saves
 * the settings and answers the exit code. The runs use scripts as compilers and are polled through
 * session.Run(). The last test covers ClipboardText, which needs no session.
 */
#include <gtest/gtest.h>

#include "compile/RunFinish.h"
#include "compile/CompileSession.h"
#include "kilnset_fixture.h"
#include "support/WaitUntil.h"

using namespace kilnset;

class KilnsetSession : public KilnsetTest {
protected:
    std::string program = KILNSET_PROGRAM_DIR;
};

TEST_F(KilnsetSession, StartRunsStopsOrWritesTheBatchFile)
{
    // The sleep keeps the run going long after "waiting" is printed, so the second Start meets a
    // running compile and has to act as Stop.
    std::string bsp = MakeCompiler("qbsp.sh", {}, 0, "echo waiting\nexec sleep 60\n");
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    RecordingSink sink;
    CompileSession session(program, dir, sink, {"KILN!", map});
    EXPECT_EQ(session.mapPath, map);
    EXPECT_STREQ(session.StartCaption(), "Start Compiling");
    session.Start();
    EXPECT_STREQ(session.StartCaption(), "Stop Compiling");
    testwait::WaitUntil([&] { return sink.Has("waiting"); }, [&] { session.Run().Poll(50); });
    session.Start(); // Stop
    EXPECT_FALSE(session.Run().Running());
    EXPECT_TRUE(sink.Has("Compiler halted by user."));

    // The box changes what the next Start does: it writes comph2.bat and starts no process.
    session.settings.createBatch = true;
    EXPECT_STREQ(session.StartCaption(), "Make Batch File");
    session.Start();
    EXPECT_TRUE(Exists("comph2.bat"));
    EXPECT_FALSE(session.Run().Running());
    EXPECT_EQ(sink.lines.back(), "Created batch file: " + Path("comph2.bat"));
}

TEST_F(KilnsetSession, CloseDuringARunStopsItSavesAndAnswersTheExitCode)
{
    std::string bsp = MakeCompiler("qbsp.sh", {}, 0, "echo waiting\nexec sleep 60\n");
    std::string vis = MakeCompiler("vis.sh", {});
    WriteSettings("[Compilers]\nBsp=" + bsp + "\nVis=" + vis + "\n");
    RecordingSink sink;
    CompileSession session(program, dir, sink, {"KILN!", map});
    // Changed in memory alone. The file read back below can hold it only if Close saved the
    // settings, as vis is off by default.
    session.settings.vis = true;
    session.Start();
    testwait::WaitUntil([&] { return sink.Has("waiting"); }, [&] { session.Run().Poll(50); });
    ASSERT_TRUE(session.Run().Running());
    EXPECT_EQ(session.Close(), kExitStopped);
    EXPECT_FALSE(session.Run().Running());
    EXPECT_EQ(sink.finished, 1);
    EXPECT_TRUE(LoadSettings(dir).vis);
    EXPECT_EQ(LoadSettings(dir).bspProgram, bsp);
}

TEST_F(KilnsetSession, CloseAfterASuccessfulRunOrNoRun)
{
    std::string bsp = MakeCompiler("qbsp.sh", {"bsp"});
    WriteSettings("[Compilers]\nBsp=" + bsp + "\n");
    RecordingSink sink;
    CompileSession session(program, dir, sink, {});
    EXPECT_EQ(session.mapPath, "untitled.map");
    EXPECT_STREQ(session.CloseCaption(), "Close");
    EXPECT_EQ(session.ExitCode(), 0); // only Close sets it
    // The path may be changed after construction; Start uses the value it finds then.
    session.mapPath = map;
    session.Start();
    testwait::WaitUntil([&] { return !session.Run().Running(); }, [&] { session.Run().Poll(50); });
    EXPECT_EQ(session.Close(), 0);
    session.settings.launch = true; // hidden and never set by the dialog
    EXPECT_STREQ(session.CloseCaption(), "Launch Hexen II");
    // Close works its answer out anew on each call: the same successful run gave 0 before, and
    // with launch set it gives kExitLaunch.
    EXPECT_EQ(session.Close(), kExitLaunch);
}

TEST(KilnsetClipboard, SelectedLinesInOrderWithLineEnds)
{
    std::vector<std::string> lines = {"zero", "one", "two", "three"};
    EXPECT_EQ(ClipboardText(lines, {3, 0, 2}), "zero\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(ClipboardText(lines, {}), "");
    // A line selected twice is copied once, and indexes outside the list, here 9 and -1, are
    // skipped.
    EXPECT_EQ(ClipboardText(lines, {1, 1, 9, -1}), "one\r\n");
}
