// The WAVE reader: chunks walked inside the RIFF size and the bytes given, whichever is less.
#include "win32/media/wave.h"

#include <cstring>

namespace media {

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

} // namespace

WaveError ParseWave(const uint8_t* data, size_t size, WaveSound* out)
{
    if (!data || size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0)
        return WaveError::NotRiff;
    // The RIFF size counts "WAVE" too: one under 4 ends before the header does, and would
    // put the end before the first chunk.
    uint64_t riffEnd = 8 + (uint64_t)Le32(data + 4);
    if (riffEnd < 12)
        return WaveError::Truncated;
    size_t end = riffEnd < size ? (size_t)riffEnd : size;
    size_t pos = 12;
    bool haveFormat = false;
    WaveSound w;
    // pos never passes end, so the room left is never negative.
    while (pos <= end && end - pos >= 8) {
        const uint8_t* chunk = data + pos;
        uint32_t length = Le32(chunk + 4);
        size_t room = end - pos - 8;
        if (length > room)
            return WaveError::Truncated;
        const uint8_t* body = chunk + 8;
        if (memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16)
                return WaveError::Truncated;
            uint16_t tag = Le16(body);
            if (tag == 0xFFFE && length >= 40)
                tag = Le16(body + 24); // the sub-format's first word
            w.channels = Le16(body + 2);
            uint32_t rate = Le32(body + 4);
            uint16_t align = Le16(body + 12);
            w.bits = Le16(body + 14);
            if (tag != 1 || (w.bits != 8 && w.bits != 16) || w.channels < 1 || w.channels > 8
                || rate < 1000 || rate > 384000 || align != w.channels * w.bits / 8)
                return WaveError::Unsupported;
            w.rate = (int)rate;
            haveFormat = true;
        } else if (memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return WaveError::NoFormat;
            size_t frame = (size_t)(w.channels * w.bits / 8);
            w.samples = body;
            w.bytes = length - length % frame;
            *out = w;
            return WaveError::None;
        }
        // A pad byte past the end is allowed for the last chunk; nothing follows it then.
        if ((size_t)length + (length & 1) >= room)
            break;
        pos += 8 + (size_t)length + (length & 1);
    }
    return haveFormat ? WaveError::NoData : WaveError::NoFormat;
}

} // namespace media
