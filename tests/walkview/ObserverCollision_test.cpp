#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/RenderNode.h"
#include "model/SoundServices.h"
#include "model/SurfaceRender.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/walkview/SoundRecords.h"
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
            *this, OutlineList({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}), 3, 1, 0, 100);
        Root()->AddChild(room);
        box = MakeExtrusion(
            *this, OutlineList({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}), 3, 1, 0, 20);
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

std::vector<std::string>& CollisionSounds()
{
    static std::vector<std::string> heard;
    return heard;
}

// The observer at a room's floor height, as it stands at home in a room drawn from the height
// 0: on the room's bottom face, so it touches the room from outside it. With collision on it
// walks along the floor, turns there and stays where it is without a sound; what it comes up
// against on the way (the room's walls, a box standing on the floor) still stops it with the
// sound, and it goes through the floor neither down nor up.
TEST(ObserverCollisionTest, AnObserverOnAFloorWalksAlongIt)
{
    const struct {
        const char* what;
        int16_t start[3];
        int16_t heading;
        int forward, up, dHeading;
        int16_t end[3];
        int hit; // 0 nothing, 1 the room, 2 the space the observer is in (the world)
    } cases[] = {
        {"along the floor", {0, 40, 0}, 0, 32, 0, 0, {0, 72, 0}, 0},
        {"along the floor the other way", {-40, 40, 0}, 64, 32, 0, 0, {-72, 40, 0}, 0},
        {"turning on the floor", {0, 40, 0}, 0, 0, 0, 64, {0, 40, 0}, 0},
        {"along the floor into the room's wall: the first halving point short of it", {0, 80, 0},
            0, 32, 0, 0, {0, 96, 0}, 1},
        {"along the floor into the box standing on it: stops outside it", {0, -40, 0}, 0, 40, 0,
            0, {0, -20, 0}, 2},
        {"down through the floor", {0, 40, 0}, 0, 0, -10, 0, {0, 40, 0}, 1},
        {"up through the floor", {0, 40, 0}, 0, 0, 10, 0, {0, 40, 0}, 1},
    };
    class : public SoundServices {
    public:
        void PlayWalkSound(const char* name, int32_t, uint8_t, uint8_t, int32_t) override
        {
            CollisionSounds().push_back(name);
        }
    } listener;
    ScopedService<SoundServices> soundsInstalled(InstallSoundServices, &listener);
    for (const auto& c : cases) {
        TestWorld w;
        ModelObject* room = MakeExtrusion(
            w, OutlineList({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}), 3, 1, 0, 100);
        w.Root()->AddChild(room);
        ModelObject* box = MakeExtrusion(
            w, OutlineList({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}), 3, 1, 0, 20);
        room->AddChild(box);
        GiveSoundRecord(room, kAttributeWave, "room", {0, 0, 1, 0}, 127, 1);
        GiveSoundRecord(w.Root(), kAttributeWave, "world", {0, 0, 1, 0}, 127, 1);
        Observer* obs = new Observer();
        ASSERT_EQ(obs->Init(w.world), 0);
        obs->SetPosition(c.start);
        obs->SetAngles(0, 0, c.heading);
        ASSERT_EQ(obs->space, w.Root()->GetRenderNode(0)) << c.what;
        ASSERT_EQ(obs->touchingSpaces->GetCount(), 1) << c.what;
        CollisionSounds().clear();
        obs->MoveWithCollision(c.forward, 0, c.up, c.dHeading, 0, 0);
        EXPECT_EQ(obs->x, c.end[0]) << c.what;
        EXPECT_EQ(obs->y, c.end[1]) << c.what;
        EXPECT_EQ(obs->z, c.end[2]) << c.what;
        EXPECT_EQ(obs->heading, (c.heading + c.dHeading) & 255) << c.what;
        RenderNode* want = c.hit == 1 ? room->GetRenderNode(0)
            : c.hit == 2              ? w.Root()->GetRenderNode(0)
                                      : nullptr;
        EXPECT_EQ(obs->collision, want) << c.what;
        const std::vector<std::string> sound
            = c.hit == 1 ? std::vector<std::string>{"room"}
            : c.hit == 2 ? std::vector<std::string>{"world"}
                         : std::vector<std::string>{};
        EXPECT_EQ(CollisionSounds(), sound) << c.what;
        obs->Destroy();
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
    // The plane's coefficients are scaled down to 32767 at most, which rounds.
    EXPECT_NEAR(t, 10.0, 1e-9);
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
    // A polygon whose corners coincide spans no plane and blocks nothing.
    SurfaceRender degenerate;
    degenerate.object = r.room;
    degenerate.indices = {wall->indices[0], wall->indices[0], wall->indices[0]};
    Observer::MakeSegment(a, b, &s);
    EXPECT_EQ(Observer::SegmentHitsPlane(&degenerate, s, &t), 0);
    degenerate.indices.clear();
    EXPECT_EQ(Observer::SegmentHitsPlane(&degenerate, s, &t), 0);
}

// The wall's plane is the one through its corners in their order, whichever way its normal
// points. Walls run clockwise seen from outside, so that plane's positive side is the room: a
// segment ending on it counts going out (towards the negative side, up to and with its length)
// and not coming in (towards the positive side, short of its length). The same wall with its
// corners reversed against its normal has the plane the other way round.
TEST(ObserverCollisionTest, TheWallsPlaneIsTheOneThroughItsCornersInTheirOrder)
{
    // A room 20 x 20 x 10, small enough that its planes' coefficients need no scaling: every
    // distance below is exact.
    TestWorld w;
    ModelObject* room
        = MakeExtrusion(w, OutlineList({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}), 3, 1, 0, 10);
    w.Root()->AddChild(room);
    RenderNode* node = room->GetRenderNode(0);
    ASSERT_NE(node, nullptr);
    const SurfaceRender* wall = nullptr;
    for (int32_t i = 0; i < node->CountPolygons(); i++) {
        const SurfaceRender* p = node->GetPolygon(i);
        if (p->worldNormal[1] > 0)
            wall = p;
    }
    ASSERT_NE(wall, nullptr);
    SurfaceRender reversed;
    reversed.object = wall->object;
    reversed.indices = std::vector<uint16_t>(wall->indices.begin(), wall->indices.end());
    std::reverse(reversed.indices.begin(), reversed.indices.end());
    std::copy(wall->normal, wall->normal + 3, reversed.normal);
    std::copy(wall->worldNormal, wall->worldNormal + 3, reversed.worldNormal);

    const struct {
        const char* what;
        bool cornersReversed;
        int16_t from[3], to[3];
        int hit;
        double t;
    } cases[] = {
        {"out, ending on the wall", false, {0, 5, 5}, {0, 10, 5}, 1, 5.0},
        {"in, ending on the wall", false, {0, 15, 5}, {0, 10, 5}, 0, 0.0},
        {"in, starting on the wall", false, {0, 10, 5}, {0, 5, 5}, 1, 0.0},
        {"out, across the wall", false, {0, 5, 5}, {0, 15, 5}, 1, 5.0},
        {"in, across the wall", false, {0, 15, 5}, {0, 5, 5}, 1, 5.0},
        {"reversed: out, ending on the wall", true, {0, 5, 5}, {0, 10, 5}, 0, 0.0},
        {"reversed: in, ending on the wall", true, {0, 15, 5}, {0, 10, 5}, 1, 5.0},
        {"reversed: out, starting on the wall", true, {0, 10, 5}, {0, 15, 5}, 1, 0.0},
        {"reversed: out, across the wall", true, {0, 5, 5}, {0, 15, 5}, 1, 5.0},
    };
    for (const auto& c : cases) {
        Observer::Segment s;
        Observer::MakeSegment(c.from, c.to, &s);
        double t = -1;
        EXPECT_EQ(Observer::SegmentHitsPlane(c.cornersReversed ? &reversed : wall, s, &t), c.hit)
            << c.what;
        if (c.hit == 1) {
            EXPECT_DOUBLE_EQ(t, c.t) << c.what;
        }
    }
}

} // namespace
