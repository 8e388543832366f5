// Saving and opening a generated document of 10,000 objects and 200 textures through the
// document file, each against writing or reading the same number of bytes with plain file I/O
// in the same run. ratio_to_plain_io is the document's time over the plain time (1.0 would be
// as fast as moving the bytes); a compressed document's ratio_to_unpacked_io compares it with
// moving as many bytes as it holds unpacked. allocations_per_object counts the heap blocks
// taken per object while the document is saved or opened (zero-filled ones apart, on open).
// Beside them, floors over the same plain I/O: records_write_to_io writes as many bytes as an
// open leaves in the model's record pool into fresh memory, deflate_to_unpacked_io and
// inflate_to_unpacked_io run zlib alone on the unpacked document; no save or open can take less.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "bench/support/BenchRates.h"
#include "fuzz/media/MediaSetup.h"
#include "codecs/BmpFile.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/ModelObject.h"
#include "model/SlabPool.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/MemoryOffscreen.h"
#include "platform/Services.h"
#include "walkview/SurfaceTextureCoords.h"

// Every heap block the program takes, operator new's included, is counted on its way to the C
// library's allocator.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
namespace {
// Each thread counts in a slot of its own: threads building a document at once, sharing one
// counter, spent a fifth of their time passing it between them, as the program itself never
// does. Zero-filled blocks (the lists' element blocks among them) are counted apart, so that
// the plain figure stays comparable with earlier runs.
struct alignas(64) AllocationCounts {
    std::atomic<int64_t> mallocs{0};
    std::atomic<int64_t> callocs{0};
};
constexpr int kCountSlots = 64;
AllocationCounts g_counts[kCountSlots];
std::atomic<int> g_nextSlot{0};
thread_local int t_slot = -1;

AllocationCounts& MyCounts()
{
    if (t_slot < 0)
        t_slot = g_nextSlot.fetch_add(1, std::memory_order_relaxed) % kCountSlots;
    return g_counts[t_slot];
}

// Every thread's count so far.
struct {
    int64_t load() const
    {
        int64_t sum = 0;
        for (const AllocationCounts& c : g_counts)
            sum += (c.*counter).load(std::memory_order_relaxed);
        return sum;
    }
    std::atomic<int64_t> AllocationCounts::*counter;
} const g_documentBenchMallocs{&AllocationCounts::mallocs},
    g_documentBenchCallocs{&AllocationCounts::callocs};
} // namespace
extern "C" void* malloc(size_t size)
{
    MyCounts().mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    MyCounts().callocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kObjects = 10000;
constexpr int kTextures = 200;

Fixed F(double v) { return Fixed(v * 65536.0); }

std::string Folder()
{
    static std::string folder;
    if (folder.empty()) {
        folder = (std::filesystem::temp_directory_path() / "kelbor-document-bench").string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    return folder;
}

std::string WriteTexture(int i)
{
    K_Offscreen* o = new K_Offscreen;
    const RECT r = {0, 0, 64, 64};
    o->Init(&r, 24, nullptr, 0, 1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            o->SetPixel(x, y,
                RGB16{uint16_t((x * 4 + i) * 257 & 0xFFFF), uint16_t(y * 4 * 257),
                    uint16_t(i * 1000)});
    ChunkStream s(1);
    auto* w = new BmpWriter;
    w->Init(&s, o);
    w->Export(8, 0, 0);
    FreeImageFile(w);
    o->Dispose();
    int32_t size = 0;
    s.GetSize(&size);
    const std::string path = Folder() + "/t" + std::to_string(i) + ".bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(s.GetBuffer()->ItemPtr(0), 1, size_t(size), f);
    std::fclose(f);
    return path;
}

DesignDocument* Generated(int textureCount = kTextures)
{
    auto* d = new DesignDocument;
    d->Init();
    std::vector<TextureEntry*> textures;
    for (int i = 0; i < textureCount; ++i) {
        TextureEntry* e = nullptr;
        AddTexture(&d->textures, ("tex" + std::to_string(i)).c_str(), WriteTexture(i).c_str(), &e);
        textures.push_back(e);
    }
    for (int i = 0; i < kObjects; ++i) {
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        const int sides = 3 + i % 5;
        for (int k = 0; k < sides; ++k) {
            const double a = 2.0 * M_PI * k / sides;
            FixedPoint2 p = {F(4 * std::cos(a)), F(4 * std::sin(a))};
            outline->Append(&p);
        }
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        o->MakeExtrusion(1 + i % 3, 1 + i % 5, outline, 0, F(4));
        outline->Destroy();
        o->SetTranslation(F(i % 100 * 10), F(i / 100 * 10), 0);
        if (textures[size_t(i % textureCount)])
            o->SetTexture(textures[size_t(i % textureCount)], 2);
        d->world->root->AddChild(o);
    }
    return d;
}

DesignDocument* Shared()
{
    static DesignDocument* d = nullptr;
    if (!d) {
        SetupMediaOnce(true);
        d = Generated();
    }
    return d;
}

// The size of the shared document saved without compression: a compressed document is also
// compared with moving that many bytes, the work its model does being the same.
int64_t UnpackedBytes(DesignDocument* d)
{
    static int64_t bytes = -1;
    if (bytes < 0) {
        // A short name: without the editor's start-up the file layer keeps 8.3 names, and the
        // save's temporary beside a longer one would be cut short.
        const std::string path = Folder() + "/flat.GWX";
        const int r = SaveDocumentFile(d, path.c_str(), kSaveCopy, 0);
        std::error_code error;
        bytes = r == 0 ? int64_t(std::filesystem::file_size(path, error)) : 0;
        if (r != 0 || error)
            std::fprintf(stderr, "saving %s failed: %d\n", path.c_str(), r);
    }
    return bytes;
}

// The bytes of the shared document saved without compression.
const std::vector<unsigned char>& UnpackedDocument(DesignDocument* d)
{
    static std::vector<unsigned char> bytes;
    if (bytes.empty() && UnpackedBytes(d) > 0) {
        bytes.resize(size_t(UnpackedBytes(d)));
        FILE* f = std::fopen((Folder() + "/flat.GWX").c_str(), "rb");
        if (f == nullptr || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            bytes.clear();
        if (f != nullptr)
            std::fclose(f);
    }
    return bytes;
}

// zlib alone packing or unpacking the document's unpacked bytes in one call, at the level a
// compressed document is saved with: what a compressed save or open costs at least, whatever
// the model does around it.
double DeflateAlone(const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> packed(compressBound(uLong(body.size())));
    uLongf length = uLongf(packed.size());
    const Clock::time_point start = Clock::now();
    compress2(packed.data(), &length, body.data(), uLong(body.size()), 6);
    benchmark::DoNotOptimize(packed.data());
    return Seconds(start);
}

double InflateAlone(const std::vector<unsigned char>& body)
{
    static std::vector<unsigned char> packed;
    if (packed.empty()) {
        packed.resize(compressBound(uLong(body.size())));
        uLongf length = uLongf(packed.size());
        compress2(packed.data(), &length, body.data(), uLong(body.size()), 6);
        packed.resize(length);
    }
    std::vector<unsigned char> back(body.size());
    uLongf length = uLongf(back.size());
    const Clock::time_point start = Clock::now();
    uncompress(back.data(), &length, packed.data(), uLong(packed.size()));
    benchmark::DoNotOptimize(back.data());
    return Seconds(start);
}

// What the model's record pool holds: the bytes of its blocks (what the system clears for it)
// and the bytes of the records live in them, over every size the pool serves. The open's
// figures are what an open adds to them.
void PoolFigures(double* blockBytes, double* recordBytes)
{
    *blockBytes = *recordBytes = 0;
    for (size_t size = 16; size <= slabpool::kLargest; size += 16) {
        *blockBytes += double(slabpool::BlocksHeld(size)) * double(slabpool::kBlockBytes);
        *recordBytes += double(slabpool::RecordsLive(size)) * double(size);
    }
}

// The page faults the process has taken: each is fresh memory the system maps and clears, which
// on a virtual machine costs far more than the writes that follow.
int64_t PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_minflt) + int64_t(usage.ru_majflt);
}

// Writing n bytes into memory fresh from the system, as the record pool's blocks come: what
// merely holding an opened document's records costs, before any of them is read or built.
double FreshWrite(size_t n)
{
    if (n == 0)
        return 0;
    const Clock::time_point start = Clock::now();
    void* at = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return 0;
#ifdef MADV_HUGEPAGE
    madvise(at, n, MADV_HUGEPAGE);
#endif
    std::memset(at, 1, n);
    benchmark::DoNotOptimize(at);
    benchmark::ClobberMemory();
    const double seconds = Seconds(start);
    munmap(at, n);
    return seconds;
}

// Plain file I/O of n bytes: written in 64 KiB blocks and flushed, or read back the same way.
double PlainWrite(const std::string& path, const std::vector<char>& bytes)
{
    const Clock::time_point start = Clock::now();
    FILE* f = std::fopen(path.c_str(), "wb");
    for (size_t at = 0; at < bytes.size(); at += 65536)
        std::fwrite(bytes.data() + at, 1, std::min<size_t>(65536, bytes.size() - at), f);
    std::fclose(f);
    return Seconds(start);
}

double PlainRead(const std::string& path, std::vector<char>* bytes)
{
    const Clock::time_point start = Clock::now();
    FILE* f = std::fopen(path.c_str(), "rb");
    size_t at = 0, n;
    while (
        (n = std::fread(bytes->data() + at, 1, std::min<size_t>(65536, bytes->size() - at), f)) > 0)
        at += n;
    std::fclose(f);
    benchmark::DoNotOptimize(bytes->data());
    return Seconds(start);
}

// What the earlier steps wrote goes to the disk before the next step is timed, outside the
// timing: truncating or replacing a file whose pages are still being written waits for them, so
// each side would otherwise pay for the other's writeback by turns, and the ratio wandered from
// run to run. While timed, neither the save nor the plain write syncs: the save's own steps are
// a new file beside the document and a rename over it, the plain write's a file rewritten in
// place.
void SettleSaveDisk(benchmark::State& state)
{
    state.PauseTiming();
    const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::syncfs(folder);
        ::close(folder);
    }
    state.ResumeTiming();
}

void BM_SaveDocument(benchmark::State& state)
{
    DesignDocument* d = Shared();
    const std::string path = Folder() + "/bench.GWX";
    const std::string plain = Folder() + "/plain.bin";
    const int compression = int(state.range(0));
    double documentTime = 0, plainTime = 0, unpackedTime = 0, zlibTime = 0;
    const int64_t unpackedBytes = compression != 0 ? UnpackedBytes(d) : 0;
    int64_t bytes = 0;
    int64_t allocations = 0;
    for (auto _ : state) {
        SettleSaveDisk(state);
        const int64_t mallocsBefore = g_documentBenchMallocs.load();
        const Clock::time_point start = Clock::now();
        if (SaveDocumentFile(d, path.c_str(), kSaveCopy, compression) != 0)
            state.SkipWithError("save failed");
        documentTime += Seconds(start);
        allocations += g_documentBenchMallocs.load() - mallocsBefore;
        bytes = int64_t(std::filesystem::file_size(path));
        SettleSaveDisk(state);
        plainTime += PlainWrite(plain, std::vector<char>(size_t(bytes), 'x'));
        if (compression != 0) {
            SettleSaveDisk(state);
            unpackedTime += PlainWrite(plain, std::vector<char>(size_t(unpackedBytes), 'x'));
            zlibTime += DeflateAlone(UnpackedDocument(d));
        }
    }
    state.counters["bytes"] = double(bytes);
    state.counters["ratio_to_plain_io"] = documentTime / plainTime;
    state.counters["save_ms"] = documentTime * 1e3 / double(state.iterations());
    state.counters["plain_ms"] = plainTime * 1e3 / double(state.iterations());
    if (compression != 0) {
        state.counters["ratio_to_unpacked_io"] = documentTime / unpackedTime;
        state.counters["deflate_to_unpacked_io"] = zlibTime / unpackedTime;
    }
    state.counters["allocations_per_object"]
        = double(allocations) / double(state.iterations()) / kObjects;
}
BENCHMARK(BM_SaveDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// An open of the shared document, packed or not; with `mapped`, each face's texture coordinates
// are made for the walk view as the editor has it do.
void OpenDocument(benchmark::State& state, bool compressed, bool mapped)
{
    DesignDocument* d = Shared();
    const std::string path = Folder() + "/open.GWX";
    const std::string plain = Folder() + "/plain-open.bin";
    SaveDocumentFile(d, path.c_str(), kSaveCopy, compressed ? 1 : 0);
    const size_t bytes = size_t(std::filesystem::file_size(path));
    std::vector<char> buffer(bytes, 'y');
    PlainWrite(plain, buffer);
    const std::string unpackedPlain = Folder() + "/plain-unpacked.bin";
    std::vector<char> unpacked(compressed ? size_t(UnpackedBytes(d)) : 0, 'z');
    if (compressed)
        PlainWrite(unpackedPlain, unpacked);
    double documentTime = 0, plainTime = 0, unpackedTime = 0, recordsTime = 0, zlibTime = 0;
    int64_t allocations = 0;
    double poolBlockBytes = 0, poolRecordBytes = 0;
    int64_t faults = 0;
    int64_t zeroedAllocations = 0;
    double firstOpen = 0;
    for (auto _ : state) {
        double blocksBefore = 0, recordsBefore = 0;
        PoolFigures(&blocksBefore, &recordsBefore);
        const int64_t mallocsBefore = g_documentBenchMallocs.load();
        const int64_t callocsBefore = g_documentBenchCallocs.load();
        const int64_t faultsBefore = PageFaults();
        if (mapped)
            InstallSurfaceTextureCoords();
        const Clock::time_point start = Clock::now();
        DesignDocument* back = nullptr;
        if (OpenDocumentFile(path.c_str(), &back) != 0)
            state.SkipWithError("open failed");
        const double openTime = Seconds(start);
        ComputeSurfaceTextureCoordsHook = nullptr;
        documentTime += openTime;
        if (firstOpen == 0)
            firstOpen = openTime;
        faults += PageFaults() - faultsBefore;
        allocations += g_documentBenchMallocs.load() - mallocsBefore;
        zeroedAllocations += g_documentBenchCallocs.load() - callocsBefore;
        PoolFigures(&poolBlockBytes, &poolRecordBytes);
        poolBlockBytes -= blocksBefore;
        poolRecordBytes -= recordsBefore;
        delete back;
        plainTime += PlainRead(plain, &buffer);
        recordsTime += FreshWrite(size_t(poolRecordBytes));
        if (compressed) {
            unpackedTime += PlainRead(unpackedPlain, &unpacked);
            zlibTime += InflateAlone(UnpackedDocument(d));
        }
    }
    state.counters["bytes"] = double(bytes);
    state.counters["ratio_to_plain_io"] = documentTime / plainTime;
    if (compressed) {
        state.counters["ratio_to_unpacked_io"] = documentTime / unpackedTime;
        state.counters["inflate_to_unpacked_io"] = zlibTime / unpackedTime;
    }
    // Writing the pooled records alone, over the same plain read of the bytes the model reads
    // (unpacked, for a compressed document): a floor under the ratio above for as long as the
    // model holds that many bytes per object.
    state.counters["records_write_to_io"] = recordsTime / (compressed ? unpackedTime : plainTime);
    state.counters["allocations_per_object"]
        = double(allocations) / double(state.iterations()) / kObjects;
    state.counters["zeroed_allocations_per_object"]
        = double(zeroedAllocations) / double(state.iterations()) / kObjects;
    state.counters["page_faults"] = double(faults) / double(state.iterations());
    // The first open of the process maps the record pool's blocks fresh, how long that takes
    // depends on whether the system has large pages free or must first compact memory for them
    // (on a virtual machine anywhere from 5 to 200 ms for a 10,000-object document); the later
    // opens reuse the blocks. Shown apart, so that a slow first open is told from a slow model.
    state.counters["first_open_ms"] = firstOpen * 1e3;
    if (state.iterations() > 1)
        state.counters["later_open_ms"]
            = (documentTime - firstOpen) * 1e3 / double(state.iterations() - 1);
    state.counters["pool_block_bytes_per_object"] = poolBlockBytes / kObjects;
    state.counters["pool_record_bytes_per_object"] = poolRecordBytes / kObjects;
}
void BM_OpenDocument(benchmark::State& state) { OpenDocument(state, state.range(0) != 0, false); }
BENCHMARK(BM_OpenDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// As the editor opens it: the walk view's texture coordinates are made for every textured face.
void BM_OpenDocumentMapped(benchmark::State& state) { OpenDocument(state, false, true); }
BENCHMARK(BM_OpenDocumentMapped)->Unit(benchmark::kMillisecond)->Iterations(3);

// Closing a document whose 10,000 objects all wear one texture, against opening it: every
// object and surface leaves that texture's user lists, which must not cost a search of the
// whole list each.
void BM_CloseDocument(benchmark::State& state)
{
    SetupMediaOnce(true);
    const std::string path = Folder() + "/close.GWX";
    {
        DesignDocument* d = Generated(1);
        SaveDocumentFile(d, path.c_str(), kSaveCopy, 0);
        delete d;
    }
    double closeTime = 0, openTime = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        DesignDocument* back = nullptr;
        if (OpenDocumentFile(path.c_str(), &back) != 0)
            state.SkipWithError("open failed");
        openTime += Seconds(start);
        start = Clock::now();
        delete back;
        closeTime += Seconds(start);
    }
    state.counters["ratio_to_open"] = closeTime / openTime;
}
BENCHMARK(BM_CloseDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

// A document of n boxes all in one place, each touching every other (a crafted file of a few
// KB), against the same n boxes side by side, apart from each other: opening it must cost about
// as much, in time and in memory, for however many boxes. ratio_to_apart is the stacked open's
// time over the apart one's, memory_ratio_to_apart the same for the memory the open leaves
// taken; ratio_to_plain_io the stacked open's time over reading its bytes with plain file I/O.
// Run at two sizes, the figures per object show whether the cost grows with the count alone.
DesignDocument* Boxes(int n, bool apart)
{
    auto* d = new DesignDocument;
    d->Init();
    for (int i = 0; i < n; ++i) {
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (const FixedPoint2 p : {FixedPoint2{0, 0}, FixedPoint2{0, F(8)}, FixedPoint2{F(8), F(8)},
                 FixedPoint2{F(8), 0}})
            outline->Append(&p);
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        o->MakeExtrusion(3, 2, outline, 0, F(8));
        outline->Destroy();
        if (apart)
            o->SetTranslation(F(i % 100 * 20), F(i / 100 * 20), 0);
        d->world->root->AddChild(o);
    }
    return d;
}

// The heap's bytes in use and the record pool's live records.
double MemoryInUse()
{
    const struct mallinfo2 m = mallinfo2();
    double blocks = 0, records = 0;
    PoolFigures(&blocks, &records);
    return double(m.uordblks) + double(m.hblkhd) + records;
}

// One open of the file: its time, and the memory it left taken (the document still open).
double OpenOnce(const std::string& path, double* memory)
{
    const double before = MemoryInUse();
    const Clock::time_point start = Clock::now();
    DesignDocument* back = nullptr;
    const int r = OpenDocumentFile(path.c_str(), &back);
    const double seconds = Seconds(start);
    *memory = MemoryInUse() - before;
    delete back;
    return r == 0 ? seconds : -1;
}

void BM_OpenStackedDocument(benchmark::State& state)
{
    SetupMediaOnce(true);
    const int n = int(state.range(0));
    const std::string stacked = Folder() + "/stacked.GWX";
    const std::string apart = Folder() + "/apart.GWX";
    for (const bool spread : {false, true}) {
        DesignDocument* d = Boxes(n, spread);
        if (SaveDocumentFile(d, (spread ? apart : stacked).c_str(), kSaveCopy, 1) != 0)
            state.SkipWithError("save failed");
        delete d;
    }
    const size_t bytes = size_t(std::filesystem::file_size(stacked));
    const std::string plain = Folder() + "/plain-stacked.bin";
    std::vector<char> buffer(bytes, 's');
    PlainWrite(plain, buffer);
    double stackedTime = 0, apartTime = 0, plainTime = 0, stackedMemory = 0, apartMemory = 0;
    // Each opened once first, untimed: the first open of a process maps the record pool fresh.
    for (const std::string& path : {stacked, apart})
        OpenOnce(path, &stackedMemory);
    stackedMemory = 0;
    for (auto _ : state) {
        double memory = 0;
        const double a = OpenOnce(stacked, &memory);
        stackedMemory += memory;
        const double b = OpenOnce(apart, &memory);
        apartMemory += memory;
        if (a < 0 || b < 0)
            state.SkipWithError("open failed");
        stackedTime += a;
        apartTime += b;
        plainTime += PlainRead(plain, &buffer);
    }
    const double runs = double(state.iterations());
    state.counters["bytes"] = double(bytes);
    state.counters["ratio_to_plain_io"] = stackedTime / plainTime;
    state.counters["ratio_to_apart"] = stackedTime / apartTime;
    state.counters["memory_ratio_to_apart"] = stackedMemory / std::max(apartMemory, 1.0);
    state.counters["open_us_per_object"] = stackedTime * 1e6 / runs / n;
    state.counters["open_bytes_per_object"] = stackedMemory / runs / n;
}
BENCHMARK(BM_OpenStackedDocument)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
