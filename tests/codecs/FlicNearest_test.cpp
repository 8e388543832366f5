// The FLI/FLC writer's palette indexes for frames of any colours: each pixel must get the index
// an 8-bit read of the port (GetDIBits) gives it, the writer's own colour matching and its
// keeping of the frame before notwithstanding.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FlicTestReader.h"
#include "tests/media/MovieFolderFixture.h"
#include "codecs/FlicWriter.h"
#include "codecs/MovieOutput.h"
#include "platform/K_Offscreen.h"

namespace {

using namespace flictest;

// Frame f's colour at x, y: shades of a few ramps that rarely fall on a palette entry, with
// runs, single pixels and, from frame to frame, parts that stay and parts that change.
uint32_t FlicNearestColour(int f, int x, int y)
{
    if (y % 7 == 3)
        return 0x102030u * uint32_t(1 + (f & 1)); // a run of one colour, changing every frame
    if (x < 5)
        return uint32_t(x * 51) << 16 | uint32_t(y * 9) << 8 | 0x7Fu; // never changes
    std::mt19937 rng(uint32_t(f * 100003 + y * 1009 + x));
    return rng() & 0xFFFFFF;
}

void FlicNearestDraw(K_Offscreen* port, int f, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = FlicNearestColour(f, x, y);
            port->SetPixel(x, y,
                RGB16{uint16_t((c >> 16 & 0xFF) * 257), uint16_t((c >> 8 & 0xFF) * 257),
                    uint16_t((c & 0xFF) * 257)});
        }
}

// The indexes and colours an 8-bit read of frame f's pixels answers with, top row first.
struct FlicNearestReference {
    std::vector<uint8_t> indexes;
    RGBQUAD colours[256];
};
FlicNearestReference FlicNearestRead(int f, int w, int h)
{
    FlicNearestReference ref{};
    auto* port = new K_Offscreen;
    const RECT bounds = {0, 0, w, h};
    EXPECT_EQ(port->Init(&bounds, -1, nullptr, 0, 0), 0);
    FlicNearestDraw(port, f, w, h);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header = {sizeof(BITMAPINFOHEADER), w, -h, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    const int stride = (w + 3) & ~3;
    std::vector<uint8_t> rows(size_t(stride) * size_t(h));
    HDC dc = port->AcquireDC(nullptr);
    EXPECT_EQ(GetDIBits(dc, port->GetDibSection(), 0, UINT(h), rows.data(),
                  reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
        h);
    port->ReleaseDC(dc);
    port->Dispose();
    for (int y = 0; y < h; ++y)
        ref.indexes.insert(ref.indexes.end(), rows.begin() + std::ptrdiff_t(y) * stride,
            rows.begin() + std::ptrdiff_t(y) * stride + w);
    std::memcpy(ref.colours, info.colours, sizeof ref.colours);
    return ref;
}

class FlicNearestTest : public MovieFolderTest {
protected:
    FlicNearestTest() : MovieFolderTest("flicnearest") {}
};

TEST_F(FlicNearestTest, EveryPixelGetsTheIndexOfAnEightBitRead)
{
    // An FLC with word deltas and an odd width, and an FLI with line deltas.
    struct Case {
        int width, height, frames;
    } cases[] = {{61, 29, 4}, {320, 200, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::string path = folder_ + "/n" + std::to_string(c.width) + ".flc";
        MovieOutputFile out;
        ASSERT_EQ(out.OpenBeside(path.c_str()), 0);
        MovieSettings settings;
        settings.frameRate = 10;
        FlicDriver driver;
        const RECT rect = {0, 0, c.width, c.height};
        int r = driver.Attach(&settings, &out);
        if (r == 0)
            r = driver.Begin(&rect, 24, c.frames);
        MovieFrameSource source;
        source.draw = [&](int32_t point, K_Offscreen* port) {
            FlicNearestDraw(port, point, c.width, c.height);
            return 0;
        };
        source.step = [](int32_t, int32_t) { return 0; };
        if (r == 0)
            r = driver.Run(source);
        r = driver.Finish();
        driver.Destroy();
        ASSERT_EQ(out.CloseAndSettle(r), 0);

        const FlicBytes bytes = FlicReadFile(path);
        const FlicMovie m = FlicReader(bytes).Read();
        ASSERT_EQ(m.error, "");
        // Every frame and the ring frame back to the first.
        std::vector<int> drawn;
        for (int f = 0; f < c.frames; ++f)
            drawn.push_back(f);
        drawn.push_back(0);
        ASSERT_EQ(m.images.size(), drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "image " << i << " (frame " << drawn[i] << ")");
            const FlicNearestReference ref = FlicNearestRead(drawn[i], c.width, c.height);
            const FlicImage& im = m.images[i];
            ASSERT_EQ(im.pixels.size(), ref.indexes.size());
            int wrong = 0;
            for (size_t p = 0; p < ref.indexes.size(); ++p)
                if (im.pixels[p] != ref.indexes[p] && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << p % size_t(c.width) << ","
                                  << p / size_t(c.width) << ": index " << int(im.pixels[p])
                                  << " for " << int(ref.indexes[p]);
            EXPECT_EQ(wrong, 0);
            for (int k = 0; k < 256; ++k) {
                EXPECT_EQ(im.palette[k][0], ref.colours[k].rgbRed) << k;
                EXPECT_EQ(im.palette[k][2], ref.colours[k].rgbBlue) << k;
            }
        }
    }
}

} // namespace
