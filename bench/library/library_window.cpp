// The library window of the running editor: opening a 1,000-item library (index, icons into
// its own pictures, the first item shown) and drawing its icon grid, and building the icons of
// a library that has none (each item rendered twice and its icon written into the file). Each is
// measured against two references in the same run: reading the library's bytes with plain file
// I/O (ratio_to_plain_io) and one frame of the editor's walk window at 640 x 480 on the two-room
// level (ratio_to_walk_frame: how many walk frames the work costs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/BenchRates.h"
#include "bench/walkview/WalkWindowEditor.h"
#include "editors/DesignClipboard.h"
#include "framework/ClipboardStream.h"
#include "library/LibraryDocument.h"
#include "library/LibraryIndex.h"
#include "library/LibraryItemGrid.h"
#include "library/LibrarySteps.h"
#include "library/LibraryWindow.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Services.h"

namespace {

using Clock = bench::Clock;

std::string BenchFolder()
{
    const std::string folder = (std::filesystem::temp_directory_path() / "kelbor-library-window-bench").string();
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<char> FileBytes(const std::string& path)
{
    std::vector<char> bytes(std::filesystem::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    size_t at = 0, n;
    while (f && (n = std::fread(bytes.data() + at, 1, std::min<size_t>(65536, bytes.size() - at), f)) > 0)
        at += n;
    if (f)
        std::fclose(f);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

File* LibraryFileObject(const std::string& path)
{
    auto* file = new File(kFileNamed, MakeTag("AMZ"), MakeTag("ZLM "), nullptr, nullptr);
    PathRecord record;
    record.Set(path.c_str());
    file->SetPathRecord(&record);
    return file;
}

// The library at `from` with its first item's FORM repeated n times, written at `to`: the
// library the edits would make, without their cost.
void RepeatFirstItem(const std::string& from, int n, const std::string& to)
{
    const std::vector<char> one = FileBytes(from);
    std::vector<char> all(one.begin(), one.begin() + 12);
    for (int i = 0; i < n; ++i)
        all.insert(all.end(), one.begin() + 12, one.end());
    const uint32_t length = uint32_t(all.size() - 8);
    for (int k = 0; k < 4; ++k)
        all[size_t(4 + k)] = char(length >> (24 - 8 * k));
    WriteBytes(to, all);
}

// A library of `items` copies of the level's room A and a box, as the design view copies them,
// without icons.
std::string LibraryOfRooms(WalkWindowEditor& editor, int items, const char* name)
{
    const std::string path = BenchFolder() + "/" + name;
    std::filesystem::remove(path);
    WriteNewLibraryFile(path.c_str());
    std::vector<DesignObject*> objects{editor.level->roomA};
    if (CopyObjectsToClipboard(GetClipboardStream(), editor.model, objects) != 0)
        return "";
    ChunkStream* clipboard = GetClipboardStream();
    LibraryIndex index;
    ReadLibraryFile(path.c_str(), &index);
    File* file = LibraryFileObject(path);
    clipboard->SetMode(0);
    clipboard->Seek(0);
    index.InsertItem(file, 0, clipboard);
    file->Destroy();
    if (items > 1)
        RepeatFirstItem(path, items, path);
    return path;
}

double WalkFrameSeconds(WalkWindowEditor& editor)
{
    WalkWindow* window = editor.child->Controller();
    const Clock::time_point t0 = Clock::now();
    window->view->Refresh(1);
    return bench::Seconds(t0);
}

struct LibraryBenchEditor {
    LibraryBenchEditor()
    {
        AlertBoxHook = [](const char*) {};
        InstallGallerySteps();
        ok = editor.SizeView(640, 480);
    }
    ~LibraryBenchEditor() { CloseLibraries(); }
    WalkWindowEditor editor;
    bool ok = false;
};

// Opening the 1,000-item library (its icons built and stored once before) and drawing its grid.
// The open libraries closed, untimed; then the references timed: the library's bytes read
// plainly and one walk frame drawn.
void CloseAndTimeTheReferences(benchmark::State& state, LibraryBenchEditor& bench,
    const std::string& path, double* plainTime, double* frameTime)
{
    state.PauseTiming();
    CloseLibraries();
    state.ResumeTiming();
    const Clock::time_point plain = Clock::now();
    benchmark::DoNotOptimize(FileBytes(path).data());
    *plainTime += bench::Seconds(plain);
    *frameTime += WalkFrameSeconds(bench.editor);
}

void BM_OpenLibraryWindow(benchmark::State& state)
{
    LibraryBenchEditor bench;
    if (!bench.ok) {
        state.SkipWithError("the editor did not start");
        return;
    }
    // One item with its icon built and stored, then repeated.
    const std::string seed = LibraryOfRooms(bench.editor, 1, "seed.AMZ");
    OpenLibraryFile(LibraryFileObject(seed));
    CloseLibraries();
    const std::string path = BenchFolder() + "/thousand-with-icons.AMZ";
    RepeatFirstItem(seed, 1000, path);

    double openTime = 0, plainTime = 0, frameTime = 0;
    int cells = 0, rendered = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        if (OpenLibraryFile(LibraryFileObject(path)) != 0 || OpenLibraries().empty()) {
            state.SkipWithError("the library did not open");
            return;
        }
        LibraryWindow* window = OpenLibraries().back()->Controller();
        window->grid->Refresh(1);
        openTime += bench::Seconds(t0);
        cells = window->grid->CellCount();
        rendered = window->IconsRendered();
        CloseAndTimeTheReferences(state, bench, path, &plainTime, &frameTime);
    }
    state.counters["items"] = cells;
    state.counters["icons_rendered"] = rendered;
    state.counters["ratio_to_plain_io"] = openTime / plainTime;
    state.counters["ratio_to_walk_frame"] = openTime / frameTime;
}
BENCHMARK(BM_OpenLibraryWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// Building the icons of a 50-item library that has none, per icon.
void BM_BuildIcons(benchmark::State& state)
{
    LibraryBenchEditor bench;
    if (!bench.ok) {
        state.SkipWithError("the editor did not start");
        return;
    }
    constexpr int kIconItems = 50;
    double buildTime = 0, plainTime = 0, frameTime = 0;
    int rendered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = LibraryOfRooms(bench.editor, kIconItems, "fifty.AMZ");
        state.ResumeTiming();
        const Clock::time_point t0 = Clock::now();
        OpenLibraryFile(LibraryFileObject(path));
        buildTime += bench::Seconds(t0);
        rendered = OpenLibraries().empty() ? 0 : OpenLibraries().back()->Controller()->IconsRendered();
        CloseAndTimeTheReferences(state, bench, path, &plainTime, &frameTime);
    }
    state.counters["icons_rendered"] = rendered;
    // Per icon, against one walk frame; the whole build against reading the library's bytes.
    state.counters["ratio_to_walk_frame"] = buildTime / std::max(rendered, 1) / frameTime;
    state.counters["ratio_to_plain_io"] = buildTime / plainTime;
}
BENCHMARK(BM_BuildIcons)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace


