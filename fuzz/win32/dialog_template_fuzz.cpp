// Dialog templates come from resources and from programs building them in memory: any bytes
// must either build a dialog whose controls take input and paint, or be refused, never a fault.
#include <cstdint>
#include <cstdlib>
#include "win32/testing.h"
#include "win32/windows.h"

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

namespace {

INT_PTR CALLBACK Proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Every machine font a dialog can come to (sans, mono and serif; plain, bold and italic), drawn
// once. fontconfig sets itself up on the first match and keeps that state in offsets the leak
// checker cannot follow, so it is made here, outside its view, and the inputs report only the
// leaks they make themselves.
void LoadMachineFonts()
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KELBOR_HOME", "/tmp/kelbor-fuzz-dialogs", 0);
    TestResetDesktop(640, 480);
    LoadMachineFonts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HWND d = KelborCreateDialogFromBytes(nullptr, data, size, nullptr, Proc, 0);
    if (d) {
        ShowWindow(d, SW_SHOW);
        // A little input through the dialog manager, then a paint of everything.
        TestKeyPress(VK_TAB);
        TestKeyPress(VK_DOWN);
        TestTypeText("a1");
        TestKeyPress(VK_RETURN);
        MSG m;
        for (int i = 0; i < 200 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); i++)
            if (!IsWindow(d) || !IsDialogMessageA(d, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        if (IsWindow(d)) {
            RedrawWindow(d, nullptr, nullptr,
                RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
            DestroyWindow(d);
        }
    }
    TestResetDesktop(640, 480);
    return 0;
}
