// Pack directory reading and entry names.
#include "formats/Pak.h"

// Parses a pack directory, then reads the last byte of entries that pass the bounds and name
// checks, so a wrong bounds answer shows as a bad read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PakDirectory dir;
    if (dir.Parse(data, size) != kPakOk)
        return 0;
    for (size_t i = 0; i < dir.Entries().size(); ++i) {
        const PakDirEntry& e = dir.Entries()[i];
        bool safe = IsSafeRelativeName(e.name);
        // With filelen 0 the index would fall before filepos.
        if (dir.EntryInside(i) && safe && e.filelen) {
            volatile uint8_t last = data[e.filepos + e.filelen - 1];
            (void)last;
        }
    }
    return 0;
}
