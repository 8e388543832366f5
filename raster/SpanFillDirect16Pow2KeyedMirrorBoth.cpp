// Format 6's span filler for power-of-two axes with a key colour, both axes mirrored (flag 15).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 15, Fill16From16)
