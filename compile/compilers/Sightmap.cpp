// Sightmap.dll: runs the visibility tool.
#include "compile/compilers/Runner.h"

using namespace kilnset;

KILNSET_EXPORT int SightmapEntry(const char* map, CompilerOutputCallback output, int fast,
    int verbose, const char* testLevel, int gilMode)
{
    VisOptions o;
    o.fast = fast;
    o.verbose = verbose;
    // Null becomes "2", the one level for which VisSwitches adds no switch.
    o.testLevel = testLevel ? testLevel : "2";
    o.gilMode = gilMode;
    std::vector<std::string> notes;
    // Chosen options whose switch is empty end up in notes, which RunCompiler passes to output
    // before it starts the tool.
    std::vector<std::string> switches = VisSwitches(o, ReadSwitchTable(SettingsFile()), &notes);
    return RunCompiler(kVisCompiler, switches, notes, map, output);
}

KILNSET_EXPORT int CompilerCheck(char* text, int size)
{
    return CheckCompiler(kVisCompiler, text, size);
}
