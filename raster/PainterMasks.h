// Word masks of the 4-bit packed and the four-plane layouts, as little-endian 32-bit numbers.
// A set bit in a keep mask keeps the old pixel bit.
#pragma once
#include <array>
#include <cstdint>

// 4-bit packed: pixel j of a word is byte j >> 1, high nibble for even j.
// Pixels 0 .. j - 1; pixels e .. 7 (entry 0 unused); the nibble of pixel j.
inline constexpr uint32_t StartMask4[8] = {
    0x00000000, 0x000000F0, 0x000000FF, 0x0000F0FF, 0x0000FFFF, 0x00F0FFFF, 0x00FFFFFF, 0xF0FFFFFF};
inline constexpr uint32_t EndMask4[8] = {
    0x00000000, 0xFFFFFF0F, 0xFFFFFF00, 0xFFFF0F00, 0xFFFF0000, 0xFF0F0000, 0xFF000000, 0x0F000000};
inline constexpr uint32_t PixelMask4[8] = {
    0x000000F0, 0x0000000F, 0x0000F000, 0x00000F00, 0x00F00000, 0x000F0000, 0xF0000000, 0x0F000000};

namespace planarmasks {
// Pixel j of a plane word is bit 7 - (j AND 7) of byte j >> 3.
constexpr uint32_t Bit(int j) { return 1u << (8 * (j >> 3) + 7 - (j & 7)); }
constexpr std::array<uint32_t, 32> Start()
{
    std::array<uint32_t, 32> a{};
    for (int j = 1; j < 32; ++j)
        a[j] = a[j - 1] | Bit(j - 1);
    return a;
}
constexpr std::array<uint32_t, 32> End()
{
    std::array<uint32_t, 32> a{};
    for (int j = 1; j < 32; ++j)
        a[j] = ~Start()[j];
    return a;
}
constexpr std::array<uint32_t, 32> Pixel()
{
    std::array<uint32_t, 32> a{};
    for (int j = 0; j < 32; ++j)
        a[j] = Bit(j);
    return a;
}
constexpr std::array<uint8_t, 32> ByteIndex()
{
    std::array<uint8_t, 32> a{};
    for (int j = 0; j < 32; ++j)
        a[j] = static_cast<uint8_t>(j >> 3);
    return a;
}
} // namespace planarmasks

inline constexpr std::array<uint32_t, 32> StartMaskPlanar = planarmasks::Start();
inline constexpr std::array<uint32_t, 32> EndMaskPlanar = planarmasks::End();
inline constexpr std::array<uint32_t, 32> PixelBitPlanar = planarmasks::Pixel();
inline constexpr std::array<uint8_t, 32> PlanarByteIndex = planarmasks::ByteIndex();

// Start-up tables of the planar shaded spans, filled before any painter runs: the bit of
// pixel j within its byte (7 - (j AND 7)) and that bit as a mask (0x80 >> (j AND 7)).
extern uint8_t PlanarShiftTable[32];
extern uint16_t PlanarBitTable[32];
void InitPlanarShiftTable();
void InitPlanarBitTable();
