// What a path movie is written through: the driver of each movie format, which the media layer
// makes, over the writers' settings and frame walk (codecs/MovieSettings.h).
#pragma once
#include <cstdint>
#include <functional>

#include "codecs/MovieSettings.h"
#include "win32/windows.h"

class File;
class K_Offscreen;

class MovieDriver {
public:
    virtual ~MovieDriver() = default;
    virtual int Attach(const MovieSettings*, File*) { return 0; }
    // Frees what the driver holds; the object itself goes with delete.
    virtual void Destroy() {}
    virtual int Begin(const RECT*, int, int32_t) { return 0; }
    virtual int Run(const MovieFrameSource&) { return 0; }
    virtual int WriteFrame(K_Offscreen*) { return 0; }
    virtual int Finish() { return 0; }
};

// Made by the media layer once it is installed (null before, and for other formats).
extern MovieDriver* (*NewMovieDriverHook)(int32_t format);
