// Format 6's span filler for power-of-two axes with a key colour, neither axis mirrored (flag 12).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 12, Fill16From16)
