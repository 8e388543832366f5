// Format 6's span filler for repeating axes with a key colour, rows mirrored (flag 5).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 5, Fill16From16)
