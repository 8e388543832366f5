// The WAD2 archive layout: a 12-byte header ("WAD2", lump count, directory offset) and a
// directory of 32-byte records (file position, stored size, size, type, compression, two pad
// bytes, 16-byte name), all little-endian. Shared by the editor's texture reader and the
// workstation.
#pragma once
#include "formats/ByteIO.h"
#include "formats/Mip.h"

#include <string>
#include <vector>

constexpr size_t kWadHeaderSize = 12;
constexpr size_t kWadLumpSize = 32;
constexpr size_t kWadNameSize = 16;

enum WadLumpType : uint8_t {
    TYP_PALETTE = 0x40,
    TYP_QPIC = 0x42,
    TYP_MIPTEX = 0x44,
};

struct WadLumpInfo {
    uint32_t filepos = 0;
    uint32_t disksize = 0;
    uint32_t size = 0;
    uint8_t type = 0;
    uint8_t compression = 0;
    uint8_t pad1 = 0;
    uint8_t pad2 = 0;
    uint8_t name[kWadNameSize] = {};

    static WadLumpInfo Parse(const uint8_t* p);
    void Write(uint8_t* p) const;
    void Put(Bytes& out) const;
    std::string Name() const { return GetFixedName(name, kWadNameSize); }
    void SetName(const std::string& text) { SetFixedName(name, kWadNameSize, text); }
};

bool IsWad2Magic(const uint8_t* p, size_t n);

enum WadResult {
    kWadOk = 0,
    kWadCannotOpen = -1,
    kWadNotAWad = -2,
    kWadBadDirectory = -3,
};

// Collects records and data into a new archive image, refusing one beyond 32-bit offsets.
class WadImage {
public:
    explicit WadImage(size_t expected = 0) : m_image(kWadHeaderSize, 0)
    {
        m_image.reserve(expected);
    }
    // Appends the data and its record (at the data's position); false when it would not fit.
    bool Add(WadLumpInfo lump, const uint8_t* data, size_t size);
    // The whole file: header, data, directory. The image is left empty.
    Bytes Finish();

private:
    Bytes m_image;
    Bytes m_directory;
    uint32_t m_count = 0;
};

// A WAD2 file held whole in memory with its directory, checked against the real size: the
// directory offset lies inside the file; a lump count beyond the file is cut to the records
// that are there (Truncated() tells); a record's data is used only when it lies inside.
class Wad2File {
public:
    int Load(const std::string& path);
    int Parse(Bytes data);
    // The header and directory only, the lumps left in the file (for copying them on without
    // holding the whole archive): Data() stays empty and LumpData answers null, while
    // LumpInside checks against the file's length.
    int LoadDirectory(const std::string& path);
    // The data of record `index`, read from the file at `path` (the one the directory came
    // from) alone: kWadOk, or kWadCannotOpen when it lies outside the file or cannot be read.
    int ReadLumpData(const std::string& path, size_t index, Bytes& out) const;

    const Bytes& Data() const { return m_data; }
    uint64_t FileSize() const { return m_fileSize; }
    uint32_t NumLumps() const { return m_numlumps; }
    uint32_t InfoTableOfs() const { return m_infotableofs; }
    bool Truncated() const { return m_truncated; }
    const std::vector<WadLumpInfo>& Lumps() const { return m_lumps; }
    bool LumpInside(size_t index) const;
    const uint8_t* LumpData(size_t index) const; // null when outside the file
    // First record whose name equals `name` exactly, or -1.
    int FindExact(const std::string& name) const;
    // Whether record `index` repeats the lower-cased name of an earlier record.
    std::vector<bool> Duplicates() const;

private:
    int ParseDirectory(const uint8_t* header, const uint8_t* records, uint64_t recordBytes);

    Bytes m_data;
    uint64_t m_fileSize = 0;
    uint32_t m_numlumps = 0;
    uint32_t m_infotableofs = 0;
    bool m_truncated = false;
    std::vector<WadLumpInfo> m_lumps;
};

// What the workstation recognises an entry as, with its picture.
struct WadEntryInfo {
    std::string kind = "Unknown";
    int width = 0;
    int height = 0;
    Bytes pixels;
};

WadEntryInfo RecognizeWadEntry(const WadLumpInfo& lump, const uint8_t* fileData, uint64_t fileSize);
