// The info line at the bottom of the frame (one line of help and the free-memory gauge) and the
// tooltip windows.
#pragma once
#include "win32/windows.h"

#include <cstdint>

class FrameWindow;

// The process-wide text; the strip is drawn on the current frame.
void SetInfoLineText(const char* text);
const char* GetInfoLineText();
// Draws the strip when its text differs from the text drawn last. Answers 1.
int DrawInfoLine();
// Draws the strip again with its text (after the frame's window was painted).
void RestoreInfoLine();
int IsInfoLineShown();
// Paints the strip of the frame with the current text, whatever was drawn before.
void PaintInfoLine(FrameWindow* frame);
// The gauge's colour: red below 15 % free, yellow below 30 %, else green.
COLORREF MemoryGaugeColor(uint32_t freeMemory, uint32_t totalMemory);
constexpr int kInfoLineStripHeight = 20;

// A small top-most pop-up showing a line of text just below a rectangle it must not cover.
struct ToolTip {
    char text[256] = {};
    RECT textRect{};
    HWND window = nullptr;
    int shown = 0;

    static constexpr const char* kClassName = "KelborVToolTipsWindow";
    static int RegisterClass(HINSTANCE instance);
    // Makes the record's window (hidden); a new record when none is given.
    static ToolTip* Create(ToolTip* tip = nullptr);
    // Destroys the window and frees the record.
    static void Destroy(ToolTip* tip);
    // 1 shown, 0 without a text or a window. The same text while shown changes nothing.
    static int Show(ToolTip* tip, const RECT* avoid, const char* text);
    static int Hide(ToolTip* tip);
    static void Paint(ToolTip* tip);
    // Moves the tip rectangle inside the screen: above the avoid rectangle when it would reach
    // the bottom, against the right edge when it would reach past it.
    static void KeepInside(RECT* r, const RECT* screen, const RECT* avoid);
};

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
