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
// A design view going inactive hides the windoid; the next design view to come forward shows it
// again, unless the person has shown or hidden it meanwhile.
void PutLayersWindoidAway(Window* window);
void BringLayersWindoidBack(Window* window);
// Hidden by the first and not yet brought back.
bool IsLayersWindoidAway(const Window* window);
