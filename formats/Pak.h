// The pack archive layout: a 12-byte header ("PACK", directory offset, directory length) and a
// directory of 64-byte records (56-byte name, file position, length), all little-endian.
#pragma once
#include "formats/ByteIO.h"

#include <string>
#include <vector>

constexpr size_t PakNameSize = 56;
constexpr size_t kPakHeaderSize = 12;
constexpr size_t kPakEntrySize = 64;

struct PakHeader {
    uint32_t dirofs = 0;
    uint32_t dirlen = 0;
};

struct PakDirEntry {
    std::string name; // up to the first zero byte, at most 56 characters
    uint32_t filepos = 0;
    uint32_t filelen = 0;
};

enum PakResult {
    kPakOk = 0,
    kPakCannotOpen = -1,
    kPakNotAPack = -2,
    kPakBadDirectory = -3,
    kPakBadEntry = -4,
};

// A pack's directory, checked against the real file: the directory is whole 64-byte records
// behind the header and inside the file, no entry's data lies in the header (else the pack is
// refused), and each entry's data lies inside the file (an entry that does not is kept but
// marked unreadable).
class PakDirectory {
public:
    int Load(const std::string& path);
    int Parse(const uint8_t* data, uint64_t size); // a whole pack in memory

    const std::vector<PakDirEntry>& Entries() const { return m_entries; }
    bool EntryInside(size_t index) const { return index < m_inside.size() && m_inside[index]; }
    uint64_t FileSize() const { return m_fileSize; }
    // Reads one entry's contents from the pack file at `path`.
    int ReadEntry(const std::string& path, size_t index, Bytes& out) const;
    // The first entry whose name equals `name` ignoring letter case, or -1.
    int FindNoCase(const std::string& name) const;

private:
    int ParseDirectory(
        const uint8_t* header, const uint8_t* dir, uint64_t dirBytes, uint64_t fileSize);

    std::vector<PakDirEntry> m_entries;
    std::vector<bool> m_inside;
    uint64_t m_fileSize = 0;
};

bool IsPakMagic(const uint8_t* p, size_t n);
void PutPakEntry(Bytes& out, const std::string& name, uint32_t filepos, uint32_t filelen);

// Whether an entry's name may be written below a folder: relative, no drive, no "." or ".."
// component, no empty component, no control characters. Both "/" and "\" separate.
bool IsSafeRelativeName(const std::string& name);
// The same for a single plain file name (no separators at all).
bool IsPlainFileName(const std::string& name);
