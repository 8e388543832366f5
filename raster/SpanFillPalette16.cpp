// The span fillers for 8-bit textures on 16-bit destinations (format 2).
#include "raster/SpanFillPalette.h"

SPAN_DEFINE_COLUMN(2, Fill16From8)
