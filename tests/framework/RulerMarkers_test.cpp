// Ruler markers: hits, drags by the mouse as single undoable changes, guides made from the end box
// and dropped back into it, the origin command, and undo on the ruler of the marker's axis.
#include "RulerView.h"
#include "framework/EditMenus.h"
#include "framework/Ruler.h"

#include "model/ChangeGroup.h"
#include "platform/ChunkStream.h"
#include "support/StreamBytes.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr Fixed MarkerF(double v) { return Fixed(v * 65536.0); }

// A horizontal x ruler 300 pixels long, in feet at 1:1 (ticks every 6 pixels, worth 6 each),
// with both bands, guides and the origin marker. The marker band is below y = 11; the end box
// spans pixels 285 to 299.
class RulerMarkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Undo_Clear();
        Unit feet;
        feet.SetCode(0);
        for (Ruler* r : {&x, &y}) {
            r->SetUnitRecord(feet);
            r->SetScale(1.0);
            r->SetFlags(kRulerTickBand | kRulerMarkerBand | kRulerGuides | kRulerOriginMarker, 1);
            r->SetFlags(1, 4);
            r->Place(RECT{0, 0, 300, 20});
            view.rulers.push_back(r);
        }
        x.SetAxis(1);
        y.SetAxis(2);
    }
    void TearDown() override { Undo_Clear(); }

    // Press, move and release along the marker band.
    void Drag(Ruler& r, int from, int to, int modifiers = 0)
    {
        r.MouseDown(from, 15, modifiers);
        r.TrackControls((from + to) / 2, 15, modifiers, 1);
        r.TrackControls(to, 15, modifiers, 1);
        r.MouseUp(to, 15, modifiers);
    }
    RulerMarker* AddGuide(Ruler& r, double at)
    {
        auto* m = new RulerMarker();
        m->Init();
        m->position = MarkerF(at);
        m->axis = uint8_t(r.GetAxis());
        view.guides->Append(&m);
        view.RulerMarkerChanged(1, m);
        return m;
    }

    RulerView view;
    Ruler x{&view};
    Ruler y{&view};
};

TEST_F(RulerMarkerTest, HitsReachFourPixelsAndRangesHaveThreeParts)
{
    RulerMarker range;
    range.Init();
    range.kind = RulerMarker::kRange;
    RulerMarkerRef ref;
    ref.marker = &range;
    ref.pixel = 100;
    ref.secondPixel = 140;
    struct Case {
        int at, part;
    } cases[] = {{100, 1}, {96, 1}, {104, 1}, {95, 0}, {105, 3}, {136, 2}, {144, 2},
        {145, 0}, {90, 0}, {120, 3}};
    for (const Case& c : cases) {
        ref.hitPart = 0;
        EXPECT_EQ(ref.HitTest(c.at), c.part) << c.at;
    }
    // A guide has no second end and nothing between.
    RulerMarker guide;
    guide.Init();
    ref.marker = &guide;
    ref.hitPart = 2;
    EXPECT_EQ(ref.HitTest(120), 0);
    EXPECT_EQ(ref.GetMode(), 2); // kept when nothing is hit
    EXPECT_EQ(ref.HitTest(95), 0);
    EXPECT_EQ(ref.HitTest(104), 1);
    EXPECT_EQ(ref.GetMode(), 1);
}

TEST_F(RulerMarkerTest, AGuideDraggedOutOfTheEndBoxIsOneUndoableChange)
{
    Drag(x, 290, 121);
    ASSERT_EQ(view.guides->GetCount(), 1);
    RulerMarker* g = view.Guide(0);
    EXPECT_EQ(g->kind, RulerMarker::kGuide);
    EXPECT_EQ(g->axis, 1);
    EXPECT_EQ(g->position, MarkerF(120)); // snapped to the nearer tick
    EXPECT_EQ(g->colour.red, view.guideColour.red);
    EXPECT_EQ(g->colour.blue, view.guideColour.blue);
    ASSERT_EQ(x.GuideCount(), 1);
    EXPECT_EQ(x.GuideRef(0)->pixel, 120);
    EXPECT_EQ(y.GuideCount(), 0);
    ASSERT_NE(Undo_CurrentGroup(), nullptr);
    EXPECT_EQ(Undo_CurrentGroup()->GetKind(), kChangeRuler);

    EXPECT_EQ(y.DoCommand(kCommandUndo, 0), 0); // not this ruler's axis
    EXPECT_EQ(view.guides->GetCount(), 1);
    EXPECT_EQ(x.DoCommand(kCommandUndo, 0), 1);
    EXPECT_EQ(view.guides->GetCount(), 0);
    EXPECT_EQ(x.GuideCount(), 0);
    EXPECT_EQ(x.DoCommand(kCommandUndo, 0), 1); // and again: redone
    ASSERT_EQ(view.guides->GetCount(), 1);
    EXPECT_EQ(view.Guide(0)->position, MarkerF(120));
    // Guides are ticks to snap to.
    int32_t p = 119;
    EXPECT_EQ(x.SnapPosition(&p), MarkerF(120));
}

TEST_F(RulerMarkerTest, MovingAGuideMovesItByTheSnappedDistanceAndUndoes)
{
    RulerMarker* g = AddGuide(x, 60);
    ASSERT_EQ(x.GuideRef(0)->pixel, 60);
    Drag(x, 62, 100); // grabbed 2 pixels off, dropped nearest 102
    EXPECT_EQ(g->position, MarkerF(102));
    EXPECT_EQ(view.changed.back().first, RulerMarker::kGuide);
    EXPECT_EQ(view.changed.back().second, g);
    EXPECT_EQ(x.GuideRef(0)->pixel, 102);
    EXPECT_EQ(x.GuideRef(0)->GetMode(), 0);
    EXPECT_EQ(x.DoCommand(kCommandUndo, 0), 1);
    EXPECT_EQ(g->position, MarkerF(60));
    EXPECT_EQ(x.DoCommand(kCommandUndo, 0), 1);
    EXPECT_EQ(g->position, MarkerF(102));
}

TEST_F(RulerMarkerTest, AClickWithoutMovingRecordsNothing)
{
    RulerMarker* g = AddGuide(x, 60);
    x.MouseDown(60, 15, 0);
    EXPECT_EQ(x.IsDragging(), 1);
    x.MouseUp(60, 15, 0);
    EXPECT_EQ(x.IsDragging(), 0);
    EXPECT_EQ(g->position, MarkerF(60));
    EXPECT_EQ(Undo_CurrentGroup(), nullptr);
    // Nor does a guide pulled from the end box and let go inside it: nothing is kept.
    x.MouseDown(290, 15, 0);
    x.MouseUp(290, 15, 0);
    EXPECT_EQ(view.guides->GetCount(), 1);
    EXPECT_EQ(Undo_CurrentGroup(), nullptr);
}

// A new guide moved but let go inside the box it came from is still recorded as an added
// guide, and one undo takes it back out.
TEST_F(RulerMarkerTest, ANewGuideMovedAndLetGoInTheEndBoxIsRecorded)
{
    Drag(x, 290, 294);
    ASSERT_EQ(view.guides->GetCount(), 1);
    EXPECT_EQ(view.Guide(0)->kind, RulerMarker::kGuide);
    EXPECT_EQ(view.Guide(0)->axis, 1);
    EXPECT_EQ(x.GuideCount(), 1);
    ASSERT_NE(Undo_CurrentGroup(), nullptr);
    EXPECT_EQ(Undo_CurrentGroup()->GetKind(), kChangeRuler);
    EXPECT_EQ(x.DoCommand(kCommandUndo, 0), 1);
    EXPECT_EQ(view.guides->GetCount(), 0);
    EXPECT_EQ(x.GuideCount(), 0);
}

TEST_F(RulerMarkerTest, AGuideDroppedIntoTheEndBoxIsDeletedAndUndoBringsItBack)
{
    RulerMarker* g = AddGuide(x, 60);
    Drag(x, 60, 292);
    EXPECT_EQ(view.guides->GetCount(), 0);
    EXPECT_EQ(x.GuideCount(), 0);
    EXPECT_EQ(x.DoCommand(kCommandUndo, 0), 1);
    ASSERT_EQ(view.guides->GetCount(), 1);
    EXPECT_EQ(view.Guide(0), g);
    EXPECT_EQ(g->position, MarkerF(60));
    EXPECT_EQ(x.GuideRef(0)->pixel, 60);
    // Deleted again and the change discarded: the record that held the guide frees it (the
    // address sanitiser watches for a leak or a double free).
    EXPECT_EQ(x.DoCommand(kCommandUndo, 0), 1);
    EXPECT_EQ(view.guides->GetCount(), 0);
    Undo_Clear();
}

TEST_F(RulerMarkerTest, OnlyMarkersWithinFourPixelsAreGrabbed)
{
    RulerMarker* g = AddGuide(x, 60);
    Drag(x, 65, 120); // 5 pixels off: nothing
    EXPECT_EQ(g->position, MarkerF(60));
    EXPECT_EQ(Undo_CurrentGroup(), nullptr);
    Drag(x, 56, 120); // 4 pixels off: the marker goes where it is dropped
    EXPECT_EQ(g->position, MarkerF(120));
}

TEST_F(RulerMarkerTest, OriginCommandMovesTheOriginMarkerToZeroInOneStep)
{
    RulerMarker* origin = x.GetMarker(2);
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->kind, RulerMarker::kOrigin);
    EXPECT_EQ(origin->axis, 1);
    // Ctrl in the end box drags the origin marker.
    Drag(x, 290, 48, kModifierControl);
    EXPECT_EQ(origin->position, MarkerF(48));
    EXPECT_EQ(x.DoCommand(kCommandOrigin, 0), 0);
    EXPECT_EQ(origin->position, 0);
    EXPECT_EQ(view.changed.back().first, RulerMarker::kOrigin);
    EXPECT_EQ(x.DoCommand(kCommandUndo, 0), 1);
    EXPECT_EQ(origin->position, MarkerF(48));
}

TEST_F(RulerMarkerTest, RangeMarkersMoveByAnEndOrWhole)
{
    x.SetFlags(kRulerRangeMarker, 2);
    x.EnsureSecondMarker();
    x.SetSecondMarkerRange(MarkerF(120), MarkerF(180));
    x.ComputeTicks();
    RulerMarker* range = x.GetMarker(3);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->axis, 1);
    struct Case {
        const char* name;
        int from, to, modifiers;
        double first, second;
    } cases[] = {
        {"second end", 180, 210, 0, 120, 210},
        {"first end", 120, 90, 0, 90, 210},
        {"between: by the snapped distance", 150, 162, 0, 102, 222},
        // With Ctrl the range is taken by its middle, which goes where it is dropped (32 snaps
        // to 30).
        {"whole with Ctrl anywhere in the band", 20, 32, kModifierControl, -30, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag(x, c.from, c.to, c.modifiers);
        EXPECT_EQ(range->position, MarkerF(c.first));
        EXPECT_EQ(range->secondPosition, MarkerF(c.second));
    }
    EXPECT_EQ(x.DoCommand(kCommandUndo, 0), 1);
    EXPECT_EQ(range->position, MarkerF(102));
    EXPECT_EQ(range->secondPosition, MarkerF(222));
    // Without a range marker, Ctrl in the band picks what is under the mouse.
    Ruler plain{&view};
    plain.SetFlags(kRulerTickBand | kRulerMarkerBand | kRulerOriginMarker, 1);
    plain.SetAxis(1);
    plain.Place(RECT{0, 0, 300, 20});
    plain.MouseDown(0, 15, kModifierControl);
    ASSERT_NE(plain.Dragged(), nullptr);
    EXPECT_EQ(plain.Dragged(), plain.OriginRef());
    plain.MouseUp(0, 15, kModifierControl); // unmoved: nothing recorded
}

TEST_F(RulerMarkerTest, ANegatedAxisMovesMarkersTheOtherWay)
{
    x.SetAxisFlags(8);
    x.ComputeTicks();
    RulerMarker* g = AddGuide(x, -60); // shown at +60
    ASSERT_EQ(x.GuideRef(0)->pixel, 60);
    Drag(x, 60, 90);
    EXPECT_EQ(g->position, MarkerF(-90));
    EXPECT_EQ(x.GuideRef(0)->pixel, 90);
}

TEST_F(RulerMarkerTest, DraggingPastEitherEndScrollsTheView)
{
    x.SetFlags(kRulerLiveGuideLine, 2);
    AddGuide(x, 60);
    x.MouseDown(60, 15, 0);
    x.TrackControls(320, 15, 0, 0);
    x.TrackControls(-5, 15, 0, 0);
    x.MouseUp(-5, 15, 0);
    ASSERT_EQ(view.scrolls.size(), 2u);
    EXPECT_EQ(view.scrolls[0].first, 320);
    EXPECT_EQ(view.scrolls[1].first, -5);
    // The live guide line: shown at the start (2, 1), scrolled (3), ended (4).
    EXPECT_EQ(view.lineStyles,
        (std::vector<RulerLine>{RulerLine::kForget, RulerLine::kShow, RulerLine::kLeave,
            RulerLine::kLeave, RulerLine::kEnd}));
}

TEST_F(RulerMarkerTest, AMarkerStoresItsPositionAxisAndColourAsThePreferencesDo)
{
    RulerMarker m;
    m.Init();
    m.position = MarkerF(-3.25);
    m.secondPosition = MarkerF(9);
    m.kind = RulerMarker::kRange;
    m.axis = 3;
    m.colour = RGB16{0xAB00, 0x1200, 0xFF00};
    RulerMarkerData d;
    d.position = m.position;
    d.axis = m.axis;
    d.colour = m.colour;
    auto bytesOf = [](auto& object) {
        ChunkStream s(1);
        EXPECT_EQ(object.Transfer(&s), 0);
        return streambytes::Contents(s);
    };
    const std::vector<uint8_t> written = bytesOf(m);
    EXPECT_EQ(written, bytesOf(d));
    ASSERT_GE(written.size(), 6u);
    // The position as a big-endian 16.16 value, integer part first.
    EXPECT_EQ(written[0], 0xFF);
    EXPECT_EQ(written[1], 0xFC);
    EXPECT_EQ(written[2], 0xC0);
    EXPECT_EQ(written[3], 0x00);

    // Read back into a fresh marker: the stored fields return, the others keep their defaults.
    ChunkStream in(1);
    streambytes::Load(in, written);
    RulerMarker back;
    back.Init();
    EXPECT_EQ(back.Transfer(&in), 0);
    EXPECT_EQ(back.position, m.position);
    EXPECT_EQ(back.axis, 3);
    EXPECT_EQ(back.colour.red, 0xAB00);
    EXPECT_EQ(back.colour.blue, 0xFF00);
    EXPECT_EQ(back.secondPosition, 0);
    EXPECT_EQ(back.kind, RulerMarker::kGuide);
}

} // namespace
