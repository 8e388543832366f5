// A deliberately naive model of the span fillers, for the tests: texel positions from exact
// 64-bit coordinates (floor division, mirroring by the parity of the period number), texels
// read straight from the texture buffer, and each format's conversion written per channel from
// the tables the fillers are built to.
#pragma once
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster/SpanFill.h"

namespace span_test {

constexpr int Band = 16; // sentinel bytes (or cells) around every destination

enum class TexKind {
    Byte,
    Word,
    Triple,
    Quad,
    Planar
};

inline TexKind TextureKindOf(int format)
{
    switch (format) {
    case 5:
    case 6:
    case 7:
    case 8:
        return TexKind::Word;
    case 9:
        return TexKind::Triple;
    case 10:
        return TexKind::Quad;
    case 13:
        return TexKind::Planar;
    default:
        return TexKind::Byte;
    }
}

inline int DestBytesPerPixel(int format)
{
    switch (format) {
    case 1:
    case 5:
        return 1;
    case 2:
    case 6:
        return 2;
    case 3:
    case 7:
    case 9:
        return 3;
    case 4:
    case 8:
    case 10:
        return 4;
    default:
        return 0; // 4-bit destinations
    }
}

inline int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Texel index on one axis for a 16.16 coordinate.
inline int AxisIndex(int64_t coord, int size, bool mirror)
{
    const int64_t whole = FloorDiv(coord, 65536);
    const int64_t period = FloorDiv(whole, size);
    int64_t m = whole - period * size;
    if (mirror && (period & 1))
        m = size - 1 - m;
    return int(m);
}

// Everything one span needs, built in code. Buffers carry sentinel bands.
struct SpanScene {
    int format = 0;
    unsigned flags = 0;
    int width = 1, height = 1;
    int pitch = 0; // bytes from one texture row to the next
    int texStride = 0; // planar textures: bytes from one plane to the next
    std::vector<uint8_t> texture;
    std::vector<const uint8_t*> rows;
    std::vector<uint8_t> mapA, mapB;
    std::vector<uint16_t> map16;
    std::vector<uint32_t> map32, otherMap32;
    std::vector<uint8_t> dest;
    size_t destStart = 0; // offset of the first pixel's byte
    int destStride = 0; // planar destinations
    std::vector<uint32_t> depthTest, depthWrite;
    bool sharedDepth = false;
    int startBit = 0;
    SpanRecord rec{};

    // Read through the row table when there is one, as the fillers must.
    uint32_t Texel(int col, int row) const
    {
        const uint8_t* r = rows.empty() ? texture.data() + size_t(row) * pitch : rows[size_t(row)];
        switch (TextureKindOf(format)) {
        case TexKind::Byte:
            return r[col];
        case TexKind::Word:
            return r[2 * col] | r[2 * col + 1] << 8;
        case TexKind::Triple:
            return r[3 * col] | r[3 * col + 1] << 8 | r[3 * col + 2] << 16;
        case TexKind::Quad:
            return uint32_t(r[4 * col]) | uint32_t(r[4 * col + 1]) << 8
                | uint32_t(r[4 * col + 2]) << 16 | uint32_t(r[4 * col + 3]) << 24;
        case TexKind::Planar: {
            uint32_t c = 0;
            for (int k = 0; k < 4; ++k)
                c |= ((r[k * texStride + col / 8] >> (7 - col % 8)) & 1u) << k;
            return c;
        }
        }
        return 0;
    }
    void SetTexel(int col, int row, uint32_t t)
    {
        uint8_t* r = texture.data() + size_t(row) * pitch;
        switch (TextureKindOf(format)) {
        case TexKind::Byte:
            r[col] = uint8_t(t);
            break;
        case TexKind::Word:
            r[2 * col] = uint8_t(t);
            r[2 * col + 1] = uint8_t(t >> 8);
            break;
        case TexKind::Triple:
            for (int b = 0; b < 3; ++b)
                r[3 * col + b] = uint8_t(t >> (8 * b));
            break;
        case TexKind::Quad:
            for (int b = 0; b < 4; ++b)
                r[4 * col + b] = uint8_t(t >> (8 * b));
            break;
        case TexKind::Planar:
            for (int k = 0; k < 4; ++k) {
                uint8_t& byte = r[k * texStride + col / 8];
                const uint8_t bit = uint8_t(0x80 >> (col % 8));
                byte = (t >> k & 1) ? (byte | bit) : (byte & ~bit);
            }
            break;
        }
    }
};

// Shade terms of the 5-5-5 formats, as the table lists them per pair of levels.
inline const char* const ShadeFormula[16] = {"t", "t-h4", "t-h3", "t-h2+h4", "t-h2", "h1+h2-h4",
    "h1+h3", "h1+h4", "h1", "h1-h4", "h2+h3", "h2+h4", "h2", "h3+h4", "h3", "h4"};

// Evaluates a formula on one channel: t is the channel, hN the channel shifted right by N.
// The widened forms use "t" for e and add e >> 5 at the brightest pair.
inline uint32_t EvalShade(const char* f, uint32_t t)
{
    int64_t r = 0;
    int sign = 1;
    for (const char* p = f; *p; ++p) {
        if (*p == '+')
            sign = 1;
        else if (*p == '-')
            sign = -1;
        else if (*p == 't')
            r += sign * int64_t(t);
        else if (*p == 'h') {
            r += sign * int64_t(t >> (p[1] - '0'));
            ++p;
        }
    }
    return uint32_t(r);
}

inline uint32_t Shade16(uint32_t t, int level)
{
    const int k = level / 2;
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch)
        out |= EvalShade(ShadeFormula[k], (t >> (5 * ch)) & 31) << (5 * ch);
    if (ShadeFormula[k][0] == 't')
        out |= t & 0x8000;
    return out;
}

inline uint32_t Shade24(uint32_t t, int level)
{
    const int k = level / 2;
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t e = ((t >> (5 * ch)) & 31) << 3;
        uint32_t c = EvalShade(ShadeFormula[k], e);
        if (k == 0)
            c += e >> 5;
        out |= c << (8 * ch);
    }
    return out;
}

inline uint32_t Reduce4(uint32_t c8) { return ((c8 - (c8 >> 4) + 8) & 0xF0) >> 4; }

// Expected destination and depth rows after the span.
inline void RunOracle(
    const SpanScene& s, std::vector<uint8_t>& dest, std::vector<uint32_t>& depthWrite)
{
    const SpanRecord& r = s.rec;
    const bool mirrorU = s.flags & SpanMirrorColumns, mirrorV = s.flags & SpanMirrorRows;
    const bool keyed = s.flags & SpanKeyColor;
    const bool grouped = s.format == 0 || s.format == 12 || s.format == 13;
    for (int i = 0; i < r.count; ++i) {
        const int64_t step = grouped ? i + 1 : i;
        const int col = AxisIndex(int64_t(r.u) + step * r.du, s.width, mirrorU);
        const int row = AxisIndex(int64_t(r.v) + step * r.dv, s.height, mirrorV);
        const uint32_t z = r.z + uint32_t(i) * uint32_t(r.dz);
        if (z < s.depthTest[Band + i])
            continue;
        const uint32_t t = s.Texel(col, row);
        uint32_t key = r.keyColor;
        if (TextureKindOf(s.format) == TexKind::Byte)
            key &= 0xFF;
        if (TextureKindOf(s.format) == TexKind::Word)
            key &= 0xFFFF;
        if (TextureKindOf(s.format) == TexKind::Planar)
            key &= 0xF;
        if (keyed && t == key)
            continue;
        depthWrite[Band + i] = z;
        const int bpp = DestBytesPerPixel(s.format);
        uint8_t* px = dest.data() + s.destStart + size_t(i) * bpp;
        auto put = [&](uint32_t value) {
            for (int b = 0; b < bpp; ++b)
                px[b] = uint8_t(value >> (8 * b));
        };
        switch (s.format) {
        case 1:
            put((i % 2 ? s.mapB : s.mapA)[t]);
            break;
        case 2:
            put(s.map16[t]);
            break;
        case 3:
        case 4:
            put(s.map32[t]);
            break;
        case 5: {
            const uint32_t red = (t >> 10) & 31, green = (t >> 5) & 31, blue = t & 31;
            const uint32_t entry = SpanInverseColorTable[Reduce4(red << 3) * 256
                + Reduce4(green << 3) * 16 + Reduce4(blue << 3)];
            const uintptr_t addr = reinterpret_cast<uintptr_t>(s.rec.dest) + i;
            const int byteIndex = int(r.ditherShift / 8) + int((addr >> 1) & 1);
            put((i % 2 ? s.mapB : s.mapA)[(entry >> (8 * byteIndex)) & 0xFF]);
            break;
        }
        case 6:
            put(Shade16(t, r.shadeLevel));
            break;
        case 7:
        case 8:
            put(Shade24(t, r.shadeLevel));
            break;
        case 9:
        case 10:
            put(t);
            break;
        case 0: {
            const int x = s.startBit + i;
            uint8_t& byte = dest[s.destStart + x / 2];
            if (x % 2 == 0)
                byte = uint8_t((byte & 0x0F) | ((s.mapA[t] >> 4) << 4));
            else
                byte = uint8_t((byte & 0xF0) | (s.mapB[t] & 0x0F));
            break;
        }
        case 12:
        case 13: {
            const int x = s.startBit + i;
            uint32_t colour = t;
            if (s.format == 12)
                colour = x % 2 == 0 ? s.mapA[t] >> 4 : s.mapB[t] & 0x0F;
            for (int k = 0; k < 4; ++k) {
                uint8_t& byte = dest[s.destStart + size_t(k) * s.destStride + x / 8];
                const uint8_t bit = uint8_t(0x80 >> (x % 8));
                byte = (colour >> k & 1) ? (byte | bit) : (byte & ~bit);
            }
            break;
        }
        default:
            break;
        }
    }
}

// Bytes per texel of the formats that draw 32-bit pixels from 8-, 16- and 32-bit texels.
inline int WideFormatTexelBytes(int format) { return format == 4 ? 1 : format == 8 ? 2 : 4; }

// A scene of one of those formats with random 32-bit colour maps and empty 8-bit ones; the
// texture, destination and span are the test's own.
inline SpanScene RandomMapScene(
    int format, unsigned flags, int width, int height, std::mt19937& rng)
{
    SpanScene s;
    s.format = format;
    s.flags = flags;
    s.width = width;
    s.height = height;
    s.mapA.assign(256, 0);
    s.mapB.assign(256, 0);
    s.map32.resize(256);
    for (auto& m : s.map32)
        m = rng();
    s.otherMap32 = s.map32;
    return s;
}

// The texel value a keyed span of those formats leaves undrawn.
inline uint32_t WideFormatKey(int format)
{
    return format == 4 ? 0xFF : format == 8 ? 0x7FFF : 0x00FFFFFF;
}

// Puts the starting span path back however a test that forces one ends.
struct RestoreSpanPath {
    ~RestoreSpanPath() { SetSpanFillPath(SpanFillStartPath()); }
};

// Sets the span count pixels long over random destination bytes and depth cells, with every
// hiddenEvery-th cell from the first (none for 0) nearer than any span.
inline void FillSpanTargets(SpanScene& s, int count, int hiddenEvery, std::mt19937& rng)
{
    s.rec.count = count;
    s.destStart = Band;
    s.dest.resize(Band + size_t(count) * 4 + Band);
    for (auto& b : s.dest)
        b = uint8_t(rng());
    s.rec.dest = s.dest.data() + Band;
    s.depthTest.assign(size_t(count) + 2 * Band, 0);
    for (int i = 0; hiddenEvery > 0 && i < count; i += hiddenEvery)
        s.depthTest[Band + size_t(i)] = 0xFFFFFFF0u;
    s.depthWrite.resize(s.depthTest.size());
    for (auto& d : s.depthWrite)
        d = rng();
    s.rec.depthTest = s.depthTest.data() + Band;
    s.rec.depthWrite = s.depthWrite.data() + Band;
}

// Sets the texel the scene's span reads at its pixel i to t.
inline void SetTexelUnderPixel(SpanScene& s, int i, uint32_t t)
{
    const SpanRecord& r = s.rec;
    const int col
        = AxisIndex(int64_t(r.u) + int64_t(i) * r.du, s.width, (s.flags & SpanMirrorColumns) != 0);
    const int row
        = AxisIndex(int64_t(r.v) + int64_t(i) * r.dv, s.height, (s.flags & SpanMirrorRows) != 0);
    s.SetTexel(col, row, t);
}

// Where a span starts and how it steps, 16.16.
struct SpanCoordinateCase {
    const char* name;
    int32_t u, du, v, dv;
};

// A scene of one of those formats over rows pitch bytes apart, no texel the key (whose first
// byte is odd), count pixels long; the destination and depth cells get random bytes and, with
// hiddenEvery, every so many depth cells from the first hide their pixel. The span's coordinates,
// shade level and key colour are the test's own.
inline SpanScene KeyedWideScene(int format, unsigned flags, int width, int height, int pitch,
    int count, int hiddenEvery, std::mt19937& rng)
{
    SpanScene s = RandomMapScene(format, flags, width, height, rng);
    s.pitch = pitch;
    s.texture.resize(size_t(pitch) * size_t(height - 1) + size_t(width) * 4);
    const int bytes = WideFormatTexelBytes(format);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < bytes; ++b)
                s.texture[size_t(r) * pitch + size_t(x) * bytes + b]
                    = uint8_t(rng() & (b ? 0xFF : 0xFE));
    for (int r = 0; r < height; ++r)
        s.rows.push_back(s.texture.data() + size_t(r) * pitch);
    SpanRecord& rec = s.rec;
    rec.uMask = width - 1;
    rec.width = width;
    rec.vMask = height - 1;
    rec.height = height;
    rec.colorMapA = s.map32.data();
    rec.colorMapB = s.map32.data();
    rec.rows = s.rows.data();
    rec.z = 9000;
    rec.dz = 3;
    FillSpanTargets(s, count, hiddenEvery, rng);
    return s;
}

// Draws the scene with its entry and compares destination and depth with the model's.
inline void ExpectSpanDrawsAsModel(SpanScene& s)
{
    std::vector<uint8_t> dest = s.dest;
    std::vector<uint32_t> depth = s.depthWrite;
    RunOracle(s, dest, depth);
    SpanFillTable[SpanFillIndex(s.flags, s.format)](&s.rec);
    EXPECT_EQ(dest, s.dest);
    EXPECT_EQ(depth, s.depthWrite);
}

} // namespace span_test
