// Encapsulated PostScript pictures: an EPSF-3.0 program drawing the picture with `image` (grey)
// or `colorimage` (colour) from hex data, at one point a pixel; with a preview, behind the DOS
// binary header with a TIFF of the same picture. The Illustrator kind is the same program with
// Illustrator's file format comment.
#pragma once
#include <cstdint>
#include <vector>

#include "codecs/ImageImporter.h"

struct EpsOptions {
    bool grey = false;
    bool preview = false; // the DOS binary header and a TIFF preview
    bool illustrator = false;
};

// The program named on "%%Creator".
extern const char* const kEpsCreator;
// The DOS binary header: its mark, then offsets and lengths of the parts, and its size.
constexpr uint32_t kEpsDosMark = 0xC6D3D0C5; // C5 D0 D3 C6 as stored
constexpr size_t kEpsDosHeaderBytes = 30;
// The longest hex data line.
constexpr int kEpsHexLine = 128;

// A whole picture of blue-green-red rows, top first, `stride` bytes apart, as an EPS file.
int EncodeEps(const uint8_t* bgr, int width, int height, int stride, const EpsOptions& options,
    std::vector<uint8_t>* out);

// The offscreen's picture as an EPS (or, `illustrator`, an Illustrator) file: depth 8 or `grey`
// in grey, else colour; `compress` non-zero adds the preview.
class EpsExporter : public ImageExporter {
public:
    explicit EpsExporter(bool illustrator = false) : illustrator_(illustrator) {}
    int Export(int depth, int grey, int compress) override;

private:
    bool illustrator_;
};
