// The fuzz targets built into the replay program, each with its entry function and its
// one-time set-up (null when it has none).
#pragma once
#include <cstddef>
#include <cstdint>

struct FuzzReplayTarget {
    const char* name;
    int (*entry)(const uint8_t* data, size_t size);
    int (*setUp)(int* argc, char*** argv);
};
extern const FuzzReplayTarget kFuzzReplayTargets[];
extern const size_t kFuzzReplayTargetCount;
