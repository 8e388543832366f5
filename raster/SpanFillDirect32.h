// Span fillers for 5-5-5 textures on 32-bit destinations (format 8): top byte 0.
// The policy is shared by the sixteen files that instantiate its kernels, one flag each, so
// that no file takes more than a few seconds to compile optimised.
#pragma once
#include "raster/SpanFillDirect.h"

using namespace span_detail;

namespace {

// Four, eight and sixteen 32-bit lanes in the vector extension's terms, so that Widen555 runs on them.
typedef uint32_t Lanes4 __attribute__((vector_size(16)));
typedef uint32_t Lanes8 __attribute__((vector_size(32)));
typedef uint32_t Lanes16 __attribute__((vector_size(64)));

template <int32_t K>
struct Dest32From16 : WordTexel<K> {
    uint8_t* dest;
    explicit Dest32From16(const SpanRecord* span) : WordTexel<K>(span), dest(span->dest) {}
    void Put(uint32_t t) { Store<uint32_t>(dest, WordTexel<K>::Widened(t)); }
#if defined(__SSE2__)
    __m128i Pixels4(const uint32_t*, __m128i t) const
    {
        Lanes4 e = Lanes4(t);
        Widen555<K>(e);
        return __m128i(e);
    }
#endif
    static constexpr int TexelBytes = 2;
    static_assert(SpanWideTexelBytes(SpanFormat32From16) == TexelBytes);
    struct PortableDrawer {
        uint32_t key;
        template <bool Key>
        PortableU Pixels(
            const uint8_t* base, const int32_t* offset, int lanes, PortableI& keyed) const
        {
            PortableU e = LoadKeyedPortable<2, Key>(base, offset, lanes, key, keyed);
            Widen555<K>(e);
            return e;
        }
    };
    PortableDrawer Portable() const { return {this->key}; }
#if SPAN_WIDE
    struct Drawer {
        uint32_t key;
        template <bool Key>
        SPAN_WIDE_TARGET __m512i Pixels16(__m512i t, __mmask16& keyed) const
        {
            KeyedLanes16<Key>(t, key, keyed);
            Lanes16 e = Lanes16(t);
            Widen555<K>(e);
            return __m512i(e);
        }
    };
    Drawer Wide() const { return {this->key}; }
    struct Avx2Drawer {
        uint32_t key;
        template <bool Key>
        SPAN_AVX2_TARGET __m256i Pixels8(
            const uint8_t* base, const int32_t* offset, int lanes, __m256i& keyed) const
        {
            Lanes8 e = Lanes8(LoadKeyed8<2, Key>(base, offset, lanes, key, keyed));
            Widen555<K>(e);
            return __m256i(e);
        }
    };
    Avx2Drawer Avx2() const { return {this->key}; }
#endif
    void Next() { dest += 4; }
};

template <unsigned Flags>
void Fill32From16(const SpanRecord* span)
{
    Run<Dest32From16, Flags>(span);
}

} // namespace
