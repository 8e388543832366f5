// The WAD2 archive's rewrites on damaged archives.
#include "formats/Palette.h"
#include "fuzz/formats/FuzzFile.h"
#include "workstation/formats/WadArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    std::string path = folder.Write("a.wad", data, size);
    WadArchive wad(path);
    std::vector<std::string> names;
    // The calls below use names[0] and names.back(), so an empty directory has to stop here.
    if (!wad.LoadDirectory(names) || names.empty())
        return 0;
    WadEntryInfo info;
    wad.Recognize(names[0], info);
    wad.GetWastedSpace();
    wad.CopySelectedToNewWad(names, folder.Path("copy.wad"));
    wad.ConvertEntry(names[0], 0, FallbackGamePalette().data());
    wad.Rename(names[0], "renamed");
    int64_t saved;
    int dups;
    wad.Clean(&saved, &dups);
    // names is still the list as loaded: with a single entry, back() is the name from before the
    // Rename, so this may ask for an entry no longer there.
    wad.Delete({names.back()});
    return 0;
}
