// Listing a folder of 20,000 files into the workstation's file list (the directory read, the
// records and the sort by name), reported as a ratio to reading the same folder's entries and
// their sizes with opendir/readdir/stat alone, the two taken back to back in every iteration.
#include "win32/testing.h"
#include "win32/windows.h"
#include "workstation/app/MainFrame.h"
#include "workstation/views/DirectoryTreeView.h"
#include "workstation/views/FileListView.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// MakeFolder looks for the last file by its literal name, f19999.wav, so a change to this count or
// to the extension table needs that name changed with it.
constexpr int kFiles = 20000;
const char* const kExtensions[] = {"bsp", "wad", "pcx", "mdl", "spr", "lmp", "txt", "wav"};

fs::path Root()
{
    const char* home = std::getenv("KELBOR_HOME");
    // Worked out on the first call only; a later change of the environment variable does not move
    // the folder.
    static fs::path root
        = (home && *home ? fs::path(home) : fs::temp_directory_path()) / "kelbor-bench-list";
    return root;
}

void MakeFolder()
{
    fs::path folder = Root() / "many";
    // The last file made stands for the whole set: 19999 % 8 is 7, which picks "wav". A run broken
    // off halfway lacks it, so the next one writes the files again.
    if (fs::exists(folder / "f19999.wav"))
        return;
    fs::create_directories(folder);
    for (int i = 0; i < kFiles; ++i) {
        fs::path p = folder / ("f" + std::to_string(i) + "." + kExtensions[i % 8]);
        // Sizes run from 0 to 96 bytes: file 96 has 96, file 97 is empty again.
        std::ofstream(p) << std::string((size_t)(i % 97), 'x');
    }
}

// What the list does at the least: every entry's name and size.
size_t ReadWithStat(const std::string& folder)
{
    DIR* d = opendir(folder.c_str());
    size_t total = 0;
    while (dirent* e = readdir(d)) {
        struct stat st;
        std::string path = folder + "/" + e->d_name;
        if (stat(path.c_str(), &st) == 0)
            total += (size_t)st.st_size;
    }
    closedir(d);
    return total;
}

void BM_ListFolderIntoView(benchmark::State& state)
{
    MakeFolder();
    TestResetDesktop(1024, 768);
    // The application keeps a bare pointer into this string, so both are static, with the string
    // declared first to outlive it.
    static std::string ini = (Root() / "Pakbench.INI").string();
    static CPakbenchApp app;
    app.m_pszProfileName = ini.c_str();
    {
        // The block closes the stream, so the settings are on disk before InitInstance runs.
        std::ofstream f(ini);
        f << "[Misc]\nThingData=1.3\nSortType=0\n[Paths]\nDefaultPath=" << Root().string()
          << "/\nTempPath=" << Root().string() << "/\n";
    }
    WorkstationSettings types;
    types.Load_DefaultValidFileTypes();
    types.Save_ValidFileTypes();
    if (!app.InitInstance()) {
        state.SkipWithError("the program did not start");
        return;
    }
    CFileListView* list = GetFileListView();
    treeiteminfo item;
    item.type = kTreeDirectory;
    // The trailing slash is for the view; ReadWithStat adds its own.
    item.path = (Root() / "many").string() + "/";
    std::string folder = (Root() / "many").string();
    double listed = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        list->ShowItem(&item);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadWithStat(folder));
        auto t2 = std::chrono::steady_clock::now();
        listed += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["items"] = list->GetItemCount();
    // A ratio of summed times, not a mean of ratios.
    state.counters["ratio_to_opendir_stat"] = reference > 0 ? listed / reference : 0;
    app.m_pMainWnd->DestroyWindow();
    // The library may call this function several times, and the static application would otherwise
    // carry a pointer to the destroyed window into the next call.
    app.m_pMainWnd = nullptr;
    TestResetDesktop();
}

} // namespace

BENCHMARK(BM_ListFolderIntoView)->Unit(benchmark::kMillisecond)->UseRealTime();
