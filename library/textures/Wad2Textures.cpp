#include "library/textures/Wad2Textures.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <strings.h>

namespace {

const char* SortKey(const std::string& name)
{
    const char* p = name.c_str();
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

}  // namespace

int WadLumpList::Compare(const TextureLumpInfo& a, const TextureLumpInfo& b)
{
    int c = strcasecmp(SortKey(a.EntryName()), SortKey(b.EntryName()));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void WadLumpList::Sort()
{
    std::stable_sort(begin(), end(), [](const TextureLumpInfo& a, const TextureLumpInfo& b) { return Compare(a, b) < 0; });
}

int LoadWadTextureList(const std::string& path, WadLumpList& out, std::string* alert)
{
    out.clear();
    CFile file;
    uint8_t header[kWadHeaderSize];
    if (!file.Open(path.c_str(), CFile::modeRead)) {
        SetAlert(alert, "This file is not a WAD2 file.");
        return kNotAWad2File;
    }
    uint64_t size = 0;
    try {
        size = file.GetLength();
    } catch (const CFileException&) {
    }
    if (!ReadExact(file, size, 0, header, sizeof header) || !IsWad2Magic(header, 4)) {
        SetAlert(alert, "This file is not a WAD2 file.");
        return kNotAWad2File;
    }
    uint32_t numlumps = GetU32(header + 4), infotableofs = GetU32(header + 8);
    std::vector<std::string> taken;
    for (uint64_t i = 0; i < numlumps; ++i) {
        uint8_t rec[kWadLumpSize];
        // Records beyond the end of the file end the list.
        if (!ReadExact(file, size, infotableofs + i * kWadLumpSize, rec, sizeof rec))
            break;
        TextureLumpInfo info;
        info.entry = WadLumpInfo::Parse(rec);
        std::string name = info.entry.Name();
        uint8_t mip[kMipHeaderSize];
        // A lump whose header lies outside the file is not listed.
        if (!ReadExact(file, size, info.entry.filepos, mip, sizeof mip))
            continue;
        info.header = MipTexHeader::Parse(mip);
        if (info.entry.type != TYP_MIPTEX || name.empty() || int32_t(info.header.width) <= 0 ||
            int32_t(info.header.height) <= 0)
            continue;
        if (std::find(taken.begin(), taken.end(), name) != taken.end())
            continue;
        taken.push_back(name);
        out.push_back(info);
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
            g_palette[i] = {uint16_t(bytes[3 * i] * 256), uint16_t(bytes[3 * i + 1] * 256), uint16_t(bytes[3 * i + 2] * 256)};
    }
    return g_palette;
}

int BuildGamePalette(Wad2Reader& reader)
{
    if (!reader.m_palette)
        reader.m_palette = &GamePaletteColors();
    return 0;
}

int Wad2Reader::Open(const std::string& path, std::string* alert)
{
    m_haveDirectory = false;
    m_entries.clear();
    if (!m_file.Open(path.c_str(), CFile::modeRead))
        return -1;
    uint8_t header[kWadHeaderSize];
    try {
        m_fileSize = m_file.GetLength();
    } catch (const CFileException&) {
        return -1;
    }
    if (!ReadExact(m_file, m_fileSize, 0, header, sizeof header) || !IsWad2Magic(header, 4)) {
        SetAlert(alert, "This file is not a WAD2 file.");
        return -1;
    }
    m_numlumps = GetU32(header + 4);
    m_infotableofs = GetU32(header + 8);
    m_width = m_height = m_rowsRead = 0;
    return BuildGamePalette(*this);
}

int Wad2Reader::ReadEntry(WadLumpInfo& entry)
{
    uint8_t rec[kWadLumpSize];
    try {
        if (m_file.Read(rec, sizeof rec) != sizeof rec)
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
        if (m_file.Read(mip, sizeof mip) != sizeof mip)
            return -1;
    } catch (const CFileException&) {
        return -1;
    }
    header = MipTexHeader::Parse(mip);
    return 0;
}

int Wad2Reader::ReadDirectory(std::string* alert)
{
    if (m_haveDirectory)
        return 0;
    m_entries.clear();
    for (uint64_t i = 0; i < m_numlumps; ++i) {
        uint8_t rec[kWadLumpSize];
        if (!ReadExact(m_file, m_fileSize, m_infotableofs + i * kWadLumpSize, rec, sizeof rec))
            break;
        WadLumpInfo e = WadLumpInfo::Parse(rec);
        if (e.type == TYP_MIPTEX)
            m_entries.push_back(e);
    }
    if (m_entries.empty()) {
        SetAlert(alert, "This wadfile contains no textures.");
        return -1;
    }
    m_haveDirectory = true;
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
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const WadLumpInfo& e) {
            return strcasecmp(e.Name().c_str(), byName.Name().c_str()) == 0;
        });
        if (it == m_entries.end()) {
            char text[400];
            std::snprintf(text, sizeof text, "This WAD2 file does not contain the texture \"%s\".", byName.Name().c_str());
            SetAlert(alert, text);
            return -1;
        }
        entry = *it;
        uint8_t mip[kMipHeaderSize];
        if (!ReadExact(m_file, m_fileSize, entry.filepos, mip, sizeof mip))
            return -1;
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
    if (int32_t(header.width) <= 0 || int32_t(header.height) <= 0 ||
        !RangeInside(level0, header.LevelSize(0), m_fileSize)) {
        char text[400];
        std::snprintf(text, sizeof text, "The texture \"%s\" is damaged in this WAD2 file.", entry.Name().c_str());
        SetAlert(alert, text);
        return -1;
    }
    m_width = header.width;
    m_height = header.height;
    m_rowsRead = 0;
    m_row.assign(m_width, 0);
    try {
        m_file.Seek(LONGLONG(level0), CFile::begin);
    } catch (const CFileException&) {
        return -1;
    }
    return 0;
}

int Wad2Reader::ReadRow(uint8_t* buffer, size_t length)
{
    if (m_rowsRead >= m_height)
        return -1;
    try {
        if (m_file.Read(m_row.data(), UINT(m_row.size())) != m_row.size())
            return -1;
    } catch (const CFileException&) {
        return -1;
    }
    ++m_rowsRead;
    std::copy(m_row.begin(), m_row.begin() + ptrdiff_t(std::min(length, m_row.size())), buffer);
    return 0;
}
