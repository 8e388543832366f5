// After a map export: the compile front end runs as a child process on the new map, and on its
// answer the game starts through the batch file hx2.bat beside the editor. Both start from an
// argument vector, never from a command line a shell would read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The exit codes the compile front end answers with.
enum : int {
    kFrontEndDone = 0,
    kFrontEndFailed = 1,
    kFrontEndStopped = 2,
    kFrontEndNotCopied = 3, // compiled, but not copied into the game
    kFrontEndLaunch = 666,
};

// What the launcher asks of its surroundings; the defaults are the real ones.
struct LaunchServices {
    // The editor's folder with its trailing separator; empty: the running program's.
    std::string programDirectory;
    // The Yes/No/Cancel question: IDYES, IDNO or IDCANCEL.
    std::function<int(const char* text, const char* caption)> ask;
    // Whether the document frame may close (the question whether to save, and the save).
    std::function<int()> confirmClose;
    // Starts a program in place of the editor; answers only when it could not start.
    std::function<intptr_t(const char* path, const char* const* argv)> replace;
};

// Runs the front end on the map and acts on its answer; always 0. While the front end runs the
// editor still answers its queue: a close it is asked for meanwhile (a signal, the desktop) ends
// the wait at once and stays queued for the editor's own loop, which asks whether to save; the
// front end goes on by itself and its answer is not acted on.
int LaunchGame(const std::string& mapPath, int32_t game, const LaunchServices& services);

// The map's name: after the last separator, cut at the first "." that follows another
// character than "." (leading dots stay).
std::string LaunchMapName(const std::string& mapPath);
// The game folder from hx2.ini with a trailing separator.
std::string GameDirectory(const std::string& programDirectory);
// The front end's argument vector.
std::vector<std::string> FrontEndArguments(
    const std::string& programDirectory, const std::string& mapPath);
