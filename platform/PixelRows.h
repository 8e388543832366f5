// Reading and writing single pixels of a row in the layouts of the offscreens, as 0x00RRGGBB.
// Rows hold 1, 4 or 8-bit indices (most significant bits leftmost), 16-bit little-endian 5-5-5
// words, blue-green-red bytes, blue-green-red-zero words, or four 1-bit planes one after another.
#pragma once
#include <cstdint>

class ColorEnvironment;

struct PixelFormat {
    int bitsPerPixel = 32; // of one plane
    int planes = 1;
    int planeBytes = 0; // bytes of one plane row (planar layouts)
    const uint32_t* colours = nullptr; // indexed layouts: 0x00RRGGBB per index
    int colourCount = 0;
    // Indexed layouts: finds the index of a colour; without one, nearest in `colours`.
    const ColorEnvironment* environment = nullptr;
};

uint32_t ReadPixelRGB(const PixelFormat& format, const uint8_t* row, int x);
void WritePixelRGB(const PixelFormat& format, uint8_t* row, int x, uint32_t rgb);
// The raw pixel value (index or packed word) and its storage.
uint32_t ReadPixelValue(const PixelFormat& format, const uint8_t* row, int x);
void WritePixelValue(const PixelFormat& format, uint8_t* row, int x, uint32_t value);
// The value an RGB colour becomes in the format.
uint32_t PixelValueOf(const PixelFormat& format, uint32_t rgb);
