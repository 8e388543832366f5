// The X11 connection under an SDL window, kept apart: Xlib's headers define names (Window,
// Bool, None) that the window manager's own code uses.
#include <SDL.h>
#include <SDL_syswm.h>

namespace user {

// The descriptor of the window's X display connection, or -1 on any other video driver.
int SdlX11ConnectionFd(SDL_Window* window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11
        && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
    return -1;
}

} // namespace user
