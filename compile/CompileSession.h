// What the compile dialog does apart from its controls: the settings and map path it starts
// with, Start (run, stop or batch file), Close (stop a run first, save, exit code) and the text
// that Ctrl+C puts on the clipboard.
#pragma once
#include <string>
#include <vector>

#include "compile/OutputSink.h"
#include "compile/CompileRun.h"
#include "compile/CompileSettings.h"

namespace kilnset {

namespace text {
inline constexpr const char* kStartCompiling = "Start Compiling";
inline constexpr const char* kStopCompiling = "Stop Compiling";
inline constexpr const char* kMakeBatchFile = "Make Batch File";
inline constexpr const char* kClose = "Close";
inline constexpr const char* kLaunch = "Launch Hexen II";
} // namespace text

class CompileSession {
public:
    // args are the program's arguments after its own name.
    CompileSession(std::string programFolder, std::string settingsFolder, OutputSink& sink,
        const std::vector<std::string>& args);

    CompileSettings settings;
    std::string mapPath;

    // Start: stops a run that is going on, else writes the batch file when that box is set,
    // else starts a run on the map path.
    void Start();
    CompileRun& Run() { return run_; }
    const char* StartCaption() const;
    const char* CloseCaption() const { return settings.launch ? text::kLaunch : text::kClose; }
    // Close, Esc or the close box: a run still going is stopped first, then the settings are
    // saved; answers the exit code.
    int Close();
    int ExitCode() const { return exitCode_; }

private:
    std::string settingsFolder_;
    OutputSink& sink_;
    CompileRun run_;
    int exitCode_ = 0;
};

// The selected lines in ascending order, each followed by CR LF; empty when none is selected.
std::string ClipboardText(const std::vector<std::string>& lines, std::vector<int> selected);

} // namespace kilnset
