#include "model/SlabPool.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define SLABPOOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define SLABPOOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define SLABPOOL_POISON(p, n) ((void)(p), (void)(n))
#define SLABPOOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace slabpool {
namespace {

constexpr size_t kGrain = 16;
constexpr size_t kClasses = kLargest / kGrain + 1;

struct FreeSlot {
    FreeSlot* next;
};

struct Block {
    Block* allPrev = nullptr; // every block of the class, so that what they hold stays reachable
    Block* allNext = nullptr;
    Block* prev = nullptr;
    Block* next = nullptr;
    FreeSlot* freeSlots = nullptr;
    size_t slotBytes = 0;
    size_t used = 0;     // slots handed out at least once, from the front
    size_t capacity = 0;
    size_t live = 0;
    bool listed = false; // in its class's list of blocks with room
};

constexpr size_t kFirstSlot = (sizeof(Block) + 63) / 64 * 64;

struct SizeClass {
    Block* all = nullptr;
    Block* withRoom = nullptr; // blocks that have a free or unused slot
    Block* spare = nullptr;    // empty blocks kept for the next records, linked by next
    size_t blocks = 0;
    size_t live = 0;
};

// Opening a document takes and gives back some 200,000 records on one thread, so the lock is
// nearly always free: a flag taken with one exchange costs a fraction of a mutex's call, and
// the few records a section handles keep any wait short.
class SpinLock {
public:
    void lock() noexcept
    {
        while (taken_.exchange(true, std::memory_order_acquire))
            while (taken_.load(std::memory_order_relaxed))
                sched_yield();
    }
    void unlock() noexcept { taken_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> taken_{false};
};

constinit SpinLock g_lock;

SpinLock& Lock() { return g_lock; }

SizeClass g_classes[kClasses];

size_t g_kept = 0;

size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain; }

Block* MapBlock(size_t slotBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    // From the heap, where the leak checker looks for the pointers the records hold.
    void* at = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (at == nullptr)
        return nullptr;
#else
    static const bool heapKept = [] {
        // Fresh memory is what an open waits on most: on a virtual machine each 4 KB page the
        // system maps costs tens of microseconds. The C library otherwise hands the heap's top
        // back after a document closes and maps its larger arrays afresh each time, its limit
        // moving with what was last freed, so every open faulted in some 150 pages again; with
        // fixed limits the next open finds them in place.
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        return true;
    }();
    (void)heapKept;
    // Twice the size is mapped and trimmed to one aligned block.
    void* raw = mmap(nullptr, kBlockBytes * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
        -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kBlockBytes - 1) & ~(uintptr_t(kBlockBytes) - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + kBlockBytes * 2;
    if (end > aligned + kBlockBytes)
        munmap(reinterpret_cast<void*>(aligned + kBlockBytes), end - aligned - kBlockBytes);
    void* at = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(at, kBlockBytes, MADV_HUGEPAGE);
#endif
#endif
    Block* b = new (at) Block;
    b->slotBytes = slotBytes;
    b->capacity = (kBlockBytes - kFirstSlot) / slotBytes;
    SLABPOOL_POISON(static_cast<char*>(at) + kFirstSlot, kBlockBytes - kFirstSlot);
    return b;
}

void UnmapBlock(Block* b)
{
    SLABPOOL_UNPOISON(b, kBlockBytes);
#if defined(__SANITIZE_ADDRESS__)
    std::free(b);
#else
    munmap(b, kBlockBytes);
#endif
}

void List(SizeClass& c, Block* b)
{
    b->prev = nullptr;
    b->next = c.withRoom;
    if (c.withRoom != nullptr)
        c.withRoom->prev = b;
    c.withRoom = b;
    b->listed = true;
}

void Unlist(SizeClass& c, Block* b)
{
    if (b->prev != nullptr)
        b->prev->next = b->next;
    else
        c.withRoom = b->next;
    if (b->next != nullptr)
        b->next->prev = b->prev;
    b->prev = b->next = nullptr;
    b->listed = false;
}

} // namespace

void* Take(size_t size) noexcept
{
    if (size == 0 || size > kLargest)
        return ::operator new(size == 0 ? 1 : size, std::nothrow);
    const size_t k = ClassOf(size);
    std::lock_guard<SpinLock> guard(Lock());
    SizeClass& c = g_classes[k];
    Block* b = c.withRoom;
    if (b == nullptr) {
        if (c.spare != nullptr) {
            b = c.spare;
            c.spare = b->next;
            b->next = nullptr;
            g_kept--;
        } else {
            b = MapBlock(k * kGrain);
            if (b == nullptr)
                return nullptr;
            b->allNext = c.all;
            if (c.all != nullptr)
                c.all->allPrev = b;
            c.all = b;
            c.blocks++;
        }
        List(c, b);
    }
    void* p;
    if (b->freeSlots != nullptr) {
        FreeSlot* slot = b->freeSlots;
        SLABPOOL_UNPOISON(slot, sizeof(FreeSlot));
        b->freeSlots = slot->next;
        p = slot;
    } else {
        p = reinterpret_cast<char*>(b) + kFirstSlot + b->used * b->slotBytes;
        b->used++;
    }
    b->live++;
    c.live++;
    if (b->freeSlots == nullptr && b->used == b->capacity)
        Unlist(c, b);
    SLABPOOL_UNPOISON(p, size);
    return p;
}

void Give(void* p, size_t size) noexcept
{
    if (p == nullptr)
        return;
    if (size == 0 || size > kLargest) {
        ::operator delete(p);
        return;
    }
    const size_t k = ClassOf(size);
    Block* b = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(kBlockBytes) - 1));
    std::lock_guard<SpinLock> guard(Lock());
    SizeClass& c = g_classes[k];
    SLABPOOL_POISON(p, b->slotBytes);
    SLABPOOL_UNPOISON(p, sizeof(FreeSlot));
    auto* slot = static_cast<FreeSlot*>(p);
    slot->next = b->freeSlots;
    SLABPOOL_POISON(p, sizeof(FreeSlot));
    b->freeSlots = slot;
    b->live--;
    c.live--;
    if (b->live == 0) {
        if (b->listed)
            Unlist(c, b);
        if (g_kept < kKeptBlocks) {
            // An empty block starts again from its front.
            b->freeSlots = nullptr;
            b->used = 0;
            b->next = c.spare;
            c.spare = b;
            g_kept++;
        } else {
            if (b->allPrev != nullptr)
                b->allPrev->allNext = b->allNext;
            else
                c.all = b->allNext;
            if (b->allNext != nullptr)
                b->allNext->allPrev = b->allPrev;
            UnmapBlock(b);
            c.blocks--;
        }
        return;
    }
    if (!b->listed)
        List(c, b);
}

size_t BlocksHeld(size_t size)
{
    std::lock_guard<SpinLock> guard(Lock());
    return size == 0 || size > kLargest ? 0 : g_classes[ClassOf(size)].blocks;
}

size_t RecordsLive(size_t size)
{
    std::lock_guard<SpinLock> guard(Lock());
    return size == 0 || size > kLargest ? 0 : g_classes[ClassOf(size)].live;
}

} // namespace slabpool
