/*
 * Gives the depth-buffered painters the cells to test and write from a span's first pixel on.
 * SetupDepthRows first makes sure scratch rows exist, then picks full-buffer or scratch cells
 * separately for testing and for writing. DepthMaskRow lends a mask row, its own when the shared
 * DepthBuffer state holds none of 64 words or more.
 */
#include "raster/PainterDepth.h"

#include <cstddef>
#include <vector>

#include "platform/PortCache.h"

DepthBufferState DepthBuffer;

namespace {

// Stand-in scratch rows for when no depth buffer module has provided any: one cell per
// column of the current port plus 64, the test row all zero.
void EnsureScratchRows()
{
    // DepthBuffer keeps bare pointers into these vectors, so they must outlive the call; growing
    // for a wider port may move them, so DepthRows are to be set up again afterwards.
    static std::vector<uint32_t> testRow, writeRow;
    const uint32_t need = static_cast<uint32_t>(CurrentPortCache.width) + 64;
    if (DepthBuffer.clearedTestRow != nullptr && DepthBuffer.scratchCells >= need)
        return;
    if (DepthBuffer.clearedTestRow != nullptr && DepthBuffer.clearedTestRow != testRow.data())
        return; // owned by the depth buffer module
    if (testRow.size() < need) {
        testRow.assign(need, 0);
        writeRow.assign(need, 0);
    }
    DepthBuffer.clearedTestRow = testRow.data();
    DepthBuffer.scratchWriteRow = writeRow.data();
    DepthBuffer.scratchCells = static_cast<uint32_t>(testRow.size());
}

} // namespace

uint32_t* DepthMaskRow(uint32_t* cells)
{
    static std::vector<uint32_t> own;
    if (DepthBuffer.scratchMaskRow != nullptr && DepthBuffer.scratchMaskCells >= 64) {
        *cells = DepthBuffer.scratchMaskCells;
        return DepthBuffer.scratchMaskRow;
    }
    const size_t need = static_cast<size_t>(CurrentPortCache.width) + 64;
    if (own.size() < need)
        own.assign(need, 0);
    *cells = static_cast<uint32_t>(own.size());
    return own.data();
}

void SetupDepthRows(DepthRows* rows, uint32_t x, uint32_t y)
{
    EnsureScratchRows();
    if (DepthBuffer.exists && DepthBufferActive()) {
        // Coordinates past the buffer, including negatives that became huge as unsigned, fall back
        // to index 0.
        if (y >= DepthBuffer.rowCount)
            y = 0;
        if (x >= DepthBuffer.rowLength)
            x = 0;
        uint32_t* full = DepthBuffer.rowTable[y];
        rows->testRow = (DepthBuffer.testFullBuffer ? full : DepthBuffer.clearedTestRow) + x;
        rows->writeRow = (DepthBuffer.writeFullBuffer ? full : DepthBuffer.scratchWriteRow) + x;
        // One scratch row serves every y, hence stride 0; the full buffer advances by rowLength
        // cells.
        rows->testStride
            = DepthBuffer.testFullBuffer ? static_cast<int32_t>(DepthBuffer.rowLength) : 0;
        rows->writeStride
            = DepthBuffer.writeFullBuffer ? static_cast<int32_t>(DepthBuffer.rowLength) : 0;
        return;
    }
    rows->testRow = DepthBuffer.clearedTestRow + x;
    rows->writeRow = DepthBuffer.scratchWriteRow + x;
    rows->testStride = 0;
    rows->writeStride = 0;
}
