// Format 8's span filler for power-of-two axes without a key colour, neither axis mirrored (flag 8).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 8, Fill32From16)
