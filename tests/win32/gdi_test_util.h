// Helpers for the gdi tests: a surface to draw into and pixel readers.
#pragma once
#include "win32/internal/surface.h"
#include "win32/windows.h"

#include <vector>

struct TestSurface {
    std::vector<uint32_t> pixels;
    Win32Surface surface;
    TestSurface(int w, int h, uint32_t fill = 0) : pixels((size_t)w * h, fill)
    {
        surface = {pixels.data(), w, h, w};
    }
    uint32_t At(int x, int y) const { return pixels[(size_t)y * surface.width + x]; }
    HDC Dc(int ox = 0, int oy = 0, HRGN clip = nullptr)
    {
        return GdiCreateSurfaceDC(&surface, ox, oy, clip);
    }
};

// 0x00RRGGBB as the 32-bit BGRX surface stores it.
inline uint32_t Px(COLORREF c)
{
    return ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
}

// A top-down DIB section of the given depth with an optional colour table.
struct Dib {
    HBITMAP bmp = nullptr;
    HDC dc = nullptr;
    void* bits = nullptr;
    HGDIOBJ old = nullptr;
    Dib(int w, int h, int bpp, const std::vector<RGBQUAD>& colors = {}, bool topDown = true)
    {
        std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
        bi->bmiHeader = {sizeof(BITMAPINFOHEADER), w, topDown ? -h : h, 1, (WORD)bpp, BI_RGB, 0, 0,
            0, (DWORD)colors.size(), 0};
        for (size_t i = 0; i < colors.size(); ++i)
            bi->bmiColors[i] = colors[i];
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bmp);
    }
    ~Dib()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
};
