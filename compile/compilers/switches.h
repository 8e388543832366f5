// The compilers' command-line switches for the front end's options, shared by the compiler
// libraries (which run the programs) and the batch file (which names them).
#pragma once
#include <string>
#include <vector>

namespace kilnset {

// The entry points of the three compiler libraries; each one's output callback gets one line.
typedef int (*CompilerOutputCallback)(const char* text);
typedef int (*BrushcutEntryProc)(const char* map, CompilerOutputCallback output, int noTjunc,
    int noFill, int noClip, int onlyEnts, int verbose, int useHulls, const char* hullNum,
    int waterVis);
typedef int (*LampcastEntryProc)(
    const char* map, CompilerOutputCallback output, const char* extra, float dist, float range);
typedef int (*SightmapEntryProc)(const char* map, CompilerOutputCallback output, int fast,
    int verbose, const char* testLevel, int gilMode);
// Optional export of each library: 0 when its compiler program can be run, else an error number
// with a text naming what is missing.
typedef int (*CompilerCheckProc)(char* text, int size);

struct BspOptions {
    bool noTjunc = false, noFill = false, noClip = false, onlyEnts = false, verbose = false,
         useHulls = false, waterVis = false;
    std::string hullNum = "0";
};
struct LightOptions {
    bool extra = false;
    float dist = 1.0f, range = 0.5f;
};
struct VisOptions {
    bool fast = false, verbose = false, gilMode = true;
    std::string testLevel = "2";
};

// The value rounded to four decimals, without a leading zero: 1.0000, .5000, .0500.
std::string FourDecimalText(double value);

// The switches of each stage, without the program and the map path.
std::vector<std::string> BspSwitches(const BspOptions& o);
std::vector<std::string> LightSwitches(const LightOptions& o);
std::vector<std::string> VisSwitches(const VisOptions& o);

// Default program names, looked for on PATH.
inline const char* kDefaultBspProgram = "qbsp";
inline const char* kDefaultLightProgram = "light";
inline const char* kDefaultVisProgram = "vis";

} // namespace kilnset
