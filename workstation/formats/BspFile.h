// The file side of the BSP Map dialog: a compiled map as a 124-byte header (version and fifteen
// lump entries) of which the entity lump (0) and the texture lump (2) are read and written;
// every other lump is carried over byte for byte. Each operation loads the map whole, checks
// every lump and texture against the real size, and writes through a temporary file.
#pragma once
#include "formats/BspHeader.h"
#include "formats/FileIO.h"
#include "formats/Mip.h"

#include <string>
#include <vector>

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
