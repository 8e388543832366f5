// Command routing: menu commands and keys to the frame, its windows and its panes.
#pragma once
#include "framework/ShellBasics.h"

int PostFrameCommand(int32_t code);
int RouteMenuCommand(FrameWindow* frame, int number, int item, int modifiers);
int TranslateCommandKey(HWND frameWindow, MSG* msg);
void RebuildActiveMenuBar();
