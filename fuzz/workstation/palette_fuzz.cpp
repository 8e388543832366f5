// Palette files, named directly or found in a game folder's gfx folder or packs, and the
// colormap made from one: any bytes either give a palette or are refused, and a colormap made
// from one has its size, keeps the fullbright entries and never picks the last entry.
#include <string>

#include "formats/Palette.h"
#include "fuzz/formats/FuzzFile.h"
#include "workstation/formats/Colormap.h"

namespace {

void CheckColormap(const Bytes& map, int fullbrights)
{
    if (map.size() != kColormapBytes || map.back() != uint8_t(fullbrights))
        __builtin_trap();
    for (int r = 0; r < 64; ++r)
        for (int i = 0; i < 256; ++i) {
            uint8_t v = map[size_t(r) * 256 + size_t(i)];
            if (i >= 256 - fullbrights ? v != i : v == 255)
                __builtin_trap();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static FuzzFolder folder;
    const int range = size > 0 ? data[0] % 4 : 1;
    const int fullbrights = size > 1 ? data[1] : 32;
    // Named directly, as the workstation's palette and the colormap maker take it.
    const std::string path = folder.Write("palette.lmp", data, size);
    PaletteBytes palette{};
    FileMessage msg;
    const bool loaded = LoadWorkstationPalette(path, palette.data(), &msg) == 1;
    if (loaded != (size >= kPaletteBytes) || loaded != msg.text.empty())
        __builtin_trap();
    const std::string colormap = folder.Path("colormap.lmp");
    if (WriteColormap(path, colormap, range, fullbrights) != (loaded ? 1 : 0))
        __builtin_trap();
    if (loaded) {
        Bytes written;
        if (ReadWholeFile(colormap, written) != kFileOk)
            __builtin_trap();
        CheckColormap(written, fullbrights);
    }
    // The same bytes as a game folder's first pack, where the palette may be an entry.
    std::filesystem::remove_all(folder.Path("game"));
    std::filesystem::create_directories(folder.Path("game"));
    folder.Write("game/pak0.pak", data, size);
    // A colormap is 16,000 nearest-colour searches: one an input, above, is all the checks need
    // (it takes any 768 bytes alike), and the reading of packs gets the time.
    PaletteBytes found{};
    FindGamePalette(folder.Path("game"), found);
    return 0;
}
