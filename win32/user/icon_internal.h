// Pixels of icons and bitmaps for the image lists and the other icon users of the stand-in.
#pragma once
#include "win32/userext.h"

#include <cstdint>
#include <vector>

namespace user {

// An image as the stand-in keeps it: colours 0x00RRGGBB and a mask, both top-down; a mask
// entry of 1 lets the destination show through (inverted where the colour is not black).
struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> color;
    std::vector<uint8_t> mask;
};

bool GetIconPixels(HICON icon, IconPixels* out);
// Decodes an image as .ico and .cur files hold it (BITMAPINFOHEADER with doubled height, colour
// table, XOR rows, AND rows, bottom-up), checking every size against the data.
bool DecodeIconDib(const BYTE* d, size_t size, IconPixels* out);
HICON MakeIcon(const IconPixels& pixels, bool isIcon, int hotX, int hotY);
// Nearest-neighbour resampling to another size.
IconPixels ResizePixels(const IconPixels& in, int width, int height);
// Any bitmap as 0x00RRGGBB pixels, top-down; false for a bad handle.
bool BitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* out);
// Draws the pixels at (x, y): masked entries show the destination (inverted where the colour is
// set), others the colour. With `maskOnly` the mask itself is drawn (black opaque, white clear).
BOOL DrawPixels(HDC dc, int x, int y, const IconPixels& px, bool useMask, bool maskOnly);

} // namespace user
