// Entry point; the program's start-up grows here as its subsystems land. For now it opens its
// frame window on the desktop and runs the message loop until the window is closed.
#include "media/MediaServices.h"
#include "platform/PortDrawing.h"
#include "win32/desktop.h"
#include "win32/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int main(int, char**)
{
    // SDL when a display is there (and KELBOR_BACKEND is not "headless"), else headless.
    if (KelborStartDesktop(nullptr) != 0) {
        fprintf(stderr, "gridwork: the display could not be opened\n");
        return 1;
    }
    // Without a display nobody could close the window; only an explicit request runs headless.
    const char* asked = std::getenv("KELBOR_BACKEND");
    if (std::strcmp(KelborBackendName(), "headless") == 0
        && !(asked && std::strcmp(asked, "headless") == 0)) {
        fprintf(stderr,
            "gridwork: no display found (set DISPLAY, or KELBOR_BACKEND=headless to run without "
            "one)\n");
        KelborStopDesktop();
        return 1;
    }
    // The drawing layer: display facts, cursors, the private font, colour environments, and the
    // painters and picture codecs that offscreens reach through it.
    InitGraphics(GetModuleHandleA(nullptr));
    InstallMediaServices();
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FrameProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "Kelbor:DocProc";
    if (!RegisterClassA(&wc))
        return 1;
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int w = work.right - work.left, h = work.bottom - work.top;
    HWND frame = CreateWindowExA(0, "Kelbor:DocProc", "Gridwork",
        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, work.left + w / 8, work.top + h / 8, w * 3 / 4,
        h * 3 / 4, nullptr, nullptr, nullptr, nullptr);
    if (!frame)
        return 1;
    ShowWindow(frame, SW_SHOWNORMAL);
    UpdateWindow(frame);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ShutdownGraphics();
    KelborStopDesktop();
    return (int)msg.wParam;
}
