#pragma once
#include "formats/Palette.h"

// Entry i is (i, i, i): every index is its own nearest colour.
inline PaletteBytes GreyPalette()
{
    PaletteBytes p;
    for (int i = 0; i < 256; ++i)
        p[size_t(3 * i)] = p[size_t(3 * i + 1)] = p[size_t(3 * i + 2)] = uint8_t(i);
    return p;
}
