// Format 8's span filler for power-of-two axes without a key colour, rows mirrored (flag 9).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 9, Fill32From16)
