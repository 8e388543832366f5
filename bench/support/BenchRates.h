// What the benchmarks share to report rates: wall time since a moment, the rate of a plain
// memcpy to compare against, and the bytes counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The shortest of `reps` runs of f, in seconds: the run least disturbed by the rest of the
// machine.
template <typename F>
double BestSeconds(F&& f, int reps)
{
    double best = 1e9;
    for (int i = 0; i < reps; i++) {
        const Clock::time_point t0 = Clock::now();
        f();
        best = std::min(best, Seconds(t0));
    }
    return best;
}

// Bytes per second of memcpy over the given size, copied for a twentieth of a second.
inline double MemcpyRate(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 0x5A);
    std::vector<uint8_t> to(bytes);
    int64_t copied = 0;
    Clock::time_point start = Clock::now();
    do {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        copied += int64_t(bytes);
    } while (Seconds(start) < 0.05);
    return double(copied) / Seconds(start);
}

// The bytes processed over all iterations, and their rate as a ratio to the reference rate.
inline void ReportBytes(
    benchmark::State& state, int64_t bytesPerPass, double seconds, double referenceRate)
{
    const double bytes = double(bytesPerPass) * double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["ratio_to_reference"] = seconds > 0 ? (bytes / seconds) / referenceRate : 0;
}

} // namespace bench
