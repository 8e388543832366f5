// Format 6's span filler for repeating axes with a key colour, columns mirrored (flag 6).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 6, Fill16From16)
