#include "platform/RowTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "PortFixture.h"
#include "platform/DynArray.h"
#include "platform/MemoryOffscreen.h"
#include "platform/PixelRows.h"

namespace {

constexpr int kW = 13, kH = 5;

struct PortCase {
    const char* name;
    int display;
    std::function<K_Offscreen*()> make;
    bool memory;
};

class RowTransferTest : public PortFixture {
protected:
    std::vector<PortCase> Ports()
    {
        auto k = [](int depth, int force) {
            return [=] { return NewOffscreen(kW, kH, depth, force); };
        };
        auto memory = [](auto make) {
            return [=]() -> K_Offscreen* {
                auto* o = make();
                const RECT b = {0, 0, kW, kH};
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
    static uint32_t PortColour(K_Offscreen* o, int x, int y)
    {
        return ReadPixelRGB(o->GetPixelFormat(), o->GetPixelMap().rowTable[y], x) & 0xFFFFFF;
    }
    static bool Indexed(K_Offscreen* o)
    {
        const PixelMap& m = o->GetPixelMap();
        return m.planes * m.bitsPerPixel <= 8;
    }
    static DynArray* ListOf(const std::vector<uint32_t>& colours)
    {
        DynArray* list = DynArray::Create(0, sizeof(RGB16), 16);
        for (uint32_t c : colours) {
            const RGB16 rgb{uint16_t((c >> 16 & 0xFF) << 8), uint16_t((c >> 8 & 0xFF) << 8),
                uint16_t((c & 0xFF) << 8)};
            list->Append(&rgb);
        }
        return list;
    }
    // The colour the port keeps for rgb: its own table's exact entry or HSV match.
    static uint32_t Stored(K_Offscreen* o, uint32_t rgb)
    {
        const PixelMap& m = o->GetPixelMap();
        if (!Indexed(o)) {
            if (m.bitsPerPixel != 16)
                return rgb;
            auto widen = [](uint32_t c) { return (c >> 3) << 3 | c >> 5; };
            return widen(rgb >> 16) << 16 | widen(rgb >> 8 & 0xFF) << 8 | widen(rgb & 0xFF);
        }
        int n = 0;
        const uint32_t* table = o->GetColourTable(&n);
        return table[Match(table, n, rgb)] & 0xFFFFFF;
    }
    static int Match(const uint32_t* table, int n, uint32_t rgb)
    {
        for (int i = 0; i < n; ++i)
            if ((table[i] & 0xFFFFFF) == rgb)
                return i;
        DynArray* list = ListOf(std::vector<uint32_t>(table, table + n));
        ColourMatcher m;
        EXPECT_EQ(m.Init(list, 4, 4, 4), 0);
        list->Destroy();
        return m.Match(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
    }
    // Colour of pixel x of a codec row, decoded by hand.
    static uint32_t CodecPixel(
        const uint8_t* row, int depth, int x, const std::vector<uint32_t>& pal)
    {
        switch (depth) {
        case 4:
            return pal[size_t(x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4)];
        case 8:
            return pal[row[x]];
        case 16: {
            const int w = row[2 * x] | row[2 * x + 1] << 8;
            return uint32_t((w >> 10 & 31) << 19 | (w >> 5 & 31) << 11 | (w & 31) << 3);
        }
        case 24:
            return uint32_t(row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x]);
        default:
            return uint32_t(row[4 * x + 2] << 16 | row[4 * x + 1] << 8 | row[4 * x]);
        }
    }
};

// Codec rows of every depth written into every offscreen kind land as the port's own colour of
// each codec pixel; the port's pixels read back into every depth give each pixel's codec value.
TEST_F(RowTransferTest, EveryFormatPairAgreesWithAPerPixelOracle)
{
    std::mt19937 rng(5);
    for (const PortCase& port : Ports()) {
        for (int depth : {4, 8, 16, 24, 32}) {
            SCOPED_TRACE(std::string(port.name) + " codec " + std::to_string(depth));
            UseDisplay(port.display);
            K_Offscreen* o = port.make();
            // A palette of random colours and a few the port holds exactly.
            std::vector<uint32_t> pal;
            const int count = depth == 4 ? 16 : 200;
            int n = 0;
            const uint32_t* portTable = o->GetColourTable(&n);
            for (int i = 0; i < count; ++i)
                pal.push_back(i % 5 == 0 && portTable ? portTable[size_t(i) % size_t(n)] & 0xFFFFFF
                                                      : rng() & 0xFFFFFF);
            DynArray* list = ListOf(pal);
            const int rowBytes = (kW * depth + 7) / 8;
            std::vector<uint8_t> rows(size_t(rowBytes * kH));
            for (auto& b : rows)
                b = uint8_t(rng());
            if (depth == 8)
                for (auto& b : rows)
                    b = uint8_t(b % count);
            RowTransfer* w = o->NewRowTransfer(1, nullptr, depth, list, kTransferTopFirst);
            if (depth == 16 && !port.memory) {
                EXPECT_EQ(w, nullptr); // offscreens with a DC take no 16-bit codec rows
                list->Destroy();
                o->Dispose();
                continue;
            }
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->WriteRows(rows.data(), kH, 0, rowBytes), kH);
            delete w;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const uint32_t c = CodecPixel(&rows[size_t(y * rowBytes)], depth, x, pal);
                    ASSERT_EQ(PortColour(o, x, y), Stored(o, c)) << x << "," << y;
                }

            RowTransfer* r = o->NewRowTransfer(0, nullptr, depth, nullptr, kTransferTopFirst);
            if (depth == 4 && Indexed(o) && o->GetPixelMap().bitsPerPixel == 8) {
                EXPECT_EQ(r, nullptr); // 256 colours do not fit four bits
            } else {
                ASSERT_NE(r, nullptr);
                std::vector<uint8_t> back(size_t(rowBytes * kH), 0xEE);
                EXPECT_EQ(r->ReadRows(back.data(), kH + 3, 0, rowBytes), kH);
                std::vector<uint32_t> codecPal;
                if (depth <= 8) {
                    for (int i = 0; i < r->GetPalette()->GetCount(); ++i) {
                        RGB16 c{};
                        r->GetPalette()->GetItem(i, &c);
                        codecPal.push_back(uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8
                            | (c.blue >> 8));
                    }
                }
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        const uint32_t p = PortColour(o, x, y);
                        uint32_t want = p;
                        if (depth == 16)
                            want = p & 0xF8F8F8;
                        else if (depth <= 8)
                            want = codecPal[size_t(Indexed(o)
                                    ? int(ReadPixelValue(
                                        o->GetPixelFormat(), o->GetPixelMap().rowTable[y], x))
                                    : Match(codecPal.data(), int(codecPal.size()), p))];
                        ASSERT_EQ(CodecPixel(&back[size_t(y * rowBytes)], depth, x, codecPal), want)
                            << x << "," << y;
                    }
                delete r;
            }
            list->Destroy();
            o->Dispose();
        }
    }
}

// Error diffusion, done by hand for one offscreen: each pixel takes the entry nearest to its
// colour plus the error carried to it.
std::vector<int> ReferenceDiffusion(const std::vector<uint32_t>& in, int w, int h,
    const uint32_t* table, int n, bool fine, const std::function<int(uint32_t)>& match)
{
    std::vector<int> out;
    std::vector<int> cur(size_t(w) * 3, 0), next(size_t(w) * 3, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = in[size_t(y * w + x)];
            int want[3];
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp(int(p >> (8 * c) & 0xFF) + cur[size_t(3 * x + c)], 0, 255);
            const int i = match(uint32_t(want[2] << 16 | want[1] << 8 | want[0]));
            out.push_back(i);
            for (int c = 0; c < 3; ++c) {
                const int e = want[c] - int(table[i] >> (8 * c) & 0xFF);
                const int a = fine ? (7 * e) >> 5 : e >> 1, b = fine ? (5 * e) >> 5 : e >> 2,
                          d = fine ? (3 * e) >> 5 : e >> 3, s = fine ? e >> 5 : e >> 3;
                if (x + 1 < w) {
                    cur[size_t(3 * (x + 1) + c)] += a;
                    next[size_t(3 * (x + 1) + c)] += b;
                }
                next[size_t(3 * x + c)] += d;
                if (x > 0)
                    next[size_t(3 * (x - 1) + c)] = s;
            }
        }
        cur.swap(next);
        std::fill(next.begin(), next.end(), 0);
    }
    (void)n;
    return out;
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
        int n = 0;
        const uint32_t* table = o->GetColourTable(&n);
        std::vector<uint32_t> in;
        std::vector<uint8_t> rows;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = y < 8 ? 0x5A7F93u : rng() & 0xFFFFFF;
                in.push_back(c);
                rows.push_back(uint8_t(c));
                rows.push_back(uint8_t(c >> 8));
                rows.push_back(uint8_t(c >> 16));
            }
        RowTransfer* t = o->NewRowTransfer(1, nullptr, 24, nullptr, flags | kTransferTopFirst);
        ASSERT_NE(t, nullptr);
        // Rows arrive in two calls; the carried error spans them.
        EXPECT_EQ(t->WriteRows(rows.data(), 5, 0, w * 3), 5);
        EXPECT_EQ(t->WriteRows(rows.data() + 5 * w * 3, h - 5, 5, w * 3), h - 5);
        delete t;
        const std::vector<int> want = ReferenceDiffusion(in, w, h, table, n,
            (flags & kTransferDiffuse32) != 0, [&](uint32_t c) { return Match(table, n, c); });
        long sum[3] = {0, 0, 0};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int got
                    = int(ReadPixelValue(o->GetPixelFormat(), o->GetPixelMap().rowTable[y], x));
                ASSERT_EQ(got, want[size_t(y * w + x)]) << x << "," << y;
                if (y < 8)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += long(table[got] >> (8 * c) & 0xFF);
            }
        // The flat block's mean comes nearer its colour than the single matched entry does.
        const uint32_t plain = table[Match(table, n, 0x5A7F93)];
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
    delete t;
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c) {
            const int v = row[3 * x + c];
            const int want = std::min(255, int(256 * std::pow(v / 256.0, 0.5)));
            EXPECT_EQ(int(PortColour(o, x, 0) >> (8 * c) & 0xFF), want) << x << " " << c;
        }
    o->Dispose();
}

TEST_F(RowTransferTest, SameListCopiesIndicesAndRowsAreCountedAsDelivered)
{
    UseDisplay(8);
    K_Offscreen* o = NewOffscreen(6, 3, 8);
    RowTransfer* r = o->NewRowTransfer(0, nullptr, 8, nullptr, 0);
    ASSERT_NE(r, nullptr);
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 16);
    r->GetPalette()->CopyTo(list);
    std::vector<uint8_t> rows(18);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t(10 + i * 13);
    RowTransfer* w = o->NewRowTransfer(1, nullptr, 8, list, kTransferDiffuse32);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->WriteRows(rows.data(), 3, 0, 6), 3);
    delete w;
    std::vector<uint8_t> back(18, 0);
    EXPECT_EQ(r->ReadRows(back.data(), 2, 0, 6), 2);
    EXPECT_EQ(r->ReadRows(back.data() + 12, 4, 2, 6), 1); // only one row was left
    EXPECT_EQ(back, rows);
    delete r;
    list->Destroy();
    o->Dispose();
}

TEST(RowConversionTest, ThirtyTwoBitRowsFillExactlyTheirPixels)
{
    const uint8_t row[8] = {1, 2, 3, 99, 4, 5, 6, 98};
    uint8_t bgr[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    CodecRowToRgb(row, 32, 2, nullptr, 0, bgr);
    const uint8_t want[9] = {1, 2, 3, 4, 5, 6, 7, 7, 7};
    EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 9), std::vector<uint8_t>(want, want + 9));
    uint8_t out[12] = {};
    std::fill(out, out + 12, 0xAB);
    RgbToCodecRow(bgr, 32, 2, nullptr, out);
    const uint8_t back[12] = {1, 2, 3, 0, 4, 5, 6, 0, 0xAB, 0xAB, 0xAB, 0xAB};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12), std::vector<uint8_t>(back, back + 12));
    // 4-bit rows: the even pixel in the high nibble.
    const int idx[3] = {1, 2, 3};
    uint8_t four[2] = {0xFF, 0xFF};
    RgbToCodecRow(bgr, 4, 3, idx, four);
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
    static uint32_t Colour(K_Offscreen* o, int x, int y)
    {
        const RGB16 c = o->GetPixel(x, y);
        return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
    }
};

int g_fetches = 0;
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
                    delete w;
                    for (int y = 0; y < kTall; ++y)
                        for (int x = 0; x < kWide; ++x)
                            ASSERT_EQ(Colour(o, x, y), Colour(want, x, y)) << x << "," << y;

                    RowTransfer* r = o->NewRowTransfer(0, nullptr, codec, nullptr, flags);
                    ASSERT_NE(r, nullptr);
                    EXPECT_EQ(&r->Ops(), &kOffscreenTransferOps);
                    r->SetLoadLimit(limit);
                    std::vector<uint8_t> back(size_t(rowBytes) * (kTall + 1), 0xCD);
                    EXPECT_EQ(r->ReadRows(back.data(), 2, 0, rowBytes), 2);
                    EXPECT_EQ(r->ReadRows(back.data() + 2 * rowBytes, kTall, 2, rowBytes),
                        kTall - 2); // only the rows left
                    EXPECT_FALSE(r->LoadCameFromPixels());
                    delete r;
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
        r->SetLoadLimit(4);
        std::vector<uint8_t> back(size_t(kWide) * 3 * kTall);
        EXPECT_EQ(r->ReadRows(back.data(), kTall, 0, kWide * 3), kTall);
        EXPECT_TRUE(r->LoadCameFromPixels());
        delete r;
        for (int t = 0; t < kTall; ++t)
            for (int x = 0; x < kWide; ++x) {
                const uint8_t* p = &back[size_t((t * kWide + x) * 3)];
                EXPECT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0],
                    Colour(o, x, RowOf(t, flags)))
                    << x << "," << t;
            }
    }
    EXPECT_EQ(g_fetches, 4); // two loads per transfer
    RowTransferGetDIBits = GetDIBits;
    // The offscreen is whole again: its DIB section is back in its DC.
    EXPECT_EQ(SelectObject(o->GetDC(), o->GetDibSection()), o->GetDibSection());
    o->Dispose();
}

int CountingGetDIBits(HDC dc, HBITMAP b, UINT first, UINT n, void* bits, BITMAPINFO* i, UINT u)
{
    ++g_fetches;
    return GetDIBits(dc, b, first, n, bits, i, u);
}

// A palettised K_Offscreen is read through its DC too: the rows come at 24 bits and are
// matched back to its own colours, so each delivered index names the pixel's colour.
TEST_F(DcRowTransferTest, IndexedOffscreensAreReadThroughTheirDc)
{
    UseDisplay(8);
    K_Offscreen* indexed = NewOffscreen(kWide, kTall, 8);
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
        EXPECT_FALSE(t->LoadCameFromPixels());
        ASSERT_NE(t->GetPalette(), nullptr);
        std::vector<uint32_t> list;
        for (int32_t i = 0; i < t->GetPalette()->GetCount(); ++i) {
            RGB16 c{};
            t->GetPalette()->GetItem(i, &c);
            list.push_back(
                uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8));
        }
        delete t; // the offscreen's pixels are readable again
        for (int r = 0; r < kTall; ++r)
            for (int x = 0; x < kWide; ++x) {
                const uint8_t index = back[size_t(r * kWide + x)];
                ASSERT_LT(index, list.size());
                ASSERT_EQ(list[index], Colour(indexed, x, RowOf(r, flags))) << x << "," << r;
            }
        EXPECT_EQ(g_fetches, 3); // loads of 3, 3 and 1 rows
    }
    RowTransferGetDIBits = GetDIBits;
    EXPECT_EQ(SelectObject(indexed->GetDC(), indexed->GetDibSection()), indexed->GetDibSection());
    // Writes into it keep to the row table.
    const std::vector<RGB16> grey = {{0, 0, 0}, {0xFF00, 0xFF00, 0xFF00}};
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 4);
    ASSERT_NE(list, nullptr);
    for (const RGB16& c : grey)
        list->Append(&c);
    RowTransfer* w = indexed->NewRowTransfer(1, nullptr, 8, list, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(&w->Ops(), &kMemoryTransferOps);
    delete w;
    list->Destroy();
    indexed->Dispose();
}

TEST_F(DcRowTransferTest, MemoryOffscreensAndPartRowsKeepToTheirRowTables)
{
    const RECT bounds = {0, 0, kWide, kTall};
    for (int depth : {8, 16}) {
        MemoryOffscreen* m = NewMemoryOffscreen(&bounds, depth, nullptr, 0);
        ASSERT_NE(m, nullptr);
        RowTransfer* t = m->NewRowTransfer(0, nullptr, depth, nullptr, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(&t->Ops(), &kMemoryTransferOps) << depth;
        delete t;
        m->Dispose();
    }
    // A rectangle narrower than the offscreen moves through the row table.
    UseDisplay(32);
    K_Offscreen* o = NewOffscreen(kWide, kTall, 32);
    const RECT part = {2, 1, 6, 5};
    RowTransfer* t = o->NewRowTransfer(0, &part, 24, nullptr, kTransferRect);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(&t->Ops(), &kMemoryTransferOps);
    delete t;
    o->Dispose();
}

} // namespace
