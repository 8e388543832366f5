// Format 8's span filler for power-of-two axes with a key colour, both axes mirrored (flag 15).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 15, Fill32From16)
