// Format 6's span filler for repeating axes without a key colour, columns mirrored (flag 2).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 2, Fill16From16)
