// Format 7's span filler for repeating axes with a key colour, neither axis mirrored (flag 4).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 4, Fill24From16)
