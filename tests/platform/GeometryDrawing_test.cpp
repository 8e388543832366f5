/*
 * Draws with the platform's GDI helpers into a small bitmap and checks the outcome pixel by pixel,
 * or by measuring text and querying regions. The fixture opens a fresh bitmap DC for each test and
 * closes it afterwards. Shape tests describe the expected picture as a predicate over x and y, so
 * a stray pixel fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "PortFixture.h"
#include "platform/DynArray.h"
#include "platform/Geometry.h"
#include "platform/PortDrawing.h"

namespace {

constexpr int kW = 24, kH = 16;

// Draws into a white 32-bit bitmap through the current DC.
class GeometryDrawingTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        OpenBitmapDC(kW, kH);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, so the bitmap DC is closed while the base fixture is
        // still set up.
        CloseBitmapDC();
        PortFixture::TearDown();
    }
    // The mask drops the top byte of the COLORREF. GetPixel returns CLR_INVALID, all bits set, for
    // a point outside the clipping region, and that counts as not black.
    bool Black(int x, int y) const { return (GetPixel(dc_, x, y) & 0xFFFFFF) == 0; }
    // Scans the whole bitmap and stops at the first mismatch. The ASSERT leaves only this helper,
    // so the calling test carries on.
    void ExpectBlackExactly(const std::function<bool(int, int)>& on)
    {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(Black(x, y), on(x, y)) << x << "," << y;
    }
};

TEST_F(GeometryDrawingTest, RectOutlineIsClosedWhateverTheCornerOrder)
{
    // The corners come in bottom-right first. Both are inclusive: columns 2 to 10 and rows 3 to 8,
    // with all four corner pixels set.
    DrawRectOutline(10, 8, 2, 3);
    ExpectBlackExactly([](int x, int y) {
        return (x >= 2 && x <= 10 && (y == 3 || y == 8))
            || (y >= 3 && y <= 8 && (x == 2 || x == 10));
    });
}

TEST_F(GeometryDrawingTest, BevelFrameErasesFramesAndShadows)
{
    PatBlt(dc_, 0, 0, kW, kH, BLACKNESS);
    const RECT all = {0, 0, kW, kH};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PatBlt(dc_, 4, 4, 5, 3, BLACKNESS); // something inside to erase
    const IntRect r = {2, 2, 12, 10};
    DrawBevelFrame(&r);
    ExpectBlackExactly([](int x, int y) {
        // The right and bottom edges of the rectangle are exclusive, so 12 and 10 put the last
        // frame column at 11 and the last row at 9. The shadow lies on the excluded column and
        // row, starting a little in from the corner. The black patch drawn earlier must have
        // vanished.
        const bool frame = (x >= 2 && x <= 11 && (y == 2 || y == 9))
            || (y >= 2 && y <= 9 && (x == 2 || x == 11));
        const bool shadow = (y == 10 && x >= 4 && x <= 12) || (x == 12 && y >= 5 && y <= 10);
        return frame || shadow;
    });
}

TEST_F(GeometryDrawingTest, RotatedShapeDrawsItsOutlineOnlyWhenAsked)
{
    IntPoint corners[4];
    MakeRotatedShapePoints(corners, {15, 12}, {3, 2}, {0, 0}, 0, 0, 0);
    ExpectBlackExactly([](int, int) { return false; });
    IntPoint drawn[4];
    // The last argument only switches drawing on; the corner points must match those of the silent
    // call.
    MakeRotatedShapePoints(drawn, {15, 12}, {3, 2}, {0, 0}, 0, 0, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i].x, corners[i].x);
        EXPECT_EQ(drawn[i].y, corners[i].y);
    }
    ExpectBlackExactly([](int x, int y) {
        return (x >= 3 && x <= 15 && (y == 2 || y == 12))
            || (y >= 2 && y <= 12 && (x == 3 || x == 15));
    });
}

int Width(HDC dc, const char* s)
{
    SIZE size{0, 0};
    GetTextExtentPoint(dc, s, int(std::strlen(s)), &size);
    return size.cx;
}

TEST_F(GeometryDrawingTest, TextIsCutToTheLongestFittingPrefix)
{
    const std::string full = "Brickwork of the eastern tower";
    char text[256];
    std::strcpy(text, full.c_str());
    TruncateTextToWidth(text, Width(dc_, text));
    EXPECT_EQ(std::string(text), full); // fits: unchanged
    // Limits are measured in the DC's own font rather than written as pixel counts, so the test
    // holds whatever font is selected.
    const int limit = Width(dc_, "Brickwork of...");
    TruncateTextToWidth(text, limit);
    const std::string cut = text;
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(Width(dc_, text), limit);
    const size_t kept = cut.size() - 3;
    EXPECT_EQ(cut.substr(0, kept), full.substr(0, kept));
    const std::string longer = full.substr(0, kept + 1) + "...";
    EXPECT_GT(Width(dc_, longer.c_str()), limit); // one more character would not fit
    // With no room at all the dots are still written, so a one-character string grows to three and
    // the buffer needs space for that.
    std::strcpy(text, "W");
    TruncateTextToWidth(text, 0);
    EXPECT_STREQ(text, "..."); // never fits
}

// Builds a four-corner polygon in 16.16 coordinates, going round from the top left. The caller
// owns the list and must Destroy it.
DynArray* FixedRect(double l, double t, double r, double b)
{
    DynArray* list = DynArray::Create(0, sizeof(FixedPoint2), 8);
    auto fx = [](double v) { return Fixed(v * 65536); };
    const FixedPoint2 pts[4] = {{fx(l), fx(t)}, {fx(r), fx(t)}, {fx(r), fx(b)}, {fx(l), fx(b)}};
    for (const auto& p : pts)
        list->Append(&p);
    return list;
}

TEST_F(GeometryDrawingTest, PolyRegionTracksWhatIsLeftUncovered)
{
    DynArray* square = FixedRect(0, 0, 9.5, 10); // 9.5 rounds up to 10
    PolyRegion region;
    ASSERT_EQ(region.Create(square), 0);
    RECT box{};
    GetRgnBox(region.whole, &box);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(region.AnyUncovered(), 1);
    DynArray* left = FixedRect(0, 0, 5, 10);
    DynArray* away = FixedRect(20, 20, 30, 30);
    // Left and right meet at x = 5 without a gap, so together they cover the square once its edge
    // has rounded to 10.
    DynArray* right = FixedRect(5, 0, 10, 10);
    EXPECT_EQ(region.Cover(left), 1);
    EXPECT_EQ(region.Cover(left), 0); // nothing new covered
    EXPECT_EQ(region.Cover(away), 0); // outside the polygon
    EXPECT_EQ(region.AnyUncovered(), 1);
    EXPECT_EQ(region.Cover(right), 1);
    EXPECT_EQ(region.AnyUncovered(), 0);
    region.Destroy();
    EXPECT_EQ(region.whole, nullptr);
    // Destroying the region does not release the point lists; the test made them and frees them
    // itself.
    for (DynArray* d : {square, left, away, right})
        d->Destroy();
}

} // namespace
