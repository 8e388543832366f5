#include "model/SlabPool.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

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
    uint8_t arena = 0;
};

constexpr size_t kFirstSlot = (sizeof(Block) + 63) / 64 * 64;

struct SizeClass {
    Block* all = nullptr;
    Block* withRoom = nullptr; // blocks that have a free or unused slot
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

// Each thread that makes many records at once beside another (a helper building shapes while
// the reader parses) takes them from an arena of its own: sharing one lock and one set of
// lists, the two spent their time handing the lock and the lists' memory back and forth. A
// record goes back to its block's arena, from whichever thread.
struct Arena {
    SpinLock lock;
    SizeClass classes[kClasses];
};
constexpr size_t kArenas = 4;
Arena g_arenas[kArenas];
std::atomic<size_t> g_nextArena{0};
thread_local uint8_t t_arena = 0;


size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain; }

#if !defined(__SANITIZE_ADDRESS__)
// Blocks are carved out of large reserved regions, and one given back has its pages returned
// but keeps its place. Mapping and unmapping each block on its own changed the process's map
// every time, and while one thread did, every other thread's page faults waited: the helpers
// readying blocks held up the very reader they were for.
constexpr size_t kRegionBlocks = 128;
// Larger heap blocks are mapped on their own.
constexpr int kHeapMapThreshold = 4 << 20;
std::mutex g_regionLock;
uintptr_t g_regionNext = 0; // the next block never handed out, and the end of its region
uintptr_t g_regionEnd = 0;
std::vector<void*>* g_returned = nullptr; // blocks whose pages went back, their places free

void* CarveBlock()
{
    std::lock_guard<std::mutex> l(g_regionLock);
    if (g_returned != nullptr && !g_returned->empty()) {
        void* at = g_returned->back();
        g_returned->pop_back();
        return at;
    }
    if (g_regionNext == g_regionEnd) {
        const size_t bytes = kRegionBlocks * kBlockBytes;
        void* region = MapLarge(bytes, true);
        if (region == nullptr)
            return nullptr;
        g_regionNext = reinterpret_cast<uintptr_t>(region);
        g_regionEnd = g_regionNext + bytes;
    }
    void* at = reinterpret_cast<void*>(g_regionNext);
    g_regionNext += kBlockBytes;
    return at;
}

// Sets the C library's heap limits, once.
void KeepHeap()
{
    static const bool kept = [] {
        // Fresh memory is what an open waits on most: on a virtual machine each 4 KB page the
        // system maps costs tens of microseconds. The C library otherwise hands the heap's top
        // back after a document closes and maps its larger arrays afresh each time, its limit
        // moving with what was last freed, so every open faulted in some 150 pages again; with
        // fixed limits the next open finds them in place.
        mallopt(M_MMAP_THRESHOLD, kHeapMapThreshold);
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        // The heap grows in large steps: each step changes the process's map, which waits for
        // every page fault under way, the helpers' among them.
        mallopt(M_TOP_PAD, 16 << 20);
        return true;
    }();
    (void)kept;
}
#endif

// A block's worth of memory aligned to its size, not yet a block; null when there is none.
void* MapRaw()
{
#if defined(__SANITIZE_ADDRESS__)
    // From the heap, where the leak checker looks for the pointers the records hold.
    return std::aligned_alloc(kBlockBytes, kBlockBytes);
#else
    KeepHeap();
    return CarveBlock();
#endif
}

// Memory readied ahead of the records, linked through its first word. Its own lock: the helpers
// would wait long for the records' lock, which the reader takes and gives back all the time.
struct ReadyBlock {
    ReadyBlock* next;
};
std::mutex g_readyLock;
ReadyBlock* g_ready = nullptr;
std::atomic<size_t> g_readyCount{0};

void* TakeReady()
{
    std::lock_guard<std::mutex> l(g_readyLock);
    ReadyBlock* r = g_ready;
    if (r != nullptr) {
        g_ready = r->next;
        g_readyCount--;
    }
    return r;
}

// Puts a block's memory at the front of the ready list, with its lock held.
void PushReadyLocked(void* at)
{
    auto* r = static_cast<ReadyBlock*>(at);
    r->next = g_ready;
    g_ready = r;
    g_readyCount++;
}

// Keeps an emptied block's memory for the next block wanted; false when enough are kept.
bool KeepReady(Block* b)
{
    SLABPOOL_UNPOISON(b, sizeof(ReadyBlock));
    std::lock_guard<std::mutex> l(g_readyLock);
    if (g_readyCount >= kKeptBlocks)
        return false;
    PushReadyLocked(b);
    return true;
}

Block* MapBlock(size_t slotBytes)
{
    void* at = TakeReady();
    if (at == nullptr && (at = MapRaw()) == nullptr)
        return nullptr;
    Block* b = new (at) Block;
    b->slotBytes = slotBytes;
    b->capacity = (kBlockBytes - kFirstSlot) / slotBytes;
    SLABPOOL_POISON(static_cast<char*>(at) + kFirstSlot, kBlockBytes - kFirstSlot);
    return b;
}

// The helpers that ready blocks, and pages of the heap. Never destroyed: they may still be
// waiting as the program ends.
struct Helper {
    std::mutex lock;
    std::condition_variable wake;
    size_t wanted = 0;   // blocks no thread has yet taken up
    size_t underway = 0; // blocks and pieces of ranges being readied
    std::deque<std::pair<uintptr_t, uintptr_t>> ranges; // pages still to be readied, in order
    int threads = 0;
};

// Ranges are readied in pieces this large: the system holds the process's map while it readies
// one, and the reader's own changes to the map wait that long.
constexpr uintptr_t kPiece = uintptr_t(256) << 10;

// The system readies fresh memory on several processors at once about as fast as on one each,
// so a few threads share the blocks, one processor left for the reader.
int HelperThreads()
{
    const int processors = Processors();
    return processors <= 2 ? 1 : std::min(processors - 1, 3);
}

Helper& TheHelper()
{
    static Helper* helper = new Helper;
    return *helper;
}

void ReadyOneBlock()
{
    void* raw = MapRaw();
    if (raw != nullptr) {
        // One write a page has the system map and clear it here instead of in the reader.
        // Not by asking it to populate the range: that holds the process's map for the
        // whole block, and the reader's heap could not grow meanwhile.
        for (size_t at = 0; at < kBlockBytes; at += 4096)
            static_cast<volatile char*>(raw)[at] = 0;
        std::lock_guard<std::mutex> guard(g_readyLock);
        PushReadyLocked(raw);
    }
    Helper& h = TheHelper();
    std::lock_guard<std::mutex> l(h.lock);
    h.underway--;
    // Out of memory ends the round: the records map their own or fail as before.
    if (raw == nullptr)
        h.wanted = 0;
}

void ReadyHelper()
{
    Helper& h = TheHelper();
    for (bool heapTurn = false;; heapTurn = !heapTurn) {
        uintptr_t piece = 0, pieceEnd = 0;
        {
            std::unique_lock<std::mutex> l(h.lock);
            h.wake.wait(l, [&h] { return h.wanted > 0 || !h.ranges.empty(); });
            // Blocks and ranges by turns, as the reader takes both from the start.
            if (!h.ranges.empty() && (heapTurn || h.wanted == 0)) {
                auto& [next, end] = h.ranges.front();
                piece = next;
                pieceEnd = std::min(next + kPiece, end);
                next = pieceEnd;
                if (next == end)
                    h.ranges.pop_front();
            } else
                h.wanted--;
            h.underway++;
        }
        if (piece == 0) {
            ReadyOneBlock();
            continue;
        }
#ifdef MADV_POPULATE_WRITE
        // The pages may be in use already: asked to populate them, the system maps the missing
        // ones and changes none.
        madvise(reinterpret_cast<void*>(piece), pieceEnd - piece, MADV_POPULATE_WRITE);
#endif
        std::lock_guard<std::mutex> l(h.lock);
        h.underway--;
    }
}

// Gives a block's memory back to the system.
void ReleaseRaw(void* at)
{
#if defined(__SANITIZE_ADDRESS__)
    std::free(at);
#else
    // The pages go back; the place is kept for a later block.
    madvise(at, kBlockBytes, MADV_DONTNEED);
    std::lock_guard<std::mutex> l(g_regionLock);
    if (g_returned == nullptr)
        g_returned = new std::vector<void*>;
    g_returned->push_back(at);
#endif
}

void UnmapBlock(Block* b)
{
    SLABPOOL_UNPOISON(b, kBlockBytes);
    ReleaseRaw(b);
}

// Takes a block out of the list of all its class's blocks.
void Forget(SizeClass& c, Block* b)
{
    if (b->allPrev != nullptr)
        b->allPrev->allNext = b->allNext;
    else
        c.all = b->allNext;
    if (b->allNext != nullptr)
        b->allNext->allPrev = b->allPrev;
    c.blocks--;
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

namespace {

// Starts the helpers not yet running, with the helper's lock held; false when there is nothing
// for them to do or no thread could be had, in which case the callers ready their own memory.
bool StartHelpers(Helper& h)
{
    if (h.wanted == 0 && h.ranges.empty())
        return false;
    for (const int n = HelperThreads(); h.threads < n; h.threads++) {
        try {
            std::thread(ReadyHelper).detach();
        } catch (...) {
            if (h.threads == 0) {
                h.wanted = 0;
                h.ranges.clear();
                return false;
            }
            break;
        }
    }
    return true;
}

} // namespace

int Processors() noexcept
{
    static const int count = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
            return CPU_COUNT(&set);
        return std::max(1, int(std::thread::hardware_concurrency()));
    }();
    return count;
}

void* MapLarge(size_t bytes, bool reserveOnly) noexcept
{
    // One large page more is mapped and the ends trimmed to the alignment.
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (reserveOnly ? MAP_NORESERVE : 0);
    void* raw = mmap(nullptr, bytes + kBlockBytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kBlockBytes - 1) & ~(uintptr_t(kBlockBytes) - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + bytes + kBlockBytes;
    if (end > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void Prepare(size_t bytes, size_t heapBytes) noexcept
{
    const size_t blocks
        = std::min(bytes / kBlockBytes + (bytes % kBlockBytes != 0 ? 1 : 0), kKeptBlocks);
    const size_t have = g_readyCount;
    Helper& h = TheHelper();
    bool started;
    {
        std::lock_guard<std::mutex> l(h.lock);
        const size_t coming = have + h.underway;
        if (blocks > coming)
            h.wanted = std::max(h.wanted, blocks - coming);
        started = StartHelpers(h);
    }
    if (started)
        h.wake.notify_all();
#if !defined(__SANITIZE_ADDRESS__)
    if (heapBytes > 0) {
        KeepHeap();
        // A block too large for the heap's free lists comes from its top, where the records'
        // heap parts will come from too, so it marks where they start; taking it makes the heap
        // grow first if it must, by its pad at least. It is given back once the pages from
        // there on are asked for.
        if (void* probe = std::malloc(size_t(kHeapMapThreshold) - 4096)) {
            const auto start = reinterpret_cast<uintptr_t>(probe);
            const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
            const uintptr_t end = std::min(start + std::min(heapBytes, size_t(64) << 20), top);
            if (end > start)
                ReadyPages(probe, end - start);
            std::free(probe);
        }
    }
#else
    (void)heapBytes;
#endif
}

void ReadyPages(void* at, size_t bytes) noexcept
{
    const auto start = reinterpret_cast<uintptr_t>(at) & ~uintptr_t(4095);
    const uintptr_t end = reinterpret_cast<uintptr_t>(at) + bytes;
    if (bytes == 0 || end <= start)
        return;
    Helper& h = TheHelper();
    {
        std::lock_guard<std::mutex> l(h.lock);
        h.ranges.emplace_back(start, end);
        if (!StartHelpers(h))
            return;
    }
    h.wake.notify_all();
}

void* Take(size_t size) noexcept
{
    if (size == 0 || size > kLargest)
        return ::operator new(size == 0 ? 1 : size, std::nothrow);
    const size_t k = ClassOf(size);
    Arena& a = g_arenas[t_arena];
    std::lock_guard<SpinLock> guard(a.lock);
    SizeClass& c = a.classes[k];
    Block* b = c.withRoom;
    if (b == nullptr) {
        b = MapBlock(k * kGrain);
        if (b == nullptr)
            return nullptr;
        b->arena = t_arena;
        b->allNext = c.all;
        if (c.all != nullptr)
            c.all->allPrev = b;
        c.all = b;
        c.blocks++;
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
    Arena& a = g_arenas[b->arena];
    std::lock_guard<SpinLock> guard(a.lock);
    SizeClass& c = a.classes[k];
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
        Forget(c, b);
        // Kept with the readied ones, its pages in place, for the next records of any size
        // and any arena: which thread makes which records changes from one open to the next.
        if (!KeepReady(b))
            UnmapBlock(b);
        return;
    }
    if (!b->listed)
        List(c, b);
}

namespace {
// A figure of the class of `size` records, summed over the arenas.
size_t OverArenas(size_t size, size_t SizeClass::*figure)
{
    if (size == 0 || size > kLargest)
        return 0;
    size_t sum = 0;
    for (Arena& a : g_arenas) {
        std::lock_guard<SpinLock> guard(a.lock);
        sum += a.classes[ClassOf(size)].*figure;
    }
    return sum;
}
} // namespace

size_t BlocksHeld(size_t size) { return OverArenas(size, &SizeClass::blocks); }

void ReleaseKept()
{
    while (void* at = TakeReady())
        ReleaseRaw(at);
}

size_t BlocksReady() { return g_readyCount; }

size_t BlocksWanted()
{
    Helper& h = TheHelper();
    std::lock_guard<std::mutex> l(h.lock);
    return h.wanted + h.underway + h.ranges.size();
}

size_t RecordsLive(size_t size) { return OverArenas(size, &SizeClass::live); }

void UseOwnArena() noexcept
{
    if (t_arena == 0)
        t_arena = uint8_t(1 + g_nextArena.fetch_add(1, std::memory_order_relaxed) % (kArenas - 1));
}

} // namespace slabpool
