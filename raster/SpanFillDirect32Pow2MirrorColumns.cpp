// Format 8's span filler for power-of-two axes without a key colour, columns mirrored (flag 10).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 10, Fill32From16)
