// The compile dialog's options as kept in gui.INI, and the map path the program starts with.
#pragma once
#include <string>
#include <vector>

#include "compile/compilers/Switches.h"

namespace kilnset {

// One field per option control; the texts hold what the hull and test level fields show.
struct CompileSettings {
    bool bsp = true, light = false, vis = false, remove = true, launch = false;
    bool createBatch = false; // not kept in gui.INI
    BspOptions bspOptions;
    bool extra = false;
    int distPos = 100; // slider 0..200, distance scale 2 - pos * 2 / 200
    int rangePos = 50; // slider 0..200, range pos * 2 / 200
    VisOptions visOptions;
    // Programs named in [Compilers]; empty means the default name looked for on PATH.
    std::string bspProgram, lightProgram, visProgram;
    // The switches those programs take for the options, from [Switches].
    SwitchTable switches;

    float DistanceScale() const;
    float Range() const;
    LightOptions Light() const;
    bool AnyStage() const { return bsp || light || vis; }
    // Set Defaults: every option back to its default; the batch box, the programs and their
    // switches stay.
    void SetDefaults();
};

inline constexpr const char* kSettingsFile = "gui.INI";
inline constexpr const char* kMapNameFile = "ZLM.INI";

// (value - low) * (high - low) / span, truncated toward zero.
int ValueToSliderPos(int low, int high, float span, float value);
// A check box text is set unless it reads FALSE in any case; missing or empty gives the default.
bool CheckText(const char* text, bool defaultValue);
// The leading decimal number of the text; 0 when it does not begin with one.
long LeadingInt(const char* text);
float LeadingFloat(const char* text);

// The folder the program file lies in, with its closing separator ("./" when it is unknown).
std::string ProgramFolder();

// The folder of gui.INI and the batch file: the program's own when it can be written, else the
// settings folder's Windows directory, where Pakbench keeps its settings too. Ends with '/'.
std::string SettingsFolder(const std::string& programFolder);
std::string FallbackSettingsFolder();

// The settings in folder + gui.INI; missing or unreadable values give the defaults.
CompileSettings LoadSettings(const std::string& folder);
// Writes every key in the order the dialog saves them; false when a write fails.
bool SaveSettings(const std::string& folder, const CompileSettings& settings);
// The same on the file's text: the settings it holds, and the text with the settings written
// into it (*ok false when a value cannot be written; the others are).
CompileSettings SettingsFromText(const std::string& text);
std::string SettingsIntoText(const std::string& text, const CompileSettings& settings, bool* ok);

// The map path to start with: the command line's (after the launcher's marker argument) when one
// is given, else MapName of [QuakeInfo] in folder + ZLM.INI, else "untitled.map".
std::string InitialMapPath(const std::string& folder, const std::vector<std::string>& args);

} // namespace kilnset
