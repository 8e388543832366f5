// The editor's WAD2 texture listing and row reading.
#include "fuzz/formats/FuzzFile.h"
#include "library/textures/Wad2Textures.h"

#include <vector>

// Writes the input to a file, lists its textures and reads rows of each one found both by its
// entry and by name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    std::string path = folder.Write("t.wad", data, size);
    WadLumpList list;
    LoadWadTextureList(path, list);
    Wad2Reader reader;
    if (reader.Open(path) != 0)
        return 0;
    std::vector<uint8_t> row;
    list.Sort();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        TextureLumpInfo t = list.Lump(i);
        if (reader.FindTexture(t) != 0 || reader.FindTexture(TextureByName(t.EntryName())) != 0)
            continue;
        row.resize(reader.Width());
        // At most 64 rows are read per texture, so a height of 100 stops after y = 63.
        for (uint32_t y = 0; y < reader.Height() && y < 64; ++y)
            reader.ReadRow(row.data(), row.size());
    }
    return 0;
}
