/*
 * Loads the palette, builds the colormap from it and turns a gamma setting into a brightness
 * offset. WriteColormap runs the whole path from palette file to colormap file, with BuildColormap
 * doing the work in memory.
 */
#include "workstation/formats/Colormap.h"

#include "formats/Palette.h"

#include <algorithm>
#include <cmath>

const char* const kNoPaletteText
    = "You need to specify a default palette. If this is your first time running Pakbench and "
      "this version of Pakbench did not include a palette.lmp, you can wait and extract one from "
      "the pak0.pak file or, if your pak0.pak file is already unpacked, you can select the one in "
      "your id1\\gfx directory.";

int LoadWorkstationPalette(const std::string& path, uint8_t* palette, FileMessage* msg)
{
    if (path.empty()) {
        Report(msg, kNoPaletteText);
        return 0;
    }
    int r = LoadPaletteFile(path, palette);
    if (r == kFileCannotOpen) {
        Report(msg, "Couldn't open the palette.");
        return 0;
    }
    if (r != kFileOk) {
        Report(msg, "Didn't read proper amount of data!", "Load Palette");
        return 0;
    }
    return 1;
}

Bytes BuildColormap(const uint8_t* palette, int range, int fullbrights)
{
    // The limit of 255 leaves at least index 0 to be shaded and lets the count fit the single byte
    // at the end.
    fullbrights = std::clamp(fullbrights, 0, 255);
    Bytes out;
    out.reserve(kColormapBytes);
    for (int r = 0; r < 64; ++r) {
        // The constant is -1/63, so the factor falls from range in row 0 to about zero in row 63.
        // With range 2, a channel of 100 becomes 200 in row 0; one of 200 becomes 400 and goes
        // into the colour search without being cut to 255.
        double scale = range * (r * -0.015873015873015872 + 1.0);
        for (int i = 0; i < 256 - fullbrights; ++i) {
            int c[3];
            for (int ch = 0; ch < 3; ++ch) {
                double v = std::trunc(palette[3 * i + ch] * scale + 0.5);
                c[ch] = int(std::clamp(v, -1e9, 1e9));
            }
            out.push_back(uint8_t(FindNearestColor(c[0], c[1], c[2], 0, 254, palette)));
        }
        for (int i = 256 - fullbrights; i < 256; ++i)
            out.push_back(uint8_t(i));
    }
    out.push_back(uint8_t(fullbrights));
    return out;
}

int WriteColormap(const std::string& palettePath, const std::string& outputPath, int range,
    int fullbrights, FileMessage* msg)
{
    PaletteBytes palette;
    if (LoadPaletteFile(palettePath, palette.data()) != kFileOk) {
        Report(msg, "Couldn't open palette file!", palettePath);
        return 0;
    }
    if (WriteFileReplacing(outputPath, BuildColormap(palette.data(), range, fullbrights))
        != kFileOk) {
        Report(msg, "Couldn't create the colormap file!", outputPath);
        return 0;
    }
    return 1;
}

int GammaOffset(double gamma)
{
    if (!std::isfinite(gamma))
        return 0;
    // A gamma of 0.75 gives 127.5, truncated to 127; 1.0 gives 255 and 0 gives -255.
    return int(std::clamp(std::trunc((gamma - 0.5) * 510.0), -255.0, 255.0));
}
