// Format 6's span filler for repeating axes without a key colour, rows mirrored (flag 1).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 1, Fill16From16)
