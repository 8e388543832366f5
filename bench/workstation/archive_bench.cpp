// Pack extraction and creation and WAD2 rebuild rates, each also reported as a ratio to
// copying the same bytes file to file with the C library, measured in the same run. Creation
// and rebuild also sync the new archive to disk before renaming it; the copy does not.
#include "workstation/formats/PakFile.h"
#include "workstation/formats/WadArchive.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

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

void BM_PakCreate(benchmark::State& state)
{
    fs::path src = SourceTree();
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::string pack = CreatePak(src.string(), true);
        if (pack.empty())
            state.SkipWithError("creation failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        fs::remove(pack);
        state.ResumeTiming();
    }
    Report(state, kTotal);
    state.counters["ratio_to_copy"] = (kTotal * double(state.iterations()) / seconds) / CopyRate();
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
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Deleting a name no record has rewrites the whole archive.
        if (!wad.Delete({"no such lump"}))
            state.SkipWithError("rebuild failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Report(state, kTotal);
    state.counters["ratio_to_copy"] = (kTotal * double(state.iterations()) / seconds) / CopyRate();
}

} // namespace

BENCHMARK(BM_CopyReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PakCreate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PakExtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WadRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
