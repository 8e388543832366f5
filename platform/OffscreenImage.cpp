// The image record of an offscreen: six numbers, then CMAP and DATA chunks. Rows are stored top
// row first in both directions and for every kind, so writing and reading back gives the same
// pixels.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/Services.h"

// While this is null, packed pixels can be neither written nor read: StreamPackedPixels returns -1
// before it touches the stream.
PackedImageCodec* PackedImageCodecHook = nullptr;

namespace {

constexpr int32_t kTagCMAP = MakeTag("CMAP");
constexpr int32_t kTagDATA = MakeTag("DATA");
// A stored row longer than this is not a picture this editor wrote.
constexpr int32_t kMaxRowBytes = 1 << 20;

// The depths a record header may announce. A planar offscreen of four 1-bit planes is stored at
// depth 4, so it passes here as well.
bool StoredDepth(int depth)
{
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// The colours of a list (RGB16 entries) as 0x00RRGGBB, padded with black to 256.
std::vector<uint32_t> ListColours(const DynArray* list)
{
    // The full 256 entries let any 8-bit index from a stored row be looked up without a range
    // check, however short the list was.
    std::vector<uint32_t> out(256, 0);
    if (!list)
        return out;
    const int32_t n = std::min<int32_t>(list->GetCount(), 256);
    for (int32_t i = 0; i < n; ++i) {
        RGB16 c{};
        list->GetItem(i, &c);
        // Channels are 16 bits wide and the high byte is kept: red 0x1200 becomes 0x12.
        // StreamColorMap puts a stored byte back into that high byte, so a colour survives the
        // round trip.
        out[size_t(i)] = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
    }
    return out;
}

// One stored pixel (packed DIB row layout of `depth`) as 0x00RRGGBB.
uint32_t StoredPixel(const uint8_t* row, int x, int depth, const uint32_t* colours)
{
    PixelFormat f;
    f.bitsPerPixel = depth;
    f.colours = colours;
    // Matches the padded table from ListColours; a shorter table must not be passed in.
    f.colourCount = 256;
    return ReadPixelRGB(f, row, x);
}

// The offscreen's packed row of `depth` bits, top row first, as the record stores it.
void PackRow(K_Offscreen* o, int y, int depth, uint8_t* out, int32_t rowBytes)
{
    // Clears the padding bits after the last pixel, and the bytes a shorter offscreen row would
    // leave over from the row before.
    std::memset(out, 0, size_t(rowBytes));
    const PixelMap& m = o->GetPixelMap();
    const uint8_t* row = m.rowTable[y];
    if (m.planes <= 1) {
        // The two row lengths can differ, as the record's row is tight while the offscreen's may
        // be padded; copying the smaller stays inside both.
        std::memcpy(out, row, std::min<size_t>(size_t(rowBytes), m.rowBytes));
        return;
    }
    // Planar rows become packed rows of the same indices.
    const PixelFormat f = o->GetPixelFormat();
    PixelFormat packed;
    packed.bitsPerPixel = depth;
    // Limits the pixels to what the stored row can hold: 5 bytes at depth 4 give room for 10.
    const int n = std::min<int>(m.width, int(int64_t(rowBytes) * 8 / depth));
    for (int x = 0; x < n; ++x)
        WritePixelValue(packed, out, x, ReadPixelValue(f, row, x));
}

// Carries the state from StreamPackedPixels through the codec to DecodeBegin and DecodeTake.
// Width, palette and depth start empty and are filled by DecodeBegin, so it must succeed before a
// row is taken.
struct DecodeTarget {
    K_Offscreen* offscreen;
    int firstRow;
    int rows;
    int width;
    std::vector<uint32_t> palette;
    int depth;
    // The record's size and depth when the offscreen is to be re-created for it, else 0.
    int resizeWidth;
    int resizeDepth;
    // Set once DecodeBegin has locked the pixels. A decode that fails earlier leaves it false, and
    // StreamPackedPixels then skips the unlock, which keeps the calls paired.
    bool locked;
};

int DecodeBegin(void* context, int width, int height, int depth, const uint32_t* palette, int count)
{
    auto* t = static_cast<DecodeTarget*>(context);
    // DecodeTake knows two row forms: one palette index per pixel, or three bytes per pixel with
    // blue first.
    if (depth != 8 && depth != 24)
        return -1;
    if (t->resizeWidth) {
        // The picture must be the one the record announced; only then is memory taken for it.
        if (width != t->resizeWidth || height != t->rows)
            return -1;
        const RECT b = {0, 0, width, height};
        if (t->offscreen->Reinit(&b, t->resizeDepth, 0) != 0)
            return -1;
    }
    // Locking waits until after Reinit, because Reinit may replace the storage the rows are about
    // to be written to.
    t->offscreen->LockPixels();
    t->locked = true;
    t->depth = depth;
    t->width = width;
    // Indices beyond the codec's palette come out black instead of reading past its end.
    t->palette.assign(256, 0);
    for (int i = 0; i < count && i < 256; ++i)
        t->palette[size_t(i)] = palette[i] & 0xFFFFFF;
    return 0;
}

// Converts one decoded row to the offscreen's own format, so the codec's depth need not match the
// offscreen's.
int DecodeTake(void* context, int row, const uint8_t* bytes)
{
    auto* t = static_cast<DecodeTarget*>(context);
    const PixelMap& m = t->offscreen->GetPixelMap();
    const int y = t->firstRow + row;
    // A row that falls outside the wanted range or the offscreen is dropped with 0, not an error,
    // so decoding goes on to the rows that do fit.
    if (row >= t->rows || y < 0 || y >= m.height)
        return 0;
    const PixelFormat f = t->offscreen->GetPixelFormat();
    uint8_t* out = m.rowTable[y];
    const int n = std::min<int>(t->width, m.width);
    for (int x = 0; x < n; ++x) {
        uint32_t rgb;
        if (t->depth == 8)
            rgb = t->palette[bytes[x]];
        else
            rgb = uint32_t(bytes[3 * x + 2]) << 16 | uint32_t(bytes[3 * x + 1]) << 8 | bytes[3 * x];
        // The colour is 0x00RRGGBB by now: the 24-bit bytes 10, 20, 30 (hex) arrive here as
        // 0x302010.
        WritePixelRGB(f, out, x, rgb);
    }
    return 0;
}

// The row buffer is shared by all EncodeRow calls of one encode, and StreamPackedPixels sizes it
// for the width and depth before the first of them.
struct EncodeSource {
    K_Offscreen* offscreen;
    int firstRow;
    int width;
    int depth;
    std::vector<uint8_t> row;
};

// Hands the codec one row. The pointer leads into the shared buffer, so its contents last until
// the next call.
const uint8_t* EncodeRow(void* context, int r)
{
    auto* s = static_cast<EncodeSource*>(context);
    const PixelMap& m = s->offscreen->GetPixelMap();
    const int y = s->firstRow + r;
    // A row outside the offscreen is delivered as zeros, which keeps the row count promised to the
    // codec.
    std::fill(s->row.begin(), s->row.end(), 0);
    if (y < 0 || y >= m.height)
        return s->row.data();
    const PixelFormat f = s->offscreen->GetPixelFormat();
    const uint8_t* in = m.rowTable[y];
    const int n = std::min<int>(s->width, m.width);
    for (int x = 0; x < n; ++x) {
        if (s->depth == 8) {
            // At depth 8 the index itself goes out, one byte per pixel even for a 4-bit offscreen;
            // its meaning comes from the colour table given to Encode.
            s->row[size_t(x)] = uint8_t(ReadPixelValue(f, in, x));
        } else {
            const uint32_t rgb = ReadPixelRGB(f, in, x);
            s->row[size_t(3 * x)] = uint8_t(rgb);
            s->row[size_t(3 * x + 1)] = uint8_t(rgb >> 8);
            s->row[size_t(3 * x + 2)] = uint8_t(rgb >> 16);
        }
    }
    return s->row.data();
}

// The body's header fields, in the order they are stored; the first failure stops the rest.
int TransferBodyHeader(ChunkStream* stream, int16_t* width, int16_t* count, int16_t* depth,
    int16_t* comp, int32_t* rowBytes, int32_t* total)
{
    // The same calls serve both directions: writing takes the values from the pointers, reading
    // fills them. Changing the order or a width here changes the stored format.
    int r = stream->TransferValue(width, kValueInt16);
    if (r == 0)
        r = stream->TransferValue(count, kValueInt16);
    if (r == 0)
        r = stream->TransferValue(depth, kValueInt16);
    if (r == 0)
        r = stream->TransferValue(comp, kValueInt16);
    if (r == 0)
        r = stream->TransferValue(rowBytes, kValueInt32);
    if (r == 0)
        r = stream->TransferValue(total, kValueInt32);
    return r;
}

} // namespace

int K_Offscreen::StreamImage(ChunkStream* stream, DynArray* colours, int compression)
{
    if (!stream)
        return -1;
    // When reading, the compression comes from the record's header, so a caller that asks for one
    // gets 1 and nothing is read.
    if (stream->IsWriting() != 1 && compression != 0)
        return 1;
    // Asks for the whole picture with resizing on. When reading, the current height passed here is
    // replaced by the record's row count.
    return StreamImageBody(stream, colours, 0, GetHeight(), 1, compression);
}

int K_Offscreen::StreamImageBody(
    ChunkStream* stream, DynArray* colours, int firstRow, int rows, int resize, int compression)
{
    if (stream->IsWriting() == 1) {
        if (!map_.hasPixels || !map_.rowTable)
            return -1;
        // Counts all planes, so four planes of 1 bit are stored as packed rows of depth 4.
        const int depth = map_.planes * map_.bitsPerPixel;
        int16_t width = int16_t(GetWidth()), count = int16_t(rows), d = int16_t(depth),
                comp = int16_t(compression);
        // Rounds the row up to whole bytes: 5 pixels at depth 4 are 20 bits and take 3 bytes. The
        // reader refuses a header whose row is shorter than this.
        int32_t rowBytes = int32_t((int64_t(map_.width) * depth + 7) / 8);
        int32_t total = rowBytes * rows;
        int r = TransferBodyHeader(stream, &width, &count, &d, &comp, &rowBytes, &total);
        // A caller that passes a list keeps the colours itself, so no CMAP is written and the same
        // kind of list must be passed when reading. Above depth 8 the CMAP is written empty; it
        // still gives the reader a list, without which DATA is refused.
        if (r == 0 && !colours) {
            r = stream->BeginChunk(kTagCMAP);
            if (r == 0) {
                r = StreamColorMap(stream, nullptr, depth);
                stream->EndChunk();
            }
        }
        if (r == 0) {
            r = stream->BeginChunk(kTagDATA);
            if (r == 0) {
                r = StreamPixels(
                    stream, colours, total, rowBytes, firstRow, rows, compression, depth);
                stream->EndChunk();
            }
        }
        return r;
    }

    int16_t width = 0, count = 0, depth = 0, comp = 0;
    int32_t rowBytes = 0, total = 0;
    int r = TransferBodyHeader(stream, &width, &count, &depth, &comp, &rowBytes, &total);
    // A positive code from the stream is turned into -1.
    if (r != 0)
        return r > 0 ? -1 : r;
    // A record this editor could not have written is refused before anything is allocated.
    if (width < 1 || count < 1 || !StoredDepth(depth) || (comp != kImagePlain && comp != kImagePng)
        || rowBytes < (int64_t(width) * depth + 7) / 8 || rowBytes > kMaxRowBytes
        || int64_t(total) != int64_t(rowBytes) * count)
        return -1;
    requestedDepth_ = depth;
    DynArray* ownList = nullptr;
    // Stays a failure until a chunk has been read well, and sawData keeps a record that has a CMAP
    // but no DATA from passing as a picture.
    int result = -1;
    bool sawData = false;
    while (true) {
        const int32_t tag = stream->NextChunk();
        if (tag == 0)
            break;
        // The first CMAP counts; a later one falls through to the unknown chunks. It has to stand
        // before DATA, because the pixels are converted as they are read.
        if (tag == kTagCMAP && !ownList) {
            result = StreamColorMap(stream, &ownList, depth);
        } else if (tag == kTagDATA && !sawData) {
            sawData = true;
            // Colours stored in the record go before those of the caller.
            DynArray* list = ownList ? ownList : colours;
            result = -1;
            if (list) {
                result = 0;
                if (resize) {
                    rows = count;
                    firstRow = 0;
                }
                // Reinit is left to DecodeBegin here, since the size of a packed picture can be
                // checked against the header only once the codec has opened it.
                if (comp == kImagePng) {
                    result = StreamPackedPixels(
                        stream, list, rowBytes, firstRow, rows, depth, resize ? width : 0);
                } else if (stream->ChunkBytesLeft() < total) {
                    result = -1; // fewer rows stored than announced: nothing is allocated
                } else {
                    if (resize) {
                        const RECT b = {0, 0, width, count};
                        result = Reinit(&b, depth, 0);
                    }
                    if (result == 0)
                        result = StreamPixels(
                            stream, list, total, rowBytes, firstRow, rows, comp, depth);
                }
            }
        } else {
            // Passed over, whatever it stands before.
            NoteUnknownRecord(kPictureRecord, tag);
            stream->EndChunk();
            // Skips the result test below: result may still hold its initial -1, and an unknown
            // chunk before DATA must not end the loop.
            continue;
        }
        stream->EndChunk();
        if (result != 0)
            break;
    }
    // An error in the chunk structure overrides pixels that seemed to read well.
    if (stream->GetChunkError() != 0)
        result = -1;
    if (ownList)
        ownList->Destroy();
    return sawData ? result : -1;
}

int K_Offscreen::StreamColorMap(ChunkStream* stream, DynArray** colours, int depth)
{
    if (stream->IsWriting() == 1) {
        if (depth > 8)
            return 0;
        int n = 0;
        const uint32_t* table = GetColourTable(&n);
        // Writes exactly 2 to the power of depth entries, 16 at depth 4, with black where the
        // offscreen's table is shorter.
        for (int i = 0; i < (1 << depth); ++i) {
            int32_t v = int32_t(table && i < n ? table[i] & 0xFFFFFF : 0);
            if (int r = stream->TransferValue(&v, kValueInt32); r != 0)
                return r;
        }
        return 0;
    }
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 16);
    if (!list)
        return -1;
    // The entry count follows from the chunk's size, not from the depth: 64 bytes give 16 colours,
    // and an empty chunk gives an empty list. The cap bounds the memory an oversized chunk can
    // claim.
    const int32_t entries = std::min<int32_t>(stream->ChunkBytesLeft() / 4, 4096);
    for (int32_t i = 0; i < entries; ++i) {
        int32_t v = 0;
        if (stream->TransferValue(&v, kValueInt32) != 0) {
            list->Destroy();
            return -1;
        }
        RGB16 c{uint16_t((v >> 16 & 0xFF) << 8), uint16_t((v >> 8 & 0xFF) << 8),
            uint16_t((v & 0xFF) << 8)};
        list->Append(&c);
    }
    // The list passes to the caller, who must Destroy it, as StreamImageBody does after its loop.
    if (colours)
        *colours = list;
    else
        list->Destroy();
    return 0;
}

int K_Offscreen::StreamPixels(ChunkStream* stream, DynArray* colours, int32_t total,
    int32_t rowBytes, int firstRow, int rows, int compression, int depth)
{
    if (compression == kImagePng)
        return StreamPackedPixels(stream, colours, rowBytes, firstRow, rows, depth, 0);
    if (compression != kImagePlain)
        return -1;
    if (stream->IsWriting() != 1)
        return ReadPlainRows(stream, colours, rowBytes, firstRow, rows, depth);
    // Writing does no depth conversion, so the depth asked for must be the offscreen's own.
    const int own = map_.planes * map_.bitsPerPixel;
    if (!map_.hasPixels || own != depth)
        return -1;
    // A record row shorter than the offscreen's row could not hold it.
    if (int64_t(rowBytes) * 8 < int64_t(map_.width) * depth)
        return -1;
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    LockPixels();
    int r = 0;
    for (int y = firstRow; y < firstRow + rows && r == 0; ++y) {
        if (y >= 0 && y < map_.height)
            PackRow(this, y, depth, row.data(), rowBytes);
        else
            std::fill(row.begin(), row.end(), 0);
        r = stream->TransferBytes(row.data(), rowBytes);
        // Refreshes the busy cursor after every sixteenth row.
        if (((y - firstRow) & 15) == 15)
            SetCursorKind(kCursorBusy);
    }
    UnlockPixels();
    return r;
}

int K_Offscreen::ReadPlainRows(ChunkStream* stream, const DynArray* colours, int32_t rowBytes,
    int firstRow, int rows, int depth)
{
    if (!map_.hasPixels || !map_.rowTable)
        return -1;
    // Up to depth 8 the stored values are indices and mean nothing without a list.
    if (depth <= 8 && !colours)
        return -1;
    const std::vector<uint32_t> list = ListColours(colours);
    const PixelFormat f = GetPixelFormat();
    const int own = map_.planes * map_.bitsPerPixel;
    int n = 0;
    const uint32_t* table = GetColourTable(&n);
    // Same layout and the same colours: the stored bytes are the pixels.
    bool sameBytes = own == depth && map_.planes == 1;
    // Equal depth is not enough for indexed pixels. One differing or absent colour among the
    // possible indices forces the slower way, which looks up the colour and finds the offscreen's
    // own value for it.
    if (sameBytes && depth <= 8)
        for (int i = 0; i < (1 << depth); ++i)
            if (i >= n || (table[i] & 0xFFFFFF) != list[size_t(i)])
                sameBytes = false;
    // Pixels to convert per row: no more than the offscreen's width and no more than the stored
    // row holds.
    const int pixels = std::min<int>(map_.width, int(int64_t(rowBytes) * 8 / depth));
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    LockPixels();
    int r = 0;
    for (int i = 0; i < rows && r == 0; ++i) {
        r = stream->TransferBytes(row.data(), rowBytes);
        if (r != 0)
            break;
        const int y = firstRow + i;
        // The row has already been taken from the stream, so skipping it here leaves the next read
        // at the right place.
        if (y < 0 || y >= map_.height)
            continue;
        uint8_t* out = map_.rowTable[y];
        if (sameBytes) {
            std::memcpy(out, row.data(), std::min<size_t>(size_t(rowBytes), map_.rowBytes));
        } else {
            for (int x = 0; x < pixels; ++x)
                WritePixelRGB(f, out, x, StoredPixel(row.data(), x, depth, list.data()));
        }
        if ((i & 15) == 15)
            SetCursorKind(kCursorBusy);
    }
    UnlockPixels();
    return r == 0 ? 0 : (r > 0 ? -1 : r);
}

int K_Offscreen::StreamPackedPixels(ChunkStream* stream, DynArray* colours, int32_t rowBytes,
    int firstRow, int rows, int depth, int resizeWidth)
{
    // An offscreen without pixels is accepted only with a resize width, because DecodeBegin then
    // creates the storage.
    if (!PackedImageCodecHook || (!map_.hasPixels && !resizeWidth))
        return -1;
    if (stream->IsWriting() == 1) {
        // The codec gets 8-bit indices or 24-bit colours, so depth 4 is widened to 8, and 16 and
        // 32 go through 24. Depth 1 has no packed form and is refused.
        int codecDepth;
        if (depth == 4 || depth == 8)
            codecDepth = 8;
        else if (depth == 16 || depth == 24 || depth == 32)
            codecDepth = 24;
        else
            return -1;
        EncodeSource source{this, firstRow, GetWidth(), codecDepth, {}};
        // One byte per pixel at depth 8 and three at 24: a width of 10 needs 10 or 30 bytes.
        source.row.assign(size_t(source.width) * (codecDepth / 8), 0);
        int n = 0;
        const uint32_t* table = codecDepth == 8 ? GetColourTable(&n) : nullptr;
        LockPixels();
        const int r = PackedImageCodecHook->Encode(
            stream, source.width, rows, codecDepth, table, n, EncodeRow, &source);
        UnlockPixels();
        return r;
    }
    // The width, palette and depth are left empty for DecodeBegin to fill. A resizeWidth of 0
    // keeps the offscreen as it is and places the rows from firstRow on.
    DecodeTarget target{this, firstRow, rows, 0, {}, 0, resizeWidth, depth, false};
    PackedImageCodec::Sink sink{&target, DecodeBegin, DecodeTake};
    const int r = PackedImageCodecHook->Decode(stream, sink);
    if (target.locked)
        UnlockPixels();
    return r;
}
