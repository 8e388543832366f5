// Drawing through the one current device context: pen modes and sizes, the six 8 x 8 fill
// patterns, colours, lines, rectangles, text and the font cache, cursors with the busy
// animation, input and screen helpers, and the start-up of the graphics layer.
#pragma once
#include <cstdint>

#include "platform/ColorEnvironment.h"
#include "platform/InputFlags.h"
#include "win32/windows.h"

HDC SetCurrentDC(HDC dc);
HDC GetCurrentDC();
// A pen or brush of this layer came out of a DC for good: it is deleted and forgotten.
void ForgetDrawingObject(HGDIOBJ object);

// ---- Pens and patterns ----
int PortSetPenMode(int mode);
void PortGetPenMode(int* mode);
void PortRestorePenMode(int mode);
void PortSetPenSize(int width, int height);
// The pen the port draws with now: style, size and the foreground colour.
LOGPEN PortPenDescription();
void PortPenNormal();
void PortSetXorPen(int flag);
int GetXorInverted();
void PortSetPattern(int number);
int GetPatternNumber();
void PortSetDotPattern(int x, int y);
// The eight rows of a pattern (top first, most significant bit leftmost; 1 = background).
void GetPatternRows(int number, uint8_t rows[8]);
// How often the pattern bitmap was created (pattern changes are rebuilt only when they change).
int PatternBitmapBuilds();

// ---- Colours ----
int PortSetForeColor(const RGB16& colour);
void PortSetBackColor(const RGB16& colour);
RGB16 PortGetForeColor();
COLORREF ColorRefOf(const RGB16& colour);

// ---- Lines and rectangles ----
void PortMoveTo(int x, int y);
void PortLineTo(int x, int y);
void PortFrameRect(const RECT* rect);
void PortPaintRect(const RECT* rect);
void PortEraseRect(const RECT* rect);
void PortFillGrayRect(const RECT* rect);

// ---- Text and fonts ----
void PortDrawText(const char* text, int first, int count, POINT at);
void PortDrawTextClipped(const char* text, int first, int count, const RECT* rect);
void PortDrawChar(char c, POINT at);
void PortSetTextMode(int mode);
int GetTextWidth(const char* text, int first, int count);
HFONT PortSetFont(int number, int size, int style);
HFONT PortSelectFont(int number, int size, int style);
HFONT GetCachedFont(int number, int size, int style);
HFONT CreateNumberedFont(int number, int size, int style);
// The face a font number asks for ("" for numbers the editor does not use).
const char* FontFaceOf(int number);
int FontCacheCount();
int IsFontFileLoaded();
BOOL DeleteGdiObject(HGDIOBJ object);
void CToPascal(char* buffer);
void PascalToC(char* buffer);

// ---- Cursors ----
// The cursor routine behind SetCursorKind (installed by InitGraphics).
void SetGraphicsCursorKind(int kind);
int GetBusyFrameIndex();
// Cursor handles as they were loaded (for tests): busy frame i of 7, the arrow.
HCURSOR GetBusyCursor(int frame);

// ---- Input and screen helpers ----
// The keys and the left button held now, as a key handler's modifiers (platform/InputFlags.h).
int GetModifierKeys();
int PollInputQueue(UINT flags);
void FlushInputEvents();
int IsInterruptPending();
int PointInRect(int x, int y, const RECT* rect);
void LocalToScreen(POINT* point);
void ScreenToLocal(POINT* point);
void LocalRectToScreen(RECT* rect, HWND window);
// The framework's current window (null: the screen); the framework installs it.
extern HWND (*CurrentWindowHook)();
int GetScrollThumbHeight();
int GetCaptionHeight();
// Task bar placement: the work rectangle of a screen with the bar at `taskBar` (its edges 2
// pixels outside the screen), or the whole screen when the bar hides itself.
RECT WorkRectFromTaskBar(const RECT& screen, const RECT* taskBar, int autoHide);
void GetScreenWorkRect(RECT* out);
void GetLimitedWorkRect(RECT* out);
void ConstrainRect(RECT* rect, const RECT* bounds);
void PlaceRectNear(RECT* rect, const RECT* bounds, const RECT* anchor);
int ChooseColorDialog(const char* title, RGB16* colour);

// ---- Start-up and shutdown ----
int InitGraphics(HINSTANCE instance);
void ShutdownGraphics();
