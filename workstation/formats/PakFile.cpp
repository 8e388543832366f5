#include "workstation/formats/PakFile.h"

#include "mfc/CFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool IsValidPak(const std::string& path)
{
    uint8_t head[kPakHeaderSize];
    int64_t n = ReadFileHead(path, head, sizeof head);
    return n >= 4 && IsPakMagic(head, size_t(n));
}

namespace {

std::string StripTrailingSlash(std::string dir)
{
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir;
}

// Makes `base/component` a real folder, never through a symbolic link.
bool EnterFolder(std::string& base, const std::string& component, PakExtractSink* sink)
{
    std::string next = base + "/" + component;
    struct stat st;
    if (::lstat(next.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return false; // a link or a file is in the way
        base = next;
        return true;
    }
    if (::mkdir(next.c_str(), 0777) != 0)
        return false;
    base = next;
    if (sink)
        sink->CheckForDirectory(next);
    return true;
}

bool ExtractOne(const PakDirectory& dir, const std::string& pak, size_t index,
    const std::string& destDir, PakExtractSink* sink, PakExtractStats& stats)
{
    const PakDirEntry& e = dir.Entries()[index];
    if (!IsSafeRelativeName(e.name)) {
        ++stats.unsafeNames;
        return false;
    }
    Bytes data;
    if (dir.ReadEntry(pak, index, data) != kPakOk) {
        ++stats.badEntries;
        return false;
    }
    std::string base = StripTrailingSlash(destDir);
    std::string rest = e.name;
    for (;;) {
        size_t sep = rest.find_first_of("/\\");
        if (sep == std::string::npos)
            break;
        if (!EnterFolder(base, rest.substr(0, sep), sink)) {
            ++stats.writeFailures;
            return false;
        }
        rest = rest.substr(sep + 1);
    }
    std::string out = base + "/" + rest;
    struct stat st;
    if (::lstat(out.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ++stats.writeFailures; // never write through a link or over a folder
        return false;
    }
    if (WriteFileReplacing(out, data, false) != kFileOk) {
        ++stats.writeFailures;
        return false;
    }
    ++stats.written;
    if (sink)
        sink->CheckForFile(out);
    return true;
}

template <class Rule>
int Extract(const std::string& pak, const std::string& destDir, PakExtractSink* sink,
    FileMessage* msg, PakExtractStats* statsOut, bool firstOnly, Rule rule)
{
    PakDirectory dir;
    if (dir.Load(pak) != kPakOk) {
        Report(msg, "Couldn't open pak file.", pak);
        return 0;
    }
    PakExtractStats stats;
    for (size_t i = 0; i < dir.Entries().size(); ++i) {
        if (!rule(dir.Entries()[i].name))
            continue;
        ExtractOne(dir, pak, i, destDir, sink, stats);
        if (firstOnly)
            break;
    }
    if (statsOut)
        *statsOut = stats;
    return 1;
}

} // namespace

int PakUnpack(const std::string& pak, const std::string& destDir, PakExtractSink* sink,
    FileMessage* msg, PakExtractStats* stats)
{
    return Extract(pak, destDir, sink, msg, stats, false, [](const std::string&) { return true; });
}

int PakExtractFile(const std::string& pak, const std::string& entryPath, const std::string& destDir,
    PakExtractSink* sink, FileMessage* msg, PakExtractStats* stats)
{
    return Extract(pak, destDir, sink, msg, stats, true,
        [&](const std::string& name) { return name == entryPath; });
}

int PakExtractFolder(const std::string& pak, const std::string& folderPath,
    const std::string& destDir, PakExtractSink* sink, FileMessage* msg, PakExtractStats* stats)
{
    return Extract(pak, destDir, sink, msg, stats, false, [&](const std::string& name) {
        return name.compare(0, folderPath.size(), folderPath) == 0;
    });
}

namespace {

struct PakSource {
    fs::path path;
    std::string entry;
};

void Walk(
    const fs::path& dir, const std::string& prefix, bool lowerCase, std::vector<PakSource>& out)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // A stable order, so the same tree always makes the same pack.
    std::sort(entries.begin(), entries.end(),
        [](const fs::directory_entry& a, const fs::directory_entry& b) {
            return a.path().filename() < b.path().filename();
        });
    for (const auto& e : entries) {
        std::string name = e.path().filename().string();
        if (e.is_symlink(ec))
            continue;
        if (e.is_directory(ec)) {
            Walk(e.path(), prefix + name + "/", lowerCase, out);
        } else if (e.is_regular_file(ec)) {
            std::string entry = prefix + name;
            out.push_back({e.path(), lowerCase ? ToLower(entry) : entry});
        }
    }
}

} // namespace

std::string CreatePak(const std::string& directory, bool lowerCase)
{
    std::string base = StripTrailingSlash(directory);
    std::error_code ec;
    if (base.empty() || !fs::is_directory(base, ec))
        return {};
    std::string packPath;
    for (int n = 0;; ++n) {
        packPath = base + "/Pak" + std::to_string(n) + ".pak";
        struct stat st;
        if (::lstat(packPath.c_str(), &st) != 0)
            break;
        if (n == 100000)
            return {};
    }
    std::vector<PakSource> sources;
    Walk(base, "", lowerCase, sources);

    std::string temp = packPath + ".tmpXXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return {};
    // A pack is an ordinary file: readable like the files it was made of, not private.
    ::fchmod(fd, 0644);
    ::close(fd);
    bool ok = false;
    {
        CFile pack;
        if (pack.Open(temp.c_str(), CFile::modeWrite)) {
            try {
                uint8_t header[kPakHeaderSize] = {'P', 'A', 'C', 'K'};
                pack.Write(header, sizeof header);
                Bytes directoryBytes;
                uint64_t position = kPakHeaderSize;
                for (const PakSource& s : sources) {
                    Bytes data;
                    if (ReadWholeFile(s.path.string(), data) != kFileOk)
                        continue; // unreadable files are left out
                    if (position + data.size() > UINT32_MAX)
                        throw CFileException(CFileException::diskFull);
                    PutPakEntry(directoryBytes, s.entry, uint32_t(position), uint32_t(data.size()));
                    if (!data.empty())
                        pack.Write(data.data(), UINT(data.size()));
                    position += data.size();
                }
                if (position + directoryBytes.size() > UINT32_MAX)
                    throw CFileException(CFileException::diskFull);
                if (!directoryBytes.empty())
                    pack.Write(directoryBytes.data(), UINT(directoryBytes.size()));
                SetU32(header + 4, uint32_t(position));
                SetU32(header + 8, uint32_t(directoryBytes.size()));
                pack.Seek(0, CFile::begin);
                pack.Write(header, sizeof header);
                pack.Flush();
                pack.Close();
                ok = true;
            } catch (const CFileException&) {
                pack.Abort();
            }
        }
    }
    if (!ok || ::rename(temp.c_str(), packPath.c_str()) != 0) {
        ::unlink(temp.c_str());
        return {};
    }
    return packPath;
}
