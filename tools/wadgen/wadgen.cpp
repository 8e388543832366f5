// Writes kelbor.wad: a WAD2 of a few procedural wall, floor and trim textures, so a first room
// can be textured before any game data is at hand. Colours are indices of the game palette's
// ramps (0-31 grey, then ramps of sixteen from dark to bright).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/LittleEndian.h"

namespace {

// Builds six square textures from arithmetic and packs them into one archive. Each painter returns
// a Picture of palette indices, using Noise for variation and Shade or Grey to stay inside a
// colour ramp. Miptex wraps a Picture with its header and smaller copies, and main appends each
// lump while noting its place in a directory. The directory goes last, so its offset is filled in
// afterwards. The side must stay divisible by 8 for the four levels to come out whole.
constexpr int kSize = 64;

using Picture = std::vector<uint8_t>; // kSize * kSize palette indices

// A repeatable noise value 0..255 for a texel and a seed.
int Noise(int x, int y, int seed)
{
    // Unsigned arithmetic wraps by definition, so the same texel and seed give the same value on
    // each run. Callers divide to get a small range: / 64 gives 0 to 3 and / 128 gives 0 or 1.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xFF);
}

// The entry `shade` (0 dark .. 15 bright) of the ramp starting at `base`.
uint8_t Shade(int base, int shade)
{
    // Limiting the shade keeps noise from spilling into the neighbouring ramp: base 96 can only
    // give 96 to 111.
    if (shade < 0)
        shade = 0;
    if (shade > 15)
        shade = 15;
    return uint8_t(base + shade);
}

// Grey 0..31.
uint8_t Grey(int level)
{
    // The lowest result is 1, so palette index 0 never comes from here.
    if (level < 1)
        level = 1;
    if (level > 31)
        level = 31;
    return uint8_t(level);
}

Picture Brick()
{
    Picture p(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int row = y / 16;
            // Odd rows move by 16 texels, half a brick. Mortar takes the first two texels of each
            // 32 by 16 brick.
            const int shifted = (x + (row % 2) * 16) % 32;
            const bool mortar = y % 16 < 2 || shifted < 2;
            const int n = Noise(x, y, 1) / 64;
            // One noise value per brick sets its overall shade, and n roughens the single texels;
            // together they give shades 5 to 11.
            const int brick = Noise(shifted / 32 + (x + (row % 2) * 16) / 32, row, 7) / 64;
            p[size_t(y * kSize + x)] = mortar ? Grey(10 + n) : Shade(96, 6 + brick + n - 1);
        }
    return p;
}

Picture Stone()
{
    Picture p(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int row = y / 21;
            const int shifted = (x + row * 11) % 32;
            const bool joint = y % 21 < 1 || shifted < 1 || y == kSize - 1;
            // Adds fine noise to noise in 2 by 2 blocks for a coarser grain. The sum is at most
            // 510, so n is 0 to 7 and the stone is grey 11 to 18.
            const int n = (Noise(x, y, 2) + Noise(x / 2, y / 2, 3)) / 64;
            p[size_t(y * kSize + x)] = joint ? Grey(5) : Grey(11 + n);
        }
    return p;
}

Picture Wood()
{
    Picture p(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool seam = y % 16 == 0;
            // The noise depends on y alone, so it slides a whole row sideways and the grain looks
            // uneven. Along a row the pattern repeats every 8 texels, as 8 * 3 / 6 is 4.
            const int grain = ((x * 3 + Noise(0, y, 4) / 8 + (y % 16) * 2) / 6) % 4;
            const int n = Noise(x, y, 5) / 128;
            p[size_t(y * kSize + x)] = seam ? Shade(176, 2) : Shade(176, 7 + grain + n);
        }
    return p;
}

Picture Tile()
{
    Picture p(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool grout = x % 32 < 2 || y % 32 < 2;
            // Of the four tiles, the top right and bottom left are the dark ones.
            const bool dark = ((x / 32) + (y / 32)) % 2 != 0;
            const int n = Noise(x, y, 6) / 128;
            p[size_t(y * kSize + x)] = grout ? Grey(8) : Shade(48, (dark ? 8 : 11) + n);
        }
    return p;
}

Picture Metal()
{
    Picture p(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int px = x % 32, py = y % 32;
            const bool edge = px == 0 || py == 0;
            const bool light = px == 1 || py == 1;
            const bool rivet = (px == 4 || px == 28) && (py == 4 || py == 28);
            const int n = Noise(x, y, 8) / 128;
            // The order of the tests decides the corners: at px 0, py 1 the dark edge wins over
            // the light line.
            p[size_t(y * kSize + x)] = edge ? Shade(32, 2)
                : light                     ? Shade(32, 13)
                : rivet                     ? Shade(32, 15)
                                            : Shade(32, 8 + n);
        }
    return p;
}

Picture Moss()
{
    Picture p(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Patches of 4 by 4 texels weigh twice as much as the fine noise. The largest sum,
            // 765, gives 7, so shades run from 3 to 10.
            const int n = (Noise(x, y, 9) + Noise(x / 4, y / 4, 10) * 2) / 96;
            p[size_t(y * kSize + x)] = Shade(80, 3 + n);
        }
    return p;
}

void PutName(std::vector<uint8_t>& out, const char* name)
{
    char field[16] = {};
    // Copies at most 15 characters, so the 16-byte field always ends in a zero; a longer name is
    // cut.
    std::strncpy(field, name, sizeof field - 1);
    out.insert(out.end(), field, field + sizeof field);
}

// A miptex lump: the header (name, size, four offsets) and four levels, each a point sample
// of the one before.
std::vector<uint8_t> Miptex(const char* name, const Picture& picture)
{
    std::vector<uint8_t> lump;
    PutName(lump, name);
    Put32(lump, kSize);
    Put32(lump, kSize);
    // The pixels begin after 16 bytes of name, 8 of size and 16 of offsets. The levels then start
    // at 40, 4136, 5160 and 5416, and the lump is 5480 bytes long.
    uint32_t offset = 40;
    for (int level = 0; level < 4; ++level) {
        Put32(lump, offset);
        const int side = kSize >> level;
        offset += uint32_t(side * side);
    }
    for (int level = 0; level < 4; ++level) {
        const int step = 1 << level, side = kSize >> level;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                lump.push_back(picture[size_t(y * step * kSize + x * step)]);
    }
    return lump;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wadgen OUTPUT.wad\n");
        return 2;
    }
    const struct {
        const char* name;
        Picture picture;
    } textures[] = {
        {"kbrick", Brick()},
        {"kstone", Stone()},
        {"kwood", Wood()},
        {"ktile", Tile()},
        {"kmetal", Metal()},
        {"kmoss", Moss()},
    };
    std::vector<uint8_t> file = {'W', 'A', 'D', '2'};
    const uint32_t count = uint32_t(sizeof textures / sizeof textures[0]);
    Put32(file, count);
    Put32(file, 0); // the directory's offset, set below
    std::vector<uint8_t> directory;
    for (const auto& t : textures) {
        const std::vector<uint8_t> lump = Miptex(t.name, t.picture);
        // The offset has to be taken before the lump is appended below. The size is stored twice,
        // on disk and unpacked, which agree as nothing is compressed.
        Put32(directory, uint32_t(file.size()));
        Put32(directory, uint32_t(lump.size()));
        Put32(directory, uint32_t(lump.size()));
        directory.push_back(0x44); // miptex
        directory.push_back(0); // not compressed
        directory.push_back(0);
        directory.push_back(0);
        PutName(directory, t.name);
        file.insert(file.end(), lump.begin(), lump.end());
    }
    const uint32_t at = uint32_t(file.size());
    // Fills bytes 8 to 11, after the 4-byte mark and the count, lowest byte first. With six lumps
    // the directory starts at 12 + 6 * 5480 = 32892.
    for (int i = 0; i < 4; ++i)
        file[size_t(8 + i)] = uint8_t(at >> (8 * i));
    file.insert(file.end(), directory.begin(), directory.end());
    // Written beside and renamed, so an interrupted build never leaves half a file.
    const std::string temporary = std::string(argv[1]) + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    // Closing is part of the test, because buffered data may fail only then; the rename must not
    // happen before it succeeds.
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "wadgen: cannot write %s\n", temporary.c_str());
        return 1;
    }
    if (std::rename(temporary.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "wadgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
