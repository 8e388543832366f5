// A person at the headless desktop, acting from another thread while the program's thread sits
// in a modal dialog: waits for the dialog, then clicks and types; what went wrong is kept.
#pragma once
#include "win32/windows.h"
#include "win32/testing.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace person {

inline bool WaitFor(const std::function<bool()>& done)
{
    return testwait::WaitUntil(done);
}

inline std::string Text(HWND dlg, int id)
{
    char buf[512] = "";
    GetWindowTextA(GetDlgItem(dlg, id), buf, sizeof buf);
    return buf;
}

inline bool NothingToPaint(HWND dlg)
{
    if (GetUpdateRect(dlg, nullptr, FALSE))
        return false;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && GetUpdateRect(c, nullptr, FALSE))
            return false;
    return true;
}

// True once the window and its children have painted everything invalidated. A paint validates
// before it draws, so a message sent to the dialog's thread waits out one still running.
inline bool Painted(HWND dlg)
{
    if (!NothingToPaint(dlg))
        return false;
    SendMessageA(dlg, WM_NULL, 0, 0);
    return NothingToPaint(dlg);
}

inline int Count(HWND dlg, int id)
{
    return (int)SendMessageA(GetDlgItem(dlg, id), LB_GETCOUNT, 0, 0);
}

// The person at the desktop: finds the dialog, then acts; failures are kept for the test thread.
class Person {
public:
    Person(const char* title, std::function<void(HWND, Person&)> act)
    {
        thread_ = std::thread([this, title = std::string(title), act] {
            HWND dlg = nullptr;
            WaitFor([&] { return (dlg = FindWindowA("#32770", title.c_str())) != nullptr; });
            if (!dlg) {
                Fail("no dialog titled " + title);
                return;
            }
            // Found while it is still being built: wait until it shows, laid out and painted.
            if (!WaitFor([&] { return IsWindowVisible(dlg) && Painted(dlg); })) {
                Fail("the dialog never showed");
                return;
            }
            act(dlg, *this);
        });
    }
    ~Person() { Join(); }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    void Fail(const std::string& what)
    {
        if (failure.empty())
            failure = what;
    }
    // Types into the focused control, then Enter, and waits until `settled` holds.
    void Enter(const char* text, const std::function<bool()>& settled, const char* what)
    {
        TestTypeText(text);
        TestKeyPress(VK_RETURN);
        if (!WaitFor(settled))
            Fail(what);
    }
    std::string failure;

private:
    std::thread thread_;
};

// Clicks on list items by their rectangles, from the person's thread.
inline void ClickItem(HWND dlg, int list, int item, bool shift = false)
{
    HWND lb = GetDlgItem(dlg, list);
    RECT r{};
    SendMessageA(lb, LB_GETITEMRECT, item, (LPARAM)&r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(lb, &p);
    if (shift)
        TestKeyDown(VK_SHIFT);
    TestClick(p.x, p.y);
    if (shift)
        TestKeyUp(VK_SHIFT);
}

// Clicks the middle of a dialog's control, or a point in the dialog's client area.
inline void ClickControl(HWND dlg, int id)
{
    HWND c = GetDlgItem(dlg, id);
    RECT r{};
    GetClientRect(c, &r);
    POINT p{r.right / 2, r.bottom / 2};
    ClientToScreen(c, &p);
    TestClick(p.x, p.y);
}
inline void ClickClient(HWND dlg, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(dlg, &p);
    TestClick(p.x, p.y);
}

} // namespace person
