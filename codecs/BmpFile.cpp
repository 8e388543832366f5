/*
 * Decodes BMP pictures from a stream into an offscreen's DIB section, and encodes an offscreen
 * back into BMP. Import reads the headers and colour table, checks depth and size, makes the
 * offscreen and has ReadPixels store the rows in bands, with RLE rows passing through
 * DecodeRleRow, NextByte and PutPixel. Those methods share the compression mode, input buffer and
 * output position as members, so they rely on ReadPixels having set up the buffer. Export goes the
 * other way, bottom row first, and fills in its headers last, when sizes and colours are known.
 */
#include "codecs/BmpFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codecs/ImageCodec.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Services.h"

namespace {

const char* const kNotBmp = "This is not a BMP type we recognize.  Cannot load bitmap %s";
const char* const kUnrecognized = "Unrecognized BMP format.  Cannot load bitmap %s";
const char* const kBadColourMap = "This bitmap has an invalid color map.  Cannot load bitmap %s";
const char* const kBadDepth = "This bitmap is a color depth (bits per pixel) that we do not "
                              "support.  Cannot load bitmap %s";
const char* const kBadCompression
    = "This compression mode is not supported.  Cannot load bitmap %s";
const char* const kBitmapError = "An error occurred while getting the bitmap.  You may need to "
                                 "restart Windows, or perhaps use a different video driver.  "
                                 "Cannot load bitmap %s";
const char* const kUncompressError
    = "An error occurred while uncompressing.  Cannot load bitmap %s";
const char* const kInterrogateError
    = "Cannot interrogate the driver for bitmap data.  Cannot write bitmap %s";
const char* const kCompressError
    = "An error occurred while compressing data.  Cannot write bitmap %s";

// Pictures past these sizes are refused rather than allocated.
constexpr int32_t kMaxSide = 16384;
// 16384 by 1024 is exactly this many pixels and passes; 16384 by 1025 is refused although both
// sides are within kMaxSide.
constexpr int64_t kMaxPixels = int64_t(1) << 24;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Reads exactly n bytes; a short read is a failure.
int ReadExact(ChunkStream* s, void* to, int32_t n) { return s->TransferBytes(to, n) == 0 ? 0 : -1; }

} // namespace

// The pattern must hold exactly one %s. Only a stream of kind 2 is asked for a name; otherwise the
// name is left empty.
void BmpReader::Alert(ChunkStream* stream, const char* pattern)
{
    char name[512] = "";
    if (stream && stream->GetKind() == 2)
        static_cast<File*>(stream)->GetName(name);
    char text[1024];
    std::snprintf(text, sizeof text, pattern, name);
    AlertBox(text);
}

int BmpReader::Init(ChunkStream* stream)
{
    ImageImporter::Init(stream);
    outNibble_ = 0;
    inputPosition_ = 0;
    return 0;
}

// The caller has already taken the four size bytes, so 36 of the header's 40 remain. Above 8 bits
// per pixel no table is read and the colours stay zeroed.
int BmpReader::ReadInfoHeader(BmpHeader* h, int32_t pixelOffset)
{
    uint8_t b[36];
    if (ReadExact(stream_, b, 36) != 0) {
        Alert(stream_, kUnrecognized);
        return -1;
    }
    h->info.biSize = 40;
    h->info.biWidth = int32_t(Le32(b));
    h->info.biHeight = int32_t(Le32(b + 4));
    h->info.biPlanes = Le16(b + 8);
    h->info.biBitCount = Le16(b + 10);
    h->info.biCompression = Le32(b + 12);
    h->info.biSizeImage = Le32(b + 16);
    h->info.biXPelsPerMeter = int32_t(Le32(b + 20));
    h->info.biYPelsPerMeter = int32_t(Le32(b + 24));
    h->info.biClrUsed = Le32(b + 28);
    h->info.biClrImportant = Le32(b + 32);
    const int bits = h->info.biBitCount;
    if (bits > 8)
        return 0;
    const int64_t entries = int64_t(1) << bits;
    const int64_t count = h->info.biClrUsed ? int64_t(h->info.biClrUsed) : entries;
    // Headers and table take 14 + 40 + 4 * count bytes, so a full 8-bit table puts the pixels at
    // 1078 or later. The 64-bit count keeps a huge biClrUsed from overflowing the product.
    if (pixelOffset < 54 + 4 * count) {
        Alert(stream_, kBadColourMap);
        return -1;
    }
    // Entries the file leaves out stay black rather than taking pixel bytes.
    const int32_t n = int32_t(std::min(count, entries));
    uint8_t table[1024];
    if (ReadExact(stream_, table, 4 * n) != 0) {
        Alert(stream_, kBadColourMap);
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        h->colours[i].rgbBlue = table[4 * i];
        h->colours[i].rgbGreen = table[4 * i + 1];
        h->colours[i].rgbRed = table[4 * i + 2];
        h->colours[i].rgbReserved = 0;
    }
    return 0;
}

// Puts the 12-byte header into the same form as ReadInfoHeader, so the rest of the import need not
// tell them apart. Its sides are unsigned, so these pictures are always bottom-up, and its table
// is always full, with three bytes an entry.
int BmpReader::ReadCoreHeader(BmpHeader* h, int32_t pixelOffset)
{
    uint8_t b[8];
    if (ReadExact(stream_, b, 8) != 0) {
        Alert(stream_, kUnrecognized);
        return -1;
    }
    h->info.biSize = 40;
    h->info.biWidth = Le16(b);
    h->info.biHeight = Le16(b + 2);
    h->info.biPlanes = Le16(b + 4);
    h->info.biBitCount = Le16(b + 6);
    h->info.biCompression = 0;
    const int bits = h->info.biBitCount;
    if (bits > 8)
        return 0;
    const int32_t n = 1 << bits;
    if (pixelOffset < 26 + 3 * n) {
        Alert(stream_, kBadColourMap);
        return -1;
    }
    uint8_t table[768];
    if (ReadExact(stream_, table, 3 * n) != 0) {
        Alert(stream_, kBadColourMap);
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        h->colours[i].rgbBlue = table[3 * i];
        h->colours[i].rgbGreen = table[3 * i + 1];
        h->colours[i].rgbRed = table[3 * i + 2];
        h->colours[i].rgbReserved = 0;
    }
    return 0;
}

// Tests compression_ because Import has already zeroed the header's own field. Mode 1 goes only
// with 8 bits and mode 2 only with 4. Depths such as 2 get through the header readers and are
// refused here.
int BmpReader::CheckDepth(const BmpHeader* h)
{
    const int bits = h->info.biBitCount;
    const uint32_t c = uint32_t(compression_);
    bool depthOk = true, compressionOk = true;
    switch (bits) {
    case 1:
    case 16:
    case 24:
    case 32:
        compressionOk = c == 0;
        break;
    case 4:
        compressionOk = c == 0 || c == 2;
        break;
    case 8:
        compressionOk = c == 0 || c == 1;
        break;
    default:
        depthOk = false;
    }
    if (!depthOk) {
        Alert(stream_, kBadDepth);
        return -1;
    }
    if (!compressionOk) {
        Alert(stream_, kBadCompression);
        return -1;
    }
    return 0;
}

int BmpReader::Import(int)
{
    if (!stream_)
        return -1;
    // Offsets in the file count from its first byte, so keeping the start lets a BMP sit inside a
    // longer stream.
    const int32_t start = stream_->GetPosition();
    uint8_t fileHeader[14];
    if (ReadExact(stream_, fileHeader, 14) != 0
        || !(std::memcmp(fileHeader, "BM", 2) == 0 || std::memcmp(fileHeader, "IC", 2) == 0
            || std::memcmp(fileHeader, "PT", 2) == 0)) {
        Alert(stream_, kNotBmp);
        return -1;
    }
    const int32_t pixelOffset = int32_t(Le32(fileHeader + 10));
    auto* header = static_cast<BmpHeader*>(std::calloc(1, sizeof(BmpHeader)));
    if (!header) {
        AlertBox(kImageNoMemoryText);
        return -1;
    }
    uint8_t sizeBytes[4];
    int result = ReadExact(stream_, sizeBytes, 4);
    const uint32_t headerSize = result == 0 ? Le32(sizeBytes) : 0;
    if (headerSize == 40)
        result = ReadInfoHeader(header, pixelOffset);
    else if (headerSize == 12)
        result = ReadCoreHeader(header, pixelOffset);
    else {
        Alert(stream_, kUnrecognized);
        result = -1;
    }
    if (result == 0) {
        // The mode moves to a member and the header is marked uncompressed, because SetDIBits gets
        // this header with rows that are already decoded.
        compression_ = int32_t(header->info.biCompression);
        header->info.biCompression = 0;
        result = CheckDepth(header);
    }
    // Top-down rows are read in place of bottom-up ones; encoded rows cannot run top-down.
    const int32_t width = result == 0 ? header->info.biWidth : 0;
    // Widening before abs matters for the most negative 32-bit height, which has no positive
    // 32-bit counterpart; the size check then refuses it.
    const int64_t height = result == 0 ? std::abs(int64_t(header->info.biHeight)) : 0;
    if (result == 0 && header->info.biHeight < 0 && compression_ != 0) {
        Alert(stream_, kBadCompression);
        result = -1;
    }
    if (result == 0
        && (width <= 0 || height == 0 || width > kMaxSide || height > kMaxSide
            || int64_t(width) * height > kMaxPixels)) {
        Alert(stream_, kUnrecognized);
        result = -1;
    }
    if (result == 0) {
        const RECT rect = {0, 0, width, int32_t(height)};
        if (MakeOffscreen(&rect, header->info.biBitCount) != 0) {
            AlertBox(kImageNoMemoryText);
            FreeOffscreen();
            result = -1;
        }
    }
    if (result == 0) {
        if (ImageProgressStartHook)
            ImageProgressStartHook(int32_t(height));
        if (stream_->Seek(start + pixelOffset) != 0) {
            Alert(stream_, kUnrecognized);
            result = -1;
        } else
            result = ReadPixels(header, start + pixelOffset);
        if (result != 0)
            FreeOffscreen();
    }
    std::free(header);
    return result;
}

// SetDIBits needs a bitmap that is not selected into a DC, so a 1 by 1 bitmap is swapped in.
// Success requires that the object swapped out is the DIB section itself, which *previous keeps
// for ReleaseBitmap.
int BmpReader::AcquireBitmap(HDC* dc, HGDIOBJ* previous)
{
    *dc = offscreen_->AcquireDC(nullptr);
    if (!*dc)
        return -1;
    offscreen_->BeginDraw();
    // A placeholder takes the DIB section's place in the DC while its bits are set.
    HBITMAP spare = CreateCompatibleBitmap(*dc, 1, 1);
    *previous = spare ? SelectObject(*dc, spare) : nullptr;
    if (!spare || *previous != offscreen_->GetDibSection()) {
        if (*previous)
            SelectObject(*dc, *previous);
        if (spare)
            DeleteObject(spare);
        offscreen_->EndDraw();
        offscreen_->ReleaseDC(*dc);
        return -1;
    }
    return 0;
}

// Selecting the DIB section back hands out the placeholder, which can be deleted only once it is
// out of the DC.
int BmpReader::ReleaseBitmap(HDC dc, HGDIOBJ previous)
{
    HGDIOBJ spare = SelectObject(dc, previous);
    if (spare)
        DeleteObject(spare);
    offscreen_->EndDraw();
    offscreen_->ReleaseDC(dc);
    return 0;
}

// The cast works because BmpHeader puts the colour table straight after the info header, as
// BITMAPINFO does. With a positive height, first counts from the bottom line. SetDIBits returns
// the lines it set, so any other number than count is a failure.
int BmpReader::StoreRows(
    HDC dc, HBITMAP bitmap, int first, int count, const void* bits, const BmpHeader* header)
{
    const int n = SetDIBits(dc, bitmap, UINT(first), UINT(count), bits,
        reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
    return n == count ? 0 : -1;
}

// Refills with no more than the stream still holds, since a short read is a failure: with 100
// bytes left and a 256-byte buffer it asks for 100. The caller shows the alert.
int BmpReader::NextByte(uint8_t* out)
{
    if (inputPosition_ >= inputUsed_) {
        const int32_t left = StreamBytesLeft(stream_);
        const int32_t n = std::min(left, inputSize_);
        if (n <= 0 || ReadExact(stream_, input_, n) != 0)
            return -1;
        inputUsed_ = n;
        inputPosition_ = 0;
    }
    *out = input_[inputPosition_++];
    return 0;
}

// Mode 1 stores one byte a pixel. Otherwise two pixels share a byte, the first in the high half,
// so 3 then 10 make 0x3A. Capacity counts bytes and is checked before each write, which stops an
// overlong row at the buffer's end.
int BmpReader::PutPixel(uint8_t* row, int32_t capacity, uint8_t value)
{
    if (compression_ == 1) {
        if (outPosition_ >= capacity)
            return -1;
        row[outPosition_++] = value;
        return 0;
    }
    if (outPosition_ >= capacity)
        return -1;
    if (outNibble_ == 0)
        row[outPosition_] = uint8_t((row[outPosition_] & 0x0F) | (value << 4));
    else
        row[outPosition_] = uint8_t((row[outPosition_] & 0xF0) | (value & 0x0F));
    if (++outNibble_ == 2) {
        outNibble_ = 0;
        ++outPosition_;
    }
    return 0;
}

// Reads until an end code, not until the row is full, so the end-of-line code after a complete row
// is consumed here. The caller must clear the row first, as pixels the codes do not cover are not
// written. After an end-of-bitmap code, later calls take no input.
int BmpReader::DecodeRleRow(uint8_t* row, int32_t capacity)
{
    outPosition_ = 0;
    outNibble_ = 0;
    if (bitmapEnded_)
        return 0;
    const bool four = compression_ == 2;
    for (;;) {
        uint8_t count = 0, value = 0;
        if (NextByte(&count) != 0 || NextByte(&value) != 0) {
            Alert(stream_, kUncompressError);
            return -1;
        }
        // A non-zero count is a run. At 4 bits its value holds two alternating pixels: count 5
        // with 0x1F gives 1, 15, 1, 15, 1.
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                const uint8_t v = four ? uint8_t(i & 1 ? value & 0x0F : value >> 4) : value;
                if (PutPixel(row, capacity, v) != 0) {
                    Alert(stream_, kUnrecognized);
                    return -1;
                }
            }
            continue;
        }
        if (value == 0 || value == 1) {
            bitmapEnded_ = value == 1;
            outNibble_ = 0;
            return 0;
        }
        if (value == 2) {
            // Deltas are not followed: the offsets are passed over and the row ends.
            uint8_t skip = 0;
            if (NextByte(&skip) != 0 || NextByte(&skip) != 0) {
                Alert(stream_, kUncompressError);
                return -1;
            }
            return 0;
        }
        // Values from 3 up announce that many literal pixels. At 4 bits, 5 pixels take 3 bytes and
        // the last byte gives only its high half.
        const int bytes = four ? (value + 1) / 2 : value;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b = 0;
            if (NextByte(&b) != 0) {
                Alert(stream_, kUncompressError);
                return -1;
            }
            const int pixels = four ? std::min(2, value - 2 * i) : 1;
            for (int k = 0; k < pixels; ++k) {
                const uint8_t v = four ? uint8_t(k == 0 ? b >> 4 : b & 0x0F) : b;
                if (PutPixel(row, capacity, v) != 0) {
                    Alert(stream_, kUnrecognized);
                    return -1;
                }
            }
        }
        // Literal data is padded to an even length; without this skip the codes after it would be
        // read one byte off.
        if (bytes & 1) {
            uint8_t pad = 0;
            if (NextByte(&pad) != 0) {
                Alert(stream_, kUncompressError);
                return -1;
            }
        }
    }
}

// pixelStart is a stream position, not an offset in the file. Uncompressed rows are found by
// position, so either row order works; encoded rows vary in length and must be decoded in
// sequence.
int BmpReader::ReadPixels(BmpHeader* header, int32_t pixelStart)
{
    const int32_t bits = header->info.biBitCount;
    const int32_t width = header->info.biWidth;
    const bool topDown = header->info.biHeight < 0;
    const int32_t height = topDown ? -header->info.biHeight : header->info.biHeight;
    // File rows are padded to a multiple of four bytes: 5 pixels of 24 bits need 15 bytes and
    // occupy 16.
    const int32_t fileRowBytes = int32_t(((int64_t(bits) * width + 31) & ~int64_t(31)) / 8);
    const int32_t unpadded = int32_t((int64_t(width) * bits + 7) / 8);
    // The rows handed over are the file's own, bottom first.
    header->info.biHeight = height;
    header->info.biSizeImage = 0;
    const bool compressed = compression_ != 0;
    int32_t band = compressed ? 1 : height;
    // At 640 by 480 and 24 bits, a row is 1920 bytes and the band halves from 480 rows down to 30,
    // or 57600 bytes.
    while (band > 1 && int64_t(band) * unpadded >= 65000)
        band /= 2;
    uint8_t* buffer = nullptr;
    while (band > 0
        && !(buffer = static_cast<uint8_t*>(std::calloc(size_t(band), size_t(fileRowBytes)))))
        band /= 2;
    if (!buffer) {
        AlertBox(kImageNoMemoryText);
        return -1;
    }
    if (compressed) {
        inputSize_ = std::max(unpadded, 256);
        input_ = static_cast<uint8_t*>(std::malloc(size_t(inputSize_)));
        inputUsed_ = inputPosition_ = 0;
        bitmapEnded_ = 0;
        if (!input_) {
            std::free(buffer);
            AlertBox(kImageNoMemoryText);
            return -1;
        }
    }
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    int result = AcquireBitmap(&dc, &previous);
    if (result != 0)
        Alert(stream_, kBitmapError);
    int32_t done = 0;
    // Where a whole row read left the stream: the next row of a bottom-up file starts there, and
    // a seek per row cost a system call each (a document's textures are read as it opens).
    int64_t streamAt = -1;
    while (result == 0 && done < height) {
        const int32_t rows = std::min(band, height - done);
        for (int32_t r = 0; r < rows && result == 0; ++r) {
            uint8_t* row = buffer + size_t(r) * size_t(fileRowBytes);
            const int32_t scan = done + r;
            if (!compressed) {
                // scan counts from the bottom, so in a top-down file of 10 rows scan 0 is file row
                // 9. Such files are read backwards, with a seek for each row.
                const int32_t fileRow = topDown ? height - 1 - scan : scan;
                std::memset(row, 0, size_t(fileRowBytes));
                // Short files leave their missing rows blank, never shifted.
                const int64_t rowAt = pixelStart + int64_t(fileRow) * fileRowBytes;
                // A failed seek or read does not set result, so the import goes on. Setting
                // streamAt to -1 makes the next row seek instead of trusting the stream's
                // position.
                if (rowAt == streamAt || stream_->Seek(int32_t(rowAt)) == 0)
                    streamAt = stream_->TransferBytes(row, fileRowBytes) == 0
                        ? rowAt + fileRowBytes
                        : -1;
                else
                    streamAt = -1;
            } else {
                // What a row does not reach stays blank.
                std::memset(row, 0, size_t(fileRowBytes));
                result = DecodeRleRow(row, fileRowBytes);
            }
            if ((r & 15) == 15)
                SetCursorKind(kCursorBusy);
        }
        if (result != 0)
            break;
        if (StoreRows(dc, offscreen_->GetDibSection(), done, rows, buffer, header) != 0) {
            Alert(stream_, kBitmapError);
            result = -1;
            break;
        }
        done += rows;
    }
    if (dc)
        ReleaseBitmap(dc, previous);
    std::free(buffer);
    // input_ is null for uncompressed pictures, which free accepts. Clearing it keeps a later
    // import from freeing the same block again.
    std::free(input_);
    input_ = nullptr;
    return result;
}

// Writing.

namespace {

// A literal stretch of RLE8: short ones as runs of 1, longer ones absolute with a pad byte.
int32_t EmitLiteral8(const uint8_t* p, int32_t n, uint8_t* out)
{
    int32_t o = 0;
    if (n <= 0)
        return 0;
    // After a zero byte, 1 and 2 mean end of bitmap and delta, so stretches this short cannot be
    // written as literals.
    if (n <= 2) {
        for (int32_t i = 0; i < n; ++i) {
            out[o++] = 1;
            out[o++] = p[i];
        }
        return o;
    }
    out[o++] = 0;
    out[o++] = uint8_t(n);
    std::memcpy(out + o, p, size_t(n));
    o += n;
    if (n & 1)
        out[o++] = 0;
    return o;
}

// Input is one pixel a byte, low four bits used. One or two pixels fit a single run, since a run
// alternates two values. Pixels 1 2 3 4 5 give 00 05 12 34 50 00, the last byte being the pad.
int32_t EmitLiteral4(const uint8_t* p, int32_t n, uint8_t* out)
{
    int32_t o = 0;
    if (n <= 0)
        return 0;
    if (n <= 2) {
        out[o++] = uint8_t(n);
        out[o++] = uint8_t(p[0] << 4 | (n == 2 ? p[1] & 0x0F : 0));
        return o;
    }
    out[o++] = 0;
    out[o++] = uint8_t(n);
    const int32_t bytes = (n + 1) / 2;
    for (int32_t i = 0; i < bytes; ++i)
        out[o++] = uint8_t(p[2 * i] << 4 | (2 * i + 1 < n ? p[2 * i + 1] & 0x0F : 0));
    if (bytes & 1)
        out[o++] = 0;
    return o;
}

} // namespace

// A single pass is either in a run or collecting a literal stretch, and writes what is pending
// when the other begins, at 255 bytes or at the row's end. Two equal bytes start a run: A A A B C
// C gives 03 A 01 B 02 C.
int32_t BmpWriter::EncodeRle8Row(const uint8_t* p, int32_t count, uint8_t* out)
{
    int32_t o = 0;
    if (count <= 0)
        return 0;
    bool run = count > 1 && p[0] == p[1];
    int32_t runCount = 1; // in a run: bytes of value p[runStart]
    int32_t start = 0; // run start or stretch start
    int32_t length = 1; // stretch length
    for (int32_t i = 1; i < count; ++i) {
        if (run) {
            if (p[i] == p[start]) {
                // The count is one byte, so 255 closes the run. The next byte opens a stretch and
                // i steps past it, or it would be compared with itself.
                if (++runCount == 255) {
                    out[o++] = 255;
                    out[o++] = p[start];
                    // The next byte opens a new stretch.
                    run = false;
                    start = i + 1;
                    length = 0;
                    if (start < count) {
                        length = 1;
                        ++i;
                    }
                }
            } else {
                out[o++] = uint8_t(runCount);
                out[o++] = p[start];
                run = false;
                start = i;
                length = 1;
            }
            continue;
        }
        // The previous byte belongs to the new run, so it leaves the stretch: with B C pending and
        // another C arriving, only B is written and the run starts at two.
        if (length > 0 && p[i] == p[start + length - 1]) {
            o += EmitLiteral8(p + start, length - 1, out + o);
            run = true;
            start = i - 1;
            runCount = 2;
            continue;
        }
        if (length == 0)
            start = i;
        if (++length == 255) {
            o += EmitLiteral8(p + start, length, out + o);
            start = i + 1;
            length = 0;
            if (start < count) {
                length = 1;
                ++i;
            }
        }
    }
    if (run) {
        out[o++] = uint8_t(runCount);
        out[o++] = p[start];
    } else
        o += EmitLiteral8(p + start, length, out + o);
    return o;
}

// A run here is a two-pixel pattern, so 1 2 1 2 1 becomes 05 12. Each position is tried as a
// pattern start, and pixels that begin no run wait in the stretch: 3 4 5 5 5 5 gives 02 34 04 55.
int32_t BmpWriter::EncodeRle4Row(const uint8_t* p, int32_t count, uint8_t* out)
{
    int32_t o = 0;
    int32_t stretch = 0; // start of the pending literal stretch
    int32_t i = 0;
    while (i < count) {
        // The length of the two-pixel pattern starting here.
        int32_t n = 1;
        if (i + 1 < count) {
            n = 2;
            while (i + n < count && n < 255 && (p[i + n] & 15) == (p[i + (n & 1)] & 15))
                ++n;
        }
        // Patterns under four pixels stay in the stretch, unless one covers the rest of the row
        // with nothing pending: a row of three 7s gives 03 77, where a literal would take four
        // bytes.
        if (n >= 4 || (n == count - i && i == stretch)) {
            o += EmitLiteral4(p + stretch, i - stretch, out + o);
            out[o++] = uint8_t(n);
            out[o++] = uint8_t((p[i] & 15) << 4 | (n > 1 ? p[i + 1] & 15 : 0));
            i += n;
            stretch = i;
            continue;
        }
        ++i;
        if (i - stretch == 255) {
            o += EmitLiteral4(p + stretch, 255, out + o);
            stretch = i;
        }
    }
    o += EmitLiteral4(p + stretch, i - stretch, out + o);
    return o;
}

// Depths are rounded up to one of four, so 2 becomes 4 and 16 becomes 24. A failure part way does
// not take back what was already written to the stream.
int BmpWriter::Export(int depth, int grey, int compress)
{
    if (!offscreen_ || !stream_)
        return -1;
    depth_ = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    grey_ = grey && depth > 1;
    compression_ = compress && depth_ == 4 ? 2 : compress && depth_ == 8 ? 1 : 0;
    width_ = offscreen_->GetWidth();
    height_ = offscreen_->GetHeight();
    const int32_t colours = depth_ <= 8 ? 1 << depth_ : 0;
    const int32_t start = stream_->GetPosition();
    const int32_t pixelOffset = 14 + 40 + 4 * colours;

    // Placeholder headers and table, patched once the pixels are written.
    uint8_t head[54 + 1024] = {};
    head[0] = 'B';
    head[1] = 'M';
    if (stream_->TransferBytes(head, pixelOffset) != 0)
        return -1;

    // The pixel map's sides, when set, describe the lines GetDIBits returns, while width_ and
    // height_ describe the picture in the file.
    const int32_t dibWidth
        = offscreen_->GetPixelMap().width ? offscreen_->GetPixelMap().width : width_;
    const int32_t dibHeight
        = offscreen_->GetPixelMap().height ? offscreen_->GetPixelMap().height : height_;
    const int32_t dibRowBytes = ((depth_ * dibWidth + 31) / 32) * 4;
    const int32_t fileRowBytes = ((depth_ * width_ + 31) / 32) * 4;
    BmpHeader get = {};
    get.info.biSize = 40;
    get.info.biWidth = dibWidth;
    get.info.biHeight = dibHeight;
    get.info.biPlanes = 1;
    get.info.biBitCount = WORD(depth_);
    get.info.biCompression = 0;

    uint8_t* row = static_cast<uint8_t*>(std::calloc(size_t(dibRowBytes), 1));
    const int32_t pixelCount = std::max(dibRowBytes * 8 / depth_, width_);
    uint8_t* pixels
        = compression_ ? static_cast<uint8_t*>(std::calloc(size_t(pixelCount), 1)) : nullptr;
    // Two bytes a pixel is the encoders' worst case: a lone pixel takes 2, and three literal bytes
    // take 6 with their prefix and pad. The extra 8 hold the end mark.
    uint8_t* packed = compression_
        ? static_cast<uint8_t*>(std::calloc(size_t(2 * pixelCount + 8), 1))
        : nullptr;
    if (!row || (compression_ && (!pixels || !packed))) {
        std::free(row);
        std::free(pixels);
        std::free(packed);
        AlertBox(kImageNoMemoryText);
        return -1;
    }
    int result = 0;
    HDC dc = offscreen_->AcquireDC(nullptr);
    HGDIOBJ previous = nullptr;
    HBITMAP spare = dc ? CreateCompatibleBitmap(dc, 1, 1) : nullptr;
    if (dc) {
        offscreen_->BeginDraw();
        previous = spare ? SelectObject(dc, spare) : nullptr;
    }
    for (int32_t y = height_ - 1; y >= 0 && result == 0; --y) {
        const int32_t scan = dibHeight - 1 - y;
        if (!dc
            || GetDIBits(dc, offscreen_->GetDibSection(), UINT(scan), 1, row,
                   reinterpret_cast<BITMAPINFO*>(&get), DIB_RGB_COLORS)
                < 1) {
            BmpReader::Alert(stream_, kInterrogateError);
            result = -1;
            break;
        }
        if (!compression_) {
            if (stream_->TransferBytes(row, fileRowBytes) != 0)
                result = -1;
            continue;
        }
        for (int32_t x = 0; x < width_; ++x)
            pixels[x] = depth_ == 8 ? row[x] : uint8_t(x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4);
        int32_t n = compression_ == 1 ? EncodeRle8Row(pixels, width_, packed)
                                      : EncodeRle4Row(pixels, width_, packed);
        if (n <= 0) {
            BmpReader::Alert(stream_, kCompressError);
            result = -1;
            break;
        }
        // The encoders leave out end marks. 0 0 closes a row; the last one written, y 0, gets 0 1
        // to end the picture.
        packed[n++] = 0;
        packed[n++] = uint8_t(y == 0 ? 1 : 0);
        if (stream_->TransferBytes(packed, n) != 0)
            result = -1;
    }
    if (dc) {
        if (previous)
            SelectObject(dc, previous);
        if (spare)
            DeleteObject(spare);
        offscreen_->EndDraw();
        offscreen_->ReleaseDC(dc);
    }
    std::free(row);
    std::free(pixels);
    std::free(packed);
    if (result != 0)
        return result;

    const int32_t end = stream_->GetPosition();
    // Sizes are measured from start, so a picture may begin anywhere in the stream. Bytes not set
    // here stay zero, including the colour count at 46, which ReadInfoHeader takes as a full
    // table.
    Put32(head + 2, uint32_t(end - start));
    Put32(head + 10, uint32_t(pixelOffset));
    Put32(head + 14, 40);
    Put32(head + 18, uint32_t(width_));
    Put32(head + 22, uint32_t(height_));
    Put16(head + 26, 1);
    Put16(head + 28, uint32_t(depth_));
    Put32(head + 30, uint32_t(compression_));
    Put32(head + 34, uint32_t(end - start - pixelOffset));
    for (int32_t i = 0; i < colours; ++i) {
        // GetDIBits fills this table along with the rows, so it can be written only after the
        // loop.
        const RGBQUAD& c = get.colours[i];
        uint8_t* e = head + 54 + 4 * i;
        // Greying changes the table alone, and pixels keep their indices: red 200, green 100, blue
        // 30 become 110.
        if (grey_) {
            const uint8_t v = uint8_t((c.rgbRed + c.rgbGreen + c.rgbBlue) / 3);
            e[0] = e[1] = e[2] = v;
        } else {
            e[0] = c.rgbBlue;
            e[1] = c.rgbGreen;
            e[2] = c.rgbRed;
        }
        e[3] = 0;
    }
    // The last seek returns to the picture's end, so a following write does not land on its
    // pixels.
    if (stream_->Seek(start) != 0 || stream_->TransferBytes(head, pixelOffset) != 0
        || stream_->Seek(end) != 0)
        return -1;
    return 0;
}
