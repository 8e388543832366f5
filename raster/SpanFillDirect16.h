// Span fillers for 5-5-5 textures on 16-bit destinations (format 6).
// The policy is shared by the four files that instantiate its kernels, a quarter of the flags
// each, so that no one file compiles all sixteen.
#pragma once
#include "raster/SpanFillDirect.h"

using namespace span_detail;

namespace {

template <int32_t K>
struct Dest16From16 : WordTexel<K> {
    uint8_t* dest;
    explicit Dest16From16(const SpanRecord* span) : WordTexel<K>(span), dest(span->dest) {}
    void Put(uint32_t t) { Store<uint16_t>(dest, uint16_t(Shade555(t, K))); }
    void Next() { dest += 2; }
};

template <unsigned Flags>
void Fill16From16(const SpanRecord* span)
{
    Run<Dest16From16, Flags>(span);
}

} // namespace
