// Format 7's span filler for power-of-two axes with a key colour, both axes mirrored (flag 15).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 15, Fill24From16)
