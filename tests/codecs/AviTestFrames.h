// The pictures of an uncompressed 24-bit AVI movie a test wrote, read back by a reader of its
// own (kept apart from the program's writer it checks).
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The frames ("00db" chunks of the movie list, each w x h) as 0xRRGGBB, top row first; those
// of another size are passed over, and reading stops at the index.
inline std::vector<std::vector<uint32_t>> AviTestFrames(const std::string& path, int w, int h)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::vector<uint32_t>> frames;
    const size_t movi = b.find("movi");
    if (movi == std::string::npos)
        return frames;
    const size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    for (size_t at = movi + 4; at + 8 <= b.size();) {
        const uint32_t size = uint8_t(b[at + 4]) | uint8_t(b[at + 5]) << 8
            | uint8_t(b[at + 6]) << 16 | uint32_t(uint8_t(b[at + 7])) << 24;
        if (b.compare(at, 4, "idx1") == 0)
            break;
        if (b.compare(at, 4, "00db") == 0 && size == row * h && at + 8 + size <= b.size()) {
            std::vector<uint32_t> f(size_t(w) * h);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    const size_t p = at + 8 + size_t(h - 1 - y) * row + size_t(x) * 3;
                    f[size_t(y) * w + x] = uint32_t(uint8_t(b[p + 2])) << 16
                        | uint32_t(uint8_t(b[p + 1])) << 8 | uint8_t(b[p]);
                }
            frames.push_back(std::move(f));
        }
        at += 8 + size + (size & 1);
    }
    return frames;
}
