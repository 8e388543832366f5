// BSP map reading and the rewrites that keep the other lumps.
#include "formats/Palette.h"
#include "fuzz/formats/FuzzFile.h"
#include "workstation/formats/BspFile.h"

// Tries the input as a map: once its texture list loads, the first texture is exported, replaced
// and renamed, and the entity text is saved and put back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    std::string path = folder.Write("m.bsp", data, size);
    IsValidBsp(path);
    BspUnreadableReason(path);
    BspFile bsp(path);
    std::vector<std::string> names;
    if (!bsp.LoadMipList(names))
        return 0;
    if (!names.empty()) {
        int w, h;
        Bytes px;
        bsp.ReadPreview(names[0], &w, &h, px);
        bsp.SaveMip(names[0], folder.Path("t.mip"));
        bsp.ReplaceMipData(names[0], folder.Path("t.mip"), FallbackGamePalette().data());
        bsp.CreateWadWithMip(names, folder.Path("t.wad"));
        // Renaming comes last because names[0] keeps the old name, which the calls above look up.
        bsp.RenameMip(names[0], "renamed");
    }
    bsp.SaveEntities(folder.Path("e.ent"));
    bsp.ReplaceEntityLump(folder.Path("e.ent"));
    return 0;
}
