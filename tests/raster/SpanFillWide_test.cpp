// The vector paths of formats 4, 8 and 10: which rows they rely on, that their texel reads stay
// inside the rows, and that each path, held to by the switch, draws the model's pixels.
#include "raster/SpanFill.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "raster/SpanOracle.h"

using namespace span_test;

namespace {

const int WideFormats[] = {SpanFormat32From8, SpanFormat32From16, SpanFormat32From32};

// A scene of one of the wide formats on the given texture rows; the texels are set through rows.
SpanScene WideScene(int format, unsigned flags, int width, int height, std::mt19937& rng)
{
    SpanScene s = RandomMapScene(format, flags, width, height, rng);
    SpanRecord& r = s.rec;
    r.shadeLevel = 7;
    r.uMask = width - 1;
    r.width = width;
    r.vMask = height - 1;
    r.height = height;
    r.keyColor = format == 8 ? 0x7FFF7FFF : format == 10 ? 0x00FFFFFF : 0xFFFFFFFF;
    r.colorMapA = s.map32.data();
    r.colorMapB = s.map32.data();
    r.z = 5000;
    r.dz = 1;
    return s;
}

// Rows 20 to 40 lie evenly apart in one texture; every other row points into a decoy texture of
// other texels. Spans that reach only the even rows (in plain and mirrored periods, forwards and
// backwards, near and far from 0) go wide; one more row and they may not. Either way they draw
// what the model draws through the table, so a row the path wrongly took for even would show.
TEST(SpanFillWide, ReliesOnlyOnTheRowsTheSpanReaches)
{
    const bool available = SetSpanFillWide(true);
    std::mt19937 rng(2026);
    const int width = 16, height = 64;
    for (int format : WideFormats)
        for (unsigned flags = 0; flags < 16; ++flags) {
            SCOPED_TRACE("format " + std::to_string(format) + " flags " + std::to_string(flags));
            SpanScene s = WideScene(format, flags, width, height, rng);
            const int pitch = width * WideFormatTexelBytes(format) + 4;
            s.pitch = pitch;
            s.texture.resize(size_t(pitch) * height);
            std::vector<uint8_t> decoy(s.texture.size());
            for (auto& b : s.texture)
                b = uint8_t(rng());
            for (auto& b : decoy)
                b = uint8_t(rng());
            for (int r = 0; r < height; ++r)
                s.rows.push_back(
                    (r >= 20 && r <= 40 ? s.texture.data() : decoy.data()) + size_t(r) * pitch);
            s.rec.rows = s.rows.data();
            const bool mirror = (flags & SpanMirrorRows) != 0;
            for (int period : {-3, -2, 0, 1, 5})
                for (bool backwards : {false, true})
                    for (int reach : {38, 41}) {
                        // Integer v values whose rows are 22 to reach in this period.
                        const bool flipped = mirror && (period & 1) != 0;
                        int64_t first
                            = int64_t(period) * height + (flipped ? height - 1 - reach : 22);
                        int64_t last
                            = int64_t(period) * height + (flipped ? height - 1 - 22 : reach);
                        if (backwards)
                            std::swap(first, last);
                        const int count = 48;
                        s.rec.v = int32_t(first * 65536 + 0x8000);
                        s.rec.dv = int32_t((last - first) * 65536 / (count - 1));
                        s.rec.u = int32_t(rng() % 41) * 65536 - 20 * 65536;
                        s.rec.du = 0x18000;
                        FillSpanTargets(s, count, 3, rng);
                        // The test's own premise: exactly rows 22 to reach are drawn from.
                        int low = height, high = -1;
                        for (int i = 0; i < count; ++i) {
                            const int row = AxisIndex(
                                int64_t(s.rec.v) + int64_t(i) * s.rec.dv, height, mirror);
                            low = std::min(low, row);
                            high = std::max(high, row);
                        }
                        ASSERT_EQ(22, low);
                        ASSERT_EQ(reach, high);
                        const int entry = SpanFillIndex(flags, format);
                        EXPECT_EQ(
                            available && reach <= 40 ? 1 : 0, SpanFillDrawsWide(entry, &s.rec))
                            << "period " << period << (backwards ? " backwards" : "") << " to row "
                            << reach;
                        ExpectSpanDrawsAsModel(s);
                    }
        }
}

// A span told its rows' step draws wide even where it reaches more rows than the per-span check
// would look at (every row of a 128-row texture from sixteen pixels), and draws the model's
// pixels either way; told nothing, it is checked as before and drawn pixel by pixel.
TEST(SpanFillWide, TakesTheRowStepTheCallerGives)
{
    const bool available = SetSpanFillWide(true);
    std::mt19937 rng(62);
    const int width = 16, height = 128, count = 16;
    for (int format : WideFormats)
        for (unsigned flags : {0u, unsigned(SpanPowerOfTwo), unsigned(SpanMirrorRows | SpanKeyColor),
                 unsigned(SpanPowerOfTwo | SpanMirrorRows | SpanMirrorColumns)})
            for (bool told : {false, true}) {
                SCOPED_TRACE("format " + std::to_string(format) + " flags "
                    + std::to_string(flags) + (told ? " told" : " not told"));
                SpanScene s = WideScene(format, flags, width, height, rng);
                const int pitch = width * WideFormatTexelBytes(format) + 8;
                s.pitch = pitch;
                s.texture.resize(size_t(pitch) * height);
                for (auto& b : s.texture)
                    b = uint8_t(rng());
                for (int r = 0; r < height; ++r)
                    s.rows.push_back(s.texture.data() + size_t(r) * pitch);
                s.rec.rows = s.rows.data();
                s.rec.rowStep = told ? SpanRowStep(s.rec.rows, height) : 0;
                ASSERT_EQ(told ? pitch : 0, s.rec.rowStep);
                s.rec.v = 3 * 65536 + 0x4000;
                s.rec.dv = 9 * 65536 + 0x1234;
                s.rec.u = -5 * 65536;
                s.rec.du = 0x14000;
                FillSpanTargets(s, count, 3, rng);
                const int entry = SpanFillIndex(flags, format);
                EXPECT_EQ(available && told ? 1 : 0, SpanFillDrawsWide(entry, &s.rec));
                ExpectSpanDrawsAsModel(s);
            }
}

// The step of a whole row table: the distance between rows when every row keeps it, else 0.
TEST(SpanFillWide, RowStepOfATable)
{
    std::vector<uint8_t> texels(64 * 40);
    auto table = [&](int pitch, int rows) {
        std::vector<const uint8_t*> t;
        for (int r = 0; r < rows; ++r)
            t.push_back(texels.data() + size_t(r) * pitch);
        return t;
    };
    std::vector<const uint8_t*> even = table(40, 64), backwards = table(40, 64),
                                lastOff = table(40, 64), middleOff = table(40, 64), one = table(40, 1),
                                same = table(0, 8);
    std::reverse(backwards.begin(), backwards.end());
    lastOff.back() += 1;
    middleOff[37] -= 40;
    const struct {
        const char* name;
        const uint8_t* const* rows;
        int32_t height;
        intptr_t step;
    } cases[] = {
        {"even", even.data(), 64, 40},
        {"even, fewer rows asked", even.data(), 5, 40},
        {"backwards", backwards.data(), 64, -40},
        {"last row off", lastOff.data(), 64, 0},
        {"last row off, not asked", lastOff.data(), 63, 40},
        {"a middle row off", middleOff.data(), 64, 0},
        {"one row", one.data(), 1, 0},
        {"every row the same", same.data(), 8, 0},
        {"no table", nullptr, 8, 0},
    };
    for (int path : {int(SpanPathPortable), int(SpanPathAvx2), int(SpanPathAvx512)}) {
        const int held = SetSpanFillPath(path);
        for (const auto& c : cases)
            EXPECT_EQ(c.step, SpanRowStep(c.rows, c.height)) << c.name << " on path " << held;
    }
    SetSpanFillPath(SpanFillStartPath());
}

// A texture whose first row starts on an unreadable page, or whose last row ends on one, at the
// narrowest widths the wide path takes: every texel of the first and last row is drawn, and no
// read may leave the rows.
struct GuardedTexture {
    uint8_t* region = nullptr;
    size_t regionBytes = 0;
    uint8_t* texels = nullptr;
    GuardedTexture(size_t bytes, bool flushEnd)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t inner = (bytes + page - 1) / page * page;
        regionBytes = inner + 2 * page;
        void* p = mmap(nullptr, regionBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return;
        region = static_cast<uint8_t*>(p);
        if (mprotect(region + page, inner, PROT_READ | PROT_WRITE) != 0)
            return;
        texels = flushEnd ? region + page + inner - bytes : region + page;
    }
    ~GuardedTexture()
    {
        if (region)
            munmap(region, regionBytes);
    }
};

TEST(SpanFillWide, ReadsStayInsideTheRows)
{
    const bool available = SetSpanFillWide(true);
    std::mt19937 rng(7);
    for (int format : WideFormats)
        for (int width : {4 / WideFormatTexelBytes(format), 4 / WideFormatTexelBytes(format) + 1})
            for (bool flushEnd : {false, true})
                for (unsigned flags :
                    {0u, unsigned(SpanPowerOfTwo) * (width == 4 / WideFormatTexelBytes(format)),
                        unsigned(SpanMirrorColumns | SpanKeyColor)}) {
                    SCOPED_TRACE("format " + std::to_string(format) + " width "
                        + std::to_string(width) + (flushEnd ? " at the end" : " at the start")
                        + " flags " + std::to_string(flags));
                    const int height = 4;
                    const int pitch = width * WideFormatTexelBytes(format);
                    GuardedTexture guarded(size_t(pitch) * height, flushEnd);
                    ASSERT_NE(nullptr, guarded.texels);
                    SpanScene s = WideScene(format, flags, width, height, rng);
                    for (int i = 0; i < pitch * height; ++i)
                        guarded.texels[i] = uint8_t(rng());
                    for (int r = 0; r < height; ++r)
                        s.rows.push_back(guarded.texels + r * pitch);
                    s.rec.rows = s.rows.data();
                    for (int row : {0, height - 1}) {
                        s.rec.u = 0;
                        s.rec.du = 0x8000 / width + 0x1000; // every column, several times over
                        s.rec.v = row * 65536 + 0x4000;
                        s.rec.dv = 0;
                        FillSpanTargets(s, 64, 3, rng);
                        EXPECT_EQ(available ? 1 : 0,
                            SpanFillDrawsWide(SpanFillIndex(flags, format), &s.rec));
                        ExpectSpanDrawsAsModel(s);
                    }
                }
}

// Spans whose length is not a multiple of sixteen, over rows 22 to 38 of a texture whose memory
// holds only those rows, flush against an unreadable page past row 38 (forwards) or before row 22
// (backwards): the lanes of the last group that lie past the span's end would step into the
// unreadable rows, and must not read.
TEST(SpanFillWide, LanesPastTheSpanReadNothing)
{
    const bool available = SetSpanFillWide(true);
    std::mt19937 rng(11);
    const int width = 16, height = 64, top = 22, bottom = 38;
    for (int format : WideFormats)
        for (bool backwards : {false, true})
            for (unsigned flags : {0u, unsigned(SpanPowerOfTwo), unsigned(SpanMirrorRows),
                     unsigned(SpanMirrorColumns | SpanKeyColor)})
                for (int count : {17, 20, 31, 33, 47}) {
                    SCOPED_TRACE("format " + std::to_string(format) + " flags "
                        + std::to_string(flags) + " count " + std::to_string(count)
                        + (backwards ? " backwards" : " forwards"));
                    const int pitch = width * WideFormatTexelBytes(format);
                    const int reached = bottom - top + 1;
                    GuardedTexture guarded(size_t(pitch) * reached, !backwards);
                    ASSERT_NE(nullptr, guarded.texels);
                    for (int i = 0; i < pitch * reached; ++i)
                        guarded.texels[i] = uint8_t(rng());
                    SpanScene s = WideScene(format, flags, width, height, rng);
                    // Rows the span never reaches lie elsewhere, so that only 22 to 38 step evenly.
                    std::vector<uint8_t> decoy(size_t(pitch) * height);
                    for (int r = 0; r < height; ++r)
                        s.rows.push_back(r >= top && r <= bottom
                                ? guarded.texels + size_t(r - top) * pitch
                                : decoy.data() + size_t(r) * pitch);
                    s.rec.rows = s.rows.data();
                    const int64_t first = backwards ? bottom : top;
                    const int64_t last = backwards ? top : bottom;
                    s.rec.v = int32_t(first * 65536 + 0x8000);
                    s.rec.dv = int32_t((last - first) * 65536 / (count - 1));
                    s.rec.u = int32_t(rng() % 16) * 65536;
                    s.rec.du = 0x14000;
                    FillSpanTargets(s, count, 3, rng);
                    int low = height, high = -1;
                    for (int i = 0; i < count; ++i) {
                        const int row = AxisIndex(int64_t(s.rec.v) + int64_t(i) * s.rec.dv, height,
                            (flags & SpanMirrorRows) != 0);
                        low = std::min(low, row);
                        high = std::max(high, row);
                    }
                    ASSERT_EQ(top, low);
                    ASSERT_EQ(bottom, high);
                    EXPECT_EQ(
                        available ? 1 : 0, SpanFillDrawsWide(SpanFillIndex(flags, format), &s.rec));
                    ExpectSpanDrawsAsModel(s);
                }
}

// Narrower rows than one 32-bit read, short spans and uneven tables take the other paths.
TEST(SpanFillWide, DeclinesWhatItCannotDrawSafely)
{
    SetSpanFillWide(true);
    std::mt19937 rng(3);
    SpanScene s = WideScene(SpanFormat32From8, 0, 3, 8, rng);
    s.pitch = 3;
    s.texture.resize(64);
    for (int r = 0; r < 8; ++r)
        s.rows.push_back(s.texture.data() + r * 3);
    s.rec.rows = s.rows.data();
    s.rec.du = 0x4000;
    s.rec.dv = 0x2000;
    FillSpanTargets(s, 64, 3, rng);
    EXPECT_EQ(0, SpanFillDrawsWide(4, &s.rec)) << "a byte texture 3 texels wide";
    s.rec.count = 15;
    EXPECT_EQ(0, SpanFillDrawsWide(10, &s.rec)) << "a 15-pixel span";
    s.rec.count = 64;
    EXPECT_EQ(0, SpanFillDrawsWide(1, &s.rec)) << "format 1 has no wide path";
    EXPECT_EQ(0, SpanFillDrawsWide(-1, &s.rec));
    EXPECT_EQ(0, SpanFillDrawsWide(SpanFillCount, &s.rec));
    // A repeating axis that steps a whole period or more per pixel.
    s.rec.width = s.rec.height = 40;
    s.rec.uMask = s.rec.vMask = 39;
    s.rows.resize(40);
    s.texture.resize(40 * 40);
    for (int r = 0; r < 40; ++r)
        s.rows[size_t(r)] = s.texture.data() + r * 40;
    s.rec.rows = s.rows.data();
    s.rec.du = 0x7FF00000;
    EXPECT_EQ(0, SpanFillDrawsWide(10, &s.rec));
    // Switched off, nothing goes wide.
    s.rec.du = 0x4000;
    const bool available = SetSpanFillWide(true);
    EXPECT_EQ(available ? 1 : 0, SpanFillDrawsWide(10, &s.rec));
    EXPECT_FALSE(SetSpanFillWide(false));
    EXPECT_EQ(0, SpanFillDrawsWide(10, &s.rec));
    SetSpanFillWide(true);
}

// What the processor offers, found by asking for the widest path.
int ProcessorPath()
{
    const int now = SpanFillPath();
    const int widest = SetSpanFillPath(SpanPathAvx512);
    SetSpanFillPath(now);
    return widest;
}

// A scene of one of the wide formats for the path tests: a random texture whose rows lie evenly
// apart, some of whose texels are the key.
SpanScene PathScene(int format, unsigned flags, std::mt19937& rng)
{
    const bool pow2 = (flags & SpanPowerOfTwo) != 0;
    const int w = pow2 ? 16 : 24, h = 32;
    SpanScene s = WideScene(format, flags, w, h, rng);
    s.pitch = w * WideFormatTexelBytes(format) + 8;
    s.texture.resize(size_t(s.pitch) * h);
    for (auto& b : s.texture)
        b = uint8_t(rng());
    for (size_t i = 0; i + 4 <= s.texture.size(); i += 28)
        std::memset(&s.texture[i], 0xFF, 4);
    if (format == 8)
        for (size_t i = 0; i + 2 <= s.texture.size(); i += 28)
            s.texture[i + 1] = 0x7F;
    if (format == 10)
        for (size_t i = 0; i + 4 <= s.texture.size(); i += 28)
            s.texture[i + 3] = 0;
    for (int r = 0; r < h; ++r)
        s.rows.push_back(s.texture.data() + size_t(r) * s.pitch);
    s.rec.rows = s.rows.data();
    return s;
}

// Draws a span of count pixels from a random start and step (forwards or backwards by the parity
// of count) on the path expected, and compares it with the model.
void ExpectPathDrawsAsModel(SpanScene& s, int count, int expected, std::mt19937& rng)
{
    s.rec.u = int32_t(rng() % 200) * 65536 - 100 * 65536 + int32_t(rng() % 65536);
    s.rec.v = int32_t(rng() % 200) * 65536 - 100 * 65536 + int32_t(rng() % 65536);
    const int32_t sign = count % 2 ? -1 : 1;
    s.rec.du = sign * int32_t(0x1000 + rng() % 0x30000);
    s.rec.dv = -sign * int32_t(rng() % 0x20000);
    FillSpanTargets(s, count, 3, rng);
    s.rec.z = 5000 + uint32_t(rng() % 3);
    const int entry = SpanFillIndex(s.flags, s.format);
    ASSERT_EQ(expected != SpanPathPortable ? 1 : 0, SpanFillDrawsWide(entry, &s.rec))
        << "count " << count;
    ExpectSpanDrawsAsModel(s);
}

// Held to each path in turn, every flag combination of the three formats draws spans of every
// length from 16 to 80 (whole groups of sixteen and of eight, and every tail) over evenly spaced
// rows, forwards and backwards, as the model does; a path the processor has draws them on it,
// one it lacks falls back to the next narrower.
TEST(SpanFillPaths, EveryPathDrawsTheModelsPixels)
{
    const int processor = ProcessorPath();
    std::mt19937 rng(37);
    for (int path : {int(SpanPathPortable), int(SpanPathAvx2), int(SpanPathAvx512)}) {
        const int expected = std::min(path, processor);
        ASSERT_EQ(expected, SetSpanFillPath(path));
        ASSERT_EQ(expected, SpanFillPath());
        for (int format : WideFormats)
            for (unsigned flags = 0; flags < 16; ++flags) {
                SCOPED_TRACE("path " + std::to_string(path) + " format " + std::to_string(format)
                    + " flags " + std::to_string(flags));
                SpanScene s = PathScene(format, flags, rng);
                for (int count = 16; count <= 80; ++count) {
                    ExpectPathDrawsAsModel(s, count, expected, rng);
                    if (HasFailure())
                        break;
                }
            }
    }
    SetSpanFillWide(true);
}

// The vector paths draw long spans a chunk of texel offsets at a time (64 or 128 pixels): spans
// that end just before, on and just after one or two chunk boundaries draw as the model does.
TEST(SpanFillPaths, LongSpansDrawTheModelsPixelsAcrossChunks)
{
    const int processor = ProcessorPath();
    std::mt19937 rng(41);
    for (int path : {int(SpanPathPortable), int(SpanPathAvx2), int(SpanPathAvx512)}) {
        const int expected = std::min(path, processor);
        ASSERT_EQ(expected, SetSpanFillPath(path));
        for (int format : WideFormats)
            for (unsigned flags = 0; flags < 16; ++flags) {
                SCOPED_TRACE("path " + std::to_string(path) + " format " + std::to_string(format)
                    + " flags " + std::to_string(flags));
                SpanScene s = PathScene(format, flags, rng);
                for (int count : {127, 128, 129, 143, 144, 145, 255, 256, 257, 300, 301}) {
                    ExpectPathDrawsAsModel(s, count, expected, rng);
                    if (HasFailure())
                        break;
                }
            }
    }
    SetSpanFillWide(true);
}

// KELBOR_SPAN_PATH holds a whole run to one path, so that the tests can run on each; without it
// the run starts on the processor's widest, except that AMD processors with AVX-512 start on
// AVX2, which drew the walk view faster there.
TEST(SpanFillPaths, StartFromTheEnvironmentsPath)
{
    const char* forced = std::getenv("KELBOR_SPAN_PATH");
    const std::string name = forced ? forced : "";
    const int processor = ProcessorPath();
    EXPECT_EQ(processor, SpanFillProcessorPath());
    bool amd = false;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    amd = __builtin_cpu_is("amd");
#endif
    const int preferred = amd ? std::min(processor, int(SpanPathAvx2)) : processor;
    const int expected = name == "portable" ? SpanPathPortable
        : name == "avx2"                    ? std::min(processor, int(SpanPathAvx2))
        : name == "avx512"                  ? processor
                                            : preferred;
    EXPECT_EQ(expected, SpanFillStartPath()) << "KELBOR_SPAN_PATH=" << name;
    EXPECT_EQ(expected != SpanPathPortable, SetSpanFillWide(true));
    EXPECT_EQ(expected, SpanFillPath());
    EXPECT_FALSE(SetSpanFillWide(false));
    EXPECT_EQ(int(SpanPathPortable), SpanFillPath());
    SetSpanFillWide(true);
}

} // namespace
