// Format 6's span filler for repeating axes without a key colour, both axes mirrored (flag 3).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 3, Fill16From16)
