// Format 8's span fillers for power-of-two axes without a key colour (flags 8-11).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_QUARTER(8, Fill32From16, 2)
