// Brushcut.dll: runs the BSP builder.
#include "compile/compilers/runner.h"

using namespace kilnset;

// Each int flag becomes a bool, so any nonzero value sets its option. The result is passed on from
// RunCompiler unchanged.
KILNSET_EXPORT int BrushcutEntry(const char* map, CompilerOutputCallback output, int noTjunc,
    int noFill, int noClip, int onlyEnts, int verbose, int useHulls, const char* hullNum,
    int waterVis)
{
    BspOptions o;
    o.noTjunc = noTjunc;
    o.noFill = noFill;
    o.noClip = noClip;
    o.onlyEnts = onlyEnts;
    o.verbose = verbose;
    o.useHulls = useHulls;
    // A null hull number counts as "0", for which BspSwitches adds no -hullnum.
    o.hullNum = hullNum ? hullNum : "0";
    o.waterVis = waterVis;
    return RunCompiler(kBspCompiler, BspSwitches(o), map, output);
}

KILNSET_EXPORT int CompilerCheck(char* text, int size)
{
    return CheckCompiler(kBspCompiler, text, size);
}
