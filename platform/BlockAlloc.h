// Zero-filled heap blocks for the arrays and buffers of the platform layer.
#pragma once

#include <cstddef>

// Blocks above this size are refused: every count and size of the layer is an int32.
constexpr size_t kBlockAllocLimit = 0x7FFFFFFF;

// Answers a zero-filled block, or null when it cannot be had.
void* BlockAlloc(size_t bytes);

// A block its caller fills whole at once, so it is not cleared first; null when it cannot be had.
void* BlockAllocUnfilled(size_t bytes);

// Resizes a block to newBytes; bytes from keepBytes on are zero in the result. On failure the
// old block is left as it was and null is answered.
void* BlockRealloc(void* block, size_t keepBytes, size_t newBytes);

// Resizes a block to newBytes; bytes from keepBytes up to fillFrom are left for the caller to
// write, those from fillFrom on are zero.
void* BlockReallocUnfilled(void* block, size_t keepBytes, size_t fillFrom, size_t newBytes);

void BlockFree(void* block);

// Lets tests make chosen allocations fail; answers true to refuse a block of that size.
extern bool (*BlockAllocFailHook)(size_t bytes);
