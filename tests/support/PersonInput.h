// A person's hand on the desktop's test driver: the pointer moved, pressed, dragged and released
// at points of a window, with the program's messages handled after each step. The one driver the
// program tests share; a fixture gives it the pump that runs its program (`InputPump`).
#pragma once

#include "support/WaitUntil.h"
#include "win32/testing.h"
#include "win32/windows.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

// The desktop point of a client point of a window, or of anything that has one (a pane).
inline POINT ClientOnDesktop(HWND window, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
}
template <class W>
POINT ClientOnDesktop(W* window, int x, int y)
{
    return ClientOnDesktop(window->GetHWND(), x, y);
}

// The middle of a window on the desktop: a dialog item clicked as a person clicks it.
inline POINT MiddleOnDesktop(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
inline void ClickDialogItem(HWND dialog, int id)
{
    const POINT p = MiddleOnDesktop(GetDlgItem(dialog, id));
    TestClick(p.x, p.y);
}

// A key pressed and released, `modifier` (a virtual key, 0 for none) held around it; only
// queued: the caller's pump hands it to the program.
inline void QueueKey(int vk, int modifier = 0)
{
    if (modifier)
        TestKeyDown(modifier);
    TestKeyPress(vk);
    if (modifier)
        TestKeyUp(modifier);
}

// The pop-up menu once it is on screen; null when none came before the deadline.
inline HWND WaitForPopupMenu()
{
    HWND menu = nullptr;
    testwait::WaitUntil([&] {
        menu = FindWindowA("#32768", nullptr);
        return menu && IsWindowVisible(menu);
    });
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}
// The keys that pick the entry `downs` Down presses from where the menu opens (Escape instead
// of Return when `downs` is negative).
inline std::vector<int> MenuPick(int downs)
{
    std::vector<int> keys(downs > 0 ? size_t(downs) : 0, VK_DOWN);
    keys.push_back(downs < 0 ? VK_ESCAPE : VK_RETURN);
    return keys;
}
// A person on another thread while the program's thread runs the pop-up menu's loop: waits for
// the menu, lets `look` see it, then types the keys.
inline std::thread PopupMenuPerson(std::vector<int> keys, std::function<void(HWND menu)> look = {})
{
    return std::thread([keys = std::move(keys), look = std::move(look)] {
        HWND menu = WaitForPopupMenu();
        if (look)
            look(menu);
        for (int k : keys)
            TestKeyPress(k);
    });
}

// Presses a dialog's OK button as a person would (for the hooks told of a dialog shown).
inline void ClickDialogOk(HWND dialog)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char text[32] = {};
        GetWindowTextA(c, text, sizeof text);
        if (std::string(text) == "OK") {
            const POINT p = MiddleOnDesktop(c);
            TestClick(p.x, p.y);
            return;
        }
    }
}

class PersonInput {
protected:
    virtual ~PersonInput() = default;
    // Handles what the last step queued.
    virtual void InputPump() = 0;
    // While the button is held; a fixture whose program runs timers during a drag bounds it here.
    virtual void HeldPump() { InputPump(); }

    // Whether presses move the test clock on. Once moved, the clock moves only when a test
    // moves it: a fixture whose program waits on the real clock (a dialog's timed steps) turns
    // this off and keeps its presses on that clock.
    bool pressesApart = true;

    template <class W>
    static POINT OnDesktop(W* window, int x, int y)
    {
        return ClientOnDesktop(window, x, y);
    }

    // Down at a desktop point, `modifier` (a virtual key) held from before the press; the clock
    // moves past the double-click time, so a press is one of its own unless `apart` is false.
    void Press(POINT at, int modifier = 0, bool apart = true)
    {
        if (apart && pressesApart)
            TestAdvanceClock(1000);
        if (modifier)
            TestKeyDown(modifier);
        TestMouseMove(at.x, at.y);
        TestMouseDown(at.x, at.y);
        HeldPump();
    }
    void MoveTo(POINT at, bool held = true)
    {
        TestMouseMove(at.x, at.y);
        if (held)
            HeldPump();
        else
            InputPump();
    }
    void Release(POINT at, int modifier = 0)
    {
        TestMouseMove(at.x, at.y);
        TestMouseUp(at.x, at.y);
        InputPump();
        if (modifier)
            TestKeyUp(modifier);
        // What the release posted (a command, a repaint) is handled too.
        InputPump();
    }
    void Click(POINT at, int modifier = 0)
    {
        Press(at, modifier);
        Release(at, modifier);
    }
    // Down at the first point, through the others, up at the last. With `fling` the release
    // follows the last move at once, as a flick of the hand does.
    void Drag(const std::vector<POINT>& path, bool fling = false, int modifier = 0)
    {
        Press(path.front(), modifier);
        for (size_t i = 1; i < path.size(); i++) {
            TestMouseMove(path[i].x, path[i].y);
            if (i + 1 < path.size() || !fling)
                HeldPump();
        }
        Release(path.back(), modifier);
    }
    // A straight drag in `steps` moves.
    void Drag(POINT from, POINT to, int modifier = 0, int steps = 2)
    {
        std::vector<POINT> path{from};
        for (int k = 1; k <= steps; k++)
            path.push_back(
                POINT{from.x + (to.x - from.x) * k / steps, from.y + (to.y - from.y) * k / steps});
        Drag(path, false, modifier);
    }

    // A press of `button` (0 left, 1 right) that opens a pop-up menu, the keys typed into the
    // menu while it runs its loop (`look` sees it first), and the release.
    void PopupMenuAt(POINT at, int button, std::vector<int> keys,
        std::function<void(HWND menu)> look = {})
    {
        std::thread person = PopupMenuPerson(std::move(keys), std::move(look));
        if (pressesApart)
            TestAdvanceClock(2000);
        TestMouseMove(at.x, at.y);
        TestMouseDown(at.x, at.y, button);
        InputPump();
        person.join();
        TestMouseUp(at.x, at.y, button);
        InputPump();
        InputPump();
    }

    // The same at client points of a window or pane.
    template <class W>
    void Press(W* window, int x, int y, int modifier = 0)
    {
        Press(OnDesktop(window, x, y), modifier);
    }
    template <class W>
    void MoveTo(W* window, int x, int y)
    {
        MoveTo(OnDesktop(window, x, y), false);
    }
    template <class W>
    void Release(W* window, int x, int y, int modifier = 0)
    {
        Release(OnDesktop(window, x, y), modifier);
    }
    template <class W>
    void Click(W* window, int x, int y, int modifier = 0)
    {
        Click(OnDesktop(window, x, y), modifier);
    }
};
