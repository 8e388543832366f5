// Windows BMP pictures into offscreens and offscreens into BMP pictures, moved through the
// offscreen's DIB section.
#pragma once
#include <cstdint>

#include "codecs/ImageImporter.h"

struct BmpHeader {
    BITMAPINFOHEADER info;
    RGBQUAD colours[256];
};

class BmpReader : public ImageImporter {
public:
    int Init(ChunkStream* stream);
    // The offscreen always takes the file's own bits per pixel; depth is not used.
    int Import(int depth) override;
    // Frees the DIB section of the DC so SetDIBits may write it.
    virtual int AcquireBitmap(HDC* dc, HGDIOBJ* previous);
    virtual int ReleaseBitmap(HDC dc, HGDIOBJ previous);
    virtual int StoreRows(
        HDC dc, HBITMAP bitmap, int first, int count, const void* bits, const BmpHeader* header);

    // The alert text with the file's name in its one placeholder.
    static void Alert(ChunkStream* stream, const char* pattern);

private:
    int ReadInfoHeader(BmpHeader* header, int32_t pixelOffset);
    int ReadCoreHeader(BmpHeader* header, int32_t pixelOffset);
    int CheckDepth(const BmpHeader* header);
    int ReadPixels(BmpHeader* header, int32_t pixelOffset);
    // One row into `row` (capacity bytes); 0, or -1 after an alert.
    int DecodeRleRow(uint8_t* row, int32_t capacity);
    int NextByte(uint8_t* out);
    int PutPixel(uint8_t* row, int32_t capacity, uint8_t value);

    uint8_t* input_ = nullptr;
    int32_t inputSize_ = 0;
    int32_t inputUsed_ = 0;
    int32_t inputPosition_ = 0;
    int32_t compression_ = 0;
    int32_t outPosition_ = 0;
    int32_t outNibble_ = 0;
    int32_t bitmapEnded_ = 0;
};

class BmpWriter : public ImageExporter {
public:
    // depth: 1, 4, 8 or 24 by the depth asked; compress: RLE8 at 8 bits, RLE4 at 4 bits.
    int Export(int depth, int grey, int compress) override;

    // Encoded rows (no end-of-line marks) appended to `out`; the bytes written.
    static int32_t EncodeRle8Row(const uint8_t* pixels, int32_t count, uint8_t* out);
    static int32_t EncodeRle4Row(const uint8_t* pixels, int32_t count, uint8_t* out);

private:
    int32_t compression_ = 0;
    int32_t depth_ = 0;
    int32_t grey_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
