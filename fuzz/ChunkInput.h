// The fuzzer's bytes as a chunk stream to read from its start.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/ChunkStream.h"

inline void LoadChunkInput(ChunkStream& s, const uint8_t* data, size_t size)
{
    if (size > 0)
        s.TransferBytes(const_cast<uint8_t*>(data), int32_t(size));
    s.SetMode(0);
    s.Seek(0);
}
