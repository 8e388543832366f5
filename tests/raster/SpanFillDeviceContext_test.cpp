// The device-context fallback against the naive model: the model reads and writes the same kinds
// of device context pixel by pixel, and the two destinations must match bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/SpanFill.h"
#include "raster/SpanOracle.h"
#include "win32/windows.h"

using namespace span_test;

namespace {

// A top-down DIB section selected into its own memory device context.
struct DibDc {
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    // The object the context held at creation. The destructor has to put it back before the bitmap
    // can be deleted.
    HGDIOBJ old = nullptr;
    uint8_t* bits = nullptr;
    int stride = 0;
    int height = 0;
    // The negative height asks GDI for a top-down bitmap, so the first row in memory is the row
    // that SetPixel and GetPixel call y = 0.
    DibDc(int w, int h, int bpp) : height(h)
    {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, WORD(bpp), BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        old = SelectObject(dc, bitmap);
        bits = static_cast<uint8_t*>(p);
        // DIB rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, and (120
        // + 31) / 32 * 4 gives 16 bytes, not 15.
        stride = ((w * bpp + 31) / 32) * 4;
    }
    ~DibDc()
    {
        // GDI does not delete a bitmap that is still selected into a context, so the old object
        // goes back first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Copies all rows of the bitmap, so comparing two copies also catches a write beside the span
    // or in another row.
    std::vector<uint8_t> Bytes() const { return {bits, bits + size_t(stride) * height}; }
    // Precondition: `b` holds no more than stride * height bytes, since its own size alone decides
    // how much is copied.
    void Fill(const std::vector<uint8_t>& b) { std::memcpy(bits, b.data(), b.size()); }
};

// The test's stand-ins for a port and a texture are their device contexts themselves.
HDC DcOfPort(Port* port) { return reinterpret_cast<HDC>(port); }
HDC DcOfTexture(K_Offscreen* texture) { return reinterpret_cast<HDC>(texture); }
HDC NoDc(Port*) { return nullptr; }
const SpanDeviceContexts Installed{DcOfPort, DcOfTexture};

// A span of `count` texels along the destination's top row at depth 5, one texture row `width`
// wide; `depth` is both the row it tests against and the one it writes.
SpanRecord RowSpan(const DibDc& dest, const DibDc& texture, int32_t count, int32_t width,
    uint32_t* depth)
{
    // Zeroing leaves u, v, their steps, x and y at 0: the span starts at the top left pixel and
    // stays on texel 0 until the caller sets du and uMask.
    SpanRecord r{};
    r.count = count;
    r.width = width;
    r.height = 1;
    r.destPort = reinterpret_cast<Port*>(dest.dc);
    r.texture = reinterpret_cast<K_Offscreen*>(texture.dc);
    r.z = 5;
    r.depthTest = depth;
    r.depthWrite = depth;
    return r;
}

uint32_t Pick(std::mt19937& rng, uint32_t lo, uint32_t hi)
{
    return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
}

// The parameter is the set of flag bits, so each combination runs as a test of its own.
class DeviceContextFill : public ::testing::TestWithParam<unsigned> {
protected:
    // The installed contexts outlive a test, and a failed ASSERT leaves the body early, so the
    // reset belongs here and not at the end of the body.
    void TearDown() override { SetSpanDeviceContexts(nullptr); }
};

TEST_P(DeviceContextFill, MatchesNaiveModelOnRandomSpans)
{
    const unsigned flags = GetParam();
    const int entry = SpanFillIndex(flags, SpanFormatDeviceContext);
    SetSpanDeviceContexts(&Installed);
    ASSERT_EQ(1, SpanFillCanDraw(entry));
    // A fixed seed for each flag set makes a failing span come back under the same number on the
    // next run.
    std::mt19937 rng(0xDC000000u + flags);
    // Bits per pixel of the texture, then of the destination. The 60 spans take the pairs in turn,
    // 15 spans each.
    const int depths[][2] = {{32, 16}, {16, 24}, {24, 16}, {16, 32}};
    for (int n = 0; n < 60; ++n) {
        SCOPED_TRACE("span " + std::to_string(n));
        const auto& pair = depths[n % 4];
        const bool pow2 = flags & SpanPowerOfTwo;
        // Sizes from 1 to 32 when the flag promises a power of two, so that w - 1 is a usable wrap
        // mask; otherwise any width from 1 to 24, such as 10, whose mask 9 could not wrap.
        const int w = pow2 ? 1 << Pick(rng, 0, 5) : int(Pick(rng, 1, 24));
        const int h = pow2 ? 1 << Pick(rng, 0, 5) : int(Pick(rng, 1, 24));
        DibDc texture(w, h, pair[0]);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rolls 0 and 1 give the key colour white and roll 2 gives black, so about a fifth
                // of the texels test the key.
                const uint32_t roll = Pick(rng, 0, 9);
                const COLORREF c = roll < 2 ? RGB(255, 255, 255)
                    : roll < 3              ? RGB(0, 0, 0)
                                            : COLORREF(rng() & 0xFFFFFF);
                SetPixel(texture.dc, x, y, c);
            }
        const int count = int(Pick(rng, 0, 40));
        DibDc dest(64, 4, pair[1]), model(64, 4, pair[1]);
        std::vector<uint8_t> start(size_t(dest.stride) * 4);
        for (auto& b : start)
            b = uint8_t(rng());
        dest.Fill(start);
        model.Fill(start);

        SpanRecord r{};
        r.count = count;
        r.shadeLevel = 31;
        r.y = int32_t(Pick(rng, 0, 3));
        // The upper bound keeps the span inside the 64 pixel row: 40 pixels may start no further
        // right than x = 24.
        r.x = int32_t(Pick(rng, 0, uint32_t(64 - count)));
        // 16.16 fixed point, up to 40 texture widths either side of zero. Even at width 32, with
        // 39 steps of three widths each, the coordinate stays near 5024 texels, well within 32
        // bits.
        r.u = int32_t(Pick(rng, 0, 80 * w)) * 65536 - 40 * w * 65536
            + int32_t(Pick(rng, 0, 0xFFFF));
        r.du = int32_t(Pick(rng, 0, 6 * w * 65536)) - 3 * w * 65536;
        r.v = int32_t(Pick(rng, 0, 80 * h)) * 65536 - 40 * h * 65536;
        r.dv = int32_t(Pick(rng, 0, 4 * 65536)) - 2 * 65536;
        r.uMask = w - 1;
        r.width = w;
        r.vMask = h - 1;
        r.height = h;
        r.keyColor = 0x00FFFFFF;
        r.destPort = reinterpret_cast<Port*>(dest.dc);
        r.texture = reinterpret_cast<K_Offscreen*>(texture.dc);
        r.z = rng();
        r.dz = int32_t(Pick(rng, 0, 2000)) - 1000;
        // Band extra cells on either side of the span act as guards. The tested and the written
        // row are separate, so a depth write cannot influence a later test.
        std::vector<uint32_t> test(size_t(count) + 2 * Band), write(size_t(count) + 2 * Band);
        for (size_t i = 0; i < test.size(); ++i) {
            // Cell Band belongs to pixel 0, so earlier cells step backwards from r.z. The unsigned
            // product wraps modulo 2^32, as the model's own z does.
            const uint32_t z = r.z + uint32_t(int(i) - Band) * uint32_t(r.dz);
            // A third of the cells hide their pixel by one; the others are equal to it or 7 below.
            // Where z is under 7 the subtraction wraps to a large value and hides the pixel
            // instead, which the model follows because it compares the stored cell.
            test[i] = Pick(rng, 0, 2) == 0 ? z + 1 : Pick(rng, 0, 1) ? z : z - 7;
            write[i] = rng();
        }
        std::vector<uint32_t> expectWrite = write;
        for (int i = 0; i < count; ++i) {
            // The 64-bit sum keeps the coordinate exact before it is wrapped or mirrored.
            const int col
                = AxisIndex(int64_t(r.u) + int64_t(i) * r.du, w, flags & SpanMirrorColumns);
            const int row = AxisIndex(int64_t(r.v) + int64_t(i) * r.dv, h, flags & SpanMirrorRows);
            const uint32_t z = r.z + uint32_t(i) * uint32_t(r.dz);
            if (z < test[Band + i])
                continue;
            // Reading the texel back, rather than remembering the colour it was set to, lets the
            // model see what a 16-bit texture made of it.
            const COLORREF c = GetPixel(texture.dc, col, row);
            if ((flags & SpanKeyColor) && c == 0x00FFFFFF)
                continue;
            SetPixel(model.dc, r.x + i, r.y, c);
            expectWrite[Band + i] = z;
        }
        r.depthTest = test.data() + Band;
        r.depthWrite = write.data() + Band;
        SpanFillTable[entry](&r);
        ASSERT_EQ(model.Bytes(), dest.Bytes());
        // Compares the whole row, so skipped pixels and the guard cells must still hold their
        // random values.
        ASSERT_EQ(expectWrite, write);
    }
}

INSTANTIATE_TEST_SUITE_P(AllFlags, DeviceContextFill, ::testing::Range(0u, 16u));

TEST(DeviceContextFillExamples, WhiteIsSkippedOnlyWithTheKeyAndBlackIsDrawn)
{
    SetSpanDeviceContexts(&Installed);
    DibDc texture(2, 1, 32), dest(4, 1, 32);
    SetPixel(texture.dc, 0, 0, RGB(255, 255, 255));
    SetPixel(texture.dc, 1, 0, RGB(0, 0, 0));
    for (unsigned flags : {0u, unsigned(SpanKeyColor)}) {
        for (int x = 0; x < 4; ++x)
            SetPixel(dest.dc, x, 0, RGB(9, 9, 9));
        uint32_t depth[2] = {0, 0};
        SpanRecord r = RowSpan(dest, texture, 2, 2, depth);
        // Two pixels from x = 1 leave pixels 0 and 3 as neighbours that must keep their colour.
        r.x = 1;
        r.du = 65536;
        r.uMask = 1;
        r.keyColor = 0x00FFFFFF;
        SpanFillTable[SpanFillIndex(flags, SpanFormatDeviceContext)](&r);
        EXPECT_EQ(RGB(9, 9, 9), GetPixel(dest.dc, 0, 0));
        EXPECT_EQ(flags ? RGB(9, 9, 9) : RGB(255, 255, 255), GetPixel(dest.dc, 1, 0));
        // A pixel skipped by the key keeps depth 0; a drawn one stores the span's 5.
        EXPECT_EQ(flags ? 0u : 5u, depth[0]);
        EXPECT_EQ(RGB(0, 0, 0), GetPixel(dest.dc, 2, 0));
        EXPECT_EQ(5u, depth[1]);
        EXPECT_EQ(RGB(9, 9, 9), GetPixel(dest.dc, 3, 0));
    }
    SetSpanDeviceContexts(nullptr);
}

// A texel GetPixel cannot read (outside the texture's bitmap) is skipped, not drawn as
// CLR_INVALID, in the members without the key as well.
TEST(DeviceContextFillExamples, UnreadableTexelsAreSkipped)
{
    SetSpanDeviceContexts(&Installed);
    DibDc texture(1, 1, 32), dest(3, 1, 32);
    SetPixel(texture.dc, 0, 0, RGB(10, 20, 30));
    for (int x = 0; x < 3; ++x)
        SetPixel(dest.dc, x, 0, RGB(1, 2, 3));
    uint32_t depth[3] = {0, 0, 0};
    // Wider than the bitmap behind the device context.
    SpanRecord r = RowSpan(dest, texture, 3, 4, depth);
    // One texel per pixel: pixel 0 reads the only column there is, pixels 1 and 2 ask for columns
    // 1 and 2 beyond it.
    r.du = 65536;
    r.uMask = 3;
    SpanFillTable[SpanFillIndex(0, SpanFormatDeviceContext)](&r);
    EXPECT_EQ(RGB(10, 20, 30), GetPixel(dest.dc, 0, 0));
    EXPECT_EQ(RGB(1, 2, 3), GetPixel(dest.dc, 1, 0));
    EXPECT_EQ(RGB(1, 2, 3), GetPixel(dest.dc, 2, 0));
    EXPECT_EQ(5u, depth[0]);
    EXPECT_EQ(0u, depth[1]);
    SetSpanDeviceContexts(nullptr);
}

// Without a way to reach device contexts the fallback cannot draw: it says so and leaves the
// destination and the depth row alone.
TEST(DeviceContextFillExamples, WithoutDeviceContextsNothingIsDrawn)
{
    DibDc texture(1, 1, 32), dest(2, 1, 32);
    SetPixel(dest.dc, 0, 0, RGB(1, 2, 3));
    uint32_t depth[1] = {0};
    SpanRecord r = RowSpan(dest, texture, 1, 1, depth);
    // The texture's context is still available here, so the port alone is what stops the drawing.
    const SpanDeviceContexts noPort{NoDc, DcOfTexture};
    for (const SpanDeviceContexts* source :
        {static_cast<const SpanDeviceContexts*>(nullptr), &noPort}) {
        SetSpanDeviceContexts(source);
        if (!source) {
            EXPECT_EQ(0, SpanFillCanDraw(SpanFormatDeviceContext));
        }
        for (unsigned flags = 0; flags < 16; ++flags)
            SpanFillTable[SpanFillIndex(flags, SpanFormatDeviceContext)](&r);
        EXPECT_EQ(RGB(1, 2, 3), GetPixel(dest.dc, 0, 0));
        EXPECT_EQ(0u, depth[0]);
    }
    // The last source installed is a local of this test, so it must be withdrawn before the test
    // returns.
    SetSpanDeviceContexts(nullptr);
}

} // namespace
