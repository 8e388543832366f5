// What a path movie is written through: the settings the export keeps, the walk that makes the
// frames, and the driver of each movie format, which the media layer makes (it has the writers).
#pragma once
#include <cstdint>
#include <functional>

#include "win32/windows.h"

class File;
class K_Offscreen;

// The movie options the export keeps (frames per second, colour or grey, the AVI compressor).
struct MovieSettings {
    int32_t frameRate = 10;
    int32_t colour = 1;
    int32_t quality = 5000;
    uint32_t compressor = 0; // four-character code; 0 stores frames as they are
};

// The walk that makes the frames. draw: puts path point `point` into `port`; 0 or the failure.
// step: reports `done` frames with `remaining` still to go; non-zero when the user stopped.
struct MovieFrameSource {
    std::function<int(int32_t point, K_Offscreen* port)> draw;
    std::function<int(int32_t done, int32_t remaining)> step;
};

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
