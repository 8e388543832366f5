/*
 * Keeps fixed-size elements end to end in one heap block and moves them as raw bytes, so no
 * constructor or destructor of an element runs. Creation goes through InitBlock, later growth
 * through GrowTo, and both round or step capacity by the growth step. The count, byte size and
 * capacity must stay in agreement, because each operation computes addresses and copy lengths from
 * them. A lock count stops operations that would grow the block while someone holds its address.
 * Sort orders elements through the virtual Compare, which a derived class supplies.
 */
#include "platform/DynArray.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/BlockAlloc.h"
#include "platform/ChunkStream.h"

DynArray::~DynArray() { BlockFree(block_); }

DynArray* DynArray::Create(int32_t count, int32_t elementSize, int32_t growthStep)
{
    DynArray* array = new (std::nothrow) DynArray();
    if (array != nullptr && array->Init(count, elementSize, growthStep) != 0) {
        array->Destroy();
        array = nullptr;
    }
    return array;
}

DynArray* DynArray::CreateForWrite(int32_t count, int32_t elementSize, int32_t growthStep)
{
    DynArray* array = new (std::nothrow) DynArray();
    if (array != nullptr && array->InitForWrite(count, elementSize, growthStep) != 0) {
        array->Destroy();
        array = nullptr;
    }
    return array;
}

int DynArray::Init(int32_t count, int32_t elementSize, int32_t growthStep)
{
    return InitBlock(count, elementSize, growthStep, true);
}

int DynArray::InitForWrite(int32_t count, int32_t elementSize, int32_t growthStep)
{
    return InitBlock(count, elementSize, growthStep, false);
}

// Discards any earlier block and contents. Negative counts and sizes become 0, and a step below 1
// becomes 1, which keeps the division below defined.
int DynArray::InitBlock(int32_t count, int32_t elementSize, int32_t growthStep, bool fill)
{
    BlockFree(block_);
    block_ = nullptr;
    if (growthStep <= 0)
        growthStep = 1;
    if (count < 0)
        count = 0;
    if (elementSize < 0)
        elementSize = 0;
    growthStep_ = growthStep;
    elementSize_ = elementSize;
    // No lock carries over into the new block.
    lockCount_ = 0;
    // Rounds up to whole steps: count 10 with step 8 gives (10 + 7) / 8 * 8 = 16. An empty array
    // still gets one step of room.
    int64_t capacity
        = count > 0 ? (int64_t(count) + growthStep - 1) / growthStep * growthStep : growthStep;
    int64_t bytes = capacity * elementSize;
    // The products are formed in 64 bits and tested here, so the narrowing to 32 bits further down
    // cannot lose anything.
    if (capacity <= INT32_MAX && bytes <= INT32_MAX) {
        const int64_t written = fill ? 0 : int64_t(count) * elementSize;
        block_ = static_cast<uint8_t*>(
            written > 0 ? BlockAllocUnfilled(size_t(bytes)) : BlockAlloc(size_t(bytes)));
        if (block_ != nullptr && written > 0 && bytes > written)
            std::memset(block_ + written, 0, size_t(bytes - written));
    }
    if (block_ == nullptr) {
        // With zero counts a failed array reads as empty, while its element size and step stay
        // set.
        count_ = capacity_ = byteSize_ = 0;
        return kArrayNoMemory;
    }
    capacity_ = int32_t(capacity);
    count_ = count;
    byteSize_ = count * elementSize;
    return 0;
}

void DynArray::Destroy() { delete this; }

// Passes the bytes of the elements in use, not the count or element size, so the array must
// already have its size. The lock keeps the block in place during the transfer.
int DynArray::Transfer(ChunkStream* stream)
{
    void* block = Lock();
    int result = stream->TransferBytes(block, byteSize_);
    Unlock();
    return result;
}

// Grows the block to newCapacity elements, keeping the contents (byteSize_ bytes).
int DynArray::GrowTo(int64_t newCapacity, int64_t fillFrom)
{
    int64_t bytes = newCapacity * elementSize_;
    if (newCapacity > INT32_MAX || bytes > INT32_MAX)
        return kArrayNoMemory;
    void* grown = BlockReallocUnfilled(block_, size_t(byteSize_), size_t(fillFrom), size_t(bytes));
    if (grown == nullptr)
        return kArrayNoMemory;
    // Block and capacity change only once the new block exists; a refused growth leaves both
    // fields as they were.
    block_ = static_cast<uint8_t*>(grown);
    capacity_ = int32_t(newCapacity);
    return 0;
}

// Answers the new element's index, or a negative code. A lock matters only when the block is full:
// with spare capacity, appending works while locked.
int DynArray::Append(const void* element)
{
    if (count_ >= capacity_ || block_ == nullptr) {
        if (lockCount_ > 0)
            return kArrayLocked;
        if (int r = GrowTo(int64_t(capacity_) + Step()); r != 0)
            return r;
    }
    std::memmove(At(count_), element, size_t(elementSize_));
    byteSize_ += elementSize_;
    return count_++;
}

int DynArray::InsertAt(int32_t index, const void* element)
{
    if (index < 0 || index > count_)
        return kArrayBadIndex;
    if (count_ >= capacity_ || block_ == nullptr) {
        if (lockCount_ > 0)
            return kArrayLocked;
        if (int r = GrowTo(int64_t(capacity_) + Step()); r != 0)
            return r;
    }
    // Opens a gap by shifting the tail up one slot. The ranges overlap, which memmove allows; at
    // index == count_ the length is 0.
    std::memmove(At(index + 1), At(index), size_t(count_ - index) * size_t(elementSize_));
    std::memmove(At(index), element, size_t(elementSize_));
    count_++;
    byteSize_ += elementSize_;
    return 0;
}

int DynArray::RemoveAt(int32_t index)
{
    if (index < 0 || index >= count_)
        return kArrayBadIndex;
    // Closes the gap over the removed element. The block neither moves nor shrinks, so no lock
    // test is needed.
    std::memmove(At(index), At(index + 1), size_t(count_ - index - 1) * size_t(elementSize_));
    count_--;
    byteSize_ -= elementSize_;
    return 0;
}

int DynArray::SetItem(int32_t index, const void* element)
{
    if (index < 0 || index >= count_)
        return kArrayBadIndex;
    std::memmove(At(index), element, size_t(elementSize_));
    return 0;
}

int DynArray::GetItem(int32_t index, void* destination) const
{
    if (index < 0 || index >= count_)
        return kArrayBadIndex;
    // The sizes most lists hold (indexes, points, vertices) are copied inline: through the
    // library's copy of any length, a vertex read cost several times the read.
    const uint8_t* from = At(index);
    switch (elementSize_) {
    case 2:
        std::memmove(destination, from, 2);
        break;
    case 4:
        std::memmove(destination, from, 4);
        break;
    case 8:
        std::memmove(destination, from, 8);
        break;
    case 12:
        std::memmove(destination, from, 12);
        break;
    case 16:
        std::memmove(destination, from, 16);
        break;
    default:
        std::memmove(destination, from, size_t(elementSize_));
        break;
    }
    return 0;
}

// The address holds only until the block is replaced, as growth may do; Lock makes growth refuse
// in the meantime.
void* DynArray::ItemPtr(int32_t index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    return At(index);
}

int DynArray::SetCount(int32_t newCount) { return Resize(newCount, true); }

int DynArray::SetCountForWrite(int32_t newCount) { return Resize(newCount, false); }

// Refuses under a lock even when the count would fit. Shrinking keeps the block and its capacity,
// and growing again within that capacity clears nothing.
int DynArray::Resize(int32_t newCount, bool fill)
{
    if (lockCount_ > 0)
        return kArrayLocked;
    if (newCount < 0)
        return kArrayBadIndex;
    if (newCount > capacity_ || block_ == nullptr) {
        int64_t step = Step();
        // Count 17 with step 8 gives 24; count 0 without a block gives 0, raised to one step
        // below.
        int64_t capacity = (int64_t(newCount) + step - 1) / step * step;
        if (capacity < step)
            capacity = step;
        if (int r = GrowTo(capacity, fill ? 0 : int64_t(newCount) * elementSize_); r != 0)
            return r;
    }
    count_ = newCount;
    byteSize_ = newCount * elementSize_;
    return 0;
}

int DynArray::Swap(int32_t a, int32_t b)
{
    if (a < 0 || a >= count_ || b < 0 || b >= count_)
        return kArrayBadIndex;
    uint8_t* pa = At(a);
    uint8_t* pb = At(b);
    // Swapping byte by byte needs no buffer, whatever the element size.
    for (int32_t k = 0; k < elementSize_; k++)
        std::swap(pa[k], pb[k]);
    return 0;
}

void DynArray::Reverse()
{
    for (int32_t i = 0; i < count_ / 2; i++)
        Swap(i, count_ - 1 - i);
}

// Treats all elements as equal, so Sort leaves the order unchanged unless a derived class
// overrides this.
int DynArray::Compare(const void*, const void*) { return 0; }

// Compares raw bytes, padding included, and answers the lowest matching index.
int DynArray::Find(const void* key) const
{
    if (block_ == nullptr)
        return kArrayNotFound;
    for (int32_t i = 0; i < count_; i++)
        if (std::memcmp(At(i), key, size_t(elementSize_)) == 0)
            return i;
    return kArrayNotFound;
}

int DynArray::FindFromEnds(const void* key) const
{
    if (block_ == nullptr)
        return kArrayNotFound;
    const size_t size = size_t(elementSize_);
    // Five elements are probed in the order 4, 0, 3, 1, 2.
    for (int32_t i = 0, j = count_ - 1; i <= j; i++, j--) {
        if (std::memcmp(At(j), key, size) == 0)
            return j;
        if (std::memcmp(At(i), key, size) == 0)
            return i;
    }
    return kArrayNotFound;
}

int DynArray::CopyTo(DynArray* target) const
{
    if (target == this)
        return 0;
    if (target->lockCount_ > 0)
        return kArrayLocked;
    // A target that cannot grow is put back as it was, so its count never outruns its block.
    const int32_t oldCount = target->count_, oldSize = target->elementSize_,
                  oldCapacity = target->capacity_, oldBytes = target->byteSize_,
                  oldStep = target->growthStep_;
    if (target->elementSize_ != elementSize_ || target->growthStep_ != growthStep_) {
        // Count the target's existing block in whole steps of the new element size.
        int64_t unit = int64_t(elementSize_) * growthStep_;
        int64_t bytes = int64_t(target->capacity_) * target->elementSize_;
        // Example: 16 elements of 4 bytes are 64 bytes. For 12-byte elements with step 2 a unit is
        // 24 bytes, so 64 / 24 * 2 gives capacity 4, or 48 bytes. Rounding down keeps the capacity
        // inside the block.
        target->capacity_ = unit > 0 ? int32_t(bytes / unit * growthStep_) : 0;
        target->elementSize_ = elementSize_;
        target->growthStep_ = growthStep_;
        // The old contents no longer describe elements; keep no more than the block holds.
        int64_t kept = int64_t(target->count_) * elementSize_;
        if (kept > bytes)
            kept = bytes;
        target->byteSize_ = int32_t(kept);
    }
    // A target that cannot grow gets nothing copied into it.
    if (int r = target->SetCount(count_); r != 0) {
        target->count_ = oldCount;
        target->elementSize_ = oldSize;
        target->capacity_ = oldCapacity;
        target->byteSize_ = oldBytes;
        target->growthStep_ = oldStep;
        return r;
    }
    if (byteSize_ > 0)
        std::memcpy(target->block_, block_, size_t(byteSize_));
    return 0;
}

// Locks nest, so each call needs its own Unlock. The address is null when there is no block.
void* DynArray::Lock()
{
    lockCount_++;
    return block_;
}

void DynArray::Unlock() { lockCount_--; }

void DynArray::Sort()
{
    Lock();
    if (count_ > 1)
        QuickSort(0, count_ - 1);
    Unlock();
}

// Pivot at lo; elements equal to it go to its right. The two part ranges are disjoint, so
// recursing into the smaller one and looping on the larger gives the same order with bounded
// stack depth.
void DynArray::QuickSort(int32_t lo, int32_t hi)
{
    while (lo < hi) {
        // The pointer stays good through the scan, since the swaps there touch only slots above
        // lo.
        const uint8_t* pivot = At(lo);
        int32_t i = lo + 1;
        int32_t j = hi;
        while (i <= j) {
            // With 5, 3, 8, 1 in ascending order, j stops at the 1 and i at the 8. Their swap
            // gives 5, 3, 1, 8 and the scans cross.
            while (j >= lo && Compare(pivot, At(j)) <= 0)
                j--;
            while (i <= hi && Compare(pivot, At(i)) > 0)
                i++;
            if (i < j) {
                Swap(i, j);
                i++;
                j--;
            }
        }
        int32_t leftHi = lo;
        if (j > lo) {
            // Puts the pivot in its final slot, between the parts: 5, 3, 1, 8 becomes 1, 3, 5, 8,
            // leaving 1, 3 to sort.
            Swap(lo, j);
            leftHi = j - 1;
        }
        int32_t rightLo = i < hi ? i : hi;
        bool left = leftHi > lo;
        bool right = i < hi;
        if (left && right) {
            if (leftHi - lo < hi - rightLo) {
                QuickSort(lo, leftHi);
                lo = rightLo;
            } else {
                QuickSort(rightLo, hi);
                hi = leftHi;
            }
        } else if (left) {
            hi = leftHi;
        } else if (right) {
            lo = rightLo;
        } else {
            return;
        }
    }
}

void DynArray::InsertAll(const DynArray* source, int32_t index)
{
    // InsertAt reads one of this array's elements from the buffer, which may be the wider one.
    int32_t size = source->elementSize_ > elementSize_ ? source->elementSize_ : elementSize_;
    uint8_t* buffer = static_cast<uint8_t*>(BlockAlloc(size_t(size)));
    if (buffer == nullptr)
        return;
    // Going backwards with a fixed index keeps the source's order: inserting a, b at 2 puts b at
    // 2, then a at 2, pushing b to 3.
    for (int32_t k = source->count_ - 1; k >= 0; k--) {
        source->GetItem(k, buffer);
        InsertAt(index, buffer);
    }
    BlockFree(buffer);
}

// Both ends are included. Each removal shifts the rest down, so 2 to 4 means removing index 2
// three times. A range running past the end removes what exists.
void DynArray::RemoveRange(int32_t first, int32_t last)
{
    while (last >= first) {
        // Once one removal is refused every later one at the same index would be too.
        if (RemoveAt(first) != 0)
            break;
        last--;
    }
}
