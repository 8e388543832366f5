/*
 * Reads, writes and classifies WAD2 archives. Wad2File is filled either with the whole file (Load,
 * Parse) or with its header and directory (LoadDirectory); both ways end in ParseDirectory, which
 * turns raw records into the list the lookups index. LumpData then hands out bytes held in memory
 * and ReadLumpData fetches them from disk, each after LumpInside has checked the record against
 * the file length. For writing, Add gathers data and records in two buffers and Finish joins them,
 * so it comes last. RecognizeWadEntry stands apart and judges one record against the file bytes it
 * is given.
 */
#include "formats/Wad2.h"

#include "formats/FileIO.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>

// Needs 32 readable bytes at `p`. Pad bytes and the raw 16 name bytes are kept as found, so Write
// gives back the same record byte for byte.
WadLumpInfo WadLumpInfo::Parse(const uint8_t* p)
{
    WadLumpInfo l;
    l.filepos = GetU32(p);
    l.disksize = GetU32(p + 4);
    l.size = GetU32(p + 8);
    l.type = p[12];
    l.compression = p[13];
    l.pad1 = p[14];
    l.pad2 = p[15];
    std::memcpy(l.name, p + 16, kWadNameSize);
    return l;
}

void WadLumpInfo::Write(uint8_t* p) const
{
    SetU32(p, filepos);
    SetU32(p + 4, disksize);
    SetU32(p + 8, size);
    p[12] = type;
    p[13] = compression;
    p[14] = pad1;
    p[15] = pad2;
    std::memcpy(p + 16, name, kWadNameSize);
}

void WadLumpInfo::Put(Bytes& out) const
{
    uint8_t rec[kWadLumpSize];
    Write(rec);
    PutBytes(out, rec, sizeof rec);
}

bool WadImage::Add(WadLumpInfo lump, const uint8_t* data, size_t size)
{
    // The directory, this record included, is counted as well, so the directory offset that Finish
    // writes also fits 32 bits.
    if (m_image.size() + size + (m_count + 1) * kWadLumpSize > UINT32_MAX)
        return false;
    // The record is a copy, so the caller's own stays as it was. The first lump lands at 12, just
    // past the header; after 100 bytes of data the next one lands at 112. The sizes in the record
    // are written as the caller set them.
    lump.filepos = uint32_t(m_image.size());
    m_image.insert(m_image.end(), data, data + size);
    lump.Put(m_directory);
    ++m_count;
    return true;
}

Bytes WadImage::Finish()
{
    // Taken before the directory is appended, while the image's end is still the place where the
    // directory will start.
    uint32_t infotableofs = uint32_t(m_image.size());
    m_image.insert(m_image.end(), m_directory.begin(), m_directory.end());
    std::memcpy(m_image.data(), "WAD2", 4);
    SetU32(m_image.data() + 4, m_count);
    SetU32(m_image.data() + 8, infotableofs);
    return std::move(m_image);
}

bool IsWad2Magic(const uint8_t* p, size_t n)
{
    return n >= 4 && p[0] == 'W' && p[1] == 'A' && p[2] == 'D' && p[3] == '2';
}

int Wad2File::Load(const std::string& path)
{
    Bytes data;
    // A failed read returns before Parse, so the archive loaded earlier stays in place.
    if (ReadWholeFile(path, data) != kFileOk)
        return kWadCannotOpen;
    return Parse(std::move(data));
}

int Wad2File::Parse(Bytes data)
{
    m_lumps.clear();
    m_data = std::move(data);
    m_fileSize = m_data.size();
    m_truncated = false;
    if (m_data.size() < kWadHeaderSize || !IsWad2Magic(m_data.data(), m_data.size()))
        return kWadNotAWad;
    uint32_t infotableofs = GetU32(m_data.data() + 8);
    // No pointer is formed past the data; ParseDirectory makes the same test and answers
    // kWadBadDirectory. An offset equal to the file size passes and gives an empty directory.
    if (infotableofs > m_fileSize)
        return ParseDirectory(m_data.data(), nullptr, 0);
    return ParseDirectory(m_data.data(), m_data.data() + infotableofs, m_fileSize - infotableofs);
}

// `records` holds what the file has from the directory offset on, `recordBytes` long.
int Wad2File::ParseDirectory(const uint8_t* header, const uint8_t* records, uint64_t recordBytes)
{
    m_numlumps = GetU32(header + 4);
    m_infotableofs = GetU32(header + 8);
    if (m_infotableofs > m_fileSize)
        return kWadBadDirectory;
    // Division drops a partial record at the end: 100 bytes hold 3 records, so a claimed count of
    // 5 becomes 3 and the archive is marked truncated.
    uint64_t fit = recordBytes / kWadLumpSize;
    uint64_t count = m_numlumps;
    if (count > fit) {
        count = fit;
        m_truncated = true;
    }
    m_lumps.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i)
        m_lumps.push_back(WadLumpInfo::Parse(records + i * kWadLumpSize));
    return kWadOk;
}

int Wad2File::LoadDirectory(const std::string& path)
{
    m_lumps.clear();
    m_data.clear();
    m_fileSize = 0;
    m_truncated = false;
    InputFile file;
    if (!file.Open(path))
        return kWadCannotOpen;
    m_fileSize = file.Length();
    uint8_t header[kWadHeaderSize];
    if (!file.ReadAt(0, header, kWadHeaderSize) || !IsWad2Magic(header, 4))
        return kWadNotAWad;
    uint64_t infotableofs = GetU32(header + 8);
    if (infotableofs > m_fileSize)
        return ParseDirectory(header, nullptr, 0);
    // Only the records the file can hold are read, whatever the count claims.
    uint64_t recordBytes = std::min<uint64_t>(
        m_fileSize - infotableofs, uint64_t(GetU32(header + 4)) * kWadLumpSize);
    // With 100 bytes left, a count of 2 reads 64 bytes and a count of 5 reads all 100, which lets
    // ParseDirectory notice the shortage.
    Bytes records(static_cast<size_t>(recordBytes));
    if (!file.ReadAt(infotableofs, records.data(), records.size()))
        return kWadCannotOpen;
    return ParseDirectory(header, records.data(), recordBytes);
}

int Wad2File::ReadLumpData(const std::string& path, size_t index, Bytes& out) const
{
    out.clear();
    if (!LumpInside(index))
        return kWadCannotOpen;
    const WadLumpInfo& lump = m_lumps[index];
    InputFile file;
    if (!file.Open(path))
        return kWadCannotOpen;
    out.resize(lump.disksize);
    if (!file.ReadAt(lump.filepos, out.data(), out.size())) {
        out.clear();
        return kWadCannotOpen;
    }
    return kWadOk;
}

bool Wad2File::LumpInside(size_t index) const
{
    return index < m_lumps.size()
        && RangeInside(m_lumps[index].filepos, m_lumps[index].disksize, m_fileSize);
}

const uint8_t* Wad2File::LumpData(size_t index) const
{
    // After LoadDirectory the data is empty while the file size is the real length, so the size
    // comparison keeps the pointer from being formed.
    return LumpInside(index) && m_data.size() == m_fileSize ? m_data.data() + m_lumps[index].filepos
                                                            : nullptr;
}

int Wad2File::FindExact(const std::string& name) const
{
    for (size_t i = 0; i < m_lumps.size(); ++i)
        if (m_lumps[i].Name() == name)
            return int(i);
    return -1;
}

std::vector<bool> Wad2File::Duplicates() const
{
    // `seen` holds first occurrences alone: "A", "a", "B" give false, true, false.
    std::vector<bool> dup(m_lumps.size(), false);
    std::vector<std::string> seen;
    for (size_t i = 0; i < m_lumps.size(); ++i) {
        std::string lower = ToLower(m_lumps[i].Name());
        for (const std::string& s : seen)
            if (s == lower) {
                dup[i] = true;
                break;
            }
        if (!dup[i])
            seen.push_back(lower);
    }
    return dup;
}

WadEntryInfo RecognizeWadEntry(const WadLumpInfo& lump, const uint8_t* fileData, uint64_t fileSize)
{
    WadEntryInfo info;
    if (!RangeInside(lump.filepos, lump.disksize, fileSize))
        return info;
    const uint8_t* data = fileData + lump.filepos;
    uint64_t n = lump.disksize;
    switch (lump.type) {
    case TYP_PALETTE:
        if (n == 768)
            info.kind = "Palette";
        break;
    case TYP_QPIC: {
        if (n < 8)
            break;
        // The picture must fill the lump exactly: 320 by 200 needs 64008 bytes. Negative sizes are
        // refused before the 64-bit product, which therefore cannot overflow.
        int32_t w = GetS32(data), h = GetS32(data + 4);
        if (w < 0 || h < 0 || uint64_t(w) * uint64_t(h) + 8 != n)
            break;
        info.kind = "Graphical Lump";
        info.width = w;
        info.height = h;
        info.pixels.assign(data + 8, data + n);
        break;
    }
    case TYP_MIPTEX:
        // The mip test goes first, so a 16384-byte lump that passes it is treated as a texture.
        // One that passes but whose largest level lies outside the lump stays "Unknown".
        if (n >= kMipHeaderSize && MipRuleHolds(data)) {
            MipTexHeader h = MipTexHeader::Parse(data);
            if (h.width > INT32_MAX || h.height > INT32_MAX
                || !RangeInside(h.offsets[0], h.LevelSize(0), n))
                break;
            info.kind = "MIP Texture";
            info.width = int(h.width);
            info.height = int(h.height);
            info.pixels.assign(data + h.offsets[0], data + h.offsets[0] + h.LevelSize(0));
        } else if (n == 16384) {
            // These lumps carry no header, so the size is implied: 128 * 128 = 16384.
            info.kind = "Console Characters";
            info.width = info.height = 128;
            info.pixels.assign(data, data + n);
        }
        break;
    default:
        break;
    }
    return info;
}
