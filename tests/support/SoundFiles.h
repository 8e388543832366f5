// Small WAVE files and sound attribute data built in code, for the tests of the sound table.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace soundfiles {

inline void Put(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        s.push_back(char((v >> (8 * i)) & 0xFF));
}

// 8-bit mono PCM at 8000 Hz, `frames` samples long.
inline std::string Wave(uint32_t frames)
{
    std::string fmt = "fmt ";
    Put(fmt, 16, 4);
    Put(fmt, 1, 2); // PCM
    Put(fmt, 1, 2); // mono
    Put(fmt, 8000, 4);
    Put(fmt, 8000, 4);
    Put(fmt, 1, 2);
    Put(fmt, 8, 2);
    std::string data = "data";
    Put(data, frames, 4);
    data.append(frames, '\x80');
    if (frames & 1)
        data.push_back(0);
    std::string riff = "RIFF";
    Put(riff, uint32_t(4 + fmt.size() + data.size()), 4);
    return riff + "WAVE" + fmt + data;
}

inline void WriteWave(const std::string& path, uint32_t frames)
{
    std::ofstream(path, std::ios::binary) << Wave(frames);
}

// The data of a '@wav' attribute: loop, entry, collision, activation words, volume and level
// bytes, the enable word, the path and two zero bytes.
inline std::string SoundRecordBytes(const std::string& path, uint32_t loop, uint32_t collision,
    uint32_t enable = 1)
{
    std::string r;
    Put(r, loop, 4);
    Put(r, 0, 4);
    Put(r, collision, 4);
    Put(r, 0, 4);
    r.push_back(char(127));
    r.push_back(0);
    Put(r, enable, 4);
    r += path;
    r.append(3, '\0');
    return r;
}

} // namespace soundfiles
