/*
 * Turns a picture delivered by a codec into a new offscreen, and holds the stream and offscreen
 * that importers and exporters work on. ImportThroughCodec makes the offscreen, opens a row
 * transfer onto it with the codec's depth and palette, and pumps bands of rows from one to the
 * other. An importer owns its offscreen until TakeOffscreen hands it over; an exporter just
 * borrows one.
 */
#include "codecs/ImageImporter.h"

#include <algorithm>
#include <new>

#include "codecs/ImageCodec.h"
#include "platform/K_Offscreen.h"
#include "platform/RowTransfer.h"
#include "platform/Services.h"

const char* const kImageNoMemoryText
    = "There is not enough memory allocated to complete this operation.";

ImageImporter::~ImageImporter() { FreeOffscreen(); }

int ImageImporter::Init(ChunkStream* stream)
{
    stream_ = stream;
    hRes_ = vRes_ = 72;
    scaleNumerator_ = scaleDenominator_ = 1;
    return 0;
}

// The new offscreen stays in offscreen_ even when its Init fails, so the caller then has to call
// FreeOffscreen.
int ImageImporter::MakeOffscreen(const RECT* rect, int depth)
{
    FreeOffscreen();
    offscreen_ = new K_Offscreen;
    return offscreen_->Init(rect, depth, nullptr, 0, 0);
}

int ImageImporter::ImportThroughCodec(
    ImageCodec* codec, RowTransfer** transfer, int depth, int flags, double gamma)
{
    if (ImageProgressStartHook)
        ImageProgressStartHook(codec->GetRows());
    const RECT rect = codec->GetRect();
    // A 24-bit picture on an 8-bit screen becomes an 8-bit offscreen.
    if (depth == -1)
        depth = std::min(GetScreenDepth(), codec->GetDepth());
    if (MakeOffscreen(&rect, depth) != 0) {
        AlertBox(kImageNoMemoryText);
        FreeOffscreen();
        return kNoOffscreen;
    }
    if (!*transfer)
        *transfer = new (std::nothrow) RowTransfer;
    int result = *transfer ? 0 : -1;
    if (result == 0) {
        (*transfer)->SetGamma(gamma);
        result = (*transfer)->OpenForWrite(
            offscreen_, nullptr, codec->GetDepth(), codec->GetPalette(), flags);
    }
    // Bands of rows as large as memory allows.
    const int total = codec->GetRows();
    const int32_t rowBytes = result == 0 ? (*transfer)->GetRowBytes() : 0;
    int32_t bandRows = total;
    // bandRows goes in as the whole height and comes back as the rows the buffer holds.
    uint8_t* band = result == 0 ? AllocRowBuffer(rowBytes, &bandRows) : nullptr;
    if (!band)
        result = -1;
    for (int remaining = total; result == 0 && remaining > 0;) {
        const int n = std::min(bandRows, remaining);
        const int first = total - remaining;
        const int got = codec->ReadRows(band, n, first, rowBytes);
        // Fewer rows than asked are accepted and the rest asked for in the next round; zero rows
        // end the import, since the loop would otherwise never finish.
        if (got == 0 || codec->Failed() || (*transfer)->WriteRows(band, got, first, rowBytes) != got)
            result = -1;
        remaining -= got;
    }
    if (*transfer)
        (*transfer)->Close();
    FreeRowBuffer(band);
    // A failed import leaves no half-filled picture behind.
    if (result != 0)
        FreeOffscreen();
    return result;
}

int ImageImporter::FreeOffscreen()
{
    if (offscreen_)
        offscreen_->Dispose();
    offscreen_ = nullptr;
    return 0;
}

K_Offscreen* ImageImporter::TakeOffscreen()
{
    K_Offscreen* o = offscreen_;
    offscreen_ = nullptr;
    return o;
}

int ImageExporter::Init(ChunkStream* stream, K_Offscreen* offscreen)
{
    stream_ = stream;
    offscreen_ = offscreen;
    word_ = 0;
    hRes_ = vRes_ = 72;
    scaleNumerator_ = scaleDenominator_ = 1;
    return 0;
}

void FreeImageFile(ImageFile* file)
{
    if (auto* i = dynamic_cast<ImageImporter*>(file)) {
        // The importer's destructor disposes of an offscreen it still holds, so the pointer is
        // cleared before the delete.
        i->stream_ = nullptr;
        i->offscreen_ = nullptr;
    } else if (auto* e = dynamic_cast<ImageExporter*>(file)) {
        e->stream_ = nullptr;
        e->offscreen_ = nullptr;
    }
    delete file;
}
