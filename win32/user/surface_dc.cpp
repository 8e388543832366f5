// Window device contexts and the frame painter on the desktop surface.
// Pixels are drawn through GDI's surface DCs; until those exist no DC can be made.
#include "win32/user/user_internal.h"

namespace user {

HDC MakeWindowDC(HWND, bool, bool) { return nullptr; }
void FreeWindowDC(HDC) {}
void PaintFrame(HWND) {}
void EraseBackground(HWND, HDC) {}
void DrawDesktop(const RECT&) {}

} // namespace user
