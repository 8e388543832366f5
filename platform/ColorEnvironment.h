// Colour environment: turns an editor colour into the pixel words a port's painters write.
// Only the conversions the software painters use are declared here.
#pragma once
#include <cstdint>

// The editor's colour record: three 16-bit channels (an 8-bit value times 257).
struct RGB16 {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

class ColorEnvironment {
public:
    virtual ~ColorEnvironment() = default;
    // Solid word: the pixel value replicated through 32 bits where a pixel is narrower.
    virtual uint32_t ColorToFillWord(const RGB16& colour) const = 0;
    // Pattern word: direct depths give the direct word; palette depths their 2 x 2 dither cell.
    virtual uint32_t ColorToPatternWord(const RGB16& colour) const = 0;
};
