// A row stream for one picture file format: opened on a stream, it delivers or takes the
// picture's rows one row or one band at a time, with its rectangle, depth and palette.
#pragma once
#include <cstdint>

#include "win32/windows.h"

class ChunkStream;
class DynArray;

class ImageCodec {
public:
    virtual ~ImageCodec();

    // The rows delivered: as many as asked and left, fewer when a row could not be read.
    virtual int ReadRows(uint8_t* buffer, int count, int firstRow, int rowBytes);
    // The rows taken: fewer than asked when a row could not be written or the picture is full.
    virtual int WriteRows(const uint8_t* buffer, int count, int firstRow, int rowBytes);
    virtual int Open(ChunkStream* stream) = 0;
    virtual int Create(ChunkStream* stream, int left, int top, int right, int bottom, int depth,
        const DynArray* palette)
        = 0;
    // Finishes and frees the codec.
    virtual void Close() = 0;
    // Frees the codec without finishing.
    virtual void Abort() = 0;
    virtual int FillReadBuffer();
    virtual int ReadRow(uint8_t* buffer, int length) = 0;
    virtual int WriteRow(const uint8_t* buffer, int length) = 0;
    int FlushWriteBuffer();

    // The band of rows; capacity 0 sends rows straight through ReadRow/WriteRow.
    int SetBuffer(int capacity);

    RECT GetRect() const { return RECT{left_, top_, right_, bottom_}; }
    int GetRowBytes() const { return rowBytes_; }
    int GetRows() const { return rows_; }
    int GetDepth() const { return depth_; }
    const DynArray* GetPalette() const { return palette_; }
    // Non-zero once the format's library reported a fatal error; every later call then fails.
    virtual int Failed() const { return 0; }
    void SetProgress(int on) { progressFlag_ = on; }
    int GetProgressCount() const { return progressCount_; }

protected:
    void Progress();
    void FreeBuffer();

    int32_t progressCount_ = 0;
    int32_t progressFlag_ = 0;
    ChunkStream* stream_ = nullptr;
    int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    int32_t rowBytes_ = 0;
    int32_t rows_ = 0;
    int32_t depth_ = 0;
    DynArray* palette_ = nullptr;
    uint8_t* buffer_ = nullptr;
    int32_t bufferIndex_ = 0;
    int32_t bufferRows_ = 0;
    int32_t bufferStride_ = 0;
    int32_t bufferCapacity_ = 0;
    int32_t rowsRead_ = 0;
    int32_t rowsWritten_ = 0;
    int32_t mode_ = 0;
};

// Called for each row a codec with its progress flag set delivers or takes; null does nothing.
extern void (*ImageProgressHook)(int value);

// The progress window of the framework: the total before rows move; null shows nothing.
extern void (*ImageProgressStartHook)(int total);
