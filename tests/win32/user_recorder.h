// A recording window procedure shared by the window-manager tests.
#pragma once
#include "win32/testing.h"
#include "win32/windows.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Logs the messages that reach windows of one shared class and lets a test answer chosen ones
// itself. The fixture registers that class with Recorder::Proc, which appends each message to a
// single log, then runs the hook set for it or falls through to DefWindowProcA. One mutex guards
// log and hooks, since windows of several threads may share them.
struct Rec {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message each recording window receives, in order, across threads.
class Recorder {
public:
    static Recorder& Get()
    {
        static Recorder r;
        return r;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> g(lock);
        log.clear();
        hooks.clear();
    }
    std::vector<Rec> Log()
    {
        std::lock_guard<std::mutex> g(lock);
        return log;
    }
    // Only the messages in `which`, as (window, message) pairs.
    std::vector<std::pair<HWND, UINT>> Only(std::initializer_list<UINT> which)
    {
        // Walks a copy of the log, so the lock is not held here; a message listed twice in `which`
        // comes out twice.
        std::vector<std::pair<HWND, UINT>> out;
        for (auto& r : Log())
            for (UINT m : which)
                if (r.msg == m)
                    out.emplace_back(r.hwnd, r.msg);
        return out;
    }
    std::vector<Rec> Of(UINT msg)
    {
        std::vector<Rec> out;
        for (auto& r : Log())
            if (r.msg == msg)
                out.push_back(r);
        return out;
    }
    // A handler that replaces the default for one message on any recording window.
    using Hook = std::function<LRESULT(HWND, WPARAM, LPARAM, bool* handled)>;
    void On(UINT msg, Hook hook)
    {
        std::lock_guard<std::mutex> g(lock);
        // A later hook for the same message replaces the earlier one, and Clear drops both.
        hooks[msg] = std::move(hook);
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        Recorder& r = Get();
        // Copied out and run after the lock is released: a hook that sends a message or calls On
        // would otherwise lock the same non-recursive mutex again.
        Hook hook;
        {
            std::lock_guard<std::mutex> g(r.lock);
            r.log.push_back(Rec{hwnd, msg, wParam, lParam});
            auto it = r.hooks.find(msg);
            if (it != r.hooks.end())
                hook = it->second;
        }
        if (hook) {
            // A hook that ignores the flag replaces the default; setting it false discards its
            // result.
            bool handled = true;
            LRESULT res = hook(hwnd, wParam, lParam, &handled);
            if (handled)
                return res;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }

private:
    std::mutex lock;
    std::vector<Rec> log;
    std::map<UINT, Hook> hooks;
};

class UserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestResetDesktop(800, 600);
        // The class outlives each test, and registering its name twice would fail.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc{};
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = Recorder::Proc;
            wc.cbWndExtra = 8;
            wc.lpszClassName = "Recorder";
            ASSERT_NE(RegisterClassA(&wc), 0);
            registered = true;
        }
        Recorder::Get().Clear();
    }
    void TearDown() override
    {
        TestResetDesktop(800, 600);
        // Cleared last, so messages logged during the reset go too.
        Recorder::Get().Clear();
    }
    HWND Top(const char* title, int x, int y, int w, int h,
        DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE)
    {
        return CreateWindowExA(
            0, "Recorder", title, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    HWND Child(HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE)
    {
        // For a WS_CHILD window the menu argument carries the control id.
        return CreateWindowExA(
            0, "Recorder", "", style, x, y, w, h, parent, (HMENU)(uintptr_t)id, nullptr, nullptr);
    }
};
