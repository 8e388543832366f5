// The device-context fallback (format 11), for pairs of depths that no other column covers.
// It needs pixel reads and writes on device contexts, which the graphics stand-in does not offer
// yet: until it does, every member draws nothing and SpanFillCanDraw says so.
#include "raster/SpanFillKernels.h"

namespace {

template <unsigned Flags>
void FillDeviceContext(const SpanRecord*) {}

} // namespace

SPAN_DEFINE_COLUMN(11, FillDeviceContext)

bool SpanDeviceContextFillAvailable() { return false; }
