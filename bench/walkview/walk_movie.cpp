// Movie export through the walk window of the running editor on the two-room level: frames per
// second of a path movie (AVI uncompressed, FLC) of the 120-point walk at 640 x 480, against the
// walk view drawing the same points in the window in the same iterations. "movie_to_view" is
// the movie's frame rate over the view's (its goal is at least 0.5): the median over the
// iterations of each one's ratio, so that a burst of load from elsewhere on the machine, which
// falls on one iteration, does not decide it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/walkview/WalkWindowEditor.h"
#include "codecs/AviWriter.h"
#include "codecs/MovieOutput.h"
#include "model/ObserverPlacement.h"
#include "platform/File.h"
#include "platform/Path.h"

namespace {

using MovieClock = std::chrono::steady_clock;

int WriteWalkMovie(WalkWindow* window, int32_t format, const std::string& path)
{
    if (format == 28) {
        AviFile file(kFileWrite, 0, 0, nullptr, nullptr);
        PathRecord record;
        record.Set(path.c_str());
        file.SetPathRecord(&record);
        if (file.Open(1) != 0)
            return -1;
        const int r = window->Export(&file, 28);
        const int closed = file.Close();
        return r != 0 ? r : closed;
    }
    MovieOutputFile out;
    if (out.OpenBeside(path.c_str()) != 0)
        return -1;
    return out.CloseAndSettle(window->Export(&out, format));
}

void BM_WalkMovie(benchmark::State& state)
{
    const int32_t format = int32_t(state.range(0));
    const int w = 640, h = 480;
    WalkWindowEditor editor;
    if (!editor.SizeView(w, h)) {
        state.SkipWithError("the walk window did not open at the size asked for");
        return;
    }
    WalkWindow* window = editor.child->Controller();
    PathObserver* observer = window->observer;
    // The walk as the observer's recorded path.
    ClearPathList(observer->path);
    const std::vector<walklevel::Place> walk = walklevel::Path();
    for (const walklevel::Place& p : walk)
        AppendPathPoint(observer->path,
            FixedPoint3{Fixed(p.x) << 16, Fixed(p.y) << 16, Fixed(p.z) << 16},
            FixedPoint3{0, 0, Fixed(p.heading) << 16});
    ExportPreferences* e = editor.model->GetPreferences()->Export();
    e->value10 = 0;
    e->value11 = RECT{0, 0, w, h};
    e->value12 = 24;
    e->extra16[1] = 0;
    e->extra16[2] = int16_t(walk.size() - 1);
    e->value20 = 0;
    e->value19 = 10;
    e->extraWord = 0;
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp")
        + "/walk-movie-bench-" + std::to_string(::getpid()) + (format == 28 ? ".avi" : ".flc");
    double movieTime = 0, viewTime = 0;
    std::vector<double> ratios;
    int64_t frames = 0;
    int failed = 0;
    for (auto _ : state) {
        // The view drawing the same points in the window, then the movie of them.
        auto t0 = MovieClock::now();
        for (int32_t i = 0; i < int32_t(walk.size()); i++) {
            observer->GoToPoint(i);
            window->view->Refresh(1);
        }
        const double view = std::chrono::duration<double>(MovieClock::now() - t0).count();
        // Each movie is a new file, as an export to a fresh name: replacing the last one would
        // time the file system freeing its pages too.
        std::remove(path.c_str());
        t0 = MovieClock::now();
        failed += WriteWalkMovie(window, format, path) != 0;
        const double movie = std::chrono::duration<double>(MovieClock::now() - t0).count();
        viewTime += view;
        movieTime += movie;
        ratios.push_back(view / movie);
        frames += int64_t(walk.size());
    }
    std::remove(path.c_str());
    if (failed) {
        state.SkipWithError("the movie was not written");
        return;
    }
    state.counters["fps_movie"] = double(frames) / movieTime;
    state.counters["fps_view"] = double(frames) / viewTime;
    std::sort(ratios.begin(), ratios.end());
    state.counters["movie_to_view"] = ratios[ratios.size() / 2];
}

BENCHMARK(BM_WalkMovie)->Arg(28)->Arg(26)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace
