// Whole movies against reviewed files: every byte of an FLI, FLC and AVI movie of frames drawn
// in code, so that a faster writer still stores what the earlier one stored, packet by packet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AviTestWrite.h"
#include "tests/media/MovieFolderFixture.h"
#include "codecs/AviWriter.h"
#include "codecs/FlicWriter.h"
#include "codecs/MovieOutput.h"
#include "platform/K_Offscreen.h"

namespace {

using MovieBytesData = std::vector<uint8_t>;

MovieBytesData MovieBytesRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return MovieBytesData((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void MovieBytesWrite(const std::string& path, const MovieBytesData& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Frame f of the movies: a scene that pans (every line changes, with runs and literals), noise
// (literals longer than a packet), a band that stays still (unchanged lines and stretches),
// scattered single changes far apart (long skips), flat areas that change colour (runs longer
// than a packet) and shaded colours by the thousand (the palette matching), with the last
// frame equal to the one before it.
uint32_t MovieBytesPattern(int f, int x, int y, int w, int h)
{
    if (f == 5)
        f = 4;
    if (y < h / 4) {
        const int sx = x + 3 * f;
        return uint32_t((sx / 2 * 9) & 255) << 16 | uint32_t((y * 13 + sx / 5) & 255) << 8
            | uint32_t((sx * y) & 255);
    }
    if (y < 3 * h / 8) {
        // Noise that changes everywhere: literal stretches longer than a packet.
        const uint32_t n = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(f) * 977u)
            * 2246822519u;
        return n >> 8 & 0xFFFFFF;
    }
    if (y < h / 2)
        return uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | 0x40;
    if (y < 3 * h / 4) {
        const bool spot = (x * 7 + y * 11 + f * 5) % 97 == 0;
        return spot ? 0xFF00FFu - uint32_t(f) : 0x203040u;
    }
    // A flat stretch whose colour changes: runs longer than a packet.
    return x < 2 * w / 3 ? 0x404040u + uint32_t(f) * 0x181818u
                         : uint32_t((x + f) / 4 * 0x030201) & 0xFFFFFF;
}

int MovieBytesDraw(int32_t point, K_Offscreen* port)
{
    const int w = port->GetWidth(), h = port->GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = MovieBytesPattern(point, x, y, w, h);
            port->SetPixel(x, y,
                RGB16{uint16_t((c >> 16 & 255) * 257), uint16_t((c >> 8 & 255) * 257),
                    uint16_t((c & 255) * 257)});
        }
    return 0;
}

class MovieBytesTest : public MovieFolderTest {
protected:
    MovieBytesTest() : MovieFolderTest("moviebytes") {}

    // A whole movie through the driver: attach, begin, run, finish; Finish's answer.
    template <class Driver, class Output>
    static int Drive(
        Driver& driver, Output* file, int frameRate, int w, int h, int depth, int frames)
    {
        MovieSettings settings;
        settings.frameRate = frameRate;
        const RECT rect = {0, 0, w, h};
        int r = driver.Attach(&settings, file);
        if (r == 0)
            r = driver.Begin(&rect, depth, frames);
        MovieFrameSource source;
        source.draw = MovieBytesDraw;
        source.step = [](int32_t, int32_t) { return 0; };
        if (r == 0)
            r = driver.Run(source);
        r = driver.Finish();
        driver.Destroy();
        return r;
    }

    int WriteFlic(const std::string& path, int w, int h, int frames)
    {
        MovieOutputFile out;
        if (out.OpenBeside(path.c_str()) != 0)
            return -100;
        FlicDriver driver;
        return out.CloseAndSettle(Drive(driver, &out, 12, w, h, 8, frames));
    }

    int WriteAvi(const std::string& path, int w, int h, int frames)
    {
        return WriteAviFile(path, [&](AviFile* file) {
            AviDriver driver;
            return Drive(driver, file, 15, w, h, 24, frames);
        });
    }
};

// KELBOR_UPDATE_GOLDEN=1 writes the files anew, to be looked at before they are kept.
TEST_F(MovieBytesTest, MoviesMatchTheReviewedFiles)
{
    struct Case {
        const char* name;
        bool avi;
        int width, height, frames;
    } cases[] = {
        {"movie-fli.flc", false, 320, 200, 6}, // line-compressed deltas
        {"movie-flc.flc", false, 601, 41, 6}, // word deltas, odd width, long skips
        {"movie-avi.avi", true, 37, 23, 9}, // padded rows, key frames every seventh
    };
    const char* update = std::getenv("KELBOR_UPDATE_GOLDEN");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_ + "/" + c.name;
        ASSERT_EQ(c.avi ? WriteAvi(path, c.width, c.height, c.frames)
                        : WriteFlic(path, c.width, c.height, c.frames),
            0);
        const MovieBytesData made = MovieBytesRead(path);
        const std::string golden = std::string(KELBOR_GOLDEN_DIR) + "/" + c.name;
        if (update && *update == '1')
            MovieBytesWrite(golden, made);
        const MovieBytesData want = MovieBytesRead(golden);
        ASSERT_FALSE(want.empty()) << "missing " << golden;
        size_t at = 0;
        while (at < want.size() && at < made.size() && want[at] == made[at])
            ++at;
        EXPECT_EQ(made.size(), want.size());
        EXPECT_EQ(at, want.size()) << "the first byte that differs";
    }
}

} // namespace
