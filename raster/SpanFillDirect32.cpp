// Span fillers for 5-5-5 textures on 32-bit destinations (format 8): top byte 0.
#include "raster/SpanFillDirect.h"

using namespace span_detail;

namespace {

#if defined(__SSE2__)
// Shade888 on four widened pixels, lane by lane.
template <int32_t K>
__m128i Shade888x4(__m128i e) {
    const __m128i e1 = _mm_srli_epi32(e, 1), e2 = _mm_srli_epi32(e, 2), e3 = _mm_srli_epi32(e, 3),
                  e4 = _mm_and_si128(_mm_srli_epi32(e, 4), _mm_set1_epi32(0x0F0F0F));
    if constexpr (K == 0)
        return _mm_add_epi32(e, _mm_and_si128(_mm_srli_epi32(e, 5), _mm_set1_epi32(0x070707)));
    else if constexpr (K == 1) return _mm_sub_epi32(e, e4);
    else if constexpr (K == 2) return _mm_sub_epi32(e, e3);
    else if constexpr (K == 3) return _mm_add_epi32(_mm_sub_epi32(e, e2), e4);
    else if constexpr (K == 4) return _mm_sub_epi32(e, e2);
    else if constexpr (K == 5) return _mm_sub_epi32(_mm_add_epi32(e1, e2), e4);
    else if constexpr (K == 6) return _mm_add_epi32(e1, e3);
    else if constexpr (K == 7) return _mm_add_epi32(e1, e4);
    else if constexpr (K == 8) return e1;
    else if constexpr (K == 9) return _mm_sub_epi32(e1, e4);
    else if constexpr (K == 10) return _mm_add_epi32(e2, e3);
    else if constexpr (K == 11) return _mm_add_epi32(e2, e4);
    else if constexpr (K == 12) return e2;
    else if constexpr (K == 13) return _mm_add_epi32(e3, e4);
    else if constexpr (K == 14) return e3;
    else return e4;
}
#endif

template <int32_t K>
struct Dest32From16 : WordTexel<K> {
    uint8_t* dest;
    explicit Dest32From16(const SpanRecord* span) : WordTexel<K>(span), dest(span->dest) {}
    void Put(uint32_t t) { Store<uint32_t>(dest, WordTexel<K>::Widened(t)); }
#if defined(__SSE2__)
    __m128i Pixels4(const uint32_t*, __m128i t) const {
        const __m128i e = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(t, _mm_set1_epi32(0x7C00)), 9),
                         _mm_slli_epi32(_mm_and_si128(t, _mm_set1_epi32(0x03E0)), 6)),
            _mm_slli_epi32(_mm_and_si128(t, _mm_set1_epi32(0x001F)), 3));
        return Shade888x4<K>(e);
    }
#endif
    void Next() { dest += 4; }
};

template <unsigned Flags>
void Fill32From16(const SpanRecord* span) { Run<Dest32From16, Flags>(span); }

} // namespace

SPAN_DEFINE_COLUMN(8, Fill32From16)
