// Format 6's span filler for power-of-two axes without a key colour, rows mirrored (flag 9).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 9, Fill16From16)
