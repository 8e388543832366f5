// What the MDI code needs of the menus beyond the public calls.
#pragma once
#include "win32/windows.h"

namespace user {
// Kinds of the items a maximised MDI child puts into its frame's menu bar.
enum MenuGlyph {
    GlyphNone = 0,
    GlyphSystem,
    GlyphMinimize,
    GlyphRestore,
    GlyphClose
};
// Inserts an item drawn as a glyph whose command goes as WM_SYSCOMMAND to `target`
// (position -1 appends; `right` puts it at the right end of the bar).
BOOL InsertGlyphItem(
    HMENU menu, int position, MenuGlyph glyph, UINT_PTR idOrSub, HWND target, bool right);
// Removes the glyph items pointing at `target`; answers how many went.
int RemoveGlyphItems(HMENU menu, HWND target);
// A pop-up whose commands go to `target` as WM_SYSCOMMAND (a window's system menu).
void SetMenuSystemTarget(HMENU menu, HWND target);
} // namespace user
