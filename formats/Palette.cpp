/*
 * Finds a game's 256-colour palette and matches colours against a palette. GamePalette asks
 * FindGamePalette, which tries the loose file under the game folder first and then the numbered
 * packs, and falls back on a built-in palette when neither gives one. The built-in palette is
 * computed once from ramps and single colours. File and folder names are matched without regard to
 * letter case.
 */
#include "formats/Palette.h"

#include "formats/FileIO.h"
#include "formats/Pak.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

int FindNearestColor(int red, int green, int blue, int first, int last, const uint8_t* palette)
{
    int best = 0;
    // Beyond a billion a channel no longer changes which entry is nearest in practice, and the
    // sums of squares stay inside 64 bits.
    constexpr int64_t kLimit = 1000000000;
    int64_t r = std::clamp<int64_t>(red, -kLimit, kLimit),
            g = std::clamp<int64_t>(green, -kLimit, kLimit),
            b = std::clamp<int64_t>(blue, -kLimit, kLimit);
    // An entry has to beat twice the squared distance from the colour to black, otherwise the
    // answer is 0. For (10, 0, 0) the limit is 200: black at 100 qualifies, (30, 0, 0) at 400 does
    // not. For pure black the limit is 0, so the answer is 0 whatever the palette holds.
    int64_t limit = 2 * (r * r + g * g + b * b);
    first = std::max(first, 0);
    last = std::min(last, 255);
    for (int i = first; i <= last; ++i) {
        const uint8_t* e = palette + 3 * i;
        int64_t dr = r - e[0], dg = g - e[1], db = b - e[2];
        int64_t d = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win among equally near entries.
        if (d < limit) {
            if (d == 0)
                return i;
            best = i;
            limit = d;
        }
    }
    return best;
}

namespace {

struct Rgb {
    int r, g, b;
};

void Ramp(PaletteBytes& p, int first, int count, Rgb from, Rgb to)
{
    // Both end colours are hit exactly, which takes a count of at least 2 because the steps are
    // divided by count - 1. From 8 to 188 over 16 entries, the second entry is 8 + 180 * 1 / 15 =
    // 20.
    for (int i = 0; i < count; ++i) {
        uint8_t* e = p.data() + 3 * (first + i);
        int d = count - 1;
        e[0] = uint8_t(from.r + (to.r - from.r) * i / d);
        e[1] = uint8_t(from.g + (to.g - from.g) * i / d);
        e[2] = uint8_t(from.b + (to.b - from.b) * i / d);
    }
}

void Set(PaletteBytes& p, int i, Rgb c)
{
    p[size_t(3 * i)] = uint8_t(c.r);
    p[size_t(3 * i + 1)] = uint8_t(c.g);
    p[size_t(3 * i + 2)] = uint8_t(c.b);
}

PaletteBytes MakeFallback()
{
    PaletteBytes p{};
    // 0..31: grey rising from 0 (entries 0 and 1) to 252, in steps that are multiples of 4.
    for (int i = 1; i < 32; ++i) {
        // Adding 2 before dividing by 4 rounds to the nearest multiple of 4: entry 6 gives 5 * 252
        // / 30 = 42, which becomes 44.
        int v = ((i - 1) * 252 / 30 + 2) / 4 * 4;
        Set(p, i, {v, v, v});
    }
    // 32..223: twelve ramps of sixteen, each from a dark to a bright colour; the known anchors
    // are the ends of the first, second and seventh ramps.
    static const Rgb ramps[12][2] = {
        {{8, 8, 12}, {188, 196, 220}},
        {{32, 24, 20}, {216, 184, 140}},
        {{20, 20, 8}, {204, 200, 120}},
        {{8, 20, 8}, {140, 220, 140}},
        {{24, 16, 8}, {236, 168, 96}},
        {{16, 8, 20}, {200, 140, 212}},
        {{24, 4, 4}, {252, 0, 0}},
        {{4, 12, 24}, {120, 176, 244}},
        {{28, 20, 4}, {252, 232, 64}},
        {{12, 8, 4}, {168, 132, 100}},
        {{8, 16, 20}, {124, 200, 212}},
        {{20, 12, 12}, {220, 160, 152}},
    };
    // Ramp r fills entries 32 + 16 * r onwards, so the seventh (r = 6) covers 128 to 143 and ends
    // in pure red.
    for (int r = 0; r < 12; ++r)
        Ramp(p, 32 + 16 * r, 16, ramps[r][0], ramps[r][1]);
    // 224..255: further ramps and single colours through the known anchors.
    Ramp(p, 224, 16, {36, 8, 44}, {100, 38, 116}); // ends at entry 239... then 240 below
    // This ramp starts on the colour the one before ended with, so entries 239 and 240 are equal.
    Ramp(p, 240, 10, {100, 38, 116}, {84, 160, 228});
    Set(p, 250, {88, 168, 232});
    Set(p, 251, {252, 252, 84});
    Set(p, 252, {252, 212, 40});
    Set(p, 253, {252, 196, 32});
    Set(p, 254, {252, 172, 24});
    Set(p, 255, {252, 252, 252});
    return p;
}

std::filesystem::path FindNoCase(const std::filesystem::path& dir, const std::string& name)
{
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty loop and so an
    // empty path, which callers take as not found.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (strcasecmp(e.path().filename().string().c_str(), name.c_str()) == 0)
            return e.path();
    return {};
}

} // namespace

const PaletteBytes& FallbackGamePalette()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const PaletteBytes palette = MakeFallback();
    return palette;
}

int LoadPaletteFile(const std::string& path, uint8_t* palette)
{
    uint8_t buffer[kPaletteBytes];
    // Reading into a local buffer keeps the caller's palette unchanged when the file is missing or
    // short. A negative count is already a FileResult and is passed on.
    int64_t n = ReadFileHead(path, buffer, kPaletteBytes);
    if (n < 0)
        return int(n);
    if (n < int64_t(kPaletteBytes))
        return kFileReadError;
    std::copy(buffer, buffer + kPaletteBytes, palette);
    return kFileOk;
}

int FindGamePalette(const std::string& gameDir, PaletteBytes& palette)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (gameDir.empty() || !fs::is_directory(gameDir, ec))
        return kFileCannotOpen;
    fs::path gfx = FindNoCase(gameDir, "gfx");
    if (!gfx.empty()) {
        fs::path lump = FindNoCase(gfx, "palette.lmp");
        // A loose file that is unreadable or too short does not end the search; the packs are
        // tried next.
        if (!lump.empty() && LoadPaletteFile(lump.string(), palette.data()) == kFileOk)
            return kFileOk;
    }
    // pak0.pak, pak1.pak, ... in order; the first that holds the lump wins.
    for (int n = 0; n < 10; ++n) {
        fs::path pak = FindNoCase(gameDir, "pak" + std::to_string(n) + ".pak");
        if (pak.empty())
            continue;
        PakDirectory dir;
        // A missing or damaged pack is passed over, so a later number can still supply the
        // palette.
        if (dir.Load(pak.string()) != kPakOk)
            continue;
        int index = dir.FindNoCase("gfx/palette.lmp");
        Bytes data;
        // An entry longer than a palette is accepted and only its first kPaletteBytes bytes are
        // used; a shorter one is skipped.
        if (index >= 0 && dir.ReadEntry(pak.string(), size_t(index), data) == kPakOk
            && data.size() >= kPaletteBytes) {
            std::copy(data.begin(), data.begin() + kPaletteBytes, palette.begin());
            return kFileOk;
        }
    }
    return kFileCannotOpen;
}

PaletteBytes GamePalette(const std::string& gameDir)
{
    PaletteBytes palette;
    // The local palette holds no defined colours until the search succeeds, so it is returned only
    // then.
    if (FindGamePalette(gameDir, palette) == kFileOk)
        return palette;
    return FallbackGamePalette();
}
