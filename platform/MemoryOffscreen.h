// Offscreens in plain memory without a device context, in a layout fixed by the system: 8-bit
// indices of the default colour environment, 16-bit 5-5-5 pixels, or four 1-bit planes of the
// 16 standard colours. Textures keep their pixels in them; RgbBuffer reduces one to a thumbnail.
#pragma once
#include <cstdint>

#include "platform/K_Offscreen.h"

class MemoryOffscreen : public K_Offscreen {
public:
    ~MemoryOffscreen() override;

    virtual int Init(const RECT* bounds, int depth, const void* colours, int32_t extra) = 0;
    void Dispose() override { delete this; }
    // Re-creates this offscreen at the source's bounds and copies its pixels.
    virtual int CopyFrom(K_Offscreen* source);

    int GetDepth() override { return requestedDepth_; }
    HDC AcquireDC(RECT*) override { return nullptr; }
    int BeginDraw() override { return LockPixels(); }
    void EndDraw() override { UnlockPixels(); }
    int32_t GetRowBytes() const override { return int32_t(map_.rowBytes) * map_.planes; }
    int Reinit(const RECT* bounds, int depth, int32_t ignored) override;
    RGB16 GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const RGB16& colour) override;
    // Rows move through the row table: the indexed kind's table (the direct kind its own).
    const RowTransferOps& RowTransferKind() const override;

protected:
    // Pixel storage of the layout; -1 without memory.
    int InitStorage(
        const RECT* bounds, int depth, int paddedWidth, int rowBytes, int planes, int bitsPerPixel);
    int Reallocate(int width, int height) override;
    bool Inside(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < map_.width && y < map_.height;
    }

    uint8_t* storage_ = nullptr;
};

class IndexedOffscreen : public MemoryOffscreen {
public:
    int Init(const RECT* bounds, int depth, const void* colours, int32_t extra) override;
    RGB16 GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const RGB16& colour) override;
    PixelFormat GetPixelFormat() const override;
    const uint32_t* GetColourTable(int* count) const override;
};

class DirectOffscreen : public MemoryOffscreen {
public:
    int Init(const RECT* bounds, int depth, const void* colours, int32_t extra) override;
    RGB16 GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const RGB16& colour) override;
    const RowTransferOps& RowTransferKind() const override;
};

// Four 1-bit planes, each row holding its four plane rows one after another: the layout of
// 16-colour planar displays, for the painters and span fillers of that layout.
class PlanarOffscreen : public MemoryOffscreen {
public:
    int Init(const RECT* bounds, int depth, const void* colours, int32_t extra) override;
    int BeginDraw() override;
    void EndDraw() override;
    PixelFormat GetPixelFormat() const override;
    const uint32_t* GetColourTable(int* count) const override;
};

// Depth below 16: an IndexedOffscreen at 8 bits, else a DirectOffscreen at 16. Null on failure.
MemoryOffscreen* NewMemoryOffscreen(
    const RECT* bounds, int depth, const void* colours, int32_t extra);

uint32_t ColorToPixel555(const RGB16& colour);
RGB16 PixelToColor555(uint32_t pixel);

// Pixels as blue, green, red, 0 (4 bytes each), rows top to bottom.
struct RgbBuffer {
    uint8_t* pixels = nullptr;
    RECT rect = {0, 0, 0, 0};
    int32_t count = 0;
    int32_t width = 0;
    int32_t height = 0;

    ~RgbBuffer() { Clear(); }
    int FromPort(K_Offscreen* port);
    int HalveFrom(const uint8_t* source, const RECT* sourceRect, int sourceWidth, int sourceHeight);
    void Clear();
};
