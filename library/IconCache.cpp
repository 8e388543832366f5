/*
 * Keeps icons stacked in one tall white offscreen and hands back the rectangle where an icon
 * landed. Adding or reading an icon first makes room, doubling the strip when it is full, then
 * fills the slot at nextSlot_ and moves that slot down by one height. Four shared caches, 2-D and
 * 3-D in colour and monochrome, exist between Init and Destroy. A current pair can be set beside
 * them; those two pointers own nothing.
 */
#include "library/IconCache.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ChunkStream.h"
#include "platform/ColorEnvironment.h"
#include "platform/K_Offscreen.h"

namespace {

constexpr RGB16 kIconWhite = {0xFFFF, 0xFFFF, 0xFFFF};
// The strip's rows are counted in 16 bits by the offscreen layer.
constexpr int64_t kMaxStripRows = 65535;

struct IconCaches {
    IconCache* caches[4] = {nullptr, nullptr, nullptr, nullptr};
    IconCache* currentColour = nullptr;
    IconCache* currentMonochrome = nullptr;
};

IconCaches& Caches()
{
    static IconCaches state;
    return state;
}

// At least 1, because SlotsInUse divides by it: an empty or inverted frame would otherwise divide
// by zero.
int SlotHeight(const RECT& frame) { return std::max<int>(1, frame.bottom - frame.top); }

// The height comes in 64 bits so that a large capacity times the slot height is checked against
// the limit before it is narrowed to int. Null when the size is out of range or the offscreen got
// no pixels.
K_Offscreen* NewWhiteStrip(int width, int64_t height, int depth)
{
    if (height < 1 || height > kMaxStripRows || width < 1)
        return nullptr;
    auto* o = new K_Offscreen;
    const RECT r = {0, 0, width, int(height)};
    if (o->Init(&r, depth, &kIconWhite, 0, 0) != 0 || !o->GetPixelMap().hasPixels) {
        o->Dispose();
        return nullptr;
    }
    return o;
}

} // namespace

IconCache::~IconCache() { Dispose(); }

void IconCache::Dispose()
{
    if (strip_)
        strip_->Dispose();
    strip_ = nullptr;
    capacity_ = 0;
    count_ = 0;
    nextSlot_ = frame_;
}

// Derived from the position of the next free slot, not from count_: with 50-row slots and
// nextSlot_.top at 150, three slots are in use.
int32_t IconCache::SlotsInUse() const { return nextSlot_.top / SlotHeight(frame_); }

int IconCache::Create(int32_t capacity, int depth, const RECT& frame)
{
    // The old strip and its icons go first, so after a failure the cache has no strip and capacity
    // 0, though frame and depth are already the new ones.
    Dispose();
    frame_ = frame;
    nextSlot_ = frame;
    depth_ = depth;
    const int h = SlotHeight(frame);
    strip_ = NewWhiteStrip(frame.right - frame.left, int64_t(std::max<int32_t>(capacity, 1)) * h, depth);
    if (!strip_)
        return -1;
    capacity_ = std::max<int32_t>(capacity, 1);
    return 0;
}

// Whitens the rows from top up to, but not including, bottom, cut to the strip's height. An empty
// range does nothing, which Grow relies on when no rows are left over.
void IconCache::FillWhite(int top, int bottom)
{
    if (!strip_)
        return;
    bottom = std::min(bottom, strip_->GetHeight());
    if (bottom <= top || top < 0)
        return;
    // One row is painted white; the others are copies of its bytes.
    HDC dc = strip_->AcquireDC(nullptr);
    if (dc)
        PatBlt(dc, 0, top, strip_->GetWidth(), 1, WHITENESS);
    strip_->ReleaseDC(dc);
    strip_->LockPixels();
    uint8_t* const* table = strip_->GetRowTable();
    const size_t n = size_t(strip_->GetRowBytes());
    for (int y = top + 1; y < bottom && table; ++y)
        std::memcpy(table[y], table[top], n);
    strip_->UnlockPixels();
}

// Also shrinks, but not below the slots in use. With a strip present the depth argument is not
// used: the strip keeps the depth it was created with.
int IconCache::Grow(int32_t n, int depth, const RECT& frame)
{
    if (!strip_)
        return Create(n, depth, frame);
    const int h = SlotHeight(frame);
    const int32_t used = SlotsInUse();
    n = std::max(n, used);
    n = std::max<int32_t>(n, 1);
    if (n == capacity_)
        return 0;
    // With 50-row slots the limit is 1310. Doubling from 20 reaches 1280 (64000 rows); the next
    // step, 2560, would need 128000 rows and is refused with the strip untouched.
    if (int64_t(n) * h > kMaxStripRows)
        return -4;
    const int width = frame.right - frame.left;
    // The rows in use wait in memory while the strip is re-made; they are bytes of the strip's
    // own layout, so they go back as they came.
    const int rows = count_ > 0 ? std::min(used * h, strip_->GetHeight()) : 0;
    const int32_t oldRowBytes = strip_->GetRowBytes();
    std::vector<uint8_t> saved;
    if (rows > 0) {
        saved.resize(size_t(rows) * size_t(oldRowBytes));
        strip_->LockPixels();
        uint8_t* const* table = strip_->GetRowTable();
        for (int y = 0; y < rows && table; ++y)
            std::memcpy(saved.data() + size_t(y) * size_t(oldRowBytes), table[y], size_t(oldRowBytes));
        strip_->UnlockPixels();
    }
    const RECT old = {0, 0, strip_->GetWidth(), strip_->GetHeight()};
    const RECT bigger = {0, 0, width, n * h};
    const bool resized = strip_->Resize(&bigger, 0) == 0;
    // On failure the strip goes back to its old size with its icons.
    if (!resized)
        strip_->Resize(&old, 0);
    const int total = resized ? bigger.bottom : old.bottom;
    // Runs after either outcome of the resize: the rows below the saved ones turn white, then the
    // saved rows are written back, so nothing depends on what Resize leaves in the pixels.
    FillWhite(rows, total);
    if (rows > 0) {
        strip_->LockPixels();
        uint8_t* const* table = strip_->GetRowTable();
        const size_t n8 = size_t(std::min(oldRowBytes, strip_->GetRowBytes()));
        for (int y = 0; y < rows && y < total && table; ++y)
            std::memcpy(table[y], saved.data() + size_t(y) * size_t(oldRowBytes), n8);
        strip_->UnlockPixels();
    }
    if (!resized)
        return -4;
    capacity_ = n;
    frame_ = frame;
    // The slots keep their order and count, so the next free one again starts right below them.
    nextSlot_ = RECT{0, used * h, width, used * h + h};
    return 0;
}

// A strip has a capacity of at least 1, so doubling does enlarge it. Callers must read nextSlot_
// after this call, since Grow sets it anew.
int IconCache::MakeRoom()
{
    if (!strip_)
        return kIconCacheNoStrip;
    if (SlotsInUse() >= capacity_ || count_ >= capacity_)
        return Grow(capacity_ * 2, depth_, frame_);
    return 0;
}

// On entry `rect` is the area of the source to copy; on success it is overwritten with the slot.
// On failure it is left as it was, and so is the count.
int IconCache::Add(Port* source, RECT* rect, DWORD rop)
{
    if (!strip_)
        return kIconCacheNoStrip;
    if (!source || !rect)
        return -1;
    if (int r = MakeRoom(); r != 0)
        return r;
    const RECT slot = nextSlot_;
    strip_->BeginDraw();
    strip_->CopyBitsFromMode(source, rect, &slot, rop);
    strip_->EndDraw();
    *rect = slot;
    const int h = SlotHeight(frame_);
    nextSlot_.top += h;
    nextSlot_.bottom += h;
    ++count_;
    return 0;
}

int IconCache::TransferIcon(ChunkStream* stream, RECT* rect, DynArray* colours)
{
    if (!stream || !rect)
        return -1;
    const int h = SlotHeight(frame_);
    if (stream->IsWriting() == 1) {
        if (!strip_)
            return kIconCacheNoStrip;
        // One slot high, as wide as the frame and ending no lower than the next free slot's top:
        // with that top at 100, the rectangle from row 50 to row 100 passes and the one from 100
        // to 150 does not.
        const bool slot = rect->bottom - rect->top == h && rect->left == frame_.left
            && rect->right == frame_.right && rect->top >= frame_.top
            && rect->bottom <= nextSlot_.top;
        if (!slot)
            return kIconCacheNotSlot;
        return strip_->StreamImageBody(stream, colours, rect->top, h, 0, kImagePlain);
    }
    if (!strip_)
        return kIconCacheNoStrip;
    // An icon of another size would be cut or leave part of the slot as it was: refused before
    // anything is read into the strip.
    if (int r = CheckIconRecord(stream, frame_); r != 0)
        return r;
    if (int r = MakeRoom(); r != 0)
        return r;
    const RECT slot = nextSlot_;
    const int r = strip_->StreamImageBody(stream, colours, slot.top, h, 0, kImagePlain);
    if (r != 0) {
        // Whatever part of the record was read is wiped: the slot stays free and white.
        FillWhite(slot.top, slot.bottom);
        // Positive results are turned into -1, so a failed read reaches the caller as a negative
        // code.
        return r > 0 ? -1 : r;
    }
    *rect = slot;
    nextSlot_.top += h;
    nextSlot_.bottom += h;
    ++count_;
    return 0;
}

void IconCache::RemoveLast()
{
    if (strip_ && count_ > 0)
        --count_;
}

void IconCache::Reset()
{
    count_ = 0;
    nextSlot_ = frame_;
}

int IconCache::Trim(int32_t n)
{
    n = std::max<int32_t>(n, 1);
    const int32_t used = SlotsInUse();
    // Rounds up to a multiple of n: 23 slots in use with n = 20 give 20 * (42 / 20) = 40. With
    // none in use the product is 0 and one slot is kept.
    int32_t keep = n * ((used + n - 1) / n);
    keep = std::max<int32_t>(keep, 1);
    if (keep < count_)
        keep += n;
    if (!strip_ || keep >= capacity_)
        return 0;
    return Grow(keep, depth_, frame_);
}

void IconCache::Init()
{
    IconCaches& s = Caches();
    // A second call does nothing while the caches exist.
    if (s.caches[0])
        return;
    const RECT frame = {0, 0, kIconSize, kIconSize};
    // 2-D colour, 2-D monochrome, 3-D colour, 3-D monochrome.
    const int depths[4] = {8, 1, 8, 1};
    bool failed = false;
    for (int i = 0; i < 4; ++i) {
        s.caches[i] = new IconCache;
        // Frame and depth are set even for a cache that gets no strip; its Add then answers
        // kIconCacheNoStrip instead of the object being missing.
        s.caches[i]->frame_ = frame;
        s.caches[i]->nextSlot_ = frame;
        s.caches[i]->depth_ = depths[i];
        // After the first failure the rest are left without strips.
        if (!failed && s.caches[i]->Create(kIconCacheCapacity, depths[i], frame) != 0)
            failed = true;
    }
}

void IconCache::Destroy()
{
    IconCaches& s = Caches();
    // Cleared first, as they may point at the caches deleted below.
    s.currentColour = nullptr;
    s.currentMonochrome = nullptr;
    for (IconCache*& c : s.caches) {
        delete c;
        c = nullptr;
    }
}

int CheckIconRecord(ChunkStream* stream, const RECT& frame)
{
    if (StreamBytesLeft(stream) < 4)
        return -1;
    // Peeks at the two 16-bit values that start the record, width and then rows, and seeks back
    // even when reading them failed.
    const int32_t at = stream->GetPosition();
    int16_t width = 0, rows = 0;
    const int r = stream->TransferValueAt(&width, kValueInt16, at) == 0
            && stream->TransferValueAt(&rows, kValueInt16, at + 2) == 0
        ? 0
        : -1;
    stream->Seek(at);
    if (r != 0)
        return r;
    return width == frame.right - frame.left && rows == frame.bottom - frame.top ? 0
                                                                                 : kIconCacheWrongSize;
}

IconCache* GetIconCache(int galleryKind, bool monochrome)
{
    // Index into the order Init uses: kind 3 monochrome is 2 + 1 = 3. A kind other than 3 gets the
    // 2-D pair.
    const int base = galleryKind == 3 ? 2 : 0;
    return Caches().caches[base + (monochrome ? 1 : 0)];
}

void SetCurrentIconCaches(IconCache* colour, IconCache* monochrome)
{
    Caches().currentColour = colour;
    Caches().currentMonochrome = monochrome;
}

IconCache* CurrentColourIconCache() { return Caches().currentColour; }
IconCache* CurrentMonochromeIconCache() { return Caches().currentMonochrome; }
