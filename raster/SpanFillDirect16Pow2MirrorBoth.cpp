// Format 6's span filler for power-of-two axes without a key colour, both axes mirrored (flag 11).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_ENTRY(6, 11, Fill16From16)
