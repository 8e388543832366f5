// Asked first when a window is to close: true when closing it meant something else that is now
// done (a borrowed window goes back to its lender, editors/WindowBorrowing.h), and the window
// stays.
#pragma once

class Window;

extern bool (*WindowCloseHook)(Window* window);
