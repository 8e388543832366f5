// The design window of the running editor draws its document's model: every object's outline
// where the view projects it, in its layer's colour, at every zoom and scroll; the selection's
// handles over them; and a moved object again at its new place once the model tells of it.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignViewState.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/ViewPane.h"
#include "model/ChangeGroup.h"
#include "model/Layer.h"
#include "tests/model/ModelTestSupport.h"
#include "win32/golden_util.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// A box with its lower left corner at (x, y), w along x, d along y.
struct DesignCanvasBoxSpec {
    double x, y, w, d, height;
    int layer;
};

class DesignCanvasShellTest : public DesignWindowShellTest {
protected:
    void Open() { StartUntitled(); }
    // A box standing on the floor with its lower left corner at (x, y), on a layer of the
    // document, added as the model adds one (its change notice redraws the views).
    DesignObject* AddBox(const DesignCanvasBoxSpec& b, double floor = 0)
    {
        DesignDocument* d = Model();
        while (d->LayerCount() <= b.layer) {
            Layer* l = d->AddLayer("Things");
            l->color = {0x2000, 0x8000, 0x2000};
            l->SetFlag(kLayerColored, 1);
        }
        DesignObject* o
            = DesignWindowShellTest::AddBox(b.x, b.y, b.w, b.d, b.height, floor, b.layer);
        d->UpdateModelBounds(d->world->root);
        Pump();
        return o;
    }
    uint32_t PixelOf(int x, int y)
    {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        POINT p{x, y};
        ClientToScreen(canvas->GetHWND(), &p);
        return shot.At(p.x, p.y) & 0xFFFFFF;
    }
    // The canvas pixel of a world point in the top view.
    ScrollPoint At(double wx, double wy) { return canvas->WorldToScreen(F(wx), F(wy), 1); }

};

// Walls of a room open to the south, a crate inside and a pillar outside; the crate and the
// pillar on the second layer.
const DesignCanvasBoxSpec kDesignCanvasRoom[] = {
    {40, -60, 220, 20, 100, 0}, // north wall
    {40, -260, 20, 200, 100, 0}, // west wall
    {240, -260, 20, 200, 100, 0}, // east wall
    {40, -280, 90, 20, 100, 0}, // south wall, west of the opening
    {170, -280, 90, 20, 100, 0}, // and east of it
    {100, -150, 40, 40, 30, 1}, // crate
    {320, -200, 30, 30, 120, 1}, // pillar
};

// The screen colour of a model colour.
uint32_t DesignCanvasRgb(const ModelColor& c)
{
    return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

TEST_F(DesignCanvasShellTest, EveryObjectIsDrawnInItsLayerColourWhereTheViewPutsItAtEachZoomAndScroll)
{
    Open();
    // The pointer's strip would cover the lowest rows: only the model is looked at here.
    canvas->SetGuideFlags(uint8_t(canvas->GetGuideFlags() & ~8));
    Model()->LayerAt(0)->color = {0xC000, 0x3000, 0x3000};
    Model()->LayerAt(0)->SetFlag(kLayerColored, 1);
    const DesignCanvasBoxSpec boxes[] = {{100, -220, 80, 80, 10, 0}, {240, -140, 40, 40, 20, 1},
        {120, -400, 100, 100, 30, 0}};
    for (const auto& b : boxes)
        AddBox(b);
    RECT area{};
    GetClientRect(canvas->GetHWND(), &area);
    area.right -= GetSystemMetrics(SM_CXVSCROLL);
    area.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    auto inside = [&](ScrollPoint p) {
        return p.x >= 0 && p.y >= 0 && p.x < area.right && p.y < area.bottom;
    };
    // Each box's middle in its layer's colour, white a few pixels beyond each of its sides.
    auto check = [&](const char* stage, std::vector<int> wantSeen) {
        SCOPED_TRACE(stage);
        std::vector<int> seen;
        for (int k = 0; k < 3; k++) {
            const DesignCanvasBoxSpec& b = boxes[k];
            const ScrollPoint lo = At(b.x, b.y), hi = At(b.x + b.w, b.y + b.d);
            const ScrollPoint mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
            const std::pair<ScrollPoint, bool> probes[] = {{mid, true},
                {ScrollPoint{lo.x + 3, mid.y}, true}, {ScrollPoint{hi.x - 4, mid.y}, true},
                {ScrollPoint{lo.x - 4, mid.y}, false}, {ScrollPoint{hi.x + 3, mid.y}, false},
                {ScrollPoint{mid.x, hi.y - 4}, false}, {ScrollPoint{mid.x, lo.y + 3}, false}};
            if (!inside(ScrollPoint{lo.x - 4, hi.y - 4}) || !inside(ScrollPoint{hi.x + 3, lo.y + 3}))
                continue;
            seen.push_back(k);
            const uint32_t colour = DesignCanvasRgb(Model()->LayerAt(b.layer)->color);
            for (const auto& [p, in] : probes)
                EXPECT_EQ(PixelOf(p.x, p.y), in ? colour : 0xFFFFFFu)
                    << "box at " << b.x << "," << b.y << " pixel " << p.x << "," << p.y;
        }
        EXPECT_EQ(seen, wantSeen);
    };
    check("zoom 1", {0, 1, 2});

    // The Zoom In tool, clicked in the first box: twice the pixels, the lowest box out of sight.
    view->DoToolCommand(kToolZoomIn, 0, 1);
    const ScrollPoint click = At(140, -180);
    POINT p{click.x, click.y};
    ClientToScreen(canvas->GetHWND(), &p);
    TestAdvanceClock(1000);
    TestMouseMove(p.x, p.y);
    TestMouseDown(p.x, p.y);
    TestMouseUp(p.x, p.y);
    Pump();
    ASSERT_DOUBLE_EQ(view->GetZoom(), 2.0);
    EXPECT_EQ(At(180, -220).x - At(100, -220).x, 160);
    check("zoom 2", {0, 1});

    // The scroll bar's down arrow, pressed until the lowest box comes into sight; the second
    // box then is above the canvas.
    RECT r;
    GetWindowRect(canvas->GetHWND(), &r);
    const POINT down{r.right - GetSystemMetrics(SM_CXVSCROLL) / 2,
        r.bottom - GetSystemMetrics(SM_CYHSCROLL) - GetSystemMetrics(SM_CYVSCROLL) / 2};
    const FixedPoint2 before = canvas->GetWorldOrigin();
    // Till its lower edge is in sight with the few pixels beyond it that the check looks at.
    auto lowestInSight = [&] {
        const ScrollPoint lowest = At(220, -400);
        return inside(ScrollPoint{lowest.x + 3, lowest.y + 3});
    };
    for (int i = 0; i < 40 && !lowestInSight(); i++) {
        TestMouseMove(down.x, down.y);
        TestMouseDown(down.x, down.y);
        TestMouseUp(down.x, down.y);
        Pump();
    }
    EXPECT_LT(canvas->GetWorldOrigin().y, before.y);
    ASSERT_TRUE(lowestInSight());
    check("scrolled", {2});
}

TEST_F(DesignCanvasShellTest, AMovedObjectIsDrawnAgainAtItsNewPlace)
{
    Open();
    Model()->LayerAt(0)->color = {0x3000, 0x3000, 0xC000};
    Model()->LayerAt(0)->SetFlag(kLayerColored, 1);
    const uint32_t colour = DesignCanvasRgb(Model()->LayerAt(0)->color);
    DesignObject* box = AddBox({40, -100, 50, 50, 10, 0});
    const ScrollPoint old = At(65, -75), fresh = At(265, -175);
    EXPECT_EQ(PixelOf(old.x, old.y), colour);
    EXPECT_EQ(PixelOf(fresh.x, fresh.y), 0xFFFFFFu);
    // The model's change notice alone brings the views up to date.
    box->SetTranslation(F(240), F(-200), 0);
    box->Update();
    Pump();
    EXPECT_EQ(PixelOf(old.x, old.y), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(fresh.x, fresh.y), colour);
}

TEST_F(DesignCanvasShellTest, ASmallLevelWithItsSelectionMatchesItsReviewedPicture)
{
    StartWithABrownLayer();
    std::vector<DesignObject*> made;
    for (const auto& b : kDesignCanvasRoom)
        made.push_back(AddBox(b));
    DesignObject* crate = made[5];
    // Handles only for the selection, over the outlines.
    const ScrollPoint corner = At(100, -150);
    EXPECT_EQ(PixelOf(corner.x - 2, corner.y + 2), 0xFFFFFFu);
    canvas->editList->Append(&crate);
    canvas->Invalidate();
    Pump();
    EXPECT_EQ(PixelOf(corner.x - 2, corner.y + 2), 0u);
    // The handles of the crate alone.
    const ScrollPoint other = At(320, -200);
    EXPECT_EQ(PixelOf(other.x - 2, other.y + 2), 0xFFFFFFu);
    golden::Compare(WindowPicture(), "design_canvas_room.png");
}

TEST_F(DesignCanvasShellTest, EachOrientationDrawsTheObjectsWhereItProjectsThem)
{
    StartWithABrownLayer();
    // Below the world's origin, so that the side views show it from where they start.
    constexpr double floor = -200;
    for (const auto& b : kDesignCanvasRoom)
        AddBox(b, floor);
    RECT area{};
    GetClientRect(canvas->GetHWND(), &area);
    // The canvas pixel of a world point as the current view projects it.
    auto pixel = [&](double x, double y, double z) {
        const FixedPoint2 v = canvas->GetViewState()->ProjectPoint(FixedPoint3{F(x), F(y), F(z)});
        return canvas->WorldToScreen(v.x, v.y, 1);
    };
    const uint32_t wall = DesignCanvasRgb(Model()->LayerAt(0)->color);
    const uint32_t thing = DesignCanvasRgb(Model()->LayerAt(1)->color);
    struct Case {
        int orientation;
        const char* golden;
    };
    const Case cases[] = {{3, "design_canvas_front.png"}, {1, nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.orientation);
        view->SetOrientation(k.orientation);
        // A turned view keeps its middle: the room's middle is brought into it.
        const FixedPoint2 room
            = canvas->GetViewState()->ProjectPoint(FixedPoint3{F(200), F(-170), F(floor + 50)});
        const FixedPoint2 shown = canvas->ScreenToWorld(area.right / 2, area.bottom / 2, 1);
        canvas->ShiftOrigin(room.x, room.y, shown.x, shown.y);
        canvas->Refresh(kDrawWhole);
        Pump();
        const ScrollPoint mid = pixel(335, -185, floor + 60);
        ASSERT_GE(mid.x, 0);
        ASSERT_GE(mid.y, 0);
        ASSERT_LT(mid.x, area.right);
        ASSERT_LT(mid.y, area.bottom);
        EXPECT_EQ(PixelOf(mid.x, mid.y), thing);
        const ScrollPoint beyond = pixel(360, -185, floor + 60), over = pixel(335, -185, floor + 125);
        if (k.orientation != 5 && k.orientation != 6) {
            EXPECT_EQ(PixelOf(beyond.x, beyond.y), 0xFFFFFFu);
        }
        if (k.orientation > 2) {
            EXPECT_EQ(PixelOf(over.x, over.y), 0xFFFFFFu);
        }
        // The north wall's middle, near its top, is wall in every view but the ones that
        // look along it from the side, where the east or west wall stands in front of it.
        const ScrollPoint north = pixel(150, -50, floor + 90);
        if (k.orientation != 5 && k.orientation != 6) {
            EXPECT_EQ(PixelOf(north.x, north.y), wall);
        }
        if (k.golden != nullptr)
            golden::Compare(WindowPicture(), k.golden);
    }
}

} // namespace
