// Small maps built here, for the map reader and the BSP Map dialog.
#pragma once
#include "formats/ByteIO.h"
#include "workstation/formats/BspFile.h"

#include <string>
#include <vector>

// A map of version 29: lump 0 the entities, lump 2 the textures, the others small blocks of
// distinct bytes; lumps aligned to 4 bytes as compilers write them. An empty texture is
// one the map lacks (its offset -1).
inline Bytes MakeBsp(
    const std::string& entities, const std::vector<Bytes>& textures, uint32_t version = 29)
{
    Bytes out(kBspHeaderSize, 0);
    BspHeader h;
    h.version = version;
    for (int i = 0; i < kBspLumpCount; ++i) {
        while (out.size() % 4)
            out.push_back(0xAB);
        Bytes lump;
        if (i == kBspEntities) {
            lump.assign(entities.begin(), entities.end());
            lump.push_back(0);
        } else if (i == kBspTextures) {
            PutU32(lump, uint32_t(textures.size()));
            uint32_t at = uint32_t(4 + 4 * textures.size());
            for (const Bytes& t : textures) {
                PutU32(lump, t.empty() ? 0xFFFFFFFFu : at);
                at += uint32_t(t.size());
            }
            for (const Bytes& t : textures)
                lump.insert(lump.end(), t.begin(), t.end());
        } else {
            lump.assign(size_t(3 + i), uint8_t(i));
        }
        h.lumps[i] = {uint32_t(out.size()), uint32_t(lump.size())};
        out.insert(out.end(), lump.begin(), lump.end());
    }
    h.Write(out.data());
    return out;
}
