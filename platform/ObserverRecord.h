// The observer's stored placement and recorded path, as the document keeps it in its 'KPRF'
// body chunk: orientations are held in 1/256 of a turn and stored in radians.
#pragma once

#include <cstdint>

#include "platform/Fixed.h"

class ChunkStream;

struct ObserverPathPoint {
    FixedPoint3 position{};
    FixedPoint3 orientation{}; // roll, pitch, heading
};
struct ObserverRecord {
    int16_t version = 1;
    FixedPoint3 position{};
    FixedPoint3 orientation{};
    int16_t lens = 0;
    int16_t film = 0;
    ObserverPathPoint* points = nullptr;
    int32_t pointCount = 0;

    ObserverRecord() = default;
    ObserverRecord(const ObserverRecord&) = delete;
    ObserverRecord& operator=(const ObserverRecord&) = delete;
    ~ObserverRecord() { delete[] points; }
    // Reading replaces the path only when all of it was read.
    int Transfer(ChunkStream* stream);
};
