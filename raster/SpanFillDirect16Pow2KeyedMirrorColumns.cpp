// Format 6's span filler for power-of-two axes with a key colour, columns mirrored (flag 14).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 14, Fill16From16)
