// The icon strips of the galleries on show: one long offscreen per gallery kind and icon kind,
// holding 50 x 50 icons one under the other, that grows as icons are added.
#pragma once
#include <cstdint>

#include "win32/windows.h"

class ChunkStream;
class DynArray;
class K_Offscreen;
class Port;

// No strip (its creation failed).
constexpr int kIconCacheNoStrip = -513;
// A rectangle that is not a slot in use.
constexpr int kIconCacheNotSlot = -514;
// An icon record of another size than the cache's frame.
constexpr int kIconCacheWrongSize = -515;

// Slot size and capacity of the program's caches.
constexpr int kIconSize = 50;
constexpr int32_t kIconCacheCapacity = 20;

class IconCache {
public:
    IconCache() = default;
    ~IconCache();
    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;

    // The program's four caches (start-up and shut-down steps).
    static void Init();
    static void Destroy();

    // count 0, a white strip of `capacity` slots of the frame's size at the depth.
    int Create(int32_t capacity, int depth, const RECT& frame);
    // The strip holds n slots (never fewer than those in use), keeping the stored icons.
    int Grow(int32_t n, int depth, const RECT& frame);
    // Copies the source rectangle into the next slot; the slot comes back through `rect`.
    int Add(Port* source, RECT* rect, DWORD rop);
    // Writing: the icon at `rect` as an image record. Reading: one image record into the next
    // slot, whose rectangle comes back through `rect`. `colours` null: the record's own table.
    int TransferIcon(ChunkStream* stream, RECT* rect, DynArray* colours);
    void RemoveLast();
    void Reset();
    // Shrinks the strip to the slots in use rounded up to a multiple of n.
    int Trim(int32_t n);
    RECT GetNextRect() const { return nextSlot_; }
    // Frees the strip; the cache keeps no icons.
    void Dispose();

    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    int32_t SlotsInUse() const;
    const RECT& GetFrame() const { return frame_; }
    K_Offscreen* GetStrip() const { return strip_; }
    int GetDepth() const { return depth_; }

private:
    // Room for one more icon, growing by doubling.
    int MakeRoom();
    void FillWhite(int top, int bottom);

    int32_t count_ = 0;
    int32_t capacity_ = 0;
    RECT nextSlot_ = {0, 0, 0, 0};
    RECT frame_ = {0, 0, kIconSize, kIconSize};
    K_Offscreen* strip_ = nullptr;
    int depth_ = 0;
};

// Reading: 0 when the image record the stream stands at is of the frame's size, else
// kIconCacheWrongSize (or -1 when not even its size is there). The stream does not move.
int CheckIconRecord(ChunkStream* stream, const RECT& frame);

// The program's caches: kind 2 or 3 (2-D or 3-D galleries), colour or monochrome. Null before
// IconCache::Init and after IconCache::Destroy.
IconCache* GetIconCache(int galleryKind, bool monochrome);

// The pair that readers and builders fill, or none (items then get offscreens of their own).
void SetCurrentIconCaches(IconCache* colour, IconCache* monochrome);
IconCache* CurrentColourIconCache();
IconCache* CurrentMonochromeIconCache();
