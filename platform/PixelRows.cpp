/*
 * Converts between RGB colours and the stored pixels of a row. The RGB functions work on top of
 * the raw ones: reading takes the raw value and looks it up or widens it, writing first turns the
 * colour into an index or packed word and then stores it. Callers pass an x inside the row, as
 * nothing here checks it.
 */
#include "platform/PixelRows.h"

#include "platform/ColorEnvironment.h"

namespace {

// Takes the smallest squared distance; on a tie the lower index stays. The start value exceeds the
// largest possible distance, 3 * 255 * 255 = 195075. An empty table gives 0.
int NearestIn(const uint32_t* colours, int count, uint32_t rgb)
{
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const uint32_t v = colours[i];
        const int dr = int(v >> 16 & 0xFF) - r, dg = int(v >> 8 & 0xFF) - g, db = int(v & 0xFF) - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

} // namespace

uint32_t ReadPixelValue(const PixelFormat& f, const uint8_t* row, int x)
{
    if (f.planes == 4) {
        uint32_t v = 0;
        // Plane p supplies bit p of the index. Pixel 10 is in byte 1 of each plane, shifted right
        // by 5.
        for (int p = 0; p < 4; ++p)
            v |= uint32_t(row[p * f.planeBytes + (x >> 3)] >> (7 - (x & 7)) & 1) << p;
        return v;
    }
    switch (f.bitsPerPixel) {
    case 1:
        return row[x >> 3] >> (7 - (x & 7)) & 1;
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8:
        return row[x];
    case 16:
        return uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
    case 24:
        return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8
            | uint32_t(row[3 * x + 2]) << 16;
    default:
        return uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x + 2]) << 16
            | uint32_t(row[4 * x + 3]) << 24;
    }
}

void WritePixelValue(const PixelFormat& f, uint8_t* row, int x, uint32_t v)
{
    if (f.planes == 4) {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        for (int p = 0; p < 4; ++p) {
            // Seven neighbouring pixels share the byte, so only this pixel's bit may change.
            uint8_t& b = row[p * f.planeBytes + (x >> 3)];
            b = (v >> p & 1) ? uint8_t(b | bit) : uint8_t(b & ~bit);
        }
        return;
    }
    switch (f.bitsPerPixel) {
    case 1: {
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (v & 1) ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
        return;
    }
    case 4:
        row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F))
                              : uint8_t((row[x >> 1] & 0x0F) | (v & 0x0F) << 4);
        return;
    case 8:
        row[x] = uint8_t(v);
        return;
    case 16:
        row[2 * x] = uint8_t(v);
        row[2 * x + 1] = uint8_t(v >> 8);
        return;
    case 24:
        row[3 * x] = uint8_t(v);
        row[3 * x + 1] = uint8_t(v >> 8);
        row[3 * x + 2] = uint8_t(v >> 16);
        return;
    default:
        row[4 * x] = uint8_t(v);
        row[4 * x + 1] = uint8_t(v >> 8);
        row[4 * x + 2] = uint8_t(v >> 16);
        row[4 * x + 3] = 0;
        return;
    }
}

uint32_t ReadPixelRGB(const PixelFormat& f, const uint8_t* row, int x)
{
    const uint32_t v = ReadPixelValue(f, row, x);
    // An index beyond the table, or a format without a table, reads as black.
    if (f.planes == 4 || f.bitsPerPixel <= 8)
        return f.colours && int(v) < f.colourCount ? f.colours[v] & 0xFFFFFF : 0;
    if (f.bitsPerPixel == 16) {
        // Five bits widen as the display widens them: the top bits repeat below.
        auto widen = [](uint32_t c) { return c << 3 | c >> 2; };
        // 16 becomes 128 + 4 = 132 and 31 becomes 248 + 7 = 255, so full white stays full.
        const uint32_t r = widen(v >> 10 & 31), g = widen(v >> 5 & 31), b = widen(v & 31);
        return r << 16 | g << 8 | b;
    }
    return v & 0xFFFFFF;
}

uint32_t PixelValueOf(const PixelFormat& f, uint32_t rgb)
{
    if (f.planes == 4 || f.bitsPerPixel <= 8) {
        if (f.environment) {
            // Each 8-bit part moves to the high byte of a 16-bit one.
            const RGB16 c{uint16_t((rgb >> 16 & 0xFF) << 8), uint16_t((rgb >> 8 & 0xFF) << 8),
                uint16_t((rgb & 0xFF) << 8)};
            // The environment's cells are coarse: a colour the table holds keeps its entry.
            const int i = f.environment->IndexOf(c);
            // Without a table there is nothing to compare with, and the environment's index
            // stands.
            if (!f.colours || (i < f.colourCount && (f.colours[i] & 0xFFFFFF) == (rgb & 0xFFFFFF)))
                return uint32_t(i);
            for (int k = 0; k < f.colourCount; ++k)
                if ((f.colours[k] & 0xFFFFFF) == (rgb & 0xFFFFFF))
                    return uint32_t(k);
            // No exact entry exists, so the environment's approximate index is used.
            return uint32_t(i);
        }
        return f.colours ? uint32_t(NearestIn(f.colours, f.colourCount, rgb)) : 0;
    }
    // Each part loses its low three bits: 0xFF8040 gives 31, 16 and 8, packed as 0x7E08.
    if (f.bitsPerPixel == 16)
        return (rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31);
    return rgb & 0xFFFFFF;
}

void WritePixelRGB(const PixelFormat& f, uint8_t* row, int x, uint32_t rgb)
{
    WritePixelValue(f, row, x, PixelValueOf(f, rgb));
}
