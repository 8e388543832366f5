// One light of the lighting model: ambient (no direction) or directional, with a colour.
#pragma once

#include <cstdint>

#include "platform/Persistent.h"

class Light : public Persistent {
public:
    // Direction (0, 0, 1.0), mid grey, value 1.0, on.
    Light();

    // Version word, direction, colour, value; the enabled flag travels separately.
    int Transfer(ChunkStream* stream) override;

    Light* Copy() const;

    void SetDirection(int16_t x, int16_t y, int16_t z);
    void ClearDirection() { SetDirection(0, 0, 0); }
    bool IsAmbient() const { return direction[0] == 0 && direction[1] == 0 && direction[2] == 0; }
    // Red in the high word of redGreen, green in its low word.
    void SetColor(uint32_t redGreen, uint16_t blue);
    void SetGray(uint16_t level);
    void SetValue(int16_t v) { value = v; }
    void SetEnabled(int16_t flag) { enabled = flag; }

    // 8.8 components (256 = 1.0); the light shines along this vector.
    int16_t direction[3] = {0, 0, 256};
    uint16_t color[3] = {0x8000, 0x8000, 0x8000};
    // 8.8, kept with the light; the illumination does not use it.
    int16_t value = 256;
    int16_t enabled = 1;
};
