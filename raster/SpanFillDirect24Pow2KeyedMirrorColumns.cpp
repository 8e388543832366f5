// Format 7's span filler for power-of-two axes with a key colour, columns mirrored (flag 14).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_ENTRY(7, 14, Fill24From16)
