/*
 * Checks the observer's placement state: position, angles with their cached sines, render flags,
 * and the space that holds it. Angles count 256 to a full turn, and the sines are taken of the
 * negated angle. Setting a position also looks up the containing space again, and the world's
 * change stamp tells whether a setter reported a change. The last test covers the module's shared
 * lists, which are made and freed apart from any observer.
 */
#include "walkview/Observer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/RenderNode.h"
#include "tests/model/ModelTestSupport.h"

namespace {

// Each instance brings a fresh world and observer, so no stamp or position carries over between
// tests or table rows.
struct ObserverWorld : TestWorld {
    Observer* obs = new Observer();
    ObserverWorld() { EXPECT_EQ(obs->Init(world), 0); }
    ~ObserverWorld() { obs->Destroy(); }
    uint16_t Stamp() const { return world->changeStamp; }
};

TEST(ObserverTest, TablesHoldTheSineAtTheirQuarters)
{
    EXPECT_EQ(kObserverSine[0], 0);
    // Plus one would be 32768, which int16_t cannot hold, so the peak is one short while the
    // trough is exact. The step table has the same lopsided range, 127 against -128.
    EXPECT_EQ(kObserverSine[64], 32767);
    EXPECT_EQ(kObserverSine[192], -32768);
    EXPECT_EQ(kObserverStep[64], 127);
    EXPECT_EQ(kObserverStep[192], -128);
    EXPECT_EQ(kObserverStep[128], 0);
    for (int k = 0; k < 256; k++) {
        double s = std::sin(2 * M_PI * k / 256);
        // A tolerance of 1 admits the shortened peak as well as rounding.
        EXPECT_NEAR(kObserverSine[k], 32768 * s, 1.0) << k;
        EXPECT_NEAR(kObserverStep[k], 128 * s, 1.0) << k;
    }
}

TEST(ObserverTest, InitLeavesALevelObserverAtTheOriginInTheRoot)
{
    ObserverWorld w;
    EXPECT_EQ(w.obs->x, 0);
    EXPECT_EQ(w.obs->heading, 0);
    EXPECT_EQ(w.obs->sinHeading, 0);
    // The largest table value stands for a cosine of one.
    EXPECT_EQ(w.obs->cosHeading, 32767);
    EXPECT_EQ(w.obs->space, w.Root()->GetRenderNode(0));
    EXPECT_EQ(w.obs->viewCorners->GetCount(), 4);
    EXPECT_EQ(w.obs->drawFlags, 0);
    // No lens or view size has been set yet, so the projection constants are still zero.
    EXPECT_EQ(w.obs->edgeX, 0);
}

// The fields from forward to dHeading go to Move in that order; end and endHeading are the state
// expected afterwards.
struct ObserverMoveCase {
    int16_t start[3];
    int16_t heading;
    int forward, side, up, dHeading;
    int16_t end[3];
    int16_t endHeading;
};

TEST(ObserverTest, MovesAlongTheHeadingAndClamps)
{
    // Steps scale by the step table over 128. At heading 0 the factor is 127, so 1000 becomes
    // 992.2 and ends as 992, while 1 becomes 0.99 and still moves by 1, which cutting off would
    // lose. Positions stop at the int16_t limits instead of wrapping, but the heading wraps: 200 +
    // 300 = 500, less 256, is 244.
    const ObserverMoveCase cases[] = {
        {{0, 0, 0}, 0, 1000, 0, 0, 0, {0, 992, 0}, 0},
        {{0, 0, 0}, 0, 1, 0, 0, 0, {0, 1, 0}, 0},
        // Heading 64 looks along -x (the table's -128 makes that step whole); right is +y.
        {{0, 0, 0}, 64, 1000, 0, 0, 0, {-1000, 0, 0}, 64},
        {{0, 0, 0}, 0, 0, 100, 0, 0, {99, 0, 0}, 0},
        {{0, 0, 0}, 64, 0, 100, 0, 0, {0, 100, 0}, 64},
        {{0, 32700, 0}, 0, 1000, 0, 0, 0, {0, 32767, 0}, 0},
        {{0, -32700, 0}, 0, -1000, 0, 0, 0, {0, -32768, 0}, 0},
        {{0, 0, 32760}, 0, 0, 0, 100, 0, {0, 0, 32767}, 0},
        {{5, 5, 5}, 200, 0, 0, 0, 300, {5, 5, 5}, 244},
    };
    for (const ObserverMoveCase& c : cases) {
        ObserverWorld w;
        w.obs->SetPosition(c.start);
        w.obs->SetAngles(0, 0, c.heading);
        w.obs->Move(c.forward, c.side, c.up, c.dHeading, 0, 0);
        EXPECT_EQ(w.obs->x, c.end[0]);
        EXPECT_EQ(w.obs->y, c.end[1]);
        EXPECT_EQ(w.obs->z, c.end[2]);
        EXPECT_EQ(w.obs->heading, c.endHeading);
        // The mask brings index 256, which heading 0 gives, back to 0. Heading 64 reads entry 192.
        EXPECT_EQ(w.obs->sinHeading, kObserverSine[(256 - c.endHeading) & 255]);
    }
}

TEST(ObserverTest, NothingChangedBumpsNoStamp)
{
    ObserverWorld w;
    const int16_t p[3] = {10, 20, 30};
    w.obs->SetPosition(p);
    w.obs->SetAngles(1, 2, 3);
    uint16_t stamp = w.Stamp();
    w.obs->SetPosition(p);
    // The same angles as 1, 2 and 3 once reduced by 256, so this counts as no change.
    w.obs->SetAngles(257, 258, 259);
    w.obs->Move(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(w.Stamp(), stamp);
    w.obs->Level();
    EXPECT_NE(w.Stamp(), stamp);
    EXPECT_EQ(w.obs->pitch, 0);
    EXPECT_EQ(w.obs->roll, 0);
    // Levelling clears pitch and roll but keeps the heading.
    EXPECT_EQ(w.obs->heading, 3);
    stamp = w.Stamp();
    w.obs->Level();
    EXPECT_EQ(w.Stamp(), stamp);
    w.obs->SetAnglesExact(0, 0, 3 << 16);
    EXPECT_NE(w.Stamp(), stamp) << "the exact setter always reports a change";
}

TEST(ObserverTest, FixedPositionsRoundHalfUp)
{
    ObserverWorld w;
    // Half is added and the result rounded down, so 2.5 goes to 3 but -2.5 goes to -2, not -3.
    w.obs->SetPositionFixed(F(2.5), F(-2.5), 0x18000 - 7); // 1.4999
    EXPECT_EQ(w.obs->x, 3);
    EXPECT_EQ(w.obs->y, -2);
    EXPECT_EQ(w.obs->z, 1);
}

TEST(ObserverTest, ExactAnglesComputeTheirOwnSines)
{
    ObserverWorld w;
    w.obs->SetAnglesExact(0, 0, 64 << 16);
    EXPECT_EQ(w.obs->heading, 64);
    // The sine of minus a quarter turn, the same value the table gives.
    EXPECT_EQ(w.obs->sinHeading, -32768);
    EXPECT_EQ(w.obs->cosHeading, 0);
    w.obs->SetAnglesExact(0, 0, 0);
    EXPECT_EQ(w.obs->sinHeading, 0);
    EXPECT_EQ(w.obs->cosHeading, 32767);
    // 10.5 rounds to 11; the sine keeps the half step.
    w.obs->SetAnglesExact(F(10.5), 0, 0);
    EXPECT_EQ(w.obs->roll, 11);
    // Computed from 10.5 this is about -8351; the rounded 11 would give about -8740.
    EXPECT_EQ(w.obs->sinRoll, int16_t(std::floor(std::sin(-10.5 / 128 * M_PI) * 32768 + 0.5)));
}

TEST(ObserverTest, RenderFlagsKeepFourteenBitsAndDeriveTheDrawingFlags)
{
    ObserverWorld w;
    w.obs->SetRenderFlags(0x3437);
    EXPECT_EQ(w.obs->GetRenderFlags(0xffff), 0x3437);
    // Derived afresh by each call: after the next one, none of these bits remain.
    EXPECT_EQ(w.obs->drawFlags, 8 | 0x10 | 0x40);
    // The top two bits, 0xC000, are dropped on storing.
    w.obs->SetRenderFlags(0xC000 | kRenderFrames | kRenderMeasureBounds);
    EXPECT_EQ(w.obs->GetRenderFlags(0xffff), kRenderFrames | kRenderMeasureBounds);
    EXPECT_EQ(w.obs->GetRenderFlags(kRenderFrames), kRenderFrames);
    EXPECT_EQ(w.obs->drawFlags, 4 | 0x20);
}

TEST(ObserverTest, ContainingSpaceFollowsThePositionAndSkipsHiddenObjects)
{
    ObserverWorld w;
    ModelObject* room = MakeExtrusion(
        w, OutlineList({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}), 3, 1, 0, 100);
    w.Root()->AddChild(room);
    ModelObject* box
        = MakeExtrusion(w, OutlineList({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}), 3, 1, 0, 20);
    room->AddChild(box);
    // The observer is at the origin, on the floor of both solids. A point on a surface is not
    // inside, so the root still holds it.
    w.obs->FindContainingSpace();
    EXPECT_EQ(w.obs->space, w.Root()->GetRenderNode(0));

    const int16_t inRoom[3] = {50, 50, 50}, inBox[3] = {0, 0, 10}, outside[3] = {500, 0, 10};
    const int16_t onBox[3] = {10, 0, 10};
    w.obs->SetPosition(inRoom);
    EXPECT_EQ(w.obs->space, room->GetRenderNode(0));
    w.obs->SetPosition(inBox);
    EXPECT_EQ(w.obs->space, box->GetRenderNode(0));
    // x = 10 lies on the box's side: the room holds the observer, and the box is listed as touched
    // instead.
    w.obs->SetPosition(onBox);
    EXPECT_EQ(w.obs->space, room->GetRenderNode(0));
    ASSERT_EQ(w.obs->touchingSpaces->GetCount(), 1);
    RenderNode* touched = nullptr;
    w.obs->touchingSpaces->GetItem(0, &touched);
    EXPECT_EQ(touched, box->GetRenderNode(0));
    w.obs->SetPosition(outside);
    EXPECT_EQ(w.obs->space, w.Root()->GetRenderNode(0));

    box->SetHidden(1);
    w.obs->SetPosition(inBox);
    EXPECT_EQ(w.obs->space, room->GetRenderNode(0));
    w.obs->SetPosition(onBox);
    // A hidden object is left out of the touching list too, not just passed over as a container.
    EXPECT_EQ(w.obs->touchingSpaces->GetCount(), 0);
    // Hiding the space that holds the observer sends it up on the next search.
    box->SetHidden(0);
    w.obs->SetPosition(inBox);
    EXPECT_EQ(w.obs->space, box->GetRenderNode(0));
    box->SetHidden(1);
    // Hiding the box does not move the observer, so the search is asked for directly.
    w.obs->FindSpaceFromHere();
    EXPECT_EQ(w.obs->space, room->GetRenderNode(0));
}

TEST(ObserverTest, ModuleListsAreMadeLockedAndFreed)
{
    ASSERT_EQ(InitObserverLists(), 0);
    for (int i = 0; i < kObserverListCount; i++) {
        ASSERT_NE(g_observerLists[i], nullptr);
        // Each list comes back holding one lock.
        EXPECT_EQ(g_observerLists[i]->GetLockCount(), 1);
        EXPECT_EQ(g_observerLists[i]->GetElementSize(), i < 4 ? 8 : 4);
    }
    FreeObserverLists();
    for (int i = 0; i < kObserverListCount; i++)
        EXPECT_EQ(g_observerLists[i], nullptr);
    CountedList list;
    // A nonzero start shows that Init itself resets the counter.
    list.counter = 9;
    EXPECT_EQ(list.Init(), 0);
    EXPECT_EQ(list.counter, 0);
    EXPECT_EQ(list.GetElementSize(), 4);
}

} // namespace
