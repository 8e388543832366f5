/*
 * Reads sprite files and edits them by loading the whole file first and writing back a part or a
 * complete new file. Each operation starts from Load, which locates the frames and refuses damaged
 * files, so nothing is kept in memory between calls. Changes to header fields and origins
 * overwrite only those bytes, while replacing, adding and deleting frames go through Rebuild.
 * Pictures come and go as PCX files by way of LoadPcxFile and SavePcxFile. Frame numbers count
 * from 1.
 */
#include "workstation/formats/SpriteFile.h"

#include "workstation/formats/Pcx.h"

#include <algorithm>
#include <cmath>

// Needs kSpriteHeaderSize bytes whose first four were already checked by IsSpriteHeader. Sizes and
// the count are read as signed numbers, so that Load can recognise negative ones as damage.
SpriteHeader SpriteHeader::Parse(const uint8_t* p)
{
    SpriteHeader h;
    h.version = GetS32(p + 4);
    h.type = GetS32(p + 8);
    h.radius = GetF32(p + 12);
    h.width = GetS32(p + 16);
    h.height = GetS32(p + 20);
    h.numframes = GetS32(p + 24);
    h.beamlength = GetF32(p + 28);
    h.synctype = GetS32(p + 32);
    return h;
}

// Uses the same offsets as Parse, and the two must change together. The "IDSP" mark is written as
// well, so the target needs no preparation.
void SpriteHeader::Write(uint8_t* p) const
{
    std::memcpy(p, "IDSP", 4);
    SetU32(p + 4, uint32_t(version));
    SetU32(p + 8, uint32_t(type));
    SetF32(p + 12, radius);
    SetU32(p + 16, uint32_t(width));
    SetU32(p + 20, uint32_t(height));
    SetU32(p + 24, uint32_t(numframes));
    SetF32(p + 28, beamlength);
    SetU32(p + 32, uint32_t(synctype));
}

namespace {

// Limits the zero-filled buffer that LoadFrame makes for a cut-short frame to 16,777,216 pixels.
constexpr uint64_t kMaxPaddedFrame = 4096 * 4096;
// No side of a frame can be longer than the pixels of one row would take in the largest file
// the workstation opens.
constexpr uint64_t kMaxFrameSide = kMaxGameFileSize - kSpriteHeaderSize - kSpriteFrameSize;

bool IsSpriteHeader(const uint8_t* p, size_t n)
{
    return n >= kSpriteHeaderSize && std::memcmp(p, "IDSP", 4) == 0 && GetS32(p + 4) == 1;
}

// Appends one 20-byte record and its pixels in the layout Load walks through. The caller must
// supply w times h bytes.
void PutFrame(
    Bytes& out, int32_t type, int32_t ox, int32_t oy, uint32_t w, uint32_t h, const uint8_t* pixels)
{
    PutU32(out, uint32_t(type));
    PutU32(out, uint32_t(ox));
    PutU32(out, uint32_t(oy));
    PutU32(out, w);
    PutU32(out, h);
    out.insert(out.end(), pixels, pixels + size_t(w) * h);
}

} // namespace

bool IsValidSprite(const std::string& path)
{
    uint8_t h[kSpriteHeaderSize];
    return ReadFileHead(path, h, sizeof h) == int64_t(sizeof h) && IsSpriteHeader(h, sizeof h);
}

// The radius is the distance from the centre to a corner: a 64 x 64 picture has halves of 32 and a
// radius of about 45.25, and its origin is -32, 32. Version, beam length and sync type keep the
// defaults of SpriteHeader. A negative side gives an empty result, while a side of zero makes a
// frame without pixels.
Bytes MakeSprite(const uint8_t* pixels, int width, int height)
{
    if (width < 0 || height < 0)
        return {};
    SpriteHeader h;
    h.type = 2;
    int hw = width / 2, hh = height / 2;
    h.radius = float(std::sqrt(double(hw) * hw + double(hh) * hh));
    h.width = width;
    h.height = height;
    h.numframes = 1;
    Bytes out(kSpriteHeaderSize);
    h.Write(out.data());
    PutFrame(out, 0, -hw, hh, uint32_t(width), uint32_t(height), pixels);
    return out;
}

// A sprite loaded whole, with every frame located and checked.
struct SpriteFile::Sprite {
    Bytes data;
    SpriteHeader header;
    std::vector<SpriteFrame> frames;
    bool truncated = false; // the last frame's pixels run past the end of the file
};

// Expects a fresh Sprite, because frames are appended and the truncated mark is only ever set. The
// header is checked before the walk over the frames, and each refusal reports its own reason. A
// last frame with missing pixels is accepted and marked, which leaves the decision to the caller.
int SpriteFile::Load(Sprite& s, FileMessage* msg) const
{
    if (ReadWholeFile(m_path, s.data) != kFileOk || !IsSpriteHeader(s.data.data(), s.data.size())) {
        Report(msg, "Couldn't open the sprite file!", m_path);
        return 0;
    }
    s.header = SpriteHeader::Parse(s.data.data());
    // A count the frames cannot match is damage: read as fewer frames, an edit would write the
    // sprite back without the rest.
    if (s.header.numframes < 0) {
        Report(msg, "The sprite file is damaged: its frame count is negative.", m_path);
        return 0;
    }
    const std::string size = std::to_string(s.header.width) + " x "
        + std::to_string(s.header.height);
    if (s.header.width < 0 || s.header.height < 0) {
        Report(msg, "The sprite file is damaged: its header gives a largest frame of " + size + ".",
            m_path);
        return 0;
    }
    if (uint64_t(s.header.width) > kMaxFrameSide || uint64_t(s.header.height) > kMaxFrameSide) {
        Report(msg,
            "The sprite file is damaged: its header gives a largest frame of " + size
                + ", more than a sprite file can hold.",
            m_path);
        return 0;
    }
    uint64_t at = kSpriteHeaderSize;
    for (int32_t i = 0; i < s.header.numframes; ++i) {
        // The record must lie wholly inside the file, for the last frame too; only pixels may be
        // missing.
        if (!RangeInside(at, kSpriteFrameSize, s.data.size())) {
            Report(msg,
                "The sprite file is damaged: its header counts "
                    + std::to_string(s.header.numframes) + " frames, but the file holds only "
                    + std::to_string(i) + ".",
                m_path);
            return 0;
        }
        SpriteFrame f;
        const uint8_t* p = s.data.data() + at;
        f.at = at;
        f.type = GetS32(p);
        f.originX = GetS32(p + 4);
        f.originY = GetS32(p + 8);
        f.width = GetU32(p + 12);
        f.height = GetU32(p + 16);
        if (f.width > kMaxFrameSide || f.height > kMaxFrameSide) {
            Report(msg,
                "The sprite file is damaged: frame " + std::to_string(i + 1) + " is "
                    + std::to_string(f.width) + " x " + std::to_string(f.height)
                    + ", more than a sprite file can hold.",
                m_path);
            return 0;
        }
        uint64_t frameBytes = uint64_t(f.width) * f.height;
        at += kSpriteFrameSize;
        if (!RangeInside(at, frameBytes, s.data.size())) {
            // The next record begins where these pixels end, so a shortage can be tolerated only
            // when no further frame follows.
            if (i + 1 != s.header.numframes) {
                Report(msg,
                    "The sprite file is damaged: frame " + std::to_string(i + 1)
                        + " runs past the end of the file.",
                    m_path);
                return 0;
            }
            s.truncated = true;
        }
        // For a cut-short frame this position lies behind the file's end, but the loop is then
        // over.
        at += frameBytes;
        s.frames.push_back(f);
    }
    return 1;
}

int SpriteFile::ReadHeader(SpriteHeader& header, FileMessage* msg) const
{
    // The frames are located too, so damage is said before anything is shown.
    Sprite s;
    if (!Load(s, msg))
        return 0;
    header = s.header;
    // The game refuses a sprite without frames; the workstation opens it, so one can be added.
    if (s.frames.empty())
        Report(msg, "This sprite has no frames: the game cannot show it until one is added.");
    return 1;
}

int SpriteFile::LoadFrame(int frame, SpriteFrame& info, Bytes& pixels, FileMessage* msg) const
{
    Sprite s;
    if (!Load(s, msg))
        return 0;
    if (frame < 1 || size_t(frame) > s.frames.size()) {
        Report(msg, "There is no frame " + std::to_string(frame) + " in this sprite.", m_path);
        return 0;
    }
    info = s.frames[size_t(frame - 1)];
    uint64_t size = uint64_t(info.width) * info.height;
    uint64_t from = info.at + kSpriteFrameSize;
    // Load made sure that the record lies inside the file, so the subtraction cannot wrap. For a
    // 64 x 64 frame with 4000 bytes left, 4000 pixels are copied and the other 96 stay zero.
    uint64_t have = std::min<uint64_t>(size, s.data.size() - from);
    // A cut-short frame is shown padded, but a size no sprite has is not believed.
    if (have < size && size > kMaxPaddedFrame) {
        Report(msg, "Couldn't open the sprite file!", m_path);
        return 0;
    }
    pixels.assign(size_t(size), 0);
    std::copy_n(s.data.data() + from, size_t(have), pixels.begin());
    if (have < size)
        Report(msg, "Didn't read in proper size for sprite.");
    return 1;
}

int SpriteFile::WriteFrameInfo(int frame, int32_t originX, int32_t originY, FileMessage* msg) const
{
    Sprite s;
    if (!Load(s, msg))
        return 0;
    if (frame < 1 || size_t(frame) > s.frames.size())
        return 0;
    uint8_t origin[8];
    SetU32(origin, uint32_t(originX));
    SetU32(origin + 4, uint32_t(originY));
    // The origin follows the 4-byte type. The first record starts at 36, so its origin takes bytes
    // 40 to 47, and the frame's type, size and pixels are not part of the change.
    const uint64_t at = s.frames[size_t(frame - 1)].at + 4;
    if (RewriteFilePart(m_path, s.data, at, origin, sizeof origin) != kFileOk) {
        Report(msg, "Couldn't open the sprite file!", m_path);
        return 0;
    }
    return 1;
}

int SpriteFile::WriteHeader(
    int32_t type, float radius, float beamlength, bool synchronize, FileMessage* msg) const
{
    Sprite s;
    if (!Load(s, msg))
        return 0;
    // Starting from the stored header carries over the version, largest size and frame count,
    // which this method has no arguments for.
    SpriteHeader h = s.header;
    // A type outside 0..4 keeps the stored value.
    if (type >= 0 && type <= 4)
        h.type = type;
    h.radius = radius;
    h.beamlength = beamlength;
    h.synctype = synchronize ? 0 : 1;
    uint8_t header[kSpriteHeaderSize];
    h.Write(header);
    if (RewriteFilePart(m_path, s.data, 0, header, sizeof header) != kFileOk) {
        Report(msg, "Couldn't open the sprite file!", m_path);
        return 0;
    }
    return 1;
}

// Writes the sprite anew with one frame replaced, added or deleted. The other frames are copied in
// order with their own origins and pixels, and the file is replaced only once the new one is
// complete in memory. For Add, the frame number is the one the new picture goes behind. Pixels are
// null for Delete only; Replace and Add read them without a further test.
int SpriteFile::Rebuild(
    Op op, int frame, const Bytes* pixels, int width, int height, FileMessage* msg) const
{
    Sprite s;
    if (!Load(s, msg))
        return 0;
    // Frame groups and a cut-short last frame cannot be carried over safely.
    bool groups = std::any_of(
        s.frames.begin(), s.frames.end(), [](const SpriteFrame& f) { return f.type != 0; });
    if (s.truncated || groups) {
        Report(msg,
            groups ? "This sprite holds frame groups, which cannot be edited."
                   : "Didn't read in proper size for sprite.");
        return 0;
    }
    int count = int(s.frames.size());
    // Add goes after an existing frame, or is the only frame of an empty sprite.
    int firstAdd = count > 0 ? 1 : 0;
    // Replace and Delete need an existing frame. A picture must bring exactly width times height
    // bytes, because PutFrame copies that many.
    if ((op != Op::Add && (frame < 1 || frame > count))
        || (op == Op::Add && (frame < firstAdd || frame > count))
        || (pixels
            && (width < 0 || height < 0 || pixels->size() != size_t(width) * size_t(height))))
        return 0;
    SpriteHeader h = s.header;
    int32_t maxW = h.width, maxH = h.height;
    // The largest size starts from the first frame's stored size, or from the header's when there
    // are no frames or the first one is deleted. Type, radius, beam length and sync type stay as
    // the header has them.
    if (count > 0 && !(op == Op::Delete && frame == 1)) {
        maxW = int32_t(s.frames[0].width);
        maxH = int32_t(s.frames[0].height);
    }
    auto grow = [&](uint32_t w, uint32_t hh) {
        maxW = std::max(maxW, int32_t(w));
        maxH = std::max(maxH, int32_t(hh));
    };
    // Room for the header is kept free here and filled in last, when the frame count and largest
    // size are known.
    Bytes out(kSpriteHeaderSize);
    for (int i = 1; i <= count; ++i) {
        const SpriteFrame& f = s.frames[size_t(i - 1)];
        const uint8_t* px = s.data.data() + f.at + kSpriteFrameSize;
        // The new picture keeps the frame's place but not its origin, which is centred again: 24 x
        // 32 gets -12, 16.
        if (op == Op::Replace && i == frame) {
            PutFrame(out, f.type, -(width / 2), height / 2, uint32_t(width), uint32_t(height),
                pixels->data());
            grow(uint32_t(width), uint32_t(height));
            continue;
        }
        grow(f.width, f.height);
        if (op == Op::Delete && i == frame)
            continue;
        PutFrame(out, f.type, f.originX, f.originY, f.width, f.height, px);
        if (op == Op::Add && i == frame) {
            PutFrame(out, 0, -(width / 2), height / 2, uint32_t(width), uint32_t(height),
                pixels->data());
            grow(uint32_t(width), uint32_t(height));
        }
    }
    // The loop above has no frame to insert behind when the sprite is empty, so the first one is
    // put here.
    if (op == Op::Add && count == 0)
        PutFrame(
            out, 0, -(width / 2), height / 2, uint32_t(width), uint32_t(height), pixels->data());
    h.numframes = count + (op == Op::Add ? 1 : op == Op::Delete ? -1 : 0);
    h.width = maxW;
    h.height = maxH;
    h.Write(out.data());
    if (WriteFileReplacing(m_path, out) != kFileOk) {
        Report(msg, "Couldn't recreate the sprite file!", m_path);
        return 0;
    }
    return 1;
}

int SpriteFile::ReplaceFrame(
    int frame, const Bytes& pixels, int width, int height, FileMessage* msg) const
{
    return Rebuild(Op::Replace, frame, &pixels, width, height, msg);
}

int SpriteFile::AddFrame(
    int after, const Bytes& pixels, int width, int height, FileMessage* msg) const
{
    return Rebuild(Op::Add, after, &pixels, width, height, msg);
}

// Deleting the only frame leaves a bare header with a count of 0, which Load still accepts, so
// AddFrame can fill the sprite again.
int SpriteFile::DeleteFrame(int frame, FileMessage* msg) const
{
    return Rebuild(Op::Delete, frame, nullptr, 0, 0, msg);
}

// A cut-short last frame is exported with the zero padding LoadFrame gives it. The origin has no
// place in the PCX file and is not saved.
int SpriteFile::ExportFrame(
    int frame, const std::string& pcxPath, const uint8_t* palette, FileMessage* msg) const
{
    SpriteFrame f;
    Bytes pixels;
    if (!LoadFrame(frame, f, pixels, msg))
        return 0;
    return SavePcxFile(pcxPath, pixels.data(), int(f.width), int(f.height), palette, msg);
}

// The picture is brought into the given palette first, since sprite frames store indices without a
// palette of their own. Width and height are used only after a successful load, which sets them.
int SpriteFile::ImportFrame(
    int frame, const std::string& pcxPath, const uint8_t* palette, FileMessage* msg) const
{
    Bytes pixels;
    int w, h;
    return LoadPcxFile(pcxPath, palette, pixels, &w, &h, msg)
        ? ReplaceFrame(frame, pixels, w, h, msg)
        : 0;
}

// The picture is converted to the palette as in ImportFrame, and Rebuild gives it a centred
// origin.
int SpriteFile::AddFrameFromPcx(
    int after, const std::string& pcxPath, const uint8_t* palette, FileMessage* msg) const
{
    Bytes pixels;
    int w, h;
    return LoadPcxFile(pcxPath, palette, pixels, &w, &h, msg) ? AddFrame(after, pixels, w, h, msg)
                                                              : 0;
}
