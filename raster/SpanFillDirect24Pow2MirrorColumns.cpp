// Format 7's span filler for power-of-two axes without a key colour, columns mirrored (flag 10).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 10, Fill24From16)
