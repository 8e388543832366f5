// Movie frames written per second at 640 x 480: the FLC writer (8-bit read, colour and pixel
// deltas) and the AVI writer (24-bit read, uncompressed frame), each against the least any
// writer pays in the same run: the frame put into the offscreen and read back once at 8 bits.
// The ratios are the writers' frame rates over the reference's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/AviWriter.h"
#include "codecs/FlicWriter.h"
#include "apps/gridwork/MediaServices.h"
#include "codecs/MovieOutput.h"
#include "platform/ColorEnvironment.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Port.h"
#include "win32/windows.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPictures = 8;

// Frames as a walk makes them: a scene whose right part moves from frame to frame.
struct MovieScene {
    // One 32-bit value per pixel, top row first and without padding between rows, so row y starts
    // at y * kWidth.
    std::vector<std::vector<uint32_t>> pictures;
    MovieScene()
    {
        // Draw copies four bytes per pixel into the offscreen's rows, so the display is put at 32
        // bits before the ports are set up and any offscreen is made.
        GdiSetDisplayDepth(32);
        MeasureDisplay();
        InitColorEnvironments();
        InitScreenPorts();
        InstallMediaServices();
        g_fileSystem.maxNameLength = 255;
        for (int f = 0; f < kPictures; ++f) {
            std::vector<uint32_t> p(size_t(kWidth) * kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // Only columns right of the middle move, 3 pixels a frame, so the left part
                    // gives a delta writer unchanged pixels. At x = 330 the red value is 330 / 16
                    // * 40 & 255 = 32 in picture 0, and 336 / 16 * 40 & 255 = 72 in picture 2.
                    const int shift = x > kWidth / 2 ? f * 3 : 0;
                    p[size_t(y * kWidth + x)] = uint32_t(((x + shift) / 16 * 40) & 255) << 16
                        | uint32_t((y / 12 * 30) & 255) << 8 | uint32_t(((x + y) / 20 * 50) & 255);
                }
            pictures.push_back(std::move(p));
        }
    }
    int Draw(int32_t point, K_Offscreen* port) const
    {
        // The pictures repeat after eight: point 7 takes the last one and point 8 the first again.
        // The point must not be negative, as the remainder would then be no valid index.
        const std::vector<uint32_t>& p = pictures[size_t(point % kPictures)];
        uint8_t* const* rows = port->GetRowTable();
        // Copied row by row through the row table, so nothing is assumed about how the offscreen's
        // rows lie in memory.
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(rows[y], &p[size_t(y * kWidth)], size_t(kWidth) * 4);
        return 0;
    }
};

MovieScene& Scene()
{
    // The first call does the whole setup. The three benchmarks share this one scene, which lives
    // until the program ends, so the pointer SceneFrames captures stays valid.
    static MovieScene scene;
    return scene;
}

// The scene's frames (the scene made now, before any clock starts); every step goes on.
MovieFrameSource SceneFrames()
{
    MovieScene* scene = &Scene();
    MovieFrameSource source;
    source.draw = [scene](int32_t point, K_Offscreen* port) { return scene->Draw(point, port); };
    source.step = [](int32_t, int32_t) { return 0; };
    return source;
}

std::string MoviePath(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

// Frames per second of the reference, which is registered first so that both movie benchmarks find
// it set. At 0 Report leaves the ratio out.
double g_referenceFrames = 0;

void Report(benchmark::State& state, std::chrono::steady_clock::time_point start, int64_t frames)
{
    // The clock is read before anything else here, so callers report first and delete their file
    // afterwards.
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = double(frames) / seconds;
    state.counters["frames_per_s"] = rate;
    if (g_referenceFrames > 0)
        state.counters["ratio_to_read"] = rate / g_referenceFrames;
}

void BM_DrawAndReadReference(benchmark::State& state)
{
    MovieScene& scene = Scene();
    auto* port = new K_Offscreen;
    const RECT rect = {0, 0, kWidth, kHeight};
    port->Init(&rect, -1, nullptr, 0, 0);
    // BITMAPINFO itself has room for one colour; an 8-bit read also fills in the colour table, so
    // 256 entries follow the header.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight);
    int32_t point = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.Draw(point++, port);
        // Filled in on every pass because GetDIBits can write to the header. The negative height
        // asks for the top row first. A row of 640 bytes is already a multiple of four, so the
        // rows need no padding and fit the buffer exactly.
        info.header = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
        HDC dc = port->AcquireDC(nullptr);
        GetDIBits(dc, port->GetDibSection(), 0, kHeight, pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
        port->ReleaseDC(dc);
        benchmark::DoNotOptimize(pixels.data());
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_referenceFrames = double(state.iterations()) / seconds;
    state.counters["frames_per_s"] = g_referenceFrames;
    port->Dispose();
}
BENCHMARK(BM_DrawAndReadReference)->Unit(benchmark::kMillisecond);

void BM_FlcMovie(benchmark::State& state)
{
    const std::string path = MoviePath("kelbor-bench-movie.flc");
    // Three rounds of the eight pictures.
    const int32_t frames = 24;
    const MovieFrameSource source = SceneFrames();
    int64_t written = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        MovieOutputFile out;
        out.OpenBeside(path.c_str());
        MovieSettings settings;
        FlicDriver driver;
        const RECT rect = {0, 0, kWidth, kHeight};
        driver.Attach(&settings, &out);
        driver.Begin(&rect, 8, frames);
        driver.Run(source);
        // Finish runs first and its result goes into CloseAndSettle, so this one check covers both
        // the driver and the file.
        if (out.CloseAndSettle(driver.Finish()) != 0)
            state.SkipWithError("the movie was not written");
        // Counts 25 pictures a pass: an FLC ends with a ring frame that leads from the last
        // picture back to the first.
        written += frames + 1;
    }
    Report(state, start, written);
    std::filesystem::remove(path);
}
BENCHMARK(BM_FlcMovie)->Unit(benchmark::kMillisecond);

void BM_AviMovie(benchmark::State& state)
{
    const std::string path = MoviePath("kelbor-bench-movie.avi");
    const int32_t frames = 24;
    const MovieFrameSource source = SceneFrames();
    int64_t written = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        AviFile file(kFileWrite, 0, 0, nullptr, nullptr);
        PathRecord record;
        record.Set(path.c_str());
        // The file gets its path before it is opened.
        file.SetPathRecord(&record);
        file.Open(1);
        MovieSettings settings;
        AviDriver driver;
        const RECT rect = {0, 0, kWidth, kHeight};
        driver.Attach(&settings, &file);
        driver.Begin(&rect, 24, frames);
        driver.Run(source);
        const int r = driver.Finish();
        // Close stands first in the condition so that it runs even when Finish has failed.
        if (file.Close() != 0 || r != 0)
            state.SkipWithError("the movie was not written");
        // No extra picture here, unlike the FLC: 24 frames a pass.
        written += frames;
    }
    Report(state, start, written);
    std::filesystem::remove(path);
}
BENCHMARK(BM_AviMovie)->Unit(benchmark::kMillisecond);

} // namespace
