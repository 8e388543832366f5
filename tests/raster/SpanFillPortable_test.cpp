// The portable path's four lanes (formats 4, 8 and 10): which spans take them, and that they draw
// the model's pixels at every edge a lane group or a run of 64 pixels has, keyed or not, mirrored
// or masked, forwards and backwards, and over texture rows too far apart for them.
#include "raster/SpanFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "raster/SpanOracle.h"

using namespace span_test;

namespace {

// A keyed scene for the portable lanes: every fifth pixel hidden by depth.
SpanScene PortableLaneScene(
    int format, unsigned flags, int width, int height, int pitch, int count, std::mt19937& rng)
{
    SpanScene s = KeyedWideScene(format, flags, width, height, pitch, count, 5, rng);
    s.rec.shadeLevel = 5;
    s.rec.keyColor = format == 8 ? 0x55557FFF : WideFormatKey(format) | 0xCD000000u * (format == 4);
    return s;
}

// The texture is 16 x 8 texels.
const SpanCoordinateCase PortableLaneCases[] = {
    {"inside", 2 * 65536 + 0x0100, 0x0300, 3 * 65536 + 0x4000, 0x0040},
    {"wrapping forwards", 11 * 65536 + 0x2000, 0x15F00, 5 * 65536, 0x6A00},
    {"wrapping backwards", 3 * 65536 + 0x4000, -0x13300, 1 * 65536 + 0x100, -0x5100},
    {"from below zero", -41 * 65536 + 0x7000, 0x0E800, -13 * 65536, 0x3300},
    {"a period a pixel and more", 5 * 65536, 0x11000 + 16 * 65536, 2 * 65536, -(8 * 65536 + 0x800)},
};

// Held to the portable path, every flag combination draws spans just below and above the
// shortest the lanes take, ending on every position of a lane group, with the key under the
// first and last pixels, on both sides of lane-group edges and of the runs of 64 pixels, and
// one before the end, so that a keyed pixel also falls in the last, partial group.
TEST(SpanFillPortableLanes, KeyedEdgesMatchTheModel)
{
    const RestoreSpanPath restore;
    ASSERT_EQ(int(SpanPathPortable), SetSpanFillPath(SpanPathPortable));
    std::mt19937 rng(1937);
    const int width = 16, height = 8;
    for (int format : {SpanFormat32From8, SpanFormat32From16, SpanFormat32From32})
        for (unsigned flags = 0; flags < 16; ++flags)
            for (const SpanCoordinateCase& c : PortableLaneCases)
                for (int count : {255, 256, 257, 258, 259, 263, 320, 333}) {
                    SCOPED_TRACE("format " + std::to_string(format) + " flags "
                        + std::to_string(flags) + " " + c.name + " count " + std::to_string(count));
                    const int bytes = WideFormatTexelBytes(format);
                    SpanScene s = PortableLaneScene(
                        format, flags, width, height, width * bytes + 12, count, rng);
                    SpanRecord& rec = s.rec;
                    rec.u = c.u;
                    rec.du = c.du;
                    rec.v = c.v;
                    rec.dv = c.dv;
                    const bool mirrorU = (flags & SpanMirrorColumns) != 0;
                    const bool mirrorV = (flags & SpanMirrorRows) != 0;
                    const bool pow2 = (flags & SpanPowerOfTwo) != 0;
                    // Power-of-two axes mask; the model wraps by the size, the same for sizes
                    // that are powers of two.
                    const int keyedAt[]
                        = {0, 3, 4, 7, 8, 63, 64, 127, 128, 255, count - 2, count - 1};
                    if ((flags & SpanKeyColor) != 0)
                        for (int i : keyedAt)
                            SetTexelUnderPixel(s, i, WideFormatKey(format));
                    const int entry = SpanFillIndex(flags, format);
                    const bool lanes = count >= 256 && (pow2 || mirrorU || mirrorV);
                    ASSERT_EQ(lanes ? 4 : 1, SpanFillDrawLanes(entry, &rec));
                    EXPECT_EQ(0, SpanFillDrawsWide(entry, &rec));
                    ExpectSpanDrawsAsModel(s);
                    if (HasFailure())
                        return;
                }
}

// The lanes work row offsets out in single precision, exact below 2^24 bytes: rows that reach
// further are drawn pixel by pixel, and both draw the model's pixels.
TEST(SpanFillPortableLanes, RowsReachingPastSixteenMegabytesGoPixelByPixel)
{
    const RestoreSpanPath restore;
    ASSERT_EQ(int(SpanPathPortable), SetSpanFillPath(SpanPathPortable));
    std::mt19937 rng(2424);
    const int format = SpanFormat32From32;
    const unsigned flags = SpanMirrorRows | SpanMirrorColumns | SpanKeyColor;
    for (const int pitch : {(1 << 22) + 20, (1 << 23) + 4}) {
        SCOPED_TRACE("pitch " + std::to_string(pitch));
        SpanScene s = PortableLaneScene(format, flags, 8, 3, pitch, 300, rng);
        s.rec.u = 1 * 65536 + 0x1000;
        s.rec.du = 0x0D100;
        s.rec.v = 65536 / 3;
        s.rec.dv = 0x0400;
        // The key under a few pixels, the first among them.
        for (int i = 0; i < 300; i += 37) {
            const int col = AxisIndex(int64_t(s.rec.u) + int64_t(i) * s.rec.du, 8, true);
            const int row = AxisIndex(int64_t(s.rec.v) + int64_t(i) * s.rec.dv, 3, true);
            s.SetTexel(col, row, WideFormatKey(format));
        }
        // Rows 0 to 2 lie 2 x pitch apart at most: below 2^24 for the first pitch only.
        const int expected = 2 * int64_t(pitch) < (int64_t(1) << 24) ? 4 : 1;
        ASSERT_EQ(expected, SpanFillDrawLanes(SpanFillIndex(flags, format), &s.rec));
        ExpectSpanDrawsAsModel(s);
    }
}

// Spans the lanes do not take: short ones and plain repeating axes, and entries without lanes.
TEST(SpanFillPortableLanes, OtherSpansGoPixelByPixel)
{
    const RestoreSpanPath restore;
    ASSERT_EQ(int(SpanPathPortable), SetSpanFillPath(SpanPathPortable));
    std::mt19937 rng(77);
    SpanScene s = PortableLaneScene(SpanFormat32From32, SpanPowerOfTwo, 16, 8, 64 + 4, 300, rng);
    s.rec.du = 0x8000;
    s.rec.dv = 0x1000;
    EXPECT_EQ(4, SpanFillDrawLanes(SpanFillIndex(SpanPowerOfTwo, 10), &s.rec));
    EXPECT_EQ(1, SpanFillDrawLanes(SpanFillIndex(0, 10), &s.rec)) << "plain repeating axes";
    EXPECT_EQ(1, SpanFillDrawLanes(SpanFillIndex(SpanKeyColor, 10), &s.rec));
    EXPECT_EQ(1, SpanFillDrawLanes(SpanFillIndex(SpanPowerOfTwo, 9), &s.rec)) << "format 9";
    EXPECT_EQ(0, SpanFillDrawLanes(-1, &s.rec));
    EXPECT_EQ(0, SpanFillDrawLanes(SpanFillCount, &s.rec));
    s.rec.count = 255;
    EXPECT_EQ(1, SpanFillDrawLanes(SpanFillIndex(SpanPowerOfTwo, 10), &s.rec)) << "255 pixels";
}

} // namespace
