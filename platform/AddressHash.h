// The slot of an address in an open table a power of two long: the address's bits mixed so that
// objects laid out at regular steps spread over the table.
#pragma once

#include <cstddef>
#include <cstdint>

inline size_t AddressSlot(const void* address, size_t mask)
{
    auto h = uint64_t(reinterpret_cast<uintptr_t>(address));
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return size_t(h) & mask;
}
