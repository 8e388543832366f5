// Fuzz targets that draw text load every machine font once, before the inputs run.
#pragma once
#include "win32/windows.h"

#include <initializer_list>

#if defined(__SANITIZE_ADDRESS__)
#define KELBOR_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELBOR_LEAK_CHECKS 1
#endif
#endif
#ifdef KELBOR_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

// Every machine font a dialog can come to (sans, mono and serif; plain, bold and italic), drawn
// once. fontconfig sets itself up on the first match and keeps that state in offsets the leak
// checker cannot follow, so it is made here, outside its view, and the inputs report only the
// leaks they make themselves.
inline void LoadMachineFonts()
{
#ifdef KELBOR_LEAK_CHECKS
    __lsan_disable();
#endif
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bits = CreateCompatibleBitmap(dc, 64, 32);
    HGDIOBJ oldBits = SelectObject(dc, bits);
    for (const char* face : {"MS Sans Serif", "Courier New", "Times New Roman"})
        for (int weight : {FW_NORMAL, FW_BOLD})
            for (DWORD italic : {0u, 1u}) {
                HFONT f = CreateFontA(
                    -13, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
                HGDIOBJ old = SelectObject(dc, f);
                TextOutA(dc, 0, 0, "Ag?", 3);
                SelectObject(dc, old);
                DeleteObject(f);
            }
    SelectObject(dc, oldBits);
    DeleteObject(bits);
    DeleteDC(dc);
#ifdef KELBOR_LEAK_CHECKS
    __lsan_enable();
#endif
}
