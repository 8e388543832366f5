// The document's tool windoid, "Tools" (the window the views ask for as kWindowTools): one for the
// frame, shared by the design view and the editors that borrow its window. Whichever of them is
// active shows its own palettes, colour bar and bars in it, so Window > Tools always shows the
// palettes of the window in front. The panes stay their makers': the windoid only holds them.
#pragma once
#include <vector>

#include "win32/windows.h"

class FrameWindow;
class Pane;
class Window;

// The frame's tool windoid while it stands, else null.
Window* StandingToolWindoid(FrameWindow* frame);
// The frame's tool windoid, made when missing beside `beside` (its screen place); null when it
// cannot be made.
Window* DocumentToolWindoid(FrameWindow* frame, Window* beside);
// The windoid holds these panes in this order and nothing else: the panes of another view are
// taken out (not destroyed).
void HoldInToolWindoid(Window* tools, const std::vector<Pane*>& panes);
// The panes leave whatever windoid holds them, and are destroyed.
void DestroyToolPanes(FrameWindow* frame, const std::vector<Pane*>& panes);
// The panes leave the windoid, when it is the one going (`closing`), so that it does not take
// them along: they stay their makers'.
void KeepPanesFromClosingWindoid(void* closing, Window* windoid, const std::vector<Pane*>& panes);
// Whether the windoid holds any of the panes.
bool ToolWindoidHolds(Window* tools, const std::vector<Pane*>& panes);
// The windoid's client becomes width x height at its place, kept on the screen.
void FitWindoid(Window* windoid, int width, int height);
// A windoid over `controls` (a screen rectangle: the controls of the window in front) moves
// beside it, at its right when the screen has room, else at its left, else below; it stays on the
// screen.
void KeepWindoidOff(Window* windoid, const RECT& controls);
// Where a windoid stands by its window `own` (the window in front): beside own's right edge when
// the screen has room there and no other window's caption boxes or own controls lie under it,
// else inside own's upper right corner, where only own shows through.
POINT WindoidPlaceBy(Window* windoid, Window* own);
// A windoid over another window's caption boxes or own controls moves to WindoidPlaceBy.
void KeepWindoidOffOtherWindows(Window* windoid, Window* own);
// A windoid over another one moves under it (beside it when the screen has no room there).
void KeepWindoidUnder(Window* windoid, Window* above);
