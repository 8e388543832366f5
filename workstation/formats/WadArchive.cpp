/*
 * Lists, shows, exports and changes the entries of WAD2 archives. Each operation loads the archive
 * anew from its path, either the directory alone or the whole file, and keeps nothing between
 * calls. Deleting, cleaning, replacing and converting share RebuildWad, which asks a rule what to
 * do with each entry and writes a packed new file. Renaming and importing edit a copy of the whole
 * file instead, and copying or merging a selection goes through WriteSelected. A failed change
 * leaves the archive's entries as they were, because the new content is put together before the
 * file is replaced.
 */
#include "workstation/formats/WadArchive.h"

#include "mfc/CFile.h"
#include "workstation/formats/Pcx.h"

#include <algorithm>

// Looks at the first four bytes only; the directory is checked when the archive is loaded.
bool IsValidWad(const std::string& path)
{
    uint8_t head[4];
    return ReadFileHead(path, head, 4) == 4 && IsWad2Magic(head, 4);
}

int CreateEmptyWad(const std::string& path)
{
    // The mark, a count of 0 and the directory position 12, which is just behind this header. Both
    // numbers are little-endian.
    Bytes header = {'W', 'A', 'D', '2', 0, 0, 0, 0, 12, 0, 0, 0};
    return WriteFileReplacing(path, header) == kFileOk ? 1 : 0;
}

namespace {

// The console font is a special case: its entry has the mip texture type, yet holds bare pixels
// without a header. Letter case does not matter here, though entries are otherwise looked up by
// their exact name.
bool IsConchars(const std::string& name) { return ToLower(name) == "conchars"; }

// A record whose data does not lie inside the file: the archive is damaged, and an operation
// that needs the data says so rather than that the file could not be opened.
std::string DamagedEntryText(const std::string& name)
{
    return "The wad file is damaged: the data of entry \"" + name + "\" lies outside the file.";
}

constexpr const char* kBadDirectoryText
    = "The wad file is damaged: its directory lies outside the file.";

constexpr const char* kTooLargeText = "The wad file would grow beyond 4 GB; nothing was changed.";

// Width and height take 4 bytes each, followed by the pixels: a 320 x 200 picture makes 8 + 64000
// = 64008 bytes. The size is not compared with the number of pixels, so callers must pass matching
// values.
Bytes QpicData(uint32_t width, uint32_t height, const Bytes& pixels)
{
    Bytes data(8 + pixels.size());
    SetU32(data.data(), width);
    SetU32(data.data() + 4, height);
    if (!pixels.empty())
        std::memcpy(data.data() + 8, pixels.data(), pixels.size());
    return data;
}

} // namespace

// Pairs records and data by position and stops at the end of the shorter list. Both size fields
// are taken from the data, whatever the record said. An entry that is too large or is refused by
// the image gives an empty result.
Bytes BuildWad(const std::vector<WadLumpInfo>& lumps, const std::vector<Bytes>& datas)
{
    WadImage image;
    for (size_t i = 0; i < lumps.size() && i < datas.size(); ++i) {
        WadLumpInfo l = lumps[i];
        if (datas[i].size() > UINT32_MAX)
            return {};
        l.disksize = l.size = uint32_t(datas[i].size());
        if (!image.Add(l, datas[i].data(), datas[i].size()))
            return {};
    }
    return image.Finish();
}

int WadArchive::Open(Wad2File& wad, FileMessage* msg, const char* text) const
{
    if (wad.Load(m_path) != kWadOk) {
        Report(msg, text, m_path);
        return 0;
    }
    return 1;
}

// A negative answer has two meanings: the archive could not be loaded, which has been reported, or
// it has no such entry, which has not. From 0 up it is the entry's index in the loaded archive.
int WadArchive::OpenEntry(Wad2File& wad, const std::string& name, FileMessage* msg) const
{
    return Open(wad, msg) ? wad.FindExact(name) : -1;
}

int WadArchive::LoadDirectory(std::vector<std::string>& names, FileMessage* msg) const
{
    Wad2File wad;
    int r = wad.LoadDirectory(m_path);
    if (r == kWadBadDirectory) {
        Report(msg, kBadDirectoryText, m_path);
        return 0;
    }
    if (r != kWadOk) {
        Report(msg, "Couldn't open the wad file!", m_path);
        return 0;
    }
    // Emptied only now, so the caller's old list survives when the archive cannot be read.
    names.clear();
    size_t outside = 0;
    std::string firstOutside;
    for (size_t i = 0; i < wad.Lumps().size(); ++i) {
        names.push_back(wad.Lumps()[i].Name());
        // The count rises only for entries outside the file, and the name is taken at the first of
        // them.
        if (!wad.LumpInside(i) && outside++ == 0)
            firstOutside = names.back();
    }
    // What is sound is listed; the damage is said, so nobody takes the list for the whole.
    std::string said;
    if (wad.Truncated())
        said = "The wad file is damaged: its header counts " + std::to_string(wad.NumLumps())
            + " entries, but the file holds only " + std::to_string(names.size())
            + "; the others were skipped.";
    if (outside == 1)
        said += (said.empty() ? "" : "\n") + DamagedEntryText(firstOutside);
    else if (outside > 1)
        said += (said.empty() ? "" : "\n") + std::string("The wad file is damaged: the data of ")
            + std::to_string(outside) + " entries (the first \"" + firstOutside
            + "\") lies outside the file.";
    if (!said.empty())
        Report(msg, said, m_path);
    // Damage to single entries still counts as success; the message alone tells the caller about
    // it.
    return 1;
}

// The directory alone, and the entry's own data: an archive of hundreds of megabytes is not
// read whole to show one entry.
int WadArchive::Recognize(const std::string& name, WadEntryInfo& info, FileMessage* msg) const
{
    Wad2File wad;
    if (wad.LoadDirectory(m_path) != kWadOk) {
        Report(msg, "Couldn't open the wad file!", m_path);
        return 0;
    }
    info = WadEntryInfo{};
    int i = wad.FindExact(name);
    // A missing entry, or one whose data lies outside the file, is answered with blank information
    // and success, without a message.
    if (i < 0 || !wad.LumpInside(size_t(i)))
        return 1;
    Bytes data;
    if (wad.ReadLumpData(m_path, size_t(i), data) != kWadOk) {
        Report(msg, "Couldn't open the wad file!", m_path);
        return 0;
    }
    WadLumpInfo lump = wad.Lumps()[size_t(i)];
    // The buffer holds this entry's data alone, so it starts at 0 here. With the archive's
    // position left in, the recogniser would look for the data far behind its place in the buffer.
    lump.filepos = 0;
    info = RecognizeWadEntry(lump, data.data(), data.size());
    return 1;
}

int64_t WadArchive::GetWastedSpace(FileMessage* msg) const
{
    Wad2File wad;
    if (wad.LoadDirectory(m_path) != kWadOk) {
        Report(msg, "Couldn't open the wad file!", m_path);
        return 0;
    }
    // Duplicates count as waste with both their record and their data. With 32-byte records, two
    // entries of 500 and 300 bytes use 12 + 64 + 800 = 876 bytes, so a file of 1000 bytes wastes
    // 124.
    std::vector<bool> dup = wad.Duplicates();
    int64_t used = kWadHeaderSize;
    for (size_t i = 0; i < wad.Lumps().size(); ++i) {
        if (dup[i])
            continue;
        used += int64_t(kWadLumpSize);
        // Data that is not in the file takes no room in it.
        if (wad.LumpInside(i))
            used += int64_t(wad.Lumps()[i].disksize);
    }
    // Records sharing their data can count more than the file holds: nothing is wasted then.
    return std::max<int64_t>(0, int64_t(wad.FileSize()) - used);
}

// Writes the archive anew as the rule decides. The rule is called once per entry, in directory
// order, and answers whether the entry is dropped, copied or given new data. Entries that stay
// keep their order and are packed without gaps, with the directory behind them. The new length is
// handed out only on success.
int WadArchive::RebuildWad(
    const Rule& rule, const char* failText, FileMessage* msg, uint64_t* newLength) const
{
    // Only the directory is read: the lumps that stay are copied on from the file through the
    // writer, so the archive is never held whole in memory.
    Wad2File wad;
    if (wad.LoadDirectory(m_path) != kWadOk) {
        Report(msg, "Couldn't open the wad file!", m_path);
        return 0;
    }
    // The records and where their data comes from are settled first, so a record that cannot
    // be carried over stops the rebuild before anything is written.
    struct Piece {
        WadLumpInfo lump;
        uint32_t from = 0; // Copy: the data's position in the old file
        bool copy = false;
        Bytes owned;
    };
    std::vector<Piece> pieces;
    uint64_t length = kWadHeaderSize;
    for (size_t i = 0; i < wad.Lumps().size(); ++i) {
        WadLumpInfo lump = wad.Lumps()[i];
        Action a = rule(i, lump, wad);
        if (a.kind == Action::Drop)
            continue;
        // The old position must be saved here, because the record's own position is overwritten
        // with the new one below.
        Piece piece{lump, lump.filepos, a.kind == Action::Copy, {}};
        if (piece.copy && !wad.LumpInside(i)) {
            Report(msg, DamagedEntryText(lump.Name()), m_path);
            return 0;
        }
        if (!piece.copy) {
            if (a.data.size() > UINT32_MAX) {
                Report(msg, kTooLargeText, m_path);
                return 0;
            }
            // New data sets both size fields, while the type changes only if the rule gave one.
            piece.lump.disksize = piece.lump.size = uint32_t(a.data.size());
            if (a.type)
                piece.lump.type = *a.type;
            piece.owned = std::move(a.data);
        }
        // Entries of 100 and 50 bytes go to 12 and 112, and the directory to 162.
        piece.lump.filepos = uint32_t(length);
        // The record size is added for the test and taken off again. This keeps the running length
        // low enough that the next position and the directory's position fit in 32 bits.
        length += uint64_t(piece.lump.disksize) + kWadLumpSize;
        if (length > UINT32_MAX) {
            Report(msg, kTooLargeText, m_path);
            return 0;
        }
        length -= kWadLumpSize;
        pieces.push_back(std::move(piece));
    }
    uint32_t infotableofs = uint32_t(length);
    uint8_t header[kWadHeaderSize] = {'W', 'A', 'D', '2'};
    SetU32(header + 4, uint32_t(pieces.size()));
    SetU32(header + 8, infotableofs);
    Bytes directory;
    directory.reserve(pieces.size() * kWadLumpSize);
    for (const Piece& p : pieces)
        p.lump.Put(directory);

    // The old file stays open for reading while the new one is written, since copied entries are
    // taken straight from it.
    CFile source;
    ReplacingFileWriter out;
    bool ok = source.Open(m_path.c_str(), CFile::modeRead) && out.Open(m_path) == kFileOk
        && out.Write(header, sizeof header) == kFileOk;
    for (size_t i = 0; ok && i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        // A file cut short since its directory was read fails here, and nothing is replaced.
        ok = p.copy ? out.CopyFrom(source.m_hFile, p.lump.disksize, p.from) == p.lump.disksize
                    : out.Write(p.owned.data(), p.owned.size()) == kFileOk;
    }
    // Commit comes last and only after all writes succeeded, for it is the step that puts the new
    // file in place of the old one.
    ok = ok && out.Write(directory.data(), directory.size()) == kFileOk && out.Commit() == kFileOk;
    if (!ok) {
        Report(msg, failText, m_path);
        return 0;
    }
    if (newLength)
        *newLength = uint64_t(infotableofs) + directory.size();
    return 1;
}

// Names are compared exactly, and each entry bearing a listed name is dropped, repeated ones
// included. A listed name that is not in the archive is ignored.
int WadArchive::Delete(const std::vector<std::string>& names, FileMessage* msg) const
{
    return RebuildWad(
        [&](size_t, const WadLumpInfo& l, const Wad2File&) {
            Action a;
            if (std::find(names.begin(), names.end(), l.Name()) != names.end())
                a.kind = Action::Drop;
            return a;
        },
        "Couldn't recreate the wad file!", msg);
}

int WadArchive::Clean(int64_t* bytesSaved, int* duplicates, FileMessage* msg) const
{
    // Taken before the rebuild, because afterwards the path leads to the new file.
    int64_t oldLength = FileLength(m_path);
    std::vector<bool> dup;
    int count = 0;
    uint64_t newLength = 0;
    int ok = RebuildWad(
        [&](size_t i, const WadLumpInfo&, const Wad2File& wad) {
            // The archive is loaded inside RebuildWad, so the duplicates can first be worked out
            // when the rule is called. The result is kept for the remaining entries.
            if (dup.empty())
                dup = wad.Duplicates();
            Action a;
            if (dup[i]) {
                a.kind = Action::Drop;
                ++count;
            }
            return a;
        },
        "Couldn't recreate the wad file!", msg, &newLength);
    // The caller's numbers are left alone when the rebuild failed.
    if (ok) {
        if (bytesSaved)
            *bytesSaved = oldLength - int64_t(newLength);
        if (duplicates)
            *duplicates = count;
    }
    return ok;
}

int WadArchive::Rename(
    const std::string& oldName, const std::string& newName, FileMessage* msg) const
{
    Wad2File wad;
    const int i = OpenEntry(wad, oldName, msg);
    if (i < 0)
        return 0;
    // The change is made in a copy of the file's bytes. No length changes, so positions and all
    // other data stay valid.
    Bytes data = wad.Data();
    // Records follow one another from the directory's start, and the name field begins 16 bytes
    // into the record.
    size_t rec = wad.InfoTableOfs() + size_t(i) * kWadLumpSize;
    SetFixedName(data.data() + rec + 16, kWadNameSize, newName);
    const WadLumpInfo& l = wad.Lumps()[size_t(i)];
    // Only a header inside the lump's own data: the bytes behind a short lump belong to others.
    if (l.type == TYP_MIPTEX && l.disksize >= kMipHeaderSize
        && RangeInside(l.filepos, kMipHeaderSize, data.size())
        && MipRuleHolds(data.data() + l.filepos))
        SetFixedName(data.data() + l.filepos, kMipNameSize, newName);
    if (WriteFileReplacing(m_path, data) != kFileOk) {
        Report(msg, "Couldn't open the wad file!", m_path);
        return 0;
    }
    return 1;
}

// Suggests how an entry is best saved. Mode 1 is a picture and mode 2 a mip texture with a sound
// header. Mode 3 is an entry of the mip texture type without such a header, like the console font,
// and is offered as a picture. Mode 0 stands for the other types, saved as raw data.
int WadArchive::ExportChoice(
    const std::string& name, WadExportChoice& choice, FileMessage* msg) const
{
    Wad2File wad;
    const int i = OpenEntry(wad, name, msg);
    if (i < 0)
        return 0;
    const WadLumpInfo& l = wad.Lumps()[size_t(i)];
    const uint8_t* data = wad.LumpData(size_t(i));
    if (l.type == TYP_QPIC) {
        choice.mode = 1;
        choice.extension = "pcx";
    } else if (l.type == TYP_MIPTEX) {
        bool mip = data && l.disksize >= kMipHeaderSize && MipRuleHolds(data);
        choice.mode = mip ? 2 : 3;
        choice.extension = mip ? "mip" : "pcx";
    } else {
        choice.mode = 0;
        choice.extension = "lmp";
    }
    // The name is offered in the folder the entry is saved to: its last part only, so a name
    // from the archive never leads out of that folder.
    std::string base = name;
    // A leading star is taken off, so "*water1" is offered as "water1.mip" if it is a mip texture.
    if (!base.empty() && base[0] == '*')
        base.erase(0, 1);
    size_t cut = base.find_last_of("/\\:");
    if (cut != std::string::npos)
        base.erase(0, cut + 1);
    // The cast keeps bytes from 0x80 up from counting as negative and being replaced along with
    // the control characters.
    for (char& c : base)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            c = '_';
    if (base.empty() || base == "." || base == "..")
        base = "entry";
    choice.fileName = base + "." + choice.extension;
    return 1;
}

// Saves the entry's bytes as they are stored, unless a picture is wanted: that takes a path ending
// in pcx, mode 1 or 3, a palette, and an entry recognised as a picture or console font. The modes
// are those ExportChoice gives.
int WadArchive::ExportEntry(const std::string& name, const std::string& path, int mode,
    const uint8_t* palette, FileMessage* msg) const
{
    Wad2File wad;
    if (!Open(wad, msg))
        return 0;
    int i = wad.FindExact(name);
    if (i < 0) {
        Report(msg, "There is no entry \"" + name + "\" in the wad file.", m_path);
        return 0;
    }
    const uint8_t* data = wad.LumpData(size_t(i));
    if (!data) {
        Report(msg, DamagedEntryText(name), m_path);
        return 0;
    }
    const WadLumpInfo& l = wad.Lumps()[size_t(i)];
    Bytes out(data, data + l.disksize);
    if (LowerExtension(path) == "pcx" && (mode == 1 || mode == 3) && palette) {
        // The record's position counts from the start of the file, so the whole archive is passed
        // here, unlike the single entry's data in Recognize.
        WadEntryInfo info = RecognizeWadEntry(l, wad.Data().data(), wad.Data().size());
        if (info.kind == "Graphical Lump" || info.kind == "Console Characters") {
            out = WritePcx(info.pixels.data(), info.width, info.height, palette);
            if (out.empty()) {
                Report(msg, "Operation failed! Data size zero.");
                return 0;
            }
        }
    }
    if (WriteFileReplacing(path, out) != kFileOk) {
        Report(msg, "Couldn't create new file!", path);
        return 0;
    }
    return 1;
}

// The source is read and decoded before the rebuild begins, so an unreadable one leaves the
// archive untouched. The archive loaded here only serves to look up the entry's type; RebuildWad
// reads the directory itself.
int WadArchive::ReplaceEntryData(const std::string& name, const std::string& path,
    const uint8_t* palette, int fullbrights, FileMessage* msg) const
{
    Wad2File wad;
    if (!Open(wad, msg))
        return 0;
    bool pcx = LowerExtension(path) == "pcx";
    int width = 0, height = 0;
    Bytes content;
    if (pcx) {
        if (!LoadPcxFile(path, palette, content, &width, &height, msg))
            return 0;
    } else if (ReadWholeFile(path, content) != kFileOk) {
        Report(msg, "Couldn't open the file!", path);
        return 0;
    }
    int found = wad.FindExact(name);
    // A mip texture carries three smaller levels, each half the size of the one before: a side of
    // 24 gives 12, 6 and 3, while 20 cannot be halved three times. The console font has no such
    // levels and is exempt.
    if (found >= 0 && pcx && wad.Lumps()[size_t(found)].type == TYP_MIPTEX && !IsConchars(name)
        && (width % 8 || height % 8)) {
        Report(msg, "Ack! Pcx height or width is not a multiple of 8!");
        return 0;
    }
    return RebuildWad(
        [&](size_t, const WadLumpInfo& l, const Wad2File&) {
            Action a;
            if (l.Name() != name)
                return a;
            // The content is copied, not moved, because several entries may bear this name and
            // each of them needs it.
            a.kind = Action::NewData;
            if (!pcx) {
                a.data = content;
            } else if (l.type != TYP_MIPTEX) {
                a.data = QpicData(uint32_t(width), uint32_t(height), content);
            } else if (IsConchars(l.Name())) {
                // 16384 pixels are the 128 x 128 of the console font and are stored bare. A
                // picture with another number of pixels needs its size in front, so the entry
                // becomes a picture with the matching type.
                if (uint64_t(width) * uint64_t(height) == 16384) {
                    a.data = content;
                } else {
                    a.data = QpicData(uint32_t(width), uint32_t(height), content);
                    a.type = TYP_QPIC;
                }
            } else {
                Bytes pixels = content;
                a.data = MakeMipTexture(pixels.data(), uint32_t(width), uint32_t(height), palette,
                    l.Name(), fullbrights);
            }
            return a;
        },
        "Couldn't open the wad file for recreation!", msg);
}

// Adds the file as a new last entry; one that already bears the name stays in place. The file's
// extension decides the type, and for lmp files the content helps. The new data normally takes the
// old directory's place, and the directory is written again behind it with one more record.
int WadArchive::Import(const std::string& source, const std::string& entryName,
    const uint8_t* palette, FileMessage* msg) const
{
    if (entryName.empty())
        return 0;
    Wad2File wad;
    if (!Open(wad, msg))
        return 0;
    std::string ext = LowerExtension(source);
    WadLumpInfo lump;
    lump.SetName(entryName);
    Bytes data;
    if (ext == "pcx") {
        int w = 0, h = 0;
        Bytes pixels;
        if (!LoadPcxFile(source, palette, pixels, &w, &h, msg))
            return 0;
        // The font goes in as bare pixels under the capitalised name, however the caller spelled
        // it.
        if (IsConchars(entryName)) {
            lump.type = TYP_MIPTEX;
            data = std::move(pixels);
            lump.SetName("CONCHARS");
        } else {
            lump.type = TYP_QPIC;
            data = QpicData(uint32_t(w), uint32_t(h), pixels);
        }
    } else {
        if (ReadWholeFile(source, data) != kFileOk) {
            Report(msg, "Couldn't open the file!", source);
            return 0;
        }
        if (ext == "mip") {
            lump.type = TYP_MIPTEX;
            // The entry carries its name inside the record too; the source file stays as it is.
            if (data.size() >= kMipHeaderSize)
                SetFixedName(data.data(), kMipNameSize, entryName);
        } else if (ext == "lmp" && IsConchars(entryName)) {
            lump.type = TYP_MIPTEX;
        } else if (ext == "lmp") {
            // A file too short for a width and a height gets UINT64_MAX, a value that the product
            // of two 32-bit numbers cannot reach.
            uint64_t wh = data.size() >= 8 ? uint64_t(GetU32(data.data())) * GetU32(data.data() + 4)
                                           : UINT64_MAX;
            // A picture is known by its size: 320 x 200 needs 64008 bytes. This test comes before
            // the fixed sizes, so a 768-byte file that starts with 40 and 19 is a picture, not a
            // palette. Comparing with the product first keeps the subtraction from wrapping.
            if (wh != UINT64_MAX && data.size() >= wh && data.size() - wh == 8)
                lump.type = TYP_QPIC;
            else if (data.size() == 768)
                lump.type = TYP_PALETTE;
            else if (data.size() == 16384)
                lump.type = TYP_MIPTEX;
            else
                lump.type = 0;
        } else {
            lump.type = 0;
        }
    }
    const Bytes& old = wad.Data();
    uint64_t oldDir = wad.InfoTableOfs();
    uint64_t dirBytes = uint64_t(wad.Lumps().size()) * kWadLumpSize;
    // Other writers may keep lump data behind the directory; the new entry then goes behind
    // everything, so that no entry is overwritten.
    uint64_t dataAt = oldDir < kWadHeaderSize ? old.size() : oldDir; // never over the header
    for (size_t i = 0; i < wad.Lumps().size(); ++i)
        if (wad.LumpInside(i) && wad.Lumps()[i].disksize
            && uint64_t(wad.Lumps()[i].filepos) + wad.Lumps()[i].disksize > oldDir)
            dataAt = old.size();
    // With 32-byte records, take a directory of three at 1000 and 200 bytes of new data: the data
    // goes to 1000, the directory to 1200, its new record to 1296, and the content ends at 1328.
    uint64_t newDir = dataAt + data.size();
    // The end of the new directory must fit in 32 bits, which also covers the narrower casts
    // below.
    if (newDir + dirBytes + kWadLumpSize > UINT32_MAX) {
        Report(msg, "Couldn't open the wad file!", m_path);
        return 0;
    }
    lump.filepos = uint32_t(dataAt);
    lump.disksize = lump.size = uint32_t(data.size());
    // The file as the old in-place append leaves it: data over the old directory, the directory
    // behind it, and any older bytes beyond that kept at the end.
    Bytes out(old.begin(), old.begin() + ptrdiff_t(dataAt));
    out.insert(out.end(), data.begin(), data.end());
    // The old records are copied unchanged. They stay right because no entry's data has moved.
    out.insert(
        out.end(), old.begin() + ptrdiff_t(oldDir), old.begin() + ptrdiff_t(oldDir + dirBytes));
    lump.Put(out);
    if (out.size() < old.size())
        out.insert(out.end(), old.begin() + ptrdiff_t(out.size()), old.end());
    SetU32(out.data() + 4, uint32_t(wad.Lumps().size() + 1));
    SetU32(out.data() + 8, uint32_t(newDir));
    if (WriteFileReplacing(m_path, out) != kFileOk) {
        Report(msg, "Couldn't open the wad file!", m_path);
        return 0;
    }
    return 1;
}

// Target 0 makes a picture, 1 a mip texture and 2 bare font pixels. The new data is worked out
// once from the entry found first, and the rebuild then gives it to each entry of that name. The
// name itself is kept.
int WadArchive::ConvertEntry(const std::string& name, int target, const uint8_t* palette,
    int fullbrights, FileMessage* msg) const
{
    Wad2File wad;
    const int i = OpenEntry(wad, name, msg);
    if (i < 0)
        return 0;
    WadEntryInfo info
        = RecognizeWadEntry(wad.Lumps()[size_t(i)], wad.Data().data(), wad.Data().size());
    bool qpic = info.kind == "Graphical Lump", mip = info.kind == "MIP Texture",
         con = info.kind == "Console Characters";
    bool square128 = info.width == 128 && info.height == 128;
    // A picture turns into a mip texture only if both sides are multiples of 16: 64 x 48 passes
    // and 40 x 40 does not. Zero is a multiple too, hence the separate tests above 0. Font pixels
    // can only come from a 128 x 128 picture.
    bool allowed = (target == 1
                       && ((qpic && info.width % 16 == 0 && info.height % 16 == 0 && info.width > 0
                               && info.height > 0)
                           || con))
        || (target == 0 && (mip || con)) || (target == 2 && (qpic || mip) && square128);
    if (!allowed) {
        Report(msg, "This entry cannot be converted to that kind.");
        return 0;
    }
    Bytes data;
    uint8_t type = TYP_MIPTEX;
    if (target == 1) {
        Bytes pixels = info.pixels;
        data = MakeMipTexture(
            pixels.data(), uint32_t(info.width), uint32_t(info.height), palette, name, fullbrights);
    } else if (target == 0) {
        data = QpicData(uint32_t(info.width), uint32_t(info.height), info.pixels);
        type = TYP_QPIC;
    } else {
        data = info.pixels;
    }
    return RebuildWad(
        [&](size_t, const WadLumpInfo& l, const Wad2File&) {
            Action a;
            if (l.Name() == name) {
                a.kind = Action::NewData;
                a.data = data;
                a.type = type;
            }
            return a;
        },
        "Couldn't open the wad file for recreation!", msg);
}

// Gathers the named entries in the order given, then lets the optional callback add more, and
// writes the target last. Until that write the target is untouched, so the callback can still read
// it. The failure text and caption come from the caller.
int WadArchive::WriteSelected(const std::vector<std::string>& names, const std::string& target,
    const FileMessage& failure, FileMessage* msg,
    const std::function<bool(WadImage&, const std::vector<std::string>&)>& behind) const
{
    Wad2File wad;
    if (!Open(wad, msg, "Couldn't open this wad file!"))
        return 0;
    WadImage image;
    std::vector<std::string> added;
    for (const std::string& n : names) {
        int i = wad.FindExact(n);
        const uint8_t* data = i < 0 ? nullptr : wad.LumpData(size_t(i));
        // Names that are missing, or whose data lies outside the file, are passed over without a
        // message and do not appear in the list given to the callback.
        if (!data)
            continue;
        if (!image.Add(wad.Lumps()[size_t(i)], data, wad.Lumps()[size_t(i)].disksize)) {
            Report(msg, failure.text, failure.caption);
            return 0;
        }
        added.push_back(n);
    }
    // The callback must report its own failure, as nothing is said here.
    if (behind && !behind(image, added))
        return 0;
    if (WriteFileReplacing(target, image.Finish()) != kFileOk) {
        Report(msg, failure.text, failure.caption);
        return 0;
    }
    return 1;
}

int WadArchive::CopySelectedToNewWad(
    const std::vector<std::string>& names, const std::string& target, FileMessage* msg) const
{
    return WriteSelected(names, target, {"Couldn't create the wad file!", target}, msg);
}

int WadArchive::MergeSelectedIntoWad(
    const std::vector<std::string>& names, const std::string& target, FileMessage* msg) const
{
    // Behind the selection, the target's own entries but those it replaces.
    return WriteSelected(names, target, {"Couldn't open the wad file for recreation!", m_path}, msg,
        [&](WadImage& image, const std::vector<std::string>& added) {
            // Only names really taken from the source are listed, so a selected entry that was
            // passed over does not cost the target its own. Letter case is ignored: a selected
            // "LOGO" replaces "logo".
            std::vector<std::string> lowered;
            for (const std::string& n : added)
                lowered.push_back(ToLower(n));
            Wad2File into;
            if (into.Load(target) != kWadOk) {
                Report(msg, "Couldn't open this wad file!", target);
                return false;
            }
            for (size_t i = 0; i < into.Lumps().size(); ++i) {
                const WadLumpInfo& l = into.Lumps()[i];
                if (std::find(lowered.begin(), lowered.end(), ToLower(l.Name())) != lowered.end())
                    continue;
                const uint8_t* data = into.LumpData(i);
                // One damaged entry in the target stops the whole merge; otherwise it would
                // silently be lost when the target is written anew.
                if (!data || !image.Add(l, data, l.disksize)) {
                    Report(msg, "Couldn't open this wad file!", target);
                    return false;
                }
            }
            return true;
        });
}
