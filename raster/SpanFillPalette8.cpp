// The span fillers onto 8-bit destinations: 8-bit textures (format 1) and 5-5-5 ones (format 5).
#include "raster/SpanFillPalette.h"

SPAN_DEFINE_COLUMN(1, Fill8From8)
SPAN_DEFINE_COLUMN(5, Fill8From16)
