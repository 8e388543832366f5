// Pakbench: the resource workstation on the desktop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "workstation/app/MainFrame.h"
#include "win32/desktop.h"
#include "win32/windows.h"

namespace {

CPakbenchApp theApp;

} // namespace

int main(int argc, char** argv)
{
    // SDL when a display is there (and KELBOR_BACKEND is not "headless"), else headless.
    KelborSetDesktopWindow("Pakbench", 2);
    if (KelborStartDesktop(nullptr) != 0) {
        std::fprintf(stderr, "pakbench: the display could not be opened\n");
        return 1;
    }
    // Without a display nobody could close the window; only an explicit request runs headless.
    const char* asked = std::getenv("KELBOR_BACKEND");
    if (std::strcmp(KelborBackendName(), "headless") == 0
        && !(asked && std::strcmp(asked, "headless") == 0)) {
        std::fprintf(
            stderr, "pakbench: no display found (set DISPLAY, or KELBOR_BACKEND=headless)\n");
        KelborStopDesktop();
        return 1;
    }
    // SIGINT and SIGTERM close the main window, as its close box does.
    KelborCloseOnSignals(1);
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += (line.empty() ? "" : " ") + std::string(argv[i]);
    int code = AfxWinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
    KelborCloseOnSignals(0);
    KelborStopDesktop();
    return code;
}
