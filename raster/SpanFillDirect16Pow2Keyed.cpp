// Format 6's span fillers for power-of-two axes with a key colour (flags 12-15).
#include "raster/SpanFillDirect16.h"

SPAN_DEFINE_QUARTER(6, Fill16From16, 3)
