/*
 * Turns run-length encoded PCX files into palette indices and back. Reading goes through ReadPcx
 * to DecodePcx, which checks the header, expands the runs and, when given a reference palette that
 * differs from the file's, hands the pixels to RemapToPalette. Writing goes from WritePcx, which
 * feeds its runs to PutPcxRun, to SavePcxFile. DecodePcx fills the caller's variables only on
 * success.
 */
#include "workstation/formats/Pcx.h"

#include "formats/FileIO.h"
#include "formats/Palette.h"

#include <cstring>

namespace {

bool HeaderSupported(const uint8_t* h) { return h[2] == 1 && h[3] == 8; }

// The corners are inclusive, so columns 0 to 319 make a width of 320. An inverted header gives
// zero or a negative size, which DecodePcx refuses.
void HeaderSize(const uint8_t* h, int* width, int* height)
{
    *width = int(GetU16(h + 8)) - int(GetU16(h + 4)) + 1;
    *height = int(GetU16(h + 10)) - int(GetU16(h + 6)) + 1;
}

} // namespace

bool IsValidPcx(const std::string& path)
{
    uint8_t h[kPcxHeaderSize];
    return ReadFileHead(path, h, sizeof h) == int64_t(sizeof h) && HeaderSupported(h);
}

int GetPcxSize(const std::string& path, int* width, int* height)
{
    uint8_t h[kPcxHeaderSize];
    int64_t n = ReadFileHead(path, h, sizeof h);
    if (n < 0)
        return kPcxCannotOpen;
    if (n < int64_t(sizeof h))
        return kPcxTruncated;
    HeaderSize(h, width, height);
    return kPcxOk;
}

void RemapToPalette(
    uint8_t* pixels, size_t count, const uint8_t* sourcePalette, const uint8_t* targetPalette)
{
    // The colour search runs at most once per index in use; later pixels with the same index take
    // the remembered result.
    bool done[256] = {};
    uint8_t result[256];
    for (size_t i = 0; i < count; ++i) {
        uint8_t c = pixels[i];
        if (!done[c]) {
            const uint8_t* e = sourcePalette + 3 * c;
            result[c] = uint8_t(FindNearestColor(e[0], e[1], e[2], 0, 255, targetPalette));
            done[c] = true;
        }
        pixels[i] = result[c];
    }
}

int DecodePcx(const uint8_t* data, size_t size, int* width, int* height, const uint8_t* refPalette,
    Bytes& pixels)
{
    if (size < kPcxHeaderSize)
        return kPcxTruncated;
    if (!HeaderSupported(data))
        return kPcxNotSupported;
    int w, h;
    HeaderSize(data, &w, &h);
    uint32_t bytesPerLine = GetU16(data + 66);
    if (w <= 0 || h <= 0 || bytesPerLine == 0 || bytesPerLine < uint32_t(w))
        return kPcxBadHeader;
    // This also keeps the palette's start at or behind the end of the header, so the subtractions
    // below cannot wrap.
    if (size < kPcxHeaderSize + kPaletteBytes)
        return kPcxTruncated;
    size_t end = size - kPaletteBytes;
    uint64_t total = uint64_t(w) * uint64_t(h);
    // Every two encoded bytes give at most 63 pixels: a count beyond that cannot be in the file.
    if (total > uint64_t(end - kPcxHeaderSize) * 63)
        return kPcxTruncated;
    Bytes out(size_t(total), 0);
    uint64_t stored = 0;
    uint32_t column = 0;
    size_t at = kPcxHeaderSize;
    while (stored < total) {
        if (at >= end)
            return kPcxTruncated;
        uint8_t b = data[at++];
        uint32_t count = 1;
        uint8_t value = b;
        // Two set top bits mark a run whose length is in the low six: 0xC5 0x07 stands for five
        // pixels of 7.
        if ((b & 0xC0) == 0xC0) {
            if (at >= end)
                return kPcxTruncated;
            count = b & 0x3F;
            value = data[at++];
        }
        // Columns from the width up to bytesPerLine are padding: with width 13 and 16 bytes per
        // line, columns 13 to 15 are read and dropped.
        for (uint32_t i = 0; i < count; ++i) {
            if (column < uint32_t(w) && stored < total)
                out[size_t(stored++)] = value;
            ++column;
        }
        // A run that reaches past the line's end is not carried into the next row; its surplus was
        // dropped above, since bytesPerLine is never below the width.
        if (column >= bytesPerLine)
            column = 0;
    }
    const uint8_t* filePalette = data + end;
    if (refPalette && std::memcmp(filePalette, refPalette, kPaletteBytes) != 0)
        RemapToPalette(out.data(), out.size(), filePalette, refPalette);
    *width = w;
    *height = h;
    pixels = std::move(out);
    return kPcxOk;
}

int ReadPcx(
    const std::string& path, int* width, int* height, const uint8_t* refPalette, Bytes& pixels)
{
    Bytes file;
    int r = ReadWholeFile(path, file);
    if (r != kFileOk)
        return kPcxCannotOpen;
    return DecodePcx(file.data(), file.size(), width, height, refPalette, pixels);
}

void PutPcxRun(int count, uint8_t value, Bytes& out)
{
    // WritePcx arrives here with count 0 when a row ends, or changes colour, right after a full
    // run of 63.
    if (count <= 0)
        return;
    // Values from 0xC0 up would read as run marks, so a single 0xC8 is written as 0xC1 0xC8. The
    // count must not exceed 63, the most that six bits hold.
    if (count == 1 && value < 0xC0) {
        out.push_back(value);
        return;
    }
    out.push_back(uint8_t(0xC0 + count));
    out.push_back(value);
}

Bytes WritePcx(const uint8_t* pixels, int width, int height, const uint8_t* palette)
{
    // A picture without rows or columns has no header that can describe it: the size fields
    // hold the last row and column, and 0 - 1 would claim 65536 of them.
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536)
        return {};
    // Lines are padded to a multiple of 8: width 13 takes 16 bytes, 3 of them padding. Widths
    // above 65528 round up to 65536, which the 16-bit field cannot hold.
    int bytesPerLine = width % 8 == 0 ? width : (width & ~7) + 8;
    if (bytesPerLine > 65535)
        return {};
    int pad = width % 8 == 0 ? 0 : 8 - width % 8;
    Bytes out(kPcxHeaderSize, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    SetU16(&out[8], uint16_t(width - 1));
    SetU16(&out[10], uint16_t(height - 1));
    SetU16(&out[12], uint16_t(width));
    SetU16(&out[14], uint16_t(height));
    out[65] = 1;
    SetU16(&out[66], uint16_t(bytesPerLine));
    SetU16(&out[68], 1);
    out.reserve(kPcxHeaderSize + size_t(width) * size_t(height) / 2 + 1024);
    // Runs start anew with each row, as the decoder expects. A row of 100 equal pixels becomes a
    // run of 63 and one of 37.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t(y) * size_t(width);
        uint8_t value = row[0];
        int count = 1;
        for (int x = 1; x < width; ++x) {
            if (row[x] == value) {
                if (++count == 63) {
                    PutPcxRun(count, value, out);
                    count = 0;
                }
            } else {
                PutPcxRun(count, value, out);
                value = row[x];
                count = 1;
            }
        }
        PutPcxRun(count, value, out);
        if (pad) {
            out.push_back(uint8_t(0xC0 + pad));
            out.push_back(0);
        }
    }
    // The byte 12 announces the palette that fills the rest of the file.
    out.push_back(12);
    out.insert(out.end(), palette, palette + kPaletteBytes);
    return out;
}

int SavePcxFile(const std::string& pcxPath, const uint8_t* pixels, int width, int height,
    const uint8_t* palette, FileMessage* msg, const char* writeFailure)
{
    Bytes pcx = WritePcx(pixels, width, height, palette);
    if (pcx.empty()) {
        Report(msg, "Operation failed! Data size zero.");
        return 0;
    }
    if (WriteFileReplacing(pcxPath, pcx) != kFileOk) {
        Report(msg, writeFailure, pcxPath);
        return 0;
    }
    return 1;
}

int LoadPcxFile(const std::string& pcxPath, const uint8_t* refPalette, Bytes& pixels, int* width,
    int* height, FileMessage* msg)
{
    if (!IsValidPcx(pcxPath) || ReadPcx(pcxPath, width, height, refPalette, pixels) != kPcxOk) {
        Report(msg, "Not a valid pcx file!");
        return 0;
    }
    return 1;
}
