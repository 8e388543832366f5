// The bytes of small WAD2 files of mip textures, built in code for the texture tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "formats/ByteIO.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"

// A WAD2 file of 8 x 8 mip textures; texture i has every index first + step i (by default
// i + 1).
inline std::vector<uint8_t> Wad(const std::vector<std::string>& names, int first = 1, int step = 1)
{
    std::vector<uint8_t> out(12, 0);
    std::vector<uint8_t> dir;
    for (size_t i = 0; i < names.size(); ++i) {
        WadLumpInfo l;
        l.filepos = uint32_t(out.size());
        l.type = TYP_MIPTEX;
        l.SetName(names[i]);
        MipTexHeader header;
        header.name = names[i];
        header.width = 8;
        header.height = 8;
        header.offsets[0] = 40;
        uint8_t raw[40];
        header.Write(raw);
        out.insert(out.end(), raw, raw + 40);
        out.insert(out.end(), 64, uint8_t(first + step * int(i)));
        l.disksize = l.size = 104;
        l.Put(dir);
    }
    std::memcpy(out.data(), "WAD2", 4);
    SetU32(&out[4], uint32_t(names.size()));
    SetU32(&out[8], uint32_t(out.size()));
    out.insert(out.end(), dir.begin(), dir.end());
    return out;
}
