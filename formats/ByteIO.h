// Little-endian fields of the game formats, read from and written to byte blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using std::ptrdiff_t;

inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t GetS32(const uint8_t* p) { return int32_t(GetU32(p)); }
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline float GetF32(const uint8_t* p)
{
    uint32_t u = GetU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline void SetU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void SetU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void SetF32(uint8_t* p, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    SetU32(p, u);
}
inline void PutU32(Bytes& out, uint32_t v)
{
    size_t at = out.size();
    out.resize(at + 4);
    SetU32(out.data() + at, v);
}
inline void PutF32(Bytes& out, float f)
{
    size_t at = out.size();
    out.resize(at + 4);
    SetF32(out.data() + at, f);
}
inline void PutBytes(Bytes& out, const void* data, size_t n)
{
    auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

// A name field of fixed size: the bytes up to the first zero, or the whole field.
inline std::string GetFixedName(const uint8_t* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}
// Writes the first `size` characters of the name and zero bytes after them.
inline void SetFixedName(uint8_t* field, size_t size, const std::string& name)
{
    std::memset(field, 0, size);
    std::memcpy(field, name.data(), name.size() < size ? name.size() : size);
}

// Whether [offset, offset + length) lies inside a block of `size` bytes, in 64 bits.
inline bool RangeInside(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

std::string ToLower(std::string text);
// The text after the last '.', lower-cased ("" when there is none).
std::string LowerExtension(const std::string& path);
