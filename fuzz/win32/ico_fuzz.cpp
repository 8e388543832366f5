// .ico files are read from anywhere on disk: any bytes either give an icon of the asked size
// that draws, or are refused, never a read outside the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/formats/FuzzFile.h"
#include "win32/testing.h"
#include "win32/windows.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KELBOR_HOME", "/tmp/kelbor-fuzz-icons", 0);
    TestResetDesktop(640, 480);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const FuzzFolder folder;
    const std::string path = folder.Write("input.ico", data, size);
    // The first directory entry, the one nearest 32 x 32, and one resized to 16 x 16.
    const int sizes[][2] = {{0, 0}, {32, 32}, {16, 16}};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bits = CreateCompatibleBitmap(dc, 64, 64);
    HGDIOBJ old = SelectObject(dc, bits);
    for (const auto& s : sizes) {
        auto icon = (HICON)LoadImageA(nullptr, path.c_str(), IMAGE_ICON, s[0], s[1], LR_LOADFROMFILE);
        if (!icon)
            continue;
        ICONINFO info{};
        if (!GetIconInfo(icon, &info))
            std::abort();
        BITMAP bm{};
        if (!GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm)
            || bm.bmWidth <= 0 || (s[0] > 0 && bm.bmWidth != s[0]))
            std::abort();
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
    }
    SelectObject(dc, old);
    DeleteObject(bits);
    DeleteDC(dc);
    return 0;
}
