// Format 6's span filler for power-of-two axes without a key colour, columns mirrored (flag 10).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 10, Fill16From16)
