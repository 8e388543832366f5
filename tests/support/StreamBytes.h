// Byte images of chunk streams for tests: what a stream holds, and a stream to read given bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"

namespace streambytes {

using Bytes = std::vector<uint8_t>;

// Everything the stream holds, whatever its position.
inline Bytes Contents(ChunkStream& s)
{
    int32_t size = 0;
    s.GetSize(&size);
    Bytes out(static_cast<size_t>(size));
    if (size > 0)
        std::memcpy(out.data(), s.GetBuffer()->ItemPtr(0), out.size());
    return out;
}

// Replaces the stream's contents with the bytes and leaves it reading from the start.
inline void Load(ChunkStream& s, const Bytes& bytes)
{
    s.SetMode(1);
    s.Seek(0);
    if (!bytes.empty())
        s.TransferBytes(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()));
    s.SetMode(0);
    s.Seek(0);
}

// Makes the stream hold exactly the bytes, left as a writer leaves it (at their end); answers
// what the write answered.
inline int32_t Replace(ChunkStream& s, const Bytes& bytes)
{
    s.SetMode(1);
    s.Seek(0);
    s.SetSize(0);
    if (bytes.empty())
        return 0;
    return s.TransferBytes(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()));
}

} // namespace streambytes
