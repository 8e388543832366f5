// The TIFF and EPS writers on pictures made here: every colour kind and compression of TIFF read
// back by the test's own baseline reader (and by ffmpeg where installed) is the picture; an EPS
// holds the picture's box and its hex data decodes to its pixels; with a preview, the DOS header
// points at the PostScript and at a TIFF of the same picture.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/EpsWriter.h"
#include "codecs/TiffWriter.h"
#include "support/JpegTestDecoder.h"
#include "support/ProgramOutput.h"
#include "TiffTestReader.h"

using namespace tifftest;

namespace {

// Blue-green-red rows: gradients, a flat band (long runs) and a noisy block (LZW's table fills
// and starts over), `w` x `h`, `stride` bytes apart.
std::vector<uint8_t> TiffEpsScene(int w, int h, int stride)
{
    std::vector<uint8_t> px(size_t(stride) * size_t(h), 0);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[size_t(y) * size_t(stride) + size_t(x) * 3];
            if (y < h / 4) {
                p[0] = 30;
                p[1] = 200;
                p[2] = 90;
            } else if (x > w / 2) {
                seed = seed * 1103515245u + 12345u;
                p[0] = uint8_t(seed >> 24);
                p[1] = uint8_t(seed >> 16);
                p[2] = uint8_t(seed >> 8);
            } else {
                p[0] = uint8_t(255 * x / w);
                p[1] = uint8_t(255 * y / h);
                p[2] = uint8_t(255 - 255 * (x + y) / (w + h));
            }
        }
    return px;
}

// The sample a TIFF of `colour` should hold for pixel `x`, `y`, channel `c` (0 red).
int TiffEpsExpected(const std::vector<uint8_t>& px, int stride, TiffColour colour, int x, int y, int c)
{
    const uint8_t* p = &px[size_t(y) * size_t(stride) + size_t(x) * 3];
    if (colour == TiffColour::rgb)
        return p[2 - c];
    const int grey = TiffEpsGrey(p);
    if (colour == TiffColour::grey)
        return grey;
    return grey >= 128 ? 255 : 0;
}

int TiffEpsSample(const TiffEpsPicture& t, int x, int y, int c)
{
    if (t.bits == 1) {
        const size_t rowBytes = (size_t(t.width) + 7) / 8;
        return (t.rows[size_t(y) * rowBytes + size_t(x) / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    }
    return t.rows[(size_t(y) * size_t(t.width) + size_t(x)) * size_t(t.samples)
        + size_t(t.samples == 3 ? c : 0)];
}

struct TiffEpsCase {
    const char* name;
    TiffColour colour;
    TiffCompression compression;
};
constexpr TiffEpsCase kTiffEpsCases[] = {
    {"rgb-none", TiffColour::rgb, TiffCompression::none},
    {"rgb-packbits", TiffColour::rgb, TiffCompression::packBits},
    {"rgb-lzw", TiffColour::rgb, TiffCompression::lzw},
    {"grey-none", TiffColour::grey, TiffCompression::none},
    {"grey-packbits", TiffColour::grey, TiffCompression::packBits},
    {"grey-lzw", TiffColour::grey, TiffCompression::lzw},
    {"bw-none", TiffColour::blackWhite, TiffCompression::none},
    {"bw-packbits", TiffColour::blackWhite, TiffCompression::packBits},
    {"bw-lzw", TiffColour::blackWhite, TiffCompression::lzw},
};

} // namespace

// Each colour kind and compression reads back as the picture, sample for sample, in strips of
// about 8 KiB, with the tags a baseline reader needs.
TEST(TiffEpsWriter, TiffHoldsThePictureInEveryKind)
{
    const int w = 203, h = 157, stride = w * 3 + 5;
    const std::vector<uint8_t> px = TiffEpsScene(w, h, stride);
    for (const TiffEpsCase& c : kTiffEpsCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodeTiff(px.data(), w, h, stride, {c.colour, c.compression}, &bytes), 0);
        const TiffEpsPicture t = TiffEpsRead(bytes);
        ASSERT_EQ(t.error, "");
        EXPECT_EQ(t.width, w);
        EXPECT_EQ(t.height, h);
        EXPECT_EQ(t.compression, int(c.compression));
        EXPECT_EQ(t.samples, c.colour == TiffColour::rgb ? 3 : 1);
        EXPECT_EQ(t.bits, c.colour == TiffColour::blackWhite ? 1 : 8);
        EXPECT_EQ(t.photometric, c.colour == TiffColour::rgb ? 2 : 1);
        if (c.colour != TiffColour::blackWhite) {
            EXPECT_GT(t.strips, 1); // a bilevel picture this size fits in one
        }
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < (t.samples == 3 ? 3 : 1); ++ch)
                    wrong += TiffEpsSample(t, x, y, ch) != TiffEpsExpected(px, stride, c.colour, x, y, ch);
        EXPECT_EQ(wrong, 0);
        if (c.compression != TiffCompression::none && c.colour != TiffColour::blackWhite) {
            EXPECT_LT(bytes.size(), size_t(w) * h * size_t(t.samples) * 105 / 100);
        }
    }
}

// The edges of the coders: one pixel, single-byte strips, runs of exactly 128 and 129, a strip
// long enough for LZW's codes to reach 12 bits and start over.
TEST(TiffEpsWriter, CodersRoundTripTheirEdges)
{
    std::vector<std::vector<uint8_t>> inputs = {{}, {7}, {7, 7}, {1, 2}, std::vector<uint8_t>(128, 9),
        std::vector<uint8_t>(129, 9), std::vector<uint8_t>(300, 0)};
    std::vector<uint8_t> noise(40000);
    uint32_t seed = 99;
    for (uint8_t& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
    }
    inputs.push_back(noise);
    std::vector<uint8_t> mixed;
    for (int i = 0; i < 3000; ++i)
        mixed.insert(mixed.end(), size_t(1 + i % 5), uint8_t(i % 7));
    inputs.push_back(mixed);
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t>& in = inputs[i];
        std::vector<uint8_t> packed, unpacked;
        PackBitsRow(in.data(), in.size(), &packed);
        ASSERT_TRUE(TiffEpsUnpackBits(packed.data(), packed.size(), &unpacked));
        EXPECT_EQ(unpacked, in);
        std::vector<uint8_t> coded, decoded;
        LzwStrip(in.data(), in.size(), &coded);
        ASSERT_TRUE(TiffEpsUnLzw(coded.data(), coded.size(), &decoded));
        EXPECT_EQ(decoded, in);
    }
    std::vector<uint8_t> one;
    const uint8_t pixel[3] = {10, 20, 30};
    ASSERT_EQ(EncodeTiff(pixel, 1, 1, 3, {TiffColour::rgb, TiffCompression::lzw}, &one), 0);
    const TiffEpsPicture t = TiffEpsRead(one);
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.rows, (std::vector<uint8_t>{30, 20, 10}));
    EXPECT_NE(EncodeTiff(pixel, 0, 1, 3, {}, &one), 0);
}

// ffmpeg reads every kind as the same picture.
TEST(TiffEpsWriter, FfmpegReadsTheTiffs)
{
    if (!jpegtest::FfmpegInstalled())
        GTEST_SKIP() << "ffmpeg is not installed: the TIFFs were not checked with it";
    const char* home = std::getenv("KELBOR_HOME");
    const std::filesystem::path dir = std::filesystem::path(home ? home : "/tmp")
        / ("tiff-ffmpeg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int w = 97, h = 130, stride = w * 3;
    const std::vector<uint8_t> px = TiffEpsScene(w, h, stride);
    for (const TiffEpsCase& c : kTiffEpsCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodeTiff(px.data(), w, h, stride, {c.colour, c.compression}, &bytes), 0);
        const std::string path = (dir / (std::string(c.name) + ".tif")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(jpegtest::FfmpegDecode(path, w, h, &rgb));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    wrong += rgb[(size_t(y) * w + size_t(x)) * 3 + size_t(ch)]
                        != TiffEpsExpected(px, stride, c.colour, x, y, ch);
        EXPECT_EQ(wrong, 0);
    }
    std::filesystem::remove_all(dir);
}

namespace {

// The PostScript's comments and its hex data, decoded.
struct TiffEpsProgram {
    std::map<std::string, std::string> comments; // "%%Name" -> the rest of its line
    std::string first;
    std::vector<uint8_t> data;
    bool colour = false;
    size_t longestLine = 0;
};

TiffEpsProgram TiffEpsParse(const std::string& text)
{
    TiffEpsProgram p;
    std::istringstream in(text);
    std::string line;
    bool inData = false;
    std::getline(in, p.first);
    while (std::getline(in, line)) {
        p.longestLine = std::max(p.longestLine, line.size());
        if (line.rfind("%%", 0) == 0) {
            const size_t colon = line.find_first_of(": ");
            p.comments[line.substr(0, colon)] = colon == std::string::npos ? "" : line.substr(colon + (line[colon] == ':' ? 2 : 1));
            continue;
        }
        if (line == "image" || line == "false 3 colorimage") {
            p.colour = line != "image";
            inData = true;
            continue;
        }
        if (inData && !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0]))) {
            for (size_t i = 0; i + 1 < line.size(); i += 2)
                p.data.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
            continue;
        }
        inData = false;
    }
    return p;
}

} // namespace

// Plain EPS, grey and colour, and the Illustrator kind: the EPSF header, the picture's box at one
// point a pixel, the creator, and hex data in short lines that decode to the pixels.
TEST(TiffEpsWriter, EpsHoldsThePicture)
{
    const int w = 61, h = 37, stride = w * 3 + 1;
    const std::vector<uint8_t> px = TiffEpsScene(w, h, stride);
    struct EpsCase {
        const char* name;
        bool grey, illustrator;
    };
    for (const EpsCase& c : {EpsCase{"colour", false, false}, EpsCase{"grey", true, false},
             EpsCase{"illustrator", false, true}}) {
        SCOPED_TRACE(c.name);
        EpsOptions options;
        options.grey = c.grey;
        options.illustrator = c.illustrator;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodeEps(px.data(), w, h, stride, options, &bytes), 0);
        TiffEpsProgram p = TiffEpsParse(std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(p.first, "%!PS-Adobe-3.0 EPSF-3.0");
        EXPECT_EQ(p.comments["%%BoundingBox"], "0 0 61 37");
        EXPECT_EQ(p.comments["%%Creator"], "Gridwork");
        EXPECT_EQ(p.comments.count("%%AI5_FileFormat") != 0, c.illustrator);
        EXPECT_EQ(p.comments.count("%%EOF"), 1u);
        EXPECT_LE(p.longestLine, 255u);
        EXPECT_EQ(p.colour, !c.grey);
        ASSERT_EQ(p.data.size(), size_t(w) * h * (c.grey ? 1 : 3));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < (c.grey ? 1 : 3); ++ch)
                    wrong += p.data[(size_t(y) * w + size_t(x)) * (c.grey ? 1 : 3) + size_t(ch)]
                        != TiffEpsExpected(px, stride, c.grey ? TiffColour::grey : TiffColour::rgb, x, y, ch);
        EXPECT_EQ(wrong, 0);
    }
}

// With a preview: the DOS header's mark, the PostScript where its offsets say (the whole plain
// EPS), and a TIFF of the picture where the preview's offsets say.
TEST(TiffEpsWriter, EpsPreviewHeaderPointsAtBothParts)
{
    const int w = 45, h = 33, stride = w * 3;
    const std::vector<uint8_t> px = TiffEpsScene(w, h, stride);
    EpsOptions options;
    std::vector<uint8_t> plain, bytes;
    ASSERT_EQ(EncodeEps(px.data(), w, h, stride, options, &plain), 0);
    options.preview = true;
    ASSERT_EQ(EncodeEps(px.data(), w, h, stride, options, &bytes), 0);
    ASSERT_GE(bytes.size(), 30u);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)),
        (std::vector<uint8_t>{0xC5, 0xD0, 0xD3, 0xC6}));
    const size_t psAt = TiffEpsLe(bytes, 4, 4), psLength = TiffEpsLe(bytes, 8, 4);
    const size_t tiffAt = TiffEpsLe(bytes, 20, 4), tiffLength = TiffEpsLe(bytes, 24, 4);
    EXPECT_EQ(TiffEpsLe(bytes, 12, 4), 0u);
    EXPECT_EQ(TiffEpsLe(bytes, 16, 4), 0u);
    ASSERT_LE(psAt + psLength, bytes.size());
    ASSERT_LE(tiffAt + tiffLength, bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(psAt), bytes.begin() + long(psAt + psLength)), plain);
    const TiffEpsPicture t = TiffEpsRead(
        std::vector<uint8_t>(bytes.begin() + long(tiffAt), bytes.begin() + long(tiffAt + tiffLength)));
    ASSERT_EQ(t.error, "");
    ASSERT_EQ(t.width, w);
    ASSERT_EQ(t.height, h);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                wrong += TiffEpsSample(t, x, y, ch) != TiffEpsExpected(px, stride, TiffColour::rgb, x, y, ch);
    EXPECT_EQ(wrong, 0);
}

namespace {

// Ghostscript's picture of an EPS at one pixel a point, as RGB bytes; false where it fails.
bool TiffEpsGhostscript(const std::string& path, int w, int h, std::vector<uint8_t>* rgb)
{
    std::string out;
    const bool ran = ProgramOutput({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
                                       "-r72", "-sDEVICE=ppmraw", "-sOutputFile=-", path.c_str()},
        &out);
    // "P6", a comment line, the size, the largest value, then the pixels.
    const std::string size = "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    const size_t at = out.find(size);
    if (!ran || out.rfind("P6\n", 0) != 0 || at == std::string::npos
        || out.size() != at + size.size() + size_t(w) * size_t(h) * 3)
        return false;
    rgb->assign(out.begin() + long(at + size.size()), out.end());
    return true;
}

} // namespace

// Ghostscript draws each kind (with and without the preview's DOS header) as the picture, pixel
// for pixel, in the box the file gives.
TEST(TiffEpsWriter, GhostscriptDrawsTheEps)
{
    if (::access("/usr/bin/gs", X_OK) != 0)
        GTEST_SKIP() << "Ghostscript is not installed: the EPS files were not drawn with it";
    const char* home = std::getenv("KELBOR_HOME");
    const std::filesystem::path dir = std::filesystem::path(home ? home : "/tmp")
        / ("eps-gs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int w = 53, h = 29, stride = w * 3;
    const std::vector<uint8_t> px = TiffEpsScene(w, h, stride);
    struct EpsGsCase {
        const char* name;
        bool grey, preview, illustrator;
    };
    for (const EpsGsCase& c : {EpsGsCase{"colour.eps", false, false, false},
             EpsGsCase{"grey.eps", true, false, false}, EpsGsCase{"preview.eps", false, true, false},
             EpsGsCase{"picture.ai", false, false, true}}) {
        SCOPED_TRACE(c.name);
        EpsOptions options;
        options.grey = c.grey;
        options.preview = c.preview;
        options.illustrator = c.illustrator;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(EncodeEps(px.data(), w, h, stride, options, &bytes), 0);
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(TiffEpsGhostscript(path, w, h, &rgb));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    wrong += std::abs(rgb[(size_t(y) * w + size_t(x)) * 3 + size_t(ch)]
                                 - TiffEpsExpected(px, stride,
                                     c.grey ? TiffColour::grey : TiffColour::rgb, x, y, ch))
                        > 1;
        EXPECT_EQ(wrong, 0);
    }
    std::filesystem::remove_all(dir);
}
