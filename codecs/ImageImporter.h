// Reading one picture from an open file into a new offscreen, and writing an offscreen into an
// open file: the bases of the importers and exporters.
#pragma once
#include <cstdint>

#include "win32/windows.h"

class ChunkStream;
class ImageCodec;
class K_Offscreen;
class RowTransfer;

class ImageFile {
public:
    virtual ~ImageFile() = default;
};

class ImageImporter : public ImageFile {
public:
    ~ImageImporter() override;

    int Init(ChunkStream* stream);
    // depth -1: the smaller of the screen depth and the picture's; 0 or -1.
    virtual int Import(int depth) = 0;
    virtual int MakeOffscreen(const RECT* rect, int depth);
    virtual int FreeOffscreen();

    // The import through an open codec: the progress window's total, the offscreen over the
    // codec's rectangle at `depth` (-1: the smaller of the screen's and the codec's), the
    // transfer (made when *transfer is null) opened for writing with `flags` and `gamma`, and
    // bands of rows from the codec into it; the transfer is closed, the codec left open.
    // 0; -1, the offscreen freed; kNoOffscreen after the alert when it could not be made.
    int ImportThroughCodec(
        ImageCodec* codec, RowTransfer** transfer, int depth, int flags, double gamma);
    static constexpr int kNoOffscreen = -2;

    K_Offscreen* GetOffscreen() const { return offscreen_; }
    // The caller takes the offscreen; the importer forgets it.
    K_Offscreen* TakeOffscreen();

    ChunkStream* stream_ = nullptr;
    K_Offscreen* offscreen_ = nullptr;

protected:
    int32_t hRes_ = 72;
    int32_t vRes_ = 72;
    int32_t scaleNumerator_ = 1;
    int32_t scaleDenominator_ = 1;
};

class ImageExporter : public ImageFile {
public:
    int Init(ChunkStream* stream, K_Offscreen* offscreen);
    // The base writes nothing.
    virtual int Export(int depth, int grey, int compress) { return 0; }

    ChunkStream* stream_ = nullptr;
    K_Offscreen* offscreen_ = nullptr;

protected:
    int16_t word_ = 0;
    int32_t hRes_ = 72;
    int32_t vRes_ = 72;
    int32_t scaleNumerator_ = 1;
    int32_t scaleDenominator_ = 1;
};

// Frees an importer or exporter; neither the stream nor the offscreen go with it.
void FreeImageFile(ImageFile* file);

extern const char* const kImageNoMemoryText;
