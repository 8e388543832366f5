// The worked examples of the span fillers, as one table: each row is a span drawn from a one-row
// texture, and the pixels it must leave, read back in the destination's layout.
#include "raster/SpanFill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Pixels are kept as int64_t so that -1 cannot be mistaken for a 32-bit pixel, whose largest value
// is 0xFFFFFFFF.
constexpr int64_t Untouched = -1; // stands for "the prefilled value is still there"

// The table fills this struct by position, so the order of the fields is part of every row; new
// fields belong at the end, with a default.
struct Example {
    const char* what;
    int format;
    unsigned flags;
    int width;
    std::vector<uint32_t> texels; // column 0 upward; empty: texel = column
    // In texels, not fixed point; Draw converts them.
    double u, du;
    int count;
    int shade;
    uint32_t key;
    // The x of the first pixel within its byte, which the readback uses for the 4-bit packed and
    // the planar formats.
    int startBit;
    std::vector<int64_t> pixels; // read back per pixel; Untouched where nothing may change
    uint32_t z = 100;
    // The depth already stored under the span's pixels; a skipped pixel must leave it there.
    uint32_t cell = 0;
    uint32_t ditherShift = 0;
};

// Destination bytes per pixel. A 0 marks a format without whole bytes per pixel, which Draw reads
// back as nibbles (format 0) or as plane bits.
int Bpp(int format)
{
    static const int bpp[14] = {0, 1, 2, 3, 4, 1, 2, 3, 4, 3, 4, 0, 0, 0};
    return bpp[format];
}
// Texture bytes per texel. Format 13 has 0 because Draw spreads its texels over four bit planes
// instead.
int TexelBytes(int format)
{
    static const int bytes[14] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 4, 0, 1, 0};
    return bytes[format];
}

// What a span left behind: one pixel and one depth value per drawn position, and whether the guard
// areas around them survived.
struct Outcome {
    std::vector<int64_t> pixels;
    std::vector<uint32_t> depth;
    bool bandsIntact = true;
};

// Zero except for the two entries the test sets, so a lookup that lands on another entry shows up
// as a wrong pixel.
std::vector<uint32_t> g_inverse(4096, 0);

// Builds texture, colour maps, destination and depth row for one example, runs the table entry for
// its flags and format, and reads the result back into plain numbers.
Outcome Draw(const Example& ex)
{
    // A pixel that reads back as this pattern is reported as Untouched, so no example can expect
    // 0xEE bytes, or the nibble 0xE, as a drawn colour.
    constexpr uint8_t Prefill = 0xEE;
    const int w = ex.width;
    // One texture row (planar textures: four plane rows, stride 8 bytes).
    std::vector<uint8_t> tex(64, 0);
    const int stride = 8;
    for (int c = 0; c < w; ++c) {
        const uint32_t t = ex.texels.empty() ? uint32_t(c) : ex.texels[size_t(c)];
        if (ex.format == 13) {
            // Bit k of the colour goes to plane k, leftmost column in the top bit: colour 9 in
            // column 1 sets 0x40 in the first bytes of planes 0 and 3, which are tex[0] and
            // tex[24].
            for (int k = 0; k < 4; ++k)
                if (t >> k & 1)
                    tex[size_t(k * stride + c / 8)] |= uint8_t(0x80 >> (c % 8));
        } else {
            // Low byte first, so the 24-bit texel 0x123456 is stored as 56 34 12.
            for (int b = 0; b < TexelBytes(ex.format); ++b)
                tex[size_t(c * TexelBytes(ex.format) + b)] = uint8_t(t >> (8 * b));
        }
    }
    const uint8_t* rows[1] = {tex.data()};

    uint8_t mapA[256], mapB[256];
    uint16_t map16[256];
    uint32_t map32[256];
    for (int i = 0; i < 256; ++i) {
        mapA[i] = uint8_t(i);
        // Map A is the identity and map B subtracts 0x1E modulo 256, so a result tells which map
        // was used: texel 0x5A gives 0x5A through A and 0x3C through B.
        mapB[i] = uint8_t(i - 0x1E);
        // The marker bits above the index prove that a full entry was written: index 254 gives
        // 0x40FE here and 0xABFEFEFE in the 32-bit map.
        map16[i] = uint16_t(0x4000 | i);
        map32[i] = 0xAB000000u | uint32_t(i) * 0x010101u;
    }

    alignas(16) uint8_t dest[256];
    // The planar formats start from zero because their pixels are read bit by bit, which makes
    // colour 0 the untouched value for them.
    std::memset(dest, ex.format >= 12 ? 0 : Prefill, sizeof dest);
    uint32_t depth[64];
    for (auto& c : depth)
        c = 0xD0D0D0D0;
    // Cells 8 onwards belong to the span; the rest keep the guard pattern, which is checked after
    // the call.
    for (int i = 0; i < ex.count; ++i)
        depth[8 + i] = ex.cell;

    SpanRecord r{};
    r.count = ex.count;
    r.shadeLevel = ex.shade;
    // To 16.16 fixed point: -3.5 becomes -229376, whose whole part rounded down is -4, column 6 of
    // a texture 10 wide. The halves and quarters in the table convert without rounding.
    r.u = int32_t(ex.u * 65536);
    r.du = int32_t(ex.du * 65536);
    // Formats 2, 3 and 4 look their pixels up in one wide map passed as colorMapB, so they get no
    // map A.
    r.colorMapA = ex.format == 2 || ex.format == 3 || ex.format == 4 ? nullptr : mapA;
    r.colorMapB = ex.format == 2           ? static_cast<const void*>(map16)
        : ex.format == 3 || ex.format == 4 ? static_cast<const void*>(map32)
                                           : mapB;
    r.dest = dest + 16;
    // Both pointers name the same bytes, so the readback can use one offset whichever of them a
    // format draws through.
    r.planeDest = dest + 16;
    r.destStride = 32;
    r.ditherShift = ex.ditherShift;
    r.uMask = w - 1;
    r.width = w;
    r.vMask = 0;
    r.height = 1;
    r.keyColor = ex.key;
    r.rows = rows;
    r.textureStride = stride;
    r.z = ex.z;
    r.dz = 0;
    // The same cells are tested and written, so a drawn pixel replaces the very value it was
    // compared with.
    r.depthTest = depth + 8;
    r.depthWrite = depth + 8;
    // These two are globals outside the record and must be set before each call, or the values of
    // the previous example would still apply.
    SpanStartBit = ex.startBit;
    SpanInverseColorTable = g_inverse.data();
    SpanFillTable[SpanFillIndex(ex.flags, ex.format)](&r);

    Outcome out;
    const int bpp = Bpp(ex.format);
    for (int i = 0; i < ex.count; ++i) {
        uint32_t p = 0;
        bool same = true;
        if (bpp) {
            for (int b = 0; b < bpp; ++b) {
                const uint8_t byte = dest[16 + i * bpp + b];
                p |= uint32_t(byte) << (8 * b);
                same = same && byte == Prefill;
            }
        } else if (ex.format == 0) {
            // An even x is the high nibble of its byte and an odd x the low one. With a start bit
            // of 1, the first pixel is the low nibble of dest[16].
            const int x = ex.startBit + i;
            p = x % 2 ? dest[16 + x / 2] & 0x0F : dest[16 + x / 2] >> 4;
            same = p == (Prefill & 0x0F);
        } else {
            // Plane k begins 32 bytes after plane k - 1, matching destStride. From start bit 7,
            // pixel 0 is the lowest bit of a plane's first byte and pixel 1 the top bit of its
            // second.
            const int x = ex.startBit + i;
            for (int k = 0; k < 4; ++k)
                p |= uint32_t((dest[16 + k * 32 + x / 8] >> (7 - x % 8)) & 1) << k;
            same = p == 0;
        }
        out.pixels.push_back(same ? Untouched : int64_t(p));
        out.depth.push_back(depth[8 + i]);
    }
    // Nothing before the span and nothing after its last byte may change.
    const int bytes = bpp ? ex.count * bpp : ex.format == 0 ? (ex.startBit + ex.count + 1) / 2 : 0;
    for (int b = 0; b < 16; ++b)
        out.bandsIntact &= dest[b] == (ex.format >= 12 ? 0 : Prefill);
    if (bpp || ex.format == 0)
        for (int b = 16 + bytes; b < 32; ++b)
            out.bandsIntact &= dest[b] == Prefill;
    // The first byte is shared here: its high nibble is the pixel before the span and must survive
    // the write to the low one.
    if (ex.format == 0 && ex.startBit == 1)
        out.bandsIntact &= (dest[16] >> 4) == (Prefill >> 4);
    for (int c = 0; c < 8; ++c)
        out.bandsIntact &= depth[c] == 0xD0D0D0D0;
    for (int c = 8 + ex.count; c < 64; ++c)
        out.bandsIntact &= depth[c] == 0xD0D0D0D0;
    return out;
}

constexpr unsigned K = SpanKeyColor, MC = SpanMirrorColumns, P2 = SpanPowerOfTwo;
constexpr int64_t U = Untouched;

// Both the instantiation and the test body come here, the one for the number of rows and the other
// for the row its index names.
const std::vector<Example>& Examples()
{
    // Expected values are int64_t, so a map B result that wraps has to be written as a byte: 0x11
    // - 0x1E + 0x100 is 0xF3. Rows for the 4-bit formats start one step early; the planar one from
    // -5 draws its first pixel from -4, which mirrors to column 3. The trailing numbers are z,
    // cell and ditherShift.
    static const std::vector<Example> table = {
        // Wrapping (texel = column; format 10 and 6 show the column itself).
        {"repeat, width 10, u -3.5", 10, 0, 10, {}, -3.5, 0, 1, 0, 0x00FFFFFF, 0, {6}},
        {"repeat, width 10, u 10.25", 10, 0, 10, {}, 10.25, 0, 1, 0, 0x00FFFFFF, 0, {0}},
        {"repeat, width 10, u 25.0", 10, 0, 10, {}, 25.0, 0, 1, 0, 0x00FFFFFF, 0, {5}},
        {"mirrored, width 4, -1 to 7", 10, MC, 4, {}, -1, 1, 9, 0, 0x00FFFFFF, 0,
            {0, 0, 1, 2, 3, 3, 2, 1, 0}},
        {"mirrored, width 4, 8", 10, MC, 4, {}, 8, 0, 1, 0, 0x00FFFFFF, 0, {0}},
        {"power of two, width 8, -1 and 13", 10, P2, 8, {}, -1, 14, 2, 0, 0x00FFFFFF, 0, {7, 5}},
        {"mirrored power of two, width 8, -1 and 8", 10, P2 | MC, 8, {}, -1, 9, 2, 0, 0x00FFFFFF, 0,
            {0, 7}},
        {"repeat, width 5, u -0.25 and 5.0", 6, 0, 5, {}, -0.25, 5.25, 2, 0, 0x7FFF7FFF, 0, {4, 0}},
        {"mirrored, width 3, steps of 1.0", 6, MC, 3, {}, 0, 1, 9, 0, 0x7FFF7FFF, 0,
            {0, 1, 2, 2, 1, 0, 0, 1, 2}},
        {"mirrored power of two, width 4, 0 to 7", 8, P2 | MC, 4, {0, 1, 2, 3}, 0, 1, 8, 0,
            0x7FFF7FFF, 0, {0, 0x08, 0x10, 0x18, 0x18, 0x10, 0x08, 0}},
        {"mirrored power of two, width 4, -1", 8, P2 | MC, 4, {0, 1, 2, 3}, -1, 0, 1, 0, 0x7FFF7FFF,
            0, {0}},
        {"24-bit texels, width 3, repeat", 9, 0, 3, {}, 0, 1, 5, 0, 0x00FFFFFF, 0, {0, 1, 2, 0, 1}},
        {"24-bit texels, width 3, mirrored", 9, MC, 3, {}, 0, 1, 7, 0, 0x00FFFFFF, 0,
            {0, 1, 2, 2, 1, 0, 0}},
        // The 4-bit formats sample after the first step.
        {"4-bit packed samples u + du first", 0, 0, 4, {0x00, 0x11, 0x22, 0x33}, 0, 1, 2, 0,
            0xFFFFFFFF, 0, {0x1, 0x4}},
        {"planar, width 4 mirrored, -4 to 7", 13, MC, 4, {8, 9, 10, 11}, -5, 1, 12, 0, 0xFFFFFFFF,
            0, {11, 10, 9, 8, 8, 9, 10, 11, 11, 10, 9, 8}},
        {"planar power of two, width 4 mirrored, -4 to 7", 13, MC | P2, 4, {8, 9, 10, 11}, -5, 1,
            12, 0, 0xFFFFFFFF, 0, {11, 10, 9, 8, 8, 9, 10, 11, 11, 10, 9, 8}},
        // Key colours.
        {"8-bit key 255 skipped, 254 drawn", 1, K, 2, {255, 254}, 0, 1, 2, 0, 0xFFFFFFFF, 0,
            {U, 254 - 0x1E}},
        {"16-bit from 8: key 255 skipped", 2, K, 2, {255, 254}, 0, 1, 2, 0, 0xFFFFFFFF, 0,
            {U, 0x40FE}},
        {"24-bit from 8: key 255 skipped", 3, K, 2, {255, 254}, 0, 1, 2, 0, 0xFFFFFFFF, 0,
            {U, 0xFEFEFE}},
        {"32-bit from 8: key 255 skipped", 4, K, 2, {255, 254}, 0, 1, 2, 0, 0xFFFFFFFF, 0,
            {U, 0xABFEFEFE}},
        {"8 from 16: 0x7FFF skipped, 0xFFFF drawn", 5, K, 2, {0x7FFF, 0xFFFF}, 0, 1, 2, 0,
            0x7FFF7FFF, 0, {U, 0x55 - 0x1E}},
        {"16 from 16: 0x7FFF skipped, 0xFFFF drawn", 6, K, 2, {0x7FFF, 0xFFFF}, 0, 1, 2, 0,
            0x7FFF7FFF, 0, {U, 0xFFFF}},
        {"16 from 16: 0x7FFF drawn without the key flag", 6, 0, 1, {0x7FFF}, 0, 0, 1, 0, 0x7FFF7FFF,
            0, {0x7FFF}},
        {"24 from 24: FFFFFF skipped, FFFFFE drawn", 9, K, 2, {0xFFFFFF, 0xFEFFFF}, 0, 1, 2, 0,
            0x00FFFFFF, 0, {U, 0xFEFFFF}},
        {"32 from 32: 00FFFFFF skipped, FFFFFFFF drawn", 10, K, 2, {0x00FFFFFF, 0xFFFFFFFF}, 0, 1,
            2, 0, 0x00FFFFFF, 0, {U, 0xFFFFFFFF}},
        {"planar: colour 15 skipped, 14 drawn", 13, K, 2, {15, 14}, -1, 1, 2, 0, 0xFFFFFFFF, 7,
            {U, 14}},
        {"planar: key colour 5 skipped, 15 drawn", 13, K, 2, {15, 5}, -1, 1, 2, 0, 0xFFFFFFF5, 0,
            {15, U}},
        // Conversions.
        {"5-5-5 white, levels 0 and 1", 6, 0, 1, {0x7FFF}, 0, 0, 2, 1, 0, 0, {0x7FFF, 0x7FFF}},
        {"5-5-5 white, levels 2 and 3", 6, 0, 1, {0x7FFF}, 0, 0, 1, 3, 0, 0, {0x7BDE}},
        {"5-5-5 white, levels 30 and 31", 6, 0, 1, {0x7FFF}, 0, 0, 1, 31, 0, 0, {0x0421}},
        {"5-5-5 0xFFFF keeps bit 15 at level 0", 6, 0, 1, {0xFFFF}, 0, 0, 1, 0, 0, 0, {0xFFFF}},
        {"5-5-5 0xFFFF loses bit 15 at level 10", 6, 0, 1, {0xFFFF}, 0, 0, 1, 10, 0, 0, {0x56B5}},
        {"24 from 16 white, level 0", 7, 0, 1, {0x7FFF}, 0, 0, 1, 0, 0, 0, {0xFFFFFF}},
        {"24 from 16 white, level 2", 7, 0, 1, {0x7FFF}, 0, 0, 1, 2, 0, 0, {0xE9E9E9}},
        {"24 from 16 white, level 30", 7, 0, 1, {0x7FFF}, 0, 0, 1, 30, 0, 0, {0x0F0F0F}},
        {"32 from 16 white, level 3", 8, 0, 1, {0x7FFF}, 0, 0, 1, 3, 0, 0, {0x00E9E9E9}},
        {"32 from 16 white, level 31", 8, 0, 1, {0x7FFF}, 0, 0, 1, 31, 0, 0, {0x000F0F0F}},
        {"32 from 16: 0x0001 gives blue 8", 8, 0, 1, {0x0001}, 0, 0, 1, 0, 0, 0, {0x08}},
        {"32 from 16: 0x001F gives blue 255", 8, 0, 1, {0x001F}, 0, 0, 1, 0, 0, 0, {0xFF}},
        {"24 from 24 at level 31 keeps the texel", 9, 0, 1, {0x123456}, 0, 0, 1, 31, 0, 0,
            {0x123456}},
        {"32 from 32 at level 31 keeps the texel", 10, 0, 1, {0x80123456}, 0, 0, 1, 31, 0, 0,
            {0x80123456}},
        {"8 from 16: texel 0 reads inverse entry 0", 5, 0, 1, {0x0000}, 0, 0, 1, 0, 0, 0, {0x11}},
        {"8 from 16: 0x7FFF reads inverse entry 0xFFF", 5, 0, 1, {0x7FFF}, 0, 0, 1, 0, 0, 0,
            {0x55}},
        {"packed: 0x5A / 0x3C give 5 at even and C at odd x", 0, 0, 1, {0x5A}, 0, 0, 2, 0, 0, 0,
            {0x5, 0xC}},
        {"packed: one pixel at an odd x takes map B", 0, 0, 1, {0x5A}, 0, 0, 1, 0, 0, 1, {0xC}},
        {"planar from 8: nibbles of maps A and B", 12, 0, 1, {0x5A}, 0, 0, 2, 0, 0, 0, {0x5, 0xC}},
        {"8 from 16, scan line with bit 1 clear: bytes 2, 2, 3, 3", 5, 0, 1, {0}, 0, 0, 4, 0, 0, 0,
            {0x33, 0x33 - 0x1E, 0x44, 0x44 - 0x1E}, 100, 0, 16},
        {"8 from 16, scan line with bit 1 set: bytes 0, 0, 1, 1", 5, 0, 1, {0}, 0, 0, 4, 0, 0, 0,
            {0x11, 0x11 - 0x1E + 0x100, 0x22, 0x22 - 0x1E}, 100, 0, 0},
        {"8 from 8, du and dv 0: maps A and B alternate", 1, 0, 1, {0x40}, 0, 0, 3, 0, 0, 0,
            {0x40, 0x22, 0x40}},
        // Depth.
        {"equal depth drawn", 10, 0, 1, {7}, 0, 0, 1, 0, 0, 0, {7}, 500, 500},
        {"0x80000000 drawn over 0x7FFFFFFF", 10, 0, 1, {7}, 0, 0, 1, 0, 0, 0, {7}, 0x80000000,
            0x7FFFFFFF},
        {"0x7FFFFFFF hidden by 0x80000000", 10, 0, 1, {7}, 0, 0, 1, 0, 0, 0, {U}, 0x7FFFFFFF,
            0x80000000},
        {"a count of 0 draws nothing", 10, 0, 1, {7}, 0, 0, 0, 0, 0, 0, {}},
        {"a count of 0 draws nothing (packed)", 0, 0, 1, {7}, 0, 0, 0, 0, 0, 1, {}},
    };
    return table;
}

// The parameter is a row index, so the row's text is added to failure messages by SCOPED_TRACE.
class SpanFillExample : public ::testing::TestWithParam<size_t> {};

TEST_P(SpanFillExample, DrawsThePixelsGiven)
{
    // Four different bytes per entry show which one was picked: a ditherShift of 16 brings 0x33 to
    // the bottom of entry 0, a shift of 0 leaves 0x11 there.
    g_inverse[0] = 0x44332211;
    g_inverse[0xFFF] = 0x88776655;
    const Example& ex = Examples()[GetParam()];
    SCOPED_TRACE(ex.what);
    const Outcome out = Draw(ex);
    EXPECT_EQ(ex.pixels, out.pixels);
    EXPECT_TRUE(out.bandsIntact);
    // Depth must follow colour: a drawn pixel stores z, an untouched one keeps cell. A row has to
    // list exactly count pixels, because this loop indexes the depths by the expected list and a
    // failed EXPECT_EQ above does not stop it.
    for (size_t i = 0; i < ex.pixels.size(); ++i)
        EXPECT_EQ(ex.pixels[i] == Untouched ? ex.cell : ex.z, out.depth[i])
            << "depth of pixel " << i;
}

// The range ends at the table's size, so a row added to the table is run without further
// registration.
INSTANTIATE_TEST_SUITE_P(Table, SpanFillExample, ::testing::Range<size_t>(0, Examples().size()));

} // namespace
