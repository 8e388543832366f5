/*
 * Reads and writes plain picture lumps, which are a width, a height and one byte per pixel, and
 * single levels of mip texture files, with pcx as the exchange format. Lumps pass through LoadLump
 * and MakeLump, mip files through LoadMipRecord. Replacements are checked and built in memory
 * before the target file is written.
 */
#include "workstation/formats/LumpFile.h"

#include "formats/Mip.h"
#include "workstation/formats/Pcx.h"

bool IsValidLump(const std::string& path)
{
    uint8_t head[8];
    int64_t length = FileLength(path);
    if (length < 8 || ReadFileHead(path, head, 8) != 8)
        return false;
    // The length must match exactly: a 320x200 lump has 64000 + 8 = 64008 bytes. The product is
    // made in 64 bits so that large sizes cannot wrap to a matching value.
    return uint64_t(GetU32(head)) * GetU32(head + 4) + 8 == uint64_t(length);
}

Bytes MakeLump(const uint8_t* pixels, uint32_t width, uint32_t height)
{
    size_t count = size_t(width) * height;
    Bytes out(8 + count);
    SetU32(out.data(), width);
    SetU32(out.data() + 4, height);
    if (count)
        std::memcpy(out.data() + 8, pixels, count);
    return out;
}

int LoadLump(const std::string& path, int* width, int* height, Bytes& pixels, FileMessage* msg)
{
    Bytes data;
    if (ReadWholeFile(path, data) != kFileOk || data.size() < 8) {
        Report(msg, "Couldn't open the lump file!", path);
        return 0;
    }
    uint32_t w = GetU32(data.data()), h = GetU32(data.data() + 4);
    // The size must fit the int outputs and account for every byte after the header, so a longer
    // file fails like a shorter one.
    if (w > INT32_MAX || h > INT32_MAX || uint64_t(w) * h != data.size() - 8) {
        Report(msg, "Couldn't open the lump file!", path);
        return 0;
    }
    pixels.assign(data.begin() + 8, data.end());
    *width = int(w);
    *height = int(h);
    return 1;
}

int ConvertLumpToPcx(const std::string& lumpPath, const std::string& pcxPath,
    const uint8_t* palette, FileMessage* msg)
{
    int w, h;
    Bytes pixels;
    if (!LoadLump(lumpPath, &w, &h, pixels, msg))
        return 0;
    return SavePcxFile(pcxPath, pixels.data(), w, h, palette, msg, "Couldn't create the new pcx!");
}

// The old lump is not read, so the picture may change its dimensions; the new header takes them
// from the pcx.
int ReplaceLumpFromPcx(const std::string& lumpPath, const std::string& pcxPath,
    const uint8_t* palette, FileMessage* msg)
{
    int w, h;
    Bytes pixels;
    if (!LoadPcxFile(pcxPath, palette, pixels, &w, &h, msg))
        return 0;
    if (WriteFileReplacing(lumpPath, MakeLump(pixels.data(), uint32_t(w), uint32_t(h)))
        != kFileOk) {
        Report(msg, "Couldn't open the lump file!", lumpPath);
        return 0;
    }
    return 1;
}

namespace {

bool LoadMipRecord(const std::string& mipPath, Bytes& data, MipTexHeader& header)
{
    if (ReadWholeFile(mipPath, data) != kFileOk || data.size() < kMipHeaderSize)
        return false;
    header = MipTexHeader::Parse(data.data());
    // With all four levels known to be inside the file, callers can index the data by any level's
    // offset without further checks.
    return header.LevelsInside(data.size());
}

} // namespace

int ReadMipLevel(
    const std::string& mipPath, int level, int* width, int* height, Bytes& pixels, FileMessage* msg)
{
    Bytes data;
    MipTexHeader h;
    // The level is tested first because it is used as a shift and an array index. Each level
    // halves both sides, so level 2 of a 64x32 texture is 16x8.
    if (level < 0 || level > 3 || !LoadMipRecord(mipPath, data, h) || (h.width >> level) > INT32_MAX
        || (h.height >> level) > INT32_MAX) {
        Report(msg, "Couldn't open the mip texture!", mipPath);
        return 0;
    }
    const uint8_t* p = data.data() + h.offsets[level];
    pixels.assign(p, p + h.LevelSize(level));
    *width = int(h.width >> level);
    *height = int(h.height >> level);
    return 1;
}

int ExportMipLevel(const uint8_t* pixels, int width, int height, const uint8_t* palette,
    const std::string& pcxPath, FileMessage* msg)
{
    return SavePcxFile(pcxPath, pixels, width, height, palette, msg, "Couldn't create pcx file!");
}

int ImportMipLevel(const std::string& mipPath, int level, const std::string& pcxPath,
    const uint8_t* palette, FileMessage* msg)
{
    if (!IsValidPcx(pcxPath)) {
        Report(msg, "Not a valid pcx file!");
        return 0;
    }
    Bytes data;
    MipTexHeader h;
    if (level < 0 || level > 3 || !LoadMipRecord(mipPath, data, h)) {
        Report(msg, "Couldn't open the mip texture!", mipPath);
        return 0;
    }
    int w = 0, hh = 0;
    // The pixels overwrite the level in place, so the sizes must agree: level 1 of a 64x64 texture
    // takes only a 32x32 pcx.
    if (GetPcxSize(pcxPath, &w, &hh) != kPcxOk || uint32_t(w) != (h.width >> level)
        || uint32_t(hh) != (h.height >> level)) {
        Report(msg, "Pcx file is not of same dimensions as mip entry!");
        return 0;
    }
    Bytes pixels;
    if (ReadPcx(pcxPath, &w, &hh, palette, pixels) != kPcxOk) {
        Report(msg, "Not a valid pcx file!");
        return 0;
    }
    // Only the chosen level changes; the other levels are not made anew from it.
    std::copy(pixels.begin(), pixels.end(), data.begin() + h.offsets[level]);
    if (WriteFileReplacing(mipPath, data) != kFileOk) {
        Report(msg, "Couldn't open the mip texture!", mipPath);
        return 0;
    }
    return 1;
}
