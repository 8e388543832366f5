// Format 7's span filler for repeating axes without a key colour, both axes mirrored (flag 3).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 3, Fill24From16)
