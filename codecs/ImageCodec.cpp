/*
 * Moves picture rows between callers and a format's ReadRow and WriteRow, either straight through
 * or by way of one band of rows that SetBuffer allocates. Reading refills the band when
 * bufferIndex_ reaches bufferRows_; writing fills it and hands it on when full. rowsRead_ and
 * rowsWritten_ bound the two directions but are not advanced here, so a format's row methods must
 * count them. The band serves one direction at a time, since both use bufferRows_.
 */
#include "codecs/ImageCodec.h"

#include <algorithm>
#include <cstring>

#include "platform/DynArray.h"
#include "platform/RowTransfer.h"

void (*ImageProgressHook)(int value) = nullptr;
void (*ImageProgressStartHook)(int total) = nullptr;

ImageCodec::~ImageCodec()
{
    FreeBuffer();
    if (palette_)
        palette_->Destroy();
}

void ImageCodec::FreeBuffer()
{
    FreeRowBuffer(buffer_);
    buffer_ = nullptr;
    bufferCapacity_ = bufferRows_ = bufferIndex_ = 0;
}

int ImageCodec::SetBuffer(int capacity)
{
    // Rows still waiting in the old band are dropped, so a writer must flush before it changes or
    // removes the band.
    FreeBuffer();
    if (capacity <= 0)
        return 0;
    int32_t rows = capacity;
    buffer_ = AllocRowBuffer(rowBytes_, &rows);
    if (!buffer_ || rows < capacity) {
        FreeBuffer();
        return -1;
    }
    bufferCapacity_ = rows;
    bufferStride_ = rowBytes_;
    return 0;
}

void ImageCodec::Progress()
{
    if (!progressFlag_)
        return;
    ++progressCount_;
    if (ImageProgressHook)
        ImageProgressHook(progressCount_);
}

int ImageCodec::ReadRows(uint8_t* buffer, int count, int firstRow, int rowBytes)
{
    if (!buffer || count <= 0 || rowBytes <= 0)
        return 0;
    // Rows not yet read from the format plus those waiting in the band: with 100 rows, 60 read and
    // 15 of these waiting, 55 are left.
    const int left = rows_ - rowsRead_ + (bufferRows_ - bufferIndex_);
    count = std::min(count, left);
    if (count <= 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        uint8_t* out = buffer + size_t(i) * size_t(rowBytes);
        if (buffer_) {
            if (bufferIndex_ >= bufferRows_ && FillReadBuffer() != 0)
                return i; // the rows delivered before the failure
            std::memcpy(out, buffer_ + size_t(bufferIndex_) * size_t(bufferStride_),
                size_t(std::min(bufferStride_, rowBytes)));
            ++bufferIndex_;
        } else if (ReadRow(out, rowBytes) != 0) {
            return i;
        }
        Progress();
    }
    return count;
}

int ImageCodec::FillReadBuffer()
{
    const int left = bottom_ - top_ - rowsRead_;
    if (left <= 0 || !buffer_)
        return -1;
    const int n = std::min(left, bufferCapacity_);
    int got = 0;
    while (got < n && ReadRow(buffer_ + size_t(got) * size_t(bufferStride_), bufferStride_) == 0)
        ++got;
    bufferIndex_ = 0;
    bufferRows_ = got;
    // A band cut short by a failed row still counts as filled, so the good rows go out first.
    return got > 0 ? 0 : -1;
}

int ImageCodec::WriteRows(const uint8_t* buffer, int count, int firstRow, int rowBytes)
{
    if (!buffer || count <= 0 || rowBytes <= 0)
        return 0;
    count = std::min(count, rows_ - rowsWritten_ - bufferRows_);
    if (count <= 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* in = buffer + size_t(i) * size_t(rowBytes);
        if (buffer_) {
            uint8_t* slot = buffer_ + size_t(bufferRows_) * size_t(bufferStride_);
            // A caller's row shorter than the stride ends in zeros, not in bytes of an earlier
            // band.
            std::memset(slot, 0, size_t(bufferStride_));
            std::memcpy(slot, in, size_t(std::min(bufferStride_, rowBytes)));
            if (++bufferRows_ == bufferCapacity_ && FlushWriteBuffer() != 0)
                return 0; // the band is lost with the failed row
        } else if (WriteRow(in, rowBytes) != 0) {
            return i;
        }
        Progress();
    }
    return count;
}

// WriteRows calls this for full bands; a last partial one needs a call of its own: 10 rows through
// a band of 4 leave 2 waiting.
int ImageCodec::FlushWriteBuffer()
{
    if (bottom_ - top_ - rowsWritten_ <= 0)
        return -1;
    int r = 0;
    for (int i = 0; i < bufferRows_ && r == 0; ++i)
        r = WriteRow(buffer_ + size_t(i) * size_t(bufferStride_), bufferStride_);
    bufferRows_ = 0;
    return r == 0 ? 0 : -1;
}
