// The observer as the design views draw it, checked against the pixels of a small scene: the
// icon inverted onto the scene with its heading line, erased by a second drawing, moved with
// its previous placement; its hit test, drag marks and moves. Also the rectangles' arc-handle
// feedback and the hooks the program installs for the outlines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editors/DesignOutline.h"
#include "editors/DesignViewState.h"
#include "editors/DocumentObserver.h"
#include "editors/EditorHooks.h"
#include "model/DesignSurface.h"
#include "model/DesignTestWorld.h"
#include "model/ObserverPlacement.h"
#include "model/ViewOutline.h"
#include "platform/PortDrawing.h"
#include "platform/PortFixture.h"
#include "win32/testing.h"

namespace {

constexpr int kObsW = 160, kObsH = 120;
constexpr Fixed kObsZoom = 2 << 16;

class DocumentObserverTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        static DesignViewEditing editing;
        InstallEditingServices(&editing);
        InstallEditorHooks();
        OpenBitmapDC(kObsW, kObsH);
        // 80 x 60 units at two pixels a unit, the world's origin at the pane's bottom left.
        top.number = 0;
        top.SetOrientation(1);
        top.Setup({0, 0, kObsW, kObsH}, {0, 60, 80, 0}, 0, -kObsH, kObsZoom, 8);
        front.number = 1;
        front.SetOrientation(3);
        front.Setup({0, 0, kObsW, kObsH}, {0, 60, 80, 0}, 0, -kObsH, kObsZoom, 8);
        ASSERT_EQ(placement.Init(nullptr), 0);
    }
    void TearDown() override
    {
        DestroyPathList(placement.path);
        placement.path = nullptr;
        CloseBitmapDC();
        RemoveEditorHooks();
        InstallEditingServices(nullptr);
        PortFixture::TearDown();
    }
    TestImage Shot() const
    {
        TestImage im;
        im.width = kObsW;
        im.height = kObsH;
        for (int y = 0; y < kObsH; y++)
            for (int x = 0; x < kObsW; x++) {
                const COLORREF c = GetPixel(dc_, x, y);
                im.pixels.push_back(
                    uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
            }
        return im;
    }
    // The scene: a box from (10, 10) to (40, 30), 20 high, drawn in the top view.
    DesignObject* DrawScene(DesignLayersWorld& w, DesignViewState* view)
    {
        DesignObject* box = w.Box(10, 10, 0, 30, 20);
        box->SetColor({0x3000, 0x6000, 0xC000}, 0xFFFF, 1);
        w.Root()->AddChild(box);
        w.Root()->BuildOutlines(view);
        w.Root()->DrawTree(view);
        return box;
    }
    // Whole units and whole 1/256 turns.
    void Place(int x, int y, int z, int roll, int pitch, int heading)
    {
        placement.PlaceAt(x << 16, y << 16, z << 16, roll << 16, pitch << 16, heading << 16);
    }

    DesignViewState top, front;
    ObserverPlacement placement;
};

TEST_F(DocumentObserverTest, TheIconIsInvertedOntoTheSceneAndASecondDrawingTakesItOff)
{
    DesignLayersWorld w({"Walls"}, 0);
    DrawScene(w, &top);
    // Standing on the box's edge: half the icon over the box, half over the floor.
    Place(25, 10, 5, 0, 0, 0);
    DocumentObserver observer(&placement);
    const TestImage before = Shot();
    observer.DrawIcon(&top);
    const TestImage after = Shot();
    const IntPoint at = observer.ProjectedPosition(&top, placement.position);
    EXPECT_EQ(at.x, 50);
    EXPECT_EQ(at.y, kObsH - 20);
    int inverted = 0;
    for (int gy = 0; gy < 16; gy++)
        for (int gx = 0; gx < 16; gx++) {
            const int x = at.x - 7 + gx, y = at.y - 7 + gy;
            // The heading line (x = at.x, above the centre) crosses the glyph: leave it.
            if (x == at.x && y <= at.y)
                continue;
            const uint32_t was = before.At(x, y), now = after.At(x, y);
            if (DocumentObserver::GlyphPixel(kObserverGlyphTop, gx, gy)) {
                EXPECT_EQ(now, ~was & 0xFFFFFFu) << gx << "," << gy;
                inverted++;
            } else {
                EXPECT_EQ(now, was) << gx << "," << gy;
            }
        }
    EXPECT_GT(inverted, 20);
    // Heading 0 looks north (up the view): the line's far end, 10 px up, is inverted, and
    // nothing beside it.
    EXPECT_EQ(after.At(at.x, at.y - 10), ~before.At(at.x, at.y - 10) & 0xFFFFFFu);
    EXPECT_EQ(after.At(at.x + 10, at.y), before.At(at.x + 10, at.y));
    // Far from the icon nothing changed.
    EXPECT_EQ(after.At(at.x + 30, at.y - 30), before.At(at.x + 30, at.y - 30));

    observer.DrawIcon(&top);
    EXPECT_EQ(Shot().pixels, before.pixels);
}

TEST_F(DocumentObserverTest, TheHeadingLinePointsWhereTheObserverLooksInEachView)
{
    struct HeadingCase {
        int roll, pitch, heading;
        bool front;
        int tipX, tipY; // from the centre
    };
    const HeadingCase cases[] = {
        {0, 0, 0, false, 0, -10},
        {0, 0, 64, false, -10, 0},
        {0, 0, 128, false, 0, 10},
        {0, 0, 192, false, 10, 0},
        // Seen from the front the roll turns the line (a = 32 - roll).
        {0, 0, 0, true, 0, -10},
        {64, 0, 0, true, 10, 0},
    };
    for (const HeadingCase& c : cases) {
        PatBlt(dc_, 0, 0, kObsW, kObsH, WHITENESS);
        Place(40, 30, 30, c.roll, c.pitch, c.heading);
        DocumentObserver observer(&placement);
        DesignViewState* view = c.front ? &front : &top;
        observer.DrawIcon(view);
        const IntPoint at = observer.ProjectedPosition(view, placement.position);
        const TestImage shot = Shot();
        EXPECT_EQ(shot.At(at.x + c.tipX, at.y + c.tipY), 0u)
            << c.roll << " " << c.heading << (c.front ? " front" : " top");
        // The opposite side has no line.
        EXPECT_EQ(shot.At(at.x - c.tipX, at.y - c.tipY), 0xFFFFFFu) << c.heading;
        // The front view shows the side glyph.
        int glyphInk = 0;
        const int glyph = c.front ? kObserverGlyphSide : kObserverGlyphTop;
        for (int gy = 0; gy < 16; gy++)
            for (int gx = 0; gx < 16; gx++)
                if (DocumentObserver::GlyphPixel(glyph, gx, gy))
                    glyphInk += shot.At(at.x - 7 + gx, at.y - 7 + gy) == 0;
        EXPECT_GT(glyphInk, 20);
    }
}

TEST_F(DocumentObserverTest, MovingRedrawsTheIconFromItsPreviousPlace)
{
    DesignLayersWorld w({"Walls"}, 0);
    DrawScene(w, &top);
    const TestImage scene = Shot();
    Place(20, 20, 5, 0, 0, 32);
    DocumentObserver observer(&placement);
    observer.DrawIcon(&top);
    placement.SetRecording(1, 1);
    observer.MoveBy(6 << 16, -3 << 16, 0);
    EXPECT_EQ(placement.position.x, 26 << 16);
    EXPECT_EQ(placement.position.y, 17 << 16);
    EXPECT_EQ(placement.previousPosition.x, 20 << 16);
    EXPECT_EQ(placement.previousOrientation.z, 32 << 16);
    EXPECT_EQ(placement.PathLength(), 1); // the recording path has the new place
    observer.DrawIconWithPrevious(&top);
    const TestImage moved = Shot();
    // The same as the scene with only the icon at its new place.
    PatBlt(dc_, 0, 0, kObsW, kObsH, WHITENESS);
    w.Root()->DrawTree(&top);
    EXPECT_EQ(Shot().pixels, scene.pixels);
    observer.DrawIcon(&top);
    EXPECT_EQ(Shot().pixels, moved.pixels);
    placement.SetRecording(0, 0);
}

TEST_F(DocumentObserverTest, APointHitsWithinEightPixelsAndIsMovedOntoTheObserver)
{
    Place(30, 20, 0, 0, 0, 0);
    DocumentObserver observer(&placement);
    const IntPoint at = observer.ProjectedPosition(&top, placement.position);
    struct HitCase {
        int dx, dy, hit;
    };
    const HitCase cases[] = {{0, 0, 1}, {8, 0, 1}, {-8, 8, 1}, {9, 0, 0}, {0, -9, 0}, {3, 9, 0}};
    for (const HitCase& c : cases) {
        IntPoint p = {at.x + c.dx, at.y + c.dy};
        EXPECT_EQ(observer.HitTest(&p, &top), c.hit) << c.dx << "," << c.dy;
        if (c.hit) {
            EXPECT_EQ(p.x, at.x);
            EXPECT_EQ(p.y, at.y);
        } else {
            EXPECT_EQ(p.x, at.x + c.dx);
        }
    }
}

TEST_F(DocumentObserverTest, AnglesGoInAndOutInRadians)
{
    Place(0, 0, 0, 0, 64, 128);
    DocumentObserver observer(&placement);
    const FixedPoint3 r = observer.GetAngles();
    EXPECT_NEAR(r.x / 65536.0, 0.0, 1e-4);
    EXPECT_NEAR(r.y / 65536.0, M_PI / 2, 1e-3);
    EXPECT_NEAR(r.z / 65536.0, M_PI, 1e-3);
    placement.position = {5 << 16, 6 << 16, 7 << 16};
    observer.SetAngles(DoubleToFixed(M_PI / 4), 0, DoubleToFixed(3 * M_PI / 2));
    EXPECT_EQ(placement.orientation.x, 32 << 16);
    EXPECT_EQ(placement.orientation.z, 192 << 16);
    EXPECT_EQ(placement.previousPosition.y, 6 << 16);
    EXPECT_EQ(placement.previousOrientation.y, 64 << 16);
}

TEST_F(DocumentObserverTest, DragMarksAreTheOctagonAndTheLineFromTheObserver)
{
    Place(10, 10, 0, 0, 0, 0);
    DocumentObserver observer(&placement);
    PortSetPenMode(7);
    PortSetForeColor({0, 0, 0});
    observer.DrawDragMark(&top, 80, 60, kObserverMarkOctagon);
    TestImage shot = Shot();
    for (IntPoint p : {IntPoint{78, 53}, IntPoint{83, 53}, IntPoint{88, 58}, IntPoint{88, 63},
             IntPoint{83, 68}, IntPoint{78, 68}, IntPoint{73, 63}, IntPoint{73, 58}})
        EXPECT_EQ(shot.At(p.x, p.y), 0u) << p.x << "," << p.y;
    EXPECT_EQ(shot.At(80, 60), 0xFFFFFFu);
    PatBlt(dc_, 0, 0, kObsW, kObsH, WHITENESS);
    observer.DrawDragMark(&top, 120, 20, kObserverMarkLine);
    shot = Shot();
    const IntPoint at = observer.ProjectedPosition(&top, placement.position);
    EXPECT_EQ(shot.At(at.x, at.y), 0u);
    EXPECT_EQ(shot.At((at.x + 120) / 2, (at.y + 20) / 2), 0u);
    EXPECT_EQ(shot.At(at.x, 20), 0xFFFFFFu);
}

TEST_F(DocumentObserverTest, ARectanglesCornerAndSideHandlesDrawTheRectangleTheyWouldMake)
{
    DesignLayersWorld w({"Walls"}, 0);
    DesignObject* box = w.Box(10, 10, 0, 30, 20);
    w.Root()->AddChild(box);
    w.Root()->BuildOutlines(&top);
    auto* o = dynamic_cast<DesignOutline*>(box->GetOutline(&top));
    ASSERT_NE(o, nullptr);
    OutlineDrawing d;
    d.worldVertices = box->worldVertices;
    o->Project(d);
    ASSERT_EQ(o->order.size(), 4u);
    PortSetPenMode(7);
    PortSetForeColor({0, 0, 0});
    // The corner dragged out to (120, 20) of the pane (the drawers take view pixels): a
    // rectangle from the opposite corner to there.
    const IntPoint opposite = o->VertexPoint(2);
    const IntPoint origin = top.GetOrigin();
    o->DrawArcHandle(120 + origin.x, 20 + origin.y, 0, 0);
    TestImage shot = Shot();
    const IntPoint a = {opposite.x - origin.x, opposite.y - origin.y};
    EXPECT_EQ(shot.At(120, (20 + a.y) / 2), 0u);
    EXPECT_EQ(shot.At((120 + a.x) / 2, 20), 0u);
    EXPECT_EQ(shot.At(a.x, (20 + a.y) / 2), 0u);
    EXPECT_EQ(shot.At((120 + a.x) / 2, (20 + a.y) / 2), 0xFFFFFFu);

    // A side handle follows the pointer across its side only: a move along it draws the same.
    auto sideShot = [&](int32_t dx, int32_t dy) {
        PatBlt(dc_, 0, 0, kObsW, kObsH, WHITENESS);
        const IntPoint held = o->VertexPoint(1);
        o->DrawArcHandle2(held.x + dx, held.y + dy, 0, 1);
        return Shot().pixels;
    };
    const auto still = sideShot(0, 0);
    EXPECT_EQ(sideShot(9, 0), still);
    EXPECT_NE(sideShot(0, 7), still);
    // Turned in the view by a quarter turn the same pointer move draws a turned rectangle.
    PatBlt(dc_, 0, 0, kObsW, kObsH, WHITENESS);
    o->DrawArcHandle(120 + origin.x, 20 + origin.y, 0x19220, 0);
    EXPECT_NE(Shot().pixels, shot.pixels);
    EXPECT_EQ(Shot().At(120, 20), 0u); // the dragged corner stays under the pointer
}

TEST_F(DocumentObserverTest, InstalledHooksKeepOutlinesWithTheirObjects)
{
    DesignLayersWorld w({"Walls"}, 0);
    DesignObject* box = w.Box(10, 10, 0, 10, 10);
    w.Root()->AddChild(box);
    w.Root()->BuildOutlines(&top);
    class Outline* o = box->GetOutline(&top);
    ASSERT_NE(o, nullptr);
    const IntRect was = o->bounds;
    o->SetDirty(0);
    // Moved 20 units east: the outline is re-bounded (in view units) and will be projected
    // again.
    box->Translate(20 << 16, 0, 0);
    EXPECT_EQ(o->bounds.left, was.left + 20);
    EXPECT_EQ(o->dirty, 1);
    // Drawn where it now stands.
    w.Root()->DrawTree(&top);
    EXPECT_NE(Shot().At(2 * 35, kObsH - 2 * 15), 0xFFFFFFu);
    EXPECT_EQ(Shot().At(2 * 15, kObsH - 2 * 15), 0xFFFFFFu);

    // Without the editing services the outline stays where the object was, and an object added
    // then gets none.
    RemoveEditorHooks();
    InstallEditingServices(nullptr);
    const IntRect before = o->bounds;
    box->Translate(20 << 16, 0, 0);
    EXPECT_EQ(o->bounds.left, before.left);
    DesignObject* later = w.Box(40, 40, 0, 10, 10);
    w.Root()->AddChild(later);
    w.Root()->BuildOutlines(&top);
    EXPECT_EQ(later->GetOutline(&top), nullptr);
    static DesignViewEditing editing;
    InstallEditingServices(&editing);
    InstallEditorHooks();
}

} // namespace
