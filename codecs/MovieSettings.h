// What a movie writer is handed: the movie options the export keeps and the walk that makes the
// frames.
#pragma once
#include <cstdint>
#include <functional>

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
