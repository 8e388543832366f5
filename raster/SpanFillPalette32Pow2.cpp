// The span fillers for 8-bit textures on 32-bit destinations (format 4), power-of-two
// texture sizes (flags 8-15).
#include "raster/SpanFillPalette.h"

SPAN_DEFINE_ENTRY(4, 8, Fill32From8)
SPAN_DEFINE_ENTRY(4, 9, Fill32From8)
SPAN_DEFINE_ENTRY(4, 10, Fill32From8)
SPAN_DEFINE_ENTRY(4, 11, Fill32From8)
SPAN_DEFINE_ENTRY(4, 12, Fill32From8)
SPAN_DEFINE_ENTRY(4, 13, Fill32From8)
SPAN_DEFINE_ENTRY(4, 14, Fill32From8)
SPAN_DEFINE_ENTRY(4, 15, Fill32From8)
