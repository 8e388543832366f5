/*
 * Reads, checks and builds mip texture records. MipTexHeader turns header bytes into fields and
 * back, while MipRuleHolds works on the raw bytes, so IsValidMip needs only the head of a file.
 * MakeMipTexture appends four levels to one buffer, taking the pixels of the smaller ones from
 * AverageBlockColor, and fills in the header last.
 */
#include "formats/Mip.h"

#include "formats/FileIO.h"

#include <algorithm>

MipTexHeader MipTexHeader::Parse(const uint8_t* p)
{
    MipTexHeader h;
    h.name = GetFixedName(p, kMipNameSize);
    h.width = GetU32(p + 16);
    h.height = GetU32(p + 20);
    for (int k = 0; k < 4; ++k)
        h.offsets[k] = GetU32(p + 24 + 4 * k);
    return h;
}

void MipTexHeader::Write(uint8_t* p) const
{
    SetFixedName(p, kMipNameSize, name);
    SetU32(p + 16, width);
    SetU32(p + 20, height);
    for (int k = 0; k < 4; ++k)
        SetU32(p + 24 + 4 * k, offsets[k]);
}

bool MipTexHeader::LevelsInside(uint64_t recordSize) const
{
    for (int k = 0; k < 4; ++k)
        if (!RangeInside(offsets[k], LevelSize(k), recordSize))
            return false;
    return true;
}

bool MipRuleHolds(const uint8_t* header)
{
    uint32_t width = GetU32(header + 16), height = GetU32(header + 20);
    // The subtraction wraps at 32 bits. For 64 x 64 with offsets 40 and 4136, 4136 - 4096 gives 40
    // and the rule holds.
    return uint32_t(GetU32(header + 28) - width * height) == GetU32(header + 24);
}

uint64_t MipRecordSize(uint32_t width, uint32_t height)
{
    uint64_t size = kMipHeaderSize;
    for (int k = 0; k < 4; ++k)
        size += uint64_t(width >> k) * uint64_t(height >> k);
    return size;
}

bool IsValidMip(const std::string& path)
{
    uint8_t header[kMipHeaderSize];
    // A short read or a negative error code fails this comparison, so the rule is not tried on
    // bytes that were not read.
    return ReadFileHead(path, header, sizeof header) == int64_t(sizeof header)
        && MipRuleHolds(header);
}

int AverageBlockColor(const uint8_t* indices, int count, const uint8_t* palette, int fullbrights)
{
    int threshold = 256 - std::clamp(fullbrights, 0, 256);
    int64_t sum[3] = {0, 0, 0};
    int64_t n = 0;
    bool bright = false;
    for (int i = 0; i < count; ++i) {
        int c = indices[i];
        // The first fullbright pixel discards the sums so far, and normal pixels after it are
        // skipped. With fullbrights 32 the threshold is 224, so of the indices 10, 230, 12 only
        // 230 counts.
        if (c >= threshold && !bright) {
            bright = true;
            sum[0] = sum[1] = sum[2] = 0;
            n = 0;
        }
        if (bright && c < threshold)
            continue;
        for (int ch = 0; ch < 3; ++ch)
            sum[ch] += palette[3 * c + ch];
        ++n;
    }
    int64_t avg[3] = {0, 0, 0};
    if (n > 0)
        for (int ch = 0; ch < 3; ++ch)
            avg[ch] = sum[ch] / n;
    int best = 0;
    // The distance to black is the one to beat, and index 0 stays the answer when no entry in the
    // range is strictly nearer.
    int64_t bestDist = avg[0] * avg[0] + avg[1] * avg[1] + avg[2] * avg[2];
    int first = bright ? threshold : 0;
    int last = bright ? 254 : std::min(threshold - 1, 255);
    for (int j = first; j <= last; ++j) {
        const uint8_t* e = palette + 3 * j;
        int64_t dr = avg[0] - e[0], dg = avg[1] - e[1], db = avg[2] - e[2];
        int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            best = j;
            bestDist = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

Bytes MakeMipTexture(uint8_t* pixels, uint32_t width, uint32_t height, const uint8_t* palette,
    const std::string& name, int fullbrights)
{
    // Multiples of 8 let the 8 x 8 blocks of the last level tile the image exactly, and the limit
    // of 2^30 pixels keeps the level offsets within 32 bits.
    if (width == 0 || height == 0 || width % 8 || height % 8
        || uint64_t(width) * height > (uint64_t(1) << 30))
        return {};
    Bytes out(kMipHeaderSize);
    out.reserve(size_t(MipRecordSize(width, height)));
    MipTexHeader h;
    h.name = name.substr(0, kMipNameSize);
    h.width = width;
    h.height = height;
    h.offsets[0] = uint32_t(kMipHeaderSize);
    size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i)
        if (pixels[i] == 255)
            pixels[i] = 0;
    out.insert(out.end(), pixels, pixels + count);
    uint8_t block[64];
    // Each level samples level 0, not the level before it, in blocks of 2, 4 and 8 pixels a side,
    // so 64 indices are the most a block holds. A 16 x 16 texture gets offsets 40, 296, 360 and
    // 376 and ends at 380 bytes.
    for (int k = 1; k < 4; ++k) {
        uint32_t s = 1u << k;
        h.offsets[k] = uint32_t(out.size());
        for (uint32_t y = 0; y < height; y += s)
            for (uint32_t x = 0; x < width; x += s) {
                int n = 0;
                for (uint32_t by = 0; by < s; ++by)
                    for (uint32_t bx = 0; bx < s; ++bx)
                        block[n++] = pixels[size_t(y + by) * width + x + bx];
                out.push_back(uint8_t(AverageBlockColor(block, n, palette, fullbrights)));
            }
    }
    h.Write(out.data());
    return out;
}
