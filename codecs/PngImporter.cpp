/*
 * Carries pictures between an offscreen and a PNG stream by pairing a PngCodec with a row
 * transfer. Import opens the codec and leaves the rows to ImportThroughCodec. Export sets up the
 * transfer first, since the codec takes its size and palette from it, then copies the rows across
 * in bands.
 */
#include "codecs/PngImporter.h"

#include <algorithm>

#include "codecs/PngCodec.h"
#include "platform/K_Offscreen.h"
#include "platform/RowTransfer.h"
#include "platform/Services.h"
#include "codecs/ImageCodec.h"

PngImporter::~PngImporter()
{
    delete codec_;
    if (transfer_)
        transfer_->Destroy();
}

int PngImporter::Import(int depth)
{
    delete codec_;
    codec_ = new PngCodec;
    if (codec_->Decode(stream_) != 0) {
        delete codec_;
        codec_ = nullptr;
        return -1;
    }
    // Rows arrive top row first; errors are diffused where the offscreen is indexed.
    const int result = ImportThroughCodec(
        codec_, &transfer_, depth, kTransferTopFirst | kTransferDiffuse, 1.0);
    if (codec_->Failed() || result == kNoOffscreen)
        codec_->Abort();
    else
        codec_->Close();
    return result == 0 ? 0 : -1;
}

PngExporter::~PngExporter()
{
    delete codec_;
    if (transfer_)
        transfer_->Destroy();
}

int PngExporter::Export(int depth, int, int)
{
    if (!offscreen_ || !stream_)
        return -1;
    if (depth == -1)
        depth = offscreen_->GetActualDepth();
    // A 16-bit offscreen is written with a palette, like an 8-bit one; only depth 24 gives an RGB
    // file.
    if (depth == 8 || depth == 16)
        depth = 8;
    else if (depth != 24)
        return -1;
    if (transfer_)
        transfer_->Destroy();
    transfer_ = offscreen_->NewRowTransfer(0, nullptr, depth, nullptr, kTransferTopFirst);
    if (!transfer_)
        return -1;
    delete codec_;
    codec_ = new PngCodec;
    const RECT r = transfer_->GetRect();
    if (codec_->Encode(
            stream_, 0, 0, r.right - r.left, r.bottom - r.top, depth, transfer_->GetPalette())
        != 0) {
        transfer_->Close();
        return -1;
    }
    if (ImageProgressStartHook)
        ImageProgressStartHook(transfer_->GetRows());
    codec_->SetProgress(1);
    int32_t rows = transfer_->GetRows();
    const int32_t rowBytes = codec_->GetRowBytes();
    // Asks for room for the whole picture; rows is then used as the size of a band.
    uint8_t* buffer = AllocRowBuffer(rowBytes, &rows);
    int result = buffer ? 0 : -1;
    int remaining = transfer_->GetRows();
    while (result == 0 && remaining > 0) {
        // With 100 rows and a band of 40, first is 0, 40 and 80, and the last read asks for 20.
        const int first = transfer_->GetRows() - remaining;
        const int n = transfer_->ReadRows(buffer, std::min(rows, remaining), first, rowBytes);
        // A read of no rows has to count as a failure, or remaining would never shrink and the
        // loop would not end.
        if (n == 0 || codec_->WriteRows(buffer, n, first, rowBytes) != n)
            result = -1;
        remaining -= n;
    }
    transfer_->Close();
    if (codec_->Failed())
        codec_->Abort();
    else
        codec_->Close();
    // Asked again because Close can itself fail while it writes the last rows or the end of the
    // file.
    if (codec_->Failed())
        result = -1;
    FreeRowBuffer(buffer);
    return result;
}
