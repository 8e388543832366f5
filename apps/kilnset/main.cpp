// Kilnset: the compile dialog on the desktop, or with --batch a compile without a window that
// uses the stages and options kept in gui.INI, prints the output and ends with the exit code;
// --set-game-folder FOLDER stores the Hexen II folder the results are copied into.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compile/CompilerApp.h"
#include "compile/RunFinish.h"
#include "compile/CompileRun.h"
#include "compile/CompileSettings.h"
#include "win32/desktop.h"
#include "win32/windows.h"

namespace {

CCompilerApp theApp;

class ConsoleSink : public kilnset::OutputSink {
public:
    // Each line leaves at once, also into a pipe, where stdout would hold it back.
    void AddOutputLine(const std::string& line) override
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    void Alert(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

int BatchCompile(const std::vector<std::string>& args)
{
    kilnset::InstallQuitSignals();
    std::string program = kilnset::ProgramFolder();
    std::string folder = kilnset::SettingsFolder(program);
    kilnset::CompileSettings settings = kilnset::LoadSettings(folder);
    std::string map = kilnset::InitialMapPath(folder, args);
    ConsoleSink sink;
    kilnset::CompileRun run(program, folder, sink);
    run.Start(settings, map);
    while (run.Running()) {
        if (kilnset::QuitRequested()) {
            run.Stop();
            break;
        }
        run.Poll(50);
    }
    std::fflush(stdout);
    return kilnset::ExitCode(
        settings.launch, run.LastRunFailed(), run.LastRunStopped(), run.LastRunCopyFailed());
}

const char* const kUsage
    = "usage: kilnset [MARKER] [MAP]\n"
      "       kilnset --batch [MARKER] MAP\n"
      "       kilnset --set-game-folder FOLDER\n"
      "       kilnset --help\n"
      "\n"
      "Runs the Hexen II map compilers (qbsp, light, vis) on a .map file and copies the\n"
      "results into the game's data1/maps.\n"
      "\n"
      "  (no option)               opens the compile dialog on MAP, else on the map ZLM.INI\n"
      "                            beside the program names; MARKER is the word the editor\n"
      "                            puts before the map\n"
      "  --batch                   compiles without a window with the stages and options kept\n"
      "                            in gui.INI, prints the output; ends with 0 on success, 1 on\n"
      "                            failure, 2 when stopped, 3 when the map was compiled but\n"
      "                            could not be copied into the game\n"
      "  --set-game-folder FOLDER  stores the Hexen II folder (the one holding data1) that all\n"
      "                            three programs start from\n"
      "  --help                    prints this text\n"
      "\n"
      "The compilers are named in gui.INI beside the program, section [Compilers], keys Bsp=,\n"
      "Light= and Vis=; without them qbsp, light and vis are looked for on PATH.\n";

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!args.empty() && args[0] == "--batch")
        return BatchCompile(std::vector<std::string>(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "--set-game-folder") {
        std::string why;
        if (args.size() != 2) {
            std::fputs(kUsage, stderr);
            return 1;
        }
        int r = kilnset::SetGameDirectory(args[1], &why);
        std::fprintf(r == 0 ? stdout : stderr, "%s\n", why.c_str());
        return r == 0 ? 0 : 1;
    }

    // SDL when a display is there (and KELBOR_BACKEND is not "headless"), else headless.
    KelborSetDesktopWindow("Kilnset", 1);
    if (KelborStartDesktop(nullptr) != 0) {
        std::fprintf(stderr, "kilnset: the display could not be opened\n");
        return 1;
    }
    // Without a display nobody could close the dialog; only an explicit request runs headless.
    const char* asked = std::getenv("KELBOR_BACKEND");
    if (std::strcmp(KelborBackendName(), "headless") == 0
        && !(asked && std::strcmp(asked, "headless") == 0)) {
        std::fprintf(stderr,
            "kilnset: no display found (set DISPLAY, use --batch to compile without a window, or "
            "KELBOR_BACKEND=headless)\n");
        KelborStopDesktop();
        return 1;
    }
    kilnset::InstallQuitSignals();
    theApp.args = args;
    std::string line;
    for (const std::string& a : args)
        line += (line.empty() ? "" : " ") + a;
    int code = AfxWinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWNORMAL);
    KelborStopDesktop();
    return code;
}
