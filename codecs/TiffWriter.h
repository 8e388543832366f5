// Baseline little-endian TIFF pictures: 8-bit RGB, 8-bit grey or 1-bit black and white, stored
// uncompressed, PackBits or LZW, in strips of about 8 KiB of rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codecs/ImageImporter.h"

enum class TiffColour { rgb, grey, blackWhite };
enum class TiffCompression : uint16_t { none = 1, lzw = 5, packBits = 32773 };

struct TiffOptions {
    TiffColour colour = TiffColour::rgb;
    TiffCompression compression = TiffCompression::none;
};

// The rows' grey level and the black-and-white cut: at or above mid grey is white.
uint8_t TiffGreyOf(uint8_t b, uint8_t g, uint8_t r);
constexpr uint8_t kTiffWhiteFrom = 128;

// One row of samples PackBits packed, appended to `out`.
void PackBitsRow(const uint8_t* bytes, size_t length, std::vector<uint8_t>* out);
// A strip LZW coded as TIFF reads it (Clear first, 9 to 12 bit codes, EOI last), appended.
void LzwStrip(const uint8_t* bytes, size_t length, std::vector<uint8_t>* out);

// A whole picture of blue-green-red rows, top first, `stride` bytes apart, as a TIFF file.
int EncodeTiff(const uint8_t* bgr, int width, int height, int stride, const TiffOptions& options,
    std::vector<uint8_t>* out);

// The offscreen's picture as a TIFF file: depth 1 black and white, 8 grey, else colour (or grey
// when `grey`); `compress` as the panel keeps it: 0 none, 1 LZW, 2 PackBits.
class TiffExporter : public ImageExporter {
public:
    int Export(int depth, int grey, int compress) override;
};

// The offscreen's rows as blue-green-red bytes, top first, 3 * width apart; false when they
// cannot be read.
bool ReadPictureRows(K_Offscreen* offscreen, std::vector<uint8_t>* bgr, int* width, int* height);

// Blue-green-red rows (top first, `stride` bytes apart) encoded as a whole file; 0 on success.
using PictureEncoder = std::function<int(
    const uint8_t* bgr, int width, int height, int stride, std::vector<uint8_t>* file)>;
// The exporter's picture, read as ReadPictureRows reads it, encoded and written to its stream in
// one transfer; -1 when any step fails.
int ExportEncodedPicture(ImageExporter* exporter, const PictureEncoder& encode);
