// The file side of the BSP Map dialog: a compiled map as a 124-byte header (version and fifteen
// lump entries) of which the entity lump (0) and the texture lump (2) are read and written;
// every other lump is carried over byte for byte. Each operation loads the map whole, checks
// every lump and texture against the real size, and writes through a temporary file.
#pragma once
#include "formats/FileIO.h"
#include "formats/Mip.h"

#include <string>
#include <vector>

constexpr int kBspLumpCount = 15;
constexpr size_t kBspHeaderSize = 124;
constexpr int kBspEntities = 0;
constexpr int kBspTextures = 2;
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

bool IsValidBsp(const std::string& path);

class BspFile {
public:
    explicit BspFile(std::string path) : m_path(std::move(path)) {}

    // The non-empty texture names in map order; the dialog sorts and counts them.
    int LoadMipList(std::vector<std::string>& names, FileMessage* msg = nullptr) const;
    int ReadPreview(const std::string& name, int* width, int* height, Bytes& pixels,
        FileMessage* msg = nullptr) const;
    int SaveMip(
        const std::string& name, const std::string& mipPath, FileMessage* msg = nullptr) const;
    int ReplaceMipData(const std::string& name, const std::string& path, const uint8_t* palette,
        int fullbrights = 32, FileMessage* msg = nullptr) const;
    int RenameMip(
        const std::string& oldName, const std::string& newName, FileMessage* msg = nullptr) const;
    int CreateWadWithMip(const std::vector<std::string>& names, const std::string& wadPath,
        FileMessage* msg = nullptr) const;
    int AppendMipToWad(const std::vector<std::string>& names, const std::string& wadPath,
        FileMessage* msg = nullptr) const;
    int SaveEntities(const std::string& textPath, FileMessage* msg = nullptr) const;
    int ReplaceEntityLump(const std::string& textPath, FileMessage* msg = nullptr) const;

private:
    struct Map;
    int Load(Map& map, FileMessage* msg, const char* text) const;

    std::string m_path;
};
