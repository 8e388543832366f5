// Pictures encoded per second at 640 x 480: the JPEG writer (quality 90, 4:4:4 and 4:2:0)
// against libpng writing the same pixels to memory in the same run. The ratios are the JPEG
// writer's rates over libpng's.
#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "codecs/JpegWriter.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A walk-view-like picture: soft gradients crossed by hard-edged blocks.
const std::vector<uint8_t>& Picture()
{
    // Built on the first call and kept until the program ends. Both benchmarks ask for the picture
    // before they start their clocks, so making it is never part of a rate.
    static const std::vector<uint8_t> px = [] {
        std::vector<uint8_t> p(size_t(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* q = &p[(size_t(y) * kWidth + size_t(x)) * 3];
                q[0] = uint8_t((x + y) / 5);
                // The blocks are 32 x 24 pixels and add 60 on every other one: at (40, 0) the sum
                // is 0 + 60, at (40, 30) it is 15 + 0. Near the bottom the cast wraps, which adds
                // more hard edges: at (0, 479) 239 + 60 = 299 is stored as 43.
                q[1] = uint8_t(y / 2 + ((x / 32 + y / 24) % 2) * 60);
                q[2] = uint8_t(x * 255 / kWidth);
            }
        return p;
    }();
    return px;
}

// Set by BM_PngReference and read by BM_Jpeg, so the reference has to be registered first. It
// stays 0 when a filter leaves the reference out.
double g_pngPictures = 0;

double Rate(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(state.iterations()) / seconds;
}

void BM_PngReference(benchmark::State& state)
{
    const std::vector<uint8_t>& px = Picture();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4 + 4096);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kWidth;
        image.height = kHeight;
        image.format = PNG_FORMAT_BGR;
        // libpng takes the buffer's capacity here and puts the written size in its place, so it is
        // set anew for every picture.
        png_alloc_size_t size = out.size();
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(out.data());
    }
    g_pngPictures = Rate(state, start);
    state.counters["pictures_per_s"] = g_pngPictures;
}
BENCHMARK(BM_PngReference)->Unit(benchmark::kMillisecond);

void BM_Jpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& px = Picture();
    JpegOptions options;
    // Arg(0) runs without subsampling (4:4:4), Arg(1) with it (4:2:0).
    options.subsample = state.range(0) != 0;
    std::vector<uint8_t> out;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (EncodeJpeg(px.data(), kWidth, kHeight, kWidth * 3, options, &out) != 0)
            state.SkipWithError("the JPEG was not written");
        benchmark::DoNotOptimize(out.data());
    }
    const double rate = Rate(state, start);
    state.counters["pictures_per_s"] = rate;
    state.counters["bytes"] = double(out.size());
    // Without a reference rate the ratio is left out rather than divided by zero.
    if (g_pngPictures > 0)
        state.counters["ratio_to_png"] = rate / g_pngPictures;
}
BENCHMARK(BM_Jpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
