// The span filler table and the module state the fillers share with the scan converter.
#include "raster/SpanFill.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "raster/SpanFillKernels.h"

namespace {

template <std::size_t... I>
constexpr std::array<SpanFill, SpanFillCount> MakeSpanFillTable(std::index_sequence<I...>)
{
    return {{&SpanFillEntry<int(I % SpanFormatCount), unsigned(I / SpanFormatCount)>...}};
}

const SpanDeviceContexts* DeviceContextSource = nullptr;

int ProcessorPath()
{
#if SPAN_WIDE
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return SpanPathAvx512;
    if (__builtin_cpu_supports("avx2"))
        return SpanPathAvx2;
#endif
    return SpanPathPortable;
}

// AMD processors (measured on an EPYC) drew the walk view's frames 1.3 to 2 times faster on the
// AVX2 path than on the AVX-512 one, whose gathers and masked stores they run slowly, so they
// start on AVX2; KELBOR_SPAN_PATH=avx512 still chooses the wider path.
int PreferredPath(int processor)
{
#if SPAN_WIDE
    if (processor == SpanPathAvx512 && __builtin_cpu_is("amd"))
        return SpanPathAvx2;
#endif
    return processor;
}

int StartPath()
{
    const int processor = ProcessorPath();
    int path = PreferredPath(processor);
    if (const char* forced = std::getenv("KELBOR_SPAN_PATH")) {
        if (std::strcmp(forced, "portable") == 0)
            path = SpanPathPortable;
        else if (std::strcmp(forced, "avx2") == 0)
            path = std::min(processor, int(SpanPathAvx2));
        else if (std::strcmp(forced, "avx512") == 0)
            path = processor;
    }
    return path;
}

// Worked out on first use, so that other modules' start-up code may already ask.
int StartingPath()
{
    static const int path = StartPath();
    return path;
}

// The path allowed now; below 0 until first set, then the starting path.
std::atomic<int> PathSet{-1};

int PathInUse()
{
    int path = PathSet.load(std::memory_order_relaxed);
    if (path < 0) {
        path = StartingPath();
        int unset = -1;
        if (!PathSet.compare_exchange_strong(unset, path, std::memory_order_relaxed))
            path = unset;
    }
    return path;
}

int32_t FloorDiv(int32_t a, int32_t b)
{
    const int32_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

#if SPAN_WIDE
// Whether rows a to b start at start + (r - a) x stride, four rows per step; stride fits 32 bits.
SPAN_AVX2_TARGET bool RowsStepEvenly(
    const uint8_t* const* rows, int64_t a, int64_t b, intptr_t start, intptr_t stride)
{
    static_assert(sizeof(intptr_t) == 8);
    const int64_t* at = reinterpret_cast<const int64_t*>(rows);
    __m256i expect = _mm256_add_epi64(_mm256_set1_epi64x(start),
        _mm256_mul_epi32(_mm256_setr_epi64x(0, 1, 2, 3), _mm256_set1_epi64x(stride)));
    const __m256i step = _mm256_set1_epi64x(4 * stride);
    __m256i differ = _mm256_setzero_si256();
    int64_t r = a;
    for (; r + 3 <= b; r += 4) {
        const __m256i got = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + r));
        differ = _mm256_or_si256(differ, _mm256_xor_si256(got, expect));
        expect = _mm256_add_epi64(expect, step);
    }
    if (!_mm256_testz_si256(differ, differ))
        return false;
    for (; r <= b; ++r)
        if (reinterpret_cast<intptr_t>(rows[r]) != start + (r - a) * stride)
            return false;
    return true;
}
#endif

// The same check one row at a time, for processors without AVX2.
bool RowsStepEvenlyPortable(
    const uint8_t* const* rows, int64_t a, int64_t b, intptr_t start, intptr_t stride)
{
    for (int64_t r = a; r <= b; ++r)
        if (reinterpret_cast<intptr_t>(rows[r]) != start + (r - a) * stride)
            return false;
    return true;
}

} // namespace

constinit const std::array<SpanFill, SpanFillCount> SpanFillTable
    = MakeSpanFillTable(std::make_index_sequence<SpanFillCount>{});

int32_t SpanStartBit = 0;
int32_t SpanDestKind = 0;
const uint32_t* SpanInverseColorTable = nullptr;

void SetSpanDeviceContexts(const SpanDeviceContexts* source) { DeviceContextSource = source; }

const SpanDeviceContexts* GetSpanDeviceContexts() { return DeviceContextSource; }

int SpanFillCanDraw(int entry)
{
    if (entry < 0 || entry >= SpanFillCount)
        return 0;
    switch (entry % SpanFormatCount) {
    case SpanFormat8From16:
        return SpanInverseColorTable != nullptr;
    case SpanFormatDeviceContext:
        return DeviceContextSource != nullptr && DeviceContextSource->ofPort != nullptr
            && DeviceContextSource->ofTexture != nullptr;
    default:
        return 1;
    }
}

bool span_detail::FindTexelWindow(
    const SpanRecord* span, unsigned flags, int texelBytes, TexelWindow& window)
{
    const int path = PathInUse();
    // The portable path's four lanes beat the pixel loop only on long spans whose axes wrap by
    // mask or mirror: plain repeating axes run as unwrapped stretches there, cheaper per pixel.
    if (path == SpanPathPortable
        && (span->count < PortableMinimumPixels
            || (flags & (SpanPowerOfTwo | SpanMirrorRows | SpanMirrorColumns)) == 0))
        return false;
    const bool mirrorRows = (flags & SpanMirrorRows) != 0;
    if ((flags & SpanPowerOfTwo) == 0) {
        // Wrapping a lane by whole periods equals wrapping pixel by pixel only while a coordinate
        // plus a step still reads back as itself in 16 bits.
        const auto fits = [](int32_t size, bool mirror, int32_t step) {
            const int64_t period = int64_t(mirror ? 2 * size : size) << 16;
            return period + (step < 0 ? -int64_t(step) : int64_t(step)) < (int64_t(1) << 31);
        };
        if (!fits(span->width, (flags & SpanMirrorColumns) != 0, span->du)
            || !fits(span->height, mirrorRows, span->dv))
            return false;
    }
    const int64_t count = span->count;
    const int64_t h = span->height;
    if (count < 16 || h < 1 || int64_t(span->width) * texelBytes < 4)
        return false;
    // The rows the span reaches: its integer v values run from first to last; within one stretch
    // of height rows that does not cross a multiple of the height they map to one block of rows
    // (read backwards in the odd stretches of a mirrored axis), else to every row.
    const int64_t first = int64_t(span->v) >> 16;
    const int64_t last = (int64_t(span->v) + (count - 1) * int64_t(span->dv)) >> 16;
    const int64_t lo = first < last ? first : last, hi = first < last ? last : first;
    int64_t a = 0, b = h - 1;
    if (hi - lo < h) {
        // lo is a 16-bit integer part, so the division fits 32 bits.
        const int32_t stretch = FloorDiv(int32_t(lo), int32_t(h));
        if (hi < (int64_t(stretch) + 1) * h) {
            a = lo - int64_t(stretch) * h;
            b = hi - int64_t(stretch) * h;
            if (mirrorRows && (stretch & 1) != 0) {
                const int64_t top = a;
                a = h - 1 - b;
                b = h - 1 - top;
            }
        }
    }
    intptr_t start, stride;
    if (span->rowStep != 0) {
        stride = span->rowStep;
        start = reinterpret_cast<intptr_t>(span->rows[0]) + intptr_t(a) * stride;
        if (stride != int32_t(stride))
            return false;
    } else {
        // Checking costs about a quarter of a pixel per row; beyond that the span is cheaper
        // without.
        if (b - a + 1 > 4 * count)
            return false;
        start = reinterpret_cast<intptr_t>(span->rows[a]);
        stride = b > a ? reinterpret_cast<intptr_t>(span->rows[a + 1]) - start : 0;
        if (stride != int32_t(stride))
            return false;
#if SPAN_WIDE
        if (path != SpanPathPortable ? !RowsStepEvenly(span->rows, a, b, start, stride)
                                     : !RowsStepEvenlyPortable(span->rows, a, b, start, stride))
            return false;
#else
        if (!RowsStepEvenlyPortable(span->rows, a, b, start, stride))
            return false;
#endif
    }
    // Every offset, row x stride + column bytes, must fit 32 bits.
    const auto magnitude = [](int64_t x) { return x < 0 ? -x : x; };
    const int64_t reach = std::max(magnitude(a * stride), magnitude(b * stride));
    if (reach + int64_t(span->width) * texelBytes >= (int64_t(1) << 31))
        return false;
    // The portable path works its row offsets out in single precision, exact below 2^24.
    if (path == SpanPathPortable && reach >= (int64_t(1) << 24))
        return false;
    window.base = start - intptr_t(a * stride);
    window.stride = int32_t(stride);
    window.lanes = path == SpanPathAvx512 ? 16 : path == SpanPathAvx2 ? 8 : PortableLanes;
    return true;
}

intptr_t SpanRowStep(const uint8_t* const* rows, int32_t height)
{
    if (rows == nullptr || height < 2)
        return 0;
    const intptr_t start = reinterpret_cast<intptr_t>(rows[0]);
    const intptr_t step = reinterpret_cast<intptr_t>(rows[1]) - start;
    if (step == 0)
        return 0;
#if SPAN_WIDE
    if (PathInUse() != SpanPathPortable)
        return RowsStepEvenly(rows, 0, height - 1, start, step) ? step : 0;
#endif
    return RowsStepEvenlyPortable(rows, 0, height - 1, start, step) ? step : 0;
}

int SpanFillStartPath() { return StartingPath(); }

int SpanFillProcessorPath() { return ProcessorPath(); }

int SetSpanFillPath(int widest)
{
    const int path
        = std::clamp(std::min(widest, ProcessorPath()), int(SpanPathPortable), int(SpanPathAvx512));
    PathSet.store(path, std::memory_order_relaxed);
    return path;
}

int SpanFillPath() { return PathInUse(); }

bool SetSpanFillWide(bool on)
{
    return SetSpanFillPath(on ? StartingPath() : SpanPathPortable) != SpanPathPortable;
}

int SpanFillDrawsWide(int entry, const SpanRecord* span)
{
    return SpanFillDrawLanes(entry, span) > span_detail::PortableLanes;
}

int SpanFillDrawLanes(int entry, const SpanRecord* span)
{
    using namespace span_detail;
    if (entry < 0 || entry >= SpanFillCount)
        return 0;
    const int bytes = SpanWideTexelBytes(entry % SpanFormatCount);
    TexelWindow window;
    if (bytes != 0 && FindTexelWindow(span, unsigned(entry / SpanFormatCount), bytes, window))
        return window.lanes;
    return 1;
}
