// A white 32-bit bitmap made the current port, for drawing through the port and reading the
// pixels back.
#pragma once
#include "platform/PortDrawing.h"
#include "win32/windows.h"

#include <algorithm>
#include <vector>

// Sets up a memory DC on construction and undoes it on destruction, with At reading single pixels
// that All collects and Holds searches; the current DC is shared state, so canvases should not
// overlap in lifetime.
struct WhiteCanvas {
    static constexpr int kSize = 48;

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    WhiteCanvas()
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kSize;
        // A negative height makes the rows run top-down.
        bi.bmiHeader.biHeight = -kSize;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, kSize, kSize, WHITENESS);
        SetCurrentDC(dc);
        PortPenNormal();
    }
    ~WhiteCanvas()
    {
        SetCurrentDC(nullptr);
        // The bitmap has to leave the DC before DeleteObject, which fails on a selected one.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    WhiteCanvas(const WhiteCanvas&) = delete;
    WhiteCanvas& operator=(const WhiteCanvas&) = delete;

    // Outside the bitmap GetPixel returns 0xFFFFFFFF, which the mask turns into 0xFFFFFF, the same
    // as white.
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y) & 0xFFFFFF; }
    // Row by row.
    std::vector<COLORREF> All() const
    {
        // Pixel (x, y) lands at y * kSize + x, so (5, 2) is element 101.
        std::vector<COLORREF> all;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                all.push_back(At(x, y));
        return all;
    }
    bool Holds(COLORREF c) const
    {
        const std::vector<COLORREF> all = All();
        return std::find(all.begin(), all.end(), c) != all.end();
    }
};
