// Format 8's span filler for power-of-two axes without a key colour, both axes mirrored (flag 11).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 11, Fill32From16)
