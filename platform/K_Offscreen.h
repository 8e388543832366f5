// The offscreen port: a top-down DIB section in a memory DC, addressed by the software painters
// through its row table, and stored as an image record of CMAP and DATA chunks.
#pragma once
#include <cstdint>

#include "platform/PixelRows.h"
#include "platform/Port.h"

class ChunkStream;
class DynArray;
class RowTransfer;
struct RowTransferOps;

// The layout of the pixels as the painters see it.
struct PixelMap {
    uint8_t* const* rowTable = nullptr;
    int32_t memory = 0;
    uint16_t width = 0; // padded width
    uint16_t height = 0;
    uint16_t rowBytes = 0; // of one plane
    uint8_t* bits = nullptr;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint16_t extra[3] = {0, 0, 0};
    int32_t hasPixels = 0;
    DynArray* rowTableArray = nullptr;
    uint8_t* dibBits = nullptr;
};

// Image record compressions.
enum : int16_t {
    kImagePlain = 0,
    kImagePng = 2,
};

class K_Offscreen : public Port {
public:
    K_Offscreen() = default;
    ~K_Offscreen() override;

    // depth -1: the display depth. fill: painted over the bounds when given.
    int Init(const RECT* bounds, int depth, const RGB16* fill, int32_t ignored, int forceTrueColor);
    virtual int Reinit(const RECT* bounds, int depth, int32_t ignored);
    int Resize(const RECT* bounds, int32_t ignored);
    // Frees the offscreen (it was made with new).
    virtual void Dispose();

    int Open() override;
    int Close() override;
    int GetDepth() override;
    HDC AcquireDC(RECT* bounds) override { return AcquireOwnDC(bounds); }
    int BeginDraw() override;
    void EndDraw() override;

    virtual int32_t GetRowBytes() const { return int32_t(map_.rowBytes) * map_.planes; }
    // RGB16 with channels = 8-bit value x 257.
    virtual RGB16 GetPixel(int x, int y);
    virtual void SetPixel(int x, int y, const RGB16& colour);
    virtual int GetActualDepth() const { return depth_; }
    virtual uint8_t* const* GetRowTable() const { return map_.rowTable; }
    virtual uint8_t* GetBaseAddress() const { return map_.bits; }
    virtual int LockPixels();
    virtual void UnlockPixels();

    int32_t GetStride() const { return map_.rowBytes; }
    int16_t GetFastFlag() const { return fastFlag_; }
    int32_t GetUserWord() const { return userWord_; }
    int32_t IsScreenPort() const { return screenPort_; }
    const PixelMap& GetPixelMap() const { return map_; }
    const RECT& GetGlobalBounds() const { return globalBounds_; }
    void SetVisibleRect(const RECT* r) { visibleRect_ = *r; }
    void GetVisibleRect(RECT* r) const { *r = visibleRect_; }
    int GetWidth() const { return bounds_.right - bounds_.left; }
    int GetHeight() const { return bounds_.bottom - bounds_.top; }
    HBITMAP GetDibSection() const { return dib_; }

    // The pixel layout of the rows with the colours of its indices.
    virtual PixelFormat GetPixelFormat() const;
    // Colours of the indices (0x00RRGGBB) for indexed layouts, null for direct ones.
    virtual const uint32_t* GetColourTable(int* count) const;

    // A transfer that reads rows of this offscreen (direction 0) or writes them (1); null when
    // it cannot be opened. Free it with RowTransfer::Destroy.
    RowTransfer* NewRowTransfer(
        int direction, const RECT* rect, int depth, const DynArray* colours, int flags);
    // The table of the transfers of this kind of offscreen.
    virtual const RowTransferOps& RowTransferKind() const;
    // The bitmap the DC held before the DIB section, which takes its place while a transfer
    // has the DIB section out of the DC.
    HGDIOBJ GetSavedBitmap() const { return savedBitmap_; }

    int InitScreenPort(HDC screenDC);
    int LoadBitmapResource(int number, int depth, HINSTANCE module);
    int ReadDibLayout(HBITMAP bitmap);

    // The image record.
    int StreamImage(ChunkStream* stream, DynArray* colours, int compression);
    int StreamImageBody(ChunkStream* stream, DynArray* colours, int firstRow, int rows, int resize,
        int compression);
    virtual int StreamColorMap(ChunkStream* stream, DynArray** colours, int depth);
    virtual int StreamPixels(ChunkStream* stream, DynArray* colours, int32_t total,
        int32_t rowBytes, int firstRow, int rows, int compression, int depth);
    // resizeWidth: re-create the offscreen at that width, rows and depth once the PNG header
    // agrees with them (0: read into the offscreen as it is).
    int StreamPackedPixels(ChunkStream* stream, DynArray* colours, int32_t rowBytes, int firstRow,
        int rows, int depth, int resizeWidth);

    // What SetCurrentPort fills in.
    int32_t cachedWords_[2] = {0, 0};
    int32_t cachedRowBytes_ = 0;
    uint8_t* cachedBase_ = nullptr;

protected:
    virtual int Reallocate(int width, int height);
    // The state an offscreen starts from, at `bounds` of the screen, asked for `depth`.
    void StartState(const RECT* bounds, int depth);
    HBITMAP CreateDibSection(HDC dc, int depth, int width, int height, int force, void** bits);
    void FreeRowTable();
    int BuildRowTable();
    // Rows of the stored record into this offscreen's own format.
    int ReadPlainRows(ChunkStream* stream, const DynArray* colours, int32_t rowBytes, int firstRow,
        int rows, int depth);

    HBITMAP dib_ = nullptr;
    RECT globalBounds_ = {0, 0, 0, 0};
    RECT visibleRect_ = {0, 0, 0, 0};
    int32_t userWord_ = 0;
    int32_t screenPort_ = 0;
    int16_t fastFlag_ = 0;
    int32_t force_ = 0;
    PixelMap map_;
};

// The shared DATA body of compression 2: a PNG datastream. The media layer installs it.
class PackedImageCodec {
public:
    virtual ~PackedImageCodec() = default;
    // rows(i) gives row i (top first) of `depth` 8 (indices into palette, 0x00RRGGBB entries)
    // or 24 (blue, green, red) bits.
    virtual int Encode(ChunkStream* stream, int width, int height, int depth,
        const uint32_t* palette, int paletteCount, const uint8_t* (*rows)(void* context, int row),
        void* context)
        = 0;
    // Reads the header; then each row (top first) goes to take(context, row, bytes), after
    // begin(context, width, height, depth, palette, count) accepted the picture (0).
    struct Sink {
        void* context;
        int (*begin)(void* context, int width, int height, int depth, const uint32_t* palette,
            int paletteCount);
        int (*take)(void* context, int row, const uint8_t* bytes);
    };
    virtual int Decode(ChunkStream* stream, const Sink& sink) = 0;
};
extern PackedImageCodec* PackedImageCodecHook;

// The alert shown when a locked offscreen is asked to resize.
extern const char* const kOffscreenLockedText;
