// Opening a pack of 10,000 and of 32,000 entries in one folder in the Pack Archive dialog (the
// directory read, the outline and the tree control filled), reported as a ratio to reading the
// same pack's directory alone with the pack reader, the two taken back to back in every
// iteration.
#include "formats/Pak.h"
#include "win32/testing.h"
#include "win32/windows.h"
#include "workstation/filedialogs/PakDlg.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path Root()
{
    const char* home = std::getenv("KELBOR_HOME");
    static fs::path root
        = (home && *home ? fs::path(home) : fs::temp_directory_path()) / "kelbor-bench-pakdlg";
    return root;
}

// A pack whose entries are empty files in one folder, in a scrambled order, with a few
// sub-folders among them.
std::string MakePack(int entries)
{
    fs::create_directories(Root());
    fs::path path = Root() / ("pak" + std::to_string(entries) + ".pak");
    if (fs::exists(path))
        return path.string();
    Bytes dir;
    for (int i = 0; i < entries; ++i) {
        int k = int((int64_t(i) * 7919) % entries);
        std::string name = k % 50 == 0 ? "sound/dir" + std::to_string(k) + "/a.wav"
                                       : "sound/s" + std::to_string(k) + ".wav";
        PutPakEntry(dir, name, kPakHeaderSize, 0);
    }
    Bytes pack = {'P', 'A', 'C', 'K'};
    for (uint32_t v : {uint32_t(kPakHeaderSize), uint32_t(dir.size())})
        for (int i = 0; i < 4; ++i)
            pack.push_back(uint8_t(v >> (8 * i)));
    pack.insert(pack.end(), dir.begin(), dir.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    return path.string();
}

void BM_OpenPackInDialog(benchmark::State& state)
{
    int entries = int(state.range(0));
    std::string path = MakePack(entries);
    TestResetDesktop(1024, 768);
    EditorInputs inputs;
    inputs.path = path;
    inputs.name = fs::path(path).filename().string();
    double opened = 0, reference = 0;
    size_t items = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        CPakDlg dlg(inputs);
        if (!dlg.Create(150)) {
            state.SkipWithError("the dialog did not open");
            break;
        }
        items = (size_t)dlg.m_Tree.GetCount();
        dlg.DestroyWindow();
        auto t1 = std::chrono::steady_clock::now();
        PakDirectory d;
        benchmark::DoNotOptimize(d.Load(path));
        benchmark::DoNotOptimize(d.Entries().size());
        auto t2 = std::chrono::steady_clock::now();
        opened += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["items"] = double(items);
    state.counters["ratio_to_directory_read"] = reference > 0 ? opened / reference : 0;
    TestResetDesktop();
}

} // namespace

BENCHMARK(BM_OpenPackInDialog)
    ->Arg(10000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
