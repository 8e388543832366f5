#include "platform/RowTransfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"

namespace {
// Row buffers never ask for more than this at once.
constexpr int64_t kMaxRowBuffer = int64_t(64) << 20;
} // namespace

uint8_t* AllocRowBuffer(int32_t rowBytes, int32_t* rows)
{
    if (!rows || rowBytes <= 0 || *rows <= 0) {
        if (rows)
            *rows = 0;
        return nullptr;
    }
    int64_t n = *rows;
    while (n > 0) {
        if (n * rowBytes <= kMaxRowBuffer) {
            if (auto* p = static_cast<uint8_t*>(std::calloc(size_t(n), size_t(rowBytes)))) {
                *rows = int32_t(n);
                return p;
            }
        }
        n /= 2;
    }
    *rows = 0;
    return nullptr;
}

void FreeRowBuffer(uint8_t* buffer) { std::free(buffer); }

RowTransfer::~RowTransfer() { Close(); }

void RowTransfer::Close()
{
    if (palette_) {
        palette_->Destroy();
        palette_ = nullptr;
    }
    offscreen_ = nullptr;
}

int RowTransfer::Open(K_Offscreen* offscreen, const RECT* rect, int depth, int flags)
{
    Close();
    if (!offscreen || (depth != 8 && depth != 24) || !offscreen->GetPixelMap().hasPixels)
        return -1;
    offscreen_ = offscreen;
    depth_ = depth;
    flags_ = flags;
    RECT b;
    offscreen->GetBounds(&b);
    rect_ = (flags & kTransferRect) && rect ? *rect : b;
    // Rows are as wide as the picture's true pixel width.
    rowBytes_ = (rect_.right - rect_.left) * depth / 8;
    return rowBytes_ > 0 && rect_.bottom > rect_.top ? 0 : -1;
}

int RowTransfer::OpenForRead(K_Offscreen* offscreen, const RECT* rect, int depth, int flags)
{
    if (Open(offscreen, rect, depth, flags) != 0)
        return -1;
    if (depth == 8) {
        int n = 0;
        const uint32_t* table = offscreen->GetColourTable(&n);
        indexedSource_ = table != nullptr;
        if (!table) {
            table = GetColorTable256();
            n = 256;
        }
        colourCount_ = std::min(n, 256);
        std::memcpy(colours_, table, size_t(colourCount_) * 4);
        palette_ = DynArray::Create(0, sizeof(RGB16), 16);
        if (!palette_)
            return -1;
        for (int i = 0; i < colourCount_; ++i) {
            const RGB16 c{uint16_t((colours_[i] >> 16 & 0xFF) << 8),
                uint16_t((colours_[i] >> 8 & 0xFF) << 8), uint16_t((colours_[i] & 0xFF) << 8)};
            palette_->Append(&c);
        }
    }
    return 0;
}

int RowTransfer::OpenForWrite(
    K_Offscreen* offscreen, const RECT* rect, int depth, const DynArray* palette, int flags)
{
    if (Open(offscreen, rect, depth, flags) != 0)
        return -1;
    colourCount_ = 0;
    if (depth == 8) {
        if (!palette)
            return -1;
        colourCount_ = std::min<int32_t>(palette->GetCount(), 256);
        for (int i = 0; i < colourCount_; ++i) {
            RGB16 c{};
            palette->GetItem(i, &c);
            colours_[i] = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
        }
        for (int i = colourCount_; i < 256; ++i)
            colours_[i] = 0;
    }
    return 0;
}

int RowTransfer::OffscreenRow(int row) const
{
    const int rows = GetRows();
    const int fromTop = (flags_ & kTransferTopFirst) ? row : rows - 1 - row;
    return rect_.top + fromTop;
}

int RowTransfer::ReadRows(uint8_t* buffer, int count, int firstRow, int rowBytes)
{
    if (!offscreen_ || !buffer || count <= 0 || firstRow < 0 || rowBytes <= 0)
        return 0;
    const PixelMap& m = offscreen_->GetPixelMap();
    const PixelFormat f = offscreen_->GetPixelFormat();
    const int n = std::min(count, GetRows() - firstRow);
    const int width = std::min(rect_.right - rect_.left, rowBytes / (depth_ / 8));
    for (int i = 0; i < n; ++i) {
        uint8_t* out = buffer + size_t(i) * size_t(rowBytes);
        std::memset(out, 0, size_t(rowBytes));
        const int y = OffscreenRow(firstRow + i);
        if (y < 0 || y >= m.height)
            continue;
        const uint8_t* in = m.rowTable[y];
        for (int x = 0; x < width; ++x) {
            const int sx = rect_.left + x;
            if (sx < 0 || sx >= m.width)
                continue;
            if (depth_ == 8) {
                if (indexedSource_) {
                    out[x] = uint8_t(ReadPixelValue(f, in, sx));
                } else {
                    const uint32_t rgb = ReadPixelRGB(f, in, sx);
                    out[x] = uint8_t(Color2Index(RGB16{uint16_t((rgb >> 16 & 0xFF) << 8),
                        uint16_t((rgb >> 8 & 0xFF) << 8), uint16_t((rgb & 0xFF) << 8)}));
                }
            } else {
                const uint32_t rgb = ReadPixelRGB(f, in, sx);
                out[3 * x] = uint8_t(rgb);
                out[3 * x + 1] = uint8_t(rgb >> 8);
                out[3 * x + 2] = uint8_t(rgb >> 16);
            }
        }
    }
    return std::max(n, 0);
}

int RowTransfer::WriteRows(const uint8_t* buffer, int count, int firstRow, int rowBytes)
{
    if (!offscreen_ || !buffer || count <= 0 || firstRow < 0 || rowBytes <= 0)
        return 0;
    const PixelMap& m = offscreen_->GetPixelMap();
    const PixelFormat f = offscreen_->GetPixelFormat();
    const int n = std::min(count, GetRows() - firstRow);
    const int width = std::min(rect_.right - rect_.left, rowBytes / (depth_ / 8));
    for (int i = 0; i < n; ++i) {
        const uint8_t* in = buffer + size_t(i) * size_t(rowBytes);
        const int y = OffscreenRow(firstRow + i);
        if (y < 0 || y >= m.height)
            continue;
        uint8_t* out = m.rowTable[y];
        for (int x = 0; x < width; ++x) {
            const int dx = rect_.left + x;
            if (dx < 0 || dx >= m.width)
                continue;
            const uint32_t rgb = depth_ == 8
                ? colours_[in[x]]
                : uint32_t(in[3 * x + 2]) << 16 | uint32_t(in[3 * x + 1]) << 8 | in[3 * x];
            WritePixelRGB(f, out, dx, rgb);
        }
    }
    return std::max(n, 0);
}
