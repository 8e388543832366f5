/*
 * Converts a texture lump between its object form and the flat 80-byte record the list stores, and
 * keeps one cached palette of 256 colours. AppendLump writes through ToRecord, and Lump reads back
 * through FromRecord, so a field added to one needs its match in the other. The palette is built
 * on the first GamePaletteColors call and stays until SetGamePaletteFolder empties it. One mutex
 * guards both the folder and the cached colours.
 */
#include "library/textures/Wad2Textures.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// Names are ordered without their prefix: "*lava" sorts as "lava", and both "+0_door" and "+0door"
// sort as "door".
const char* SortKey(const char* p)
{
    if (*p == '*') {
        ++p;
    } else if (*p == '+') {
        ++p;
        // A name that is just "+" stops here, so the pointer never steps past the terminator.
        if (*p)
            ++p;
        if (*p == '_')
            ++p;
    }
    return p;
}

std::string g_paletteFolder;
std::vector<GameColor> g_palette;
std::mutex g_paletteLock;

} // namespace

TextureLumpRecord TextureLumpInfo::ToRecord() const
{
    TextureLumpRecord r;
    // Compare reads the name as a C string, and the zero bytes behind the entry that end it come
    // from this fill.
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
    // The record's kind is not read back, because the constructor has already set it to 2.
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

void SetGamePaletteFolder(const std::string& gameDir)
{
    std::lock_guard<std::mutex> lock(g_paletteLock);
    g_paletteFolder = gameDir;
    // An empty vector is what tells GamePaletteColors to load again.
    g_palette.clear();
}

const std::vector<GameColor>& GamePaletteColors()
{
    std::lock_guard<std::mutex> lock(g_paletteLock);
    if (g_palette.empty()) {
        PaletteBytes bytes = GamePalette(g_paletteFolder);
        g_palette.resize(256);
        // Entry i takes bytes 3i to 3i + 2. A byte of 255 becomes 65280, not 65535.
        for (size_t i = 0; i < 256; ++i)
            g_palette[i] = {uint16_t(bytes[3 * i] * 256), uint16_t(bytes[3 * i + 1] * 256),
                uint16_t(bytes[3 * i + 2] * 256)};
    }
    // The reference is to the cache itself, so read the colours before the next
    // SetGamePaletteFolder.
    return g_palette;
}
