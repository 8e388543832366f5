// The second X client of the wake check, apart from the Win32 names Xlib's headers collide with.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// The colour (0xRRGGBB) the display shows in the middle of its screen, read through a
// connection of its own (which sends the program no event).
bool ReadScreenMiddle(unsigned* rgb)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XImage* image = XGetImage(d, DefaultRootWindow(d), DisplayWidth(d, DefaultScreen(d)) / 2,
        DisplayHeight(d, DefaultScreen(d)) / 2, 1, 1, AllPlanes, ZPixmap);
    bool ok = image != nullptr;
    if (ok) {
        *rgb = (unsigned)(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return ok;
}
