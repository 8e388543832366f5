// A menu of the front frame pulled down by Alt and its letter, as a person does it, and the
// desktop taken while it is up.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "support/PersonInput.h"
#include "support/WaitUntil.h"
#include "win32/testing.h"
#include "win32/windows.h"

// Pulls the menu down, takes the desktop once the pop-up has painted and two looks a little
// apart agree (the frame may still be repainting behind it), then closes it with Escape. `pump`
// runs the program's messages on this thread. False when no pop-up showed.
inline bool PullDownMenuPicture(char letter, const std::function<void()>& pump, TestImage* shot,
                                RECT* popupRect)
{
    bool taken = false;
    pump();
    std::thread person([&] {
        HWND popup = WaitForPopupMenu();
        if (popup) {
            // A message sent to the menu's thread waits out a paint still running.
            testwait::WaitUntil([&] { return !GetUpdateRect(popup, nullptr, FALSE); });
            SendMessageA(popup, WM_NULL, 0, 0);
            if (popupRect)
                GetWindowRect(popup, popupRect);
            TestImage last;
            bool first = true;
            testwait::WaitUntil(
                [&] {
                    taken = TestCaptureDesktop(shot);
                    const bool same = taken && !first && shot->pixels == last.pixels;
                    first = false;
                    last = *shot;
                    return same;
                },
                [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        }
        TestKeyPress(VK_ESCAPE);
        TestKeyPress(VK_ESCAPE);
    });
    TestKeyDown(VK_MENU);
    TestKeyPress(letter);
    TestKeyUp(VK_MENU);
    pump();
    person.join();
    pump();
    return taken;
}
