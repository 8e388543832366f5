// Format 7's span filler for repeating axes without a key colour, rows mirrored (flag 1).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 1, Fill24From16)
