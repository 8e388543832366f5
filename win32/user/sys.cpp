// The classic look: system metrics, 3-D colours, standard cursors, rectangle helpers.
#include "win32/user/user_internal.h"

using namespace user;

int GetSystemMetrics(int index)
{
    // Read without the lock: the window manager asks while it holds it.
    int w = S().screenWidth, h = S().screenHeight;
    if (!w) {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        w = S().screenWidth;
        h = S().screenHeight;
    }
    switch (index) {
    case SM_CXSCREEN:
        return w;
    case SM_CYSCREEN:
        return h;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 16;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 19;
    case SM_CXFULLSCREEN:
        return w;
    case SM_CYFULLSCREEN:
        return h - 19;
    case SM_SWAPBUTTON:
        return 0;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
        return 13;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return 18;
    case SM_CXMAXTRACK:
        return w + 12;
    case SM_CYMAXTRACK:
        return h + 12;
    case SM_CXMAXIMIZED:
        return w + 8;
    case SM_CYMAXIMIZED:
        return h + 8;
    }
    return 0;
}

DWORD GetSysColor(int index)
{
    static const COLORREF colors[] = {
        RGB(192, 192, 192), // scroll bar
        RGB(0, 128, 128), // desktop
        RGB(0, 0, 128), // active caption
        RGB(128, 128, 128), // inactive caption
        RGB(192, 192, 192), // menu
        RGB(255, 255, 255), // window
        RGB(0, 0, 0), // window frame
        RGB(0, 0, 0), // menu text
        RGB(0, 0, 0), // window text
        RGB(255, 255, 255), // caption text
        RGB(192, 192, 192), // active border
        RGB(192, 192, 192), // inactive border
        RGB(128, 128, 128), // app workspace
        RGB(0, 0, 128), // highlight
        RGB(255, 255, 255), // highlight text
        RGB(192, 192, 192), // button face
        RGB(128, 128, 128), // button shadow
        RGB(128, 128, 128), // grey text
        RGB(0, 0, 0), // button text
        RGB(192, 192, 192), // inactive caption text
        RGB(255, 255, 255), // button highlight
        RGB(0, 0, 0), // 3-D dark shadow
        RGB(223, 223, 223), // 3-D light
        RGB(0, 0, 0), // info text
        RGB(255, 255, 225), // info background
    };
    if (index < 0 || index >= (int)(sizeof colors / sizeof colors[0]))
        return 0;
    return colors[index];
}

HCURSOR SetCursor(HCURSOR cursor)
{
    std::lock_guard<std::mutex> g(S().lock);
    HCURSOR old = S().currentCursor;
    S().currentCursor = cursor;
    return old;
}

HCURSOR GetCursor(void)
{
    std::lock_guard<std::mutex> g(S().lock);
    return S().currentCursor;
}

int ShowCursor(BOOL show)
{
    std::lock_guard<std::mutex> g(S().lock);
    return show ? ++S().cursorCount : --S().cursorCount;
}
