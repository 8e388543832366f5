// Rounding a double to the nearest whole number, halves away from zero, as std::lround does.
#pragma once
#include <cmath>

// std::lround's answer without its library call, which cost as much as the rest of working out
// a polygon's normal: the whole part is cut off and the exact remainder decides. Values too
// large for a remainder (and NaN) are left to std::lround.
inline long RoundNearest(double x)
{
    if (!(std::fabs(x) < 4503599627370496.0)) // 2^52
        return std::lround(x);
    long whole = static_cast<long>(x);
    const double rest = x - static_cast<double>(whole);
    if (rest >= 0.5)
        whole++;
    else if (rest <= -0.5)
        whole--;
    return whole;
}
