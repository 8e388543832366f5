// The colormap: 64 rows of 256 indices (row 0 brightest, row 63 black) and the fullbright count.
#pragma once
#include "formats/FileIO.h"

constexpr size_t kColormapBytes = 64 * 256 + 1;

// Row r scales every colour by range * (1 - r / 63) and maps it to its nearest entry in
// 0..254; the last `fullbrights` entries keep their own index in every row.
Bytes BuildColormap(const uint8_t* palette, int range, int fullbrights);

// The workstation palette from the palette file: its first 768 bytes (a longer file is fine).
// Answers 1, or 0 with the message to show: an empty path (the caller then asks for a file),
// a file that cannot be opened, or one shorter than 768 bytes. `palette` changes only on success.
int LoadWorkstationPalette(const std::string& path, uint8_t* palette, FileMessage* msg = nullptr);
extern const char* const kNoPaletteText;

// Reads the palette file and writes the colormap. Messages as the colormap maker shows them.
int WriteColormap(const std::string& palettePath, const std::string& outputPath, int range,
    int fullbrights, FileMessage* msg = nullptr);

// The preview brightness of a gamma setting (0.5 neutral): (gamma - 0.5) * 510, truncated,
// added to each channel and clamped to 0..255. A gamma that is not a number counts as neutral.
int GammaOffset(double gamma);
inline uint8_t ApplyGammaOffset(int channel, int offset)
{
    int v = channel + offset;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}
