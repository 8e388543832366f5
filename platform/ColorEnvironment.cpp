#include "platform/ColorEnvironment.h"

#include <array>

#include "win32/windows.h"

const uint32_t kStandardColors16[16]
    = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080, 0xC0C0C0,
        0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

namespace {

// Palette depths: nearest entry by squared distance, an exact entry always winning.
class PaletteEnvironment : public ColorEnvironment {
public:
    explicit PaletteEnvironment(int depth) : depth_(depth) {}
    void Reset(const uint32_t* colours, int count)
    {
        count_ = count < 256 ? count : 256;
        for (int i = 0; i < count_; ++i)
            colours_[i] = colours[i] & 0xFFFFFF;
        for (auto& c : cache_)
            c = 0xFFFFFFFFu;
    }
    int GetDepth() const override { return depth_; }
    int GetEntryCount() const override { return count_; }
    int IndexOf(const RGB16& c) const override
    {
        return Nearest(uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8));
    }
    RGB16 IndexToColor16(int index) const override
    {
        if (index < 0 || index >= count_)
            return RGB16{0, 0, 0};
        const uint32_t v = colours_[index];
        return RGB16{uint16_t(((v >> 16) & 0xFF) << 8), uint16_t(((v >> 8) & 0xFF) << 8),
            uint16_t((v & 0xFF) << 8)};
    }
    uint32_t ColorToFillWord(const RGB16& c) const override
    {
        const uint32_t i = uint32_t(IndexOf(c));
        return depth_ <= 4 ? (i & 0xF) * 0x11111111u : i * 0x01010101u;
    }
    uint32_t ColorToPatternWord(const RGB16& c) const override { return ColorToFillWord(c); }

private:
    int Nearest(uint32_t rgb) const
    {
        // Small direct-mapped cache: the same colours come again and again.
        const uint32_t slot = (rgb ^ (rgb >> 11) ^ (rgb >> 19)) & 4095;
        const uint32_t hit = cache_[slot];
        if (hit != 0xFFFFFFFFu && (hit & 0xFFFFFF) == rgb)
            return int(hit >> 24);
        const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 0; i < count_; ++i) {
            const uint32_t v = colours_[i];
            const int dr = int(v >> 16) - r, dg = int((v >> 8) & 0xFF) - g, db = int(v & 0xFF) - b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
                if (d == 0)
                    break;
            }
        }
        cache_[slot] = uint32_t(best) << 24 | rgb;
        return best;
    }

    int depth_;
    int count_ = 0;
    uint32_t colours_[256] = {};
    mutable uint32_t cache_[4096] = {};
};

// Direct depths: the pixel value, repeated across the word when it is narrower.
class DirectEnvironment : public ColorEnvironment {
public:
    explicit DirectEnvironment(int depth) : depth_(depth) {}
    int GetDepth() const override { return depth_; }
    uint32_t ColorToFillWord(const RGB16& c) const override
    {
        const uint32_t r = c.red >> 8, g = c.green >> 8, b = c.blue >> 8;
        if (depth_ == 16) {
            const uint32_t p = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
            return p | p << 16;
        }
        return b | g << 8 | r << 16;
    }
    uint32_t ColorToPatternWord(const RGB16& c) const override { return ColorToFillWord(c); }

private:
    int depth_;
};

// The environments live as long as the program: ports keep pointers to them, so a restart of
// the colour state rebuilds them in place instead of freeing them.
struct Environments {
    uint32_t table256[256] = {};
    uint32_t table16[16] = {};
    PaletteEnvironment env4{4}, env8{8};
    DirectEnvironment env16{16}, env24{24}, env32{32};
};
Environments g_store;
Environments* g_env = nullptr;

void BuildTable256(uint32_t* table)
{
    // On a palette display the system palette is the table; elsewhere a 6 x 6 x 6 cube and a
    // grey ramp, which holds every standard colour but the light grey.
    HDC dc = GetDC(nullptr);
    PALETTEENTRY sys[256];
    const UINT n = dc ? GetSystemPaletteEntries(dc, 0, 256, sys) : 0;
    if (dc)
        ReleaseDC(nullptr, dc);
    if (n == 256) {
        for (int i = 0; i < 256; ++i)
            table[i] = uint32_t(sys[i].peRed) << 16 | uint32_t(sys[i].peGreen) << 8 | sys[i].peBlue;
        return;
    }
    static const uint8_t level[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    int i = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                table[i++] = uint32_t(level[r]) << 16 | uint32_t(level[g]) << 8 | level[b];
    for (int k = 0; k < 40; ++k) {
        const uint32_t v = uint32_t(k * 255 / 39);
        table[i++] = v << 16 | v << 8 | v;
    }
    table[255 - 39 + 1] = 0xC0C0C0; // light grey, for the standard colours
    table[255 - 39 + 2] = 0x808080;
}

} // namespace

int InitColorEnvironments()
{
    g_env = &g_store;
    BuildTable256(g_env->table256);
    for (int i = 0; i < 16; ++i)
        g_env->table16[i] = kStandardColors16[i];
    g_env->env8.Reset(g_env->table256, 256);
    g_env->env4.Reset(g_env->table16, 16);
    return 1;
}

void ShutdownColorEnvironments() { g_env = nullptr; }

const ColorEnvironment* GetColorEnvironment(int depth)
{
    if (!g_env)
        return nullptr;
    switch (depth) {
    case 1:
    case 4:
        return &g_env->env4;
    case 8:
        return &g_env->env8;
    case 16:
        return &g_env->env16;
    case 24:
        return &g_env->env24;
    case 32:
        return &g_env->env32;
    default:
        return nullptr;
    }
}

const ColorEnvironment* GetDefaultColorEnvironment() { return GetColorEnvironment(8); }

int Color2Index(const RGB16& colour)
{
    const ColorEnvironment* e = GetDefaultColorEnvironment();
    return e ? e->IndexOf(colour) : 0;
}

RGB16 Index2Color(int index)
{
    const ColorEnvironment* e = GetDefaultColorEnvironment();
    return e ? e->IndexToColor16(index) : RGB16{0, 0, 0};
}

const uint32_t* GetColorTable256()
{
    static uint32_t fallback[256];
    if (!g_env) {
        BuildTable256(fallback);
        return fallback;
    }
    return g_env->table256;
}

const uint32_t* GetColorTable16() { return g_env ? g_env->table16 : kStandardColors16; }
