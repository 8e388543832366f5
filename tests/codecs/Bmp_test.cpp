/*
 * Checks the BMP reader and writer against code that knows the file layout by itself. Reading
 * tests build files byte by byte from a Picture, load them through BmpReader and compare the
 * resulting offscreen pixel by pixel; broken files must give -1 and one alert. Writing tests draw
 * an offscreen, export it through BmpWriter, and inspect the bytes, read them back or hand them to
 * ImageMagick. The row encoders are also tested alone, with a plain decoder as their opposite.
 * Offscreens belong to the test that gets them, so each is disposed of once its pixels or file
 * have been taken.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "codecs/BmpFile.h"
#include "apps/gridwork/MediaServices.h"
#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "tests/media/MediaPortFixture.h"
#include "platform/PortFixture.h"
#include "support/StreamBytes.h"
#include <filesystem>

namespace {

using Bytes = std::vector<uint8_t>;

// The test's own BMP writer: picture rows as colours, written straight from the file layout.
struct Picture {
    int width = 0;
    int height = 0;
    int bits = 8;
    bool core = false; // 12-byte header
    bool topDown = false;
    std::vector<uint32_t> table; // 0x00RRGGBB
    // The first row here is the top of the picture whatever topDown says; Write alone turns the
    // order for the file.
    std::vector<uint32_t> pixels; // indices for <= 8 bits, else 0x00RRGGBB (16 bits: 5-5-5)
    uint32_t At(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

// Appends the low n bytes of v, least significant first. With n = 3 a colour 0x00RRGGBB comes out
// as blue, green, red, which is the order BMP uses for both 24-bit pixels and table entries.
void Le(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Packs row y uncompressed. Below 8 bits the pixels gather in acc until a byte is full, the
// leftmost ending up in the highest bits: two 4-bit pixels 1 and 2 become 0x12.
Bytes PackRow(const Picture& p, int y)
{
    Bytes row;
    int acc = 0, filled = 0;
    for (int x = 0; x < p.width; ++x) {
        const uint32_t v = p.At(x, y);
        switch (p.bits) {
        case 1:
        case 4:
            acc = acc << p.bits | int(v);
            filled += p.bits;
            if (filled == 8) {
                row.push_back(uint8_t(acc));
                acc = filled = 0;
            }
            break;
        case 8:
            row.push_back(uint8_t(v));
            break;
        case 16: {
            // Keeps the top five bits of each channel and places red highest: 0xFF0000 becomes
            // 0x7C00.
            const uint32_t w = (v >> 19 & 31) << 10 | (v >> 11 & 31) << 5 | (v >> 3 & 31);
            Le(row, w, 2);
            break;
        }
        case 24:
            Le(row, v, 3);
            break;
        case 32:
            Le(row, v, 4);
            break;
        }
    }
    // The last byte of a row may be part full; its pixels must still start at the high end. A
    // 1-bit row of 19 pixels leaves 3 bits, which move up by 5.
    if (filled)
        row.push_back(uint8_t(acc << (8 - filled)));
    // BMP rows take a multiple of four bytes, so 11 pixels of 8 bits are stored in 12. Without the
    // padding every later row would be read shifted.
    while (row.size() % 4)
        row.push_back(0);
    return row;
}

// compression 1 or 2: every row written as one absolute stretch or single-pixel runs, which is
// not how the system's writer segments them.
Bytes EncodeRow(const Picture& p, int y, int compression)
{
    Bytes out;
    int x = 0;
    while (x < p.width) {
        // A count has to fit in one byte; 200 stays below the limit of 255 and splits a 450-pixel
        // row into 200, 200 and 50.
        int n = std::min(p.width - x, 200);
        // After a zero byte the values 0, 1 and 2 mean end of line, end of bitmap and delta, so an
        // absolute stretch needs at least 3 pixels. One or two left over go out as runs of length
        // 1; with RLE4 the pixel sits in the high nibble, the one a run uses first.
        if (n < 3) {
            for (int i = 0; i < n; ++i) {
                out.push_back(1);
                out.push_back(uint8_t(compression == 1 ? p.At(x + i, y) : p.At(x + i, y) << 4));
            }
        } else {
            out.push_back(0);
            out.push_back(uint8_t(n));
            int bytes = 0;
            for (int i = 0; i < n; ++i) {
                if (compression == 1) {
                    out.push_back(uint8_t(p.At(x + i, y)));
                    ++bytes;
                } else if (i % 2 == 0) {
                    // Two pixels share a byte, the left one in the high nibble. An odd last pixel
                    // is paired with 0, which the count tells the reader to ignore.
                    out.push_back(
                        uint8_t(p.At(x + i, y) << 4 | (i + 1 < n ? p.At(x + i + 1, y) : 0)));
                    ++bytes;
                }
            }
            // Absolute data is padded to an even number of bytes, so 23 pixels of 8 bits take 23
            // bytes and a zero.
            if (bytes & 1)
                out.push_back(0);
        }
        x += n;
    }
    out.push_back(0);
    // Code 1 ends the bitmap and 0 ends the line. Row 0 gets the 1 because compressed pictures are
    // stored bottom row first here, which makes the top row the last one written.
    out.push_back(y == 0 ? 1 : 0);
    return out;
}

// Builds a complete file: file header, info or core header, colour table, pixels. A given body
// replaces the pixel data as it stands, which lets a test supply hand-made or broken RLE codes
// under a correct header. The core header has no compression field, so compression must stay 0
// with it.
Bytes Write(const Picture& p, int compression = 0, const Bytes* body = nullptr)
{
    const int colours = p.bits <= 8 ? 1 << p.bits : 0;
    const int entry = p.core ? 3 : 4;
    const int headerSize = p.core ? 12 : 40;
    // For 8 bits this is 14 + 40 + 4 x 256 = 1078, or 14 + 12 + 3 x 256 = 794 with the core
    // header, whose entries lack the fourth byte.
    const uint32_t offset = uint32_t(14 + headerSize + entry * colours);
    Bytes pix;
    if (body)
        pix = *body;
    else
        for (int r = 0; r < p.height; ++r) {
            // Unless topDown is set, the first row written is the bottom one, y = height - 1.
            const int y = p.topDown ? r : p.height - 1 - r;
            const Bytes row = compression ? EncodeRow(p, y, compression) : PackRow(p, y);
            pix.insert(pix.end(), row.begin(), row.end());
        }
    Bytes f = {'B', 'M'};
    Le(f, uint32_t(offset + pix.size()), 4);
    Le(f, 0, 4);
    Le(f, offset, 4);
    Le(f, uint32_t(headerSize), 4);
    if (p.core) {
        Le(f, uint32_t(p.width), 2);
        Le(f, uint32_t(p.height), 2);
        Le(f, 1, 2);
        Le(f, uint32_t(p.bits), 2);
    } else {
        Le(f, uint32_t(p.width), 4);
        // A negative height is how the format marks rows stored top first.
        Le(f, uint32_t(p.topDown ? -p.height : p.height), 4);
        Le(f, 1, 2);
        Le(f, uint32_t(p.bits), 2);
        Le(f, uint32_t(compression), 4);
        Le(f, uint32_t(pix.size()), 4);
        Le(f, 2835, 4);
        Le(f, 2835, 4);
        Le(f, 0, 4);
        Le(f, 0, 4);
    }
    for (int i = 0; i < colours; ++i) {
        // Entries past the end of the picture's table are written black, so the file has the full
        // table its offset promises.
        const uint32_t c = i < int(p.table.size()) ? p.table[size_t(i)] : 0;
        Le(f, c, 3);
        if (!p.core)
            f.push_back(0);
    }
    f.insert(f.end(), pix.begin(), pix.end());
    return f;
}

// Gives the tests one call for loading a file and one for exporting an offscreen, plus the
// pictures and the comparison both directions share.
class BmpTest : public MediaPortFixture {
protected:
    static K_Offscreen* Read(const Bytes& file, int* result)
    {
        ChunkStream s(0);
        streambytes::Load(s, file);
        auto* r = new BmpReader;
        r->Init(&s);
        *result = r->Import(8);
        // The offscreen is taken from the reader before the reader is freed, so it outlives it and
        // the caller must dispose of it. After a failed import the answer is null.
        K_Offscreen* o = *result == 0 ? r->TakeOffscreen() : nullptr;
        FreeImageFile(r);
        return o;
    }
    // Exports o into a memory stream and returns the bytes. The offscreen stays the caller's. The
    // bytes come back whatever the result, so a caller checks the result before it indexes into
    // them.
    static Bytes WriteOffscreen(K_Offscreen* o, int depth, int grey, int compress, int* result)
    {
        ChunkStream s(1);
        auto* w = new BmpWriter;
        w->Init(&s, o);
        *result = w->Export(depth, grey, compress);
        FreeImageFile(w);
        return streambytes::Contents(s);
    }
    // The colour table the writer gives an indexed file of `bits` from a true-colour offscreen.
    static std::vector<uint32_t> WriterTable(int bits)
    {
        // One pixel is enough, as just the table is looked at.
        K_Offscreen* o = NewOffscreen(1, 1, -1);
        int result = -9;
        const Bytes file = WriteOffscreen(o, bits, 0, 0, &result);
        o->Dispose();
        std::vector<uint32_t> table;
        for (int i = 0; i < 1 << bits; ++i) {
            // The table starts after the 14-byte and 40-byte headers, at 54, and holds blue,
            // green, red and a zero byte per entry.
            const uint8_t* e = &file[size_t(54 + 4 * i)];
            table.push_back(uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
        }
        return table;
    }
    // Makes a picture whose contents depend on nothing but its size and depth, so that a failure
    // can be repeated.
    static Picture Make(int width, int height, int bits)
    {
        Picture p;
        p.width = width;
        p.height = height;
        p.bits = bits;
        // The multiplication scatters the indices over the colours: entry 0 is 0x000000 and entry
        // 1 is 0x9E3779. Testing bits first leaves the table empty for deeper pictures and keeps
        // the shift from running with 32.
        for (int i = 0; bits <= 8 && i < 1 << bits; ++i)
            p.table.push_back(uint32_t(i * 2654435761u >> 8) & 0xFFFFFF);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t v;
                // The 16-bit pattern uses channels of 0 and 0xFF alone, because these survive the
                // cut to five bits: 0xFF is stored as 31 and must read back as 0xFF. An in-between
                // value would lose its low bits and fail the comparison.
                if (bits <= 8)
                    v = uint32_t((x * 7 + y * 3 + (x / 5) * y) % (1 << bits));
                else if (bits == 16)
                    v = (x & 1 ? 0xFF0000u : 0) | (y & 1 ? 0xFF00u : 0) | ((x + y) % 3 ? 0xFFu : 0);
                else
                    v = uint32_t((x * 37) & 0xFF) << 16 | uint32_t((y * 53) & 0xFF) << 8
                        | uint32_t((x * y) & 0xFF);
                p.pixels.push_back(v);
            }
        return p;
    }
    // The colour a pixel should show: looked up in the table for indexed pictures, the pixel
    // itself otherwise.
    static uint32_t Expected(const Picture& p, int x, int y)
    {
        const uint32_t v = p.At(x, y);
        return p.bits <= 8 ? p.table[v] : v;
    }
    // Compares size and pixels. The ASSERTs leave this helper alone and not the calling test, so
    // callers still test o for null before disposing of it.
    static void ExpectPicture(K_Offscreen* o, const Picture& p)
    {
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->GetWidth(), p.width);
        ASSERT_EQ(o->GetHeight(), p.height);
        int wrong = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t got = Packed(o->GetPixel(x, y));
                // Counts each wrong pixel but describes just the first four, which keeps a
                // completely wrong picture from flooding the output.
                if (got != Expected(p, x, y) && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got
                                  << " not " << Expected(p, x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
};

// Sends pictures from the test's writer through the reader. Widths such as 19 at 1 bit, 13 at 4
// bits and 7 at 24 bits leave a part-filled byte or padding at the row's end, where a wrong row
// length would show.
TEST_F(BmpTest, ReadsEveryDepthAndCompression)
{
    struct Case {
        int bits, compression, width, height;
        bool core, topDown;
    } cases[] = {
        {1, 0, 19, 7, false, false}, {4, 0, 13, 6, false, false}, {8, 0, 11, 5, false, false},
        {16, 0, 9, 4, false, false}, {24, 0, 7, 5, false, false}, {32, 0, 6, 3, false, false},
        {8, 0, 11, 5, true, false}, // core header
        {1, 0, 33, 4, true, false}, {24, 0, 5, 4, false, true}, // rows stored top first
        {8, 1, 23, 6, false, false}, {4, 2, 17, 6, false, false},
        {4, 2, 5, 3, false, false}, // absolute run of 5 pixels: 3 bytes and a pad
        {8, 1, 450, 2, false, false}, // several stretches per row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.bits << " bits, compression " << c.compression << (c.core ? " core" : "")
            << (c.topDown ? " top-down" : ""));
        Picture p = Make(c.width, c.height, c.bits);
        p.core = c.core;
        p.topDown = c.topDown;
        // Starts at a value the test does not accept, so the 0 must come from the import itself.
        int result = -9;
        K_Offscreen* o = Read(Write(p, c.compression), &result);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(PortAlerts().empty());
        if (o) {
            ExpectPicture(o, p);
            o->Dispose();
        }
    }
}

TEST_F(BmpTest, DecodesRunsAndEscapes)
{
    Picture p = Make(8, 3, 8);
    // Bottom row: a run of 3, then absolute 4 bytes; middle: end of line early (rest blank);
    // top: delta then end of bitmap.
    const Bytes body8 = {3, 9, 0, 4, 1, 2, 3, 4, 0, 0, 2, 7, 0, 0, 0, 2, 5, 5, 0, 1};
    // Pixels are stored top row first, so the file's first row is row 2 here: 9 9 9, then 1 2 3 4,
    // then one blank. Blank means index 0. The delta in the top row steps 5 right and 5 up, beyond
    // the 3 rows, and the load must still succeed.
    for (int x = 0; x < 8; ++x) {
        p.pixels[size_t(2 * 8 + x)] = x < 3 ? 9 : x < 7 ? uint32_t(x - 2) : 0;
        p.pixels[size_t(1 * 8 + x)] = x < 2 ? 7 : 0;
        p.pixels[size_t(x)] = 0;
    }
    int result = -9;
    K_Offscreen* o = Read(Write(p, 1, &body8), &result);
    EXPECT_EQ(result, 0);
    ExpectPicture(o, p);
    if (o)
        o->Dispose();

    // RLE4: an encoded run alternates the nibbles; an absolute run of 5 pixels takes 3 bytes and
    // a pad byte.
    Picture q = Make(10, 1, 4);
    // The run 5, 0x12 gives 1 2 1 2 1; the absolute part 0, 5 gives 3 4 5 6 7 from 0x34, 0x56 and
    // 0x70; 0, 1 ends the bitmap.
    const Bytes body4 = {5, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1};
    const uint32_t want[10] = {1, 2, 1, 2, 1, 3, 4, 5, 6, 7};
    for (int x = 0; x < 10; ++x)
        q.pixels[size_t(x)] = want[x];
    o = Read(Write(q, 2, &body4), &result);
    EXPECT_EQ(result, 0);
    ExpectPicture(o, q);
    if (o)
        o->Dispose();
}

// Damages a good file in one place per case. A refusal means -1, no offscreen and exactly one
// alert with the text that belongs to that fault.
TEST_F(BmpTest, RefusesBadFilesWithTheirMessage)
{
    const Picture p = Make(6, 4, 8);
    const Bytes good = Write(p);
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    std::vector<Case> cases;
    Bytes b = good;
    b[0] = 'X';
    cases.push_back({"type", b, "This is not a BMP type we recognize.  Cannot load bitmap "});
    b = good;
    // Byte 14 is the low byte of the header size, 40 in a good file.
    b[14] = 64;
    cases.push_back({"header size", b, "Unrecognized BMP format.  Cannot load bitmap "});
    b = good;
    b[10] = 60; // pixel offset leaves no room for 256 colours
    // The good offset is 1078, or 0x0436. Its second byte has to be cleared too, or the offset
    // would be 0x043C = 1084 and leave ample room for the table.
    b[11] = 0;
    cases.push_back(
        {"colour map", b, "This bitmap has an invalid color map.  Cannot load bitmap "});
    b = good;
    // Byte 28 is the low byte of the bits per pixel.
    b[28] = 7;
    cases.push_back({"depth", b,
        "This bitmap is a color depth (bits per pixel) that we do not support.  Cannot load "
        "bitmap "});
    b = good;
    // Byte 30 is the low byte of the compression field.
    b[30] = 2; // RLE4 on an 8-bit picture
    cases.push_back(
        {"compression", b, "This compression mode is not supported.  Cannot load bitmap "});
    b = good;
    b[30] = 3; // bit fields
    cases.push_back(
        {"bit fields", b, "This compression mode is not supported.  Cannot load bitmap "});
    // Thirty bytes end inside the 40-byte info header, which runs from 14 to 54.
    cases.push_back({"truncated header", Bytes(good.begin(), good.begin() + 30),
        "Unrecognized BMP format.  Cannot load bitmap "});
    {
        const Bytes body = {200, 3, 0, 1}; // a run past the row
        cases.push_back(
            {"overlong run", Write(p, 1, &body), "Unrecognized BMP format.  Cannot load bitmap "});
        // Nine pixels are announced and two bytes follow. They would also overrun the 6-pixel row,
        // yet the message expected is the one for failed uncompressing, unlike in the case before.
        const Bytes cut = {2, 3, 0, 9, 1, 2}; // absolute run cut short by the file's end
        cases.push_back({"cut run", Write(p, 1, &cut),
            "An error occurred while uncompressing.  Cannot load bitmap "});
    }
    b = good;
    // Bytes 18 to 21 hold the width, so three bytes of 0xFF make it 16777215.
    b[18] = 0xFF;
    b[19] = 0xFF;
    b[20] = 0xFF; // 16 million pixels wide
    cases.push_back({"huge", b, "Unrecognized BMP format.  Cannot load bitmap "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts pile up across cases; clearing them makes the count of one below refer to this
        // file.
        PortAlerts().clear();
        int result = 0;
        K_Offscreen* o = Read(c.file, &result);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(o, nullptr);
        ASSERT_EQ(PortAlerts().size(), 1u);
        EXPECT_EQ(PortAlerts()[0], c.message);
    }
}

TEST_F(BmpTest, ShortColourTableAndShortPixelsLoad)
{
    // Colours used 2: the offset only leaves room for 2 entries.
    Picture p = Make(4, 2, 8);
    // Limits the picture to indices 0 and 1, the two entries that remain in the shortened table.
    for (auto& v : p.pixels)
        v = v & 1;
    Bytes f = Write(p);
    // Rebuilds the file as 54 bytes of headers, two table entries of 4 bytes and the old pixels,
    // which began at 54 + 1024. The pixel offset becomes 62.
    Bytes g(f.begin(), f.begin() + 54);
    g[46] = 2; // colours used
    const uint32_t offset = 54 + 8;
    g[10] = uint8_t(offset);
    g[11] = 0;
    for (int i = 0; i < 8; ++i)
        g.push_back(f[size_t(54 + i)]);
    g.insert(g.end(), f.begin() + 54 + 1024, f.end());
    int result = -9;
    K_Offscreen* o = Read(g, &result);
    EXPECT_EQ(result, 0);
    ExpectPicture(o, p);
    if (o)
        o->Dispose();

    // A file cut inside its pixels loads its rows and leaves the missing ones blank.
    Picture q = Make(4, 3, 24);
    Bytes h = Write(q);
    // Four pixels of 3 bytes fill 12 bytes without padding, so this removes exactly one row.
    h.erase(h.end() - 12, h.end()); // the top row (stored last) lost
    o = Read(h, &result);
    EXPECT_EQ(result, 0);
    for (int x = 0; x < 4; ++x)
        q.pixels[size_t(x)] = 0;
    ExpectPicture(o, q);
    if (o)
        o->Dispose();

    // Cut inside a row: the pixels it holds load, the rest of it and the rows above stay blank.
    Picture m = Make(4, 3, 24);
    Bytes k = Write(m);
    // Eighteen bytes are the 12 of the top row and the last 6 of the middle one, that is its
    // pixels 2 and 3.
    k.erase(k.end() - 18, k.end());
    o = Read(k, &result);
    EXPECT_EQ(result, 0);
    for (int x = 0; x < 4; ++x)
        m.pixels[size_t(x)] = 0;
    for (int x = 2; x < 4; ++x)
        m.pixels[size_t(4 + x)] = 0;
    ExpectPicture(o, m);
    if (o)
        o->Dispose();
}

// Pins the exact codes. In the first row 1 and 2 become runs of one, as a stretch of two cannot be
// written; in the last, 1 2 3 form an absolute stretch with a pad byte before the run of four.
TEST(BmpEncode, Rle8RowsFollowTheRunRules)
{
    struct Case {
        Bytes row;
        Bytes encoded;
    } cases[] = {
        {{1, 2, 3, 3, 3}, {1, 1, 1, 2, 3, 3}},
        {{1, 2, 3, 4, 5}, {0, 5, 1, 2, 3, 4, 5, 0}},
        {{7}, {1, 7}},
        {{4, 4}, {2, 4}},
        {{1, 2, 3, 4, 4, 4, 4}, {0, 3, 1, 2, 3, 0, 4, 4}},
    };
    for (const Case& c : cases) {
        uint8_t out[64];
        const int32_t n = BmpWriter::EncodeRle8Row(c.row.data(), int32_t(c.row.size()), out);
        EXPECT_EQ(Bytes(out, out + n), c.encoded);
    }
    // A run count stops at 255, so 300 equal pixels split into 255 and 45.
    Bytes same(300, 9);
    uint8_t out[700];
    int32_t n = BmpWriter::EncodeRle8Row(same.data(), 300, out);
    EXPECT_EQ(Bytes(out, out + n), (Bytes{255, 9, 45, 9}));
}

// Decodes one row of the writer's output the plain way, for checking its encoders.
Bytes DecodeRow(const uint8_t* p, int32_t n, bool four)
{
    Bytes out;
    int32_t i = 0;
    // Takes the codes in pairs. A stray last byte, or data that claims more than n bytes, leaves i
    // different from n and fails the check after the loop.
    while (i + 1 < n) {
        const int c = p[i], v = p[i + 1];
        i += 2;
        if (c) {
            for (int k = 0; k < c; ++k)
                out.push_back(uint8_t(four ? (k & 1 ? v & 15 : v >> 4) : v));
            continue;
        }
        // A smaller value would be an escape code. Encoded rows must not contain one, the
        // end-of-line mark included.
        EXPECT_GE(v, 3);
        const int bytes = four ? (v + 1) / 2 : v;
        for (int k = 0; k < v; ++k)
            out.push_back(
                uint8_t(four ? (k & 1 ? p[i + k / 2] & 15 : p[i + k / 2] >> 4) : p[i + k]));
        // Steps over the pad byte: 5 four-bit pixels take 3 bytes and move i by 4.
        i += bytes + (bytes & 1);
    }
    EXPECT_EQ(i, n);
    return out;
}

TEST(BmpEncode, EncodedRowsDecodeToThemselves)
{
    // A fixed seed gives the same rows at each run with the same library.
    std::srand(7);
    for (int trial = 0; trial < 300; ++trial) {
        const bool four = trial & 1;
        const int length = 1 + std::rand() % 700;
        Bytes row(size_t(length), 0);
        int v = std::rand() % 16;
        for (auto& b : row) {
            // The value changes about once in four pixels, which mixes runs with short stretches.
            // The 4-bit rows also get single odd pixels strewn in, to break up their runs.
            if (std::rand() % 4 == 0)
                v = std::rand() % (four ? 16 : 256);
            b = uint8_t(v);
            if (four && std::rand() % 3 == 0)
                b = uint8_t(std::rand() % 16);
        }
        // Runs of one pixel cost two bytes each, so twice the length covers a row made of nothing
        // else, with 8 bytes to spare.
        std::vector<uint8_t> out(size_t(2 * length + 8));
        const int32_t n = four ? BmpWriter::EncodeRle4Row(row.data(), length, out.data())
                               : BmpWriter::EncodeRle8Row(row.data(), length, out.data());
        ASSERT_GT(n, 0);
        ASSERT_LE(n, 2 * length + 8);
        EXPECT_EQ(DecodeRow(out.data(), n, four), row) << "trial " << trial;
    }
}

// Draws a picture, exports it, checks the header fields and loads the file again. Colours are
// compared and not indices, so the reader may return an offscreen of another depth.
TEST_F(BmpTest, WrittenPicturesReadBackIdentically)
{
    struct Case {
        int offscreenDepth, depth, compress;
    } cases[] = {
        {1, 1, 0}, {4, 4, 0}, {4, 4, 1}, {8, 8, 0}, {8, 8, 1}, {24, 24, 0}, {32, 24, 0},
        {16, 16, 0}, // a 16-bit export is written as 24 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.offscreenDepth << " -> " << c.depth << " compress " << c.compress);
        const int w = 37, h = 9;
        Picture p = Make(w, h, c.offscreenDepth <= 8 ? c.offscreenDepth : 24);
        if (c.offscreenDepth == 16)
            p = Make(w, h, 16);
        // Drawing with the writer's own table makes each drawn colour one the file can hold; with
        // other colours the picture could not be expected back unchanged.
        if (c.depth <= 8)
            p.table = WriterTable(c.depth);
        K_Offscreen* o = NewOffscreen(w, h, c.offscreenDepth, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t rgb = Expected(p, x, y);
                o->SetPixel(x, y, Rgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)));
            }
        int result = -9;
        const Bytes file = WriteOffscreen(o, c.depth, 0, c.compress, &result);
        ASSERT_EQ(result, 0);
        const int fileDepth = c.depth > 8 ? 24 : c.depth;
        EXPECT_EQ(file[28], fileDepth);
        // The format numbers its compressions by depth: 1 is RLE8 and 2 is RLE4.
        EXPECT_EQ(file[30], c.compress ? (fileDepth == 8 ? 1 : 2) : 0);
        // Three bytes of the size field are enough for pictures this small.
        const uint32_t size = uint32_t(file[2] | file[3] << 8 | file[4] << 16);
        EXPECT_EQ(size, file.size());
        K_Offscreen* back = Read(file, &result);
        EXPECT_EQ(result, 0);
        if (back) {
            // Resolves the indices to colours first. With bits at 24, Expected then returns the
            // pixels themselves and the table no longer matters.
            Picture rgb = p;
            rgb.bits = 24;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    rgb.pixels[size_t(y * w + x)] = Expected(p, x, y);
            ExpectPicture(back, rgb);
            back->Dispose();
        }
        o->Dispose();
    }
}

TEST_F(BmpTest, GreyExportAveragesTheTable)
{
    UseDisplay(8); // an offscreen of 8 bits with its own colours
    K_Offscreen* o = NewOffscreen(4, 2, 8);
    int n = 0;
    const uint32_t* table = o->GetColourTable(&n);
    std::vector<uint32_t> colours(table, table + n);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) {
            // Picks entries 40, 41, 43, 44 and so on up to 50, a different one for each of the
            // eight pixels.
            const uint32_t c = colours[size_t(40 + x * 3 + y)];
            o->SetPixel(x, y, Rgb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
        }
    int result = -9;
    const Bytes file = WriteOffscreen(o, 8, 1, 0, &result);
    ASSERT_EQ(result, 0);
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = colours[size_t(i)];
        // Each table entry becomes the plain mean, rounded down: red 200, green 100 and blue 50
        // give 116.
        const uint8_t g = uint8_t(((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) / 3);
        const uint8_t* e = &file[size_t(54 + 4 * i)];
        EXPECT_TRUE(e[0] == g && e[1] == g && e[2] == g && e[3] == 0) << "entry " << i;
    }
    // The indices are the offscreen's own.
    const uint8_t* pixels = &file[54 + 1024];
    // Rows are 4 bytes long, so offset 4 is the second stored row, y = 0, drawn with entries 40 +
    // 3x. Comparing colours lets an equal entry at another index pass.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(colours[pixels[4 + x]], colours[size_t(40 + x * 3)]); // top row is stored last
    o->Dispose();
}

// Lets an outside program judge the files. The offscreens are left undrawn, as just the size is
// asked for, and the test is skipped where identify is missing.
TEST_F(BmpTest, WrittenFilesOpenInIdentify)
{
    if (std::system("command -v identify >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick identify is not installed";
    const char* home = std::getenv("KELBOR_HOME");
    const std::string dir = std::string(home && *home ? home : "/tmp") + "/bmp-identify";
    std::filesystem::create_directories(dir);
    for (int compress = 0; compress < 2; ++compress)
        for (int depth : {1, 4, 8, 24}) {
            K_Offscreen* o = NewOffscreen(21, 5, depth == 24 ? 32 : depth, 1);
            int result = -9;
            const Bytes file = WriteOffscreen(o, depth, 0, compress, &result);
            o->Dispose();
            ASSERT_EQ(result, 0);
            // Depth and compression make up the name, as in p81.bmp for compressed 8 bits, so the
            // files do not overwrite one another.
            const std::string path
                = dir + "/p" + std::to_string(depth) + std::to_string(compress) + ".bmp";
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            // The answer goes through a text file beside the picture, since std::system hands back
            // a status and no output.
            const std::string command
                = "identify -format '%w %h' '" + path + "' > '" + path + ".txt' 2>/dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0) << path;
            std::ifstream in(path + ".txt");
            std::string answer;
            std::getline(in, answer);
            EXPECT_EQ(answer, "21 5") << path;
        }
}

} // namespace
