// Format 6's span fillers for repeating axes with a key colour (flags 4-7).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_QUARTER(6, Fill16From16, 1)
