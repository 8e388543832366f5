/*
 * Deflates a whole stream into another and inflates it back, working block by block through two
 * temporary buffers so that the body may be larger than either. Both functions read a block, run
 * zlib on it, write what comes out and read the next when the input is used up. Results of zlib
 * and of the streams share one variable, where any non-zero value ends the work. A zlib state that
 * was started is ended before the function returns, and both buffers are freed.
 */
#include "platform/StreamCompression.h"

#include <zlib.h>

#include <cstring>

#include "platform/BlockAlloc.h"
#include "platform/ChunkStream.h"

namespace {

// The interface version the stored format was made with; zlib accepts any 1.x caller.
constexpr const char* kZlibVersion = "1.0.4";
constexpr int kLevel = 6;
constexpr int32_t kDeflateBufferSizes[] = {16000, 8000, 256};
constexpr int32_t kInflateOutput = 16384;
constexpr int32_t kInflateInput = 5000;

int32_t Min(int64_t a, int64_t b) { return int32_t(a < b ? a : b); }

} // namespace

int DeflateStream(ChunkStream* source, ChunkStream* destination)
{
    int32_t size = 0;
    source->GetSize(&size);
    int32_t bufferSize = 0;
    uint8_t* out = nullptr;
    // Tries smaller sizes when memory is short. The input buffer then gets the same size as the
    // output buffer that was obtained.
    for (int32_t candidate : kDeflateBufferSizes) {
        out = static_cast<uint8_t*>(BlockAlloc(size_t(candidate)));
        if (out != nullptr) {
            bufferSize = candidate;
            break;
        }
    }
    if (out == nullptr)
        return 1;
    uint8_t* in = static_cast<uint8_t*>(BlockAlloc(size_t(bufferSize)));
    if (in == nullptr) {
        BlockFree(out);
        return 1;
    }

    // Deflating covers the source from its start, wherever its position was and whatever its mode.
    source->Seek(0);
    source->SetMode(0);
    int64_t remaining = size;
    int32_t block = Min(remaining, bufferSize);
    int result = source->TransferBytes(in, block);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    bool started = false;
    if (result == 0) {
        result = deflateInit_(&z, kLevel, kZlibVersion, int(sizeof(z_stream)));
        // Tracks whether zlib holds a state that must be ended; after a failed start there is
        // none.
        started = result == Z_OK;
    }
    bool finished = false;
    while (started && !finished && result == 0) {
        // With 16000-byte buffers a source of 40000 bytes goes in as 16000, 16000 and 8000, and
        // only the third block gets Z_FINISH, which makes deflate close the stream. A source of
        // 32000 finishes on its second block, an empty one on a first block of 0 bytes.
        bool last = remaining <= bufferSize;
        int flush = last ? Z_FINISH : Z_PARTIAL_FLUSH;
        z.next_in = in;
        z.avail_in = uInt(block);
        // Run until this block is consumed and everything it produced is out, however small
        // the output buffer.
        for (;;) {
            z.next_out = out;
            z.avail_out = uInt(bufferSize);
            int zr = deflate(&z, flush);
            int32_t produced = bufferSize - int32_t(z.avail_out);
            // Asked again after a flush that exactly filled the buffer, deflate has nothing
            // more to give; that is no failure.
            bool drained = zr == Z_BUF_ERROR && !last && produced == 0 && z.avail_in == 0;
            if (zr != Z_OK && zr != Z_STREAM_END && !drained) {
                result = zr;
                break;
            }
            if (produced > 0)
                if (int w = destination->TransferBytes(out, produced); w != 0) {
                    result = w;
                    break;
                }
            if (zr == Z_STREAM_END) {
                result = deflateEnd(&z);
                started = false;
                finished = true;
                break;
            }
            // Output space left over after a consumed block means the flush is complete; a full
            // buffer may hide more, so deflate is asked again. The last block leaves the loop only
            // at the stream's end or on a failure.
            if (drained || (z.avail_in == 0 && z.avail_out != 0 && !last))
                break;
        }
        remaining -= block;
        if (!finished && result == 0) {
            std::memset(in, 0, size_t(bufferSize));
            std::memset(out, 0, size_t(bufferSize));
            block = Min(remaining, bufferSize);
            result = source->TransferBytes(in, block);
        }
    }
    if (started)
        deflateEnd(&z);
    BlockFree(in);
    BlockFree(out);
    return result;
}

int InflateStream(ChunkStream* destination, ChunkStream* source)
{
    int64_t remaining = 0;
    // A negative chunk length means that no chunk is open.
    if (source->GetChunkLength() >= 0) {
        remaining = source->ChunkBytesLeft();
    } else {
        int32_t size = 0;
        source->GetSize(&size);
        remaining = int64_t(size) - source->GetPosition();
    }
    if (remaining < 0)
        remaining = 0;

    uint8_t* out = static_cast<uint8_t*>(BlockAlloc(kInflateOutput));
    uint8_t* in = static_cast<uint8_t*>(BlockAlloc(kInflateInput));
    if (out == nullptr || in == nullptr) {
        BlockFree(out);
        BlockFree(in);
        return 1;
    }

    int32_t block = Min(remaining, kInflateInput);
    int result = source->TransferBytes(in, block);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    bool started = false;
    if (result == 0) {
        result = inflateInit_(&z, kZlibVersion, int(sizeof(z_stream)));
        started = result == Z_OK;
    }
    z.next_in = in;
    z.avail_in = uInt(block);
    while (started && result == 0) {
        z.next_out = out;
        z.avail_out = kInflateOutput;
        uInt before = z.avail_in;
        int zr = inflate(&z, Z_PARTIAL_FLUSH);
        int64_t consumed = int64_t(before) - z.avail_in;
        int32_t produced = kInflateOutput - int32_t(z.avail_out);
        // Counts what inflate has not yet consumed, including bytes waiting in the buffer, so it
        // falls by the amount used and not by the amount read. For 12000 bytes the reads are 5000,
        // 5000 and 2000.
        remaining -= consumed;
        if (zr == Z_STREAM_END) {
            // The compressed stream must end exactly where the chunk does.
            if (remaining == 0 && z.avail_in == 0) {
                result = inflateEnd(&z);
                started = false;
            } else {
                // Z_STREAM_END is 1, the documented answer for data behind the compressed stream.
                // The state stays marked as started, so it is ended below.
                result = Z_STREAM_END;
            }
        } else if (zr == Z_OK || zr == Z_BUF_ERROR) {
            // Only a pass that neither consumes nor produces is a stall. Without input left the
            // loop still goes on while output comes, since inflate may hold more than one buffer
            // of it.
            if (consumed == 0 && produced == 0 && z.avail_in == 0 && remaining == 0)
                result = Z_DATA_ERROR; // the chunk ended before the compressed stream did
            else if (consumed == 0 && produced == 0 && z.avail_in != 0)
                result = Z_DATA_ERROR;
        } else {
            result = zr;
        }
        // Output of the final or failing pass is still written; a write failure does not replace
        // an earlier result.
        if (produced > 0)
            if (int w = destination->TransferBytes(out, produced); w != 0 && result == 0)
                result = w;
        if (result != 0 || !started)
            break;
        // The buffer is refilled only when it is empty, because refilling overwrites it from the
        // start.
        if (z.avail_in == 0 && remaining > 0) {
            std::memset(in, 0, kInflateInput);
            block = Min(remaining, kInflateInput);
            result = source->TransferBytes(in, block);
            z.next_in = in;
            z.avail_in = uInt(block);
        }
    }
    if (started)
        inflateEnd(&z);
    // Also done after a failure, so the destination is then rewound with whatever was written; the
    // early return for missing buffers leaves it alone.
    destination->SetMode(0);
    destination->Seek(0);
    BlockFree(in);
    BlockFree(out);
    return result;
}
