#include "workstation/formats/PakFile.h"

#include "mfc/CFile.h"

#include <algorithm>
#include <map>
#include <set>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool IsValidPak(const std::string& path)
{
    // The magic alone would let other games' packs and damaged directories through.
    PakDirectory dir;
    return dir.Load(path) == kPakOk;
}

namespace {

std::string StripTrailingSlash(std::string dir)
{
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return dir;
}

// Makes `base/component` a real folder, never through a symbolic link; `why` tells a failure.
bool EnterFolder(
    std::string& base, const std::string& component, PakExtractSink* sink, std::string& why)
{
    std::string next = base + "/" + component;
    struct stat st;
    if (::lstat(next.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            why = "a link or a file is in the place of the folder " + component;
            return false;
        }
        base = next;
        return true;
    }
    if (::mkdir(next.c_str(), 0777) != 0) {
        why = "the folder " + component + " could not be made: " + std::strerror(errno);
        return false;
    }
    base = next;
    if (sink)
        sink->CheckForDirectory(next);
    return true;
}

// The pack open for reading and the copy's progress over the whole extraction.
struct ExtractSource {
    int fd = -1;
    uint64_t size = 0; // the pack's length now: it may have changed since its directory was read
    uint64_t done = 0;
    uint64_t total = 0;
};

// Copies the entry block by block into `out`, telling the sink after each block. Answers
// kFileOk, kFileReadError (the entry's data could not be read whole), kFileWriteError, or
// kFileCannotCreate when the sink stopped the copy; the target is only written on kFileOk.
int CopyEntry(const PakDirEntry& e, ExtractSource& source, const std::string& out,
    PakExtractSink* sink, int& error)
{
    ReplacingFileWriter writer;
    if (writer.Open(out, true) != kFileOk) {
        error = errno;
        return kFileWriteError;
    }
    uint64_t copied = 0;
    while (copied < e.filelen) {
        uint64_t block = std::min<uint64_t>(kPakCopyBlock, e.filelen - copied);
        int64_t n = writer.CopyFrom(source.fd, block, int64_t(e.filepos + copied));
        if (n == kFileWriteError) {
            error = errno;
            return kFileWriteError;
        }
        if (n < 0 || uint64_t(n) != block)
            return kFileReadError;
        copied += block;
        source.done += block;
        if (sink && !sink->Progress(source.done, source.total))
            return kFileCannotCreate;
    }
    if (writer.Commit(false) != kFileOk) {
        error = errno;
        return kFileWriteError;
    }
    return kFileOk;
}

// destBase: the destination folder as resolved once for the whole extraction.
bool ExtractOne(const PakDirectory& dir, ExtractSource& source, size_t index,
    const std::string& destBase, PakExtractSink* sink, PakExtractStats& stats,
    std::set<std::string>& written)
{
    const PakDirEntry& e = dir.Entries()[index];
    auto notExtracted = [&](int& count, const std::string& why) {
        ++count;
        stats.notExtracted.push_back(e.name + ": " + why);
        return false;
    };
    if (!IsSafeRelativeName(e.name))
        return notExtracted(stats.unsafeNames, "its name is no path that stays inside the folder");
    if (!dir.EntryInside(index) || !RangeInside(e.filepos, e.filelen, source.size))
        return notExtracted(stats.badEntries, "its data lies outside the pack");
    std::string base = destBase;
    std::string rest = e.name;
    for (;;) {
        size_t sep = rest.find_first_of("/\\");
        if (sep == std::string::npos)
            break;
        std::string why;
        if (!EnterFolder(base, rest.substr(0, sep), sink, why))
            return notExtracted(stats.writeFailures, why);
        rest = rest.substr(sep + 1);
    }
    std::string out = base + "/" + rest;
    // Two entries of one name: the first stays, the second is reported rather than written
    // over it. Names differing in letter case are different files here.
    if (written.count(out)) {
        stats.clashNames.push_back(e.name);
        return notExtracted(stats.clashes, "an entry of the same name was extracted before it");
    }
    struct stat st;
    if (::lstat(out.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) // never write through a link or over a folder
            return notExtracted(stats.writeFailures, "a link or a folder is in the file's place");
        PakReplace answer = sink ? sink->MayReplace(out) : PakReplace::Yes;
        if (answer != PakReplace::Yes) {
            ++stats.kept;
            stats.cancelled = answer == PakReplace::Cancel;
            return false;
        }
    }
    int error = 0;
    int copied = CopyEntry(e, source, out, sink, error);
    if (copied == kFileCannotCreate) {
        stats.cancelled = true;
        return false;
    }
    if (copied == kFileReadError)
        return notExtracted(stats.badEntries, "its data could not be read from the pack");
    if (copied != kFileOk)
        return notExtracted(stats.writeFailures,
            std::string("the file could not be written: ")
                + (error ? std::strerror(error) : "the write failed"));
    written.insert(out);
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
    int loaded = dir.Load(pak);
    if (loaded != kPakOk) {
        Report(msg,
            loaded == kPakCannotOpen ? "Couldn't open pak file." : "Not a valid pack archive file.",
            pak);
        return 0;
    }
    ExtractSource source;
    source.fd = ::open(CFile::ResolvePath(pak.c_str()).str().c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (source.fd < 0 || ::fstat(source.fd, &st) != 0) {
        if (source.fd >= 0)
            ::close(source.fd);
        Report(msg, "Couldn't open pak file.", pak);
        return 0;
    }
    source.size = uint64_t(st.st_size);
    std::vector<size_t> chosen;
    for (size_t i = 0; i < dir.Entries().size(); ++i)
        if (rule(dir.Entries()[i].name)) {
            chosen.push_back(i);
            if (dir.EntryInside(i))
                source.total += dir.Entries()[i].filelen;
            if (firstOnly)
                break;
        }
    PakExtractStats stats;
    std::set<std::string> written;
    // The listed folder may be spelled the programs' way ("\", any letter case); the entries'
    // own names are then used exactly as stored. Resolved once: it names one folder throughout.
    const std::string base = StripTrailingSlash(CFile::ResolvePath(destDir.c_str()).str());
    if (sink && !sink->Progress(0, source.total))
        stats.cancelled = true;
    for (size_t i : chosen) {
        if (stats.cancelled)
            break;
        ExtractOne(dir, source, i, base, sink, stats, written);
    }
    ::close(source.fd);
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

// 5368709120 as 5,368,709,120.
std::string Grouped(uint64_t n)
{
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

struct PakSource {
    fs::path path;
    std::string entry;
    std::string relative; // as the folder spells it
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
            out.push_back({e.path(), lowerCase ? ToLower(entry) : entry, entry});
        }
    }
}

} // namespace

std::string CreatePak(const std::string& directory, bool lowerCase, FileMessage* msg,
    std::vector<std::string>* leftOut, const std::function<bool(uint64_t, uint64_t)>& progress)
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
    // Taken before the new pack exists: packs made here before go in like any file, the new
    // one never.
    std::vector<PakSource> sources;
    Walk(base, "", lowerCase, sources);

    // A longer name would have to be cut, and the pack would hold a file of another name.
    std::vector<std::string> tooLong;
    std::erase_if(sources, [&](const PakSource& s) {
        if (s.entry.size() <= PakNameSize)
            return false;
        tooLong.push_back(s.entry);
        return true;
    });

    // Lower-cased, two files can meet in one name; the game finds only one of them, so each
    // name is stored once, for the first file, and the others are named.
    std::vector<std::string> clashing;
    {
        std::map<std::string, std::string> first;
        std::erase_if(sources, [&](const PakSource& s) {
            auto [at, fresh] = first.emplace(s.entry, s.relative);
            if (fresh)
                return false;
            clashing.push_back(s.relative + " (the same name as " + at->second + ")");
            return true;
        });
    }

    uint64_t done = 0, total = 0;
    for (const PakSource& s : sources) {
        std::error_code sizeError;
        const uintmax_t size = fs::file_size(s.path, sizeError);
        total += sizeError ? 0 : uint64_t(size);
    }
    ReplacingFileWriter pack;
    if (pack.Open(packPath, true) != kFileOk)
        return {};
    uint8_t header[kPakHeaderSize] = {'P', 'A', 'C', 'K'};
    bool ok = pack.Write(header, sizeof header) == kFileOk && (!progress || progress(0, total));
    Bytes directoryBytes;
    directoryBytes.reserve(sources.size() * kPakEntrySize);
    for (size_t i = 0; ok && i < sources.size(); ++i) {
        const PakSource& s = sources[i];
        // Never through a link, and never waiting on a pipe that took a file's place.
        int fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0)
                ::close(fd);
            continue; // unreadable files are left out
        }
        uint64_t position = pack.Position();
        if (position + uint64_t(st.st_size) > UINT32_MAX) {
            ::close(fd);
            Report(msg,
                s.relative + " is " + Grouped(uint64_t(st.st_size))
                    + " bytes: with it the pack would pass 4 GB (" + Grouped(UINT32_MAX)
                    + " bytes), the most a pack can hold.",
                base);
            ok = false;
            break;
        }
        // In blocks, each told to the progress; a file the source cut short is stored as read.
        int64_t copied = 0;
        while (uint64_t(copied) < uint64_t(st.st_size)) {
            const uint64_t block = std::min<uint64_t>(kPakCopyBlock, st.st_size - copied);
            const int64_t n = pack.CopyFrom(fd, block);
            if (n < 0) {
                copied = n == kFileReadError && pack.TakeBack(position) == kFileOk
                    ? int64_t(kFileReadError)
                    : int64_t(kFileWriteError);
                break;
            }
            copied += n;
            done += uint64_t(n);
            if (progress && !progress(done, total)) {
                copied = kFileWriteError;
                break;
            }
            if (uint64_t(n) < block)
                break;
        }
        ::close(fd);
        if (copied == kFileReadError)
            continue; // left out, nothing of it in the pack
        if (copied < 0) {
            ok = false;
            break;
        }
        PutPakEntry(directoryBytes, s.entry, uint32_t(position), uint32_t(copied));
    }
    uint64_t dirofs = pack.Position();
    ok = ok && dirofs + directoryBytes.size() <= UINT32_MAX
        && pack.Write(directoryBytes.data(), directoryBytes.size()) == kFileOk;
    SetU32(header + 4, uint32_t(dirofs));
    SetU32(header + 8, uint32_t(directoryBytes.size()));
    ok = ok && pack.WriteAt(0, header, sizeof header) == kFileOk && pack.Commit() == kFileOk;
    if (!ok) {
        pack.Abort();
        return {};
    }
    // Where the pack went, as it need not be the folder the list shows.
    std::string text = "The pack was written to " + packPath + ".";
    if (!clashing.empty()) {
        text += "\nThese files were left out of the pack: in lower case their names are those "
                "of files already in it.";
        for (const std::string& line : clashing)
            text += "\n" + line;
    }
    if (!tooLong.empty()) {
        text += "\nThese files were left out of the pack: their names are longer than "
                "the 56 characters a pack entry can hold.";
        for (const std::string& name : tooLong)
            text += "\n" + name;
    }
    Report(msg, text, packPath);
    if (leftOut)
        *leftOut = std::move(tooLong);
    return packPath;
}
