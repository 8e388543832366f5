// Format 6's span filler for repeating axes with a key colour, neither axis mirrored (flag 4).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 4, Fill16From16)
