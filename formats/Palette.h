// The 256-colour palette (768 bytes of red, green, blue) and the nearest-colour search.
#pragma once
#include "formats/ByteIO.h"

#include <array>
#include <string>

constexpr size_t kPaletteBytes = 768;
using PaletteBytes = std::array<uint8_t, kPaletteBytes>;

// Index of the entry in first..last nearest to the colour; ties go to the lower index, and
// a colour no entry beats "twice its distance from black" gives 0. Components may lie outside
// 0..255 (within +-18918); sums are formed in 64 bits all the same.
int FindNearestColor(int red, int green, int blue, int first, int last, const uint8_t* palette);

// The built-in game palette, used when no game data is at hand: the anchors of the game's
// palette exactly, the ramps between them filled in.
const PaletteBytes& FallbackGamePalette();

// Reads the first 768 bytes of a palette lump. A shorter file answers kFileReadError and
// leaves `palette` unchanged.
int LoadPaletteFile(const std::string& path, uint8_t* palette);

// Looks for the game's palette: gfx/palette.lmp loose under the game folder (any letter case),
// else inside the folder's pak files (pak0.pak first). Answers 0 when found.
int FindGamePalette(const std::string& gameDir, PaletteBytes& palette);

// The game palette to use: from the game folder when one is found, else the fallback.
PaletteBytes GamePalette(const std::string& gameDir);
