// Span fillers for 5-5-5 textures on 24-bit destinations (format 7): three bytes a pixel.
// The policy is shared by the sixteen files that instantiate its kernels, one flag each, so
// that no file takes more than a few seconds to compile optimised.
#pragma once
#include "raster/SpanFillDirect.h"

using namespace span_detail;

namespace {

template <int32_t K>
struct Dest24From16 : WordTexel<K> {
    uint8_t* dest;
    explicit Dest24From16(const SpanRecord* span) : WordTexel<K>(span), dest(span->dest) {}
    void Put(uint32_t t)
    {
        const uint32_t p = WordTexel<K>::Widened(t);
        dest[0] = uint8_t(p);
        dest[1] = uint8_t(p >> 8);
        dest[2] = uint8_t(p >> 16);
    }
    void Next() { dest += 3; }
};

template <unsigned Flags>
void Fill24From16(const SpanRecord* span)
{
    Run<Dest24From16, Flags>(span);
}

} // namespace
