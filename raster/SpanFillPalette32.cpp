// The span fillers for 8-bit textures on 32-bit destinations (format 4), any texture size
// (flags 0-7); its vector drawers make it the heaviest format to compile.
#include "raster/SpanFillPalette.h"

SPAN_DEFINE_ENTRY(4, 0, Fill32From8)
SPAN_DEFINE_ENTRY(4, 1, Fill32From8)
SPAN_DEFINE_ENTRY(4, 2, Fill32From8)
SPAN_DEFINE_ENTRY(4, 3, Fill32From8)
SPAN_DEFINE_ENTRY(4, 4, Fill32From8)
SPAN_DEFINE_ENTRY(4, 5, Fill32From8)
SPAN_DEFINE_ENTRY(4, 6, Fill32From8)
SPAN_DEFINE_ENTRY(4, 7, Fill32From8)
