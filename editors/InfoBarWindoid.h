// The frame's depth windoid (the window the design views ask for as kWindowInfo): a narrow
// floating window without a title that holds the depth ruler of the design view in front. It
// shows with the design view, goes out of sight while another kind of window is in front, and
// comes back with the view.
#pragma once

class FrameWindow;
class Window;

// The frame's windoid, made (hidden) when missing; null without a frame.
Window* InfoBarWindoid(FrameWindow* frame);
// The frame's windoid while it stands, else null.
Window* FindInfoBarWindoid(FrameWindow* frame);
// how 3 shows the windoid (made when missing, kept on screen), 4 hides it. 0, or -1 without a
// frame.
int ShowInfoBarWindoid(FrameWindow* frame, int how);
// The design view coming forward shows the windoid (kept on screen); going inactive it put it
// away (`Window::PutAwayWithView`).
void BringInfoBarWindoidBack(Window* window);
// The same; shown the first time with no place given it (by the layout), it moves off the
// view's window and the Tools windoid, beside them, instead of standing over the canvas.
void BringInfoBarWindoidBack(Window* window, Window* view, Window* tools);
// The layout gave the windoid its place: it keeps it.
void SetInfoBarWindoidPlaced(Window* window);
