/*
 * These tests pin down a growable array of fixed-size, untyped elements: how its count, capacity
 * and byte size move together, which error code each refusal gives, and what stays unchanged after
 * one. Items and Fill move 4-byte integers in and out, so whole contents can be compared in one
 * line. Failed allocations are forced through BlockAllocFailHook, which is shared state and is
 * therefore cleared before the results are checked. The sorting tests supply an order by
 * overriding Compare, and the transfer test passes an array through a ChunkStream and back.
 */
#include "platform/DynArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/BlockAlloc.h"
#include "platform/ChunkStream.h"

namespace {

// Each element is copied into a 4-byte integer, so the array's element size must not exceed 4. A
// larger one would write past v.
std::vector<int32_t> Items(const DynArray& a)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < a.GetCount(); i++) {
        int32_t v = 0;
        a.GetItem(i, &v);
        out.push_back(v);
    }
    return out;
}

// The results of Append are ignored, so a refused element shows up only when the contents are
// checked later.
void Fill(DynArray& a, std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
        a.Append(&v);
}

TEST(DynArrayTest, InitRoundsCapacityToTheGrowthStep)
{
    struct Case {
        int32_t count, size, step;
        int32_t capacity, growthStep;
    };
    // Capacity is the count rounded up to a multiple of the growth step, and at least one step: 10
    // with step 4 gives 12, 8 stays 8, and 0 with step 16 gives 16. A step of 0 is taken as 1.
    const Case cases[] = {
        {0, 4, 0, 1, 1},
        {10, 4, 4, 12, 4},
        {8, 4, 4, 8, 4},
        {0, 8, 16, 16, 16},
        {1, 1, 4096, 4096, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << "," << c.size << "," << c.step);
        DynArray a;
        ASSERT_EQ(a.Init(c.count, c.size, c.step), 0);
        EXPECT_EQ(a.GetCount(), c.count);
        EXPECT_EQ(a.GetCapacity(), c.capacity);
        EXPECT_EQ(a.GetGrowthStep(), c.growthStep);
        EXPECT_EQ(a.GetByteSize(), c.count * c.size);
        EXPECT_EQ(a.GetLockCount(), 0);
        const uint8_t* p = static_cast<const uint8_t*>(a.Lock());
        // The check runs to the capacity, not the count, so the spare room must be zero as well.
        for (int32_t i = 0; i < c.capacity * c.size; i++)
            ASSERT_EQ(p[i], 0);
        a.Unlock();
    }
}

TEST(DynArrayTest, InitThatCannotAllocateAnswersOutOfMemory)
{
    DynArray a;
    // The block would need 2^30 * 16 = 2^34 bytes, a product that wraps to 0 in 32 bits. Init has
    // to report the failure and leave an empty array that can still be queried.
    EXPECT_EQ(a.Init(0x40000000, 16, 1), kArrayNoMemory);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
    EXPECT_EQ(a.GetByteSize(), 0);
    // The key is just some readable address, since an empty array has nothing to compare it with.
    EXPECT_EQ(a.Find(&a), kArrayNotFound);
    EXPECT_EQ(DynArray::Create(0x40000000, 16, 1), nullptr);
}

// Looking from both ends finds every element held once where Find does, in lists of odd and
// even length, and nothing in an empty or unset array.
TEST(DynArrayTest, FindFromEndsAgreesWithFind)
{
    // This array never gets an Init, and a search must still answer that nothing was found.
    DynArray unset;
    int32_t key = 1;
    EXPECT_EQ(unset.FindFromEnds(&key), kArrayNotFound);
    for (int32_t n = 0; n <= 7; ++n) {
        DynArray a;
        ASSERT_EQ(a.Init(0, 4, 4), 0);
        for (int32_t i = 0; i < n; ++i) {
            // The values 3, 13, 23 and so on are all different. With duplicates, a search from
            // both ends could meet another copy than Find does.
            const int32_t v = 10 * i + 3;
            a.Append(&v);
        }
        // The probes cover values below, between and just above the elements. With n = 3, probe 23
        // is found at index 2, while 33 is the next value in the series and is absent.
        for (int32_t probe = -1; probe <= 10 * n + 3; ++probe) {
            EXPECT_EQ(a.FindFromEnds(&probe), a.Find(&probe)) << n << " " << probe;
            if (probe % 10 == 3 && probe < 10 * n) {
                EXPECT_EQ(a.FindFromEnds(&probe), probe / 10) << n << " " << probe;
            }
        }
    }
}

TEST(DynArrayTest, GrowsByExactlyOneStepAndKeepsContents)
{
    DynArray a;
    ASSERT_EQ(a.Init(0, 4, 3), 0);
    for (int32_t i = 0; i < 7; i++) {
        EXPECT_EQ(a.Append(&i), i);
        // Capacity moves only when an element no longer fits: it is 3 up to i = 2, 6 from i = 3
        // and 9 at i = 6.
        EXPECT_EQ(a.GetCapacity(), (i / 3 + 1) * 3);
    }
    EXPECT_EQ(Items(a), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(a.GetByteSize(), 28);
}

TEST(DynArrayTest, LockedArrayRefusesOnlyGrowth)
{
    DynArray a;
    ASSERT_EQ(a.Init(0, 4, 2), 0);
    int32_t v = 1;
    a.Lock();
    EXPECT_EQ(a.Append(&v), 0); // room in the block
    EXPECT_EQ(a.Append(&v), 1);
    // The two slots are used up, so this append would need a larger block while the caller still
    // holds the address that Lock gave out.
    EXPECT_EQ(a.Append(&v), kArrayLocked);
    EXPECT_EQ(a.InsertAt(0, &v), kArrayLocked);
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.GetCapacity(), 2);
    EXPECT_EQ(a.SetCount(1), kArrayLocked); // even when shrinking
    EXPECT_EQ(a.RemoveAt(0), 0); // removal does not consult the lock
    a.Unlock();
    // The removal left one element, so this append fits in the old block, and the next one, now
    // unlocked, grows it to 4.
    EXPECT_EQ(a.Append(&v), 1);
    EXPECT_EQ(a.Append(&v), 2);
    EXPECT_EQ(a.GetCapacity(), 4);
}

TEST(DynArrayTest, InsertAndRemoveIndices)
{
    struct Case {
        const char* name;
        int op; // 0 insert 9, 1 remove
        int32_t index;
        int result;
        std::vector<int32_t> after;
    };
    // An insert accepts indices from 0 to the count, a removal only up to the count less one. A
    // refused call must leave the contents as they were.
    const Case cases[] = {
        {"insert at front", 0, 0, 0, {9, 1, 2, 3}},
        {"insert in the middle", 0, 2, 0, {1, 2, 9, 3}},
        {"insert at count appends", 0, 3, 0, {1, 2, 3, 9}},
        {"insert past count", 0, 4, kArrayBadIndex, {1, 2, 3}},
        {"insert at negative", 0, -1, kArrayBadIndex, {1, 2, 3}},
        {"remove first", 1, 0, 0, {2, 3}},
        {"remove last", 1, 2, 0, {1, 2}},
        {"remove at count", 1, 3, kArrayBadIndex, {1, 2, 3}},
        {"remove negative", 1, -1, kArrayBadIndex, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DynArray a;
        ASSERT_EQ(a.Init(0, 4, 3), 0); // full at 3 elements, so an insert grows
        Fill(a, {1, 2, 3});
        int32_t nine = 9;
        int r = c.op == 0 ? a.InsertAt(c.index, &nine) : a.RemoveAt(c.index);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(Items(a), c.after);
        EXPECT_EQ(a.GetByteSize(), a.GetCount() * 4);
    }
}

TEST(DynArrayTest, RemovedBytesReappearWithSetCount)
{
    DynArray a;
    ASSERT_EQ(a.Init(0, 4, 4), 0);
    Fill(a, {1, 2, 3});
    // Removing the last element only lowers the count. Its bytes stay in the block, so raising the
    // count again within the capacity brings the 3 back instead of a zero.
    ASSERT_EQ(a.RemoveAt(2), 0);
    ASSERT_EQ(a.SetCount(3), 0);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{1, 2, 3}));
    // Growth gives a zero-filled tail.
    ASSERT_EQ(a.SetCount(9), 0);
    EXPECT_EQ(a.GetCapacity(), 12);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{1, 2, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a.SetCount(-1), kArrayBadIndex);
}

TEST(DynArrayTest, ItemAccessAndFind)
{
    DynArray a;
    ASSERT_EQ(a.Init(0, 4, 4), 0);
    int32_t key = 5;
    EXPECT_EQ(a.Find(&key), kArrayNotFound);
    Fill(a, {4, 5, 6, 5});
    // The value 5 is stored twice, and Find gives the lower index.
    EXPECT_EQ(a.Find(&key), 1);
    int32_t out = 77;
    EXPECT_EQ(a.GetItem(4, &out), kArrayBadIndex);
    // A refused read must not touch the caller's buffer.
    EXPECT_EQ(out, 77);
    EXPECT_EQ(a.ItemPtr(4), nullptr);
    EXPECT_EQ(a.ItemPtr(-1), nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(a.ItemPtr(2)), 6);
    int32_t seven = 7;
    EXPECT_EQ(a.SetItem(3, &seven), 0);
    EXPECT_EQ(a.SetItem(4, &seven), kArrayBadIndex);
    EXPECT_EQ(a.Swap(0, 3), 0);
    EXPECT_EQ(a.Swap(0, 4), kArrayBadIndex);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{7, 5, 6, 4}));
    // Reversal is tried with four elements here and with three further down, where the middle one
    // has no partner and stays in place.
    a.Reverse();
    EXPECT_EQ(Items(a), (std::vector<int32_t>{4, 6, 5, 7}));
    a.RemoveAt(0);
    a.Reverse();
    EXPECT_EQ(Items(a), (std::vector<int32_t>{7, 5, 6}));
}

// Reading an item copies exactly its own bytes, whatever its size, and an item read into the
// list's own storage (a neighbour's place) arrives whole.
TEST(DynArrayTest, GetItemCopiesExactlyOneItemOfEverySize)
{
    // Sizes 1 to 20 include many that are not multiples of 2, 4 or 8, where copying in wider units
    // would have to handle a remainder.
    for (int32_t size = 1; size <= 20; ++size) {
        DynArray a;
        ASSERT_EQ(a.Init(3, size, 4), 0) << size;
        for (int32_t i = 0; i < 3 * size; ++i)
            static_cast<uint8_t*>(a.ItemPtr(0))[i] = uint8_t(i * 7 + 1);
        // The item goes in at offset 4, between four guard bytes on each side. The checks below
        // look at the nearest and farthest byte of both guards, so writing one byte too many is
        // noticed.
        std::vector<uint8_t> out(size_t(size) + 8, 0xEE);
        ASSERT_EQ(a.GetItem(1, out.data() + 4), 0) << size;
        for (int32_t i = 0; i < size; ++i)
            ASSERT_EQ(out[size_t(4 + i)], uint8_t((size + i) * 7 + 1)) << size << " " << i;
        for (size_t i : {size_t(0), size_t(3), size_t(size) + 4, size_t(size) + 7})
            ASSERT_EQ(out[i], 0xEE) << size << " " << i;
        // The destination is the slot of item 1 inside the same block, directly before the source.
        ASSERT_EQ(a.GetItem(2, a.ItemPtr(1)), 0) << size;
        for (int32_t i = 0; i < size; ++i)
            ASSERT_EQ(static_cast<uint8_t*>(a.ItemPtr(1))[i], uint8_t((2 * size + i) * 7 + 1))
                << size << " " << i;
        EXPECT_EQ(a.GetItem(3, out.data()), kArrayBadIndex);
        EXPECT_EQ(out[0], 0xEE);
    }
}

TEST(DynArrayTest, InsertAllKeepsSourceOrderAndRemoveRange)
{
    DynArray target;
    DynArray source;
    ASSERT_EQ(target.Init(0, 4, 1), 0);
    ASSERT_EQ(source.Init(0, 4, 1), 0);
    Fill(target, {'x', 'y'});
    Fill(source, {'a', 'b', 'c'});
    target.InsertAll(&source, 1);
    EXPECT_EQ(Items(target), (std::vector<int32_t>{'x', 'a', 'b', 'c', 'y'}));
    // The arguments are the first and last index, both included, so 2 to 1 is an empty range and
    // nothing goes. The next call, 1 to 3, removes three elements.
    target.RemoveRange(2, 1);
    EXPECT_EQ(target.GetCount(), 5);
    target.RemoveRange(1, 3);
    EXPECT_EQ(Items(target), (std::vector<int32_t>{'x', 'y'}));
    // A last index beyond the end is cut back to the final element, so only y is removed.
    target.RemoveRange(1, 50);
    EXPECT_EQ(Items(target), (std::vector<int32_t>{'x'}));
}

TEST(DynArrayTest, InsertAllFromNarrowerElementsReadsNoFurtherThanItsBuffer)
{
    DynArray target;
    DynArray bytes;
    ASSERT_EQ(target.Init(0, 4, 4), 0);
    ASSERT_EQ(bytes.Init(0, 1, 4), 0);
    // One byte goes into a 4-byte slot. Copying four bytes from this local or from the source's
    // element would bring in neighbouring bytes, and the value would no longer be 0x7F.
    uint8_t b = 0x7F;
    bytes.Append(&b);
    target.InsertAll(&bytes, 0);
    ASSERT_EQ(target.GetCount(), 1);
    // The element's bytes beyond the source's element size are zero.
    EXPECT_EQ(Items(target), (std::vector<int32_t>{0x7F}));
}

TEST(DynArrayTest, CopyToRedescribesTheTarget)
{
    DynArray source;
    ASSERT_EQ(source.Init(0, 4, 4), 0);
    Fill(source, {10, 20, 30, 40, 50});
    DynArray target;
    ASSERT_EQ(target.Init(8, 2, 8), 0);
    ASSERT_EQ(target.GetCapacity(), 8);
    // 8 x 2 bytes hold one step of 4 four-byte elements; 5 elements need a second step.
    ASSERT_EQ(source.CopyTo(&target), 0);
    EXPECT_EQ(target.GetElementSize(), 4);
    EXPECT_EQ(target.GetGrowthStep(), 4);
    EXPECT_EQ(target.GetCapacity(), 8);
    EXPECT_EQ(Items(target), Items(source));

    DynArray small;
    ASSERT_EQ(small.Init(8, 2, 8), 0);
    DynArray four;
    ASSERT_EQ(four.Init(0, 4, 4), 0);
    // Three elements fit in the 16 bytes that small already has, so no growth is needed. Its
    // capacity is merely restated, from eight 2-byte elements to four 4-byte ones.
    Fill(four, {1, 2, 3});
    ASSERT_EQ(four.CopyTo(&small), 0);
    EXPECT_EQ(small.GetCapacity(), 4);
    EXPECT_EQ(Items(small), (std::vector<int32_t>{1, 2, 3}));

    small.Lock();
    // The lock that counts is the target's, since its block is the one that may be replaced.
    EXPECT_EQ(source.CopyTo(&small), kArrayLocked);
    small.Unlock();
}

TEST(DynArrayTest, CopyToReportsAFailedGrowthAndCopiesNothing)
{
    DynArray source;
    // With 65 elements the source needs a second step of 64, while the target has only one. The
    // copy therefore has to allocate, which the hook refuses.
    ASSERT_EQ(source.Init(65, 4, 64), 0);
    DynArray target;
    ASSERT_EQ(target.Init(0, 4, 64), 0);
    BlockAllocFailHook = [](size_t) { return true; };
    int r = source.CopyTo(&target);
    // The hook is reset right after the call, because it would otherwise fail allocations in
    // whatever runs next.
    BlockAllocFailHook = nullptr;
    EXPECT_EQ(r, kArrayNoMemory);
    EXPECT_EQ(target.GetCount(), 0);
    EXPECT_EQ(target.GetCapacity(), 64);
}

TEST(DynArrayTest, CopyToThatCannotGrowARedescribedTargetLeavesItAsItWas)
{
    // Eight one-byte elements count as no whole step of four-byte elements; growth then fails.
    DynArray target;
    ASSERT_EQ(target.Init(8, 1, 8), 0);
    DynArray source;
    ASSERT_EQ(source.Init(8, 4, 4), 0);
    BlockAllocFailHook = [](size_t) { return true; };
    int r = source.CopyTo(&target);
    BlockAllocFailHook = nullptr;
    EXPECT_EQ(r, kArrayNoMemory);
    // The old description must come back as a whole. With the new element size of 4 and the old
    // count of 8, the last element would start at byte 28 of an 8-byte block.
    EXPECT_EQ(target.GetCount(), 8);
    EXPECT_EQ(target.GetElementSize(), 1);
    EXPECT_EQ(target.GetCapacity(), 8);
    EXPECT_EQ(target.GetByteSize(), 8);
    EXPECT_EQ(target.GetGrowthStep(), 8);
    // Every element the target still admits lies inside its block.
    EXPECT_EQ(target.ItemPtr(7), static_cast<uint8_t*>(target.ItemPtr(0)) + 7);
}

// Arrays made or grown for a caller that writes its elements at once: the count, capacity and
// the elements kept are as SetCount and Init give, and every byte past the count is zero.
TEST(DynArrayTest, ArraysForWriteClearEverythingPastTheirCount)
{
    // Reads the raw block from the given element up to the capacity, and unlocks before returning
    // so that the array can still grow afterwards.
    auto zeroFrom = [](DynArray& a, int32_t first) {
        const uint8_t* p = static_cast<const uint8_t*>(a.Lock());
        bool zero = true;
        for (int32_t i = first * a.GetElementSize(); i < a.GetCapacity() * a.GetElementSize(); i++)
            zero = zero && p[i] == 0;
        a.Unlock();
        return zero;
    };
    struct Case {
        int32_t count, step, capacity;
    };
    for (const Case c : {Case{0, 4, 4}, Case{3, 4, 4}, Case{5, 4, 8}, Case{9, 16, 16}}) {
        SCOPED_TRACE(c.count);
        DynArray* a = DynArray::CreateForWrite(c.count, 4, c.step);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetCount(), c.count);
        EXPECT_EQ(a->GetByteSize(), c.count * 4);
        EXPECT_EQ(a->GetCapacity(), c.capacity);
        // Only bytes past the count are examined: the elements themselves are for the caller to
        // write and have no promised contents.
        EXPECT_TRUE(zeroFrom(*a, c.count));
        a->Destroy();
    }
    DynArray a;
    ASSERT_EQ(a.Init(0, 4, 4), 0);
    Fill(a, {1, 2, 3});
    ASSERT_EQ(a.SetCountForWrite(10), 0);
    EXPECT_EQ(a.GetCapacity(), 12);
    EXPECT_EQ(a.GetByteSize(), 40);
    EXPECT_TRUE(zeroFrom(a, 10));
    // Elements 3 to 9 came with the larger count and must be written before they are read, while
    // the first three were carried over.
    for (int32_t i = 3; i < 10; i++)
        a.SetItem(i, &i);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{1, 2, 3, 3, 4, 5, 6, 7, 8, 9}));
    // Shrinking and growing within the block keeps the bytes, as SetCount does.
    ASSERT_EQ(a.SetCountForWrite(2), 0);
    ASSERT_EQ(a.SetCountForWrite(4), 0);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{1, 2, 3, 3}));
    a.Lock();
    // The count is already 4, yet the call is refused: the lock is checked even when nothing would
    // change.
    EXPECT_EQ(a.SetCountForWrite(4), kArrayLocked);
    a.Unlock();
    BlockAllocFailHook = [](size_t) { return true; };
    const int grown = a.SetCountForWrite(40);
    const int made = a.InitForWrite(4, 4, 4);
    BlockAllocFailHook = nullptr;
    EXPECT_EQ(grown, kArrayNoMemory);
    EXPECT_EQ(made, kArrayNoMemory);
    // Both failing calls come before these checks, so the zeros describe the array after the
    // failed InitForWrite.
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 0);
}

TEST(DynArrayTest, FailedGrowthLeavesArrayUnchanged)
{
    DynArray a;
    ASSERT_EQ(a.Init(0, 4, 2), 0);
    // Two elements fill the only step, so each of the three calls below must allocate and meets
    // the hook.
    Fill(a, {1, 2});
    BlockAllocFailHook = [](size_t) { return true; };
    int32_t v = 3;
    int append = a.Append(&v);
    int insert = a.InsertAt(0, &v);
    int setCount = a.SetCount(5);
    BlockAllocFailHook = nullptr;
    EXPECT_EQ(append, kArrayNoMemory);
    EXPECT_EQ(insert, kArrayNoMemory);
    EXPECT_EQ(setCount, kArrayNoMemory);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(a.GetCapacity(), 2);
}

// Orders by the first int; records how often it was asked.
class CountingArray : public DynArray {
public:
    int Compare(const void* a, const void* b) override
    {
        calls++;
        // The elements are raw bytes, so the keys are copied out instead of being read through a
        // cast pointer. Only the first four bytes take part, which leaves a Keyed's tag out of the
        // order.
        int32_t x = 0, y = 0;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        // The sign of the difference gives the order, so keys must lie close enough together for x
        // - y to fit in an int.
        return x - y;
    }
    int calls = 0;
};

// Each element: a key and its original index, to see the order among equal keys.
struct Keyed {
    int32_t key;
    int32_t tag;
};

// Runs the keys through an array and back. The tags travel with them and show where each element
// started.
std::vector<Keyed> SortedByPart(std::vector<Keyed> in)
{
    CountingArray a;
    a.Init(0, sizeof(Keyed), 4);
    for (const Keyed& k : in)
        a.Append(&k);
    a.Sort();
    std::vector<Keyed> out(in.size());
    for (int32_t i = 0; i < a.GetCount(); i++)
        a.GetItem(i, &out[size_t(i)]);
    return out;
}

TEST(DynArrayTest, SortIsThePivotAtLowQuicksort)
{
    struct Case {
        const char* name;
        std::vector<int32_t> keys;
        std::vector<int32_t> tagsAfter; // original positions, in sorted order
    };
    // Orders worked through the partition by hand; equal keys are not kept in order.
    const Case cases[] = {
        {"already sorted", {1, 2, 3}, {0, 1, 2}},
        {"reversed", {3, 2, 1}, {2, 1, 0}},
        {"equal keys go right of the pivot", {2, 2, 1}, {2, 0, 1}},
        {"three equal keys", {5, 5, 5}, {0, 1, 2}},
        {"mixed", {3, 1, 3, 2}, {1, 3, 0, 2}},
    };
    // For 3, 1, 3, 2 the first 3 is the pivot: 1 and 2 go to its left and the equal 3 stays on its
    // right, which gives the tags 1, 3, 0, 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Keyed> in;
        for (size_t i = 0; i < c.keys.size(); i++)
            in.push_back({c.keys[i], int32_t(i)});
        std::vector<Keyed> out = SortedByPart(in);
        std::vector<int32_t> tags;
        for (const Keyed& k : out)
            tags.push_back(k.tag);
        EXPECT_EQ(tags, c.tagsAfter);
    }
}

TEST(DynArrayTest, SortOrdersLargeInputsAndKeepsTheLockBalanced)
{
    for (int pattern = 0; pattern < 3; pattern++) {
        CountingArray a;
        a.Init(0, sizeof(Keyed), 64);
        // Sorted input is quadratic for a pivot-at-low quicksort; keep it modest.
        const int n = 3000;
        uint32_t seed = 12345;
        for (int i = 0; i < n; i++) {
            seed = seed * 1103515245u + 12345u;
            // The three patterns are ascending, descending and pseudo-random keys. The last has
            // only 100 different values for 3000 elements, so equal keys are common.
            int32_t key = pattern == 0 ? i : pattern == 1 ? n - i : int32_t(seed >> 16) % 100;
            Keyed k{key, i};
            a.Append(&k);
        }
        a.Sort();
        // Whatever Sort locks it must unlock, or every later growth would be refused.
        EXPECT_EQ(a.GetLockCount(), 0);
        Keyed prev{INT32_MIN, 0};
        for (int32_t i = 0; i < a.GetCount(); i++) {
            Keyed k{};
            a.GetItem(i, &k);
            ASSERT_LE(prev.key, k.key) << "pattern " << pattern << " at " << i;
            prev = k;
        }
    }
}

TEST(DynArrayTest, SortOfFewElementsAndDefaultCompare)
{
    CountingArray one;
    one.Init(0, 4, 1);
    one.Sort();
    Fill(one, {3});
    one.Sort();
    // Sorting no elements or a single one must finish without a comparison.
    EXPECT_EQ(one.calls, 0);

    DynArray plain;
    plain.Init(0, 4, 1);
    Fill(plain, {3, 1, 2, 1});
    // The base class treats no element as smaller than another, so the order stays as it was. A
    // class that wants sorting has to override Compare.
    plain.Sort();
    EXPECT_EQ(Items(plain), (std::vector<int32_t>{3, 1, 2, 1}));
}

TEST(DynArrayTest, TransferWritesRawBytesAndReadsIntoPresetCount)
{
    DynArray a;
    a.Init(0, 2, 4);
    int16_t values[] = {0x0102, 0x0304};
    a.Append(&values[0]);
    a.Append(&values[1]);
    ChunkStream s(1);
    ASSERT_EQ(a.Transfer(&s), 0);
    EXPECT_EQ(a.GetLockCount(), 0);
    // The stream was opened for writing with mode 1. It has to be switched to reading and moved
    // back to the start before the second array can load the same bytes.
    s.SetMode(0);
    s.Seek(0);
    DynArray b;
    b.Init(0, 2, 4);
    // The stream holds only element bytes and no count, so the reader must set its size first.
    // Transfer then fills exactly that many elements.
    ASSERT_EQ(b.SetCount(2), 0);
    ASSERT_EQ(b.Transfer(&s), 0);
    EXPECT_EQ(*static_cast<int16_t*>(b.ItemPtr(0)), 0x0102);
    EXPECT_EQ(*static_cast<int16_t*>(b.ItemPtr(1)), 0x0304);
    const uint8_t* raw = static_cast<const uint8_t*>(s.GetBuffer()->ItemPtr(0));
    EXPECT_EQ(raw[0], 0x02); // memory order, not swapped
}

TEST(DynArrayTest, CreateAndDestroyOnTheHeap)
{
    // Three elements with a step of 2 need two steps, hence the capacity of 4. An array from
    // Create is given back with Destroy.
    DynArray* a = DynArray::Create(3, 8, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetCapacity(), 4);
    a->Destroy();
}

} // namespace
