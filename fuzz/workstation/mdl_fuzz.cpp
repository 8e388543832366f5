// Model header and skin editing.
#include "formats/Palette.h"
#include "fuzz/formats/FuzzFile.h"
#include "workstation/formats/ModelFile.h"
#include "workstation/formats/Pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    std::string path = folder.Write("m.mdl", data, size);
    ModelFile mdl(path);
    ModelHeader h;
    if (!IsValidModel(path) || !mdl.ReadHeader(h))
        return 0;
    Bytes px;
    mdl.LoadSkin(1, px);
    // Sizes outside 1 to 64 skip the import and the add, so the picture built here never exceeds
    // 64 * 64 = 4096 bytes.
    if (h.skinwidth > 0 && h.skinheight > 0 && h.skinwidth <= 64 && h.skinheight <= 64) {
        Bytes pic(size_t(h.skinwidth) * size_t(h.skinheight), 3);
        Bytes pcx = WritePcx(pic.data(), h.skinwidth, h.skinheight, FallbackGamePalette().data());
        std::string p = folder.Write("s.pcx", pcx.data(), pcx.size());
        mdl.ImportSkin(1, p, FallbackGamePalette().data());
        mdl.AddSkin(h.numskins > 0 ? 1 : 0, p, FallbackGamePalette().data());
    }
    mdl.DeleteSkin(1);
    // h was read before the skin edits, so this writes the earlier header over a file whose skins
    // may have changed since.
    mdl.WriteHeader(h, true);
    return 0;
}
