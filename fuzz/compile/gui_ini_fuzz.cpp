// gui.INI and ZLM.INI sit beside the program where anyone may edit them: any bytes must read
// as settings the dialog can show, and those settings, saved, must read back as they were.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compile/CompileSettings.h"
#include "fuzz/formats/FuzzFile.h"

using namespace kilnset;

namespace {

bool InRange(const std::string& number, char low, char high)
{
    return number.size() == 1 && number[0] >= low && number[0] <= high;
}

// A program name the profile writer keeps as it is: one that begins or ends with a blank, or
// sits in a pair of quotes, is read back without them, as on Windows.
bool Plain(const std::string& name)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return name.empty()
        || !(blank(name.front()) || blank(name.back())
            || (name.size() >= 2 && (name[0] == '"' || name[0] == '\'') && name.back() == name[0]));
}

bool SameName(const std::string& a, const std::string& b) { return !Plain(a) || a == b; }

// Everything the file keeps but the sliders, which move by a step through the texts they are
// kept as.
bool SameKept(const CompileSettings& a, const CompileSettings& b)
{
    const BspOptions &x = a.bspOptions, &y = b.bspOptions;
    const VisOptions &v = a.visOptions, &w = b.visOptions;
    return a.bsp == b.bsp && a.light == b.light && a.vis == b.vis && a.remove == b.remove
        && a.extra == b.extra && x.noTjunc == y.noTjunc && x.noFill == y.noFill
        && x.noClip == y.noClip && x.onlyEnts == y.onlyEnts && x.verbose == y.verbose
        && x.useHulls == y.useHulls && x.waterVis == y.waterVis && x.hullNum == y.hullNum
        && v.fast == w.fast && v.verbose == w.verbose && v.gilMode == w.gilMode
        && v.testLevel == w.testLevel && SameName(a.bspProgram, b.bspProgram)
        && SameName(a.lightProgram, b.lightProgram) && SameName(a.visProgram, b.visProgram);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    static const std::string home = [] {
        setenv("KELBOR_HOME", folder.Path("home").c_str(), 1);
        return folder.Path("");
    }();
    // The file's text as LoadSettings and SaveSettings take it once they have read it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CompileSettings s = SettingsFromText(text);
    if (s.distPos < 0 || s.distPos > 200 || s.rangePos < 0 || s.rangePos > 200
        || !InRange(s.bspOptions.hullNum, '0', '5') || !InRange(s.visOptions.testLevel, '1', '4'))
        std::abort();

    bool ok = false;
    const std::string saved = SettingsIntoText(std::string(), s, &ok);
    if (!ok)
        std::abort();
    CompileSettings again = SettingsFromText(saved);
    if (!SameKept(s, again))
        std::abort();

    // The map name file is read the same way.
    folder.Write(kMapNameFile, data, size);
    if (InitialMapPath(home, {}).empty())
        std::abort();
    return 0;
}
