// Where a run's output goes: the dialog's list, label and progress bar, or a test's record.
#pragma once
#include <string>

namespace kilnset {

class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void AddOutputLine(const std::string& line) = 0;
    // The elapsed-time label and the progress bar, once a second during a run.
    virtual void ShowElapsed(const std::string& text) {}
    virtual void SetProgress(int position) {}
    // A warning box over the dialog.
    virtual void Alert(const std::string& text) {}
    // The run has ended and the dialog may return to idle.
    virtual void RunFinished(bool failed) {}
};

// The front end's own texts.
namespace text {
inline constexpr const char* kHalted = "Compiler halted by user.";
inline constexpr const char* kElapsed = "Elapsed Time: %d hours, %d minutes, %d seconds";
inline constexpr const char* kTimerFailed = "Progess Meter Failed.  Cannot Start Compilers.";
inline constexpr const char* kMapMissing = "Map file does not exist.";
inline constexpr const char* kNotCopied = "Files were not copied to the Hexen II Directory.";
inline constexpr const char* kCopied = "Files sucessfully copied to Hexen II directory.";
inline constexpr const char* kBatchCreated = "Created batch file: ";
inline constexpr const char* kLoadFailed = "Load Failed: %d";
inline constexpr const char* kAddressFailed = "Address Failed: %d";
inline constexpr const char* kNoGameDirectory = "The Hexen II game folder is not set.";
inline constexpr const char* kBspUnreadable = "The game cannot load the map ";
} // namespace text

} // namespace kilnset
