/*
 * Writes FLI and FLC movies through FlicDriver and reads them back with the test's FlicReader,
 * comparing header fields, chunk types and the colour of each pixel. A movie goes through a fixed
 * order of calls: open the output file beside its target, Attach, Begin, Run with a frame source,
 * Finish, then CloseAndSettle with the answer. Run draws the frames through callbacks the tests
 * supply. The file read back holds one picture more than was asked for, the ring frame that leads
 * back to the first. Other tests cover the limits, the palette deltas, stopped or failing movies
 * and what ffprobe makes of the files.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codecs/FlicWriter.h"
#include "codecs/MovieOutput.h"
#include "tests/media/MovieFolderFixture.h"
#include "MovieProbe.h"
#include "FlicTestReader.h"
#include "platform/K_Offscreen.h"
#include "platform/PortFixture.h"
#include "support/TempFolder.h"

namespace {

using namespace flictest;

// The colours frames are drawn in: entries of the table an 8-bit read of the display's
// pixels answers with, so that each drawn colour has an index of its own.
std::vector<uint32_t> FlicColours()
{
    auto* o = new K_Offscreen;
    const RECT bounds = {0, 0, 2, 2};
    EXPECT_EQ(o->Init(&bounds, -1, nullptr, 0, 0), 0);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    // Asks for 8 bits from an offscreen of the display's depth, which makes GetDIBits fill in the
    // colour table that such a conversion uses. The 2 x 2 pixels themselves are not looked at.
    info.header = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    uint8_t pixels[16] = {};
    HDC dc = o->AcquireDC(nullptr);
    EXPECT_EQ(GetDIBits(dc, o->GetDibSection(), 0, 2, pixels, reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_RGB_COLORS),
        2);
    o->ReleaseDC(dc);
    o->Dispose();
    std::vector<uint32_t> colours;
    // Samples indices 10, 31, 52 and on to 241, twelve at most, and drops repeats so that
    // different entries are different colours.
    for (int i = 10; i < 256 && colours.size() < 12; i += 21) {
        const RGBQUAD& q = info.colours[i];
        const uint32_t c = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
        if (std::find(colours.begin(), colours.end(), c) == colours.end())
            colours.push_back(c);
    }
    // The pattern shifts colours by 1, 2, 4 or 7 places and wraps at the number of colours. With
    // just 7 of them a shift by 7 would change nothing; from 8 up each shift shows.
    EXPECT_GE(colours.size(), 8u);
    return colours;
}

// Frame f of a test movie: runs, literal stretches, scattered changes, far-apart changes, a
// frame equal to the one before and a last frame back at the start.
size_t FlicPattern(int f, int x, int y, int w, int h)
{
    // The colour moves on every 3 pixels along a row and by 5 from row to row, so frame 0 has
    // short runs.
    const size_t base = size_t(x / 3 + y * 5);
    switch (f % 5) {
    case 0:
        return base;
    case 1:
    case 2:
        // Frames 1 and 2 are the same picture. Besides the scattered pixels, changes sit at the
        // last pixel of row 2 and at both ends of the bottom row, where an encoder's edge handling
        // is tested.
        if ((x * 7 + y * 3) % 41 == 0 || (y == 2 && x == w - 1)
            || (y == h - 1 && (x == 0 || x == w - 1)))
            return base + 4;
        return base;
    case 3:
        // Row 1 changes near its two ends alone. At 600 pixels wide these are x = 1 and x = 598,
        // too far apart for a single skip count of one byte.
        if (y == 1)
            return x == 1 || x == w - 2 ? base + 7 : base;
        return y <= h / 2 ? base + 1 : base;
    default:
        return base + size_t(x > w / 2 ? 2 : 0);
    }
}

// Each test writes into the fixture's folder_; WriteMovie carries a pattern movie through the
// whole order of calls.
class FlicMovieTest : public MovieFolderTest {
protected:
    FlicMovieTest() : MovieFolderTest("flic") {}

    // Writes a movie of `frames` pattern frames to path; the driver's answer.
    int WriteMovie(const std::string& path, int w, int h, int frames, int rate,
        std::function<int(int32_t, int32_t)> step = nullptr, MovieOutputFile* file = nullptr)
    {
        const std::vector<uint32_t> colours = FlicColours();
        MovieOutputFile own;
        // A caller may pass its own output file, such as one that fails on purpose.
        MovieOutputFile* out = file ? file : &own;
        // -100 marks a file that could not be opened, apart from the answers the driver gives.
        if (out->OpenBeside(path.c_str()) != 0)
            return -100;
        MovieSettings settings;
        settings.frameRate = rate;
        FlicDriver driver;
        const RECT rect = {0, 0, w, h};
        int r = driver.Attach(&settings, out);
        if (r == 0)
            r = driver.Begin(&rect, 8, frames);
        MovieFrameSource source;
        source.draw = [&](int32_t point, K_Offscreen* port) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Wraps at the number of colours found, which may differ with the display's
                    // table; the checks wrap in the same way.
                    const uint32_t c = colours[FlicPattern(point, x, y, w, h) % colours.size()];
                    port->SetPixel(x, y, Rgb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
                }
            return 0;
        };
        // Without a step function the movie is never stopped; a step that returns non-zero ends
        // it.
        source.step = step ? step : [](int32_t, int32_t) { return 0; };
        if (r == 0)
            r = driver.Run(source);
        // Finish runs even when an earlier call failed, and its answer stands for the whole movie.
        // StoppedOrFailedMovieLeavesTheOldFile relies on this: the 1 from its step has to come
        // back through here.
        r = driver.Finish();
        driver.Destroy();
        // Settling needs the final answer, because a movie that failed must not replace the file
        // already at the path.
        return out->CloseAndSettle(r);
    }

};

// Covers both formats: 320 x 200 gives a FLI, the other sizes a FLC. FLI speed counts 1/70
// seconds, so rate 7 gives 10; FLC speed counts milliseconds, so rate 15 gives 1000 / 15 = 66,
// rounded down.
TEST_F(FlicMovieTest, FramesReadBackPixelByPixel)
{
    struct Case {
        int width, height, frames, rate;
        uint16_t magic;
        uint32_t speed;
    } cases[] = {
        {320, 200, 5, 7, 0xAF11, 10}, // FLI: line-compressed deltas, skips bridged past 254
        {37, 23, 6, 15, 0xAF12, 66}, // odd width: the last-pixel word
        {600, 6, 5, 10, 0xAF12, 100}, // word skips bridged past 254 bytes
        {321, 200, 2, 25, 0xAF12, 40},
    };
    const std::vector<uint32_t> colours = FlicColours();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::string path = folder_ + "/m" + std::to_string(c.width) + ".flc";
        ASSERT_EQ(WriteMovie(path, c.width, c.height, c.frames, c.rate), 0);
        EXPECT_TRUE(PortAlerts().empty());
        const FlicBytes bytes = FlicReadFile(path);
        const FlicMovie m = FlicReader(bytes).Read();
        ASSERT_EQ(m.error, "");
        EXPECT_EQ(m.size, bytes.size());
        EXPECT_EQ(m.magic, c.magic);
        EXPECT_EQ(m.frames, c.frames);
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
        EXPECT_EQ(m.depth, 8);
        EXPECT_EQ(m.speed, c.speed);
        if (c.magic == 0xAF12) {
            EXPECT_EQ(m.flags, 3);
            ASSERT_GE(m.images.size(), 2u);
            EXPECT_EQ(m.offset1, 128u);
            // The first frame follows the 128-byte header, and the second starts where the first
            // ends. The FLI header leaves these offsets at 0.
            EXPECT_EQ(m.offset2, 128u + m.images[0].frameSize);
        } else {
            EXPECT_EQ(m.flags, 0);
            EXPECT_EQ(m.offset1, 0u);
        }
        // Every frame and the ring frame, which is the first again.
        ASSERT_EQ(m.images.size(), size_t(c.frames) + 1);
        for (int f = 0; f <= c.frames; ++f) {
            const FlicImage& im = m.images[size_t(f)];
            // The ring frame has no drawing of its own and must equal frame 0.
            const int drawn = f == c.frames ? 0 : f;
            int wrong = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const uint32_t want
                        = colours[FlicPattern(drawn, x, y, c.width, c.height) % colours.size()];
                    // Looks the index up in the palette in force at that frame, so the writer is
                    // free to number the colours its own way.
                    const uint8_t* rgb = im.palette[im.pixels[size_t(y * c.width + x)]];
                    const uint32_t got = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
                    // Reports the first three wrong pixels of a frame and passes over the rest.
                    if (got != want && wrong++ < 3)
                        ADD_FAILURE() << "frame " << f << " pixel " << x << "," << y << ": "
                                      << std::hex << got << " for " << want;
                }
        }
        // The first frame needs the colour chunk, 4, and a full run-length picture, 15. Later ones
        // hold a delta, 12 in a FLI and 7 in a FLC, and no colours, as the palette stays the same.
        EXPECT_EQ(m.images[0].chunkTypes, (std::vector<uint16_t>{4, 15}));
        EXPECT_EQ(
            m.images[1].chunkTypes, (std::vector<uint16_t>{uint16_t(c.magic == 0xAF11 ? 12 : 7)}));
        if (c.frames > 2) {
            // Frame 2 is frame 1 again: a bare frame header.
            EXPECT_EQ(m.images[2].frameSize, 16u);
            EXPECT_TRUE(m.images[2].chunkTypes.empty());
        }
    }
}

// Draws the same plain picture each time. After the first frame nothing changes, so the other
// three and the ring frame must shrink to their 16-byte headers.
TEST_F(FlicMovieTest, StillMovieHoldsBareFrames)
{
    const std::string path = folder_ + "/still.flc";
    const std::vector<uint32_t> colours = FlicColours();
    MovieOutputFile out;
    ASSERT_EQ(out.OpenBeside(path.c_str()), 0);
    MovieSettings settings;
    settings.frameRate = 5;
    FlicDriver driver;
    const RECT rect = {0, 0, 10, 4};
    ASSERT_EQ(driver.Attach(&settings, &out), 0);
    ASSERT_EQ(driver.Begin(&rect, 8, 4), 0);
    MovieFrameSource source;
    source.draw = [&](int32_t, K_Offscreen* port) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x)
                port->SetPixel(x, y,
                    Rgb(uint8_t(colours[3] >> 16), uint8_t(colours[3] >> 8), uint8_t(colours[3])));
        return 0;
    };
    ASSERT_EQ(driver.Run(source), 0);
    ASSERT_EQ(out.CloseAndSettle(driver.Finish()), 0);
    const FlicMovie m = FlicReader(FlicReadFile(path)).Read();
    ASSERT_EQ(m.error, "");
    ASSERT_EQ(m.images.size(), 5u);
    for (size_t f = 1; f < 5; ++f) {
        EXPECT_EQ(m.images[f].frameSize, 16u) << f;
        EXPECT_TRUE(m.images[f].chunkTypes.empty()) << f;
    }
}

TEST_F(FlicMovieTest, HeaderLimitsAndAspect)
{
    struct Aspect {
        int32_t w, h, x, y;
    } aspects[] = {
        {640, 480, 4, 3}, {800, 600, 4, 3}, {512, 342, 256, 171}, {64, 64, 1, 1}, {37, 23, 37, 23}};
    for (const Aspect& a : aspects) {
        int32_t x = 0, y = 0;
        // Divides both sides by their greatest common divisor: 640 and 480 share 160 and give 4 to
        // 3, while 37 and 23 share nothing and stay.
        FlicDriver::ReduceAspect(a.w, a.h, &x, &y);
        EXPECT_EQ(x, a.x) << a.w << "x" << a.h;
        EXPECT_EQ(y, a.y) << a.w << "x" << a.h;
    }
    MovieSettings settings;
    const RECT rect = {0, 0, 16, 8};
    // The largest count accepted and the first one refused.
    for (int32_t frames : {4000, 4001}) {
        PortAlerts().clear();
        MovieOutputFile out;
        const std::string path = folder_ + "/limit.flc";
        ASSERT_EQ(out.OpenBeside(path.c_str()), 0);
        FlicDriver driver;
        ASSERT_EQ(driver.Attach(&settings, &out), 0);
        const int r = driver.Begin(&rect, 8, frames);
        if (frames == 4000) {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(PortAlerts().empty());
        } else {
            EXPECT_EQ(r, -1);
            ASSERT_EQ(PortAlerts().size(), 1u);
            EXPECT_EQ(PortAlerts()[0],
                "There are too many frames.  Animator files have a maximum of 4000 frames.");
        }
        driver.Destroy();
        // No frame was written, so the file is closed with a failure and leaves no movie at the
        // path.
        out.CloseAndSettle(-1);
    }
    PortAlerts().clear();
    settings.frameRate = 0;
    FlicDriver driver;
    MovieOutputFile out;
    EXPECT_EQ(driver.Attach(&settings, &out), -1);
    ASSERT_EQ(PortAlerts().size(), 1u);
    EXPECT_EQ(PortAlerts()[0], "Frame rate must be greater than zero");
    // After a refused Attach the driver must refuse to begin as well.
    EXPECT_EQ(driver.Begin(&rect, 8, 2), -1);
}

TEST_F(FlicMovieTest, ColourDeltaHoldsOnlyChangedEntries)
{
    RGBQUAD before[256], after[256];
    // RGBQUAD lists blue first, so entry i has blue i, green 255 - i and red i / 2; entry 3 starts
    // as red 1, green 252, blue 3.
    for (int i = 0; i < 256; ++i)
        before[i] = after[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    after[3].rgbRed = 77;
    after[4].rgbGreen = 2;
    after[200].rgbBlue = 90; // blue 90, green 55, red 100
    for (int grey = 0; grey < 2; ++grey) {
        std::vector<uint8_t> out;
        // The answer counts packets. Each packet is a number of entries to skip, a number of
        // colours, then the colours: 3, 2 skips entries 0 to 2 and sets 3 and 4, and 195, 1 goes
        // on from 5 to 200.
        ASSERT_EQ(FlicDriver::EncodeColourDelta(before, after, grey, &out), 2);
        // For a grey movie each of the three bytes is the mean, rounded down: entry 3 with 77, 252
        // and 3 gives 110.
        const auto g
            = [](const RGBQUAD& q) { return uint8_t((q.rgbRed + q.rgbGreen + q.rgbBlue) / 3); };
        const std::vector<uint8_t> want = grey
            ? std::vector<uint8_t>{3, 2, g(after[3]), g(after[3]), g(after[3]), g(after[4]),
                g(after[4]), g(after[4]), 195, 1, g(after[200]), g(after[200]), g(after[200])}
            : std::vector<uint8_t>{3, 2, 77, 252, 3, 2, 2, 4, 195, 1, 100, 55, 90};
        EXPECT_EQ(out, want) << "grey " << grey;
        // Equal tables must give no packets and add no bytes.
        out.clear();
        EXPECT_EQ(FlicDriver::EncodeColourDelta(before, before, grey, &out), 0);
        EXPECT_TRUE(out.empty());
    }
}

// Breaks off movies in three ways, each aimed at a path that already has a file, and expects that
// file untouched at the end.
TEST_F(FlicMovieTest, StoppedOrFailedMovieLeavesTheOldFile)
{
    const std::string path = folder_ + "/kept.flc";
    std::ofstream(path) << "the old movie";
    // Stopped at the third frame.
    int steps = 0;
    // The count shows that the driver stops asking once a step has answered non-zero.
    const int r
        = WriteMovie(path, 40, 10, 10, 10, [&](int32_t, int32_t) { return ++steps == 3 ? 1 : 0; });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(steps, 3);
    // A file that stops taking bytes part-way.
    class FailingFile : public MovieOutputFile {
    public:
        int TransferBytes(void* address, int32_t n) override
        {
            // Adds up the bytes while writing and fails the transfer that takes the total past
            // 900, so the movie breaks off after some of it has been stored.
            if (IsWriting() == 1 && (written_ += n) > 900)
                return -1;
            return MovieOutputFile::TransferBytes(address, n);
        }
        int32_t written_ = 0;
    } failing;
    EXPECT_EQ(WriteMovie(path, 40, 10, 10, 10, nullptr, &failing), -1);
    // A folder where the movie cannot be written beside its target.
    std::filesystem::create_directory(MovieTemporaryPath(path));
    EXPECT_EQ(WriteMovie(path, 40, 10, 3, 10), -100);
    // The blocking folder has to go before the count below.
    std::filesystem::remove(MovieTemporaryPath(path));
    std::string text;
    std::getline(std::ifstream(path), text);
    EXPECT_EQ(text, "the old movie");
    // One entry means the temporary files of the failed movies were removed and just the old movie
    // is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(FlicMovieTest, FfprobeReadsFramesSizeAndRate)
{
    if (!MovieProbeInstalled())
        GTEST_SKIP()
            << "ffprobe (Debian's ffmpeg) is not installed: the FLI/FLC files go unchecked";
    // Both rates divide evenly into the file's units, 70 / 7 = 10 and 1000 / 20 = 50 ms, so
    // ffprobe can give them back exactly. A rate of 15 is stored as 66 ms and would not read as
    // 15/1.
    struct Case {
        int width, height, frames, rate;
        const char* rate_text;
    } cases[] = {{320, 200, 5, 7, "7/1"}, {37, 23, 6, 20, "20/1"}};
    for (const Case& c : cases) {
        const std::string path = folder_ + "/probe" + std::to_string(c.width) + ".flc";
        ASSERT_EQ(WriteMovie(path, c.width, c.height, c.frames, c.rate), 0);
        const std::string said = MovieProbe(path);
        // The line break after the number keeps 37 from matching a longer number such as 370.
        EXPECT_NE(said.find("width=" + std::to_string(c.width) + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("height=" + std::to_string(c.height) + "\n"), std::string::npos)
            << said;
        EXPECT_NE(said.find(std::string("r_frame_rate=") + c.rate_text + "\n"), std::string::npos)
            << said;
        // Players show the ring frame too: it is what brings the loop back to the start.
        EXPECT_NE(
            said.find("nb_read_frames=" + std::to_string(c.frames + 1) + "\n"), std::string::npos)
            << said;
    }
}

} // namespace

namespace {

// Keeps the pixel indices the same and changes two palette entries after frame 0. The changed
// frame must then carry colours and no picture data, and the ring frame must put the first colours
// back.
TEST_F(FlicMovieTest, PaletteOnlyChangeHoldsOneColourChunk)
{
    UseDisplay(8); // offscreens of 8 bits with colour tables of their own
    const std::string path = folder_ + "/palette.flc";
    MovieOutputFile out;
    ASSERT_EQ(out.OpenBeside(path.c_str()), 0);
    MovieSettings settings;
    FlicDriver driver;
    const RECT rect = {0, 0, 9, 5};
    ASSERT_EQ(driver.Attach(&settings, &out), 0);
    ASSERT_EQ(driver.Begin(&rect, 8, 3), 0);
    const auto tableOf = [](int32_t point) {
        std::vector<RGBQUAD> table(256);
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(i ^ 0x55), uint8_t(255 - i), 0};
        // Frames 1 and 2 share this table, so frame 2 has nothing to store.
        if (point > 0) {
            table[21] = RGBQUAD{1, 2, 3, 0};
            table[22] = RGBQUAD{200, 100, 50, 0};
        }
        return table;
    };
    MovieFrameSource source;
    source.draw = [&](int32_t point, K_Offscreen* port) {
        // The drawing sets a colour table and writes one byte per pixel, and both need an
        // offscreen of exactly 8 bits.
        if (port->GetActualDepth() != 8)
            return -7;
        HDC dc = port->AcquireDC(nullptr);
        const std::vector<RGBQUAD> table = tableOf(point);
        const UINT set = SetDIBColorTable(dc, 0, 256, table.data());
        port->ReleaseDC(dc);
        if (set != 256)
            return -8;
        uint8_t* const* rows = port->GetRowTable();
        // Uses indices 20 to 23, a range that includes the changed entries 21 and 22, so the new
        // palette alters what is seen.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x)
                rows[y][x] = uint8_t(20 + (x + y) % 4);
        return 0;
    };
    ASSERT_EQ(driver.Run(source), 0);
    ASSERT_EQ(out.CloseAndSettle(driver.Finish()), 0);
    const FlicMovie m = FlicReader(FlicReadFile(path)).Read();
    ASSERT_EQ(m.error, "");
    ASSERT_EQ(m.images.size(), 4u);
    EXPECT_EQ(m.images[1].chunkTypes, (std::vector<uint16_t>{4}));
    EXPECT_TRUE(m.images[2].chunkTypes.empty());
    EXPECT_EQ(m.images[3].chunkTypes, (std::vector<uint16_t>{4})); // back to the first colours
    // colour map: size 6 + packet count 2 + one packet of 2 + 2 x 3 colours, in a 16-byte frame
    EXPECT_EQ(m.images[1].frameSize, 16u + 16u);
    for (size_t f = 0; f < 4; ++f) {
        // Point 3 is the ring frame and is checked against the table of frame 0.
        const std::vector<RGBQUAD> table = tableOf(f == 3 ? 0 : int32_t(f));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                const uint8_t index = m.images[f].pixels[size_t(y * 9 + x)];
                const RGBQUAD want = table[size_t(20 + (x + y) % 4)];
                const uint8_t* got = m.images[f].palette[index];
                EXPECT_TRUE(
                    got[0] == want.rgbRed && got[1] == want.rgbGreen && got[2] == want.rgbBlue)
                    << "frame " << f << " pixel " << x << "," << y;
            }
    }
}

} // namespace
