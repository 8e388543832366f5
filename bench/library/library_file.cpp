// Opening a 1,000-item object library with its icons (read into the icon caches, as a gallery
// is shown, with caches made afresh or kept from an earlier open) and editing one item of it (renamed in the middle: read whole, changed, written
// beside itself and renamed over), each against reading, or reading and writing, the same
// number of bytes with plain file I/O in the same run. ratio_to_plain_io is the library's time
// over the plain time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/BenchRates.h"
#include "library/IconCache.h"
#include "library/LibraryIndex.h"
#include "platform/ChunkStream.h"
#include "platform/ColorEnvironment.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Port.h"
#include "platform/Services.h"

namespace {

using bench::Clock;
using bench::Seconds;
constexpr int kItems = 1000;

std::string Folder()
{
    static std::string folder;
    if (folder.empty()) {
        folder = (std::filesystem::temp_directory_path() / "kelbor-library-bench").string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    return folder;
}

File* FileObject(const std::string& path)
{
    auto* file = new File(kFileNamed, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(path.c_str());
    file->SetPathRecord(&record);
    return file;
}

std::vector<char> ReadAll(const std::string& path)
{
    std::vector<char> bytes(std::filesystem::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    size_t at = 0, n;
    while ((n = std::fread(bytes.data() + at, 1, std::min<size_t>(65536, bytes.size() - at), f)) > 0)
        at += n;
    std::fclose(f);
    return bytes;
}

void WriteAll(const std::string& path, const std::vector<char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    for (size_t at = 0; at < bytes.size(); at += 65536)
        std::fwrite(bytes.data() + at, 1, std::min<size_t>(65536, bytes.size() - at), f);
    std::fclose(f);
}

// One item with a name and an icon made through the edits, its FORM repeated kItems times.
const std::string& LibraryPath()
{
    static std::string path;
    if (!path.empty())
        return path;
    AlertBoxHook = [](const char*) {};
    MeasureDisplay();
    InitColorEnvironments();
    InitScreenPorts();
    IconCache::Init();
    const std::string one = Folder() + "/one.AMZ";
    WriteNewLibraryFile(one.c_str());
    LibraryIndex index;
    ReadLibraryFile(one.c_str(), &index);
    File* file = FileObject(one);
    ChunkStream body(1);
    int32_t kind = kLibraryKindObject;
    body.TransferValue(&kind, kValueInt32);
    std::vector<uint8_t> model(600, 7);
    body.BeginChunk(kLibraryKindObject);
    body.TransferBytes(model.data(), int32_t(model.size()));
    body.EndChunk();
    index.InsertItem(file, 0, &body);
    index.RenameItem(file, 0, "Pillar");
    const RECT frame = {0, 0, kIconSize, kIconSize};
    const RGB16 white = {0xFFFF, 0xFFFF, 0xFFFF};
    K_Offscreen colour, mono;
    colour.Init(&frame, 8, &white, 0, 0);
    mono.Init(&frame, 1, &white, 0, 0);
    LibraryIcon icon;
    icon.colourPicture = &colour;
    icon.monochromePicture = &mono;
    icon.colourRect = icon.monochromeRect = frame;
    index.WriteIcon(file, 0, icon);
    file->Destroy();
    const std::vector<char> bytes = ReadAll(one);
    const std::vector<char> form(bytes.begin() + 12, bytes.end());
    std::vector<char> all(bytes.begin(), bytes.begin() + 12);
    for (int i = 0; i < kItems; ++i)
        all.insert(all.end(), form.begin(), form.end());
    const uint32_t length = uint32_t(all.size() - 8);
    for (int k = 0; k < 4; ++k)
        all[size_t(4 + k)] = char(length >> (24 - 8 * k));
    path = Folder() + "/thousand.AMZ";
    WriteAll(path, all);
    return path;
}

// range(0) 1: the caches are made afresh for each open, as for the first gallery of a kind
// shown after start-up (the strips grow from 20 slots); 0: they keep the room an earlier open
// gave them, as when the same kind of gallery is shown again.
void BM_OpenLibrary(benchmark::State& state)
{
    const std::string& path = LibraryPath();
    const bool fresh = state.range(0) != 0;
    double libraryTime = 0, plainTime = 0;
    int32_t items = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            IconCache::Destroy();
            IconCache::Init();
            state.ResumeTiming();
        }
        IconCache* colour = GetIconCache(3, false);
        IconCache* mono = GetIconCache(3, true);
        colour->Reset();
        mono->Reset();
        SetCurrentIconCaches(colour, mono);
        const Clock::time_point start = Clock::now();
        LibraryIconList list;
        if (ReadLibraryFile(path.c_str(), &list) != 0)
            state.SkipWithError("read failed");
        items = list.GetCount();
        libraryTime += Seconds(start);
        SetCurrentIconCaches(nullptr, nullptr);
        const Clock::time_point plain = Clock::now();
        benchmark::DoNotOptimize(ReadAll(path).data());
        plainTime += Seconds(plain);
    }
    state.counters["items"] = items;
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    state.counters["ratio_to_plain_io"] = libraryTime / plainTime;
}
BENCHMARK(BM_OpenLibrary)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenameItem(benchmark::State& state)
{
    const std::string source = LibraryPath();
    const std::string path = Folder() + "/edit.AMZ";
    const std::string plain = Folder() + "/plain.bin";
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    LibraryIndex index;
    ReadLibraryFile(path.c_str(), &index);
    File* file = FileObject(path);
    double libraryTime = 0, plainTime = 0;
    int n = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (index.RenameItem(file, kItems / 2, (n++ & 1) ? "A pillar" : "Pillar") != 0)
            state.SkipWithError("rename failed");
        libraryTime += Seconds(start);
        const Clock::time_point p = Clock::now();
        WriteAll(plain, ReadAll(path));
        plainTime += Seconds(p);
    }
    file->Destroy();
    state.counters["ratio_to_plain_io"] = libraryTime / plainTime;
}
BENCHMARK(BM_RenameItem)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
