// WAVE files come from anywhere: any bytes must parse without reading outside them, and an
// accepted sound must lie wholly inside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "win32/media/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-sized copy, so a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    media::WaveSound sound;
    if (media::ParseWave(bytes.data(), bytes.size(), &sound) != media::WaveError::None)
        return 0;
    size_t frame = (size_t)sound.channels * (size_t)sound.bits / 8;
    if (frame == 0 || sound.bytes % frame != 0 || sound.samples < bytes.data()
        || sound.samples + sound.bytes > bytes.data() + bytes.size() || sound.rate <= 0)
        std::abort();
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < sound.bytes; i++)
        sum = (uint8_t)(sum + sound.samples[i]);
    return 0;
}
