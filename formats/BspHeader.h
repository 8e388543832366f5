// The header of a compiled map: a version and fifteen lumps, each an offset from the file's start
// and a length, little-endian. The workstation's map editor and the compile front end read it.
#pragma once
#include "formats/ByteIO.h"

#include <string>

constexpr int kBspLumpCount = 15;
constexpr size_t kBspHeaderSize = 124;
constexpr int kBspEntities = 0;
constexpr int kBspPlanes = 1;
constexpr int kBspTextures = 2;
constexpr int kBspModels = 14;
// The version the game writes and reads.
constexpr uint32_t kBspKnownVersion = 29;

struct BspLump {
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct BspHeader {
    uint32_t version = 0;
    BspLump lumps[kBspLumpCount];
    static BspHeader Parse(const uint8_t* p);
    void Write(uint8_t* p) const;
};

// Why the file is no map the game can load: it cannot be read, is empty or shorter than its
// header, has a version the game does not read (29, or the larger BSP2 layouts), a lump runs
// past its end, or it holds no entities, planes or models. Empty when the file is one.
std::string BspUnreadableReason(const std::string& path);
