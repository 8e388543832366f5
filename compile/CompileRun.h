// A compile run: the set stages in order, each in a stage process of its own that loads the
// compiler library and sends its output back over a pipe. Before the first stage runs, a short
// check process per set stage makes sure its library loads and finds its compiler. A stage that
// ends well but leaves a map the game cannot load has failed. The run is driven from the owner's
// thread: Poll takes in the output and moves from stage to stage, Tick is the one-second timer,
// Stop ends the stage process and reaps it. The end of the run happens exactly once.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "compile/OutputSink.h"
#include "compile/CompileSettings.h"
#include "win32/types.h"

namespace kilnset {

inline constexpr const char* kBspLibrary = "Brushcut.dll";
inline constexpr const char* kLightLibrary = "Lampcast.dll";
inline constexpr const char* kVisLibrary = "Sightmap.dll";

// "Elapsed Time: %d hours, %d minutes, %d seconds" for a number of seconds.
std::string ElapsedText(DWORD seconds);
// A command-line word quoted so that the Windows splitting rules give it back unchanged.
std::string QuoteArgument(const std::string& word);

// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, a closed terminal or a logout) only ask Kilnset to
// end: the batch loop and the dialog stop a run's whole process group and save before they go,
// since a stage leads its own group and would outlive a plain exit.
void InstallQuitSignals();
bool QuitRequested();
void ClearQuitRequest();

class CompileRun {
public:
    // programFolder holds the libraries and the stage program; settingsFolder holds gui.INI.
    // Both end with a separator.
    CompileRun(std::string programFolder, std::string settingsFolder, OutputSink& sink);
    ~CompileRun();
    CompileRun(const CompileRun&) = delete;
    CompileRun& operator=(const CompileRun&) = delete;

    // Starts a run of the set stages; false when a run is going on already. A run that cannot
    // even begin (no map file, or no timer for the progress meter) ends before this returns.
    bool Start(
        const CompileSettings& settings, const std::string& mapPath, bool timerStarted = true);
    bool Running() const { return running_; }
    // Takes in what the stage has written, waiting at most timeoutMs for it, and moves on to the
    // next stage or the end of the run when the stage is over.
    void Poll(DWORD timeoutMs);
    // The one-second timer: progress bar and elapsed-time label.
    void Tick();
    // Ends the running stage and every process it started (its process group) at once; the run
    // ends as failed.
    void Stop();

    bool LastRunFailed() const { return lastFailed_; }
    bool LastRunStopped() const { return lastStopped_; }
    // The compile worked and only the copy into the game failed (the run counts as failed too).
    bool LastRunCopyFailed() const { return lastCopyFailed_; }
    // The running stage process, 0 when there is none.
    DWORD StageProcessId() const { return stagePid_; }

private:
    enum class Stage {
        Bsp,
        Light,
        Vis
    };
    void StartNextStage();
    void StartStage(Stage stage, bool checkOnly);
    bool ReadAvailable();
    // Hands on what has come in, at least one record and more until the deadline.
    void HandleRecords(std::chrono::steady_clock::time_point deadline);
    void EndStage();
    void CloseStage();
    void Finish(bool failed);
    std::string LibraryPath(Stage stage) const;

    std::string programFolder_, settingsFolder_;
    OutputSink& sink_;
    CompileSettings settings_;
    std::string mapPath_, shortMapPath_;
    struct Step {
        Stage stage;
        bool checkOnly;
    };
    std::vector<Step> pending_;
    Stage current_ = Stage::Bsp;
    bool checking_ = false; // the current stage only makes sure its compiler is there
    bool running_ = false;
    bool failed_ = false;
    bool gotResult_ = false;
    bool lastFailed_ = false, lastStopped_ = false, lastCopyFailed_ = false;
    DWORD startTicks_ = 0;
    int tick_ = 0;
    HANDLE process_ = nullptr;
    HANDLE pipe_ = nullptr;
    DWORD stagePid_ = 0;
    std::string received_;
};

} // namespace kilnset
