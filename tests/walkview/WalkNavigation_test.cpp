// Walking with keys and the pointer: the step tables, held keys and their repeat, the zones
// around the cross hair, the fixed-aspect layout, the help line and the view's commands, on a
// room with a box built in code.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/Commands.h"
#include "platform/ChunkStream.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/platform/PortFixture.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkNavigation.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

// Modifier bits as the view's calls take them, with the values of Win32's MK_LBUTTON, MK_SHIFT and
// MK_CONTROL, so they can be or'ed together.
constexpr int kButton = 1, kShift = 4, kCtrl = 8;

// Builds an expected move. Positive values go forward, right and up, turn left, pitch up and roll
// right, so a right turn of 4 is M(0, 0, 0, -4, 0, 0). The argument order is also that of Show and
// the observer's Move.
WalkMove M(int forward, int side, int up, int dHeading, int dPitch, int dRoll)
{
    WalkMove m;
    m.forward = forward;
    m.side = side;
    m.up = up;
    m.dHeading = dHeading;
    m.dPitch = dPitch;
    m.dRoll = dRoll;
    return m;
}

// Flattens a move to one string so that a single EXPECT_EQ compares the six fields and a failure
// prints them together: forward 4 with a right turn of 1 gives "4 0 0 -1 0 0".
std::string Show(const WalkMove& m)
{
    return std::to_string(m.forward) + " " + std::to_string(m.side) + " " + std::to_string(m.up)
        + " " + std::to_string(m.dHeading) + " " + std::to_string(m.dPitch) + " "
        + std::to_string(m.dRoll);
}

TEST(WalkStepTest, DistancesAndTurnsDoubleUpToTheSixthZone)
{
    // From zone 1 the distance is 4 and the turn 1, and each further zone doubles both: zone 4
    // gives 4 * 8 = 32 and 1 * 8 = 8. The sign of n carries over, and beyond six the values stay
    // at 128 and 32, as 7 and -40 show.
    const struct {
        int n, move, turn;
    } steps[] = {{0, 0, 0}, {1, 4, 1}, {-1, -4, -1}, {2, 8, 2}, {3, 16, 4}, {-4, -32, -8},
        {5, 64, 16}, {6, 128, 32}, {7, 128, 32}, {-40, -128, -32}};
    for (const auto& s : steps) {
        EXPECT_EQ(WalkNavigator::MoveStep(s.n), s.move) << s.n;
        EXPECT_EQ(WalkNavigator::TurnStep(s.n), s.turn) << s.n;
    }
}

TEST(WalkLayoutTest, ZonesAndTheFixedAspect)
{
    // A zone is a twelfth of the pane's width and a fourteenth of its height, rounded down: 640 /
    // 12 = 53 and 480 / 14 = 34. The width is kept at 1 or more, since 8 / 12 would give 0 and
    // Zone needs a divisor. The height is negative so that rows count upward while y grows
    // downward. Bars don't shrink the zones: 600 wide gives 50 although the view is 400.
    const struct {
        const char* what;
        int32_t width, height;
        int16_t aspectWidth, aspectHeight;
        int32_t zoneWidth, zoneHeight;
        RECT view, bar1, bar2;
    } layouts[] = {
        {"12 x 14", 12, 14, 0, 0, 1, -1, {0, 0, 12, 14}, {}, {}},
        {"narrower than 12", 8, 14, 0, 0, 1, -1, {0, 0, 8, 14}, {}, {}},
        {"640 x 480", 640, 480, 0, 0, 53, -34, {0, 0, 640, 480}, {}, {}},
        {"4:3 on 400 x 300: no bars", 400, 300, 4, 3, 33, -21, {0, 0, 400, 300},
            {0, 0, 400, 0}, {0, 300, 400, 300}},
        {"4:3 on 600 x 300: bars left and right", 600, 300, 4, 3, 50, -21, {100, 0, 500, 300},
            {0, 0, 100, 300}, {500, 0, 600, 300}},
        {"4:3 on 400 x 500: bars above and below", 400, 500, 4, 3, 33, -35, {0, 100, 400, 400},
            {0, 0, 400, 100}, {0, 400, 400, 500}},
    };
    TestWorld w;
    for (const auto& l : layouts) {
        auto* o = static_cast<PathObserver*>(NewPathObserver());
        ASSERT_EQ(o->Init(w.world), 0);
        WalkNavigator n;
        // Returns 1 when the aspect changes. A new navigator already has 0 by 0, so the layouts
        // without a fixed aspect expect 0 even on this first call.
        EXPECT_EQ(n.SetAspect(l.aspectWidth, l.aspectHeight), l.aspectWidth != 0 ? 1 : 0);
        EXPECT_EQ(n.SetAspect(l.aspectWidth, l.aspectHeight), 0) << "unchanged";
        // For 4:3 on 600 x 300 the view is 300 * 4 / 3 = 400 wide, and the 200 left over is split
        // into bars of 100. On 400 x 500 it is 400 * 3 / 4 = 300 high, again with 100 on either
        // side.
        n.LayoutChanged(l.width, l.height, l.width / 2, l.height / 2, o);
        EXPECT_EQ(n.zoneWidth, l.zoneWidth) << l.what;
        EXPECT_EQ(n.zoneHeight, l.zoneHeight) << l.what;
        // RECT has no comparison operator of its own. Bars are compared edge by edge too, because
        // a pane that fits exactly has zero-height bars at its top and bottom, not all-zero
        // rectangles.
        auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        EXPECT_TRUE(same(n.viewRect, l.view)) << l.what;
        EXPECT_TRUE(same(n.barRect1, l.bar1)) << l.what;
        EXPECT_TRUE(same(n.barRect2, l.bar2)) << l.what;
        // The observer sees the view's half sizes from the centre.
        EXPECT_EQ(o->halfWidth, l.view.right - l.width / 2) << l.what;
        // With 4:3 on 400 x 500 the view's bottom is 400 and the centre 250, so the half height is
        // 150, not the pane's 250.
        EXPECT_EQ(o->halfHeight, l.view.bottom - l.height / 2) << l.what;
        o->Destroy();
    }
}

// A room 200 x 200 x 100 with a box, the walk view's observer in it, a window for the view's
// own key messages, and the notifications the view sends.
class WalkNavigationTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "WalkKeys";
        RegisterClassA(&wc);
        window = CreateWindowA("WalkKeys", "walk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200,
            200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Focus and window creation can leave messages in the queue. They are pumped and drained
        // here because KeyNavigate looks at waiting input: a stray mouse or key message would
        // change what the first test sees.
        SetFocus(window);
        TestPump(50);
        Drain();
        room = MakeExtrusion(
            w, OutlineList({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}), 3, 1, 0, 100);
        w.Root()->AddChild(room);
        // The box covers -10 to 10 and is 20 high. The tests place the observer at height 50,
        // above it, so the box does not get in the way of their steps.
        ModelObject* box = MakeExtrusion(
            w, OutlineList({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}), 3, 1, 0, 20);
        room->AddChild(box);
        observer = static_cast<PathObserver*>(NewPathObserver());
        ASSERT_EQ(observer->Init(w.world), 0);
        // Records each notification in the order sent. Tests clear the list just before the call
        // they check, so an exact comparison also catches extra notifications.
        nav.notify = [this](int32_t kind, int32_t code) { sent.emplace_back(kind, code); };
        // Needs an initialised observer, since the layout sets its half sizes. A 200 x 200 pane
        // gives zones of 16 and -14; the pointer tests replace these with 10 and -10 for round
        // numbers.
        nav.LayoutChanged(200, 200, 100, 100, observer);
    }
    void TearDown() override
    {
        // The observer is owned through a raw pointer and was set up on the world, so it goes
        // here, before the member w is destroyed.
        observer->Destroy();
        DestroyWindow(window);
        Drain();
        PortFixture::TearDown();
    }
    void Drain()
    {
        MSG m;
        // A null window takes messages for any window of this thread as well as thread messages.
        // They are removed without being dispatched, so no window procedure reacts to them.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    // The key of the key-down message the view left for its window, or 0.
    int Reposted()
    {
        MSG m;
        int key = 0;
        // The filter leaves other messages queued. If several key-downs wait, the loop removes
        // them all and the last one's key is returned.
        while (PeekMessage(&m, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
            key = int(m.wParam);
        return key;
    }
    // Puts the observer level at a known pose. At heading 0 forward is +y, which is why the tests
    // read their progress from y.
    void Place(int16_t x, int16_t y, int16_t z, int16_t heading)
    {
        const int16_t p[3] = {x, y, z};
        observer->SetPosition(p);
        observer->SetAngles(0, 0, heading);
    }
    TestWorld w;
    ModelObject* room = nullptr;
    PathObserver* observer = nullptr;
    WalkNavigator nav;
    HWND window = nullptr;
    std::vector<std::pair<int32_t, int32_t>> sent;
};

TEST_F(WalkNavigationTest, HeldKeysMoveByTheirSteps)
{
    // One key counts as the first zone: 4 to move, 1 to turn. Tab raises walking and turning to
    // the third zone's 16 and 4, but sliding just to the second's 8. Ctrl turns the arrows into
    // rising and sliding, Shift into pitch and roll. Of two opposite keys the later one counts.
    const struct {
        const char* what;
        std::vector<int> keys; // pressed in order and held
        WalkMove move;
    } cases[] = {
        {"Up walks forward 4", {VK_UP}, M(4, 0, 0, 0, 0, 0)},
        {"Down walks back 4", {VK_DOWN}, M(-4, 0, 0, 0, 0, 0)},
        {"Tab and Up walk 16", {VK_TAB, VK_UP}, M(16, 0, 0, 0, 0, 0)},
        {"Left turns left by 1", {VK_LEFT}, M(0, 0, 0, 1, 0, 0)},
        {"Tab and Right turn right by 4", {VK_TAB, VK_RIGHT}, M(0, 0, 0, -4, 0, 0)},
        {"Page Up slides right 4", {VK_PRIOR}, M(0, 4, 0, 0, 0, 0)},
        {"Page Down slides right 4", {VK_NEXT}, M(0, 4, 0, 0, 0, 0)},
        {"Tab and Page Down slide 8", {VK_TAB, VK_NEXT}, M(0, 8, 0, 0, 0, 0)},
        {"End slides left 4", {VK_END}, M(0, -4, 0, 0, 0, 0)},
        {"Home slides left 4", {VK_HOME}, M(0, -4, 0, 0, 0, 0)},
        {"Ctrl and Up rise 4", {VK_CONTROL, VK_UP}, M(0, 0, 4, 0, 0, 0)},
        {"Ctrl and Left slide left 4", {VK_CONTROL, VK_LEFT}, M(0, -4, 0, 0, 0, 0)},
        {"Shift and Up pitch 1", {VK_SHIFT, VK_UP}, M(0, 0, 0, 0, 1, 0)},
        {"Shift and Right roll 1", {VK_SHIFT, VK_RIGHT}, M(0, 0, 0, 0, 0, 1)},
        {"Ctrl and Page Up do nothing", {VK_CONTROL, VK_PRIOR}, M(0, 0, 0, 0, 0, 0)},
        {"Shift and End do nothing", {VK_SHIFT, VK_END}, M(0, 0, 0, 0, 0, 0)},
        {"Up and Right together", {VK_UP, VK_RIGHT}, M(4, 0, 0, -1, 0, 0)},
        {"Left, then Right: Right wins", {VK_LEFT, VK_RIGHT}, M(0, 0, 0, -1, 0, 0)},
    };
    for (const auto& c : cases) {
        // A fresh navigator for each case, because held-key flags stay set until a release and
        // would leak into the next case.
        WalkNavigator n;
        n.notify = nav.notify;
        for (size_t i = 0; i + 1 < c.keys.size(); i++)
            EXPECT_EQ(n.KeyNavigate(c.keys[i], 0, observer, window), 1) << c.what;
        // The earlier presses re-post key messages of their own. Left in the queue, they would
        // stop the last key's repeat and Reposted would not show it.
        Drain();
        // From here the last key's move.
        Place(0, -50, 50, 0);
        // A second observer starts at the same point and is moved directly by the expected
        // amounts. Comparing poses avoids repeating the rotation and rounding arithmetic in the
        // test.
        Observer plain;
        ASSERT_EQ(plain.Init(w.world), 0);
        const int16_t start[3] = {0, -50, 50};
        plain.SetPosition(start);
        sent.clear();
        EXPECT_EQ(n.KeyNavigate(c.keys.back(), 0, observer, window), 1) << c.what;
        EXPECT_EQ(Show(n.KeyMove()), Show(c.move)) << c.what;
        // The observer took that move, and the controller heard of it.
        plain.Move(c.move.forward, c.move.side, c.move.up, c.move.dHeading, c.move.dPitch,
            c.move.dRoll);
        EXPECT_EQ(observer->x, plain.x) << c.what;
        EXPECT_EQ(observer->y, plain.y) << c.what;
        EXPECT_EQ(observer->z, plain.z) << c.what;
        EXPECT_EQ(observer->heading, plain.heading) << c.what;
        EXPECT_EQ(observer->pitch, plain.pitch) << c.what;
        EXPECT_EQ(observer->roll, plain.roll) << c.what;
        // One notification for each press, even where the move is all zeros, as with Ctrl and Page
        // Up; such a press is still handled and still repeats.
        EXPECT_EQ(sent, (std::vector<std::pair<int32_t, int32_t>>{{5, kWalkMoved}})) << c.what;
        // The key repeats through the view's own message.
        EXPECT_EQ(Reposted(), c.keys.back()) << c.what;
    }
}

TEST_F(WalkNavigationTest, ReleasesOtherKeysAndWaitingInput)
{
    Place(0, -50, 50, 0);
    // Holding Left, pressing Right, letting Right go: nothing is re-posted for Left.
    EXPECT_EQ(nav.KeyNavigate(VK_LEFT, 0, observer, window), 1);
    EXPECT_EQ(nav.KeyNavigate(VK_RIGHT, 0, observer, window), 1);
    // Pressing a key clears the flag of its opposite, so releasing Right later finds no Left to
    // resume.
    EXPECT_EQ(nav.keyLeft, 0);
    Drain();
    EXPECT_EQ(nav.KeyRelease(VK_RIGHT, 0, window), 1);
    EXPECT_EQ(Reposted(), 0);

    // Up and Right held, Right let go: Up goes on.
    nav.KeyNavigate(VK_UP, 0, observer, window);
    nav.KeyNavigate(VK_RIGHT, 0, observer, window);
    // Removes the repeats of the two presses, so the VK_UP found below can come from nowhere but
    // the release.
    Drain();
    EXPECT_EQ(nav.KeyRelease(VK_RIGHT, 0, window), 1);
    EXPECT_EQ(Reposted(), VK_UP);
    // A waiting key message stops the repeat, so the release is not starved.
    TestKeyUp(VK_UP);
    // The press is still handled, though the waiting key-up keeps it from posting another
    // key-down.
    EXPECT_EQ(nav.KeyNavigate(VK_UP, 0, observer, window), 1);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
    Drain();

    // Another key clears every flag and is left to the next pane.
    nav.KeyNavigate(VK_UP, 0, observer, window);
    nav.KeyNavigate(VK_TAB, 0, observer, window);
    EXPECT_EQ(nav.KeyNavigate('Q', 0, observer, window), 0);
    EXPECT_EQ(nav.keyUp + nav.keyTab, 0);
    EXPECT_EQ(nav.KeyRelease('Q', 0, window), 0);
    // With the left button held keys are not the view's.
    sent.clear();
    EXPECT_EQ(nav.KeyNavigate(VK_UP, kButton, observer, window), 0);
    EXPECT_TRUE(sent.empty());
    Drain();

    // Waiting mouse input ends keyboard motion: flags and waiting key messages go, no move.
    nav.KeyNavigate(VK_UP, 0, observer, window);
    // Taken after the first step, so an unchanged y shows that the second press moved nothing.
    const int16_t y = observer->y;
    TestKeyDown(VK_UP);
    TestMouseMove(60, 60);
    sent.clear();
    // Returns 1 although nothing moves: the key is consumed, not passed on to another pane.
    EXPECT_EQ(nav.KeyNavigate(VK_UP, 0, observer, window), 1);
    EXPECT_EQ(nav.keyUp, 0);
    EXPECT_EQ(observer->y, y);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE));
}

// With the collision option the keys walk into walls and stop there, through the recorded
// path; without it they pass.
TEST_F(WalkNavigationTest, KeysStopAtWallsAndRecordThePath)
{
    for (bool collision : {true, false}) {
        nav.options = collision ? kWalkCollision : 0;
        // The wall at y = 100 is 40 away. Four steps of 16 make 64, enough to reach it with
        // collision on and to end at 124 beyond it with collision off.
        Place(0, 60, 50, 0);
        observer->SetRecording(1, 1);
        nav.KeyNavigate(VK_TAB, 0, observer, window);
        for (int i = 0; i < 4; i++) {
            // A frame of the path movie apart: each step is a point of its own.
            TestAdvanceClock(100);
            nav.KeyNavigate(VK_UP, 0, observer, window);
        }
        observer->SetRecording(0, 0);
        // Four points in both passes: a new recording does not add to the previous one, and a step
        // cut short by the wall still counts.
        EXPECT_EQ(observer->PathLength(), 4) << collision;
        if (collision) {
            EXPECT_LT(observer->y, 100);
            EXPECT_EQ(observer->collision, room->GetRenderNode(0));
        } else {
            EXPECT_EQ(observer->y, 60 + 4 * 16);
        }
        // The navigator is shared by both passes, so the held flags must be cleared before the
        // next one.
        nav.KeyRelease(VK_UP, 0, window);
        nav.KeyRelease(VK_TAB, 0, window);
        Drain();
    }
}

TEST_F(WalkNavigationTest, PointerZonesMoveWhenTheButtonsAllow)
{
    nav.zoneWidth = 10;
    nav.zoneHeight = -10;
    // Offsets from the centre are divided by the zone size and truncated toward zero: dy = -25
    // with -10 gives row 2, and 31 gives -3. Anything less than one zone away is zone 0. Zone
    // itself has no limit at six, so 95 gives 9.
    const struct {
        int32_t dx, dy;
        int column, row;
    } zones[] = {{3, 0, 0, 0}, {10, 0, 1, 0}, {-10, 0, -1, 0}, {0, -25, 0, 2}, {0, 31, 0, -3},
        {95, -95, 9, 9}};
    for (const auto& z : zones) {
        // Starting from 99 shows that Zone writes both results, including zeros.
        int column = 99, row = 99;
        nav.Zone(100 + z.dx, 100 + z.dy, &column, &row);
        EXPECT_EQ(column, z.column) << z.dx << "," << z.dy;
        EXPECT_EQ(row, z.row) << z.dx << "," << z.dy;
    }
    // The limit comes in here, through the step tables: zones 9 and 6 give the same move.
    EXPECT_EQ(Show(WalkNavigator::ZoneMove(9, 9, 0)), Show(WalkNavigator::ZoneMove(6, 6, 0)));
    EXPECT_EQ(Show(WalkNavigator::ZoneMove(-2, 1, 0)), Show(M(4, 0, 0, 2, 0, 0)));
    // Column -2 and row 1 turn left 2 and walk 4 when plain. Ctrl makes the column a slide of -8
    // and the row a rise of 4; Shift makes them a roll of -2 and a pitch of 1.
    EXPECT_EQ(Show(WalkNavigator::ZoneMove(-2, 1, kCtrl)), Show(M(0, -8, 4, 0, 0, 0)));
    EXPECT_EQ(Show(WalkNavigator::ZoneMove(-2, 1, kShift)), Show(M(0, 0, 0, 0, 1, -2)));

    // Motion needs the button state to match the press-to-move option: both set or both clear.
    // Being outside the pane or in texture mode stops it even when they match.
    const struct {
        const char* what;
        int16_t options;
        int modifiers, inside, mode;
        bool moves;
    } hovers[] = {
        {"no button, press to move clear", 0, 0, 1, kWalkModeWalk, true},
        {"button held, press to move clear", 0, kButton, 1, kWalkModeWalk, false},
        {"button held, press to move set", kWalkPressToMove, kButton, 1, kWalkModeWalk, true},
        {"no button, press to move set", kWalkPressToMove, 0, 1, kWalkModeWalk, false},
        {"outside the pane", 0, 0, 0, kWalkModeWalk, false},
        {"texture mode", 0, 0, 1, kWalkModeTexture, false},
    };
    for (const auto& h : hovers) {
        Place(0, -50, 50, 0);
        nav.options = h.options;
        sent.clear();
        // Two zones up from the centre: forward 8.
        EXPECT_EQ(nav.HoverNavigate(100, 75, h.modifiers, h.inside, h.mode, observer),
            h.moves ? 1 : 0)
            << h.what;
        // y = 75 is 25 above the centre, so row 2, and the second step is 8: -50 + 8 = -42.
        EXPECT_EQ(observer->y, h.moves ? -42 : -50) << h.what;
        EXPECT_EQ(sent.size(), h.moves ? 1u : 0u) << h.what;
    }
}

TEST_F(WalkNavigationTest, HelpLineClicksAndCommands)
{
    nav.zoneWidth = 10;
    nav.zoneHeight = -10;
    // With zones of 10, (70, 70) is three columns left and three rows up. Ctrl wins over Shift
    // when both are held, the centre zone names the cross hair whatever the modifier, and the
    // select modes have one text each.
    const struct {
        int32_t x, y;
        int modifiers, mode;
        const char* text;
    } helps[] = {
        {70, 70, 0, kWalkModeWalk, "Press the mouse button to move forward and turn to the left."},
        {100, 70, kCtrl, kWalkModeWalk, "Press the mouse button to move up."},
        {130, 100, kShift, kWalkModeWalk, "Press the mouse button to roll to the right."},
        {130, 100, kCtrl | kShift, kWalkModeWalk, "Press the mouse button to slide to the right."},
        {105, 95, kCtrl, kWalkModeWalk,
            "The Cross Hair is used as a reference point for navigation."},
        {70, 130, kShift, kWalkModeWalk,
            "Press the mouse button to roll to the left and look down."},
        {100, 150, 0, kWalkModeWalk, "Press the mouse button to move backward."},
        {70, 70, 0, kWalkModeSelectSurface, "Click on an object's surface to edit it."},
        {70, 70, 0, kWalkModeSelectObject, "Click on an object to edit it."},
    };
    for (const auto& h : helps) {
        const char* text = nav.CursorHelp(h.x, h.y, h.modifiers, h.mode);
        ASSERT_NE(text, nullptr) << h.x << "," << h.y;
        EXPECT_STREQ(text, h.text) << h.x << "," << h.y;
    }

    // The end of a walk-mode click: at once, or on the release with press to move.
    using Sent = std::vector<std::pair<int32_t, int32_t>>;
    // With either option a walk-mode click ends exactly once: Click reports it when press to move
    // is off, MouseUp when it is on. In a select mode neither sends anything, and MouseUp hands
    // the mode back.
    for (int16_t options : {int16_t(0), int16_t(kWalkPressToMove)}) {
        nav.options = options;
        sent.clear();
        nav.Click(kWalkModeWalk);
        EXPECT_EQ(sent, (options ? Sent{} : Sent{{7, kWalkClickEnded}}));
        sent.clear();
        EXPECT_EQ(nav.MouseUp(kWalkModeWalk), 0);
        EXPECT_EQ(sent, (options ? Sent{{7, kWalkClickEnded}} : Sent{}));
        sent.clear();
        nav.Click(kWalkModeSelectObject);
        EXPECT_EQ(nav.MouseUp(kWalkModeSelectObject), kWalkModeSelectObject);
        EXPECT_TRUE(sent.empty());
    }

    // Home, level, lighting, the timer's orbit; others are not the view's.
    auto* preferences = new Preferences();
    preferences->Defaults()->origin = FixedPoint3{F(12), F(-30), F(40)};
    Place(5, 5, 5, 77);
    // Gives the observer a tilt, so that levelling has something to clear while the heading of 77
    // must survive.
    observer->SetAngles(3, 9, 77);
    // The order matters: levelling comes before home, because home resets position and angles and
    // would hide what levelling kept. Both send kWalkMoved, but under kinds 7 and 5.
    const struct {
        int32_t code;
        const char* name;
        int answer;
        Sent sent;
    } commands[] = {
        {kCommandLevelObserver, "TILT", 1, {{7, kWalkMoved}}},
        {kCommandObserverHome, "CTRO", 1, {{5, kWalkMoved}}},
        {kCommandEditLighting, "ELIT", 1, {{6, kWalkEditLighting}}},
        {kCommandOrbitTick, "ORBT", 1, {}},
        {kCommandEntityProperties, "OBJP", 0, {}},
    };
    for (const auto& c : commands) {
        sent.clear();
        EXPECT_EQ(nav.DoCommand(c.code, observer, preferences), c.answer) << c.name;
        EXPECT_EQ(sent, c.sent) << c.name;
        if (c.code == kCommandLevelObserver) {
            EXPECT_EQ(observer->pitch, 0);
            EXPECT_EQ(observer->roll, 0);
            EXPECT_EQ(observer->heading, 77);
            EXPECT_EQ(observer->x, 5);
        }
    }
    // Checked after the whole table, so it also shows that the orbit tick and the command the view
    // declines left the home pose alone.
    EXPECT_EQ(observer->position, (FixedPoint3{F(12), F(-30), F(40)}));
    EXPECT_EQ(observer->orientation, (FixedPoint3{0, 0, 0}));
    preferences->Destroy();
}

} // namespace
