// Choosing and running the virtual desktop's backend (not a Win32 call).
#pragma once
#include "win32/types.h"

// Starts the desktop on a backend: "headless", "sdl", or NULL to choose: SDL when a display is
// available (DISPLAY or WAYLAND_DISPLAY) and KELBOR_BACKEND is not "headless". The desktop size
// comes from KELBOR_DESKTOP ("800x600" by default), the SDL window's integer scale from
// KELBOR_SCALE (1 to 8). Answers 0, or -1 when the backend cannot start (the desktop stays headless).
int KelborStartDesktop(const char* backend);
// The SDL window of the program: its title (else "Kelbor") and its cascade step, set before
// KelborStartDesktop. A window of step n opens n * 48 pixels right of and below the display's
// centre, so programs started together do not lie exactly over one another.
void KelborSetDesktopWindow(const char* title, int step);
const char* KelborDesktopWindowTitle(void);
// Where a window of w x h at that step opens within the display's usable area (ux, uy, uw, uh):
// centred, moved by the step, and kept inside the area while it fits.
void KelborDesktopWindowPlace(
    int ux, int uy, int uw, int uh, int w, int h, int step, int* x, int* y);
int KelborDesktopWindowStep(void);
// Ends the backend; windows stay, the desktop becomes headless.
void KelborStopDesktop(void);
// "headless" or "sdl".
const char* KelborBackendName(void);
// Screen pixels per desktop pixel: KELBOR_SCALE, lowered until the window fits the display.
int KelborDesktopScale(void);
// Resizes the virtual desktop (the SDL window does this when it is resized).
void KelborResizeDesktop(int width, int height);
// Clipboard text of the desktop (the system clipboard on SDL). Answers 0 or -1.
int KelborSetClipboardText(const char* text);
// Copies the clipboard text into buffer (terminated); answers its length, or -1 when none.
int KelborGetClipboardText(char* buffer, int size);
// 1: SIGINT and SIGTERM close the main window (the root owner of the active window) as its close
// box does, after closing the modal box in front of it; 0: the signals' earlier handlers again.
int KelborCloseOnSignals(int on);
