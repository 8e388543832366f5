// A program on the SDL desktop from start to exit, for the leak check under a virtual X display:
// starts the desktop, shows a window until it has painted, closes it and stops the desktop as a
// program does when it ends. Answers 77 ("skipped") when the SDL desktop cannot start.
#include "win32/desktop.h"
#include "win32/windows.h"

#include <cstdio>

int main()
{
    if (KelborStartDesktop("sdl") != 0) {
        std::printf("skipped: the SDL desktop cannot start here\n");
        return 77;
    }
    HWND w = CreateWindowExA(0, "STATIC", "Leak check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
        320, 200, nullptr, nullptr, nullptr, nullptr);
    if (!w)
        return 2;
    UpdateWindow(w);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    DestroyWindow(w);
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    KelborStopDesktop();
    return 0;
}
