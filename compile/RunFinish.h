// The end of a run: copying the results into the game, removing the compilers' temporary files,
// the batch file that does the same from a shell, and the program's exit code.
#pragma once
#include <string>

#include "compile/OutputSink.h"
#include "compile/CompileSettings.h"
#include "win32/types.h"

namespace kilnset {

inline constexpr const char* kGameKey
    = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hexen2_exe";
inline constexpr const char* kBatchFile = "comph2.bat";

struct MapFileNames {
    std::string shortPath; // empty when the map file does not exist
    std::string base; // the path up to and including the dot before the extension
    std::string name; // base without its folder
};
MapFileNames MapFiles(const std::string& mapPath);

// The system's text for an error number, without its line end; empty when there is none.
std::string SystemErrorText(DWORD err);

// The game directory from the registry, of any length; empty, with the system's text as an
// output line, when it is not set.
std::string GameDirectory(OutputSink& sink);
// How the game directory is set and where it is kept, as one output line.
std::string GameDirectoryHelp();
// Stores the folder as the game directory; 0, or -1 with the reason in *why (else what was set).
int SetGameDirectory(const std::string& folder, std::string* why);

// Whether the map's .bsp is one the game can load; when it is not (empty, unreadable, cut
// short), the output says which file and why. A missing one is left to the copy, which names it.
bool BspReadable(const std::string& mapPath, OutputSink& sink);

// Copies the .pts (when there is one), .bsp and .map files into the game's data1/maps folder,
// which is made when the game folder has none yet; a failed step says why. A .bsp the game
// cannot load copies nothing: it would replace a good map there.
bool CopyFilesToGame(const std::string& mapPath, OutputSink& sink);
// Removes the compilers' hull files (unless they are kept for a later run) and the point file
// (unless it is kept to find a leak).
void RemoveTempFiles(const std::string& mapPath, bool keepHulls = false, bool keepPoints = false);

// A word quoted for /bin/sh.
std::string ShellQuote(const std::string& word);

// The batch file's shell function that tells a map the game can load as BspUnreadableReason
// does: the file can be read, holds the header, has version 29 (or a BSP2 mark) and every lump
// lies inside it. The batch file starts with it.
inline constexpr const char* kBatchLoadableCheck = "loadable";
inline constexpr const char* kBatchLoadableFunction
    = "loadable() {\n"
      "  size=$(wc -c 2>/dev/null < \"$1\") && [ \"$size\" -ge 124 ] || return 1\n"
      "  set -- $(od -An -v -N124 -tu1 -- \"$1\") && [ $# -eq 124 ] || return 1\n"
      "  case \"$1 $2 $3 $4\" in \"29 0 0 0\" | \"66 83 80 50\" | \"50 80 83 66\") ;; *) return 1 "
      ";; esac\n"
      "  shift 4\n"
      "  lump=0\n"
      "  while [ $# -ge 8 ]; do\n"
      "    length=$(($5 + 256 * $6 + 65536 * $7 + 16777216 * $8))\n"
      "    [ $(($1 + 256 * $2 + 65536 * $3 + 16777216 * $4 + length)) -le \"$size\" ] || return 1\n"
      "    case $lump in 0 | 1 | 14) [ \"$length\" -gt 0 ] || return 1 ;; esac\n"
      "    lump=$((lump + 1))\n"
      "    shift 8\n"
      "  done\n"
      "}\n";

// Writes folder + comph2.bat with the command lines of the set stages and the copy into the
// game that a run makes; it stops at the first stage that fails (a leak included). 0, or -1
// with the reason as an output line (nothing is written then).
int WriteBatchFile(const std::string& folder, const std::string& mapPath,
    const CompileSettings& settings, OutputSink& sink);

inline constexpr int kExitDone = 0;
inline constexpr int kExitLaunch = 666;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitStopped = 2;
inline constexpr int kExitNotCopied = 3;
// The exit code when the dialog closes; POSIX hands the launcher its low byte.
// A run whose compile worked and whose copy into the game failed ends with kExitNotCopied, so
// that neither the editor nor a script takes it for a failed compile or for a map in the game.
int ExitCode(bool launch, bool lastRunFailed, bool lastRunStopped, bool lastRunCopyFailed = false);

} // namespace kilnset
