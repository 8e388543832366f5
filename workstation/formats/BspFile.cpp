/*
 * Reads and edits the texture and entity lumps of a compiled map, one whole-file operation at a
 * time. Apart from IsValidBsp, which judges a file by itself, the operations have Load fill a
 * fresh Map and then work on its bytes, so only the path is kept between calls. Edits that keep
 * sizes patch those bytes in place, while a new entity lump makes all lumps be laid out again.
 * Target files are written as the last step, so an error found earlier leaves them as they were.
 * Results are 1 for success and 0 for failure.
 */
#include "workstation/formats/BspFile.h"

#include "formats/Wad2.h"
#include "workstation/formats/Pcx.h"

#include <algorithm>

// Beyond size and version, only one texture is looked at: the first entry of the offset table must
// lead to a whole mip header that MipRuleHolds accepts. The lump table as a whole is checked in
// Load, not here.
bool IsValidBsp(const std::string& path)
{
    Bytes data;
    if (ReadWholeFile(path, data) != kFileOk || data.size() < kBspHeaderSize)
        return false;
    BspHeader h = BspHeader::Parse(data.data());
    if (h.version < 28)
        return false;
    const BspLump& tex = h.lumps[kBspTextures];
    // The sums are made in 64 bits because a damaged offset near the 32-bit limit would wrap round
    // and seem to lie inside the file. The added 4 steps over the texture count to the first table
    // entry.
    uint64_t at = uint64_t(tex.offset) + 4;
    if (!RangeInside(at, 4, data.size()))
        return false;
    uint64_t mip = uint64_t(tex.offset) + GetU32(&data[size_t(at)]);
    return RangeInside(mip, kMipHeaderSize, data.size()) && MipRuleHolds(&data[size_t(mip)]);
}

// A loaded map with its texture lump's directory checked.
struct BspFile::Map {
    // Texture positions count from the start of these bytes. Edits are made here and the whole
    // buffer is then written back.
    Bytes data;
    BspHeader header;
    struct Texture {
        uint64_t at; // the record's position in the file
        MipTexHeader header;
        bool levelsInside; // every level inside the texture lump
    };
    std::vector<Texture> textures;
    size_t skipped = 0; // textures whose records lie outside the texture lump

    // Does no checking of its own, so it may be used only after Load has held every lump against
    // the file size.
    const uint8_t* Lump(int i) const { return data.data() + header.lumps[i].offset; }

    // The first texture of that name (exact) whose levels can be read, or null.
    const Texture* Find(const std::string& name) const
    {
        // The first name match decides: if its levels run outside the lump the answer is null,
        // even when a later texture has the same name. The pointer is good only while this Map's
        // texture list is unchanged.
        for (const Texture& t : textures)
            if (t.header.name == name)
                return t.levelsInside ? &t : nullptr;
        return nullptr;
    }
};

// The caller's text is reported for an unreadable file or a lump outside it; an impossible texture
// count gets its own message. All lumps are checked before any is read, since Map::Lump relies on
// that. A texture lump under 4 bytes cannot hold a count and gives a map without textures, not an
// error.
int BspFile::Load(Map& map, FileMessage* msg, const char* text) const
{
    if (ReadWholeFile(m_path, map.data) != kFileOk || map.data.size() < kBspHeaderSize) {
        Report(msg, text, m_path);
        return 0;
    }
    map.header = BspHeader::Parse(map.data.data());
    for (const BspLump& l : map.header.lumps)
        if (!RangeInside(l.offset, l.length, map.data.size())) {
            Report(msg, text, m_path);
            return 0;
        }
    const BspLump& tex = map.header.lumps[kBspTextures];
    map.textures.clear();
    map.skipped = 0;
    if (tex.length >= 4) {
        // A lump of 100 bytes has room for (100 - 4) / 4 = 24 offsets, so a count of 25 is
        // refused. This bound also keeps the table reads in the loop below inside the lump.
        uint64_t count = GetU32(map.Lump(kBspTextures));
        // A count whose offset table does not fit the lump is damage, not a map without textures.
        if (count > (tex.length - 4) / 4) {
            Report(msg,
                "The bsp file is damaged: its texture lump counts " + std::to_string(count)
                    + " textures but has room for only " + std::to_string((tex.length - 4) / 4)
                    + ".",
                m_path);
            return 0;
        }
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t offset = GetU32(map.Lump(kBspTextures) + 4 + 4 * i);
            // Offsets of -1 stand for textures missing from the map; others outside are damage.
            if (!RangeInside(offset, kMipHeaderSize, tex.length)) {
                if (offset != 0xFFFFFFFFu)
                    ++map.skipped;
                continue;
            }
            Map::Texture t;
            t.at = uint64_t(tex.offset) + offset;
            t.header = MipTexHeader::Parse(&map.data[size_t(t.at)]);
            // Table offsets count from the start of the lump, so the record may use what is left
            // after its offset. A texture whose levels need more is still kept: it is listed and
            // can be renamed, but Find does not hand it out.
            t.levelsInside = t.header.LevelsInside(tex.length - offset);
            map.textures.push_back(t);
        }
    }
    return 1;
}

// A message can come with a result of 1: the version and skipped-texture notes are warnings, so
// callers must judge by the result and not by the message. A listed name may still fail in
// ReadPreview, because textures whose levels lie outside the lump are listed too.
int BspFile::LoadMipList(std::vector<std::string>& names, FileMessage* msg) const
{
    Map map;
    if (!Load(map, msg, "Couldn't open the bsp file!"))
        return 0;
    names.clear();
    for (const Map::Texture& t : map.textures)
        if (!t.header.name.empty())
            names.push_back(t.header.name);
    // Any version from 28 on opens, but only the game's own is known to be laid out as read.
    std::string note;
    if (map.header.version != kBspKnownVersion)
        note = "The bsp file has version " + std::to_string(map.header.version) + ", not "
            + std::to_string(kBspKnownVersion)
            + ": its textures and entities may not be what the game reads.";
    if (map.skipped)
        note += std::string(note.empty() ? "" : "\n\n") + "The bsp file is damaged: "
            + std::to_string(map.skipped)
            + (map.skipped == 1 ? " texture lies" : " textures lie") + " outside its texture lump and "
            + (map.skipped == 1 ? "was" : "were") + " skipped.";
    if (!note.empty())
        Report(msg, note, m_path);
    return 1;
}

// Gives the full-size level only. An unknown name, unreadable levels or a size beyond int answer 0
// without a message, and the outputs are then left untouched.
int BspFile::ReadPreview(
    const std::string& name, int* width, int* height, Bytes& pixels, FileMessage* msg) const
{
    Map map;
    if (!Load(map, msg, "Couldn't open the bsp file!"))
        return 0;
    const Map::Texture* t = map.Find(name);
    if (!t || t->header.width > INT32_MAX || t->header.height > INT32_MAX)
        return 0;
    const uint8_t* level = map.data.data() + t->at + t->header.offsets[0];
    pixels.assign(level, level + t->header.LevelSize(0));
    *width = int(t->header.width);
    *height = int(t->header.height);
    return 1;
}

namespace {

// A texture as a record laid out level after level.
Bytes CopyRecord(const uint8_t* base, const MipTexHeader& source)
{
    // The stored levels may lie in any order or with gaps, so each is fetched through its old
    // offset and given a new one. For a 64x64 texture the new offsets are the header size plus 0,
    // 4096, 5120 and 5376.
    MipTexHeader h = source;
    Bytes out(kMipHeaderSize);
    for (int k = 0; k < 4; ++k) {
        h.offsets[k] = uint32_t(out.size());
        const uint8_t* level = base + source.offsets[k];
        out.insert(out.end(), level, level + source.LevelSize(k));
    }
    h.Write(out.data());
    return out;
}

} // namespace

int BspFile::SaveMip(const std::string& name, const std::string& mipPath, FileMessage* msg) const
{
    Map map;
    if (!Load(map, msg, "Couldn't open bsp file!"))
        return 0;
    const Map::Texture* t = map.Find(name);
    // No message is given here, so the caller sees only the 0.
    if (!t)
        return 0;
    if (WriteFileReplacing(mipPath, CopyRecord(map.data.data() + t->at, t->header)) != kFileOk) {
        Report(msg, "Couldn't create mip file!", mipPath);
        return 0;
    }
    return 1;
}

// A pcx is first turned into a complete mip record; a file with any other extension is taken as a
// finished record. Palette and fullbrights matter only for the pcx. Both kinds then pass the same
// checks, and the map's own texture name stays because only level pixels are copied.
int BspFile::ReplaceMipData(const std::string& name, const std::string& path,
    const uint8_t* palette, int fullbrights, FileMessage* msg) const
{
    Bytes record;
    if (LowerExtension(path) == "pcx") {
        if (!IsValidPcx(path)) {
            Report(msg, "Not a valid pcx file!");
            return 0;
        }
        int w = 0, h = 0;
        // The smallest level is an eighth of the width and height, so both must divide by 8: 64x48
        // passes, 100x64 fails because 100 % 8 is 4.
        if (GetPcxSize(path, &w, &h) != kPcxOk || w <= 0 || h <= 0 || w % 8 || h % 8) {
            Report(msg, "Ack! Pcx height or width is not a multiple of 8!");
            return 0;
        }
        Bytes pixels;
        if (ReadPcx(path, &w, &h, palette, pixels) != kPcxOk) {
            Report(msg, "Not a valid pcx file!");
            return 0;
        }
        record
            = MakeMipTexture(pixels.data(), uint32_t(w), uint32_t(h), palette, name, fullbrights);
    } else if (ReadWholeFile(path, record) != kFileOk) {
        Report(msg, "Couldn't open the mip file!", path);
        return 0;
    }
    // The new record's levels must all be there before anything is copied from them.
    if (record.size() < kMipHeaderSize
        || !MipTexHeader::Parse(record.data()).LevelsInside(record.size())) {
        Report(msg, "Couldn't open the mip file!", path);
        return 0;
    }
    Map map;
    if (!Load(map, msg, "Couldn't open the bsp file!"))
        return 0;
    const Map::Texture* t = map.Find(name);
    if (!t)
        return 0;
    MipTexHeader fresh = MipTexHeader::Parse(record.data());
    // Equal dimensions mean equal level sizes, so the new pixels exactly cover the old ones and no
    // offset in the map has to move.
    if (fresh.width != t->header.width || fresh.height != t->header.height) {
        Report(msg, "Dimensions of mips are not the same!");
        return 0;
    }
    // Levels are copied one by one because the two records may place them at different offsets.
    for (int k = 0; k < 4; ++k)
        std::copy_n(record.data() + fresh.offsets[k], fresh.LevelSize(k),
            map.data.data() + t->at + t->header.offsets[k]);
    if (WriteFileReplacing(m_path, map.data) != kFileOk) {
        Report(msg, "Couldn't open the bsp file!", m_path);
        return 0;
    }
    return 1;
}

int BspFile::RenameMip(
    const std::string& oldName, const std::string& newName, FileMessage* msg) const
{
    Map map;
    if (!Load(map, msg, "Couldn't open the bsp file!"))
        return 0;
    // Find is not used, so a texture with levels outside the lump can be renamed as well. Only the
    // first match changes, and the new name is not compared with the others; of two equal names,
    // Find reaches only the first.
    for (const Map::Texture& t : map.textures) {
        if (t.header.name != oldName)
            continue;
        SetFixedName(map.data.data() + t.at, kMipNameSize, newName);
        if (WriteFileReplacing(m_path, map.data) != kFileOk) {
            Report(msg, "Couldn't open the bsp file!", m_path);
            return 0;
        }
        return 1;
    }
    Report(msg, "Hmmm...couldn't find that entry in the bsp file.");
    return 0;
}

namespace {

// The selected textures as whole records (header included), each taken as stored.
bool AddTextures(const Bytes& data,
    const std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>>& found, WadImage& out)
{
    for (const auto& [name, range] : found) {
        WadLumpInfo l;
        l.disksize = l.size = uint32_t(range.second);
        l.type = TYP_MIPTEX;
        // The texture's name sits at the very start of its record, so the entry name is taken from
        // there.
        std::memcpy(l.name, data.data() + range.first, kWadNameSize);
        if (!out.Add(l, data.data() + range.first, size_t(range.second)))
            return false;
    }
    return true;
}

} // namespace

// Names that Find cannot answer, or whose record would run past the end of the texture lump, are
// left out without a message. If none remain, a wad without entries is still written.
int BspFile::CreateWadWithMip(
    const std::vector<std::string>& names, const std::string& wadPath, FileMessage* msg) const
{
    Map map;
    if (!Load(map, msg, "Couldn't open the bsp file!"))
        return 0;
    std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> found;
    uint64_t lumpEnd
        = uint64_t(map.header.lumps[kBspTextures].offset) + map.header.lumps[kBspTextures].length;
    for (const std::string& n : names) {
        const Map::Texture* t = map.Find(n);
        uint64_t size = t ? MipRecordSize(t->header.width, t->header.height) : 0;
        if (t && size <= UINT32_MAX && RangeInside(t->at, size, lumpEnd))
            found.push_back({n, {t->at, size}});
    }
    WadImage out;
    if (!AddTextures(map.data, found, out)
        || WriteFileReplacing(wadPath, out.Finish()) != kFileOk) {
        Report(msg, "Couldn't create the wad file!", wadPath);
        return 0;
    }
    return 1;
}

// The new wad is built in memory with the map's textures first and the old entries after them in
// their order. An old entry whose name matches an added one, ignoring case, is dropped, so adding
// "Wall1" replaces "WALL1". A name not taken from the map does not enter the lowered list, so its
// old entry stays.
int BspFile::AppendMipToWad(
    const std::vector<std::string>& names, const std::string& wadPath, FileMessage* msg) const
{
    Map map;
    if (!Load(map, msg, "Couldn't open the bsp file!"))
        return 0;
    Wad2File old;
    if (old.Load(wadPath) != kWadOk) {
        Report(msg, "Couldn't open the wad file!", wadPath);
        return 0;
    }
    std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> found;
    std::vector<std::string> lowered;
    uint64_t lumpEnd
        = uint64_t(map.header.lumps[kBspTextures].offset) + map.header.lumps[kBspTextures].length;
    for (const std::string& n : names) {
        const Map::Texture* t = map.Find(n);
        uint64_t size = t ? MipRecordSize(t->header.width, t->header.height) : 0;
        if (t && size <= UINT32_MAX && RangeInside(t->at, size, lumpEnd)) {
            found.push_back({n, {t->at, size}});
            lowered.push_back(ToLower(n));
        }
    }
    WadImage out;
    bool ok = AddTextures(map.data, found, out);
    for (size_t i = 0; ok && i < old.Lumps().size(); ++i) {
        const WadLumpInfo& l = old.Lumps()[i];
        if (std::find(lowered.begin(), lowered.end(), ToLower(l.Name())) != lowered.end())
            continue;
        const uint8_t* data = old.LumpData(i);
        // An old entry that cannot be carried over stops the rewrite, as going on would lose it;
        // the wad on disk is then left alone.
        ok = data && out.Add(l, data, l.disksize);
    }
    if (!ok || WriteFileReplacing(wadPath, out.Finish()) != kFileOk) {
        Report(msg, "Couldn't open the wad file for recreation!", wadPath);
        return 0;
    }
    return 1;
}

int BspFile::SaveEntities(const std::string& textPath, FileMessage* msg) const
{
    Map map;
    if (!Load(map, msg, "Couldn't open the bsp file!"))
        return 0;
    const uint8_t* lump = map.Lump(kBspEntities);
    Bytes text;
    text.reserve(map.header.lumps[kBspEntities].length + 1024);
    // Line feeds gain a carriage return and zero bytes, such as the terminator, are dropped.
    for (uint32_t i = 0; i < map.header.lumps[kBspEntities].length; ++i) {
        if (lump[i] == '\n')
            text.push_back('\r');
        if (lump[i])
            text.push_back(lump[i]);
    }
    if (WriteFileReplacing(textPath, text) != kFileOk) {
        Report(msg, "Couldn't create the entity file!", textPath);
        return 0;
    }
    return 1;
}

int BspFile::ReplaceEntityLump(const std::string& textPath, FileMessage* msg) const
{
    Map map;
    if (!Load(map, msg, "Couldn't open bsp file!"))
        return 0;
    Bytes text;
    if (ReadWholeFile(textPath, text) != kFileOk) {
        Report(msg, "Couldn't open entity file!", textPath);
        return 0;
    }
    // The copy receives the new lump positions while map.header keeps the old ones, which
    // Map::Lump still needs to find the source bytes.
    BspHeader h = map.header;
    Bytes out(kBspHeaderSize);
    out.reserve(map.data.size() + text.size());
    // Only line feeds and printable ASCII go in, so the carriage returns added by SaveEntities are
    // taken out again.
    for (uint8_t c : text)
        if (c == '\n' || (c >= 32 && c <= 126))
            out.push_back(c);
    out.push_back(0);
    out.push_back(0);
    // The text "{\r\n}" becomes 3 bytes plus two zeros, so with the 124-byte header this lump has
    // length 5 and lump 1 starts at 129.
    h.lumps[kBspEntities] = {uint32_t(kBspHeaderSize), uint32_t(out.size() - kBspHeaderSize)};
    for (int i = 1; i < kBspLumpCount; ++i) {
        const BspLump& l = map.header.lumps[i];
        if (out.size() + l.length > UINT32_MAX) {
            Report(msg, "Couldn't recreate bsp file!", m_path);
            return 0;
        }
        h.lumps[i] = {uint32_t(out.size()), l.length};
        out.insert(out.end(), map.Lump(i), map.Lump(i) + l.length);
    }
    // The header goes in last, over the space kept for it, because the lump positions are known
    // only after the loop.
    h.Write(out.data());
    if (WriteFileReplacing(m_path, out) != kFileOk) {
        Report(msg, "Couldn't recreate bsp file!", m_path);
        return 0;
    }
    return 1;
}
