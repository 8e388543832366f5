// The observer's recorded path: recording with moves and placements, going to points, copying
// stretches, playing until input, the stored form and its refusals, and the document's use of
// it. The path half runs the same for the walk view's observer and for the model's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apps/gridwork/WalkViewTables.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/Document.h"
#include "model/RenderNode.h"
#include "model/SoundServices.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Preferences.h"
#include "platform/PreferenceGroups.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/walkview/SoundRecords.h"
#include "tests/platform/PortFixture.h"
#include "tests/support/StreamBytes.h"
#include "walkview/PathObserver.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace {

using streambytes::Bytes;

int g_beeps = 0;

// A room 200 x 200 x 100 with a box 20 x 20 x 20 standing in it.
struct PathRoom : TestWorld {
    ModelObject* room;
    ModelObject* box;
    PathRoom()
    {
        room = MakeExtrusion(
            *this, OutlineList({{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}), 3, 1, 0, 100);
        Root()->AddChild(room);
        box = MakeExtrusion(
            *this, OutlineList({{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}), 3, 1, 0, 20);
        room->AddChild(box);
    }
};

struct Kind {
    const char* name;
    std::function<ObserverPlacement*()> make;
};
const Kind kKinds[] = {
    {"walk view's path observer", [] { return NewPathObserver(); }},
    {"model's own placement", [] { return new ObserverPlacement(); }},
};

FixedPoint3 P(double x, double y, double z) { return FixedPoint3{F(x), F(y), F(z)}; }

// A path whose point i stands at x = 10 (i + 1), y = i, heading 4 i.
void FillPath(ObserverPlacement* o, int n)
{
    o->SetRecording(1, 1);
    for (int i = 0; i < n; i++)
        o->PlaceAt(F(10 * (i + 1)), F(i), 0, 0, 0, F(4 * i));
    o->SetRecording(0, 0);
}

class PathObserverTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        g_beeps = 0;
        SysBeepHook = [] { g_beeps++; };
    }
    void TearDown() override
    {
        SysBeepHook = nullptr;
        NewObserverHook = nullptr;
        PortFixture::TearDown();
    }
    static Bytes Write(ObserverPlacement* o)
    {
        ChunkStream s(1);
        EXPECT_EQ(o->Serialize(&s), 0);
        return streambytes::Contents(s);
    }
    static int Read(ObserverPlacement* o, const Bytes& b)
    {
        ChunkStream s(0);
        streambytes::Load(s, b);
        return o->Serialize(&s);
    }
};

TEST_F(PathObserverTest, MovesAndPlacementsRecordOnePointEachWhileRecording)
{
    PathRoom r;
    auto* o = static_cast<PathObserver*>(NewPathObserver());
    ASSERT_EQ(o->Init(r.world), 0);
    // A plain observer taking the same steps says where each one ends.
    auto* plain = new Observer();
    ASSERT_EQ(plain->Init(r.world), 0);
    const int16_t start[3] = {0, 0, 50};
    o->SetPosition(start);
    plain->SetPosition(start);
    o->Move(10, 0, 0, 0, 0, 0);
    plain->Move(10, 0, 0, 0, 0, 0);
    EXPECT_EQ(o->PathLength(), 0) << "nothing is recorded before recording starts";

    o->SetRecording(1, 1);
    const int16_t nearWall[3] = {0, 99, 50};
    const int16_t elsewhere[3] = {1, 2, 3};
    struct Step {
        const char* what;
        std::function<void(Observer&)> act;
        bool records;
        bool stays; // the move was refused
    } steps[] = {
        {"a free move", [](Observer& b) { b.Move(20, 0, 0, 0, 0, 0); }, true, false},
        {"a turn", [](Observer& b) { b.Move(0, 0, 0, 64, 0, 0); }, true, false},
        {"a free collision move", [](Observer& b) { b.MoveWithCollision(30, 5, 0, -64, 0, 0); },
            true, false},
        {"a collision move stopped by the wall",
            [](Observer& b) { b.MoveWithCollision(100, 0, 0, 0, 0, 0); }, true, false},
        {"a plain position", [&](Observer& b) { b.SetPosition(nearWall); }, false, false},
        {"a refused move repeats the placement",
            [](Observer& b) { b.MoveWithCollision(32, 0, 0, 0, 0, 0); }, true, true},
        {"a placement",
            [](Observer& b) {
                if (auto* path = dynamic_cast<PathObserver*>(&b)) {
                    path->PlaceAt(F(5), F(6), F(7), 0, 0, F(32));
                } else {
                    b.SetPositionFixed(F(5), F(6), F(7));
                    b.SetAngles(0, 0, 32);
                }
            },
            true, false},
        {"plain angles", [](Observer& b) { b.SetAngles(0, 10, 0); }, false, false},
        {"levelling", [](Observer& b) { b.Level(); }, false, false},
        {"another plain position", [&](Observer& b) { b.SetPosition(elsewhere); }, false, false},
    };
    int32_t expected = 0;
    for (const Step& s : steps) {
        const FixedPoint3 before = o->position;
        // A frame of the path movie apart: each move is a point of its own.
        TestAdvanceClock(100);
        s.act(*o);
        s.act(*plain);
        expected += s.records ? 1 : 0;
        ASSERT_EQ(o->PathLength(), expected) << s.what;
        EXPECT_EQ(o->x, plain->x) << s.what;
        EXPECT_EQ(o->y, plain->y) << s.what;
        EXPECT_EQ(o->z, plain->z) << s.what;
        EXPECT_EQ(o->heading, plain->heading) << s.what;
        EXPECT_EQ(o->pitch, plain->pitch) << s.what;
        // The 16.16 placement mirrors the observer's, and a recorded point is that placement.
        EXPECT_EQ(o->position, P(o->x, o->y, o->z)) << s.what;
        EXPECT_EQ(o->orientation, P(o->roll, o->pitch, o->heading)) << s.what;
        if (s.stays) {
            EXPECT_EQ(o->position, before) << s.what;
        }
        if (s.records) {
            EXPECT_EQ(o->PointAt(expected - 1)->position, o->position) << s.what;
            EXPECT_EQ(o->PointAt(expected - 1)->orientation, o->orientation) << s.what;
        }
    }
    EXPECT_NE(o->PointAt(3)->position, o->PointAt(2)->position) << "the stopped move moved";
    EXPECT_EQ(o->PointAt(4)->position, P(0, 99, 50));
    EXPECT_EQ(o->PointAt(5)->orientation, P(0, 0, 32));
    // The previous placement is the one before the last change.
    EXPECT_EQ(o->previousPosition, P(5, 6, 7));
    EXPECT_EQ(o->position, P(1, 2, 3));

    // Off keeps the path, on again starts a new one.
    o->SetRecording(0, 0);
    EXPECT_EQ(o->PathLength(), 6);
    o->SetRecording(1, 1);
    EXPECT_EQ(o->PathLength(), 0);
    o->Destroy();
    plain->Destroy();
}

// The document places its observer after edits the walk did not see: a placement looks the
// containing space up from the root, never from the space the observer stood in before.
TEST_F(PathObserverTest, PlacementsOutlastTheSpaceTheObserverStoodIn)
{
    PathRoom r;
    auto* o = static_cast<PathObserver*>(NewPathObserver());
    ASSERT_EQ(o->Init(r.world), 0);
    o->PlaceAt(0, F(50), F(50), 0, 0, 0);
    ASSERT_EQ(o->space, r.room->GetRenderNode(0));
    r.Root()->RemoveChild(r.room);
    r.room->Destroy(); // with the box in it
    o->PlaceAt(F(1), F(51), F(50), 0, 0, 0);
    ModelObject* root = r.Root();
    EXPECT_EQ(o->space, root->CountRenderNodes() > 0 ? root->GetRenderNode(0) : root->renderNode);
    EXPECT_EQ(o->position, P(1, 51, 50));
    o->Destroy();
}

TEST_F(PathObserverTest, PlacementsRoundHalfUpAndReportRadians)
{
    for (const Kind& k : kKinds) {
        ObserverPlacement* o = k.make();
        PathRoom r;
        ASSERT_EQ(o->Init(r.world), 0);
        o->PlaceAt(F(1.5), F(1.25), F(-1.5), F(63.5), F(0.49), F(256 + 3));
        EXPECT_EQ(o->position, P(2, 1, -1)) << k.name;
        EXPECT_EQ(o->orientation, P(64, 0, 3)) << k.name;
        FixedPoint3 at{}, radians{};
        o->GetPlacement(&at, &radians);
        EXPECT_EQ(at, o->position) << k.name;
        // A quarter turn is close to pi / 2.
        EXPECT_NEAR(radians.x / 65536.0, 1.5708, 0.001) << k.name;
        EXPECT_EQ(radians.y, 0) << k.name;
        o->Destroy();
    }
}

TEST_F(PathObserverTest, GoingToPointsClampsAndBeeps)
{
    struct Case {
        int pathLength;
        int32_t asked;
        int answer;
        int16_t point;
        int beeps;
    } cases[] = {
        {5, -3, 1, 0, 1},
        {5, 7, 1, 4, 1},
        {5, 2, 0, 2, 0},
        {5, 4, 0, 4, 0},
        {0, 0, 1, 0, 1},
    };
    for (const Kind& k : kKinds)
        for (const Case& c : cases) {
            PathRoom r;
            ObserverPlacement* o = k.make();
            ASSERT_EQ(o->Init(r.world), 0);
            FillPath(o, c.pathLength);
            o->PlaceAt(F(-7), F(-7), 0, 0, 0, 0);
            g_beeps = 0;
            EXPECT_EQ(o->GoToPoint(c.asked), c.answer) << k.name << " " << c.asked;
            EXPECT_EQ(g_beeps, c.beeps) << k.name << " " << c.asked;
            if (c.pathLength > 0) {
                EXPECT_EQ(o->currentPoint, c.point) << k.name << " " << c.asked;
                EXPECT_EQ(o->position, P(10 * (c.point + 1), c.point, 0)) << k.name;
                EXPECT_EQ(o->orientation, P(0, 0, 4 * c.point)) << k.name;
            } else {
                EXPECT_EQ(o->position, P(-7, -7, 0)) << "an empty path goes nowhere";
            }
            EXPECT_EQ(o->PathLength(), c.pathLength) << "going to a point records nothing";
            o->Destroy();
        }
}

TEST_F(PathObserverTest, GoingToAPointTakesExactAngles)
{
    PathRoom r;
    auto* o = static_cast<PathObserver*>(NewPathObserver());
    ASSERT_EQ(o->Init(r.world), 0);
    FillPath(o, 3);
    o->GoToPoint(2);
    EXPECT_EQ(o->heading, 8);
    // sin(-8/256 turn) exactly, not the table's value.
    EXPECT_EQ(o->sinHeading, int16_t(std::floor(std::sin(-8 / 128.0 * M_PI) * 32768.0 + 0.5)));
    o->Destroy();
}

TEST_F(PathObserverTest, CopiesStretchesForwardsAndBackwards)
{
    struct Case {
        int pathLength;
        int32_t a, b;
        std::vector<int> points;
    } cases[] = {
        {10, 4, 1, {4, 3, 2, 1}},
        {10, 8, 10, {8, 9}},
        {10, 2, 5, {2, 3, 4, 5}},
        {10, 3, 3, {3}},
        {10, -5, 1, {0, 1}},
        {0, 0, 3, {}},
    };
    for (const Kind& k : kKinds)
        for (const Case& c : cases) {
            PathRoom r;
            ObserverPlacement* o = k.make();
            ASSERT_EQ(o->Init(r.world), 0);
            FillPath(o, c.pathLength);
            DynArray* list = NewPathList();
            AppendPathPoint(list, P(99, 99, 99), P(0, 0, 0)); // emptied first
            ASSERT_EQ(o->CopyPath(list, c.a, c.b), 0);
            ASSERT_EQ(PathCount(list), int32_t(c.points.size())) << k.name << " " << c.a;
            for (size_t i = 0; i < c.points.size(); i++) {
                const PathPoint* copy = PathAt(list, int32_t(i));
                const PathPoint* source = o->PointAt(c.points[i]);
                EXPECT_NE(copy, source) << "copies, not the path's own points";
                EXPECT_EQ(copy->position, source->position) << k.name << " " << i;
                EXPECT_EQ(copy->orientation, source->orientation) << k.name << " " << i;
            }
            DestroyPathList(list);
            EXPECT_EQ(o->PathLength(), c.pathLength);
            o->Destroy();
        }
}

// Writing then reading keeps the placement, the lens and every point; a quarter turn is
// stored as its radians and read back as the same quarter turn.
TEST_F(PathObserverTest, StoredFormRoundTrips)
{
    for (const Kind& writerKind : kKinds)
        for (const Kind& readerKind : kKinds) {
            SCOPED_TRACE(std::string(writerKind.name) + " to " + readerKind.name);
            PathRoom r;
            ObserverPlacement* o = writerKind.make();
            ASSERT_EQ(o->Init(r.world), 0);
            o->SetLensPair(50, 35);
            o->SetRecording(1, 1);
            const FixedPoint3 places[] = {P(0, 0, 50), P(-40, 70, 12), P(99, -99, 0)};
            const FixedPoint3 turns[] = {P(0, 0, 64), P(255, 1, 128), P(3, 250, 192)};
            for (int i = 0; i < 3; i++)
                o->PlaceAt(places[i].x, places[i].y, places[i].z, turns[i].x, turns[i].y,
                    turns[i].z);
            o->SetRecording(0, 0);
            o->PlaceAt(F(12), F(-34), F(56), 0, F(32), F(64));
            const Bytes stored = Write(o);
            ASSERT_EQ(stored.size(), size_t(2 + 12 + 12 + 2 + 2 + 2 + 3 * 24));
            // Heading 64 in radians: 1.5708 as its integer part and 16-bit fraction.
            const uint16_t whole = uint16_t(stored[22] << 8 | stored[23]);
            const uint16_t fraction = uint16_t(stored[24] << 8 | stored[25]);
            EXPECT_EQ(whole, 1);
            EXPECT_NEAR(fraction / 65536.0, 0.5708, 0.0005);

            ObserverPlacement* back = readerKind.make();
            ASSERT_EQ(back->Init(r.world), 0);
            FillPath(back, 7); // replaced, not added to
            ASSERT_EQ(Read(back, stored), 0);
            EXPECT_EQ(back->position, P(12, -34, 56));
            EXPECT_EQ(back->orientation, P(0, 32, 64));
            EXPECT_EQ(back->GetLens(), 50);
            EXPECT_EQ(back->GetFilm(), 35);
            ASSERT_EQ(back->PathLength(), 3);
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(back->PointAt(i)->position, places[i]) << i;
                EXPECT_EQ(back->PointAt(i)->orientation, turns[i]) << i;
            }
            // Written again, the same bytes.
            EXPECT_EQ(Write(back), stored);
            o->Destroy();
            back->Destroy();
        }
}

// A crafted or cut record is refused and changes nothing; a later version's is passed over.
TEST_F(PathObserverTest, DamagedStoredFormsAreRefused)
{
    PathRoom r;
    ObserverPlacement* source = NewPathObserver();
    ASSERT_EQ(source->Init(r.world), 0);
    FillPath(source, 3);
    const Bytes good = Write(source);
    source->Destroy();
    const size_t countAt = 2 + 12 + 12 + 2 + 2;

    auto withCount = [&](uint16_t n) {
        Bytes b = good;
        b[countAt] = uint8_t(n >> 8);
        b[countAt + 1] = uint8_t(n);
        return b;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + long(n)); };
    Bytes later = good;
    later[1] = 2;
    struct Case {
        const char* what;
        Bytes bytes;
        bool refused;
    } cases[] = {
        {"empty", cut(0), true},
        {"cut in the version", cut(1), true},
        {"cut in the position", cut(9), true},
        {"cut before the count", cut(countAt), true},
        {"cut in the first point", cut(countAt + 2 + 10), true},
        {"cut in the last point", cut(good.size() - 1), true},
        {"a negative count", withCount(0xFFFF), true},
        {"more points than the record holds", withCount(4), true},
        {"a count far past the record", withCount(0x7FFF), true},
        {"a later version", later, false},
    };
    for (const Kind& k : kKinds)
        for (const Case& c : cases) {
            ObserverPlacement* o = k.make();
            ASSERT_EQ(o->Init(r.world), 0);
            o->SetLensPair(20, 40);
            FillPath(o, 5);
            o->PlaceAt(F(7), F(8), F(9), 0, 0, F(16));
            const int result = Read(o, c.bytes);
            if (c.refused)
                EXPECT_NE(result, 0) << k.name << ": " << c.what;
            else
                EXPECT_EQ(result, 0) << k.name << ": " << c.what;
            EXPECT_EQ(o->PathLength(), 5) << k.name << ": " << c.what;
            EXPECT_EQ(o->PointAt(4)->position, P(50, 4, 0)) << k.name << ": " << c.what;
            EXPECT_EQ(o->position, P(7, 8, 9)) << k.name << ": " << c.what;
            EXPECT_EQ(o->orientation, P(0, 0, 16)) << k.name << ": " << c.what;
            EXPECT_EQ(o->GetLens(), 20) << k.name << ": " << c.what;
            o->Destroy();
        }
    // The good record itself replaces the five points with its three.
    ObserverPlacement* o = NewPathObserver();
    ASSERT_EQ(o->Init(r.world), 0);
    FillPath(o, 5);
    EXPECT_EQ(Read(o, good), 0);
    EXPECT_EQ(o->PathLength(), 3);
    o->Destroy();
}

std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Entering a space plays its object's sound once; moving inside it does not play it again.
TEST_F(PathObserverTest, EnteringASpacePlaysItsObjectsSoundOnce)
{
    Heard().clear();
    class : public SoundServices {
    public:
        void PlayWalkSound(const char* name, int32_t loop, uint8_t a, uint8_t, int32_t) override
        {
            Heard().push_back(
                std::string(name) + " " + std::to_string(loop) + " " + std::to_string(a));
        }
        void StopWalkSound() override { Heard().push_back("stop"); }
    } listener;
    ScopedService<SoundServices> soundsInstalled(InstallSoundServices, &listener);
    struct Case {
        const char* what;
        int kind;
        int32_t enabled;
        std::vector<std::string> heard;
    } cases[] = {
        {"a wave sound", kAttributeWave, 1, {"stop", "stop", "hum 1 100", "stop", "stop", "hum 1 100"}},
        {"a sound resource", kAttributeSound, 1, {"stop", "stop", "hum 1 100", "stop", "stop", "hum 1 100"}},
        {"a disabled sound", kAttributeWave, 0, {"stop", "stop", "stop", "stop"}},
    };
    for (const Case& c : cases) {
        Heard().clear();
        PathRoom r;
        GiveSoundRecord(r.box, c.kind, "hum", {1, 1, 0, 0}, 100, c.enabled);
        auto* o = static_cast<PathObserver*>(NewPathObserver());
        ASSERT_EQ(o->Init(r.world), 0);
        const int16_t start[3] = {0, -50, 10};
        o->SetPosition(start);
        o->Move(0, 0, 0, 0, 0, 0); // the room: no sound, the old one stops
        o->Move(45, 0, 0, 0, 0, 0); // into the box
        ASSERT_EQ(o->space, r.box->GetRenderNode(0)) << c.what;
        o->Move(4, 0, 0, 0, 0, 0); // inside it still
        o->Move(40, 0, 0, 0, 0, 0); // out into the room
        o->Move(-40, 0, 0, 0, 0, 0); // and back in
        EXPECT_EQ(Heard(), c.heard) << c.what;
        o->Destroy();
    }
}

// A window for the injected input, and a child of the document that watches each redraw of a
// playback and presses keys or buttons at the redraws it is told.
struct Watcher : ViewEntry {
    Document* document = nullptr;
    std::vector<int> seen; // the observer's x at each redraw
    std::vector<std::pair<size_t, std::function<void()>>> at;
    void HandleEvent(int32_t eventKind, int32_t event, void*, int32_t) override
    {
        if (eventKind != 5 || event != kDocumentRedraw)
            return;
        seen.push_back(document->observer->position.x >> 16);
        for (auto& [n, act] : at)
            if (seen.size() == n)
                act();
        // A playback that input cannot stop would never end: stop it and fail.
        if (seen.size() == 1000) {
            ADD_FAILURE() << "the playback did not stop";
            TestMouseDown(50, 50);
            TestMouseUp(50, 50);
        }
    }
};

class PathPlaybackTest : public PathObserverTest {
protected:
    void SetUp() override
    {
        PathObserverTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "PathPlayback";
        RegisterClassA(&wc);
        window = CreateWindowA("PathPlayback", "walk", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
            200, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetFocus(window);
        TestPump(50);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {}
        InstallWalkViewTables();
        document = new DesignDocument;
        ASSERT_EQ(document->Init(), 0);
        watcher = new Watcher;
        watcher->document = document;
        document->children.push_back(watcher);
    }
    void TearDown() override
    {
        delete document;
        DestroyWindow(window);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {}
        PathObserverTest::TearDown();
    }
    HWND window = nullptr;
    Document* document = nullptr;
    Watcher* watcher = nullptr;
};

TEST_F(PathPlaybackTest, PlaysInALoopUntilAKeyOrButtonIsPressedAndLetGo)
{
    ObserverPlacement* o = document->observer;
    ASSERT_NE(dynamic_cast<PathObserver*>(o), nullptr) << "the document has the walk view's";
    FillPath(o, 5);
    struct Case {
        const char* what;
        std::function<void()> press, release;
    } cases[] = {
        {"a key", [] { TestKeyDown('A'); }, [] { TestKeyUp('A'); }},
        {"a mouse button", [] { TestMouseDown(50, 50); }, [] { TestMouseUp(50, 50); }},
    };
    for (const Case& c : cases) {
        watcher->seen.clear();
        // A key let go while playing (the one that started it) does not stop it, nor does a
        // press still held; its release does.
        watcher->at = {{4, [] { TestKeyUp('B'); }}, {7, c.press}, {9, c.release}};
        o->currentPoint = 3;
        o->PlayPath();
        EXPECT_EQ(watcher->seen, (std::vector<int>{40, 50, 10, 20, 30, 40, 50, 10, 20})) << c.what;
        EXPECT_EQ(o->currentPoint, 1) << c.what;
        EXPECT_EQ(o->PathLength(), 5) << c.what;
        MSG m;
        EXPECT_FALSE(PeekMessage(&m, nullptr, WM_KEYUP, WM_KEYUP, PM_NOREMOVE) && m.wParam == 'B')
            << "the lone release was taken";
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
}

// The document stops recording, goes to the first point, draws, and plays from there.
TEST_F(PathPlaybackTest, TheDocumentRecordsAndPlaysItsObserversPath)
{
    document->SetPathRecording(1);
    for (int i = 1; i <= 3; i++)
        document->PlaceObserver(P(10 * i, 0, 0), P(0, 0, 0));
    ASSERT_EQ(document->observer->PathLength(), 3);
    EXPECT_EQ(document->observer->recording, 1);
    watcher->at = {{5, [] {
                        TestKeyDown(VK_ESCAPE);
                        TestKeyUp(VK_ESCAPE);
                    }}};
    document->PlayPath();
    EXPECT_EQ(document->observer->recording, 0);
    EXPECT_EQ(document->observer->PathLength(), 3) << "playing recorded nothing";
    // The redraw at point 0, then the playback from it.
    EXPECT_EQ(watcher->seen, (std::vector<int>{10, 10, 20, 30, 10}));
    // Recording again starts a new path.
    document->SetPathRecording(1);
    EXPECT_EQ(document->observer->PathLength(), 0);

    // With no path, playing beeps once and draws nothing.
    watcher->seen.clear();
    g_beeps = 0;
    document->PlayPath();
    EXPECT_EQ(g_beeps, 1);
    EXPECT_TRUE(watcher->seen.empty());
}

// The document saves its observer's path with the file and reads it back; a damaged observer
// record leaves the observer at home and the rest of the document is read.
TEST_F(PathPlaybackTest, DocumentsSaveAndReadThePath)
{
    document->SetLens(28, 36);
    document->SetPathRecording(1);
    document->PlaceObserver(P(5, 6, 7), P(0, 0, 64));
    document->PlaceObserver(P(8, 9, 10), P(0, 0, 128));
    document->SetPathRecording(0);
    document->PlaceObserver(P(1, 2, 3), P(0, 0, 32));
    ChunkStream s(1);
    s.SetCompression(0); // the observer chunk can then be found and damaged below
    ASSERT_EQ(document->Transfer(&s), 0);
    Bytes file = streambytes::Contents(s);

    auto load = [](const Bytes& b, int* result) {
        auto* d = new DesignDocument;
        EXPECT_EQ(d->Init(), 0);
        ChunkStream in(0);
        streambytes::Load(in, b);
        *result = d->Transfer(&in);
        return d;
    };
    int result = -9;
    DesignDocument* back = load(file, &result);
    ASSERT_EQ(result, 0);
    ASSERT_NE(dynamic_cast<PathObserver*>(back->observer), nullptr);
    EXPECT_EQ(back->observer->position, P(1, 2, 3));
    EXPECT_EQ(back->observer->orientation, P(0, 0, 32));
    EXPECT_EQ(back->observer->GetLens(), 28);
    EXPECT_EQ(back->observer->GetFilm(), 36);
    ASSERT_EQ(back->observer->PathLength(), 2);
    EXPECT_EQ(back->observer->PointAt(1)->position, P(8, 9, 10));
    EXPECT_EQ(back->observer->PointAt(1)->orientation, P(0, 0, 128));
    // The walk view's observer stands in the model read.
    EXPECT_NE(static_cast<PathObserver*>(back->observer)->space, nullptr);
    delete back;

    // The observer chunk's point count made negative: a count the record cannot hold is damage,
    // and the document is refused whole rather than read without its path and saved over.
    // The preferences' form has the same type: the observer's chunk is the last one so named.
    const std::string tag = "KPRF";
    auto it = std::find_end(file.begin(), file.end(), tag.begin(), tag.end());
    ASSERT_NE(it, file.end());
    ASSERT_EQ(it[8], 0);
    ASSERT_EQ(it[9], 1) << "the observer record's version";
    const size_t countAt = size_t(it - file.begin()) + 8 + 2 + 12 + 12 + 2 + 2;
    file[countAt] = 0xFF;
    file[countAt + 1] = 0xFF;
    back = load(file, &result);
    EXPECT_NE(result, 0);
    delete back;
}

} // namespace
