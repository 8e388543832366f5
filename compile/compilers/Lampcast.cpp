// Lampcast.dll: runs the light tool.
#include <cstring>

#include "compile/compilers/Runner.h"

using namespace kilnset;

KILNSET_EXPORT int LampcastEntry(
    const char* map, CompilerOutputCallback output, const char* extra, float dist, float range)
{
    LightOptions o;
    // Only the exact word "extra" turns extra sampling on; null or "Extra" leaves it off.
    o.extra = extra && std::strcmp(extra, "extra") == 0;
    o.dist = dist;
    o.range = range;
    std::vector<std::string> notes;
    // The settings file is read again on each call, so an edited switch name counts from the next
    // run.
    std::vector<std::string> switches = LightSwitches(o, ReadSwitchTable(SettingsFile()), &notes);
    return RunCompiler(kLightCompiler, switches, notes, map, output);
}

KILNSET_EXPORT int CompilerCheck(char* text, int size)
{
    return CheckCompiler(kLightCompiler, text, size);
}
