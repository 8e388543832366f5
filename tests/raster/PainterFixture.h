// Offscreen stand-ins, a synthetic colour environment and shade tables for painter tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "platform/PortCache.h"
#include "raster/PainterDepth.h"
#include "raster/PainterShade.h"
#include "raster/PainterTypes.h"

namespace paintertest {

constexpr uint8_t kSentinel = 0xA5;
constexpr uint8_t kBackground = 0x3C;
constexpr uint32_t kBackgroundIndex4 = 0xA; // 4-bit packed and four-plane backgrounds

// Pixel memory with guard bytes before and after and sentinel padding at the end of each row
// (of each plane row, for four planes). bits is the bits of one pixel's value: 4 with four
// planes means one bit per plane. padBytes (a multiple of 4) lengthens every (plane) row.
class Surface {
public:
    Surface(int bits, int width, int height, int planes = 1, int padBytes = 0)
        : bits_(bits), width_(width), height_(height), planes_(planes)
    {
        rowBytes_ = ((width * PlaneBits() + 31) / 32) * 4 + padBytes;
        const size_t stride = static_cast<size_t>(rowBytes_) * planes_;
        const size_t words = (kGuard * 2 + stride * height) / 4 + 1;
        storage_.assign(words, 0);
        bytes_ = reinterpret_cast<uint8_t*>(storage_.data());
        std::memset(bytes_, kSentinel, storage_.size() * 4);
        for (int y = 0; y < height; ++y) {
            rows_.push_back(Base() + stride * y);
            for (int x = 0; x < width; ++x)
                Set(x, y, BackgroundPixel());
        }
        MakeCurrent();
    }
    void MakeCurrent()
    {
        CurrentPortCache.width = static_cast<uint16_t>(width_);
        CurrentPortCache.height = static_cast<uint16_t>(height_);
        CurrentPortCache.rowBytes = static_cast<uint16_t>(rowBytes_);
        CurrentPortCache.baseAddress = Base();
        CurrentPortCache.planes = static_cast<uint16_t>(planes_);
        CurrentPortCache.bitsPerPixel = static_cast<uint16_t>(PlaneBits());
        CurrentPortCache.hasPixels = 1;
        CurrentPortCache.rowTable = rows_.data();
        CurrentPortCache.xOrigin = 0;
        CurrentPortCache.yOrigin = 0;
    }
    uint8_t* Base() { return bytes_ + kGuard; }
    int RowBytes() const { return rowBytes_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Bits() const { return bits_; }
    uint8_t* Row(int y) { return rows_[y]; }

    uint32_t Get(int x, int y) const
    {
        const uint8_t* row = rows_[y];
        if (planes_ == 4) {
            uint32_t v = 0;
            for (int k = 0; k < 4; ++k)
                v |= ((row[k * rowBytes_ + (x >> 3)] >> (7 - (x & 7))) & 1u) << k;
            return v;
        }
        if (bits_ == 4)
            return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        uint32_t v = 0;
        std::memcpy(&v, row + x * (bits_ / 8), bits_ / 8);
        return v;
    }
    uint32_t BackgroundPixel() const
    {
        if (bits_ == 4)
            return kBackgroundIndex4;
        uint32_t v = 0;
        std::memset(&v, kBackground, bits_ / 8);
        return v;
    }
    // Guard bytes and the padding bits after the last pixel of every (plane) row still hold
    // the sentinel.
    bool SentinelsIntact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (bytes_[i] != kSentinel)
                return false;
        const uint8_t* end = bytes_ + kGuard + static_cast<size_t>(rowBytes_) * planes_ * height_;
        for (int i = 0; i < kGuard; ++i)
            if (end[i] != kSentinel)
                return false;
        for (int y = 0; y < height_; ++y)
            for (int k = 0; k < planes_; ++k) {
                const uint8_t* row = rows_[y] + k * rowBytes_;
                for (int bit = width_ * PlaneBits(); bit < rowBytes_ * 8; ++bit) {
                    const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit & 7));
                    if ((row[bit >> 3] & mask) != (kSentinel & mask))
                        return false;
                }
            }
        return true;
    }

private:
    int PlaneBits() const { return bits_ / planes_; }
    void Set(int x, int y, uint32_t v)
    {
        uint8_t* row = rows_[y];
        if (planes_ == 4) {
            for (int k = 0; k < 4; ++k) {
                uint8_t& b = row[k * rowBytes_ + (x >> 3)];
                const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
                b = static_cast<uint8_t>(((v >> k) & 1) ? (b | mask) : (b & ~mask));
            }
        } else if (bits_ == 4) {
            uint8_t& b = row[x >> 1];
            b = static_cast<uint8_t>((x & 1) ? ((b & 0xF0) | v) : ((b & 0x0F) | v << 4));
        } else {
            std::memcpy(row + x * (bits_ / 8), &v, bits_ / 8);
        }
    }
    static constexpr int kGuard = 64;
    int bits_, width_, height_, planes_, rowBytes_;
    std::vector<uint32_t> storage_;
    uint8_t* bytes_;
    std::vector<uint8_t*> rows_;
};

// 4-bit pattern cells of a colour: c0 and c1 from red's low and high nibble, c2 and c3 from
// green's.
inline uint32_t Cell(const RGB16& c, int cell)
{
    const uint32_t v = cell < 2 ? c.red >> 8 : c.green >> 8;
    return (cell & 1) ? v >> 4 : v & 15;
}

// Direct depths: pixels made from the 8-bit channels; 8 bits: four indices from red; 4 bits
// (packed or planes): cells c3 c2 c3 c2 c1 c0 c1 c0 from the top nibble, the fill word c3.
class SyntheticEnvironment : public ColorEnvironment {
public:
    explicit SyntheticEnvironment(int bits) : bits_(bits) {}
    uint32_t ColorToFillWord(const RGB16& c) const override
    {
        if (bits_ == 8)
            return (c.red >> 8) * 0x01010101u;
        if (bits_ == 4)
            return Cell(c, 3) * 0x11111111u;
        return ColorToPatternWord(c);
    }
    uint32_t ColorToPatternWord(const RGB16& c) const override
    {
        const uint32_t r = c.red >> 8, g = c.green >> 8, b = c.blue >> 8;
        switch (bits_) {
        case 4:
            return Cell(c, 3) << 28 | Cell(c, 2) << 24 | Cell(c, 3) << 20 | Cell(c, 2) << 16
                | Cell(c, 1) << 12 | Cell(c, 0) << 8 | Cell(c, 1) << 4 | Cell(c, 0);
        case 8:
            return r | ((r + 1) & 0xFF) << 8 | ((r + 2) & 0xFF) << 16 | ((r + 3) & 0xFF) << 24;
        case 16: {
            const uint32_t p = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
            return p | p << 16;
        }
        default:
            return b | g << 8 | r << 16;
        }
    }

private:
    int bits_;
};

// Puts back the depth routing a test changed; the scratch rows stay as they are now, since the
// painters may have grown them meanwhile.
inline void RestoreDepthRouting(const DepthBufferState& saved)
{
    const DepthBufferState now = DepthBuffer;
    DepthBuffer = saved;
    DepthBuffer.clearedTestRow = now.clearedTestRow;
    DepthBuffer.scratchWriteRow = now.scratchWriteRow;
    DepthBuffer.scratchCells = now.scratchCells;
}

inline RGB16 Colour(int r, int g, int b)
{
    return RGB16{static_cast<uint16_t>(r * 257), static_cast<uint16_t>(g * 257),
        static_cast<uint16_t>(b * 257)};
}

// Shade tables with recognisable entries: level and index readable from every pixel form.
class SyntheticShadeTables {
public:
    SyntheticShadeTables()
    {
        for (int level = 0; level < kShadeLevels; ++level) {
            for (int i = 0; i < 256; ++i) {
                for (int slot = 0; slot < 4; ++slot) {
                    maps_[level][slot][i] = static_cast<uint8_t>(slot * 64 + level);
                    cells_[level][slot][i] = static_cast<uint8_t>(Nibble(level, slot, i) * 0x11);
                }
                p16_[level][i] = static_cast<uint16_t>(level << 8 | i);
                p24_[level][i] = 0x77000000u | 0x110000u | level << 8 | i; // top byte must not land
                p32_[level][i] = 0xC0000000u | 0x220000u | level << 8 | i;
            }
            for (int slot = 0; slot < kShadeSlots; ++slot)
                rows_[level][slot] = nullptr;
            for (int slot = 0; slot < 4; ++slot) {
                rows_[level][8 + slot] = cells_[level][slot];
                rows_[level][12 + slot] = maps_[level][slot];
            }
            rows_[level][18] = p32_[level];
            rows_[level][19] = p16_[level];
            rows_[level][20] = p24_[level];
        }
        ShadeDeviceRows = rows_;
    }
    ~SyntheticShadeTables() { ShadeDeviceRows = nullptr; }

    // The pixel value a level gives colour index i at a depth (8 bits: map slot 12..15; 4 bits:
    // cell slot 8..11, cells c3, c2, c1, c0).
    uint32_t Pixel(int bits, int level, int index, int slot8 = 0) const
    {
        switch (bits) {
        case 4:
            return Nibble(level, slot8, index);
        case 8:
            return maps_[level][slot8][index];
        case 16:
            return p16_[level][index];
        case 24:
            return p24_[level][index] & 0xFFFFFF;
        default:
            return p32_[level][index];
        }
    }

private:
    // Neighbouring levels and any two cells give different nibbles.
    static uint32_t Nibble(int level, int slot, int index)
    {
        return (level + 4 * slot + index) & 15;
    }
    uint8_t maps_[kShadeLevels][4][256];
    uint8_t cells_[kShadeLevels][4][256];
    uint16_t p16_[kShadeLevels][256];
    uint32_t p24_[kShadeLevels][256];
    uint32_t p32_[kShadeLevels][256];
    ShadeSlotRow rows_[kShadeLevels];
};

// A clip double: answers a scripted clipped polygon (16.16 vertices, flags, values), or
// converts the input unchanged when nothing is scripted. Segments pass unchanged.
class ScriptedClip : public PainterClip {
public:
    bool empty = false;
    bool reject = false;
    std::vector<ClipVertex> script;
    std::vector<uint8_t> flags;
    std::vector<int32_t> values;
    int calls = 0;

    bool IsEmpty() const override { return empty; }
    int ClipPolygon(const PainterVertex* points, int count, ClipVertex** outPoints,
        uint8_t** outFlags, int* outCount, int) override
    {
        ++calls;
        if (reject)
            return -1;
        Prepare(points, count, nullptr);
        *outPoints = out_.data();
        if (outFlags)
            *outFlags = outFlags_.data();
        *outCount = static_cast<int>(out_.size());
        return 0;
    }
    int ClipPolygonWithValues(const PainterVertex* points, int count, ClipVertex** outPoints,
        int* outCount, const int32_t* inValues, int32_t** outValues, int) override
    {
        ++calls;
        if (reject)
            return -1;
        Prepare(points, count, inValues);
        *outPoints = out_.data();
        *outValues = outValues_.data();
        *outCount = static_cast<int>(out_.size());
        return 0;
    }
    int ClipSegment(ClipVertex*, ClipVertex*) override { return empty || reject ? -1 : 0; }

private:
    void Prepare(const PainterVertex* points, int count, const int32_t* inValues)
    {
        out_.clear();
        outFlags_.clear();
        outValues_.clear();
        if (!script.empty()) {
            out_ = script;
            outFlags_ = flags.empty() ? std::vector<uint8_t>(script.size(), 1) : flags;
            outValues_ = values;
            outValues_.resize(script.size(), 0);
            return;
        }
        for (int i = 0; i < count; ++i) {
            out_.push_back({static_cast<int16_t>(points[i].x) * 65536,
                static_cast<int16_t>(points[i].y) * 65536, static_cast<int32_t>(points[i].z)});
            outFlags_.push_back(1);
            outValues_.push_back(inValues ? inValues[i] : 0);
        }
    }
    std::vector<ClipVertex> out_;
    std::vector<uint8_t> outFlags_;
    std::vector<int32_t> outValues_;
};

} // namespace paintertest
