// The depth-buffer state the depth-buffered painters read. The depth buffer module owns
// and sizes it; without one the painters fall back on their own scratch rows.
#pragma once
#include <cstdint>

#include "raster/PainterTypes.h"

struct DepthBufferState {
    int32_t exists = 0; // the full buffer exists
    int32_t capable = 0; // never set in this system
    int32_t requested = 0;
    uint32_t** rowTable = nullptr; // full buffer rows
    uint32_t rowCount = 0;
    uint32_t rowLength = 0; // cells per row
    uint32_t* clearedTestRow = nullptr; // kept at 0: every pixel passes
    uint32_t* scratchWriteRow = nullptr;
    uint32_t scratchCells = 0; // cells in each scratch row
    uint32_t* scratchMaskRow = nullptr; // pass masks of the packed plain depth spans
    uint32_t scratchMaskCells = 0;
    int32_t testFullBuffer = 0; // SetDepthTestFullBuffer
    int32_t writeFullBuffer = 0; // SetDepthWriteFullBuffer
};

extern DepthBufferState DepthBuffer;

inline bool DepthBufferActive() { return DepthBuffer.capable != 0 && DepthBuffer.requested != 0; }

// x and y with the port's origins added.
void SetupDepthRows(DepthRows* rows, uint32_t x, uint32_t y);

// The mask row of the plain depth spans and its length in words (at least 64).
uint32_t* DepthMaskRow(uint32_t* cells);
