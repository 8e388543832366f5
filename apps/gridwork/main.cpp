// Entry point: starts the desktop, hands the command line to the application shell and runs it.
#include "apps/gridwork/ProgramWiring.h"
#include "framework/Framework.h"
#include "win32/desktop.h"
#include "win32/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return ShellWinMain(instance, previous, commandLine, show);
}

// The arguments become one command line: one argument (a path with blanks included) stands as it
// is, several are quoted where they hold blanks so that splitting keeps them whole.
static std::string JoinArguments(int argc, char** argv)
{
    if (argc == 2)
        return argv[1];
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        if (std::strchr(argv[i], ' '))
            line += std::string("\"") + argv[i] + "\"";
        else
            line += argv[i];
    }
    return line;
}

int main(int argc, char** argv)
{
    // SDL when a display is there (and KELBOR_BACKEND is not "headless"), else headless.
    KelborSetDesktopWindow("Gridwork", 0);
    if (KelborStartDesktop(nullptr) != 0) {
        fprintf(stderr, "gridwork: the display could not be opened\n");
        return 1;
    }
    // Without a display nobody could close the window; only an explicit request runs headless.
    const char* asked = std::getenv("KELBOR_BACKEND");
    if (std::strcmp(KelborBackendName(), "headless") == 0
        && !(asked && std::strcmp(asked, "headless") == 0)) {
        fprintf(stderr,
            "gridwork: no display found (set DISPLAY, or KELBOR_BACKEND=headless to run without "
            "one)\n");
        KelborStopDesktop();
        return 1;
    }
    InstallGridwork();
    // SIGINT and SIGTERM close the frame as its close box does, through the save question.
    KelborCloseOnSignals(1);
    std::string line = JoinArguments(argc, argv);
    int result = WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
    KelborCloseOnSignals(0);
    KelborStopDesktop();
    return result;
}
