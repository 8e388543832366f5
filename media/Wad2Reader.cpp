/*
 * Reads WAD2 texture files in two ways: LoadWadTextureList collects the usable mip textures for a
 * chooser, and a Wad2Reader delivers the pixels of one texture row by row. For pixels the order is
 * Open, FindTexture, then ReadRow once per row. Bytes come in through ReadHere, which checks the
 * range against the stream's size first. FindTexture leaves the stream at the first pixel of level
 * 0 and ReadRow continues from there, so nothing else may move the stream between rows.
 */
#include "media/Wad2Reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "formats/ByteIO.h"
#include "platform/BlockAlloc.h"
#include "platform/ChunkStream.h"
#include "platform/Services.h"

namespace {

const char kNotWad2[] = "This file is not a WAD2 file.";

void AlertDamaged(const std::string& name)
{
    char text[400];
    std::snprintf(text, sizeof text, "The texture \"%s\" is damaged in this WAD2 file.",
        name.c_str());
    AlertBox(text);
}

} // namespace

int LoadWadTextureList(ChunkStream* stream, WadLumpList& out)
{
    // The list is emptied first, so a file that is refused leaves no old entries behind.
    out.SetCount(0);
    Wad2Reader reader;
    reader.SetStream(stream);
    // A null stream is answered here without the alert that ReadHeader would show.
    if (!stream || reader.ReadHeader() != 0)
        return kNotAWad2File;
    // Names already listed, as zero-filled 17-byte buffers compared byte for byte.
    DynArray taken;
    if (taken.Init(0, kWadNameSize + 1, 1) != 0)
        return -1;
    for (uint64_t i = 0; i < reader.LumpCount(); ++i) {
        // Reading a texture's header moves the stream, so each directory position is worked out
        // anew: with the directory at 12, record 3 is at 12 + 3 x 32 = 108. The sum is in 64 bits
        // and cannot wrap.
        const uint64_t at = reader.DirectoryOffset() + i * kWadLumpSize;
        TextureLumpInfo info;
        // Records beyond the end of the file end the list.
        if (at > uint64_t(INT32_MAX) || stream->Seek(int32_t(at)) != 0
            || reader.ReadEntry(info.entry) != 0)
            break;
        char name[kWadNameSize + 1] = {};
        std::memcpy(name, info.entry.name, kWadNameSize);
        // A lump too short for its header, or whose header lies outside the file, is not
        // listed: the bytes read would belong to the next lump or to nothing.
        if (info.entry.disksize < kMipHeaderSize || info.entry.filepos > uint32_t(INT32_MAX)
            || stream->Seek(int32_t(info.entry.filepos)) != 0
            || reader.ReadMipHeader(info.header) != 0)
            continue;
        // As signed numbers, sizes of 0x80000000 and above turn negative and are dropped along
        // with zero.
        if (info.entry.type != TYP_MIPTEX || name[0] == 0 || int32_t(info.header.width) <= 0
            || int32_t(info.header.height) <= 0)
            continue;
        // Of entries with the same name, the first usable one is listed.
        if (taken.Find(name) >= 0)
            continue;
        if (taken.Append(name) < 0 || out.AppendLump(info) < 0)
            return -1;
    }
    return 0;
}

// A full palette is kept as it is, so a reader holds its colours even when the game folder changes
// later. A new one is filled completely before it replaces the old, so a failed allocation leaves
// the reader's palette untouched.
int BuildGamePalette(Wad2Reader* reader)
{
    if (reader->palette_ && reader->palette_->GetCount() == 256)
        return 0;
    DynArray* palette = DynArray::Create(0, int32_t(sizeof(GameColor)), 1);
    if (!palette || palette->SetCount(256) != 0) {
        if (palette)
            palette->Destroy();
        return -1;
    }
    const std::vector<GameColor>& colors = GamePaletteColors();
    for (int32_t i = 0; i < 256; ++i)
        palette->SetItem(i, &colors[size_t(i)]);
    if (reader->palette_)
        reader->palette_->Destroy();
    reader->palette_ = palette;
    return 0;
}

Wad2Reader::Wad2Reader() { depth_ = 8; }

Wad2Reader::~Wad2Reader() { Destroy(); }

// Each pointer is cleared after its release, so the destructor can follow an explicit Destroy
// without releasing anything twice. The stream is not closed here.
void Wad2Reader::Destroy()
{
    BlockFree(row_);
    row_ = nullptr;
    if (entries_)
        entries_->Destroy();
    entries_ = nullptr;
    if (palette_)
        palette_->Destroy();
    palette_ = nullptr;
}

// Without a stream, or when its size cannot be had, the answer is 0 and the range checks see an
// empty file.
int32_t Wad2Reader::StreamSize() const
{
    int32_t size = 0;
    return stream_ && stream_->GetSize(&size) == 0 ? size : 0;
}

// The bytes must lie between the current position and the end of the stream, or nothing is
// transferred.
bool Wad2Reader::ReadHere(void* buffer, int32_t n)
{
    return stream_ && RangeInside(uint64_t(stream_->GetPosition()), uint64_t(n), uint64_t(StreamSize()))
        && stream_->TransferBytes(buffer, n) == 0;
}

// The count of lumps is at byte 4 and the directory's offset at byte 8. A failed seek or read gets
// the same alert as a wrong magic.
int Wad2Reader::ReadHeader()
{
    uint8_t header[kWadHeaderSize];
    if (!stream_ || stream_->Seek(0) != 0 || !ReadHere(header, int32_t(sizeof header))
        || !IsWad2Magic(header, 4)) {
        AlertBox(kNotWad2);
        return -1;
    }
    numlumps_ = GetU32(header + 4);
    infotableofs_ = GetU32(header + 8);
    return 0;
}

int Wad2Reader::Open(ChunkStream* stream)
{
    if (!stream)
        return -1;
    // The stream is kept, not copied, so it must outlive the reading.
    stream_ = stream;
    mode_ = 0;
    if (ReadHeader() != 0)
        return -1;
    left_ = top_ = right_ = bottom_ = 0;
    // With no rows set, ReadRow answers -1 until FindTexture has succeeded.
    rowBytes_ = rows_ = rowsRead_ = rowsWritten_ = 0;
    depth_ = 8;
    FreeBuffer();
    return BuildGamePalette(this);
}

int Wad2Reader::ReadEntry(WadLumpInfo& entry)
{
    uint8_t record[kWadLumpSize];
    if (!ReadHere(record, int32_t(sizeof record)))
        return -1;
    entry = WadLumpInfo::Parse(record);
    return 0;
}

int Wad2Reader::ReadMipHeader(MipTexHeader& header)
{
    uint8_t mip[kMipHeaderSize];
    if (!ReadHere(mip, int32_t(sizeof mip)))
        return -1;
    header = MipTexHeader::Parse(mip);
    return 0;
}

// Entries already held are reused. Otherwise the directory is read from start to end, keeping just
// the mip textures. An offset beyond the 32-bit signed range counts as an empty directory, which
// ends in the alert.
int Wad2Reader::ReadDirectory()
{
    if (entries_ && entries_->GetCount() > 0)
        return 0;
    if (!entries_) {
        entries_ = DynArray::Create(0, int32_t(kWadLumpSize + 2), 1);
        if (!entries_)
            return -1;
    }
    if (infotableofs_ <= uint32_t(INT32_MAX) && stream_->Seek(int32_t(infotableofs_)) == 0) {
        for (uint64_t i = 0; i < numlumps_; ++i) {
            WadLumpInfo entry;
            // A directory cut short ends where the file does.
            if (ReadEntry(entry) != 0)
                break;
            if (entry.type != TYP_MIPTEX)
                continue;
            // The two bytes past the 32 of the entry stay zero and end a name that fills all its
            // 16 characters.
            uint8_t record[kWadLumpSize + 2] = {};
            entry.Write(record);
            if (entries_->Append(record) < 0)
                return -1;
        }
    }
    if (entries_->GetCount() == 0) {
        AlertBox("This wadfile contains no textures.");
        return -1;
    }
    return 0;
}

// Kind 1 looks its name up in the directory, ignoring case and taking the first match, then reads
// the header from the file. Kind 2 brings its entry and header along, so the directory is not
// needed. Both then pass the same size and range checks, because a remembered header may not fit
// the file that is open now.
int Wad2Reader::FindTexture(const TextureReference& reference)
{
    WadLumpInfo entry;
    MipTexHeader header;
    if (reference.Kind() == 1) {
        const auto& byName = static_cast<const TextureByName&>(reference);
        if (ReadDirectory() != 0)
            return -1;
        int32_t found = -1;
        for (int32_t i = 0; i < entries_->GetCount() && found < 0; ++i) {
            const WadLumpInfo e = WadLumpInfo::Parse(static_cast<const uint8_t*>(entries_->ItemPtr(i)));
            if (strcasecmp(e.Name().c_str(), byName.Name().c_str()) == 0)
                found = i;
        }
        if (found < 0) {
            char text[400];
            std::snprintf(text, sizeof text, "This WAD2 file does not contain the texture \"%s\".",
                byName.Name().c_str());
            AlertBox(text);
            return -1;
        }
        entry = WadLumpInfo::Parse(static_cast<const uint8_t*>(entries_->ItemPtr(found)));
        if (entry.disksize < kMipHeaderSize || entry.filepos > uint32_t(INT32_MAX)
            || stream_->Seek(int32_t(entry.filepos)) != 0 || ReadMipHeader(header) != 0) {
            AlertDamaged(entry.Name());
            return -1;
        }
    } else if (reference.Kind() == 2) {
        const auto& info = static_cast<const TextureLumpInfo&>(reference);
        entry = info.entry;
        header = info.header;
    } else {
        return -1;
    }
    // Level 0 must lie inside the file: a damaged texture is refused, never read past the end.
    const uint64_t level0 = uint64_t(entry.filepos) + header.offsets[0];
    // For example, a 64 by 64 texture at 1000 with its level 0 at offset 40 starts at 1040 and
    // takes 4096 bytes, so the file must have at least 5136.
    if (entry.disksize < kMipHeaderSize || int32_t(header.width) <= 0
        || int32_t(header.height) <= 0 || header.width > 4096 || header.height > 4096
        || !RangeInside(level0, header.LevelSize(0), uint64_t(StreamSize()))) {
        AlertDamaged(entry.Name());
        return -1;
    }
    left_ = top_ = 0;
    right_ = int32_t(header.width);
    bottom_ = int32_t(header.height);
    // Pixels are one byte each and rows have no padding, so a row is as long as the texture is
    // wide.
    rowBytes_ = right_;
    rows_ = bottom_;
    rowsRead_ = 0;
    // The old buffer may have another width. If the new one cannot be had, row_ is null and
    // ReadRow refuses.
    BlockFree(row_);
    row_ = static_cast<uint8_t*>(BlockAlloc(size_t(rowBytes_)));
    if (!row_)
        return -1;
    // The cast loses nothing: the range check has placed level0 within a stream whose size is
    // itself a signed 32-bit number.
    return stream_->Seek(int32_t(level0)) == 0 ? 0 : -1;
}

// A whole row is always read, even for a shorter buffer, so that the stream ends at the start of
// the next. With a width of 64 and a length of 50, 64 bytes are consumed and 50 copied. A longer
// buffer keeps its tail as it was.
int Wad2Reader::ReadRow(uint8_t* buffer, int length)
{
    if (!row_ || rowsRead_ >= rows_ || !ReadHere(row_, rowBytes_))
        return -1;
    // A row counts only once it has been read in full.
    ++rowsRead_;
    std::memcpy(buffer, row_, size_t(std::min(rowBytes_, length)));
    return 0;
}
