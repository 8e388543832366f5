// Format 7's span fillers for power-of-two axes with a key colour (flags 12-15).
#include "raster/SpanFillDirect24.h"

SPAN_DEFINE_QUARTER(7, Fill24From16, 3)
