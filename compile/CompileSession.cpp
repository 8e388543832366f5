/*
 * Joins settings, map path and a CompileRun into what the Start and Close buttons do. Start and
 * StartCaption test the same conditions in the same order, so a change to one needs the other.
 */
#include "compile/CompileSession.h"

#include <algorithm>

#include "compile/RunFinish.h"

namespace kilnset {

CompileSession::CompileSession(std::string programFolder, std::string settingsFolder,
    OutputSink& sink, const std::vector<std::string>& args)
    : settings(LoadSettings(settingsFolder)), mapPath(InitialMapPath(settingsFolder, args)),
      settingsFolder_(settingsFolder), sink_(sink),
      run_(std::move(programFolder), settingsFolder, sink)
{}

// A running compile wins over the batch box, so Start can still stop it; with no stage set nothing
// happens.
void CompileSession::Start()
{
    if (run_.Running())
        run_.Stop();
    else if (settings.createBatch)
        WriteBatchFile(settingsFolder_, mapPath, settings, sink_);
    else if (settings.AnyStage())
        run_.Start(settings, mapPath);
}

const char* CompileSession::StartCaption() const
{
    if (run_.Running())
        return text::kStopCompiling;
    return settings.createBatch ? text::kMakeBatchFile : text::kStartCompiling;
}

int CompileSession::Close()
{
    // Stopped first, because the exit code is worked out from how the last run ended.
    if (run_.Running())
        run_.Stop();
    exitCode_ = kilnset::ExitCode(
        settings.launch, run_.LastRunFailed(), run_.LastRunStopped(), run_.LastRunCopyFailed());
    SaveSettings(settingsFolder_, settings);
    return exitCode_;
}

std::string ClipboardText(const std::vector<std::string>& lines, std::vector<int> selected)
{
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    std::string text;
    for (int i : selected)
        if (i >= 0 && size_t(i) < lines.size())
            text += lines[size_t(i)] + "\r\n";
    return text;
}

} // namespace kilnset
