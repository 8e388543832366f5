// The images that give texture entries their pixels: where the picture comes from (a file, a
// WAD lump or memory), its frames scaled to powers of two, and its thumbnail.
#include "model/TextureStore.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "model/DocumentEvents.h"
#include "model/TextureTags.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/MemoryOffscreen.h"
#include "platform/Port.h"
#include "platform/Services.h"

using namespace texture_tags;

namespace {

const RGB16 kWhite = {0xFFFF, 0xFFFF, 0xFFFF};

// The largest power of two not above n (1 for n of 0 or 1), at most 1024.
int PowerAtMost(int n)
{
    int p = 2;
    while (p < n)
        p *= 2;
    // The loop stops at the first power not below n, so an n that is not itself a power steps back
    // by one: 300 stops at 512 and gives 256, while 1 stops at 2 and gives 1.
    if (p != n)
        p /= 2;
    return std::min(std::max(p, 1), 1024);
}

// The smallest power of two of at least 2 not below n, at most 1024.
int PowerAtLeast(int n)
{
    int p = 2;
    while (p < n && p < 1024)
        p *= 2;
    return p;
}

OwnedOffscreen<> NewWhiteOffscreen(int width, int height, int depth)
{
    OwnedOffscreen<> o(new K_Offscreen);
    const RECT r = {0, 0, width, height};
    if (o->Init(&r, depth, &kWhite, 0, 0) != 0)
        return nullptr;
    return o;
}

int32_t DepthOf(K_Offscreen* o) { return o->GetPixelMap().bitsPerPixel * o->GetPixelMap().planes; }

} // namespace

ImageSource::ImageSource(int32_t kind) : kind_(kind) {}

ImageSource::~ImageSource() { ReleaseFrames(0); }

const char* ImageSource::GetTypeText() const
{
    switch (kind_) {
    case kImageMemory:
        return "Embed";
    case kImageBmp:
        return "BMP";
    case kImagePngFile:
        return "PNG";
    case kImageWad:
        return "WAD2";
    default:
        return "";
    }
}

int ImageSource::SetPath(const char* path)
{
    if (!IsFileBased() || !path)
        return -1;
    path_ = path;
    return 0;
}

void ImageSource::SetLump(const void* lump, int32_t size)
{
    // Copies the bytes, so the caller's buffer need not outlive the call; a null or empty lump
    // leaves the earlier one in place.
    if (lump && size > 0)
        lump_.assign(static_cast<const uint8_t*>(lump), static_cast<const uint8_t*>(lump) + size);
}

// A picture answered from frame 0 still belongs to this source, while one just read belongs to the
// caller. An embedded image without pixels gives 0 with a null picture, so callers must test both.
int ImageSource::LoadPicture(K_Offscreen** picture)
{
    *picture = nullptr;
    if (frames_[0]) {
        *picture = frames_[0].get();
        return 0;
    }
    if (!IsFileBased())
        return 0;
    if (path_.empty())
        return -1;
    return Textures().ReadPicture(kind_, path_.c_str(), lump_.empty() ? nullptr : lump_.data(),
        int32_t(lump_.size()), picture);
}

void ImageSource::ReleaseFrames(int first)
{
    for (int i = std::max(first, 0); i < 10; ++i)
        frames_[i].reset();
    if (first <= 1)
        frameCount_ = 1;
}

void ImageSource::LockPixels()
{
    for (const OwnedOffscreen<>& frame : frames_)
        if (frame)
            frame->LockPixels();
}

void ImageSource::UnlockPixels()
{
    for (const OwnedOffscreen<>& frame : frames_)
        if (frame)
            frame->UnlockPixels();
}

int ImageSource::MakeThumbnailFrom(K_Offscreen* picture, K_Offscreen* thumbnail, RECT* rect)
{
    if (!picture || !thumbnail)
        return -1;
    const int w = picture->GetWidth(), h = picture->GetHeight();
    if (w <= 0 || h <= 0)
        return -1;
    RECT r;
    // The longer side fills the 32 pixels and the shorter is centred: 64 by 32 gives a height of
    // 16, from 8 to 24. Both edges are cut to whole numbers, yet even 1000 by 1 keeps one row,
    // from 15 to 16.
    if (w > h) {
        const double scaled = double(h) * 32.0 / double(w);
        r = RECT{0, int((32.0 - scaled) / 2), 32, int(32.0 - (32.0 - scaled) / 2)};
    } else {
        const double scaled = double(w) * 32.0 / double(h);
        r = RECT{int((32.0 - scaled) / 2), 0, int(32.0 - (32.0 - scaled) / 2), 32};
    }
    if (rect)
        *rect = r;
    std::snprintf(sizeText_, sizeof sizeText_, "%dh x %dv", w, h);
    RECT source;
    picture->GetBounds(&source);
    picture->CopyBits(thumbnail, &source, &r);
    return 0;
}

int ImageSource::MakeThumbnail(K_Offscreen* thumbnail, RECT* rect)
{
    K_Offscreen* picture = nullptr;
    int r = LoadPicture(&picture);
    if (r != 0)
        return r;
    if (!picture)
        return -1;
    const OwnedOffscreen<> read = TakeRead(picture);
    r = MakeThumbnailFrom(picture, thumbnail, rect);
    ReleaseFrames(1);
    return r;
}

// Fills an embedded source once: other kinds, and a source that already has frame 0, are left
// alone with 0. The caller keeps the picture, and the frame is stored only after the scaling and
// copying have succeeded.
int ImageSource::SetPixelsFrom(K_Offscreen* picture)
{
    if (kind_ != kImageMemory || frames_[0])
        return 0;
    if (!picture)
        return -1;
    const int w = picture->GetWidth(), h = picture->GetHeight();
    // Sizes go up here, where BuildFrames takes them down: 100 by 60 becomes 128 by 64. Sides
    // above 1024 still shrink to 1024.
    const OwnedOffscreen<> scaled
        = NewWhiteOffscreen(PowerAtLeast(w), PowerAtLeast(h), DepthOf(picture));
    if (!scaled)
        return kResultNoMemory;
    RECT from, to;
    picture->GetBounds(&from);
    scaled->GetBounds(&to);
    picture->CopyBits(scaled.get(), &from, &to);
    OwnedOffscreen<MemoryOffscreen> frame(
        NewMemoryOffscreen(&to, GetScreenDepth() < 16 ? 8 : 16, nullptr, 0));
    if (int r = frame ? frame->CopyFrom(scaled.get()) : kResultNoMemory; r != 0)
        return r;
    frames_[0] = std::move(frame);
    frameRects_[0] = from;
    frameCount_ = 1;
    std::snprintf(sizeText_, sizeof sizeText_, "%dh x %dv", w, h);
    return 0;
}

// Takes over the picture unless it is frame 0 itself: a picture read from outside is deleted
// before the method returns, on failure too, and must not be used afterwards. Frame 0 as input is
// kept and just the levels above it are made again.
int ImageSource::BuildFrames(int levels, K_Offscreen* picture)
{
    if (!picture)
        return -1;
    SetCursorKind(kCursorBusy);
    const int depth = GetScreenDepth();
    if (picture != frames_[0].get()) {
        ReleaseFrames(0);
        const OwnedOffscreen<> read(picture);
        const int p = PowerAtMost(picture->GetWidth()), q = PowerAtMost(picture->GetHeight());
        const OwnedOffscreen<> scaled = NewWhiteOffscreen(p, q, depth);
        RECT from, to = {0, 0, p, q};
        picture->GetBounds(&from);
        OwnedOffscreen<MemoryOffscreen> frame;
        int r = scaled ? 0 : -1;
        if (r == 0) {
            picture->CopyBits(scaled.get(), &from, &to);
            frame.reset(NewMemoryOffscreen(&to, depth, nullptr, 0));
            r = frame ? frame->CopyFrom(scaled.get()) : -1;
        }
        if (r != 0)
            return -1;
        frames_[0] = std::move(frame);
        frameRects_[0] = from;
    } else
        ReleaseFrames(1);
    int count = 1;
    int w = frames_[0]->GetWidth(), h = frames_[0]->GetHeight();
    // Halving ends as soon as one side reaches 1: 256 by 64 ends at 4 by 1 and counts 7 levels.
    if (levels != 1)
        while (w > 1 && h > 1) {
            w /= 2;
            h /= 2;
            ++count;
        }
    // 1024 by 1024 would count 11 levels, but the source holds 10 frames; a levels of 0 or less
    // still means frame 0 alone.
    count = std::min({count, std::max(levels, 1), 10});
    // Raised level by level below, so a failure part way leaves the finished levels usable.
    frameCount_ = 1;
    RgbBuffer above;
    if (count > 1 && above.FromPort(frames_[0].get()) != 0)
        return kResultNoMemory;
    for (int level = 1; level < count; ++level) {
        RgbBuffer next;
        if (next.HalveFrom(above.pixels, &above.rect, above.width, above.height) != 0
            || next.width <= 0 || next.height <= 0)
            return kResultNoMemory;
        const RECT r = {0, 0, next.width, next.height};
        OwnedOffscreen<MemoryOffscreen> frame(NewMemoryOffscreen(&r, depth, nullptr, 0));
        if (!frame)
            return kResultNoMemory;
        frame->BeginDraw();
        // The buffer is read as 4 bytes a pixel with no gap between rows, and the colour bytes are
        // taken backwards, px[2] first. Multiplying by 257 spreads 8 bits over 16, so 255 becomes
        // 65535 and 128 becomes 32896.
        const uint8_t* px = next.pixels;
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x, px += 4)
                frame->SetPixel(x, y,
                    RGB16{uint16_t(px[2] * 257), uint16_t(px[1] * 257), uint16_t(px[0] * 257)});
        frame->EndDraw();
        frames_[level] = std::move(frame);
        const RECT& base = frameRects_[0];
        // Halves the picture's original bounds, not the frame's: a 300 by 200 picture read from a
        // file has a 256 by 128 frame 0, and its level 1 gets a 150 by 100 rect.
        frameRects_[level] = RECT{base.left, base.top, (base.right + base.left) >> level,
            (base.bottom + base.top) >> level};
        frameCount_ = level + 1;
        // The level just made becomes the source of the next, so each halving starts from the one
        // before and not from frame 0.
        std::swap(above.pixels, next.pixels);
        std::swap(above.rect, next.rect);
        std::swap(above.width, next.width);
        std::swap(above.height, next.height);
        std::swap(above.count, next.count);
    }
    return 0;
}

K_Offscreen* ImageSource::GetFrame(int n) const
{
    return n >= 0 && n < frameCount_ && n < 10 ? frames_[n].get() : nullptr;
}

// Checks the array's range and not the frame count. ReleaseFrames leaves the rects as they are, so
// a size can still be asked for once its frame has gone.
RECT ImageSource::GetFrameRect(int n) const
{
    return n >= 0 && n < 10 ? frameRects_[n] : RECT{0, 0, 0, 0};
}

int ImageSource::WriteReference(ChunkStream* stream)
{
    if (!IsFileBased() || path_.empty())
        return 0;
    File file(kFileNamed, 0, 0, nullptr, nullptr);
    file.InitFromPath(path_.c_str());
    // The cast to File depends on this test of the stream's kind.
    if (stream->GetKind() == 2)
        file.SetBaseFile(static_cast<File*>(stream));
    int r = stream->BeginChunk(kTagReference);
    if (r == 0) {
        r = file.TransferReference(stream);
        stream->EndChunk();
    }
    file.SetBaseFile(nullptr);
    return r;
}

int ImageSource::WritePixels(ChunkStream* stream)
{
    K_Offscreen* picture = nullptr;
    int r = LoadPicture(&picture);
    if (r != 0)
        return r;
    if (!picture)
        return -1;
    const OwnedOffscreen<> read = TakeRead(picture);
    r = stream->BeginChunk(kTagPixels);
    if (r == 0) {
        r = picture->StreamImage(
            stream, nullptr, stream->GetCompression() ? kImagePng : kImagePlain);
        stream->EndChunk();
    }
    return r;
}

// Texture images.

TextureImage::TextureImage(int32_t k) : kind(k)
{
    thumbnail = NewWhiteOffscreen(32, 32, 8);
    source = new ImageSource(k);
}

TextureImage::~TextureImage()
{
    delete source;
    // Takes the image out of the transfer context's lists, both the known and the locked, so that
    // neither keeps a pointer to a deleted image.
    TextureIO::RemoveImage(this);
}

// Makes the thumbnail only; the smaller levels wait for LoadPixels. The lump and path must be set
// before MakeThumbnail, which reads the picture with them.
int TextureImage::Load(const char* path, const void* lump, int32_t lumpSize)
{
    if (!source || !source->IsFileBased())
        return -1;
    if (lump)
        source->SetLump(lump, lumpSize);
    if (int r = source->SetPath(path); r != 0)
        return r;
    return source->MakeThumbnail(thumbnail.get(), &thumbnailRect);
}

int TextureImage::LoadPixels()
{
    if (!source)
        return -1;
    K_Offscreen* picture = nullptr;
    int r = source->LoadPicture(&picture);
    if (r != 0)
        return r;
    return picture ? source->BuildFrames(10, picture) : -1;
}

int TextureImage::MakeThumbnailFrom(K_Offscreen* picture)
{
    if (!thumbnail || !picture)
        return -1;
    return source->MakeThumbnailFrom(picture, thumbnail.get(), &thumbnailRect);
}
