// Keyed spans of the formats with vector paths, on every path: the key at the first pixel, at the
// edges of a group of eight (also after 64 pixels) and at the last pixel, spans of odd lengths
// whose last group is partial, and coordinates that wrap (mirrored or not) inside the span. Each
// path must draw what the model draws: a keyed pixel keeps its colour and depth, its neighbours do
// not.
#include "raster/SpanFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "raster/SpanOracle.h"

using namespace span_test;

namespace {

const int KeyEdgeFormats[] = {SpanFormat32From8, SpanFormat32From16, SpanFormat32From32};

// What the processor offers, found by asking for the widest path.
int KeyEdgeProcessorPath()
{
    const int now = SpanFillPath();
    const int widest = SetSpanFillPath(SpanPathAvx512);
    SetSpanFillPath(now);
    return widest;
}

// Inside one period; across many periods forwards and backwards; down the rows while the columns
// wrap. The texture is 16 x 8 texels.
const SpanCoordinateCase KeyEdgeCases[] = {
    {"inside", 1 * 65536 + 0x1234, 0x2000, 2 * 65536 + 0x8000, 0x0800},
    {"wrapping forwards", 13 * 65536 + 0x4000, 0x15F00, 6 * 65536, 0x6A00},
    {"wrapping backwards", 2 * 65536 + 0x4000, -0x13300, 1 * 65536 + 0x100, -0x5100},
    {"from below zero", -37 * 65536 + 0x7000, 0x0E800, -9 * 65536, 0x3300},
};

TEST(SpanFillKeyEdges, KeyedPixelsAtEveryEdgeOnEveryPath)
{
    const RestoreSpanPath restore;
    const int processor = KeyEdgeProcessorPath();
    std::mt19937 rng(4242);
    const int width = 16, height = 8;
    for (int path : {int(SpanPathPortable), int(SpanPathAvx2), int(SpanPathAvx512)}) {
        const int held = SetSpanFillPath(path);
        ASSERT_EQ(std::min(path, processor), held);
        for (int format : KeyEdgeFormats)
            for (unsigned flags : {4u, 5u, 6u, 7u, 12u, 13u, 14u, 15u})
                for (const SpanCoordinateCase& c : KeyEdgeCases)
                    for (int count : {16, 17, 23, 24, 25, 31, 33, 47, 71, 72}) {
                        SCOPED_TRACE("path " + std::to_string(held) + " format "
                            + std::to_string(format) + " flags " + std::to_string(flags) + " "
                            + c.name + " count " + std::to_string(count));
                        const int bytes = WideFormatTexelBytes(format);
                        const uint32_t key = WideFormatKey(format);
                        SpanScene s = KeyedWideScene(
                            format, flags, width, height, width * bytes + 8, count, 0, rng);
                        SpanRecord& rec = s.rec;
                        rec.shadeLevel = 11;
                        rec.keyColor = format == 8 ? 0x12347FFF : key | 0xAB000000u * (format == 4);
                        rec.u = c.u;
                        rec.du = c.du;
                        rec.v = c.v;
                        rec.dv = c.dv;
                        // The key under the first pixel, the last of the first group, the first
                        // of the second, and the last pixel.
                        // Also the group edges at 63 and 64 in the longer spans: the AVX2
                        // path draws them in runs of 64 pixels.
                        const int keyedAt[] = {
                            0, 7, 8, std::min(63, count - 1), std::min(64, count - 1), count - 1};
                        for (int i : keyedAt)
                            SetTexelUnderPixel(s, i, key);
                        ASSERT_EQ(held != SpanPathPortable ? 1 : 0,
                            SpanFillDrawsWide(SpanFillIndex(flags, format), &rec));
                        std::vector<uint8_t> dest = s.dest;
                        std::vector<uint32_t> depth = s.depthWrite;
                        RunOracle(s, dest, depth);
                        // The model's own premise: the keyed pixels keep what was there.
                        for (int i : keyedAt)
                            ASSERT_EQ(s.depthWrite[Band + size_t(i)], depth[Band + size_t(i)])
                                << "pixel " << i;
                        SpanFillTable[SpanFillIndex(flags, format)](&rec);
                        EXPECT_EQ(dest, s.dest);
                        EXPECT_EQ(depth, s.depthWrite);
                        if (HasFailure())
                            return;
                    }
    }
}

} // namespace
