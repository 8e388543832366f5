// Storage for the model's most numerous small records (surfaces, render records): a document of
// 10,000 objects holds some 70,000 of each, and opening it one heap block at a time spent most
// of its time in the allocator. Records of one size are carved out of large blocks; a freed
// record's place is reused by the next one, and an emptied block is kept for the next records
// or, past a few, handed back to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace slabpool {

// Largest record kept in blocks; larger ones take the heap as usual.
constexpr size_t kLargest = 1024;
// Blocks are aligned to their size, so a record finds its block from its own address. Their
// size is that of a large page: where the system backs them with one, a block costs one page
// fault instead of 512.
constexpr size_t kBlockBytes = size_t(2) << 20;
// Empty blocks kept, over all sizes: a document closed and another opened reuses the first
// one's blocks instead of having the system clear new ones (a third of an open's time went to
// clearing fresh pages when a 10,000-object document's 46 blocks came back but 16 were kept),
// and a record made and dropped in turn does not map and unmap a block each time. Beyond these
// they go back to the system.
constexpr size_t kKeptBlocks = 64;

// Readies blocks for about `bytes` of records about to be made (a document being opened), and
// the pages of about `heapBytes` more of the heap, on helper threads while the caller reads:
// fresh memory is what a first open waits on most, and on a virtual machine the system may take
// 3 ms to hand over each block. Blocks already kept count towards it, and no more than
// kKeptBlocks are readied.
void Prepare(size_t bytes, size_t heapBytes = 0) noexcept;
// Has the helpers fault in these pages of the caller's memory ahead of its use, after what they
// were asked before. What the pages hold is left as it is, even as the caller writes them.
void ReadyPages(void* at, size_t bytes) noexcept;
// A document's records take about this many bytes for each byte of it unpacked (nine and a half
// for one of boxes), and their parts on the heap about one; what a guess too high readies stays
// for the next records.
constexpr size_t kRecordBytesPerDocumentByte = 10;
constexpr size_t kHeapBytesPerDocumentByte = 1;

// The processors this process may run on (fewer than the machine's where it is confined to
// some), as helper threads are counted by.
int Processors() noexcept;

// Maps `bytes` (a whole number of large pages) aligned to a large page, for the system to back
// with large pages where it can; null when it cannot. With reserveOnly the memory is not counted
// against the system's commit until it is used.
void* MapLarge(size_t bytes, bool reserveOnly = false) noexcept;

// Storage for a record of `size` bytes; null when there is no memory.
void* Take(size_t size) noexcept;
// Gives back what Take(size) handed out; null is ignored.
void Give(void* p, size_t size) noexcept;

// Has this thread's records taken from an arena of their own from now on, for a thread that
// makes many while another does too.
void UseOwnArena() noexcept;

// Figures for tests: blocks held and records live for records of `size` bytes.
size_t BlocksHeld(size_t size);
size_t RecordsLive(size_t size);
// Readied blocks no record has yet taken, and the blocks still to be readied.
size_t BlocksReady();
size_t BlocksWanted();
// Gives the empty blocks kept and readied back to the system.
void ReleaseKept();

} // namespace slabpool

// The allocation functions a pooled class declares; its destructor must be virtual or the class
// final, so that the size given back is the one taken.
#define SLABPOOL_ALLOCATION                                                                        \
    static void* operator new(size_t size)                                                         \
    {                                                                                              \
        if (void* p = slabpool::Take(size))                                                        \
            return p;                                                                              \
        throw std::bad_alloc();                                                                    \
    }                                                                                              \
    static void* operator new(size_t size, const std::nothrow_t&) noexcept                        \
    {                                                                                              \
        return slabpool::Take(size);                                                               \
    }                                                                                              \
    static void operator delete(void* p, size_t size) noexcept { slabpool::Give(p, size); }
