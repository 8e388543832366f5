// Which pixels a polygon covers by GDI's rule, worked out the plain way for the painters' tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Geometry.h"

// Twice the signed area of the closed outline.
inline int64_t TwiceArea(const std::vector<IntPoint>& poly)
{
    int64_t area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const IntPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        area += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    return area;
}

// The top-left rule, exactly: the centre of pixel (x, y) nudged right by a hair, and down by
// far less, lies inside the polygon (device points, either turning sense; no area: nothing).
inline bool CentreCovered(const std::vector<IntPoint>& poly, int x, int y)
{
    const int64_t area = TwiceArea(poly);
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

// Where the centre of pixel (x, y) lies against a convex polygon (device points, either turning
// sense): 1 inside, 0 outside or no area, -1 on an edge's line or within 1/256 pixel of it,
// where the painters' own rule, their 16.16 steps and the clip's 16.16 cuts decide.
inline int CentreSide(const std::vector<IntPoint>& poly, int x, int y)
{
    const int64_t area = TwiceArea(poly);
    if (area == 0)
        return 0;
    const int64_t cx = 2 * int64_t(x) + 1, cy = 2 * int64_t(y) + 1;
    bool onEdge = false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const IntPoint a = poly[i], b = poly[(i + 1) % poly.size()];
        const int64_t dx = b.x - a.x, dy = b.y - a.y;
        if (dx == 0 && dy == 0)
            continue;
        const int64_t side = dx * (cy - 2 * a.y) - dy * (cx - 2 * a.x);
        const double distance
            = double(side < 0 ? -side : side) / (2.0 * std::sqrt(double(dx * dx + dy * dy)));
        if (distance < 1.0 / 256)
            onEdge = true;
        else if ((side > 0) != (area > 0))
            return 0;
    }
    return onEdge ? -1 : 1;
}
