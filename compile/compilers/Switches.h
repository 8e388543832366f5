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

// The switch each option becomes, as the installed compiler spells it; empty when the compiler
// has no such switch. Kept in gui.INI under [Switches]; the defaults fit the common Hexen II
// qbsp, light and vis, whose vis knows neither -verbose nor -gilmode.
struct SwitchTable {
    std::string noTjunc = "-notjunc", noFill = "-nofill", noClip = "-noclip",
                onlyEnts = "-onlyents", bspVerbose = "-verbose", useHulls = "-usehulls",
                hullNum = "-hullnum", waterVis = "-watervis";
    std::string extra = "-extra", dist = "-dist", range = "-range";
    std::string fast = "-fast", visVerbose = "", gilMode = "", testLevel = "-level";

    // Every switch the dialog has an option for, as the batch file of old named them.
    static SwitchTable Every();
};

// One row per option: its key under [Switches], the option's caption and its stage's compiler.
struct SwitchKey {
    const char* key;
    std::string SwitchTable::*field;
    const char* option;
    const char* compiler;
};
extern const SwitchKey kSwitchKeys[15];
inline constexpr const char* kSwitchSection = "Switches";

// A value of an INI file, read as the profile functions read it: sections and keys without
// regard to case, surrounding blanks and one pair of double quotes removed. False when the key
// is not there (a key with an empty value is there).
bool ReadIniValue(
    const std::string& file, const char* section, const char* key, std::string* value);
// The same in a file's text.
bool ReadIniText(
    const std::string& text, const char* section, const char* key, std::string* value);
// The table in the settings file, or in its text; keys it lacks keep their defaults.
SwitchTable ReadSwitchTable(const std::string& settingsFile);
SwitchTable SwitchTableFromText(const std::string& text);

// The value rounded to four decimals, without a leading zero: 1.0000, .5000, .0500.
std::string FourDecimalText(double value);

// The switches of each stage, without the program and the map path. A set option whose switch
// the table leaves empty is left out, with one line in *notes saying so.
std::vector<std::string> BspSwitches(
    const BspOptions& o, const SwitchTable& t, std::vector<std::string>* notes = nullptr);
std::vector<std::string> LightSwitches(
    const LightOptions& o, const SwitchTable& t, std::vector<std::string>* notes = nullptr);
std::vector<std::string> VisSwitches(
    const VisOptions& o, const SwitchTable& t, std::vector<std::string>* notes = nullptr);

// Default program names, looked for on PATH.
inline const char* kDefaultBspProgram = "qbsp";
inline const char* kDefaultLightProgram = "light";
inline const char* kDefaultVisProgram = "vis";

} // namespace kilnset
