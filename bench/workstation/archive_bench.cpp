// Pack extraction and creation and WAD2 rebuild rates, each also reported as a ratio to a plain
// copy of the same bytes with the C library, measured in the same run. Extraction writes new
// files without syncing them, and is compared with copying the files one by one, unsynced.
// Creation and rebuild sync the new archive to disk once before renaming it into place, so they
// are compared with copying the same bytes into one new file that is synced once before it is
// closed (the synced copy), taken beside each iteration: like with like. The rebuild's synced
// copy also replaces the previous copy by renaming over it, as the rebuild replaces the archive.
#include "workstation/formats/PakFile.h"
#include "workstation/formats/WadArchive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 64;
constexpr size_t kFileSize = 256 * 1024;
constexpr double kTotal = double(kFiles) * double(kFileSize);

fs::path Root()
{
    const char* home = std::getenv("KELBOR_HOME");
    static fs::path root
        = (home && *home ? fs::path(home) : fs::temp_directory_path()) / "kelbor-bench-archive";
    return root;
}

void WriteFile(const fs::path& path, size_t size, int seed)
{
    std::vector<char> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = char((i * 31 + size_t(seed)) & 0xFF);
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(size));
}

// The tree the pack is made from: kFiles files in four folders.
fs::path SourceTree()
{
    fs::path src = Root() / "src";
    if (!fs::exists(src)) {
        for (int i = 0; i < kFiles; ++i) {
            fs::path p
                = src / ("dir" + std::to_string(i % 4)) / ("file" + std::to_string(i) + ".dat");
            fs::create_directories(p.parent_path());
            WriteFile(p, kFileSize, i);
        }
    }
    return src;
}

// Bytes per second of copying every file of the tree with fread and fwrite.
double CopyRate()
{
    static double rate = [] {
        fs::path src = SourceTree(), dst = Root() / "copy";
        std::vector<char> buffer(kFileSize);
        double best = 0;
        for (int round = 0; round < 3; ++round) {
            fs::remove_all(dst);
            auto t0 = std::chrono::steady_clock::now();
            for (const auto& e : fs::recursive_directory_iterator(src)) {
                if (!e.is_regular_file())
                    continue;
                fs::path out = dst / fs::relative(e.path(), src);
                fs::create_directories(out.parent_path());
                FILE* in = std::fopen(e.path().c_str(), "rb");
                FILE* o = std::fopen(out.c_str(), "wb");
                size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
                std::fwrite(buffer.data(), 1, n, o);
                std::fclose(in);
                std::fclose(o);
            }
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best = std::max(best, kTotal / s);
        }
        return best;
    }();
    return rate;
}

// Seconds to copy every file of the tree into one new file with fread and fwrite, synced to
// disk once before it is closed. With `replace` the copy is written beside the previous one and
// renamed over it, as a rebuild replaces its archive (freeing the old file's blocks is then
// timed in both); otherwise the previous copy is removed before the timing starts, as the new
// pack is between iterations.
double SyncedCopyOnce(
    const fs::path& src, const fs::path& out, bool replace, std::vector<char>& buffer)
{
    fs::path temp = out;
    temp += ".new";
    if (!replace)
        fs::remove(out);
    auto t0 = std::chrono::steady_clock::now();
    FILE* o = std::fopen((replace ? temp : out).c_str(), "wb");
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (!e.is_regular_file())
            continue;
        FILE* in = std::fopen(e.path().c_str(), "rb");
        size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        std::fwrite(buffer.data(), 1, n, o);
        std::fclose(in);
    }
    std::fflush(o);
    ::fsync(fileno(o));
    std::fclose(o);
    if (replace)
        std::rename(temp.c_str(), out.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A synced copy after every timed iteration, outside its timing. Disk flushes on a shared
// machine vary a lot over a run: the ratio is the median over iterations of the synced copy's
// time to the iteration's, each pair taken back to back, so a stall in either counts once.
struct SyncedReference {
    bool replace = false;
    fs::path src = SourceTree(), out = Root() / "synced-copy.bin";
    std::vector<char> buffer = std::vector<char>(kFileSize);
    double seconds = 0;
    std::vector<double> ratios;
    void Run(benchmark::State& state, double measuredSeconds)
    {
        state.PauseTiming();
        double s = SyncedCopyOnce(src, out, replace, buffer);
        seconds += s;
        ratios.push_back(s / measuredSeconds);
        state.ResumeTiming();
    }
    void Report(benchmark::State& state)
    {
        state.counters["synced_copy_MBps"] = kTotal * double(ratios.size()) / seconds / 1e6;
        std::sort(ratios.begin(), ratios.end());
        size_t n = ratios.size();
        double median = n == 0 ? 0
            : n % 2            ? ratios[n / 2]
                               : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
        state.counters["ratio_to_synced_copy"] = median;
    }
};

void Report(benchmark::State& state, double bytesPerIteration)
{
    state.SetBytesProcessed(int64_t(bytesPerIteration * double(state.iterations())));
    state.counters["rate_MBps"] = benchmark::Counter(
        bytesPerIteration / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["copy_MBps"] = CopyRate() / 1e6;
}

void BM_CopyReference(benchmark::State& state)
{
    fs::path src = SourceTree(), dst = Root() / "copyref";
    std::vector<char> buffer(kFileSize);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dst);
        state.ResumeTiming();
        for (const auto& e : fs::recursive_directory_iterator(src)) {
            if (!e.is_regular_file())
                continue;
            fs::path out = dst / fs::relative(e.path(), src);
            fs::create_directories(out.parent_path());
            FILE* in = std::fopen(e.path().c_str(), "rb");
            FILE* o = std::fopen(out.c_str(), "wb");
            size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
            std::fwrite(buffer.data(), 1, n, o);
            std::fclose(in);
            std::fclose(o);
        }
    }
    Report(state, kTotal);
}

void BM_SyncedCopyReference(benchmark::State& state)
{
    fs::path src = SourceTree(), out = Root() / "synced-copyref.bin";
    std::vector<char> buffer(kFileSize);
    for (auto _ : state) {
        double seconds = SyncedCopyOnce(src, out, false, buffer);
        state.SetIterationTime(seconds);
    }
    Report(state, kTotal);
}

void BM_PakCreate(benchmark::State& state)
{
    fs::path src = SourceTree();
    SyncedReference reference;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::string pack = CreatePak(src.string(), true);
        if (pack.empty())
            state.SkipWithError("creation failed");
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        fs::remove(pack);
        state.ResumeTiming();
        reference.Run(state, t);
    }
    Report(state, kTotal);
    reference.Report(state);
}

void BM_PakExtract(benchmark::State& state)
{
    fs::path src = SourceTree();
    static std::string pack;
    if (pack.empty()) {
        std::string made = CreatePak(src.string(), true);
        pack = (Root() / "bench.pak").string();
        fs::rename(made, pack);
    }
    fs::path out = Root() / "extract";
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        PakExtractStats stats;
        if (!PakUnpack(pack, out.string(), nullptr, nullptr, &stats) || stats.written != kFiles)
            state.SkipWithError("extraction failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Report(state, kTotal);
    state.counters["ratio_to_copy"] = (kTotal * double(state.iterations()) / seconds) / CopyRate();
}

void BM_WadRebuild(benchmark::State& state)
{
    fs::path path = Root() / "bench.wad";
    if (!fs::exists(path)) {
        std::vector<WadLumpInfo> lumps(kFiles);
        std::vector<Bytes> datas(kFiles);
        for (int i = 0; i < kFiles; ++i) {
            lumps[size_t(i)].SetName("lump" + std::to_string(i));
            lumps[size_t(i)].type = TYP_QPIC;
            datas[size_t(i)].assign(kFileSize, uint8_t(i));
        }
        Bytes wad = BuildWad(lumps, datas);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(wad.data()), std::streamsize(wad.size()));
    }
    WadArchive wad(path.string());
    SyncedReference reference;
    reference.replace = true;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Deleting a name no record has rewrites the whole archive.
        if (!wad.Delete({"no such lump"}))
            state.SkipWithError("rebuild failed");
        reference.Run(
            state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    Report(state, kTotal);
    reference.Report(state);
}

} // namespace

BENCHMARK(BM_CopyReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SyncedCopyReference)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PakCreate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PakExtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WadRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
