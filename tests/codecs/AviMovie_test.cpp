/*
 * Exports small movies through the AVI driver and checks the files byte by byte. WriteMovie draws
 * a computed pattern into each frame, and AviRead turns the written bytes into a flat chunk list
 * that the tests compare with the same pattern and the expected headers. Other tests cover quality
 * and frame rate limits, alert texts, the compressor list and what a failed export leaves on disk.
 * The last one asks ffprobe for a second opinion and is skipped where that is not installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AviTestWrite.h"
#include "tests/media/MovieFolderFixture.h"
#include "MovieProbe.h"
#include "codecs/AviWriter.h"
#include "platform/K_Offscreen.h"
#include "platform/PortFixture.h"

namespace {

using AviBytes = std::vector<uint8_t>;

// Little-endian, as RIFF stores its numbers. Gives 0 when the four bytes do not all lie within the
// file.
uint32_t AviU32(const AviBytes& b, size_t at)
{
    if (at + 4 > b.size())
        return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16
        | uint32_t(b[at + 3]) << 24;
}

// Gives an empty string when four bytes do not fit, which equals none of the codes looked for.
std::string AviCode(const AviBytes& b, size_t at)
{
    return at + 4 <= b.size() ? std::string(reinterpret_cast<const char*>(&b[at]), 4) : "";
}

// The test's own reader of what a player needs: the chunks of the RIFF tree.
struct AviChunk {
    std::string id; // "LIST xxxx" for lists
    // Offset in the file's bytes of the contents: 8 past the chunk's start, or 12 for a list,
    // whose type code is skipped.
    size_t data = 0;
    // Bytes from `data` on, without the padding byte; for a list, without the type code.
    uint32_t size = 0;
};

struct AviMovie {
    std::vector<AviChunk> chunks; // depth-first, lists before their contents
    // Empty while the tree is sound; the first fault found is kept and ends the walk.
    std::string error;
    // Counts nth from 0 among chunks of this id alone: the decrement runs only once the id has
    // matched. The pointer refers into `chunks`, so it lasts only while that vector is unchanged.
    const AviChunk* Find(const std::string& id, size_t nth = 0) const
    {
        for (const AviChunk& c : chunks)
            if (c.id == id && nth-- == 0)
                return &c;
        return nullptr;
    }
    size_t Count(const std::string& id) const
    {
        size_t n = 0;
        for (const AviChunk& c : chunks)
            n += c.id == id;
        return n;
    }
};

// Walks the chunks in [at, end) and calls itself for each list. An error set in an inner call also
// ends the loops of the outer ones, since they test it before every chunk.
void AviWalk(const AviBytes& b, size_t at, size_t end, AviMovie* m)
{
    while (at < end && m->error.empty()) {
        if (at + 8 > end)
            return void(m->error = "chunk header past its list");
        const std::string id = AviCode(b, at);
        const uint32_t size = AviU32(b, at + 4);
        // Checked before the chunk is recorded, against the end of the enclosing list and not just
        // of the file, so a child cannot reach past its parent.
        if (at + 8 + size > end)
            return void(m->error = "chunk " + id + " past its list");
        if (id == "LIST") {
            // A list at offset 12 with size 100 has its type at 20 and its contents at 24, 96
            // bytes long; its children end at 120.
            m->chunks.push_back({"LIST " + AviCode(b, at + 8), at + 12, size - 4});
            AviWalk(b, at + 12, at + 8 + size, m);
        } else {
            m->chunks.push_back({id, at + 8, size});
        }
        // Chunks start at even offsets, and the padding byte is not part of the size: a size of 5
        // advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
}

AviMovie AviRead(const AviBytes& b)
{
    AviMovie m;
    // The RIFF size leaves out the first 8 bytes, hence the + 8. The walk starts at 12, after
    // "RIFF", the size and "AVI ".
    if (AviCode(b, 0) != "RIFF" || AviCode(b, 8) != "AVI ")
        m.error = "not a RIFF AVI file";
    else if (AviU32(b, 4) + 8 != b.size())
        m.error = "RIFF size " + std::to_string(AviU32(b, 4)) + " for " + std::to_string(b.size());
    else
        AviWalk(b, 12, b.size(), &m);
    return m;
}

// The colour, as 0xRRGGBB, depends on frame, column and row, so swapped channels, flipped rows or
// misplaced frames show up. Frame 1 at (2, 3) gives red 74 + 11 = 85, green 159 + 7 = 166 and blue
// 6 + 1 = 7: 0x55A607.
uint32_t AviPattern(int frame, int x, int y)
{
    return uint32_t((x * 37 + frame * 11) & 255) << 16 | uint32_t((y * 53 + frame * 7) & 255) << 8
        | uint32_t((x * y + frame) & 255);
}

class AviMovieTest : public MovieFolderTest {
protected:
    AviMovieTest() : MovieFolderTest("avi") {}

    // The export's steps: open, attach, begin, run, finish, close; the first failure.
    int WriteMovie(const std::string& path, int w, int h, int frames, const MovieSettings& settings,
        std::function<int(int32_t, int32_t)> step = nullptr)
    {
        return WriteAviFile(path, [&](AviFile* file) {
            AviDriver driver;
            const RECT rect = {0, 0, w, h};
            int r = driver.Attach(&settings, file);
            if (r == 0)
                r = driver.Begin(&rect, 8, frames);
            MovieFrameSource source;
            // `point` serves as the frame number of the pattern; the pixel check later expects the
            // nth stored frame to hold pattern n, counted from 0.
            source.draw = [&](int32_t point, K_Offscreen* port) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint32_t c = AviPattern(point, x, y);
                        port->SetPixel(x, y, Rgb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
                    }
                return 0;
            };
            // A step that returns 0 lets the export go on; a test passes its own to stop it.
            source.step = step ? step : [](int32_t, int32_t) { return 0; };
            if (r == 0)
                r = driver.Run(source);
            // Finish and Destroy run even when an earlier step failed, and Finish's result
            // replaces r, so it is Finish that has to report that failure to the caller.
            r = driver.Finish();
            driver.Destroy();
            return r;
        });
    }

};

TEST_F(AviMovieTest, ChunksHoldEveryFrame)
{
    // Widths 33 and 5 need row padding and 8 does not; 9 and 15 frames pass the key-frame interval
    // of seven, and a single frame stays below it. Compressor 0 must give the same uncompressed
    // layout as DIB.
    struct Case {
        int width, height, frames, rate;
        uint32_t compressor;
    } cases[] = {
        {33, 17, 9, 12, 0},
        {8, 4, 1, 1, mmioFOURCC('D', 'I', 'B', ' ')},
        {5, 3, 15, 25, mmioFOURCC('D', 'I', 'B', ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " x" << c.frames);
        const std::string path = folder_ + "/movie.avi";
        MovieSettings settings;
        settings.frameRate = c.rate;
        settings.compressor = c.compressor;
        ASSERT_EQ(WriteMovie(path, c.width, c.height, c.frames, settings), 0);
        EXPECT_TRUE(PortAlerts().empty());
        std::ifstream in(path, std::ios::binary);
        const AviBytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const AviMovie m = AviRead(b);
        // Stops here on a broken tree, as the chunk list would then be incomplete.
        ASSERT_EQ(m.error, "");
        const AviChunk* avih = m.Find("avih");
        const AviChunk* strh = m.Find("strh");
        const AviChunk* strf = m.Find("strf");
        const AviChunk* idx1 = m.Find("idx1");
        const AviChunk* movi = m.Find("LIST movi");
        ASSERT_TRUE(
            avih && strh && strf && idx1 && movi && m.Find("LIST hdrl") && m.Find("LIST strl"));
        // Whole microseconds, rounded down: rate 12 gives 83333.
        EXPECT_EQ(AviU32(b, avih->data), uint32_t(1000000 / c.rate)); // microseconds per frame
        EXPECT_EQ(AviU32(b, avih->data + 16), uint32_t(c.frames));
        EXPECT_EQ(AviU32(b, avih->data + 24), 1u); // streams
        EXPECT_EQ(AviU32(b, avih->data + 32), uint32_t(c.width));
        EXPECT_EQ(AviU32(b, avih->data + 36), uint32_t(c.height));
        EXPECT_EQ(AviCode(b, strh->data), "vids");
        // The frame rate is rate divided by scale, so with a scale of 1 the next field is the
        // frame rate itself.
        EXPECT_EQ(AviU32(b, strh->data + 20), 1u); // scale
        EXPECT_EQ(AviU32(b, strh->data + 24), uint32_t(c.rate));
        EXPECT_EQ(AviU32(b, strh->data + 32), uint32_t(c.frames)); // length
        // A bare 40-byte bitmap header: 24-bit pixels need no colour table after it.
        ASSERT_EQ(strf->size, 40u);
        EXPECT_EQ(AviU32(b, strf->data + 4), uint32_t(c.width));
        // A positive height means rows stored bottom-up, which the pixel loop below relies on.
        EXPECT_EQ(AviU32(b, strf->data + 8), uint32_t(c.height));
        EXPECT_EQ(b[strf->data + 14], 24);
        EXPECT_EQ(AviU32(b, strf->data + 16), 0u); // BI_RGB
        // Rows are padded to four bytes: width 33 takes 99 bytes and is stored in 100, width 5
        // takes 15 in 16, width 8 exactly 24.
        const uint32_t stride = uint32_t((24 * c.width + 31) / 32 * 4);
        ASSERT_EQ(m.Count("00db"), size_t(c.frames));
        // Each index entry is 16 bytes: chunk code, flags, offset and size.
        ASSERT_EQ(idx1->size, uint32_t(16 * c.frames));
        for (int f = 0; f < c.frames; ++f) {
            const AviChunk* frame = m.Find("00db", size_t(f));
            ASSERT_EQ(frame->size, stride * uint32_t(c.height));
            // The index: key frames every seventh frame, offsets from the 'movi' code.
            const size_t e = idx1->data + size_t(16 * f);
            EXPECT_EQ(AviCode(b, e), "00db");
            // 0x10 is the key-frame flag, expected here on frames 0, 7 and 14.
            EXPECT_EQ(AviU32(b, e + 4), f % 7 == 0 ? 0x10u : 0u) << "frame " << f;
            // Subtracting 4 goes back to the 'movi' code, adding 8 skips the frame's chunk header.
            // With movi->data at 2048, the first entry holds 4, and 4 + 2044 + 8 = 2056 is where
            // that frame's pixels start.
            EXPECT_EQ(AviU32(b, e + 8) + movi->data - 4 + 8, frame->data);
            EXPECT_EQ(AviU32(b, e + 12), frame->size);
            // Limits the report to three pixels a frame; the counter moves only on a mismatch.
            int wrong = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    // Bottom-up rows of blue, green, red.
                    const uint8_t* p
                        = &b[frame->data + size_t(c.height - 1 - y) * stride + size_t(3 * x)];
                    const uint32_t got = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                    if (got != AviPattern(f, x, y) && wrong++ < 3)
                        ADD_FAILURE() << "frame " << f << " pixel " << x << "," << y << std::hex
                                      << ": " << got << " for " << AviPattern(f, x, y);
                }
        }
    }
}

TEST_F(AviMovieTest, SettingsAndAlerts)
{
    // The ends of the range, 0 and 10000, are kept; a value outside it becomes 5000.
    struct Quality {
        int32_t given, kept;
    } qualities[] = {{12000, 5000}, {0, 0}, {-1, 5000}, {10000, 10000}, {7500, 7500}};
    for (const Quality& q : qualities) {
        MovieSettings settings;
        settings.quality = q.given;
        AviFile file(kFileWrite, 0, 0, nullptr, nullptr);
        AviDriver driver;
        EXPECT_EQ(driver.Attach(&settings, &file), 0);
        EXPECT_EQ(driver.GetQuality(), q.kept) << q.given;
    }
    MovieSettings still;
    still.frameRate = 0;
    AviFile file(kFileWrite, 0, 0, nullptr, nullptr);
    AviDriver driver;
    EXPECT_EQ(driver.Attach(&still, &file), -1);
    // Exactly one alert also shows that the quality cases above raised none, the corrected values
    // included.
    ASSERT_EQ(PortAlerts().size(), 1u);
    EXPECT_EQ(PortAlerts()[0], "Frame rate must be greater than zero");

    // With 1 as second argument the memory text gains the advice to try without compression.
    EXPECT_STREQ(AviDriver::ErrorText(AVIERR_MEMORY, 0), "There is not enough memory available.");
    EXPECT_STREQ(AviDriver::ErrorText(AVIERR_MEMORY, 1),
        "There is not enough memory available.  Try again without compression.");
    EXPECT_STREQ(AviDriver::ErrorText(AVIERR_READONLY, 0),
        "This file is read-only; you cannot write to it.");
    EXPECT_STREQ(AviDriver::ErrorText(AVIERR_FILEWRITE, 0),
        "An unexpected error!  Perhaps you should quit and restart?");
    // Code 0 is no error and has no text, whatever the second argument.
    EXPECT_EQ(AviDriver::ErrorText(0, 1), nullptr);
}

TEST_F(AviMovieTest, CompressorListOffersWhatItEncodes)
{
    std::vector<CompressorRecord> list;
    ASSERT_EQ(ListVideoCompressors(&list, ICTYPE_VIDEO), 1);
    EXPECT_EQ(list[0].info.fccHandler, mmioFOURCC('D', 'I', 'B', ' '));
    EXPECT_EQ(list[0].usable, 1);
    char name[64];
    ASSERT_EQ(WideToAnsi(&list[0], name, sizeof name), 0);
    EXPECT_STREQ(name, "Full Frames (Uncompressed)");
    // The name needs 27 bytes with its terminator.
    EXPECT_EQ(WideToAnsi(&list[0], name, 5), -1); // too small a buffer
    EXPECT_EQ(WideToAnsi(nullptr, name, sizeof name), -1);
    EXPECT_EQ(GetCompressorDefaultQuality(&list[0]), -1);
    const RECT rect = {0, 0, 64, 48};
    // The result matches the number of unusable entries: 0 at 24 bits, 1 at 4 bits.
    EXPECT_EQ(QueryVideoCompressors(&list, &rect, 24), 0);
    EXPECT_EQ(list[0].usable, 1);
    EXPECT_EQ(QueryVideoCompressors(&list, &rect, 4), 1);
    EXPECT_EQ(list[0].usable, 0);
    // A compressor that is not installed is unusable.
    CompressorRecord missing = list[0];
    missing.info.fccHandler = mmioFOURCC('X', 'V', 'I', 'D');
    list.push_back(missing);
    EXPECT_EQ(QueryVideoCompressors(&list, &rect, 24), 1);
    // The 4-bit query had set this to 0, so each query must work out the flag afresh and not just
    // clear it.
    EXPECT_EQ(list[0].usable, 1);
    EXPECT_EQ(list[1].usable, 0);
}

TEST_F(AviMovieTest, FailedOrStoppedMovieLeavesTheOldFile)
{
    const std::string path = folder_ + "/kept.avi";
    // The stream is a temporary, closed at the end of this statement, so the old file is complete
    // on disk before the export starts.
    std::ofstream(path) << "the old movie";
    MovieSettings settings;
    int steps = 0;
    // The third step call returns 1 and the later one returns 0, yet the export must still report
    // 1. A stop is no error, so no alert is expected.
    EXPECT_EQ(WriteMovie(path, 12, 6, 10, settings,
                  [&](int32_t, int32_t) { return ++steps == 3 ? 1 : 0; }),
        1);
    EXPECT_EQ(steps, 4); // the stop is heard after frame 2; the closing step follows
    EXPECT_TRUE(PortAlerts().empty());
    // A compressor the stand-in does not have.
    settings.compressor = mmioFOURCC('X', 'V', 'I', 'D');
    EXPECT_EQ(WriteMovie(path, 12, 6, 3, settings), -1);
    ASSERT_EQ(PortAlerts().size(), 1u);
    EXPECT_EQ(PortAlerts()[0], "An unexpected error!  Perhaps you should quit and restart?");
    // A folder where the movie cannot be written beside its target.
    PortAlerts().clear();
    settings.compressor = 0;
    // A directory on the temporary file's path makes opening it for writing fail, even for a user
    // whom file permissions would not hold back.
    std::filesystem::create_directory(MovieTemporaryPath(path));
    EXPECT_EQ(WriteMovie(path, 12, 6, 3, settings), -100);
    ASSERT_EQ(PortAlerts().size(), 1u);
    EXPECT_EQ(PortAlerts()[0], "An error occurred while opening the file.");
    // Removed so that the entry count below sees only what the exports left, and so that the last
    // export can open its temporary file.
    std::filesystem::remove(MovieTemporaryPath(path));
    std::string text;
    std::getline(std::ifstream(path), text);
    EXPECT_EQ(text, "the old movie");
    // The old movie is the single entry left: neither the stopped nor the failed exports may leave
    // a temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
    // A whole movie replaces it.
    EXPECT_EQ(WriteMovie(path, 12, 6, 2, settings), 0);
    std::ifstream in(path, std::ios::binary);
    // The first four bytes are enough to tell the new movie from the old text.
    char riff[4] = {};
    in.read(riff, 4);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
}

TEST_F(AviMovieTest, FfprobeReadsFramesSizeAndRate)
{
    if (!MovieProbeInstalled())
        GTEST_SKIP() << "ffprobe (Debian's ffmpeg) is not installed: the AVI files go unchecked";
    struct Case {
        int width, height, frames, rate;
        uint32_t compressor;
    } cases[] = {{33, 17, 9, 12, 0}, {64, 48, 3, 25, mmioFOURCC('D', 'I', 'B', ' ')}};
    for (const Case& c : cases) {
        const std::string path = folder_ + "/probe" + std::to_string(c.width) + ".avi";
        MovieSettings settings;
        settings.frameRate = c.rate;
        settings.compressor = c.compressor;
        ASSERT_EQ(WriteMovie(path, c.width, c.height, c.frames, settings), 0);
        const std::string said = MovieProbe(path);
        // The newline in the search text ends the number, so that width=33 is not found in
        // width=330.
        EXPECT_NE(said.find("width=" + std::to_string(c.width) + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("height=" + std::to_string(c.height) + "\n"), std::string::npos)
            << said;
        EXPECT_NE(said.find("r_frame_rate=" + std::to_string(c.rate) + "/1\n"), std::string::npos)
            << said;
        // This is the count of frames ffprobe actually read, not the one the header claims.
        EXPECT_NE(said.find("nb_read_frames=" + std::to_string(c.frames) + "\n"), std::string::npos)
            << said;
    }
}

} // namespace
