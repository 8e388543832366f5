// A DynArray of pointers read and filled as pointers of one type. The array stays what is
// stored and what in-place operations (a change group's reverse) work on; this only spares its
// users the untyped element copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "model/PtrAt.h"
#include "platform/DynArray.h"

template <class T>
class ListOf {
public:
    ListOf() = default;
    explicit ListOf(const DynArray* array) : array_(const_cast<DynArray*>(array)) {}

    DynArray* Array() const { return array_; }
    explicit operator bool() const { return array_ != nullptr; }
    int32_t Count() const { return array_ != nullptr ? array_->GetCount() : 0; }
    bool Empty() const { return Count() == 0; }
    // Null outside the list.
    T* operator[](int32_t i) const { return PtrAt<T>(array_, i); }

    // The new item's index, or the array's failure (the caller keeps the item then).
    int Append(T* item) const { return array_ != nullptr ? array_->Append(&item) : kArrayNoMemory; }
    int InsertAt(int32_t i, T* item) const
    {
        return array_ != nullptr ? array_->InsertAt(i, &item) : kArrayNoMemory;
    }

    // Reads the count at each step, as an index loop would: a list that grows while it is
    // walked is walked to its new end.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T**;
        using reference = T*;

        Iterator(const DynArray* array, int32_t i) : array_(array), i_(i) {}
        T* operator*() const { return PtrAt<T>(array_, i_); }
        Iterator& operator++()
        {
            ++i_;
            return *this;
        }
        // The end is any place at or past the count.
        bool operator==(const Iterator&) const
        {
            return i_ >= (array_ != nullptr ? array_->GetCount() : 0);
        }

    private:
        const DynArray* array_;
        int32_t i_;
    };
    Iterator begin() const { return Iterator(array_, 0); }
    Iterator end() const { return Iterator(array_, -1); }

private:
    DynArray* array_ = nullptr;
};
