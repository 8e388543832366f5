/*
 * Checks PNG writing, reading and image records by comparing them pixel by pixel with files that
 * libpng itself makes or decodes, and then checks which polygon painters and span formats are
 * chosen for each offscreen layout. Test pictures come from one colour formula, so an expected
 * pixel can be computed from its coordinates instead of being stored. Export and Import carry
 * whole files through memory streams and hand back the result code beside the data. The painter
 * tests depend on global state, the display depth, the current port and the current fill routines,
 * so each case sets the display before it makes its offscreen.
 */
#include <gtest/gtest.h>

#include <functional>

#include "apps/gridwork/MediaServices.h"
#include "raster/SpanFormatChoice.h"
#include "codecs/PngCodec.h"
#include "codecs/PngImporter.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/MemoryOffscreen.h"
#include "platform/PortCache.h"
#include "platform/PortDrawing.h"
#include "platform/PixelRows.h"
#include "PngTestFiles.h"
#include "raster/Painters.h"
#include "raster/SpanFill.h"
#include "support/StreamBytes.h"
#include "tests/media/MediaPortFixture.h"
#include "platform/PortFixture.h"
#include "platform/TransferOracle.h"

namespace {

using pngtest::Bytes;

// The static helpers cover one round trip: Paint fills an offscreen, Export turns it into file
// bytes, and Import turns file bytes into a new offscreen. An offscreen from Import belongs to the
// test, which must Dispose it.
class PngTest : public MediaPortFixture {
protected:
    // Each channel wraps at 256, so any size of picture works: (1, 1) gives 0x253501, and at x = 7
    // red is 259 & 255 = 3. The blue product makes a swap of rows and columns show.
    static uint32_t Colour(int x, int y)
    {
        return uint32_t(x * 37 & 0xFF) << 16 | uint32_t(y * 53 & 0xFF) << 8
            | uint32_t((x * y) & 0xFF);
    }
    static void Paint(K_Offscreen* o)
    {
        int n = 0;
        const uint32_t* table = o->GetColourTable(&n);
        for (int y = 0; y < o->GetHeight(); ++y)
            for (int x = 0; x < o->GetWidth(); ++x) {
                // With a colour table the pixels are taken from its own entries, so that no colour
                // has to be approximated when it is set. The steps 5 and 3 make neighbours differ.
                uint32_t rgb = table ? table[(x * 5 + y * 3) % n] : Colour(x, y);
                // Sixteen-bit pixels are cut to the top five bits of each channel beforehand:
                // 0x253501 becomes 0x203000.
                if (o->GetPixelMap().bitsPerPixel == 16 && !table)
                    rgb &= 0xF8F8F8;
                o->SetPixel(x, y, Rgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)));
            }
    }
    // The bytes are returned whatever the result says, so a caller can also check that a refused
    // export left the stream empty.
    static Bytes Export(K_Offscreen* o, int depth, int* result)
    {
        ChunkStream s(1);
        auto* e = new PngExporter;
        e->Init(&s, o);
        *result = e->Export(depth, 0, 0);
        FreeImageFile(e);
        return streambytes::Contents(s);
    }
    // Returns null unless the import answered 0. The depth of -1 leaves the choice to the
    // importer.
    static K_Offscreen* Import(const Bytes& file, int* result, int depth = -1)
    {
        ChunkStream s(0);
        streambytes::Load(s, file);
        auto* i = new PngImporter;
        i->Init(&s);
        *result = i->Import(depth);
        // The picture has to be taken out before the importer is freed on the next line.
        K_Offscreen* o = *result == 0 ? i->TakeOffscreen() : nullptr;
        FreeImageFile(i);
        return o;
    }
    // Rows hold red, green, blue in that order, which the shifts 16, 8 and 0 pick out of Colour.
    static Bytes Gradient24(int w, int h)
    {
        pngtest::Layout s;
        s.width = w;
        s.height = h;
        for (int y = 0; y < h; ++y) {
            Bytes row;
            for (int x = 0; x < w; ++x)
                for (int k : {16, 8, 0})
                    row.push_back(uint8_t(Colour(x, y) >> k));
            s.rows.push_back(row);
        }
        return pngtest::Make(s);
    }
};

// The offscreen is written at three accepted depths and one refused depth, and libpng rather than
// the importer reads the result, so that matching mistakes in writer and reader cannot cancel out.
TEST_F(PngTest, ExportedPicturesReadBackWithLibpng)
{
    K_Offscreen* o = NewOffscreen(13, 7, -1);
    Paint(o);
    // Starting from the failure value means a call that forgets to store its result is caught by
    // the check for 0.
    int r = -1;
    const Bytes rgb = Export(o, 24, &r);
    ASSERT_EQ(r, 0);
    pngtest::Decoded d = pngtest::Read(rgb);
    ASSERT_EQ(d.width, 13);
    ASSERT_EQ(d.height, 7);
    EXPECT_FALSE(d.colormap);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(d.pixels[size_t(y * 13 + x)], Packed(o->GetPixel(x, y))) << x << "," << y;
    // Depths 8 and 16 write palette pictures in the colours of the default environment.
    for (int depth : {8, 16}) {
        const Bytes pal = Export(o, depth, &r);
        ASSERT_EQ(r, 0);
        d = pngtest::Read(pal);
        EXPECT_TRUE(d.colormap);
        const RGB16 c = o->GetPixel(4, 3);
        // A palette picture cannot hold the exact colour, so the expected one is the colour taken
        // to its index and back. The pixel at (4, 3) sits at 3 * 13 + 4 = 43.
        EXPECT_EQ(d.pixels[size_t(3 * 13 + 4)], Packed(Index2Color(Color2Index(c))));
    }
    // Thirty-two bits is not a PNG depth: nothing is written.
    EXPECT_TRUE(Export(o, 32, &r).empty());
    EXPECT_EQ(r, -1);
    o->Dispose();
}

// Each case pairs a file layout with a function giving the expected 0x00RRGGBB at x, y. One loop
// then makes the file, imports it and compares size and pixels.
TEST_F(PngTest, ImportedPicturesMatchTheirFiles)
{
    struct Case {
        const char* name;
        pngtest::Layout layout;
        std::function<uint32_t(int, int)> want;
    };
    std::vector<Case> cases;
    {
        pngtest::Layout s; // grey, 4 bits: each value v is three channels of v * 17
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = 4;
        // Two pixels share a byte, the left one in the high half. Row 1 is 0x34, 0x5F, so its
        // values are 3, 4, 5, 15 and the first pixel must read as 3 * 17 = 0x333333. The largest
        // computed value is 8, which fits in four bits.
        for (int y = 0; y < 3; ++y)
            s.rows.push_back({uint8_t((y * 3) << 4 | (y * 3 + 1)), uint8_t((y * 3 + 2) << 4 | 15)});
        cases.push_back({"grey4", s, [](int x, int y) {
                             const uint32_t v = uint32_t(x == 3 ? 15 : y * 3 + x) * 17;
                             return v << 16 | v << 8 | v;
                         }});
    }
    {
        pngtest::Layout s; // palette with a transparency chunk, which is ignored
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.palette = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}};
        // Entry 0 is fully transparent and entry 1 half so, yet both must come back in their plain
        // palette colours.
        s.transparency = {0, 128};
        for (int y = 0; y < 3; ++y)
            s.rows.push_back({uint8_t(y % 3), uint8_t((y + 1) % 3), 2, 0});
        cases.push_back({"palette", s, [](int x, int y) {
                             const uint32_t c[3] = {0x0A141E, 0xC86432, 0x00FF00};
                             // Repeats the indices of the row bytes above: row 2 holds 2, 0, 2, 0.
                             const int i[4] = {y % 3, (y + 1) % 3, 2, 0};
                             return c[i[x]];
                         }});
    }
    {
        pngtest::Layout s; // sixteen bits per channel: the high bytes
        s.bitDepth = 16;
        for (int y = 0; y < 3; ++y) {
            Bytes row;
            for (int x = 0; x < 4; ++x)
                for (int k : {16, 8, 0}) {
                    row.push_back(uint8_t(Colour(x, y) >> k));
                    // PNG stores the high byte of a sample first. This low byte must leave no
                    // trace: red 0x257F at x = 1 has to read as 0x25.
                    row.push_back(0x7F);
                }
            s.rows.push_back(row);
        }
        cases.push_back({"rgb16", s, Colour});
    }
    {
        pngtest::Layout s; // interlaced: read whole
        // Nine by ten is larger than the 8 by 8 tile of Adam7 in both directions, so the passes
        // also meet incomplete tiles at the right and bottom edges.
        s.width = 9;
        s.height = 10;
        s.interlaced = true;
        for (int y = 0; y < 10; ++y) {
            Bytes row;
            for (int x = 0; x < 9; ++x)
                for (int k : {16, 8, 0})
                    row.push_back(uint8_t(Colour(x, y) >> k));
            s.rows.push_back(row);
        }
        cases.push_back({"interlaced", s, Colour});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int r = -1;
        K_Offscreen* o = Import(pngtest::Make(c.layout), &r);
        ASSERT_EQ(r, 0);
        // Checked before the pointer is used; an ASSERT leaves the test here, where an EXPECT
        // would go on to dereference null.
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->GetWidth(), c.layout.width);
        ASSERT_EQ(o->GetHeight(), c.layout.height);
        for (int y = 0; y < c.layout.height; ++y)
            for (int x = 0; x < c.layout.width; ++x)
                ASSERT_EQ(Packed(o->GetPixel(x, y)), c.want(x, y)) << x << "," << y;
        o->Dispose();
    }
    // One check after the loop covers every case, since nothing clears the alerts between them.
    EXPECT_TRUE(PortAlerts().empty());
}

// Refusal has three visible parts: no offscreen, a result of -1, and an alert that names the
// reason. Files with an alpha channel and data that is no PNG get different alerts.
TEST_F(PngTest, TransparentAndForeignFilesAreRefused)
{
    pngtest::Layout rgba;
    rgba.colorType = PNG_COLOR_TYPE_RGBA;
    rgba.width = 2;
    rgba.height = 1;
    // Two pixels of four bytes each; the grey and alpha row below needs only two bytes a pixel, so
    // four.
    rgba.rows = {Bytes(8, 0x40)};
    pngtest::Layout greyAlpha = rgba;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha.rows = {Bytes(4, 0x40)};
    struct Case {
        Bytes file;
        const char* alert;
    } cases[] = {
        {pngtest::Make(rgba), "Png images with transparency are not supported."},
        {pngtest::Make(greyAlpha), "Png images with transparency are not supported."},
        {Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "This file is not a png image."},
        {Bytes{}, "This file is not a png image."},
    };
    for (const Case& c : cases) {
        // Without this an alert from the case before could satisfy the checks below.
        PortAlerts().clear();
        // Begins at 0 here, the opposite of the success tests, so that the -1 has to come from the
        // import.
        int r = 0;
        EXPECT_EQ(Import(c.file, &r), nullptr);
        EXPECT_EQ(r, -1);
        // Must be an ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(PortAlerts().empty());
        EXPECT_EQ(PortAlerts().back(), c.alert);
    }
}

// The undamaged file is imported first, which shows that the failures below come from the damage
// and not from the picture.
TEST_F(PngTest, TruncatedAndCorruptFilesFailWithoutHarm)
{
    const Bytes good = Gradient24(40, 30);
    int r = 0;
    K_Offscreen* ok = Import(good, &r);
    ASSERT_EQ(r, 0);
    ok->Dispose();
    // Cuts anywhere before the closing chunk; what follows the last row is never needed.
    for (size_t n = 0; n + 16 < good.size(); n += 7) {
        PortAlerts().clear();
        // The first n bytes only, from the empty file upwards. The closing chunk takes 12 bytes
        // and the checksum before it 4, so the loop's limit of 16 makes even the longest cut lose
        // some compressed data.
        K_Offscreen* o = Import(Bytes(good.begin(), good.begin() + long(n)), &r);
        EXPECT_EQ(r, -1) << n;
        EXPECT_EQ(o, nullptr);
        EXPECT_FALSE(PortAlerts().empty()) << n;
    }
    // A damaged byte in the header or the data breaks a checksum or the stream.
    for (size_t at : {size_t(12), size_t(20), size_t(40), good.size() / 2}) {
        Bytes bad = good;
        // XOR with a non-zero value always changes the byte. Offset 12 lies in the type of the
        // header chunk, 20 in the picture's height, and 40 in the type of the chunk that follows
        // the header, which ends at byte 33.
        bad[at] ^= 0x5A;
        K_Offscreen* o = Import(bad, &r);
        EXPECT_EQ(r, -1) << at;
        EXPECT_EQ(o, nullptr);
    }
}

// The file has 24 bits and the display 8, so an import without a requested depth must give 8 bits.
TEST_F(PngTest, ImportAtTheSmallerOfScreenAndFileDepth)
{
    const Bytes file = Gradient24(5, 4);
    UseDisplay(8);
    int r = -1;
    K_Offscreen* o = Import(file, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(o->GetPixelMap().bitsPerPixel, 8);
    // The import diffuses errors from the top left (by halving), each pixel the HSV match of
    // its colour and the error carried to it in the offscreen's own colours.
    std::vector<uint32_t> in;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            in.push_back(Colour(x, y));
    const std::vector<uint32_t> own = OwnColours(o);
    // The reference returns indices, not colours, which is why the comparison below looks each one
    // up in own. Input and answer are both row by row, so (x, y) is at y * 5 + x.
    const std::vector<int> want = ReferenceDiffusion(in, 5, 4, own, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Packed(o->GetPixel(x, y)), own[size_t(want[size_t(y * 5 + x)])])
                << x << "," << y;
    o->Dispose();
}

// Image records with PNG bodies give back their pixels for every kind and depth.
TEST_F(PngTest, PngImageRecordsRoundTrip)
{
    for (const OffscreenKind& c : OffscreenKinds(23, 6)) {
        if (std::string(c.name) == "1")
            continue; // PNG bodies are written from 4 bits up
        SCOPED_TRACE(c.name);
        UseDisplay(c.display);
        K_Offscreen* a = c.make();
        Paint(a);
        ChunkStream w(1);
        // The same method writes and reads, depending on the stream it is given: this one was made
        // with 1 for writing, those made with 0 below are loaded with bytes to read.
        ASSERT_EQ(a->StreamImage(&w, nullptr, kImagePng), 0);
        const Bytes record = streambytes::Contents(w);
        EXPECT_EQ(record[7], kImagePng);
        // The DATA body is a PNG as wide as the picture.
        const size_t data = 16 + 8 + ((record[22] << 8 | record[23]) + 1) / 2 * 2;
        // The offset skips 16 bytes, then a chunk with an 8-byte header whose length is read from
        // its low two bytes, high byte first, and rounded up to even. A length of 41 gives 16 + 8
        // + 42 = 66. Another 8 bytes of header precede the PNG itself.
        ASSERT_LT(data + 16, record.size());
        const pngtest::Decoded d
            = pngtest::Read(Bytes(record.begin() + long(data) + 8, record.end()));
        EXPECT_EQ(d.width, 23);
        EXPECT_EQ(d.height, 6);
        // Memory offscreens read five-bit channels without the low bits the display fills in.
        const uint32_t mask = a->GetPixelMap().bitsPerPixel == 16 ? 0xF8F8F8 : 0xFFFFFF;
        ASSERT_FALSE(d.pixels.empty());
        EXPECT_EQ(d.pixels[5] & mask, Packed(a->GetPixel(5, 0)) & mask);
        K_Offscreen* back = c.make();
        const RECT tiny = {0, 0, 2, 2};
        // The target starts at the wrong size, so the checks for 23 by 6 prove that reading the
        // record resizes it.
        back->Resize(&tiny, 0);
        ChunkStream rs(0);
        streambytes::Load(rs, record);
        ASSERT_EQ(back->StreamImage(&rs, nullptr, 0), 0);
        ASSERT_EQ(back->GetWidth(), 23);
        ASSERT_EQ(back->GetHeight(), 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 23; ++x)
                ASSERT_EQ(Packed(back->GetPixel(x, y)), Packed(a->GetPixel(x, y))) << x << "," << y;
        // A damaged PNG body fails the read cleanly.
        Bytes bad = record;
        // Byte 40 of the PNG, beyond its signature and header chunk, which end at byte 33.
        bad[data + 8 + 40] ^= 0xFF;
        ChunkStream bs(0);
        streambytes::Load(bs, bad);
        EXPECT_EQ(back->StreamImage(&bs, nullptr, 0), -1);
        a->Dispose();
        back->Dispose();
    }
}

// A clip that lets every polygon through unchanged.
class PassClip : public PainterClip {
public:
    bool IsEmpty() const override { return false; }
    int ClipPolygon(
        const PainterVertex* p, int n, ClipVertex** out, uint8_t** flags, int* count, int) override
    {
        Fill(p, n);
        *out = points_.data();
        // The flags pointer may be null, in which case only points and count are handed out.
        if (flags)
            *flags = flags_.data();
        *count = n;
        return 0;
    }
    int ClipPolygonWithValues(const PainterVertex* p, int n, ClipVertex** out, int* count,
        const int32_t* values, int32_t** outValues, int) override
    {
        Fill(p, n);
        // Copied so that the values handed out live as long as the points do, whatever the caller
        // does with its own array.
        values_.assign(values, values + n);
        *out = points_.data();
        *outValues = values_.data();
        *count = n;
        return 0;
    }
    int ClipSegment(ClipVertex*, ClipVertex*) override { return 0; }

private:
    void Fill(const PainterVertex* p, int n)
    {
        points_.clear();
        flags_.assign(size_t(n), 1);
        // Coordinates become 16.16 fixed point, so x = 3 turns into 196608; z is passed on
        // unscaled.
        for (int i = 0; i < n; ++i)
            points_.push_back({p[i].x * 65536, p[i].y * 65536, int32_t(p[i].z)});
    }
    std::vector<ClipVertex> points_;
    std::vector<uint8_t> flags_;
    std::vector<int32_t> values_;
};

// Making an offscreen must install the plain and shaded painters for its depth, and making it
// current while a depth buffer is active must install the depth-buffered one instead.
TEST_F(PngTest, OffscreensSelectThePaintersOfTheirLayout)
{
    struct Case {
        int display, request;
        PortPlainPainter plain;
        PortShadedPainter shaded;
        PortPlainPainter depthPlain;
    } cases[] = {
        {32, -1, FillPolygon32, FillShadedPolygon32, FillPolygonZ32},
        {24, -1, FillPolygon24, FillShadedPolygon24, FillPolygonZ24},
        {16, -1, FillPolygon16, FillShadedPolygon16, FillPolygonZ16},
        {8, 8, FillPolygon8, FillShadedPolygon8, FillPolygonZ8},
        {8, 4, FillPolygon4, FillShadedPolygon4, FillPolygonZ4},
    };
    for (const Case& c : cases) {
        // Gives a readable number for display and request together: 8 and 4 trace as 804, 32 and
        // -1 as 3199.
        SCOPED_TRACE(c.display * 100 + c.request);
        UseDisplay(c.display);
        // Cleared so that the routine found below was installed for this offscreen and is not left
        // from the case before.
        CurrentFillRoutine = nullptr;
        K_Offscreen* o = NewOffscreen(20, 20, c.request);
        ASSERT_NE(LastPainterPair(), nullptr);
        EXPECT_EQ(o->GetFastFlag(), 1);
        EXPECT_EQ(CurrentFillRoutine, c.plain);
        EXPECT_EQ(CurrentTexturedFillRoutine, c.shaded);
        // The depth-buffered pair only while the depth buffer is active.
        DepthBufferActiveHook = [] { return 1; };
        CurrentFillRoutine = nullptr;
        // The choice is made when a port becomes current, so the port has to be set again after
        // the hook changes.
        EXPECT_EQ(SetCurrentPort(o), c.depthPlain ? 1 : 0);
        EXPECT_EQ(CurrentFillRoutine, c.depthPlain);
        DepthBufferActiveHook = nullptr;
        o->Dispose();
    }
    EXPECT_EQ(IsFlashGraphicsAvailable(), 1);
    PlanarOffscreen planar;
    const RECT b = {0, 0, 8, 8};
    ASSERT_EQ(planar.Init(&b, 4, nullptr, 0), 0);
    EXPECT_EQ(SelectFillRoutines(&planar), 1);
    EXPECT_EQ(CurrentFillRoutine, FillPolygonPlanar);
    EXPECT_NE(std::string(LastPainterPair()->name).find("planes"), std::string::npos);
    UseDisplay(8);
    K_Offscreen* mono = NewOffscreen(8, 8, 1);
    // One bit per pixel has no painter pair, and both the flag and the null pair have to say so.
    EXPECT_EQ(mono->GetFastFlag(), 0);
    EXPECT_EQ(LastPainterPair(), nullptr);
    mono->Dispose();
}

// Calls the routine through the global pointer, as installed by BeginDraw, and checks the pixels
// it leaves: red inside the square, the white background untouched outside it.
TEST_F(PngTest, InstalledPainterFillsTheCurrentOffscreen)
{
    const std::pair<int, int> layouts[] = {{32, -1}, {16, -1}, {8, 8}, {8, 4}};
    for (const auto& [display, request] : layouts) {
        SCOPED_TRACE(display * 100 + request);
        UseDisplay(display);
        K_Offscreen* o = NewOffscreen(16, 12, request);
        o->BeginDraw();
        // A white background lets the count below treat every other colour as painted.
        PortSetForeColor(Rgb(0xFF, 0xFF, 0xFF));
        const RECT all = {0, 0, 16, 12};
        PortPaintRect(&all);
        ASSERT_EQ(CurrentPort, o);
        const PainterVertex square[4] = {{3, 2, 0}, {11, 2, 0}, {11, 9, 0}, {3, 9, 0}};
        const RGB16 red = Rgb(0xFF, 0, 0);
        PassClip clip;
        EXPECT_EQ(CurrentFillRoutine(o, square, 4, &red, nullptr, &clip, kPaintFill, 0), 1);
        o->EndDraw();
        int painted = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                if (Packed(o->GetPixel(x, y)) != 0xFFFFFFu) {
                    ++painted;
                    // Both end coordinates are allowed, because the test does not fix whether the
                    // right and bottom edges belong to the polygon.
                    ASSERT_TRUE(x >= 3 && x <= 11 && y >= 2 && y <= 9) << x << "," << y;
                    ASSERT_EQ(Packed(o->GetPixel(x, y)), 0xFF0000u);
                }
        // The square spans 8 by 7 pixels, or 9 by 8 with all edges included. The minimum of 42
        // tolerates a missing row and column but not a hole of any size.
        EXPECT_GE(painted, 7 * 6);
        EXPECT_EQ(Packed(o->GetPixel(7, 5)), 0xFF0000u);
        o->Dispose();
    }
}

// The four-plane layout: an index's bit k lives in plane k, the leftmost pixel in bit 7.
TEST_F(PngTest, InstalledPainterFillsAPlanarOffscreen)
{
    UseDisplay(8);
    PlanarOffscreen planar;
    const RECT b = {0, 0, 40, 12};
    ASSERT_EQ(planar.Init(&b, 4, nullptr, 0), 0);
    planar.BeginDraw();
    ASSERT_EQ(CurrentPort, &planar);
    ASSERT_EQ(CurrentFillRoutine, FillPolygonPlanar);
    // Pixels are read straight from the row table here; the four planes of a row follow each
    // other, rowBytes apart, so clearing 4 * rowBytes from the row's start sets every index to 0.
    const PixelMap& m = planar.GetPixelMap();
    for (int y = 0; y < 12; ++y)
        std::fill(m.rowTable[y], m.rowTable[y] + 4 * m.rowBytes, 0);
    const PainterVertex square[4] = {{5, 2, 0}, {35, 2, 0}, {35, 9, 0}, {5, 9, 0}};
    const RGB16 red = Rgb(0xFF, 0, 0);
    const int want = GetColorEnvironment(4)->IndexOf(red);
    // Index 0 is the cleared background, so red must map to another index or painted pixels could
    // not be told apart.
    ASSERT_NE(want, 0);
    PassClip clip;
    EXPECT_EQ(CurrentFillRoutine(&planar, square, 4, &red, nullptr, &clip, kPaintFill, 0), 1);
    int painted = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) {
            // The index is put together from one bit per plane. At x = 10 that is byte 1, shifted
            // right by 5, in each plane; bits set in planes 0 and 2 give index 5.
            int index = 0;
            for (int k = 0; k < 4; ++k)
                index |= (m.rowTable[y][k * m.rowBytes + x / 8] >> (7 - (x & 7)) & 1) << k;
            if (index == 0)
                continue;
            ++painted;
            ASSERT_TRUE(x >= 5 && x <= 35 && y >= 2 && y <= 9) << x << "," << y;
            ASSERT_EQ(index, want) << x << "," << y;
        }
    // Thirty columns by seven rows, the square without its right and bottom edges: at least 210
    // pixels, and at most 31 * 8 = 248 by the bounds checked above.
    EXPECT_GE(painted, 30 * 7);
    planar.EndDraw();
}

// The format depends on the offscreen's depth as well as the texture's. Pairs with no format of
// their own, such as a 32-bit texture on a 24-bit offscreen or any 1-bit offscreen here, fall to
// SpanFormatDeviceContext.
TEST_F(PngTest, SpanFormatsFollowDestinationAndTexture)
{
    struct Case {
        int display, request, texture, format;
    } cases[] = {
        {32, -1, 8, SpanFormat32From8},
        {32, -1, 16, SpanFormat32From16},
        {32, -1, 32, SpanFormat32From32},
        {32, 24, 24, SpanFormat24From24},
        {32, 24, 32, SpanFormatDeviceContext},
        {24, -1, 24, SpanFormat24From24},
        {16, -1, 8, SpanFormat16From8},
        {16, -1, 16, SpanFormat16From16},
        {8, 8, 8, SpanFormat8From8},
        {8, 8, 16, SpanFormat8From16},
        {8, 4, 8, SpanFormatPacked4From8},
        {8, 1, 8, SpanFormatDeviceContext},
    };
    for (const Case& c : cases) {
        UseDisplay(c.display);
        K_Offscreen* o = NewOffscreen(8, 8, c.request);
        EXPECT_EQ(SpanFormatFor(o, c.texture, 1), c.format)
            << c.display << " " << c.request << " " << c.texture;
        o->Dispose();
    }
    PlanarOffscreen planar;
    const RECT b = {0, 0, 8, 8};
    ASSERT_EQ(planar.Init(&b, 4, nullptr, 0), 0);
    EXPECT_EQ(SpanFormatFor(&planar, 8, 1), SpanFormatPlanarFrom8);
    // On the same planar offscreen the last two arguments decide: 8 and 1 give the source of eight
    // bits, 1 and 4 the planar source.
    EXPECT_EQ(SpanFormatFor(&planar, 1, 4), SpanFormatPlanarFromPlanar);
}

} // namespace

namespace {

TEST_F(PngTest, PngBodyOfAnotherSizeThanTheRecordIsRefused)
{
    K_Offscreen* a = NewOffscreen(5, 4, -1);
    ChunkStream w(1);
    ASSERT_EQ(a->StreamImage(&w, nullptr, kImagePng), 0);
    Bytes record = streambytes::Contents(w);
    // Changes the low byte of the width, which is stored high byte first; the PNG body and its
    // checksums stay valid, so only the comparison of the two sizes can refuse it.
    record[1] = 9; // the record now claims 9 columns; its PNG still has 5
    K_Offscreen* back = NewOffscreen(2, 2, -1);
    ChunkStream r(0);
    streambytes::Load(r, record);
    EXPECT_EQ(back->StreamImage(&r, nullptr, 0), -1);
    // The refused record must leave the target at the size it had.
    EXPECT_EQ(back->GetWidth(), 2);
    a->Dispose();
    back->Dispose();
}

} // namespace

namespace {

// Rows move in bands of any size with the same result as one band, reading and writing.
TEST_F(PngTest, CodecRowsMoveInBands)
{
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        pngtest::Layout layout;
        layout.width = 5;
        layout.height = 10;
        layout.interlaced = interlaced;
        for (int y = 0; y < 10; ++y) {
            Bytes row;
            for (int x = 0; x < 5; ++x)
                for (int k : {16, 8, 0})
                    row.push_back(uint8_t(Colour(x, y) >> k));
            layout.rows.push_back(row);
        }
        const Bytes file = pngtest::Make(layout);
        ChunkStream s(0);
        streambytes::Load(s, file);
        PngCodec codec;
        ASSERT_EQ(codec.Decode(&s), 0);
        ASSERT_EQ(codec.GetDepth(), 24);
        const int rowBytes = codec.GetRowBytes();
        Bytes all(size_t(rowBytes) * 10);
        int first = 0;
        while (first < 10) {
            const int got
                = codec.ReadRows(all.data() + size_t(first) * rowBytes, 3, first, rowBytes);
            // The calls return 3, 3, 3 and 1. The last one must be trimmed to the rows left, since
            // all has room for exactly ten. The ASSERT also ends the loop if no rows come, which
            // would otherwise repeat forever.
            ASSERT_EQ(got, std::min(3, 10 - first));
            first += got;
        }
        // Asking beyond the last row is answered with 0 rows, not with an error value.
        EXPECT_EQ(codec.ReadRows(all.data(), 1, 10, rowBytes), 0);
        codec.Close();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint8_t* p = all.data() + size_t(y) * rowBytes + 3 * x;
                // The codec's rows hold blue first, the reverse of the order in the file, so byte
                // 2 is red.
                ASSERT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], Colour(x, y));
            }

        // Written through a band of four rows, fed three at a time.
        ChunkStream w(1);
        PngCodec writer;
        ASSERT_EQ(writer.Encode(&w, 0, 0, 5, 10, 24, nullptr), 0);
        // With bands of four, the second batch, rows 3 to 5, crosses from the first band into the
        // next, and the last band holds only rows 8 and 9.
        ASSERT_EQ(writer.SetBuffer(4), 0);
        for (int y = 0; y < 10; y += 3) {
            const int n = std::min(3, 10 - y);
            ASSERT_EQ(writer.WriteRows(all.data() + size_t(y) * rowBytes, n, y, rowBytes), n);
        }
        EXPECT_EQ(writer.WriteRows(all.data(), 1, 10, rowBytes), 0); // the picture is full
        writer.Close();
        // Asked after Close, so that a failure while finishing the file counts too; the stream's
        // bytes are likewise read only once the writer is closed.
        EXPECT_FALSE(writer.Failed());
        const pngtest::Decoded d = pngtest::Read(streambytes::Contents(w));
        ASSERT_EQ(d.height, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(d.pixels[size_t(y * 5 + x)], Colour(x, y));
    }
}

} // namespace
