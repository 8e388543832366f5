/*
 * Keeps the state common to picture readers and writers: the stream, a resolution of 72 and a
 * scale of 1 to 1. An importer owns the offscreen it makes until TakeOffscreen gives it away,
 * while an exporter borrows the caller's.
 */
#include "media/ImageImporter.h"

#include "platform/K_Offscreen.h"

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

// If Init fails, the object stays in offscreen_ until FreeOffscreen disposes it.
int ImageImporter::MakeOffscreen(const RECT* rect, int depth)
{
    FreeOffscreen();
    offscreen_ = new K_Offscreen;
    return offscreen_->Init(rect, depth, nullptr, 0, 0);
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
    // With offscreen_ cleared, the importer's destructor disposes nothing, so a wanted offscreen
    // must be taken before this call.
    if (auto* i = dynamic_cast<ImageImporter*>(file)) {
        i->stream_ = nullptr;
        i->offscreen_ = nullptr;
    } else if (auto* e = dynamic_cast<ImageExporter*>(file)) {
        e->stream_ = nullptr;
        e->offscreen_ = nullptr;
    }
    delete file;
}
