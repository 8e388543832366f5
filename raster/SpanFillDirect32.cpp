// Format 8's span filler for repeating axes without a key colour, neither axis mirrored (flag 0).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 0, Fill32From16)
