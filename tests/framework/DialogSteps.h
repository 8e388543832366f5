// Steps a test runs one after another from inside a modal dialog's own loop, each once the input
// the one before queued has been handled (a timer is due only when the queue is empty).
#pragma once

#include <functional>
#include <vector>

#include "win32/windows.h"

namespace dialogsteps {

inline std::vector<std::function<void()>>& Steps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}
inline size_t& Next()
{
    static size_t next = 0;
    return next;
}
inline UINT_PTR& Pending()
{
    static UINT_PTR timer = 0;
    return timer;
}
// Whether the dialog the steps drive is still there; none left to run once it has gone.
inline std::function<bool()>& StillShown()
{
    static std::function<bool()> shown;
    return shown;
}

inline void CALLBACK RunNext(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    Pending() = 0;
    if (Next() >= Steps().size() || (StillShown() && !StillShown()()))
        return;
    auto step = Steps()[Next()++];
    step();
    if (Next() < Steps().size())
        Pending() = SetTimer(nullptr, 0, 0, RunNext);
}

// Drops the step still due, if any. A dialog that ended on a step's input leaves the next step
// due; left so, it would run in whatever modal loop comes next, another dialog's included.
inline void Stop()
{
    if (Pending())
        KillTimer(nullptr, Pending());
    Pending() = 0;
}

// Runs the steps from the first, starting at the dialog loop's next idle moment.
inline void Begin()
{
    Stop();
    Next() = 0;
    Pending() = SetTimer(nullptr, 0, 0, RunNext);
}

// Forgets the steps and any step still due.
inline void Clear()
{
    Stop();
    Steps().clear();
    Next() = 0;
    StillShown() = nullptr;
}

} // namespace dialogsteps
