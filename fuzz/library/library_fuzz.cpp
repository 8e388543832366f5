// Reads arbitrary bytes as an object library: the index alone, with icons into offscreens of
// their own and with icons into icon caches. Whatever reads whole is edited (an item renamed,
// duplicated and deleted), and each edit must leave a file that reads whole again.
#include "fuzz/DisplaySetup.h"
#include "fuzz/formats/FuzzFile.h"
#include "library/IconCache.h"
#include "library/LibraryIndex.h"
#include "platform/ColorEnvironment.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Port.h"
#include "platform/Services.h"

#include <cstdlib>

namespace {

IconCache* g_colour = nullptr;
IconCache* g_mono = nullptr;

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetupDisplayOnce();
    const RECT frame = {0, 0, kIconSize, kIconSize};
    g_colour = new IconCache;
    g_mono = new IconCache;
    g_colour->Create(2, 8, frame);
    g_mono->Create(2, 1, frame);
}

void MustReadWhole(const std::string& path)
{
    LibraryIconList again;
    if (ReadLibraryFile(path.c_str(), &again) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    static FuzzFolder folder;
    const std::string path = folder.Write("t.AMZ", data, size);
    {
        LibraryIndex plain;
        ReadLibraryFile(path.c_str(), &plain);
    }
    {
        g_colour->Reset();
        g_mono->Reset();
        SetCurrentIconCaches(g_colour, g_mono);
        LibraryIconList cached;
        ReadLibraryFile(path.c_str(), &cached);
        SetCurrentIconCaches(nullptr, nullptr);
        // Strips that grew are trimmed back, so that no input makes the next one slow.
        g_colour->Reset();
        g_mono->Reset();
        g_colour->Trim(2);
        g_mono->Trim(2);
    }
    LibraryIconList index;
    if (ReadLibraryFile(path.c_str(), &index) != 0 || index.GetCount() == 0)
        return 0;
    File* file = new File(kFileNamed, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(path.c_str());
    file->SetPathRecord(&record);
    if (index.RenameItem(file, 0, "Fuzzed item") == 0)
        MustReadWhole(path);
    ChunkStream body(1);
    if (index.ReadItemBody(file, 0, &body) == 0 && index.InsertItem(file, 1, &body) == 0)
        MustReadWhole(path);
    if (index.DeleteItem(file, index.GetCount() - 1) == 0)
        MustReadWhole(path);
    file->Destroy();
    return 0;
}
