// Which pixels a polygon covers by GDI's rule, worked out the plain way for the painters' tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Geometry.h"

// The top-left rule, exactly: the centre of pixel (x, y) nudged right by a hair, and down by
// far less, lies inside the polygon (device points, either turning sense; no area: nothing).
inline bool CentreCovered(const std::vector<IntPoint>& poly, int x, int y)
{
    int64_t area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const IntPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        area += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    if (area == 0)
        return false;
    const int64_t cx = 2 * x + 1, cy = 2 * y + 1;
    for (size_t i = 0; i < poly.size(); ++i) {
        const IntPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        const int64_t dx = b.x - a.x, dy = b.y - a.y;
        int64_t side = dx * (cy - 2 * a.y) - dy * (cx - 2 * a.x);
        if (side == 0)
            side = -dy;
        if (side == 0)
            side = dx;
        if ((side > 0) != (area > 0))
            return false;
    }
    return true;
}
