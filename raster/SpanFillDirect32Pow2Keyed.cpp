// Format 8's span filler for power-of-two axes with a key colour, neither axis mirrored (flag 12).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 12, Fill32From16)
