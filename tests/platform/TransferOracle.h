// What a row transfer makes of colours, worked out by hand for the tests: the HSV matcher over
// an offscreen's own colours and the error diffusion of indexed rows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"

inline DynArray* ColourListOf(const std::vector<uint32_t>& colours)
{
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 16);
    for (uint32_t c : colours) {
        const RGB16 rgb{uint16_t((c >> 16 & 0xFF) << 8), uint16_t((c >> 8 & 0xFF) << 8),
            uint16_t((c & 0xFF) << 8)};
        list->Append(&rgb);
    }
    return list;
}

// The HSV matcher's entry for a colour, over 4 bits per channel as the transfers make it.
inline int MatchedEntry(const std::vector<uint32_t>& table, uint32_t rgb)
{
    DynArray* list = ColourListOf(table);
    ColourMatcher m;
    m.Init(list, 4, 4, 4);
    list->Destroy();
    return m.Match(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

// The colours of the offscreen's own colour environment (the 8-bit one without entries).
inline std::vector<uint32_t> OwnColours(const K_Offscreen* o)
{
    const ColorEnvironment* env = o->GetColorEnvironment();
    if (!env || env->GetEntryCount() <= 0)
        env = GetDefaultColorEnvironment();
    std::vector<uint32_t> out;
    for (int i = 0; i < env->GetEntryCount(); ++i) {
        const ColorEnvironment::Entry& e = env->GetEntries()[i];
        out.push_back(uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue);
    }
    return out;
}

// Error diffusion of w x h colours (0x00RRGGBB, rows top first) into the table: each pixel takes
// the entry nearest to its colour plus the error carried to it, in 32nds (fine) or by halving;
// the index stored is the match of that entry's own colour.
inline std::vector<int> ReferenceDiffusion(const std::vector<uint32_t>& in, int w, int h,
    const std::vector<uint32_t>& table, bool fine)
{
    std::vector<int> out;
    std::vector<int> cur(size_t(w) * 3, 0), next(size_t(w) * 3, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = in[size_t(y * w + x)];
            int want[3];
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp(int(p >> (8 * c) & 0xFF) + cur[size_t(3 * x + c)], 0, 255);
            const int i = MatchedEntry(table, uint32_t(want[2] << 16 | want[1] << 8 | want[0]));
            for (int c = 0; c < 3; ++c) {
                const int e = want[c] - int(table[size_t(i)] >> (8 * c) & 0xFF);
                const int a = fine ? (7 * e) >> 5 : e >> 1, b = fine ? (5 * e) >> 5 : e >> 2,
                          d = fine ? (3 * e) >> 5 : e >> 3, s = fine ? e >> 5 : e >> 3;
                if (x + 1 < w) {
                    cur[size_t(3 * (x + 1) + c)] += a;
                    next[size_t(3 * (x + 1) + c)] += b;
                }
                next[size_t(3 * x + c)] += d;
                if (x > 0)
                    next[size_t(3 * (x - 1) + c)] = s;
            }
            out.push_back(MatchedEntry(table, table[size_t(i)]));
        }
        cur.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
    return out;
}
