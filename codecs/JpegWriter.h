// Baseline JPEG (JFIF) pictures: 8-bit YCbCr, 4:2:0 or 4:4:4, or one grey component, with the
// standard quantisation tables scaled by a quality and the standard Huffman tables. Rows go in
// top first and leave as bytes one band of blocks at a time, so no whole-picture copy is kept.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codecs/ImageImporter.h"

class RowTransfer;

struct JpegOptions {
    int quality = 90; // 1 (smallest) to 100 (finest)
    bool grey = false; // one luminance component
    bool subsample = false; // 4:2:0 colour; else 4:4:4
};

// The quality the picture exports write at.
constexpr int kJpegExportQuality = 90;

class JpegEncoder {
public:
    // Takes the encoded bytes as they are made; false stops the encoding as failed.
    using Sink = std::function<bool(const uint8_t* bytes, size_t length)>;

    // Writes the headers; 0 when the size is one JPEG can hold (1 to 65535 each way).
    int Begin(int width, int height, const JpegOptions& options, Sink sink);
    // Rows of blue-green-red pixels, top first, `stride` bytes apart; answers the rows taken
    // (fewer after a failure or past the last row).
    int WriteRows(const uint8_t* bgr, int count, int stride);
    // Pads the last band, writes the end of the picture; 0 when every row came and every byte
    // was taken.
    int Finish();
    bool Failed() const { return failed_; }

private:
    void EncodeBand();
    void EncodeBlock(const float* samples, int component, int stride);
    void PutBits(uint32_t bits, int count);
    void PutCode(const uint16_t* codes, const uint8_t* lengths, int symbol);
    void FlushBits();
    void Drain(bool all);

    Sink sink_;
    JpegOptions options_;
    int width_ = 0, height_ = 0;
    int rowsIn_ = 0;
    int bandRows_ = 8; // 16 with subsampled colour
    int bandFilled_ = 0;
    int paddedWidth_ = 0;
    // The band's samples, level shifted: Y, Cb, Cr planes of paddedWidth_ x bandRows_.
    std::vector<float> planes_[3];
    float quant_[2][64] = {}; // divisors in natural order, with the DCT's scale folded in
    int previousDc_[3] = {};
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    std::vector<uint8_t> out_;
    bool failed_ = false;
    bool begun_ = false;
};

// A whole picture of blue-green-red rows in one call, for callers that hold it already.
int EncodeJpeg(const uint8_t* bgr, int width, int height, int stride, const JpegOptions& options,
    std::vector<uint8_t>* out);

// The offscreen's picture as a JPEG file: depth -1 or 24 in colour, 8 or `grey` in grey.
class JpegExporter : public ImageExporter {
public:
    int Export(int depth, int grey, int compress) override;
    void SetQuality(int quality) { quality_ = quality; }

private:
    int quality_ = kJpegExportQuality;
};
