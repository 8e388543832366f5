/*
 * Checks how window placements are laid out by default, fitted to a screen and carried through a
 * byte stream. The fixture fills one shared environment, and a hook copies it out whenever the
 * code under test asks for the environment, so a test changes screens or frame sizes by editing
 * that global before its next call. Stream tests pass the bytes through the same Transfer call in
 * both directions, writing first and then rewinding to read.
 */
#include "platform/WindowPlacement.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "win32/windows.h"

namespace {

WindowEnvironment g_testEnvironment;

class WindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting from a zeroed environment keeps one test's frame, content or tool strip
        // settings out of the next; it has to precede the assignments below.
        g_testEnvironment = WindowEnvironment{};
        g_testEnvironment.frameWidth = 4;
        g_testEnvironment.frameHeight = 4;
        g_testEnvironment.captionHeight = 18;
        g_testEnvironment.dialogFrameWidth = 3;
        g_testEnvironment.dialogFrameHeight = 3;
        g_testEnvironment.smallCaptionHeight = 15;
        Screens({RECT{0, 0, 1024, 768}});
        // The lambda reads the global at each call, so later edits take effect without installing
        // the hook again.
        WindowEnvironmentHook = [](WindowEnvironment* e) { *e = g_testEnvironment; };
    }
    void TearDown() override { WindowEnvironmentHook = nullptr; }
    static void Screens(std::initializer_list<RECT> screens)
    {
        // Restarting the count makes a second call replace the earlier screens instead of adding
        // to them.
        g_testEnvironment.screenCount = 0;
        for (const RECT& r : screens)
            g_testEnvironment.screens[g_testEnvironment.screenCount++] = r;
    }
    static std::string Text(const RECT& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
            + "," + std::to_string(r.bottom);
    }
};

TEST_F(WindowPlacementTest, DefaultLayoutFollowsTheFrame)
{
    g_testEnvironment.hasFrame = 1;
    g_testEnvironment.content = RECT{10, 40, 1010, 740};
    g_testEnvironment.infoLineHeight = 20;
    WindowPreferences g;
    g.Reset();
    EXPECT_EQ(g.change, -1);
    ASSERT_EQ(g.GetCount(), 4);
    // With content 10,40,1010,740, the last two windows start at 40 + 22 (caption 18, frame 4) and
    // end at 740 - 4 - 20, above the info line. A gap of 26, one caption and two frames, leaves
    // each 314 high: 62 to 376 and 402 to 716.
    struct Expect {
        int16_t kind;
        Fixed scale;
        const char* rect;
    } expected[] = {
        {8, kFixedOne, "-58,55,-4,229"},
        {12, kFixedOne, "10,40,1010,740"},
        {1, kFixedOne / 2, "272,62,1006,376"},
        {7, kFixedOne, "272,402,1006,716"},
    };
    for (int i = 0; i < 4; i++) {
        WindowPlacement* p = g.GetPlacement(i);
        EXPECT_EQ(p->kind, expected[i].kind) << i;
        EXPECT_EQ(p->scale, expected[i].scale) << i;
        EXPECT_EQ(Text(p->rect), expected[i].rect) << i;
    }
    g_testEnvironment.toolStripFloats = 1;
    g.Reset();
    // A floating strip gives back its 54 pixels of width, so the left edge moves from 272 to 218.
    EXPECT_EQ(g.GetPlacement(2)->rect.left, 10 + 204 + 4);
}

TEST_F(WindowPlacementTest, WithoutAFrameTheContentIsEmpty)
{
    // Dropping the hook makes the environment come from the system, so the expectations below
    // compare with live metrics.
    WindowEnvironmentHook = nullptr;
    WindowPreferences g;
    g.Reset();
    ASSERT_EQ(g.GetCount(), 4);
    // The same offsets from the content's corner as with a frame, -68 and 15, now taken from 0,0.
    EXPECT_EQ(Text(g.GetPlacement(0)->rect), "-68,15,-14,189");
    EXPECT_EQ(Text(g.GetPlacement(1)->rect), "0,0,0,0");
    // The system's one screen and frame sizes.
    WindowEnvironment e = CurrentWindowEnvironment();
    ASSERT_EQ(e.screenCount, 1);
    EXPECT_EQ(e.screens[0].right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(e.screens[0].bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(e.captionHeight, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(e.hasFrame, 0);
    // A copy, fitted separately, gives the expected result whatever the screen size, while the
    // stored placement stays untouched until ApplyPlacements.
    WindowPlacement expected = *g.GetPlacement(0);
    FitPlacement(&expected, e.screens[0], e);
    EXPECT_EQ(g.ApplyPlacements(), 1);
    EXPECT_EQ(Text(g.GetPlacement(0)->rect), Text(expected.rect));
    EXPECT_EQ(g.GetPlacement(0)->rect.left, 28 - 72) << "widened to 72, 28 inside the screen";
}

TEST_F(WindowPlacementTest, FittingToSeveralScreenSizes)
{
    struct Case {
        RECT screen;
        RECT rect;
        int16_t kind;
        // Limits come from the frame metrics. The 1600 by 1200 window on 800 by 600 becomes 792
        // wide (800 - 2 * 4) and 574 high (600 - 18 - 2 * 4). Kind 8 uses the dialog frame and
        // small caption, hence top 18 = 15 + 3, and comes out 20 shorter: 200 becomes 180, and on
        // the tiny screen 200 - 15 - 2 * 3 - 20 = 159.
        const char* fitted;
    } cases[] = {
        {{0, 0, 640, 480}, {100, 100, 110, 150}, 1, "100,100,172,172"}, // widened to 72
        {{0, 0, 1024, 768}, {2000, 50, 2400, 300}, 1, "996,50,1396,300"}, // 28 inside the right
        {{0, 0, 800, 600}, {0, 0, 1600, 1200}, 1, "0,22,792,596"}, // shrunk, below the top
        {{0, 0, 1280, 1024}, {-300, -50, -200, 150}, 8, "-72,18,28,198"}, // windoid at the left
        {{0, 0, 640, 480}, {100, 900, 300, 1000}, 1, "100,474,300,574"}, // pulled up
        {{1024, 0, 2048, 768}, {0, 100, 300, 400}, 12,
            "752,100,1052,400"}, // 28 inside the left edge
        {{0, 0, 320, 200}, {10, 10, 600, 400}, 8, "10,18,324,177"}, // windoid, tiny screen
    };
    for (const Case& c : cases) {
        WindowPlacement p;
        p.rect = c.rect;
        p.kind = c.kind;
        FitPlacement(&p, c.screen, g_testEnvironment);
        EXPECT_EQ(Text(p.rect), c.fitted) << Text(c.screen) << " " << Text(c.rect);
    }
}

TEST_F(WindowPlacementTest, TheLargestScreenIsUsed)
{
    Screens({RECT{0, 0, 800, 600}, RECT{800, 0, 2080, 1024}, RECT{0, 600, 1280, 1624}});
    EXPECT_EQ(LargestScreen(g_testEnvironment), 1) << "the first of equal areas";
    WindowPreferences g;
    g.AddPlacement(RECT{3000, 100, 3100, 200}, kFixedOne, 1);
    g.ApplyPlacements();
    // Left is 2080 - 28 = 2052, measured from the second screen's right edge.
    EXPECT_EQ(Text(g.GetPlacement(0)->rect), "2052,100,2152,200");
}

std::string Body(WindowPreferences& g)
{
    ChunkStream s(1);
    EXPECT_EQ(g.Transfer(&s), 0);
    int32_t size = 0;
    s.GetSize(&size);
    // The explicit size keeps the zero bytes, and the copy outlives the local stream.
    return std::string(static_cast<char*>(s.GetBuffer()->ItemPtr(0)), size_t(size));
}

int ReadBody(WindowPreferences& g, const std::string& bytes, int32_t* position = nullptr)
{
    ChunkStream s(1);
    s.TransferBytes(const_cast<char*>(bytes.data()), int32_t(bytes.size()));
    // The bytes must be in the stream before it leaves mode 1, and the seek puts Transfer at their
    // start.
    s.SetMode(0);
    s.Seek(0);
    int r = g.Transfer(&s);
    if (position != nullptr)
        *position = s.GetPosition();
    return r;
}

TEST_F(WindowPlacementTest, BodyLayoutAndRoundTrip)
{
    WindowPreferences g;
    g.AddPlacement(RECT{-20, 30, 1500, 400}, kFixedOne / 2, 8);
    g.GetPlacement(0)->view[0] = -5;
    g.GetPlacement(0)->view[1] = 7;
    std::string bytes = Body(g);
    // Big-endian: a two-byte count, 18 bytes per placement (rect, view, scale, kind), then the
    // screen count and 8 bytes per screen, so 2 + 18 + 2 + 8 = 30.
    EXPECT_EQ(bytes,
        std::string("\x00\x01"
                    "\xFF\xEC\x00\x1E\x05\xDC\x01\x90"
                    "\xFF\xFB\x00\x07"
                    "\x00\x00\x80\x00"
                    "\x00\x08"
                    "\x00\x01"
                    "\x00\x00\x00\x00\x04\x00\x03\x00",
            30));

    // The same screens: read back as written, negative coordinates included.
    WindowPreferences same;
    same.Reset();
    EXPECT_EQ(ReadBody(same, bytes), 0);
    // Reading replaces the four default placements rather than appending to them.
    ASSERT_EQ(same.GetCount(), 1);
    EXPECT_EQ(Text(same.GetPlacement(0)->rect), "-20,30,1500,400");
    EXPECT_EQ(same.GetPlacement(0)->view[0], -5);
    EXPECT_EQ(same.GetPlacement(0)->scale, kFixedOne / 2);
    EXPECT_EQ(same.GetPlacement(0)->kind, 8);

    // Another screen count: fitted.
    Screens({RECT{0, 0, 1024, 768}, RECT{1024, 0, 1664, 480}});
    WindowPreferences changed;
    EXPECT_EQ(ReadBody(changed, bytes), 0);
    // Fitted to the first screen, still the larger: width 1520 drops to 1024 - 2 * 3 = 1018.
    EXPECT_EQ(Text(changed.GetPlacement(0)->rect), "0,30,1018,380");
}

TEST_F(WindowPlacementTest, EmptyAndDamagedBodies)
{
    WindowPreferences g;
    g.Reset();
    int32_t position = -1;
    EXPECT_EQ(ReadBody(g, std::string("\x00\x00\x00\x05junk", 8), &position), 0);
    EXPECT_EQ(position, 2) << "n = 0 reads nothing more";
    EXPECT_EQ(g.GetCount(), 4);
    // 0x1388 is 5000 placements, or 90000 bytes, against the 40 that follow.
    EXPECT_EQ(ReadBody(g, std::string("\x13\x88", 2) + std::string(40, '\0')), -1);
    EXPECT_EQ(g.GetCount(), 4) << "a count the data cannot hold changes nothing";
    EXPECT_EQ(ReadBody(g, std::string("\xFF\xFF", 2)), -1);
    EXPECT_EQ(g.GetCount(), 4);
    std::string screensTooMany = std::string("\x00\x01", 2) + std::string(18, '\0') + "\x7F\xFF";
    EXPECT_EQ(ReadBody(g, screensTooMany), -1);
    // The failure comes at the screen count, after the single placement was read, so the old four
    // are already gone.
    EXPECT_EQ(g.GetCount(), 1);
    // Two placements need 36 bytes and only 23 follow.
    std::string cut = std::string("\x00\x02", 2) + std::string(18 + 5, '\x01');
    EXPECT_NE(ReadBody(g, cut), 0);
}

} // namespace
