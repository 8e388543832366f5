// The Layers windoid of a document frame: a floating window titled "Layers" whose list pane
// shows and edits the layers of the frame's design document.
#pragma once
#include "framework/LayerListPane.h"

class FrameWindow;
class Window;

// how 3 shows the windoid (made when missing, kept on screen), 4 hides it. 0, or -1 when the
// frame holds no design document.
int ShowLayersWindoid(FrameWindow* frame, int how);
// The frame's Layers windoid and its list, or null when none was made.
Window* FindLayersWindoid(FrameWindow* frame);
LayerListPane* FindLayerList(FrameWindow* frame);
// Shown again when a design view going inactive put it away (`Window::PutAwayWithView`) and
// nothing has shown it since.
void BringLayersWindoidBack(Window* window);
