/*
 * Edits the header and skins of a model file by reading the whole file anew for each operation.
 * Nothing is kept between calls but the path, so edits build on what is on disk at that moment.
 * Load walks the skins and checks the header's counts against the file's length; the skin
 * operations and ReadHeader rest on it, while WriteHeader checks only the header's start.
 * Importing overwrites one picture in the loaded bytes, whereas adding and deleting build a new
 * file through WriteSkins.
 */
#include "workstation/formats/ModelFile.h"

#include "workstation/formats/Pcx.h"

#include <algorithm>

// The caller must supply at least 84 bytes. Nothing is judged here: counts stay signed so that
// ModelHeaderDamage can see a negative one.
ModelHeader ModelHeader::Parse(const uint8_t* p)
{
    ModelHeader h;
    h.version = GetU32(p + 4);
    // The radius at offset 32 sits between origin and eye, so the three vectors are not evenly
    // spaced: for i = 2 the reads are at 16, 28 and 44.
    for (int i = 0; i < 3; ++i) {
        h.scale[i] = GetF32(p + 8 + 4 * i);
        h.origin[i] = GetF32(p + 20 + 4 * i);
        h.eye[i] = GetF32(p + 36 + 4 * i);
    }
    h.radius = GetF32(p + 32);
    h.numskins = GetS32(p + 48);
    h.skinwidth = GetS32(p + 52);
    h.skinheight = GetS32(p + 56);
    h.numverts = GetS32(p + 60);
    h.numtris = GetS32(p + 64);
    h.numframes = GetS32(p + 68);
    h.synctype = GetS32(p + 72);
    h.flags = GetU32(p + 76);
    h.size = GetU32(p + 80);
    return h;
}

// The offsets mirror Parse and must change together with it. All 84 bytes are written, so the
// target buffer needs no clearing first.
void ModelHeader::Write(uint8_t* p) const
{
    std::memcpy(p, "IDPO", 4);
    SetU32(p + 4, version);
    for (int i = 0; i < 3; ++i) {
        SetF32(p + 8 + 4 * i, scale[i]);
        SetF32(p + 20 + 4 * i, origin[i]);
        SetF32(p + 36 + 4 * i, eye[i]);
    }
    SetF32(p + 32, radius);
    SetU32(p + 48, uint32_t(numskins));
    SetU32(p + 52, uint32_t(skinwidth));
    SetU32(p + 56, uint32_t(skinheight));
    SetU32(p + 60, uint32_t(numverts));
    SetU32(p + 64, uint32_t(numtris));
    SetU32(p + 68, uint32_t(numframes));
    SetU32(p + 72, uint32_t(synctype));
    SetU32(p + 76, flags);
    SetU32(p + 80, size);
}

// Zero counts and sizes pass. Load calls this before it casts the fields to unsigned, where -1
// would turn into a huge number.
std::string ModelHeaderDamage(const ModelHeader& h)
{
    const struct {
        int32_t value;
        const char* what;
    } counts[] = {{h.numskins, "skins"}, {h.numverts, "vertices"}, {h.numtris, "triangles"},
        {h.numframes, "frames"}};
    for (const auto& c : counts)
        if (c.value < 0)
            return "The model file is damaged: its header counts " + std::to_string(c.value) + " "
                + c.what + ".";
    if (h.skinwidth < 0 || h.skinheight < 0)
        return "The model file is damaged: its header gives a skin size of "
            + std::to_string(h.skinwidth) + " x " + std::to_string(h.skinheight) + ".";
    return std::string();
}

namespace {

bool IsModelHeader(const uint8_t* p, size_t n)
{
    // The length is tested first, so a short buffer is never read past its end.
    return n >= kModelHeaderSize && std::memcmp(p, "IDPO", 4) == 0 && GetU32(p + 4) >= 6;
}

// The position is the trail button's index and the value its flag bit. Bit 8 is absent because it
// is the rotate flag.
const uint32_t kTrailBits[7] = {2, 4, 32, 1, 64, 16, 128}; // buttons 1060..1066

} // namespace

// Only the first 84 bytes are looked at, so a file can pass here and still be refused by Load for
// its counts.
bool IsValidModel(const std::string& path)
{
    uint8_t h[kModelHeaderSize];
    return ReadFileHead(path, h, sizeof h) == int64_t(sizeof h) && IsModelHeader(h, sizeof h);
}

uint64_t ModelSkinOffset(int skin, uint32_t width, uint32_t height)
{
    // Each skin has a 4-byte type word before its picture, so skin 2 of a 10 x 10 model starts at
    // 84 + 8 + 100 = 192. This holds only while every earlier skin is a single picture, and skin
    // must be at least 1 or the subtraction wraps.
    return kModelHeaderSize + 4 * uint64_t(skin) + uint64_t(skin - 1) * width * height;
}

int ModelTrailIndex(uint32_t flags)
{
    // Each match overwrites the one before it: flags 5 set index 3 for bit 1, then index 1 for bit
    // 4, and 1 is returned. 7 stays when no trail bit is set.
    int index = 7;
    // Tested in the order 1, 2, 4, 16, 32, 64, 128: the highest set trail bit wins.
    for (uint32_t bit : {1u, 2u, 4u, 16u, 32u, 64u, 128u})
        if (flags & bit)
            for (int i = 0; i < 7; ++i)
                if (kTrailBits[i] == bit)
                    index = i;
    return index;
}

uint32_t ModelFlagsFromChoice(uint32_t flags, int trailIndex, bool rotates)
{
    // The whole low byte is cleared, as the seven trail bits and the rotate bit fill it. Flags
    // 0x10A with trail 2 and no rotation become 0x120; an index outside 0..6 leaves no trail.
    flags &= ~0xFFu;
    if (trailIndex >= 0 && trailIndex < 7)
        flags |= kTrailBits[trailIndex];
    if (rotates)
        flags |= 8;
    return flags;
}

struct ModelFile::Model {
    Bytes data;
    ModelHeader header;
    uint64_t skinSize = 0;
    // With groups this stays at the first group's type word, so single skins in front of it can
    // still be read.
    uint64_t skinsEnd = 0; // where the skins end and the carried-over rest begins
    bool groups = false; // a skin group: the skins cannot be located or edited
};

namespace {

// a * b + c, or UINT64_MAX when that does not fit.
uint64_t Needed(uint64_t a, uint64_t b, uint64_t c)
{
    // UINT64_MAX passed on as `c` stays UINT64_MAX, so chained calls keep an overflow, and it
    // compares as larger than any file.
    uint64_t product = 0, sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
        return UINT64_MAX;
    return sum;
}

// Why the geometry after the skins cannot be what the header counts: each vertex takes 12 bytes,
// each triangle 16 and each frame at least its type, its bounds, its name and a position per
// vertex. Empty when `left` bytes can hold them.
std::string GeometryDamage(const ModelHeader& h, uint64_t left)
{
    // The three figures are running totals, so the first one past `left` names the part that does
    // not fit. With 10 vertices, 5 triangles and 2 frames they are 120, 200 and 200 + 2 * 68 =
    // 336; 250 bytes left would blame the frames.
    const uint64_t vertices = Needed(uint64_t(h.numverts), 12, 0);
    const uint64_t triangles = Needed(uint64_t(h.numtris), 16, vertices);
    const uint64_t frames
        = Needed(uint64_t(h.numframes), Needed(uint64_t(h.numverts), 4, 28), triangles);
    const struct {
        uint64_t needed;
        int32_t count;
        const char* one;
        const char* many;
    } parts[] = {{vertices, h.numverts, "vertex", "vertices"},
        {triangles, h.numtris, "triangle", "triangles"}, {frames, h.numframes, "frame", "frames"}};
    for (const auto& p : parts)
        if (p.needed > left)
            return "The model file is damaged: its header counts " + std::to_string(p.count) + " "
                + (p.count == 1 ? p.one : p.many) + ", more than the file holds.";
    return std::string();
}

} // namespace

int ModelFile::Load(Model& m, FileMessage* msg, const char* text) const
{
    // A failed read and a wrong start both give the caller's text. IsModelHeader also guarantees
    // the 84 bytes that Parse reads.
    if (ReadWholeFile(m_path, m.data) != kFileOk || !IsModelHeader(m.data.data(), m.data.size())) {
        Report(msg, text, m_path);
        return 0;
    }
    m.header = ModelHeader::Parse(m.data.data());
    if (std::string damage = ModelHeaderDamage(m.header); !damage.empty()) {
        Report(msg, damage, m_path);
        return 0;
    }
    const uint64_t size = m.data.size();
    // Both factors are known to be non-negative 32-bit values by now, so the product fits in 64
    // bits.
    m.skinSize = uint64_t(m.header.skinwidth) * uint64_t(m.header.skinheight);
    // Every skin is walked, groups too (their count, intervals and pictures), so that the file
    // is known to hold what the header counts after them.
    uint64_t at = kModelHeaderSize;
    for (int32_t i = 0; i < m.header.numskins; ++i) {
        // For a single picture the pixels start right after the type word. For a group, `next` is
        // first its picture count and then moves past the count and one 4-byte interval per
        // picture: a group of 3 at 84 in a 10 x 10 model has its count at 88, pixels from 104 and
        // its end at 404.
        uint64_t next = at + 4;
        uint64_t pictures = 1;
        bool whole = RangeInside(at, 4, size);
        if (whole && GetS32(m.data.data() + at) != 0) {
            // Only the first group sets this; later ones must not move it.
            if (!m.groups)
                m.skinsEnd = at;
            m.groups = true;
            whole = RangeInside(next, 4, size);
            if (whole) {
                pictures = GetU32(m.data.data() + next);
                next = Needed(pictures, 4, next + 4);
            }
        }
        // Each pass moves on by at least the 4-byte type word, even with a skin size of zero, so a
        // huge skin count stops at the end of the file.
        const uint64_t end = Needed(pictures, m.skinSize, next);
        if (!whole || end > size) {
            const int32_t n = m.header.numskins;
            Report(msg,
                "The model file is damaged: its header counts " + std::to_string(n)
                    + (n == 1 ? " skin of " : " skins of ") + std::to_string(m.header.skinwidth)
                    + " x " + std::to_string(m.header.skinheight) + ", but the file holds only "
                    + std::to_string(i) + ".",
                m_path);
            return 0;
        }
        at = end;
    }
    // Without skins this is 84, right behind the header, which is where AddSkin puts the first
    // one.
    if (!m.groups)
        m.skinsEnd = at;
    // The subtraction cannot wrap, because the walk has kept `at` within the file.
    if (std::string damage = GeometryDamage(m.header, size - at); !damage.empty()) {
        Report(msg, damage, m_path);
        return 0;
    }
    return 1;
}

int ModelFile::ReadHeader(ModelHeader& header, FileMessage* msg) const
{
    // The whole file is checked, so that damage is said before anything is shown.
    Model m;
    // On failure `header` is left untouched.
    if (!Load(m, msg, "Couldn't open the model file!"))
        return 0;
    header = m.header;
    return 1;
}

int ModelFile::LoadSkin(int skin, Bytes& pixels, FileMessage* msg) const
{
    Model m;
    if (!Load(m, msg, "Couldn't open the model file!"))
        return 0;
    if (skin < 1 || skin > m.header.numskins) {
        Report(msg, "There is no skin " + std::to_string(skin) + " in this model.", m_path);
        return 0;
    }
    // The offset is right only in front of the first group, and the bound at skinsEnd refuses the
    // rest. With a single 10 x 10 skin followed by a group, skinsEnd is 188: skin 1 takes 88 to
    // 188 and is read, skin 2 would start at 192 and is refused.
    uint64_t at
        = ModelSkinOffset(skin, uint32_t(m.header.skinwidth), uint32_t(m.header.skinheight));
    // Skins from the first group on cannot be located: a group's pictures are laid out
    // differently.
    if (!RangeInside(at, m.skinSize, m.skinsEnd) || (m.groups && at + m.skinSize > m.skinsEnd)) {
        Report(msg, "This skin lies in a skin group, which cannot be shown or exported.", m_path);
        return 0;
    }
    pixels.assign(m.data.begin() + ptrdiff_t(at), m.data.begin() + ptrdiff_t(at + m.skinSize));
    return 1;
}

int ModelFile::WriteHeader(const ModelHeader& edited, bool synchronize, FileMessage* msg) const
{
    Bytes data;
    if (ReadWholeFile(m_path, data) != kFileOk || !IsModelHeader(data.data(), data.size())) {
        Report(msg, "Couldn't open the model file!", m_path);
        return 0;
    }
    // The header is taken from the file and only the editable fields are copied over it, so
    // counts, skin size and version in `edited` have no effect.
    ModelHeader h = ModelHeader::Parse(data.data());
    std::copy_n(edited.scale, 3, h.scale);
    std::copy_n(edited.origin, 3, h.origin);
    std::copy_n(edited.eye, 3, h.eye);
    h.radius = edited.radius;
    // The flag decides, not edited.synctype; any other stored value becomes 0 or 1.
    h.synctype = synchronize ? 0 : 1;
    h.flags = edited.flags;
    uint8_t header[kModelHeaderSize];
    h.Write(header);
    if (RewriteFilePart(m_path, data, 0, header, sizeof header) != kFileOk) {
        Report(msg, "Couldn't open the model file!", m_path);
        return 0;
    }
    return 1;
}

int ModelFile::ExportSkin(
    int skin, const std::string& pcxPath, const uint8_t* palette, FileMessage* msg) const
{
    ModelHeader h;
    Bytes pixels;
    // ReadHeader gives the picture's size and LoadSkin its pixels. Whichever fails has already
    // reported why, and no picture is saved.
    if (!ReadHeader(h, msg) || !LoadSkin(skin, pixels, msg))
        return 0;
    return SavePcxFile(pcxPath, pixels.data(), h.skinwidth, h.skinheight, palette, msg);
}

int ModelFile::LoadEditable(Model& m, FileMessage* msg, const char* text) const
{
    if (!Load(m, msg, text))
        return 0;
    // ModelSkinOffset and WriteSkins both assume one type word and one picture per skin, which a
    // group breaks.
    if (m.groups) {
        Report(msg, "This model holds skin groups, which cannot be edited.");
        return 0;
    }
    return 1;
}

int ModelFile::ReadSkinPicture(const Model& m, const std::string& pcxPath, const uint8_t* palette,
    Bytes& pixels, FileMessage* msg) const
{
    int w = 0, h = 0;
    if (!IsValidPcx(pcxPath)) {
        Report(msg, "Not a valid pcx file!");
        return 0;
    }
    // WriteSkins takes exactly skinSize bytes from the picture, so both sides must match; an equal
    // area is not enough.
    if (GetPcxSize(pcxPath, &w, &h) != kPcxOk || w != m.header.skinwidth
        || h != m.header.skinheight) {
        Report(msg, "Pcx file is not of same dimensions as model skin!");
        return 0;
    }
    if (ReadPcx(pcxPath, &w, &h, palette, pixels) != kPcxOk) {
        Report(msg, "Not a valid pcx file!");
        return 0;
    }
    return 1;
}

int ModelFile::ImportSkin(
    int skin, const std::string& pcxPath, const uint8_t* palette, FileMessage* msg) const
{
    Model m;
    if (!LoadEditable(m, msg, "Couldn't open the file!"))
        return 0;
    // An index out of range answers 0 without a message, unlike in LoadSkin.
    if (skin < 1 || skin > m.header.numskins)
        return 0;
    Bytes pixels;
    if (!ReadSkinPicture(m, pcxPath, palette, pixels, msg))
        return 0;
    uint64_t at
        = ModelSkinOffset(skin, uint32_t(m.header.skinwidth), uint32_t(m.header.skinheight));
    // The picture covers the old one exactly, so the header and all offsets stay valid.
    std::copy(pixels.begin(), pixels.end(), m.data.begin() + ptrdiff_t(at));
    if (WriteFileReplacing(m_path, m.data) != kFileOk) {
        Report(msg, "Couldn't open the file!", m_path);
        return 0;
    }
    return 1;
}

int ModelFile::AddSkin(
    int after, const std::string& pcxPath, const uint8_t* palette, FileMessage* msg) const
{
    Model m;
    if (!LoadEditable(m, msg, "Couldn't open the model file!"))
        return 0;
    // 0 is accepted only for a model without skins, so nothing can be inserted before the first
    // skin. The INT32_MAX test keeps the new count from overflowing.
    if (after < 0 || after > m.header.numskins || (after == 0 && m.header.numskins > 0)
        || m.header.numskins == INT32_MAX)
        return 0;
    Bytes pixels;
    if (!ReadSkinPicture(m, pcxPath, palette, pixels, msg))
        return 0;
    return WriteSkins(
        m, m.header.numskins + 1,
        [&](int32_t n) {
            // `n` counts from 0 and `after` from 1, so n == after is the slot just behind that
            // skin. With 3 skins and after = 2, the new file takes old 0, old 1, the picture, then
            // old 2.
            return n == after ? pixels.data() : SkinPixels(m, n < after ? n : n - 1);
        },
        "Couldn't recreate the model file!", msg);
}

int ModelFile::DeleteSkin(int skin, FileMessage* msg) const
{
    Model m;
    if (!LoadEditable(m, msg, "Couldn't open the model file!"))
        return 0;
    if (skin < 1 || skin > m.header.numskins)
        return 0;
    // From the deleted skin on, each slot takes the next old skin: deleting skin 2 of 3 keeps old
    // 0 and old 2. Deleting the only skin leaves a count of 0.
    return WriteSkins(
        m, m.header.numskins - 1,
        [&](int32_t n) { return SkinPixels(m, n < skin - 1 ? n : n + 1); },
        "Couldn't recreate model file!", msg);
}

const uint8_t* ModelFile::SkinPixels(const Model& m, int32_t n)
{
    // The pointer leads into m.data and is good only while `m` lives unchanged; `n` must be a skin
    // the model has.
    return m.data.data()
        + ModelSkinOffset(n + 1, uint32_t(m.header.skinwidth), uint32_t(m.header.skinheight));
}

int ModelFile::WriteSkins(const Model& m, int32_t count,
    const std::function<const uint8_t*(int32_t)>& skin, const char* failure, FileMessage* msg) const
{
    // A separate buffer is needed because `skin` may point into m.data, which has to stay intact
    // until the last copy.
    Bytes out(kModelHeaderSize);
    ModelHeader h = m.header;
    h.numskins = count;
    h.Write(out.data());
    for (int32_t n = 0; n < count; ++n) {
        // A type word of 0 marks a single picture, which is how Load tells it from a group.
        PutU32(out, 0);
        const uint8_t* px = skin(n);
        out.insert(out.end(), px, px + m.skinSize);
    }
    // The geometry follows unchanged, wherever the new skin count has moved it.
    out.insert(out.end(), m.data.begin() + ptrdiff_t(m.skinsEnd), m.data.end());
    if (WriteFileReplacing(m_path, out) != kFileOk) {
        Report(msg, failure, m_path);
        return 0;
    }
    return 1;
}
