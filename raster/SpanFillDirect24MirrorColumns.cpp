// Format 7's span filler for repeating axes without a key colour, columns mirrored (flag 2).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 2, Fill24From16)
