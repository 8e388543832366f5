// Format 6's span filler for repeating axes with a key colour, both axes mirrored (flag 7).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 7, Fill16From16)
