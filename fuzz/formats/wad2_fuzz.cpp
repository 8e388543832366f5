// WAD2 directory reading and entry recognition.
#include "formats/Wad2.h"

// Parses a copy of the bytes and traps when a lump's pixel count is not width times height; the
// duplicate and name searches are run with their results ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Wad2File wad;
    if (wad.Parse(Bytes(data, data + size)) != kWadOk)
        return 0;
    wad.Duplicates();
    for (const WadLumpInfo& l : wad.Lumps()) {
        WadEntryInfo info = RecognizeWadEntry(l, wad.Data().data(), wad.Data().size());
        if (info.pixels.size() != size_t(info.width) * size_t(info.height))
            __builtin_trap();
        wad.FindExact(l.Name());
    }
    return 0;
}
