// Format 7's span fillers for repeating axes with a key colour (flags 4-7).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_QUARTER(7, Fill24From16, 1)
