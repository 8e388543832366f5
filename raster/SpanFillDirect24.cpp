// Format 7's span filler for repeating axes without a key colour, neither axis mirrored (flag 0).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 0, Fill24From16)
