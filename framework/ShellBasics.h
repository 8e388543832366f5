// What every part of the editor's shell names: its own window messages, four-character command
// codes, and its classes.
#pragma once
#include "win32/windows.h"

#include <cstdint>

class PrintPort;
struct PictureExportSeries;

class File;
class K_Offscreen;
class FrameWindow;
class Window;
class Pane;
class Menu;
class DocumentServices;
class FrameDocument;

constexpr UINT kCommandMessage = WM_USER + 100; // 1124: lParam carries the command code
constexpr UINT kHoverRepeatMessage = WM_USER + 42; // 1066: held-button repeat of a pane
constexpr UINT kWindoidHandBack = WM_USER + 2001; // 3025: a palette hands activation back
constexpr int kFirstMenuCommand = 5012;
constexpr int32_t FourCC(char a, char b, char c, char d)
{
    return (int32_t)(((uint32_t)(uint8_t)a << 24) | ((uint32_t)(uint8_t)b << 16)
        | ((uint32_t)(uint8_t)c << 8) | (uint32_t)(uint8_t)d);
}
