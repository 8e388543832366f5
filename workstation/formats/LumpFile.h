// Graphic lumps (width, height, then width x height indices) and the mip texture file's level
// exchange with PCX pictures.
#pragma once
#include "formats/FileIO.h"

#include <string>

bool IsValidLump(const std::string& path);
int LoadLump(
    const std::string& path, int* width, int* height, Bytes& pixels, FileMessage* msg = nullptr);
Bytes MakeLump(const uint8_t* pixels, uint32_t width, uint32_t height);
// Converts the lump to a PCX picture.
int ConvertLumpToPcx(const std::string& lumpPath, const std::string& pcxPath,
    const uint8_t* palette, FileMessage* msg = nullptr);
// The end of an external edit: the lump becomes the (remapped) picture. A missing or invalid
// picture, or a lump that cannot be written, leaves the lump as it was.
int ReplaceLumpFromPcx(const std::string& lumpPath, const std::string& pcxPath,
    const uint8_t* palette, FileMessage* msg = nullptr);

// One level (0..3) of a .mip file: read it, export it as PCX, or replace it from a PCX picture
// of the same size.
int ReadMipLevel(const std::string& mipPath, int level, int* width, int* height, Bytes& pixels,
    FileMessage* msg = nullptr);
int ExportMipLevel(const uint8_t* pixels, int width, int height, const uint8_t* palette,
    const std::string& pcxPath, FileMessage* msg = nullptr);
int ImportMipLevel(const std::string& mipPath, int level, const std::string& pcxPath,
    const uint8_t* palette, FileMessage* msg = nullptr);
