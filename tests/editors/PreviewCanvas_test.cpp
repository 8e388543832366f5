// The tumble preview in a window of the running editor, driven by the mouse as a person drives
// it: drags turn the lettered cube (Shift holds one axis), every turn is reported, a fling
// keeps it turning by its last step on the test clock, a still release does not, a double
// click turns a face to the viewer; the picture compared with a reviewed PNG beside this file
// (KELBOR_UPDATE_GOLDEN=1 writes a new one instead).
#include "editors/PreviewCanvas.h"
#include "framework/ShellFixture.h"
#include "model/DesignTestWorld.h"
#include "model/SurfaceRender.h"
#include "platform/PortDrawing.h"
#include "win32/golden_util.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct PreviewTurnLog : PreviewTarget {
    int turns = 0;
    void Notify(void*, int kind, int code, int) override
    {
        if (kind == 6 && code == kPreviewTurned)
            turns++;
    }
    void GetControlRect(RECT*, int, int) override {}
};

// A preview of a model object as the lighting window's canvas shows its subject: the plain
// wireframe, on a white ground the canvas lays before each frame.
class PreviewObjectCanvas : public PreviewCanvas {
public:
    PreviewObjectCanvas() : PreviewCanvas(0, new WireframeModel()) {}
    void Draw(int kind, int h, int v) override
    {
        BeginDraw();
        const RECT& r = VisibleRect();
        PortEraseRect(&r);
        PreviewCanvas::Draw(kind, h, v);
        CopyFromOffscreen(&r);
        EndDraw();
    }
};

class PreviewCanvasTest : public ShellTest {
protected:
    // Its presses stay on the real clock that the program's timers run on.
    PreviewCanvasTest() { pressesApart = false; }
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        TestSetTickCount(100000);
        window = AddWindoid(20, 40, 260, 240, "Tumble");
        ASSERT_NE(window, nullptr);
        canvas = new TumblePreviewCanvas();
        canvas->SetTarget(&log);
        window->AddPane(canvas);
        window->Show();
        Pump();
        ASSERT_NE(canvas->GetHWND(), nullptr);
    }
    // A point of the canvas on the desktop, from its centre.
    POINT At(int dx, int dy)
    {
        RECT r;
        GetWindowRect(canvas->GetHWND(), &r);
        return POINT{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy};
    }
    std::vector<int32_t> Matrix() const
    {
        int32_t m[9];
        canvas->GetMatrix(m);
        return std::vector<int32_t>(m, m + 9);
    }
    TestImage WindowPicture() { return golden::WindowPicture(window->GetHWND()); }

    Window* window = nullptr;
    TumblePreviewCanvas* canvas = nullptr;
    PreviewTurnLog log;
    // Outlives the windows, which go in TearDown.
    std::unique_ptr<DesignLayersWorld> world;
};

TEST_F(PreviewCanvasTest, DragsTurnTheCubeAboutTheAxisTheirDirectionChooses)
{
    Open();
    const std::vector<int32_t> identity = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
    EXPECT_EQ(Matrix(), identity);
    // Across the middle: a turn about the vertical axis; the up column stays.
    Drag({At(-20, 0), At(-10, 0), At(0, 0), At(10, 0)}, false);
    std::vector<int32_t> m = Matrix();
    EXPECT_NE(m, identity);
    EXPECT_NEAR(m[2], 0, 4);
    EXPECT_NEAR(m[5], 0, 4);
    EXPECT_NEAR(m[8], 0x4000, 4);
    EXPECT_GT(std::abs(m[1]), 1000);
    EXPECT_EQ(log.turns, 3 + 1); // each step, and the release away from the press
    EXPECT_FALSE(canvas->IsCoasting());

    // Shift held, the first move downward: a tilt only, even as the pointer wanders sideways.
    const std::vector<int32_t> before = Matrix();
    TestKeyDown(VK_SHIFT);
    Drag({At(0, -10), At(0, 0), At(6, 10), At(12, 20)}, false);
    TestKeyUp(VK_SHIFT);
    Pump();
    m = Matrix();
    EXPECT_EQ(canvas->dragMode, 3);
    // A tilt turns rows 0 and 1 in their depth and up columns: column 0 stays but for the
    // table's rounding, while the up column moves far.
    EXPECT_NEAR(m[0], before[0], 64);
    EXPECT_NEAR(m[3], before[3], 64);
    EXPECT_GT(std::abs(m[2] - before[2]) + std::abs(m[5] - before[5]), 1000);
}

TEST_F(PreviewCanvasTest, AFlungCubeCoastsByItsLastStepOnTheClockAndAStillOneDoesNot)
{
    Open();
    canvas->momentum = 1;
    // Released at rest: the last step stored is zero.
    Drag({At(-20, 5), At(-10, 5), At(0, 5)}, false);
    EXPECT_FALSE(canvas->IsCoasting());
    const std::vector<int32_t> rest = Matrix();
    TestAdvanceClock(200);
    Pump();
    EXPECT_EQ(Matrix(), rest);

    // Flung: the release comes straight after the last move.
    Drag({At(-20, -5), At(-12, -2), At(-4, 1)}, true);
    ASSERT_TRUE(canvas->IsCoasting());
    EXPECT_EQ(canvas->dx, 8);
    EXPECT_EQ(canvas->dy, 3);
    // The same step, again and again, from where the pointer last turned it.
    Trackball expected;
    int32_t m[9];
    canvas->GetMatrix(m);
    expected.SetMatrix(m);
    const int32_t r = std::min(canvas->VisibleRect().right / 2, canvas->VisibleRect().bottom / 2);
    const int turnsBefore = log.turns;
    for (int tick = 0; tick < 5; tick++) {
        TestAdvanceClock(kCoastInterval);
        Pump();
        expected.Drag(canvas->px, canvas->py, canvas->dx, canvas->dy, r);
        std::vector<int32_t> want(expected.matrix, expected.matrix + 9);
        ASSERT_EQ(Matrix(), want) << "tick " << tick;
    }
    // Coasting is no turn of the user's: nothing is reported.
    EXPECT_EQ(log.turns, turnsBefore);
    // A click stops it: the pane's repeat while the button is down stores a still step.
    TestMouseDown(At(0, 0).x, At(0, 0).y);
    TestMouseUp(At(0, 0).x, At(0, 0).y);
    Pump();
    EXPECT_FALSE(canvas->IsCoasting());
    const std::vector<int32_t> stopped = Matrix();
    TestAdvanceClock(200);
    Pump();
    EXPECT_EQ(Matrix(), stopped);
}

TEST_F(PreviewCanvasTest, ADoubleClickTurnsTheFaceUnderThePointerToTheViewer)
{
    Open();
    // Turned so that three faces show.
    Drag({At(-20, -20), At(-10, -12), At(0, -4), At(6, 2)}, false);
    WireframeModel* model = canvas->model;
    const std::vector<SurfaceRender*> faces = model->Faces();
    // The face that shows least (but shows) and a point in its middle.
    int best = -1;
    for (size_t k = 0; k < faces.size(); k++)
        if (model->facing[k] < 0 && (best < 0 || model->facing[k] > model->facing[size_t(best)]))
            best = int(k);
    ASSERT_GE(best, 0);
    int32_t sx = 0, sy = 0;
    for (uint16_t i : faces[size_t(best)]->indices)
        sx += model->projected[i].x, sy += model->projected[i].y;
    const int32_t n = int32_t(faces[size_t(best)]->indices.size());
    ASSERT_EQ(model->HitFace(sx / n, sy / n), faces[size_t(best)]->face);
    const POINT p = At(sx / n, sy / n);
    const int turns = log.turns;
    TestClick(p.x, p.y);
    TestClick(p.x, p.y);
    Pump();
    EXPECT_EQ(log.turns, turns + 1);
    // Now that face looks straight at the viewer (face normals are 256 long).
    model->Project(canvas->trackball.matrix);
    EXPECT_LE(model->facing[size_t(best)], -254);
}

TEST_F(PreviewCanvasTest, TheTurnedCubeMatchesItsReviewedPicture)
{
    Open();
    Drag({At(-30, -20), At(-20, -14), At(-10, -8), At(0, -2), At(8, 3)}, false);
    golden::Compare(WindowPicture(), "tumble_preview.png");
}

TEST_F(PreviewCanvasTest, AnObjectIsFittedCentredTurnedAndMatchesItsReviewedPicture)
{
    ASSERT_EQ(Start(""), 0);
    world = std::make_unique<DesignLayersWorld>(std::initializer_list<const char*>{"Things"}, 0);
    // An L-shaped block, 80 x 60 x 30 units, about its own origin.
    DesignObject* block = world->New();
    DynArray* shape
        = OutlineList({{-40, -30}, {-40, 30}, {-10, 30}, {-10, -5}, {40, -5}, {40, -30}});
    block->MakeExtrusion(3, 1, shape, F(-15), F(15));
    shape->Destroy();
    block->SetColor({0xD000, 0x8000, 0x3000}, 0xFFFF, 1);
    world->Root()->AddChild(block);
    Window* w = AddWindoid(20, 40, 260, 240, "Preview");
    ASSERT_NE(w, nullptr);
    auto* preview = new PreviewObjectCanvas();
    window = w;
    w->AddPane(preview);
    preview->SetObject(block);
    w->Show();
    Pump();
    // The whole diagonal fits between the 10-pixel margins, so any turn stays inside.
    const RECT& r = preview->VisibleRect();
    const int16_t* b = block->localBounds;
    const double d = std::sqrt(double(b[3] - b[0]) * (b[3] - b[0])
        + double(b[4] - b[1]) * (b[4] - b[1]) + double(b[5] - b[2]) * (b[5] - b[2]));
    EXPECT_NEAR(preview->zoom / 65536.0, std::min(r.right - 20, r.bottom - 20) / d, 1e-3);
    // Turned by a drag across and down from the middle.
    RECT pane;
    GetWindowRect(preview->GetHWND(), &pane);
    const int cx = (pane.left + pane.right) / 2, cy = (pane.top + pane.bottom) / 2;
    TestMouseMove(cx - 20, cy - 25);
    TestMouseDown(cx - 20, cy - 25);
    Pump();
    for (int k = 1; k <= 4; k++) {
        TestMouseMove(cx - 20 + 8 * k, cy - 25 + 7 * k);
        Pump();
    }
    TestMouseUp(cx + 12, cy + 3);
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    // Centred: the orange reaches about as far left of the middle as right of it, and nothing
    // of it touches the pane's edge.
    int left = 0, right = 0, orange = 0;
    for (int y = pane.top; y < pane.bottom; y++)
        for (int x = pane.left; x < pane.right; x++) {
            const uint32_t c = shot.At(x, y);
            if (((c >> 16) & 0xFF) > 0x90 && ((c >> 8) & 0xFF) < 0x90 && (c & 0xFF) < 0x50) {
                orange++;
                EXPECT_TRUE(x > pane.left + 2 && x < pane.right - 3 && y > pane.top + 2
                    && y < pane.bottom - 3);
                left = std::max(left, cx - x);
                right = std::max(right, x - cx);
            }
        }
    EXPECT_GT(orange, 2000);
    EXPECT_LT(std::abs(left - right), 40);
    golden::Compare(WindowPicture(), "object_preview.png");
}

TEST_F(PreviewCanvasTest, TheWalkViewsAnglesSetTheCube)
{
    Open();
    Drag({At(-20, 0), At(0, 10)}, false);
    canvas->Rotate(0, 0);
    const std::vector<int32_t> identity = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
    EXPECT_EQ(Matrix(), identity);
    // A heading of a quarter turn (64 of 256) turns the cube about the vertical axis only.
    canvas->Rotate(0, 64);
    const std::vector<int32_t> m = Matrix();
    EXPECT_NEAR(std::abs(m[1]), 0x4000, 2);
    EXPECT_NEAR(std::abs(m[3]), 0x4000, 2);
    EXPECT_NEAR(m[0], 0, 2);
    EXPECT_EQ(m[8], 0x4000);
    // The roll in a's low word and the tilt in its high word move the up column.
    canvas->Rotate((16 << 16) | 8, 0);
    EXPECT_NE(Matrix()[8], 0x4000);
}

} // namespace
