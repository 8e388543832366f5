// Offscreen stand-ins, a synthetic colour environment and shade tables for painter tests.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "platform/PortCache.h"
#include "raster/PainterShade.h"
#include "raster/PainterTypes.h"

namespace paintertest {

constexpr uint8_t kSentinel = 0xA5;
constexpr uint8_t kBackground = 0x3C;

// Pixel memory with guard bytes before and after and sentinel padding at each row's end.
class Surface {
public:
    Surface(int bits, int width, int height) : bits_(bits), width_(width), height_(height)
    {
        rowBytes_ = ((width * bits + 31) / 32) * 4;
        const size_t words = (kGuard * 2 + static_cast<size_t>(rowBytes_) * height) / 4 + 1;
        storage_.assign(words, 0);
        bytes_ = reinterpret_cast<uint8_t*>(storage_.data());
        std::memset(bytes_, kSentinel, storage_.size() * 4);
        for (int y = 0; y < height; ++y) {
            rows_.push_back(Base() + static_cast<size_t>(y) * rowBytes_);
            std::memset(rows_.back(), kBackground, width * bits / 8);
        }
        MakeCurrent();
    }
    void MakeCurrent()
    {
        CurrentPortCache.width = static_cast<uint16_t>(width_);
        CurrentPortCache.height = static_cast<uint16_t>(height_);
        CurrentPortCache.rowBytes = static_cast<uint16_t>(rowBytes_);
        CurrentPortCache.baseAddress = Base();
        CurrentPortCache.planes = 1;
        CurrentPortCache.bitsPerPixel = static_cast<uint16_t>(bits_);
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
        const uint8_t* p = rows_[y] + x * (bits_ / 8);
        uint32_t v = 0;
        std::memcpy(&v, p, bits_ / 8);
        return v;
    }
    uint32_t BackgroundPixel() const
    {
        uint32_t v = 0;
        std::memset(&v, kBackground, bits_ / 8);
        return v;
    }
    // Guard bytes and row padding still hold the sentinel.
    bool SentinelsIntact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (bytes_[i] != kSentinel)
                return false;
        const uint8_t* end = bytes_ + kGuard + static_cast<size_t>(rowBytes_) * height_;
        for (int i = 0; i < kGuard; ++i)
            if (end[i] != kSentinel)
                return false;
        for (int y = 0; y < height_; ++y)
            for (int i = width_ * bits_ / 8; i < rowBytes_; ++i)
                if (rows_[y][i] != kSentinel)
                    return false;
        return true;
    }

private:
    static constexpr int kGuard = 64;
    int bits_, width_, height_, rowBytes_;
    std::vector<uint32_t> storage_;
    uint8_t* bytes_;
    std::vector<uint8_t*> rows_;
};

// Direct depths: pixels made from the 8-bit channels; 8 bits: four indices from red.
class SyntheticEnvironment : public ColorEnvironment {
public:
    explicit SyntheticEnvironment(int bits) : bits_(bits) {}
    uint32_t ColorToFillWord(const RGB16& c) const override
    {
        if (bits_ == 8)
            return (c.red >> 8) * 0x01010101u;
        return ColorToPatternWord(c);
    }
    uint32_t ColorToPatternWord(const RGB16& c) const override
    {
        const uint32_t r = c.red >> 8, g = c.green >> 8, b = c.blue >> 8;
        switch (bits_) {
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
                for (int slot = 0; slot < 4; ++slot)
                    maps_[level][slot][i] = static_cast<uint8_t>(slot * 64 + level);
                p16_[level][i] = static_cast<uint16_t>(level << 8 | i);
                p24_[level][i] = 0x77000000u | 0x110000u | level << 8 | i; // top byte must not land
                p32_[level][i] = 0xC0000000u | 0x220000u | level << 8 | i;
            }
            for (int slot = 0; slot < kShadeSlots; ++slot)
                rows_[level][slot] = nullptr;
            for (int slot = 0; slot < 4; ++slot)
                rows_[level][12 + slot] = maps_[level][slot];
            rows_[level][18] = p32_[level];
            rows_[level][19] = p16_[level];
            rows_[level][20] = p24_[level];
        }
        ShadeDeviceRows = rows_;
    }
    ~SyntheticShadeTables() { ShadeDeviceRows = nullptr; }

    // The pixel value a level gives colour index i at a depth (8 bits: map slot 12..15).
    uint32_t Pixel(int bits, int level, int index, int slot8 = 0) const
    {
        switch (bits) {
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
    uint8_t maps_[kShadeLevels][4][256];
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
