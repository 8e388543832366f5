// Graphic lumps and their conversion to PCX.
#include "formats/Palette.h"
#include "fuzz/formats/FuzzFile.h"
#include "workstation/formats/LumpFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    std::string path = folder.Write("a.lmp", data, size);
    int w, h;
    Bytes px;
    bool valid = IsValidLump(path);
    // The loader may refuse more (sizes beyond 31 bits) but never accepts what the check refuses.
    if (LoadLump(path, &w, &h, px) && !valid)
        __builtin_trap();
    if (valid)
        ConvertLumpToPcx(path, folder.Path("a.pcx"), FallbackGamePalette().data());
    return 0;
}
