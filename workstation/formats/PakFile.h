// Pack archives: the check, extraction below a folder and creation from a folder tree.
#pragma once
#include "formats/FileIO.h"
#include "formats/Pak.h"

#include <functional>
#include <string>
#include <vector>

enum class PakReplace {
    Yes, // this file is written over
    No, // this file is kept, the extraction goes on
    Cancel, // this file is kept and nothing more is extracted
};

// What extraction tells the file list (its CheckForDirectory / CheckForFile services), and whom
// it asks before it writes over a file that was there before it.
class PakExtractSink {
public:
    virtual ~PakExtractSink() = default;
    virtual void CheckForDirectory(const std::string& path) {}
    virtual void CheckForFile(const std::string& path) {}
    virtual PakReplace MayReplace(const std::string& path) { return PakReplace::Yes; }
    // Bytes copied of all the entries to extract, told before the first block and after each;
    // false stops the extraction (the file being copied is left out, nothing half written).
    virtual bool Progress(uint64_t done, uint64_t total) { return true; }
};

// Entries are copied in blocks of this size, never held whole.
constexpr uint64_t kPakCopyBlock = uint64_t(1) << 22;

struct PakExtractStats {
    int written = 0;
    int unsafeNames = 0; // passed over: absolute, drive, "..", empty or odd components
    int badEntries = 0; // passed over: data outside the pack
    int writeFailures = 0; // a folder or file could not be made (or a link was in the way)
    int clashes = 0; // passed over: the same name as an entry this extraction already wrote
    std::vector<std::string> clashNames;
    // Each entry passed over, as "name: why", in the pack's order.
    std::vector<std::string> notExtracted;
    int kept = 0; // files that were there, kept as the sink answered
    bool cancelled = false; // the sink stopped the extraction (a question or the progress)
};

bool IsValidPak(const std::string& path);

// Every entry, below `destDir` (the folder the file list shows), each under its own name, letter
// case and all. Answers 1, or 0 when the pack cannot be opened ("Couldn't open pak file.") or
// is no valid pack ("Not a valid pack archive file."), caption the pack's path.
int PakUnpack(const std::string& pak, const std::string& destDir, PakExtractSink* sink = nullptr,
    FileMessage* msg = nullptr, PakExtractStats* stats = nullptr);
// The first entry whose name equals `entryPath` exactly.
int PakExtractFile(const std::string& pak, const std::string& entryPath, const std::string& destDir,
    PakExtractSink* sink = nullptr, FileMessage* msg = nullptr, PakExtractStats* stats = nullptr);
// Every entry whose name begins with `folderPath` (which ends with "/"), case-sensitive.
int PakExtractFolder(const std::string& pak, const std::string& folderPath,
    const std::string& destDir, PakExtractSink* sink = nullptr, FileMessage* msg = nullptr,
    PakExtractStats* stats = nullptr);

// A new pack "Pak<n>.pak" (first free n) in `directory` holding every file below it, names
// relative with "/"; lower-cased when `lowerCase`. Answers the new pack's path, or "" when it
// cannot be made. Symbolic links are not followed; files that cannot be read are left out.
// Packs made there before are files like any other; the new pack is never an entry of itself.
// Files whose names do not fit the 56-byte name field are left
// out too, never stored under a cut name: `leftOut` receives their names. `msg` receives the
// message for a pack made: where it went and what was left out (caption the pack).
// `progress` is told the bytes copied of all the files, before the first block and after each;
// false stops the creation, and nothing of the pack is left.
std::string CreatePak(const std::string& directory, bool lowerCase, FileMessage* msg = nullptr,
    std::vector<std::string>* leftOut = nullptr,
    const std::function<bool(uint64_t done, uint64_t total)>& progress = nullptr);
