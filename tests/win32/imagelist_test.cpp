// Image lists drawn pixel by pixel against the colours and masks they were built from.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Image lists are filled with small pictures whose colours follow from a formula, drawn onto an 8
// x 8 canvas and compared pixel by pixel with the same formula. Strip supplies the colour bitmap
// and mask, Canvas is the target, and Drawn describes the expected result for an image at (2, 2),
// leaving the masked diagonal to a function passed by the test. The canvas is refilled with this
// background before a new picture is checked. Bitmaps have to be out of their DC while a list
// reads them, which Strip arranges.
const uint32_t kBack = 0x336699;

// Colour of pixel (x, y) of image n in the test strips.
uint32_t Color(int n, int x, int y)
{
    // Image 1 at (2, 3) has red 50, green 125 and blue 81, giving 0x327D51. Blue passes 255 from n
    // = 4 on and would spill into green, so strips must stay at four images or fewer.
    return (uint32_t)(x * 20 + 10) << 16 | (uint32_t)(y * 40 + 5) << 8 | (uint32_t)(n * 80 + 1);
}
// The mask of the test strips: clear on the diagonal of each image.
bool Clear(int x, int y) { return x == y; }

// A strip of `count` 4 x 4 images and its monochrome mask (set = clear).
struct Strip {
    Dib color;
    HBITMAP mask = nullptr;
    // A nonzero keyOnDiagonal is painted over the diagonal for colour-key tests; 0 keeps the
    // ordinary colours there.
    explicit Strip(int count, uint32_t keyOnDiagonal = 0) : color(4 * count, 4, 32)
    {
        // The section is top-down with 32 bits a pixel, so rows follow one another without padding
        // and row y starts at y * 4 * count.
        auto px = static_cast<uint32_t*>(color.bits);
        for (int n = 0; n < count; n++)
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 4; x++)
                    px[y * 4 * count + n * 4 + x]
                        = keyOnDiagonal && Clear(x, y) ? keyOnDiagonal : Color(n, x, y);
        // Monochrome rows are padded to whole 16-bit words: three images are 12 pixels wide and
        // take one word. Zero bits stand for opaque pixels.
        std::vector<WORD> rows(4 * ((4 * count + 15) / 16), 0);
        int words = (4 * count + 15) / 16;
        for (int y = 0; y < 4; y++)
            for (int n = 0; n < count; n++) {
                int x = n * 4 + y; // the diagonal pixel of image n in row y
                BYTE* row = reinterpret_cast<BYTE*>(&rows[(size_t)y * words]);
                // The leftmost pixel is the highest bit of its byte. Row 2 of image 1 has x = 6,
                // so bit 0x02 of byte 0 is set.
                row[x / 8] |= (BYTE)(0x80 >> (x % 8));
            }
        mask = CreateBitmap(4 * count, 4, 1, 1, rows.data());
        SelectObject(color.dc, color.old); // bitmaps are read unselected
    }
    ~Strip()
    {
        // Puts the bitmap back before the destructor of color runs, which expects it selected and
        // restores old before deleting the DC and the bitmap.
        color.old = SelectObject(color.dc, color.bmp);
        DeleteObject(mask);
    }
};

struct Canvas : Dib {
    // The base constructor has already created the section, so bits can be filled here.
    Canvas() : Dib(8, 8, 32) { Fill(); }
    void Fill()
    {
        for (int i = 0; i < 64; i++)
            static_cast<uint32_t*>(bits)[i] = kBack;
    }
    uint32_t At(int x, int y) const
    {
        // The top byte carries no colour and is dropped, so whatever a drawing call leaves there
        // cannot fail a comparison.
        return static_cast<const uint32_t*>(bits)[y * 8 + x] & 0xFFFFFF;
    }
    // Compares the 8 x 8 canvas with the oracle, naming the first wrong pixel.
    void Expect(const std::function<uint32_t(int, int)>& want, const char* what) const
    {
        // A mismatch ends this function at once, but the calling test goes on to its next step.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(At(x, y), want(x, y)) << what << " at " << x << "," << y;
    }
};

// Image n drawn at (2, 2); masked pixels as `clear(x, y)` says.
std::function<uint32_t(int, int)> Drawn(int n, std::function<uint32_t(int, int)> clear)
{
    // Captures by value, because the returned function is used after the parameters here are gone.
    return [=](int x, int y) -> uint32_t {
        // Canvas pixel (3, 5) is image pixel (1, 3); outside 0..3 the background must be
        // untouched.
        int ix = x - 2, iy = y - 2;
        if (ix < 0 || iy < 0 || ix >= 4 || iy >= 4)
            return kBack;
        return Clear(ix, iy) ? clear(ix, iy) : Color(n, ix, iy);
    };
}

uint32_t Avg(uint32_t a, uint32_t b)
{
    // Each channel is added and halved apart from the others, so no carry reaches its neighbour.
    // Halves round down: 5 and 8 give 6.
    auto ch = [&](int s) { return ((((a >> s) & 0xFF) + ((b >> s) & 0xFF)) / 2) << s; };
    return ch(16) | ch(8) | ch(0);
}

} // namespace

TEST(ImageList, StripsSplitIntoImagesDrawnThroughTheirMasks)
{
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 3, 0);
    ASSERT_NE(list, nullptr);
    Strip strip(3);
    // The return value is the index of the first image added, 0 here and 3 for the second strip.
    EXPECT_EQ(ImageList_Add(list, strip.color.bmp, strip.mask), 0);
    EXPECT_EQ(ImageList_Add(list, strip.color.bmp, strip.mask), 3); // grows past its room
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 4);
    Canvas canvas;
    for (int n = 0; n < 3; n++) {
        canvas.Fill();
        ASSERT_TRUE(ImageList_Draw(list, n, canvas.dc, 2, 2, ILD_NORMAL));
        canvas.Expect(Drawn(n, [](int, int) { return kBack; }), "transparent");
    }
    EXPECT_EQ(ImageList_GetBkColor(list), (COLORREF)CLR_NONE);
    // Setting the colour returns the previous one, still CLR_NONE as on creation.
    EXPECT_EQ(ImageList_SetBkColor(list, RGB(255, 0, 0)), (COLORREF)CLR_NONE);
    canvas.Fill();
    ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc, 2, 2, ILD_NORMAL));
    // COLORREF keeps red in the low byte while the canvas keeps it in bits 16 to 23, so RGB(255,
    // 0, 0) is read back as 0xFF0000.
    canvas.Expect(Drawn(1, [](int, int) { return 0xFF0000u; }), "background colour");
    canvas.Fill();
    // ILD_TRANSPARENT overrides the list's background colour, so the diagonal shows the canvas
    // again.
    ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc, 2, 2, ILD_TRANSPARENT));
    canvas.Expect(Drawn(1, [](int, int) { return kBack; }), "transparent over a colour");
    canvas.Fill();
    // Draws the mask itself: set bits come out white and opaque pixels black.
    ASSERT_TRUE(ImageList_Draw(list, 2, canvas.dc, 2, 2, ILD_MASK));
    canvas.Expect(
        [](int x, int y) -> uint32_t {
            int ix = x - 2, iy = y - 2;
            if (ix < 0 || iy < 0 || ix >= 4 || iy >= 4)
                return kBack;
            return Clear(ix, iy) ? 0xFFFFFF : 0;
        },
        "mask");
    // Six images have indices 0 to 5, so 6 is the first one out of range.
    EXPECT_FALSE(ImageList_Draw(list, 6, canvas.dc, 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Destroy(list));
    EXPECT_FALSE(ImageList_Destroy(list));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
}

TEST(ImageList, ColourKeysListsWithoutMasksAndBlending)
{
    HIMAGELIST keyed = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 1, 1);
    // Pure green reads the same in canvas order and as a COLORREF. Color never produces it, since
    // its blue is at least 1, so just the diagonal matches the key.
    Strip withKey(2, 0x00FF00);
    EXPECT_EQ(ImageList_AddMasked(keyed, withKey.color.bmp, RGB(0, 255, 0)), 0);
    // The number of images comes from the bitmap's width: 8 pixels make two images of 4.
    EXPECT_EQ(ImageList_GetImageCount(keyed), 2);
    Canvas canvas;
    ASSERT_TRUE(ImageList_Draw(keyed, 1, canvas.dc, 2, 2, ILD_NORMAL));
    canvas.Expect(Drawn(1, [](int, int) { return kBack; }), "colour key");

    // Blended with the selection colour, the clear pixels stay clear.
    canvas.Fill();
    ASSERT_TRUE(ImageList_Draw(keyed, 0, canvas.dc, 2, 2, ILD_SELECTED));
    // Px turns the COLORREF into canvas channel order before it is averaged.
    uint32_t highlight = Px(GetSysColor(COLOR_HIGHLIGHT));
    canvas.Expect(
        [&](int x, int y) -> uint32_t {
            int ix = x - 2, iy = y - 2;
            if (ix < 0 || iy < 0 || ix >= 4 || iy >= 4 || Clear(ix, iy))
                return kBack;
            return Avg(Color(0, ix, iy), highlight);
        },
        "selected");
    ImageList_Destroy(keyed);

    HIMAGELIST plain = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
    Strip strip(1);
    // The list was created without ILC_MASK, so the mask passed here has no effect and the
    // diagonal keeps its own colour.
    EXPECT_EQ(ImageList_Add(plain, strip.color.bmp, strip.mask), 0);
    canvas.Fill();
    ASSERT_TRUE(ImageList_Draw(plain, 0, canvas.dc, 2, 2, ILD_TRANSPARENT));
    canvas.Expect(Drawn(0, [](int x, int y) { return Color(0, x, y); }), "no mask: opaque");
    // Three pixels are less than one image of this list, so the add must fail with -1.
    Dib narrow(3, 4, 32);
    SelectObject(narrow.dc, narrow.old);
    EXPECT_EQ(ImageList_Add(plain, narrow.bmp, nullptr), -1);
    // Selected again because the Dib destructor expects to find the bitmap in its DC.
    narrow.old = SelectObject(narrow.dc, narrow.bmp);
    ImageList_Destroy(plain);
}

TEST(ImageList, IconsRemovalAndOverlays)
{
    // The list holds 8 x 8 images, so the 16 x 16 icon has to be shrunk as it is added.
    HIMAGELIST list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 3, 0);
    HICON icon
        = (HICON)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(701), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
    Canvas canvas;
    ASSERT_TRUE(ImageList_Draw(list, 0, canvas.dc, 0, 0, ILD_NORMAL));
    // mask16.ico halved: pixel (x, y) is icon pixel (2x, 2y); its clear pixels show the canvas.
    canvas.Expect(
        [](int x, int y) -> uint32_t {
            int ix = 2 * x, iy = 2 * y;
            if ((ix + iy) % 5 == 0)
                return kBack;
            return (uint32_t)(ix * 16) << 16 | (uint32_t)(iy * 16) << 8 | 128;
        },
        "icon");
    EXPECT_EQ(ImageList_ReplaceIcon(list, 0, LoadIconA(nullptr, IDI_HAND)), 0);
    // The list holds one image, so index 3 does not exist and the replacement is refused.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 3, icon), -1);
    EXPECT_EQ(ImageList_GetImageCount(list), 1);
    DestroyIcon(icon);

    Strip strip(3);
    HIMAGELIST small = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 3, 0);
    ImageList_Add(small, strip.color.bmp, strip.mask);
    // Makes image 2 overlay number 1, the number INDEXTOOVERLAYMASK refers to below.
    ASSERT_TRUE(ImageList_SetOverlayImage(small, 2, 1));
    EXPECT_FALSE(ImageList_SetOverlayImage(small, 2, 16));
    canvas.Fill();
    ASSERT_TRUE(ImageList_Draw(small, 0, canvas.dc, 2, 2, INDEXTOOVERLAYMASK(1)));
    // Image 0, then image 2 over it: the diagonal is clear in both.
    canvas.Expect(Drawn(2, [](int, int) { return kBack; }), "overlay");
    // Removing the middle image moves image 2 down to index 1, which the next drawing confirms by
    // its colours.
    ASSERT_TRUE(ImageList_Remove(small, 1));
    EXPECT_EQ(ImageList_GetImageCount(small), 2);
    canvas.Fill();
    ASSERT_TRUE(ImageList_Draw(small, 1, canvas.dc, 2, 2, ILD_NORMAL));
    canvas.Expect(Drawn(2, [](int, int) { return kBack; }), "after removal");
    canvas.Fill();
    // Overlay 1 was set for index 2, which no longer exists; the expected colours show that it now
    // refers to index 1.
    ASSERT_TRUE(ImageList_Draw(small, 0, canvas.dc, 2, 2, INDEXTOOVERLAYMASK(1)));
    canvas.Expect(Drawn(2, [](int, int) { return kBack; }), "overlay follows its image");
    // Two images remain, so index 2 is out of range now.
    EXPECT_FALSE(ImageList_Remove(small, 2));
    ASSERT_TRUE(ImageList_RemoveAll(small));
    EXPECT_EQ(ImageList_GetImageCount(small), 0);
    HICON back = nullptr;
    // An emptied list has no image 0 to make an icon from, so the result is null and there is
    // nothing to destroy.
    EXPECT_EQ(back = ImageList_GetIcon(small, 0, 0), nullptr);
    ImageList_Destroy(small);
    ImageList_Destroy(list);
}
