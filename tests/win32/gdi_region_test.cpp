// Regions against a pixel-grid oracle, and the rectangle helpers.
#include "win32/windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// The region tests check the GDI region calls against a 24 x 24 grid of booleans, and the last
// test checks the RECT helpers against results worked out by hand. FromRegion samples a region
// through PtInRegion, while FromRect and Op work out the same picture with plain comparisons and
// no region call, so the two sides can disagree. The random test builds region and grid in step
// and compares them after each combination. The remaining tests use fixed shapes whose answers can
// be followed on paper.
const int kGrid = 24;

using Grid = std::vector<bool>;

// Cells are stored row by row, y * kGrid + x. Pixels outside 0..23 are not sampled, so shapes must
// stay inside the grid for a comparison to be complete.
Grid FromRegion(HRGN r)
{
    Grid g(kGrid * kGrid);
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            g[y * kGrid + x] = PtInRegion(r, x, y);
    return g;
}

Grid FromRect(const RECT& rc)
{
    Grid g(kGrid * kGrid);
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
            g[y * kGrid + x] = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
    return g;
}

// The order of a and b matters for RGN_DIFF, which keeps what is in a but not in b.
bool Op(int mode, bool a, bool b)
{
    switch (mode) {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    // RGN_COPY lands here: the result is the first source alone.
    default:
        return a;
    }
}

TEST(GdiRegion, RectRegionIsExclusiveOfRightAndBottom)
{
    HRGN r = CreateRectRgn(2, 3, 5, 7);
    EXPECT_TRUE(PtInRegion(r, 2, 3));
    EXPECT_TRUE(PtInRegion(r, 4, 6));
    EXPECT_FALSE(PtInRegion(r, 5, 6));
    EXPECT_FALSE(PtInRegion(r, 4, 7));
    RECT box;
    EXPECT_EQ(SIMPLEREGION, GetRgnBox(r, &box));
    EXPECT_EQ(2, box.left);
    EXPECT_EQ(7, box.bottom);
    // The first rectangle shares just pixel (4, 6) with the region. The second starts at (5, 7),
    // the excluded corner, so it shares none.
    RECT in{4, 6, 10, 10}, out{5, 7, 10, 10};
    EXPECT_TRUE(RectInRegion(r, &in));
    EXPECT_FALSE(RectInRegion(r, &out));
    EXPECT_TRUE(DeleteObject(r));
}

// Random combinations of rectangle unions checked pixel by pixel against the grid oracle.
TEST(GdiRegion, CombineMatchesGridOracle)
{
    // The fixed seed repeats the same rectangles on each run with a given standard library, so a
    // reported round can be reproduced.
    std::mt19937 rng(7);
    // Both ends are included: 24 is needed as a right or bottom edge to reach pixel 23. Equal
    // coordinates give empty rectangles, which are tested too.
    std::uniform_int_distribution<int> coord(0, kGrid);
    for (int round = 0; round < 40; ++round) {
        // CombineRgn writes into a region that already exists, so both start as empty ones.
        HRGN a = CreateRectRgn(0, 0, 0, 0), b = CreateRectRgn(0, 0, 0, 0);
        Grid ga(kGrid * kGrid), gb(kGrid * kGrid);
        for (int k = 0; k < 4; ++k) {
            for (auto [rgn, grid] : {std::pair<HRGN, Grid*>{a, &ga}, {b, &gb}}) {
                RECT rc{coord(rng), coord(rng), coord(rng), coord(rng)};
                if (rc.left > rc.right)
                    std::swap(rc.left, rc.right);
                if (rc.top > rc.bottom)
                    std::swap(rc.top, rc.bottom);
                HRGN piece = CreateRectRgnIndirect(&rc);
                // The destination is also the first source, so the union accumulates in place.
                CombineRgn(rgn, rgn, piece, RGN_OR);
                DeleteObject(piece);
                Grid g = FromRect(rc);
                for (size_t i = 0; i < g.size(); ++i)
                    (*grid)[i] = (*grid)[i] || g[i];
            }
        }
        // Stops the test if the union itself is wrong, since the mode checks below would then
        // compare against a bad starting point.
        ASSERT_EQ(ga, FromRegion(a));
        for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY}) {
            HRGN d = CreateRectRgn(0, 0, 0, 0);
            int type = CombineRgn(d, a, b, mode);
            Grid want(kGrid * kGrid);
            bool any = false;
            // The assignment stores the expected pixel and also feeds any, which ends true if at
            // least one pixel is set.
            for (size_t i = 0; i < want.size(); ++i)
                any |= (want[i] = Op(mode, ga[i], gb[i]));
            EXPECT_EQ(want, FromRegion(d)) << "mode " << mode << " round " << round;
            // All coordinates lie within 0..24, so an empty grid means an empty region and the
            // return type must say so.
            EXPECT_EQ(any, type != NULLREGION);
            DeleteObject(d);
        }
        DeleteObject(a);
        DeleteObject(b);
    }
}

TEST(GdiRegion, EqualRgnComparesShapeNotHistory)
{
    // an L shape built two ways
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN cut = CreateRectRgn(5, 5, 10, 10);
    CombineRgn(a, a, cut, RGN_DIFF);
    HRGN b = CreateRectRgn(0, 0, 5, 10);
    HRGN top = CreateRectRgn(5, 0, 10, 5);
    CombineRgn(b, b, top, RGN_OR);
    EXPECT_TRUE(EqualRgn(a, b));
    // The old content of cut is replaced. RGN_COPY reads just the first source, so the second may
    // be null, and an L needs more than one rectangle, hence COMPLEXREGION.
    EXPECT_EQ(COMPLEXREGION, CombineRgn(cut, a, nullptr, RGN_COPY));
    OffsetRgn(b, 1, 0);
    EXPECT_FALSE(EqualRgn(a, b));
    OffsetRgn(b, -1, 0);
    EXPECT_TRUE(EqualRgn(a, b));
    // The handle stays the same while its shape becomes the full square, which differs from the L
    // by the 5 x 5 notch.
    SetRectRgn(b, 0, 0, 10, 10);
    EXPECT_FALSE(EqualRgn(a, b));
    for (HRGN r : {a, b, cut, top})
        DeleteObject(r);
}

TEST(GdiRegion, BadHandlesAndModesFail)
{
    HRGN a = CreateRectRgn(0, 0, 4, 4);
    EXPECT_EQ(ERROR, CombineRgn(a, a, a, 99));
    // RGN_AND needs a second source, unlike RGN_COPY.
    EXPECT_EQ(ERROR, CombineRgn(a, a, nullptr, RGN_AND));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_FALSE(DeleteObject(a));
    // The handle was deleted above, so using it must report ERROR.
    EXPECT_EQ(ERROR, OffsetRgn(a, 1, 1));
    EXPECT_EQ(nullptr, CreatePolygonRgn(nullptr, 3, WINDING));
}

// A pentagram crosses itself: its centre is covered twice, so WINDING fills it and ALTERNATE not.
TEST(GdiRegion, PolygonWindingAgainstAlternate)
{
    // Each edge skips a tip of the star, which is what makes the outline cross itself.
    POINT star[5] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    HRGN w = CreatePolygonRgn(star, 5, WINDING);
    HRGN a = CreatePolygonRgn(star, 5, ALTERNATE);
    EXPECT_TRUE(PtInRegion(w, 20, 20));
    EXPECT_FALSE(PtInRegion(a, 20, 20));
    // a point ray: both agree on the star's arms
    EXPECT_TRUE(PtInRegion(w, 20, 6));
    EXPECT_TRUE(PtInRegion(a, 20, 6));
    // ALTERNATE is WINDING minus the doubly covered pentagon
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(d, w, a, RGN_DIFF);
    RECT box;
    GetRgnBox(d, &box);
    // The lower tips are at x = 8 and x = 32. The central pentagon spans roughly 12.6 to 27.4, so
    // its box lies strictly between them.
    EXPECT_GT(box.left, 8);
    EXPECT_LT(box.right, 32);
    for (HRGN r : {w, a, d})
        DeleteObject(r);
}

// Pixel centres decide: a square polygon covers exactly the pixels of the rectangle.
TEST(GdiRegion, SquarePolygonEqualsRectRegion)
{
    // The centre of pixel 8 is 8.5, inside the edge at 9, while pixel 9 has its centre at 9.5 and
    // stays out.
    POINT sq[4] = {{3, 2}, {9, 2}, {9, 7}, {3, 7}};
    HRGN p = CreatePolygonRgn(sq, 4, ALTERNATE);
    HRGN r = CreateRectRgn(3, 2, 9, 7);
    EXPECT_TRUE(EqualRgn(p, r));
    DeleteObject(p);
    DeleteObject(r);
}

TEST(GdiRegion, RegionDataListsBandedRectangles)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(3, 3, 6, 6);
    CombineRgn(a, a, b, RGN_DIFF);
    // With no buffer the call returns the number of bytes needed.
    DWORD need = GetRegionData(a, 0, nullptr);
    ASSERT_EQ(sizeof(RGNDATAHEADER) + 4 * sizeof(RECT), need);
    std::vector<char> buf(need);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    // One byte too few must give 0 rather than a partial list.
    EXPECT_EQ(0u, GetRegionData(a, need - 1, data));
    ASSERT_EQ(need, GetRegionData(a, need, data));
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    // Bands run from top to bottom and, within a band, from left to right. The hole splits the
    // band from y = 3 to 6 into two pieces.
    const RECT want[4] = {{0, 0, 10, 3}, {0, 3, 3, 6}, {6, 3, 10, 6}, {0, 6, 10, 10}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(EqualRect(&r[i], &want[i])) << i;
    EXPECT_EQ(10, data->rdh.rcBound.right);
    DeleteObject(a);
    DeleteObject(b);
}

TEST(GdiRect, Helpers)
{
    RECT a, b, c;
    SetRect(&a, 0, 0, 10, 10);
    SetRect(&b, 5, 5, 15, 15);
    EXPECT_TRUE(IntersectRect(&c, &a, &b));
    RECT want{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&c, &want));
    SetRect(&b, 10, 0, 20, 10); // touching only
    // The shared edge x = 10 belongs to the second rectangle alone, so there is no overlap and the
    // result is set empty.
    EXPECT_FALSE(IntersectRect(&c, &a, &b));
    EXPECT_TRUE(IsRectEmpty(&c));
    EXPECT_TRUE(UnionRect(&c, &a, &b));
    RECT u{0, 0, 20, 10};
    EXPECT_TRUE(EqualRect(&c, &u));
    EXPECT_TRUE(PtInRect(&a, POINT{9, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 9}));
    OffsetRect(&a, 2, 3);
    // The offset gives {2, 3, 12, 13}; growing by 1 sideways and 2 up and down gives {1, 1, 13,
    // 15}.
    InflateRect(&a, 1, 2);
    RECT moved{1, 1, 13, 15};
    EXPECT_TRUE(EqualRect(&a, &moved));
    CopyRect(&b, &a);
    EXPECT_TRUE(EqualRect(&a, &b));
    SetRectEmpty(&b);
    EXPECT_TRUE(IsRectEmpty(&b));
}

} // namespace
