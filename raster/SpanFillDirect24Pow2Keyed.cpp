// Format 7's span filler for power-of-two axes with a key colour, neither axis mirrored (flag 12).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 12, Fill24From16)
