// Device contexts, GDI object wrappers and image lists, checked on the pixels they draw.
#include "mfc/CDC.h"
#include "mfc/CImageList.h"
#include "win32/testing.h"

#include <gtest/gtest.h>

namespace {

// A 32-bit top-down DIB selected into a memory CDC.
struct Surface {
    CDC dc;
    CBitmap bitmap;
    uint32_t* bits = nullptr;
    HGDIOBJ old = nullptr; // a handle: temporary wrappers do not outlive DeleteTempMap
    int width;
    // Fills the pixels directly in memory, before the bitmap is selected.
    Surface(int w, int h, uint32_t fill) : width(w)
    {
        BITMAPINFO bi{};
        // The negative height puts row 0 first in memory, so At can index by y * width. Rows of
        // 32-bit pixels need no padding.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap.Attach(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0));
        bits = static_cast<uint32_t*>(p);
        for (int i = 0; i < w * h; i++)
            bits[i] = fill;
        dc.CreateCompatibleDC(nullptr);
        old = dc.SelectObject(&bitmap)->m_hObject;
    }
    // Runs before the members are destroyed. A bitmap still selected into a DC cannot be deleted,
    // so the old one goes back first.
    ~Surface() { ::SelectObject(dc.m_hDC, old); }
    // Drops the unused top byte. The result reads 0xRRGGBB, while RGB() builds the reverse order,
    // with red in the lowest byte.
    uint32_t At(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
};

} // namespace

TEST(CDC, DrawsThroughTheWrappedObjects)
{
    Surface s(10, 10, 0xFFFFFF);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush(RGB(0, 0, 255));
    CPen* oldPen = s.dc.SelectObject(&pen);
    ASSERT_NE(oldPen, nullptr);
    EXPECT_EQ((HPEN)*oldPen, (HPEN)GetStockObject(BLACK_PEN)) << "the old pen comes back wrapped";
    CBrush* oldBrush = s.dc.SelectObject(&brush);
    // Right and bottom are exclusive: 1 to 6 covers pixels 1 to 5, with the frame on 1 and 5.
    ASSERT_TRUE(s.dc.Rectangle(1, 1, 6, 6));
    EXPECT_EQ(s.At(1, 1), 0xFF0000u); // frame in the pen
    EXPECT_EQ(s.At(5, 3), 0xFF0000u);
    EXPECT_EQ(s.At(3, 3), 0x0000FFu); // inside in the brush
    EXPECT_EQ(s.At(6, 3), 0xFFFFFFu); // right edge excluded
    // Restored here because pen and brush are destroyed before s, whose DC would still hold them.
    s.dc.SelectObject(oldPen);
    s.dc.SelectObject(oldBrush);
    EXPECT_EQ(s.dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));

    // MoveTo answers the previous position, which is the origin in a fresh DC.
    EXPECT_EQ(s.dc.MoveTo(0, 9), CPoint(0, 0));
    // The end point is not drawn: pixels 0 to 3 turn black, yet the position moves to 4.
    s.dc.LineTo(4, 9);
    EXPECT_EQ(s.At(3, 9), 0u);
    EXPECT_EQ(s.At(4, 9), 0xFFFFFFu);
    EXPECT_EQ(s.dc.GetCurrentPosition(), CPoint(4, 9));

    // Covers columns 7 to 9 and rows 0 and 1. The fill colour stays behind as the DC's background
    // colour.
    s.dc.FillSolidRect(7, 0, 3, 2, RGB(0, 255, 0));
    EXPECT_EQ(s.At(7, 0), 0x00FF00u);
    EXPECT_EQ(s.At(9, 1), 0x00FF00u);
    EXPECT_EQ(s.At(9, 2), 0xFFFFFFu);
    EXPECT_EQ(s.dc.GetBkColor(), RGB(0, 255, 0));
}

TEST(CDC, Draw3dRectFramesOnePixelInTwoColours)
{
    Surface s(6, 6, 0x808080);
    s.dc.Draw3dRect(CRect(1, 1, 5, 5), RGB(255, 255, 255), RGB(0, 0, 0));
    // The second colour owns the right and bottom edges including their corners, so the top row
    // has three W and then a B.
    const char* want[6] = {"......", ".WWWB.", ".W..B.", ".W..B.", ".BBBB.", "......"};
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            uint32_t c = want[y][x] == 'W' ? 0xFFFFFF : want[y][x] == 'B' ? 0 : 0x808080;
            EXPECT_EQ(s.At(x, y), c) << x << "," << y;
        }
}

TEST(CDC, BlitsBetweenWrappedDcsAndTemporaryWrappers)
{
    Surface from(4, 4, 0x123456);
    Surface to(4, 4, 0);
    // Two by two pixels from (1,1) reach (2,2), so (3,3) keeps its zero.
    ASSERT_TRUE(to.dc.BitBlt(1, 1, 2, 2, &from.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(to.At(1, 1), 0x123456u);
    EXPECT_EQ(to.At(3, 3), 0u);
    CDC* temp = CDC::FromHandle(to.dc.m_hDC);
    // Asking twice for one handle gives the same temporary object until the map is cleared.
    EXPECT_EQ(temp, CDC::FromHandle(to.dc.m_hDC));
    EXPECT_EQ(temp->GetPixel(1, 1), RGB(0x12, 0x34, 0x56));
    CDC::DeleteTempMap();
    EXPECT_EQ(to.dc.GetPixel(2, 2), RGB(0x12, 0x34, 0x56)) << "the temporary did not delete it";
}

TEST(CGdiObject, OwnsItsHandle)
{
    // Declared outside the block, so the handle can be probed after its wrapper is gone.
    HBRUSH handle;
    {
        CBrush brush(RGB(1, 2, 3));
        handle = brush;
        EXPECT_EQ(GetObjectType(handle), (DWORD)OBJ_BRUSH);
        LOGBRUSH lb{};
        EXPECT_GT(brush.GetObject(sizeof lb, &lb), 0);
        EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    }
    EXPECT_EQ(GetObjectType(handle), 0u) << "deleted with its wrapper";

    CPen pen;
    HPEN raw = CreatePen(PS_DOT, 1, 0);
    pen.Attach(raw);
    EXPECT_EQ(pen.Detach(), (HGDIOBJ)raw);
    // After Detach the wrapper holds nothing to delete, and raw has to be freed by hand.
    EXPECT_FALSE(pen.DeleteObject());
    DeleteObject(raw);

    CBitmap bm;
    ASSERT_TRUE(bm.CreateBitmap(3, 2, 1, 1, nullptr));
    BITMAP info{};
    ASSERT_TRUE(bm.GetBitmap(&info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmBitsPixel, 1);

    // LOGPALETTE already contains one entry, so three more make four. The zeroed ones are black.
    LOGPALETTE* lp = (LOGPALETTE*)calloc(1, sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    lp->palVersion = 0x300;
    lp->palNumEntries = 4;
    lp->palPalEntry[2] = PALETTEENTRY{10, 20, 30, 0};
    CPalette pal;
    ASSERT_TRUE(pal.CreatePalette(lp));
    free(lp);
    EXPECT_EQ(pal.GetEntryCount(), 4);
    // One step of blue away from entry 2 and much further from the black entries.
    EXPECT_EQ(pal.GetNearestPaletteIndex(RGB(10, 20, 31)), 2u);

    CFont font;
    ASSERT_TRUE(font.CreatePointFont(80, "MS Sans Serif"));
    LOGFONT lf{};
    ASSERT_TRUE(font.GetObject(sizeof lf, &lf));
    HDC screen = GetDC(nullptr);
    // CreatePointFont takes tenths of a point, so 80 is 8 points. At 96 dots per inch that is 8 *
    // 96 / 72, rounded to 11, and negative because it measures the character height.
    EXPECT_EQ(lf.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
}

TEST(CImageList, WrapsAListAndDrawsIt)
{
    CImageList list;
    ASSERT_TRUE(list.Create(2, 2, ILC_COLOR32 | ILC_MASK, 2, 0));
    // Four pixels wide, so it is cut into two images. Index 1 is the top right pixel of the first,
    // index 2 the top left of the second.
    Surface strip(4, 2, 0xFF00FF); // magenta is the background colour
    strip.bits[1] = 0x112233;
    strip.bits[2] = 0x445566;
    ::SelectObject(strip.dc.m_hDC, strip.old); // unselect to read it
    // Pixels of the given colour become transparent. The answer is the index of the first image
    // added.
    EXPECT_EQ(list.Add(&strip.bitmap, RGB(255, 0, 255)), 0);
    strip.dc.SelectObject(&strip.bitmap);
    EXPECT_EQ(list.GetImageCount(), 2);
    // Without a background colour, masked pixels leave the target as it was, which the check at
    // (0,0) relies on.
    EXPECT_EQ(list.SetBkColor(CLR_NONE), (COLORREF)CLR_NONE);
    Surface s(2, 2, 0xABCDEF);
    ASSERT_TRUE(list.Draw(&s.dc, 0, CPoint(0, 0), ILD_NORMAL));
    EXPECT_EQ(s.At(0, 0), 0xABCDEFu);
    EXPECT_EQ(s.At(1, 0), 0x112233u);
    ASSERT_TRUE(list.Draw(&s.dc, 1, CPoint(0, 0), ILD_NORMAL));
    EXPECT_EQ(s.At(0, 0), 0x445566u);
    EXPECT_EQ(list.Add(LoadIconA(nullptr, IDI_HAND)), 2);
    // Makes a new icon that the caller has to destroy.
    HICON icon = list.ExtractIcon(1);
    ASSERT_NE(icon, nullptr);
    DestroyIcon(icon);
    // The wrapper gives up ownership, so the raw list is destroyed below.
    HIMAGELIST raw = list.Detach();
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(raw), 3);
    ImageList_Destroy(raw);
}

namespace {

LRESULT CALLBACK RedPainter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        // Begins the paint here and ends it in the destructor. Without that the area would stay
        // invalid and WM_PAINT would keep coming.
        CPaintDC dc(hwnd);
        CRect client;
        GetClientRect(hwnd, &client);
        dc.FillSolidRect(&client, RGB(255, 0, 0));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

TEST(CDC, WindowDcsPaintTheClientAndTheFrame)
{
    // A fixed desktop size makes the captured pixels match the window's screen coordinates.
    TestResetDesktop(400, 300);
    WNDCLASSA wc{};
    wc.lpfnWndProc = RedPainter;
    wc.lpszClassName = "MfcRedPainter";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "MfcRedPainter", "Paint", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20,
        20, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // Gives the window time to receive its WM_PAINT before the capture.
    TestPump(50);
    POINT origin{0, 0};
    // The client area starts below the caption and inside the frame, so its corner is not the
    // window's (20,20).
    ClientToScreen(hwnd, &origin);
    TestImage img;
    ASSERT_TRUE(TestCaptureDesktop(&img));
    EXPECT_EQ(img.At(origin.x + 50, origin.y + 50), 0xFF0000u) << "painted through CPaintDC";
    {
        // The block releases the DC as soon as the drawing is done.
        CClientDC dc(hwnd);
        dc.FillSolidRect(0, 0, 5, 5, RGB(0, 0, 255));
    }
    {
        CWindowDC dc(hwnd);
        dc.FillSolidRect(0, 0, 3, 3, RGB(0, 255, 0));
    }
    ASSERT_TRUE(TestCaptureDesktop(&img));
    EXPECT_EQ(img.At(origin.x + 4, origin.y + 4), 0x0000FFu);
    // The blue square covers 0 to 4, so this pixel still has the red from WM_PAINT.
    EXPECT_EQ(img.At(origin.x + 5, origin.y + 5), 0xFF0000u);
    EXPECT_EQ(img.At(20, 20), 0x00FF00u) << "the window DC starts at the frame's corner";
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE)) << "CPaintDC ended the paint";
    DestroyWindow(hwnd);
    TestResetDesktop(800, 600);
}
