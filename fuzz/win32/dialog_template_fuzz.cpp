// Dialog templates come from resources and from programs building them in memory: any bytes
// must either build a dialog whose controls take input and paint, or be refused, never a fault.
#include <cstdint>
#include <cstdlib>
#include "fuzz/win32/MachineFonts.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

INT_PTR CALLBACK Proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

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
