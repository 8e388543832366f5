/*
 * Checks how pixel rows move between offscreens and codec rows of 4 to 32 bits by comparing
 * transfers with plain per-pixel code. A typical test picks a display, makes an offscreen, opens a
 * transfer on it (direction 1 writes into the offscreen, 0 reads from it), moves rows in one or
 * more calls, and destroys the transfer before it looks at the pixels, because a write can leave
 * its last load pending until then. The hooks for allocation and for GetDIBits are shared by the
 * whole process, so a test that replaces one puts it back before it ends.
 */
#include "platform/RowTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "PortFixture.h"
#include "TransferOracle.h"
#include "platform/BlockAlloc.h"
#include "platform/DynArray.h"
#include "platform/MemoryOffscreen.h"
#include "platform/PixelRows.h"

namespace {

// The odd width makes rows end in awkward places: 13 pixels of 4 bits fill six and a half bytes,
// and 13 of 24 bits fill 39, which is no multiple of four.
constexpr int kW = 13, kH = 5;

// One offscreen kind under test. The display depth must be set before make runs, and memory tells
// the test to expect reversed rows and 16-bit codec support.
struct PortCase {
    const char* name;
    int display;
    std::function<K_Offscreen*()> make;
    bool memory;
};

// Packs each entry as 0xRRGGBB from the high bytes of its 16-bit channels. A null list gives an
// empty vector, so callers can pass the palette of a transfer without checking it.
std::vector<uint32_t> ColoursOf(const DynArray* list)
{
    std::vector<uint32_t> out;
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        RGB16 c{};
        list->GetItem(i, &c);
        out.push_back(uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8));
    }
    return out;
}

class RowTransferTest : public PortFixture {
protected:
    // Returns factories rather than offscreens, so that each one is made only after the test has
    // switched to the display its case names.
    std::vector<PortCase> Ports()
    {
        auto k = [](int depth, int force) {
            return [=] { return NewOffscreen(kW, kH, depth, force); };
        };
        auto memory = [](auto make) {
            return [=]() -> K_Offscreen* {
                auto* o = make();
                const RECT b = {0, 0, kW, kH};
                // EXPECT is used because ASSERT returns without a value, which a lambda returning
                // a pointer does not allow.
                EXPECT_EQ(o->Init(&b, 0, nullptr, 0), 0);
                return o;
            };
        };
        return {
            {"K32", 32, k(-1, 0), false},
            {"K24", 32, k(24, 1), false},
            {"K16", 16, k(-1, 0), false},
            {"K8", 8, k(8, 0), false},
            {"K4", 8, k(4, 0), false},
            {"indexed", 32, memory([] { return new IndexedOffscreen; }), true},
            {"direct", 32, memory([] { return new DirectOffscreen; }), true},
            {"planar", 32, memory([] { return new PlanarOffscreen; }), true},
        };
    }
    // Like PortCase without the memory flag, for tests whose expectations are the same for both
    // indexed kinds.
    struct IndexedCase {
        const char* name;
        int display;
        std::function<K_Offscreen*()> make;
    };
    // The two offscreens holding 8-bit indices: a K_Offscreen on an 8-bit display and the
    // indexed memory kind.
    static std::vector<IndexedCase> IndexedPorts(int width, int height)
    {
        return {
            {"K8 on an 8-bit display", 8, [=] { return NewOffscreen(width, height, 8); }},
            {"indexed memory", 32,
                [=]() -> K_Offscreen* {
                    const RECT bounds = {0, 0, width, height};
                    return NewMemoryOffscreen(&bounds, 8, nullptr, 0);
                }},
        };
    }
    // Reads straight from the row table, past the transfer code under test, and masks off the top
    // byte so that the result compares as 0xRRGGBB.
    static uint32_t PortColour(K_Offscreen* o, int x, int y)
    {
        return ReadPixelRGB(o->GetPixelFormat(), o->GetPixelMap().rowTable[y], x) & 0xFFFFFF;
    }
    // Indices of the offscreen's own colours: the pixels hold them, or they are matched.
    static bool Indexed(K_Offscreen* o)
    {
        const PixelMap& m = o->GetPixelMap();
        // Multiplying by the planes lets a planar layout count by its whole pixel: several planes
        // of one bit each still make an index of at most 8 bits.
        return m.planes * m.bitsPerPixel <= 8;
    }
    // The colour the port keeps for rgb: direct ports as their layout holds it, indexed ones
    // the HSV matcher's entry of their own colours.
    static uint32_t Stored(K_Offscreen* o, uint32_t rgb)
    {
        const PixelMap& m = o->GetPixelMap();
        if (!Indexed(o)) {
            if (m.bitsPerPixel != 16)
                return rgb;
            // A five-bit channel is widened by repeating its top bits in the low ones. 147 keeps
            // 18 in five bits, which gives 144 | 4 = 148, while 255 stays 255.
            auto widen = [](uint32_t c) { return (c >> 3) << 3 | c >> 5; };
            return widen(rgb >> 16) << 16 | widen(rgb >> 8 & 0xFF) << 8 | widen(rgb & 0xFF);
        }
        const std::vector<uint32_t> own = OwnColours(o);
        return own[size_t(MatchedEntry(own, rgb))];
    }
    // Colour of pixel x of a codec row, decoded by hand.
    static uint32_t CodecPixel(
        const uint8_t* row, int depth, int x, const std::vector<uint32_t>& pal)
    {
        switch (depth) {
        case 4:
            // The even pixel sits in the high nibble: x = 0 reads the top half of byte 0 and x = 1
            // its bottom half.
            return pal[size_t(x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4)];
        case 8:
            return pal[row[x]];
        case 16: {
            const int w = row[2 * x] | row[2 * x + 1] << 8;
            // The pixel is a little-endian word with red in bits 10 to 14, green in 5 to 9 and
            // blue in 0 to 4. Each channel is only multiplied by 8, so a full 31 becomes 248 and
            // not 255, unlike the widening in Stored.
            return uint32_t((w >> 10 & 31) << 19 | (w >> 5 & 31) << 11 | (w & 31) << 3);
        }
        case 24:
            // Bytes come blue first, then green and red. The 32-bit case below has the same order
            // and ignores its fourth byte.
            return uint32_t(row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x]);
        default:
            return uint32_t(row[4 * x + 2] << 16 | row[4 * x + 1] << 8 | row[4 * x]);
        }
    }
};

// Codec rows of every depth written into every offscreen kind land as the port's own colour of
// each codec pixel; the port's pixels read back into every depth give each pixel's codec value:
// indices the port holds in the codec's own colours as they are, other colours matched.
TEST_F(RowTransferTest, EveryFormatPairAgreesWithAPerPixelOracle)
{
    // The fixed seed makes a failure repeat with the same palettes and rows.
    std::mt19937 rng(5);
    for (const PortCase& port : Ports()) {
        for (int depth : {4, 8, 16, 24, 32}) {
            SCOPED_TRACE(std::string(port.name) + " codec " + std::to_string(depth));
            UseDisplay(port.display);
            K_Offscreen* o = port.make();
            // A palette of random colours and a few the port holds exactly.
            std::vector<uint32_t> pal;
            const int count = depth == 4 ? 16 : 200;
            const std::vector<uint32_t> own = OwnColours(o);
            for (int i = 0; i < count; ++i)
                pal.push_back(i % 5 == 0 ? own[size_t(i) % own.size()] : rng() & 0xFFFFFF);
            DynArray* list = ColourListOf(pal);
            // Rounds up to whole bytes with no further padding: 13 pixels of 4 bits are 52 bits,
            // and (52 + 7) / 8 gives 7 bytes.
            const int rowBytes = (kW * depth + 7) / 8;
            std::vector<uint8_t> rows(size_t(rowBytes * kH));
            for (auto& b : rows)
                b = uint8_t(rng());
            // The palette has 200 entries here, so random bytes are brought below 200 to stay
            // inside it. Four-bit rows need no such step, since a nibble cannot exceed their 16
            // entries.
            if (depth == 8)
                for (auto& b : rows)
                    b = uint8_t(b % count);
            RowTransfer* w = o->NewRowTransfer(1, nullptr, depth, list, kTransferTopFirst);
            if (depth == 16 && !port.memory) {
                // The refusal is the expected result for this pair, so the case ends here after
                // giving back its list and offscreen.
                EXPECT_EQ(w, nullptr); // offscreens with a DC take no 16-bit codec rows
                list->Destroy();
                o->Dispose();
                continue;
            }
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->WriteRows(rows.data(), kH, 0, rowBytes), kH);
            // The transfer has to end before the pixels are compared, because its last load may
            // not have reached the offscreen yet.
            w->Destroy();
            // The memory kind's reversed order starts at the bottom row.
            auto rowOf = [&](int r) { return port.memory ? kH - 1 - r : r; };
            for (int r = 0; r < kH; ++r)
                for (int x = 0; x < kW; ++x) {
                    const uint32_t c = CodecPixel(&rows[size_t(r * rowBytes)], depth, x, pal);
                    ASSERT_EQ(PortColour(o, x, rowOf(r)), Stored(o, c)) << x << "," << r;
                }

            RowTransfer* rd = o->NewRowTransfer(0, nullptr, depth, nullptr, kTransferTopFirst);
            if (depth == 4 && own.size() > 16) {
                EXPECT_EQ(rd, nullptr); // 256 colours do not fit four bits
            } else {
                ASSERT_NE(rd, nullptr);
                std::vector<uint8_t> back(size_t(rowBytes * kH), 0xEE);
                // Asks for 8 rows of an offscreen that has 5. The buffer has room for just those
                // 5, so the transfer itself must cut the count down.
                EXPECT_EQ(rd->ReadRows(back.data(), kH + 3, 0, rowBytes), kH);
                // The palette is copied out while the transfer is still alive. Its colours turn
                // the indices read back into something that compares with the pixels.
                const std::vector<uint32_t> codecPal = ColoursOf(rd->GetPalette());
                const PixelMap& m = o->GetPixelMap();
                // When codec and port have the same number of index bits, the stored index is
                // expected unchanged. Otherwise the pixel's colour has to go through the matcher.
                const bool sameIndices = depth <= 8 && m.planes * m.bitsPerPixel == depth;
                for (int r = 0; r < kH; ++r)
                    for (int x = 0; x < kW; ++x) {
                        const int y = rowOf(r);
                        // Five-bit channels come as they are, times 8, from a 16-bit row.
                        uint32_t p = PortColour(o, x, y);
                        // PortColour repeats the high bits of a five-bit channel, but the transfer
                        // delivers it only times 8. Masking takes 148 back to 144 so that both
                        // sides agree.
                        if (port.memory && m.bitsPerPixel == 16)
                            p &= 0xF8F8F8;
                        uint32_t want = p;
                        if (depth == 16)
                            want = p & 0xF8F8F8;
                        else if (sameIndices)
                            want = codecPal[ReadPixelValue(o->GetPixelFormat(), m.rowTable[y], x)];
                        else if (depth <= 8)
                            want = codecPal[size_t(MatchedEntry(codecPal, p))];
                        // Comparing decoded colours leaves the padding out: the spare nibble after
                        // 13 four-bit pixels and the fourth byte of a 32-bit pixel are not looked
                        // at here.
                        ASSERT_EQ(CodecPixel(&back[size_t(r * rowBytes)], depth, x, codecPal), want)
                            << x << "," << r;
                    }
                rd->Destroy();
            }
            list->Destroy();
            o->Dispose();
        }
    }
}

// 24-bit rows of an indexed offscreen's own colours are matched as every other colour: the
// stored index is the HSV matcher's, even where the colour stands in the table as it is.
TEST_F(RowTransferTest, OwnColoursAsRgbRowsTakeTheMatchersIndex)
{
    // A single row of 256 pixels gives each entry of the colour table one pixel of its own, so x
    // doubles as the index the colour came from.
    for (const IndexedCase& c : IndexedPorts(256, 1)) {
        SCOPED_TRACE(c.name);
        UseDisplay(c.display);
        K_Offscreen* o = c.make();
        ASSERT_NE(o, nullptr);
        const std::vector<uint32_t> own = OwnColours(o);
        ASSERT_EQ(own.size(), 256u);
        std::vector<uint8_t> row;
        for (uint32_t rgb : own) {
            // Codec rows want blue first, which is the low byte of 0xRRGGBB.
            row.push_back(uint8_t(rgb));
            row.push_back(uint8_t(rgb >> 8));
            row.push_back(uint8_t(rgb >> 16));
        }
        RowTransfer* t = o->NewRowTransfer(1, nullptr, 24, nullptr, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->WriteRows(row.data(), 1, 0, int(row.size())), 1);
        t->Destroy();
        int differing = 0;
        for (int x = 0; x < 256; ++x) {
            const int stored
                = int(ReadPixelValue(o->GetPixelFormat(), o->GetPixelMap().rowTable[0], x));
            // The expected index is the matcher's answer for the colour and not x. A shortcut that
            // looked for an equal table entry first would fail here.
            ASSERT_EQ(stored, MatchedEntry(own, own[size_t(x)])) << x;
            differing += stored != x;
        }
        // Black is the application colour 08 08 08 for the matcher's 4-bit bins.
        EXPECT_GT(differing, 0);
        // With 4-bit bins both 0x00 and 0x08 give 0 after a shift by four, so the matcher cannot
        // tell the two apart and settles on entry 240.
        EXPECT_EQ(MatchedEntry(own, 0x000000), 240);
        o->Dispose();
    }
}

// Indices in the offscreen's own colours pass as they are, in both directions and both orders:
// a write and a read give the rows back, the colours the matcher would move among them too.
TEST_F(RowTransferTest, OwnIndicesMakeTheRoundTripWhole)
{
    for (const IndexedCase& c : IndexedPorts(16, 16))
        for (int flags : {0, int(kTransferTopFirst)}) {
            SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
            UseDisplay(c.display);
            K_Offscreen* o = c.make();
            // The 16 by 16 picture holds each index from 0 to 255 exactly once, so none can be
            // changed without being noticed.
            std::vector<uint8_t> rows(256);
            for (int i = 0; i < 256; ++i)
                rows[size_t(i)] = uint8_t(i);
            // This first read transfer moves no rows. It is opened only to learn the offscreen's
            // own colours, which are copied to a separate list before it ends.
            RowTransfer* r = o->NewRowTransfer(0, nullptr, 8, nullptr, flags);
            ASSERT_NE(r, nullptr);
            DynArray* own = DynArray::Create(0, sizeof(RGB16), 16);
            r->GetPalette()->CopyTo(own);
            r->Destroy();
            RowTransfer* w = o->NewRowTransfer(1, nullptr, 8, own, flags);
            ASSERT_NE(w, nullptr);
            // With the offscreen's own list there is nothing to translate, and Converts must say
            // so. A converting path would send the indices through the matcher and move some of
            // them.
            EXPECT_FALSE(w->Converts());
            EXPECT_EQ(w->WriteRows(rows.data(), 16, 0, 16), 16);
            w->Destroy();
            std::vector<uint8_t> back(256, 0xEE);
            r = o->NewRowTransfer(0, nullptr, 8, own, flags);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->ReadRows(back.data(), 16, 0, 16), 16);
            EXPECT_FALSE(r->Converts());
            // Both directions use the same flags, so the row order cancels out and only the
            // indices are tested. EachKindHasItsOwnRowOrder looks at the order itself.
            EXPECT_EQ(back, rows);
            r->Destroy();
            own->Destroy();
            o->Dispose();
        }
}

TEST_F(RowTransferTest, DiffusionMatchesAReferenceAndFollowsTheInputOnAverage)
{
    UseDisplay(8);
    std::mt19937 rng(9);
    const int w = 24, h = 16;
    for (int flags : std::initializer_list<int>{
             kTransferDiffuse, kTransferDiffuse32, kTransferDiffuse | kTransferDiffuse32}) {
        SCOPED_TRACE(flags);
        K_Offscreen* o = NewOffscreen(w, h, 8);
        const std::vector<uint32_t> table = OwnColours(o);
        std::vector<uint32_t> in;
        std::vector<uint8_t> rows;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The first 8 rows are one flat colour, used for the average below, and the rest
                // are random. The flat rows are written first, so no error from random pixels is
                // carried into them.
                const uint32_t c = y < 8 ? 0x5A7F93u : rng() & 0xFFFFFF;
                in.push_back(c);
                rows.push_back(uint8_t(c));
                rows.push_back(uint8_t(c >> 8));
                rows.push_back(uint8_t(c >> 16));
            }
        RowTransfer* t = o->NewRowTransfer(1, nullptr, 24, nullptr, flags | kTransferTopFirst);
        ASSERT_NE(t, nullptr);
        // At three rows a load, 16 rows need at least six loads, and the split after row 5 does
        // not fall on a multiple of three. An error row lost at either kind of boundary would
        // break the exact comparison.
        t->SetLoadLimit(3);
        // Rows arrive in two calls and several loads; the carried error spans them.
        EXPECT_EQ(t->WriteRows(rows.data(), 5, 0, w * 3), 5);
        EXPECT_EQ(t->WriteRows(rows.data() + 5 * w * 3, h - 5, 5, w * 3), h - 5);
        t->Destroy();
        // The last argument is true whenever kTransferDiffuse32 is set, so with both flags
        // together the result must be that of kTransferDiffuse32.
        const std::vector<int> want
            = ReferenceDiffusion(in, w, h, table, (flags & kTransferDiffuse32) != 0);
        long sum[3] = {0, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int got
                    = int(ReadPixelValue(o->GetPixelFormat(), o->GetPixelMap().rowTable[y], x));
                ASSERT_EQ(got, want[size_t(y * w + x)]) << x << "," << y;
                if (y < 8)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += long(table[size_t(got)] >> (8 * c) & 0xFF);
            }
        // The flat block's mean comes nearer its colour than the single matched entry does.
        const uint32_t plain = table[size_t(MatchedEntry(table, 0x5A7F93))];
        // Both sums add the distance from the target over the three channels: one for the mean of
        // the diffused block, the other for the entry that plain matching would use everywhere.
        double diffused = 0, single = 0;
        for (int c = 0; c < 3; ++c) {
            const double target = double(0x5A7F93 >> (8 * c) & 0xFF);
            diffused += std::abs(double(sum[c]) / (8 * w) - target);
            single += std::abs(double(plain >> (8 * c) & 0xFF) - target);
        }
        EXPECT_LT(diffused, single);
        o->Dispose();
    }
}

TEST_F(RowTransferTest, GammaBrightensWrittenPixels)
{
    K_Offscreen* o = NewOffscreen(4, 1, -1);
    RowTransfer* t = o->NewRowTransfer(1, nullptr, 24, nullptr, kTransferGamma);
    ASSERT_NE(t, nullptr);
    t->SetGamma(2.0);
    const uint8_t row[12] = {0, 0, 0, 64, 64, 64, 128, 200, 255, 10, 20, 30};
    EXPECT_EQ(t->WriteRows(row, 1, 0, 12), 1);
    t->Destroy();
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c) {
            const int v = row[3 * x + c];
            // A gamma of 2 is the exponent 1/2 on a scale of 256: 64 gives 256 * sqrt(0.25) = 128.
            // The small addend keeps a result that should be whole from being cut to the number
            // below when pow lands just under it.
            const int want = std::min(255, int(256 * std::pow(v / 256.0, 0.5) + 1e-9));
            EXPECT_EQ(int(PortColour(o, x, 0) >> (8 * c) & 0xFF), want) << x << " " << c;
        }
    EXPECT_EQ(RowTransfer::GammaValue(0, 1.5), 0);
    EXPECT_EQ(RowTransfer::GammaValue(255, 1.5), 255);
    EXPECT_EQ(RowTransfer::GammaValue(64, 1.5), 101); // 256 * 0.25^(2/3) = 101.6
    // 4 / 256 is 1/64, and 1/64 to the power 2/3 is 1/16, which gives 16. Truncating a
    // floating-point result just below that would answer 15.
    EXPECT_EQ(RowTransfer::GammaValue(4, 1.5), 16); // exactly 16
    o->Dispose();
}

TEST_F(RowTransferTest, ReadsAnswerTheRowsDelivered)
{
    UseDisplay(8);
    K_Offscreen* o = NewOffscreen(6, 3, 8);
    RowTransfer* r = o->NewRowTransfer(0, nullptr, 8, nullptr, 0);
    ASSERT_NE(r, nullptr);
    // Room for four rows of six bytes, one more than the offscreen has.
    std::vector<uint8_t> back(24, 0);
    EXPECT_EQ(r->ReadRows(back.data(), 2, 0, 6), 2);
    // The second argument is the number of rows wanted and the third is the first row, so starting
    // at 2 of 3 leaves one. Starting at 3, right at the end, answers 0 and not an error.
    EXPECT_EQ(r->ReadRows(back.data() + 12, 4, 2, 6), 1); // only one row was left
    EXPECT_EQ(r->ReadRows(back.data(), 4, 3, 6), 0);
    r->Destroy();
    o->Dispose();
}

// The memory kind moves its rows top row first and the offscreen kind bottom row first; the
// order flag reverses both.
TEST_F(RowTransferTest, EachKindHasItsOwnRowOrder)
{
    const RECT bounds = {0, 0, 2, 4};
    for (bool memory : {false, true})
        for (int flags : {0, int(kTransferTopFirst)}) {
            SCOPED_TRACE(std::string(memory ? "memory" : "offscreen") + " flags "
                + std::to_string(flags));
            K_Offscreen* o = memory ? static_cast<K_Offscreen*>(NewMemoryOffscreen(&bounds, 16,
                                          nullptr, 0))
                                    : NewOffscreen(2, 4, -1);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 2; ++x)
                    o->SetPixel(x, y, Rgb(uint8_t(40 * y + 8), 0, 0));
            RowTransfer* t = o->NewRowTransfer(0, nullptr, 24, nullptr, flags);
            ASSERT_NE(t, nullptr);
            // The table of operations shows which of the two paths the set-up chose.
            EXPECT_EQ(&t->Ops(), memory ? &kDirectTransferOps : &kOffscreenTransferOps);
            uint8_t rows[24] = {};
            ASSERT_EQ(t->ReadRows(rows, 4, 0, 6), 4);
            t->Destroy();
            // Memory without the flag and an offscreen with it both start at the top; the other
            // two combinations start at the bottom.
            const bool topFirst = memory != (flags != 0);
            for (int r = 0; r < 4; ++r) {
                const int y = topFirst ? r : 3 - r;
                // Byte 2 of a row is the red of its first pixel, and the row number can be read
                // from it.
                EXPECT_EQ(rows[6 * r + 2], 40 * y + 8) << r;
            }
            o->Dispose();
        }
}

// A memory transfer holds the offscreen's drawing bracket and pixel lock while it lives, so the
// offscreen cannot be re-made under it; the offscreen kind holds its bracket with its DIB section
// out of the DC.
TEST_F(RowTransferTest, ATransferHoldsItsOffscreenUntilItEnds)
{
    const RECT bounds = {0, 0, 8, 8};
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        MemoryOffscreen* m = NewMemoryOffscreen(&bounds, depth, nullptr, 0);
        ASSERT_NE(m, nullptr);
        for (int direction : {0, 1}) {
            RowTransfer* t = m->NewRowTransfer(direction, nullptr, 24, nullptr, 0);
            ASSERT_NE(t, nullptr);
            // One level is the drawing bracket and the other the pixel lock. Both must be gone
            // after Destroy, in either direction.
            EXPECT_EQ(m->GetNestCount(), 2);
            // Alerts of earlier steps are dropped, so the count below covers only the refused
            // Reinit.
            PortAlerts().clear();
            const RECT bigger = {0, 0, 20, 20};
            EXPECT_EQ(m->Reinit(&bigger, depth, 0), -1);
            EXPECT_EQ(PortAlerts().size(), 1u);
            // The refusal must leave the offscreen as it was, because the transfer goes on using
            // its pixels.
            EXPECT_EQ(m->GetWidth(), 8);
            t->Destroy();
            EXPECT_EQ(m->GetNestCount(), 0);
        }
        m->Dispose();
    }
    K_Offscreen* o = NewOffscreen(8, 8, -1);
    RowTransfer* t = o->NewRowTransfer(1, nullptr, 24, nullptr, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(o->GetNestCount(), 1);
    // The DC holds the bitmap it was made with while the transfer has the DIB section.
    HGDIOBJ held = SelectObject(o->GetDC(), o->GetSavedBitmap());
    // SelectObject returns what was selected before. Getting the saved bitmap back shows that it
    // was already in the DC, and selecting it again changes nothing. GDI requires this state for
    // GetDIBits, whose bitmap must not be selected into a DC.
    EXPECT_EQ(held, o->GetSavedBitmap());
    t->Destroy();
    EXPECT_EQ(o->GetNestCount(), 0);
    // The same check the other way round: once the transfer has ended, the DIB section must be in
    // the DC again.
    EXPECT_EQ(SelectObject(o->GetDC(), o->GetDibSection()), o->GetDibSection());
    o->Dispose();
}

// Set-up refuses what it cannot move and gives everything back.
TEST_F(RowTransferTest, SetupRefusesWhatItCannotMove)
{
    const RECT bounds = {0, 0, 8, 8};
    // The entries are all equal on purpose: the number of entries decides, and 17 is one more than
    // four bits can index.
    std::vector<uint32_t> seventeen(17, 0x102030);
    DynArray* many = ColourListOf(seventeen);
    // Rows 4 to 9 start inside the 8-row offscreen and run past its end, so a check of the top
    // edge alone would let this through.
    const RECT outside = {0, 4, 8, 10};
    struct Case {
        const char* name;
        int direction;
        const RECT* rect;
        int depth;
        const DynArray* list;
        int flags;
    } cases[] = {
        {"flag 16 without a rectangle", 0, nullptr, 24, nullptr, kTransferRect},
        {"rows outside the offscreen", 1, &outside, 24, nullptr, kTransferRect},
        {"17 colours in four bits", 1, nullptr, 4, many, 0},
        {"an unknown codec depth", 0, nullptr, 12, nullptr, 0},
    };
    for (bool memory : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (memory ? " (memory)" : ""));
            K_Offscreen* o = memory ? static_cast<K_Offscreen*>(
                                          NewMemoryOffscreen(&bounds, 8, nullptr, 0))
                                    : NewOffscreen(8, 8, -1);
            EXPECT_EQ(o->NewRowTransfer(c.direction, c.rect, c.depth, c.list, c.flags), nullptr);
            // A refusal can come after the bracket was opened or the DIB section taken out, so the
            // test also looks for anything left held.
            EXPECT_EQ(o->GetNestCount(), 0);
            if (!memory) {
                EXPECT_EQ(SelectObject(o->GetDC(), o->GetDibSection()), o->GetDibSection());
            }
            o->Dispose();
        }
    // Offscreens with a DC take no 16-bit codec rows; memory ones do.
    K_Offscreen* k = NewOffscreen(8, 8, -1);
    EXPECT_EQ(k->NewRowTransfer(0, nullptr, 16, nullptr, 0), nullptr);
    k->Dispose();
    MemoryOffscreen* d = NewMemoryOffscreen(&bounds, 16, nullptr, 0);
    RowTransfer* t = d->NewRowTransfer(0, nullptr, 16, nullptr, 0);
    ASSERT_NE(t, nullptr);
    // Codec and offscreen share the 16-bit layout, so rows can be copied as they are.
    EXPECT_FALSE(t->Converts());
    t->Destroy();
    d->Dispose();
    many->Destroy();
}

// Without a list an indexed codec gets the offscreen's own colours: its colour environment's, or
// the 8-bit environment's for offscreens without entries.
TEST_F(RowTransferTest, TheCodecListIsTheOffscreensOwnColours)
{
    const RECT bounds = {0, 0, 8, 8};
    auto* planar = new PlanarOffscreen;
    // Init takes no depth or colours here. PlanarOffscreen brings its own 16 entries, which the
    // size check at the end relies on.
    ASSERT_EQ(planar->Init(&bounds, 0, nullptr, 0), 0);
    K_Offscreen* direct = NewOffscreen(8, 8, -1);
    for (K_Offscreen* o : {static_cast<K_Offscreen*>(planar), direct}) {
        RowTransfer* t = o->NewRowTransfer(0, nullptr, 8, nullptr, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(ColoursOf(t->GetPalette()), OwnColours(o));
        t->Destroy();
    }
    EXPECT_EQ(OwnColours(planar).size(), 16u);
    EXPECT_EQ(OwnColours(direct).size(), 256u);
    planar->Dispose();
    direct->Dispose();
}

TEST_F(RowTransferTest, RowBuffersHalveUntilTheyFit)
{
    // Being static, the limit can be used by the lambda without a capture and changed for each
    // case after the hook is in place.
    static size_t limit = 0;
    BlockAllocFailHook = [](size_t bytes) { return bytes > limit; };
    struct Case {
        int asked;
        int fit;
        // Rows are ten bytes each. With room for 30, a request for 100 goes to 50 and then 25,
        // which fits in 300 bytes; it does not grow back to 30. From 9 with no room the steps are
        // 4, 2, 1 and 0, and the answer is a null buffer.
        int got;
    } cases[] = {{100, 30, 25}, {100, 100, 100}, {7, 1, 1}, {9, 0, 0}};
    for (const Case& c : cases) {
        limit = size_t(c.fit) * 10;
        int32_t rows = c.asked;
        uint8_t* b = AllocRowBuffer(10, &rows);
        EXPECT_EQ(rows, c.got) << c.asked << " " << c.fit;
        EXPECT_EQ(b != nullptr, c.got > 0);
        FreeRowBuffer(b);
    }
    // The hook outlives the test, and the last case left the limit at 0, so any later allocation
    // would be made to fail.
    BlockAllocFailHook = nullptr;
}

TEST(RowConversionTest, ThirtyTwoBitRowsFillExactlyTheirPixels)
{
    const uint8_t row[8] = {1, 2, 3, 99, 4, 5, 6, 98};
    // Two pixels need six bytes. The last three are guards that must keep their 7, and they serve
    // as a third pixel in the 4-bit check below.
    uint8_t bgr[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    CodecRowToRgb(row, 32, 2, nullptr, 0, bgr);
    const uint8_t want[9] = {1, 2, 3, 4, 5, 6, 7, 7, 7};
    EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 9), std::vector<uint8_t>(want, want + 9));
    uint8_t out[12] = {};
    std::fill(out, out + 12, 0xAB);
    RgbToCodecRow(bgr, 32, 2, nullptr, out);
    // The unused fourth byte of each pixel is written as 0 and not left at its fill, and nothing
    // is written after the second pixel.
    const uint8_t back[12] = {1, 2, 3, 0, 4, 5, 6, 0, 0xAB, 0xAB, 0xAB, 0xAB};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12), std::vector<uint8_t>(back, back + 12));
    // 4-bit rows: the even pixel in the high nibble, each the matcher's index.
    DynArray* list = ColourListOf({0x000000, 0x030201, 0x060504, 0x070707});
    ColourMatcher m;
    ASSERT_EQ(m.Init(list, 8, 8, 8), 0);
    // The matcher is used after its list is gone, so it must not need the list once Init has
    // returned.
    list->Destroy();
    uint8_t four[2] = {0xFF, 0xFF};
    RgbToCodecRow(bgr, 4, 3, &m, four);
    // The three pixels are entries 1, 2 and 3 of the list, which pack as 0x12 and 0x30. The buffer
    // started as 0xFF, so the last zero shows that the spare nibble of an odd row is cleared.
    EXPECT_EQ(four[0], 0x12);
    EXPECT_EQ(four[1], 0x30);
}

} // namespace

namespace {

// Direct-colour offscreens move their rows through the DC in loads: against per-pixel reads
// and writes of the same offscreen, on every display model, in both row orders and with loads
// smaller than the picture.
class DcRowTransferTest : public PortFixture {
protected:
    // Seven rows at three a load make loads of 3, 3 and 1, so a short last load is always part of
    // the test. Eleven pixels of 24 bits take 33 bytes, so codec rows are not aligned to four.
    static constexpr int kWide = 11, kTall = 7;
    struct Model {
        const char* name;
        int display;
        int depth;
        int force;
    };
    static std::vector<Model> Models()
    {
        return {{"8-bit display, 24-bit offscreen", 8, 24, 1}, {"16-bit display", 16, -1, 0},
            {"24-bit display", 24, -1, 0}, {"32-bit display", 32, -1, 0},
            {"32-bit display, 24-bit offscreen", 32, 24, 1}};
    }
    // Row r of the transfer's order as an offscreen row.
    static int RowOf(int r, int flags) { return flags & kTransferTopFirst ? r : kTall - 1 - r; }
    // Goes through GetPixel and not the row table, then keeps the high byte of each channel as
    // 0xRRGGBB.
    static uint32_t Colour(K_Offscreen* o, int x, int y)
    {
        const RGB16 c = o->GetPixel(x, y);
        return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
    }
};

int g_fetches = 0;
// GetDIBits reports failure by returning 0, so this sends a read down its fallback path.
int FailingGetDIBits(HDC, HBITMAP, UINT, UINT, void*, BITMAPINFO*, UINT)
{
    ++g_fetches;
    return 0;
}

TEST_F(DcRowTransferTest, ReadsAndWritesAgreeWithPerPixelAccessInLoads)
{
    std::mt19937 rng(11);
    for (const Model& model : Models()) {
        UseDisplay(model.display);
        for (int codec : {24, 32}) {
            for (int flags : {0, int(kTransferTopFirst)}) {
                for (int limit : {0, 3}) {
                    SCOPED_TRACE(std::string(model.name) + " codec " + std::to_string(codec)
                        + " flags " + std::to_string(flags) + " load " + std::to_string(limit));
                    // The twin is made with the same depth and force, so both lose the same colour
                    // bits and can be compared after storing.
                    K_Offscreen* o = NewOffscreen(kWide, kTall, model.depth, model.force);
                    K_Offscreen* want = NewOffscreen(kWide, kTall, model.depth, model.force);
                    const int bytes = codec / 8, rowBytes = kWide * bytes;
                    std::vector<uint8_t> rows(size_t(rowBytes) * kTall);
                    for (uint8_t& b : rows)
                        b = uint8_t(rng());
                    // The oracle: each codec pixel stored one by one into the same kind.
                    for (int r = 0; r < kTall; ++r)
                        for (int x = 0; x < kWide; ++x) {
                            const uint8_t* p = &rows[size_t(r * rowBytes + x * bytes)];
                            // RowOf is applied to the twin's row, which puts codec row r where the
                            // transfer's order should put it.
                            WritePixelRGB(want->GetPixelFormat(),
                                want->GetPixelMap().rowTable[RowOf(r, flags)], x,
                                uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
                        }
                    RowTransfer* w = o->NewRowTransfer(1, nullptr, codec, nullptr, flags);
                    ASSERT_NE(w, nullptr);
                    EXPECT_EQ(&w->Ops(), &kOffscreenTransferOps);
                    w->SetLoadLimit(limit);
                    // Two calls, the second load left pending until the transfer ends.
                    EXPECT_EQ(w->WriteRows(rows.data(), 4, 0, rowBytes), 4);
                    EXPECT_EQ(w->WriteRows(rows.data() + 4 * rowBytes, kTall - 4, 4, rowBytes),
                        kTall - 4);
                    w->Destroy();
                    for (int y = 0; y < kTall; ++y)
                        for (int x = 0; x < kWide; ++x)
                            ASSERT_EQ(Colour(o, x, y), Colour(want, x, y)) << x << "," << y;

                    RowTransfer* r = o->NewRowTransfer(0, nullptr, codec, nullptr, flags);
                    ASSERT_NE(r, nullptr);
                    EXPECT_EQ(&r->Ops(), &kOffscreenTransferOps);
                    r->SetLoadLimit(limit);
                    // The fill shows any byte the read leaves out, among them the fourth byte of
                    // 32-bit pixels, which must come back as 0.
                    std::vector<uint8_t> back(size_t(rowBytes) * (kTall + 1), 0xCD);
                    EXPECT_EQ(r->ReadRows(back.data(), 2, 0, rowBytes), 2);
                    // Asks for 7 rows from row 2 on, of which only 5 exist, and the answer must be
                    // 5.
                    EXPECT_EQ(r->ReadRows(back.data() + 2 * rowBytes, kTall, 2, rowBytes),
                        kTall - 2); // only the rows left
                    // The rows must have come from a fetch through the DC. The per-pixel fallback
                    // would give the same colours and hide a fetch that failed.
                    EXPECT_FALSE(r->LoadCameFromPixels());
                    r->Destroy();
                    for (int t = 0; t < kTall; ++t)
                        for (int x = 0; x < kWide; ++x) {
                            const uint8_t* p = &back[size_t(t * rowBytes + x * bytes)];
                            const uint32_t got = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                            ASSERT_EQ(got, Colour(o, x, RowOf(t, flags))) << x << "," << t;
                            if (codec == 32) {
                                ASSERT_EQ(p[3], 0);
                            }
                        }
                    o->Dispose();
                    want->Dispose();
                }
            }
        }
    }
}

// A picture far taller than the rows converted at a time moves whole, in one call or in many.
TEST_F(DcRowTransferTest, TallPicturesMoveWhole)
{
    constexpr int kRows = 150;
    // Steps of 7 do not divide 150: after 21 full calls a last one moves 3 rows, which is why each
    // count goes through std::min.
    for (int step : {kRows, 7}) {
        SCOPED_TRACE(step);
        K_Offscreen* o = NewOffscreen(3, kRows, 32);
        std::vector<uint8_t> rows(size_t(9) * kRows);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = uint8_t(i * 7 + i / 9);
        RowTransfer* w = o->NewRowTransfer(1, nullptr, 24, nullptr, kTransferTopFirst);
        ASSERT_NE(w, nullptr);
        // The test is about rows converted in portions, so it stops if this pair of formats ever
        // moves without conversion.
        ASSERT_TRUE(w->Converts());
        for (int first = 0; first < kRows; first += step)
            ASSERT_EQ(w->WriteRows(rows.data() + size_t(9 * first), std::min(step, kRows - first),
                          first, 9),
                std::min(step, kRows - first));
        w->Destroy();
        RowTransfer* r = o->NewRowTransfer(0, nullptr, 24, nullptr, kTransferTopFirst);
        ASSERT_NE(r, nullptr);
        std::vector<uint8_t> back(rows.size(), 0);
        for (int first = 0; first < kRows; first += step)
            ASSERT_EQ(r->ReadRows(back.data() + size_t(9 * first), std::min(step, kRows - first),
                          first, 9),
                std::min(step, kRows - first));
        r->Destroy();
        // Whole buffers can be compared, because a 32-bit offscreen holds 24-bit colours without
        // loss.
        EXPECT_EQ(back, rows);
        o->Dispose();
    }
}

TEST_F(DcRowTransferTest, AFailedFetchReadsTheLoadPixelByPixel)
{
    K_Offscreen* o = NewOffscreen(kWide, kTall, 32);
    for (int y = 0; y < kTall; ++y)
        for (int x = 0; x < kWide; ++x)
            o->SetPixel(x, y, Rgb(uint8_t(x * 20), uint8_t(y * 30), uint8_t(x + y)));
    RowTransferGetDIBits = FailingGetDIBits;
    g_fetches = 0;
    for (int flags : {0, int(kTransferTopFirst)}) {
        RowTransfer* r = o->NewRowTransfer(0, nullptr, 24, nullptr, flags);
        ASSERT_NE(r, nullptr);
        // Seven rows at four a load make two loads, of 4 and 3 rows, and each of them tries the
        // fetch once before falling back.
        r->SetLoadLimit(4);
        std::vector<uint8_t> back(size_t(kWide) * 3 * kTall);
        EXPECT_EQ(r->ReadRows(back.data(), kTall, 0, kWide * 3), kTall);
        EXPECT_TRUE(r->LoadCameFromPixels());
        // Colour reads the offscreen itself, so the transfer gives it back before the comparison.
        r->Destroy();
        for (int t = 0; t < kTall; ++t)
            for (int x = 0; x < kWide; ++x) {
                const uint8_t* p = &back[size_t((t * kWide + x) * 3)];
                EXPECT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0],
                    Colour(o, x, RowOf(t, flags)))
                    << x << "," << t;
            }
    }
    EXPECT_EQ(g_fetches, 4); // two loads per transfer
    // The pointer is global, so leaving the failing function in it would push later reads onto the
    // fallback.
    RowTransferGetDIBits = GetDIBits;
    // The offscreen is whole again: its DIB section is back in its DC.
    EXPECT_EQ(SelectObject(o->GetDC(), o->GetDibSection()), o->GetDibSection());
    o->Dispose();
}

// Passes the call on unchanged and only counts it, so the rows are real while the number of loads
// can be checked.
int CountingGetDIBits(HDC dc, HBITMAP b, UINT first, UINT n, void* bits, BITMAPINFO* i, UINT u)
{
    ++g_fetches;
    return GetDIBits(dc, b, first, n, bits, i, u);
}

// A palettised K_Offscreen is read and written through its DC too, one GDI call a load: its own
// indices come as they are, and written rows are matched into its colours.
TEST_F(DcRowTransferTest, IndexedOffscreensMoveTheirRowsThroughTheirDc)
{
    UseDisplay(8);
    K_Offscreen* indexed = NewOffscreen(kWide, kTall, 8);
    // The rest of the test compares stored indices, which makes sense only if the offscreen really
    // has 8 bits a pixel.
    ASSERT_EQ(indexed->GetPixelMap().planes * indexed->GetPixelMap().bitsPerPixel, 8);
    for (int y = 0; y < kTall; ++y)
        for (int x = 0; x < kWide; ++x)
            indexed->SetPixel(x, y, Rgb(uint8_t(x * 23), uint8_t(y * 37), uint8_t(x * y * 5)));
    RowTransferGetDIBits = CountingGetDIBits;
    for (int flags : {0, int(kTransferTopFirst)}) {
        SCOPED_TRACE(flags);
        g_fetches = 0;
        RowTransfer* t = indexed->NewRowTransfer(0, nullptr, 8, nullptr, flags);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(&t->Ops(), &kOffscreenTransferOps);
        t->SetLoadLimit(3);
        std::vector<uint8_t> back(size_t(kWide) * kTall, 0xCD);
        EXPECT_EQ(t->ReadRows(back.data(), kTall, 0, kWide), kTall);
        t->Destroy(); // the offscreen's pixels are readable again
        for (int r = 0; r < kTall; ++r)
            for (int x = 0; x < kWide; ++x)
                ASSERT_EQ(back[size_t(r * kWide + x)],
                    ReadPixelValue(indexed->GetPixelFormat(),
                        indexed->GetPixelMap().rowTable[RowOf(r, flags)], x))
                    << x << "," << r;
        EXPECT_EQ(g_fetches, 3); // loads of 3, 3 and 1 rows
    }
    RowTransferGetDIBits = GetDIBits;
    EXPECT_EQ(SelectObject(indexed->GetDC(), indexed->GetDibSection()), indexed->GetDibSection());
    // Writes go through the DC as well.
    DynArray* list = ColourListOf({0x000000, 0xFFFFFF});
    RowTransfer* w = indexed->NewRowTransfer(1, nullptr, 8, list, kTransferTopFirst);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(&w->Ops(), &kOffscreenTransferOps);
    std::vector<uint8_t> rows(size_t(kWide) * kTall);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(i % 3 == 0);
    EXPECT_EQ(w->WriteRows(rows.data(), kTall, 0, kWide), kTall);
    w->Destroy();
    const std::vector<uint32_t> own = OwnColours(indexed);
    for (int y = 0; y < kTall; ++y)
        for (int x = 0; x < kWide; ++x)
            ASSERT_EQ(Colour(indexed, x, y),
                own[size_t(MatchedEntry(own, rows[size_t(y * kWide + x)] ? 0xFFFFFF : 0))])
                << x << "," << y;
    list->Destroy();
    indexed->Dispose();
}

// Rows picked by a rectangle come from their place in the offscreen; memory offscreens keep to
// their row tables.
TEST_F(DcRowTransferTest, RectangleRowsAndMemoryKinds)
{
    const RECT bounds = {0, 0, kWide, kTall};
    struct Kind {
        int depth;
        const RowTransferOps* ops;
    } kinds[] = {{8, &kIndexedTransferOps}, {16, &kDirectTransferOps}};
    // The codec depth equals the offscreen's depth here, and the memory kinds must still choose
    // their own operations and not those for a DC.
    for (const Kind& k : kinds) {
        MemoryOffscreen* m = NewMemoryOffscreen(&bounds, k.depth, nullptr, 0);
        ASSERT_NE(m, nullptr);
        RowTransfer* t = m->NewRowTransfer(0, nullptr, k.depth, nullptr, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(&t->Ops(), k.ops) << k.depth;
        t->Destroy();
        m->Dispose();
    }
    K_Offscreen* o = NewOffscreen(kWide, kTall, 32);
    for (int y = 0; y < kTall; ++y)
        for (int x = 0; x < kWide; ++x)
            o->SetPixel(x, y, Rgb(uint8_t(10 * y), uint8_t(x), 0));
    // The bottom edge is exclusive, so this picks rows 2, 3 and 4, and GetRows answers 5 - 2 = 3.
    const RECT part = {0, 2, kWide, 5};
    for (int flags : {int(kTransferRect), kTransferRect | kTransferTopFirst}) {
        RowTransfer* t = o->NewRowTransfer(0, &part, 24, nullptr, flags);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetRows(), 3);
        std::vector<uint8_t> back(size_t(kWide) * 3 * 4, 0);
        // Asks for a fourth row that lies outside the rectangle but inside the offscreen. The
        // count must stop at the rectangle.
        EXPECT_EQ(t->ReadRows(back.data(), 4, 0, kWide * 3), 3);
        t->Destroy();
        for (int r = 0; r < 3; ++r) {
            // Codec rows are counted within the rectangle: top first they are rows 2, 3, 4 and
            // otherwise 4, 3, 2. The red byte, 10 * y, tells which one arrived.
            const int y = (flags & kTransferTopFirst) ? 2 + r : 4 - r;
            EXPECT_EQ(back[size_t(r * kWide * 3 + 2)], 10 * y) << r;
        }
    }
    o->Dispose();
}

} // namespace
