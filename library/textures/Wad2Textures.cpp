#include "library/textures/Wad2Textures.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

const char* SortKey(const char* p)
{
    if (*p == '*') {
        ++p;
    } else if (*p == '+') {
        ++p;
        if (*p)
            ++p;
        if (*p == '_')
            ++p;
    }
    return p;
}

void SetAlert(std::string* alert, std::string text)
{
    if (alert)
        *alert = std::move(text);
}

bool ReadExact(CFile& file, uint64_t fileSize, uint64_t at, void* buffer, size_t count)
{
    if (!RangeInside(at, count, fileSize))
        return false;
    try {
        file.Seek(LONGLONG(at), CFile::begin);
        return file.Read(buffer, UINT(count)) == count;
    } catch (const CFileException&) {
        return false;
    }
}

std::string g_paletteFolder;
std::vector<GameColor> g_palette;
std::mutex g_paletteLock;

} // namespace

TextureLumpRecord TextureLumpInfo::ToRecord() const
{
    TextureLumpRecord r;
    std::memset(&r, 0, sizeof r);
    r.kind = Kind();
    entry.Write(r.entry);
    SetFixedName(reinterpret_cast<uint8_t*>(r.headerName), kMipNameSize, header.name);
    r.width = int32_t(header.width);
    r.height = int32_t(header.height);
    std::memcpy(r.offsets, header.offsets, sizeof r.offsets);
    return r;
}

TextureLumpInfo TextureLumpInfo::FromRecord(const TextureLumpRecord& r)
{
    TextureLumpInfo info;
    info.entry = WadLumpInfo::Parse(r.entry);
    info.header.name = GetFixedName(reinterpret_cast<const uint8_t*>(r.headerName), kMipNameSize);
    info.header.width = uint32_t(r.width);
    info.header.height = uint32_t(r.height);
    std::memcpy(info.header.offsets, r.offsets, sizeof r.offsets);
    return info;
}

// The name field of the entry bytes: at offset 16, its 16 bytes followed by the record's two zero
// bytes, so it is always terminated.
int WadLumpList::Compare(const void* a, const void* b)
{
    const auto* ra = static_cast<const TextureLumpRecord*>(a);
    const auto* rb = static_cast<const TextureLumpRecord*>(b);
    const char* na = reinterpret_cast<const char*>(ra->entry + kWadLumpSize - kWadNameSize);
    const char* nb = reinterpret_cast<const char*>(rb->entry + kWadLumpSize - kWadNameSize);
    int c = strcasecmp(SortKey(na), SortKey(nb));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int WadLumpList::AppendLump(const TextureLumpInfo& info)
{
    TextureLumpRecord r = info.ToRecord();
    return Append(&r);
}

TextureLumpInfo WadLumpList::Lump(int32_t index) const
{
    const void* p = ItemPtr(index);
    if (!p)
        return TextureLumpInfo();
    TextureLumpRecord r;
    std::memcpy(&r, p, sizeof r);
    return TextureLumpInfo::FromRecord(r);
}

std::string WadLumpList::EntryName(int32_t index) const
{
    const auto* p = static_cast<const uint8_t*>(ItemPtr(index));
    if (!p)
        return std::string();
    return GetFixedName(
        p + offsetof(TextureLumpRecord, entry) + kWadLumpSize - kWadNameSize, kWadNameSize);
}

int LoadWadTextureList(const std::string& path, WadLumpList& out, std::string* alert)
{
    out.SetCount(0);
    CFile file;
    uint8_t header[kWadHeaderSize];
    if (!file.Open(path.c_str(), CFile::modeRead)) {
        SetAlert(alert, "This file is not a WAD2 file.");
        return kNotAWad2File;
    }
    uint64_t size = 0;
    try {
        size = file.GetLength();
    } catch (const CFileException&) {}
    if (!ReadExact(file, size, 0, header, sizeof header) || !IsWad2Magic(header, 4)) {
        SetAlert(alert, "This file is not a WAD2 file.");
        return kNotAWad2File;
    }
    uint32_t numlumps = GetU32(header + 4), infotableofs = GetU32(header + 8);
    // Names already listed, as zero-filled 17-byte buffers compared byte for byte.
    DynArray taken;
    if (taken.Init(0, kWadNameSize + 1, 1) != 0)
        return -1;
    for (uint64_t i = 0; i < numlumps; ++i) {
        uint8_t rec[kWadLumpSize];
        // Records beyond the end of the file end the list.
        if (!ReadExact(file, size, infotableofs + i * kWadLumpSize, rec, sizeof rec))
            break;
        TextureLumpInfo info;
        info.entry = WadLumpInfo::Parse(rec);
        char name[kWadNameSize + 1] = {};
        std::memcpy(name, info.entry.name, kWadNameSize);
        uint8_t mip[kMipHeaderSize];
        // A lump too short for its header, or whose header lies outside the file, is not
        // listed: the bytes read would belong to the next lump or to nothing.
        if (info.entry.disksize < kMipHeaderSize
            || !ReadExact(file, size, info.entry.filepos, mip, sizeof mip))
            continue;
        info.header = MipTexHeader::Parse(mip);
        if (info.entry.type != TYP_MIPTEX || name[0] == 0 || int32_t(info.header.width) <= 0
            || int32_t(info.header.height) <= 0)
            continue;
        if (taken.Find(name) >= 0)
            continue;
        if (taken.Append(name) < 0 || out.AppendLump(info) < 0)
            return -1;
    }
    return 0;
}

void SetGamePaletteFolder(const std::string& gameDir)
{
    std::lock_guard<std::mutex> lock(g_paletteLock);
    g_paletteFolder = gameDir;
    g_palette.clear();
}

const std::vector<GameColor>& GamePaletteColors()
{
    std::lock_guard<std::mutex> lock(g_paletteLock);
    if (g_palette.empty()) {
        PaletteBytes bytes = GamePalette(g_paletteFolder);
        g_palette.resize(256);
        for (size_t i = 0; i < 256; ++i)
            g_palette[i] = {uint16_t(bytes[3 * i] * 256), uint16_t(bytes[3 * i + 1] * 256),
                uint16_t(bytes[3 * i + 2] * 256)};
    }
    return g_palette;
}

int BuildGamePalette(Wad2Reader& reader)
{
    DynArray& palette = reader.palette_;
    if (palette.GetCount() == 256)
        return 0;
    if (palette.Init(0, int32_t(sizeof(GameColor)), 1) != 0 || palette.SetCount(256) != 0)
        return -1;
    const std::vector<GameColor>& colors = GamePaletteColors();
    for (int32_t i = 0; i < 256; ++i)
        palette.SetItem(i, &colors[size_t(i)]);
    return 0;
}

int Wad2Reader::Open(const std::string& path, std::string* alert)
{
    haveDirectory_ = false;
    entries_.SetCount(0);
    if (!file_.Open(path.c_str(), CFile::modeRead))
        return -1;
    uint8_t header[kWadHeaderSize];
    try {
        fileSize_ = file_.GetLength();
    } catch (const CFileException&) {
        return -1;
    }
    if (!ReadExact(file_, fileSize_, 0, header, sizeof header) || !IsWad2Magic(header, 4)) {
        SetAlert(alert, "This file is not a WAD2 file.");
        return -1;
    }
    numlumps_ = GetU32(header + 4);
    infotableofs_ = GetU32(header + 8);
    width_ = height_ = rowsRead_ = 0;
    return BuildGamePalette(*this);
}

int Wad2Reader::ReadEntry(WadLumpInfo& entry)
{
    uint8_t rec[kWadLumpSize];
    try {
        if (file_.Read(rec, sizeof rec) != sizeof rec)
            return -1;
    } catch (const CFileException&) {
        return -1;
    }
    entry = WadLumpInfo::Parse(rec);
    return 0;
}

int Wad2Reader::ReadMipHeader(MipTexHeader& header)
{
    uint8_t mip[kMipHeaderSize];
    try {
        if (file_.Read(mip, sizeof mip) != sizeof mip)
            return -1;
    } catch (const CFileException&) {
        return -1;
    }
    header = MipTexHeader::Parse(mip);
    return 0;
}

int Wad2Reader::ReadDirectory(std::string* alert)
{
    if (haveDirectory_)
        return 0;
    entries_.SetCount(0);
    for (uint64_t i = 0; i < numlumps_; ++i) {
        uint8_t rec[kWadLumpSize + 2] = {};
        if (!ReadExact(file_, fileSize_, infotableofs_ + i * kWadLumpSize, rec, kWadLumpSize))
            break;
        if (WadLumpInfo::Parse(rec).type == TYP_MIPTEX && entries_.Append(rec) < 0)
            return -1;
    }
    if (entries_.GetCount() == 0) {
        SetAlert(alert, "This wadfile contains no textures.");
        return -1;
    }
    haveDirectory_ = true;
    return 0;
}

int Wad2Reader::FindTexture(const TextureReference& ref, std::string* alert)
{
    WadLumpInfo entry;
    MipTexHeader header;
    if (ref.Kind() == 1) {
        const auto& byName = static_cast<const TextureByName&>(ref);
        if (ReadDirectory(alert) != 0)
            return -1;
        int32_t found = -1;
        for (int32_t i = 0; i < entries_.GetCount() && found < 0; ++i)
            if (strcasecmp(WadLumpInfo::Parse(static_cast<const uint8_t*>(entries_.ItemPtr(i)))
                               .Name()
                               .c_str(),
                    byName.Name().c_str())
                == 0)
                found = i;
        if (found < 0) {
            char text[400];
            std::snprintf(text, sizeof text, "This WAD2 file does not contain the texture \"%s\".",
                byName.Name().c_str());
            SetAlert(alert, text);
            return -1;
        }
        entry = WadLumpInfo::Parse(static_cast<const uint8_t*>(entries_.ItemPtr(found)));
        uint8_t mip[kMipHeaderSize];
        if (entry.disksize < kMipHeaderSize
            || !ReadExact(file_, fileSize_, entry.filepos, mip, sizeof mip)) {
            char text[400];
            std::snprintf(text, sizeof text, "The texture \"%s\" is damaged in this WAD2 file.",
                entry.Name().c_str());
            SetAlert(alert, text);
            return -1;
        }
        header = MipTexHeader::Parse(mip);
    } else if (ref.Kind() == 2) {
        const auto& info = static_cast<const TextureLumpInfo&>(ref);
        entry = info.entry;
        header = info.header;
    } else {
        return -1;
    }
    // Level 0 must lie inside the file: a damaged texture is refused, never read past the end.
    uint64_t level0 = uint64_t(entry.filepos) + header.offsets[0];
    if (entry.disksize < kMipHeaderSize || int32_t(header.width) <= 0 || int32_t(header.height) <= 0
        || !RangeInside(level0, header.LevelSize(0), fileSize_)) {
        char text[400];
        std::snprintf(text, sizeof text, "The texture \"%s\" is damaged in this WAD2 file.",
            entry.Name().c_str());
        SetAlert(alert, text);
        return -1;
    }
    width_ = header.width;
    height_ = header.height;
    rowsRead_ = 0;
    row_.assign(width_, 0);
    try {
        file_.Seek(LONGLONG(level0), CFile::begin);
    } catch (const CFileException&) {
        return -1;
    }
    return 0;
}

int Wad2Reader::ReadRow(uint8_t* buffer, size_t length)
{
    if (rowsRead_ >= height_)
        return -1;
    try {
        if (file_.Read(row_.data(), UINT(row_.size())) != row_.size())
            return -1;
    } catch (const CFileException&) {
        return -1;
    }
    ++rowsRead_;
    std::copy(row_.begin(), row_.begin() + ptrdiff_t(std::min(length, row_.size())), buffer);
    return 0;
}
