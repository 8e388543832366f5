// Format 8's span filler for repeating axes without a key colour, both axes mirrored (flag 3).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 3, Fill32From16)
