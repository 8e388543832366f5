// The second X client of the wake check, apart from the Win32 names Xlib's headers collide with.
#include <X11/Xlib.h>

bool WarpPointerElsewhere(int x, int y, int* screenWidth, int* screenHeight)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    *screenWidth = DisplayWidth(d, DefaultScreen(d));
    *screenHeight = DisplayHeight(d, DefaultScreen(d));
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}
