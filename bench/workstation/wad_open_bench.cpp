// Opening a 272 MB WAD2 archive as the Wad Archive dialog does (the directory listed, the wasted
// space counted, the first entry recognised for its preview), with the process's peak resident
// memory afterwards (peak_rss_MB) beside the archive's size (archive_MB): the open reads the
// directory and the entry shown, so the peak stays far below the archive.
#include "formats/Mip.h"
#include "workstation/formats/WadArchive.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kLumps = 1088;
constexpr size_t kLumpSize = 256 * 1024;

// Written lump by lump, so that making it takes no memory of its size.
fs::path LargeWad()
{
    const char* home = std::getenv("KELBOR_HOME");
    fs::path root
        = (home && *home ? fs::path(home) : fs::temp_directory_path()) / "kelbor-bench-wad-open";
    fs::path path = root / "large.wad";
    if (fs::exists(path))
        return path;
    fs::create_directories(root);
    std::ofstream out(path, std::ios::binary);
    Bytes header(kWadHeaderSize, 0);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    Bytes directory;
    std::vector<uint8_t> pixels(64 * 64, 7);
    uint8_t palette[768] = {};
    Bytes data(kLumpSize);
    uint64_t at = kWadHeaderSize;
    for (int i = 0; i < kLumps; ++i) {
        WadLumpInfo lump;
        lump.SetName("lump" + std::to_string(i));
        const Bytes* bytes = &data;
        Bytes mip;
        if (i == 0) {
            mip = MakeMipTexture(pixels.data(), 64, 64, palette, "first");
            lump.type = TYP_MIPTEX;
            bytes = &mip;
        } else {
            for (size_t k = 0; k < data.size(); ++k)
                data[k] = uint8_t(k * 31 + size_t(i));
        }
        lump.filepos = uint32_t(at);
        lump.disksize = lump.size = uint32_t(bytes->size());
        lump.Put(directory);
        out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
        at += bytes->size();
    }
    out.write(reinterpret_cast<const char*>(directory.data()), std::streamsize(directory.size()));
    std::memcpy(header.data(), "WAD2", 4);
    SetU32(header.data() + 4, kLumps);
    SetU32(header.data() + 8, uint32_t(at));
    out.seekp(0);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    return path;
}

void BM_WadOpen(benchmark::State& state)
{
    const std::string path = LargeWad().string();
    for (auto _ : state) {
        WadArchive wad(path);
        std::vector<std::string> names;
        WadEntryInfo info;
        if (!wad.LoadDirectory(names) || names.empty() || !wad.Recognize(names[0], info)
            || info.kind != "MIP Texture")
            state.SkipWithError("the archive did not open");
        benchmark::DoNotOptimize(wad.GetWastedSpace());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["archive_MB"] = double(fs::file_size(path)) / 1e6;
}

} // namespace

BENCHMARK(BM_WadOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
