/*
 * Checks starting programs, waiting for them, ending them and splitting command lines. Children
 * are started from an argument array, an argument list or one command line, and their exit codes,
 * output or files show what reached them. Small helper programs and batch files written to the
 * test folder serve as children. A started child is followed through a handle, whose exit code is
 * final only once a wait on it succeeds.
 */
#include "kernel_fixture.h"
#include "support/WaitUntil.h"
#include <sys/stat.h>
#include <cstring>
#include <vector>
#include "win32/kernel_hooks.h"

namespace {

class ProcessTest : public KernelFolder {};

TEST_F(ProcessTest, SpawnWaitGivesTheLowByteOfTheExitCode)
{
    // POSIX keeps only the low 8 bits of an exit code: 666 is 2 * 256 + 154 and comes back as 154,
    // while 256 comes back as 0.
    struct {
        const char* code;
        intptr_t expected;
    } cases[] = {{"0", 0}, {"7", 7}, {"255", 255}, {"666", 666 & 0xFF}, {"256", 0}};
    for (auto& c : cases) {
        // The first entry only fills the place of the program name, and the null pointer marks the
        // end of the list.
        const char* argv[] = {"helper", c.code, nullptr};
        EXPECT_EQ(_spawnv(_P_WAIT, KELBOR_EXIT_HELPER, argv), c.expected) << c.code;
    }
}

TEST_F(ProcessTest, SpawnNoWaitGivesAHandleToWaitOn)
{
    const char* argv[] = {"helper", "42", nullptr};
    intptr_t h = _spawnv(_P_NOWAIT, KELBOR_EXIT_HELPER, argv);
    // The handle comes back as an integer, with -1 for a failed start, so this is checked before
    // the cast.
    ASSERT_NE(h, -1);
    HANDLE process = reinterpret_cast<HANDLE>(h);
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(process));
    EXPECT_FALSE(CloseHandle(process));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(ProcessTest, MissingProgramGivesMinusOneAndFileNotFound)
{
    const char* argv[] = {"x", nullptr};
    // Clearing the last error makes sure that the code read below comes from the failed start.
    SetLastError(0);
    EXPECT_EQ(_spawnv(_P_WAIT, Path("KILNSET.DLL").c_str(), argv), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    char text[256];
    ASSERT_GT(
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr),
        0u);
    EXPECT_STREQ(text, "The system cannot find the file specified.\r\n");
    PROCESS_INFORMATION info{};
    STARTUPINFOA start{};
    start.cb = sizeof start;
    // CreateProcessA takes a writable command line, so this is an array and not a literal. Without
    // a separate program name, the first word is the program.
    char command[] = "/no/such/program arg";
    EXPECT_FALSE(CreateProcessA(
        nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(ProcessTest, BatchFileRunsWithShNeverAShellString)
{
    // The arguments reach the script as words, whatever characters they hold.
    WriteBytes("hx2.bat", "printf '%s|' \"$@\" > \"$(dirname \"$0\")/out.txt\"\nexit 3\n");
    const char* argv[] = {"hx2.bat", "a b", "$(touch pwned)", "x;y", nullptr};
    EXPECT_EQ(_spawnv(_P_WAIT, Path("HX2.BAT").c_str(), argv), 3);
    // Each argument ends in "|", so the split is visible: "a b" stays one word and "$(touch
    // pwned)" stays plain text. The array's first entry is not passed on, and the path's upper
    // case still finds hx2.bat.
    EXPECT_EQ(ReadBytes("out.txt"), "a b|$(touch pwned)|x;y|");
    struct stat st {};
    EXPECT_NE(stat(Path("pwned").c_str(), &st), 0);
}

TEST_F(ProcessTest, CreateProcessSplitsTheCommandLineAndCapturesOutput)
{
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    STARTUPINFOA start{};
    start.cb = sizeof start;
    // Without this flag the output handles set below would be ignored.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    PROCESS_INFORMATION info{};
    // After the program come three arguments: 5, the quoted "two words" as one word, and a\"b,
    // where the backslash makes the quote an ordinary character.
    std::string command = std::string("\"") + KELBOR_EXIT_HELPER + "\" 5 \"two words\" a\\\"b";
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    ASSERT_TRUE(CreateProcessA(
        nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &start, &info));
    // The parent's copy of the write end must go before reading starts. While it is open the pipe
    // has a writer left, and the loop would wait forever after the child ends.
    CloseHandle(writeEnd);
    std::string output;
    char buffer[256];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
        output.append(buffer, n);
    // Unlike the end of a file, the end of a pipe is a failed read with this code.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BROKEN_PIPE));
    EXPECT_EQ(output, "5\ntwo words\na\"b\n");
    // The child's output can end shortly before the process does, so the wait is repeated in steps
    // of 10 ms.
    EXPECT_TRUE(testwait::WaitUntil(
        [&] { return WaitForSingleObject(info.hProcess, 10) == WAIT_OBJECT_0; }));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 5u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    CloseHandle(readEnd);
}

TEST_F(ProcessTest, TerminateProcessEndsAWaitingChild)
{
    PROCESS_INFORMATION info{};
    STARTUPINFOA start{};
    start.cb = sizeof start;
    char command[] = "sleep 30";
    ASSERT_TRUE(CreateProcessA(
        nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10), DWORD(WAIT_TIMEOUT));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    // 777 does not fit in the 8 bits of a POSIX exit status, which would leave 9. Reading 777 back
    // shows that the code given here is kept with the process handle.
    ASSERT_TRUE(TerminateProcess(info.hProcess, 777));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 777u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

TEST_F(ProcessTest, ListFormStartsAndExecReportsAFailedStart)
{
    EXPECT_EQ(_spawnl(_P_WAIT, KELBOR_EXIT_HELPER, "helper", "9", "extra", nullptr), 9);
    SetLastError(0);
    // A successful exec would replace the test program itself, so only the failing case can be run
    // directly. The successes below go through a helper process.
    EXPECT_EQ(_execl(Path("missing.exe").c_str(), "missing", nullptr), -1); // and we are still here
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(ProcessTest, ExecReplacesTheProgram)
{
    // The exec helper becomes the exit helper, which ends with 33; 100 would mean exec failed.
    EXPECT_EQ(_spawnl(_P_WAIT, KELBOR_EXEC_HELPER, "exec", KELBOR_EXIT_HELPER, "33", nullptr), 33);
    // The script ends with its first argument plus one, so 42 from 41 shows that it ran and got
    // its argument.
    WriteBytes("hx2.bat", "exit $(($1 + 1))\n");
    std::string batch = Path("hx2.bat");
    EXPECT_EQ(_spawnl(_P_WAIT, KELBOR_EXEC_HELPER, "exec", batch.c_str(), "41", nullptr), 42);
    EXPECT_EQ(_spawnl(_P_WAIT, KELBOR_EXEC_HELPER, "exec", Path("none.bat").c_str(), nullptr), 100);
}

TEST(CommandLine, OwnCommandLineSplitsBackToArguments)
{
    std::vector<std::string> words = kelbor::SplitCommandLine(GetCommandLineA());
    ASSERT_FALSE(words.empty());
    EXPECT_NE(words[0].find("win32_tests"), std::string::npos);
}

TEST(CommandLine, SplitsByTheWindowsRules)
{
    // Backslashes are special only before a quote: a\\"b c" halves them and the quote then opens,
    // giving a\b c, while a\b stays as it is. An empty pair of quotes still makes a word, and a
    // line of blanks makes none.
    struct {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"C:\\Program Files\\x.exe\" -edit %file",
            {"C:\\Program Files\\x.exe", "-edit", "%file"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\b \"\"", {"a\\b", ""}},
        {"  ", {}},
    };
    for (auto& c : cases)
        EXPECT_EQ(kelbor::SplitCommandLine(c.line), c.words) << c.line;
}

} // namespace
