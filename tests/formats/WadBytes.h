// The bytes of small WAD2 files built in code for the tests: lumps laid out one after another
// from the header on, the directory after them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/ByteIO.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"

struct WadTestLump {
    std::string name;
    uint8_t type;
    Bytes data;
};

// The lumps in their order; `gap` bytes 0xEE stand before lump `gapAt`, if there is one.
inline Bytes WadBytes(
    const std::vector<WadTestLump>& lumps, size_t gapAt = SIZE_MAX, size_t gap = 0)
{
    Bytes out(12, 0);
    Bytes dir;
    for (size_t i = 0; i < lumps.size(); ++i) {
        if (i == gapAt)
            out.insert(out.end(), gap, 0xEE);
        WadLumpInfo l;
        l.filepos = uint32_t(out.size());
        l.disksize = l.size = uint32_t(lumps[i].data.size());
        l.type = lumps[i].type;
        l.SetName(lumps[i].name);
        l.Put(dir);
        out.insert(out.end(), lumps[i].data.begin(), lumps[i].data.end());
    }
    std::memcpy(out.data(), "WAD2", 4);
    SetU32(&out[4], uint32_t(lumps.size()));
    SetU32(&out[8], uint32_t(out.size()));
    out.insert(out.end(), dir.begin(), dir.end());
    return out;
}

// A mip texture's lump: its header, then w x h pixels of the first level, `pixel(x, y)` each.
template <class Pixel>
Bytes MipLumpBytes(const std::string& name, uint32_t w, uint32_t h, Pixel pixel)
{
    MipTexHeader header;
    header.name = name;
    header.width = w;
    header.height = h;
    header.offsets[0] = 40;
    uint8_t raw[40];
    header.Write(raw);
    Bytes out(raw, raw + 40);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            out.push_back(uint8_t(pixel(x, y)));
    return out;
}

// A WAD2 file of 8 x 8 mip textures; texture i has every index first + step i (by default
// i + 1).
inline Bytes Wad(const std::vector<std::string>& names, int first = 1, int step = 1)
{
    std::vector<WadTestLump> lumps;
    for (size_t i = 0; i < names.size(); ++i) {
        const int index = first + step * int(i);
        lumps.push_back(
            {names[i], TYP_MIPTEX, MipLumpBytes(names[i], 8, 8, [index](uint32_t, uint32_t) {
                 return index;
             })});
    }
    return WadBytes(lumps);
}
