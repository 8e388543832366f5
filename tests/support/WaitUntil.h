// One wait for every test that waits on another thread or process: poll until the condition
// holds, with a deadline so long that only a broken program reaches it. A loaded machine then
// slows a test down but never fails it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace testwait {

// Minutes, not seconds: a passing test never gets near it.
inline constexpr std::chrono::milliseconds kDeadline{std::chrono::minutes(3)};

// True as soon as `done` answers true; false only when the deadline passed first. `between` runs
// after each failed poll (pump messages there when the condition needs them).
inline bool WaitUntil(const std::function<bool()>& done,
                      const std::function<void()>& between = nullptr,
                      std::chrono::milliseconds deadline = kDeadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (between)
            between();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace testwait
