#include "platform/RoundNearest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Halves, the doubles either side of them, values where the remainder is no longer exact and
// those past any remainder: every one rounds as std::lround rounds it.
TEST(RoundNearest, AgreesWithTheLibraryAtEveryEdge)
{
    const double halfBelow = std::nextafter(0.5, 0.0);
    const double cases[] = {0.0, -0.0, 0.5, -0.5, halfBelow, -halfBelow,
        std::nextafter(0.5, 1.0), 1.5, -1.5, 2.5, -2.5, std::nextafter(2.5, 0.0),
        std::nextafter(-2.5, 0.0), 32766.5, -32767.5, 8388607.5, 4503599627370495.5,
        -4503599627370495.5, 4503599627370496.0, 4503599627370497.0, -4503599627370497.0, 1e18,
        -1e18, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::min()};
    for (double x : cases)
        EXPECT_EQ(RoundNearest(x), std::lround(x)) << x;
    EXPECT_EQ(RoundNearest(0.49999999999999994), 0);
    EXPECT_EQ(RoundNearest(-2.5), -3);
    EXPECT_EQ(RoundNearest(2.5), 3);
}

TEST(RoundNearest, AgreesWithTheLibraryOverRandomValues)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> normal(-1.0, 1.0);
    for (int i = 0; i < 200000; i++) {
        // Normals scaled as the model scales them, and doubles of any exponent up to 2^60.
        const double scaled = normal(rng) * (i % 2 ? 256.0 : 32767.0);
        EXPECT_EQ(RoundNearest(scaled), std::lround(scaled)) << scaled;
        const double wide = std::ldexp(normal(rng), int(rng() % 61));
        EXPECT_EQ(RoundNearest(wide), std::lround(wide)) << wide;
    }
}

} // namespace
