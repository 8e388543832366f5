// Format 6's span fillers for power-of-two axes without a key colour (flags 8-11).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_QUARTER(6, Fill16From16, 2)
