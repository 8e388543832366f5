// The current-port cache: what the software painters read of the port made current last,
// copied once by SetCurrentPort so that a polygon fill reads plain globals.
#pragma once
#include <cstdint>

#include "platform/Fixed.h"

class ColorEnvironment;
struct RGB16;

struct PortCache {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t rowBytes = 0; // one row (one plane row for planar ports)
    uint8_t* baseAddress = nullptr; // start of the pixel memory
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint16_t extra[3] = {0, 0, 0};
    int32_t hasPixels = 0;
    uint8_t* const* rowTable = nullptr; // row start addresses, one per row
    int32_t xOrigin = 0; // the port's origins, cleared when it becomes current
    int32_t yOrigin = 0;
    const ColorEnvironment* colorEnvironment = nullptr;
};

extern PortCache CurrentPortCache;

// Port::ColorToPatternWord and Port::ColorToFillWord of the current port: 0 without an environment.
uint32_t CurrentPortPatternWord(const RGB16* colour);
uint32_t CurrentPortFillWord(const RGB16* colour);
