// Format 6's span filler for power-of-two axes with a key colour, rows mirrored (flag 13).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 13, Fill16From16)
