/*
 * Checks copies between offscreen ports pixel by pixel: plain, stretched, masked, raster-mode and
 * software-scaled. Most tests fill a source with a gradient whose colours encode positions, copy
 * part of it onto a destination of known colours, and work out from the rectangles which source
 * position each destination pixel should show. The scaling tests use hand-made channel values
 * instead, so that means and rounding can be predicted exactly. Ports made by the heap helpers are
 * released with Dispose, while DirectOffscreen objects live on the stack.
 */
#include <gtest/gtest.h>

#include "platform/MemoryOffscreen.h"
#include "PortFixture.h"

namespace {

class PortCopyTest : public PortFixture {
protected:
    // Red holds the column and green the row, each times 16, so a wrong offset shows up as a wrong
    // colour: (3, 2) gives 0x302040. Coordinates must stay below 16, or a channel spills into the
    // next one. The fixed blue 0x40 keeps every gradient pixel different from the black and
    // 0x112233 backgrounds.
    static uint32_t Source(int x, int y)
    {
        return uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40;
    }
    static K_Offscreen* Gradient(int w, int h)
    {
        K_Offscreen* o = NewOffscreen(w, h, -1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                o->SetPixel(
                    x, y, Rgb(uint8_t(Source(x, y) >> 16), uint8_t(Source(x, y) >> 8), 0x40));
        return o;
    }
    // Init paints the whole port with the colour passed to it, which gives the tests a known
    // background. EXPECT is used because gtest's ASSERT macros need a function returning void. The
    // caller must Dispose the result.
    static K_Offscreen* Filled(int w, int h, RGB16 colour)
    {
        auto* o = new K_Offscreen;
        const RECT b = {0, 0, w, h};
        EXPECT_EQ(o->Init(&b, -1, &colour, 0, 0), 0);
        return o;
    }
};

TEST_F(PortCopyTest, SameSizeBlitCopiesTheRectangle)
{
    K_Offscreen* s = Gradient(8, 8);
    K_Offscreen* d = Filled(8, 8, Rgb(0, 0, 0));
    // Both rectangles are 4 x 3, with right and bottom exclusive, so no scaling takes place.
    // Destination (3, 0) must receive source (1, 2), which is 0x102040.
    const RECT sr = {1, 2, 5, 5}, dr = {3, 0, 7, 3};
    s->CopyBits(d, &sr, &dr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 3 && x < 7 && y < 3;
            // Pixels outside the target rectangle must still be black, so a copy that runs over an
            // edge fails as well.
            const uint32_t want = inside ? Source(x - 3 + 1, y + 2) : 0;
            ASSERT_EQ(Packed(d->GetPixel(x, y)), want) << x << "," << y;
        }
    s->Dispose();
    d->Dispose();
}

TEST_F(PortCopyTest, StretchDropsRowsAndKeepsTheStretchMode)
{
    K_Offscreen* s = Gradient(8, 8);
    K_Offscreen* d = Filled(4, 4, Rgb(0, 0, 0));
    // HALFTONE is set beforehand as a mode the copy must neither use nor lose. Averaging the first
    // 2 x 2 box would give red 0x08, a value no source pixel has, so the check below tells deleted
    // scans from blended ones.
    SetStretchBltMode(d->GetDC(), HALFTONE);
    const RECT sr = {0, 0, 8, 8}, dr = {0, 0, 4, 4};
    d->CopyBitsFrom(s, &sr, &dr);
    EXPECT_EQ(GetStretchBltMode(d->GetDC()), HALFTONE);
    // Halving by deleting scans keeps one of each pair of source pixels.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t got = Packed(d->GetPixel(x, y));
            const bool fromPair = got == Source(2 * x, 2 * y) || got == Source(2 * x + 1, 2 * y)
                || got == Source(2 * x, 2 * y + 1) || got == Source(2 * x + 1, 2 * y + 1);
            ASSERT_TRUE(fromPair) << x << "," << y << " " << std::hex << got;
        }
    s->Dispose();
    d->Dispose();
}

TEST_F(PortCopyTest, MaskShowsSourceWhereBlackAndKeepsDestinationWhereWhite)
{
    K_Offscreen* s = Gradient(6, 6);
    K_Offscreen* mask = Filled(6, 6, Rgb(0xFF, 0xFF, 0xFF));
    // Black cells on the diagonals where x + y divides by 3 mix both outcomes within each row and
    // column, which the uniform white and black masks cannot do.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            if ((x + y) % 3 == 0)
                mask->SetPixel(x, y, Rgb(0, 0, 0));
    const RECT r = {0, 0, 6, 6};
    struct Case {
        const char* name;
        K_Offscreen* mask;
    };
    K_Offscreen* white = Filled(6, 6, Rgb(0xFF, 0xFF, 0xFF));
    K_Offscreen* black = Filled(6, 6, Rgb(0, 0, 0));
    for (const Case& c : {Case{"white", white}, Case{"black", black}, Case{"mixed", mask}}) {
        SCOPED_TRACE(c.name);
        // Each case needs a new destination, because pixels shown by the previous mask would
        // otherwise remain where the next one keeps the background.
        K_Offscreen* d = Filled(6, 6, Rgb(0x11, 0x22, 0x33));
        d->CopyMask(s, c.mask, &r, &r);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool shows = Packed(c.mask->GetPixel(x, y)) == 0;
                ASSERT_EQ(Packed(d->GetPixel(x, y)), shows ? Source(x, y) : 0x112233u)
                    << x << "," << y;
            }
        d->Dispose();
    }
    s->Dispose();
    mask->Dispose();
    white->Dispose();
    black->Dispose();
}

// The mask may sit elsewhere in its own port than the source in its port, and the picture goes
// to a third place; a copy in another raster mode combines the source with what is there.
TEST_F(PortCopyTest, DeepMaskTakesItsOwnRectangleAndCopiesCombineByMode)
{
    K_Offscreen* s = Gradient(8, 8);
    K_Offscreen* mask = Filled(8, 8, Rgb(0xFF, 0xFF, 0xFF));
    // Black (the source shows) only in the mask's own upper-left 2 x 2 at (4, 4).
    for (int y = 4; y < 6; ++y)
        for (int x = 4; x < 6; ++x)
            mask->SetPixel(x, y, Rgb(0, 0, 0));
    K_Offscreen* d = Filled(8, 8, Rgb(0x11, 0x22, 0x33));
    // All three rectangles are 3 x 3 but start at different corners, so using one in place of
    // another moves the picture. Mask (5, 5) is offset (1, 1), which lands at destination (1, 6)
    // and shows source (2, 2).
    const RECT sr = {1, 1, 4, 4}, mr = {4, 4, 7, 7}, dr = {0, 5, 3, 8};
    d->CopyDeepMask(s, mask, &sr, &mr, &dr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool shows = x < 2 && y >= 5 && y < 7;
            ASSERT_EQ(Packed(d->GetPixel(x, y)), shows ? Source(x + 1, y - 5 + 1) : 0x112233u)
                << x << "," << y;
        }
    struct Case {
        const char* name;
        DWORD rop;
        uint32_t (*want)(uint32_t source, uint32_t there);
    };
    // The functions repeat each raster operation on packed 24-bit colours. For the first copied
    // pixel, source 0x203040 inverted into 0x5AA50F gives 0x7A954F. NOTSRCCOPY ignores the
    // destination, and its mask clears the unused top byte that the complement sets.
    const Case cases[] = {
        {"invert", SRCINVERT, [](uint32_t a, uint32_t b) { return a ^ b; }},
        {"and", SRCAND, [](uint32_t a, uint32_t b) { return a & b; }},
        {"paint", SRCPAINT, [](uint32_t a, uint32_t b) { return a | b; }},
        {"not source", NOTSRCCOPY, [](uint32_t a, uint32_t) { return ~a & 0xFFFFFFu; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        K_Offscreen* t = Filled(8, 8, Rgb(0x5A, 0xA5, 0x0F));
        const RECT from = {2, 3, 6, 6}, to = {1, 0, 5, 3};
        s->CopyBitsMode(t, &from, &to, c.rop);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 1 && x < 5 && y < 3;
                const uint32_t want = inside ? c.want(Source(x - 1 + 2, y + 3), 0x5AA50Fu)
                                             : 0x5AA50Fu;
                ASSERT_EQ(Packed(t->GetPixel(x, y)), want) << x << "," << y;
            }
        t->Dispose();
    }
    s->Dispose();
    mask->Dispose();
    d->Dispose();
}

TEST_F(PortCopyTest, PortsWithoutDCUseTheSoftwareCopy)
{
    K_Offscreen* s = Gradient(8, 8);
    DirectOffscreen d;
    const RECT b = {0, 0, 8, 8};
    ASSERT_EQ(d.Init(&b, 16, nullptr, 0), 0);
    const RECT sr = {2, 2, 6, 6}, dr = {0, 0, 4, 4};
    s->CopyBits(&d, &sr, &dr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t want = Source(x + 2, y + 2);
            // A 16-bit port keeps five bits per channel, read back in the top bits of a 16-bit
            // value. Destination (1, 0) comes from 0x302040, so red 0x30 becomes 6 and reads as
            // 0x3000. Red starts at bit 16 and green at bit 8, hence the shifts by 19 and 11.
            ASSERT_EQ(d.GetPixel(x, y).red, ((want >> 19) & 31) << 11);
            ASSERT_EQ(d.GetPixel(x, y).green, ((want >> 11) & 31) << 11);
        }
    s->Dispose();
}

TEST_F(PortCopyTest, SoftwareScalingAveragesBoxes)
{
    // Source channels are multiples of 0x800 so every mean is exact in 5-5-5 and no error
    // is carried: each destination pixel is the plain mean of its 2 x 2 box.
    DirectOffscreen s, d;
    const RECT sb = {0, 0, 4, 4}, db = {0, 0, 2, 2};
    ASSERT_EQ(s.Init(&sb, 16, nullptr, 0), 0);
    ASSERT_EQ(d.Init(&db, 16, nullptr, 0), 0);
    // The largest value is 18 at (3, 3), which fits in five bits. The first box holds 0, 4, 2 and
    // 6, so its mean is 3, or 0x1800.
    auto red = [](int x, int y) { return uint16_t((x * 4 + y * 2) << 11); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            s.SetPixel(x, y, RGB16{red(x, y), 0x8000, 0x4000});
    SoftwareCopyScaled(&s, &d, &sb, &db);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const int mean = (red(2 * x, 2 * y) + red(2 * x + 1, 2 * y) + red(2 * x, 2 * y + 1)
                                 + red(2 * x + 1, 2 * y + 1))
                / 4;
            EXPECT_EQ(d.GetPixel(x, y).red, mean) << x << "," << y;
            EXPECT_EQ(d.GetPixel(x, y).green, 0x8000);
        }
    // One colour stays that colour.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            s.SetPixel(x, y, RGB16{0x5000, 0x2800, 0xF800});
    SoftwareCopyScaled(&s, &d, &sb, &db);
    EXPECT_EQ(Packed(d.GetPixel(1, 1)), Packed(RGB16{0x5000, 0x2800, 0xF800}));
}

TEST_F(PortCopyTest, ScalingCarriesHalfTheRoundingErrorAlongTheRow)
{
    // Each box of four wants 0x600, which five bits cannot hold: the pixels alternate between
    // 0 and 0x800 as half of each loss passes to the next pixel (0, 0x800, 0, 0x800).
    DirectOffscreen s, d;
    const RECT sb = {0, 0, 16, 1}, db = {0, 0, 4, 1};
    ASSERT_EQ(s.Init(&sb, 16, nullptr, 0), 0);
    ASSERT_EQ(d.Init(&db, 16, nullptr, 0), 0);
    // Every fourth pixel is 0 and the other three are 0x800, so each box sums to 0x1800. The first
    // 0x600 is stored as 0 and passes on 0x300; the next pixel then wants 0x900, stores 0x800 and
    // passes on 0x80.
    for (int x = 0; x < 16; ++x)
        s.SetPixel(x, 0, RGB16{uint16_t(x % 4 ? 0x0800 : 0x0000), 0, 0});
    SoftwareCopyScaled(&s, &d, &sb, &db);
    const uint16_t want[4] = {0x0000, 0x0800, 0x0000, 0x0800};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(d.GetPixel(x, 0).red, want[x]) << x;
}

} // namespace
