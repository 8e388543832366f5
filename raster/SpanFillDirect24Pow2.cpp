// Format 7's span filler for power-of-two axes without a key colour, neither axis mirrored (flag 8).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 8, Fill24From16)
