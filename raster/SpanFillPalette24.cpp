// The span fillers for 8-bit textures on 24-bit destinations (format 3).
#include "raster/SpanFillPalette.h"

SPAN_DEFINE_COLUMN(3, Fill24From8)
