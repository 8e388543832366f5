// The general container: fixed-size elements in one zero-filled block that grows by a fixed step.
#pragma once

#include <cstdint>

#include "platform/Persistent.h"

// Result codes of the array operations.
enum : int {
    kArrayLocked = -1,
    kArrayBadIndex = -2,
    kArrayNotFound = -3,
    kArrayNoMemory = -4,
};

class DynArray : public Persistent {
public:
    DynArray() = default;
    ~DynArray() override;

    // Creates and initialises an array on the heap; null when it cannot be had.
    static DynArray* Create(int32_t count, int32_t elementSize, int32_t growthStep);
    // Create and Init for a caller that writes all of the first count elements at once: those
    // are not cleared first (the rest of the block is). Init here is the plain array's own.
    static DynArray* CreateForWrite(int32_t count, int32_t elementSize, int32_t growthStep);
    int InitForWrite(int32_t count, int32_t elementSize, int32_t growthStep);

    int Transfer(ChunkStream* stream) override;
    virtual int Init(int32_t count, int32_t elementSize, int32_t growthStep);
    // Frees the block and the array itself (for arrays made with new or Create).
    virtual void Destroy();
    virtual int Append(const void* element);
    virtual int InsertAt(int32_t index, const void* element);
    virtual int RemoveAt(int32_t index);
    virtual int SetItem(int32_t index, const void* element);
    virtual void Reverse();
    // More than 0 when a sorts after b.
    virtual int Compare(const void* a, const void* b);

    int32_t GetCount() const { return count_; }
    int SetCount(int32_t newCount);
    // SetCount for a caller that writes every element from the old count to the new one at
    // once: fresh block bytes past the new count are still cleared.
    int SetCountForWrite(int32_t newCount);
    int GetItem(int32_t index, void* destination) const;
    void* ItemPtr(int32_t index) const;
    int Swap(int32_t a, int32_t b);
    int Find(const void* key) const;
    // Find for an element held at most once, looking from both ends in turn: an element near
    // either end, as the newest or oldest of a long list, is found in a few steps.
    int FindFromEnds(const void* key) const;
    int CopyTo(DynArray* target) const;
    void* Lock();
    void Unlock();
    void Sort();
    void InsertAll(const DynArray* source, int32_t index);
    void RemoveRange(int32_t first, int32_t last);

    int32_t GetElementSize() const { return elementSize_; }
    int32_t GetCapacity() const { return capacity_; }
    int32_t GetByteSize() const { return byteSize_; }
    int32_t GetGrowthStep() const { return growthStep_; }
    int32_t GetLockCount() const { return lockCount_; }

private:
    int InitBlock(int32_t count, int32_t elementSize, int32_t growthStep, bool fill);
    // Bytes of the grown block before fillFrom are left for the caller; the rest are cleared.
    int GrowTo(int64_t newCapacity, int64_t fillFrom = 0);
    int Resize(int32_t newCount, bool fill);
    // An array that was never set up still grows one element at a time.
    int32_t Step() const { return growthStep_ > 0 ? growthStep_ : 1; }
    void QuickSort(int32_t lo, int32_t hi);
    uint8_t* At(int32_t index) const { return block_ + int64_t(index) * elementSize_; }

    uint8_t* block_ = nullptr;
    int32_t count_ = 0;
    int32_t elementSize_ = 0;
    int32_t capacity_ = 0;
    int32_t byteSize_ = 0;
    int32_t growthStep_ = 0;
    int32_t lockCount_ = 0;
};
