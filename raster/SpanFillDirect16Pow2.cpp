// Format 6's span filler for power-of-two axes without a key colour, neither axis mirrored (flag 8).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 8, Fill16From16)
