// Format 7's span fillers for repeating axes without a key colour (flags 0-3).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_QUARTER(7, Fill24From16, 0)
