// Draws the pictures of the editor's splash slab and writes them as BMP files: the front picture
// for displays of up to 8 bits (splash300.bmp, 256 colours), the back (splash301.bmp), the other
// front and back pair (splash302.bmp, splash303.bmp) and the front for deeper displays
// (splash304.bmp). Each is 400 x 200, the size of the slab's face. Everything is drawn here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/LittleEndian.h"

namespace {

// Computes five pictures in memory and saves them as bitmaps in a folder given on the command
// line. Front and Back fill a Picture pixel by pixel from formulas, then Title lays lettering over
// it through DrawText and the built-in glyphs. WriteBmp turns a finished Picture into file bytes,
// either as full colour or reduced to a fixed palette. The painting order matters, since later
// pixels simply replace earlier ones. The drawing code and the writer both take their size from
// these two constants, though the horizon and plaque positions are fixed numbers.
constexpr int kWidth = 400, kHeight = 200;

struct Rgb {
    int r, g, b;
};

// Pixels lie row by row from the top left, so (x, y) is at y * 400 + x. A new picture is black, as
// the vector zeroes its elements.
struct Picture {
    std::vector<Rgb> pixels = std::vector<Rgb>(size_t(kWidth) * kHeight);
    // Points outside the picture are dropped, so lettering may run over an edge without harm to
    // memory.
    void Set(int x, int y, Rgb c)
    {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
            pixels[size_t(y) * kWidth + size_t(x)] = c;
    }
    // Unlike Set this does no range check; the caller must keep x and y inside the picture.
    Rgb At(int x, int y) const { return pixels[size_t(y) * kWidth + size_t(x)]; }
};

// Gives a at t = 0 and b at t = 1, cutting fractions toward zero. t is not limited here, so
// callers keep it within 0 to 1.
Rgb Mix(Rgb a, Rgb b, double t)
{
    return Rgb{int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

// Capital letters of 5 x 7 cells, one row a string.
const char* Glyph(char c)
{
    // The seven rows of a letter run together as 35 marks, and the cell at row, col is mark row *
    // 5 + col. A character without a case gives null, so new wording may need new letters here.
    switch (c) {
    case 'B': return "XXXX.X...XX...XXXXX.X...XX...XXXXX.";
    case 'D': return "XXXX.X...XX...XX...XX...XX...XXXXX.";
    case 'E': return "XXXXXX....X....XXXX.X....X....XXXXX";
    case 'G': return ".XXXXX....X....X..XXX...XX...X.XXXX";
    case 'I': return "XXXXX..X....X....X....X....X..XXXXX";
    case 'K': return "X...XX..X.X.X..XX...X.X..X..X.X...X";
    case 'L': return "X....X....X....X....X....X....XXXXX";
    case 'O': return ".XXX.X...XX...XX...XX...XX...X.XXX.";
    case 'R': return "XXXX.X...XX...XXXXX.X.X..X..X.X...X";
    case 'T': return "XXXXX..X....X....X....X....X....X..";
    case 'V': return "X...XX...XX...XX...X.X.X..X.X...X..";
    case 'W': return "X...XX...XX...XX.X.XX.X.XX.X.X.X.X.";
    default: return nullptr;
    }
}

// A letter takes six cells, five drawn and one of gap, and the gap after the last is taken off.
// "KELBOR" at scale 7 is 6 * 6 * 7 - 7 = 245 pixels.
int TextWidth(const std::string& text, int scale) { return int(text.size()) * 6 * scale - scale; }

void DrawText(Picture& p, const std::string& text, int left, int top, int scale, Rgb colour)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char* g = Glyph(text[i]);
        // A space has no glyph, but the position comes from i, so it still leaves a gap one letter
        // wide.
        if (!g)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g[row * 5 + col] == 'X')
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            p.Set(left + int(i) * 6 * scale + col * scale + dx,
                                top + row * scale + dy, colour);
    }
}

// Centred text with a shadow below and right of it.
void Title(Picture& p, const std::string& text, int top, int scale, Rgb colour, Rgb shadow)
{
    const int left = (kWidth - TextWidth(text, scale)) / 2;
    const int offset = std::max(1, scale / 2);
    // The shadow goes first so that the letters cover it where the two overlap.
    DrawText(p, text, left + offset, top + offset, scale, shadow);
    DrawText(p, text, left, top, scale, colour);
}

// The schemes in main are filled by position, so reordering these fields would swap colours
// without an error. skyBottom also colours the far end of the floor, which makes the two meet at
// the horizon.
struct Scheme {
    Rgb skyTop, skyBottom, floorNear, grid, title, subtitle;
};

// The front: a sky over a floor of grid lines running to the horizon, and the names.
Picture Front(const Scheme& s)
{
    Picture p;
    constexpr int horizon = 112;
    constexpr double vanishX = kWidth / 2.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (y < horizon) {
                p.Set(x, y, Mix(s.skyTop, s.skyBottom, double(y) / horizon));
                continue;
            }
            // Runs from 1/88 at row 112 to 1 at row 199. The + 1 keeps it above zero, since the
            // lines below divide by it.
            const double depth = double(y - horizon + 1) / (kHeight - horizon);
            Rgb c = Mix(s.skyBottom, s.floorNear, depth);
            // Lines across at even steps of distance; lines along toward the vanishing point.
            const double distance = 1.0 / depth;
            const bool across = std::fmod(distance * 4.0, 1.0) < 0.08 * depth * 4.0 + 0.02;
            // Lines stand 40 * depth pixels apart: 40 at the bottom edge, 20 at half depth. The
            // limit of 0.035 / depth then comes to 1.4 pixels either side at each depth. In rows
            // 112 to 117 it exceeds 0.5, the largest distance from a whole number, so the far
            // floor there is all grid colour.
            const double along = (x - vanishX) / depth / 40.0;
            const bool lengthwise = std::fabs(along - std::round(along)) < 0.035 / depth;
            if (across || lengthwise)
                c = Mix(c, s.grid, std::min(1.0, 0.35 + depth));
            p.Set(x, y, c);
        }
    const Rgb shadow{0, 0, 0};
    Title(p, "KELBOR", 18, 7, s.title, shadow);
    Title(p, "GRIDWORK", 78, 3, s.subtitle, shadow);
    return p;
}

// The back: courses of stone blocks with a plaque.
Picture Back(Rgb stone, Rgb mortar, Rgb plaque, Rgb letters)
{
    Picture p;
    constexpr int blockW = 50, blockH = 25;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int course = y / blockH;
            // Odd courses move by half a block, 25 pixels, so the upright joints do not line up
            // from one course to the next.
            const int shift = (course % 2) * (blockW / 2);
            const int bx = (x + shift) % blockW, by = y % blockH;
            // A course holds at most nine blocks, so steps of 17 give each block its own number.
            // The remainder by 11 then picks the shade: block 17 gives 629 % 11 = 2, a tone of
            // 0.88 before the corner shading.
            const int block = (x + shift) / blockW + course * 17;
            // Each block a shade of its own, a little lighter toward its top-left.
            const double tone = 0.85 + 0.15 * ((block * 37) % 11) / 10.0 - 0.002 * (bx + by);
            Rgb c{int(stone.r * tone), int(stone.g * tone), int(stone.b * tone)};
            if (bx < 2 || by < 2)
                c = mortar;
            p.Set(x, y, c);
        }
    for (int y = 70; y < 130; ++y)
        for (int x = 60; x < 340; ++x)
            p.Set(x, y, (x < 63 || x > 336 || y < 73 || y > 126) ? Rgb{0, 0, 0} : plaque);
    Title(p, "LEVEL EDITOR", 86, 3, letters, Rgb{0, 0, 0});
    return p;
}

uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// 24 bits a pixel, or 8 with the 6 x 6 x 6 colour cube (error diffused along each row).
bool WriteBmp(const std::string& path, const Picture& p, int bits)
{
    // Rounds a row up to a multiple of four bytes, as BMP requires. At width 400 that is 1200
    // bytes for 24 bits and 400 for 8.
    const uint32_t rowBytes = (uint32_t(kWidth) * uint32_t(bits) / 8 + 3) & ~3u;
    const uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
    const uint32_t offset = 14 + 40 + paletteBytes;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, offset + rowBytes * kHeight);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, kWidth);
    Put32(b, kHeight);
    Put16(b, 1);
    Put16(b, uint32_t(bits));
    Put32(b, 0);
    Put32(b, rowBytes * kHeight);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, bits == 8 ? 256 : 0);
    Put32(b, 0);
    if (bits == 8)
        for (int i = 0; i < 256; ++i) {
            // Must undo the index formula used for the pixels, 36r + 6g + b: entry 129 gives 3, 3,
            // 3, a grey of 153. Palette bytes go blue, green, red, then a zero, and entries 216 to
            // 255 stay black.
            const int r = i / 36, g = (i / 6) % 6, bl = i % 6;
            const bool used = i < 216;
            b.push_back(used ? uint8_t(bl * 51) : 0);
            b.push_back(used ? uint8_t(g * 51) : 0);
            b.push_back(used ? uint8_t(r * 51) : 0);
            b.push_back(0);
        }
    // A positive height in the header means the bottom row is stored first.
    for (int y = kHeight - 1; y >= 0; --y) {
        const size_t start = b.size();
        int carry[3] = {0, 0, 0};
        for (int x = 0; x < kWidth; ++x) {
            const Rgb c = p.At(x, y);
            if (bits == 24) {
                b.push_back(Clamp(c.b));
                b.push_back(Clamp(c.g));
                b.push_back(Clamp(c.r));
                continue;
            }
            const int want[3] = {c.r + carry[0], c.g + carry[1], c.b + carry[2]};
            int level[3];
            for (int k = 0; k < 3; ++k) {
                // Rounds to the nearest of six levels 51 apart and hands half the error to the
                // next pixel. A wanted 128 becomes level 3, or 153, and carries -12; if the next
                // is also 128, it wants 116 and becomes 102. The carry restarts with each row.
                level[k] = std::clamp((Clamp(want[k]) + 25) / 51, 0, 5);
                carry[k] = (want[k] - level[k] * 51) / 2;
            }
            b.push_back(uint8_t(level[0] * 36 + level[1] * 6 + level[2]));
        }
        while (b.size() - start < rowBytes)
            b.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose stands first so the file is closed even after a short write, and a failure while
    // flushing also counts.
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: splashgen folder\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Scheme night{{8, 12, 48}, {70, 40, 110}, {20, 60, 90}, {120, 220, 255}, {255, 214, 90},
        {235, 235, 245}};
    const Scheme dusk{{60, 16, 24}, {240, 130, 50}, {70, 30, 20}, {255, 200, 120}, {255, 250, 220},
        {40, 20, 10}};
    const Picture front = Front(night);
    // All the pictures are built before the first file is opened. The night front is stored twice,
    // once for each colour depth.
    const struct {
        const char* name;
        Picture picture;
        int bits;
    } files[] = {
        {"splash300.bmp", front, 8},
        {"splash301.bmp", Back({120, 112, 100}, {60, 56, 50}, {40, 30, 70}, {255, 214, 90}), 24},
        {"splash302.bmp", Front(dusk), 24},
        {"splash303.bmp", Back({90, 100, 120}, {40, 44, 56}, {90, 30, 20}, {255, 250, 220}), 24},
        {"splash304.bmp", front, 24},
    };
    // Stops at the first failure and leaves the files already written. The folder must exist, as
    // fopen does not create it.
    for (const auto& f : files)
        if (!WriteBmp(dir + "/" + f.name, f.picture, f.bits)) {
            std::fprintf(stderr, "splashgen: cannot write %s/%s\n", dir.c_str(), f.name);
            return 1;
        }
    return 0;
}
