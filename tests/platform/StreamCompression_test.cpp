/*
 * Compresses generated data with DeflateStream, restores it with InflateStream, and compares both
 * directions with zlib called directly, so that a matching mistake in the two functions cannot
 * pass unnoticed. Data usually goes from a sample into a writing stream, through the compressor
 * into a second stream, and back after that one is switched to reading and rewound. Further tests
 * pin the size of the passes, the behaviour when buffers cannot be had, and the refusal of damaged
 * input. BlockAllocFailHook is global state, set only around the calls under test and cleared
 * before any assertion.
 */
#include "platform/StreamCompression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "platform/BlockAlloc.h"
#include "platform/ChunkStream.h"
#include "platform/Preferences.h"
#include "support/StreamBytes.h"

namespace {

using streambytes::Bytes;
using streambytes::Contents;

// The caller owns the stream and releases it with Destroy(). It is returned still in writing mode,
// positioned behind the data. DeflateStream takes it like that, while InflateStream's source is
// first set to reading and rewound.
ChunkStream* WritingStreamOf(const Bytes& bytes)
{
    ChunkStream* s = new ChunkStream(1);
    // An empty vector may have a null data pointer, so nothing is transferred for it.
    if (!bytes.empty())
        s->TransferBytes(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()));
    return s;
}

// Text-like data that compresses, or noise that does not.
Bytes Sample(size_t size, bool noise)
{
    Bytes out(size);
    // The seed depends on the size alone, so a given size and kind produce the same bytes on each
    // run.
    uint32_t seed = 0x9E3779B9u ^ uint32_t(size);
    const char* words[] = {"brush ", "surface ", "layer ", "texture ", "{ ", "} "};
    size_t i = 0;
    while (i < size) {
        // Unsigned arithmetic wraps by definition, which this generator relies on. The upper bits
        // are used below because the low bits of such a sequence repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        if (noise) {
            out[i++] = uint8_t(seed >> 24);
        } else {
            // The size is checked inside the word as well, so the last word may be cut to hit the
            // requested size exactly.
            for (const char* w = words[(seed >> 16) % 6]; *w && i < size; w++)
                out[i++] = uint8_t(*w);
        }
    }
    return out;
}

// zlib's own one-shot inflate: the independent check of what DeflateStream wrote.
Bytes ZlibUncompress(const Bytes& compressed, size_t expected, int* status)
{
    // The spare byte gives zlib a real destination when nothing is expected, and lets output that
    // is one byte too long show up as a difference.
    Bytes out(expected + 1);
    // Holds the capacity on the way in and the number of bytes produced on the way out.
    uLongf length = uLongf(out.size());
    *status = uncompress(out.data(), &length, compressed.data(), uLong(compressed.size()));
    out.resize(length);
    return out;
}

// Writes the body as a 'CMPD' chunk followed by a 'NEXT' chunk, then reads it back through
// InflateStream, checking the stream is left at the chunk's end.
void RoundTripThroughChunk(const Bytes& body)
{
    ChunkStream* source = WritingStreamOf(body);
    ChunkStream file(1);
    ASSERT_EQ(file.BeginChunk(MakeTag("CMPD")), 0);
    ASSERT_EQ(DeflateStream(source, &file), 0);
    file.EndChunk();
    file.BeginChunk(MakeTag("NEXT"));
    file.EndChunk();
    source->Destroy();

    Bytes written = Contents(file);
    // Two chunk headers of eight bytes each, a tag and a length, are the least that can be there.
    ASSERT_GE(written.size(), 16u);
    // The length follows the tag with its highest byte first: 00 00 01 2C means 300 bytes of data,
    // starting at offset 8.
    int32_t length = int32_t(written[4]) << 24 | written[5] << 16 | written[6] << 8 | written[7];
    Bytes compressed(written.begin() + 8, written.begin() + 8 + length);
    int status = 0;
    EXPECT_EQ(ZlibUncompress(compressed, body.size(), &status), body);
    EXPECT_EQ(status, Z_OK);

    file.SetMode(0);
    file.Seek(0);
    ASSERT_EQ(file.NextChunk(), MakeTag("CMPD"));
    ChunkStream inner(1);
    ASSERT_EQ(InflateStream(&inner, &file), 0);
    // The target started in writing mode. InflateStream hands it back in reading mode and rewound,
    // ready for use.
    EXPECT_EQ(inner.IsWriting(), 0);
    EXPECT_EQ(inner.GetPosition(), 0);
    EXPECT_EQ(Contents(inner), body);
    // The compressed data must be used up to its last byte, check value included.
    EXPECT_EQ(file.ChunkBytesLeft(), 0);
    file.EndChunk();
    EXPECT_EQ(file.NextChunk(), MakeTag("NEXT"));
}

TEST(StreamCompressionTest, RoundTripsCheckedByZlib)
{
    struct Case {
        size_t size;
        bool noise;
    };
    // The sizes lie around 16000, the length of one pass, with empty input and several passes as
    // well.
    const Case cases[] = {
        {0, false},
        {1, false},
        {15999, false},
        {16000, true},
        {16001, false},
        {40000, false},
        {40000, true},
        {200000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.noise ? " noise" : " text"));
        // A failed ASSERT in the helper leaves only the helper, so the remaining sizes still run.
        RoundTripThroughChunk(Sample(c.size, c.noise));
    }
}

// zlib driven by hand: the input fed in the given pieces, each but the last with a partial
// flush, the last with finish.
Bytes DeflateInPieces(const Bytes& body, const std::vector<size_t>& pieces)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // The level has to equal the one DeflateStream uses, since the outputs are compared byte for
    // byte.
    EXPECT_EQ(deflateInit(&z, 6), Z_OK);
    // The bound covers a single finish, and the extra 64 bytes per piece leave room for the
    // flushes. Output space must not run out, because each piece gets just one deflate call.
    Bytes out(compressBound(uLong(body.size())) + 64 * pieces.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    size_t offset = 0;
    for (size_t i = 0; i < pieces.size(); i++) {
        z.next_in = const_cast<uint8_t*>(body.data()) + offset;
        z.avail_in = uInt(pieces[i]);
        offset += pieces[i];
        int r = deflate(&z, i + 1 == pieces.size() ? Z_FINISH : Z_PARTIAL_FLUSH);
        EXPECT_EQ(r, i + 1 == pieces.size() ? Z_STREAM_END : Z_OK);
    }
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

TEST(StreamCompressionTest, PassesFollowTheBufferSize)
{
    struct Case {
        size_t size;
        std::vector<size_t> pieces;
    };
    // A body of 32000 bytes ends with its second full pass; no empty third pass follows.
    const Case cases[] = {
        {40000, {16000, 16000, 8000}},
        {32000, {16000, 16000}},
        {16001, {16000, 1}},
        {16000, {16000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes body = Sample(c.size, false);
        ChunkStream* source = WritingStreamOf(body);
        ChunkStream out(1);
        ASSERT_EQ(DeflateStream(source, &out), 0);
        source->Destroy();
        EXPECT_EQ(Contents(out), DeflateInPieces(body, c.pieces));
        if (c.pieces.size() > 1) {
            // Partial flushes leave their mark in the output, so one single piece must give other
            // bytes. This proves that the comparison above really depends on the pass size.
            EXPECT_NE(Contents(out), DeflateInPieces(body, {c.size}));
        }
    }
}

TEST(StreamCompressionTest, EmptySourceGivesACompleteZlibStream)
{
    ChunkStream source(1);
    ChunkStream out(1);
    ASSERT_EQ(DeflateStream(&source, &out), 0);
    // A zlib header, an empty final block, and 1, the Adler-32 value of no data.
    EXPECT_EQ(Contents(out), (Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(StreamCompressionTest, SmallBuffersStillDrainEveryByte)
{
    struct Case {
        const char* name;
        bool (*hook)(size_t);
    };
    // The hook makes an allocation fail when it returns true for its size. Refusing 16000 forces a
    // smaller buffer, and refusing 8000 too leaves passes of 256 bytes.
    const Case cases[] = {
        {"no 16000", [](size_t n) { return n == 16000; }},
        {"only 256", [](size_t n) { return n == 8000 || n == 16000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool noise : {false, true}) {
            // Noise makes every 256-byte pass produce more than a buffer of output.
            Bytes body = Sample(40000, noise);
            ChunkStream* source = WritingStreamOf(body);
            ChunkStream out(1);
            BlockAllocFailHook = c.hook;
            int r = DeflateStream(source, &out);
            // Cleared before the ASSERT, which could otherwise leave the function with allocations
            // still failing for later tests.
            BlockAllocFailHook = nullptr;
            source->Destroy();
            ASSERT_EQ(r, 0);
            int status = 0;
            // Only the restored content is compared, since smaller passes flush at other places
            // and change the compressed bytes.
            EXPECT_EQ(ZlibUncompress(Contents(out), body.size(), &status), body);
            EXPECT_EQ(status, Z_OK);
        }
    }
}

TEST(StreamCompressionTest, NoBuffersAnswersOne)
{
    ChunkStream source(1);
    ChunkStream out(1);
    // The buffer is requested while blocks of this size range can still be had.
    out.EnsureBuffer();
    BlockAllocFailHook = [](size_t n) { return n >= 256 && n <= 16384; };
    int deflated = DeflateStream(&source, &out);
    int inflated = InflateStream(&source, &out);
    BlockAllocFailHook = nullptr;
    EXPECT_EQ(deflated, 1);
    EXPECT_EQ(inflated, 1);
    EXPECT_EQ(Contents(out).size(), 0u);
}

TEST(StreamCompressionTest, InflatesZlibsOwnOutput)
{
    Bytes body = Sample(70000, false);
    Bytes compressed(compressBound(uLong(body.size())));
    uLongf length = uLongf(compressed.size());
    // Level 9 and a single call give a stream without DeflateStream's flushes, so InflateStream
    // cannot depend on them. The source is also not wrapped in a chunk.
    ASSERT_EQ(compress2(compressed.data(), &length, body.data(), uLong(body.size()), 9), Z_OK);
    compressed.resize(length);
    ChunkStream* source = WritingStreamOf(compressed);
    source->SetMode(0);
    source->Seek(0);
    ChunkStream inner(1);
    EXPECT_EQ(InflateStream(&inner, source), 0);
    EXPECT_EQ(Contents(inner), body);
    source->Destroy();
}

TEST(StreamCompressionTest, CorruptDataIsRefused)
{
    Bytes body = Sample(30000, false);
    Bytes good;
    {
        ChunkStream* source = WritingStreamOf(body);
        ChunkStream out(1);
        ASSERT_EQ(DeflateStream(source, &out), 0);
        good = Contents(out);
        source->Destroy();
    }
    // Five bytes are the whole four-byte check value and the last byte of the compressed data.
    Bytes truncated(good.begin(), good.end() - 5);
    Bytes headerOnly(good.begin(), good.begin() + 2);
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;
    Bytes badCheck = good;
    // The compressed data itself stays intact, so only comparing the check value can reveal the
    // change.
    badCheck.back() ^= 1;
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"not zlib at all", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"empty chunk", {}},
        {"header only", headerOnly},
        {"cut short", truncated},
        {"data left behind the stream", trailing},
        {"damaged in the middle", flipped},
        {"wrong check value", badCheck},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkStream file(1);
        file.BeginChunk(MakeTag("CMPD"));
        if (!c.data.empty())
            file.TransferBytes(const_cast<uint8_t*>(c.data.data()), int32_t(c.data.size()));
        file.EndChunk();
        file.SetMode(0);
        file.Seek(0);
        ASSERT_EQ(file.NextChunk(), MakeTag("CMPD"));
        ChunkStream inner(1);
        EXPECT_NE(InflateStream(&inner, &file), 0);
        // Even after a failure the target is left in reading mode.
        EXPECT_EQ(inner.IsWriting(), 0);
    }
}

TEST(StreamCompressionTest, CompressStreamPicksByDirectionAndKind)
{
    Bytes body = Sample(5000, false);
    for (int kind : {kCompressionZlib, kCompressionGzip}) {
        SCOPED_TRACE(kind);
        ChunkStream* inner = WritingStreamOf(body);
        ChunkStream outer(1);
        if (kind == kCompressionGzip)
            EXPECT_EQ(Preferences::SetCompressionGzip(&outer), 0);
        else
            EXPECT_EQ(Preferences::SetCompressionDeflate(&outer), 0);
        EXPECT_EQ(outer.GetCompression(), kind);
        // The outer stream's mode decides the direction: while it is writing, inner is compressed
        // into it; once it is reading, its data is restored into the first argument.
        ASSERT_EQ(Preferences::CompressStream(inner, &outer), 0);
        inner->Destroy();
        // Either kind writes the zlib format.
        int status = 0;
        EXPECT_EQ(ZlibUncompress(Contents(outer), body.size(), &status), body);

        outer.SetMode(0);
        outer.Seek(0);
        ChunkStream back(1);
        ASSERT_EQ(Preferences::CompressStream(&back, &outer), 0);
        EXPECT_EQ(Contents(back), body);
    }
    ChunkStream a(1);
    ChunkStream b(1);
    // A kind that is neither of the two above is refused with -1.
    b.SetCompression(3);
    EXPECT_EQ(Preferences::CompressStream(&a, &b), -1);
    EXPECT_EQ(ChunkStream(0).GetCompression(), kCompressionZlib);
}

} // namespace
