/*
 * Drives map compilers as child processes and turns the bytes they send into output lines, a
 * verdict and progress for an OutputSink. Start fills pending_ and launches the first step; Poll
 * reads the pipe into received_, HandleRecords cuts that into records, and EndStage judges the
 * step and launches the next. Runs that complete, fail or are stopped leave through Finish, which
 * checks and copies the map. The run moves on only while its owner keeps calling Poll, and its
 * state has no locks, so the calls belong on one thread.
 */
#include "compile/CompileRun.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compile/compilers/StageProtocol.h"
#include "compile/RunFinish.h"
#include "win32/windows.h"

namespace kilnset {

namespace {
// A signal handler may safely do little more than write a flag of this type, so stopping and
// saving are left to code that polls QuitRequested.
volatile sig_atomic_t g_quitRequested = 0;
void RequestQuit(int) { g_quitRequested = 1; }
} // namespace

void InstallQuitSignals()
{
    struct sigaction action {};
    action.sa_handler = RequestQuit;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}
bool QuitRequested() { return g_quitRequested != 0; }
void ClearQuitRequest() { g_quitRequested = 0; }

std::string ElapsedText(DWORD seconds)
{
    char buffer[256];
    // Example: 3725 seconds gives 3725 / 3600 = 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5
    // seconds. Hours are not wrapped into days.
    std::snprintf(buffer, sizeof buffer, text::kElapsed, int(seconds / 3600),
        int((seconds / 60) % 60), int(seconds % 60));
    return buffer;
}

std::string QuoteArgument(const std::string& word)
{
    // An empty word must go on to be quoted as "", or it would vanish from the command line and
    // shift the words after it. Backslashes alone need no quoting.
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos)
        return word;
    std::string q = "\"";
    // Counts backslashes not yet written, since how many to write depends on the character that
    // follows them.
    size_t slashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            // Before a quote each backslash is doubled and one more escapes the quote itself: one
            // backslash and a quote become three backslashes and a quote.
            q.append(slashes * 2 + 1, '\\');
        } else {
            q.append(slashes, '\\');
        }
        slashes = 0;
        q += c;
    }
    // Trailing backslashes are doubled so that the last one does not escape the closing quote: a
    // folder with a space and one backslash at its end gets two there.
    q.append(slashes * 2, '\\');
    return q + "\"";
}

CompileRun::CompileRun(std::string programFolder, std::string settingsFolder, OutputSink& sink)
    : programFolder_(std::move(programFolder)), settingsFolder_(std::move(settingsFolder)),
      sink_(sink)
{}

CompileRun::~CompileRun()
{
    // Without this a stage still going would outlive its owner. Stop reports to sink_, so the sink
    // must still be alive here.
    if (running_)
        Stop();
}

std::string CompileRun::LibraryPath(Stage stage) const
{
    return programFolder_
        + (stage == Stage::Bsp          ? kBspLibrary
                : stage == Stage::Light ? kLightLibrary
                                        : kVisLibrary);
}

bool CompileRun::Start(
    const CompileSettings& settings, const std::string& mapPath, bool timerStarted)
{
    if (running_)
        return false;
    // Set before anything can fail, because Finish does nothing unless a run is going on.
    running_ = true;
    failed_ = false;
    lastStopped_ = false;
    lastCopyFailed_ = false;
    // The run works on its own copy, so changes the owner makes to its settings meanwhile do not
    // reach later stages.
    settings_ = settings;
    mapPath_ = mapPath;
    tick_ = 0;
    startTicks_ = GetTickCount();
    sink_.SetProgress(0);
    pending_.clear();
    // A compiler that is missing is found before any stage has run.
    for (bool checkOnly : {true, false}) {
        // With bsp and vis set the queue becomes check bsp, check vis, bsp, vis.
        if (settings.bsp)
            pending_.push_back({Stage::Bsp, checkOnly});
        if (settings.light)
            pending_.push_back({Stage::Light, checkOnly});
        if (settings.vis)
            pending_.push_back({Stage::Vis, checkOnly});
    }

    // Both reasons not to begin are told.
    bool cannotBegin = !timerStarted;
    if (!timerStarted)
        sink_.AddOutputLine(text::kTimerFailed);
    char shortPath[260] = "";
    DWORD n = GetShortPathNameA(mapPath.c_str(), shortPath, sizeof shortPath);
    // Zero means the call failed, and a number that reaches the buffer's 260 bytes means the path
    // did not fit; both are told as a missing map.
    if (n == 0 || n >= sizeof shortPath) {
        sink_.AddOutputLine(text::kMapMissing);
        cannotBegin = true;
    }
    if (cannotBegin) {
        // The sink hears RunFinished before Start returns, and the true answer only says that no
        // other run was in the way.
        Finish(true);
        return true;
    }
    shortMapPath_ = shortPath;
    StartNextStage();
    return true;
}

void CompileRun::StartNextStage()
{
    // An empty queue after the last step is the only way a run ends well. A Start with no stage
    // set comes straight here too.
    if (pending_.empty()) {
        Finish(false);
        return;
    }
    Step step = pending_.front();
    pending_.erase(pending_.begin());
    StartStage(step.stage, step.checkOnly);
}

void CompileRun::StartStage(Stage stage, bool checkOnly)
{
    // State of the step before must not leak in: a stale gotResult_ would hide a stage that dies
    // without a result, and leftover bytes would be read as its records. failed_ belongs to the
    // whole run and stays.
    current_ = stage;
    checking_ = checkOnly;
    gotResult_ = false;
    received_.clear();
    std::vector<std::string> words{programFolder_ + kStageProgram, LibraryPath(stage)};
    auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
    char number[64];
    if (checkOnly) {
        const char* name = stage == Stage::Bsp ? "check-bsp"
            : stage == Stage::Light            ? "check-light"
                                               : "check-vis";
        words.insert(words.end(), {name, settingsFolder_ + kSettingsFile});
    } else {
        switch (stage) {
    case Stage::Bsp: {
        const BspOptions& b = settings_.bspOptions;
        // The stage gets its options by position, so these words keep their number and order, and
        // unset ones are passed as 0 or as an empty word.
        words.insert(words.end(),
            {"bsp", settingsFolder_ + kSettingsFile, shortMapPath_, flag(b.noTjunc), flag(b.noFill),
                flag(b.noClip), flag(b.onlyEnts), flag(b.verbose), flag(b.useHulls), b.hullNum,
                flag(b.waterVis)});
        break;
    }
    case Stage::Light: {
        words.insert(words.end(),
            {"light", settingsFolder_ + kSettingsFile, shortMapPath_,
                settings_.extra ? "extra" : ""});
        // Nine significant digits carry a float exactly.
        std::snprintf(number, sizeof number, "%.9g", double(settings_.DistanceScale()));
        words.push_back(number);
        std::snprintf(number, sizeof number, "%.9g", double(settings_.Range()));
        words.push_back(number);
        break;
    }
    case Stage::Vis: {
        const VisOptions& v = settings_.visOptions;
        words.insert(words.end(),
            {"vis", settingsFolder_ + kSettingsFile, shortMapPath_, flag(v.fast), flag(v.verbose),
                v.testLevel, flag(v.gilMode)});
        break;
    }
        }
    }
    std::string commandLine;
    // The program is found from the first word of this line, as CreateProcessA gets no separate
    // name; a folder with a space in it therefore depends on the quoting.
    for (const std::string& w : words)
        commandLine += (commandLine.empty() ? "" : " ") + QuoteArgument(w);

    HANDLE readEnd = nullptr, writeEnd = nullptr;
    bool started = false;
    PROCESS_INFORMATION info{};
    if (CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd;
        started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
            CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    }
    // Taken before the handles are closed, since those calls may overwrite the error code.
    DWORD err = GetLastError();
    if (writeEnd)
        CloseHandle(writeEnd);
    if (!started) {
        if (readEnd)
            CloseHandle(readEnd);
        char line[64];
        std::snprintf(line, sizeof line, text::kLoadFailed, int(err));
        sink_.AddOutputLine(line);
        sink_.AddOutputLine(programFolder_ + kStageProgram);
        if (std::string t = SystemErrorText(err); !t.empty())
            sink_.AddOutputLine(t);
        // Drops the steps still queued and reports the end, so the owner does not wait for a
        // process that never began.
        Finish(true);
        return;
    }
    // The two handles may be one and the same; closing it then would lose the process that Poll
    // has to wait on.
    if (info.hThread && info.hThread != info.hProcess)
        CloseHandle(info.hThread);
    // From here the run owns both handles until CloseStage gives them back.
    process_ = info.hProcess;
    pipe_ = readEnd;
    stagePid_ = info.dwProcessId;
}

bool CompileRun::ReadAvailable()
{
    DWORD available = 0;
    // Peeking first keeps the owner's thread from blocking, as ReadFile on an empty pipe would
    // wait for the stage to write.
    if (!pipe_ || !PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr) || available == 0)
        return false;
    char buffer[65536];
    DWORD got = 0;
    if (!ReadFile(pipe_, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)
        || got == 0)
        return false;
    received_.append(buffer, got);
    return true;
}

void CompileRun::HandleRecords(std::chrono::steady_clock::time_point deadline)
{
    size_t at = 0;
    char tag = 0;
    std::string payload;
    bool handled = false;
    // Tested again for each record, because a sink may stop the run while it is handed a line.
    while (running_) {
        // A flood of lines still hands the owner back its thread in time for Stop.
        if (handled && std::chrono::steady_clock::now() >= deadline)
            break;
        handled = true;
        StageRead read = ReadStageRecord(received_, &at, &tag, &payload);
        if (read == StageRead::Partial)
            break;
        if (read == StageRead::Unreadable) {
            // A stage that speaks nonsense is ended like a failed one.
            sink_.AddOutputLine("The compiler stage sent unreadable output.");
            failed_ = true;
            if (process_)
                TerminateProcess(process_, 1);
            received_.clear();
            return;
        }
        if (tag == kStageLine) {
            sink_.AddOutputLine(payload);
        } else if (tag == kStageLoadFailed || tag == kStageAddressFailed
            || tag == kStageCompilerMissing) {
            int err = 0;
            std::string why;
            SplitStageFailure(payload, &err, &why);
            // A missing compiler is what the user must mend: its message comes first.
            const bool missing = tag == kStageCompilerMissing;
            if (missing && !why.empty())
                sink_.AddOutputLine(why);
            char line[64];
            std::snprintf(line, sizeof line,
                tag == kStageAddressFailed ? text::kAddressFailed : text::kLoadFailed, err);
            sink_.AddOutputLine(line);
            // The library's path is added for the Bsp stage only.
            if (tag != kStageAddressFailed && current_ == Stage::Bsp)
                sink_.AddOutputLine(LibraryPath(current_));
            if (!missing && !why.empty())
                sink_.AddOutputLine(why);
            failed_ = true;
            // A reported failure counts as a result, so EndStage does not add its line about a
            // missing one.
            gotResult_ = true;
        } else if (tag == kStageResult) {
            gotResult_ = true;
            // failed_ is only ever set here, so a later result of 0 cannot undo an earlier
            // failure.
            if (StageNumber(payload) != 0)
                failed_ = true;
        }
    }
    // Drops the bytes read so far; what lies beyond waits for the next call.
    received_.erase(0, at);
}

void CompileRun::Poll(DWORD timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running_ && process_) {
        HandleRecords(deadline);
        // A line handed to the sink may have led to Stop, which closes the handles used below.
        if (!running_ || !process_)
            return;
        if (std::chrono::steady_clock::now() >= deadline && !received_.empty())
            return;
        // A compiler that floods its output still hands the owner back its thread in time.
        if (ReadAvailable()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return;
            continue;
        }
        if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
            // Everything the stage wrote is taken in before its end counts.
            if (ReadAvailable())
                continue;
            EndStage();
            // EndStage may have launched the next step, which this same call goes on to serve
            // while time is left.
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // The wait ends early only when the process ends, not when output arrives, so it is cut
        // into slices of at most 5 ms to look at the pipe in between.
        WaitForSingleObject(process_, DWORD(std::min<long long>(left, 5)));
    }
}

void CompileRun::CloseStage()
{
    if (pipe_)
        CloseHandle(pipe_);
    if (process_)
        CloseHandle(process_);
    pipe_ = process_ = nullptr;
    stagePid_ = 0;
}

void CompileRun::EndStage()
{
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    // Must come before StartNextStage, which puts the new stage's handles into the same fields.
    CloseStage();
    // The verdict rests on the result record; the exit code is only shown.
    if (!gotResult_) {
        char line[128];
        std::snprintf(line, sizeof line,
            "The compiler stage ended without a result (exit code %u).", unsigned(code));
        sink_.AddOutputLine(line);
        failed_ = true;
    }
    // A compiler that ends well on an empty or cut-short map must not pass it on: the next
    // stage would work on it, and the copy would put it over the game's good one.
    if (!failed_ && !checking_ && !BspReadable(mapPath_, sink_))
        failed_ = true;
    if (failed_)
        Finish(true);
    else
        StartNextStage();
}

void CompileRun::Tick()
{
    if (!running_)
        return;
    // Climbs from 0 to 10 and starts over at 0, so it shows that the run is alive and not how far
    // it has come.
    tick_ = tick_ >= 10 ? 0 : tick_ + 1;
    sink_.SetProgress(tick_);
    // Unsigned subtraction stays right even when the tick count wraps to 0 during the run.
    sink_.ShowElapsed(ElapsedText((GetTickCount() - startTicks_) / 1000));
}

void CompileRun::Stop()
{
    if (!running_)
        return;
    if (process_) {
        // The stage leads its own process group: the compiler, and whatever a wrapper script
        // started, go with it. The group is ended again once the stage is reaped, for a child
        // that joined it in between; its id is not reused while a member lives.
        pid_t group = pid_t(stagePid_);
        // With a group of 0, kill would hit Kilnset's own process group.
        if (group > 0)
            kill(-group, SIGKILL);
        TerminateProcess(process_, 777);
        WaitForSingleObject(process_, INFINITE);
        if (group > 0)
            kill(-group, SIGKILL);
        CloseStage();
    }
    sink_.AddOutputLine(text::kHalted);
    // Set before Finish, so that the sink can already tell a stop from a failure when RunFinished
    // reaches it.
    lastStopped_ = true;
    Finish(true);
}

void CompileRun::Finish(bool failed)
{
    // This test is what makes the end happen once, and clearing the flag before the sink is called
    // means a Stop from within it does nothing.
    if (!running_)
        return;
    running_ = false;
    pending_.clear();
    sink_.AddOutputLine(ElapsedText((GetTickCount() - startTicks_) / 1000));
    // A map the game cannot load failed its stage; only a good map's copy can fail as a copy.
    lastFailed_ = failed || !BspReadable(mapPath_, sink_);
    if (!lastFailed_ && !CopyFilesToGame(mapPath_, sink_)) {
        sink_.Alert(text::kNotCopied);
        lastFailed_ = true;
        lastCopyFailed_ = true;
    }
    if (settings_.remove) {
        // Hull files made for a later run, or about to be used, stay; so does the point file of
        // a failed run, which shows the mapper where the level leaks.
        const BspOptions& b = settings_.bspOptions;
        // Runs after the copy and for failed runs too. With useHulls off and hullNum at "0" the
        // second argument is false; "2" makes it true.
        RemoveTempFiles(mapPath_, b.useHulls || LeadingInt(b.hullNum.c_str()) > 0, lastFailed_);
    }
    sink_.RunFinished(lastFailed_);
}

} // namespace kilnset
