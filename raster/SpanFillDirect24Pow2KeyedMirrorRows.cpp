// Format 7's span filler for power-of-two axes with a key colour, rows mirrored (flag 13).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 13, Fill24From16)
