// Format 6's span filler for repeating axes without a key colour, neither axis mirrored (flag 0).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 0, Fill16From16)
