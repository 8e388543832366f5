// The points where the window manager calls into menus, scroll bars and the standard classes.
#pragma once
#include "win32/windows.h"

namespace user {
void EnsureSystemClasses();
// Height of the window's menu bar for a frame `width` wide (0 without a menu).
int MenuBarHeight(HWND hwnd, int width);
bool HasMenuBar(HWND hwnd); // takes no window-manager lock
// Draws the menu bar in window coordinates, its top-left at (left, top).
void PaintMenuBar(HWND hwnd, HDC dc, int left, int top, int right);
// DefWindowProc's share of menus, scroll bars and control colours; *handled says it answered.
LRESULT DefUiProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
} // namespace user

namespace ctl {
void PaintWindowScrollBars(HWND hwnd, HDC dc, const RECT& client, DWORD style);
void TrackWindowScrollBar(HWND hwnd, int hit, POINT screen);
void ForgetScrollBars(HWND hwnd);
} // namespace ctl

namespace user {
// The menu a top-level window is created with becomes its menu bar before its frame is measured.
void AttachMenuOnCreate(HWND hwnd, HMENU menu);
} // namespace user
