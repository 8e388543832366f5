#include <gtest/gtest.h>

#include "model/RenderNode.h"
#include "model/SurfaceRender.h"
#include "tests/model/ModelTestSupport.h"
#include "walkview/Observer.h"

namespace {

// A room 200 x 200 x 100 with a box 20 x 20 x 20 standing in it.
struct Room : TestWorld {
    Observer* obs = new Observer();
    ModelObject* room;
    ModelObject* box;
    Room()
    {
        EXPECT_EQ(obs->Init(world), 0);
        room = MakeExtrusion(
            *this, Outline({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}), 3, 1, 0, 100);
        Root()->AddChild(room);
        box = MakeExtrusion(
            *this, Outline({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}), 3, 1, 0, 20);
        room->AddChild(box);
    }
    ~Room() { obs->Destroy(); }
    RenderNode* RoomNode() const { return room->GetRenderNode(0); }
    RenderNode* BoxNode() const { return box->GetRenderNode(0); }
};

struct MoveCase {
    const char* what;
    int16_t start[3];
    int16_t heading;
    int forward, dHeading;
    bool seeThroughRoom;
    int16_t end[3];
    int hit; // 0 nothing, 1 the room, 2 the box
};

TEST(ObserverCollisionTest, StopsAtWallsPassesOpeningsAndNamesWhatItHit)
{
    const MoveCase cases[] = {
        {"free move inside the room", {0, 40, 50}, 0, 32, 0, false, {0, 72, 50}, 0},
        {"into the far wall: back to the first halving point inside", {0, 80, 50}, 0, 32, 0, false,
            {0, 96, 50}, 1},
        {"10 in front, step 16: old + 8", {0, 90, 50}, 0, 16, 0, false, {0, 98, 50}, 1},
        {"through a see-through wall", {0, 80, 50}, 0, 32, 0, true, {0, 112, 50}, 0},
        {"into the box: stops outside it", {0, -40, 10}, 0, 40, 0, false, {0, -20, 10}, 2},
        {"over the box: passes", {0, -40, 50}, 0, 80, 0, false, {0, 39, 50}, 0},
        {"turning in place", {0, 0, 50}, 0, 0, 64, false, {0, 0, 50}, 0},
        {"heading 64 walks along -x into the side wall", {-80, 0, 50}, 64, 40, 0, false,
            {-90, 0, 50}, 1},
    };
    for (const MoveCase& c : cases) {
        Room r;
        if (c.seeThroughRoom)
            r.room->opacity = 1000;
        r.obs->SetPosition(c.start);
        r.obs->SetAngles(0, 0, c.heading);
        ASSERT_EQ(r.obs->space, r.RoomNode()) << c.what;
        r.obs->MoveWithCollision(c.forward, 0, 0, c.dHeading, 0, 0);
        EXPECT_EQ(r.obs->x, c.end[0]) << c.what;
        EXPECT_EQ(r.obs->y, c.end[1]) << c.what;
        EXPECT_EQ(r.obs->z, c.end[2]) << c.what;
        EXPECT_EQ(r.obs->heading, (c.heading + c.dHeading) & 255) << c.what;
        RenderNode* want = c.hit == 1 ? r.RoomNode() : (c.hit == 2 ? r.BoxNode() : nullptr);
        EXPECT_EQ(r.obs->collision, want) << c.what;
    }
}

TEST(ObserverCollisionTest, SegmentsAndPlanes)
{
    Room r;
    const SurfaceRender* wall = nullptr;
    // The room's wall facing +y.
    for (int32_t i = 0; i < r.RoomNode()->CountPolygons(); i++) {
        const SurfaceRender* p = r.RoomNode()->GetPolygon(i);
        if (p->normal[1] > 0)
            wall = p;
    }
    ASSERT_NE(wall, nullptr);
    const int16_t a[3] = {0, 90, 50}, b[3] = {0, 110, 50}, c[3] = {50, 90, 50};
    Observer::Segment s;
    double t = 0;
    Observer::MakeSegment(a, b, &s);
    EXPECT_DOUBLE_EQ(s.length, 20.0);
    EXPECT_EQ(Observer::SegmentHitsPlane(wall, s, &t), 1);
    EXPECT_DOUBLE_EQ(t, 10.0);
    Observer::MakeSegment(a, c, &s); // parallel to the wall
    EXPECT_EQ(Observer::SegmentHitsPlane(wall, s, &t), 0);
    // A segment's length is the length of its span in all three axes.
    const int16_t far[3] = {3, 94, 62};
    Observer::MakeSegment(a, far, &s);
    EXPECT_DOUBLE_EQ(s.length, 13.0);
    EXPECT_DOUBLE_EQ(s.direction[2], 12.0 / 13.0);
    Observer::MakeSegment(a, a, &s); // no length: crosses nothing
    EXPECT_EQ(s.length, 0.0);
    EXPECT_EQ(Observer::SegmentHitsPlane(wall, s, &t), 0);
    // Ending exactly on the plane going out does not cross it.
    const int16_t onWall[3] = {0, 100, 50};
    Observer::MakeSegment(a, onWall, &s);
    EXPECT_EQ(Observer::SegmentHitsPlane(wall, s, &t), 0);
    // A polygon whose corners coincide spans no plane and blocks nothing.
    SurfaceRender degenerate;
    degenerate.object = r.room;
    degenerate.indices = {wall->indices[0], wall->indices[0], wall->indices[0]};
    Observer::MakeSegment(a, b, &s);
    EXPECT_EQ(Observer::SegmentHitsPlane(&degenerate, s, &t), 0);
    degenerate.indices.clear();
    EXPECT_EQ(Observer::SegmentHitsPlane(&degenerate, s, &t), 0);
}

} // namespace
