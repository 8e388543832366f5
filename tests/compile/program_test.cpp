// The kilnset program itself, run as a user runs it from a shell.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// The output and exit status of the program run with the arguments, without a display.
std::string RunKilnset(const std::string& arguments, int* status)
{
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '"
        + std::string(KILNSET_PROGRAM_DIR) + "kilnset' " + arguments + " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    const int raw = pclose(p);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

} // namespace

TEST(KilnsetCommandLine, HelpPrintsTheUsageAndEveryOption)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        int status = -1;
        const std::string out = RunKilnset(option, &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out.rfind("usage: kilnset", 0), 0u) << out;
        for (const char* word : {"--batch", "--set-game-folder FOLDER", "--help", "[Compilers]",
                 "gui.INI", "Bsp=", "PATH"})
            EXPECT_NE(out.find(word), std::string::npos) << word << "\n" << out;
    }
    // A wrong use of an option shows the same text.
    int status = -1;
    const std::string out = RunKilnset("--set-game-folder", &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.rfind("usage: kilnset", 0), 0u) << out;
}
