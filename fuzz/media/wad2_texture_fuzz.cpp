// The editor's WAD2 texture listing, row reading and texture import.
#include "fuzz/media/MediaSetup.h"
#include "media/Wad2Reader.h"
#include "media/WadTextureImporter.h"
#include "platform/K_Offscreen.h"

#include <vector>

// Loads the input into one stream that the lister, the reader and the importer all share, then
// reads rows from at most the first eight sorted entries and imports the small ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetupMediaOnce(false);
    if (size > (1 << 20))
        return 0;
    ChunkStream stream(1);
    if (size > 0)
        stream.TransferBytes(const_cast<uint8_t*>(data), int32_t(size));
    // The stream was filled in write mode; it must be switched to reading and rewound before
    // anything parses it.
    stream.SetMode(0);
    stream.Seek(0);
    WadLumpList list;
    LoadWadTextureList(&stream, list);
    Wad2Reader reader;
    if (reader.Open(&stream) != 0)
        return 0;
    std::vector<uint8_t> row;
    list.Sort();
    for (int32_t i = 0; i < list.GetCount() && i < 8; ++i) {
        TextureLumpInfo t = list.Lump(i);
        if (reader.FindTexture(t) != 0 || reader.FindTexture(TextureByName(t.EntryName())) != 0)
            continue;
        row.resize(size_t(reader.GetRowBytes()));
        for (int y = 0; y < reader.GetRows() && y < 64; ++y)
            reader.ReadRow(row.data(), int(row.size()));
        // The whole import, small textures only.
        if (reader.GetRows() <= 64 && reader.GetRowBytes() <= 64) {
            auto* importer = new WadTextureImporter;
            importer->Init(&stream);
            importer->SetTexture(t);
            // The offscreen is taken and disposed only when the import returned 0; Close runs
            // either way.
            if (importer->Import(8) == 0)
                importer->TakeOffscreen()->Dispose();
            importer->Close();
        }
    }
    return 0;
}
