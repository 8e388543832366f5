/*
 * Handles what surrounds a compile run: it stores and looks up the game folder in the registry,
 * checks the built .bsp, copies the results into the game, deletes leftovers and picks the exit
 * code. It also writes a shell batch file that does the stages and copies by itself. MapFiles
 * supplies the base name that the check, the copy, the clean-up and the batch writer extend with
 * an extension, while GameDirectory supplies the copy target. Problems are mostly told as lines on
 * the OutputSink, and nothing is kept between calls except in the registry and on disk.
 */
#include "compile/RunFinish.h"

#include <cstdio>
#include <vector>

#include "compile/compilers/Switches.h"
#include "formats/BspHeader.h"
#include "win32/kernel_hooks.h"
#include "win32/windows.h"

namespace kilnset {

// Splits a map path into the pieces the other steps build on, each ending in the dot:
// "/maps/demo.map" gives base "/maps/demo." and name "demo.". When the short path cannot be had,
// all fields stay empty, and callers test shortPath for that.
MapFileNames MapFiles(const std::string& mapPath)
{
    MapFileNames f;
    char shortPath[1024] = "";
    DWORD n = GetShortPathNameA(mapPath.c_str(), shortPath, sizeof shortPath);
    // A result as large as the buffer is the size needed, not a length written, so it counts as a
    // failure too.
    if (n == 0 || n >= sizeof shortPath)
        return f;
    f.shortPath = shortPath;
    size_t slash = f.shortPath.find_last_of("/\\");
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only inside the file name: in "/a.b/demo" the last dot lies before nameStart,
    // so the base becomes "/a.b/demo." and not "/a.".
    size_t dot = f.shortPath.rfind('.');
    // The real extension goes, whatever its length; a name without one gets the dot.
    f.base = dot != std::string::npos && dot >= nameStart ? f.shortPath.substr(0, dot + 1)
                                                          : f.shortPath + ".";
    f.name = f.base.substr(nameStart);
    return f;
}

std::string SystemErrorText(DWORD err)
{
    char* buffer = nullptr;
    std::string s;
    // The system allocates the buffer, hence the pointer to a pointer and the LocalFree below.
    // Inserts are ignored because no arguments are passed for them.
    if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, err, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
            reinterpret_cast<LPSTR>(&buffer), 0, nullptr)
        && buffer) {
        s = buffer;
        LocalFree(buffer);
    }
    // System messages end with a line break, which would not fit an output line or the end of a
    // longer sentence.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

std::string GameDirectoryHelp()
{
    return std::string("Set the Hexen II game folder with: kilnset --set-game-folder FOLDER (it is "
                       "the value Path of HKEY_LOCAL_MACHINE\\")
        + kGameKey + " in the registry store " + kelbor::HomeDirectory() + "/registry.ini).";
}

// Returns the stored folder without closing slashes, or an empty string when it cannot be read. A
// stored empty value also comes back empty, but without an error line, so callers test the result
// and add their own message.
std::string GameDirectory(OutputSink& sink)
{
    HKEY key = nullptr;
    LONG err = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_QUERY_VALUE, &key);
    std::string buffer;
    if (err == ERROR_SUCCESS) {
        // The value's own size: a game folder may be as long as a path is.
        DWORD type = 0, size = 0;
        err = RegQueryValueExA(key, "Path", nullptr, &type, nullptr, &size);
        if (err == ERROR_SUCCESS) {
            // One byte more than the value needs, already zero: a registry string may be stored
            // without its terminator, and c_str() below has to find one.
            buffer.assign(size_t(size) + 1, '\0');
            err = RegQueryValueExA(
                key, "Path", nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
        }
        RegCloseKey(key);
    }
    if (err != ERROR_SUCCESS) {
        if (std::string t = SystemErrorText(DWORD(err)); !t.empty())
            sink.AddOutputLine(t);
        return std::string();
    }
    std::string dir = buffer.c_str();
    // Callers append "/data1" themselves, so "/games/h2//" becomes "/games/h2". A lone "/" is
    // kept, since stripping it would read as no folder.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir;
}

// Returns 0 or -1 and fills *why in either case, with the confirmation or the reason. The folder
// must exist when it is set; CopyFilesToGame checks again, as it may be gone by then.
int SetGameDirectory(const std::string& folder, std::string* why)
{
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *why = "Not a folder: " + folder;
        return -1;
    }
    char full[4096] = "";
    DWORD n = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
    // The full path is stored so that the setting does not depend on the current directory. If it
    // cannot be had or does not fit, the folder is kept as given.
    std::string path = n && n < sizeof full ? std::string(full) : folder;
    HKEY key = nullptr;
    LONG err = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, nullptr, 0, KEY_ALL_ACCESS,
        nullptr, &key, nullptr);
    if (err == ERROR_SUCCESS) {
        err = RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
            DWORD(path.size() + 1));
        RegCloseKey(key);
    }
    if (err != ERROR_SUCCESS) {
        *why = "The game folder could not be stored: " + SystemErrorText(DWORD(err));
        return -1;
    }
    *why = "The Hexen II game folder is " + path;
    return 0;
}

namespace {

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file that cannot be opened counts as not empty, so the copy step does not excuse a failure on
// a point file it knows nothing about.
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

// True also when the path does not resolve or there is no .bsp: a missing file is left for the
// copy to report. Only a .bsp that exists and gives a reason fails here.
bool BspReadable(const std::string& mapPath, OutputSink& sink)
{
    MapFileNames f = MapFiles(mapPath);
    if (f.shortPath.empty() || !FileExists(f.base + "bsp"))
        return true;
    std::string bsp = f.base + "bsp";
    std::string why = BspUnreadableReason(bsp);
    if (why.empty())
        return true;
    sink.AddOutputLine(std::string(text::kBspUnreadable) + bsp + ": " + why + ".");
    return false;
}

// Checks everything before the first copy, then copies .pts, .bsp and .map in that order and stops
// at the first failure that matters. Files already copied by then stay in the game folder.
bool CopyFilesToGame(const std::string& mapPath, OutputSink& sink)
{
    std::string game = GameDirectory(sink);
    if (game.empty()) {
        // Never a copy into a folder built from nothing.
        sink.AddOutputLine(text::kNoGameDirectory);
        sink.AddOutputLine(GameDirectoryHelp());
        return false;
    }
    MapFileNames f = MapFiles(mapPath);
    if (f.shortPath.empty()) {
        sink.AddOutputLine(text::kMapMissing);
        return false;
    }
    if (!BspReadable(mapPath, sink))
        return false;
    // A game folder without its maps folder yet gets one; a missing game folder is told.
    std::string mapsFolder = game + "/data1/maps";
    DWORD attributes = GetFileAttributesA(game.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        sink.AddOutputLine("The Hexen II game folder " + game + " does not exist.");
        sink.AddOutputLine(GameDirectoryHelp());
        return false;
    }
    // CreateDirectoryA makes one level at a time, so data1 has to come before maps. A folder that
    // already exists is no failure.
    for (const std::string& d : {game + "/data1", mapsFolder})
        if (!CreateDirectoryA(d.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            DWORD err = GetLastError();
            sink.AddOutputLine("Cannot create the folder " + d + ": " + SystemErrorText(err));
            return false;
        }
    std::string maps = mapsFolder + "/" + f.name;
    auto copy = [&](const char* ext, const char* failure) {
        std::string from = f.base + ext, to = maps + ext;
        // FALSE lets the copy replace the file an earlier run left in the game.
        if (CopyFileA(from.c_str(), to.c_str(), FALSE))
            return true;
        // Why it failed (read-only, missing, full) follows the step's three lines.
        DWORD err = GetLastError();
        sink.AddOutputLine(failure);
        sink.AddOutputLine(from);
        sink.AddOutputLine(to);
        if (std::string why = SystemErrorText(err); !why.empty())
            sink.AddOutputLine(why);
        return false;
    };
    std::string pts = f.base + "pts";
    // A missing point file is skipped. If copying one fails, the lines are still shown, but only a
    // file with content ends the step; an empty one carries no trail and the .bsp and .map still
    // go.
    if (FileExists(pts) && !copy("pts", "PTS copy Failed") && !FileIsEmpty(pts))
        return false;
    if (!copy("bsp", "BSP copy Failed") || !copy("map", "MAP copy Failed"))
        return false;
    sink.AddOutputLine(text::kCopied);
    return true;
}

// Deletes the hull files and the point file unless told to keep them. A file that is not there is
// simply passed over, as the result of the delete is not looked at.
void RemoveTempFiles(const std::string& mapPath, bool keepHulls, bool keepPoints)
{
    MapFileNames f = MapFiles(mapPath);
    // With an empty base the names would be plain "h1" or "pts" in the current directory, so
    // nothing is deleted.
    if (f.shortPath.empty())
        return;
    for (const char* ext : {"h1", "h2", "h3", "h4", "h5", "pts"}) {
        bool hull = ext[0] == 'h';
        if ((hull && keepHulls) || (!hull && keepPoints))
            continue;
        DeleteFileA((f.base + ext).c_str());
    }
}

// Makes one shell word of any text. Nothing is special within single quotes except the quote
// itself, which closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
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

// False for a word with a quote of either kind or a line break; WriteBatchFile refuses to write
// such a name at all.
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

namespace {

// Switches and fixed words are plain; everything that came from outside is quoted.
std::string CommandText(const std::vector<std::string>& words)
{
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A word stays bare only if made of these characters, so a path with a slash, a space or a
        // capital is quoted. The first word must also be one of the four tools: a compiler named
        // light is written as 'light'.
        bool plain = w.find_first_not_of("abcdefghijklmnopqrstuvwxyz-.0123456789!") == std::string::npos
            && !w.empty()
            && (i > 0 || w == "cp" || w == "mkdir" || w == "rm" || w == "test");
        line += (i ? " " : "") + (plain ? w : ShellQuote(w));
    }
    return line;
}

} // namespace

// Collects all commands first, checks their words, and only then touches the disk. Returns 0 when
// the file is in place and -1 otherwise. Without a game folder the file is still written, holding
// the stages but no copies.
int WriteBatchFile(const std::string& folder, const std::string& mapPath, const CompileSettings& s,
    OutputSink& sink)
{
    // Each command with the shell text that follows it; the words are checked and quoted.
    std::vector<std::pair<std::vector<std::string>, std::string>> commands;
    std::vector<std::string> notes;
    auto program = [](const std::string& configured, const char* fallback) {
        return configured.empty() ? std::string(fallback) : configured;
    };
    // A failing stage ends the file: nothing later runs on what it left.
    auto stage = [&](std::string prog, std::vector<std::string> words) {
        // The program goes in front, where CommandText quotes it, and the map path comes last,
        // after the switches.
        words.insert(words.begin(), std::move(prog));
        words.push_back(mapPath);
        commands.push_back({std::move(words), " || exit 1"});
    };
    // As a run's stage does, a compiler that ends well on a map the game cannot load has failed.
    // A missing one is left to the copy, as in a run.
    auto loadable = [&](const std::string& bsp) {
        // The shell stops at the first part that succeeds: a missing .bsp passes at once, one that
        // passes the check ends there, and only a refused one reaches the message and exit 1.
        commands.push_back({{"test", "!", "-e", bsp},
            " || " + std::string(kBatchLoadableCheck) + " " + ShellQuote(bsp) + " || { echo "
                + ShellQuote(text::kBspUnreadable + bsp
                    + ": it is empty, cut short or no Hexen II map.")
                + "; exit 1; }"});
    };

    MapFileNames f = MapFiles(mapPath);
    // Before the run the map's folder is known even when its short form is not.
    std::string base = f.base;
    // The same rule as in MapFiles, worked on the path as text: "maps\demo.map" gives
    // "maps/demo.".
    if (base.empty()) {
        std::string p = NativeSlashes(mapPath);
        size_t slash = p.rfind('/');
        size_t dot = p.rfind('.');
        base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
            ? p.substr(0, dot + 1)
            : p + ".";
    }
    std::string name = base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);

    if (s.bsp) {
        // The BSP builder ends well on a leak and always writes a point file, empty on a sealed
        // level: a leak is a point file with a trail in it and no portal file.
        commands.push_back({{"rm", "-f", "--", base + "pts", base + "prt"}, ""});
        stage(program(s.bspProgram, kDefaultBspProgram),
            BspSwitches(s.bspOptions, s.switches, &notes));
        // Passes when the point file is missing or empty, or else when a portal file exists. The
        // rm before the stage matters here: files left from an earlier run could otherwise fake a
        // leak or hide one.
        commands.push_back({{"test", "!", "-s", base + "pts"},
            " || test -e " + ShellQuote(base + "prt")
                + " || { echo "
                + ShellQuote("leak: the map is not sealed; the point file " + base
                    + "pts traces the leak.")
                + "; exit 1; }"});
        loadable(base + "bsp");
    }
    if (s.light) {
        stage(program(s.lightProgram, kDefaultLightProgram),
            LightSwitches(s.Light(), s.switches, &notes));
        loadable(base + "bsp");
    }
    if (s.vis) {
        stage(program(s.visProgram, kDefaultVisProgram),
            VisSwitches(s.visOptions, s.switches, &notes));
        loadable(base + "bsp");
    }

    std::string game = GameDirectory(sink);
    if (game.empty()) {
        sink.AddOutputLine(text::kNoGameDirectory);
        sink.AddOutputLine(GameDirectoryHelp());
    } else {
        char shortGame[4096] = "";
        DWORD n = GetShortPathNameA(game.c_str(), shortGame, sizeof shortGame);
        std::string g = n && n < sizeof shortGame ? std::string(shortGame) : NativeSlashes(game);
        std::string maps = g + "/data1/maps/";
        // Without a stage the map on disk is copied as it is, when the game can load it.
        if (!s.bsp && !s.light && !s.vis)
            loadable(base + "bsp");
        // The copies a run makes: the maps folder when the game has none, then .pts, .bsp, .map.
        commands.push_back({{"test", "-d", g}, " || exit 1"});
        // The test before it has to come first, because mkdir -p would otherwise create a missing
        // game folder as well.
        commands.push_back({{"mkdir", "-p", "--", g + "/data1/maps"}, " || exit 1"});
        commands.push_back({{"test", "!", "-e", base + "pts"}, ""});
        // Follows the same rule as CopyFilesToGame: no point file ends the line, a good copy ends
        // it, and a failed copy exits only if the point file has content.
        commands.back().second = " || cp -- " + ShellQuote(base + "pts") + " "
            + ShellQuote(maps + name + "pts") + " || test ! -s " + ShellQuote(base + "pts")
            + " || exit 1";
        for (const char* ext : {"bsp", "map"})
            commands.push_back({{"cp", "--", base + ext, maps + name + ext}, " || exit 1"});
    }

    for (const auto& command : commands)
        for (const std::string& w : command.first)
            if (!Printable(w)) {
                // Nothing has been opened yet, so an earlier batch file stays as it was.
                sink.AddOutputLine("No batch file: a name holds a quote or a line break: " + w);
                return -1;
            }

    std::string path = folder + kBatchFile;
    // Written beside the target and renamed over it at the end, so a failed write never leaves
    // half a batch file under the real name.
    std::string temp = path + ".new";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        sink.AddOutputLine("Cannot create the batch file " + path);
        return -1;
    }
    bool ok = std::fputs(kBatchLoadableFunction, out) >= 0;
    for (const auto& command : commands) {
        std::string line = CommandText(command.first) + command.second + "\n";
        ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size();
    }
    // fclose stands first so that it runs even after a failed write; it also flushes, so an error
    // such as a full disk may show only here.
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        sink.AddOutputLine("Cannot write the batch file " + path);
        return -1;
    }
    // Notes from the switch builders are shown only once the file is in place.
    for (const std::string& note : notes)
        sink.AddOutputLine(note);
    char full[4096] = "";
    GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    sink.AddOutputLine(std::string(text::kBatchCreated) + (*full ? full : path.c_str()));
    return 0;
}

// The order decides when several flags are set: stopped comes before a failed copy, and that
// before a failed run. The launch request counts only when none of them is set.
int ExitCode(bool launch, bool lastRunFailed, bool lastRunStopped, bool lastRunCopyFailed)
{
    if (lastRunStopped)
        return kExitStopped;
    if (lastRunCopyFailed)
        return kExitNotCopied;
    if (lastRunFailed)
        return kExitFailed;
    return launch ? kExitLaunch : kExitDone;
}

} // namespace kilnset
