// Pack extraction and creation and WAD2 rebuild rates, each also reported as a ratio to a plain
// copy of the same bytes with the C library, taken back to back with every iteration.
// Extraction writes new files without syncing them, and is compared with copying the files one
// by one, unsynced (ratio_to_copy). Creation and rebuild sync the new archive to disk once
// before renaming it into place, so they are compared with copying the same bytes into one new
// file that is synced once before it is closed (ratio_to_synced_copy): like with like. The
// rebuild's synced copy also replaces the previous copy by renaming over it, as the rebuild
// replaces the archive, so freeing the old file's blocks is timed in both.
#include "workstation/formats/PakFile.h"
#include "workstation/formats/WadArchive.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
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

double Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Seconds to copy every file of the tree, file by file, with fread and fwrite. The previous
// copy is removed before the timing starts.
double CopyTreeOnce(const fs::path& src, const fs::path& dst, std::vector<char>& buffer)
{
    fs::remove_all(dst);
    auto t0 = std::chrono::steady_clock::now();
    fs::create_directories(dst);
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        // Folders come before what they hold.
        fs::path out = dst / e.path().lexically_relative(src);
        if (e.is_directory()) {
            fs::create_directory(out);
            continue;
        }
        if (!e.is_regular_file())
            continue;
        FILE* in = std::fopen(e.path().c_str(), "rb");
        FILE* o = std::fopen(out.c_str(), "wb");
        size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        std::fwrite(buffer.data(), 1, n, o);
        std::fclose(in);
        std::fclose(o);
    }
    return Since(t0);
}

// Seconds to copy every file of the tree into one new file with fread and fwrite, synced to
// disk once before it is closed. With `replace` the copy is written beside the previous one and
// renamed over it; otherwise the previous copy is removed before the timing starts, as the new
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
    return Since(t0);
}

// The reference run back to back with each timed iteration, outside its timing. Disks shared
// with other work vary a lot over a run: the ratio is the median over iterations of the
// reference's time to the iteration's, so a stall in either counts once.
class Reference {
public:
    Reference(std::string name, std::function<double()> once)
        : m_name(std::move(name)), m_once(std::move(once))
    {}
    void Run(benchmark::State& state, double measuredSeconds)
    {
        state.PauseTiming();
        double s = m_once();
        m_seconds += s;
        m_ratios.push_back(s / measuredSeconds);
        state.ResumeTiming();
    }
    void Report(benchmark::State& state)
    {
        state.SetBytesProcessed(int64_t(kTotal * double(state.iterations())));
        state.counters["rate_MBps"]
            = benchmark::Counter(kTotal / 1e6, benchmark::Counter::kIsIterationInvariantRate);
        if (m_ratios.empty())
            return;
        state.counters[m_name + "_MBps"] = kTotal * double(m_ratios.size()) / m_seconds / 1e6;
        std::sort(m_ratios.begin(), m_ratios.end());
        size_t n = m_ratios.size();
        state.counters["ratio_to_" + m_name]
            = n % 2 ? m_ratios[n / 2] : (m_ratios[n / 2 - 1] + m_ratios[n / 2]) / 2;
    }

private:
    std::string m_name;
    std::function<double()> m_once;
    double m_seconds = 0;
    std::vector<double> m_ratios;
};

Reference PlainCopy()
{
    auto buffer = std::make_shared<std::vector<char>>(kFileSize);
    return Reference(
        "copy", [buffer] { return CopyTreeOnce(SourceTree(), Root() / "copy", *buffer); });
}

Reference SyncedCopy(bool replace)
{
    auto buffer = std::make_shared<std::vector<char>>(kFileSize);
    return Reference("synced_copy", [buffer, replace] {
        return SyncedCopyOnce(SourceTree(), Root() / "synced-copy.bin", replace, *buffer);
    });
}

void BM_CopyReference(benchmark::State& state)
{
    std::vector<char> buffer(kFileSize);
    for (auto _ : state)
        state.SetIterationTime(CopyTreeOnce(SourceTree(), Root() / "copyref", buffer));
    Reference("copy", {}).Report(state);
}

void BM_SyncedCopyReference(benchmark::State& state)
{
    std::vector<char> buffer(kFileSize);
    for (auto _ : state) {
        state.SetIterationTime(
            SyncedCopyOnce(SourceTree(), Root() / "synced-copyref.bin", false, buffer));
    }
    Reference("synced_copy", {}).Report(state);
}

void BM_PakCreate(benchmark::State& state)
{
    fs::path src = SourceTree();
    Reference reference = SyncedCopy(false);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::string pack = CreatePak(src.string(), true);
        if (pack.empty())
            state.SkipWithError("creation failed");
        double t = Since(t0);
        state.PauseTiming();
        fs::remove(pack);
        state.ResumeTiming();
        reference.Run(state, t);
    }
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
    Reference reference = PlainCopy();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        PakExtractStats stats;
        if (!PakUnpack(pack, out.string(), nullptr, nullptr, &stats) || stats.written != kFiles)
            state.SkipWithError("extraction failed");
        reference.Run(state, Since(t0));
    }
    reference.Report(state);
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
    Reference reference = SyncedCopy(true);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // Deleting a name no record has rewrites the whole archive.
        if (!wad.Delete({"no such lump"}))
            state.SkipWithError("rebuild failed");
        reference.Run(state, Since(t0));
    }
    reference.Report(state);
}

} // namespace

BENCHMARK(BM_CopyReference)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SyncedCopyReference)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PakCreate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PakExtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WadRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
