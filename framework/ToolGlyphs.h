// The tool palettes' button pictures: a small 1-bit picture for each glyph id the palettes use.
#pragma once

#include "win32/windows.h"

#include <cstdint>

struct ToolGlyph {
    int id;
    int width, height; // at most 16 x 11
    uint16_t rows[11]; // the leftmost pixel in the top bit
};

// The picture of a glyph id, or null where the button keeps its font character.
const ToolGlyph* FindToolGlyph(int id);

// Where a picture sits in a button's cell: centred, moved by shift pixels right and down.
POINT ToolGlyphOrigin(const ToolGlyph& glyph, const RECT& cell, int shift);

// The picture's set pixels in the current fore colour, its top-left corner at origin.
void DrawToolGlyph(const ToolGlyph& glyph, POINT origin);
