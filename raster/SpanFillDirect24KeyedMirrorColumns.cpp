// Format 7's span filler for repeating axes with a key colour, columns mirrored (flag 6).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 6, Fill24From16)
