// Span fillers for 5-5-5 textures on 16-bit destinations (format 6).
// The policy is shared by the sixteen files that instantiate its kernels, one flag each, so
// that no file takes more than a few seconds to compile optimised.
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
