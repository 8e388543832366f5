// Shared parts of the span fillers for 5-5-5 textures on 16-, 24- and 32-bit destinations
// (formats 6 to 8): the texel is darkened on the packed pixel by a sum of shifted, masked copies
// of itself, with the shade pair fixed per loop.
#pragma once
#include <utility>

#include "raster/SpanFillKernels.h"

namespace span_detail {

// Each pair of levels keeps about (16 - k)/16 of every channel, as a sum of the pixel shifted
// right by 1 to 5 places (t: the pixel itself). The masks keep the channels apart, so the packed
// sum equals the same sum per channel.
inline uint32_t Shade555(uint32_t t, int32_t k)
{
    const uint32_t h1 = (t >> 1) & 0x3DEF, h2 = (t >> 2) & 0x1CE7, h3 = (t >> 3) & 0x0C63,
                   h4 = (t >> 4) & 0x0421;
    switch (k) {
    case 0:
        return t;
    case 1:
        return t - h4;
    case 2:
        return t - h3;
    case 3:
        return t - h2 + h4;
    case 4:
        return t - h2;
    case 5:
        return h1 + h2 - h4;
    case 6:
        return h1 + h3;
    case 7:
        return h1 + h4;
    case 8:
        return h1;
    case 9:
        return h1 - h4;
    case 10:
        return h2 + h3;
    case 11:
        return h2 + h4;
    case 12:
        return h2;
    case 13:
        return h3 + h4;
    case 14:
        return h3;
    default:
        return h4;
    }
}

// The same on the pixel widened to 8-bit channels (0x00RRGGBB, low three bits of each 0); the
// brightest pair repeats each channel's top bits into the low ones. V is a 32-bit pixel or a
// vector of them, so that the vector paths shade exactly as the pixel path; it is changed in
// place, which keeps wide vectors out of the argument registers of code built without AVX.
template <int32_t K, class V>
[[gnu::always_inline]] inline void Shade888(V& e)
{
    const V e1 = e >> 1, e2 = e >> 2, e3 = e >> 3, e4 = (e >> 4) & 0x0F0F0F;
    if constexpr (K == 0)
        e = e + ((e >> 5) & 0x070707);
    else if constexpr (K == 1)
        e = e - e4;
    else if constexpr (K == 2)
        e = e - e3;
    else if constexpr (K == 3)
        e = e - e2 + e4;
    else if constexpr (K == 4)
        e = e - e2;
    else if constexpr (K == 5)
        e = e1 + e2 - e4;
    else if constexpr (K == 6)
        e = e1 + e3;
    else if constexpr (K == 7)
        e = e1 + e4;
    else if constexpr (K == 8)
        e = e1;
    else if constexpr (K == 9)
        e = e1 - e4;
    else if constexpr (K == 10)
        e = e2 + e3;
    else if constexpr (K == 11)
        e = e2 + e4;
    else if constexpr (K == 12)
        e = e2;
    else if constexpr (K == 13)
        e = e3 + e4;
    else if constexpr (K == 14)
        e = e3;
    else
        e = e4;
}

// A 5-5-5 texel widened to 8-bit channels and shaded, in place.
template <int32_t K, class V>
[[gnu::always_inline]] inline void Widen555(V& t)
{
    t = ((t & 0x7C00) << 9) | ((t & 0x03E0) << 6) | ((t & 0x001F) << 3);
    Shade888<K>(t);
}

inline int32_t ShadePair(int32_t level)
{
    const int32_t k = level >> 1;
    return k < 0 ? 0 : k > 15 ? 15 : k;
}

// The policies take the shade pair as a template argument: each member dispatches once per call
// to the loop of its level, so the pixel step carries neither a branch nor a table for it.
template <int32_t K>
struct WordTexel {
    uint32_t key;
    explicit WordTexel(const SpanRecord* span) : key(span->keyColor & 0xFFFF) {}
    static uint32_t Fetch(const uint8_t* const* rows, uint32_t col, uint32_t row)
    {
        return Load<uint16_t>(rows[row] + 2 * size_t(col));
    }
    bool IsKey(uint32_t t) const { return t == key; }
    static uint32_t Widened(uint32_t t)
    {
        Widen555<K>(t);
        return t;
    }
};

template <template <int32_t> class Px, unsigned Flags, int32_t K>
void RunLevel(const SpanRecord* span)
{
    Px<K> px(span);
    PixelLoop<Px<K>, Flags>(span, px);
}

template <template <int32_t> class Px, unsigned Flags, int32_t... K>
void RunShaded(const SpanRecord* span, std::integer_sequence<int32_t, K...>)
{
    const int32_t k = ShadePair(span->shadeLevel);
    ((k == K ? RunLevel<Px, Flags, K>(span) : void()), ...);
}

template <template <int32_t> class Px, unsigned Flags>
void Run(const SpanRecord* span)
{
    RunShaded<Px, Flags>(span, std::make_integer_sequence<int32_t, 16>{});
}

} // namespace span_detail
