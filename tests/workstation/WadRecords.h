// A WAD2 archive's records as the reader finds them, and archives built from such records.
#pragma once
#include "formats/Wad2.h"
#include "workstation/formats/WadArchive.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace wadtest {

struct Entry {
    std::string name;
    int type;
    Bytes data;
    bool operator==(const Entry&) const = default;
};
inline void PrintTo(const Entry& e, std::ostream* os)
{
    *os << e.name << " type " << e.type << " " << e.data.size() << " bytes";
}

// Every record of the archive in directory order with its data.
inline std::vector<Entry> Records(const std::string& path)
{
    std::vector<Entry> entries;
    Wad2File wad;
    EXPECT_EQ(wad.Load(path), 0) << path;
    for (size_t i = 0; i < wad.Lumps().size(); ++i) {
        const WadLumpInfo& lump = wad.Lumps()[i];
        const uint8_t* p = wad.LumpData(i);
        entries.push_back({lump.Name(), lump.type, p ? Bytes(p, p + lump.disksize) : Bytes()});
    }
    return entries;
}

inline Bytes BuildArchive(const std::vector<Entry>& entries)
{
    std::vector<WadLumpInfo> lumps;
    std::vector<Bytes> datas;
    for (const Entry& e : entries) {
        WadLumpInfo lump;
        lump.type = uint8_t(e.type);
        lump.SetName(e.name);
        lumps.push_back(lump);
        datas.push_back(e.data);
    }
    return BuildWad(lumps, datas);
}

} // namespace wadtest
