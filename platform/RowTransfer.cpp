#include "platform/RowTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/MemoryOffscreen.h"
#include "platform/PixelRows.h"

int (*RowTransferGetDIBits)(HDC, HBITMAP, UINT, UINT, void*, BITMAPINFO*, UINT) = GetDIBits;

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

void CodecRowToRgb(
    const uint8_t* row, int depth, int pixels, const uint32_t* colours, int count, uint8_t* bgr)
{
    for (int x = 0; x < pixels; ++x) {
        uint32_t rgb = 0;
        switch (depth) {
        case 4:
        case 8: {
            const int i = depth == 4 ? (x & 1 ? row[x / 2] & 0xF : row[x / 2] >> 4) : row[x];
            rgb = i < count && colours ? colours[i] : 0;
            break;
        }
        case 16: {
            const uint32_t w = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            rgb = (w >> 10 & 31) << 19 | (w >> 5 & 31) << 11 | (w & 31) << 3;
            break;
        }
        case 24:
            rgb = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
            break;
        case 32:
            rgb = uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
            break;
        default:
            break;
        }
        bgr[3 * x] = uint8_t(rgb);
        bgr[3 * x + 1] = uint8_t(rgb >> 8);
        bgr[3 * x + 2] = uint8_t(rgb >> 16);
    }
}

void RgbToCodecRow(const uint8_t* bgr, int depth, int pixels, const int* indices, uint8_t* row)
{
    if (depth == 4)
        std::memset(row, 0, size_t(pixels + 1) / 2);
    for (int x = 0; x < pixels; ++x) {
        const uint8_t b = bgr[3 * x], g = bgr[3 * x + 1], r = bgr[3 * x + 2];
        switch (depth) {
        case 4:
            row[x / 2] |= uint8_t(x & 1 ? indices[x] & 0xF : (indices[x] & 0xF) << 4);
            break;
        case 8:
            row[x] = uint8_t(indices[x]);
            break;
        case 16: {
            const uint32_t w = uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3);
            row[2 * x] = uint8_t(w);
            row[2 * x + 1] = uint8_t(w >> 8);
            break;
        }
        case 24:
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
            break;
        case 32:
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = 0;
            break;
        default:
            break;
        }
    }
}

RowTransfer::~RowTransfer() { Close(); }

void RowTransfer::Close()
{
    EndOffscreen();
    if (palette_) {
        palette_->Destroy();
        palette_ = nullptr;
    }
    matcher_.Destroy();
    exact_.clear();
    for (auto& e : error_)
        e.clear();
    offscreen_ = nullptr;
    matchList_ = nullptr;
    matchCount_ = 0;
    indexedSource_ = indexedPort_ = copyIndices_ = false;
}

int RowTransfer::Open(K_Offscreen* offscreen, const RECT* rect, int depth, int flags)
{
    Close();
    const bool memory = dynamic_cast<MemoryOffscreen*>(offscreen) != nullptr;
    if (!offscreen || !offscreen->GetPixelMap().hasPixels
        || !(depth == 4 || depth == 8 || depth == 24 || depth == 32 || (depth == 16 && memory)))
        return -1;
    if ((flags & kTransferRect) && !rect)
        return -1;
    offscreen_ = offscreen;
    depth_ = depth;
    flags_ = flags;
    RECT b;
    offscreen->GetBounds(&b);
    rect_ = (flags & kTransferRect) ? *rect : b;
    // Rows are as wide as the picture's true pixel width.
    const int width = rect_.right - rect_.left;
    rowBytes_ = (width * depth + 7) / 8;
    if (rowBytes_ <= 0 || rect_.bottom <= rect_.top)
        return -1;
    rgb_.assign(size_t(width) * 3, 0);
    indices_.assign(size_t(width), 0);
    errorRow_ = 0;
    if (flags & (kTransferDiffuse | kTransferDiffuse32))
        for (auto& e : error_)
            e.assign(size_t(width) * 3, 0);
    return 0;
}

int RowTransfer::PrepareMatching(const uint32_t* list, int count)
{
    matchList_ = list;
    matchCount_ = count;
    exact_.clear();
    for (int i = 0; i < count; ++i)
        exact_.push_back(uint64_t(list[i] & 0xFFFFFF) << 8 | uint64_t(i));
    std::sort(exact_.begin(), exact_.end());
    DynArray* colours = DynArray::Create(0, sizeof(RGB16), 16);
    if (!colours)
        return -1;
    for (int i = 0; i < count; ++i) {
        const RGB16 c{uint16_t((list[i] >> 16 & 0xFF) << 8), uint16_t((list[i] >> 8 & 0xFF) << 8),
            uint16_t((list[i] & 0xFF) << 8)};
        colours->Append(&c);
    }
    const int r = matcher_.Init(colours, 4, 4, 4);
    colours->Destroy();
    return r;
}

int RowTransfer::MatchIndex(int red, int green, int blue)
{
    const uint64_t key = uint64_t(uint32_t(red << 16 | green << 8 | blue)) << 8;
    auto it = std::lower_bound(exact_.begin(), exact_.end(), key);
    if (it != exact_.end() && (*it >> 8) == (key >> 8))
        return int(*it & 0xFF);
    return matcher_.Match(red, green, blue);
}

void RowTransfer::MatchRow(const uint8_t* bgr, int width)
{
    for (int x = 0; x < width; ++x)
        indices_[size_t(x)] = MatchIndex(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]);
}

void RowTransfer::DitherRow(uint8_t* bgr, int width)
{
    int32_t* cur = error_[errorRow_].data();
    int32_t* next = error_[1 - errorRow_].data();
    const bool fine = (flags_ & kTransferDiffuse32) != 0;
    for (int x = 0; x < width; ++x) {
        int wanted[3];
        for (int c = 0; c < 3; ++c)
            wanted[c] = std::clamp(int(bgr[3 * x + c]) + cur[3 * x + c], 0, 255);
        const int index = MatchIndex(wanted[2], wanted[1], wanted[0]);
        indices_[size_t(x)] = index;
        const uint32_t v = index < matchCount_ ? matchList_[index] : 0;
        const int got[3] = {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)};
        for (int c = 0; c < 3; ++c) {
            bgr[3 * x + c] = uint8_t(got[c]);
            const int e = wanted[c] - got[c];
            const bool hasNext = x + 1 < width;
            if (fine) {
                if (hasNext) {
                    cur[3 * (x + 1) + c] += (7 * e) >> 5;
                    next[3 * (x + 1) + c] += (5 * e) >> 5;
                }
                next[3 * x + c] += (3 * e) >> 5;
                if (x > 0)
                    next[3 * (x - 1) + c] = e >> 5;
            } else {
                if (hasNext) {
                    cur[3 * (x + 1) + c] += e >> 1;
                    next[3 * (x + 1) + c] += e >> 2;
                }
                next[3 * x + c] += e >> 3;
                if (x > 0)
                    next[3 * (x - 1) + c] = e >> 3;
            }
        }
    }
    std::fill(cur, cur + 3 * width, 0);
    errorRow_ = 1 - errorRow_;
}

int RowTransfer::OpenForRead(K_Offscreen* offscreen, const RECT* rect, int depth, int flags)
{
    if (Open(offscreen, rect, depth, flags) != 0)
        return -1;
    reading_ = true;
    // A K_Offscreen's rows come through its DC at 24 bits whatever its layout, palettised ones
    // too; the rest read their row tables.
    if (BeginOffscreen() < 0) {
        Close();
        return -1;
    }
    const bool throughDc = ops_ == &kOffscreenTransferOps;
    if (depth <= 8) {
        int n = 0;
        const uint32_t* table = offscreen->GetColourTable(&n);
        indexedSource_ = table != nullptr && !throughDc;
        if (!table) {
            table = depth == 4 ? GetColorTable16() : GetColorTable256();
            n = depth == 4 ? 16 : 256;
        }
        if (n > (1 << depth)) {
            Close();
            return -1;
        }
        colourCount_ = std::min(n, 256);
        std::memcpy(colours_, table, size_t(colourCount_) * 4);
        palette_ = DynArray::Create(0, sizeof(RGB16), 16);
        if (!palette_ || (!indexedSource_ && PrepareMatching(colours_, colourCount_) != 0)) {
            Close();
            return -1;
        }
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
    if (depth <= 8) {
        if (!palette || palette->GetCount() > (1 << depth)) {
            Close();
            return -1;
        }
        colourCount_ = std::min<int32_t>(palette->GetCount(), 256);
        for (int i = 0; i < colourCount_; ++i) {
            RGB16 c{};
            palette->GetItem(i, &c);
            colours_[i] = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
        }
        for (int i = colourCount_; i < 256; ++i)
            colours_[i] = 0;
    }
    reading_ = false;
    const int n = BuildPortColours();
    indexedPort_ = n >= 0;
    if (indexedPort_) {
        // The same colour list on both sides: the indices need no matching.
        copyIndices_ = depth <= 8 && n == colourCount_ && !(flags & kTransferGamma)
            && std::equal(colours_, colours_ + n, portColours_,
                [](uint32_t a, uint32_t b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); });
        if (!copyIndices_ && PrepareMatching(portColours_, n) != 0) {
            Close();
            return -1;
        }
    }
    if (!indexedPort_ && BeginOffscreen() < 0) {
        Close();
        return -1;
    }
    return 0;
}

int RowTransfer::BuildPortColours()
{
    const PixelMap& m = offscreen_->GetPixelMap();
    int n = 0;
    const uint32_t* table = offscreen_->GetColourTable(&n);
    if (!table || m.planes * m.bitsPerPixel > 8)
        return -1;
    n = std::min(n, 256);
    std::memcpy(portColours_, table, size_t(n) * 4);
    return n;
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
    if (ops_ == &kOffscreenTransferOps)
        return ReadRowsDc(buffer, count, rowBytes);
    const PixelMap& m = offscreen_->GetPixelMap();
    const PixelFormat f = offscreen_->GetPixelFormat();
    const int n = std::min(count, GetRows() - firstRow);
    const int width = std::min(rect_.right - rect_.left, rowBytes * 8 / depth_);
    const bool dither = (flags_ & (kTransferDiffuse | kTransferDiffuse32)) && depth_ < 16;
    for (int i = 0; i < n; ++i) {
        uint8_t* out = buffer + size_t(i) * size_t(rowBytes);
        std::memset(out, 0, size_t(rowBytes));
        const int y = OffscreenRow(firstRow + i);
        if (y < 0 || y >= m.height)
            continue;
        const uint8_t* in = m.rowTable[y];
        for (int x = 0; x < width; ++x) {
            const int sx = rect_.left + x;
            const bool inside = sx >= 0 && sx < m.width;
            uint32_t rgb = 0;
            if (indexedSource_ && depth_ <= 8)
                indices_[size_t(x)] = inside ? int(ReadPixelValue(f, in, sx)) : 0;
            else if (inside)
                rgb = ReadPixelRGB(f, in, sx);
            rgb_[3 * size_t(x)] = uint8_t(rgb);
            rgb_[3 * size_t(x) + 1] = uint8_t(rgb >> 8);
            rgb_[3 * size_t(x) + 2] = uint8_t(rgb >> 16);
        }
        if (depth_ <= 8 && !indexedSource_) {
            if (dither)
                DitherRow(rgb_.data(), width);
            else
                MatchRow(rgb_.data(), width);
        }
        RgbToCodecRow(rgb_.data(), depth_, width, indices_.data(), out);
    }
    return std::max(n, 0);
}

int RowTransfer::WriteRows(const uint8_t* buffer, int count, int firstRow, int rowBytes)
{
    if (!offscreen_ || !buffer || count <= 0 || firstRow < 0 || rowBytes <= 0)
        return 0;
    // A codec row narrower than the port's rows would blank the rest of each stored row: such
    // transfers copy through the row table instead.
    if (ops_ == &kOffscreenTransferOps && position_ == 0 && loadFilled_ == 0
        && rowBytes * 8 / depth_ < rect_.right - rect_.left)
        EndOffscreen();
    if (ops_ == &kOffscreenTransferOps)
        return WriteRowsDc(buffer, count, rowBytes);
    const PixelMap& m = offscreen_->GetPixelMap();
    const PixelFormat f = offscreen_->GetPixelFormat();
    const int n = std::min(count, GetRows() - firstRow);
    const int width = std::min(rect_.right - rect_.left, rowBytes * 8 / depth_);
    const bool dither = (flags_ & (kTransferDiffuse | kTransferDiffuse32)) != 0;
    uint8_t gammaTable[256];
    if (flags_ & kTransferGamma)
        for (int v = 0; v < 256; ++v)
            gammaTable[v] = uint8_t(std::min(255, int(256 * std::pow(v / 256.0, 1 / gamma_))));
    for (int i = 0; i < n; ++i) {
        const uint8_t* in = buffer + size_t(i) * size_t(rowBytes);
        const int y = OffscreenRow(firstRow + i);
        if (y < 0 || y >= m.height)
            continue;
        uint8_t* out = m.rowTable[y];
        if (copyIndices_) {
            for (int x = 0; x < width; ++x)
                indices_[size_t(x)]
                    = depth_ == 4 ? (x & 1 ? in[x / 2] & 0xF : in[x / 2] >> 4) : in[x];
        } else {
            CodecRowToRgb(in, depth_, width, colours_, colourCount_, rgb_.data());
            if (flags_ & kTransferGamma)
                for (int k = 0; k < 3 * width; ++k)
                    rgb_[size_t(k)] = gammaTable[rgb_[size_t(k)]];
            if (indexedPort_) {
                if (dither)
                    DitherRow(rgb_.data(), width);
                else
                    MatchRow(rgb_.data(), width);
            }
        }
        for (int x = 0; x < width; ++x) {
            const int dx = rect_.left + x;
            if (dx < 0 || dx >= m.width)
                continue;
            if (indexedPort_)
                WritePixelValue(f, out, dx, uint32_t(indices_[size_t(x)]));
            else
                WritePixelRGB(f, out, dx,
                    uint32_t(rgb_[3 * size_t(x) + 2]) << 16 | uint32_t(rgb_[3 * size_t(x) + 1]) << 8
                        | rgb_[3 * size_t(x)]);
        }
    }
    return std::max(n, 0);
}

// ---- The offscreen kind: rows through the DC in loads ----

int RowTransfer::BeginOffscreen()
{
    ops_ = &kMemoryTransferOps;
    const PixelMap& m = offscreen_->GetPixelMap();
    const int depth = m.planes * m.bitsPerPixel;
    HBITMAP dib = offscreen_->GetDibSection();
    HDC dc = offscreen_->GetDC();
    RECT b;
    offscreen_->GetBounds(&b);
    const int width = b.right - b.left;
    // Memory offscreens, writes to indexed layouts and part rows keep to the row table.
    if (dynamic_cast<MemoryOffscreen*>(offscreen_) || !dib || !dc || (!reading_ && depth < 16)
        || rect_.left != 0 || rect_.right != width || rect_.top < 0 || rect_.bottom > m.height)
        return 0;
    portDepth_ = reading_ ? 24 : depth;
    portStride_ = (width * portDepth_ + 31) / 32 * 4;
    header_.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(header_.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = m.height; // bottom-up: scan line 0 is the bottom row
    h->biPlanes = 1;
    h->biBitCount = WORD(portDepth_);
    h->biCompression = BI_RGB;
    offscreen_->BeginDraw();
    placeholder_ = CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ out = placeholder_ ? SelectObject(dc, placeholder_) : nullptr;
    if (out != dib) {
        // The DIB section was not in its DC: nothing is moved through it.
        if (out)
            SelectObject(dc, out);
        if (placeholder_)
            DeleteObject(placeholder_);
        placeholder_ = nullptr;
        offscreen_->EndDraw();
        return -1;
    }
    dc_ = dc;
    dibOut_ = true;
    ops_ = &kOffscreenTransferOps;
    position_ = loadFirst_ = loadCount_ = loadFilled_ = 0;
    failed_ = false;
    return 0;
}

void RowTransfer::EndOffscreen()
{
    if (ops_ != &kOffscreenTransferOps)
        return;
    if (!reading_ && loadFilled_ > 0)
        ops_->storePortRows(this, loadFilled_);
    if (dibOut_)
        SelectObject(dc_, offscreen_->GetDibSection());
    dibOut_ = false;
    if (placeholder_)
        DeleteObject(placeholder_);
    placeholder_ = nullptr;
    offscreen_->EndDraw();
    FreeRowBuffer(load_);
    load_ = nullptr;
    loadRows_ = 0;
    loadCount_ = loadFilled_ = 0;
    dc_ = nullptr;
    ops_ = &kMemoryTransferOps;
}

int RowTransfer::LoadScan(int first, int rows) const
{
    const int height = offscreen_->GetPixelMap().height;
    return (flags_ & kTransferTopFirst) ? height - rect_.top - first - rows
                                        : height - rect_.bottom + first;
}

int RowTransfer::LoadSlot(int t) const
{
    const int k = t - loadFirst_;
    return (flags_ & kTransferTopFirst) ? loadCount_ - 1 - k : k;
}

bool RowTransfer::StartLoad(int left)
{
    if (!load_) {
        loadRows_ = loadLimit_ > 0 ? std::min(loadLimit_, GetRows()) : GetRows();
        load_ = AllocRowBuffer(portStride_, &loadRows_);
        if (!load_) {
            failed_ = true;
            return false;
        }
    }
    loadFirst_ = position_;
    loadCount_ = std::min(loadRows_, left);
    return true;
}

int RowTransfer::FetchLoad()
{
    const int left = GetRows() - position_;
    if (left < 1 || failed_)
        return 0;
    if (!StartLoad(left))
        return 0;
    fromPixels_ = false;
    if (ops_->fetchPortRows(this, loadCount_) == loadCount_)
        return 1;
    fromPixels_ = true;
    return ops_->fillFromPixels(this, loadCount_) == loadCount_ ? 1 : 0;
}

int RowTransfer::FillLoadFromPixels(int rows)
{
    HBITMAP dib = offscreen_->GetDibSection();
    SelectObject(dc_, dib);
    const int width = rect_.right - rect_.left;
    for (int k = 0; k < rows; ++k) {
        const int t = (flags_ & kTransferTopFirst) ? loadFirst_ + rows - 1 - k : loadFirst_ + k;
        const int y = (flags_ & kTransferTopFirst) ? rect_.top + t : rect_.bottom - 1 - t;
        uint8_t* row = load_ + size_t(k) * size_t(portStride_);
        for (int x = 0; x < width; ++x) {
            const RGB16 c = offscreen_->GetPixel(x, y);
            row[3 * x] = uint8_t(c.blue >> 8);
            row[3 * x + 1] = uint8_t(c.green >> 8);
            row[3 * x + 2] = uint8_t(c.red >> 8);
        }
    }
    SelectObject(dc_, placeholder_);
    return rows;
}

int RowTransfer::StoreLoad()
{
    const int filled = loadFilled_;
    loadFilled_ = 0;
    const int stored = ops_->storePortRows(this, filled);
    loadCount_ = 0;
    return stored == filled ? 1 : 0;
}

int RowTransfer::ReadRowsDc(uint8_t* buffer, int count, int rowBytes)
{
    const int n = std::min(count, GetRows() - position_);
    const int width = std::min(rect_.right - rect_.left, rowBytes * 8 / depth_);
    for (int i = 0; i < n; ++i) {
        if (position_ >= loadFirst_ + loadCount_ && !FetchLoad())
            return i; // no memory for even one row of a load
        const uint8_t* port = load_ + size_t(LoadSlot(position_)) * size_t(portStride_);
        std::memcpy(rgb_.data(), port, size_t(width) * 3);
        uint8_t* out = buffer + size_t(i) * size_t(rowBytes);
        std::memset(out, 0, size_t(rowBytes));
        if (depth_ <= 8) {
            if ((flags_ & (kTransferDiffuse | kTransferDiffuse32)) && depth_ < 16)
                DitherRow(rgb_.data(), width);
            else
                MatchRow(rgb_.data(), width);
        }
        RgbToCodecRow(rgb_.data(), depth_, width, indices_.data(), out);
        ++position_;
    }
    return std::max(n, 0);
}

int RowTransfer::WriteRowsDc(const uint8_t* buffer, int count, int rowBytes)
{
    const int n = std::min(count, GetRows() - position_);
    const int width = rect_.right - rect_.left;
    uint8_t gammaTable[256];
    if (flags_ & kTransferGamma)
        for (int v = 0; v < 256; ++v)
            gammaTable[v] = uint8_t(std::min(255, int(256 * std::pow(v / 256.0, 1 / gamma_))));
    for (int i = 0; i < n; ++i) {
        if (failed_)
            return 0;
        if (loadCount_ == 0) {
            if (!StartLoad(GetRows() - position_))
                return 0;
            loadFilled_ = 0;
        }
        CodecRowToRgb(buffer + size_t(i) * size_t(rowBytes), depth_, width, colours_, colourCount_,
            rgb_.data());
        if (flags_ & kTransferGamma)
            for (int k = 0; k < 3 * width; ++k)
                rgb_[size_t(k)] = gammaTable[rgb_[size_t(k)]];
        uint8_t* port = load_ + size_t(LoadSlot(position_)) * size_t(portStride_);
        RgbToCodecRow(rgb_.data(), portDepth_, width, nullptr, port);
        ++position_;
        if (++loadFilled_ == loadCount_ && !StoreLoad()) {
            failed_ = true;
            return 0;
        }
    }
    return std::max(n, 0);
}

struct RowTransferKinds {
    static int Read(RowTransfer* t, uint8_t* b, int n, int first, int bytes)
    {
        return t->ReadRows(b, n, first, bytes);
    }
    static int Write(RowTransfer* t, const uint8_t* b, int n, int first, int bytes)
    {
        return t->WriteRows(b, n, first, bytes);
    }
    static int InitRead(RowTransfer* t, K_Offscreen* o, const RECT* r, int depth, int flags)
    {
        return t->OpenForRead(o, r, depth, flags);
    }
    static int InitWrite(
        RowTransfer* t, K_Offscreen* o, const RECT* r, int depth, const DynArray* p, int flags)
    {
        return t->OpenForWrite(o, r, depth, p, flags);
    }
    static void Destroy(RowTransfer* t) { delete t; }
    static int FromPixels(RowTransfer* t, int rows) { return t->FillLoadFromPixels(rows); }
    static int ScanLinesIn(RowTransfer* t, int rows)
    {
        const int got = RowTransferGetDIBits(t->dc_, t->offscreen_->GetDibSection(),
            UINT(t->LoadScan(t->loadFirst_, rows)), UINT(rows), t->load_,
            reinterpret_cast<BITMAPINFO*>(t->header_.data()), DIB_RGB_COLORS);
        return got > 0 ? got : 0;
    }
    // The filled rows of the load: from its start, or with flag 1 from its end.
    static int ScanLinesOut(RowTransfer* t, int rows)
    {
        const bool reversed = (t->flags_ & kTransferTopFirst) != 0;
        const int skip = reversed ? t->loadCount_ - rows : 0;
        const int scan = t->LoadScan(t->loadFirst_, t->loadCount_) + skip;
        const int got = SetDIBits(t->dc_, t->offscreen_->GetDibSection(), UINT(scan), UINT(rows),
            t->load_ + size_t(skip) * size_t(t->portStride_),
            reinterpret_cast<BITMAPINFO*>(t->header_.data()), DIB_RGB_COLORS);
        return got > 0 ? got : 0;
    }
    // The memory kind's rows are copied as they are asked for.
    static int TableRows(RowTransfer*, int rows) { return rows; }
    static int Setup(RowTransfer*) { return 0; }
    static int Begin(RowTransfer* t) { return t->BeginOffscreen(); }
    static int BeginMemory(RowTransfer*) { return 0; }
    static void End(RowTransfer* t) { t->EndOffscreen(); }
    static void EndMemory(RowTransfer*) {}
    static int PortColours(RowTransfer* t) { return t->BuildPortColours(); }
};

const RowTransferOps kOffscreenTransferOps
    = {RowTransferKinds::Read, RowTransferKinds::Write, RowTransferKinds::InitRead,
        RowTransferKinds::InitWrite, RowTransferKinds::Destroy, RowTransferKinds::FromPixels,
        RowTransferKinds::ScanLinesIn, RowTransferKinds::ScanLinesOut, RowTransferKinds::Setup,
        RowTransferKinds::Begin, RowTransferKinds::End, RowTransferKinds::PortColours};
const RowTransferOps kMemoryTransferOps
    = {RowTransferKinds::Read, RowTransferKinds::Write, RowTransferKinds::InitRead,
        RowTransferKinds::InitWrite, RowTransferKinds::Destroy, RowTransferKinds::FromPixels,
        RowTransferKinds::TableRows, RowTransferKinds::TableRows, RowTransferKinds::Setup,
        RowTransferKinds::BeginMemory, RowTransferKinds::EndMemory, RowTransferKinds::PortColours};
