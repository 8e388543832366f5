// The file side of the Wad Archive dialog: reading, recognising and rewriting a WAD2 archive,
// and moving entry data in and out of it. Each operation opens the archive, works and closes;
// every rewrite builds the new file beside the old one and renames it over it, so a failure
// leaves the archive as it was (a rebuild copies the lumps that stay straight from the file). Operations answer 1 on success and 0 on failure, with the
// message to show (and its caption) in the optional FileMessage.
#pragma once
#include "formats/FileIO.h"
#include "formats/Wad2.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

bool IsValidWad(const std::string& path);
int CreateEmptyWad(const std::string& path);

// How an entry is exported, chosen from its record.
struct WadExportChoice {
    int mode = 0; // 0 raw, 1 graphical lump, 2 mip texture, 3 other 'D' lump
    std::string extension; // "lmp", "pcx" or "mip"
    std::string fileName; // entry name without a leading "*", a point and the extension
};

class WadArchive {
public:
    explicit WadArchive(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }

    // What a rebuild does with one record.
    struct Action {
        enum Kind {
            Drop,
            Copy,
            NewData
        } kind = Copy;
        Bytes data; // NewData only
        std::optional<uint8_t> type; // NewData: a new type code
    };
    using Rule = std::function<Action(size_t index, const WadLumpInfo& lump, const Wad2File& wad)>;

    int LoadDirectory(std::vector<std::string>& names, FileMessage* msg = nullptr) const;
    int Recognize(const std::string& name, WadEntryInfo& info, FileMessage* msg = nullptr) const;
    // File length less the header, and the data and record of every record that is not a
    // duplicate (data outside the file counts as none); never below 0, and 0 when the archive
    // cannot be opened (so Clean stays off).
    int64_t GetWastedSpace(FileMessage* msg = nullptr) const;
    int RebuildWad(const Rule& rule, const char* failText, FileMessage* msg = nullptr,
        uint64_t* newLength = nullptr) const;

    int Delete(const std::vector<std::string>& names, FileMessage* msg = nullptr) const;
    int Clean(int64_t* bytesSaved, int* duplicates, FileMessage* msg = nullptr) const;
    int Rename(
        const std::string& oldName, const std::string& newName, FileMessage* msg = nullptr) const;

    int ExportChoice(
        const std::string& name, WadExportChoice& choice, FileMessage* msg = nullptr) const;
    int ExportEntry(const std::string& name, const std::string& path, int mode,
        const uint8_t* palette, FileMessage* msg = nullptr) const;
    int ReplaceEntryData(const std::string& name, const std::string& path, const uint8_t* palette,
        int fullbrights = 32, FileMessage* msg = nullptr) const;
    // Appends the file as a new last entry; the source file is read, never changed.
    int Import(const std::string& source, const std::string& entryName, const uint8_t* palette,
        FileMessage* msg = nullptr) const;
    // target: 0 graphical lump, 1 mip texture, 2 console characters.
    int ConvertEntry(const std::string& name, int target, const uint8_t* palette,
        int fullbrights = 32, FileMessage* msg = nullptr) const;
    int CopySelectedToNewWad(const std::vector<std::string>& names, const std::string& target,
        FileMessage* msg = nullptr) const;
    int MergeSelectedIntoWad(const std::vector<std::string>& names, const std::string& target,
        FileMessage* msg = nullptr) const;

private:
    int Open(
        Wad2File& wad, FileMessage* msg, const char* text = "Couldn't open the wad file!") const;
    // Open, then the entry's index; -1 when the archive cannot be opened (said) or has no such
    // entry (not said).
    int OpenEntry(Wad2File& wad, const std::string& name, FileMessage* msg) const;
    // Writes a new archive at `target`: the entries named that hold data, in the names' order,
    // then what `behind` adds (given the names added). An entry or file that cannot be written
    // says `failure`.
    int WriteSelected(const std::vector<std::string>& names, const std::string& target,
        const FileMessage& failure, FileMessage* msg,
        const std::function<bool(WadImage&, const std::vector<std::string>&)>& behind = {}) const;

    std::string m_path;
};

// Lays out a new archive: header, each lump's data in order (its record's sizes set to the
// data's length), directory.
Bytes BuildWad(const std::vector<WadLumpInfo>& lumps, const std::vector<Bytes>& datas);
