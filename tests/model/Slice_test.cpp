/*
 * Checks the arithmetic and storage of a cutting plane a, b, c, d, and of the point and corner
 * pair a slice adds to it. Values are 16.16 fixed point. The last test writes a slice to a stream,
 * alters one byte and reads the result into a fresh slice.
 */
#include "model/Slice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ModelTestSupport.h"
#include "platform/ChunkStream.h"
#include "support/StreamBytes.h"

namespace {

using streambytes::Bytes;
using streambytes::Contents;

TEST(SliceTest, ScaleKeepsThePlaneWithinRange)
{
    struct Case {
        Fixed plane[4];
        Fixed factor;
        Fixed expected[4];
    } cases[] = {
        {{0, 0, F(1), F(-3000)}, F(4), {0, 0, F(1), F(-12000)}}, // no shift
        {{0, 0, F(1), F(-30000)}, F(8), {0, 0, F(0.0625), F(-15000)}}, // n = 4
        {{F(0.5), F(-0.5), 0, F(10)}, F(0.5), {F(0.5), F(-0.5), 0, F(5)}},
    };
    for (const Case& c : cases) {
        SlicePlane p;
        p.Init(c.plane[0], c.plane[1], c.plane[2], c.plane[3]);
        // In the second case d would become -30000 * 8 = -240000, outside the 16.16 range, so c
        // and d are both divided by 16, giving 0.0625 and -15000: the same plane.
        p.Scale(c.factor);
        EXPECT_EQ(p.a, c.expected[0]);
        EXPECT_EQ(p.b, c.expected[1]);
        EXPECT_EQ(p.c, c.expected[2]);
        EXPECT_EQ(p.d, c.expected[3]);
    }
}

TEST(SliceTest, FullSliceScalesCornersNotThePoint)
{
    Slice s;
    s.Init(0, 0, F(1), F(-10));
    s.SetPoint(F(1), F(2), F(3));
    s.SetCorners(F(1), F(2), F(-3), F(4));
    s.Scale(F(2));
    FixedPoint2 a, b;
    s.GetCorners(&a, &b);
    EXPECT_EQ(a, (FixedPoint2{F(2), F(4)}));
    EXPECT_EQ(b, (FixedPoint2{F(-6), F(8)}));
    EXPECT_EQ(s.GetPoint(), (FixedPoint3{F(1), F(2), F(3)}));
    EXPECT_EQ(s.d, F(-20));
}

TEST(SliceTest, PlaneSidesAndNormal)
{
    SlicePlane p;
    p.Init(0, 0, F(1), F(-32)); // keeps z >= 32
    // The sign of ax + by + cz + d decides: 31.5 - 32 is negative and removed, while exactly 0 is
    // kept.
    EXPECT_TRUE(p.Removes({0, 0, F(31.5)}));
    EXPECT_FALSE(p.Removes({0, 0, F(32)}));
    EXPECT_FALSE(p.Removes({F(1000), F(-1000), F(40)}));
    // The normal is (a, b, c) negated, so it points to the removed side.
    EXPECT_EQ(p.GetNormal(), (FixedPoint3{0, 0, F(-1)}));
}

TEST(SliceTest, RecordsAndReadBack)
{
    Slice s;
    s.Init(F(1), F(-2), F(0.5), F(100));
    s.SetPoint(F(3), F(4), F(5));
    s.SetCorners(F(6), F(7), F(8), F(9));
    ChunkStream w(1);
    EXPECT_EQ(s.Transfer(&w), 0);
    EXPECT_EQ(s.TransferExtension(&w), 0);
    Bytes bytes = Contents(w);
    // Fourteen four-byte values: plane 4, dropped triple 3, point 3, corners 4.
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0, 1, 0, 0, 0xFF, 0xFE, 0, 0}));
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 28), Bytes(12, 0)); // the dropped triple
    EXPECT_EQ(Bytes(bytes.begin() + 28, bytes.begin() + 32), (Bytes{0, 3, 0, 0}));

    // A stored first triple is read and dropped.
    bytes[19] = 9;
    ChunkStream r(1);
    r.TransferBytes(bytes.data(), int32_t(bytes.size()));
    // Mode 0 reads; without the rewind, reading would start after the bytes just put in.
    r.SetMode(0);
    r.Seek(0);
    Slice back;
    EXPECT_EQ(back.Transfer(&r), 0);
    EXPECT_EQ(back.TransferExtension(&r), 0);
    EXPECT_EQ(back.a, F(1));
    EXPECT_EQ(back.b, F(-2));
    EXPECT_EQ(back.c, F(0.5));
    EXPECT_EQ(back.d, F(100));
    EXPECT_EQ(back.GetPoint(), (FixedPoint3{F(3), F(4), F(5)}));
    EXPECT_EQ(back.corner2, (FixedPoint2{F(8), F(9)}));
}

} // namespace
