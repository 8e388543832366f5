// Brushcut.dll: runs the BSP builder.
#include <sys/stat.h>

#include <cstdlib>

#include "compile/compilers/Runner.h"

using namespace kilnset;

namespace {

// What a file was before the run, to tell whether the run wrote it.
struct Stamp {
    bool exists = false;
    struct stat st {};
};

Stamp StampOf(const std::string& path)
{
    Stamp s;
    s.exists = stat(path.c_str(), &s.st) == 0;
    return s;
}

bool WrittenSince(const std::string& path, const Stamp& before)
{
    Stamp now = StampOf(path);
    if (!now.exists)
        return false;
    if (!before.exists)
        return true;
    return now.st.st_ino != before.st.st_ino || now.st.st_size != before.st.st_size
        || now.st.st_mtim.tv_sec != before.st.st_mtim.tv_sec
        || now.st.st_mtim.tv_nsec != before.st.st_mtim.tv_nsec;
}

} // namespace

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
    o.hullNum = hullNum ? hullNum : "0";
    o.waterVis = waterVis;
    std::vector<std::string> notes;
    std::vector<std::string> switches = BspSwitches(o, ReadSwitchTable(SettingsFile()), &notes);

    std::string mapPath = WholeMapPath(map);
    std::string pts = MapSibling(mapPath, "pts"), prt = MapSibling(mapPath, "prt"),
                bsp = MapSibling(mapPath, "bsp");
    Stamp ptsBefore = StampOf(pts), prtBefore = StampOf(prt), bspBefore = StampOf(bsp);
    int result = RunCompiler(kBspCompiler, switches, notes, map, output);
    if (result != 0)
        return result;
    // The builder ends well on a leak too, leaving a point file and no portal file; the level
    // must not go on to light and vis, and the point file shows the mapper where it leaks.
    if (WrittenSince(pts, ptsBefore) && !WrittenSince(prt, prtBefore)) {
        output(("leak: the map is not sealed; the point file " + pts + " traces the leak.").c_str());
        return 3;
    }
    if (std::atoi(o.hullNum.c_str()) > 0 && !WrittenSince(bsp, bspBefore)) {
        output(("The BSP builder wrote no " + bsp + " for hull " + o.hullNum + ".").c_str());
        return 4;
    }
    return 0;
}

KILNSET_EXPORT int CompilerCheck(char* text, int size)
{
    return CheckCompiler(kBspCompiler, text, size);
}
