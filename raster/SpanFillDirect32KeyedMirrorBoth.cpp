// Format 8's span filler for repeating axes with a key colour, both axes mirrored (flag 7).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 7, Fill32From16)
