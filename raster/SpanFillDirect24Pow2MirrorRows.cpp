// Format 7's span filler for power-of-two axes without a key colour, rows mirrored (flag 9).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 9, Fill24From16)
