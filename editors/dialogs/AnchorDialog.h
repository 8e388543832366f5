// The anchor URL of a design view's selection, set from the Design menu's "Anchor URL..." item.
#pragma once

class DesignCanvas;

// The longest anchor the box takes, with its terminator.
constexpr int kAnchorTextCapacity = 256;

// Gives every selected object the anchor, as one undoable step ("Anchor URL"): an object without
// members takes it; a selected group takes it, and so do its members (at any depth) that had no
// anchor, an empty one or the group's previous one. An empty text takes the anchors off.
// 0 done, 1 nothing selected, negative when the step could not be recorded.
int SetSelectionAnchor(DesignCanvas* canvas, const char* text);
// The "Anchor URL" box over the selection: it starts from the one selected object's anchor, and
// OK sets what was typed (SetSelectionAnchor).
void AskSelectionAnchor(DesignCanvas* canvas);
