/*
 * Converts a map header between its bytes and a struct, and explains in words why a file cannot be
 * used as a map. The check goes from cheap to detailed: length, header bytes, version, lump
 * ranges, then the lumps a map needs. The first failure ends it, so each test may rely on the ones
 * before.
 */
#include "formats/BspHeader.h"

#include "formats/FileIO.h"

BspHeader BspHeader::Parse(const uint8_t* p)
{
    BspHeader h;
    h.version = GetU32(p);
    for (int i = 0; i < kBspLumpCount; ++i) {
        // Each entry takes 8 bytes after the 4 of the version. The last one, lump 14, has its
        // offset at 116 and its length at 120, and so ends at 124, the header size.
        h.lumps[i].offset = GetU32(p + 4 + 8 * i);
        h.lumps[i].length = GetU32(p + 8 + 8 * i);
    }
    return h;
}

void BspHeader::Write(uint8_t* p) const
{
    SetU32(p, version);
    for (int i = 0; i < kBspLumpCount; ++i) {
        SetU32(p + 4 + 8 * i, lumps[i].offset);
        SetU32(p + 8 + 8 * i, lumps[i].length);
    }
}

std::string BspUnreadableReason(const std::string& path)
{
    const int64_t size = FileLength(path);
    uint8_t head[kBspHeaderSize];
    if (size < 0)
        return "it cannot be found or is not a file";
    if (size == 0)
        return "it is empty";
    const int64_t got = ReadFileHead(path, head, sizeof head);
    if (got < 0)
        return "it cannot be read";
    if (got < int64_t(sizeof head))
        return "it is shorter than a map's header (" + std::to_string(got) + " bytes)";
    const BspHeader h = BspHeader::Parse(head);
    // "BSP2" and "2PSB" keep the header and widen what the lumps hold.
    if (h.version != kBspKnownVersion && std::memcmp(head, "BSP2", 4) != 0
        && std::memcmp(head, "2PSB", 4) != 0)
        return "its version " + std::to_string(h.version) + " is not a Hexen II map's (29)";
    for (int i = 0; i < kBspLumpCount; ++i)
        if (!RangeInside(h.lumps[i].offset, h.lumps[i].length, uint64_t(size)))
            return "its lump " + std::to_string(i) + " runs past the end of the file";
    // A header whose lumps are all empty passes every test above, and the game cannot load it.
    std::string missing;
    const struct {
        int lump;
        const char* name;
    } needed[] = {{kBspEntities, "entities"}, {kBspPlanes, "planes"}, {kBspModels, "models"}};
    int count = 0;
    for (const auto& n : needed)
        count += h.lumps[n.lump].length == 0 ? 1 : 0;
    int listed = 0;
    for (const auto& n : needed) {
        if (h.lumps[n.lump].length != 0)
            continue;
        listed++;
        // Counting first lets the last name get "or": "entities, planes or models" for three,
        // "planes or models" for two.
        missing += listed == 1 ? "" : listed == count ? " or " : ", ";
        missing += n.name;
    }
    if (count)
        return "it holds no " + missing;
    return std::string();
}
