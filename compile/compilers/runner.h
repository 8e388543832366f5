// What every compiler library shares: finding its program and running it with the output
// passed on line by line.
#pragma once
#include <string>
#include <vector>

#include "compile/compilers/switches.h"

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

// The program file to run, or empty with the reason in *why.
std::string FindCompiler(const CompilerKind& kind, std::string* why);
// 0 when the program can run; else 2 with the reason copied into text.
int CheckCompiler(const CompilerKind& kind, char* text, int size);
// Runs program switches... map in the map's folder; every output line goes to output. The
// program's exit code, 128 + signal when it was killed, or 2 when it could not be started.
int RunCompiler(const CompilerKind& kind, const std::vector<std::string>& switches, const char* map,
    CompilerOutputCallback output);

} // namespace kilnset
