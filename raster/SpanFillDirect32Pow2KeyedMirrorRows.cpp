// Format 8's span filler for power-of-two axes with a key colour, rows mirrored (flag 13).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 13, Fill32From16)
