// The shade tables' device rows the shaded painters build their ramps from: 32 levels of 21
// table slots, published by the render tables. Slots read here: 8-11 (4-bit cells c3, c2, c1, c0,
// the index in both nibbles), 12-15 (8-bit maps, bytes),
// 18 (32-bit pixels, uint32), 19 (16-bit pixels, uint16), 20 (24-bit pixels, 4-byte entries).
#pragma once

constexpr int kShadeLevels = 32;
constexpr int kShadeSlots = 21;

typedef void* ShadeSlotRow[kShadeSlots];
extern ShadeSlotRow* ShadeDeviceRows; // kShadeLevels rows, or null before the tables exist
