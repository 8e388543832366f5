// Reads arbitrary bytes as an offscreen's image record (plain and PNG bodies, into each kind of
// offscreen) and as a PNG file to import. The first byte chooses the reader.
#include <cstdint>
#include <cstring>

#include "fuzz/media/MediaSetup.h"
#include "codecs/PngImporter.h"
#include "platform/ChunkStream.h"
#include "platform/MemoryOffscreen.h"
#include "platform/Services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetupMediaOnce(false);
    if (size < 1 || size > (1 << 20))
        return 0;
    ChunkStream s(1);
    if (size > 1)
        s.TransferBytes(const_cast<uint8_t*>(data + 1), int32_t(size - 1));
    s.SetMode(0);
    s.Seek(0);
    const RECT small = {0, 0, 4, 4};
    switch (data[0] % 5) {
    case 0: {
        auto* o = new K_Offscreen;
        if (o->Init(&small, -1, nullptr, 0, 0) == 0)
            o->StreamImage(&s, nullptr, 0);
        o->Dispose();
        break;
    }
    case 1: {
        IndexedOffscreen o;
        if (o.Init(&small, 8, nullptr, 0) == 0)
            o.StreamImage(&s, nullptr, 0);
        break;
    }
    case 2: {
        DirectOffscreen o;
        if (o.Init(&small, 16, nullptr, 0) == 0)
            o.StreamImage(&s, nullptr, 0);
        break;
    }
    case 3: {
        PlanarOffscreen o;
        if (o.Init(&small, 4, nullptr, 0) == 0)
            o.StreamImage(&s, nullptr, 0);
        break;
    }
    default: {
        auto* importer = new PngImporter;
        importer->Init(&s);
        if (importer->Import(-1) == 0)
            importer->FreeOffscreen();
        FreeImageFile(importer);
        break;
    }
    }
    return 0;
}
