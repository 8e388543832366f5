// Format 8's span filler for repeating axes without a key colour, rows mirrored (flag 1).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 1, Fill32From16)
