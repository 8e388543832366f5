/*
 * Turns one named mip texture of an open WAD2 stream into an offscreen. Init takes the stream and
 * SetTexture a copy of the reference; both must come before Import, which opens the reader, finds
 * the texture and passes the rows through the codec import. The reader outlives a successful
 * import so that the next texture can reuse it.
 */
#include "media/WadTextureImporter.h"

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
    // After a failed search the reader is dropped, so the next import starts with a new one.
    if (reader_->FindTexture(*reference_) != 0) {
        delete reader_;
        reader_ = nullptr;
        return -1;
    }
    // Rows arrive top row first, brightened and then diffused where the offscreen is indexed.
    const int result = ImportThroughCodec(reader_, &transfer_, depth,
        kTransferTopFirst | kTransferDiffuse | kTransferGamma, kTextureGamma);
    if (result == kNoOffscreen) {
        delete reader_;
        reader_ = nullptr;
        return -1;
    }
    // The reader stays for the next texture of the file.
    reader_->Close();
    return result;
}

void WadTextureImporter::Close()
{
    FreeImageFile(this);
}
