// The tumble editor in the running editor: opened on the design view's selected object through
// the document's window makers, turned with the trackball by the mouse (coasting when flung, on
// the test clock), slices drawn across it with the Slice tool cut the object (a table of objects,
// turns and lines), the Slices windoid lists them and shows the chosen one, and each slice edit
// is one step that Edit > Undo takes back and a second Undo redoes.
#include "apps/gridwork/TextureReaders.h"
#include "tests/editors/EditorWindowsFixture.h"
#include "tests/support/StreamBytes.h"
#include "editors/DesignCanvas.h"
#include "model/DesignSurface.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "game/MapExport.h"
#include "game/ModelMapExport.h"
#include "editors/EditorHooks.h"
#include "editors/InfoPalette.h"
#include "editors/LightingWindow.h"
#include "editors/SliceList.h"
#include "editors/SurfacePane.h"
#include "editors/SurfaceWindowChild.h"
#include "editors/TextureAssign.h"
#include "editors/TumbleCanvas.h"
#include "editors/TumbleEditor.h"
#include "editors/ViewPane.h"
#include "apps/gridwork/WalkViewTables.h"
#include "framework/Shell.h"
#include "model/ObserverPlacement.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindow.h"
#include "walkview/WalkWindowChild.h"
#include "platform/K_Offscreen.h"
#include "editors/WindowBorrowing.h"
#include "framework/ClipboardStream.h"
#include "framework/ColorPalette.h"
#include "framework/DocumentFrames.h"
#include "framework/EditMenus.h"
#include "framework/LayersWindoid.h"
#include "framework/Menu.h"
#include "framework/Ruler.h"
#include "framework/WindowMenu.h"
#include "framework/ToolGlyphs.h"
#include "media/panels/TexturePanes.h"
#include "tests/media/TextureCells.h"
#include "model/DocumentEvents.h"
#include "model/DocumentFile.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/ModelObject.h"
#include "model/Slice.h"
#include "model/Surface.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "model/SurfaceRender.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "platform/Transform.h"
#include "win32/golden_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr double kTumbleQuarter = 1.5707963267948966;

// The smallest and largest of each coordinate over the points the object's faces use (units).
struct TumbleExtent {
    double low[3] = {1e9, 1e9, 1e9};
    double high[3] = {-1e9, -1e9, -1e9};
};

std::vector<FixedPoint3> TumbleFacePoints(TumbleCanvas* canvas)
{
    std::vector<FixedPoint3> out;
    ModelObject* o = canvas->object;
    for (SurfaceRender* f : canvas->model->Faces())
        for (uint16_t i : f->indices) {
            FixedPoint3 p{0, 0, 0};
            if (o->localVertices != nullptr && i < o->localVertices->GetCount())
                o->localVertices->GetItem(i, &p);
            out.push_back(p);
        }
    return out;
}

TumbleExtent TumbleExtentOf(const std::vector<FixedPoint3>& points)
{
    TumbleExtent e;
    for (const FixedPoint3& p : points) {
        const double v[3] = {p.x / 65536.0, p.y / 65536.0, p.z / 65536.0};
        for (int k = 0; k < 3; k++) {
            e.low[k] = std::min(e.low[k], v[k]);
            e.high[k] = std::max(e.high[k], v[k]);
        }
    }
    return e;
}

// The pixel (on the desktop) in the middle of the face the model lists at `k`.
POINT TumbleFaceMiddle(TumbleCanvas* canvas, size_t k)
{
    canvas->model->Project(canvas->trackball.matrix);
    const SurfaceRender* f = canvas->model->Faces()[k];
    int32_t sx = 0, sy = 0;
    for (uint16_t i : f->indices)
        sx += canvas->model->projected[i].x, sy += canvas->model->projected[i].y;
    const int32_t n = int32_t(f->indices.size());
    POINT p{sx / n - canvas->GetOriginOffset().x, sy / n - canvas->GetOriginOffset().y};
    ClientToScreen(canvas->GetHWND(), &p);
    return p;
}

// The faces that look at the viewer, as the model lists them.
std::vector<size_t> TumbleFacingFaces(TumbleCanvas* canvas)
{
    canvas->model->Project(canvas->trackball.matrix);
    std::vector<size_t> out;
    for (size_t k = 0; k < canvas->model->Faces().size(); k++)
        if (canvas->model->facing[k] < -20)
            out.push_back(k);
    return out;
}

// The editor's hooks and editing services of the running program, for one test.
struct TumbleProgramHooks {
    TumbleProgramHooks() { InstallEditorHooks(); }
    ~TumbleProgramHooks() { RemoveEditorHooks(); }
    DesignViewEditing editing;
    ScopedService<EditingServices> installed{InstallEditingServices, &editing};
};

class TumbleEditorTest : public EditorWindowsShellTest {
protected:
    // A box of half edge `half` units about the origin, on the first layer.
    DesignObject* AddBox(int half)
    {
        DesignDocument* d = Model();
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        DynArray* square = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        const Fixed a = half << 16;
        const FixedPoint2 corners[4] = {{-a, -a}, {-a, a}, {a, a}, {a, -a}};
        for (const FixedPoint2& c : corners)
            square->Append(&c);
        o->MakeExtrusion(2, 1, square, a, -a);
        o->SetColor(ModelColor{0xFFFF, 0xE000, 0xA000}, 0xFFFF, 1);
        square->Destroy();
        d->world->root->AddChild(o);
        auto* box = static_cast<DesignObject*>(o);
        box->SetLayer(d->LayerAt(0), 1);
        return box;
    }
    void Open(DesignObject* target)
    {
        Model()->SetDirty(0);
        Undo_Clear();
        editor = OpenTumbleEditor(Model(), target);
        ASSERT_NE(editor, nullptr);
        Pump();
        Pump();
        ASSERT_NE(editor->GetTumbleWindow(), nullptr);
        ASSERT_TRUE(editor->GetTumbleWindow()->IsVisible());
        ASSERT_NE(editor->GetSlicesWindoid(), nullptr);
        ASSERT_TRUE(editor->GetSlicesWindoid()->IsVisible());
        canvas = editor->GetCanvas();
    }
    // A click on the tumble palette's button for the tool (kTumbleToolSelect and the others).
    // The cube turned by a drag so that two or more faces look out (`facing`), and with Select
    // the one of them furthest right clicked, which alone is picked: a Textures windoid opened
    // later stands at the left.
    void TurnAndPickTheRightmostFace(std::vector<size_t>* facing)
    {
        Drag({CanvasAt(-40, -30), CanvasAt(-25, -18), CanvasAt(-10, -6), CanvasAt(5, 6)});
        *facing = TumbleFacingFaces(canvas);
        ASSERT_GE(facing->size(), 2u);
        Tool(kTumbleToolSelect);
        POINT pick = TumbleFaceMiddle(canvas, (*facing)[0]);
        for (size_t face : *facing)
            if (TumbleFaceMiddle(canvas, face).x > pick.x)
                pick = TumbleFaceMiddle(canvas, face);
        TestAdvanceClock(1000);
        TestClick(pick.x, pick.y);
        Pump();
        ASSERT_EQ(canvas->selectedFaces.size(), 1u);
    }
    void Tool(int32_t id)
    {
        ButtonPalette* palette = editor->GetToolPane()->GetPalette();
        for (int i = 0; i < palette->GetCount(); i++)
            if (palette->GetId(i) == id) {
                RECT b{};
                palette->GetButtonRect(i, &b);
                Click(editor->GetToolPane(), (b.left + b.right) / 2, (b.top + b.bottom) / 2);
                return;
            }
        ADD_FAILURE() << "no button for tool " << id;
    }
    POINT CanvasAt(int dx, int dy)
    {
        const RECT& r = canvas->VisibleRect();
        return OnDesktop(canvas, (r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy);
    }
    // A slice drawn with the Slice tool from one view-plane point (units) to another; answers
    // the view-plane points the pixels stand for, as the rulers snap them.
    std::pair<FixedPoint2, FixedPoint2> DrawSlice(double sx, double sy, double ex, double ey)
    {
        const POINT s = canvas->ViewToPixel({Fixed(sx * 65536), Fixed(sy * 65536)});
        const POINT e = canvas->ViewToPixel({Fixed(ex * 65536), Fixed(ey * 65536)});
        std::vector<POINT> path;
        for (int k = 0; k <= 4; k++)
            path.push_back(OnDesktop(canvas, s.x + (e.x - s.x) * k / 4, s.y + (e.y - s.y) * k / 4));
        Drag(path);
        return {editor->SnapPoint(s.x, s.y), editor->SnapPoint(e.x, e.y)};
    }
    // A click on the slice list's row: its slice becomes the current one and its line shows.
    void ClickSliceRow(int index)
    {
        auto* row = dynamic_cast<SliceListItem*>(editor->GetSliceList()->ItemAt(index));
        ASSERT_NE(row, nullptr);
        Click(editor->GetSliceList(), 30, row->rowBottom - 4);
    }
    // The current slice's line dragged `units` right with the Select tool, from its first end's
    // x on the view's middle line; answers that x (view units, 16.16).
    Fixed DragSliceRight(DesignObject* box, int units)
    {
        FixedPoint2 end1{0, 0}, end2{0, 0};
        static_cast<Slice*>(box->GetSlice(0))->GetCorners(&end1, &end2);
        const POINT mid = canvas->ViewToPixel({end1.x, 0});
        const POINT to = canvas->ViewToPixel({end1.x + (units << 16), 0});
        Drag({OnDesktop(canvas, mid.x, mid.y), OnDesktop(canvas, (mid.x + to.x) / 2, mid.y),
            OnDesktop(canvas, to.x, to.y)});
        return end1.x;
    }
    std::vector<int32_t> Matrix(const Trackball& t) const
    {
        return std::vector<int32_t>(t.matrix, t.matrix + 9);
    }
    void SetView(double a, double b, double g)
    {
        canvas->trackball.SetAngles(a, b, g);
        canvas->trackball.Orthonormalize();
        editor->CanvasTurned();
        canvas->Refresh(kDrawWhole);
        Pump();
    }
    std::string RowText(int row)
    {
        auto* item = dynamic_cast<SliceListItem*>(editor->GetSliceList()->ItemAt(row));
        return item != nullptr ? item->text : std::string("(none)");
    }

    TumblePane* editor = nullptr;
    TumbleCanvas* canvas = nullptr;
};

TEST_F(TumbleEditorTest, TheDocumentOpensItOnTheDesignViewsSelectedObject)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 64);
    DesignObject* box = AddBox(32);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* designCanvas = dynamic_cast<DesignCanvas*>(designChild->GetViewPane()->GetCanvas());
    ASSERT_NE(designCanvas, nullptr);
    // Nothing selected: there is no object to tumble, and no window.
    EXPECT_EQ(Model()->CreateChildWindow(nullptr, kTumbleEditorKind), nullptr);
    // The design view's command asks the document for the kind: the editor comes up on the
    // selected object, titled as the tumble editor, with its Slices windoid.
    SelectObjects(designCanvas, {box});
    ViewEntry* child = Model()->CreateChildWindow(nullptr, kTumbleEditorKind);
    Pump();
    auto* openedChild = dynamic_cast<TumbleWindowChild*>(child);
    ASSERT_NE(openedChild, nullptr);
    TumblePane* opened = openedChild->GetPane();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetTarget(), box);
    EXPECT_EQ(opened->GetCanvas()->object, box);
    EXPECT_EQ(Caption(opened->GetTumbleWindow()->GetHWND()), "Tumble Editor");
    EXPECT_EQ(Caption(opened->GetSlicesWindoid()->GetHWND()), "Slices");
    EXPECT_EQ(opened->GetSliceList()->GetRowCount(), 0);
    // Asked again, the one window comes back.
    EXPECT_EQ(Model()->CreateChildWindow(nullptr, kTumbleEditorKind), child);
    // Closing it takes the Slices windoid with it.
    opened->GetTumbleWindow()->Close();
    Pump();
    EXPECT_EQ(Model()->FindChildWindow(kTumbleEditorKind), nullptr);
    for (Window* w : Frame()->Windows())
        EXPECT_NE(Caption(w->GetHWND()), "Slices");
}

TEST_F(TumbleEditorTest, AShiftDragKeepsToTheOneWayItFirstWent)
{
    ASSERT_EQ(Start(""), 0);
    Open(AddBox(32));
    const int32_t r = canvas->radius;
    ASSERT_GT(r, 40);
    // The matrix's entries a way of turning leaves alone (but for the table's rounding), and
    // those it moves.
    struct Case {
        const char* what;
        std::vector<POINT> path; // from the canvas's middle
        std::vector<int> kept, moved;
    };
    const Case cases[] = {
        // Across first: a turn about the vertical axis, the wandering up and down dropped. Off
        // the middle, a free drag there would roll as well.
        {"turn", {{-30, 25}, {-20, 29}, {-5, 37}, {10, 45}}, {2, 5, 8}, {0, 1}},
        // Down first: a tilt, the wandering sideways dropped.
        {"tilt", {{25, -30}, {29, -20}, {37, -5}, {45, 10}}, {0, 3, 6}, {2, 5}},
        // Beyond the ball's rim: a roll about the viewing axis.
        {"roll", {{r + 10, -30}, {r + 20, -20}, {r + 30, -10}, {r + 40, 0}}, {1, 4, 7}, {0, 2}},
    };
    const std::vector<int32_t> identity = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->SetMatrix(identity.data());
        std::vector<POINT> path;
        for (POINT p : c.path)
            path.push_back(CanvasAt(p.x, p.y));
        TestKeyDown(VK_SHIFT);
        Drag(path);
        TestKeyUp(VK_SHIFT);
        Pump();
        const std::vector<int32_t> m = Matrix(canvas->trackball);
        for (int k : c.kept)
            EXPECT_NEAR(m[k], identity[k], 16) << k;
        int moved = 0;
        for (int k : c.moved)
            moved += std::abs(m[k] - identity[k]);
        EXPECT_GT(moved, 1000);
    }
}

TEST_F(TumbleEditorTest, TheMouseTurnsTheObjectAndTheCubeAndAFlingCoastsOnTheClock)
{
    ASSERT_EQ(Start(""), 0);
    Open(AddBox(32));
    const std::vector<int32_t> identity = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
    EXPECT_EQ(Matrix(canvas->trackball), identity);
    EXPECT_EQ(canvas->GetTool(), kTumbleToolMove) << "Move View is the tool the editor opens with";
    const TestImage before = golden::WindowPicture(canvas->GetHWND());
    // Across the middle: a turn about the vertical axis, which the cube follows.
    Drag({CanvasAt(-30, 0), CanvasAt(-15, 0), CanvasAt(0, 0), CanvasAt(15, 0)});
    std::vector<int32_t> m = Matrix(canvas->trackball);
    EXPECT_NE(m, identity);
    EXPECT_NEAR(m[8], 0x4000, 8);
    EXPECT_GT(std::abs(m[1]), 1000);
    EXPECT_EQ(Matrix(editor->GetCube()->trackball), m);
    EXPECT_NE(golden::WindowPicture(canvas->GetHWND()).pixels, before.pixels);
    EXPECT_FALSE(canvas->IsCoasting());

    // With the up toggle only (the axis toggles), a drag can only turn about the vertical axis.
    ToolPalettePane* axes = editor->GetAxisPane();
    for (int index : {0, 1}) {
        RECT b{};
        axes->GetPalette()->GetButtonRect(index, &b);
        Click(axes, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    EXPECT_EQ(canvas->trackball.GetAxes(), kTrackballTurn);
    const std::vector<int32_t> turned = Matrix(canvas->trackball);
    Drag({CanvasAt(0, -30), CanvasAt(0, -15), CanvasAt(0, 0), CanvasAt(0, 15)});
    // A drag up and down would tilt, which is off: only the trackball's rounding is left.
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(canvas->trackball.matrix[k], turned[k], 4) << k;
    for (int index : {0, 1}) {
        RECT b{};
        axes->GetPalette()->GetButtonRect(index, &b);
        Click(axes, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    EXPECT_EQ(canvas->trackball.GetAxes(), 7);

    // Flung with momentum on: it goes on turning by its last step at each tick of the clock,
    // and the cube with it; a click stops it.
    canvas->DoCommand(kCommandMomentum, 0);
    ASSERT_EQ(canvas->momentum, 1);
    Drag({CanvasAt(-20, -5), CanvasAt(-12, -2), CanvasAt(-4, 1)}, true);
    ASSERT_TRUE(canvas->IsCoasting());
    Trackball expected;
    expected.SetMatrix(canvas->trackball.matrix);
    // The ball's radius is the canvas's, from the object's size and the pane's.
    const int32_t r = canvas->radius;
    ASSERT_GT(r, 0);
    for (int tick = 0; tick < 4; tick++) {
        TestAdvanceClock(kCoastInterval);
        Pump();
        expected.Drag(canvas->px, canvas->py, canvas->dx, canvas->dy, r);
        ASSERT_EQ(Matrix(canvas->trackball), Matrix(expected)) << "tick " << tick;
        EXPECT_EQ(Matrix(editor->GetCube()->trackball), Matrix(expected));
    }
    const POINT still = CanvasAt(0, 0);
    TestMouseDown(still.x, still.y);
    TestMouseUp(still.x, still.y);
    Pump();
    EXPECT_FALSE(canvas->IsCoasting());
    const std::vector<int32_t> stopped = Matrix(canvas->trackball);
    TestAdvanceClock(200);
    Pump();
    EXPECT_EQ(Matrix(canvas->trackball), stopped);

    // Turning the cube turns the object.
    TumblePreviewCanvas* cube = editor->GetCube();
    const RECT& c = cube->VisibleRect();
    const int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
    Drag({OnDesktop(cube, cx - 8, cy), OnDesktop(cube, cx, cy), OnDesktop(cube, cx + 8, cy)});
    EXPECT_NE(Matrix(canvas->trackball), stopped);
    EXPECT_EQ(Matrix(canvas->trackball), Matrix(cube->trackball));
}

struct TumbleSliceCase {
    const char* what;
    bool tetrahedron;
    FixedPoint3 scale; // of the object's own shape
    double angles[3]; // the view's turn
    double line[4]; // start x, y, end x, y in the view plane (units)
    int axis; // the object's axis the cut bounds (0 x, 1 y, 2 z), -1 none
    double low, high; // what is left of that axis
    int faces; // faces after the cut
};

TEST_F(TumbleEditorTest, SlicesDrawnAcrossTheViewCutTheObjectOnTheirSide)
{
    ASSERT_EQ(Start(""), 0);
    const FixedPoint3 one{kFixedOne, kFixedOne, kFixedOne};
    const TumbleSliceCase cases[] = {
        {"drawn downward, the left is kept", false, one, {0, 0, 0}, {10, 40, 10, -40}, 0, -32,
            10, 6},
        {"drawn upward, the right is kept", false, one, {0, 0, 0}, {10, -40, 10, 40}, 0, 10, 32,
            6},
        {"drawn to the right, what is below is kept", false, one, {0, 0, 0}, {-40, -8, 40, -8},
            2, -32, -8, 6},
        {"a corner cut off gives a seventh face", false, one, {0, 0, 0}, {0, 40, 40, 0}, -1, 0,
            0, 7},
        {"a quarter turn makes the view's x the object's -y", false, one,
            {kTumbleQuarter, 0, 0}, {10, 40, 10, -40}, 1, -10, 32, 6},
        {"a stretched object is cut where it is seen", false, {2 * kFixedOne, kFixedOne,
            kFixedOne}, {0, 0, 0}, {20, 40, 20, -40}, 0, -32, 10, 6},
        {"a tetrahedron loses its far corner", true, one, {0, 0, 0}, {20, 50, 20, -50}, 0, 0, 20,
            5},
    };
    for (const TumbleSliceCase& c : cases) {
        SCOPED_TRACE(c.what);
        DesignObject* object = nullptr;
        if (c.tetrahedron) {
            AddTetrahedron(0, 64);
            ModelObject* root = Model()->world->root;
            object = static_cast<DesignObject*>(root->GetMember(root->CountMembers() - 1));
        } else {
            object = AddBox(32);
        }
        object->SetScale(c.scale.x, c.scale.y, c.scale.z);
        Open(object);
        if (HasFatalFailure())
            return;
        SetView(c.angles[0], c.angles[1], c.angles[2]);
        const std::vector<int32_t> m = Matrix(canvas->trackball);
        Tool(kTumbleToolSlice);
        ASSERT_EQ(canvas->GetTool(), kTumbleToolSlice);
        const auto [s, e] = DrawSlice(c.line[0], c.line[1], c.line[2], c.line[3]);

        ASSERT_EQ(object->CountSlices(), 1);
        EXPECT_EQ(int(canvas->model->Faces().size()), c.faces);
        // Every point left lies on the kept side of the line as the view showed it.
        const double sx = s.x / 65536.0, sy = s.y / 65536.0, ex = e.x / 65536.0,
                     ey = e.y / 65536.0;
        const double shape[3]
            = {c.scale.x / 65536.0, c.scale.y / 65536.0, c.scale.z / 65536.0};
        for (const FixedPoint3& p : TumbleFacePoints(canvas)) {
            const double v[3] = {p.x / 65536.0 * shape[0], p.y / 65536.0 * shape[1],
                p.z / 65536.0 * shape[2]};
            const double x = (v[0] * m[0] + v[1] * m[3] + v[2] * m[6]) / 16384.0;
            const double y = (v[0] * m[2] + v[1] * m[5] + v[2] * m[8]) / 16384.0;
            const double cross = (ex - sx) * (y - sy) - (ey - sy) * (x - sx);
            EXPECT_LE(cross / std::hypot(ex - sx, ey - sy), 0.05) << x << ", " << y;
        }
        if (c.axis >= 0) {
            // The line's ends are snapped to the rulers' ticks: within a tick of where it was
            // drawn (the side test above holds it to the snapped line exactly).
            const TumbleExtent left = TumbleExtentOf(TumbleFacePoints(canvas));
            EXPECT_NEAR(left.low[c.axis], c.low, 2.5);
            EXPECT_NEAR(left.high[c.axis], c.high, 2.5);
        }
        // The Slices windoid lists it, selected and shown.
        ASSERT_EQ(editor->GetSliceList()->GetRowCount(), 1);
        EXPECT_EQ(RowText(0), "slice 1");
        EXPECT_EQ(editor->GetSliceList()->GetSelectedIndex(), 0);
        EXPECT_EQ(canvas->sliceShown, 1);
        EXPECT_TRUE(Model()->IsDirty());
        editor->GetTumbleWindow()->Close();
        Pump();
        ASSERT_EQ(Model()->FindChildWindow(kTumbleEditorKind), nullptr);
    }
}

TEST_F(TumbleEditorTest, EachSliceEditIsOneStepThatUndoTakesBackAndRedoes)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    const TumbleExtent whole = TumbleExtentOf(TumbleFacePoints(canvas));
    Tool(kTumbleToolSlice);
    DrawSlice(10, 40, 10, -40);
    ASSERT_EQ(box->CountSlices(), 1);
    ChangeGroup* step = Undo_CurrentGroup();
    ASSERT_NE(step, nullptr);
    EXPECT_STREQ(step->GetName(), "Slice");

    // Edit > Undo in the tumble editor: the object is whole again, the list empty; the view
    // stays turned to where the slice was drawn from.
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(box->CountSlices(), 0);
    EXPECT_EQ(editor->GetSliceList()->GetRowCount(), 0);
    EXPECT_EQ(canvas->sliceShown, 1);
    EXPECT_EQ(int(canvas->model->Faces().size()), 6);
    EXPECT_NEAR(TumbleExtentOf(TumbleFacePoints(canvas)).high[0], whole.high[0], 0.01);
    // A second Undo redoes it: the slice is back, listed and shown.
    Chord(VK_CONTROL, 'Z');
    ASSERT_EQ(box->CountSlices(), 1);
    EXPECT_EQ(editor->GetSliceList()->GetRowCount(), 1);
    EXPECT_EQ(editor->GetSliceList()->GetSelectedIndex(), 0);
    EXPECT_NEAR(TumbleExtentOf(TumbleFacePoints(canvas)).high[0], 10, 0.5);

    // Tumble > Reverse Slice keeps the other side, as one step.
    MenuItemByKeys('T', 'R');
    TumbleExtent reversed = TumbleExtentOf(TumbleFacePoints(canvas));
    EXPECT_NEAR(reversed.low[0], 10, 0.5);
    EXPECT_NEAR(reversed.high[0], 32, 0.5);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Reverse Slice");
    Chord(VK_CONTROL, 'Z');
    EXPECT_NEAR(TumbleExtentOf(TumbleFacePoints(canvas)).high[0], 10, 0.5);
    Chord(VK_CONTROL, 'Z');

    // The Select tool drags the slice's line: moved 8 units right as one step.
    Tool(kTumbleToolSelect);
    ASSERT_EQ(canvas->GetTool(), kTumbleToolSelect);
    Chord(VK_CONTROL, 'Z'); // back to the slice as first made
    reversed = TumbleExtentOf(TumbleFacePoints(canvas));
    ASSERT_NEAR(reversed.high[0], 10, 0.5);
    // An undone step that brought no slice back leaves no line shown; the list shows it again.
    EXPECT_EQ(canvas->sliceShown, 0);
    ClickSliceRow(0);
    ASSERT_EQ(canvas->sliceShown, 1);
    const FixedPoint2 end1{DragSliceRight(box, 8), 0};
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Move Slice");
    // Both ends of the drag are snapped to the rulers' ticks.
    EXPECT_NEAR(TumbleExtentOf(TumbleFacePoints(canvas)).high[0], end1.x / 65536.0 + 8, 1.0);
    Chord(VK_CONTROL, 'Z');
    EXPECT_NEAR(TumbleExtentOf(TumbleFacePoints(canvas)).high[0], end1.x / 65536.0, 0.01);

    // Delete takes the selected slice as one step; Undo brings it back.
    TestKeyPress(VK_DELETE);
    Pump();
    EXPECT_EQ(box->CountSlices(), 0);
    EXPECT_EQ(editor->GetSliceList()->GetRowCount(), 0);
    EXPECT_EQ(int(canvas->model->Faces().size()), 6);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(box->CountSlices(), 1);
    EXPECT_EQ(editor->GetSliceList()->GetRowCount(), 1);
}

// Undoing a slice's creation, and doing it again, turns the view and the cube back to where the
// slice was drawn from and shows it; undoing a deletion or a move shows no line.
TEST_F(TumbleEditorTest, UndoingASliceTurnsTheViewToWhereItWasDrawnFrom)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    SetView(0.4, -0.3, 0.2);
    Tool(kTumbleToolSlice);
    DrawSlice(10, 40, 10, -40);
    ASSERT_EQ(box->CountSlices(), 1);
    const std::vector<int32_t> drawn = Matrix(canvas->trackball);
    auto expectDrawnView = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int k = 0; k < 9; k++) {
            EXPECT_NEAR(canvas->trackball.matrix[k], drawn[k], 40) << k;
            EXPECT_EQ(editor->GetCube()->trackball.matrix[k], canvas->trackball.matrix[k]) << k;
        }
        EXPECT_EQ(canvas->sliceShown, 1);
    };
    const std::vector<int32_t> elsewhere = [&] {
        SetView(-1.1, 0.5, 0.7);
        return Matrix(canvas->trackball);
    }();
    ASSERT_NE(elsewhere, drawn);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(box->CountSlices(), 0);
    expectDrawnView("the creation undone");
    SetView(-1.1, 0.5, 0.7);
    Chord(VK_CONTROL, 'Z');
    ASSERT_EQ(box->CountSlices(), 1);
    expectDrawnView("the creation done again");
    EXPECT_EQ(editor->GetSliceList()->GetSelectedIndex(), 0);

    // Deleted, and the deletion undone: the slice is back, no line shows.
    TestKeyPress(VK_DELETE);
    Pump();
    ASSERT_EQ(box->CountSlices(), 0);
    SetView(-1.1, 0.5, 0.7);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(box->CountSlices(), 1);
    EXPECT_EQ(canvas->sliceShown, 0);
    EXPECT_EQ(Matrix(canvas->trackball), elsewhere);
}

// Undo before anything was edited in the editor: the empty step is turned over, nothing of the
// model changes, and the editor tells its document of a change of objects and of an applied one,
// as any undo does.
TEST_F(TumbleEditorTest, UndoWithNothingEditedTellsTheDocumentAsAnyUndoDoes)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    ChangeGroup* step = Undo_CurrentGroup();
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->GetKind(), kChangeNone);
    ASSERT_FALSE(step->IsUndone());
    // What the editor tells its document, heard on the way.
    struct Heard : Controller {
        Controller* up = nullptr;
        std::vector<std::pair<int32_t, int32_t>> told;
        void Notify(void* sender, int32_t what, int32_t code, int32_t value) override
        {
            told.push_back({what, code});
            if (up != nullptr)
                up->Notify(sender, what, code, value);
        }
    } heard;
    heard.up = editor->GetSupervisor();
    editor->SetSupervisor(&heard);
    const std::vector<int32_t> view = Matrix(canvas->trackball);
    PostFrameCommand(kCommandUndo);
    Pump();
    editor->SetSupervisor(heard.up);
    EXPECT_EQ(heard.told, (std::vector<std::pair<int32_t, int32_t>>{
                              {kEventEdit, kCodeObjects}, {kEventEdit, kCodeApply}}));
    EXPECT_EQ(Undo_CurrentGroup(), step);
    EXPECT_TRUE(step->IsUndone());
    EXPECT_EQ(box->CountSlices(), 0);
    EXPECT_EQ(int(canvas->model->Faces().size()), 6);
    EXPECT_EQ(Matrix(canvas->trackball), view);
}

TEST_F(TumbleEditorTest, TheSliceListShowsTheSlicesAndTurnsTheViewToTheChosenOne)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    Tool(kTumbleToolSlice);
    DrawSlice(20, 40, 20, -40);
    const std::vector<int32_t> first = Matrix(canvas->trackball);
    SetView(kTumbleQuarter / 2, 0.3, 0);
    const std::vector<int32_t> second = Matrix(canvas->trackball);
    DrawSlice(-40, 20, 40, 20);
    ASSERT_EQ(box->CountSlices(), 2);
    SliceListPane* list = editor->GetSliceList();
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(RowText(0), "slice 1");
    EXPECT_EQ(RowText(1), "slice 2");
    EXPECT_EQ(list->GetSelectedIndex(), 1) << "the new slice is the selected row";
    EXPECT_EQ(editor->GetCurrentSlice(), box->GetSlice(1));

    // A click on the first row makes it current: the view and the cube turn to where it was
    // drawn and its line shows.
    auto* row = dynamic_cast<SliceListItem*>(list->ItemAt(0));
    ASSERT_NE(row, nullptr);
    Click(list, 30, row->rowBottom - 4);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(editor->GetCurrentSlice(), box->GetSlice(0));
    EXPECT_EQ(canvas->sliceShown, 1);
    for (int k = 0; k < 9; k++) {
        EXPECT_NEAR(canvas->trackball.matrix[k], first[k], 40) << k;
        EXPECT_EQ(editor->GetCube()->trackball.matrix[k], canvas->trackball.matrix[k]);
    }
    row = dynamic_cast<SliceListItem*>(list->ItemAt(1));
    Click(list, 30, row->rowBottom - 4);
    for (int k = 0; k < 9; k++)
        EXPECT_NEAR(canvas->trackball.matrix[k], second[k], 40) << k;

    // A slice gone from another view (Undo in the design view) leaves the list at once.
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    designChild->BringToFront();
    Pump();
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(box->CountSlices(), 1);
    // Back in the tumble editor, the Slices windoid shows the list as it now stands.
    editor->GetTumbleWindow()->BringToFront();
    Pump();
    ASSERT_TRUE(editor->GetSlicesWindoid()->IsVisible());
    EXPECT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(editor->GetCurrentSlice(), nullptr);
}

TEST_F(TumbleEditorTest, TheEditorAndItsSlicesWindoidMatchTheirReviewedPictures)
{
    ASSERT_EQ(Start(""), 0);
    Open(AddBox(32));
    Drag({CanvasAt(-40, -30), CanvasAt(-25, -18), CanvasAt(-10, -6), CanvasAt(5, 6)});
    Tool(kTumbleToolSlice);
    DrawSlice(-50, 30, 50, -10);
    golden::Compare(golden::WindowPicture(editor->GetTumbleWindow()->GetHWND()),
        "tumble_editor.png");
    golden::Compare(golden::WindowPicture(editor->GetSlicesWindoid()->GetHWND()),
        "slices_windoid.png");
    // The way back, the tools (Move View down) and the opacity modifiers over the colour bar.
    golden::Compare(golden::WindowPicture(Frame()->GetToolWindoid()->GetHWND()), "tumble_tools.png");
}

} // namespace

namespace {

TEST_F(TumbleEditorTest, ItsRulersFollowTheZoomAndTheScrollAndTheInfoBarReadsThePointer)
{
    ASSERT_EQ(Start(""), 0);
    Open(AddBox(32));
    Window* window = editor->GetTumbleWindow();
    Ruler* h = editor->GetHorizontalRuler();
    Ruler* v = editor->GetVerticalRuler();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(v, nullptr);
    // The two rulers stand in the editor's window along the canvas's top and left edges; the
    // info bar stands in the tool windoid under the colour bar.
    for (Pane* p : {static_cast<Pane*>(h), static_cast<Pane*>(v)}) {
        EXPECT_EQ(p->GetWindow(), window);
        EXPECT_TRUE(p->IsAttached());
    }
    RECT hr, vr, cr, bar, info;
    GetWindowRect(h->GetHWND(), &hr);
    GetWindowRect(v->GetHWND(), &vr);
    GetWindowRect(canvas->GetHWND(), &cr);
    EXPECT_EQ(hr.bottom, cr.top);
    EXPECT_EQ(vr.right, cr.left);
    EXPECT_GT(hr.right - hr.left, 200);
    EXPECT_GT(vr.bottom - vr.top, 200);
    InfoPalette* infoBar = editor->GetInfoBar();
    ASSERT_NE(infoBar, nullptr);
    EXPECT_EQ(infoBar->GetWindow(), Frame()->GetToolWindoid());
    EXPECT_TRUE(infoBar->IsAttached());
    GetWindowRect(editor->GetColorBar()->GetHWND(), &bar);
    GetWindowRect(infoBar->GetHWND(), &info);
    EXPECT_GE(info.top, bar.bottom - 1);

    // What each ruler reads at a canvas pixel.
    auto hAt = [&](int x) {
        POINT p = OnDesktop(canvas, x, 0);
        ScreenToClient(h->GetHWND(), &p);
        return FixedToDouble(h->PixelToWorld(p.x, 1));
    };
    auto vAt = [&](int y) {
        POINT p = OnDesktop(canvas, 0, y);
        ScreenToClient(v->GetHWND(), &p);
        return FixedToDouble(v->PixelToWorld(p.y, 1));
    };
    // The rulers read the canvas's view plane at every pixel: within a pixel of its units.
    auto agree = [&](const char* when) {
        SCOPED_TRACE(when);
        const double pixel = 1.0 / editor->GetZoom();
        const RECT& r = canvas->VisibleRect();
        for (const POINT at : {POINT{r.right / 4, r.bottom / 3}, POINT{r.right / 2, r.bottom / 2},
                 POINT{r.right * 3 / 4, r.bottom * 5 / 6}}) {
            const FixedPoint2 view = canvas->PixelToView(at.x, at.y);
            EXPECT_NEAR(hAt(at.x), FixedToDouble(view.x), pixel) << at.x;
            EXPECT_NEAR(vAt(at.y), FixedToDouble(view.y), pixel) << at.y;
        }
    };
    agree("as opened");
    // The object's centre, the world's origin, is where both rulers read 0.
    const POINT middle = canvas->ViewToPixel({0, 0});
    EXPECT_NEAR(hAt(middle.x), 0.0, 1.0 / editor->GetZoom());
    EXPECT_NEAR(vAt(middle.y), 0.0, 1.0 / editor->GetZoom());

    // The pointer over the canvas: the info bar reads where it is, snapped to the rulers' grid
    // as the rulers take it, and each ruler's position line stands at that reading.
    auto shown = [&](int k) {
        InfoField* f = infoBar->ShownField(k);
        return f != nullptr ? f->ValueText() : std::string("<none>");
    };
    auto expected = [&](int k, Fixed value) {
        InfoField* f = infoBar->ShownField(k);
        return f != nullptr ? infoBar->FormatFieldValue(*f, value) : std::string("<none>");
    };
    for (const POINT at : {POINT{middle.x + 40, middle.y - 25}, POINT{middle.x - 70, middle.y + 55}}) {
        const POINT p = OnDesktop(canvas, at.x, at.y);
        TestMouseMove(p.x, p.y);
        Pump();
        const FixedPoint2 read = canvas->GetLastWorldPoint();
        const FixedPoint2 view = canvas->PixelToView(at.x, at.y);
        const double pixel = 1.0 / editor->GetZoom();
        EXPECT_LE(std::fabs(FixedToDouble(read.x) - FixedToDouble(view.x)),
            FixedToDouble(h->GetGridStep()) / 2 + pixel);
        EXPECT_LE(std::fabs(FixedToDouble(read.y) - FixedToDouble(view.y)),
            FixedToDouble(v->GetGridStep()) / 2 + pixel);
        ASSERT_GE(infoBar->ShownCount(), 2);
        EXPECT_EQ(shown(0), expected(0, read.x)) << at.x;
        EXPECT_EQ(shown(1), expected(1, read.y)) << at.y;
        EXPECT_NEAR(FixedToDouble(h->PixelToWorld(h->IndicatorPixel(), 1)), FixedToDouble(read.x), pixel);
        EXPECT_NEAR(FixedToDouble(v->PixelToWorld(v->IndicatorPixel(), 1)), FixedToDouble(read.y), pixel);
    }
    // Right of the centre reads positive, above it reads positive.
    EXPECT_NE(shown(0), expected(0, 0));

    // The Zoom tool doubles the zoom where it clicks: the rulers follow the canvas's new scale.
    const double zoom = editor->GetZoom();
    const TestImage rulerBefore = golden::WindowPicture(h->GetHWND());
    const double readBefore = hAt(middle.x + 100);
    Tool(kTumbleToolZoom);
    ASSERT_EQ(canvas->GetTool(), kTumbleToolZoom);
    Click(canvas, middle.x, middle.y);
    EXPECT_DOUBLE_EQ(editor->GetZoom(), zoom * 2);
    EXPECT_DOUBLE_EQ(h->GetScale(), zoom * 2);
    EXPECT_DOUBLE_EQ(v->GetScale(), zoom * 2);
    agree("zoomed in");
    const POINT centre = canvas->ViewToPixel({0, 0});
    EXPECT_NEAR(hAt(centre.x + 100) - hAt(centre.x), readBefore / 2, 2.0 / editor->GetZoom());
    EXPECT_NE(golden::WindowPicture(h->GetHWND()).pixels, rulerBefore.pixels);

    // The horizontal scroll bar's right arrow scrolls the canvas, and the rulers with it.
    const double leftBefore = hAt(0);
    RECT wr;
    GetWindowRect(canvas->GetHWND(), &wr);
    const int arrowX = wr.right - GetSystemMetrics(SM_CXVSCROLL) - GetSystemMetrics(SM_CXHSCROLL) / 2;
    const int arrowY = wr.bottom - GetSystemMetrics(SM_CYHSCROLL) / 2;
    for (int k = 0; k < 3; k++) {
        TestAdvanceClock(1000);
        TestMouseMove(arrowX, arrowY);
        // Both queued: the bar tracks the press until the button comes up.
        TestMouseDown(arrowX, arrowY);
        TestMouseUp(arrowX, arrowY);
        Pump();
    }
    EXPECT_GT(hAt(0), leftBefore) << "scrolled to the right";
    agree("scrolled");
    golden::Compare(golden::WindowPicture(window->GetHWND()), "tumble_rulers_zoomed.png");
}

TEST_F(TumbleEditorTest, SlicesTravelThroughTheClipboardAndADamagedRecordPastesNothing)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    Tool(kTumbleToolSlice);
    DrawSlice(10, 40, 10, -40);
    ASSERT_EQ(box->CountSlices(), 1);
    Fixed plane[4];
    box->GetSlice(0)->GetPlane(&plane[0], &plane[1], &plane[2], &plane[3]);

    // Copy, then Cut: the slice leaves, the clipboard holds it and Paste brings it back as a
    // new slice with the same plane, one step.
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(editor->CanAcceptClipboard(), 1);
    Chord(VK_CONTROL, 'X');
    EXPECT_EQ(box->CountSlices(), 0);
    Chord(VK_CONTROL, 'V');
    ASSERT_EQ(box->CountSlices(), 1);
    Fixed pasted[4];
    box->GetSlice(0)->GetPlane(&pasted[0], &pasted[1], &pasted[2], &pasted[3]);
    EXPECT_EQ(std::vector<Fixed>(pasted, pasted + 4), std::vector<Fixed>(plane, plane + 4));
    EXPECT_EQ(editor->GetSliceList()->GetSelectedIndex(), 0);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Paste");
    EXPECT_NEAR(TumbleExtentOf(TumbleFacePoints(canvas)).high[0], 10, 0.5);

    // The clipboard's bytes as copied: good, then damaged in several ways.
    ChunkStream* clip = GetClipboardStream();
    ASSERT_NE(clip, nullptr);
    const std::vector<uint8_t> good = streambytes::Contents(*clip);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 7);
    std::vector<uint8_t> longer = good;
    longer.push_back(0x11);
    std::vector<uint8_t> lights = good;
    lights[0] = 'L', lights[1] = 'G', lights[2] = 'H', lights[3] = 'T';
    const std::vector<Case> cases = {
        {"cut short", cut},
        {"stray bytes after the last chunk", longer},
        {"another record's word", lights},
        {"only the word", {'S', 'L', 'I', 'C'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(streambytes::Replace(*clip, c.bytes), 0);
        ClearBoxLog();
        canvas->DoCommand(kCommandPaste, 0);
        Pump();
        EXPECT_EQ(box->CountSlices(), 1);
        ASSERT_EQ(BoxLog().size(), 1u);
        EXPECT_EQ(BoxLog()[0].text, "The clipboard holds no slice that can be pasted.");
    }
    // The good record pastes again afterwards: a second slice.
    ASSERT_EQ(streambytes::Replace(*clip, good), 0);
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(box->CountSlices(), 2);
    EXPECT_EQ(editor->GetSliceList()->GetRowCount(), 2);
}

TEST_F(TumbleEditorTest, ItsPalettesStandInTheToolWindoidAndNoWindoidCoversItsCube)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    // The design view's Layers windoid is up before the editor opens.
    ASSERT_EQ(ShowLayersWindoid(Frame(), 3), 0);
    Window* layers = FindLayersWindoid(Frame());
    ASSERT_NE(layers, nullptr);
    ASSERT_TRUE(layers->IsVisible());
    Open(box);
    Window* window = editor->GetTumbleWindow();
    Window* tools = Frame()->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsVisible());
    EXPECT_FALSE(layers->IsVisible());
    // The way back, the tools, the modifiers and the colour bar in the tool windoid, none of
    // them in the window; none of the design view's palettes in the windoid.
    for (Pane* p : {static_cast<Pane*>(editor->GetReturnPane()), static_cast<Pane*>(editor->GetToolPane()),
             static_cast<Pane*>(editor->GetModifierPane()), static_cast<Pane*>(editor->GetColorBar())}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetWindow(), tools);
        EXPECT_TRUE(p->IsAttached());
    }
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    EXPECT_FALSE(designChild->GetViewPane()->toolPane->IsAttached());
    // Window > Tools is enabled and checked.
    WindowMenu* menu = UpdatedWindowMenu(Front());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->Item(WindowMenu::kTools)->flags & 1);
    EXPECT_TRUE(menu->Item(WindowMenu::kTools)->flags & 2);
    // The cube stands on the axis toggles at the window's lower right, inside the canvas's
    // scroll bars; neither the tool windoid nor the Slices windoid covers them, and both
    // windoids stay on the screen.
    RECT client, cube, toggles, both;
    GetClientRect(window->GetHWND(), &client);
    POINT corner{client.right - GetSystemMetrics(SM_CXVSCROLL),
        client.bottom - GetSystemMetrics(SM_CYHSCROLL)};
    ClientToScreen(window->GetHWND(), &corner);
    GetWindowRect(editor->GetCube()->GetHWND(), &cube);
    GetWindowRect(editor->GetAxisPane()->GetHWND(), &toggles);
    EXPECT_EQ(cube.bottom, toggles.top);
    EXPECT_EQ(toggles.right, corner.x);
    EXPECT_EQ(toggles.bottom, corner.y);
    RECT work;
    GetScreenWorkRect(&work);
    for (Window* w : {tools, editor->GetSlicesWindoid()}) {
        RECT r;
        w->GetScreenRect(&r);
        EXPECT_FALSE(IntersectRect(&both, &r, &cube));
        EXPECT_FALSE(IntersectRect(&both, &r, &toggles));
        EXPECT_GE(r.left, work.left);
        EXPECT_LE(r.right, work.right);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.bottom, work.bottom);
    }
    RECT t, s;
    tools->GetScreenRect(&t);
    editor->GetSlicesWindoid()->GetScreenRect(&s);
    EXPECT_FALSE(IntersectRect(&both, &t, &s)) << "the Slices windoid stands clear of the tools";
}

TEST(TumbleToolGroupTest, EveryToolIsDrawnAsAPictureOfItsOwn)
{
    // Move View (65) and Slice (75) once showed the font's letters "A" and "K".
    auto* tools = new TumbleToolGroup();
    tools->Init();
    std::vector<const ToolGlyph*> seen;
    for (int i = 0; i < tools->GetCount(); ++i) {
        const int id = tools->GetId(i);
        SCOPED_TRACE(id);
        const ToolGlyph* glyph = FindToolGlyph(id);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(std::find(seen.begin(), seen.end(), glyph), seen.end());
        seen.push_back(glyph);
    }
    EXPECT_EQ(seen.size(), 5u);
    tools->Destroy();
}

TEST(TumbleSlicePlaneTest, TheLinesDirectionEndsAndLengthShapeThePlane)
{
    const int32_t identity[9] = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};
    const FixedPoint2 a{10 << 16, 40 << 16}, b{10 << 16, -(40 << 16)};
    const TumbleSlicePlane down = ComputeTumbleSlicePlane(identity, nullptr, b, a);
    const TumbleSlicePlane up = ComputeTumbleSlicePlane(identity, nullptr, a, b);
    // Opposite directions, opposite planes.
    EXPECT_EQ(down.a, -up.a);
    EXPECT_EQ(down.c, -up.c);
    EXPECT_EQ(down.d, -up.d);
    EXPECT_NE(down.a, 0);
    // The same ends give no plane at all.
    const TumbleSlicePlane none = ComputeTumbleSlicePlane(identity, nullptr, a, a);
    EXPECT_EQ(std::vector<Fixed>({none.a, none.b, none.c, none.d}), std::vector<Fixed>(4, 0));
    // A long line far from the middle is halved until its offset fits, and still holds its
    // points.
    const FixedPoint2 far1{3000 << 16, 2000 << 16}, far2{-(3000 << 16), 2500 << 16};
    const TumbleSlicePlane big = ComputeTumbleSlicePlane(identity, nullptr, far1, far2);
    EXPECT_LE(std::abs(double(big.d) / 65536.0), 32767.0);
    for (const FixedPoint2 p : {far1, far2}) {
        const double v = double(big.a) / 65536.0 * (p.x / 65536.0)
            + double(big.c) / 65536.0 * (p.y / 65536.0) + double(big.d) / 65536.0;
        EXPECT_NEAR(v, 0.0, 2.0);
    }
}

} // namespace

namespace {

bool TumbleSameColor(const ModelColor& a, const ModelColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Edit > Select All picks every face of the object, each once, and Unselect All none; the
// faces' colour then goes to all of them as one step.
TEST_F(TumbleEditorTest, SelectAllPicksEveryFaceAndUnselectAllNone)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    std::vector<int32_t> all;
    for (SurfaceRender* f : canvas->model->Faces())
        all.push_back(f->face);
    ASSERT_EQ(all.size(), 6u);
    PostFrameCommand(kCommandSelectAll);
    Pump();
    std::vector<int32_t> picked = canvas->selectedFaces;
    std::sort(picked.begin(), picked.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(picked, all);
    PostFrameCommand(kCommandUnselectAll);
    Pump();
    EXPECT_TRUE(canvas->selectedFaces.empty());
}

TEST_F(TumbleEditorTest, FacePropertiesGoToThePickedFacesOrTheWholeObjectAsOneStepEach)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    const ModelColor cream{0xFFFF, 0xE000, 0xA000};
    const ModelColor red{0xFFFF, 0, 0};
    const ModelColor blue{0, 0, 0xFFFF};
    ColorBar* bar = editor->GetColorBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(TumbleSameColor(ModelColor{bar->GetColor().red, bar->GetColor().green,
                                    bar->GetColor().blue},
        cream))
        << "the bar starts at the object's colour";
    // Turned so that three faces show; two of them picked with Select, the second with Shift.
    Drag({CanvasAt(-40, -30), CanvasAt(-25, -18), CanvasAt(-10, -6), CanvasAt(5, 6)});
    const std::vector<size_t> facing = TumbleFacingFaces(canvas);
    ASSERT_GE(facing.size(), 3u);
    Tool(kTumbleToolSelect);
    const POINT first = TumbleFaceMiddle(canvas, facing[0]);
    const POINT second = TumbleFaceMiddle(canvas, facing[1]);
    Click(canvas, 0, 0);
    TestAdvanceClock(1000);
    TestClick(first.x, first.y);
    Pump();
    TestAdvanceClock(1000);
    TestKeyDown(VK_SHIFT);
    TestClick(second.x, second.y);
    TestKeyUp(VK_SHIFT);
    Pump();
    ASSERT_EQ(canvas->selectedFaces.size(), 2u);
    std::vector<Surface*> picked, others;
    for (size_t k = 0; k < canvas->model->Faces().size(); k++) {
        Surface* s = canvas->GetFaceSurface(canvas->model->Faces()[k]->face);
        ASSERT_NE(s, nullptr);
        (k == facing[0] || k == facing[1] ? picked : others).push_back(s);
    }
    ASSERT_EQ(picked.size(), 2u);

    // The colour bar's colour, applied by a double click on it: the picked faces only, both
    // their sides, as one step that Undo takes back and a second Undo redoes.
    bar->SetColor(RGB16{red.red, red.green, red.blue});
    const RECT& b = bar->VisibleRect();
    const POINT onBar = OnDesktop(bar, (b.left + b.right) / 2 - 4, (b.top + b.bottom) / 2);
    TestAdvanceClock(1000);
    TestClick(onBar.x, onBar.y);
    TestClick(onBar.x, onBar.y);
    Pump();
    for (Surface* s : picked) {
        EXPECT_TRUE(TumbleSameColor(s->GetColor(2), red));
        EXPECT_TRUE(TumbleSameColor(s->GetColor(0), red));
    }
    for (Surface* s : others)
        EXPECT_TRUE(TumbleSameColor(s->GetColor(2), cream));
    ASSERT_NE(Undo_CurrentGroup(), nullptr);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Color");
    EXPECT_EQ(Undo_CurrentGroup()->GetKind(), kChangeSurfaceEditor);
    EXPECT_EQ(canvas->selectedFaces.size(), 2u) << "the faces stay picked";
    EXPECT_EQ(Model()->IsDirty(), 1);
    Chord(VK_CONTROL, 'Z');
    for (Surface* s : picked)
        EXPECT_TRUE(TumbleSameColor(s->GetColor(2), cream));
    Chord(VK_CONTROL, 'Z');
    for (Surface* s : picked)
        EXPECT_TRUE(TumbleSameColor(s->GetColor(2), red));

    // Smooth shading (the design views' 'GOUR' command) and opacity: the picked faces, a step
    // each.
    ASSERT_NE(editor->GetTumbleWindow()->DoCommand(kCommandSmoothShading, 0), 0);
    for (Surface* s : picked)
        EXPECT_EQ(s->GetShading(2), 1);
    for (Surface* s : others)
        EXPECT_EQ(s->GetShading(2), 0);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Shading");
    Chord(VK_CONTROL, 'Z');
    for (Surface* s : picked)
        EXPECT_EQ(s->GetShading(2), 0);
    ASSERT_EQ(canvas->SetFaceOpacity(0x8000), 0);
    for (Surface* s : picked)
        EXPECT_EQ(s->GetOpacity(), 0x8000);
    for (Surface* s : others)
        EXPECT_EQ(s->GetOpacity(), 0xFFFF);
    Chord(VK_CONTROL, 'Z');
    for (Surface* s : picked)
        EXPECT_EQ(s->GetOpacity(), 0xFFFF);

    // A click beside the object picks nothing: the bar's colour goes to the whole object, as
    // one model step.
    TestAdvanceClock(1000);
    Click(canvas, 4, 4);
    ASSERT_TRUE(canvas->selectedFaces.empty());
    bar->SetColor(RGB16{blue.red, blue.green, blue.blue});
    TestAdvanceClock(1000);
    TestClick(onBar.x, onBar.y);
    TestClick(onBar.x, onBar.y);
    Pump();
    EXPECT_TRUE(TumbleSameColor(box->GetColor(2), blue));
    for (Surface* s : others)
        EXPECT_TRUE(TumbleSameColor(s->GetColor(2), blue));
    EXPECT_EQ(Undo_CurrentGroup()->GetKind(), kChangeModel);
    Chord(VK_CONTROL, 'Z');
    EXPECT_TRUE(TumbleSameColor(box->GetColor(2), cream));
    for (Surface* s : others)
        EXPECT_TRUE(TumbleSameColor(s->GetColor(2), cream));
}

// A stand-in for the Textures windoid's grid: a press drags its texture, as the grid does.
class TumbleTextureSource : public Pane, public TextureDragSource {
public:
    explicit TumbleTextureSource(TextureEntry* texture) : texture_(texture) {}
    void ComputeLayout(RECT* rect, POINT*, int, int) override { *rect = RECT{0, 0, 80, 80}; }
    void MouseDown(int, int, int) override
    {
        dragging_ = true;
        DragItem(this, 0);
        dragging_ = false;
    }
    bool Dragging() const override { return dragging_; }
    TextureEntry* DraggedTexture() const override { return texture_; }

private:
    TextureEntry* texture_;
    bool dragging_ = false;
};

TEST_F(TumbleEditorTest, ATextureDroppedOnAFaceTexturesThatFaceAsOneStep)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    auto* slate = new TextureEntry(&Model()->textures);
    slate->SetName("slate");
    RECT at{20, 20, 100, 100};
    auto* windoid = new Window;
    windoid->Create(&at, "Textures", 80, 80, 400, 400, 80, 80,
        kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    ASSERT_NE(windoid->GetHWND(), nullptr);
    Frame()->AddWindow(windoid);
    auto* source = new TumbleTextureSource(slate);
    windoid->AddPane(source);
    windoid->Show();
    Pump();

    // The front face is picked; the texture is dropped on another face, which alone takes
    // it, and the pick stays.
    std::vector<size_t> facing;
    ASSERT_NO_FATAL_FAILURE(TurnAndPickTheRightmostFace(&facing));
    const int32_t picked = canvas->selectedFaces.front();
    const int32_t target = canvas->model->Faces()[facing[1]]->face;
    Surface* face = canvas->GetFaceSurface(target);
    ASSERT_NE(face, nullptr);
    const POINT drop = TumbleFaceMiddle(canvas, facing[1]);
    const POINT from = OnDesktop(source, 40, 40);
    TestAdvanceClock(1000);
    TestMouseMove(from.x, from.y);
    TestMouseDown(from.x, from.y);
    TestMouseMove(from.x + 30, from.y + 10);
    TestMouseMove(drop.x, drop.y);
    TestMouseUp(drop.x, drop.y);
    Pump();
    Pump();
    EXPECT_EQ(face->GetTexture(2), slate);
    EXPECT_EQ(face->GetTexture(0), slate);
    for (size_t k = 0; k < canvas->model->Faces().size(); k++) {
        Surface* s = canvas->GetFaceSurface(canvas->model->Faces()[k]->face);
        if (s != face) {
            EXPECT_EQ(s->GetTexture(2), nullptr) << k;
        }
    }
    EXPECT_EQ(canvas->selectedFaces, std::vector<int32_t>{picked});
    ASSERT_NE(Undo_CurrentGroup(), nullptr);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Texture");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(face->GetTexture(2), nullptr);

    // Dropped beside the object, it textures nothing and makes no step.
    const uint64_t before = Undo_GroupsMade();
    const POINT beside = OnDesktop(canvas, 4, 4);
    TestAdvanceClock(1000);
    TestMouseMove(from.x, from.y);
    TestMouseDown(from.x, from.y);
    TestMouseMove(beside.x, beside.y);
    TestMouseUp(beside.x, beside.y);
    Pump();
    EXPECT_EQ(Undo_GroupsMade(), before);
    for (size_t k = 0; k < canvas->model->Faces().size(); k++)
        EXPECT_EQ(canvas->GetFaceSurface(canvas->model->Faces()[k]->face)->GetTexture(2), nullptr);
    windoid->Destroy();
    Pump();
}

TEST_F(TumbleEditorTest, TheSlicesWindoidHidesWhileAnotherWindowIsActive)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* designWindow = static_cast<Window*>(designChild->GetWindow());
    ASSERT_NE(designWindow, nullptr);
    // The return button takes the user back to the design view, in the window the editor had:
    // the editor closes and its Slices windoid goes.
    ToolPalettePane* back = editor->GetReturnPane();
    RECT r{};
    back->GetPalette()->GetButtonRect(0, &r);
    Click(back, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Pump();
    EXPECT_EQ(GetActiveWindowObject(Frame()), designWindow);
    EXPECT_EQ(FindTumbleEditor(Model()), nullptr);
    for (Window* w : Frame()->Windows())
        EXPECT_NE(Caption(w->GetHWND()), "Slices");
    // Opened again, it shows with the editor.
    Open(box);
    EXPECT_EQ(GetActiveWindowObject(Frame()), editor->GetTumbleWindow());
    EXPECT_TRUE(editor->GetSlicesWindoid()->IsVisible());
}

// The model's unit, made when it has none.
ModelUnit* TumbleModelUnit(DesignDocument* d)
{
    ModelObject* root = d->world->root;
    if (root->unit == nullptr)
        root->unit = new ModelUnit();
    return root->unit;
}

TEST_F(TumbleEditorTest, APastedSliceIsScaledFromTheUnitItWasCopiedIn)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    TumbleModelUnit(Model())->SetScale(0.0254);
    Open(box);
    Tool(kTumbleToolSlice);
    DrawSlice(10, 40, 10, -40);
    ASSERT_EQ(box->CountSlices(), 1);
    FixedPoint2 c1{0, 0}, c2{0, 0};
    dynamic_cast<Slice*>(box->GetSlice(0))->GetCorners(&c1, &c2);
    Chord(VK_CONTROL, 'C');
    ChunkStream* clip = GetClipboardStream();
    ASSERT_NE(clip, nullptr);
    const std::vector<uint8_t> good = streambytes::Contents(*clip);
    const uint8_t unitTag[4] = {'U', 'N', 'I', 'T'};
    const auto unitAt = std::search(good.begin(), good.end(), unitTag, unitTag + 4);
    ASSERT_NE(unitAt, good.end()) << "the record names the unit it was copied in";
    const size_t unitOffset = size_t(unitAt - good.begin());

    auto pasteBytes = [&](std::vector<uint8_t> bytes) {
        ASSERT_EQ(streambytes::Replace(*clip, bytes), 0);
        ClearBoxLog();
        canvas->DoCommand(kCommandPaste, 0);
        Pump();
    };
    // The document now measures in half inches: the slice pasted keeps its size in the world,
    // twice as many of the new units.
    TumbleModelUnit(Model())->SetScale(0.0127);
    pasteBytes(good);
    ASSERT_EQ(box->CountSlices(), 2);
    FixedPoint2 p1{0, 0}, p2{0, 0};
    dynamic_cast<Slice*>(box->GetSlice(1))->GetCorners(&p1, &p2);
    EXPECT_EQ(p1.x, c1.x * 2);
    EXPECT_EQ(p1.y, c1.y * 2);
    EXPECT_EQ(p2.x, c2.x * 2);
    EXPECT_EQ(p2.y, c2.y * 2);
    EXPECT_NEAR(TumbleExtentOf(TumbleFacePoints(canvas)).high[0], 10, 0.5)
        << "the first slice still cuts at 10; the pasted one, at 20, cuts nothing more";
    Chord(VK_CONTROL, 'Z');
    ASSERT_EQ(box->CountSlices(), 1);

    // A record without a unit is the document's own: pasted as it stands.
    std::vector<uint8_t> unitless = good;
    unitless.erase(unitless.begin() + std::ptrdiff_t(unitOffset),
        unitless.begin() + std::ptrdiff_t(unitOffset + 16));
    pasteBytes(unitless);
    ASSERT_EQ(box->CountSlices(), 2);
    dynamic_cast<Slice*>(box->GetSlice(1))->GetCorners(&p1, &p2);
    EXPECT_EQ(p1.x, c1.x);
    EXPECT_EQ(p2.y, c2.y);
    Chord(VK_CONTROL, 'Z');
    ASSERT_EQ(box->CountSlices(), 1);

    // A unit of no size, or one no scale can bridge, pastes nothing and says so.
    struct Case {
        const char* what;
        double metres;
    };
    for (const Case& c : {Case{"zero", 0.0}, Case{"a light year", 9.46e15}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        ChunkStream temp(1);
        double v = c.metres;
        ASSERT_EQ(temp.TransferValue(&v, kValueDouble), 0);
        temp.SetMode(0);
        temp.Seek(0);
        ASSERT_EQ(temp.TransferBytes(bytes.data() + unitOffset + 8, 8), 0);
        pasteBytes(bytes);
        EXPECT_EQ(box->CountSlices(), 1);
        EXPECT_EQ(Alerts(), std::vector<std::string>{"The clipboard holds no slice that can be pasted."});
    }
}

} // namespace

namespace {

using TumbleBytes = std::vector<char>;

TumbleBytes TumbleSaved(DesignDocument* d, const std::filesystem::path& dir, const char* name)
{
    const std::string path = (dir / name).string();
    EXPECT_EQ(SaveDocumentFile(d, path.c_str(), kSaveCopy, 1), 0);
    std::ifstream in(path, std::ios::binary);
    return TumbleBytes(std::istreambuf_iterator<char>(in), {});
}

// A click or a double click on the tumble editor's opacity modifier `index` (0 opaque, 1
// transparent), queued for the next pump.
void TumbleModifierClick(ToolPalettePane* pane, int index, int clicks)
{
    RECT b{};
    pane->GetPalette()->GetButtonRect(index, &b);
    POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ClientToScreen(pane->GetHWND(), &p);
    TestAdvanceClock(1000);
    TestMouseMove(p.x, p.y);
    for (int k = 0; k < clicks; k++)
        TestClick(p.x, p.y);
}

struct TumbleOpacityCase {
    const char* what;
    bool pickFaces;
    int button; // 0 opaque, 1 transparent
    int clicks;
    uint16_t want; // the opacity the edited faces show
    const char* step; // the step it makes, or null for none
};

TEST_F(TumbleEditorTest, TheOpacityModifiersSetThePickedFacesOrTheWholeObjectAsOneStep)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    ToolPalettePane* modifiers = editor->GetModifierPane();
    ASSERT_NE(modifiers, nullptr);
    ASSERT_TRUE(modifiers->IsAttached());
    ASSERT_EQ(modifiers->GetPalette()->GetId(0), 96);
    ASSERT_EQ(modifiers->GetPalette()->GetId(1), 94);
    // It stands under the tools in the tool windoid; the cube stands on the axis toggles in the
    // editor's window.
    RECT tools{}, axes{}, mine{}, cube{};
    editor->GetToolPane()->GetBounds(&tools);
    editor->GetAxisPane()->GetBounds(&axes);
    modifiers->GetBounds(&mine);
    editor->GetCube()->GetBounds(&cube);
    EXPECT_EQ(modifiers->GetWindow(), Frame()->GetToolWindoid());
    EXPECT_EQ(editor->GetToolPane()->GetWindow(), Frame()->GetToolWindoid());
    EXPECT_GE(mine.top, tools.bottom);
    EXPECT_EQ(editor->GetAxisPane()->GetWindow(), editor->GetTumbleWindow());
    EXPECT_EQ(editor->GetCube()->GetWindow(), editor->GetTumbleWindow());
    EXPECT_EQ(cube.bottom, axes.top);
    Drag({CanvasAt(-40, -30), CanvasAt(-25, -18), CanvasAt(-10, -6), CanvasAt(5, 6)});
    const std::vector<size_t> facing = TumbleFacingFaces(canvas);
    ASSERT_GE(facing.size(), 3u);
    const TumbleOpacityCase cases[] = {
        {"a click only chooses", true, 1, 1, 0xFFFF, nullptr},
        {"the picked faces made transparent", true, 1, 2, 0, "Opacity"},
        {"the whole object made transparent", false, 1, 2, 0, "Opacity"},
    };
    for (const TumbleOpacityCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tool(kTumbleToolSelect);
        Click(canvas, 4, 4);
        ASSERT_TRUE(canvas->selectedFaces.empty());
        if (c.pickFaces) {
            const POINT first = TumbleFaceMiddle(canvas, facing[0]);
            const POINT second = TumbleFaceMiddle(canvas, facing[1]);
            TestAdvanceClock(1000);
            TestClick(first.x, first.y);
            Pump();
            TestAdvanceClock(1000);
            TestKeyDown(VK_SHIFT);
            TestClick(second.x, second.y);
            TestKeyUp(VK_SHIFT);
            Pump();
            ASSERT_EQ(canvas->selectedFaces.size(), 2u);
        }
        const ModelColor colour = box->GetColor(2);
        const TumbleBytes before = TumbleSaved(Model(), dir, "before.gwx");
        const uint64_t stepBefore = Undo_GroupsMade();
        const TestImage pictureBefore = golden::WindowPicture(canvas->GetHWND());
        TumbleModifierClick(modifiers, c.button, c.clicks);
        Pump();
        if (c.step == nullptr) {
            EXPECT_EQ(Undo_GroupsMade(), stepBefore);
            EXPECT_TRUE(TumbleSaved(Model(), dir, "after.gwx") == before);
            continue;
        }
        ASSERT_NE(Undo_GroupsMade(), stepBefore);
        EXPECT_STREQ(Undo_CurrentGroup()->GetName(), c.step);
        EXPECT_EQ(Undo_CurrentGroup()->GetKind(),
            c.pickFaces ? kChangeSurfaceEditor : kChangeModel);
        // The faces drawn again show it: a transparent face is filled black.
        Pump();
        const std::vector<SurfaceRender*> faces = canvas->model->Faces();
        for (size_t k = 0; k < faces.size(); k++) {
            const bool edited = !c.pickFaces || k == facing[0] || k == facing[1];
            EXPECT_EQ(faces[k]->opacity, edited ? c.want : 0xFFFF) << k;
        }
        const POINT unpickedMiddle = TumbleFaceMiddle(canvas, facing[2]);
        POINT inCanvas = unpickedMiddle;
        ScreenToClient(canvas->GetHWND(), &inCanvas);
        const TestImage pictureAfter = golden::WindowPicture(canvas->GetHWND());
        RECT frame{};
        GetWindowRect(canvas->GetHWND(), &frame);
        const int px = unpickedMiddle.x - frame.left, py = unpickedMiddle.y - frame.top;
        EXPECT_NE(pictureAfter.pixels, pictureBefore.pixels);
        EXPECT_EQ(pictureAfter.At(px, py) & 0xFFFFFF, c.pickFaces ? pictureBefore.At(px, py) & 0xFFFFFF
                                                                  : 0u)
            << "the face that was not picked";
        EXPECT_TRUE(TumbleSameColor(box->GetColor(2), colour)) << "the colour stays";
        const TumbleBytes after = TumbleSaved(Model(), dir, "after.gwx");
        EXPECT_TRUE(after != before);
        // Undo takes it back to the very document saved before; a second Undo redoes it.
        Chord(VK_CONTROL, 'Z');
        EXPECT_TRUE(TumbleSaved(Model(), dir, "undone.gwx") == before);
        Chord(VK_CONTROL, 'Z');
        EXPECT_TRUE(TumbleSaved(Model(), dir, "redone.gwx") == after);
        Chord(VK_CONTROL, 'Z');
        EXPECT_TRUE(TumbleSaved(Model(), dir, "again.gwx") == before);
        Pump();
        for (SurfaceRender* f : canvas->model->Faces())
            EXPECT_EQ(f->opacity, 0xFFFF);
    }
    // The opaque modifier on a transparent object makes it opaque again.
    Click(canvas, 4, 4);
    TumbleModifierClick(modifiers, 1, 2);
    Pump();
    ASSERT_EQ(box->GetOpacity(), 0);
    TumbleModifierClick(modifiers, 0, 2);
    Pump();
    EXPECT_EQ(box->GetOpacity(), 0xFFFF);
}

// The Textures windoid of the running editor, opened by Window > Textures.
class TumbleTexturesTest : public TumbleEditorTest {
protected:
    void SetUp() override
    {
        TumbleEditorTest::SetUp();
        InstallTexturePanes();
        InstallGridworkTextures();
    }
    void TearDown() override
    {
        TumbleEditorTest::TearDown();
        RemoveTexturePanes();
        RemoveGridworkTextures();
    }
    POINT CellPoint(int i) { return texturecells::CellPoint(textures, i); }
    void ClickCell(int cell, int clicks)
    {
        texturecells::QueueClicks(textures, cell, clicks);
        Pump();
    }
    TextureListPane* textures = nullptr;
};

TEST_F(TumbleTexturesTest, ADoubleClickedTextureGoesOntoThePickedFacesOfTheActiveEditor)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    auto* slate = new TextureEntry(&Model()->textures);
    slate->SetName("slate");
    Open(box);
    std::vector<size_t> facing;
    ASSERT_NO_FATAL_FAILURE(TurnAndPickTheRightmostFace(&facing));
    Surface* picked = canvas->GetFaceSurface(canvas->selectedFaces.front());
    ASSERT_NE(picked, nullptr);

    // Back in the design view (the editor gives the window back), Window > Textures; the slate
    // chosen there.
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    ReturnBorrowedWindow(Model(), nullptr);
    Pump();
    ASSERT_EQ(FindTumbleEditor(Model()), nullptr);
    editor = nullptr;
    canvas = nullptr;
    MenuItemByKeys('W', 'X');
    textures = FindTextureList(Front());
    ASSERT_NE(textures, nullptr);
    ASSERT_GE(textures->CellCount(), 2);
    ClickCell(1, 1);
    ClickCell(1, 1);
    ASSERT_EQ(Textures().CurrentTexture(Model()), slate);

    // With the design view the active window, the object's faces take nothing.
    ClickCell(1, 2);
    EXPECT_EQ(picked->GetTexture(2), nullptr);

    // Back in the tumble editor, the double click textures its picked face, as one step.
    Open(box);
    Drag({CanvasAt(-40, -30), CanvasAt(-25, -18), CanvasAt(-10, -6), CanvasAt(5, 6)});
    // The Textures windoid stands over the editor's palettes now: the tool is chosen directly.
    editor->DoToolCommand(kTumbleToolSelect, 0, 1);
    // A face the Textures windoid does not cover.
    RECT panel;
    GetWindowRect(textures->GetHWND(), &panel);
    POINT again{-1, -1};
    for (size_t face : TumbleFacingFaces(canvas)) {
        const POINT at = TumbleFaceMiddle(canvas, face);
        if (!PtInRect(&panel, at) && canvas->model->Faces()[face]->surface == picked)
            again = at;
    }
    ASSERT_GE(again.x, 0) << "the picked face shows beside the Textures windoid";
    TestAdvanceClock(1000);
    TestClick(again.x, again.y);
    Pump();
    ASSERT_EQ(canvas->selectedFaces.size(), 1u);
    ASSERT_EQ(canvas->GetFaceSurface(canvas->selectedFaces.front()), picked);
    const uint64_t stepInEditor = Undo_GroupsMade();
    ClickCell(1, 2);
    EXPECT_EQ(picked->GetTexture(2), slate);
    EXPECT_EQ(picked->GetTexture(0), slate);
    for (size_t k = 0; k < canvas->model->Faces().size(); k++) {
        Surface* s = canvas->GetFaceSurface(canvas->model->Faces()[k]->face);
        if (s != picked) {
            EXPECT_EQ(s->GetTexture(2), nullptr) << k;
        }
    }
    ASSERT_NE(Undo_GroupsMade(), stepInEditor);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Texture");
    editor->GetTumbleWindow()->BringToFront();
    Pump();
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(picked->GetTexture(2), nullptr);
}

TEST_F(TumbleEditorTest, AnotherViewsEditsShowAtOnceAndDeletingTheObjectClosesTheEditor)
{
    // The editor's hooks of the running program: removed objects are reported.
    const TumbleProgramHooks hooks;
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    Tool(kTumbleToolSlice);
    DrawSlice(10, 40, 10, -40);
    ASSERT_EQ(box->CountSlices(), 1);
    ASSERT_EQ(editor->GetCurrentSlice(), box->GetSlice(0));
    ASSERT_EQ(canvas->sliceShown, 1);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* designCanvas = dynamic_cast<DesignCanvas*>(designChild->GetViewPane()->GetCanvas());
    ASSERT_NE(designCanvas, nullptr);
    // The design view waits aside while the editor holds its window; its commands still edit
    // the model. Undo there takes the slice away: the editor's list and line follow at once, and
    // it draws the whole box again.
    ASSERT_NE(designCanvas->DoCommand(kCommandUndo, 0), 0);
    Pump();
    ASSERT_EQ(box->CountSlices(), 0);
    EXPECT_EQ(editor->GetSliceList()->GetRowCount(), 0);
    EXPECT_EQ(editor->GetCurrentSlice(), nullptr);
    EXPECT_EQ(canvas->sliceShown, 0);
    canvas->Refresh(kDrawWhole);
    Pump();
    EXPECT_EQ(int(canvas->model->Faces().size()), 6);

    // A colour given in the design view shows in the editor's faces.
    SelectObjects(designCanvas, {box});
    const ModelColor red{0xFFFF, 0, 0};
    ASSERT_EQ(SetSelectionColor(designCanvas, red), 1);
    Pump();
    ASSERT_FALSE(canvas->model->Faces().empty());
    for (SurfaceRender* f : canvas->model->Faces())
        EXPECT_TRUE(TumbleSameColor(f->outsideBase, red));

    // Deleting the object in the design view closes the editor and its Slices windoid.
    ASSERT_NE(designCanvas->DoCommand(kCommandDelete, 0), 0);
    Pump();
    Pump();
    EXPECT_EQ(Model()->FindChildWindow(kTumbleEditorKind), nullptr);
    for (Window* w : Frame()->Windows())
        EXPECT_NE(Caption(w->GetHWND()), "Slices");
    editor = nullptr;
    canvas = nullptr;
    // The object comes back with Edit > Undo; the step after it frees nothing anyone holds.
    ASSERT_NE(designChild->GetDesignWindow()->DoCommand(kCommandUndo, 0), 0);
    Pump();
    EXPECT_EQ(box->parent, Model()->world->root);
    AddTetrahedron(0, 8);
    Undo_NewGroup(kChangeModel);
    Pump();
    EXPECT_EQ(Model()->FindChildWindow(kTumbleEditorKind), nullptr);
}

// Each slice edit in the tumble editor, and each undo of one, shows at once in the document's
// other windows: the walk window, looking at the box, draws the box as it now is without being
// asked (its picture is what a redraw of its own gives), and each step changes that picture.
// The tumble editor beside the program's walk window and its observer, in place before the
// editor starts and taken away after it has shut down.
class TumbleWalkTest : public TumbleEditorTest {
protected:
    void SetUp() override
    {
        TumbleEditorTest::SetUp();
        InstallWalkViewTables();
        InstallWalkWindows();
    }
    void TearDown() override
    {
        TumbleEditorTest::TearDown();
        RemoveWalkWindows();
        NewObserverHook = nullptr;
        SetWalkViewTables(WalkViewTables{});
    }
};

TEST_F(TumbleWalkTest, EverySliceEditAndItsUndoShowAtOnceInTheWalkWindow)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    // Window > Walk, the observer south of the box looking north at it.
    MenuItemByKeys('W', 'W');
    auto* walkChild = dynamic_cast<WalkWindowChild*>(Model()->FindChildWindow(kWalkWindowKind));
    ASSERT_NE(walkChild, nullptr);
    WalkWindow* walk = walkChild->Controller();
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->view, nullptr);
    walk->ApplyPreferences(Model()->GetPreferences(), 1);
    Model()->PlaceObserver(FixedPoint3{12 << 16, -160 << 16, 0}, FixedPoint3{0, 0, 0});
    walk->view->Refresh(1);
    Pump();
    Open(box);
    auto picture = [&] {
        std::vector<uint32_t> px;
        K_Offscreen* f = walk->view->Frame();
        if (f == nullptr)
            return px;
        for (int y = 0; y < f->GetHeight(); y++)
            for (int x = 0; x < f->GetWidth(); x++) {
                const RGB16 c = f->GetPixel(x, y);
                px.push_back(
                    uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8));
            }
        return px;
    };
    std::vector<uint32_t> shown = picture();
    ASSERT_FALSE(shown.empty());
    // After a step: the picture the walk window shows is the one it draws when asked, and it
    // differs from the one before the step.
    auto expectShownAtOnce = [&](const char* step, int slices) {
        SCOPED_TRACE(step);
        Pump();
        EXPECT_EQ(box->CountSlices(), slices);
        const std::vector<uint32_t> now = picture();
        walk->view->Refresh(1);
        Pump();
        EXPECT_TRUE(now == picture()) << "the walk window still shows the box as it was";
        EXPECT_FALSE(now == shown) << "the step changed nothing the walk window shows";
        shown = picture();
    };

    Tool(kTumbleToolSlice);
    DrawSlice(10, 40, 10, -40);
    expectShownAtOnce("a slice made", 1);
    Chord(VK_CONTROL, 'Z');
    expectShownAtOnce("its making undone", 0);
    Chord(VK_CONTROL, 'Z');
    expectShownAtOnce("made again", 1);

    // The Select tool drags the slice's line 8 units right.
    Tool(kTumbleToolSelect);
    ASSERT_EQ(canvas->GetTool(), kTumbleToolSelect);
    if (canvas->sliceShown == 0)
        ClickSliceRow(0);
    ASSERT_EQ(canvas->sliceShown, 1);
    DragSliceRight(box, 8);
    ASSERT_STREQ(Undo_CurrentGroup()->GetName(), "Move Slice");
    expectShownAtOnce("the slice moved", 1);
    Chord(VK_CONTROL, 'Z');
    expectShownAtOnce("the move undone", 1);

    // Delete takes the selected slice; Undo brings it back.
    ClickSliceRow(0);
    Pump();
    shown = picture();
    TestKeyPress(VK_DELETE);
    expectShownAtOnce("the slice deleted", 0);
    Chord(VK_CONTROL, 'Z');
    expectShownAtOnce("the deletion undone", 1);
}

// The x of every plane of the map whose three points share one x (the brushes' x sides).
std::vector<double> TumbleMapXSides(const std::string& path)
{
    std::ifstream in(path);
    std::vector<double> sides;
    std::string line;
    while (std::getline(in, line)) {
        double p[9];
        if (std::sscanf(line.c_str(), " ( %lf %lf %lf ) ( %lf %lf %lf ) ( %lf %lf %lf )", &p[0],
                &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], &p[8])
                == 9
            && p[0] == p[3] && p[0] == p[6])
            sides.push_back(p[0]);
    }
    std::sort(sides.begin(), sides.end());
    return sides;
}

TEST_F(TumbleEditorTest, ASliceShowsAtOnceInTheDesignViewAndTheExportedMap)
{
    // The running program's hooks: the design views draw objects through their outlines.
    const TumbleProgramHooks hooks;
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    ViewPane* view = designChild->GetViewPane();
    // The Top view draws the whole box first.
    designChild->BringToFront();
    view->GetCanvas()->Refresh(kDrawWhole);
    Pump();
    // The columns of the view's picture that show the box's colour.
    auto outlineWidth = [&] {
        const TestImage shot = golden::WindowPicture(view->GetCanvas()->GetHWND());
        int lo = shot.width, hi = -1;
        for (int y = 0; y < shot.height; y++)
            for (int x = 0; x < shot.width; x++)
                if ((shot.At(x, y) & 0xFFFFFF) == 0xFFE0A0) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return hi - lo + 1;
    };
    const int whole = outlineWidth();
    ASSERT_GT(whole, 20);

    Open(box);
    Tool(kTumbleToolSlice);
    DrawSlice(10, 40, 10, -40);
    ASSERT_EQ(box->CountSlices(), 1);
    // What is left: from the box's left side to the line (drawn at x 10, snapped).
    FixedPoint2 end1{0, 0}, end2{0, 0};
    static_cast<Slice*>(box->GetSlice(0))->GetCorners(&end1, &end2);
    const double kept = 32 + end1.x / 65536.0;
    ASSERT_GT(kept, 38);
    ASSERT_LT(kept, 46);
    // Back in the design view, the box is drawn cut at once, at every zoom.
    RECT b{};
    editor->GetReturnPane()->GetPalette()->GetButtonRect(0, &b);
    Click(editor->GetReturnPane(), (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    Pump();
    ASSERT_EQ(Model()->FindChildWindow(kTumbleEditorKind), nullptr);
    // The view shows the box from its centre rightwards (the world's origin at its corner):
    // what is left of that is the part up to the line.
    EXPECT_NEAR(outlineWidth(), whole * (kept - 32) / 32, 2);
    view->SetZoom(view->GetZoom() * 2, 0);
    Pump();
    EXPECT_NEAR(outlineWidth(), 2 * whole * (kept - 32) / 32, 3);

    // The exported level has the cut box: its x sides stand where the view shows them.
    const std::string path = (dir / "sliced.map").string();
    ASSERT_EQ(ExportDocumentMap(Model(), path, MapExportSetup(), 0), kMapExportDone);
    const std::vector<double> sides = TumbleMapXSides(path);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_NEAR(sides[0] / sides[1], -32 / (kept - 32), 0.05);
}

// The selected box's outline and handles in the design view follow a slice at once: none of the
// view's ink stands to the right of the cut, beyond the handles' half width, in any zoom.
TEST_F(TumbleEditorTest, ASlicedSelectedBoxsOutlineStopsAtTheCut)
{
    const TumbleProgramHooks hooks;
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    ViewPane* view = designChild->GetViewPane();
    auto* designCanvas = dynamic_cast<DesignCanvas*>(view->GetCanvas());
    ASSERT_NE(designCanvas, nullptr);
    designChild->BringToFront();
    SelectObjects(designCanvas, {box});
    view->GetCanvas()->Refresh(kDrawWhole);
    Pump();
    constexpr uint32_t kFill = 0xFFE0A0;
    // The right-most column of the box's fill, and of any outline or handle ink (black or the
    // selection's red) in the rows the box spans.
    struct Extent {
        int fill = -1, ink = -1;
    };
    auto measure = [&](const char* name) {
        const TestImage shot = golden::WindowPicture(view->GetCanvas()->GetHWND());
        if (const char* dump = getenv("KELBOR_DUMP_SLICE"); dump != nullptr && *dump != 0)
            TestWritePng(shot, (std::string(dump) + "/" + name).c_str());
        Extent e;
        int top = shot.height, bottom = -1;
        for (int y = 0; y < shot.height; y++)
            for (int x = 0; x < shot.width; x++)
                if ((shot.At(x, y) & 0xFFFFFF) == kFill) {
                    e.fill = std::max(e.fill, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // The scroll bars' arrows at the right are the pane's, not the box's.
        for (int y = std::max(0, top - 3); y <= bottom + 3 && y < shot.height; y++)
            for (int x = 0; x < shot.width - 20; x++) {
                const uint32_t c = shot.At(x, y) & 0xFFFFFF;
                if (c == 0 || c == 0xFF0000)
                    e.ink = std::max(e.ink, x);
            }
        return e;
    };
    const Extent whole = measure("whole.png");
    ASSERT_GT(whole.fill, 0);
    ASSERT_GE(whole.ink, whole.fill) << "the selected box's outline is drawn";

    Open(box);
    Tool(kTumbleToolSlice);
    DrawSlice(10, 40, 10, -40);
    ASSERT_EQ(box->CountSlices(), 1);
    RECT b{};
    editor->GetReturnPane()->GetPalette()->GetButtonRect(0, &b);
    Click(editor->GetReturnPane(), (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    Pump();
    ASSERT_EQ(Model()->FindChildWindow(kTumbleEditorKind), nullptr);
    ASSERT_EQ(designChild->HasSelection(), 1);
    for (int zoom = 1; zoom <= 2; zoom++) {
        SCOPED_TRACE(zoom);
        if (zoom == 2) {
            view->SetZoom(view->GetZoom() * 2, 0);
            Pump();
        }
        const Extent cut = measure(zoom == 1 ? "cut.png" : "cut2.png");
        ASSERT_GT(cut.fill, 0);
        if (zoom == 1) {
            EXPECT_LT(cut.fill, whole.fill - 5) << "the fill is cut";
        }
        // The edge and a handle's half stand past the last column of fill.
        EXPECT_LE(cut.ink, cut.fill + 4) << "outline or handles past the cut";
    }
}

TEST_F(TumbleEditorTest, TheDocumentsEventsResetTheToolAndTheSurfaceToolOpensTheClickedFace)
{
    ASSERT_EQ(Start(""), 0);
    DesignObject* box = AddBox(32);
    Open(box);
    Tool(kTumbleToolSlice);
    ASSERT_EQ(canvas->GetTool(), kTumbleToolSlice);
    // (7, 1012) from the document: Move View again, as the palette shows it.
    Model()->HandleEvent(kEventUpdate, kCodeCanvas);
    EXPECT_EQ(canvas->GetTool(), kTumbleToolMove);
    EXPECT_EQ(editor->GetToolPane()->GetPalette()->FirstDown(), 2);

    // The Surface Editor tool: a click on the face in front opens it in the surface editor.
    Tool(kTumbleToolSurface);
    ASSERT_EQ(canvas->GetTool(), kTumbleToolSurface);
    const POINT middle = CanvasAt(0, 0);
    ClickApart(middle);
    Pump();
    SurfacePane* surface = FindSurfaceEditor(Model());
    ASSERT_NE(surface, nullptr);
    ASSERT_FALSE(canvas->selectedFaces.empty());
    EXPECT_EQ(static_cast<Surface*>(surface->GetTarget()),
        canvas->GetFaceSurface(canvas->selectedFaces.front()));
}

} // namespace
