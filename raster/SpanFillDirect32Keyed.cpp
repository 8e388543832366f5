// Format 8's span fillers for repeating axes with a key colour (flags 4-7).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_QUARTER(8, Fill32From16, 1)
