// Reading the chunks of a stored body strictly: the end of the enclosing chunk ends the list;
// anything else that gives no chunk is damage.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/TextureEntry.h"
#include "platform/ChunkStream.h"

// While a document is read, counts a name or address of it cut short at a zero byte it held
// (no writer puts one inside), for the document's note; nothing otherwise.
void NoteNameCutShort();

// A text read whole from a chunk, as far as a C string holds it: cut at a zero byte inside,
// which is noted.
inline const char* TextUpToZero(const std::string& text)
{
    if (std::strlen(text.c_str()) < text.size())
        NoteNameCutShort();
    return text.c_str();
}

// What the innermost open chunk still holds, or the rest of the stream outside any chunk.
inline int64_t BodyBytesLeft(const ChunkStream* stream)
{
    if (stream->GetChunkLength() >= 0)
        return stream->ChunkBytesLeft();
    int32_t size = 0;
    const_cast<ChunkStream*>(stream)->GetSize(&size);
    return int64_t(size) - stream->GetPosition();
}

// Whether every character of a tag is a printable one, as every writer's tags are.
inline bool IsPrintableTag(int32_t tag)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const uint8_t c = uint8_t(uint32_t(tag) >> shift);
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// The next chunk's tag, or 0. Sets *damaged when bytes were left that do not make a whole
// chunk (a header cut short, a length past the enclosing chunk or the data, a zero tag), inside
// a chunk or at the outermost level of the stream alike, and for a tag no writer writes (one
// with a character that is not printable): a tag of a kind the reader does not know is passed
// over, and one that is junk would take what its chunk held along.
inline int32_t NextBodyChunk(ChunkStream* stream, bool* damaged)
{
    const int64_t left = BodyBytesLeft(stream);
    const int32_t tag = stream->NextChunk();
    if (tag == 0 && (left > 0 || stream->GetChunkError() != 0))
        *damaged = true;
    if (tag != 0 && !IsPrintableTag(tag))
        *damaged = true;
    return tag;
}

// Closes the chunk being read; sets *damaged when its pad byte is not zero (EndChunkChecked).
inline void EndBodyChunk(ChunkStream* stream, bool* damaged)
{
    if (stream->EndChunkChecked() != 0)
        *damaged = true;
}

// Whether the rest of the open chunk is one whole chunk tagged `tag` (its pad byte zero), as the
// records written as one chunk inside another are (a file's reference).
inline bool HoldsOneWholeChunk(ChunkStream* stream, int32_t tag)
{
    const int32_t at = stream->GetPosition();
    const int64_t left = BodyBytesLeft(stream);
    int32_t head[2] = {0, 0};
    bool whole = stream->TransferValue(&head[0], kValueInt32) == 0
        && stream->TransferValue(&head[1], kValueInt32) == 0 && head[0] == tag && head[1] >= 0
        && int64_t(head[1]) + (head[1] & 1) + 8 == left;
    if (whole && (head[1] & 1) != 0) {
        uint8_t pad = 1;
        whole = stream->Seek(at + 8 + head[1]) == 0 && stream->TransferValue(&pad, kValueByte) == 0
            && pad == 0;
    }
    stream->Seek(at);
    return whole;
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
        EndBodyChunk(stream, damaged);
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

// The answer of a record read whole from its chunk: a read cut short by the chunk's end, and a
// chunk longer than its record (it ran on into the chunks after it), are damage.
inline int WholeRecord(const ChunkStream* stream, int r)
{
    if (r == 0 && ChunkRunsOn(stream))
        return kStreamBadChunk;
    return r > 0 ? kStreamBadChunk : r;
}

// The rest of the open chunk's bytes into *bytes, the stream left where it was: a record kept
// as it came, to be written back so. False when they cannot be read.
inline bool KeepChunkBytes(ChunkStream* stream, std::vector<uint8_t>* bytes)
{
    const int32_t at = stream->GetPosition();
    const int32_t n = stream->ChunkBytesLeft();
    bytes->assign(size_t(n > 0 ? n : 0), 0);
    if (n > 0 && stream->TransferBytes(bytes->data(), n) != 0)
        return false;
    return stream->Seek(at) == 0;
}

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
        EndBodyChunk(stream, damaged);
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

// The texture chunks of an object, surface or feature (the `record` tag): 'TXID' (inside),
// 'TXOD' (outside), each a file index, and the closing 'TATR'. `take(tag, entry)` gets each
// index's texture (null for none) and answers whether it takes that side. The list is never
// written empty and each index names a texture of the table or none: an empty list, another
// index, or an index chunk cut short or running on, is damage, since the texture it named would
// be lost. Any other chunk, and a side not taken, is named as left out. 0 or kStreamBadChunk.
template <typename Take>
int ReadTextureChunks(ChunkStream* stream, int32_t record, Take take)
{
    constexpr int32_t kInside = MakeTag("TXID"), kOutside = MakeTag("TXOD"),
                      kEnd = MakeTag("TATR");
    if (BodyBytesLeft(stream) <= 0)
        return kStreamBadChunk;
    bool damaged = false;
    const int r = ReadChunkList(stream, &damaged, [&](int32_t tag) {
        if (tag != kInside && tag != kOutside) {
            if (tag != kEnd)
                NoteUnknownRecord(record, tag);
            return 0;
        }
        int32_t index = 0;
        if (WholeRecord(stream, stream->TransferValue(&index, kValueInt32)) != 0
            || (index != kNoTextureIndex && index < 1))
            return kStreamBadChunk;
        if (!take(tag,
                index == kNoTextureIndex || TextureEntryForIndexHook == nullptr
                    ? nullptr
                    : TextureEntryForIndexHook(index)))
            NoteUnknownRecord(record, tag);
        return 0;
    });
    return r == 0 && damaged ? kStreamBadChunk : r;
}
