// Format 8's span filler for repeating axes with a key colour, neither axis mirrored (flag 4).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 4, Fill32From16)
