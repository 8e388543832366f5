#include "model/SlabPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <sys/mman.h>
#include <thread>
#include <vector>

#include "model/DesignSurface.h"
#include "model/SurfaceRender.h"

namespace {

// A size no model record has, so the counts below are this test's own.
constexpr size_t kSlabTestSize = 200;

// Takes `count` records of the test's size from the pool, each one there.
void TakeRecords(size_t count, std::vector<void*>* taken)
{
    taken->reserve(count);
    for (size_t i = 0; i < count; i++) {
        void* p = slabpool::Take(kSlabTestSize);
        ASSERT_NE(p, nullptr);
        taken->push_back(p);
    }
}

TEST(SlabPool, RecordsKeepTheirBytesWhileOthersComeAndGo)
{
    std::mt19937 random(7);
    struct Held {
        unsigned char* p;
        unsigned char mark;
    };
    std::vector<Held> held;
    // Enough records to span several blocks, dropped and taken again in a shuffled order.
    for (int round = 0; round < 4; round++) {
        for (int i = 0; i < 30000; i++) {
            auto* p = static_cast<unsigned char*>(slabpool::Take(kSlabTestSize));
            ASSERT_NE(p, nullptr);
            const auto mark = static_cast<unsigned char>(random());
            std::memset(p, mark, kSlabTestSize);
            held.push_back({p, mark});
        }
        std::shuffle(held.begin(), held.end(), random);
        for (size_t i = held.size() / 3; i < held.size(); i++)
            slabpool::Give(held[i].p, kSlabTestSize);
        held.resize(held.size() / 3);
        for (const Held& h : held)
            for (size_t k = 0; k < kSlabTestSize; k++)
                ASSERT_EQ(h.p[k], h.mark) << "record overwritten";
    }
    std::set<unsigned char*> distinct;
    for (const Held& h : held)
        distinct.insert(h.p);
    EXPECT_EQ(distinct.size(), held.size()) << "one place handed out twice";
    EXPECT_EQ(slabpool::RecordsLive(kSlabTestSize), held.size());
    // Each place is aligned for any record.
    for (const Held& h : held)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(h.p) % 16, 0u);
    for (const Held& h : held)
        slabpool::Give(h.p, kSlabTestSize);
    EXPECT_EQ(slabpool::RecordsLive(kSlabTestSize), 0u);
    EXPECT_LE(slabpool::BlocksHeld(kSlabTestSize), slabpool::kKeptBlocks);
}

TEST(SlabPool, EmptiedBlocksBeyondTheKeptFewGoBack)
{
    // A few more blocks' worth of records than are kept empty.
    const size_t perBlock = slabpool::kBlockBytes / kSlabTestSize;
    const size_t count = perBlock * (slabpool::kKeptBlocks + 4);
    std::vector<void*> taken;
    ASSERT_NO_FATAL_FAILURE(TakeRecords(count, &taken));
    EXPECT_GT(slabpool::BlocksHeld(kSlabTestSize), slabpool::kKeptBlocks + 2);
    for (void* p : taken)
        slabpool::Give(p, kSlabTestSize);
    EXPECT_EQ(slabpool::RecordsLive(kSlabTestSize), 0u);
    EXPECT_LE(slabpool::BlocksHeld(kSlabTestSize), slabpool::kKeptBlocks);
    EXPECT_LE(slabpool::BlocksReady(), slabpool::kKeptBlocks);
    // The kept blocks serve the next records.
    void* again = slabpool::Take(kSlabTestSize);
    EXPECT_LE(slabpool::BlocksHeld(kSlabTestSize), slabpool::kKeptBlocks);
    slabpool::Give(again, kSlabTestSize);
}

TEST(SlabPool, AClosedDocumentsBlocksWaitForTheNextOpen)
{
    // 24 blocks' worth: some 5,000 objects' records. Given back as a document closes, they stay,
    // so that opening the next one does not have the system clear as many fresh pages.
    const size_t blocks = 24;
    const size_t count = slabpool::kBlockBytes / kSlabTestSize * blocks;
    std::vector<void*> taken;
    ASSERT_NO_FATAL_FAILURE(TakeRecords(count, &taken));
    const size_t held = slabpool::BlocksHeld(kSlabTestSize);
    ASSERT_GE(held, blocks);
    for (void* p : taken)
        slabpool::Give(p, kSlabTestSize);
    EXPECT_EQ(slabpool::RecordsLive(kSlabTestSize), 0u);
    EXPECT_GE(slabpool::BlocksReady(), blocks - 1);
    // The next records take those blocks: none is added.
    for (size_t i = 0; i < count; i++)
        taken[i] = slabpool::Take(kSlabTestSize);
    EXPECT_EQ(slabpool::BlocksHeld(kSlabTestSize), held);
    for (void* p : taken)
        slabpool::Give(p, kSlabTestSize);
}

TEST(SlabPool, SurfacesAndRenderRecordsTakeAndLeaveTheirBlocks)
{
    const size_t surfacesBefore = slabpool::RecordsLive(sizeof(DesignSurface));
    const size_t recordsBefore = slabpool::RecordsLive(sizeof(SurfaceRender));
    std::vector<Surface*> surfaces;
    std::vector<SurfaceRender*> records;
    for (int i = 0; i < 5000; i++) {
        surfaces.push_back(new (std::nothrow) DesignSurface());
        records.push_back(new SurfaceRender());
    }
    EXPECT_EQ(slabpool::RecordsLive(sizeof(DesignSurface)), surfacesBefore + 5000);
    EXPECT_EQ(slabpool::RecordsLive(sizeof(SurfaceRender)), recordsBefore + 5000);
    for (Surface* s : surfaces)
        delete s; // through the base, as Destroy ends a surface
    for (SurfaceRender* r : records)
        delete r;
    EXPECT_EQ(slabpool::RecordsLive(sizeof(DesignSurface)), surfacesBefore);
    EXPECT_EQ(slabpool::RecordsLive(sizeof(SurfaceRender)), recordsBefore);
}

// Waits for the helpers to ready what was asked of them; false if they have not in minutes.
bool ReadiedInTime()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (slabpool::BlocksWanted() != 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(SlabPool, APreparedOpenFindsItsBlocksReadied)
{
    // A size of its own, so that no block kept for it serves the records instead.
    constexpr size_t kSize = 1008;
    // Whatever an earlier open asked for is ready before the count starts from nothing.
    ASSERT_TRUE(ReadiedInTime());
    slabpool::ReleaseKept();
    ASSERT_EQ(slabpool::BlocksReady(), 0u);
    slabpool::Prepare(3 * slabpool::kBlockBytes + 1);
    ASSERT_TRUE(ReadiedInTime());
    EXPECT_EQ(slabpool::BlocksReady(), 4u);
    // Asking again for less, or as much, readies nothing more.
    slabpool::Prepare(2 * slabpool::kBlockBytes);
    slabpool::Prepare(4 * slabpool::kBlockBytes);
    ASSERT_TRUE(ReadiedInTime());
    EXPECT_EQ(slabpool::BlocksReady(), 4u);

    // Two blocks' worth of records take two readied blocks and keep their bytes.
    const size_t perBlock = slabpool::kBlockBytes / kSize - 1;
    const size_t heldBefore = slabpool::BlocksHeld(kSize);
    std::vector<unsigned char*> taken;
    for (size_t i = 0; i < 2 * perBlock; i++) {
        auto* p = static_cast<unsigned char*>(slabpool::Take(kSize));
        ASSERT_NE(p, nullptr);
        std::memset(p, int(i % 251), kSize);
        taken.push_back(p);
    }
    EXPECT_EQ(slabpool::BlocksHeld(kSize), heldBefore + 2);
    EXPECT_EQ(slabpool::BlocksReady(), 2u);
    for (size_t i = 0; i < taken.size(); i++)
        ASSERT_EQ(taken[i][kSize - 1], i % 251) << "record " << i;
    for (unsigned char* p : taken)
        slabpool::Give(p, kSize);

    // Emptied blocks are kept with the readied ones and count towards what is asked: two
    // emptied and two readied are the four asked for, and none is readied besides.
    EXPECT_EQ(slabpool::BlocksReady(), 4u);
    slabpool::Prepare(4 * slabpool::kBlockBytes);
    ASSERT_TRUE(ReadiedInTime());
    EXPECT_EQ(slabpool::BlocksReady(), 4u);

    // However much is asked, no more than the kept blocks' limit is readied.
    slabpool::ReleaseKept();
    slabpool::Prepare(~size_t(0));
    ASSERT_TRUE(ReadiedInTime());
    EXPECT_EQ(slabpool::BlocksReady(), slabpool::kKeptBlocks);
    slabpool::ReleaseKept();
    EXPECT_EQ(slabpool::BlocksReady(), 0u);
    EXPECT_EQ(slabpool::BlocksHeld(kSize), heldBefore);
}

TEST(SlabPool, ReadiedPagesAreMappedAndKeepWhatTheyHold)
{
    constexpr size_t kPage = 4096, kPages = 300;
    auto* at = static_cast<unsigned char*>(mmap(
        nullptr, kPages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(at, MAP_FAILED);
    // What the caller wrote before and while the pages are readied stays.
    std::memset(at + 5 * kPage, 0xA5, kPage);
    slabpool::ReadyPages(at + 3, kPages * kPage - 3);
    std::memset(at + 200 * kPage + 17, 0x5A, 100);
    ASSERT_TRUE(ReadiedInTime());
    std::vector<unsigned char> resident(kPages);
    ASSERT_EQ(mincore(at, kPages * kPage, resident.data()), 0);
    for (size_t i = 0; i < kPages; i++)
        EXPECT_TRUE(resident[i] & 1) << "page " << i << " not mapped";
    for (size_t i = 0; i < kPages * kPage; i++) {
        const bool first = i >= 5 * kPage && i < 6 * kPage;
        const bool second = i >= 200 * kPage + 17 && i < 200 * kPage + 117;
        ASSERT_EQ(at[i], first ? 0xA5 : second ? 0x5A : 0) << "byte " << i;
    }
    munmap(at, kPages * kPage);
}

// Records made on threads with arenas of their own, and on this one, given back from threads
// other than their makers': each goes back to its own block, and what is left holds its bytes.
TEST(SlabPool, RecordsGoBackToTheirMakersArenas)
{
    constexpr size_t kSize = 208; // another size no record has
    const size_t liveBefore = slabpool::RecordsLive(kSize);
    constexpr int kThreads = 3, kEach = 20000;
    std::vector<std::vector<unsigned char*>> made(kThreads + 1);
    std::vector<std::thread> makers;
    for (int t = 0; t < kThreads; t++)
        makers.emplace_back([t, &made] {
            slabpool::UseOwnArena();
            for (int i = 0; i < kEach; i++) {
                auto* p = static_cast<unsigned char*>(slabpool::Take(kSize));
                if (p == nullptr)
                    return;
                std::memset(p, t + 1, kSize);
                made[size_t(t)].push_back(p);
            }
        });
    for (int i = 0; i < kEach; i++) {
        auto* p = static_cast<unsigned char*>(slabpool::Take(kSize));
        ASSERT_NE(p, nullptr);
        std::memset(p, kThreads + 1, kSize);
        made[kThreads].push_back(p);
    }
    for (std::thread& t : makers)
        t.join();
    for (const auto& list : made)
        ASSERT_EQ(list.size(), size_t(kEach));
    EXPECT_EQ(slabpool::RecordsLive(kSize), liveBefore + size_t(kThreads + 1) * kEach);
    // Each thread gives back another's records, every other one; this one the rest.
    std::vector<std::thread> givers;
    for (int t = 0; t <= kThreads; t++)
        givers.emplace_back([t, &made] {
            auto& list = made[size_t((t + 1) % (kThreads + 1))];
            for (size_t i = 0; i < list.size(); i += 2) {
                slabpool::Give(list[i], kSize);
                list[i] = nullptr;
            }
        });
    for (std::thread& t : givers)
        t.join();
    for (size_t t = 0; t < made.size(); t++)
        for (unsigned char* p : made[t])
            if (p != nullptr) {
                ASSERT_EQ(p[0], t + 1);
                ASSERT_EQ(p[kSize - 1], t + 1);
                slabpool::Give(p, kSize);
            }
    EXPECT_EQ(slabpool::RecordsLive(kSize), liveBefore);
    EXPECT_LE(slabpool::BlocksHeld(kSize), slabpool::kKeptBlocks)
        << "emptied blocks are kept spare or go back";
}

TEST(SlabPool, LargeRecordsTakeTheHeap)
{
    void* p = slabpool::Take(slabpool::kLargest + 1);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, slabpool::kLargest + 1);
    EXPECT_EQ(slabpool::RecordsLive(slabpool::kLargest + 1), 0u);
    slabpool::Give(p, slabpool::kLargest + 1);
}

} // namespace
