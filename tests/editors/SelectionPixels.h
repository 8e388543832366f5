// What selecting an object may change in a view's picture: its handles over the vertices, never
// the edges it had before.
#pragma once
#include "win32/testing.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

struct ViewPixel {
    int x, y;
};

inline bool InHandleSquare(const ViewPixel& p, const std::vector<ViewPixel>& vertices)
{
    for (const ViewPixel& v : vertices)
        if (std::abs(p.x - v.x) <= 2 && std::abs(p.y - v.y) <= 2)
            return true;
    return false;
}

// The pixels of the edge colour in `plain` that `selected` shows neither in that colour nor in
// the selection colour, outside the 5 x 5 handle squares about the vertices.
inline std::vector<ViewPixel> EdgePixelsLost(const TestImage& plain, const TestImage& selected,
    const std::vector<ViewPixel>& vertices, uint32_t selection = 0, uint32_t edge = 0)
{
    std::vector<ViewPixel> lost;
    for (int y = 0; y < plain.height && y < selected.height; y++)
        for (int x = 0; x < plain.width && x < selected.width; x++)
            if (plain.At(x, y) == edge && selected.At(x, y) != edge
                && selected.At(x, y) != selection && !InHandleSquare({x, y}, vertices))
                lost.push_back({x, y});
    return lost;
}

// How many edge pixels of `plain` show in the selection colour in `selected`.
inline int EdgePixelsIn(
    const TestImage& plain, const TestImage& selected, uint32_t selection, uint32_t edge = 0)
{
    int n = 0;
    for (int y = 0; y < plain.height && y < selected.height; y++)
        for (int x = 0; x < plain.width && x < selected.width; x++)
            n += plain.At(x, y) == edge && selected.At(x, y) == selection ? 1 : 0;
    return n;
}

// How many of the vertices inside the picture show a handle: a change in their square.
inline int HandlesShown(
    const TestImage& plain, const TestImage& selected, const std::vector<ViewPixel>& vertices)
{
    int shown = 0;
    for (const ViewPixel& v : vertices) {
        bool changed = false;
        for (int y = v.y - 2; y <= v.y + 2; y++)
            for (int x = v.x - 2; x <= v.x + 2; x++)
                changed = changed
                    || (x >= 0 && y >= 0 && x < plain.width && y < plain.height
                        && plain.At(x, y) != selected.At(x, y));
        shown += changed ? 1 : 0;
    }
    return shown;
}
