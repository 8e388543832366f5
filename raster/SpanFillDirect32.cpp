// Span fillers for 5-5-5 textures on 32-bit destinations (format 8): top byte 0.
#include "raster/SpanFillDirect.h"

using namespace span_detail;

namespace {

template <int32_t K>
struct Dest32From16 : WordTexel<K> {
    uint8_t* dest;
    explicit Dest32From16(const SpanRecord* span) : WordTexel<K>(span), dest(span->dest) {}
    void Put(uint32_t t) { Store<uint32_t>(dest, WordTexel<K>::Widened(t)); }
    void Next() { dest += 4; }
};

template <unsigned Flags>
void Fill32From16(const SpanRecord* span) { Run<Dest32From16, Flags>(span); }

} // namespace

SPAN_DEFINE_COLUMN(8, Fill32From16)
