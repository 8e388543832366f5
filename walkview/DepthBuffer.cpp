/*
 * Grows, clears and frees the depth rows held in M, while Publish copies their pointers and sizes
 * into the raster layer's DepthBuffer. A frame runs from PrepareDepthBuffers, which fits the
 * storage to the render port and clears it, to FinishDepthBuffers, which hides the full buffer
 * again. A port resized between the two only leaves notes in M for FinishDepthBuffers to act on,
 * so rows are not swapped in mid-frame. Storage that is already large enough is reused by the next
 * frame.
 */
#include "walkview/DepthBuffer.h"

#include <cstdlib>
#include <cstring>

#include "platform/Port.h"

namespace {

struct DepthModule {
    int32_t inFrame = 0;
    // Cells in fullBuffer, which may be more than the current frame needs.
    int64_t capacity = 0;
    int32_t deferredRelease = 0;
    uint32_t* fullBuffer = nullptr;
    int32_t rowCount = 0;
    int32_t rowStride = 0;
    uint32_t** rowTable = nullptr;
    int32_t columnRowWidth = 0;
    // Width asked for by a resize in mid-frame; 0 means nothing is waiting.
    int32_t deferredColumnRowWidth = 0;
    uint32_t* zeroRow = nullptr;
    uint32_t* scratchWriteRow = nullptr;
    uint32_t* painterScratchRow = nullptr;
    Port* renderPort = nullptr;
};

DepthModule M;

// The raster layer's view of this state: the full buffer is used only in frame.
void Publish()
{
    DepthBuffer.exists = M.inFrame && M.fullBuffer != nullptr && M.rowTable != nullptr;
    DepthBuffer.rowTable = M.rowTable;
    DepthBuffer.rowCount = uint32_t(M.rowCount);
    DepthBuffer.rowLength = uint32_t(M.rowStride);
    // The two rows and their length go over together. When either row is missing, a complete set
    // already in DepthBuffer stays and a partial one is cleared.
    if (M.zeroRow != nullptr && M.scratchWriteRow != nullptr) {
        DepthBuffer.clearedTestRow = M.zeroRow;
        DepthBuffer.scratchWriteRow = M.scratchWriteRow;
        DepthBuffer.scratchCells = uint32_t(M.columnRowWidth);
    } else if (DepthBuffer.clearedTestRow == nullptr || DepthBuffer.scratchCells == 0
        || DepthBuffer.scratchWriteRow == nullptr) {
        DepthBuffer.clearedTestRow = nullptr;
        DepthBuffer.scratchWriteRow = nullptr;
        DepthBuffer.scratchCells = 0;
    }
    if (M.painterScratchRow != nullptr) {
        DepthBuffer.scratchMaskRow = M.painterScratchRow;
        DepthBuffer.scratchMaskCells = uint32_t(M.columnRowWidth);
    }
}

void FreeColumnRows()
{
    // The raster layer must not keep pointers into rows that go.
    if (DepthBuffer.clearedTestRow == M.zeroRow) {
        DepthBuffer.clearedTestRow = nullptr;
        DepthBuffer.scratchWriteRow = nullptr;
        DepthBuffer.scratchCells = 0;
    }
    if (DepthBuffer.scratchMaskRow == M.painterScratchRow) {
        DepthBuffer.scratchMaskRow = nullptr;
        DepthBuffer.scratchMaskCells = 0;
    }
    std::free(M.zeroRow);
    std::free(M.scratchWriteRow);
    std::free(M.painterScratchRow);
    M.zeroRow = M.scratchWriteRow = M.painterScratchRow = nullptr;
}

void FreeFull()
{
    std::free(M.fullBuffer);
    std::free(M.rowTable);
    M.fullBuffer = nullptr;
    M.rowTable = nullptr;
    M.capacity = 0;
    M.rowCount = 0;
    M.rowStride = 0;
}

// Fills only the gaps: rows already present keep their old length, so they have to be freed before
// columnRowWidth changes.
int AllocMissingRows()
{
    // At least one cell, since calloc of zero cells may return null and look like a failure.
    const size_t n = size_t(M.columnRowWidth > 0 ? M.columnRowWidth : 1);
    if (M.zeroRow == nullptr)
        M.zeroRow = static_cast<uint32_t*>(std::calloc(n, 4));
    if (M.scratchWriteRow == nullptr)
        M.scratchWriteRow = static_cast<uint32_t*>(std::calloc(n, 4));
    if (M.painterScratchRow == nullptr)
        M.painterScratchRow = static_cast<uint32_t*>(std::calloc(n, 4));
    return M.zeroRow && M.scratchWriteRow && M.painterScratchRow ? 0 : 1;
}

// Closes the frame but keeps the storage for a later call.
int Fail()
{
    M.inFrame = 0;
    Publish();
    return 1;
}

} // namespace

void DepthBuffersReset()
{
    M.inFrame = 0;
    M.capacity = 0;
    M.deferredRelease = 0;
    M.fullBuffer = nullptr;
    M.rowCount = 0;
    M.rowStride = 0;
    M.rowTable = nullptr;
    M.deferredColumnRowWidth = 0;
    DepthBuffer.requested = 1;
    DepthBuffer.writeFullBuffer = 1;
    DepthBuffer.testFullBuffer = 1;
    Publish();
}

void SetDepthRenderPort(Port* port) { M.renderPort = port; }

int PrepareDepthBuffers(Port* port)
{
    if (port == nullptr || port != M.renderPort)
        return Fail();
    RECT bounds{};
    port->GetBounds(&bounds);
    if (bounds.right < 0 || bounds.bottom < 0)
        return Fail();
    // An empty port still gives 64 by 2 cells, so no allocation below has size zero. Right 640 and
    // bottom 480 give w = 704 and h = 482.
    const int32_t w = int32_t(bounds.right) + 64, h = int32_t(bounds.bottom) + 2;
    if (w > M.columnRowWidth) {
        M.columnRowWidth = w;
        FreeColumnRows();
    }
    if (AllocMissingRows() != 0)
        return Fail();
    // New rows come zeroed from calloc; this clears rows kept from an earlier frame.
    std::memset(M.zeroRow, 0, size_t(M.columnRowWidth) * 4);
    const int64_t cells = int64_t(w) * h;
    if (cells > M.capacity) {
        // The old contents are not copied, as the buffer is cleared for each frame. If malloc then
        // fails, the null pointer makes the next call try again.
        M.capacity = cells;
        std::free(M.fullBuffer);
        M.fullBuffer = nullptr;
        M.rowStride = 0;
    }
    if (h > M.rowCount) {
        M.rowCount = h;
        std::free(M.rowTable);
        M.rowTable = nullptr;
        M.rowStride = 0;
    }
    if (M.fullBuffer == nullptr)
        M.fullBuffer = static_cast<uint32_t*>(std::malloc(size_t(M.capacity) * 4));
    if (M.rowTable == nullptr)
        M.rowTable = static_cast<uint32_t**>(std::malloc(size_t(M.rowCount) * sizeof(uint32_t*)));
    if (M.fullBuffer == nullptr || M.rowTable == nullptr)
        return Fail();
    std::memset(M.fullBuffer, 0, size_t(cells) * 4);
    // Built every frame (a few hundred pointers): rows past this frame's height would reach
    // beyond the buffer when the port got wider, so they share row 0.
    M.rowStride = w;
    // After a 640 by 480 port there is room for 339328 cells and 482 rows. A port of 800 by 300
    // then has w = 864 and h = 302, which fits, but row 400 would start at cell 345600, past the
    // end.
    for (int32_t i = 0; i < M.rowCount; i++)
        M.rowTable[i] = M.fullBuffer + (i < h ? int64_t(i) * w : 0);
    M.inFrame = 1;
    Publish();
    return 0;
}

int FinishDepthBuffers(Port*)
{
    M.inFrame = 0;
    if (M.deferredColumnRowWidth != 0) {
        // The old rows go first, because AllocDepthRows keeps any row that exists.
        FreeColumnRows();
        AllocDepthRows(M.deferredColumnRowWidth);
        M.deferredColumnRowWidth = 0;
    }
    if (M.deferredRelease) {
        FreeFull();
        M.deferredRelease = 0;
    }
    Publish();
    return 0;
}

int SetDepthBufferRequest(int flag)
{
    const int old = DepthBuffer.requested;
    DepthBuffer.requested = flag;
    return old;
}

int GetDepthBufferCapability() { return DepthBuffer.capable; }
void SetDepthBufferCapability(int flag) { DepthBuffer.capable = flag; }

int SetDepthWriteFullBuffer(int flag)
{
    const int old = DepthBuffer.writeFullBuffer;
    DepthBuffer.writeFullBuffer = flag;
    return old;
}

int SetDepthTestFullBuffer(int flag)
{
    const int old = DepthBuffer.testFullBuffer;
    DepthBuffer.testFullBuffer = flag;
    return old;
}

void DepthBuffersPortResized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t)
{
    const int32_t rowWidth = newWidth + 64;
    // The full buffer is matched by cell count, with the margins PrepareDepthBuffers adds: only a
    // port whose old size gives exactly the capacity releases it.
    const int64_t oldCells = int64_t(oldWidth + 64) * (oldHeight + 2);
    if (M.inFrame) {
        // With several resizes in one frame, the widest request wins.
        if (M.columnRowWidth < rowWidth && M.deferredColumnRowWidth < rowWidth)
            M.deferredColumnRowWidth = rowWidth;
        if (oldCells == M.capacity)
            M.deferredRelease = 1;
        return;
    }
    if (M.columnRowWidth < rowWidth) {
        FreeColumnRows();
        AllocDepthRows(rowWidth);
    }
    if (oldCells == M.capacity)
        FreeFull();
    Publish();
}

void FreeDepthBuffers(int flags)
{
    if (flags & kFreeDepthRows) {
        FreeColumnRows();
        // Zero makes the next PrepareDepthBuffers take its own port's width.
        M.columnRowWidth = 0;
    }
    if (flags & kFreeFullDepthBuffer)
        FreeFull();
    M.inFrame = 0;
    Publish();
}

int AllocDepthRows(int32_t width)
{
    M.columnRowWidth = width;
    const int result = AllocMissingRows();
    Publish();
    return result;
}

bool DepthBufferInFrame() { return M.inFrame != 0; }
int32_t DepthColumnRowWidth() { return M.columnRowWidth; }
