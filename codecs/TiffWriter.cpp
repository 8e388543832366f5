/*
 * Turns a picture into a little-endian TIFF file in memory and hands it to an exporter's stream.
 * Data runs one way: ReadPictureRows copies the offscreen into blue-green-red rows, an encoder
 * turns them into a byte vector, and ExportEncodedPicture writes that vector in one transfer.
 * EncodeTiff lays the file out as header, strips, oversized values and directory, so the
 * directory's offset is patched into the header afterwards. The packers append to the same vector,
 * whose size serves as the current file position throughout.
 */
#include "codecs/TiffWriter.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "codecs/ImageCodec.h"
#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "platform/RowTransfer.h"

namespace {

// Aimed at bytes before compression. EncodeTiff divides it by the row size, so a strip holds whole
// rows and exceeds this size only when a single row does.
constexpr size_t kStripBytes = 8192;

// Low byte first, to match the 'II' header. Bits above the sixteenth are dropped, which Put32
// relies on for neither half because it splits the value itself.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Overwrites four bytes that must already exist; unlike Put32 it never grows the vector.
// EncodeTiff reserves them with a zero.
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// Codes written most significant bit first, as TIFF's LZW reads them.
class LzwBits {
public:
    explicit LzwBits(std::vector<uint8_t>* out) : out_(out) {}
    void Put(uint32_t code, int width)
    {
        // At most 7 bits are left over from the call before, so with a 12-bit code the buffer
        // holds 19 bits and cannot overflow. The code must fit in `width` bits, or it would spill
        // into the bits ahead of it.
        buffer_ = buffer_ << width | code;
        count_ += width;
        while (count_ >= 8) {
            out_->push_back(uint8_t(buffer_ >> (count_ - 8)));
            count_ -= 8;
        }
        // Drops the bits already written, keeping only the 0 to 7 that wait for the next code.
        buffer_ &= (1u << count_) - 1;
    }
    // Pads the last byte with zeros on the right: three waiting bits 101 become 0xA0. Nothing is
    // written when the codes ended on a byte boundary.
    void Flush()
    {
        if (count_ > 0)
            out_->push_back(uint8_t(buffer_ << (8 - count_)));
        count_ = 0;
        buffer_ = 0;
    }

private:
    std::vector<uint8_t>* out_;
    uint32_t buffer_ = 0;
    int count_ = 0;
};

} // namespace

uint8_t TiffGreyOf(uint8_t b, uint8_t g, uint8_t r)
{
    // The weights add up to 1000 and the 500 rounds to nearest, so pure white gives 255500 / 1000
    // = 255 and never wraps.
    return uint8_t((299u * r + 587u * g + 114u * b + 500u) / 1000u);
}

// Emits blocks of a control byte and data: 257 - run before one repeated byte, or n - 1 before n
// literal bytes. A A A B C becomes 254 A, then 1 B C. An empty row appends nothing.
void PackBitsRow(const uint8_t* bytes, size_t length, std::vector<uint8_t>* out)
{
    size_t i = 0;
    while (i < length) {
        // A run of three or more of one byte is worth a repeat.
        size_t run = 1;
        // The cap of 128 makes the smallest repeat control 257 - 128 = 129. PackBits keeps 128
        // itself as a no-op, so a longer run has to be split.
        while (i + run < length && run < 128 && bytes[i + run] == bytes[i])
            ++run;
        // A pair at the very end costs two bytes as a repeat and three as a literal block. Other
        // pairs go into a literal block, since a repeat would split it.
        if (run >= 3 || (run == 2 && i + run == length)) {
            out->push_back(uint8_t(257 - run));
            out->push_back(bytes[i]);
            i += run;
            continue;
        }
        // Literals up to the next run of three or 128 bytes.
        size_t n = 0;
        // At least one byte is taken here: a run of three at i would have been handled above, so
        // the test cannot stop at n = 0 and n - 1 cannot wrap.
        while (i + n < length && n < 128) {
            if (i + n + 2 < length && bytes[i + n] == bytes[i + n + 1]
                && bytes[i + n] == bytes[i + n + 2])
                break;
            ++n;
        }
        out->push_back(uint8_t(n - 1));
        out->insert(out->end(), bytes + i, bytes + i + n);
        i += n;
    }
}

// Grows `prefix`, the code of the longest string matched so far, until the next byte makes a
// string not in the table; then it writes the prefix and records the longer string. The bytes 65
// 65 65 give the codes 256, 65, 258, 257. Empty input gives only Clear and End.
void LzwStrip(const uint8_t* bytes, size_t length, std::vector<uint8_t>* out)
{
    constexpr uint32_t kClear = 256, kEnd = 257, kFirst = 258, kFull = 4094;
    LzwBits bits(out);
    std::unordered_map<uint32_t, uint16_t> table;
    uint32_t next = kFirst;
    int width = 9;
    bits.Put(kClear, width);
    // The reader adds its entry one code behind the writer, and widens its codes when its next
    // entry would not fit; the writer follows the same count, and starts over before 12 bits run
    // out.
    auto added = [&] {
        // Starting from 258, the 254th code after a Clear brings `next` to 512, so the 255th is
        // written with 10 bits. At 4094 the Clear still goes out at the old width, and only then
        // does the width fall back to 9.
        ++next;
        if (next == kFull) {
            bits.Put(kClear, width);
            table.clear();
            next = kFirst;
            width = 9;
        } else if (next >= (1u << width)) {
            ++width;
        }
    };
    if (length > 0) {
        uint32_t prefix = bytes[0];
        for (size_t i = 1; i < length; ++i) {
            // A prefix stays below 4094, so shifting it by 8 leaves room for the byte and every
            // pair of prefix and byte has its own key.
            const uint32_t key = prefix << 8 | bytes[i];
            const auto found = table.find(key);
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            bits.Put(prefix, width);
            table.emplace(key, uint16_t(next));
            added();
            prefix = bytes[i];
        }
        bits.Put(prefix, width);
        // No string is recorded for the last prefix, but the count must still advance: the reader
        // counts this code too, and End has to be written at the width it then expects.
        added();
    }
    bits.Put(kEnd, width);
    bits.Flush();
}

int EncodeTiff(const uint8_t* bgr, int width, int height, int stride, const TiffOptions& options,
    std::vector<uint8_t>* out)
{
    // Arguments are refused before `out` is touched. The width limit is tested before 3 * width is
    // formed, which keeps that product within an int.
    if (out == nullptr || bgr == nullptr || width < 1 || height < 1 || width > 65535
        || height > 65535 || stride < 3 * width)
        return -1;
    const int samples = options.colour == TiffColour::rgb ? 3 : 1;
    const int bitsPerSample = options.colour == TiffColour::blackWhite ? 1 : 8;
    const size_t rowBytes = options.colour == TiffColour::blackWhite ? (size_t(width) + 7) / 8
                                                                     : size_t(width) * samples;
    // For 100 x 100 RGB a row is 300 bytes, so 8192 / 300 = 27 rows per strip and 4 strips, the
    // last with 19 rows. A row over 8192 bytes divides to 0 and is raised to 1.
    const int rowsPerStrip = int(std::clamp<size_t>(kStripBytes / rowBytes, 1, size_t(height)));
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;

    // The header; the directory's place is known once the strips are written.
    *out = {'I', 'I', 42, 0};
    // Holds bytes 4 to 7 for the directory's offset. The assignment above has emptied `out` first,
    // so positions in the vector equal positions in the file.
    Put32(*out, 0);
    std::vector<uint32_t> offsets, counts;
    std::vector<uint8_t> raw, row(rowBytes);
    for (int strip = 0; strip < strips; ++strip) {
        const int first = strip * rowsPerStrip;
        const int last = std::min(height, first + rowsPerStrip);
        raw.clear();
        const size_t start = out->size();
        for (int y = first; y < last; ++y) {
            const uint8_t* p = bgr + size_t(y) * size_t(stride);
            // The black-and-white branch only sets bits, so white pixels of the previous row would
            // otherwise remain.
            std::fill(row.begin(), row.end(), uint8_t(0));
            for (int x = 0; x < width; ++x) {
                const uint8_t* q = p + size_t(x) * 3;
                if (options.colour == TiffColour::rgb) {
                    row[size_t(x) * 3] = q[2];
                    row[size_t(x) * 3 + 1] = q[1];
                    row[size_t(x) * 3 + 2] = q[0];
                } else if (options.colour == TiffColour::grey) {
                    row[size_t(x)] = TiffGreyOf(q[0], q[1], q[2]);
                } else if (TiffGreyOf(q[0], q[1], q[2]) >= kTiffWhiteFrom) {
                    // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1.
                    row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
                }
            }
            // PackBits never runs across rows.
            if (options.compression == TiffCompression::packBits)
                PackBitsRow(row.data(), rowBytes, out);
            else
                raw.insert(raw.end(), row.begin(), row.end());
        }
        // For LZW the strip's rows are coded together, with a fresh table per strip. With PackBits
        // the rows are already in `out` and `raw` is empty.
        if (options.compression == TiffCompression::lzw)
            LzwStrip(raw.data(), raw.size(), out);
        else if (options.compression == TiffCompression::none)
            out->insert(out->end(), raw.begin(), raw.end());
        offsets.push_back(uint32_t(start));
        // Measured before the padding byte is added, so the count covers the strip's data alone.
        counts.push_back(uint32_t(out->size() - start));
        if (out->size() & 1)
            out->push_back(0); // the next part starts on a word
    }

    // The values too large for an entry: bits per sample, the strip lists, the resolutions.
    size_t bitsAt = 0;
    // Three shorts take 6 bytes and an entry has room for 4, so RGB stores them here and the entry
    // points to them. One sample fits in the entry.
    if (samples == 3) {
        bitsAt = out->size();
        for (int i = 0; i < 3; ++i)
            Put16(*out, 8);
    }
    size_t offsetsAt = 0, countsAt = 0;
    // A single strip's offset and count sit directly in their entries; a list is needed from two
    // strips on.
    if (strips > 1) {
        offsetsAt = out->size();
        for (uint32_t o : offsets)
            Put32(*out, o);
        countsAt = out->size();
        for (uint32_t c : counts)
            Put32(*out, c);
    }
    // Two fractions of 72/1, each 8 bytes, which is why the second resolution entry points 8 bytes
    // further.
    const size_t resolutionAt = out->size();
    for (int i = 0; i < 2; ++i) {
        Put32(*out, 72);
        Put32(*out, 1);
    }

    const size_t directory = out->size();
    // Offsets are 32 bits wide. Every strip lies before the directory, so this one test also
    // rejects files whose strip offsets were cut by the casts above.
    if (directory > 0xFFFFFFF0u)
        return -1;
    Patch32(*out, 4, uint32_t(directory));
    // `value` is the value itself when it fits in 4 bytes, otherwise the file offset where it was
    // stored above.
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;
    const uint16_t photometric = options.colour == TiffColour::rgb ? 2 : 1; // 1: 0 is black
    // Kept in ascending tag order, as TIFF requires; a new entry must go in its sorted place.
    const Entry entries[] = {
        {256, kLong, 1, uint32_t(width)},
        {257, kLong, 1, uint32_t(height)},
        {258, kShort, uint32_t(samples), samples == 3 ? uint32_t(bitsAt) : uint32_t(bitsPerSample)},
        {259, kShort, 1, uint32_t(options.compression)},
        {262, kShort, 1, photometric},
        {273, kLong, uint32_t(strips), strips > 1 ? uint32_t(offsetsAt) : offsets[0]},
        {277, kShort, 1, uint32_t(samples)},
        {278, kLong, 1, uint32_t(rowsPerStrip)},
        {279, kLong, uint32_t(strips), strips > 1 ? uint32_t(countsAt) : counts[0]},
        {282, kRational, 1, uint32_t(resolutionAt)},
        {283, kRational, 1, uint32_t(resolutionAt + 8)},
        {284, kShort, 1, 1},
        {296, kShort, 1, 2},
    };
    Put16(*out, uint32_t(std::size(entries)));
    for (const Entry& e : entries) {
        Put16(*out, e.tag);
        Put16(*out, e.type);
        Put32(*out, e.count);
        // A lone short sits in the entry's first two bytes.
        if (e.type == kShort && e.count == 1) {
            Put16(*out, e.value);
            Put16(*out, 0);
        } else {
            Put32(*out, e.value);
        }
    }
    Put32(*out, 0); // no next directory
    return 0;
}

// Copies one row at a time through a 24-bit transfer and strips its row padding. A null offscreen
// or a refused transfer returns false before the outputs are set; a later failure leaves them
// filled in part, so the caller must go by the result.
bool ReadPictureRows(K_Offscreen* offscreen, std::vector<uint8_t>* bgr, int* width, int* height)
{
    const std::unique_ptr<RowTransfer, RowTransferDisposer> made(offscreen == nullptr
            ? nullptr
            : offscreen->NewRowTransfer(0, nullptr, 24, nullptr, kTransferTopFirst));
    if (!made)
        return false;
    RowTransfer& transfer = *made;
    const RECT r = transfer.GetRect();
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    const int32_t rowBytes = transfer.GetRowBytes();
    bool ok = *width > 0 && *height > 0 && rowBytes >= 3 * *width;
    std::vector<uint8_t> row;
    if (ok) {
        bgr->assign(size_t(*width) * 3 * size_t(*height), 0);
        // Sized for the transfer's full row, which may be longer than the 3 * width bytes copied
        // out.
        row.resize(size_t(rowBytes));
    }
    if (ok && ImageProgressStartHook)
        ImageProgressStartHook(*height);
    for (int y = 0; ok && y < *height; ++y) {
        ok = transfer.ReadRows(row.data(), 1, y, rowBytes) == 1;
        if (ok)
            std::copy_n(row.begin(), size_t(*width) * 3, bgr->begin() + size_t(y) * *width * 3);
        // Reported for a row that failed as well; the loop ends after it.
        if (ImageProgressHook)
            ImageProgressHook(y + 1);
    }
    transfer.Close();
    return ok;
}

int ExportEncodedPicture(ImageExporter* exporter, const PictureEncoder& encode)
{
    if (!exporter->offscreen_ || !exporter->stream_)
        return -1;
    std::vector<uint8_t> bgr, file;
    int width = 0, height = 0;
    if (!ReadPictureRows(exporter->offscreen_, &bgr, &width, &height))
        return -1;
    // TransferBytes takes a signed 32-bit count, so a larger file is refused before the cast could
    // turn it negative.
    if (encode(bgr.data(), width, height, width * 3, &file) != 0 || file.size() > 0x7FFFFFFF)
        return -1;
    return exporter->stream_->TransferBytes(file.data(), int32_t(file.size())) == 0 ? 0 : -1;
}

// Depth 1 wins over `grey`. Any other depth gives grey when it is 8 or `grey` is set, and RGB
// otherwise, so -1 with no grey is written as RGB. An unknown `compress` value means uncompressed.
int TiffExporter::Export(int depth, int grey, int compress)
{
    TiffOptions options;
    options.colour = depth == 1 ? TiffColour::blackWhite
        : (depth == 8 || grey != 0) ? TiffColour::grey
                                    : TiffColour::rgb;
    options.compression = compress == 1 ? TiffCompression::lzw
        : compress == 2                 ? TiffCompression::packBits
                                        : TiffCompression::none;
    // `options` is captured by reference, which holds because the encoder is called before
    // ExportEncodedPicture returns.
    return ExportEncodedPicture(this,
        [&](const uint8_t* bgr, int width, int height, int stride, std::vector<uint8_t>* file) {
            return EncodeTiff(bgr, width, height, stride, options, file);
        });
}
