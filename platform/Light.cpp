/*
 * Holds one light's values and moves them to and from a chunk stream. Transfer takes the same
 * steps in both directions: the 8.8 fields are widened to 16.16 temporaries, and each step runs
 * only if the one before returned 0. A read copies the temporaries back after all of them have
 * arrived, so a failed read leaves the light unchanged.
 */
#include "platform/Light.h"

#include "platform/ChunkStream.h"
#include "platform/Fixed.h"
#include "platform/Stream.h"

namespace {

// 16.16 back to 8.8, nearest with halves upward; a stored value beyond 8.8 is held at its limit.
int16_t FixedTo88(Fixed v)
{
    // 384 is one and a half steps and gives 2, while -384 gives -1. The 64-bit sum keeps the added
    // 128 from overflowing near the top of the range.
    int64_t r = (int64_t(v) + 128) >> 8;
    if (r > INT16_MAX)
        r = INT16_MAX;
    if (r < INT16_MIN)
        r = INT16_MIN;
    return int16_t(r);
}

} // namespace

Light::Light() = default;

int Light::Transfer(ChunkStream* stream)
{
    if (stream == nullptr)
        return -1;
    const bool writing = stream->IsWriting() == 1;
    // Writing stores 1 for an ambient light and 2 for a directional one. A read does not act on
    // the word, since a zero direction alone makes a light ambient.
    int16_t version = IsAmbient() ? 1 : 2;
    int r = stream->TransferValue(&version, kValueInt16);
    Fixed dir[3]
        = {Fixed(direction[0]) * 256, Fixed(direction[1]) * 256, Fixed(direction[2]) * 256};
    if (r == 0)
        r = Stream::TransferByCode(stream, dir, kRecordFixedPoint3);
    uint16_t channels[3] = {color[0], color[1], color[2]};
    if (r == 0)
        r = Stream::TransferByCode(stream, channels, kRecordColour24);
    Fixed v = Fixed(value) * 256;
    if (r == 0)
        r = Stream::TransferByCode(stream, &v, kRecordFixed);
    if (r == 0 && !writing) {
        for (int i = 0; i < 3; i++) {
            direction[i] = FixedTo88(dir[i]);
            color[i] = channels[i];
        }
        value = FixedTo88(v);
    }
    return r;
}

Light* Light::Copy() const
{
    Light* copy = new Light();
    for (int i = 0; i < 3; i++) {
        copy->direction[i] = direction[i];
        copy->color[i] = color[i];
    }
    copy->value = value;
    copy->enabled = enabled;
    return copy;
}

void Light::SetDirection(int16_t x, int16_t y, int16_t z)
{
    direction[0] = x;
    direction[1] = y;
    direction[2] = z;
}

void Light::SetColor(uint32_t redGreen, uint16_t blue)
{
    color[0] = uint16_t(redGreen >> 16);
    color[1] = uint16_t(redGreen & 0xFFFF);
    color[2] = blue;
}

void Light::SetGray(uint16_t level) { color[0] = color[1] = color[2] = level; }
