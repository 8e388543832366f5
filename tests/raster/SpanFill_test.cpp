// Every span filler against the naive model, on seeded random spans.
#include "raster/SpanFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "raster/SpanOracle.h"

using namespace span_test;

namespace {

// Both bounds are included, and lo must not exceed hi. How the distribution turns engine output
// into a number is left to each standard library, so a seed repeats a scene only under the same
// library. Adding, dropping or reordering a call changes all the random values drawn after it.
uint32_t PickIn(std::mt19937& rng, uint32_t lo, uint32_t hi)
{
    return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
}
int32_t PickSigned(std::mt19937& rng, int32_t lo, int32_t hi)
{
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
}

// Built on the first call from a fixed seed and kept for the rest of the run, so the pointer
// handed to the global SpanInverseColorTable stays valid across tests.
std::vector<uint32_t>& InverseTable()
{
    static std::vector<uint32_t> table = [] {
        std::mt19937 rng(77);
        std::vector<uint32_t> t(4096);
        for (auto& e : t)
            e = rng();
        return t;
    }();
    return table;
}

// The value the key is compared against, and the texel kinds the random textures favour.
uint32_t KeyTexel(int format, uint32_t key)
{
    // Narrow kinds keep only the bits a texel can hold: a byte key of 0xFFFFFF37 is stored in the
    // texture as 0x37. Triples and quads take the key whole.
    switch (TextureKindOf(format)) {
    case TexKind::Byte:
        return key & 0xFF;
    case TexKind::Word:
        return key & 0xFFFF;
    case TexKind::Planar:
        return key & 0xF;
    default:
        return key;
    }
}

// KeyTexel cuts these to the texel's size: 0x7FFF7FFF becomes 0x7FFF for words, and 0xFFFFFFFF
// becomes 0xFF for bytes and 0xF for planar texels.
uint32_t DefaultKey(int format)
{
    switch (TextureKindOf(format)) {
    case TexKind::Word:
        return 0x7FFF7FFF;
    case TexKind::Triple:
    case TexKind::Quad:
        return 0x00FFFFFF;
    default:
        return 0xFFFFFFFF;
    }
}

uint32_t RandomTexel(int format, std::mt19937& rng)
{
    switch (TextureKindOf(format)) {
    case TexKind::Byte:
        return PickIn(rng, 0, 255);
    case TexKind::Word:
        return PickIn(rng, 0, 0xFFFF);
    case TexKind::Triple:
        return PickIn(rng, 0, 0xFFFFFF);
    case TexKind::Quad:
        return rng();
    case TexKind::Planar:
        return PickIn(rng, 0, 15);
    }
    return 0;
}

// Long spans walk in stretches between wraps; even steps and whole coordinates make a stretch end
// exactly on a period's edge.
SpanScene MakeScene(int format, unsigned flags, std::mt19937& rng, bool longSpans = false)
{
    SpanScene s;
    s.format = format;
    s.flags = flags;
    // Sizes run from 1 to 64 here, so that size - 1 is a usable mask. Without the flag any size
    // from 1 to 40 may come up, and size - 1 in the record's mask fields is then generally no
    // mask.
    if (flags & SpanPowerOfTwo) {
        s.width = 1 << PickIn(rng, 0, 6);
        s.height = 1 << PickIn(rng, 0, 6);
    } else {
        s.width = int(PickIn(rng, 1, 40));
        s.height = int(PickIn(rng, 1, 40));
    }
    // Rows get random slack after their last texel, so a filler that takes the width for the pitch
    // goes wrong. The slack keeps word pitches even and quad pitches a multiple of 4. A planar row
    // holds four planes of one bit a texel, each rounded up to whole bytes: 9 texels need at least
    // 2 bytes a plane and 8 a row.
    switch (TextureKindOf(format)) {
    case TexKind::Byte:
        s.pitch = s.width + int(PickIn(rng, 0, 5));
        break;
    case TexKind::Word:
        s.pitch = 2 * s.width + 2 * int(PickIn(rng, 0, 3));
        break;
    case TexKind::Triple:
        s.pitch = 3 * s.width + int(PickIn(rng, 0, 5));
        break;
    case TexKind::Quad:
        s.pitch = 4 * s.width + 4 * int(PickIn(rng, 0, 3));
        break;
    case TexKind::Planar:
        s.texStride = (s.width + 7) / 8 + int(PickIn(rng, 0, 3));
        s.pitch = 4 * s.texStride;
        break;
    }
    s.texture.resize(size_t(s.pitch) * s.height + Band);
    for (auto& b : s.texture)
        b = uint8_t(rng());

    uint32_t key = DefaultKey(format);
    // A quarter of the scenes replace the default key. For bytes, words and planar texels the bits
    // above the texel's size stay partly or wholly set, so a comparison that forgets to cut the
    // key down finds no match.
    if (PickIn(rng, 0, 3) == 0) {
        switch (TextureKindOf(format)) {
        case TexKind::Byte:
            key = 0xFFFFFF00u | PickIn(rng, 0, 255);
            break;
        case TexKind::Word:
            key = 0x7FFF0000u | PickIn(rng, 0, 0xFFFF);
            break;
        case TexKind::Planar:
            key = 0xFFFFFFF0u | PickIn(rng, 0, 15);
            break;
        default:
            key = PickIn(rng, 0, 0xFFFFFF);
            break;
        }
    }
    const uint32_t keyTexel = KeyTexel(format, key);
    for (int row = 0; row < s.height; ++row)
        for (int col = 0; col < s.width; ++col) {
            // About a fifth of the texels are the key and, for words, quads and triples, a further
            // 8 in 100 are near misses: the top bit flipped, the top byte filled, or the lowest
            // bit flipped. These tell apart fillers that compare too many or too few bits. Byte
            // and planar texels stay random on those rolls.
            const uint32_t roll = PickIn(rng, 0, 99);
            uint32_t t = RandomTexel(format, rng);
            if (roll < 20)
                t = keyTexel;
            else if (roll < 28 && TextureKindOf(format) == TexKind::Word)
                t = keyTexel ^ 0x8000;
            else if (roll < 28 && TextureKindOf(format) == TexKind::Quad)
                t = keyTexel | 0xFF000000u;
            else if (roll < 28 && TextureKindOf(format) == TexKind::Triple)
                t = keyTexel ^ 1;
            s.SetTexel(col, row, t);
        }
    // The row table, and later the record, hold raw pointers into the scene's own vectors.
    // Resizing one of those vectors afterwards would leave them dangling.
    for (int row = 0; row < s.height; ++row)
        s.rows.push_back(s.texture.data() + size_t(row) * s.pitch);

    s.mapA.resize(256);
    s.mapB.resize(256);
    s.map16.resize(256);
    s.map32.resize(256);
    s.otherMap32.resize(256);
    for (int i = 0; i < 256; ++i) {
        s.mapA[i] = uint8_t(rng());
        s.mapB[i] = uint8_t(rng());
        s.map16[i] = uint16_t(rng());
        s.map32[i] = rng();
        s.otherMap32[i] = rng();
    }

    // Coordinates: negative and many periods away, steps up to three periods, some exact.
    int32_t count = int32_t(PickIn(rng, 0, 70));
    // One scene in ten is cut to an empty span or a single pixel, lengths that a plain roll of 0
    // to 70 seldom gives.
    if (PickIn(rng, 0, 9) == 0)
        count = int32_t(PickIn(rng, 0, 1));
    std::function<int32_t(int)> coordinate = [&](int size) {
        // In 16.16 fixed point, this reaches 20 mirrored periods of 2 x size either way. The
        // largest size, 64, gives 2560 texels, or about 168 million, well inside 32 bits.
        const int32_t span = 20 * 2 * size;
        return PickSigned(rng, -span, span) * 65536 + int32_t(PickIn(rng, 0, 0xFFFF));
    };
    std::function<int32_t(int)> delta = [&](int size) -> int32_t {
        // The default takes two rolls in five and steps up to three mirrored periods a pixel, so a
        // filler that wraps by subtracting one period at most once would fail. The other rolls
        // give no step, whole texels, and up to two texels either way.
        switch (PickIn(rng, 0, 4)) {
        case 0:
            return 0;
        case 1:
            return PickSigned(rng, -3, 3) * 65536;
        case 2:
            return PickSigned(rng, -2 * 65536, 2 * 65536);
        default:
            return PickSigned(rng, -3 * 2 * size * 65536, 3 * 2 * size * 65536);
        }
    };
    if (longSpans) {
        count = int32_t(PickIn(rng, 100, 600));
        coordinate = [&](int size) {
            // Half the starts have no fraction. With a step such as 65536 >> 2, such a start meets
            // a texel edge exactly every fourth pixel, and so also lands exactly on the period's
            // edge.
            const int32_t whole = PickSigned(rng, -2 * size, 4 * size);
            return whole * 65536 + (PickIn(rng, 0, 1) ? 0 : int32_t(PickIn(rng, 0, 0xFFFF)));
        };
        delta = [&](int) -> int32_t {
            // Steps are at most one texel and never zero, so a stretch between wraps can last many
            // pixels but the walk still moves.
            const int32_t magnitude
                = PickIn(rng, 0, 1) ? 65536 >> PickIn(rng, 0, 5) : int32_t(PickIn(rng, 1, 0x10000));
            return PickIn(rng, 0, 1) ? magnitude : -magnitude;
        };
    }
    SpanRecord& r = s.rec;
    r.count = count;
    r.shadeLevel = int32_t(PickIn(rng, 0, 31));
    r.y = int32_t(PickIn(rng, 0, 400));
    r.x = int32_t(PickIn(rng, 0, 400));
    r.u = coordinate(s.width);
    r.du = delta(s.width);
    r.v = coordinate(s.height);
    r.dv = delta(s.height);
    r.ditherShift = PickIn(rng, 0, 1) ? 16 : 0;
    r.uMask = s.width - 1;
    r.width = s.width;
    r.vMask = s.height - 1;
    r.height = s.height;
    r.keyColor = key;
    r.rows = s.rows.data();
    r.textureStride = s.texStride;

    // Destination with sentinel bands; the start offset varies bit 1 of the pixel addresses.
    const int bpp = DestBytesPerPixel(format);
    if (format == 0) {
        // Two pixels share a byte and the start picks the half. From 1, four pixels take (1 + 4 +
        // 1) / 2 = 3 bytes.
        s.startBit = int(PickIn(rng, 0, 1));
        s.destStart = Band;
        s.dest.resize(Band + size_t(s.startBit + count + 1) / 2 + Band);
    } else if (format == 12 || format == 13) {
        // Eight pixels share a byte in each of four planes, destStride apart. From position 6, ten
        // pixels take (6 + 10 + 7) / 8 = 2 bytes. The last plane needs only its drawn bytes before
        // the closing band, hence three strides plus bytes.
        s.startBit = int(PickIn(rng, 0, 7));
        const int bytes = (s.startBit + count + 7) / 8;
        s.destStride = bytes + int(PickIn(rng, 0, 5));
        s.destStart = Band;
        s.dest.resize(Band + 3 * size_t(s.destStride) + bytes + Band);
    } else {
        s.destStart = Band + PickIn(rng, 0, 3) * bpp;
        s.dest.resize(s.destStart + size_t(count) * bpp + Band);
    }
    for (auto& b : s.dest)
        b = uint8_t(rng());
    r.dest = s.dest.data() + s.destStart;
    r.planeDest = r.dest;
    r.destStride = s.destStride;

    switch (format) {
    // For formats 2 to 4, colorMapA points at a separate random table, so a filler that mixes up
    // the two maps draws other colours than the model.
    case 2:
        r.colorMapA = s.otherMap32.data();
        r.colorMapB = s.map16.data();
        break;
    case 3:
    case 4:
        r.colorMapA = s.otherMap32.data();
        r.colorMapB = s.map32.data();
        break;
    default:
        r.colorMapA = s.mapA.data();
        r.colorMapB = s.mapB.data();
        break;
    }

    // Depth: cells equal to, just above and below the running depth, zero, and the sign edge.
    r.z = rng();
    switch (PickIn(rng, 0, 3)) {
    case 0:
        r.dz = 0;
        break;
    case 1:
        r.dz = int32_t(rng());
        break;
    default:
        r.dz = PickSigned(rng, -(1 << 20), 1 << 20);
        break;
    }
    s.depthTest.resize(size_t(count) + 2 * Band);
    for (auto& c : s.depthTest)
        c = rng();
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic makes the wrap well defined, where a signed product could overflow.
        // The first pixel's cell lies Band cells in, behind the leading guard.
        const uint32_t z = r.z + uint32_t(i) * uint32_t(r.dz);
        uint32_t& cell = s.depthTest[Band + i];
        switch (PickIn(rng, 0, 6)) {
        case 0:
            cell = z;
            break;
        case 1:
            cell = z + PickIn(rng, 1, 1000);
            break;
        case 2:
            cell = z - PickIn(rng, 1, 1000);
            break;
        case 3:
            cell = 0;
            break;
        case 4:
            cell = rng();
            break;
        default:
            // The cell lands across the sign bit from z: z = 5 gets 0x80000000, and z = 0x80000001
            // gets 0x7FFFFFFF. Signed and unsigned comparisons order such pairs oppositely, so
            // using the wrong one shows.
            cell = (z & 0x80000000u) ? 0x7FFFFFFFu : 0x80000000u;
            break;
        }
    }
    // In a third of the scenes one row serves for both testing and writing. The record's depth
    // pointers are not set here: CheckScene sets them, and a test that calls a filler itself must
    // do so first.
    s.sharedDepth = PickIn(rng, 0, 2) == 0;
    if (s.sharedDepth) {
        s.depthWrite = s.depthTest;
    } else {
        s.depthWrite.resize(s.depthTest.size());
        for (auto& c : s.depthWrite)
            c = rng();
    }
    return s;
}

// Runs the entry on the scene and compares every byte and cell, bands included; then again from
// the same start with the wide path switched off, so that both paths meet the model.
void CheckScene(SpanScene& s, const std::string& what)
{
    SCOPED_TRACE(what);
    // The model draws into copies, so the scene still holds its starting state for the fillers.
    std::vector<uint8_t> expectDest = s.dest;
    std::vector<uint32_t> expectDepth = s.depthWrite;
    RunOracle(s, expectDest, expectDepth);
    const std::vector<uint8_t> destBefore = s.dest;
    const std::vector<uint32_t> testBefore = s.depthTest, writeBefore = s.depthWrite;
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide path allowed" : "wide path off");
        SetSpanFillWide(wide);
        // Each pass needs the starting contents again, since the first has drawn over them. The
        // pointers are then taken afresh, because assigning to a vector may move its storage.
        s.dest = destBefore;
        s.depthTest = testBefore;
        s.depthWrite = writeBefore;
        s.rec.dest = s.dest.data() + s.destStart;
        s.rec.planeDest = s.rec.dest;
        s.rec.depthTest = (s.sharedDepth ? s.depthWrite.data() : s.depthTest.data()) + Band;
        s.rec.depthWrite = s.depthWrite.data() + Band;
        // The start position is a global, not part of the record, so it must be set before each
        // call.
        SpanStartBit = s.startBit;
        const SpanRecord before = s.rec;
        SpanFillTable[SpanFillIndex(s.flags, s.format)](&s.rec);
        // Switched back on before the checks: a failing ASSERT leaves this function at once and
        // would otherwise leave the wide path off for later tests.
        SetSpanFillWide(true);
        EXPECT_EQ(0, std::memcmp(&before, &s.rec, sizeof before)) << "the record changed";
        ASSERT_EQ(expectDest, s.dest);
        ASSERT_EQ(expectDepth, s.depthWrite);
        // With a shared row the filler may write the cells it tests, and the comparison of
        // depthWrite covers them. With separate rows the tested one must come back untouched.
        if (!s.sharedDepth) {
            ASSERT_EQ(testBefore, s.depthTest) << "the test row was written";
        }
    }
}

TEST(SpanFillTable, HoldsTwoHundredTwentyFourDistinctRoutines)
{
    // A set drops repeats, so its size equals the table's only if no two entries share a routine.
    std::set<SpanFill> seen;
    for (SpanFill f : SpanFillTable) {
        ASSERT_NE(nullptr, f);
        seen.insert(f);
    }
    EXPECT_EQ(size_t(SpanFillCount), seen.size());
    // An entry is flags x formats + format, here 15 x 14 + 3. The parameterised tests split
    // entries by the same rule.
    EXPECT_EQ(
        213, SpanFillIndex(SpanMirrorRows | SpanMirrorColumns | SpanKeyColor | SpanPowerOfTwo, 3));
}

class SpanFillEntryTest : public ::testing::TestWithParam<int> {};

TEST_P(SpanFillEntryTest, MatchesNaiveModelOnRandomSpans)
{
    const int entry = GetParam();
    const int format = entry % SpanFormatCount;
    const unsigned flags = unsigned(entry / SpanFormatCount);
    // Set in each test because the table is a global that another test clears, so the result does
    // not hang on the order of tests.
    SpanInverseColorTable = InverseTable().data();
    // Seeding by entry lets a failing entry be run alone and still meet the same spans.
    std::mt19937 rng(0x5EED0000u + uint32_t(entry));
    for (int n = 0; n < 300; ++n) {
        SpanScene s = MakeScene(format, flags, rng);
        CheckScene(s, "entry " + std::to_string(entry) + " span " + std::to_string(n));
        // An ASSERT inside CheckScene only leaves CheckScene, so the loop has to stop itself.
        if (HasFatalFailure())
            return;
    }
}

// Long spans, also through shuffled row tables, whose rows lie evenly apart at most over part of
// the table: the wide path may take such a span only where every row it reaches does.
// Where the processor has that path, the formats that own one must have drawn some of the even
// spans with it.
TEST_P(SpanFillEntryTest, MatchesNaiveModelOnLongSpans)
{
    const int entry = GetParam();
    const int format = entry % SpanFormatCount;
    const unsigned flags = unsigned(entry / SpanFormatCount);
    SpanInverseColorTable = InverseTable().data();
    std::mt19937 rng(0x10260000u + uint32_t(entry));
    int wideEven = 0;
    for (int n = 0; n < 60; ++n) {
        SpanScene s = MakeScene(format, flags, rng, true);
        // Every third scene is shuffled, unless it has two rows or fewer, where any order still
        // has a single step between rows.
        const bool shuffled = n % 3 == 2 && s.height > 2;
        if (shuffled) {
            std::shuffle(s.rows.begin(), s.rows.end(), rng);
            s.rec.rows = s.rows.data();
        } else {
            // Shuffled spans are left out of the count, as whether they may go wide depends on the
            // rows they happen to reach.
            wideEven += SpanFillDrawsWide(entry, &s.rec);
        }
        CheckScene(s,
            "entry " + std::to_string(entry) + " long span " + std::to_string(n)
                + (shuffled ? " (shuffled rows)" : ""));
        if (HasFatalFailure())
            return;
    }
    const bool owns = format == 4 || format == 8 || format == 10;
    // SetSpanFillWide returns whether a wide path is there to use. Without one, or for other
    // formats, no span at all may have been reported as wide.
    if (owns && SetSpanFillWide(true)) {
        EXPECT_GT(wideEven, 0);
    } else {
        EXPECT_EQ(0, wideEven);
    }
}

std::vector<int> DrawingEntries()
{
    std::vector<int> entries;
    // The device context format is left out of the drawing tests, but its entries are still
    // checked for null and for repeats with the rest of the table.
    for (int e = 0; e < SpanFillCount; ++e)
        if (e % SpanFormatCount != SpanFormatDeviceContext)
            entries.push_back(e);
    return entries;
}

INSTANTIATE_TEST_SUITE_P(AllFormats, SpanFillEntryTest, ::testing::ValuesIn(DrawingEntries()),
    [](const ::testing::TestParamInfo<int>& test) {
        // Test names may hold only letters, digits and underscores; entry 213 becomes
        // entry213_format3_flags15.
        return "entry" + std::to_string(test.param) + "_format"
            + std::to_string(test.param % SpanFormatCount) + "_flags"
            + std::to_string(test.param / SpanFormatCount);
    });

// Format 5 without an inverse colour table has nothing to draw with: it says so and draws
// nothing rather than reading through a null table.
TEST(SpanFillTable, FormatFiveWithoutInverseTableDrawsNothing)
{
    std::mt19937 rng(5);
    SpanScene s = MakeScene(5, 0, rng);
    // MakeScene may return an empty span, over which drawing nothing would prove nothing.
    while (s.rec.count < 4)
        s = MakeScene(5, 0, rng);
    // Zero cells keep the depth test from being the likely reason that nothing is drawn.
    for (size_t i = 0; i < s.depthTest.size(); ++i)
        s.depthTest[i] = 0;
    SpanInverseColorTable = nullptr;
    EXPECT_EQ(0, SpanFillCanDraw(5));
    const std::vector<uint8_t> dest = s.dest;
    const std::vector<uint32_t> depth = s.depthWrite;
    s.rec.depthTest = s.depthTest.data() + Band;
    s.rec.depthWrite = s.depthWrite.data() + Band;
    SpanFillTable[5](&s.rec);
    EXPECT_EQ(dest, s.dest);
    EXPECT_EQ(depth, s.depthWrite);
    // Put back for later tests, and to show that the answer for format 5 follows the table's
    // presence. The checks before this are EXPECTs, so a failure there still reaches this line.
    SpanInverseColorTable = InverseTable().data();
    EXPECT_EQ(1, SpanFillCanDraw(5));
    EXPECT_EQ(0, SpanFillCanDraw(-1));
    EXPECT_EQ(0, SpanFillCanDraw(SpanFillCount));
}

} // namespace

namespace {

// Which destination bits a span may touch: bits 2 and 1 of one byte for two pixels from
// position 5; positions 6 and 7 of one group and all of the next for ten pixels from position 6;
// three bytes for four packed pixels from x = 3, keeping the outer nibbles.
struct TouchCase {
    int format;
    int startBit;
    int count;
    std::vector<uint8_t> changeable; // per destination byte (each plane for planar formats)
};

TEST(SpanFillGroups, TouchOnlyTheBitsOfTheSpan)
{
    // The leftmost pixel is the highest bit, so positions 5 and 6 give 0x04 + 0x02 = 0x06. The
    // packed case starts in the low half of a byte and covers 1 + 2 + 1 pixels. Bytes past the end
    // of a list must not change.
    const TouchCase cases[] = {
        {12, 5, 2, {0x06, 0x00}},
        {13, 5, 2, {0x06, 0x00}},
        {12, 6, 10, {0x03, 0xFF, 0x00}},
        {13, 6, 10, {0x03, 0xFF, 0x00}},
        {0, 1, 4, {0x0F, 0xFF, 0xF0, 0x00}},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " from " + std::to_string(c.startBit));
        const int planes = c.format == 0 ? 1 : 4;
        const int stride = 8;
        // Both fills are needed: one shows bits wrongly set, the other bits wrongly cleared.
        for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
            // A texture whose every texel draws the opposite of the fill, so every drawn bit flips.
            std::vector<uint8_t> tex(64, fill ? 0x00 : 0xFF);
            const uint8_t* rows[1] = {tex.data()};
            uint8_t map[256];
            std::memset(map, fill ? 0x00 : 0xFF, sizeof map);
            std::vector<uint8_t> dest(size_t(planes) * stride, fill);
            std::vector<uint32_t> depth(size_t(c.count), 0);
            // Everything not set below stays zero, including v, dv and dz, so the span stays on
            // the only row at one depth.
            SpanRecord r{};
            r.count = c.count;
            r.du = 65536;
            r.uMask = 7;
            r.width = 8;
            r.height = 1;
            r.keyColor = 0x12345678;
            r.rows = rows;
            r.colorMapA = map;
            r.colorMapB = map;
            r.dest = dest.data();
            r.planeDest = dest.data();
            r.destStride = stride;
            r.textureStride = 8;
            // Depth 1 over cells of 0 lets every pixel through, so the depth test leaves no gaps
            // in the expected bits.
            r.z = 1;
            r.depthTest = depth.data();
            r.depthWrite = depth.data();
            SpanStartBit = c.startBit;
            SpanFillTable[SpanFillIndex(0, c.format)](&r);
            for (int k = 0; k < planes; ++k)
                for (int b = 0; b < stride; ++b) {
                    const uint8_t may = b < int(c.changeable.size()) ? c.changeable[size_t(b)] : 0;
                    // Flipping the allowed bits gives the exact result, so a missing pixel fails
                    // as surely as a stray one: 0x06 over a fill of 0xFF must leave 0xF9.
                    EXPECT_EQ(uint8_t(fill ^ may), dest[size_t(k * stride + b)])
                        << "plane " << k << " byte " << b;
                }
        }
    }
}

} // namespace
