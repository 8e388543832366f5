// Compression of a document body: a memory stream deflated into, or inflated from, the data of
// a chunk of another stream, in the zlib format.
#pragma once

class ChunkStream;

// Compression kinds of a stream.
enum : int {
    kCompressionZlib = 1,
    kCompressionGzip = 2,
};

// Deflates every byte of the source (from 0) into the destination at its position.
// 0 success; 1 no buffers could be had; else zlib's or the stream's failing result.
int DeflateStream(ChunkStream* source, ChunkStream* destination);

// Inflates the rest of the source's current chunk (or the rest of the source when no chunk is
// open) into the destination, then sets the destination to reading at position 0.
// 0 success; 1 no buffers could be had or data left in the chunk behind the compressed stream;
// else the failing result (Z_DATA_ERROR also when the chunk ends before the compressed stream).
int InflateStream(ChunkStream* destination, ChunkStream* source);
