// External editing: a real outside program edits the temporary file on its own thread's watch,
// the dialog stays disabled meanwhile, and the change is read back when WM_EDITDONE arrives.
#include "workstation/filedialogs/ExternalEdit.h"

#include "WorkstationFixture.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <thread>

namespace {

// Shared between the test body and DialogProc. Both run on the test's thread, since a window's
// messages are dispatched on the thread that created it, so no lock is needed.
struct DialogState {
    ExternalEditRunner* runner = nullptr;
    std::string temporaryFile;
    std::string readBack;
    int done = 0;
    bool enabledWhenDone = true;
};
// Lets the plain window procedure reach the current fixture. While it is null, WM_EDITDONE falls
// through to DefWindowProcA.
DialogState* g_state = nullptr;

LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_EDITDONE && g_state) {
        ++g_state->done;
        // The lambda is only offered to Finish, which decides whether to call it: after a failed
        // start it must not run, and readBack stays empty.
        g_state->runner->Finish([&] {
            FILE* f = std::fopen(g_state->temporaryFile.c_str(), "rb");
            // Starts as an empty string, so a file that can't be opened reads back as "". At most
            // 255 bytes are read, leaving room for the terminator.
            char buffer[256] = "";
            if (f) {
                size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
                buffer[n] = 0;
                std::fclose(f);
            }
            g_state->readBack = buffer;
        });
        return 1;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class ExternalEditTest : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DialogProc;
        wc.lpszClassName = "PakbenchEditTestDialog";
        // The result is not checked because a second test in the same process finds the class
        // already registered, with the same procedure.
        RegisterClassA(&wc);
        dialog = CreateWindowExA(0, "PakbenchEditTestDialog", "Graphic Lump",
            WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(dialog, nullptr);
        state.runner = &runner;
        state.temporaryFile = Path("e1m1.ent");
        g_state = &state;
    }
    void TearDown() override
    {
        // Cleared first because state dies with the fixture, and a late WM_EDITDONE must not reach
        // it through this pointer.
        g_state = nullptr;
        WorkstationTest::TearDown();
    }
    // Pumps the dialog's messages until WM_EDITDONE was handled (or the shared deadline passed).
    void PumpUntilDone()
    {
        testwait::WaitUntil([&] { return state.done != 0; },
            [] {
                TestPump(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        // Exactly one: a second WM_EDITDONE handled in the same pump fails here. A failed ASSERT
        // leaves only this helper, so the caller's later checks still run.
        ASSERT_EQ(state.done, 1);
    }
    // Plays a writer that succeeds. The name is fixed and matches the temporaryFile set in SetUp,
    // so a test that changes that path needs its own writer.
    bool WriteTemporary(const char* text)
    {
        WriteBytes("e1m1.ent", text);
        return true;
    }

    HWND dialog = nullptr;
    ExternalEditRunner runner;
    DialogState state;
};

TEST_F(ExternalEditTest, TheProgramsChangeIsReadBackAndTheFileDeleted)
{
    ASSERT_TRUE(runner.Begin(dialog, KELBOR_EDIT_HELPER, "edit %file", state.temporaryFile,
        [&] { return WriteTemporary("{ \"classname\" \"worldspawn\" }"); }));
    // Reliable even if the program has already ended: Finish is called only from DialogProc, and
    // nothing has been pumped since Begin.
    EXPECT_FALSE(IsWindowEnabled(dialog)) << "disabled while the program runs";
    PumpUntilDone();
    EXPECT_EQ(state.readBack, "{ \"classname\" \"worldspawn\" } edited");
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_EQ(GetFileAttributesA(state.temporaryFile.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(TestMessageBoxLog().empty());
    EXPECT_FALSE(runner.IsRunning());
}

TEST_F(ExternalEditTest, TheDialogStaysDisabledUntilTheProgramEnds)
{
    std::string signal = Path("go");
    ASSERT_TRUE(runner.Begin(dialog, KELBOR_EDIT_HELPER, "wait " + signal, state.temporaryFile,
        [&] { return WriteTemporary("x"); }));
    // At least 100 ms of pumping (20 rounds with a 5 ms sleep), giving a premature WM_EDITDONE the
    // chance to show up.
    for (int i = 0; i < 20; ++i) {
        TestPump(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(state.done, 0);
    EXPECT_FALSE(IsWindowEnabled(dialog));
    // The file's appearance is the signal, so it can be empty.
    WriteBytes("go", "");
    PumpUntilDone();
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_EQ(state.readBack, "x");
}

TEST_F(ExternalEditTest, AProgramThatCannotStartIsReportedAndNothingIsReadBack)
{
    // Begin still returns true here. The failed start is reported later through WM_EDITDONE, so
    // the test has to pump before checking.
    ASSERT_TRUE(runner.Begin(dialog, Path("no-such-paint"), "%file", state.temporaryFile,
        [&] { return WriteTemporary("unchanged"); }));
    PumpUntilDone();
    EXPECT_EQ(state.readBack, "") << "nothing is read back";
    EXPECT_TRUE(IsWindowEnabled(dialog));
    auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(
        log[0].text, "Couldn't start " + Path("no-such-paint") + ". The file was not changed.");
    EXPECT_EQ(log[0].caption, state.temporaryFile);
    EXPECT_EQ(GetFileAttributesA(state.temporaryFile.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ExternalEditTest, NothingHappensWithoutProgramTemplateOrAWrittenFile)
{
    int writes = 0;
    auto write = [&] {
        ++writes;
        return false; // the writer failed (and reported it)
    };
    EXPECT_FALSE(runner.Begin(dialog, "", "%file", state.temporaryFile, write));
    EXPECT_FALSE(runner.Begin(dialog, KELBOR_EDIT_HELPER, "", state.temporaryFile, write));
    EXPECT_FALSE(runner.Begin(dialog, KELBOR_EDIT_HELPER, "%file", "", write));
    EXPECT_EQ(writes, 0);
    // With program, template and path all given, the writer is called once, and its false makes
    // Begin give up with the dialog still enabled.
    EXPECT_FALSE(
        runner.Begin(dialog, KELBOR_EDIT_HELPER, "edit %file", state.temporaryFile, write));
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(IsWindowEnabled(dialog));
    EXPECT_FALSE(runner.IsRunning());
}

TEST_F(ExternalEditTest, EveryThreadFormEndsWithTheDialogUsable)
{
    for (EditThreadForm form : {EditThreadForm::DisablesItself, EditThreadForm::PostsFirst}) {
        // Without this reset the second round's wait would end at once on the old count, and a
        // further message would make it 2.
        state.done = 0;
        state.readBack.clear();
        ASSERT_TRUE(runner.Begin(
            dialog, KELBOR_EDIT_HELPER, "edit %file", state.temporaryFile,
            [&] { return WriteTemporary("pcx"); }, form));
        PumpUntilDone();
        EXPECT_EQ(state.readBack, "pcx edited");
        EXPECT_TRUE(IsWindowEnabled(dialog));
    }
    // A path with blanks reaches the program as one argument.
    EXPECT_EQ(runner.Arguments().size(), 0u);
    state.done = 0;
    state.temporaryFile = Path("my temp/e1m1 copy.ent");
    ASSERT_TRUE(runner.Begin(dialog, KELBOR_EDIT_HELPER, "edit %file", state.temporaryFile, [&] {
        WriteBytes("my temp/e1m1 copy.ent", "y");
        return true;
    }));
    // Checked before pumping, because the arguments are empty again once a run has finished.
    // Splitting the path at its blanks would leave "copy.ent" as the last argument.
    EXPECT_EQ(runner.Arguments().back(), state.temporaryFile);
    PumpUntilDone();
    EXPECT_EQ(state.readBack, "y edited");
}

} // namespace
