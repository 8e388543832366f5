// Where the renderer's depth rows live: three per-column rows as wide as the widest offscreen
// plus a margin, and a full-frame buffer for the render port. The state the painters and span
// fillers read is the raster layer's DepthBuffer; this module sizes and owns its rows.
#pragma once

#include <cstdint>

#include "raster/PainterDepth.h"

class Port;

void DepthBuffersReset();
// The port a frame's full buffer is made for; other ports never get one.
void SetDepthRenderPort(Port* port);
// 0 when in frame, 1 on failure or for a port that is not the render port.
int PrepareDepthBuffers(Port* port);
int FinishDepthBuffers(Port* port);
int SetDepthBufferRequest(int flag);
int GetDepthBufferCapability();
// Nothing in the system sets it; tests and future callers do.
void SetDepthBufferCapability(int flag);
int SetDepthWriteFullBuffer(int flag);
int SetDepthTestFullBuffer(int flag);
// An offscreen was made (old size 0 x 0), resized, or disposed (new size 0 x 0).
void DepthBuffersPortResized(
    int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);
enum : int {
    kFreeDepthRows = 1,
    kFreeFullDepthBuffer = 2,
};
void FreeDepthBuffers(int flags);
int AllocDepthRows(int32_t width);
bool DepthBufferInFrame();
int32_t DepthColumnRowWidth();
