// Format 8's span filler for power-of-two axes with a key colour, columns mirrored (flag 14).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_ENTRY(8, 14, Fill32From16)
