// PNG files through libpng: reading any non-transparent PNG as 8-bit palette rows or 24-bit
// blue-green-red rows, and writing palette or RGB pictures.
#pragma once
#include <png.h>

#include "codecs/ImageCodec.h"

class PngCodec : public ImageCodec {
public:
    ~PngCodec() override;

    int Open(ChunkStream* stream) override { return Decode(stream); }
    int Create(ChunkStream* stream, int left, int top, int right, int bottom, int depth,
        const DynArray* palette) override
    {
        return Encode(stream, left, top, right, bottom, depth, palette);
    }
    int Decode(ChunkStream* stream);
    int Encode(ChunkStream* stream, int left, int top, int right, int bottom, int depth,
        const DynArray* palette);
    // Finishes the file when writing; the codec stays allocated for its owner to delete.
    void Close() override;
    void Abort() override;
    int FillReadBuffer() override;
    int ReadRow(uint8_t* buffer, int length) override;
    int WriteRow(const uint8_t* buffer, int length) override;

    // Set once libpng reported a fatal error.
    int Failed() const override { return failed_; }

    // Alert texts.
    static const char* const kNotPng;
    static const char* const kNoMemory;
    static const char* const kBadPalette;
    static const char* const kTransparency;
    static const char* const kBadDepth;
    static const char* const kReadError;
    static const char* const kWriteError;

private:
    void Destroy();
    static void ReadData(png_structp png, png_bytep data, size_t length);
    static void WriteData(png_structp png, png_bytep data, size_t length);
    static void Flush(png_structp) {}
    static void Error(png_structp png, png_const_charp message);
    static void Warning(png_structp png, png_const_charp message);

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    uint8_t* row_ = nullptr;
    int32_t whole_ = 0;
    png_bytep* rowPointers_ = nullptr;
    int failed_ = 0;
};
