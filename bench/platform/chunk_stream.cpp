// Chunk stream and compression throughput, each against a plain reference measured in the same
// run: memcpy of the same bytes for the stream, zlib's one-shot compress2/uncompress for the
// compression routines. ratio > 1 means faster than the reference.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/support/BenchRates.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/StreamCompression.h"

namespace {

using bench::Clock;
using bench::MemcpyRate;
using bench::Seconds;

// Each loop step moves one value of each width, so a pass makes 65,536 steps and 196,608
// TransferValue calls.
constexpr int kSmallValues = 1 << 16; // int32, int16 and byte values per pass
// Seven is the payload of one step: 4 bytes for the int32, 2 for the int16 and 1 for the byte. A
// pass is rated on 65,536 * 7 = 458,752 bytes; anything the chunk itself adds is not counted.
constexpr int kSmallBytes = kSmallValues * 7;
constexpr int kBlockSize = 64 * 1024;
constexpr int kBlocks = 64;

// Shared by the write benchmark and the setup of the read benchmark. The read loop has to ask for
// the same widths in the same order, so a change here must be repeated there.
void WriteSmall(ChunkStream& s)
{
    s.BeginChunk(MakeTag("DATA"));
    for (int32_t i = 0; i < kSmallValues; i++) {
        int32_t a = i;
        // The narrowing casts wrap on purpose-sized ranges: step 32,768 stores -32,768 as int16
        // and 0 as a byte.
        int16_t b = int16_t(i);
        uint8_t c = uint8_t(i);
        s.TransferValue(&a, kValueInt32);
        s.TransferValue(&b, kValueInt16);
        s.TransferValue(&c, kValueByte);
    }
    s.EndChunk();
}

void BM_WriteSmallValues(benchmark::State& state)
{
    // Measured before the clock starts, so the reference run is not charged to the stream.
    double reference = MemcpyRate(kSmallBytes);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // A new stream for each pass starts empty, which puts its construction, growth and
        // destruction inside the measured time.
        ChunkStream s(1);
        WriteSmall(s);
        benchmark::DoNotOptimize(s.GetPosition());
    }
    bench::ReportBytes(state, kSmallBytes, Seconds(start), reference);
}
BENCHMARK(BM_WriteSmallValues)->Unit(benchmark::kMillisecond);

void BM_ReadSmallValues(benchmark::State& state)
{
    double reference = MemcpyRate(kSmallBytes);
    ChunkStream s(1);
    WriteSmall(s);
    // The stream was filled in mode 1. From here on the same TransferValue calls fill their
    // arguments instead of storing them.
    s.SetMode(0);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // The previous pass left the position at the end of the chunk, so each pass rewinds and
        // enters the chunk again before reading.
        s.Seek(0);
        s.NextChunk();
        // Summing uses every value read, so no read can be dropped as unused. The total of a pass
        // is 2,155,773,952, just over the int32 limit of 2,147,483,647, hence the 64-bit sum.
        int64_t sum = 0;
        for (int32_t i = 0; i < kSmallValues; i++) {
            int32_t a = 0;
            int16_t b = 0;
            uint8_t c = 0;
            s.TransferValue(&a, kValueInt32);
            s.TransferValue(&b, kValueInt16);
            s.TransferValue(&c, kValueByte);
            sum += a + b + c;
        }
        s.EndChunk();
        benchmark::DoNotOptimize(sum);
    }
    bench::ReportBytes(state, kSmallBytes, Seconds(start), reference);
}
BENCHMARK(BM_ReadSmallValues)->Unit(benchmark::kMillisecond);

void BM_WriteLargeBlocks(benchmark::State& state)
{
    double reference = MemcpyRate(size_t(kBlockSize) * kBlocks);
    std::vector<uint8_t> block(kBlockSize, 0xA5);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // A fresh stream each pass, so the growth in 4 KB steps is part of the cost.
        ChunkStream s(1);
        s.BeginChunk(MakeTag("BLKS"));
        for (int i = 0; i < kBlocks; i++)
            s.TransferBytes(block.data(), kBlockSize);
        s.EndChunk();
        benchmark::DoNotOptimize(s.GetPosition());
    }
    bench::ReportBytes(state, int64_t(kBlockSize) * kBlocks, Seconds(start), reference);
}
BENCHMARK(BM_WriteLargeBlocks)->Unit(benchmark::kMillisecond);

void BM_ReadLargeBlocks(benchmark::State& state)
{
    double reference = MemcpyRate(size_t(kBlockSize) * kBlocks);
    std::vector<uint8_t> block(kBlockSize, 0xA5);
    ChunkStream s(1);
    s.BeginChunk(MakeTag("BLKS"));
    for (int i = 0; i < kBlocks; i++)
        s.TransferBytes(block.data(), kBlockSize);
    s.EndChunk();
    // After the switch to reading, block changes from the source of the transfers to their
    // destination, and the stored blocks overwrite it in each pass.
    s.SetMode(0);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        s.Seek(0);
        s.NextChunk();
        for (int i = 0; i < kBlocks; i++)
            s.TransferBytes(block.data(), kBlockSize);
        s.EndChunk();
        benchmark::DoNotOptimize(block.data());
    }
    bench::ReportBytes(state, int64_t(kBlockSize) * kBlocks, Seconds(start), reference);
}
BENCHMARK(BM_ReadLargeBlocks)->Unit(benchmark::kMillisecond);

// A document-like body: repeated words with some variation.
std::vector<uint8_t> Body(size_t size)
{
    std::vector<uint8_t> out(size);
    const char* words[] = {"brush ", "surface ", "layer ", "texture ", "{ ", "} ", "0.5 ", "-128 "};
    // A fixed seed gives the same text on each call, so the library reference and the stream
    // routines work on identical input.
    uint32_t seed = 12345;
    size_t i = 0;
    while (i < size) {
        seed = seed * 1664525u + 1013904223u;
        // Bits 16 to 18 choose the word, because the lowest bits of such a generator repeat after
        // very few steps. The test on i cuts the last word short when the buffer fills.
        for (const char* w = words[(seed >> 16) % 8]; *w && i < size; w++)
            out[i++] = uint8_t(*w);
        // The low four bits run through all 16 values in turn, so one raw byte follows every
        // sixteenth word and breaks up the repetition.
        if ((seed & 0xF) == 0 && i < size)
            out[i++] = uint8_t(seed >> 24);
    }
    return out;
}

constexpr size_t kBodySize = 4 << 20;

// Returns input bytes per second and leaves the compressed body, cut to its real length, in the
// caller's vector. BM_Inflate calls it only for that vector.
double Compress2Rate(const std::vector<uint8_t>& body, std::vector<uint8_t>* compressed)
{
    // compressBound gives the worst-case size, so compress2 cannot run out of room even when the
    // input does not shrink.
    compressed->resize(compressBound(uLong(body.size())));
    int64_t done = 0;
    uLongf length = 0;
    Clock::time_point start = Clock::now();
    do {
        // compress2 reads the room available from length and writes the size produced back into
        // it, so it must be reset before each call.
        length = uLongf(compressed->size());
        compress2(compressed->data(), &length, body.data(), uLong(body.size()), 6);
        done += int64_t(body.size());
    } while (Seconds(start) < 0.2);
    double rate = double(done) / Seconds(start);
    compressed->resize(length);
    return rate;
}

void BM_Deflate(benchmark::State& state)
{
    std::vector<uint8_t> body = Body(kBodySize);
    std::vector<uint8_t> compressed;
    double reference = Compress2Rate(body, &compressed);
    ChunkStream source(1);
    source.TransferBytes(body.data(), int32_t(body.size()));
    int32_t outSize = 0;
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        ChunkStream out(1);
        DeflateStream(&source, &out);
        // The output stream is gone after each pass, so its size is taken here for the counter
        // below.
        out.GetSize(&outSize);
    }
    bench::ReportBytes(state, int64_t(body.size()), Seconds(start), reference);
    // A value above 1 means that DeflateStream produced more bytes than compress2 at level 6 did
    // for the same body.
    state.counters["compressed_vs_compress2"] = double(outSize) / double(compressed.size());
}
BENCHMARK(BM_Deflate)->Unit(benchmark::kMillisecond);

void BM_Inflate(benchmark::State& state)
{
    std::vector<uint8_t> body = Body(kBodySize);
    std::vector<uint8_t> compressed;
    Compress2Rate(body, &compressed);
    std::vector<uint8_t> back(body.size());
    int64_t done = 0;
    Clock::time_point refStart = Clock::now();
    do {
        // As with compress2, length carries the capacity in and the result size out, so it starts
        // from the full buffer each time.
        uLongf length = uLongf(back.size());
        uncompress(back.data(), &length, compressed.data(), uLong(compressed.size()));
        done += int64_t(body.size());
    } while (Seconds(refStart) < 0.2);
    double reference = double(done) / Seconds(refStart);

    // The bytes that uncompress was timed on are wrapped in a chunk, so InflateStream has the same
    // compressed data to expand.
    ChunkStream file(1);
    file.BeginChunk(MakeTag("CMPD"));
    file.TransferBytes(compressed.data(), int32_t(compressed.size()));
    file.EndChunk();
    file.SetMode(0);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        file.Seek(0);
        file.NextChunk();
        ChunkStream inner(1);
        InflateStream(&inner, &file);
        file.EndChunk();
        benchmark::DoNotOptimize(inner.GetPosition());
    }
    // The rate counts expanded bytes, as the reference above does, not the smaller number read
    // from the chunk.
    bench::ReportBytes(state, int64_t(body.size()), Seconds(start), reference);
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

} // namespace
