// Format 8's span fillers for power-of-two axes with a key colour (flags 12-15).
#include "raster/SpanFillDirect32.h"

SPAN_DEFINE_QUARTER(8, Fill32From16, 3)
