// The JPEG writer on pictures made here: read back by the tests' own baseline reader (and by
// ffmpeg where installed), each size, sampling, grey and quality is the picture within a small
// error; the headers are a JFIF baseline file's; a refused byte or a missing row fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codecs/JpegWriter.h"
#include "support/JpegTestDecoder.h"

namespace {

// A picture of `w` x `h` as blue-green-red rows, `stride` bytes apart: soft gradients and a
// saturated block, so that both smooth areas and edges are coded, and with `lines` two dark
// one-pixel lines (which colour at half resolution cannot follow).
std::vector<uint8_t> JpegWriterScene(int w, int h, int stride, bool lines = true)
{
    std::vector<uint8_t> px(size_t(stride) * size_t(h), 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[size_t(y) * size_t(stride) + size_t(x) * 3];
            int r = 40 + 180 * x / std::max(1, w - 1);
            int g = 60 + 150 * y / std::max(1, h - 1);
            int b = 200 - 120 * (x + y) / std::max(1, w + h - 2);
            if (x >= w / 4 && x < w / 2 && y >= h / 4 && y < h / 2) {
                r = 220;
                g = 40;
                b = 30;
            }
            if (lines && (x == w * 3 / 4 || y == h * 3 / 4))
                r = g = b = 20;
            p[0] = uint8_t(b);
            p[1] = uint8_t(g);
            p[2] = uint8_t(r);
        }
    return px;
}

uint32_t JpegWriterPixel(const std::vector<uint8_t>& px, int stride, int x, int y)
{
    const uint8_t* p = &px[size_t(y) * size_t(stride) + size_t(x) * 3];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The picture's luminance as grey 0xYYYYYY.
uint32_t JpegWriterGrey(const std::vector<uint8_t>& px, int stride, int x, int y)
{
    const uint32_t c = JpegWriterPixel(px, stride, x, y);
    const long v = std::lround(0.299 * (c >> 16) + 0.587 * (c >> 8 & 0xFF) + 0.114 * (c & 0xFF));
    return uint32_t(v) * 0x010101u;
}

} // namespace

// Each size, sampling and quality reads back as the picture: sizes that are no multiple of the
// block (1 x 1, odd edges) are padded, not cut; 4:2:0 and 4:4:4 show in the frame header.
TEST(JpegWriter, PicturesReadBackWithinTheQualitysError)
{
    struct JpegWriterCase {
        int w, h, quality;
        bool subsample, grey;
        double limit; // mean absolute error per channel
    };
    const JpegWriterCase cases[] = {
        {64, 48, 90, false, false, 3.0},
        // Half-resolution colour on a small picture, which is mostly the block's colour edges.
        {37, 23, 90, true, false, 10.0},
        {1, 1, 90, false, false, 3.0},
        {9, 17, 90, true, false, 10.0},
        {130, 70, 50, true, false, 5.0},
        {64, 48, 100, false, false, 1.5},
        {41, 19, 90, false, true, 3.0},
        {320, 200, 10, true, false, 16.0},
    };
    for (const JpegWriterCase& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.w << "x" << c.h << " q" << c.quality << (c.subsample ? " 4:2:0" : " 4:4:4")
            << (c.grey ? " grey" : ""));
        const int stride = c.w * 3 + 5; // rows with padding of their own
        const std::vector<uint8_t> px = JpegWriterScene(c.w, c.h, stride, !c.subsample);
        JpegOptions options;
        options.quality = c.quality;
        options.subsample = c.subsample;
        options.grey = c.grey;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodeJpeg(px.data(), c.w, c.h, stride, options, &bytes), 0);
        const jpegtest::Picture p = jpegtest::Decode(bytes);
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        EXPECT_EQ(p.components, c.grey ? 1 : 3);
        EXPECT_EQ(p.sampling, c.subsample && !c.grey ? 0x22 : 0x11);
        for (int channel = 0; channel < 3; ++channel) {
            const double error = c.grey
                ? jpegtest::MeanError(p, channel, c.w, c.h,
                    [&](int x, int y) { return JpegWriterGrey(px, stride, x, y); })
                : jpegtest::MeanError(p, channel, c.w, c.h,
                    [&](int x, int y) { return JpegWriterPixel(px, stride, x, y); });
            EXPECT_LT(error, c.limit) << "channel " << channel;
        }
    }
}

// The file is a JFIF baseline file: start, the JFIF header, the quality's tables, a baseline
// frame, and the end; a lower quality makes a smaller file, 100 the largest.
TEST(JpegWriter, HeadersAndQualityMakeTheFile)
{
    const int w = 96, h = 64, stride = w * 3;
    const std::vector<uint8_t> px = JpegWriterScene(w, h, stride);
    std::vector<size_t> sizes;
    for (int quality : {10, 50, 90, 100}) {
        JpegOptions options;
        options.quality = quality;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodeJpeg(px.data(), w, h, stride, options, &bytes), 0);
        ASSERT_GT(bytes.size(), 200u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 11), std::string("JFIF\0", 5));
        EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
        EXPECT_EQ(bytes.back(), 0xD9);
        // The first table's first divisor: 16 scaled by the quality.
        const std::string s(bytes.begin(), bytes.end());
        const size_t dqt = s.find("\xFF\xDB");
        ASSERT_NE(dqt, std::string::npos);
        const int dc = bytes[dqt + 5];
        EXPECT_EQ(dc, quality == 10 ? 80 : quality == 50 ? 16 : quality == 90 ? 3 : 1);
        EXPECT_NE(s.find("\xFF\xC0"), std::string::npos) << "a baseline frame";
        sizes.push_back(bytes.size());
    }
    for (size_t i = 1; i < sizes.size(); ++i)
        EXPECT_LT(sizes[i - 1], sizes[i]) << "quality step " << i;
}

// A refused byte, a missing row or a size JPEG cannot hold fails, and says so.
TEST(JpegWriter, FailuresAreReported)
{
    const int w = 200, h = 200, stride = w * 3;
    const std::vector<uint8_t> px = JpegWriterScene(w, h, stride);
    for (const auto& [width, height] : {std::pair{0, 10}, {10, 0}, {65536, 8}, {-3, 4}}) {
        JpegEncoder encoder;
        EXPECT_NE(encoder.Begin(
                      width, height, JpegOptions{}, [](const uint8_t*, size_t) { return true; }),
            0)
            << width << "x" << height;
    }
    {
        // The headers go out at once: a sink that refuses everything fails Begin.
        JpegEncoder encoder;
        EXPECT_NE(
            encoder.Begin(w, h, JpegOptions{}, [](const uint8_t*, size_t) { return false; }), 0);
    }
    {
        // A sink that takes the headers and then refuses fails the rows or the end.
        JpegEncoder encoder;
        int calls = 0;
        ASSERT_EQ(encoder.Begin(w, h, JpegOptions{},
                      [&calls](const uint8_t*, size_t) { return ++calls == 1; }),
            0);
        const int taken = encoder.WriteRows(px.data(), h, stride);
        EXPECT_NE(encoder.Finish(), 0);
        EXPECT_TRUE(encoder.Failed());
        EXPECT_GT(calls, 1) << "rows taken: " << taken;
    }
    {
        // Rows missing at the end.
        JpegEncoder encoder;
        std::vector<uint8_t> out;
        ASSERT_EQ(encoder.Begin(w, h, JpegOptions{},
                      [&out](const uint8_t* b, size_t n) {
                          out.insert(out.end(), b, b + n);
                          return true;
                      }),
            0);
        EXPECT_EQ(encoder.WriteRows(px.data(), h - 1, stride), h - 1);
        EXPECT_NE(encoder.Finish(), 0);
        EXPECT_EQ(encoder.WriteRows(px.data(), 5, stride), 1) << "only the one row left";
    }
}

// ffmpeg reads each kind of file as the picture, and as the tests' own reader does (apart from
// how each spreads half-resolution colour back over the pixels).
TEST(JpegWriter, FfmpegReadsThePicture)
{
    if (!jpegtest::FfmpegInstalled()) {
        GTEST_SKIP() << "ffmpeg is not installed: the files were not checked with it";
    }
    const std::filesystem::path dir = std::filesystem::path(std::getenv("KELBOR_HOME"))
        / ("jpeg-ffmpeg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int w = 75, h = 41, stride = w * 3;
    const std::vector<uint8_t> px = JpegWriterScene(w, h, stride);
    struct JpegFfmpegCase {
        const char* name;
        bool subsample, grey;
        double toPicture, toOwnReader; // mean absolute differences
    };
    const JpegFfmpegCase cases[] = {
        {"colour.jpg", false, false, 2.0, 0.5},
        {"half.jpg", true, false, 6.0, 5.0},
        {"grey.jpg", false, true, 2.0, 0.5},
    };
    for (const JpegFfmpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        JpegOptions options;
        options.subsample = c.subsample;
        options.grey = c.grey;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodeJpeg(px.data(), w, h, stride, options, &bytes), 0);
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(jpegtest::FfmpegDecode(path, w, h, &rgb));
        const jpegtest::Picture own = jpegtest::Decode(bytes);
        ASSERT_EQ(own.error, "");
        double toPicture = 0, toOwn = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    const uint32_t want = c.grey ? JpegWriterGrey(px, stride, x, y)
                                                 : JpegWriterPixel(px, stride, x, y);
                    const size_t at = (size_t(y) * w + size_t(x)) * 3 + size_t(k);
                    toPicture += std::abs(int(want >> (16 - 8 * k) & 0xFF) - int(rgb[at]));
                    toOwn += std::abs(int(own.rgb[at]) - int(rgb[at]));
                }
        EXPECT_LT(toPicture / double(rgb.size()), c.toPicture);
        EXPECT_LT(toOwn / double(rgb.size()), c.toOwnReader);
    }
    std::filesystem::remove_all(dir);
}
