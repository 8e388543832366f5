/*
 * Reads pack directories and single entries, and judges whether names may be used as paths. Parse
 * takes a pack in memory and Load one on disk; both check the magic and the directory's place
 * before ParseDirectory fills the entry list. ReadEntry and FindNoCase work on that list, so one
 * of the two must have succeeded first. The pack is not kept open: ReadEntry opens it again by
 * path, which has to name the pack the directory came from.
 */
#include "formats/Pak.h"

#include "formats/FileIO.h"

#include <strings.h>

bool IsPakMagic(const uint8_t* p, size_t n)
{
    // The length is tested first, so a buffer shorter than four bytes is not read past its end.
    return n >= 4 && p[0] == 'P' && p[1] == 'A' && p[2] == 'C' && p[3] == 'K';
}

void PutPakEntry(Bytes& out, const std::string& name, uint32_t filepos, uint32_t filelen)
{
    uint8_t rec[kPakEntrySize];
    SetFixedName(rec, PakNameSize, name);
    SetU32(rec + 56, filepos);
    SetU32(rec + 60, filelen);
    PutBytes(out, rec, sizeof rec);
}

int PakDirectory::ParseDirectory(
    const uint8_t* header, const uint8_t* dir, uint64_t dirBytes, uint64_t fileSize)
{
    m_entries.clear();
    m_inside.clear();
    m_fileSize = fileSize;
    uint64_t count = dirBytes / kPakEntrySize;
    m_entries.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* rec = dir + i * kPakEntrySize;
        PakDirEntry e;
        e.name = GetFixedName(rec, PakNameSize);
        e.filepos = GetU32(rec + 56);
        e.filelen = GetU32(rec + 60);
        // Data inside the header means the records are not what they seem.
        if (e.filelen && e.filepos < kPakHeaderSize) {
            // Records accepted before the bad one are dropped too, so a refused pack leaves no
            // partial list.
            m_entries.clear();
            m_inside.clear();
            return kPakBadDirectory;
        }
        // One flag goes in for each entry, in the same order, so that an index is good for both
        // vectors.
        m_inside.push_back(RangeInside(e.filepos, e.filelen, fileSize));
        m_entries.push_back(std::move(e));
    }
    (void)header;
    return kPakOk;
}

namespace {

// A directory of whole 64-byte records behind the header, inside the file. Packs of other
// games with longer records (72 bytes and more) fail here rather than being read as garbage.
bool DirectoryPlausible(uint32_t dirofs, uint32_t dirlen, uint64_t fileSize)
{
    // An empty directory may give an offset below 12, even 0, because there are no records that
    // could overlap the header.
    return dirlen % kPakEntrySize == 0 && (dirlen == 0 || dirofs >= kPakHeaderSize)
        && RangeInside(dirofs, dirlen, fileSize);
}

} // namespace

int PakDirectory::Parse(const uint8_t* data, uint64_t size)
{
    m_entries.clear();
    m_inside.clear();
    if (size < kPakHeaderSize || !IsPakMagic(data, size_t(size)))
        return kPakNotAPack;
    uint32_t dirofs = GetU32(data + 4), dirlen = GetU32(data + 8);
    if (!DirectoryPlausible(dirofs, dirlen, size))
        return kPakBadDirectory;
    return ParseDirectory(data, data + dirofs, dirlen, size);
}

int PakDirectory::Load(const std::string& path)
{
    m_entries.clear();
    m_inside.clear();
    InputFile file;
    if (!file.Open(path))
        return kPakCannotOpen;
    uint8_t header[kPakHeaderSize];
    const uint64_t size = file.Length();
    // A file shorter than the header fails the read and is reported as not a pack.
    if (!file.ReadAt(0, header, kPakHeaderSize) || !IsPakMagic(header, 4))
        return kPakNotAPack;
    uint32_t dirofs = GetU32(header + 4), dirlen = GetU32(header + 8);
    if (!DirectoryPlausible(dirofs, dirlen, size))
        return kPakBadDirectory;
    // The range check above bounds dirlen by the file's length, so a damaged header cannot ask for
    // a buffer larger than the file.
    Bytes dir(dirlen);
    if (!file.ReadAt(dirofs, dir.data(), dirlen))
        return kPakBadDirectory;
    return ParseDirectory(header, dir.data(), dirlen, size);
}

int PakDirectory::ReadEntry(const std::string& path, size_t index, Bytes& out) const
{
    if (index >= m_entries.size() || !m_inside[index])
        return kPakBadEntry;
    const PakDirEntry& e = m_entries[index];
    InputFile file;
    if (!file.Open(path))
        return kPakCannotOpen;
    // The file may have changed since the directory was read.
    if (!RangeInside(e.filepos, e.filelen, file.Length()))
        return kPakBadEntry;
    Bytes data(e.filelen);
    if (!file.ReadAt(e.filepos, data.data(), e.filelen))
        return kPakBadEntry;
    // The caller's buffer is replaced only after a complete read; on the failures above it keeps
    // its old contents.
    out = std::move(data);
    return kPakOk;
}

int PakDirectory::FindNoCase(const std::string& name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (strcasecmp(m_entries[i].name.c_str(), name.c_str()) == 0)
            return int(i);
    return -1;
}

namespace {

bool IsSafeComponent(const std::string& c)
{
    if (c.empty() || c == "." || c == "..")
        return false;
    // Refusing the colon keeps out drive prefixes such as "C:". The unsigned type matters: bytes
    // from 128 up would be negative in a signed char and fail the test for control characters.
    for (unsigned char ch : c)
        if (ch < 32 || ch == 127 || ch == ':')
            return false;
    return true;
}

} // namespace

bool IsSafeRelativeName(const std::string& name)
{
    if (name.empty())
        return false;
    size_t start = 0;
    // The index runs one past the last character so that the final component is checked as well. A
    // leading, trailing or doubled separator yields an empty component: "maps//a" splits into
    // "maps", "" and "a" and is refused.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (!IsSafeComponent(name.substr(start, i - start)))
                return false;
            start = i + 1;
        }
    }
    return true;
}

bool IsPlainFileName(const std::string& name)
{
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos
        && IsSafeRelativeName(name);
}
