// Format 6's span fillers for repeating axes without a key colour (flags 0-3).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_QUARTER(6, Fill16From16, 0)
