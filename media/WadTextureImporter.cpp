#include "media/WadTextureImporter.h"

#include <algorithm>
#include <new>

#include "media/Wad2Reader.h"
#include "platform/K_Offscreen.h"
#include "platform/RowTransfer.h"
#include "platform/Services.h"

namespace {
constexpr double kTextureGamma = 1.5;
} // namespace

WadTextureImporter::~WadTextureImporter()
{
    if (transfer_)
        transfer_->Destroy();
    delete reader_;
}

int WadTextureImporter::Init(ChunkStream* stream)
{
    ImageImporter::Init(stream);
    delete reader_;
    reader_ = nullptr;
    return 0;
}

int WadTextureImporter::SetTexture(const TextureReference& reference)
{
    reference_ = reference.Clone();
    return 0;
}

int WadTextureImporter::Import(int depth)
{
    if (!reference_)
        return -1;
    if (!reader_) {
        reader_ = new (std::nothrow) Wad2Reader;
        if (!reader_)
            return -1;
    }
    if (reader_->Open(stream_) != 0)
        return -1;
    if (reader_->FindTexture(*reference_) != 0) {
        delete reader_;
        reader_ = nullptr;
        return -1;
    }
    if (ImageProgressStartHook)
        ImageProgressStartHook(reader_->GetRows());
    const RECT rect = reader_->GetRect();
    if (depth == -1)
        depth = std::min(GetScreenDepth(), reader_->GetDepth());
    if (MakeOffscreen(&rect, depth) != 0) {
        AlertBox(kImageNoMemoryText);
        FreeOffscreen();
        delete reader_;
        reader_ = nullptr;
        return -1;
    }
    if (!transfer_)
        transfer_ = new (std::nothrow) RowTransfer;
    int result = transfer_ ? 0 : -1;
    if (result == 0) {
        transfer_->SetGamma(kTextureGamma);
        result = transfer_->OpenForWrite(offscreen_, nullptr, reader_->GetDepth(),
            reader_->GetPalette(), kTransferTopFirst | kTransferDiffuse | kTransferGamma);
    }
    // Bands of rows as large as memory allows.
    const int total = reader_->GetRows();
    const int32_t rowBytes = result == 0 ? transfer_->GetRowBytes() : 0;
    int32_t bandRows = total;
    uint8_t* band = result == 0 ? AllocRowBuffer(rowBytes, &bandRows) : nullptr;
    if (!band)
        result = -1;
    for (int remaining = total; result == 0 && remaining > 0;) {
        const int n = std::min(bandRows, remaining);
        const int first = total - remaining;
        const int got = reader_->ReadRows(band, n, first, rowBytes);
        if (got == 0 || transfer_->WriteRows(band, n, first, rowBytes) != got)
            result = -1;
        remaining -= n;
    }
    if (transfer_)
        transfer_->Close();
    reader_->Close();
    FreeRowBuffer(band);
    // A failed import leaves no half-filled picture behind.
    if (result != 0)
        FreeOffscreen();
    return result;
}

void WadTextureImporter::Close()
{
    FreeImageFile(this);
}
