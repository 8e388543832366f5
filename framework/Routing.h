// Command routing: menu commands and keys to the frame, its windows and its panes.
#pragma once
#include "framework/ShellBasics.h"

// Posted whenever the front window or its title changes: the menu bar follows it.
constexpr int32_t kCommandRebuildMenus = -128;
// Ends the modal loop of a dialog or pop-up that has its result.
constexpr int32_t kCommandEndModal = 13;

int PostFrameCommand(int32_t code);
int RouteMenuCommand(FrameWindow* frame, int number, int item, int modifiers);
int TranslateCommandKey(HWND frameWindow, MSG* msg);
void RebuildActiveMenuBar();
