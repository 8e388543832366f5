// Span fillers for 8-bit textures (formats 1 to 4) and for 16-bit textures on 8-bit
// destinations (format 5). The shade level reaches them only through the colour tables.
// The policies are shared by the files that instantiate their kernels, a format or half of one
// each, so that no file takes more than a few seconds to compile optimised.
#pragma once
#include "raster/SpanFillKernels.h"

using namespace span_detail;

namespace {

struct ByteTexel {
    uint32_t key;
    explicit ByteTexel(const SpanRecord* span) : key(span->keyColor & 0xFF) {}
    static uint32_t Fetch(const uint8_t* const* rows, uint32_t col, uint32_t row)
    {
        return rows[row][col];
    }
    bool IsKey(uint32_t t) const { return t == key; }
};

// Format 1: the two shade maps alternate pixel by pixel from the span's first pixel on.
struct Dest8From8 : ByteTexel {
    uint8_t* dest;
    const uint8_t* cur;
    const uint8_t* other;
    explicit Dest8From8(const SpanRecord* span)
        : ByteTexel(span), dest(span->dest), cur(static_cast<const uint8_t*>(span->colorMapA)),
          other(static_cast<const uint8_t*>(span->colorMapB))
    {}
    void Put(uint32_t t) { *dest = cur[t]; }
    void Next()
    {
        ++dest;
        const uint8_t* s = cur;
        cur = other;
        other = s;
    }
};

struct Dest16From8 : ByteTexel {
    uint8_t* dest;
    const uint16_t* map;
    explicit Dest16From8(const SpanRecord* span)
        : ByteTexel(span), dest(span->dest), map(static_cast<const uint16_t*>(span->colorMapB))
    {}
    void Put(uint32_t t) { Store<uint16_t>(dest, map[t]); }
    void Next() { dest += 2; }
};

struct Dest24From8 : ByteTexel {
    uint8_t* dest;
    const uint32_t* map;
    explicit Dest24From8(const SpanRecord* span)
        : ByteTexel(span), dest(span->dest), map(static_cast<const uint32_t*>(span->colorMapB))
    {}
    void Put(uint32_t t)
    {
        const uint32_t p = map[t];
        dest[0] = uint8_t(p);
        dest[1] = uint8_t(p >> 8);
        dest[2] = uint8_t(p >> 16);
    }
    void Next() { dest += 3; }
};

struct Dest32From8 : ByteTexel {
    uint8_t* dest;
    const uint32_t* map;
    explicit Dest32From8(const SpanRecord* span)
        : ByteTexel(span), dest(span->dest), map(static_cast<const uint32_t*>(span->colorMapB))
    {}
    void Put(uint32_t t) { Store<uint32_t>(dest, map[t]); }
    void Next() { dest += 4; }
    static constexpr int TexelBytes = 1;
    struct PortableDrawer {
        const uint32_t* map;
        uint32_t key;
        template <bool Key>
        PortableU Pixels(
            const uint8_t* base, const int32_t* offset, int lanes, PortableI& keyed) const
        {
            // The texels stay scalars for the colour look-ups; the key test takes them as a vector.
            static_assert(PortableLanes == 4);
            const uint32_t t0 = PortableTexel<1>(base, offset, 0, lanes),
                           t1 = PortableTexel<1>(base, offset, 1, lanes),
                           t2 = PortableTexel<1>(base, offset, 2, lanes),
                           t3 = PortableTexel<1>(base, offset, 3, lanes);
            if constexpr (Key)
                keyed = PortableU{t0, t1, t2, t3} == (PortableU{} + key);
            return PortableU{map[t0], map[t1], map[t2], map[t3]};
        }
    };
    PortableDrawer Portable() const { return {map, key}; }
#if SPAN_WIDE
    // The 256 colours stay in sixteen registers for the span, and each texel's colour is picked
    // from them by permutes: a second gather, or sixteen plain loads, cost more.
    struct Drawer {
        // Named one by one rather than as an array, so that they can live in registers.
        __m512i c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15;
        uint32_t key;
        SPAN_WIDE_TARGET explicit Drawer(const Dest32From8& px)
            : c0(Row(px, 0)), c1(Row(px, 1)), c2(Row(px, 2)), c3(Row(px, 3)), c4(Row(px, 4)),
              c5(Row(px, 5)), c6(Row(px, 6)), c7(Row(px, 7)), c8(Row(px, 8)), c9(Row(px, 9)),
              c10(Row(px, 10)), c11(Row(px, 11)), c12(Row(px, 12)), c13(Row(px, 13)),
              c14(Row(px, 14)), c15(Row(px, 15)), key(px.key)
        {}
        SPAN_WIDE_TARGET static __m512i Row(const Dest32From8& px, int j)
        {
            return _mm512_loadu_si512(px.map + 16 * j);
        }
        template <bool Key>
        SPAN_WIDE_TARGET __m512i Pixels16(__m512i t, __mmask16& keyed) const
        {
            // Bits 0-4 of the texel pick within a pair of registers, bits 5-7 the pair.
            KeyedLanes16<Key>(t, key, keyed);
            const __mmask16 b5 = _mm512_test_epi32_mask(t, _mm512_set1_epi32(32));
            const __mmask16 b6 = _mm512_test_epi32_mask(t, _mm512_set1_epi32(64));
            const __mmask16 b7 = _mm512_test_epi32_mask(t, _mm512_set1_epi32(128));
            const auto pick = [&](__m512i a, __m512i b, __m512i c, __m512i d) SPAN_WIDE_TARGET {
                return _mm512_mask_blend_epi32(
                    b5, _mm512_permutex2var_epi32(a, t, b), _mm512_permutex2var_epi32(c, t, d));
            };
            return _mm512_mask_blend_epi32(b7,
                _mm512_mask_blend_epi32(b6, pick(c0, c1, c2, c3), pick(c4, c5, c6, c7)),
                _mm512_mask_blend_epi32(b6, pick(c8, c9, c10, c11), pick(c12, c13, c14, c15)));
        }
    };
    SPAN_WIDE_TARGET Drawer Wide() const { return Drawer(*this); }
    // On eight lanes the colours are looked up one by one: the permutes would need 32
    // registers, and a second gather cost more than eight plain loads.
    struct Avx2Drawer {
        const uint32_t* map;
        uint32_t key;
        template <bool Key>
        SPAN_AVX2_TARGET __m256i Pixels8(
            const uint8_t* base, const int32_t* offset, int lanes, __m256i& keyed) const
        {
            // The byte texels are read one by one too, and only in the active lanes: a gather
            // of the words around them cost more than eight byte loads.
            uint32_t t[8];
            if (lanes == 0xFF) {
                for (int k = 0; k < 8; ++k)
                    t[k] = base[offset[k]];
            } else {
                for (int k = 0; k < 8; ++k)
                    t[k] = (lanes >> k & 1) != 0 ? base[offset[k]] : 0;
            }
            // The key test widens the eight texels from one 64-bit word: assembling them lane by
            // lane, beside the colours, ran out of registers and spilled.
            if constexpr (Key) {
                uint64_t packed = 0;
                for (int k = 0; k < 8; ++k)
                    packed |= uint64_t(t[k]) << (8 * k);
                keyed = _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(packed))),
                    _mm256_set1_epi32(int32_t(key)));
            }
            return _mm256_setr_epi32(int(map[t[0]]), int(map[t[1]]), int(map[t[2]]), int(map[t[3]]),
                int(map[t[4]]), int(map[t[5]]), int(map[t[6]]), int(map[t[7]]));
        }
    };
    Avx2Drawer Avx2() const { return {map, key}; }
#endif
};
static_assert(PortableVectorPixels<Dest32From8> && SpanWideTexelBytes(SpanFormat32From8) == 1);
#if SPAN_WIDE
static_assert(WidePixels<Dest32From8>);
#endif

// A 5-bit channel spread to 8 bits (c << 3) and rounded to 4 bits, already placed at its position
// in the inverse-table index (red x 256, green x 16, blue).
constexpr uint32_t ReduceChannel(uint32_t c5)
{
    const uint32_t c = c5 << 3;
    return ((c - (c >> 4) + 8) & 0xF0) >> 4;
}
struct InverseIndexParts {
    uint32_t at[96]; // red, then green, then blue
    constexpr InverseIndexParts() : at{}
    {
        for (uint32_t c = 0; c < 32; ++c) {
            at[c] = ReduceChannel(c) * 256;
            at[32 + c] = ReduceChannel(c) * 16;
            at[64 + c] = ReduceChannel(c);
        }
    }
};
constexpr InverseIndexParts InverseIndex;

// Format 5: a 5-5-5 texel goes through the inverse colour table to one of the four indexes of
// its dither cell (chosen by scan line and by bit 1 of the destination address), then through
// the alternating shade maps as in format 1.
struct Dest8From16 {
    uint8_t* dest;
    const uint8_t* cur;
    const uint8_t* other;
    const uint32_t* inverse;
    uint32_t shift;
    uint32_t key;
    explicit Dest8From16(const SpanRecord* span)
        : dest(span->dest), cur(static_cast<const uint8_t*>(span->colorMapA)),
          other(static_cast<const uint8_t*>(span->colorMapB)), inverse(SpanInverseColorTable),
          shift(span->ditherShift), key(span->keyColor & 0xFFFF)
    {}
    static uint32_t Fetch(const uint8_t* const* rows, uint32_t col, uint32_t row)
    {
        return Load<uint16_t>(rows[row] + 2 * size_t(col));
    }
    bool IsKey(uint32_t t) const { return t == key; }
    void Put(uint32_t t)
    {
        const uint32_t* part = InverseIndex.at;
        const uint32_t e
            = inverse[part[(t >> 10) & 31] + part[32 + ((t >> 5) & 31)] + part[64 + (t & 31)]];
        const uint32_t s = (reinterpret_cast<uintptr_t>(dest) & 2) ? shift ^ 8 : shift;
        *dest = cur[(e >> s) & 0xFF];
    }
    void Next()
    {
        ++dest;
        const uint8_t* s = cur;
        cur = other;
        other = s;
    }
};

template <class Px, unsigned Flags>
void Run(const SpanRecord* span)
{
    Px px(span);
    PixelLoop<Px, Flags>(span, px);
}

template <unsigned Flags>
void Fill8From8(const SpanRecord* span)
{
    Run<Dest8From8, Flags>(span);
}
template <unsigned Flags>
void Fill16From8(const SpanRecord* span)
{
    Run<Dest16From8, Flags>(span);
}
template <unsigned Flags>
void Fill24From8(const SpanRecord* span)
{
    Run<Dest24From8, Flags>(span);
}
template <unsigned Flags>
void Fill32From8(const SpanRecord* span)
{
    Run<Dest32From8, Flags>(span);
}
template <unsigned Flags>
void Fill8From16(const SpanRecord* span)
{
    if (!SpanInverseColorTable)
        return;
    Run<Dest8From16, Flags>(span);
}

} // namespace
