/*
 * Handles what surrounds a compile: copying the results to the game's folder, deleting the map's
 * temporary files, writing a batch file that repeats the chosen stages, and choosing the exit
 * code. MapFiles splits the map's path into a stem ending in a dot, to which the other functions
 * append extensions, and GameDirectory reads the target folder from the registry. Both signal
 * failure with empty strings, which callers must test before building a path. Messages for the
 * user go to the OutputSink.
 */
#include "compile/finish.h"

#include <cstdio>
#include <vector>

#include "compile/compilers/switches.h"
#include "win32/windows.h"

namespace kilnset {

// For /maps/a.b.map the base is "/maps/a.b." and the name "a.b.", provided the short path equals
// the long one. All fields stay empty when the short path cannot be had.
MapFileNames MapFiles(const std::string& mapPath)
{
    MapFileNames f;
    char shortPath[1024] = "";
    DWORD n = GetShortPathNameA(mapPath.c_str(), shortPath, sizeof shortPath);
    // 0 means the call failed, and a count at or above the buffer's size means the path did not
    // fit.
    if (n == 0 || n >= sizeof shortPath)
        return f;
    f.shortPath = shortPath;
    size_t slash = f.shortPath.find_last_of("/\\");
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only inside the file name: /my.dir/map has its last dot in the folder and
    // becomes "/my.dir/map.".
    size_t dot = f.shortPath.rfind('.');
    // The real extension goes, whatever its length; a name without one gets the dot.
    f.base = dot != std::string::npos && dot >= nameStart ? f.shortPath.substr(0, dot + 1)
                                                          : f.shortPath + ".";
    f.name = f.base.substr(nameStart);
    return f;
}

// Empty when the system has no text for the number. The system allocates the buffer, so it must be
// given back with LocalFree.
std::string SystemErrorText(DWORD err)
{
    char* buffer = nullptr;
    std::string s;
    if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, err, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
            reinterpret_cast<LPSTR>(&buffer), 0, nullptr)
        && buffer) {
        s = buffer;
        LocalFree(buffer);
    }
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Returns the folder without trailing slashes, or an empty string after reporting the system's
// error. An empty registry value also returns empty, but without an error line, so callers add
// their own message.
std::string GameDirectory(OutputSink& sink)
{
    HKEY key = nullptr;
    LONG err = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_QUERY_VALUE, &key);
    char buffer[130] = "";
    if (err == ERROR_SUCCESS) {
        // One byte is held back for the terminator set below, because a registry string need not
        // be stored with one. A value longer than 129 bytes makes the query fail.
        DWORD type = 0, size = sizeof buffer - 1;
        err = RegQueryValueExA(
            key, "Path", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
        RegCloseKey(key);
        if (err == ERROR_SUCCESS)
            buffer[std::min<DWORD>(size, sizeof buffer - 1)] = 0;
    }
    if (err != ERROR_SUCCESS) {
        if (std::string t = SystemErrorText(DWORD(err)); !t.empty())
            sink.AddOutputLine(t);
        return std::string();
    }
    std::string dir = buffer;
    // The size test leaves a lone "/" standing.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir;
}

namespace {

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that cannot be opened counts as not empty.
bool FileIsEmpty(const std::string& path)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(f, nullptr);
    CloseHandle(f);
    return size == 0;
}

} // namespace

// Copies pts, bsp and map in that order and stops at the first failure that matters. Files copied
// before it stay in the game's folder.
bool CopyFilesToGame(const std::string& mapPath, OutputSink& sink)
{
    std::string game = GameDirectory(sink);
    if (game.empty()) {
        // Never a copy into a folder built from nothing.
        sink.AddOutputLine(text::kNoGameDirectory);
        return false;
    }
    MapFileNames f = MapFiles(mapPath);
    if (f.shortPath.empty()) {
        sink.AddOutputLine(text::kMapMissing);
        return false;
    }
    std::string maps = game + "/data1/maps/" + f.name;
    auto copy = [&](const char* ext, const char* failure) {
        std::string from = f.base + ext, to = maps + ext;
        // FALSE lets the copy replace a file left by an earlier compile.
        if (CopyFileA(from.c_str(), to.c_str(), FALSE))
            return true;
        sink.AddOutputLine(failure);
        sink.AddOutputLine(from);
        sink.AddOutputLine(to);
        return false;
    };
    std::string pts = f.base + "pts";
    // A missing pts file is no error. If its copy fails, the failure is reported, but the bsp and
    // map are held back only when the pts file has content.
    if (FileExists(pts) && !copy("pts", "PTS copy Failed") && !FileIsEmpty(pts))
        return false;
    if (!copy("bsp", "BSP copy Failed") || !copy("map", "MAP copy Failed"))
        return false;
    sink.AddOutputLine(text::kCopied);
    return true;
}

// The map itself must still exist, or MapFiles finds no short path and nothing is deleted. Results
// of the deletions are ignored, so files that were never made do no harm.
void RemoveTempFiles(const std::string& mapPath)
{
    MapFileNames f = MapFiles(mapPath);
    if (f.shortPath.empty())
        return;
    for (const char* ext : {"h1", "h2", "h3", "h4", "h5", "pts"})
        DeleteFileA((f.base + ext).c_str());
}

// Inside single quotes the shell takes everything literally except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& word)
{
    std::string q = "'";
    for (char c : word) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

namespace {

bool Printable(const std::string& word)
{
    return word.find_first_of("'\"\r\n") == std::string::npos;
}

std::string NativeSlashes(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

} // namespace

// Returns 0 on success and -1 on failure. All commands are collected and checked before a file is
// opened, so a refused name leaves an existing batch file alone. Without a game directory the
// compile lines are still written and just the copy command is left out.
int WriteBatchFile(const std::string& folder, const std::string& mapPath, const CompileSettings& s,
    OutputSink& sink)
{
    std::vector<std::vector<std::string>> lines;
    auto program = [](const std::string& configured, const char* fallback) {
        return configured.empty() ? std::string(fallback) : configured;
    };
    // Gives every stage the order program, switches, map.
    auto stageLine = [&](std::string prog, std::vector<std::string> words) {
        words.insert(words.begin(), std::move(prog));
        words.push_back(mapPath);
        lines.push_back(std::move(words));
    };
    if (s.bsp)
        stageLine(program(s.bspProgram, kDefaultBspProgram), BspSwitches(s.bspOptions));
    if (s.light)
        stageLine(program(s.lightProgram, kDefaultLightProgram), LightSwitches(s.Light()));
    if (s.vis)
        stageLine(program(s.visProgram, kDefaultVisProgram), VisSwitches(s.visOptions));

    std::string game = GameDirectory(sink);
    MapFileNames f = MapFiles(mapPath);
    if (game.empty()) {
        sink.AddOutputLine(text::kNoGameDirectory);
    } else {
        // Before the run the map's folder is known even when its short form is not.
        std::string base = f.base;
        if (base.empty()) {
            std::string p = NativeSlashes(mapPath);
            size_t slash = p.rfind('/');
            size_t dot = p.rfind('.');
            base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                ? p.substr(0, dot + 1)
                : p + ".";
        }
        std::string name
            = base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
        char shortGame[1024] = "";
        DWORD n = GetShortPathNameA(game.c_str(), shortGame, sizeof shortGame);
        // Falls back to the long path when the short form cannot be had or does not fit.
        std::string g = n && n < sizeof shortGame ? std::string(shortGame) : NativeSlashes(game);
        lines.push_back({"cp", "--", base + "bsp", g + "/data1/maps/" + name + "bsp"});
    }

    for (const auto& words : lines)
        for (const std::string& w : words)
            if (!Printable(w)) {
                sink.AddOutputLine("No batch file: a name holds a quote or a line break: " + w);
                return -1;
            }

    std::string path = folder + kBatchFile;
    std::string temp = path + ".new";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        sink.AddOutputLine("Cannot create the batch file " + path);
        return -1;
    }
    bool ok = true;
    for (const auto& words : lines) {
        std::string line;
        for (size_t i = 0; i < words.size(); ++i) {
            // Switches and fixed words are plain; everything that came from outside is quoted.
            const std::string& w = words[i];
            // Capitals, slashes and underscores are not in the plain set, so paths get quotes
            // while -dist and .5000 do not. A program name is quoted even when plain: 'qbsp'.
            bool plain
                = w.find_first_not_of("abcdefghijklmnopqrstuvwxyz-.0123456789") == std::string::npos
                && !w.empty() && (i > 0 || w == "cp");
            line += (i ? " " : "") + (plain ? w : ShellQuote(w));
        }
        line += "\n";
        ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size();
    }
    // fclose stands first so that the file is closed even after a failed write. It can itself
    // fail, since buffered data may reach the disk only then.
    ok = std::fclose(out) == 0 && ok;
    // The finished file replaces the old one by rename, so a failure up to this point leaves the
    // previous batch file as it was.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        sink.AddOutputLine("Cannot write the batch file " + path);
        return -1;
    }
    char full[1024] = "";
    GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    sink.AddOutputLine(std::string(text::kBatchCreated) + (*full ? full : path.c_str()));
    return 0;
}

// A stopped run outranks a failed one, and launch counts only when the last run did neither.
int ExitCode(bool launch, bool lastRunFailed, bool lastRunStopped)
{
    if (lastRunStopped)
        return kExitStopped;
    if (lastRunFailed)
        return kExitFailed;
    return launch ? kExitLaunch : kExitDone;
}

} // namespace kilnset
