// Format 8's span fillers for repeating axes without a key colour (flags 0-3).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_QUARTER(8, Fill32From16, 0)
