// Format 8's span filler for repeating axes without a key colour, columns mirrored (flag 2).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 2, Fill32From16)
