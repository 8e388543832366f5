// Moving rows between an offscreen and the rows of an image codec: 8-bit indices of a palette or
// 24-bit blue-green-red pixels. This is the plain transfer: colours are matched to the nearest
// entry, without error diffusion or gamma.
#pragma once
#include <cstdint>

#include "win32/windows.h"

class DynArray;
class K_Offscreen;

enum : int {
    kTransferTopFirst = 1,
    kTransferDiffuse = 4,
    kTransferRect = 16,
    kTransferGamma = 0x20,
};

class RowTransfer {
public:
    RowTransfer() = default;
    ~RowTransfer();

    // rect (with kTransferRect) or the offscreen's bounds; depth 8 or 24; palette: RGB16 list
    // (8 bits, writing), or null.
    int OpenForRead(K_Offscreen* offscreen, const RECT* rect, int depth, int flags);
    int OpenForWrite(
        K_Offscreen* offscreen, const RECT* rect, int depth, const DynArray* palette, int flags);
    // Rows first .. first + count - 1 of the transfer's order; answers the rows moved.
    int ReadRows(uint8_t* buffer, int count, int firstRow, int rowBytes);
    int WriteRows(const uint8_t* buffer, int count, int firstRow, int rowBytes);
    void Close();

    const RECT& GetRect() const { return rect_; }
    int GetRows() const { return rect_.bottom - rect_.top; }
    int GetRowBytes() const { return rowBytes_; }
    int GetDepth() const { return depth_; }
    // Reading at 8 bits: the colours the indices stand for (RGB16 entries).
    DynArray* GetPalette() const { return palette_; }

private:
    int Open(K_Offscreen* offscreen, const RECT* rect, int depth, int flags);
    int OffscreenRow(int row) const;

    K_Offscreen* offscreen_ = nullptr;
    RECT rect_ = {0, 0, 0, 0};
    int depth_ = 0;
    int flags_ = 0;
    int rowBytes_ = 0;
    DynArray* palette_ = nullptr;
    uint32_t colours_[256] = {};
    int colourCount_ = 0;
    bool indexedSource_ = false;
};

// A buffer of `*rows` rows of rowBytes, halving the row count until it can be had; null (and
// *rows 0) when not even one row can.
uint8_t* AllocRowBuffer(int32_t rowBytes, int32_t* rows);
void FreeRowBuffer(uint8_t* buffer);
