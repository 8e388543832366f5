// The mip texture record: a 40-byte header (16-byte name, width, height, four level offsets
// from the record's start) and four levels of palette indices, full size down to an eighth.
#pragma once
#include "formats/ByteIO.h"

#include <string>

constexpr size_t kMipHeaderSize = 40;
constexpr size_t kMipNameSize = 16;

struct MipTexHeader {
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t offsets[4] = {};

    // Reads a header from 40 bytes.
    static MipTexHeader Parse(const uint8_t* p);
    void Write(uint8_t* p) const;
    // Level k's size in bytes, (width >> k) * (height >> k), in 64 bits.
    uint64_t LevelSize(int k) const { return uint64_t(width >> k) * uint64_t(height >> k); }
    // Every level lies inside a record of `recordSize` bytes.
    bool LevelsInside(uint64_t recordSize) const;
};

// The consistency rule: offset 1 - width * height equals offset 0, in 32-bit arithmetic.
bool MipRuleHolds(const uint8_t* header);
// Size of a record laid out level after level: 40 + width * height * 85 / 64.
uint64_t MipRecordSize(uint32_t width, uint32_t height);

// Whether the file's first 40 bytes pass the rule (nothing else is looked at).
bool IsValidMip(const std::string& path);

// The colour chosen for one block of a smaller level. Indices at or above 256 - fullbrights
// are fullbright: a block holding one is coloured from its fullbright pixels alone and answered
// with a fullbright index (or 0). Index 255 is never answered.
int AverageBlockColor(const uint8_t* indices, int count, const uint8_t* palette, int fullbrights);

// A complete record built from level 0 (width x height indices). Every 255 in `pixels` is set to
// 0 first. Width and height must be positive multiples of 8, else the result is empty.
Bytes MakeMipTexture(uint8_t* pixels, uint32_t width, uint32_t height, const uint8_t* palette,
    const std::string& name, int fullbrights = 32);
