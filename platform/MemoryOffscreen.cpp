/*
 * Provides offscreens whose pixels sit in heap memory instead of a DIB section, in 8-bit indexed,
 * 5-5-5 direct and 4-plane layouts, and a flat buffer of 4-byte pixels filled from an offscreen.
 * The Init of each layout works out its row size and passes it to InitStorage, which allocates
 * zeroed storage and rebuilds the map and row table, so the old picture is lost. Pixel access then
 * goes through that row table. CopyFrom resizes to its source and copies whole rows where the
 * layouts agree, or else converts pixel by pixel.
 */
#include "platform/MemoryOffscreen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/DynArray.h"
#include "platform/RowTransfer.h"
#include "platform/Services.h"

// Keeps the top 5 bits of each channel, red highest. White, 0xFFFF in each channel, packs to
// 0x7FFF, and PixelToColor555 turns that into 0xF800 per channel, as the lost low bits come back
// as zeros.
uint32_t ColorToPixel555(const RGB16& c)
{
    return uint32_t(c.red >> 11) << 10 | uint32_t(c.green >> 11) << 5 | uint32_t(c.blue >> 11);
}

RGB16 PixelToColor555(uint32_t p)
{
    return RGB16{
        uint16_t((p >> 10 & 31) << 11), uint16_t((p >> 5 & 31) << 11), uint16_t((p & 31) << 11)};
}

MemoryOffscreen::~MemoryOffscreen()
{
    // The row pointers lead into storage_, so the table goes first.
    FreeRowTable();
    std::free(storage_);
    storage_ = nullptr;
}

// rowBytes counts one plane, so the storage is height times rowBytes times planes. A width or
// height below 1 is raised to 1. The nesting count is reset on the way, so any lock must be tested
// before.
int MemoryOffscreen::InitStorage(
    const RECT* bounds, int depth, int paddedWidth, int rowBytes, int planes, int bitsPerPixel)
{
    StartState(bounds, depth);
    depth_ = depth;
    const int w = std::max(1, int(bounds->right - bounds->left));
    const int h = std::max(1, int(bounds->bottom - bounds->top));
    bounds_ = RECT{0, 0, w, h};
    // The map holds these sizes in 16 bits, so larger ones are refused before the casts below
    // could cut them.
    if (paddedWidth > 0xFFFF || h > 0xFFFF || rowBytes > 0xFFFF)
        return -1;
    FreeRowTable();
    std::free(storage_);
    storage_ = static_cast<uint8_t*>(std::calloc(size_t(h) * size_t(rowBytes) * size_t(planes), 1));
    // Follows FreeRowTable, which needs the old array pointer, and precedes the allocation check,
    // so that a failure leaves no pointer to the freed storage in the map.
    map_ = PixelMap{};
    if (!storage_)
        return -1;
    map_.memory = 1;
    map_.width = uint16_t(paddedWidth);
    map_.height = uint16_t(h);
    map_.rowBytes = uint16_t(rowBytes);
    map_.planes = uint16_t(planes);
    map_.bitsPerPixel = uint16_t(bitsPerPixel);
    map_.bits = map_.dibBits = storage_;
    if (BuildRowTable() != 0)
        return -1;
    map_.hasPixels = 1;
    return 0;
}

int MemoryOffscreen::Reallocate(int width, int height)
{
    const RECT b = {0, 0, width, height};
    return Init(&b, requestedDepth_, nullptr, 0);
}

// The depth argument is ignored and the earlier request is passed on.
int MemoryOffscreen::Reinit(const RECT* bounds, int, int32_t)
{
    if (nestCount_ > 0) {
        AlertBox(kOffscreenLockedText);
        return -1;
    }
    return Init(bounds, requestedDepth_, nullptr, 0);
}

RGB16 MemoryOffscreen::GetPixel(int x, int y)
{
    if (!Inside(x, y))
        return RGB16{0, 0, 0};
    const PixelFormat f = GetPixelFormat();
    const uint32_t v = ReadPixelValue(f, map_.rowTable[y], x);
    // An index beyond the colour table reads as black. Each 8-bit channel goes into the high byte
    // with a zero low byte, so 0xFF becomes 0xFF00.
    const uint32_t rgb = f.colours && int(v) < f.colourCount ? f.colours[v] : 0;
    return RGB16{uint16_t((rgb >> 16 & 0xFF) << 8), uint16_t((rgb >> 8 & 0xFF) << 8),
        uint16_t((rgb & 0xFF) << 8)};
}

void MemoryOffscreen::SetPixel(int x, int y, const RGB16& c)
{
    if (!Inside(x, y))
        return;
    const PixelFormat f = GetPixelFormat();
    WritePixelRGB(f, map_.rowTable[y], x,
        uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8));
}

const RowTransferOps& MemoryOffscreen::RowTransferKind() const { return kIndexedTransferOps; }

int MemoryOffscreen::CopyFrom(K_Offscreen* source)
{
    if (!source)
        return -1;
    RECT b;
    source->GetBounds(&b);
    // Must come before LockPixels, because Init zeroes the nesting count and would wipe out the
    // lock.
    int r = Init(&b, requestedDepth_, nullptr, 0);
    if (r != 0)
        return r;
    source->LockPixels();
    LockPixels();
    const PixelMap& s = source->GetPixelMap();
    const int w = GetWidth(), h = GetHeight();
    // Whole rows only when the layouts really agree (the reported depth alone may not).
    if (s.hasPixels && s.rowTable && s.planes == map_.planes && s.bitsPerPixel == map_.bitsPerPixel
        && (map_.bitsPerPixel > 8 || source->GetColourTable(nullptr) == GetColourTable(nullptr))) {
        // Limits the copy to what both rows hold and the visible width needs: 101 pixels of 8 bits
        // copy 101 bytes of a 104-byte row and leave the padding.
        const size_t bytes = std::min<size_t>(
            std::min<size_t>(s.rowBytes, map_.rowBytes), (size_t(w) * map_.bitsPerPixel + 7) / 8);
        for (int y = 0; y < h && y < s.height; ++y)
            std::memcpy(map_.rowTable[y], s.rowTable[y], bytes);
    } else {
        // Goes through colours, so source and target may differ in depth or colour table.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixel(x, y, source->GetPixel(x, y));
    }
    UnlockPixels();
    source->UnlockPixels();
    return 0;
}

// ---- IndexedOffscreen ----

int IndexedOffscreen::Init(const RECT* bounds, int, const void*, int32_t)
{
    if (!bounds)
        return -1;
    const int w = std::max(1, int(bounds->right - bounds->left));
    // Rows are padded to a multiple of 4 bytes: 101 pixels take 104.
    const int rowBytes = (w + 3) & ~3;
    return InitStorage(bounds, 8, rowBytes, rowBytes, 1, 8);
}

RGB16 IndexedOffscreen::GetPixel(int x, int y)
{
    if (!Inside(x, y))
        return RGB16{0, 0, 0};
    return Index2Color(map_.rowTable[y][x]);
}

void IndexedOffscreen::SetPixel(int x, int y, const RGB16& c)
{
    if (Inside(x, y))
        map_.rowTable[y][x] = uint8_t(Color2Index(c));
}

const uint32_t* IndexedOffscreen::GetColourTable(int* count) const
{
    if (count)
        *count = 256;
    return GetColorTable256();
}

PixelFormat IndexedOffscreen::GetPixelFormat() const
{
    PixelFormat f;
    f.bitsPerPixel = 8;
    f.colours = GetColourTable(&f.colourCount);
    f.environment = GetDefaultColorEnvironment();
    return f;
}

// ---- DirectOffscreen ----

int DirectOffscreen::Init(const RECT* bounds, int, const void*, int32_t)
{
    if (!bounds)
        return -1;
    const int w = std::max(1, int(bounds->right - bounds->left));
    // Rows of this layout get no padding: 101 pixels take exactly 202 bytes.
    return InitStorage(bounds, 16, w, 2 * w, 1, 16);
}

RGB16 DirectOffscreen::GetPixel(int x, int y)
{
    if (!Inside(x, y))
        return RGB16{0, 0, 0};
    const uint8_t* p = map_.rowTable[y] + 2 * x;
    // The low byte comes first, matching the order in which SetPixel stores it.
    return PixelToColor555(uint32_t(p[0]) | uint32_t(p[1]) << 8);
}

const RowTransferOps& DirectOffscreen::RowTransferKind() const { return kDirectTransferOps; }

void DirectOffscreen::SetPixel(int x, int y, const RGB16& c)
{
    if (!Inside(x, y))
        return;
    const uint32_t v = ColorToPixel555(c);
    uint8_t* p = map_.rowTable[y] + 2 * x;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// ---- PlanarOffscreen ----

int PlanarOffscreen::Init(const RECT* bounds, int, const void*, int32_t)
{
    if (!bounds)
        return -1;
    const int w = std::max(1, int(bounds->right - bounds->left));
    // At least 8 spare pixels, rounded up to a multiple of 32: 100 becomes 128, so one plane's row
    // takes 16 bytes and the four planes together 64.
    const int padded = ((w + 8) + 31) & ~31;
    const int r = InitStorage(bounds, 4, padded, padded / 8, 4, 1);
    colorEnvironment_ = ::GetColorEnvironment(4);
    return r;
}

int PlanarOffscreen::BeginDraw()
{
    // The painters of this layout draw through the current port.
    if (LockPixels() == 0 && nestCount_ == 1)
        SetCurrentPort(this);
    return 0;
}

void PlanarOffscreen::EndDraw() { UnlockPixels(); }

const uint32_t* PlanarOffscreen::GetColourTable(int* count) const
{
    if (count)
        *count = 16;
    return GetColorTable16();
}

PixelFormat PlanarOffscreen::GetPixelFormat() const
{
    PixelFormat f;
    f.bitsPerPixel = 1;
    f.planes = 4;
    f.planeBytes = map_.rowBytes;
    f.colours = GetColourTable(&f.colourCount);
    f.environment = ::GetColorEnvironment(4);
    return f;
}

MemoryOffscreen* NewMemoryOffscreen(
    const RECT* bounds, int depth, const void* colours, int32_t extra)
{
    // Just two layouts are on offer here: a depth of 4 still gets 8-bit indices, and 24 gets
    // 16-bit pixels. An offscreen whose Init fails is disposed of and null is returned.
    MemoryOffscreen* o = depth < 16 ? static_cast<MemoryOffscreen*>(new IndexedOffscreen)
                                    : static_cast<MemoryOffscreen*>(new DirectOffscreen);
    if (o->Init(bounds, depth, colours, extra) != 0) {
        o->Dispose();
        return nullptr;
    }
    return o;
}

// ---- RgbBuffer ----

void RgbBuffer::Clear()
{
    std::free(pixels);
    pixels = nullptr;
    count = width = height = 0;
}

int RgbBuffer::FromPort(K_Offscreen* port)
{
    Clear();
    if (!port)
        return -108;
    port->GetBounds(&rect);
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // An empty port counts as success, so the caller may get 0 with pixels still null.
    if (w <= 0 || h <= 0)
        return 0;
    pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 4));
    if (!pixels)
        return -108;
    width = w;
    height = h;
    count = w * h;
    // The lock keeps the port from being resized while its pixels are read.
    port->LockPixels();
    uint8_t* p = pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            const RGB16 c = port->GetPixel(x, y);
            // Pixels are stored as blue, green, red and a zero byte, each colour being the high
            // byte of its 16-bit channel.
            p[0] = uint8_t(c.blue >> 8);
            p[1] = uint8_t(c.green >> 8);
            p[2] = uint8_t(c.red >> 8);
            p[3] = 0;
        }
    port->UnlockPixels();
    return 0;
}

int RgbBuffer::HalveFrom(const uint8_t* source, const RECT* s, int sourceWidth, int sourceHeight)
{
    Clear();
    // Missing or empty input returns 0 and leaves the buffer cleared, unlike a failed allocation,
    // which returns -108.
    if (!source || !s || sourceWidth <= 0 || sourceHeight <= 0)
        return 0;
    rect = RECT{s->left >> 1, s->top >> 1, s->right >> 1, s->bottom >> 1};
    const int w = sourceWidth / 2, h = sourceHeight / 2;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) {
        width = height = 0;
        return 0;
    }
    pixels = static_cast<uint8_t*>(std::calloc(size_t(w) * size_t(h), 4));
    if (!pixels) {
        width = height = 0;
        return -108;
    }
    count = w * h;
    uint8_t* out = pixels;
    // i and j stand on the lower right pixel of each 2 by 2 block, so an odd last row or column is
    // dropped: 5 pixels give 2, the same as sourceWidth / 2.
    for (int i = 1; i < sourceHeight; i += 2)
        for (int j = 1; j < sourceWidth; j += 2, out += 4) {
            const uint8_t* a = source + (size_t(i - 1) * sourceWidth + (j - 1)) * 4;
            const uint8_t* b = a + 4;
            const uint8_t* c = source + (size_t(i) * sourceWidth + (j - 1)) * 4;
            const uint8_t* d = c + 4;
            for (int k = 0; k < 3; ++k) {
                const int mx = std::max(std::max(a[k], b[k]), std::max(c[k], d[k]));
                // The brightest of the four counts twice, which keeps thin light details visible.
                // Values 200, 0, 0, 0 give 403 / 5 = 80, where a plain mean would give 50; four
                // times 255 still gives 255.
                out[k] = uint8_t((mx + a[k] + b[k] + c[k] + d[k] + 3) / 5);
            }
            out[3] = 0;
        }
    return 0;
}
