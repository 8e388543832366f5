// The root of every object with virtual operations, and the shared default bodies.
#pragma once

#include <cstdint>

class ChunkStream;

// Objects are created zero-filled (the constructor), then set up by their Init; the owner ends
// their life with Destroy. Results are ints: 0 success, negative codes for failures.
class Persistent {
public:
    Persistent() = default;
    Persistent(const Persistent&) = delete;
    Persistent& operator=(const Persistent&) = delete;
    virtual ~Persistent() = default;

    // Reads or writes the object according to the stream's direction.
    virtual int Transfer(ChunkStream* stream);
};

// Shared bodies for operations a class does not need.
inline int ReturnZeroA(const void*) { return 0; }
inline int ReturnZero(const void*, const void*) { return 0; }
inline int ReturnNull() { return 0; }
inline int ReturnOne() { return 1; }
inline int ReturnOneB(const void*) { return 1; }
inline void NoOperation() {}
inline void NoOperation2(const void*, const void*) {}
inline void NoOperation3(const void*, const void*, const void*) {}
// The default Destroy: ends a heap object, nothing else.
inline void FreeObject(Persistent* object) { delete object; }
