// Format 8's span filler for repeating axes with a key colour, rows mirrored (flag 5).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 5, Fill32From16)
