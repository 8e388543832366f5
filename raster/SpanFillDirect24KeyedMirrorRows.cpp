// Format 7's span filler for repeating axes with a key colour, rows mirrored (flag 5).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 5, Fill24From16)
