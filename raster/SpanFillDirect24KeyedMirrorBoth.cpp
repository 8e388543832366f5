// Format 7's span filler for repeating axes with a key colour, both axes mirrored (flag 7).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 7, Fill24From16)
