// Format 7's span fillers for power-of-two axes without a key colour (flags 8-11).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_QUARTER(7, Fill24From16, 2)
