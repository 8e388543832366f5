// Kilnset without its dialog yet: compiles the map it is given (or the one ZLM.INI names) with
// the stages and options kept in gui.INI, prints the output and ends with the run's exit code.
#include <cstdio>
#include <string>
#include <vector>

#include "compile/finish.h"
#include "compile/run.h"
#include "compile/settings.h"
#include "win32/windows.h"

namespace {

class ConsoleSink : public kilnset::OutputSink {
public:
    void AddOutputLine(const std::string& line) override { std::printf("%s\n", line.c_str()); }
    void Alert(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

std::string ProgramFolder()
{
    char path[1024] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path, n < sizeof path ? n : 0);
    size_t slash = p.find_last_of("/\\");
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder = ProgramFolder();
    std::vector<std::string> args(argv + 1, argv + argc);
    kilnset::CompileSettings settings = kilnset::LoadSettings(folder);
    std::string map = kilnset::InitialMapPath(folder, args);
    ConsoleSink sink;
    kilnset::CompileRun run(folder, folder, sink);
    run.Start(settings, map);
    while (run.Running())
        run.Poll(1000);
    std::fflush(stdout);
    return kilnset::ExitCode(settings.launch, run.LastRunFailed(), run.LastRunStopped());
}
