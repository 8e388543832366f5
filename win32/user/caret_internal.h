// Painting hides the caret of the window painted, so the paint never draws over a half-shown
// caret, and shows it again when the paint ends.
#pragma once
#include "win32/types.h"

namespace user {

void CaretPaintBegins(HWND hwnd);
void CaretPaintEnds(HWND hwnd);

// For the test driver: no caret, and a closed, empty clipboard.
void ResetCaret();
void ResetClipboard();

} // namespace user
