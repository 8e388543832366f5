// Building blocks of the span fillers: the axis wrap of every flag combination, the per-pixel
// loop of the formats that write whole pixels, and the byte-group walk of the 4-bit formats.
// Each format supplies a small policy; the loops are instantiated once per (flags, format).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined register, which
// its own uninitialised-use warning then reports inside the header.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
// The vector paths are compiled for AVX-512 and for AVX2 function by function and chosen at run
// time, so the library still runs on processors without them.
#define SPAN_WIDE 1
#define SPAN_WIDE_TARGET __attribute__((target("avx512f")))
#define SPAN_AVX2_TARGET __attribute__((target("avx2")))
#else
#define SPAN_WIDE 0
#endif

#include "raster/SpanFill.h"

// Every table entry is an explicit specialisation of this template, defined in the source file
// of its format and declared here so that the table can take its address.
template <int Format, unsigned Flags>
void SpanFillEntry(const SpanRecord* span);

#define SPAN_DECLARE_ENTRY(F, G)                                                                   \
    template <>                                                                                    \
    void SpanFillEntry<F, G>(const SpanRecord* span);
#define SPAN_DECLARE_COLUMN(F)                                                                     \
    SPAN_DECLARE_ENTRY(F, 0)                                                                       \
    SPAN_DECLARE_ENTRY(F, 1)                                                                       \
    SPAN_DECLARE_ENTRY(F, 2) SPAN_DECLARE_ENTRY(F, 3) SPAN_DECLARE_ENTRY(F, 4)                     \
        SPAN_DECLARE_ENTRY(F, 5) SPAN_DECLARE_ENTRY(F, 6) SPAN_DECLARE_ENTRY(F, 7)                 \
            SPAN_DECLARE_ENTRY(F, 8) SPAN_DECLARE_ENTRY(F, 9) SPAN_DECLARE_ENTRY(F, 10)            \
                SPAN_DECLARE_ENTRY(F, 11) SPAN_DECLARE_ENTRY(F, 12) SPAN_DECLARE_ENTRY(F, 13)      \
                    SPAN_DECLARE_ENTRY(F, 14) SPAN_DECLARE_ENTRY(F, 15)

SPAN_DECLARE_COLUMN(0)
SPAN_DECLARE_COLUMN(1)
SPAN_DECLARE_COLUMN(2)
SPAN_DECLARE_COLUMN(3)
SPAN_DECLARE_COLUMN(4)
SPAN_DECLARE_COLUMN(5)
SPAN_DECLARE_COLUMN(6)
SPAN_DECLARE_COLUMN(7)
SPAN_DECLARE_COLUMN(8)
SPAN_DECLARE_COLUMN(9)
SPAN_DECLARE_COLUMN(10)
SPAN_DECLARE_COLUMN(11)
SPAN_DECLARE_COLUMN(12)
SPAN_DECLARE_COLUMN(13)

// The device-context source installed for format 11, or null.
const SpanDeviceContexts* GetSpanDeviceContexts();

// Defines the sixteen entries of one format from a kernel template Kernel<Flags>.
#define SPAN_DEFINE_ENTRY(F, G, K)                                                                 \
    template <>                                                                                    \
    void SpanFillEntry<F, G>(const SpanRecord* span)                                               \
    {                                                                                              \
        K<G>(span);                                                                                \
    }
#define SPAN_DEFINE_COLUMN(F, K)                                                                   \
    SPAN_DEFINE_ENTRY(F, 0, K)                                                                     \
    SPAN_DEFINE_ENTRY(F, 1, K)                                                                     \
    SPAN_DEFINE_ENTRY(F, 2, K) SPAN_DEFINE_ENTRY(F, 3, K) SPAN_DEFINE_ENTRY(F, 4, K)               \
        SPAN_DEFINE_ENTRY(F, 5, K) SPAN_DEFINE_ENTRY(F, 6, K) SPAN_DEFINE_ENTRY(F, 7, K)           \
            SPAN_DEFINE_ENTRY(F, 8, K) SPAN_DEFINE_ENTRY(F, 9, K) SPAN_DEFINE_ENTRY(F, 10, K)      \
                SPAN_DEFINE_ENTRY(F, 11, K) SPAN_DEFINE_ENTRY(F, 12, K)                            \
                    SPAN_DEFINE_ENTRY(F, 13, K) SPAN_DEFINE_ENTRY(F, 14, K)                        \
                        SPAN_DEFINE_ENTRY(F, 15, K)

// The heaviest formats define each entry in a file of its own with SPAN_DEFINE_ENTRY: four
// flags in one file took some 19 s to compile optimised, and a parallel build runs them side
// by side.

namespace span_detail {

// Unaligned-safe loads and stores; they compile to plain moves.
template <class T>
inline T Load(const uint8_t* p)
{
    T t;
    std::memcpy(&t, p, sizeof t);
    return t;
}
template <class T>
inline void Store(uint8_t* p, T t)
{
    std::memcpy(p, &t, sizeof t);
}

inline int32_t IntegerPart(uint32_t c) { return int16_t(uint16_t(c >> 16)); }

// One texture axis of the whole-pixel formats. Repeat members keep the running coordinate inside
// one period (2 x size when mirrored); power-of-two members leave it alone and mask.
template <bool Mirror, bool PowerOfTwo>
struct Axis {
    uint32_t c;
    uint32_t step;
    int32_t size;
    int32_t period; // repeat: the wrap period; power of two: the mask
    Axis(int32_t coord, int32_t delta, int32_t sz, int32_t recordMask)
        : c(uint32_t(coord)), step(uint32_t(delta)), size(sz)
    {
        if constexpr (PowerOfTwo)
            period = Mirror ? 2 * sz - 1 : recordMask;
        else
            period = Mirror ? 2 * sz : sz;
    }
    int32_t Index()
    {
        int32_t i = IntegerPart(c);
        if constexpr (PowerOfTwo) {
            i &= period;
        } else {
            if (i < 0) {
                do
                    i += period;
                while (i < 0);
                c = (uint32_t(i) << 16) | (c & 0xFFFF);
            } else if (i >= period) {
                do
                    i -= period;
                while (i >= period);
                c = (uint32_t(i) << 16) | (c & 0xFFFF);
            }
        }
        if constexpr (Mirror) {
            if (i >= size)
                i = 2 * size - 1 - i;
        }
        return i;
    }
    // Right after Index(): how many pixels from this one on (at most limit) keep a repeat member's
    // integer part inside the period, so that they need no wrap. When the rest of the span does
    // not fit, the stretch is worked out only for longer spans whose step crosses less than an
    // eighth of the period; otherwise one pixel at a time costs less than the division.
    // Power-of-two members never wrap.
    uint32_t Stretch(uint32_t limit) const
    {
        if constexpr (PowerOfTwo) {
            return limit;
        } else {
            const uint32_t end = uint32_t(period) << 16;
            const int64_t last = int64_t(c) + int64_t(limit - 1) * int32_t(step);
            if (last >= 0 && last < int64_t(end))
                return limit;
            const uint32_t magnitude = int32_t(step) < 0 ? 0u - step : step;
            if (limit < 8 || uint64_t(magnitude) * 8 > end)
                return 1;
            // The rest does not fit, so the step is not 0 and the stretch ends before limit.
            return int32_t(step) > 0 ? (end - 1 - c) / step + 1 : c / magnitude + 1;
        }
    }
    // The index of a pixel inside a stretch.
    uint32_t Inside() const
    {
        uint32_t i;
        if constexpr (PowerOfTwo)
            i = uint32_t(IntegerPart(c) & period);
        else
            i = c >> 16;
        if constexpr (Mirror) {
            if (i >= uint32_t(size))
                i = uint32_t(2 * size - 1) - i;
        }
        return i;
    }
    void Advance() { c += step; }
    // A repeat member brought inside its period P (period << 16), and its step taken modulo P,
    // in [0, P): lanes that step by it wrap with one subtraction.
    uint32_t PeriodStep()
    {
        Index();
        const int64_t p = int64_t(uint32_t(period) << 16);
        int64_t forward = int32_t(step);
        if (forward < 0 || forward >= p) {
            forward %= p;
            if (forward < 0)
                forward += p;
        }
        return uint32_t(forward);
    }
#if defined(__SSE2__)
    // Inside() for the four coordinates in the lanes of cv.
    __m128i Inside4(__m128i cv) const
    {
        __m128i i;
        if constexpr (PowerOfTwo)
            i = _mm_and_si128(_mm_srai_epi32(cv, 16), _mm_set1_epi32(period));
        else
            i = _mm_srli_epi32(cv, 16);
        if constexpr (Mirror) {
            // Unsigned i < size, as a signed compare with the sign bits flipped.
            const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
            const __m128i below = _mm_cmpgt_epi32(
                _mm_set1_epi32(int32_t(uint32_t(size) ^ 0x80000000u)), _mm_xor_si128(i, sign));
            const __m128i back = _mm_sub_epi32(_mm_set1_epi32(2 * size - 1), i);
            i = _mm_or_si128(_mm_and_si128(below, i), _mm_andnot_si128(below, back));
        }
        return i;
    }
    // The coordinates of this pixel and the next three.
    __m128i Lanes() const
    {
        const uint32_t s = step;
        return _mm_add_epi32(_mm_set1_epi32(int32_t(c)),
            _mm_setr_epi32(0, int32_t(s), int32_t(2 * s), int32_t(3 * s)));
    }
#endif
};

#if defined(__SSE2__)
// A 32-bit destination policy that can convert four texels at once: Pixels4(t, tv) gives the
// pixels of the texels t (also held in the lanes of tv). Such policies expose dest and key.
template <class Px>
concept QuadPixels = requires(const Px& p, const uint32_t* t, __m128i tv)
{
    p.Pixels4(t, tv);
};

// Four pixels of a stretch at a time: the depth test, the key test and the writes run on all
// four lanes; only the texel loads stay scalar. It pays only where the conversion is real work
// (5-5-5 widening and shading): plain copies and table look-ups ran no faster this way. Pixels hidden or keyed keep their bytes, which
// are rewritten unchanged when only some of the four are drawn.
template <unsigned Flags, class Px, class U, class V>
inline uint32_t QuadRun(uint32_t n, Px& px, U& u, V& v, uint32_t& z, uint32_t dz,
    const uint32_t*& test, uint32_t*& write, const uint8_t* const* rows)
{
    const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128i step = _mm_set1_epi32(int32_t(4 * dz));
    const __m128i key = _mm_set1_epi32(int32_t(px.key));
    const __m128i uStep = _mm_set1_epi32(int32_t(4 * u.step));
    const __m128i vStep = _mm_set1_epi32(int32_t(4 * v.step));
    __m128i uv = u.Lanes(), vv = v.Lanes();
    __m128i zv = _mm_add_epi32(_mm_set1_epi32(int32_t(z)),
        _mm_setr_epi32(0, int32_t(dz), int32_t(2 * dz), int32_t(3 * dz)));
    for (; n >= 4; n -= 4) {
        const __m128i depth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(test));
        const __m128i hidden = _mm_cmpgt_epi32(_mm_xor_si128(depth, sign), _mm_xor_si128(zv, sign));
        if (_mm_movemask_epi8(hidden) != 0xFFFF) {
            alignas(16) uint32_t col[4], row[4];
            uint32_t t[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(col), u.Inside4(uv));
            _mm_store_si128(reinterpret_cast<__m128i*>(row), v.Inside4(vv));
            for (int k = 0; k < 4; ++k)
                t[k] = px.Fetch(rows, col[k], row[k]);
            // Assembled from registers: a wide load of the narrow stores would stall forwarding.
            const __m128i tv
                = _mm_setr_epi32(int32_t(t[0]), int32_t(t[1]), int32_t(t[2]), int32_t(t[3]));
            __m128i skip = hidden;
            if constexpr ((Flags & SpanKeyColor) != 0)
                skip = _mm_or_si128(skip, _mm_cmpeq_epi32(tv, key));
            const __m128i pixels = px.Pixels4(t, tv);
            __m128i* d = reinterpret_cast<__m128i*>(px.dest);
            __m128i* w = reinterpret_cast<__m128i*>(write);
            // Blending every time costs less than mispredicting which lanes were drawn.
            _mm_storeu_si128(d,
                _mm_or_si128(
                    _mm_andnot_si128(skip, pixels), _mm_and_si128(skip, _mm_loadu_si128(d))));
            _mm_storeu_si128(w,
                _mm_or_si128(_mm_andnot_si128(skip, zv), _mm_and_si128(skip, _mm_loadu_si128(w))));
        }
        uv = _mm_add_epi32(uv, uStep);
        vv = _mm_add_epi32(vv, vStep);
        zv = _mm_add_epi32(zv, step);
        test += 4;
        write += 4;
        px.dest += 16;
    }
    z = uint32_t(_mm_cvtsi128_si32(zv));
    u.c = uint32_t(_mm_cvtsi128_si32(uv));
    v.c = uint32_t(_mm_cvtsi128_si32(vv));
    return n;
}
#endif

// Where the texels of a span lie when its row table steps evenly over every row the span can
// reach: row r starts at base + r x stride (base need not itself be a row). The vector paths then
// find a texel from its row and column alone, without a row table load per pixel. lanes: 16 for
// the AVX-512 path, 8 for the AVX2 one, PortableLanes for the portable one.
struct TexelWindow {
    intptr_t base;
    int32_t stride;
    int lanes;
};

constexpr int PortableLanes = 4;
// The shortest span the portable lanes draw: below it, setting them up costs more than they save.
constexpr int PortableMinimumPixels = 256;

// True, with the window filled, when a vector path may draw this span: the span is long enough
// to pay for the check (and, on the portable path, its flags gain from it), a texel's 32-bit read fits in a row (width x texelBytes >= 4), a
// repeating axis steps less than a period per pixel (so that wrapping by whole periods is exact),
// and the rows the span can reach step evenly. The window's lanes name the widest path allowed.
bool FindTexelWindow(const SpanRecord* span, unsigned flags, int texelBytes, TexelWindow& window);

// The texel width of the formats that have a wide path, 0 for the others.
constexpr int SpanWideTexelBytes(int32_t format)
{
    return format == SpanFormat32From8 ? 1
        : format == SpanFormat32From16 ? 2
        : format == SpanFormat32From32 ? 4
                                       : 0;
}

#if SPAN_WIDE
// A 32-bit destination policy for the vector paths. TexelBytes gives the texel width (1, 2 or
// 4); Wide() gives, once per span, a drawer whose Pixels16<Key>(t, keyed) gives the pixels of the
// sixteen texels in the lanes of t (each widened to 32 bits) and, when Key, sets the bits of keyed
// whose texel is the key; Avx2() gives one whose Pixels8<Key>(base, offset, lanes, keyed) does the
// same on eight lanes for the texels at base + offset[k] (offset 32-byte aligned), the active
// lanes the bits of lanes, keyed lanes all ones. Such policies expose dest.
template <class Px>
concept WidePixels = requires(const Px& p, __m512i t, __mmask16& k, const uint8_t* b,
    const int32_t* o, int l, __m256i& k8)
{
    Px::TexelBytes;
    p.Wide().template Pixels16<true>(t, k);
    p.Avx2().template Pixels8<true>(b, o, l, k8);
};

// The word a texel of Bytes bytes is copied in.
template <int Bytes>
using TexelWord = std::conditional_t<Bytes == 1, uint8_t,
    std::conditional_t<Bytes == 2, uint16_t, uint32_t>>;

// The texels at base + offset[k] for k below count, each exactly its own bytes, to texels[k]:
// plain loads, one a texel. The gathers of the processors with AVX-512 (measured on an EPYC) took
// about 25 cycles for sixteen lanes, more than the loads they stand for.
template <int Bytes>
SPAN_WIDE_TARGET inline void CopyTexels(
    TexelWord<Bytes>* texels, const uint8_t* base, const int32_t* offset, uint32_t count)
{
#pragma GCC unroll 16
    for (uint32_t k = 0; k < count; ++k) {
        TexelWord<Bytes> t = Load<TexelWord<Bytes>>(base + offset[k]);
        // Opaque to the vectoriser, which would otherwise make the loop a gather again.
        asm("" : "+r"(t));
        texels[k] = t;
    }
}

// Sixteen texels copied by CopyTexels, widened to 32-bit lanes.
template <int Bytes>
SPAN_WIDE_TARGET inline __m512i WideTexels(const TexelWord<Bytes>* texels)
{
    if constexpr (Bytes == 1)
        return _mm512_cvtepu8_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(texels)));
    else if constexpr (Bytes == 2)
        return _mm512_cvtepu16_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(texels)));
    else
        return _mm512_load_si512(texels);
}

// With Key, the lanes of t that hold the key (already cut to the texel width).
template <bool Key>
SPAN_WIDE_TARGET inline void KeyedLanes16(__m512i t, uint32_t key, __mmask16& keyed)
{
    if constexpr (Key)
        keyed = _mm512_cmpeq_epi32_mask(t, _mm512_set1_epi32(int32_t(key)));
}

// One texture axis on sixteen lanes, lane k holding the coordinate of the k-th pixel from here. A
// repeating axis keeps every lane inside its period P (period << 16) and steps by the whole step
// taken modulo P, so one conditional subtraction wraps it; power-of-two axes wrap by the mask.
template <bool Mirror, bool PowerOfTwo>
struct WideAxis {
    __m512i c, inc, incLessTop, mask, last;
    template <class A>
    SPAN_WIDE_TARGET explicit WideAxis(A& a)
    {
        const __m512i lane
            = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        last = _mm512_set1_epi32(2 * a.size - 1);
        if constexpr (PowerOfTwo) {
            c = _mm512_add_epi32(_mm512_set1_epi32(int32_t(a.c)),
                _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(a.step))));
            inc = _mm512_set1_epi32(int32_t(16 * a.step));
            mask = _mm512_set1_epi32(a.period);
        } else {
            const uint32_t p = uint32_t(a.period) << 16;
            // The step's doublings: lane k adds those of the bits of k, wrapping after each.
            uint32_t step = a.PeriodStep();
            const __m512i down = _mm512_set1_epi32(int32_t(p));
            c = _mm512_set1_epi32(int32_t(a.c));
            for (const __mmask16 bit :
                {__mmask16(0xAAAA), __mmask16(0xCCCC), __mmask16(0xF0F0), __mmask16(0xFF00)}) {
                c = _mm512_mask_add_epi32(c, bit, c, _mm512_set1_epi32(int32_t(step)));
                c = _mm512_min_epu32(c, _mm512_sub_epi32(c, down));
                step = 2 * step >= p ? 2 * step - p : 2 * step; // below 2P < 2^32
            }
            inc = _mm512_set1_epi32(int32_t(step));
            incLessTop = _mm512_set1_epi32(int32_t(step - p));
        }
    }
    SPAN_WIDE_TARGET __m512i Index() const
    {
        __m512i i;
        if constexpr (PowerOfTwo)
            i = _mm512_and_si512(_mm512_srai_epi32(c, 16), mask);
        else
            i = _mm512_srli_epi32(c, 16);
        // Mirrored, an index at or past the size becomes 2 x size - 1 - index, the smaller of the two.
        if constexpr (Mirror)
            i = _mm512_min_epi32(i, _mm512_sub_epi32(last, i));
        return i;
    }
    SPAN_WIDE_TARGET void Advance()
    {
        if constexpr (PowerOfTwo) {
            c = _mm512_add_epi32(c, inc);
        } else {
            // A lane at P or above after the step drops by P; below P, the lane minus P wraps
            // above it, so the smaller of the two is the wrapped lane.
            c = _mm512_min_epu32(_mm512_add_epi32(c, inc), _mm512_add_epi32(c, incLessTop));
        }
    }
};

// The byte offsets from the window's base of the texels at the given columns and rows.
template <int Bytes>
SPAN_WIDE_TARGET inline __m512i TexelOffsets16(__m512i stride, __m512i col, __m512i row)
{
    const __m512i bytes = Bytes == 1 ? col : _mm512_slli_epi32(col, Bytes == 2 ? 1 : 2);
    return _mm512_add_epi32(_mm512_mullo_epi32(row, stride), bytes);
}

// The whole span, sixteen pixels at a time from the pixel loop's axes u and v, a chunk of up to
// eight groups at a time in three stages: the axes step and store the chunk's texel offsets,
// plain loads copy its texels to a buffer (32-bit texels are gathered in the groups instead),
// and the groups read them back sixteen at a time, convert them, test depth and key and write.
// A chunk this long lets the first wide read of the buffer come well after the narrow stores it
// covers have left the store queue: with four groups a chunk it waited on them, and drew no
// faster than the gathers. Hidden and keyed
// pixels keep their bytes, which whole groups rewrite unchanged; the last group is masked to the
// pixels left: its lanes past the span read no texels and write nothing.
template <unsigned Flags, class Px, class U, class V>
[[gnu::noinline]] SPAN_WIDE_TARGET void WideSpan(
    const SpanRecord* span, Px& px, U& u, V& v, const TexelWindow& window)
{
    constexpr uint32_t ChunkPixels = 128;
    constexpr int Bytes = Px::TexelBytes;
    constexpr bool Key = (Flags & SpanKeyColor) != 0;
    WideAxis<(Flags & SpanMirrorColumns) != 0, (Flags & SpanPowerOfTwo) != 0> wu(u);
    WideAxis<(Flags & SpanMirrorRows) != 0, (Flags & SpanPowerOfTwo) != 0> wv(v);
    const uint32_t dz = uint32_t(span->dz);
    const __m512i zStep = _mm512_set1_epi32(int32_t(16 * dz));
    __m512i zv = _mm512_add_epi32(_mm512_set1_epi32(int32_t(span->z)),
        _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
            _mm512_set1_epi32(int32_t(dz))));
    const uint8_t* const base = reinterpret_cast<const uint8_t*>(window.base);
    const __m512i stride = _mm512_set1_epi32(window.stride);
    const uint32_t* test = span->depthTest;
    uint32_t* write = span->depthWrite;
    uint8_t* dest = px.dest;
    alignas(64) int32_t offsets[ChunkPixels];
    // Cleared once, so that the lanes of a last group past the span hold no stray bytes.
    alignas(64) TexelWord<Bytes> texels[Bytes != 4 ? ChunkPixels : 1] = {};
    for (uint32_t n = uint32_t(span->count); n > 0;) {
        const uint32_t chunk = n < ChunkPixels ? n : ChunkPixels;
        // Offsets past the span's end are stored too, but their texels are never read.
        for (uint32_t k = 0; k < chunk; k += 16) {
            _mm512_store_si512(offsets + k, TexelOffsets16<Bytes>(stride, wu.Index(), wv.Index()));
            wu.Advance();
            wv.Advance();
        }
        // Read back from memory, one load a lane, even where the compiler sees both stages.
        asm("" : "+m"(offsets));
        if constexpr (Bytes != 4) {
            CopyTexels<Bytes>(texels, base, offsets, chunk);
            asm("" : "+m"(texels));
        }
        // Set up again for every chunk: held through the other stages too, a drawer's registers
        // (the 256 colours of format 4 take sixteen) were all moved out to memory.
        const auto drawer = px.Wide();
        // One group; inlined twice, so that whole groups lose every test of their lanes.
        const auto group = [&](bool whole, uint32_t k) __attribute__((always_inline,
                               target("avx512f"))) {
            const uint32_t left = chunk - k;
            const __mmask16 lanes = whole ? __mmask16(0xFFFF) : __mmask16((1u << left) - 1);
            __mmask16 draw = whole
                ? _mm512_cmpge_epu32_mask(zv, _mm512_loadu_si512(test))
                : _mm512_mask_cmpge_epu32_mask(lanes, zv, _mm512_maskz_loadu_epi32(lanes, test));
            if (draw == 0)
                return;
            // Whole 32-bit texels are gathered: copied, they drew 64-pixel spans a fifth slower.
            __m512i t;
            if constexpr (Bytes == 4)
                t = _mm512_mask_i32gather_epi32(
                    _mm512_setzero_si512(), lanes, _mm512_load_si512(offsets + k), base, 1);
            else
                t = WideTexels<Bytes>(texels + k);
            __mmask16 keyed = 0;
            const __m512i pixels = drawer.template Pixels16<Key>(t, keyed);
            if constexpr (Key)
                draw = __mmask16(draw & ~keyed);
            // Whole groups blend the drawn lanes into what is there and store all sixteen: after
            // masked stores, the walk view's next spans waited on them (on an EPYC its frames
            // took about 1.5 times as long).
            if (whole) {
                _mm512_storeu_si512(
                    dest, _mm512_mask_blend_epi32(draw, _mm512_loadu_si512(dest), pixels));
                _mm512_storeu_si512(
                    write, _mm512_mask_blend_epi32(draw, _mm512_loadu_si512(write), zv));
                return;
            }
            _mm512_mask_storeu_epi32(dest, draw, pixels);
            _mm512_mask_storeu_epi32(write, draw, zv);
        };
        const uint32_t whole = chunk & ~15u;
        for (uint32_t k = 0; k < whole; k += 16) {
            group(true, k);
            zv = _mm512_add_epi32(zv, zStep);
            test += 16;
            write += 16;
            dest += 64;
        }
        // Only the span's last chunk can end inside a group.
        if (whole != chunk)
            group(false, whole);
        n -= chunk;
    }
}
// The AVX2 path: the same steps as the wide one on eight lanes, whose masks are vectors of all
// ones or all zeros.

// The texel at p into lane K of x, straight from memory.
template <int Bytes, int K>
SPAN_AVX2_TARGET inline __m128i InsertTexel(__m128i x, const uint8_t* p)
{
    if constexpr (Bytes == 1)
        return _mm_insert_epi8(x, *p, K);
    else if constexpr (Bytes == 2)
        return _mm_insert_epi16(x, Load<uint16_t>(p), K);
    else
        return _mm_insert_epi32(x, Load<int32_t>(p), K);
}

// The texels at base + offset[K] into lanes K of x, for the lanes whose bit is set.
template <int Bytes, int... K>
SPAN_AVX2_TARGET inline __m128i InsertTexels(__m128i x, const uint8_t* base, const int32_t* offset,
    int lanes, std::integer_sequence<int, K...>)
{
    ((x = (lanes >> K & 1) != 0 ? InsertTexel<Bytes, K>(x, base + offset[K]) : x), ...);
    return x;
}

// The byte offsets from the window's base of the texels at the given columns and rows.
template <int Bytes>
SPAN_AVX2_TARGET inline __m256i TexelOffsets8(__m256i stride, __m256i col, __m256i row)
{
    const __m256i bytes = Bytes == 1 ? col : _mm256_slli_epi32(col, Bytes == 2 ? 1 : 2);
    return _mm256_add_epi32(_mm256_mullo_epi32(row, stride), bytes);
}

// Eight texels at base + offset[k], read only in the lanes whose bit is set in lanes (the others
// answer 0), each exactly its own bytes, widened to 32-bit lanes. Plain loads straight into the
// lanes, one load from memory for each offset: the gather ran slower on processors whose gathers
// split into a load per lane anyway, and extracting the offsets from a register costs two
// operations a lane.
template <int Bytes>
SPAN_AVX2_TARGET inline __m256i LoadTexels8(const uint8_t* base, const int32_t* offset, int lanes)
{
    // Two halves, which keeps the chains of inserts short.
    const auto four = std::make_integer_sequence<int, 4>{};
    const __m128i lo = InsertTexels<Bytes>(_mm_setzero_si128(), base, offset, lanes, four);
    const __m128i hi = InsertTexels<Bytes>(_mm_setzero_si128(), base, offset + 4, lanes >> 4, four);
    if constexpr (Bytes == 1)
        return _mm256_cvtepu8_epi32(_mm_unpacklo_epi32(lo, hi));
    else if constexpr (Bytes == 2)
        return _mm256_cvtepu16_epi32(_mm_unpacklo_epi64(lo, hi));
    else
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// LoadTexels8, and with Key the lanes whose texel equals key (already cut to the texel width).
template <int Bytes, bool Key>
SPAN_AVX2_TARGET inline __m256i LoadKeyed8(
    const uint8_t* base, const int32_t* offset, int lanes, uint32_t key, __m256i& keyed)
{
    const __m256i t = LoadTexels8<Bytes>(base, offset, lanes);
    if constexpr (Key)
        keyed = _mm256_cmpeq_epi32(t, _mm256_set1_epi32(int32_t(key)));
    return t;
}

// WideAxis on eight lanes.
template <bool Mirror, bool PowerOfTwo>
struct Avx2Axis {
    __m256i c, inc, incLessTop, mask, last;
    template <class A>
    SPAN_AVX2_TARGET explicit Avx2Axis(A& a)
    {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        last = _mm256_set1_epi32(2 * a.size - 1);
        incLessTop = mask = _mm256_setzero_si256();
        if constexpr (PowerOfTwo) {
            c = _mm256_add_epi32(_mm256_set1_epi32(int32_t(a.c)),
                _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(a.step))));
            inc = _mm256_set1_epi32(int32_t(8 * a.step));
            mask = _mm256_set1_epi32(a.period);
        } else {
            const uint32_t p = uint32_t(a.period) << 16;
            uint32_t step = a.PeriodStep();
            const __m256i down = _mm256_set1_epi32(int32_t(p));
            c = _mm256_set1_epi32(int32_t(a.c));
            // Lane k adds the doublings of the step named by the bits of k, wrapping after each.
            for (const int bit : {1, 2, 4}) {
                const __m256i has = _mm256_cmpeq_epi32(
                    _mm256_and_si256(lane, _mm256_set1_epi32(bit)), _mm256_set1_epi32(bit));
                c = _mm256_add_epi32(c, _mm256_and_si256(has, _mm256_set1_epi32(int32_t(step))));
                c = _mm256_min_epu32(c, _mm256_sub_epi32(c, down));
                step = 2 * step >= p ? 2 * step - p : 2 * step; // below 2P < 2^32
            }
            inc = _mm256_set1_epi32(int32_t(step));
            incLessTop = _mm256_set1_epi32(int32_t(step - p));
        }
    }
    SPAN_AVX2_TARGET __m256i Index() const
    {
        __m256i i;
        if constexpr (PowerOfTwo)
            i = _mm256_and_si256(_mm256_srai_epi32(c, 16), mask);
        else
            i = _mm256_srli_epi32(c, 16);
        if constexpr (Mirror)
            i = _mm256_min_epi32(i, _mm256_sub_epi32(last, i));
        return i;
    }
    SPAN_AVX2_TARGET void Advance()
    {
        if constexpr (PowerOfTwo)
            c = _mm256_add_epi32(c, inc);
        else
            c = _mm256_min_epu32(_mm256_add_epi32(c, inc), _mm256_add_epi32(c, incLessTop));
    }
};

// b in the lanes where the mask is all ones, a in the others. Written out, since the compiler
// would first turn a mask it cannot see is one into a sign test, which costs an operation and
// a register in the heaviest loops.
SPAN_AVX2_TARGET inline __m256i Avx2Select(__m256i a, __m256i b, __m256i mask)
{
    __m256i r;
    asm("vpblendvb %3, %2, %1, %0" : "=x"(r) : "x"(a), "x"(b), "x"(mask));
    return r;
}

// WideSpan on eight lanes, a chunk of up to eight groups at a time in two stages: the first steps
// the axes and stores the byte offsets of the chunk's texels, the second reads the texels at those
// offsets, tests depth and key and writes. Each stage keeps only its own values in registers:
// both at once (two mirrored axes, the depth, the key and the 5-5-5 widening masks) were more than
// sixteen, and the busiest loops spilled. Whole groups blend the drawn lanes into what is there
// and store all eight (masked stores cost more on some processors); the last group, if any,
// stores only its drawn lanes, so that nothing past the span is read or written. The whole groups
// run in a loop of their own, which carries no lane mask.
template <unsigned Flags, class Px, class U, class V>
[[gnu::noinline]] SPAN_AVX2_TARGET void Avx2Span(
    const SpanRecord* span, Px& px, U& u, V& v, const TexelWindow& window)
{
    constexpr uint32_t ChunkPixels = 64;
    Avx2Axis<(Flags & SpanMirrorColumns) != 0, (Flags & SpanPowerOfTwo) != 0> wu(u);
    Avx2Axis<(Flags & SpanMirrorRows) != 0, (Flags & SpanPowerOfTwo) != 0> wv(v);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const uint32_t dz = uint32_t(span->dz);
    const __m256i zStep = _mm256_set1_epi32(int32_t(8 * dz));
    __m256i zv = _mm256_add_epi32(_mm256_set1_epi32(int32_t(span->z)),
        _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(dz))));
    const uint8_t* const base = reinterpret_cast<const uint8_t*>(window.base);
    const __m256i stride = _mm256_set1_epi32(window.stride);
    const uint32_t* test = span->depthTest;
    uint32_t* write = span->depthWrite;
    uint8_t* dest = px.dest;
    const auto drawer = px.Avx2();
    alignas(32) int32_t offsets[ChunkPixels];
    // One group; inlined twice, so that whole groups lose every test of their lanes.
    const auto group = [&](bool whole, __m256i lanes, const int32_t* offset)
        __attribute__((always_inline, target("avx2")))
    {
        const __m256i depth = whole
            ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(test))
            : _mm256_maskload_epi32(reinterpret_cast<const int*>(test), lanes);
        // z >= depth, unsigned: the larger of the two is z.
        __m256i draw = _mm256_cmpeq_epi32(_mm256_max_epu32(zv, depth), zv);
        if (!whole)
            draw = _mm256_and_si256(lanes, draw);
        if (_mm256_testz_si256(draw, draw))
            return;
        __m256i keyed = _mm256_setzero_si256();
        const __m256i pixels = drawer.template Pixels8<(Flags & SpanKeyColor) != 0>(
            base, offset, whole ? 0xFF : _mm256_movemask_ps(_mm256_castsi256_ps(lanes)), keyed);
        if constexpr ((Flags & SpanKeyColor) != 0)
            draw = _mm256_andnot_si256(keyed, draw);
        __m256i* d = reinterpret_cast<__m256i*>(dest);
        __m256i* wr = reinterpret_cast<__m256i*>(write);
        if (whole) {
            _mm256_storeu_si256(d, Avx2Select(_mm256_loadu_si256(d), pixels, draw));
            _mm256_storeu_si256(wr, Avx2Select(_mm256_loadu_si256(wr), zv, draw));
        } else {
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dest), draw, pixels);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(write), draw, zv);
        }
    };
    for (uint32_t n = uint32_t(span->count); n > 0;) {
        const uint32_t chunk = n < ChunkPixels ? n : ChunkPixels;
        // Offsets past the span's end are stored too, but their texels are never read.
        for (uint32_t k = 0; k < chunk; k += 8) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + k),
                TexelOffsets8<Px::TexelBytes>(stride, wu.Index(), wv.Index()));
            wu.Advance();
            wv.Advance();
        }
        // Read back from memory, one load a lane, even where the compiler sees both stages.
        asm("" : "+m"(offsets));
        const uint32_t whole = chunk & ~7u;
        for (uint32_t k = 0; k < whole; k += 8) {
            group(true, _mm256_set1_epi32(-1), offsets + k);
            zv = _mm256_add_epi32(zv, zStep);
            test += 8;
            write += 8;
            dest += 32;
        }
        // Only the span's last chunk can end inside a group.
        if (whole != chunk)
            group(false, _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(chunk - whole)), lane),
                offsets + whole);
        n -= chunk;
    }
}
#endif

// The portable vector path: the AVX2 path's two stages on PortableLanes lanes of the compiler's
// generic vector types, which become SSE2 on any x86-64 and NEON on ARM without a processor
// check. Comparisons give lanes of all ones or all zeros; blends are and, and-not and or.
typedef uint32_t PortableU __attribute__((vector_size(4 * PortableLanes)));
typedef int32_t PortableI __attribute__((vector_size(4 * PortableLanes)));

// A 32-bit destination policy for the portable vector path: Portable() gives, once per span, a
// drawer whose Pixels<Key>(base, offset, lanes, keyed) gives the pixels of the texels at
// base + offset[k] for the first lanes lanes (the others are not read) and, when Key, sets the
// lanes of keyed whose texel is the key. TexelBytes gives the texel width.
template <class Px>
concept PortableVectorPixels
    = requires(const Px& p, const uint8_t* b, const int32_t* o, int l, PortableI& k)
{
    Px::TexelBytes;
    p.Portable().template Pixels<true>(b, o, l, k);
};

// The texels at base + offset[k] in the first lanes lanes, 0 in the others, each exactly its own
// bytes: plain loads, one a lane.
template <int Bytes>
inline uint32_t PortableTexel(const uint8_t* base, const int32_t* offset, int k, int lanes)
{
    if (k >= lanes)
        return 0;
    const uint8_t* p = base + offset[k];
    if constexpr (Bytes == 1)
        return *p;
    else if constexpr (Bytes == 2)
        return Load<uint16_t>(p);
    else
        return Load<uint32_t>(p);
}

template <int Bytes>
inline PortableU LoadTexelsPortable(const uint8_t* base, const int32_t* offset, int lanes)
{
    static_assert(PortableLanes == 4);
    // Built whole: setting lanes one by one shuffles the vector once for each.
    return PortableU{PortableTexel<Bytes>(base, offset, 0, lanes),
        PortableTexel<Bytes>(base, offset, 1, lanes), PortableTexel<Bytes>(base, offset, 2, lanes),
        PortableTexel<Bytes>(base, offset, 3, lanes)};
}

// LoadTexelsPortable, and with Key the lanes whose texel equals key.
template <int Bytes, bool Key>
inline PortableU LoadKeyedPortable(
    const uint8_t* base, const int32_t* offset, int lanes, uint32_t key, PortableI& keyed)
{
    const PortableU t = LoadTexelsPortable<Bytes>(base, offset, lanes);
    if constexpr (Key)
        keyed = t == (PortableU{} + key);
    return t;
}

// WideAxis on the portable lanes. A repeating axis keeps every lane below its period P, which
// with the step's own distance stays below 2^31, so that lanes compare as signed numbers: a lane
// past P - inc - 1 before the step wraps after it. A mirrored repeating axis holds its lanes less
// size << 16: the integer part j then runs from -size to size - 1, and the index is j + size
// below 0 and size - 1 - j from 0 on, both size - 1 - (j XOR its sign), with no compare.
template <bool Mirror, bool PowerOfTwo>
struct PortableAxis {
    static constexpr bool Biased = Mirror && !PowerOfTwo;
    PortableU c, inc, period;
    PortableI last, mask, threshold;
    // Lane k starts at pixel first + k, and each step moves every lane on by pixels.
    template <class A>
    PortableAxis(A& a, uint32_t first, uint32_t pixels)
    {
        last = PortableI{} + (Biased ? a.size - 1 : 2 * a.size - 1);
        if constexpr (PowerOfTwo) {
            for (int k = 0; k < PortableLanes; ++k)
                c[k] = a.c + (first + uint32_t(k)) * a.step;
            inc = PortableU{} + pixels * a.step;
            mask = PortableI{} + a.period;
        } else {
            const uint32_t forward = a.PeriodStep();
            const uint32_t p = uint32_t(a.period) << 16;
            const uint32_t bias = Biased ? uint32_t(a.size) << 16 : 0;
            // The lanes and the step of the given pixels by additions that wrap once each,
            // without a division per lane.
            const auto add
                = [p](uint32_t x, uint32_t y) { return x >= p - y ? x - (p - y) : x + y; };
            uint32_t at = a.c, step = 0;
            for (uint32_t k = 0; k < first + PortableLanes || k < pixels; ++k) {
                if (k >= first && k < first + PortableLanes)
                    c[k - first] = at - bias;
                at = add(at, forward);
                if (k < pixels)
                    step = add(step, forward);
            }
            inc = PortableU{} + step;
            period = PortableU{} + p;
            threshold = PortableI{} + int32_t(p - step - 1 - bias);
        }
    }
    PortableI Index() const
    {
        PortableI i;
        if constexpr (Biased) {
            const PortableI j = PortableI(c) >> 16;
            i = last - (j ^ (PortableI(c) >> 31));
        } else {
            if constexpr (PowerOfTwo)
                i = (PortableI(c) >> 16) & mask;
            else
                i = PortableI(c >> 16);
            if constexpr (Mirror) {
                const PortableI back = last - i;
                i = i < back ? i : back;
            }
        }
        return i;
    }
    void Advance()
    {
        if constexpr (PowerOfTwo) {
            c += inc;
        } else {
            const PortableU over = PortableU(PortableI(c) > threshold);
            c = c + inc - (over & period);
        }
    }
};

typedef float PortableF __attribute__((vector_size(4 * PortableLanes)));

// row x stride in every lane. Single precision holds each product exactly, since the window keeps
// every offset of the portable path below 2^24, and its three steps cost half what SSE2 takes to
// multiply 32-bit lanes.
inline PortableI RowOffsets(PortableI row, PortableF stride)
{
    return __builtin_convertvector(__builtin_convertvector(row, PortableF) * stride, PortableI);
}

// Avx2Span on the portable lanes: chunks of up to 64 pixels, the texel offsets of a chunk first,
// then the loads, depth, key and writes a group at a time. Whole groups blend the drawn lanes
// into what is there and store all lanes; the last group, if any, writes its drawn lanes one by
// one, so that nothing past the span is read or written.
template <unsigned Flags, class Px, class U, class V>
[[gnu::noinline]] void PortableSpan(
    const SpanRecord* span, Px& px, U& u, V& v, const TexelWindow& window)
{
    constexpr int L = PortableLanes;
    constexpr uint32_t ChunkPixels = 64;
    static_assert(ChunkPixels % (2 * L) == 0);
    constexpr bool Key = (Flags & SpanKeyColor) != 0;
    // Two sets of axes, for the first and the second four pixels of every eight: a repeating
    // axis wraps through a chain of three operations, and two chains side by side keep the
    // offsets from waiting on it.
    using UAxis = PortableAxis<(Flags & SpanMirrorColumns) != 0, (Flags & SpanPowerOfTwo) != 0>;
    using VAxis = PortableAxis<(Flags & SpanMirrorRows) != 0, (Flags & SpanPowerOfTwo) != 0>;
    UAxis wu(u, 0, 2 * L), wu2(u, L, 2 * L);
    VAxis wv(v, 0, 2 * L), wv2(v, L, 2 * L);
    const uint32_t dz = uint32_t(span->dz);
    // The depth runs with its top bit flipped, so that signed lanes compare it as unsigned.
    PortableU zb;
    for (int k = 0; k < L; ++k)
        zb[k] = (span->z + uint32_t(k) * dz) ^ 0x80000000u;
    const PortableU zStep = PortableU{} + uint32_t(L) * dz;
    const PortableU sign = PortableU{} + 0x80000000u;
    const uint8_t* const base = reinterpret_cast<const uint8_t*>(window.base);
    const PortableF stride = PortableF{} + float(window.stride);
    const uint32_t* test = span->depthTest;
    uint32_t* write = span->depthWrite;
    uint8_t* dest = px.dest;
    const auto drawer = px.Portable();
    alignas(16) int32_t offsets[ChunkPixels];
    for (uint32_t n = uint32_t(span->count); n > 0;) {
        const uint32_t chunk = n < ChunkPixels ? n : ChunkPixels;
        // Offsets past the span's end are stored too, but their texels are never read.
        for (uint32_t k = 0; k < chunk; k += 2 * L) {
            const PortableI at = RowOffsets(wv.Index(), stride) + wu.Index() * Px::TexelBytes;
            const PortableI at2 = RowOffsets(wv2.Index(), stride) + wu2.Index() * Px::TexelBytes;
            std::memcpy(offsets + k, &at, sizeof at);
            std::memcpy(offsets + k + L, &at2, sizeof at2);
            wu.Advance();
            wv.Advance();
            wu2.Advance();
            wv2.Advance();
        }
        // Read back from memory, one load a lane, even where the compiler sees both stages.
        asm("" : "+m"(offsets));
        const uint32_t whole = chunk & ~uint32_t(L - 1);
        for (uint32_t k = 0; k < whole; k += L) {
            PortableU depth;
            std::memcpy(&depth, test, sizeof depth);
            // z >= depth, unsigned.
            PortableI draw = PortableI(zb) >= PortableI(depth ^ sign);
            // Hidden groups are drawn too, unchanged: without a mask move, testing the lanes
            // costs more than the group.
            PortableI keyed{};
            const PortableU pixels = drawer.template Pixels<Key>(base, offsets + k, L, keyed);
            if constexpr (Key)
                draw &= ~keyed;
            const PortableU on = PortableU(draw);
            PortableU d, w;
            std::memcpy(&d, dest, sizeof d);
            d = (d & ~on) | (pixels & on);
            std::memcpy(dest, &d, sizeof d);
            std::memcpy(&w, write, sizeof w);
            w = (w & ~on) | ((zb ^ sign) & on);
            std::memcpy(write, &w, sizeof w);
            zb += zStep;
            test += L;
            write += L;
            dest += 4 * L;
        }
        // Only the span's last chunk can end inside a group.
        if (whole != chunk) {
            const int lanes = int(chunk - whole);
            PortableI keyed{};
            const PortableU pixels
                = drawer.template Pixels<Key>(base, offsets + whole, lanes, keyed);
            for (int k = 0; k < lanes; ++k) {
                const uint32_t z = zb[k] ^ 0x80000000u;
                if (z >= test[k] && !(Key && keyed[k] != 0)) {
                    Store<uint32_t>(dest + 4 * k, pixels[k]);
                    write[k] = z;
                }
            }
        }
        n -= chunk;
    }
}

// The per-pixel loop shared by the formats that write whole pixels (1 to 11). The policy Px
// holds the destination cursor and the conversion: Fetch(row, col, rowIndex) gives the texel,
// IsKey(t) compares it with the key at the format's width, Put(t) writes the pixel, Next() moves
// to the next pixel.
template <class Px, unsigned Flags>
[[gnu::flatten]] inline void PixelLoop(const SpanRecord* span, Px& px)
{
    Axis<(Flags & SpanMirrorColumns) != 0, (Flags & SpanPowerOfTwo) != 0> u(
        span->u, span->du, span->width, span->uMask);
    Axis<(Flags & SpanMirrorRows) != 0, (Flags & SpanPowerOfTwo) != 0> v(
        span->v, span->dv, span->height, span->vMask);
    uint32_t z = span->z;
    const uint32_t dz = uint32_t(span->dz);
    const uint32_t* test = span->depthTest;
    uint32_t* write = span->depthWrite;
    const uint8_t* const* rows = span->rows;
    auto pixel = [&](int32_t col, int32_t row) {
        if (z >= *test) {
            const auto t = px.Fetch(rows, uint32_t(col), uint32_t(row));
            if (!(Flags & SpanKeyColor) || !px.IsKey(t)) {
                px.Put(t);
                *write = z;
            }
        }
        z += dz;
        v.Advance();
        u.Advance();
        ++test;
        ++write;
        px.Next();
    };
    // Short spans go pixel by pixel: setting up stretches would cost them more than it saves.
    if (span->count < 16) {
        for (int32_t n = span->count; n > 0; --n) {
            const int32_t col = u.Index();
            pixel(col, v.Index());
        }
        return;
    }
    if constexpr (PortableVectorPixels<Px>) {
        TexelWindow window;
        if (FindTexelWindow(span, Flags, Px::TexelBytes, window)) {
#if SPAN_WIDE
            if constexpr (WidePixels<Px>) {
                if (window.lanes == 16) {
                    WideSpan<Flags>(span, px, u, v, window);
                    return;
                }
                if (window.lanes == 8) {
                    Avx2Span<Flags>(span, px, u, v, window);
                    return;
                }
            }
#endif
            PortableSpan<Flags>(span, px, u, v, window);
            return;
        }
    }
    // Longer spans run as stretches over which neither axis wraps, so the pixel step only shifts
    // (and masks) the coordinates. An axis is wrapped, and its stretch worked out, only when its
    // last stretch has ended; in between, wrapping would change nothing.
    uint32_t left = uint32_t(span->count);
    uint32_t uLeft = 0, vLeft = 0;
    while (left > 0) {
        if (uLeft == 0) {
            u.Index();
            uLeft = u.Stretch(left);
        }
        if (vLeft == 0) {
            v.Index();
            vLeft = v.Stretch(left);
        }
        const uint32_t run = uLeft < vLeft ? uLeft : vLeft;
        left -= run;
        uLeft -= run;
        vLeft -= run;
        uint32_t n = run;
#if defined(__SSE2__)
        if constexpr (QuadPixels<Px>)
            n = QuadRun<Flags>(n, px, u, v, z, dz, test, write, rows);
#endif
        for (; n >= 4; n -= 4) {
            pixel(u.Inside(), v.Inside());
            pixel(u.Inside(), v.Inside());
            pixel(u.Inside(), v.Inside());
            pixel(u.Inside(), v.Inside());
        }
        for (; n > 0; --n)
            pixel(u.Inside(), v.Inside());
    }
}

// One texture axis of the byte-group formats (0, 12, 13): the period is always the size, and a
// mirrored axis counts its wraps and runs backwards while the count is odd.
template <bool Mirror, bool PowerOfTwo>
struct GroupAxis {
    uint32_t c;
    uint32_t step;
    int32_t size;
    int32_t mask;
    uint32_t wraps = 0;
    GroupAxis(int32_t coord, int32_t delta, int32_t sz, int32_t recordMask)
        : c(uint32_t(coord)), step(uint32_t(delta)), size(sz), mask(recordMask)
    {}
    int32_t Index()
    {
        int32_t i = IntegerPart(c);
        if constexpr (PowerOfTwo) {
            const bool odd = Mirror && (i & size) != 0;
            i &= mask;
            if (odd)
                i = mask - i;
            return i;
        } else {
            if (i < 0) {
                do {
                    i += size;
                    ++wraps;
                } while (i < 0);
                c = (uint32_t(i) << 16) | (c & 0xFFFF);
            } else if (i >= size) {
                do {
                    i -= size;
                    ++wraps;
                } while (i >= size);
                c = (uint32_t(i) << 16) | (c & 0xFFFF);
            }
            if constexpr (Mirror) {
                if (wraps & 1)
                    i = mask - i;
            }
            return i;
        }
    }
    void Advance() { c += step; }
};

// The byte-group walk of the 4-bit formats. P pixels share a destination group; the policy Gp
// reads a group (Load), merges one pixel at position i (Fetch, IsKey, Merge) and stores the group
// back (Save), after which its pointers move to the next group.
template <class Gp, unsigned Flags>
inline void GroupLoop(const SpanRecord* span, Gp& gp)
{
    constexpr int32_t P = Gp::PixelsPerGroup;
    if (span->count <= 0)
        return;
    GroupAxis<(Flags & SpanMirrorColumns) != 0, (Flags & SpanPowerOfTwo) != 0> u(
        span->u, span->du, span->width, span->uMask);
    GroupAxis<(Flags & SpanMirrorRows) != 0, (Flags & SpanPowerOfTwo) != 0> v(
        span->v, span->dv, span->height, span->vMask);
    uint32_t z = span->z;
    const uint32_t dz = uint32_t(span->dz);
    const uint32_t* test = span->depthTest;
    uint32_t* write = span->depthWrite;
    const uint8_t* const* rows = span->rows;
    int32_t i = SpanStartBit;
    int32_t n = span->count + SpanStartBit;
    while (n > 0) {
        const int32_t end = n >= P ? P : n;
        gp.Load();
        for (; i < end; ++i) {
            u.Advance();
            v.Advance();
            const int32_t col = u.Index();
            const int32_t row = v.Index();
            if (z >= *test) {
                const auto t = gp.Fetch(rows, col, row);
                if (!(Flags & SpanKeyColor) || !gp.IsKey(t, col)) {
                    gp.Merge(t, col, i);
                    *write = z;
                }
            }
            z += dz;
            ++test;
            ++write;
        }
        gp.Save();
        i = 0;
        n -= P;
    }
}

} // namespace span_detail
