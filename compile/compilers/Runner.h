// What every compiler library shares: finding its program and running it with the output
// passed on line by line.
#pragma once
#include <string>
#include <vector>

#include "compile/compilers/Switches.h"

#define KILNSET_EXPORT extern "C" __attribute__((visibility("default")))

namespace kilnset {

struct CompilerKind {
    const char* key; // key in the [Compilers] section of gui.INI
    const char* defaultProgram; // looked for on PATH
    const char* description; // for the texts that name a missing program
};
inline constexpr CompilerKind kBspCompiler{"Bsp", "qbsp", "BSP builder"};
inline constexpr CompilerKind kLightCompiler{"Light", "light", "light tool"};
inline constexpr CompilerKind kVisCompiler{"Vis", "vis", "visibility tool"};

// The settings file the front end names, else gui.INI beside the library.
std::string SettingsFile();
// The map path made whole against the working folder, as the compiler is given it.
std::string WholeMapPath(const char* map);
// The map's other files: the map path with its extension replaced (castle.map -> castle.pts).
std::string MapSibling(const std::string& mapPath, const char* extension);

// The program file to run, or empty with the reason in *why.
std::string FindCompiler(const CompilerKind& kind, std::string* why);
// 0 when the program can run; else 2 with the reason copied into text.
int CheckCompiler(const CompilerKind& kind, char* text, int size);
// Runs program switches... map in the map's folder, on a pseudo-terminal so that the compiler
// writes its lines as it makes them; every output line goes to output as it comes, notes first.
// The program's exit code, 128 + signal when it was killed (said in a last line), or 2 when it
// could not be started.
int RunCompiler(const CompilerKind& kind, const std::vector<std::string>& switches,
    const std::vector<std::string>& notes, const char* map, CompilerOutputCallback output);

} // namespace kilnset
