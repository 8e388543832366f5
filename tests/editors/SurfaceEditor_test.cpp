// The surface editor in the running editor, driven by the mouse and the keys: opened on a wall
// (by name, or through the document's window registry on the design view's selection), it
// draws an opening and a decal, moves and reshapes them, and Edit > Undo takes back each step
// and redoes it; the wall exported with its new opening leaves the opening open.
#include "apps/gridwork/TextureReaders.h"
#include "tests/editors/SurfaceShellFixture.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/SurfaceCanvas.h"
#include "editors/SurfaceMenu.h"
#include "editors/SurfacePane.h"
#include "editors/SurfaceWindowChild.h"
#include "tests/editors/SurfacePaletteButtons.h"
#include "editors/ViewPane.h"
#include "editors/WindowBorrowing.h"
#include "editors/InfoPalette.h"
#include "editors/TumbleEditor.h"
#include "framework/InfoLine.h"
#include "framework/ColorPalette.h"
#include "platform/Preferences.h"
#include "framework/ClipboardStream.h"
#include "framework/DocumentFrames.h"
#include "framework/EditMenus.h"
#include "framework/LayersWindoid.h"
#include "framework/Menu.h"
#include "framework/WindowMenu.h"
#include "media/panels/TexturePanes.h"
#include "tests/media/TextureCells.h"
#include "game/ModelMapExport.h"
#include "editors/TextureAssign.h"
#include "model/TextureEntry.h"
#include "model/DocumentFile.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/FeatureOutline.h"
#include "model/RenderNode.h"
#include "model/SurfaceRender.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "platform/Transform.h"
#include "win32/golden_util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kClipboardFeaturesWordForTest = 0x46454154; // 'FEAT'

struct SurfacePlaneBox {
    double lx, ly, hx, hy;
};

SurfacePlaneBox SurfaceFeatureBox(const DesignFeature* f)
{
    FixedPoint2 lo{}, hi{};
    f->GetPlaneBounds(&lo, &hi);
    return {lo.x / 65536.0, lo.y / 65536.0, hi.x / 65536.0, hi.y / 65536.0};
}

// Twice the area of the feature's outline in its own plane, y up: negative when clockwise, as
// openings are cut.
double SurfaceWinding(const DesignFeature* f)
{
    double sum = 0;
    const int32_t n = f->CountPoints();
    for (int32_t i = 0; i < n; i++) {
        const FixedPoint2 a = f->GetPoint(i), b = f->GetPoint((i + 1) % n);
        sum += (a.x / 65536.0) * (b.y / 65536.0) - (b.x / 65536.0) * (a.y / 65536.0);
    }
    return sum;
}

// The features of a surface, every side, in list order.
std::vector<DesignFeature*> SurfaceFeatures(const DesignSurface* s)
{
    std::vector<DesignFeature*> all;
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < s->CountFeatures(side); i++)
            all.push_back(dynamic_cast<DesignFeature*>(s->GetFeature(side, i)));
    return all;
}

// A brush of an exported map: its planes as three points each, outward normals.
struct SurfaceMapBrush {
    std::vector<std::array<double, 9>> planes;
};

std::vector<SurfaceMapBrush> SurfaceReadBrushes(const std::string& path)
{
    std::ifstream in(path);
    std::vector<SurfaceMapBrush> brushes;
    SurfaceMapBrush current;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(" (", 0) == 0) {
            std::istringstream ls(line);
            std::array<double, 9> p{};
            std::string open, close;
            for (int i = 0; i < 3; i++)
                ls >> open >> p[3 * i] >> p[3 * i + 1] >> p[3 * i + 2] >> close;
            current.planes.push_back(p);
        } else if (line == "}") {
            if (!current.planes.empty())
                brushes.push_back(current);
            current = SurfaceMapBrush();
        }
    }
    return brushes;
}

// Inside a brush: behind every one of its planes, normal (p0 - p1) x (p2 - p1).
bool SurfaceBrushHolds(const SurfaceMapBrush& b, double x, double y, double z)
{
    for (const auto& p : b.planes) {
        const double a[3] = {p[0] - p[3], p[1] - p[4], p[2] - p[5]};
        const double c[3] = {p[6] - p[3], p[7] - p[4], p[8] - p[5]};
        const double n[3]
            = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
        if (n[0] * (x - p[0]) + n[1] * (y - p[1]) + n[2] * (z - p[2]) > 1e-6)
            return false;
    }
    return true;
}

bool SurfaceAnyBrushHolds(const std::vector<SurfaceMapBrush>& brushes, double x, double y, double z)
{
    for (const SurfaceMapBrush& b : brushes)
        if (SurfaceBrushHolds(b, x, y, z))
            return true;
    return false;
}

class SurfaceEditorTest : public SurfaceShellTest {
protected:
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        AddWall();
        pane = OpenSurfaceEditor(Model(), wall, face);
        ASSERT_NE(pane, nullptr);
        Pump();
        ASSERT_NE(pane->GetSurfaceWindow(), nullptr);
        ASSERT_TRUE(pane->GetSurfaceWindow()->IsVisible());
        surface = pane->GetTarget();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface, wall->GetSurface(face));
        Unsnapped();
    }
    // The rulers' snapping off: what is drawn lands where the pointer was, not on a tick.
    void Unsnapped()
    {
        Preferences* preferences = Model()->GetPreferences();
        ASSERT_NE(preferences->Editor(), nullptr);
        preferences->Editor()->flags &= ~kSnapToGrid;
        pane->ApplyPreferences(preferences, 1);
        Pump();
    }
    SurfaceCanvas* Canvas() { return pane->GetCanvas(); }
    // The rulers' grid steps in units: what pastes, Duplicate and Ctrl+arrows step by.
    double GridX() { return Canvas()->GridSteps().x / 65536.0; }
    double GridY() { return Canvas()->GridSteps().y / 65536.0; }
    // The screen point of a place on the surface, given as fractions of its editor bounds.
    POINT At(double fx, double fy)
    {
        const IntRect b = surface->GetEditorBounds();
        const FixedPoint2 p = {Fixed(std::lround((b.left + fx * (b.right - b.left)) * 65536.0)),
            Fixed(std::lround((b.bottom + fy * (b.top - b.bottom)) * 65536.0))};
        const POINT local = Canvas()->PlaneToPane(p);
        RECT w;
        GetWindowRect(Canvas()->GetHWND(), &w);
        return POINT{w.left + local.x, w.top + local.y};
    }
    // The screen point of a point of the plain plane, in units.
    POINT OnScreen(std::pair<double, double> p)
    {
        const POINT local = Canvas()->PlaneToPane(
            {Fixed(std::lround(p.first * 65536.0)), Fixed(std::lround(p.second * 65536.0))});
        RECT w;
        GetWindowRect(Canvas()->GetHWND(), &w);
        return POINT{w.left + local.x, w.top + local.y};
    }
    // Units on the surface as whole pixels at the present zoom.
    LONG Scale(double units) { return LONG(std::lround(units * Canvas()->GetZoom() / 65536.0)); }
    // The plane point under a screen point.
    FixedPoint2 PlaneAt(POINT screen)
    {
        RECT w;
        GetWindowRect(Canvas()->GetHWND(), &w);
        return Canvas()->PaneToPlane(screen.x - w.left, screen.y - w.top);
    }
    // A control of the editor by its place in the list of SurfaceControl: a click on its button
    // in the tool windoid or in the view switch.
    void Button(int index)
    {
        const POINT at = SurfaceControlPoint(pane, SurfaceControl(index));
        ASSERT_GE(at.x, 0) << "control " << index << " is on the screen";
        Click(at);
    }
    void Undo()
    {
        Chord(VK_CONTROL, 'Z');
        Pump();
    }

    SurfacePane* pane = nullptr;
    DesignSurface* surface = nullptr;
};

TEST_F(SurfaceEditorTest, OpensOnTheWallOnceAndLetsItGoWhenClosed)
{
    Open();
    EXPECT_TRUE(surface->IsOpenInEditor());
    ASSERT_NE(surface->editorOutline, nullptr);
    char title[64] = {};
    GetWindowTextA(pane->GetSurfaceWindow()->GetHWND(), title, sizeof title);
    EXPECT_STREQ(title, "Surface");
    pane->SetTitle("Anything");
    GetWindowTextA(pane->GetSurfaceWindow()->GetHWND(), title, sizeof title);
    EXPECT_STREQ(title, "Surface");
    // The face looking along -y: its editor bounds are the wall's length and height.
    const IntRect b = surface->GetEditorBounds();
    EXPECT_NEAR(b.right - b.left, 128, 1);
    EXPECT_NEAR(b.top - b.bottom, 96, 1);
    // Asked again, the one window turns to the other surface rather than a second opening.
    const int32_t back = FacingSurface(wall, 0, 1, 0);
    ASSERT_NE(back, face);
    EXPECT_EQ(OpenSurfaceEditor(Model(), wall, back), pane);
    EXPECT_EQ(pane->GetTarget(), wall->GetSurface(back));
    EXPECT_FALSE(surface->IsOpenInEditor()) << "the surface left keeps no editor outlines";
    EXPECT_EQ(surface->editorOutline, nullptr);
    // Closing the window lets the shown surface go.
    auto* shown = pane->GetTarget();
    SendMessageA(pane->GetSurfaceWindow()->GetHWND(), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(FindSurfaceEditor(Model()), nullptr);
    EXPECT_FALSE(shown->IsOpenInEditor());
}

TEST_F(SurfaceEditorTest, TheRegistryOpensTheDesignViewsSelectedWallOnTheFacingSurface)
{
    ASSERT_EQ(Start(""), 0);
    AddWall();
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* canvas = dynamic_cast<DesignCanvas*>(designChild->GetViewPane()->GetCanvas());
    ASSERT_NE(canvas, nullptr);
    // Nothing selected: there is no surface to open.
    EXPECT_EQ(Model()->CreateChildWindow(nullptr, kSurfaceEditorKind), nullptr);
    SelectObjects(canvas, {wall});
    auto* child = dynamic_cast<SurfaceWindowChild*>(
        Model()->CreateChildWindow(nullptr, kSurfaceEditorKind));
    ASSERT_NE(child, nullptr);
    SurfacePane* opened = child->GetPane();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetSurfaceWindow(), designChild->GetDesignWindow())
        << "in the design view's window";
    // The top view looks down: the wall's top face.
    EXPECT_EQ(opened->GetTarget(), wall->GetSurface(FacingSurface(wall, 0, 0, 1)));
    EXPECT_EQ(FindSurfaceEditor(Model()), opened);
}

TEST_F(SurfaceEditorTest, AnOpeningAndADecalAreDrawnMovedReshapedAndEachStepUndone)
{
    Open();
    // A doorway: the Opening kind, the Rectangle tool, a drag from its low to its high corner.
    Button(4);
    Button(1);
    EXPECT_EQ(pane->GetTool(), kSurfaceToolRectangle);
    EXPECT_EQ(pane->GetOpacity(), kSurfaceOpeningOpacity);
    const POINT doorLow = At(0.25, 0.05), doorHigh = At(0.5, 0.75);
    Drag(doorLow, doorHigh);
    std::vector<DesignFeature*> features = SurfaceFeatures(surface);
    ASSERT_EQ(features.size(), 1u);
    DesignFeature* door = features[0];
    EXPECT_EQ(surface->FindFeatureSide(door), 1);
    EXPECT_TRUE(door->IsOpening());
    EXPECT_EQ(door->shape, kShapeRectangle);
    const FixedPoint2 a = PlaneAt(doorLow), b = PlaneAt(doorHigh);
    const SurfacePlaneBox made = SurfaceFeatureBox(door);
    const double pixel = 65536.0 / Canvas()->GetZoom() + 1e-6;
    EXPECT_NEAR(made.lx, std::min(a.x, b.x) / 65536.0, pixel);
    EXPECT_NEAR(made.hx, std::max(a.x, b.x) / 65536.0, pixel);
    EXPECT_NEAR(made.ly, std::min(a.y, b.y) / 65536.0, pixel);
    EXPECT_NEAR(made.hy, std::max(a.y, b.y) / 65536.0, pixel);
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{door});
    EXPECT_EQ(Canvas()->GetSelectionState(), 0x8040);
    EXPECT_TRUE(Model()->IsDirty());
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "New Opening");

    // A round decal: the Decal kind and the Polygon tool, from its centre out.
    Button(3);
    Button(2);
    Drag(At(0.78, 0.6), At(0.88, 0.6));
    features = SurfaceFeatures(surface);
    ASSERT_EQ(features.size(), 2u);
    DesignFeature* decal = features[0] == door ? features[1] : features[0];
    EXPECT_FALSE(decal->IsOpening());
    EXPECT_EQ(decal->shape, kShapeRegular);
    EXPECT_EQ(decal->CountPoints(), pane->GetPolygonSides());
    EXPECT_LT(SurfaceWinding(door), 0) << "clockwise";
    EXPECT_LT(SurfaceWinding(decal), 0) << "clockwise, as the rectangle";
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{decal});
    const SurfacePlaneBox round = SurfaceFeatureBox(decal);

    // The decal moved with the Select tool: a drag from inside it.
    Button(0);
    const POINT from = At(0.8, 0.6), to = At(0.7, 0.4);
    Drag(from, to);
    const FixedPoint2 f = PlaneAt(from), t = PlaneAt(to);
    const SurfacePlaneBox moved = SurfaceFeatureBox(decal);
    EXPECT_NEAR(moved.lx - round.lx, (t.x - f.x) / 65536.0, 1e-3);
    EXPECT_NEAR(moved.ly - round.ly, (t.y - f.y) / 65536.0, 1e-3);
    EXPECT_NEAR(moved.hx - moved.lx, round.hx - round.lx, 1e-3) << "a move keeps the size";
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Move");

    // The doorway selected by a click, then its top edge pulled up: it grows, the bottom stays.
    Click(At(0.3, 0.3));
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{door});
    const POINT edge = Canvas()->PlaneToPane({Fixed(std::lround((made.lx + made.hx) / 2 * 65536)),
        Fixed(std::lround(made.hy * 65536))});
    RECT w;
    GetWindowRect(Canvas()->GetHWND(), &w);
    const POINT edgeOnScreen{w.left + edge.x, w.top + edge.y};
    Drag(edgeOnScreen, POINT{edgeOnScreen.x, edgeOnScreen.y - 20});
    const SurfacePlaneBox taller = SurfaceFeatureBox(door);
    EXPECT_NEAR(taller.hy - made.hy, 20 * 65536.0 / Canvas()->GetZoom(), 1e-3);
    EXPECT_NEAR(taller.ly, made.ly, 1e-3);
    EXPECT_NEAR(taller.lx, made.lx, 1e-3);
    EXPECT_NEAR(taller.hx, made.hx, 1e-3);
    EXPECT_EQ(door->shape, kShapeRectangle);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Reshape");

    // Undo takes the reshape back, a second Undo does it again.
    Undo();
    SurfacePlaneBox now = SurfaceFeatureBox(door);
    EXPECT_NEAR(now.hy, made.hy, 1e-3);
    Undo();
    now = SurfaceFeatureBox(door);
    EXPECT_NEAR(now.hy, taller.hy, 1e-3);
    Undo();

    // The decal's move next: each step is undone from its own group.
    Click(At(0.7, 0.4));
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{decal});
    Drag(At(0.7, 0.4), At(0.6, 0.5));
    Undo();
    now = SurfaceFeatureBox(decal);
    EXPECT_NEAR(now.lx, moved.lx, 1e-3);
    EXPECT_NEAR(now.ly, moved.ly, 1e-3);

    // Creating is undone by taking the feature off the surface, and redone by putting it back.
    Button(1);
    Drag(At(0.05, 0.05), At(0.15, 0.2));
    ASSERT_EQ(SurfaceFeatures(surface).size(), 3u);
    Undo();
    EXPECT_EQ(SurfaceFeatures(surface).size(), 2u);
    EXPECT_TRUE(Canvas()->Selection().empty()) << "no selection keeps a feature that is gone";
    Undo();
    ASSERT_EQ(SurfaceFeatures(surface).size(), 3u);
    EXPECT_EQ(Canvas()->Selection().size(), 1u);
    // From the inside the face is seen mirrored: what is drawn there stands where it was drawn
    // and keeps the winding openings need.
    Button(6);
    EXPECT_EQ(Canvas()->GetOrientation(), 7);
    Button(2);
    const POINT centre = At(0.2, 0.8);
    Drag(centre, At(0.25, 0.8));
    ASSERT_EQ(SurfaceFeatures(surface).size(), 4u);
    ASSERT_EQ(Canvas()->Selection().size(), 1u);
    DesignFeature* inside = Canvas()->Selection()[0];
    EXPECT_LT(SurfaceWinding(inside), 0);
    const SurfacePlaneBox drawn = SurfaceFeatureBox(inside);
    EXPECT_NEAR((drawn.lx + drawn.hx) / 2, PlaneAt(centre).x / 65536.0, 2 * pixel);
    EXPECT_NEAR((drawn.lx + drawn.hx) / 2, 0.2 * 128 + surface->GetEditorBounds().left, 2);
}

// Smooth and flat shading ('GOUR', 'FLAT'): the selected surface's side shown takes it as one
// step; features are always flat, and asked to smooth them the editor says so and changes nothing.
TEST_F(SurfaceEditorTest, OnlyTheSurfaceIsSmoothShadedAndFeaturesAreRefused)
{
    Open();
    // Edit > Select All with no feature on the wall selects the wall itself.
    Chord(VK_CONTROL, 'A');
    Pump();
    ASSERT_TRUE(Canvas()->Selection().empty());
    ASSERT_NE(Canvas()->IsSurfaceSelected(), 0);
    const int side = Canvas()->GetOrientation() == 7 ? 0 : 2;
    ASSERT_EQ(surface->GetShading(side), 0);
    PostFrameCommand(kCommandSmoothShading);
    Pump();
    EXPECT_EQ(surface->GetShading(side), 1);
    ASSERT_NE(Undo_CurrentGroup(), nullptr);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Shading");
    EXPECT_EQ(Undo_CurrentGroup()->GetKind(), kChangeSurfaceEditor);
    EXPECT_TRUE(Model()->IsDirty());
    Undo();
    EXPECT_EQ(surface->GetShading(side), 0);
    Undo();
    EXPECT_EQ(surface->GetShading(side), 1);
    PostFrameCommand(kCommandFlatShading);
    Pump();
    EXPECT_EQ(surface->GetShading(side), 0);
    EXPECT_TRUE(Alerts().empty());

    // A decal drawn and selected: smoothing is refused with the editor's word, flat says nothing.
    Button(kSurfaceDecalButton);
    Button(kSurfaceRectangleButton);
    Drag(At(0.2, 0.2), At(0.5, 0.6));
    ASSERT_EQ(Canvas()->Selection().size(), 1u);
    const std::string made = Undo_CurrentGroup()->GetName();
    struct Case {
        int32_t code;
        std::vector<std::string> alerts;
    } const cases[] = {
        {kCommandSmoothShading, {"Surface features cannot be smooth shaded."}},
        {kCommandFlatShading, {}},
    };
    for (const Case& c : cases) {
        ClearBoxLog();
        PostFrameCommand(c.code);
        Pump();
        EXPECT_EQ(Alerts(), c.alerts);
        EXPECT_EQ(surface->GetShading(side), 0);
        EXPECT_EQ(Undo_CurrentGroup()->GetName(), made);
    }
}

TEST_F(SurfaceEditorTest, TheExportedWallLeavesTheNewOpeningOpen)
{
    Open();
    const std::string path = (dir / "wall.map").string();
    // The wall alone first. The map has units of its own: the wall's extent there maps the
    // model's points (the wall spans 0..128, 0..16, 0..96) onto the map's.
    ASSERT_EQ(ExportDocumentMap(Model(), path, MapExportSetup(), 0), kMapExportDone);
    std::vector<SurfaceMapBrush> brushes = SurfaceReadBrushes(path);
    ASSERT_FALSE(brushes.empty());
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const SurfaceMapBrush& b : brushes)
        for (const auto& p : b.planes)
            for (int i = 0; i < 9; i++) {
                lo[i % 3] = std::min(lo[i % 3], p[size_t(i)]);
                hi[i % 3] = std::max(hi[i % 3], p[size_t(i)]);
            }
    const double size[3] = {128, 16, 96};
    auto solid = [&](const std::vector<SurfaceMapBrush>& in, double x, double y, double z) {
        const double m[3] = {x, y, z};
        double q[3];
        for (int i = 0; i < 3; i++)
            q[i] = lo[i] + (hi[i] - lo[i]) * m[i] / size[i];
        return SurfaceAnyBrushHolds(in, q[0], q[1], q[2]);
    };
    ASSERT_TRUE(solid(brushes, 64, 8, 48));

    Button(4);
    Button(1);
    Drag(At(0.3, 0.0), At(0.55, 0.7));
    std::vector<DesignFeature*> features = SurfaceFeatures(surface);
    ASSERT_EQ(features.size(), 1u);
    DesignFeature* door = features[0];
    ASSERT_TRUE(door->IsOpening());
    // Where the opening stands in the world: the middle of its corners, halfway through the wall.
    ASSERT_NE(door->worldPoints, nullptr);
    ASSERT_GT(door->worldPoints->GetCount(), 2);
    double c[3] = {0, 8, 0};
    for (int32_t i = 0; i < door->worldPoints->GetCount(); i++) {
        FixedPoint3 p{};
        door->worldPoints->GetItem(i, &p);
        c[0] += p.x / 65536.0 / door->worldPoints->GetCount();
        c[2] += p.z / 65536.0 / door->worldPoints->GetCount();
    }
    EXPECT_NEAR(c[0], 0.425 * 128, 2) << "the opening stands where it was drawn";
    EXPECT_TRUE(solid(brushes, c[0], c[1], c[2])) << "the wall was solid there";

    // With an opening the wall goes out hollow: each face a thin slab, the front one cut round
    // the opening. Halfway through the front slab, then:
    const double front = -0.6;
    ASSERT_EQ(ExportDocumentMap(Model(), path, MapExportSetup(), 0), kMapExportDone);
    brushes = SurfaceReadBrushes(path);
    ASSERT_FALSE(brushes.empty());
    EXPECT_FALSE(solid(brushes, c[0], front, c[2])) << "a brush fills the opening";
    EXPECT_FALSE(solid(brushes, c[0], front, 4)) << "the opening reaches the floor";
    // Beside the opening and over it the face stays solid.
    EXPECT_TRUE(solid(brushes, 4, front, 48));
    EXPECT_TRUE(solid(brushes, 124, front, 48));
    EXPECT_TRUE(solid(brushes, c[0], front, 92)) << "the lintel over the opening";

    // Undone, the opening is gone from the export too.
    Undo();
    EXPECT_TRUE(SurfaceFeatures(surface).empty());
    ASSERT_EQ(ExportDocumentMap(Model(), path, MapExportSetup(), 0), kMapExportDone);
    EXPECT_TRUE(solid(SurfaceReadBrushes(path), c[0], front, c[2]));
}

TEST_F(SurfaceEditorTest, FeaturesTravelToAnotherWallThroughTheClipboardAndACraftedRecordIsRefused)
{
    Open();
    Button(4);
    Button(1);
    Drag(At(0.3, 0.0), At(0.55, 0.7));
    Button(3);
    Button(2);
    Drag(At(0.8, 0.6), At(0.9, 0.6));
    Button(0);
    // Both selected by a rubber band round the whole face, copied with Ctrl+C.
    Drag(At(-0.05, -0.05), At(1.05, 1.05));
    ASSERT_EQ(Canvas()->Selection().size(), 2u);
    const std::vector<DesignFeature*> sources = SurfaceFeatures(surface);
    Chord(VK_CONTROL, 'C');
    EXPECT_TRUE(pane->CanAccept(GetClipboardStream()));

    // The wall's back face, clicked on its bare stone: the copies land there, the first one's
    // middle at the click as near as whole grid steps come, selected, as one step.
    const int32_t back = FacingSurface(wall, 0, 1, 0);
    ASSERT_EQ(OpenSurfaceEditor(Model(), wall, back), pane);
    surface = pane->GetTarget();
    Pump();
    const POINT click = At(0.2, 0.35);
    Click(click);
    Chord(VK_CONTROL, 'V');
    std::vector<DesignFeature*> copies = SurfaceFeatures(surface);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(Canvas()->Selection().size(), 2u);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Paste");
    const FixedPoint2 clicked = surface->ToEditorPlane(PlaneAt(click));
    const FixedPoint2 firstAt = surface->ToEditorPlane(copies[0]->frame->GetTranslation2D());
    EXPECT_LE(std::fabs(firstAt.x - clicked.x) / 65536.0, GridX() / 2.0 + 1e-3);
    EXPECT_LE(std::fabs(firstAt.y - clicked.y) / 65536.0, GridY() / 2.0 + 1e-3);
    const SurfacePlaneBox firstWas = SurfaceFeatureBox(sources[0]);
    const SurfacePlaneBox firstNow = SurfaceFeatureBox(copies[0]);
    const double moveX = firstNow.lx - firstWas.lx, moveY = firstNow.hy - firstWas.hy;
    EXPECT_NEAR(std::remainder(moveX, GridX()), 0, 1e-3) << moveX;
    EXPECT_NEAR(std::remainder(moveY, GridY()), 0, 1e-3) << moveY;
    EXPECT_GT(std::fabs(moveX) + std::fabs(moveY), 1) << "the click is away from the originals";
    int openings = 0;
    for (size_t i = 0; i < 2; i++) {
        openings += copies[i]->IsOpening() ? 1 : 0;
        // Every copy moves alike: they keep their places to one another.
        const SurfacePlaneBox want = SurfaceFeatureBox(sources[i]);
        const SurfacePlaneBox got = SurfaceFeatureBox(copies[i]);
        EXPECT_NEAR(got.lx - want.lx, moveX, 1e-3);
        EXPECT_NEAR(got.hy - want.hy, moveY, 1e-3);
        EXPECT_NEAR(got.hx - got.lx, want.hx - want.lx, 1e-3);
        EXPECT_EQ(copies[i]->CountPoints(), sources[i]->CountPoints());
    }
    EXPECT_EQ(openings, 1);
    Undo();
    EXPECT_TRUE(SurfaceFeatures(surface).empty());
    EXPECT_TRUE(Canvas()->Selection().empty());
    Undo();
    EXPECT_EQ(SurfaceFeatures(surface).size(), 2u);

    // Cut takes the selection off (one step), the clipboard keeps it.
    Chord(VK_CONTROL, 'X');
    EXPECT_TRUE(SurfaceFeatures(surface).empty());
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(SurfaceFeatures(surface).size(), 2u);

    // A record cut short, and one whose feature has no outline: each is refused with a
    // message; nothing is pasted and the selection stays.
    ChunkStream* clip = GetClipboardStream();
    ASSERT_NE(clip, nullptr);
    int32_t size = 0;
    clip->GetSize(&size);
    ASSERT_GT(size, 40);
    clip->SetSize(size - 7);
    const std::vector<DesignFeature*> selected = Canvas()->Selection();
    ClearBoxLog();
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(SurfaceFeatures(surface).size(), 2u);
    EXPECT_EQ(Canvas()->Selection(), selected);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"The clipboard holds no features that can be pasted."});

    clip->SetMode(1);
    clip->Seek(0);
    clip->SetSize(0);
    ASSERT_EQ(TransferCheckWord(clip, kClipboardFeaturesWordForTest), 0);
    clip->BeginChunk(MakeTag("FEAT"));
    clip->BeginChunk(MakeTag("COLR"));
    uint16_t colour[4] = {1, 2, 3, 0};
    for (uint16_t& v : colour)
        clip->TransferValue(&v, kValueInt16);
    clip->EndChunk();
    clip->EndChunk();
    ClearBoxLog();
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(SurfaceFeatures(surface).size(), 2u);
    EXPECT_EQ(Canvas()->Selection(), selected);
    EXPECT_EQ(Alerts().size(), 1u);

    // A design view's record of objects holds no features: nothing is pasted, without a word.
    clip->SetMode(1);
    clip->Seek(0);
    clip->SetSize(0);
    ASSERT_EQ(TransferCheckWord(clip, int32_t(0x5052534D)), 0);
    EXPECT_FALSE(pane->CanAccept(GetClipboardStream()));
    ClearBoxLog();
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(SurfaceFeatures(surface).size(), 2u);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(SurfaceEditorTest, DeletingTheWallInADesignViewClosesItsSurfaceEditor)
{
    Open();
    Button(4);
    Button(1);
    Drag(At(0.3, 0.0), At(0.55, 0.7));
    ASSERT_EQ(SurfaceFeatures(surface).size(), 1u);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* canvas = dynamic_cast<DesignCanvas*>(designChild->GetViewPane()->GetCanvas());
    ASSERT_NE(canvas, nullptr);
    SelectObjects(canvas, {wall});
    // Through the design view that waits aside while the editor holds its window.
    ASSERT_NE(canvas->DoCommand(kCommandDelete, 0), 0);
    Pump();
    EXPECT_EQ(FindSurfaceEditor(Model()), nullptr);
    EXPECT_FALSE(surface->IsOpenInEditor());
    EXPECT_EQ(Model()->world->root->CountMembers(), 0);
    // The deleted wall goes for good with its step; nothing keeps pointing at it.
    Undo_NewGroup(kChangeModel);
    Pump();
}

TEST_F(SurfaceEditorTest, ArrowKeysNudgeTheSelectionAPixelOrAGridStepWithCtrl)
{
    Open();
    Button(1);
    Drag(At(0.3, 0.3), At(0.5, 0.6));
    ASSERT_EQ(Canvas()->Selection().size(), 1u);
    DesignFeature* decal = Canvas()->Selection()[0];
    const SurfacePlaneBox before = SurfaceFeatureBox(decal);
    const double pixel = 65536.0 / Canvas()->GetZoom();
    ASSERT_GT(GridX(), 0);
    ASSERT_GT(GridY(), 0);
    struct Step {
        int key;
        int modifier;
        double dx, dy; // in units on the surface, y up
    };
    const Step steps[] = {
        {VK_RIGHT, 0, pixel, 0},
        {VK_UP, 0, 0, pixel},
        {VK_LEFT, VK_CONTROL, -GridX(), 0},
        {VK_DOWN, VK_CONTROL, 0, -GridY()},
        {VK_UP, VK_CONTROL, 0, GridY()},
    };
    SurfacePlaneBox at = before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        if (step.modifier)
            Chord(step.modifier, step.key);
        else {
            TestKeyPress(step.key);
            Pump();
        }
        const SurfacePlaneBox now = SurfaceFeatureBox(decal);
        EXPECT_NEAR(now.lx - at.lx, step.dx, 0.02);
        EXPECT_NEAR(now.ly - at.ly, step.dy, 0.02);
        EXPECT_NEAR(now.hx - now.lx, at.hx - at.lx, 1e-3);
        at = now;
    }
    // Each press is its own step: one Undo takes back only the last.
    Undo();
    const SurfacePlaneBox undone = SurfaceFeatureBox(decal);
    EXPECT_NEAR(undone.ly - at.ly, -GridY(), 0.02);
    EXPECT_NEAR(undone.lx, at.lx, 1e-3);
}

TEST_F(SurfaceEditorTest, TheWindowMatchesItsReviewedPicture)
{
    Open();
    Button(4);
    Button(1);
    Drag(At(0.2, 0.0), At(0.45, 0.7));
    Button(3);
    Button(2);
    Drag(At(0.75, 0.6), At(0.85, 0.6));
    // A decal turned a little with the Rotate tool, left selected with its handles.
    Button(1);
    Drag(At(0.55, 0.1), At(0.75, 0.3));
    Button(7);
    Drag(At(0.74, 0.2), At(0.74, 0.35));
    golden::Compare(golden::WindowPicture(pane->GetSurfaceWindow()->GetHWND()),
        "surface_editor_window.png");
}

TEST_F(SurfaceEditorTest, DuplicateStandsAGridStepOffThenRepeatsTheMoveOfTheLastCopies)
{
    Open();
    Button(1);
    Drag(At(0.2, 0.2), At(0.35, 0.45));
    Button(0);
    ASSERT_EQ(Canvas()->Selection().size(), 1u);
    DesignFeature* original = Canvas()->Selection()[0];
    const SurfacePlaneBox was = SurfaceFeatureBox(original);
    Model()->SetDirty(0);

    // The first copy: one grid step right and one down, selected, one step named so.
    Chord(VK_CONTROL, 'D');
    std::vector<DesignFeature*> all = SurfaceFeatures(surface);
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(Canvas()->Selection().size(), 1u);
    DesignFeature* copy = Canvas()->Selection()[0];
    EXPECT_NE(copy, original);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Duplicate");
    EXPECT_TRUE(Model()->IsDirty());
    const SurfacePlaneBox first = SurfaceFeatureBox(copy);
    EXPECT_NEAR(first.lx - was.lx, GridX(), 1e-3);
    EXPECT_NEAR(first.ly - was.ly, -GridY(), 1e-3);
    EXPECT_NEAR(first.hx - first.lx, was.hx - was.lx, 1e-3);
    EXPECT_EQ(SurfaceFeatureBox(original).lx, was.lx) << "the original stays";

    // The copy dragged further along: the next Duplicate repeats the whole move from the
    // original to the moved copy. The drag starts in the middle of the part of the copy clear
    // of the original, away from the copy's edges.
    const POINT grip = OnScreen({(std::max(was.hx, first.lx) + first.hx) / 2,
        (first.ly + std::min(was.ly, first.hy)) / 2});
    Drag(grip, POINT{grip.x + Scale(25.6), grip.y - Scale(9.6)});
    ASSERT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{copy});
    const SurfacePlaneBox moved = SurfaceFeatureBox(copy);
    const double stepX = moved.lx - was.lx, stepY = moved.ly - was.ly;
    ASSERT_GT(std::fabs(stepX - GridX()), 4.0);
    Chord(VK_CONTROL, 'D');
    ASSERT_EQ(SurfaceFeatures(surface).size(), 3u);
    ASSERT_EQ(Canvas()->Selection().size(), 1u);
    DesignFeature* third = Canvas()->Selection()[0];
    const SurfacePlaneBox next = SurfaceFeatureBox(third);
    EXPECT_NEAR(next.lx - moved.lx, stepX, 2e-3);
    EXPECT_NEAR(next.ly - moved.ly, stepY, 2e-3);

    // A selection made anew starts over with one grid step.
    Click(At(0.22, 0.42));
    ASSERT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{original});
    Chord(VK_CONTROL, 'D');
    ASSERT_EQ(SurfaceFeatures(surface).size(), 4u);
    EXPECT_NEAR(SurfaceFeatureBox(Canvas()->Selection()[0]).lx - was.lx, GridX(), 1e-3);

    // The Duplicate is one step: Undo takes the last copy back, a second Undo redoes it, and
    // Undo again; the saved document holds what the surface holds.
    Undo();
    EXPECT_EQ(SurfaceFeatures(surface).size(), 3u);
    Undo();
    EXPECT_EQ(SurfaceFeatures(surface).size(), 4u);
    Undo();
    EXPECT_EQ(SurfaceFeatures(surface).size(), 3u);
    const std::string path = (dir / "duplicated.gwx").string();
    ASSERT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 1), 0);
    DesignDocument* back = nullptr;
    ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
    ASSERT_NE(back, nullptr);
    ModelObject* wallBack = back->world->root->GetMember(0);
    Surface* faceBack = wallBack != nullptr ? wallBack->GetSurface(face) : nullptr;
    ASSERT_NE(faceBack, nullptr);
    std::vector<SurfacePlaneBox> saved;
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < faceBack->CountFeatures(side); i++) {
            FixedPoint2 lo{}, hi{};
            faceBack->GetFeature(side, i)->GetPlaneBounds(&lo, &hi);
            saved.push_back({lo.x / 65536.0, lo.y / 65536.0, hi.x / 65536.0, hi.y / 65536.0});
        }
    delete back;
    ASSERT_EQ(saved.size(), 3u);
    for (const SurfacePlaneBox& box : {was, moved, next}) {
        const bool found = std::any_of(saved.begin(), saved.end(), [&](const SurfacePlaneBox& b) {
            return std::fabs(b.lx - box.lx) < 1e-3 && std::fabs(b.hy - box.hy) < 1e-3;
        });
        EXPECT_TRUE(found) << box.lx << ", " << box.hy;
    }
}

// The unit of the wall when the features are copied and when they are pasted, in metres (0 for
// none), and how much larger the copies come out.
struct SurfaceUnitCase {
    const char* name;
    double copiedIn, pastedIn, factor;
};

TEST_F(SurfaceEditorTest, FeaturesPastedOntoAnObjectOfAnotherUnitAreScaledToIt)
{
    const SurfaceUnitCase cases[] = {
        {"inches onto feet", 0.0254, 0.3048, 0.0254 / 0.3048},
        {"feet onto inches", 0.3048, 0.0254, 12.0},
        {"the same unit", 0.0254, 0.0254, 1.0},
        {"no unit either way", 0, 0, 1.0},
    };
    Open();
    Button(1);
    Drag(At(0.1, 0.1), At(0.2, 0.3));
    ASSERT_EQ(Canvas()->Selection().size(), 1u);
    DesignFeature* source = Canvas()->Selection()[0];
    const SurfacePlaneBox was = SurfaceFeatureBox(source);
    const auto setUnit = [this](double metres) {
        wall->ClearUnit();
        if (metres > 0) {
            wall->unit = new ModelUnit();
            wall->unit->SetScale(metres);
        }
    };
    for (const SurfaceUnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        setUnit(c.copiedIn);
        Canvas()->SelectItem(source, 0);
        Chord(VK_CONTROL, 'C');
        setUnit(c.pastedIn);
        Chord(VK_CONTROL, 'V');
        ASSERT_EQ(Canvas()->Selection().size(), 1u);
        DesignFeature* copy = Canvas()->Selection()[0];
        ASSERT_NE(copy, source);
        const SurfacePlaneBox got = SurfaceFeatureBox(copy);
        EXPECT_NEAR(got.hx - got.lx, (was.hx - was.lx) * c.factor, 2e-3);
        EXPECT_NEAR(got.hy - got.ly, (was.hy - was.ly) * c.factor, 2e-3);
        Undo();
        EXPECT_EQ(SurfaceFeatures(surface).size(), 1u);
    }

    // A record whose unit has no size is refused, with a message, and pastes nothing.
    setUnit(0.0254);
    Canvas()->SelectItem(source, 0);
    Chord(VK_CONTROL, 'C');
    ChunkStream* clip = GetClipboardStream();
    int32_t size = 0;
    clip->GetSize(&size);
    const auto* bytes = static_cast<uint8_t*>(clip->GetBuffer()->Lock());
    const std::string record(reinterpret_cast<const char*>(bytes), size_t(size));
    clip->GetBuffer()->Unlock();
    const size_t unitAt = record.find("UNIT");
    ASSERT_NE(unitAt, std::string::npos);
    ASSERT_LT(unitAt, record.find("FEAT", 4)) << "the unit comes before the features";
    // The chunk's double follows its tag and length: zeroed, it is a unit of no size.
    auto* writable = static_cast<uint8_t*>(clip->GetBuffer()->Lock());
    std::fill(writable + unitAt + 8, writable + unitAt + 16, uint8_t(0));
    clip->GetBuffer()->Unlock();
    ClearBoxLog();
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(SurfaceFeatures(surface).size(), 1u);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"The clipboard holds no features that can be pasted."});
}

// A pane of the Textures windoid as the canvas sees it while one of its cells is dragged.
class SurfaceTextureSource : public Pane, public TextureDragSource {
public:
    explicit SurfaceTextureSource(TextureEntry* texture) : texture_(texture) {}
    bool Dragging() const override { return true; }
    TextureEntry* DraggedTexture() const override { return texture_; }

private:
    TextureEntry* texture_;
};

class SurfaceTextureDropTest : public SurfaceEditorTest {
protected:
    // The drag released over a screen point of the canvas.
    void DropAt(SurfaceTextureSource* source, POINT screen)
    {
        RECT w;
        GetWindowRect(Canvas()->GetHWND(), &w);
        ASSERT_TRUE(Canvas()->AcceptsDrop(source));
        Canvas()->Drop(screen.x - w.left, screen.y - w.top, source, 0);
        Pump();
    }
};

// Which decals are selected, where the texture is dropped (a decal, or -1 the bare wall), and
// what takes it.
struct SurfaceDropCase {
    const char* name;
    std::vector<int> selected;
    int dropOn;
    std::vector<int> textured;
    bool wallTextured;
};

TEST_F(SurfaceTextureDropTest, ATextureDroppedOnADecalTexturesItOrItsSelectionOrTheBareWall)
{
    const SurfaceDropCase cases[] = {
        {"on an unselected decal", {0}, 1, {1}, false},
        {"on one of two selected decals", {0, 1}, 0, {0, 1}, false},
        {"on the bare wall", {1}, -1, {}, true},
    };
    Open();
    TextureEntry* slate = new TextureEntry(&Model()->textures);
    SurfaceTextureSource source(slate);
    Button(1);
    Drag(At(0.1, 0.2), At(0.3, 0.6));
    Drag(At(0.5, 0.2), At(0.7, 0.6));
    Button(0);
    const std::vector<DesignFeature*> decals = SurfaceFeatures(surface);
    ASSERT_EQ(decals.size(), 2u);
    const POINT onDecal[] = {At(0.2, 0.4), At(0.6, 0.4)};
    for (const SurfaceDropCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DesignFeature*> selected;
        Canvas()->SelectItem(nullptr, 0);
        for (int i : c.selected) {
            Canvas()->SelectItem(decals[size_t(i)], 4);
            selected.push_back(decals[size_t(i)]);
        }
        std::sort(selected.begin(), selected.end());
        Model()->SetDirty(0);
        DropAt(&source, c.dropOn >= 0 ? onDecal[c.dropOn] : At(0.4, 0.85));
        for (int i = 0; i < 2; i++) {
            const bool want = std::find(c.textured.begin(), c.textured.end(), i) != c.textured.end();
            EXPECT_EQ(decals[size_t(i)]->GetTexture(), want ? slate : nullptr) << "decal " << i;
        }
        EXPECT_EQ(surface->GetTexture(2), c.wallTextured ? slate : nullptr);
        std::vector<DesignFeature*> after = Canvas()->Selection();
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, selected) << "the selection is the same after the drop";
        EXPECT_TRUE(Model()->IsDirty());
        ASSERT_NE(Undo_CurrentGroup(), nullptr);
        EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Texture");
        // One step: Undo takes the texture off everything it was given to.
        Undo();
        for (DesignFeature* f : decals)
            EXPECT_EQ(f->GetTexture(), nullptr);
        EXPECT_EQ(surface->GetTexture(2), nullptr);
    }
}

// ---- The tools under the pointer, the Surface menu and hide and lock ----

class SurfaceToolsTest : public SurfaceEditorTest {
protected:
    // New decals take the colour bar's colour: a warm red, told apart from the grey stone.
    void Open()
    {
        SurfaceEditorTest::Open();
        ASSERT_NE(pane->colourBar, nullptr);
        pane->colourBar->SetColor(RGB16{0xC000, 0x3000, 0x3000});
    }
    // A person opens the menu (its items follow the selection) and picks the item; false when
    // the item is not there or greyed.
    bool MenuPick(const char* title, int item)
    {
        HWND frame = Frame()->GetHWND();
        SendMessageA(frame, WM_INITMENU, 0, 0);
        for (Menu* m : MenuBar::Menus()) {
            if (std::string(m->GetTitle()) != title)
                continue;
            if (item < 1 || item > m->ItemCount() || !(m->Item(item)->flags & 1))
                return false;
            SendMessageA(frame, WM_COMMAND, WPARAM(m->CommandId(item)), 0);
            Pump();
            return true;
        }
        return false;
    }
    // The document as a saved copy's bytes (uncompressed).
    std::string SavedBytes()
    {
        const std::string path = (dir / "tools.gwx").string();
        EXPECT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 0), 0);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The screen point of a plane point.
    POINT Screen(const FixedPoint2& p)
    {
        const POINT local = Canvas()->PlaneToPane(p);
        RECT w;
        GetWindowRect(Canvas()->GetHWND(), &w);
        return POINT{w.left + local.x, w.top + local.y};
    }
    POINT Screen(double x, double y)
    {
        return Screen(FixedPoint2{Fixed(std::lround(x * 65536)), Fixed(std::lround(y * 65536))});
    }
    // The colour the desktop shows at a screen point, 0xRRGGBB.
    uint32_t PixelAt(POINT at)
    {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        return shot.At(at.x, at.y) & 0xFFFFFF;
    }
    // A new rectangular decal (or opening) between two places given as fractions of the wall.
    DesignFeature* NewRectangle(double x0, double y0, double x1, double y1, bool opening = false)
    {
        Button(opening ? 4 : 3);
        Button(1);
        const size_t before = SurfaceFeatures(surface).size();
        Drag(At(x0, y0), At(x1, y1));
        const std::vector<DesignFeature*> all = SurfaceFeatures(surface);
        EXPECT_EQ(all.size(), before + 1);
        return Canvas()->Selection().size() == 1 ? Canvas()->Selection()[0] : nullptr;
    }
    // The outline's corners in the plane, through the feature's frame.
    std::vector<std::pair<double, double>> Corners(const DesignFeature* f)
    {
        std::vector<std::pair<double, double>> out;
        for (int32_t i = 0; i < f->CountPoints(); i++) {
            const FixedPoint2 p = f->frame->Apply2D(f->GetPoint(i));
            out.push_back({p.x / 65536.0, p.y / 65536.0});
        }
        return out;
    }
    // The middle of the feature's bounds, in the plane's fixed point.
    static FixedPoint2 Middle(const DesignFeature* f)
    {
        FixedPoint2 lo{}, hi{};
        f->GetPlaneBounds(&lo, &hi);
        return {lo.x + (hi.x - lo.x) / 2, lo.y + (hi.y - lo.y) / 2};
    }
    // The feature's place in its side's list.
    int32_t PlaceOf(DesignFeature* f)
    {
        const int side = surface->FindFeatureSide(f);
        return side >= 0 ? surface->features[side]->Find(&f) : -1;
    }
};

bool SurfaceToolsRed(uint32_t pixel)
{
    const int r = int(pixel >> 16) & 0xFF, g = int(pixel >> 8) & 0xFF;
    return r > 0x90 && g < 0x60;
}

// Each tool and command changes the feature as asked, is one step under its own name, and an
// Undo gives back the very bytes the document saved before it while a second Undo gives back
// those after it.
TEST_F(SurfaceToolsTest, EachToolIsOneNamedStepThatUndoAndRedoTakeBackAndRedoByteForByte)
{
    Open();
    struct ToolCase {
        const char* name;
        const char* step;
        std::function<void(DesignFeature*, SurfacePlaneBox)> act;
        std::function<void(DesignFeature*, SurfacePlaneBox)> check;
    };
    const ToolCase cases[] = {
        {"rotate a quarter turn", "Rotate",
            [&](DesignFeature* f, SurfacePlaneBox b) {
                Button(7);
                // The turn's pivot is the middle of the feature's bounds as the editor reckons
                // it; the press stands level with it, so that the pixels make a right angle.
                const POINT c = Screen(Middle(f));
                const POINT from{Screen(b.hx - 2, (b.ly + b.hy) / 2).x, c.y};
                // As far above the middle as the press was right of it: a quarter turn.
                Drag(from, POINT{c.x, c.y - (from.x - c.x)});
            },
            [&](DesignFeature* f, SurfacePlaneBox b) {
                const SurfacePlaneBox now = SurfaceFeatureBox(f);
                EXPECT_NEAR(now.hx - now.lx, b.hy - b.ly, 0.05);
                EXPECT_NEAR(now.hy - now.ly, b.hx - b.lx, 0.05);
                EXPECT_NEAR(now.lx + now.hx, b.lx + b.hx, 0.05);
                EXPECT_NEAR(now.ly + now.hy, b.ly + b.hy, 0.05);
                EXPECT_TRUE(f->IsRotated());
                EXPECT_LT(SurfaceWinding(f), 0) << "still clockwise";
            }},
        {"resize from the far corner", "Resize",
            [&](DesignFeature*, SurfacePlaneBox b) {
                Button(8);
                const POINT from = Screen(b.hx - 2, b.hy - 2);
                Drag(from, POINT{from.x + 30, from.y - 15});
            },
            [&](DesignFeature* f, SurfacePlaneBox b) {
                const SurfacePlaneBox now = SurfaceFeatureBox(f);
                // The pressed corner follows the pointer; the opposite one stays.
                EXPECT_NEAR(now.lx, b.lx, 0.05);
                EXPECT_NEAR(now.ly, b.ly, 0.05);
                const double zoom = Canvas()->GetZoom() / 65536.0;
                const double fx = (b.hx - 2 - b.lx + 30 / zoom) / (b.hx - 2 - b.lx);
                const double fy = (b.hy - 2 - b.ly + 15 / zoom) / (b.hy - 2 - b.ly);
                EXPECT_NEAR(now.hx - now.lx, (b.hx - b.lx) * fx, 0.3);
                EXPECT_NEAR(now.hy - now.ly, (b.hy - b.ly) * fy, 0.3);
                EXPECT_TRUE(f->IsScaled());
            }},
        {"add a corner above the top edge", "Add Corner",
            [&](DesignFeature*, SurfacePlaneBox b) {
                Button(9);
                const POINT from = Screen((b.lx + b.hx) / 2, b.hy);
                Drag(from, POINT{from.x, from.y - 20});
            },
            [&](DesignFeature* f, SurfacePlaneBox b) {
                ASSERT_EQ(f->CountPoints(), 5);
                EXPECT_EQ(f->shape, kShapeFree);
                const SurfacePlaneBox now = SurfaceFeatureBox(f);
                EXPECT_NEAR(now.hy - b.hy, 20 * 65536.0 / Canvas()->GetZoom(), 0.3);
                EXPECT_NEAR(now.hx, b.hx, 1e-3);
                EXPECT_LT(SurfaceWinding(f), 0);
            }},
        {"remove the low left corner", "Remove Corner",
            [&](DesignFeature*, SurfacePlaneBox b) {
                Button(9);
                Click(Screen(b.lx, b.ly));
            },
            [&](DesignFeature* f, SurfacePlaneBox b) {
                ASSERT_EQ(f->CountPoints(), 3);
                EXPECT_EQ(f->shape, kShapeFree);
                for (auto [x, y] : Corners(f))
                    EXPECT_FALSE(std::fabs(x - b.lx) < 1e-3 && std::fabs(y - b.ly) < 1e-3);
                EXPECT_LT(SurfaceWinding(f), 0);
            }},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        DesignFeature* f = NewRectangle(0.3, 0.25, 0.5, 0.8);
        ASSERT_NE(f, nullptr);
        const SurfacePlaneBox box = SurfaceFeatureBox(f);
        const int16_t shape = int16_t(f->shape);
        const std::vector<std::pair<double, double>> corners = Corners(f);
        const std::string before = SavedBytes();
        c.act(f, box);
        ASSERT_NE(Undo_CurrentGroup(), nullptr);
        EXPECT_STREQ(Undo_CurrentGroup()->GetName(), c.step);
        c.check(f, box);
        const std::string after = SavedBytes();
        EXPECT_NE(after, before);
        Undo();
        EXPECT_EQ(SavedBytes(), before) << "undone";
        EXPECT_EQ(f->shape, shape);
        EXPECT_EQ(Corners(f), corners);
        Undo();
        EXPECT_EQ(SavedBytes(), after) << "redone";
        c.check(f, box);
        // Out of the way of the next case.
        Button(0);
        Click(At(0.4, 0.5));
        ASSERT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{f});
        PostFrameCommand(kCommandDelete);
        Pump();
        ASSERT_TRUE(SurfaceFeatures(surface).empty());
    }
}

// Corners come and go only while the outline stays whole: a triangle keeps its three, and a new
// corner that would make the outline cross itself is refused; neither makes a step.
TEST_F(SurfaceToolsTest, ATriangleKeepsItsCornersAndNoCornerLeavesTheOutlineCrossingItself)
{
    Open();
    DesignFeature* f = NewRectangle(0.3, 0.25, 0.5, 0.8);
    ASSERT_NE(f, nullptr);
    const SurfacePlaneBox b = SurfaceFeatureBox(f);
    Button(9);
    Click(Screen(b.lx, b.ly));
    ASSERT_EQ(f->CountPoints(), 3);
    const uint64_t removed = Undo_GroupsMade();
    const std::vector<std::pair<double, double>> triangle = Corners(f);
    struct RefusedCase {
        const char* name;
        std::function<void()> act;
    };
    const RefusedCase refused[] = {
        {"a corner of the triangle", [&] { Click(Screen(triangle[0].first, triangle[0].second)); }},
        {"another corner", [&] { Click(Screen(triangle[1].first, triangle[1].second)); }},
        {"a new corner dragged across the far side",
            [&] {
                // The middle of the edge between the first two corners, pulled far out the
                // other side of the triangle: its two new edges would cross the third.
                const double mx = (triangle[0].first + triangle[1].first) / 2;
                const double my = (triangle[0].second + triangle[1].second) / 2;
                const double ox = triangle[2].first + (triangle[2].first - mx) * 2;
                const double oy = triangle[2].second + (triangle[2].second - my) * 2;
                Drag(Screen(mx, my), Screen(ox, oy));
            }},
    };
    for (const RefusedCase& c : refused) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(f->CountPoints(), 3);
        EXPECT_EQ(Corners(f), triangle);
        EXPECT_EQ(Undo_GroupsMade(), removed) << "no step";
        EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Remove Corner");
    }
}

// A hidden feature is neither drawn nor picked; a locked one is drawn but cannot be selected or
// moved; Ctrl with the Lock tool and Edit > Unlock All free it, Edit > Unhide All shows it, and
// each is one step that Undo takes back.
TEST_F(SurfaceToolsTest, HiddenFeaturesAreNotDrawnOrPickedAndLockedOnesCannotBeMoved)
{
    Open();
    DesignFeature* other = NewRectangle(0.7, 0.2, 0.9, 0.4);
    DesignFeature* f = NewRectangle(0.3, 0.25, 0.5, 0.8);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(other, nullptr);
    const POINT inside = At(0.4, 0.5);
    EXPECT_TRUE(SurfaceToolsRed(PixelAt(inside)));
    const SurfacePlaneBox box = SurfaceFeatureBox(f);

    // Hide: a click with the Hide tool.
    Button(10);
    Click(inside);
    EXPECT_TRUE(f->editFlags & kFeatureEditHidden);
    EXPECT_TRUE(Canvas()->Selection().empty());
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Hide");
    EXPECT_FALSE(SurfaceToolsRed(PixelAt(inside))) << "not drawn";
    Button(0);
    Click(inside);
    EXPECT_TRUE(Canvas()->Selection().empty()) << "not picked";
    Chord(VK_CONTROL, 'A');
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{other}) << "Select All leaves it";
    Click(At(0.6, 0.9));
    Undo();
    EXPECT_FALSE(f->editFlags & kFeatureEditHidden);
    EXPECT_TRUE(SurfaceToolsRed(PixelAt(inside)));
    Undo();
    EXPECT_TRUE(f->editFlags & kFeatureEditHidden);
    ASSERT_TRUE(MenuPick("Edit", EditMenu::kUnhideAll));
    EXPECT_FALSE(f->editFlags & kFeatureEditHidden);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Show All");
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{f}) << "comes back selected";
    EXPECT_TRUE(SurfaceToolsRed(PixelAt(inside)));
    // Edit > Hide Selected does what the tool does.
    ASSERT_TRUE(MenuPick("Edit", EditMenu::kHideSelected));
    EXPECT_TRUE(f->editFlags & kFeatureEditHidden);
    ASSERT_TRUE(MenuPick("Edit", EditMenu::kUnhideAll));
    // Ctrl with the Hide tool hides it from the 3-D view only, and a second time shows it there.
    Button(10);
    Drag(inside, inside, VK_CONTROL);
    EXPECT_EQ(f->hidden3D, 1);
    EXPECT_FALSE(f->editFlags & kFeatureEditHidden);
    EXPECT_TRUE(SurfaceToolsRed(PixelAt(inside))) << "still drawn here";
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Hide in 3-D View");
    Drag(inside, inside, VK_CONTROL);
    EXPECT_EQ(f->hidden3D, 0);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Show in 3-D View");
    Undo();
    EXPECT_EQ(f->hidden3D, 1);
    Undo();
    EXPECT_EQ(f->hidden3D, 0);

    // Lock: still drawn, out of reach of the Select tool, its drags and Select All.
    Button(11);
    Click(inside);
    EXPECT_TRUE(f->editFlags & 1);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Lock");
    EXPECT_TRUE(SurfaceToolsRed(PixelAt(inside))) << "drawn";
    Button(0);
    Drag(inside, At(0.7, 0.3));
    SurfacePlaneBox now = SurfaceFeatureBox(f);
    EXPECT_NEAR(now.lx, box.lx, 1e-6);
    EXPECT_NEAR(now.ly, box.ly, 1e-6);
    EXPECT_TRUE(Canvas()->Selection().empty());
    Chord(VK_CONTROL, 'A');
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{other});
    Click(At(0.6, 0.9));
    TestKeyPress(VK_RIGHT);
    Pump();
    EXPECT_NEAR(SurfaceFeatureBox(f).lx, box.lx, 1e-6) << "no nudge either";
    for (int tool : {7, 8, 9}) {
        Button(tool);
        Drag(inside, At(0.7, 0.3));
        EXPECT_EQ(Corners(f).size(), 4u);
        EXPECT_NEAR(SurfaceFeatureBox(f).hx, box.hx, 1e-6);
    }
    // Ctrl with the Lock tool reaches it and unlocks it, selected; Undo locks it again.
    Button(11);
    Click(inside);
    Drag(inside, inside, VK_CONTROL);
    EXPECT_FALSE(f->editFlags & 1);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Unlock");
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{f});
    Undo();
    EXPECT_TRUE(f->editFlags & 1);
    // Locked again by the Undo, it is out of the selection the keys and commands act on.
    TestKeyPress(VK_RIGHT);
    Pump();
    EXPECT_NEAR(SurfaceFeatureBox(f).lx, box.lx, 1e-6) << "the arrow keys leave it";
    EXPECT_FALSE(MenuPick("Surface", SurfaceMenu::kBringToFront));
    ASSERT_TRUE(MenuPick("Edit", EditMenu::kUnlockAll));
    EXPECT_FALSE(f->editFlags & 1);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Unlock All");
    Button(0);
    Drag(inside, At(0.6, 0.5));
    EXPECT_GT(SurfaceFeatureBox(f).lx, box.lx + 1) << "movable again";
}

// WM_PAINTs the surface canvas was served while counted.
struct SurfacePaintCount {
    HWND hwnd = nullptr;
    WNDPROC old = nullptr;
    int paints = 0;
};
SurfacePaintCount g_surfacePaints;

LRESULT CALLBACK SurfaceCountPaints(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT && hwnd == g_surfacePaints.hwnd)
        g_surfacePaints.paints++;
    return CallWindowProcA(g_surfacePaints.old, hwnd, msg, wParam, lParam);
}

// A drag is drawn once per move when the queue is taken, not again and again while the button
// rests: the held button's repeats leave the canvas and what the screen shows as they are.
TEST_F(SurfaceToolsTest, ARestingDragPaintsOnceAMoveAndNotWhileThePointerRests)
{
    Open();
    DesignFeature* f = NewRectangle(0.3, 0.25, 0.5, 0.8);
    ASSERT_NE(f, nullptr);
    const SurfacePlaneBox box = SurfaceFeatureBox(f);
    Button(0);
    HWND canvas = Canvas()->GetHWND();
    g_surfacePaints = SurfacePaintCount{canvas, nullptr, 0};
    g_surfacePaints.old = (WNDPROC)SetWindowLongPtrA(canvas, GWLP_WNDPROC, (LONG_PTR)SurfaceCountPaints);
    auto shot = [canvas] {
        TestImage image;
        EXPECT_TRUE(TestCaptureWindow(canvas, &image));
        return image.pixels;
    };

    const POINT from = At(0.4, 0.5), to = At(0.7, 0.4);
    TestMouseMove(from.x, from.y);
    TestMouseDown(from.x, from.y);
    Pump();
    const std::vector<uint32_t> pressed = shot();
    const int atPress = g_surfacePaints.paints;
    // Many repeats of the resting button: nothing to draw again.
    for (int i = 0; i < 3; i++)
        Pump();
    EXPECT_EQ(g_surfacePaints.paints, atPress);
    EXPECT_EQ(shot(), pressed);

    TestMouseMove(to.x, to.y);
    Pump();
    EXPECT_EQ(g_surfacePaints.paints, atPress + 1) << "one paint for the move";
    const std::vector<uint32_t> moved = shot();
    EXPECT_NE(moved, pressed) << "the outline where the drop would leave the decal";
    for (int i = 0; i < 3; i++)
        Pump();
    EXPECT_EQ(g_surfacePaints.paints, atPress + 1) << "none while the pointer rests";
    EXPECT_EQ(shot(), moved);

    TestMouseUp(to.x, to.y);
    Pump();
    SetWindowLongPtrA(canvas, GWLP_WNDPROC, (LONG_PTR)g_surfacePaints.old);
    EXPECT_GT(SurfaceFeatureBox(f).lx, box.lx + 1) << "the drop moved it";
    EXPECT_TRUE(SurfaceToolsRed(PixelAt(At(0.65, 0.4))));
}

// The stacking order: what stands in front covers what is behind on the pane, and the saved
// document keeps the order; each command is a step.
TEST_F(SurfaceToolsTest, StackingOrderChangesTheDrawingAndTheSavedDocument)
{
    Open();
    DesignFeature* opening = NewRectangle(0.2, 0.2, 0.5, 0.6, true);
    DesignFeature* decal = NewRectangle(0.35, 0.3, 0.65, 0.7);
    DesignFeature* third = NewRectangle(0.7, 0.1, 0.9, 0.3);
    ASSERT_TRUE(opening != nullptr && decal != nullptr && third != nullptr);
    const POINT overlap = At(0.42, 0.45);
    // Drawn in list order: the decal, made later, covers the opening.
    EXPECT_EQ(PlaceOf(opening), 0);
    EXPECT_EQ(PlaceOf(decal), 1);
    EXPECT_TRUE(SurfaceToolsRed(PixelAt(overlap)));
    const std::string before = SavedBytes();

    Button(0);
    Click(At(0.25, 0.25));
    ASSERT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{opening});
    struct OrderCase {
        int item;
        const char* step;
        int32_t openingPlace;
    };
    const OrderCase cases[] = {
        {SurfaceMenu::kBringToFront, "Bring to Front", 2},
        {SurfaceMenu::kSendBackward, "Send Backward", 1},
        {SurfaceMenu::kSendToBack, "Send to Back", 0},
        {SurfaceMenu::kBringForward, "Bring Forward", 1},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.step);
        const int32_t was = PlaceOf(opening);
        ASSERT_TRUE(MenuPick("Surface", c.item));
        EXPECT_EQ(PlaceOf(opening), c.openingPlace);
        EXPECT_STREQ(Undo_CurrentGroup()->GetName(), c.step);
        // In front of the decal the opening shows black where they overlap.
        EXPECT_EQ(SurfaceToolsRed(PixelAt(overlap)), PlaceOf(opening) < PlaceOf(decal));
        Undo();
        EXPECT_EQ(PlaceOf(opening), was);
        Undo();
        EXPECT_EQ(PlaceOf(opening), c.openingPlace);
    }
    // Two selected neighbours step forward together past the third: [decal, opening, third]
    // becomes [third, decal, opening].
    ASSERT_EQ(PlaceOf(third), 2);
    Click(At(0.6, 0.65));
    TestKeyDown(VK_SHIFT);
    Click(At(0.25, 0.25));
    TestKeyUp(VK_SHIFT);
    ASSERT_EQ(Canvas()->Selection().size(), 2u);
    ASSERT_TRUE(MenuPick("Surface", SurfaceMenu::kBringForward));
    EXPECT_EQ(PlaceOf(third), 0);
    EXPECT_EQ(PlaceOf(decal), 1);
    EXPECT_EQ(PlaceOf(opening), 2);
    EXPECT_FALSE(SurfaceToolsRed(PixelAt(overlap)));
    // The saved document keeps the order: read back, the opening is still in front.
    const std::string after = SavedBytes();
    EXPECT_NE(after, before);
    DesignDocument* back = nullptr;
    ASSERT_EQ(OpenDocumentFile((dir / "tools.gwx").string().c_str(), &back), 0);
    ASSERT_NE(back, nullptr);
    ModelObject* wallBack = back->world->root->GetMember(0);
    Surface* faceBack = wallBack != nullptr ? wallBack->GetSurface(face) : nullptr;
    ASSERT_NE(faceBack, nullptr);
    ASSERT_EQ(faceBack->CountFeatures(1), 3);
    EXPECT_FALSE(faceBack->GetFeature(1, 0)->IsOpening());
    EXPECT_FALSE(faceBack->GetFeature(1, 1)->IsOpening());
    EXPECT_TRUE(faceBack->GetFeature(1, 2)->IsOpening());
    delete back;
}

// The side a feature lies on: moved to the other side it leaves the selection and the reach of
// the side shown, and shows from there; the number of a polygon's corners; a turn and a resize
// taken back. Each from the Surface menu, each one step.
TEST_F(SurfaceToolsTest, TheSurfaceMenuMovesFeaturesToASideSetsCornersAndTakesTransformsBack)
{
    Open();
    DesignFeature* f = NewRectangle(0.3, 0.25, 0.5, 0.8);
    ASSERT_NE(f, nullptr);
    const POINT inside = At(0.4, 0.5);
    EXPECT_EQ(surface->FindFeatureSide(f), 1);
    ASSERT_TRUE(MenuPick("Surface", SurfaceMenu::kOtherSideOnly));
    EXPECT_EQ(surface->FindFeatureSide(f), 0) << "the outside is shown: the inside is the other";
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Side");
    EXPECT_TRUE(Canvas()->Selection().empty());
    Button(0);
    Click(inside);
    EXPECT_TRUE(Canvas()->Selection().empty()) << "out of reach from the outside";
    Button(6);
    Click(At(0.4, 0.5)); // where the wall's inside shows it, mirrored
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{f});
    ASSERT_TRUE(MenuPick("Surface", SurfaceMenu::kBothSides));
    EXPECT_EQ(surface->FindFeatureSide(f), 1);
    Undo();
    EXPECT_EQ(surface->FindFeatureSide(f), 0);
    Undo();
    ASSERT_TRUE(MenuPick("Surface", SurfaceMenu::kThisSideOnly));
    EXPECT_EQ(surface->FindFeatureSide(f), 0);
    Button(5);
    EXPECT_FALSE(MenuPick("Surface", SurfaceMenu::kThisSideOnly)) << "nothing selected";

    // Number of Sides... asks, for the selection's regular polygons only.
    Button(3);
    Button(2);
    Drag(At(0.75, 0.5), At(0.85, 0.5));
    ASSERT_EQ(Canvas()->Selection().size(), 1u);
    DesignFeature* round = Canvas()->Selection()[0];
    ASSERT_EQ(round->CountPoints(), pane->GetPolygonSides());
    OnNextBox([](ModalDialog* d) {
        for (HWND h : d->Controls()) {
            char cls[32] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (std::string(cls) == "Edit" || std::string(cls) == "EDIT")
                SetWindowTextA(h, "5");
        }
        TestKeyPress(VK_RETURN);
    });
    ASSERT_TRUE(MenuPick("Surface", SurfaceMenu::kNumberOfSides));
    EXPECT_EQ(round->CountPoints(), 5);
    EXPECT_EQ(round->shape, kShapeRegular);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Sides");
    Undo();
    EXPECT_EQ(round->CountPoints(), pane->GetPolygonSides());
    Undo();
    EXPECT_EQ(round->CountPoints(), 5);

    // A turn and a resize, then taken back from the menu.
    DesignFeature* g = NewRectangle(0.1, 0.1, 0.25, 0.3);
    ASSERT_NE(g, nullptr);
    const SurfacePlaneBox box = SurfaceFeatureBox(g);
    EXPECT_FALSE(MenuPick("Surface", SurfaceMenu::kNumberOfSides)) << "not for a rectangle";
    EXPECT_FALSE(MenuPick("Surface", SurfaceMenu::kResetRotation)) << "nothing to take back";
    Button(7);
    const POINT c = Screen((box.lx + box.hx) / 2, (box.ly + box.hy) / 2);
    const POINT from = Screen(box.hx - 1, (box.ly + box.hy) / 2);
    Drag(from, POINT{c.x, c.y - (from.x - c.x)});
    ASSERT_TRUE(g->IsRotated());
    ASSERT_TRUE(MenuPick("Surface", SurfaceMenu::kResetRotation));
    EXPECT_FALSE(g->IsRotated());
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Unrotate");
    Button(8);
    const POINT corner = Screen(box.hx - 1, box.hy - 1);
    Drag(corner, POINT{corner.x + 20, corner.y - 20});
    ASSERT_TRUE(g->IsScaled());
    ASSERT_TRUE(MenuPick("Surface", SurfaceMenu::kResetSize));
    EXPECT_FALSE(g->IsScaled());
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Unscale");
    Undo();
    EXPECT_TRUE(g->IsScaled());
}

// A decal in front of an opening closes the opening where it covers it; sent behind it, the
// opening is open there again: the exported map follows the stacking order.
TEST_F(SurfaceToolsTest, TheExportedWallFollowsTheStackingOrderOfADecalOverAnOpening)
{
    Open();
    const std::string path = (dir / "stacked.map").string();
    ASSERT_EQ(ExportDocumentMap(Model(), path, MapExportSetup(), 0), kMapExportDone);
    const std::vector<SurfaceMapBrush> plain = SurfaceReadBrushes(path);
    ASSERT_FALSE(plain.empty());
    // The map's extent of the plain wall maps the model's points onto the map's.
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const SurfaceMapBrush& b : plain)
        for (const auto& p : b.planes)
            for (int i = 0; i < 9; i++) {
                lo[i % 3] = std::min(lo[i % 3], p[size_t(i)]);
                hi[i % 3] = std::max(hi[i % 3], p[size_t(i)]);
            }
    const double size[3] = {128, 16, 96};
    auto solid = [&](double x, double y, double z) {
        EXPECT_EQ(ExportDocumentMap(Model(), path, MapExportSetup(), 0), kMapExportDone);
        const double m[3] = {x, y, z};
        double q[3];
        for (int i = 0; i < 3; i++)
            q[i] = lo[i] + (hi[i] - lo[i]) * m[i] / size[i];
        return SurfaceAnyBrushHolds(SurfaceReadBrushes(path), q[0], q[1], q[2]);
    };
    DesignFeature* door = NewRectangle(0.3, 0.0, 0.55, 0.7, true);
    DesignFeature* decal = NewRectangle(0.35, 0.2, 0.5, 0.5);
    ASSERT_TRUE(door != nullptr && decal != nullptr);
    double c[3] = {0, -0.6, 0};
    for (int32_t i = 0; i < decal->worldPoints->GetCount(); i++) {
        FixedPoint3 p{};
        decal->worldPoints->GetItem(i, &p);
        c[0] += p.x / 65536.0 / decal->worldPoints->GetCount();
        c[2] += p.z / 65536.0 / decal->worldPoints->GetCount();
    }
    const bool inFront = solid(c[0], c[1], c[2]);
    ASSERT_TRUE(MenuPick("Surface", SurfaceMenu::kSendToBack));
    const bool behind = solid(c[0], c[1], c[2]);
    EXPECT_TRUE(inFront) << "the decal in front covers the opening";
    EXPECT_FALSE(behind) << "behind the opening it shows nowhere";
    Undo();
    EXPECT_EQ(solid(c[0], c[1], c[2]), inFront);
}

// A rectangle drawn from any of its corners reshapes the same: its top edge pulled up raises the
// top alone, its right edge pulled out widens it alone.
TEST_F(SurfaceToolsTest, ARectangleDrawnFromAnyCornerReshapesByItsEdges)
{
    Open();
    struct DrawnCase {
        const char* name;
        double x0, y0, x1, y1;
    };
    const DrawnCase cases[] = {
        {"low left to high right", 0.1, 0.1, 0.3, 0.4},
        {"high right to low left", 0.75, 0.4, 0.55, 0.1},
        {"high left to low right", 0.6, 0.9, 0.8, 0.6},
        {"low right to high left", 0.3, 0.6, 0.1, 0.9},
    };
    for (const DrawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        DesignFeature* f = NewRectangle(c.x0, c.y0, c.x1, c.y1);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->shape, kShapeRectangle);
        const SurfacePlaneBox b = SurfaceFeatureBox(f);
        const double step = 10 * 65536.0 / Canvas()->GetZoom();
        Button(0);
        const POINT top = Screen(FixedPoint2{Middle(f).x, Fixed(std::lround(b.hy * 65536))});
        Drag(top, POINT{top.x, top.y - 10});
        SurfacePlaneBox now = SurfaceFeatureBox(f);
        EXPECT_NEAR(now.hy - b.hy, step, 1e-3);
        EXPECT_NEAR(now.ly, b.ly, 1e-3);
        EXPECT_NEAR(now.hx - now.lx, b.hx - b.lx, 1e-3);
        const POINT right = Screen(FixedPoint2{Fixed(std::lround(now.hx * 65536)), Middle(f).y});
        Drag(right, POINT{right.x + 10, right.y});
        now = SurfaceFeatureBox(f);
        EXPECT_NEAR(now.hx - b.hx, step, 1e-3);
        EXPECT_NEAR(now.lx, b.lx, 1e-3);
        EXPECT_NEAR(now.hy - b.hy, step, 1e-3);
        EXPECT_EQ(f->shape, kShapeRectangle);
        EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Reshape");
    }
}

// A turn dragged counter-clockwise turns the feature counter-clockwise as the pane shows it, from
// the outside and from the mirrored inside alike.
TEST_F(SurfaceToolsTest, ARotateDragTurnsTheWayThePointerGoesFromEitherSide)
{
    Open();
    DesignFeature* f = NewRectangle(0.3, 0.25, 0.5, 0.8);
    ASSERT_NE(f, nullptr);
    struct TurnCase {
        const char* side;
        int button;
    };
    const TurnCase cases[] = {{"outside", 5}, {"inside", 6}};
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.side);
        Button(c.button);
        Button(0);
        Click(At(0.4, 0.5));
        ASSERT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{f});
        const SurfacePlaneBox b = SurfaceFeatureBox(f);
        const POINT pivot = Screen((b.lx + b.hx) / 2, (b.ly + b.hy) / 2);
        std::vector<POINT> was;
        for (auto [x, y] : Corners(f))
            was.push_back(Screen(x, y));
        Button(7);
        const POINT from = Screen(b.hx - 2, (b.ly + b.hy) / 2);
        // From beside the pivot to as far above that point: an eighth of a turn, counter-
        // clockwise on screen whichever side is shown (a quarter would look the same both ways
        // on a rectangle).
        const int r = from.x - pivot.x;
        Drag(from, POINT{from.x, pivot.y - r});
        std::vector<POINT> now;
        for (auto [x, y] : Corners(f))
            now.push_back(Screen(x, y));
        const double k = std::sqrt(0.5);
        for (const POINT& p : was) {
            // Counter-clockwise on a pane whose y runs down.
            const double dx = p.x - pivot.x, dy = p.y - pivot.y;
            const POINT want{pivot.x + int(std::lround(k * (dx + dy))),
                pivot.y + int(std::lround(k * (dy - dx)))};
            const bool found = std::any_of(now.begin(), now.end(), [&](const POINT& q) {
                return std::abs(q.x - want.x) <= 2 && std::abs(q.y - want.y) <= 2;
            });
            EXPECT_TRUE(found) << p.x << "," << p.y << " should come to " << want.x << ","
                               << want.y;
        }
        Undo();
    }
}

} // namespace

// ---- Double clicks on the strip's tools, and the Hide and Lock bands ----

class SurfaceStripTest : public SurfaceToolsTest {
protected:
    // Two presses on the control's button within the double-click time, a modifier held.
    void DoubleButton(int index, int modifier = 0)
    {
        const POINT at = SurfaceControlPoint(pane, SurfaceControl(index));
        ASSERT_GE(at.x, 0) << "control " << index << " is on the screen";
        TestAdvanceClock(1000);
        if (modifier)
            TestKeyDown(modifier);
        TestMouseMove(at.x, at.y);
        TestClick(at.x, at.y);
        TestClick(at.x, at.y);
        Pump();
        if (modifier)
            TestKeyUp(modifier);
    }
    // The wall's features hidden, hidden from the 3-D view only, and locked.
    std::vector<DesignFeature*> Flagged(int which)
    {
        std::vector<DesignFeature*> out;
        for (DesignFeature* f : SurfaceFeatures(surface))
            if (which == 2 ? (f->editFlags & kFeatureEditHidden) != 0
                    : which == 3 ? f->hidden3D != 0
                                 : (f->editFlags & 1) != 0)
                out.push_back(f);
        return out;
    }
};

// A double click on Select selects every feature within reach; on Rotate and Resize it takes
// the selection's turn and stretch back; on Hide and Lock it brings every hidden or locked
// feature back (Ctrl: into the 3-D view). Each change is one named step Undo takes back.
TEST_F(SurfaceStripTest, ADoubleClickedToolTakesBackWhatTheToolDoes)
{
    Open();
    DesignFeature* a = NewRectangle(0.1, 0.2, 0.3, 0.5);
    DesignFeature* b = NewRectangle(0.6, 0.2, 0.8, 0.5);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    const POINT inA = At(0.2, 0.35), inB = At(0.7, 0.35), bare = At(0.45, 0.8);
    struct StripCase {
        const char* name;
        int button;
        int modifier;
        std::function<void()> before;
        const char* step; // null: selects, makes no step
        std::function<void()> check;
    };
    const StripCase cases[] = {
        {"Select selects all", 0, 0, [&] { Button(0); Click(bare); }, nullptr,
            [&] {
                std::vector<DesignFeature*> sel = Canvas()->Selection();
                std::sort(sel.begin(), sel.end());
                std::vector<DesignFeature*> both{a, b};
                std::sort(both.begin(), both.end());
                EXPECT_EQ(sel, both);
            }},
        {"Rotate unrotates", 7, 0,
            [&] {
                Button(0);
                Click(bare);
                Click(inA);
                ASSERT_EQ(Canvas()->Selection().size(), 1u);
                Button(7);
                const SurfacePlaneBox box = SurfaceFeatureBox(a);
                const POINT c = Screen((box.lx + box.hx) / 2, (box.ly + box.hy) / 2);
                const POINT from = Screen(box.hx - 2, (box.ly + box.hy) / 2);
                Drag(from, POINT{c.x, c.y - (from.x - c.x)});
                ASSERT_TRUE(a->IsRotated());
            },
            "Unrotate", [&] { EXPECT_FALSE(a->IsRotated()); }},
        {"Resize unscales", 8, 0,
            [&] {
                Button(0);
                Click(bare);
                Click(inB);
                ASSERT_EQ(Canvas()->Selection().size(), 1u);
                Button(8);
                const SurfacePlaneBox box = SurfaceFeatureBox(b);
                const POINT from = Screen(box.hx - 2, box.hy - 2);
                Drag(from, POINT{from.x + 20, from.y - 10});
                ASSERT_TRUE(b->IsScaled());
            },
            "Unscale", [&] { EXPECT_FALSE(b->IsScaled()); }},
        {"Hide shows all", 10, 0,
            [&] {
                Button(10);
                Click(inA);
                Click(inB);
                ASSERT_EQ(Flagged(2).size(), 2u);
                EXPECT_FALSE(SurfaceToolsRed(PixelAt(inA)));
            },
            "Show All",
            [&] {
                EXPECT_TRUE(Flagged(2).empty());
                EXPECT_TRUE(SurfaceToolsRed(PixelAt(inA))) << "drawn again";
                EXPECT_TRUE(SurfaceToolsRed(PixelAt(inB)));
            }},
        {"Ctrl+Hide shows all in the 3-D view", 10, VK_CONTROL,
            [&] {
                Button(10);
                Drag(inA, inA, VK_CONTROL);
                Drag(inB, inB, VK_CONTROL);
                ASSERT_EQ(Flagged(3).size(), 2u);
            },
            "Show All in 3-D View", [&] { EXPECT_TRUE(Flagged(3).empty()); }},
        {"Lock unlocks all", 11, 0,
            [&] {
                Button(11);
                Click(inA);
                Click(inB);
                ASSERT_EQ(Flagged(1).size(), 2u);
            },
            "Unlock All", [&] { EXPECT_TRUE(Flagged(1).empty()); }},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const uint64_t last = Undo_GroupsMade();
        const std::string before = SavedBytes();
        DoubleButton(c.button, c.modifier);
        c.check();
        if (c.step == nullptr) {
            EXPECT_EQ(Undo_GroupsMade(), last) << "no step";
            continue;
        }
        ASSERT_NE(Undo_GroupsMade(), last);
        EXPECT_STREQ(Undo_CurrentGroup()->GetName(), c.step);
        Undo();
        EXPECT_EQ(SavedBytes(), before) << "undone";
        Undo();
        c.check();
    }
}

// A band drawn with the Hide tool hides what it encloses and nothing it only touches; with the
// Lock tool it locks them, and with Ctrl and the Lock tool it unlocks the locked ones it
// encloses; with Ctrl and the Hide tool it hides them from the 3-D view. One step each.
TEST_F(SurfaceStripTest, AHideOrLockBandActsOnTheFeaturesItEncloses)
{
    Open();
    DesignFeature* a = NewRectangle(0.1, 0.2, 0.25, 0.45);
    DesignFeature* b = NewRectangle(0.35, 0.2, 0.5, 0.45);
    DesignFeature* c = NewRectangle(0.7, 0.2, 0.9, 0.45);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    const POINT inA = At(0.17, 0.3), inB = At(0.42, 0.3), inC = At(0.8, 0.3);
    // Around a and b from the bare wall, across c's left part only.
    const POINT from = At(0.05, 0.1), to = At(0.75, 0.55);
    struct BandCase {
        const char* name;
        int button;
        int modifier;
        int which; // what the check counts: 2 hidden, 3 hidden from the 3-D view, 1 locked
        const char* step;
        size_t flaggedAfter;
    };
    const BandCase cases[] = {
        {"Hide", 10, 0, 2, "Hide", 2},
        {"Hide in 3-D View", 10, VK_CONTROL, 3, "Hide in 3-D View", 2},
        {"Lock", 11, 0, 1, "Lock", 2},
        {"Unlock", 11, VK_CONTROL, 1, "Unlock", 0},
    };
    for (const BandCase& k : cases) {
        SCOPED_TRACE(k.name);
        Button(k.button);
        const uint64_t last = Undo_GroupsMade();
        const std::string before = SavedBytes();
        const std::vector<DesignFeature*> was = Flagged(k.which);
        Drag(from, to, k.modifier);
        ASSERT_NE(Undo_GroupsMade(), last) << "one step";
        EXPECT_STREQ(Undo_CurrentGroup()->GetName(), k.step);
        const std::vector<DesignFeature*> now = Flagged(k.which);
        EXPECT_EQ(now.size(), k.flaggedAfter);
        EXPECT_EQ(std::count(now.begin(), now.end(), c), 0) << "c is only crossed";
        if (k.which == 2) {
            EXPECT_FALSE(SurfaceToolsRed(PixelAt(inA)));
            EXPECT_FALSE(SurfaceToolsRed(PixelAt(inB)));
            EXPECT_TRUE(SurfaceToolsRed(PixelAt(inC)));
        }
        Undo();
        EXPECT_EQ(SavedBytes(), before) << "undone";
        EXPECT_EQ(Flagged(k.which), was);
        Undo();
        EXPECT_EQ(Flagged(k.which).size(), k.flaggedAfter) << "redone";
        if (k.which == 2) {
            // Back for the next case.
            ASSERT_TRUE(MenuPick("Edit", EditMenu::kUnhideAll));
        }
    }
    // A band over bare wall alone makes no step.
    Button(10);
    const uint64_t last = Undo_GroupsMade();
    Drag(At(0.05, 0.6), At(0.3, 0.9));
    EXPECT_EQ(Undo_GroupsMade(), last);
}

// ---- A texture double-clicked in the Textures windoid ----

class SurfaceChosenTextureTest : public SurfaceEditorTest {
protected:
    void SetUp() override
    {
        SurfaceEditorTest::SetUp();
        InstallTexturePanes();
        InstallGridworkTextures();
    }
    void TearDown() override
    {
        SurfaceEditorTest::TearDown();
        RemoveTexturePanes();
        RemoveGridworkTextures();
    }
    // The Textures windoid shown, the cell chosen there by single clicks.
    void ChooseInTextures(int cell)
    {
        ShowTexturesWindoid(Frame(), 3);
        Pump();
        textures = FindTextureList(Front());
        ASSERT_NE(textures, nullptr);
        ASSERT_GT(textures->CellCount(), cell);
        ClickCell(cell, 1);
        ClickCell(cell, 1);
    }
    void ClickCell(int cell, int clicks)
    {
        texturecells::QueueClicks(textures, cell, clicks);
        Pump();
    }
    DesignWindowChild* design = nullptr;
    TextureListPane* textures = nullptr;
};

// The texture double-clicked goes where the active window has its selection: the surface
// editor's selected decal (or, with the bare surface selected, the side shown), or, once the
// editor has given the design view its window back, the design view's selected objects; never
// into the design view that waits aside while the editor holds its window. One step each.
TEST_F(SurfaceChosenTextureTest, ADoubleClickedTextureGoesOntoTheActiveWindowsSelection)
{
    Open();
    auto* slate = new TextureEntry(&Model()->textures);
    slate->SetName("slate");
    Button(1);
    Drag(At(0.1, 0.2), At(0.3, 0.6));
    Drag(At(0.5, 0.2), At(0.7, 0.6));
    const std::vector<DesignFeature*> decals = SurfaceFeatures(surface);
    ASSERT_EQ(decals.size(), 2u);
    Button(0);
    Click(At(0.2, 0.4));
    ASSERT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{decals[0]});
    design = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(design, nullptr);
    auto* designCanvas = dynamic_cast<DesignCanvas*>(design->GetViewPane()->GetCanvas());
    ASSERT_NE(designCanvas, nullptr);
    SelectObjects(designCanvas, {wall});
    ChooseInTextures(1);
    ASSERT_EQ(Textures().CurrentTexture(Model()), slate);

    // The surface editor in front: its selected decal alone takes it.
    pane->GetChild()->BringToFront();
    Pump();
    uint64_t before = Undo_GroupsMade();
    ClickCell(1, 2);
    EXPECT_EQ(decals[0]->GetTexture(), slate);
    EXPECT_EQ(decals[1]->GetTexture(), nullptr);
    EXPECT_EQ(wall->GetTexture(0), nullptr) << "the design view waiting aside is not at work";
    EXPECT_EQ(wall->GetTexture(2), nullptr);
    ASSERT_NE(Undo_GroupsMade(), before);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Texture");
    Undo();
    EXPECT_EQ(decals[0]->GetTexture(), nullptr);

    // The bare surface selected (below the decals, clear of the windoid): the side shown takes
    // it.
    Click(At(0.4, 0.85));
    ASSERT_TRUE(Canvas()->Selection().empty());
    ASSERT_TRUE(Canvas()->IsSurfaceSelected());
    ClickCell(1, 2);
    EXPECT_EQ(surface->GetTexture(2), slate);
    EXPECT_EQ(decals[0]->GetTexture(), nullptr);
    Undo();
    EXPECT_EQ(surface->GetTexture(2), nullptr);

    // The design view given its window back and in front: the wall takes it on both sides.
    Button(kSurfaceReturnButton);
    Pump();
    ASSERT_EQ(FindSurfaceEditor(Model()), nullptr);
    design->BringToFront();
    Pump();
    before = Undo_GroupsMade();
    ClickCell(1, 2);
    EXPECT_EQ(wall->GetTexture(0), slate);
    EXPECT_EQ(wall->GetTexture(2), slate);
    EXPECT_EQ(decals[0]->GetTexture(), nullptr);
    ASSERT_NE(Undo_GroupsMade(), before);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Texture");
    design->BringToFront();
    Pump();
    Undo();
    EXPECT_EQ(wall->GetTexture(2), nullptr);
}

// ---- The editor as a view pane: opened from a design view, drawing, snapping, colours, return --

class SurfacePaneTest : public SurfaceEditorTest {
protected:
    void TearDown() override
    {
        SurfaceEditorTest::TearDown();
        if (texturePanes_) {
            RemoveTexturePanes();
            RemoveGridworkTextures();
        }
    }
    // The Textures windoid's panes, as the running editor has them.
    void UseTexturePanes()
    {
        InstallTexturePanes();
        InstallGridworkTextures();
        texturePanes_ = true;
    }
    bool texturePanes_ = false;
    // The wall in the top view, its front edge clicked with the design view's Edit Surface tool
    // (chosen on its palette): the editor opens on the wall's front face.
    void OpenFromDesignView()
    {
        ASSERT_EQ(Start(""), 0);
        AddWall();
        Pump();
        design = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        ASSERT_NE(design, nullptr);
        designWindow = design->GetDesignWindow();
        ASSERT_NE(designWindow, nullptr);
        designPanes = designWindow->Panes();
        designCaption = Caption(designWindow->GetHWND());
        ViewPane* view = design->GetViewPane();
        const POINT tool = SurfacePaletteButtonPoint(view->toolPane, kToolEditSurface);
        ASSERT_GE(tool.x, 0) << "the Edit Surface tool is on the design view's palette";
        Click(tool);
        ASSERT_EQ(view->GetCurrentTool(), 61);
        ViewCanvas* c = view->GetCanvas();
        const FixedPoint2 edge
            = c->GetViewState()->ProjectPoint(FixedPoint3{64 << 16, 0, 48 << 16});
        const ScrollPoint at = c->WorldToScreen(edge.x, edge.y, 1);
        POINT p{at.x, at.y};
        ClientToScreen(c->GetHWND(), &p);
        Click(p);
        pane = FindSurfaceEditor(Model());
        ASSERT_NE(pane, nullptr) << "the Edit Surface tool opened the surface editor";
        Pump();
        ASSERT_NE(pane->GetTarget(), nullptr);
        ASSERT_GE(wall->GetEditIndex(), 0);
        EXPECT_EQ(static_cast<Surface*>(pane->GetTarget()), wall->GetSurface(wall->GetEditIndex()))
            << "the surface the click hit";
        // The wall's front face, the largest, for the drawing: the open editor turns to it.
        face = FacingSurface(wall, 0, -1, 0);
        ASSERT_EQ(OpenSurfaceEditor(Model(), wall, face), pane);
        Pump();
        surface = pane->GetTarget();
        ASSERT_EQ(static_cast<Surface*>(surface), wall->GetSurface(face));
        Unsnapped();
    }
    // Presses at each point in turn, the clock moved on between them so that none is a
    // double click.
    void ClickEach(const std::vector<POINT>& points)
    {
        for (const POINT& p : points) {
            TestAdvanceClock(1000);
            Click(p);
        }
    }
    static std::string Trim(const std::string& text)
    {
        const size_t a = text.find_first_not_of(' ');
        const size_t b = text.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
    }
    std::string Shown(int k)
    {
        InfoField* f = pane->GetInfoBar() != nullptr ? pane->GetInfoBar()->ShownField(k) : nullptr;
        return f != nullptr ? Trim(f->ValueText()) : "<none>";
    }
    std::string Length(Fixed value)
    {
        char text[kUnitTextSize];
        const Unit& unit = pane->GetInfoBar()->GetUnit(kInfoUnitLength);
        unit.FormatLength(value, text);
        return Trim(unit.ShownText(text));
    }
    // The Rectangle tool pressed at a and carried by way of the middle to b, still held there:
    // the info bar reads the drag's size, given in `size` (the end less the start on the plane).
    void HoldRectangleDrag(POINT a, POINT b, FixedPoint2* size)
    {
        TestAdvanceClock(1000);
        TestMouseMove(a.x, a.y);
        TestMouseDown(a.x, a.y);
        Pump();
        const FixedPoint2 start = Canvas()->GetLastWorldPoint();
        TestMouseMove((a.x + b.x) / 2, (a.y + b.y) / 2);
        Pump();
        TestMouseMove(b.x, b.y);
        Pump();
        const FixedPoint2 end = Canvas()->GetLastWorldPoint();
        *size = FixedPoint2{end.x - start.x, end.y - start.y};
        ASSERT_GE(pane->GetInfoBar()->ShownCount(), 4);
        EXPECT_EQ(Shown(2), Length(end.x - start.x));
        EXPECT_EQ(Shown(3), Length(end.y - start.y));
    }
    // The feature made by the last step: the one feature not among `before`.
    DesignFeature* NewFeature(const std::vector<DesignFeature*>& before)
    {
        DesignFeature* made = nullptr;
        for (DesignFeature* f : SurfaceFeatures(surface))
            if (std::find(before.begin(), before.end(), f) == before.end()) {
                EXPECT_EQ(made, nullptr) << "one feature made";
                made = f;
            }
        return made;
    }
    std::vector<FixedPoint2> Corners(const DesignFeature* f)
    {
        std::vector<FixedPoint2> out;
        for (int32_t i = 0; i < f->CountPoints(); i++)
            out.push_back(f->frame != nullptr ? f->frame->Apply2D(f->GetPoint(i)) : f->GetPoint(i));
        return out;
    }
    DesignWindowChild* design = nullptr;
    Window* designWindow = nullptr;
    std::vector<Pane*> designPanes;
    std::string designCaption;
};

TEST_F(SurfacePaneTest, TheEditorHasRulersPalettesAndBarsAroundItsCanvas)
{
    OpenFromDesignView();
    Window* editor = pane->GetSurfaceWindow();
    ASSERT_NE(editor, nullptr);
    // Both rulers and the corner box in the editor's window, the canvas between them.
    ASSERT_NE(pane->GetHorizontalRuler(), nullptr);
    ASSERT_NE(pane->GetVerticalRuler(), nullptr);
    for (Pane* p : {static_cast<Pane*>(pane->GetHorizontalRuler()),
             static_cast<Pane*>(pane->GetVerticalRuler()), pane->GetRulerCorner(),
             static_cast<Pane*>(Canvas()), static_cast<Pane*>(pane->GetViewSwitch())})
        EXPECT_EQ(p->GetWindow(), editor);
    RECT h, v, c;
    GetWindowRect(pane->GetHorizontalRuler()->GetHWND(), &h);
    GetWindowRect(pane->GetVerticalRuler()->GetHWND(), &v);
    GetWindowRect(Canvas()->GetHWND(), &c);
    EXPECT_EQ(c.top, h.bottom);
    EXPECT_EQ(c.left, v.right);
    // The palettes, one under another, then the colour bar and the info bar, in the document's
    // tool windoid, in place of the design view's.
    Window* tools = pane->GetChild()->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsVisible());
    EXPECT_EQ(design->GetToolWindoid(), tools);
    EXPECT_FALSE(design->GetViewPane()->toolPane->IsAttached());
    int last = -1;
    for (Pane* p : {static_cast<Pane*>(pane->GetReturnPane()), static_cast<Pane*>(pane->GetToolsPane()),
             static_cast<Pane*>(pane->GetOpacityPane()), static_cast<Pane*>(pane->GetSidesPane()),
             static_cast<Pane*>(pane->GetSecondToolsPane()), static_cast<Pane*>(pane->colourBar),
             static_cast<Pane*>(pane->GetInfoBar())}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetWindow(), tools);
        RECT r;
        GetWindowRect(p->GetHWND(), &r);
        EXPECT_GE(r.top, last) << "each stands under the one before";
        last = r.bottom - 1;
    }
    // The tool group's buttons and their help texts.
    SurfaceToolPalette* group = pane->GetToolGroup();
    ASSERT_NE(group, nullptr);
    const int ids[] = {56, 0, 178, 180, 140, 50, 73, 138, 63, 53, 57, 101, 106};
    ASSERT_EQ(group->GetCount(), int(std::size(ids)));
    for (int i = 0; i < group->GetCount(); i++)
        EXPECT_EQ(group->GetId(i), ids[i]) << i;
    EXPECT_STREQ(group->GetHelpText(9), "The Create Irregular Object tool draws irregular-shaped objects.");
    EXPECT_STREQ(group->GetHelpText(2), "The Zoom Out tool decreases magnification in the Design View.");
    ASSERT_NE(pane->GetSecondToolGroup(), nullptr);
    EXPECT_EQ(pane->GetSecondToolGroup()->GetId(0), 73);
    EXPECT_EQ(pane->GetSecondToolGroup()->GetId(1), 140);
    EXPECT_EQ(pane->GetTool(), kSurfaceToolSelect);
}

bool ItemChecked(Menu* menu, int item) { return (menu->Item(item)->flags & 2) != 0; }
bool ItemEnabled(Menu* menu, int item) { return (menu->Item(item)->flags & 1) != 0; }

// Whether the pane shows in the window.
bool ShownIn(Pane* pane, Window* window)
{
    return pane != nullptr && pane->IsAttached() && pane->GetWindow() == window;
}

TEST_F(SurfacePaneTest, WindowToolsShowsTheEditorsPalettesAndTheReturnGivesTheViewsBack)
{
    UseTexturePanes();
    OpenFromDesignView();
    ViewPane* view = design->GetViewPane();
    const std::vector<Pane*> viewPalettes = {view->toolPane, view->subPalette, view->colourBar,
        view->GetInfoBar()};
    // The document's one tool windoid holds the editor's palettes, none of the hidden view's.
    Window* tools = Frame()->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(pane->GetChild()->GetToolWindoid(), tools);
    EXPECT_TRUE(tools->IsVisible());
    EXPECT_TRUE(ShownIn(pane->GetReturnPane(), tools));
    EXPECT_TRUE(ShownIn(pane->GetToolsPane(), tools));
    for (Pane* p : viewPalettes)
        EXPECT_FALSE(ShownIn(p, tools));

    // Window > Tools is checked, hides the windoid, and shows it again with the same palettes.
    WindowMenu* menu = UpdatedWindowMenu(Frame());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(ItemEnabled(menu, WindowMenu::kTools));
    EXPECT_TRUE(ItemChecked(menu, WindowMenu::kTools));
    EXPECT_TRUE(ItemEnabled(menu, WindowMenu::kTextures)) << "the editor takes textures";
    menu->DoCommand(WindowMenu::kTools, 0);
    Pump();
    EXPECT_FALSE(tools->IsVisible());
    EXPECT_FALSE(ItemChecked(UpdatedWindowMenu(Frame()), WindowMenu::kTools));
    menu->DoCommand(WindowMenu::kTools, 0);
    Pump();
    EXPECT_TRUE(tools->IsVisible());
    EXPECT_TRUE(ItemChecked(UpdatedWindowMenu(Frame()), WindowMenu::kTools));
    EXPECT_TRUE(ShownIn(pane->GetReturnPane(), tools));
    for (Pane* p : viewPalettes)
        EXPECT_FALSE(ShownIn(p, tools));

    // The return button: the editor's palettes go, the view's come back in the same windoid.
    const POINT back = SurfacePaletteButtonPoint(pane->GetReturnPane(), kButtonReturn);
    ASSERT_GE(back.x, 0);
    Click(back);
    Pump();
    EXPECT_EQ(FindSurfaceEditor(Model()), nullptr);
    EXPECT_EQ(Frame()->GetToolWindoid(), tools);
    EXPECT_TRUE(tools->IsVisible());
    for (Pane* p : viewPalettes)
        EXPECT_TRUE(ShownIn(p, tools));
    EXPECT_EQ(designWindow->Panes(), designPanes);
}

// The return button's help on the info line goes with the editor: closed by its window's close
// box, where no palette takes the pointer, the line no longer speaks of a button that is gone.
TEST_F(SurfacePaneTest, TheReturnButtonsHelpGoesWithTheEditor)
{
    OpenFromDesignView();
    const POINT back = SurfacePaletteButtonPoint(pane->GetReturnPane(), kButtonReturn);
    ASSERT_GE(back.x, 0);
    TestMouseMove(back.x, back.y);
    Pump();
    ASSERT_STREQ(Frame()->InfoLineText(), "Return to the previous editor.");
    const HWND window = pane->GetSurfaceWindow()->GetHWND();
    RECT r;
    GetWindowRect(window, &r);
    POINT close{-1, -1};
    for (int y = r.top; y < r.top + 30 && close.x < 0; ++y)
        for (int x = r.right - 1; x > r.left && close.x < 0; --x)
            if (SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE
                && WindowFromPoint(POINT{x, y}) == window)
                close = POINT{x, y};
    ASSERT_GE(close.x, 0);
    Click(close);
    Pump();
    ASSERT_EQ(FindSurfaceEditor(Model()), nullptr);
    EXPECT_STRNE(Frame()->InfoLineText(), "Return to the previous editor.");
    EXPECT_STRNE(GetInfoLineText(), "Return to the previous editor.");
}

TEST_F(SurfacePaneTest, TheLayersWindoidGoesAndTheToolWindoidStaysOnTheScreen)
{
    OpenFromDesignView();
    // Back to the design view, its Layers windoid shown, the frame moved flush against the right
    // edge of the screen and the design window filling the frame: a tool windoid beside the
    // design window stands at the edge of the screen.
    const POINT back = SurfacePaletteButtonPoint(pane->GetReturnPane(), kButtonReturn);
    Click(back);
    Pump();
    ASSERT_EQ(FindSurfaceEditor(Model()), nullptr);
    ASSERT_EQ(ShowLayersWindoid(Frame(), 3), 0);
    Window* layers = FindLayersWindoid(Frame());
    ASSERT_NE(layers, nullptr);
    ASSERT_TRUE(layers->IsVisible());
    RECT work, frame;
    GetScreenWorkRect(&work);
    GetWindowRect(Frame()->GetHWND(), &frame);
    MoveWindow(Frame()->GetHWND(), work.right - (frame.right - frame.left), frame.top,
        frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SendMessageA(Frame()->GetMDIClient(), WM_MDIMAXIMIZE,
        reinterpret_cast<WPARAM>(designWindow->GetHWND()), 0);
    Pump();

    pane = OpenSurfaceEditor(Model(), wall, face);
    ASSERT_NE(pane, nullptr);
    Pump();
    EXPECT_FALSE(layers->IsVisible()) << "the design view's layer list has nothing for the editor";
    Window* tools = pane->GetChild()->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(tools->IsVisible());
    ASSERT_TRUE(ShownIn(pane->GetSecondToolsPane(), tools));
    // Every windoid that shows stands on the screen, the editor's wider palettes too.
    for (Window* w : Frame()->Windows()) {
        if (!w->IsWindoid() || !w->IsVisible())
            continue;
        RECT outer;
        w->GetScreenRect(&outer);
        EXPECT_GE(outer.left, work.left);
        EXPECT_LE(outer.right, work.right) << "a windoid past the right edge of the screen";
        EXPECT_GE(outer.top, work.top);
        EXPECT_LE(outer.bottom, work.bottom);
    }
}

// What each of the document's events does to the surface editor, seen on the screen: the layer
// pop-up (the frame's Layers list, shown over the editor from the Window menu) and the canvas
// drawn again or laid out again, the tool taken back to Select.
struct SurfaceEventCase {
    int32_t kind, code;
    bool listDrawn; // the layer pop-up shows a renamed layer at once
    bool listLaidOut; // the layer pop-up fills its windoid again
    bool canvasDrawn; // the canvas shows the wall's new colour at once
    bool canvasLaidOut; // the canvas fills its place again
    bool toolReset; // the Select tool is the current one again
};

TEST_F(SurfacePaneTest, TheDocumentsEventsRedrawOrLayOutTheLayerPopUpAndTheCanvasTheyConcern)
{
    OpenFromDesignView();
    Window* editor = pane->GetSurfaceWindow();
    ASSERT_NE(editor, nullptr);
    // The editor hid the Layers windoid when it came forward, and Window > Layers belongs to the
    // design views; the editor's layer pop-up is the frame's list, shown here as the document
    // shows it.
    ASSERT_EQ(FindLayersWindoid(Frame()), nullptr);
    WindowMenu* menu = UpdatedWindowMenu(Frame());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(ItemEnabled(menu, WindowMenu::kLayers));
    ASSERT_EQ(ShowLayersWindoid(Frame(), 3), 0);
    Pump();
    LayerListPane* list = FindLayerList(Frame());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(FindLayersWindoid(Frame())->IsVisible());
    EXPECT_EQ(pane->GetLayerList(), list) << "the editor's layer pop-up is the frame's";
    Layer* layer = Model()->LayerAt(0);
    ASSERT_NE(layer, nullptr);
    SurfaceCanvas* canvas = Canvas();
    auto forceDraw = [&](Pane* p) {
        InvalidateRect(p->GetHWND(), nullptr, TRUE);
        UpdateWindow(p->GetHWND());
        Pump();
    };
    auto size = [](Pane* p) {
        RECT r{};
        GetWindowRect(p->GetHWND(), &r);
        return std::pair{r.right - r.left, r.bottom - r.top};
    };
    const auto listSize = size(list), canvasSize = size(canvas);
    ASSERT_GT(listSize.first, 20);
    ASSERT_GT(canvasSize.first, 20);

    const SurfaceEventCase cases[] = {
        {kEventDone, kDocumentNew, true, false, true, false, false},
        {kEventDone, kDocumentRead, true, false, false, false, false},
        {kEventRemove, kCodeLayers, true, false, false, false, false},
        {kEventRedraw, kCodeLayers, true, false, false, false, false},
        {kEventEdit, kCodeLayerList, true, false, false, false, false},
        {kEventRedraw, kCodeObjectSetting, false, false, true, false, false},
        {kEventEdit, kCodeGeometry, false, false, true, false, false},
        {kEventUpdate, kCodeLayers, false, true, false, false, false},
        {kEventUpdate, kCodeObjects, false, false, false, true, false},
        {kEventUpdate, kCodeCanvas, false, false, false, false, true},
        {kEventAdd, kCodeLayers, false, false, false, false, false},
        {kEventUpdate, kCodeLibraryItem, false, false, false, false, false},
    };
    int round = 0;
    for (const SurfaceEventCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "event (" << c.kind << ", " << c.code << ")");
        // Changes the panes have not heard of: a renamed layer, a recoloured wall, squeezed
        // panes and another tool.
        forceDraw(list);
        forceDraw(canvas);
        Button(kSurfaceRectangleButton);
        ASSERT_EQ(pane->GetTool(), kSurfaceToolRectangle);
        const std::string name = "Renamed " + std::to_string(++round);
        layer->SetName(name.c_str());
        const uint16_t grey = uint16_t(0x3000 + 0x1000 * (round % 8));
        for (int side : {0, 2})
            wall->SetColor(ModelColor{grey, 0x2000, 0xE000}, 0xFFFF, side);
        const TestImage listBefore = golden::WindowPicture(list->GetHWND());
        const TestImage canvasBefore = golden::WindowPicture(canvas->GetHWND());
        if (c.listLaidOut)
            MoveWindow(list->GetHWND(), 0, 0, 10, 10, FALSE);
        if (c.canvasLaidOut)
            MoveWindow(canvas->GetHWND(), 0, 0, 10, 10, FALSE);

        Model()->HandleEvent(c.kind, c.code);

        if (c.listLaidOut || c.canvasLaidOut) {
            EXPECT_EQ(size(list), listSize);
            EXPECT_EQ(size(canvas), canvasSize);
            Pump();
            continue;
        }
        const TestImage listAfter = golden::WindowPicture(list->GetHWND());
        const TestImage canvasAfter = golden::WindowPicture(canvas->GetHWND());
        forceDraw(list);
        forceDraw(canvas);
        const TestImage listNow = golden::WindowPicture(list->GetHWND());
        const TestImage canvasNow = golden::WindowPicture(canvas->GetHWND());
        ASSERT_NE(listBefore.pixels, listNow.pixels) << "the new name shows once drawn";
        ASSERT_NE(canvasBefore.pixels, canvasNow.pixels) << "the new colour shows once drawn";
        EXPECT_EQ(listAfter.pixels == listNow.pixels, c.listDrawn) << "the layer pop-up";
        EXPECT_EQ(canvasAfter.pixels == canvasNow.pixels, c.canvasDrawn) << "the canvas";
        EXPECT_EQ(pane->GetTool() == kSurfaceToolSelect, c.toolReset);
        // The palette's home cell stands for Select.
        EXPECT_EQ(pane->GetToolGroup()->GetSelectedId(0) != kSurfaceToolRectangle, c.toolReset);
    }
}

// Delete Layer reaching the surface editor goes on only through a layer pop-up that can take
// it: the frame's Layers list, with a current layer, which then asks as the design views do.
TEST_F(SurfacePaneTest, DeleteLayerGoesOnOnlyThroughALayerPopUpWithACurrentLayer)
{
    OpenFromDesignView();
    ASSERT_EQ(FindLayerList(Frame()), nullptr);
    const int32_t layers = Model()->LayerCount();
    for (const bool withList : {false, true}) {
        SCOPED_TRACE(withList ? "the frame has its Layers list" : "the frame has no Layers list");
        if (withList) {
            ASSERT_EQ(ShowLayersWindoid(Frame(), 3), 0);
            ASSERT_NE(FindLayerList(Frame())->GetCurrentLayer(), nullptr);
        }
        ClearBoxLog();
        ScriptBox(IDCANCEL);
        pane->Notify(nullptr, kEventRemove, kCodeLayers, 0);
        Pump();
        bool asked = false;
        for (const auto& box : BoxLog())
            asked = asked || box.text.find("This operation cannot be undone") != std::string::npos;
        EXPECT_EQ(asked, withList);
        EXPECT_EQ(Model()->LayerCount(), layers) << "Cancel keeps the layer";
        EXPECT_EQ(FindLayerList(Frame()) != nullptr, withList) << "no list is made for it";
    }
}

TEST_F(SurfacePaneTest, TheReturnLeavesTheToolWindoidAwayWhileAnotherWindowIsInFront)
{
    OpenFromDesignView();
    // Another window of the frame comes to the front (as the walk window does) and puts the
    // tool windoid away; then the editor is given back through its window's return command.
    RECT r{40, 40, 240, 200};
    auto* other = new Window;
    other->Create(&r, "Other", 100, 100, 32000, 32000, 100, 100,
        kWindowCaption | kWindowSizable | kWindowSysMenu, 2);
    ASSERT_NE(other->GetHWND(), nullptr);
    Frame()->AddWindow(other);
    other->Show();
    other->BringToFront();
    Pump();
    ASSERT_EQ(GetActiveWindowObject(Frame()), other);
    Window* tools = Frame()->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    tools->Hide();
    ReturnBorrowedWindow(Model(), pane->GetSurfaceWindow());
    Pump();
    EXPECT_EQ(FindSurfaceEditor(Model()), nullptr);
    EXPECT_EQ(GetActiveWindowObject(Frame()), other);
    EXPECT_FALSE(tools->IsVisible()) << "the design view's palettes would stand over the window in front";
    other->Destroy();
    Pump();
}

TEST_F(SurfacePaneTest, RectanglesPolygonsAndIrregularFeaturesAreDrawnWithTheirSizeOnTheInfoBar)
{
    OpenFromDesignView();
    // A rectangle: while the button is held the info bar reads the drag's size; the feature
    // made at the release has that size.
    Button(kSurfaceRectangleButton);
    ASSERT_EQ(pane->GetTool(), kSurfaceToolRectangle);
    const POINT a = At(0.1, 0.1), b = At(0.35, 0.5);
    std::vector<DesignFeature*> before = SurfaceFeatures(surface);
    FixedPoint2 size{0, 0};
    ASSERT_NO_FATAL_FAILURE(HoldRectangleDrag(a, b, &size));
    TestMouseUp(b.x, b.y);
    Pump();
    DesignFeature* rectangle = NewFeature(before);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->shape, kShapeRectangle);
    EXPECT_EQ(rectangle->CountPoints(), 4);
    const SurfacePlaneBox box = SurfaceFeatureBox(rectangle);
    EXPECT_NEAR(box.hx - box.lx, std::fabs(size.x) / 65536.0, 2e-3);
    EXPECT_NEAR(box.hy - box.ly, std::fabs(size.y) / 65536.0, 2e-3);
    EXPECT_LT(SurfaceWinding(rectangle), 0) << "cut clockwise";
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{rectangle});
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "New Decal");

    // Polygons take their sides from the shape group: three, four, six, eight.
    const struct {
        int id;
        int sides;
    } shapes[] = {{36, 3}, {37, 4}, {38, 6}, {39, 8}};
    double x = 0.45;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.id);
        const POINT at = SurfacePaletteButtonPoint(pane->GetSidesPane(), shape.id);
        ASSERT_GE(at.x, 0);
        Click(at);
        EXPECT_EQ(pane->GetTool(), kSurfaceToolRegular);
        EXPECT_EQ(pane->GetPolygonSides(), shape.sides);
        before = SurfaceFeatures(surface);
        Drag(At(x, 0.3), At(x + 0.05, 0.3));
        DesignFeature* polygon = NewFeature(before);
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->shape, kShapeRegular);
        EXPECT_EQ(polygon->CountPoints(), shape.sides);
        EXPECT_LT(SurfaceWinding(polygon), 0);
        x += 0.12;
    }

    // An irregular feature: each click a corner, a click on the first corner closes it.
    Button(kSurfaceIrregularButton);
    ASSERT_EQ(pane->GetTool(), kSurfaceToolIrregular);
    before = SurfaceFeatures(surface);
    const std::vector<POINT> corners = {At(0.15, 0.6), At(0.3, 0.9), At(0.5, 0.85), At(0.45, 0.62)};
    ClickEach(corners);
    EXPECT_EQ(SurfaceFeatures(surface).size(), before.size()) << "nothing until it closes";
    ClickEach({corners[0]});
    DesignFeature* irregular = NewFeature(before);
    ASSERT_NE(irregular, nullptr);
    EXPECT_EQ(irregular->shape, kShapeFree);
    ASSERT_EQ(irregular->CountPoints(), 4);
    EXPECT_LT(SurfaceWinding(irregular), 0);
    // Each corner where it was clicked, within a pixel.
    const double pixel = 65536.0 / Canvas()->GetZoom() + 1e-3;
    for (const POINT& p : corners) {
        const FixedPoint2 want = PlaneAt(p);
        double nearest = 1e9;
        for (const FixedPoint2& q : Corners(irregular))
            nearest = std::min(nearest, std::hypot((q.x - want.x) / 65536.0, (q.y - want.y) / 65536.0));
        EXPECT_LE(nearest, 1.5 * pixel);
    }
    // One step: Undo takes it off.
    Undo();
    EXPECT_EQ(SurfaceFeatures(surface).size(), before.size());
}

TEST_F(SurfacePaneTest, WithSnappingOnNewCornersLandOnTheRulersTicks)
{
    OpenFromDesignView();
    Preferences* preferences = Model()->GetPreferences();
    ASSERT_NE(preferences->Editor(), nullptr);
    preferences->Editor()->flags |= kSnapToGrid;
    pane->ApplyPreferences(preferences, 1);
    Pump();
    const FixedPoint2 grid = Canvas()->GridSteps();
    ASSERT_GT(grid.x, 0);
    const double gx = grid.x / 65536.0, gy = grid.y / 65536.0;
    // Pixels between the ticks at both ends.
    const double pixel = 65536.0 / Canvas()->GetZoom();
    ASSERT_GT(gx, 2 * pixel) << "the ticks stand apart";
    Button(kSurfaceRectangleButton);
    const std::vector<DesignFeature*> before = SurfaceFeatures(surface);
    POINT a = At(0.2, 0.2), b = At(0.6, 0.7);
    a.x += 1, a.y += 1, b.x -= 1, b.y += 1;
    Drag(a, b);
    DesignFeature* made = NewFeature(before);
    ASSERT_NE(made, nullptr);
    for (const FixedPoint2& q : Corners(made)) {
        const FixedPoint2 e = surface->ToEditorPlane(q);
        EXPECT_NEAR(std::remainder(e.x / 65536.0, gx), 0, 1e-3) << e.x / 65536.0;
        EXPECT_NEAR(std::remainder(e.y / 65536.0, gy), 0, 1e-3) << e.y / 65536.0;
    }
}

TEST_F(SurfacePaneTest, TheColourBarColoursAndThePickUpToolTakesAColourBack)
{
    OpenFromDesignView();
    ColorBar* bar = pane->colourBar;
    ASSERT_NE(bar, nullptr);
    // New features take the bar's colour.
    const RGB16 green{0x2000, 0xC000, 0x3000};
    bar->SetColor(green);
    Button(kSurfaceRectangleButton);
    std::vector<DesignFeature*> before = SurfaceFeatures(surface);
    Drag(At(0.1, 0.1), At(0.3, 0.4));
    DesignFeature* first = NewFeature(before);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetColors(), (ModelColor{green.red, green.green, green.blue}));
    // A double click on the bar gives the selection the bar's colour, as one step.
    const RGB16 blue{0x1000, 0x2000, 0xE000};
    bar->SetColor(blue);
    const RECT& r = bar->VisibleRect();
    POINT on{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar->GetHWND(), &on);
    TestAdvanceClock(1000);
    TestMouseMove(on.x, on.y);
    TestClick(on.x, on.y);
    TestClick(on.x, on.y);
    Pump();
    EXPECT_EQ(first->GetColors(), (ModelColor{blue.red, blue.green, blue.blue}));
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Color");
    Undo();
    EXPECT_EQ(first->GetColors(), (ModelColor{green.red, green.green, green.blue}));

    // The pick-up tool on the feature: the bar takes the feature's colour back, and the next
    // new feature has it.
    bar->SetColor(RGB16{0xFFFF, 0xFFFF, 0xFFFF});
    Button(kSurfacePickButton);
    ASSERT_EQ(pane->GetTool(), kSurfaceToolPick);
    Click(At(0.2, 0.25));
    EXPECT_EQ(bar->GetColor().red, green.red);
    EXPECT_EQ(bar->GetColor().green, green.green);
    EXPECT_EQ(bar->GetColor().blue, green.blue);
    // On the bare surface: the side shown, and with Ctrl the other side.
    wall->SetColor(ModelColor{0x7000, 0x6000, 0x5000}, 0xFFFF, 0);
    Click(At(0.8, 0.8));
    EXPECT_EQ(bar->GetColor().red, 0xB000) << "the outside's stone";
    TestKeyDown(VK_CONTROL);
    TestAdvanceClock(1000);
    Click(At(0.8, 0.8));
    TestKeyUp(VK_CONTROL);
    EXPECT_EQ(bar->GetColor().red, 0x7000) << "the inside's colour";
    EXPECT_EQ(bar->GetColor().blue, 0x5000);
    // Picking changes nothing of the model.
    EXPECT_EQ(first->GetColors(), (ModelColor{green.red, green.green, green.blue}));
    Button(kSurfaceRectangleButton);
    before = SurfaceFeatures(surface);
    Drag(At(0.5, 0.1), At(0.7, 0.3));
    DesignFeature* second = NewFeature(before);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetColors(), (ModelColor{0x7000, 0x6000, 0x5000}));
}

// A tool chosen in the Tools windoid leaves the frame the active window, its caption lit and the
// keys with it, for the design view's palette and for the palettes the surface editor lends it.
TEST_F(SurfacePaneTest, ChoosingAToolLeavesTheFrameActive)
{
    OpenFromDesignView();
    Button(kSurfaceTumbleButton);
    ASSERT_EQ(pane->GetTool(), kSurfaceToolTumble);
    EXPECT_EQ(GetActiveWindow(), Frame()->GetHWND()) << "the surface editor's palette";

    const POINT back = SurfacePaletteButtonPoint(pane->GetReturnPane(), kButtonReturn);
    ASSERT_GE(back.x, 0);
    Click(back);
    ASSERT_EQ(FindSurfaceEditor(Model()), nullptr);
    ViewPane* view = design->GetViewPane();
    const POINT select = SurfacePaletteButtonPoint(view->toolPane, kToolSelect);
    ASSERT_GE(select.x, 0);
    Click(select);
    ASSERT_EQ(view->GetCurrentTool(), kToolSelect);
    EXPECT_EQ(GetActiveWindow(), Frame()->GetHWND()) << "the design view's palette";
}

TEST_F(SurfacePaneTest, TheTumbleToolOpensTheTumbleEditorOnTheObject)
{
    OpenFromDesignView();
    ASSERT_EQ(FindTumbleEditor(Model()), nullptr);
    Button(kSurfaceTumbleButton);
    ASSERT_EQ(pane->GetTool(), kSurfaceToolTumble);
    // Beside the surface nothing opens.
    RECT c;
    GetWindowRect(Canvas()->GetHWND(), &c);
    Click(POINT{c.left + 3, c.top + 3});
    EXPECT_EQ(FindTumbleEditor(Model()), nullptr);
    Click(At(0.5, 0.5));
    TumblePane* tumble = FindTumbleEditor(Model());
    ASSERT_NE(tumble, nullptr);
    EXPECT_EQ(tumble->GetTarget(), wall);
}

// Given back by the surface editor's return button, or by the tumble editor's when the surface
// editor's Tumble tool opened it in the same window, the design view takes up its palettes afresh:
// the Edit Surface tool that opened the editor is no longer down, the Select tool is.
class SurfaceReturnToolTest : public SurfacePaneTest, public testing::WithParamInterface<bool> {};

TEST_P(SurfaceReturnToolTest, AfterTheReturnTheDesignViewsToolIsBackHome)
{
    const bool viaTumble = GetParam();
    OpenFromDesignView();
    ViewPane* view = design->GetViewPane();
    auto* group = dynamic_cast<ButtonGroup*>(view->toolPane->GetPalette());
    ASSERT_NE(group, nullptr);
    ToolPalettePane* back = pane->GetReturnPane();
    if (viaTumble) {
        Button(kSurfaceTumbleButton);
        Click(At(0.5, 0.5));
        TumblePane* tumble = FindTumbleEditor(Model());
        ASSERT_NE(tumble, nullptr);
        Pump();
        ASSERT_EQ(FindSurfaceEditor(Model()), nullptr);
        back = tumble->GetReturnPane();
    }
    const POINT at = SurfacePaletteButtonPoint(back, kButtonReturn);
    ASSERT_GE(at.x, 0);
    Click(at);
    Pump();
    ASSERT_EQ(FindSurfaceEditor(Model()), nullptr);
    ASSERT_EQ(FindTumbleEditor(Model()), nullptr);
    ASSERT_EQ(designWindow->Panes(), designPanes);
    EXPECT_EQ(view->GetCurrentTool(), kToolSelect);
    EXPECT_EQ(group->FirstDown(), group->GetHomeIndex()) << "the pressed button";
    EXPECT_TRUE(ShownIn(view->toolPane, Frame()->GetToolWindoid()));
    // Activated again while it is the front view, the view keeps a chosen tool: only coming
    // from a window of another kind hands it its tool afresh.
    const POINT edit = SurfacePaletteButtonPoint(view->toolPane, kToolEditSurface);
    Click(edit);
    ASSERT_EQ(view->GetCurrentTool(), kToolEditSurface);
    designWindow->Activated();
    Pump();
    EXPECT_EQ(view->GetCurrentTool(), kToolEditSurface);
}

INSTANTIATE_TEST_SUITE_P(FromEachEditor, SurfaceReturnToolTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& test) {
        return std::string(test.param ? "Tumble" : "Surface");
    });

// The whole round from a design view: the Edit Surface tool opens the editor in the design view's
// own window; a rectangle, a polygon with the sides chosen in the shape group and an irregular
// feature are drawn with the rulers' snapping on, the rectangle's size read on the info bar while
// it is dragged; the colour bar colours the irregular feature and the pick-up tool takes the
// rectangle's colour back; the return button gives the design view its window back.
TEST_F(SurfacePaneTest, TheEditSurfaceToolBorrowsTheDesignWindowAndTheReturnButtonGivesItBack)
{
    OpenFromDesignView();
    Window* editor = pane->GetSurfaceWindow();
    EXPECT_EQ(editor, designWindow) << "the design view's own window";
    EXPECT_TRUE(IsBorrowedWindow(Model(), designWindow));
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowDesign);
    for (Pane* p : designWindow->Panes())
        EXPECT_EQ(std::count(designPanes.begin(), designPanes.end(), p), 0)
            << "the design view's panes wait aside";
    EXPECT_EQ(Caption(designWindow->GetHWND()), "Surface");
    EXPECT_EQ(Canvas()->GetWindow(), designWindow);
    Preferences* preferences = Model()->GetPreferences();
    preferences->Editor()->flags |= kSnapToGrid;
    pane->ApplyPreferences(preferences, 1);
    Pump();
    const FixedPoint2 grid = Canvas()->GridSteps();
    const double gx = grid.x / 65536.0, gy = grid.y / 65536.0;
    const auto onTicks = [&](const DesignFeature* f) {
        for (const FixedPoint2& q : Corners(f)) {
            const FixedPoint2 e = surface->ToEditorPlane(q);
            EXPECT_NEAR(std::remainder(e.x / 65536.0, gx), 0, 1e-3) << e.x / 65536.0;
            EXPECT_NEAR(std::remainder(e.y / 65536.0, gy), 0, 1e-3) << e.y / 65536.0;
        }
    };

    // A rectangle, its size on the info bar while the button is held.
    const RGB16 green{0x2000, 0xC000, 0x3000};
    pane->colourBar->SetColor(green);
    Button(kSurfaceRectangleButton);
    std::vector<DesignFeature*> before = SurfaceFeatures(surface);
    const POINT a = At(0.1, 0.15), b = At(0.4, 0.55);
    FixedPoint2 size{0, 0};
    ASSERT_NO_FATAL_FAILURE(HoldRectangleDrag(a, b, &size));
    EXPECT_NE(Shown(2), Length(0));
    TestMouseUp(b.x, b.y);
    Pump();
    DesignFeature* rectangle = NewFeature(before);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->shape, kShapeRectangle);
    const SurfacePlaneBox box = SurfaceFeatureBox(rectangle);
    EXPECT_NEAR(box.hx - box.lx, std::fabs(size.x) / 65536.0, 2e-3);
    EXPECT_NEAR(box.hy - box.ly, std::fabs(size.y) / 65536.0, 2e-3);
    onTicks(rectangle);

    // A hexagon: the shape group's six sides.
    const POINT six = SurfacePaletteButtonPoint(pane->GetSidesPane(), 38);
    ASSERT_GE(six.x, 0);
    Click(six);
    EXPECT_EQ(pane->GetPolygonSides(), 6);
    before = SurfaceFeatures(surface);
    Drag(At(0.7, 0.3), At(0.8, 0.3));
    DesignFeature* hexagon = NewFeature(before);
    ASSERT_NE(hexagon, nullptr);
    EXPECT_EQ(hexagon->shape, kShapeRegular);
    EXPECT_EQ(hexagon->CountPoints(), 6);

    // An irregular feature, closed on its first corner, its corners on the ticks.
    Button(kSurfaceIrregularButton);
    before = SurfaceFeatures(surface);
    const std::vector<POINT> corners = {At(0.5, 0.6), At(0.55, 0.9), At(0.75, 0.85), At(0.7, 0.62)};
    ClickEach(corners);
    ClickEach({corners[0]});
    DesignFeature* irregular = NewFeature(before);
    ASSERT_NE(irregular, nullptr);
    EXPECT_EQ(irregular->shape, kShapeFree);
    EXPECT_EQ(irregular->CountPoints(), 4);
    onTicks(irregular);
    EXPECT_EQ(Canvas()->Selection(), std::vector<DesignFeature*>{irregular});

    // The colour bar: a double click colours the selection, one step.
    const RGB16 blue{0x1000, 0x2000, 0xE000};
    pane->colourBar->SetColor(blue);
    const RECT& r = pane->colourBar->VisibleRect();
    POINT on{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(pane->colourBar->GetHWND(), &on);
    TestAdvanceClock(1000);
    TestMouseMove(on.x, on.y);
    TestClick(on.x, on.y);
    TestClick(on.x, on.y);
    Pump();
    EXPECT_EQ(irregular->GetColors(), (ModelColor{blue.red, blue.green, blue.blue}));
    EXPECT_EQ(rectangle->GetColors(), (ModelColor{green.red, green.green, green.blue}));
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Color");

    // The pick-up tool on the rectangle: the bar takes its green back.
    Button(kSurfacePickButton);
    Click(At(0.25, 0.35));
    EXPECT_EQ(pane->colourBar->GetColor().green, green.green);
    EXPECT_EQ(pane->colourBar->GetColor().blue, green.blue);
    Window* tools = pane->GetChild()->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    golden::Compare(golden::WindowPicture(designWindow->GetHWND()), "surface_pane_window.png");
    golden::Compare(golden::WindowPicture(tools->GetHWND()), "surface_pane_tools.png");

    // The return button: the editor closes and the design view is back in its window.
    Button(kSurfaceReturnButton);
    Pump();
    Pump();
    EXPECT_EQ(FindSurfaceEditor(Model()), nullptr);
    EXPECT_EQ(Model()->FindChildWindow(kSurfaceEditorKind), nullptr);
    EXPECT_EQ(designWindow->Panes(), designPanes);
    EXPECT_EQ(Caption(designWindow->GetHWND()), designCaption);
    EXPECT_EQ(design->GetDesignWindow(), designWindow);
    EXPECT_EQ(GetActiveWindowObject(Frame()), designWindow) << "the design view is in front again";
    EXPECT_FALSE(IsBorrowedWindow(Model(), designWindow));
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowNone);
    ASSERT_NE(design->GetToolWindoid(), nullptr);
    EXPECT_TRUE(design->GetToolWindoid()->IsVisible());
    // What was drawn stays on the wall, and the design view shows the wall with it.
    EXPECT_EQ(SurfaceFeatures(surface).size(), 3u);
    golden::Compare(golden::WindowPicture(designWindow->GetHWND()), "surface_returned_design.png");
}
