/*
 * Puts one size check, and a hook that can refuse, in front of the C heap's allocations and
 * resizes. Both resizing calls share one path, which clears the new tail that realloc leaves
 * undefined.
 */
#include "platform/BlockAlloc.h"

#include <cstdlib>
#include <cstring>

bool (*BlockAllocFailHook)(size_t bytes) = nullptr;

namespace {

bool Refused(size_t bytes)
{
    if (bytes > kBlockAllocLimit)
        return true;
    return BlockAllocFailHook != nullptr && BlockAllocFailHook(bytes);
}

} // namespace

void* BlockAlloc(size_t bytes)
{
    if (Refused(bytes))
        return nullptr;
    // calloc(0) may answer null; a block of zero bytes is still a block.
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void* BlockAllocUnfilled(size_t bytes)
{
    if (Refused(bytes))
        return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* BlockRealloc(void* block, size_t keepBytes, size_t newBytes)
{
    return BlockReallocUnfilled(block, keepBytes, keepBytes, newBytes);
}

void* BlockReallocUnfilled(void* block, size_t keepBytes, size_t fillFrom, size_t newBytes)
{
    if (Refused(newBytes))
        return nullptr;
    // A realloc to 0 bytes may free the block and answer null, which would pass for a failure that
    // kept it.
    void* grown = std::realloc(block, newBytes == 0 ? 1 : newBytes);
    if (grown == nullptr)
        return nullptr;
    // Keeping 10 bytes with fillFrom 4 clears from 10 on, so kept bytes are not wiped.
    fillFrom = fillFrom > keepBytes ? fillFrom : keepBytes;
    if (newBytes > fillFrom)
        std::memset(static_cast<char*>(grown) + fillFrom, 0, newBytes - fillFrom);
    return grown;
}

void BlockFree(void* block) { std::free(block); }
