// A polygon's vertex indexes, held inside the record up to kInline of them (boxes, wedges and
// most faces of a level), on the heap beyond: a document of many objects otherwise makes one
// heap block per face when it is opened.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// Keeps a run of 16-bit values behind a vector-like interface. Elements, iterators and comparisons
// all reach the values through data(), which picks the heap block when heap_ is set and the inline
// array otherwise. Storage grows in two places: Reserve, for push_back, and assign, which the
// constructors taking values and the assignments share. A heap block, once made, stays until a
// larger one replaces it or the list is destroyed, so clear() or a shorter assign frees nothing.
// Growth leaves earlier pointers and iterators stale.
class IndexList {
public:
    static constexpr uint32_t kInline = 8;

    IndexList() = default;
    IndexList(std::initializer_list<uint16_t> values) { assign(values.begin(), values.end()); }
    // Declaring the copy suppresses the implicit move, so a moved-from list is copied and keeps
    // its values.
    IndexList(const IndexList& other) { assign(other.begin(), other.end()); }
    IndexList& operator=(const IndexList& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    IndexList& operator=(std::initializer_list<uint16_t> values)
    {
        assign(values.begin(), values.end());
        return *this;
    }
    IndexList& operator=(const std::vector<uint16_t>& values)
    {
        assign(values.data(), values.data() + values.size());
        return *this;
    }
    ~IndexList() { delete[] heap_; }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint16_t* data() { return heap_ != nullptr ? heap_ : inline_; }
    const uint16_t* data() const { return heap_ != nullptr ? heap_ : inline_; }
    uint16_t* begin() { return data(); }
    uint16_t* end() { return data() + size_; }
    const uint16_t* begin() const { return data(); }
    const uint16_t* end() const { return data() + size_; }
    uint16_t& operator[](size_t i) { return data()[i]; }
    const uint16_t& operator[](size_t i) const { return data()[i]; }
    // Needs a non-empty list: size_ is unsigned, and so does pop_back.
    uint16_t& back() { return data()[size_ - 1]; }

    void clear() { size_ = 0; }
    void pop_back() { size_--; }
    void push_back(uint16_t value)
    {
        // May replace the block, so data() is taken afterwards.
        Reserve(size_ + 1);
        data()[size_++] = value;
    }
    void assign(const uint16_t* first, const uint16_t* last)
    {
        const uint32_t n = uint32_t(last - first);
        // The source may lie in this list.
        if (n > Capacity()) {
            // Sized exactly, without headroom: nine values give capacity 9, and a tenth pushed
            // later doubles it to 18.
            uint16_t* grown = new uint16_t[n];
            std::copy(first, last, grown);
            delete[] heap_;
            heap_ = grown;
            capacity_ = n;
        } else if (n > 0) {
            // The n > 0 test keeps out the null pointer an empty vector may give.
            std::memmove(data(), first, n * sizeof(uint16_t));
        }
        size_ = n;
    }
    // Where a list of indexes is wanted as such (exports, tests).
    operator std::vector<uint16_t>() const { return std::vector<uint16_t>(begin(), end()); }

    friend bool operator==(const IndexList& a, const IndexList& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const IndexList& a, const std::vector<uint16_t>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    uint32_t Capacity() const { return heap_ != nullptr ? capacity_ : kInline; }
    void Reserve(uint32_t n)
    {
        if (n <= Capacity())
            return;
        // Doubling keeps repeated push_back cheap: the ninth value moves the list to a block of
        // 16, the seventeenth to 32.
        const uint32_t grown = std::max(n, Capacity() * 2);
        uint16_t* block = new uint16_t[grown];
        std::copy(begin(), end(), block);
        delete[] heap_;
        heap_ = block;
        capacity_ = grown;
    }

    // Owned; null means the values are in inline_ and capacity_ does not count.
    uint16_t* heap_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint16_t inline_[kInline] = {};
};
