// The movie drivers a path movie is written through, one for each movie export format: the
// picture sequence (4), QuickTime (5), Animator FLI/FLC (26) and AVI (28). The walk view
// attaches one, begins it, runs it over its frames and finishes it; the first failure (or the
// user's stop) is the driver's status, which every later step answers at once.
#pragma once
#include <cstdint>

#include "media/MovieOutput.h"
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

void InstallMovieDrivers();
void RemoveMovieDrivers();
