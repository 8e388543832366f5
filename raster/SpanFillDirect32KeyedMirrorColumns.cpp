// Format 8's span filler for repeating axes with a key colour, columns mirrored (flag 6).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 6, Fill32From16)
