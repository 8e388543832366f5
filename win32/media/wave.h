// WAVE files: the RIFF layout read with every size checked against the bytes at hand.
#pragma once
#include <cstddef>
#include <cstdint>

namespace media {

struct WaveSound {
    int channels = 0; // 1 to 8
    int rate = 0; // frames per second
    int bits = 0; // 8 (unsigned) or 16 (signed, little-endian)
    const uint8_t* samples = nullptr; // inside the parsed bytes
    size_t bytes = 0; // a whole number of frames
    size_t Frames() const { return bytes / (size_t)(channels * bits / 8); }
};

enum class WaveError {
    None,
    NotRiff, // no RIFF/WAVE header
    Truncated, // a chunk runs past the end of the bytes
    NoFormat, // no "fmt " chunk before "data"
    Unsupported, // not 8- or 16-bit PCM, or an odd channel count or rate
    NoData, // no "data" chunk
};

// Answers WaveError::None and fills `out` (pointing into `data`) for a playable file.
WaveError ParseWave(const uint8_t* data, size_t size, WaveSound* out);

} // namespace media
