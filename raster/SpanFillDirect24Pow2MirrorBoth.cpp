// Format 7's span filler for power-of-two axes without a key colour, both axes mirrored (flag 11).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 11, Fill24From16)
