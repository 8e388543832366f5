// Reading the chunks of a stored body strictly: the end of the enclosing chunk ends the list;
// anything else that gives no chunk is damage.
#pragma once

#include <cstdint>

#include "platform/ChunkStream.h"

// What the innermost open chunk still holds, or the rest of the stream outside any chunk.
inline int64_t BodyBytesLeft(const ChunkStream* stream)
{
    if (stream->GetChunkLength() >= 0)
        return stream->ChunkBytesLeft();
    int32_t size = 0;
    const_cast<ChunkStream*>(stream)->GetSize(&size);
    return int64_t(size) - stream->GetPosition();
}

// The next chunk's tag, or 0. Sets *damaged when bytes were left that do not make a whole
// chunk (a header cut short, a length past the enclosing chunk or the data, a zero tag), inside
// a chunk or at the outermost level of the stream alike.
inline int32_t NextBodyChunk(ChunkStream* stream, bool* damaged)
{
    const int64_t left = BodyBytesLeft(stream);
    const int32_t tag = stream->NextChunk();
    if (tag == 0 && (left > 0 || stream->GetChunkError() != 0))
        *damaged = true;
    return tag;
}

// Walks the chunks of a body to the end of the enclosing chunk: `read` takes each tag and answers
// 0 or the failure that ends the walk; each chunk is closed after it. *damaged as for
// NextBodyChunk.
template <typename ReadChunk>
int ReadChunkList(ChunkStream* stream, bool* damaged, ReadChunk read)
{
    int r = 0;
    while (r == 0) {
        const int32_t tag = NextBodyChunk(stream, damaged);
        if (tag == 0)
            break;
        r = read(tag);
        stream->EndChunk();
    }
    return r;
}

// One value of a record after another into *result, until one fails: a chunk that ends inside
// a value is damage (-1).
inline void ReadRecordValue(ChunkStream* stream, int* result, void* value, int type)
{
    if (*result == 0 && (*result = stream->TransferValue(value, type)) > 0)
        *result = -1;
}

// Whether a chunk whose reader knows where its record ends holds bytes past it: its length
// runs into the chunks after it.
inline bool ChunkRunsOn(const ChunkStream* stream) { return stream->ChunkBytesLeft() > 0; }

// Walks the chunks of a record's body to its end (`size`: the stream's): `read` takes each tag
// but the version chunk's, which is checked here, and answers 0 or the failure that ends the
// walk; each chunk is closed after it. *damaged as for NextBodyChunk, and for a header cut short.
template <typename ReadChunk>
int ReadBodyChunks(
    ChunkStream* stream, int32_t size, int32_t versionTag, bool* damaged, ReadChunk read)
{
    int r = 0;
    while (r == 0) {
        const int32_t at = stream->GetPosition();
        const int32_t tag = NextBodyChunk(stream, damaged);
        if (tag == 0) {
            // A header cut short is no end of the record.
            if (at < size)
                *damaged = true;
            break;
        }
        if (tag == versionTag)
            r = BodyBytesLeft(stream) >= 4 ? TransferVersion1(stream) : -3;
        else
            r = read(tag);
        stream->EndChunk();
    }
    return r;
}

// A record's whole body, the stream's bytes to its end, read as ReadBodyChunks reads it: 0, the
// failure `read` gave, or -3 for a body that is cut short, damaged or has bytes past its chunks.
template <typename ReadChunk>
int ReadWholeBody(ChunkStream* stream, int32_t versionTag, ReadChunk read)
{
    bool damaged = false;
    int32_t size = 0;
    stream->GetSize(&size);
    int r = ReadBodyChunks(stream, size, versionTag, &damaged, read);
    if (r == 0 && (damaged || stream->GetChunkError() != 0 || BodyBytesLeft(stream) > 0))
        r = -3;
    return r > 0 ? -3 : r;
}

// A read stopped inside a damaged record leaves its chunks open: the stream starts over at the
// outermost level, or the next record would be read inside them.
inline void ResetChunkNesting(ChunkStream* stream)
{
    while (stream->GetChunkLength() >= 0)
        stream->PopChunk();
    stream->ClearChunkError();
}

// Reads a stored texture placement (offsets and turn as 16-bit values, then the two scales) into
// `to`, which changes only when the whole record was read. 0, or -1 when the chunk ended inside
// it, or the stream's own failure.
template <typename Placed>
int ReadTexturePlacement(ChunkStream* stream, Placed* to)
{
    int16_t v[3] = {0, 0, 0};
    double sx = 1.0, sy = 1.0;
    int r = 0;
    auto value = [&](void* at, int type) {
        if (r == 0 && (r = stream->TransferValue(at, type)) > 0)
            r = -1;
    };
    for (int16_t& x : v)
        value(&x, kValueInt16);
    value(&sx, kValueDouble);
    value(&sy, kValueDouble);
    if (r == 0) {
        to->textureOffsetX = v[0];
        to->textureOffsetY = v[1];
        to->textureRotation = v[2];
        to->textureScaleX = sx;
        to->textureScaleY = sy;
    }
    return r;
}
