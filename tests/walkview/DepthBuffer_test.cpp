/*
 * Checks which memory a polygon's depth tests and writes go to: the full per-pixel buffer during a
 * frame, or the shared column rows otherwise. The tests register a render port, prepare a frame on
 * it, ask for row pointers and strides at given points, then finish the frame. The buffers are
 * global, so each test begins with a state object that frees and resets them before and after.
 */
#include "walkview/DepthBuffer.h"

#include <gtest/gtest.h>

#include "platform/Port.h"

namespace {

// A port with nothing but bounds, so a test can choose the size the depth buffers are made for.
class SizedPort : public Port {
public:
    SizedPort(int w, int h) : w_(w), h_(h) {}
    void GetBounds(RECT* out) const override { *out = RECT{0, 0, w_, h_}; }

private:
    int w_, h_;
};

struct DepthState {
    DepthState()
    {
        // A walk test run before this one may have left its buffers; the reset only forgets them.
        FreeDepthBuffers(kFreeDepthRows | kFreeFullDepthBuffer);
        DepthBuffersReset();
        // Reports a port growing from nothing to 100 x 80, which gives column rows of 100 + 64 =
        // 164 entries.
        DepthBuffersPortResized(0, 0, 100, 80);
    }
    ~DepthState()
    {
        SetDepthBufferCapability(0);
        SetDepthRenderPort(nullptr);
        FreeDepthBuffers(kFreeDepthRows | kFreeFullDepthBuffer);
    }
};

TEST(DepthBufferTest, WithoutTheCapabilityEveryTestPasses)
{
    DepthState s;
    SizedPort port(100, 80);
    SetDepthRenderPort(&port);
    ASSERT_EQ(PrepareDepthBuffers(&port), 0);
    for (int write : {0, 1})
        for (int test : {0, 1}) {
            SetDepthWriteFullBuffer(write);
            SetDepthTestFullBuffer(test);
            DepthRows rows;
            SetupDepthRows(&rows, 10, 20);
            // A stride of 0 keeps a polygon on the same row for all its lines; testing reads zeros
            // there and writes land in a separate scratch row.
            EXPECT_EQ(rows.testStride, 0);
            EXPECT_EQ(rows.writeStride, 0);
            EXPECT_EQ(rows.testRow[0], 0u);
            EXPECT_EQ(rows.testRow, DepthBuffer.clearedTestRow + 10);
            EXPECT_EQ(rows.writeRow, DepthBuffer.scratchWriteRow + 10);
        }
    FinishDepthBuffers(&port);
}

TEST(DepthBufferTest, FullBufferRowsAndRedirects)
{
    DepthState s;
    SizedPort port(100, 80), other(100, 80);
    SetDepthRenderPort(&port);
    SetDepthBufferCapability(1);
    EXPECT_EQ(PrepareDepthBuffers(&other), 1) << "only the render port gets a full buffer";
    ASSERT_EQ(PrepareDepthBuffers(&port), 0);
    EXPECT_TRUE(DepthBufferInFrame());
    DepthRows rows;
    SetupDepthRows(&rows, 10, 20);
    EXPECT_EQ(rows.testStride, 164);
    EXPECT_EQ(rows.writeStride, 164);
    EXPECT_EQ(rows.testRow, rows.writeRow);
    // Rows lie one after another, so point (10, 20) is 20 * 164 + 10 = 3290 entries past the first
    // row.
    EXPECT_EQ(rows.testRow, DepthBuffer.rowTable[0] + 20 * 164 + 10);
    rows.writeRow[0] = 99;
    DepthRows far;
    // A point outside the buffer in both directions falls back to its first entry instead of an
    // address beyond it.
    SetupDepthRows(&far, 500, 1000);
    EXPECT_EQ(far.testRow, DepthBuffer.rowTable[0]);
    // The request turns the buffer off around polygons without depths.
    EXPECT_EQ(SetDepthBufferRequest(0), 1);
    SetupDepthRows(&rows, 10, 20);
    EXPECT_EQ(rows.testStride, 0);
    SetDepthBufferRequest(1);
    // With only testing turned off, reads go to the cleared row while writes still step through
    // the full buffer.
    SetDepthTestFullBuffer(0);
    SetupDepthRows(&rows, 10, 20);
    EXPECT_EQ(rows.testRow, DepthBuffer.clearedTestRow + 10);
    EXPECT_EQ(rows.testStride, 0);
    EXPECT_EQ(rows.writeStride, 164);
    SetDepthTestFullBuffer(1);
    FinishDepthBuffers(&port);
    EXPECT_FALSE(DepthBufferInFrame());
    SetupDepthRows(&rows, 10, 20);
    EXPECT_EQ(rows.testStride, 0) << "out of frame: the column rows";
    // The next frame starts cleared.
    ASSERT_EQ(PrepareDepthBuffers(&port), 0);
    SetupDepthRows(&rows, 10, 20);
    EXPECT_EQ(rows.testRow[0], 0u);
    FinishDepthBuffers(&port);
}

TEST(DepthBufferTest, RowsGrowWithOffscreensAndResizesWaitForTheFrameEnd)
{
    DepthState s;
    EXPECT_EQ(DepthColumnRowWidth(), 164);
    DepthBuffersPortResized(0, 0, 300, 10);
    EXPECT_EQ(DepthColumnRowWidth(), 364);
    DepthBuffersPortResized(300, 10, 0, 0);
    EXPECT_EQ(DepthColumnRowWidth(), 364) << "disposal keeps the rows";

    SizedPort port(100, 80);
    SetDepthRenderPort(&port);
    SetDepthBufferCapability(1);
    ASSERT_EQ(PrepareDepthBuffers(&port), 0);
    uint32_t* rowsBefore = DepthBuffer.clearedTestRow;
    uint32_t** tableBefore = DepthBuffer.rowTable;
    // Pointers handed out during a frame must stay valid, so this resize takes effect only in
    // FinishDepthBuffers: 900 + 64 = 964.
    DepthBuffersPortResized(100, 80, 900, 80);
    EXPECT_EQ(DepthColumnRowWidth(), 364);
    EXPECT_EQ(DepthBuffer.clearedTestRow, rowsBefore);
    EXPECT_EQ(DepthBuffer.rowTable, tableBefore);
    FinishDepthBuffers(&port);
    EXPECT_EQ(DepthColumnRowWidth(), 964);
    EXPECT_FALSE(DepthBuffer.exists);
    // A wider port than the buffer was made for: the next frame makes it again, and rows stay
    // inside it.
    SizedPort wide(900, 40);
    SetDepthRenderPort(&wide);
    ASSERT_EQ(PrepareDepthBuffers(&wide), 0);
    DepthRows rows;
    SetupDepthRows(&rows, 899, 41);
    rows.writeRow[0] = 1;
    for (uint32_t y = 0; y < DepthBuffer.rowCount; y++) {
        // Column 963 is the last of a 964-entry row; the writes themselves are the check here.
        SetupDepthRows(&rows, 963, y);
        rows.writeRow[0] = 2;
    }
    FinishDepthBuffers(&wide);
}

} // namespace
