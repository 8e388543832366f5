// The switch table comes from gui.INI, which anyone may edit: any bytes must read as a table whose
// every switch, with every option set, reaches the compiler as the one word it was, and an option
// whose switch is empty is left out with a note.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compile/compilers/Switches.h"
#include "compile/CompileRun.h"
#include "fuzz/formats/FuzzFile.h"
#include "win32/kernel_hooks.h"

using namespace kilnset;

namespace {

// The words as the stage's command line carries them: quoted, joined and split again.
void CheckWords(const std::vector<std::string>& words)
{
    std::string line = "compiler";
    for (const std::string& w : words) {
        if (w.empty() || w.find('\0') != std::string::npos)
            std::abort();
        line += " " + QuoteArgument(w);
    }
    std::vector<std::string> back = kelbor::SplitCommandLine(line.c_str());
    if (back.size() != words.size() + 1)
        std::abort();
    for (size_t i = 0; i < words.size(); ++i)
        if (back[i + 1] != words[i])
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    static FuzzFolder folder;
    const std::string path = folder.Write("gui.INI", data, size);
    const SwitchTable t = ReadSwitchTable(path);
    int empty = 0;
    for (const SwitchKey& k : kSwitchKeys) {
        const std::string& v = t.*k.field;
        // A value is one line of the file, without its blanks at either end.
        if (v.find('\n') != std::string::npos)
            std::abort();
        empty += v.empty() ? 1 : 0;
    }
    BspOptions bsp;
    bsp.noTjunc = bsp.noFill = bsp.noClip = bsp.onlyEnts = bsp.verbose = bsp.useHulls
        = bsp.waterVis = true;
    bsp.hullNum = "1";
    LightOptions light;
    light.extra = true;
    VisOptions vis;
    vis.fast = vis.verbose = vis.gilMode = true;
    vis.testLevel = "3";
    std::vector<std::string> notes;
    std::vector<std::vector<std::string>> stages = {BspSwitches(bsp, t, &notes),
        LightSwitches(light, t, &notes), VisSwitches(vis, t, &notes)};
    size_t words = 0;
    for (const auto& s : stages) {
        CheckWords(s);
        words += s.size();
    }
    // Each switch with a value (hull number, distance, range, level) brings its value along.
    const size_t withValues = !t.hullNum.empty() + !t.dist.empty() + !t.range.empty()
        + !t.testLevel.empty();
    if (notes.size() != size_t(empty) || words != 15 - size_t(empty) + withValues)
        std::abort();
    return 0;
}
