// What the running editor's design view takes from outside its tools: a texture dragged from the
// Textures windoid onto an object, a library item dropped at a point, hover help on the info
// line, the surface, tumble and lighting editors opened on the clicked object through the
// document's window registry, the layer actions on the selection, and the current texture that
// new objects take. Each change is checked in the model and the saved document, with undo.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignClipboard.h"
#include "editors/DesignDrops.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/LightingWindow.h"
#include "editors/ViewPane.h"
#include "framework/DocumentFrames.h"
#include "framework/EditMenus.h"
#include "framework/GallerySteps.h"
#include "library/LibraryDocument.h"
#include "library/LibraryIndex.h"
#include "library/LibraryItemGrid.h"
#include "library/LibrarySteps.h"
#include "library/LibraryWindow.h"
#include "apps/gridwork/LibraryDrops.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/TextureReaders.h"
#include "apps/gridwork/WalkViewTables.h"
#include "media/panels/TexturePanes.h"
#include "tests/media/TextureCells.h"
#include "model/DocumentFile.h"
#include "model/Layer.h"
#include "model/TextureEntry.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "tests/model/ModelTestSupport.h"
#include "editors/InfoBarWindoid.h"
#include "platform/PortDrawing.h"
#include "win32/golden_util.h"
#include "win32/testing_media.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using DropsBytes = std::vector<char>;

void DropsPut32(std::vector<uint8_t>* out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        (*out)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// An 8 x 8 picture of one colour, as a 24-bit BMP file.
std::vector<uint8_t> DropsBmp(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> out(54, 0);
    out[0] = 'B';
    out[1] = 'M';
    DropsPut32(&out, 2, 54 + 8 * 8 * 3);
    DropsPut32(&out, 10, 54);
    DropsPut32(&out, 14, 40);
    DropsPut32(&out, 18, 8);
    DropsPut32(&out, 22, 8);
    out[26] = 1;
    out[28] = 24;
    DropsPut32(&out, 34, 8 * 8 * 3);
    for (int i = 0; i < 64; ++i) {
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
    }
    return out;
}

// A secondary editor as its layer registers it: a window of its own, opened on the target the
// design view asks for, and turned to another target when asked again.
struct DropsEditorLog {
    int made = 0;
    int retargeted = 0;
    ObjectEditorTarget target;
    int32_t kind = 0;
};
DropsEditorLog g_dropsEditors;

class DropsEditorStandIn : public GalleryWindowChild, public ObjectEditorWindow {
public:
    DropsEditorStandIn(Document* document, int32_t windowKind) : GalleryWindowChild(document, 'P')
    {
        // Out of the way of the design view the test clicks in.
        PlaceWindow(0, 0, 40, 40);
        g_dropsEditors.made++;
        g_dropsEditors.kind = windowKind;
        if (const ObjectEditorTarget* t = PendingObjectEditorTarget())
            g_dropsEditors.target = *t;
    }
    int ShowsTarget(const ObjectEditorTarget& t) const override
    {
        return t.object == g_dropsEditors.target.object
            && t.surfaceIndex == g_dropsEditors.target.surfaceIndex;
    }
    void ShowTarget(const ObjectEditorTarget& t) override
    {
        g_dropsEditors.retargeted++;
        g_dropsEditors.target = t;
    }
};

ViewEntry* DropsNewEditor(Document* document, int32_t kind)
{
    return new DropsEditorStandIn(document, kind);
}

class DesignDropsTest : public DesignWindowShellTest {
protected:
    void SetUp() override
    {
        DesignWindowShellTest::SetUp();
        InstallMediaServices();
        InstallGridworkTextures();
        InstallTexturePanes();
        InstallWalkViewTables();
        InstallGallerySteps();
        InstallLibraryDrops();
        InstallLightingWindow();
        for (int i = 0; i < 3; ++i)
            dropsKeptFactories[i] = GetDocumentWindowFactory(kDropsEditorKinds[i]);
        // The editor kinds start unregistered, whatever a test before this one installed.
        SetDocumentWindowFactory(kSurfaceEditorKind, nullptr);
        SetDocumentWindowFactory(kTumbleEditorKind, nullptr);
        g_dropsEditors = DropsEditorLog();
        TestClearSoundLog();
    }
    void TearDown() override
    {
        CloseLibraries();
        DesignWindowShellTest::TearDown();
        RemoveLibraryDrops();
        RemoveTexturePanes();
        RemoveGridworkTextures();
        RemoveMediaServices();
        OpenLibraryFileHook = nullptr;
        SetGallerySteps(GallerySteps());
        LibraryProgress = LibraryProgressHooks();
        // The editors' own makers come back for the tests after this one.
        for (int i = 0; i < 3; ++i)
            SetDocumentWindowFactory(kDropsEditorKinds[i], dropsKeptFactories[i]);
    }
    static constexpr int32_t kDropsEditorKinds[3] = {'N', 'O', 'Q'};
    DocumentWindowFactory dropsKeptFactories[3] = {};
    // Four boxes in a row, 40 units wide, their left edges at x = 240, 320, 400 and 480 (clear
    // of the Textures windoid).
    void Boxes()
    {
        for (int i = 0; i < 4; ++i)
            boxes.push_back(AddBox(240 + 80 * i, -120, 40, 40, 30));
        Pump();
    }
    // The screen point of a view point of the top view.
    POINT Screen(double wx, double wy)
    {
        const ScrollPoint p = canvas->WorldToScreen(F(wx), F(wy), 1);
        POINT s{p.x, p.y};
        ClientToScreen(canvas->GetHWND(), &s);
        return s;
    }
    // A point on box i's left edge.
    POINT OnBox(int i) { return Screen(240 + 80 * i, -100); }
    void ClickAt(POINT p, int modifier = 0)
    {
        TestAdvanceClock(1000);
        TestMouseMove(p.x, p.y);
        if (modifier)
            TestKeyDown(modifier);
        TestMouseDown(p.x, p.y);
        Pump(24);
        TestMouseUp(p.x, p.y);
        if (modifier)
            TestKeyUp(modifier);
        Pump();
    }
    DropsBytes Saved(const char* name)
    {
        const std::string path = (dir / name).string();
        EXPECT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 1), 0);
        std::ifstream in(path, std::ios::binary);
        return DropsBytes(std::istreambuf_iterator<char>(in), {});
    }
    // Window > Textures by the keyboard, with one texture dropped on its grid as a file.
    TextureEntry* OpenTexturesWithSlate()
    {
        MenuItemByKeys('W', 'X');
        // The docked panel pushed the view under the depth windoid: it goes aside, off the
        // boxes, as a person would move it.
        if (Window* depth = FindInfoBarWindoid(Front())) {
            RECT r{};
            depth->GetClientScreenRect(&r);
            RECT work{};
            GetScreenWorkRect(&work);
            OffsetRect(&r, work.right - 8 - r.right, 0);
            depth->PlaceClientAt(r);
            Pump();
        }
        textures = FindTextureList(Front());
        EXPECT_NE(textures, nullptr);
        if (textures == nullptr)
            return nullptr;
        const std::string path = (dir / "slate.bmp").string();
        const std::vector<uint8_t> bytes = DropsBmp(60, 70, 80);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const POINT at = CellPoint(0);
        EXPECT_TRUE(TestDropFiles(at.x, at.y, {path}));
        Pump();
        EXPECT_EQ(Model()->textures.GetCount(), 1);
        // The windoid's first click only activates it.
        ClickCell(0);
        return Model()->textures.GetCount() == 1 ? Model()->textures.Get(0) : nullptr;
    }
    POINT CellPoint(int i) { return texturecells::CellPoint(textures, i); }
    // A press on a cell drags it until the release: both are queued before the grid runs.
    void ClickCell(int cell)
    {
        texturecells::QueueClicks(textures, cell, 1);
        Pump();
    }
    // A cell of the Textures grid dragged by the mouse to a screen point.
    void DragCellTo(int cell, POINT into)
    {
        texturecells::QueueDrag(textures, cell, into);
        Pump();
    }
    // A cell dragged as a person moves the mouse: each point of the way is taken by the drag
    // before the next (moves still queued would run together), the release at the last.
    void DragCellAlong(int cell, const std::vector<POINT>& way)
    {
        const POINT from = CellPoint(cell);
        TestAdvanceClock(2000);
        TestMouseMove(from.x, from.y);
        TestMouseDown(from.x, from.y, 0);
        bool lost = false;
        std::thread person([&] {
            for (size_t i = 0; i + 1 < way.size(); ++i) {
                // The drag draws its frame around each point it takes.
                const RECT near{way[i].x - 26, way[i].y - 26, way[i].x + 27, way[i].y + 27};
                TestImage before;
                TestCaptureDesktop(&before);
                TestMouseMove(way[i].x, way[i].y);
                lost |= !testwait::WaitUntil([&] {
                    TestImage now;
                    TestCaptureDesktop(&now);
                    return golden::Crop(now, near).pixels != golden::Crop(before, near).pixels;
                });
            }
            TestMouseMove(way.back().x, way.back().y);
            TestMouseUp(way.back().x, way.back().y, 0);
        });
        Pump();
        person.join();
        Pump();
        EXPECT_FALSE(lost) << "the drag never drew its frame at a point of the way";
    }
    std::vector<DesignObject*> Pick(const std::vector<int>& indices)
    {
        std::vector<DesignObject*> out;
        for (int i : indices)
            out.push_back(boxes[size_t(i)]);
        return out;
    }
    const char* InfoLine() { return Front()->InfoLineText(); }

    std::vector<DesignObject*> boxes;
    TextureListPane* textures = nullptr;
};

// ---- Textures dropped on objects ----------------------------------------------------------------

struct DropsTextureCase {
    const char* name;
    std::vector<int> selectedBefore;
    int dropOn; // a box, or -1 for empty space
    std::vector<int> textured;
    std::vector<int> selectedAfter;
};

TEST_F(DesignDropsTest, ATextureDroppedOnAnObjectTexturesItOrItsSelectionAndUndoTakesItOff)
{
    const DropsTextureCase cases[] = {
        {"on one of three selected", {0, 1, 2}, 1, {0, 1, 2}, {0, 1, 2}},
        {"on an unselected object", {0, 1}, 3, {3}, {0, 1}},
        {"on empty space", {0}, -1, {}, {}},
    };
    StartUntitled();
    Boxes();
    TextureEntry* slate = OpenTexturesWithSlate();
    ASSERT_NE(slate, nullptr);
    for (const DropsTextureCase& c : cases) {
        SCOPED_TRACE(c.name);
        SelectObjects(canvas, Pick(c.selectedBefore));
        Pump();
        const DropsBytes before = Saved("before.gwx");
        DragCellTo(1, c.dropOn >= 0 ? OnBox(c.dropOn) : Screen(300, -300));
        for (int i = 0; i < 4; ++i) {
            const bool want
                = std::find(c.textured.begin(), c.textured.end(), i) != c.textured.end();
            EXPECT_EQ(boxes[size_t(i)]->GetTexture(0), want ? slate : nullptr) << "box " << i;
            EXPECT_EQ(boxes[size_t(i)]->GetTexture(2), want ? slate : nullptr) << "box " << i;
        }
        EXPECT_EQ(SelectedObjects(canvas), Pick(c.selectedAfter));
        if (c.textured.empty()) {
            EXPECT_TRUE(Saved("after.gwx") == before);
            continue;
        }
        const DropsBytes after = Saved("after.gwx");
        EXPECT_TRUE(after != before);
        EXPECT_EQ(UndoText(), "Undo Texture");
        Chord(VK_CONTROL, 'Z');
        for (DesignObject* o : boxes) {
            EXPECT_EQ(o->GetTexture(0), nullptr);
            EXPECT_EQ(o->GetTexture(2), nullptr);
        }
        EXPECT_EQ(slate->CountObjectUsers(), 0);
        // The document is the very one saved before the drop, and redo brings back the textured
        // one.
        EXPECT_TRUE(Saved("undone.gwx") == before);
        Chord(VK_CONTROL, 'Z');
        EXPECT_TRUE(Saved("redone.gwx") == after);
        Chord(VK_CONTROL, 'Z');
        EXPECT_TRUE(Saved("again.gwx") == before);
    }
}

// A texture dragged over the view and let go elsewhere leaves the view as a fresh drawing shows
// it: neither the drag's frame (erased by drawing it again, after the view had redrawn itself
// under it) nor the drop marks of the object it last passed over.
TEST_F(DesignDropsTest, ATextureDraggedAcrossTheViewLeavesNothingDrawnBehind)
{
    StartUntitled();
    Boxes();
    TextureEntry* slate = OpenTexturesWithSlate();
    ASSERT_NE(slate, nullptr);
    SelectObjects(canvas, Pick({2}));
    Pump();
    RECT frame;
    GetWindowRect(child->GetDesignWindow()->GetHWND(), &frame);
    const POINT caption{(frame.left + frame.right) / 2, frame.top + 8};
    const POINT empty = Screen(420, -300);
    // Let go on the caption, the view keeps its selection (box 2): the golden shows it so.
    struct {
        const char* name;
        std::vector<POINT> path; // the pointer's way after the cell, the release at its end
        const char* golden;
    } const cases[] = {
        {"over an unselected object, then empty space, let go on the caption",
            {OnBox(1), Screen(325, -100), empty, caption}, "design_texture_drag_left.png"},
        {"over a selected object, then empty space, let go on the caption",
            {OnBox(2), Screen(405, -100), empty, caption}, "design_texture_drag_left.png"},
        {"from an unselected object straight onto the caption", {OnBox(3), caption},
            "design_texture_drag_left.png"},
        {"over an object, let go on empty space", {OnBox(1), empty}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DragCellAlong(1, c.path);
        ASSERT_FALSE(textures->Dragging());
        const TestImage left = golden::WindowPicture(child->GetDesignWindow()->GetHWND());
        canvas->Invalidate();
        Pump();
        const TestImage fresh = golden::WindowPicture(child->GetDesignWindow()->GetHWND());
        int differ = 0;
        for (size_t i = 0; i < fresh.pixels.size(); ++i)
            differ += left.pixels[i] != fresh.pixels[i];
        EXPECT_EQ(differ, 0) << "pixels left drawn that the view does not draw";
        if (c.golden != nullptr)
            golden::Compare(left, c.golden);
        for (DesignObject* o : boxes)
            EXPECT_EQ(o->GetTexture(0), nullptr);
    }
}

// ---- The current texture of new objects ---------------------------------------------------------

TEST_F(DesignDropsTest, NewObjectsTakeTheTextureSelectedInTheTexturesWindoid)
{
    StartUntitled();
    TextureEntry* slate = OpenTexturesWithSlate();
    ASSERT_NE(slate, nullptr);
    struct {
        int cell;
        TextureEntry* want;
    } const steps[] = {{1, slate}, {0, nullptr}};
    double x = 260;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.cell);
        ClickCell(s.cell);
        ASSERT_EQ(Textures().CurrentTexture(Model()), s.want);
        // A rectangle drawn by the mouse.
        view->DoToolCommand(kToolRectangle, 0, 1);
        const int32_t before = Model()->CountObjects();
        const POINT from = Screen(x, -60), to = Screen(x + 60, -20);
        TestAdvanceClock(1000);
        TestMouseMove(from.x, from.y);
        TestMouseDown(from.x, from.y);
        // While the button is held the pane repeats the pointer's place: a few rounds each.
        Pump(24);
        for (int k = 1; k <= 4; ++k) {
            TestMouseMove(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
            Pump(24);
        }
        TestMouseUp(to.x, to.y);
        Pump();
        ASSERT_EQ(Model()->CountObjects(), before + 1);
        const std::vector<DesignObject*> made = SelectedObjects(canvas);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->GetTexture(0), s.want);
        EXPECT_EQ(made[0]->GetTexture(2), s.want);
        x += 100;
    }
    EXPECT_GT(slate->CountObjectUsers(), 0);
}

// ---- Library items dropped on the view ----------------------------------------------------------

class DesignLibraryDropTest : public DesignDropsTest {
protected:
    // A library holding one item: the objects as a design view's clipboard record holds them,
    // put in by the library's own writer. Empty without objects.
    std::string MakeLibrary(const std::vector<DesignObject*>& objects)
    {
        const std::string path = (dir / "Parts.AMZ").string();
        EXPECT_EQ(WriteNewLibraryFile(path.c_str()), 0);
        if (objects.empty())
            return path;
        LibraryIndex index;
        EXPECT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
        File* file = LibraryFile(path);
        ChunkStream body(1);
        EXPECT_EQ(CopyObjectsToClipboard(&body, Model(), objects), 0);
        body.SetMode(0);
        body.Seek(0);
        EXPECT_EQ(index.InsertItem(file, 0, &body), 0);
        EXPECT_EQ(index.RenameItem(file, 0, "Crate"), 0);
        delete file;
        return path;
    }
    static File* LibraryFile(const std::string& path)
    {
        auto* file = new File(kFileNamed, MakeTag("AMZ"), MakeTag("ZLM "), nullptr, nullptr);
        PathRecord record;
        record.Set(path.c_str());
        file->SetPathRecord(&record);
        return file;
    }
    LibraryWindow* OpenLibrary(const std::string& path)
    {
        EXPECT_EQ(OpenLibraryFile(LibraryFile(path)), 0);
        Pump();
        LibraryWindow* library = OpenLibraries().empty() ? nullptr : OpenLibraries().back()->Controller();
        EXPECT_NE(library, nullptr);
        return library;
    }
    // The drop as the pane framework delivers it at the end of a drag from the library's grid.
    void DropFrom(Pane* source, POINT screen)
    {
        POINT local = screen;
        ScreenToClient(canvas->GetHWND(), &local);
        canvas->Focus();
        canvas->Drop(local.x, local.y, source, 0);
        canvas->Unfocus();
        Pump();
    }
    bool Beeped()
    {
        for (const TestSoundInfo& s : TestSoundLog())
            if (s.source == "MessageBeep 1")
                return true;
        return false;
    }
};

TEST_F(DesignLibraryDropTest, ALibraryItemDroppedOnTheViewIsPastedAtTheDropPointAsOneStep)
{
    StartUntitled();
    DesignObject* crate = AddBox(40, -120, 40, 20, 30);
    LibraryWindow* library = OpenLibrary(MakeLibrary({crate}));
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(library->HasItems());
    library->grid->Select(0);
    Model()->SetDirty(1);
    const DropsBytes before = Saved("before.gwx");
    const int32_t count = Model()->CountObjects();

    DropFrom(library->grid, Screen(300, -200));
    ASSERT_EQ(Model()->CountObjects(), count + 1);
    const std::vector<DesignObject*> pasted = SelectedObjects(canvas);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_NE(pasted[0], crate);
    // The copy has the item's shape, brought to the drop point (snapped to the grid).
    FixedPoint3 lo, hi, clo, chi;
    pasted[0]->GetExtent(&lo, &hi);
    crate->GetExtent(&clo, &chi);
    EXPECT_EQ(hi.x - lo.x, chi.x - clo.x);
    EXPECT_EQ(hi.y - lo.y, chi.y - clo.y);
    EXPECT_NEAR(FixedToDouble(lo.x), 300, 40);
    EXPECT_GT(FixedToDouble(lo.x), 200);
    EXPECT_FALSE(Beeped());
    const DropsBytes after = Saved("after.gwx");
    EXPECT_NE(after, before);
    EXPECT_EQ(UndoText(), "Undo Paste");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Model()->CountObjects(), count);
    EXPECT_TRUE(Saved("undone.gwx") == before);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Model()->CountObjects(), count + 1);
    EXPECT_TRUE(Saved("redone.gwx") == after);
}

TEST_F(DesignLibraryDropTest, ADropFromALibraryWithNothingToCopyBeepsAndChangesNothing)
{
    StartUntitled();
    AddBox(40, -120, 40, 20, 30);
    LibraryWindow* library = OpenLibrary(MakeLibrary({}));
    ASSERT_NE(library, nullptr);
    ASSERT_FALSE(library->HasItems());
    const DropsBytes before = Saved("before.gwx");
    const int32_t count = Model()->CountObjects();
    DropFrom(library->grid, Screen(300, -200));
    EXPECT_TRUE(Beeped());
    EXPECT_EQ(Model()->CountObjects(), count);
    EXPECT_TRUE(Saved("after.gwx") == before);
    EXPECT_TRUE(Alerts().empty());
    // A pane of no library drops nothing, and says nothing.
    TestClearSoundLog();
    DropFrom(view->GetHorizontalRuler(), Screen(300, -200));
    EXPECT_FALSE(Beeped());
    EXPECT_EQ(Model()->CountObjects(), count);
}

// ---- Hover help ---------------------------------------------------------------------------------

TEST_F(DesignDropsTest, HoverHelpNamesWhatTheToolDoesAndTheObserver)
{
    StartUntitled();
    struct {
        int tool;
        bool ctrl;
        const char* text;
    } const cases[] = {
        {56, false, "Click on an object to select and reshape it. Drag to select multiple objects."},
        {61, false,
            "Click on a surface to edit it, or click on the edge of an object to edit that "
            "surface."},
        {178, false, "Click to zoom out from an area by a factor of two."},
        {178, true, "Click to zoom into an area by a factor of two."},
        {180, false, "Click to zoom into an area by a factor of two."},
        {180, true, "Click to zoom out from an area by a factor of two."},
        {182, false, "Click an object and drag its handles to resize it."},
        {184, false, "Click an object and drag around in a circle to change its rotation."},
    };
    int step = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool * 10 + c.ctrl);
        view->currentTool = int16_t(c.tool);
        Front()->SetInfoLineText("");
        if (c.ctrl)
            TestKeyDown(VK_CONTROL);
        const POINT p = Screen(200 + 10 * step++, -300);
        TestMouseMove(p.x, p.y);
        Pump();
        if (c.ctrl)
            TestKeyUp(VK_CONTROL);
        EXPECT_STREQ(InfoLine(), c.text);
        // The text speaks for a small square around the pointer.
        POINT local = p;
        ScreenToClient(canvas->GetHWND(), &local);
        const RECT area = canvas->InfoTextArea();
        EXPECT_EQ(area.left, local.x - 8);
        EXPECT_EQ(area.right, local.x + 8);
        EXPECT_EQ(area.top, local.y - 8);
        EXPECT_EQ(area.bottom, local.y + 8);
    }
    // By the view's edge the square stops at the edge.
    {
        view->currentTool = kToolSelect;
        const RECT& seen = canvas->VisibleRect();
        POINT corner{seen.left + 3, seen.top + 2};
        ClientToScreen(canvas->GetHWND(), &corner);
        TestMouseMove(corner.x, corner.y);
        Pump();
        const RECT area = canvas->InfoTextArea();
        EXPECT_EQ(area.left, seen.left);
        EXPECT_EQ(area.right, seen.left + 3 + 8);
        EXPECT_EQ(area.top, seen.top);
        EXPECT_EQ(area.bottom, seen.top + 2 + 8);
    }
    // A tool without help leaves the line as it is.
    view->currentTool = kToolRectangle;
    Front()->SetInfoLineText("kept");
    const POINT p = Screen(150, -250);
    TestMouseMove(p.x, p.y);
    Pump();
    EXPECT_STREQ(InfoLine(), "kept");
    // Over the observer's icon, whatever the tool.
    const FixedPoint2 eye = canvas->GetViewState()->ProjectPoint(Model()->observer->position);
    const ScrollPoint at = canvas->WorldToScreen(eye.x, eye.y, 1);
    POINT icon{at.x, at.y};
    ClientToScreen(canvas->GetHWND(), &icon);
    TestMouseMove(icon.x, icon.y);
    Pump();
    EXPECT_STREQ(InfoLine(), kObserverHelpText);
    // Away from it again, with the same tool, the observer's help goes.
    TestMouseMove(p.x, p.y);
    Pump();
    EXPECT_STRNE(InfoLine(), kObserverHelpText);
}

// ---- Secondary editors opened on an object ------------------------------------------------------

TEST_F(DesignDropsTest, TheEditorToolsOpenTheirEditorOnTheClickedObjectThroughTheRegistry)
{
    StartUntitled();
    Boxes();
    SetDocumentWindowFactory(kSurfaceEditorKind, DropsNewEditor);
    SetDocumentWindowFactory(kTumbleEditorKind, DropsNewEditor);
    // Selected by a click, then clicked on its edge with the Edit Surface tool.
    view->DoToolCommand(kToolSelect, 0, 1);
    ClickAt(OnBox(1));
    ASSERT_EQ(SelectedObjects(canvas), Pick({1}));
    const int32_t count = Model()->CountObjects();
    const std::string undo = UndoText();
    view->DoToolCommand(kToolEditSurface, 0, 1);
    ClickAt(OnBox(1));
    EXPECT_EQ(g_dropsEditors.made, 1);
    EXPECT_EQ(g_dropsEditors.kind, 'N');
    EXPECT_EQ(g_dropsEditors.target.object, boxes[1]);
    EXPECT_GE(g_dropsEditors.target.surfaceIndex, 0);
    EXPECT_NE(g_dropsEditors.target.surface, nullptr);
    EXPECT_EQ(g_dropsEditors.target.surface, boxes[1]->GetSurface(g_dropsEditors.target.surfaceIndex));
    EXPECT_NE(Model()->FindChildWindow(kSurfaceEditorKind), nullptr);
    EXPECT_EQ(PendingObjectEditorTarget(), nullptr);
    // The same surface again: the window stays as it is.
    ClickAt(OnBox(1));
    EXPECT_EQ(g_dropsEditors.made, 1);
    EXPECT_EQ(g_dropsEditors.retargeted, 0);
    // Another object: the open editor turns to it.
    view->DoToolCommand(kToolSelect, 0, 1);
    ClickAt(OnBox(2));
    view->DoToolCommand(kToolEditSurface, 0, 1);
    ClickAt(OnBox(2));
    EXPECT_EQ(g_dropsEditors.made, 1);
    EXPECT_EQ(g_dropsEditors.retargeted, 1);
    EXPECT_EQ(g_dropsEditors.target.object, boxes[2]);
    // The tumble editor tool opens the tumble editor's kind.
    view->DoToolCommand(kToolSlice, 0, 1);
    ClickAt(OnBox(2));
    EXPECT_EQ(g_dropsEditors.made, 2);
    EXPECT_EQ(g_dropsEditors.kind, 'O');
    EXPECT_EQ(g_dropsEditors.target.object, boxes[2]);
    // The lighting tool opens the lighting window.
    view->DoToolCommand(kToolLighting, 0, 1);
    ClickAt(OnBox(2));
    EXPECT_NE(FindLightingWindow(Model()), nullptr);
    // None of it is an edit of the model.
    EXPECT_EQ(Model()->CountObjects(), count);
    EXPECT_EQ(UndoText(), undo);
}

TEST_F(DesignDropsTest, OneClickWithAnEditorToolOnAnUnselectedObjectOpensItsEditor)
{
    StartUntitled();
    Boxes();
    SetDocumentWindowFactory(kSurfaceEditorKind, DropsNewEditor);
    SetDocumentWindowFactory(kTumbleEditorKind, DropsNewEditor);
    // Nothing selected before: one click, on an edge or inside the outline, is enough.
    struct Case {
        int tool;
        int box;
        double dx;
        int32_t kind;
    } const cases[] = {{61, 1, 0, 'N'}, {61, 2, 20, 'N'}, {106, 3, 20, 'O'}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool * 100 + c.box);
        SelectObjects(canvas, {});
        Pump();
        view->DoToolCommand(c.tool, 0, 1);
        ClickAt(Screen(240 + 80 * c.box + c.dx, -100));
        EXPECT_EQ(g_dropsEditors.kind, c.kind);
        EXPECT_EQ(g_dropsEditors.target.object, boxes[size_t(c.box)]);
        if (c.kind == kSurfaceEditorKind) {
            EXPECT_GE(g_dropsEditors.target.surfaceIndex, 0);
            EXPECT_EQ(g_dropsEditors.target.surface,
                boxes[size_t(c.box)]->GetSurface(g_dropsEditors.target.surfaceIndex));
        }
        made = g_dropsEditors.made + g_dropsEditors.retargeted;
        EXPECT_GE(made, 1);
        EXPECT_EQ(canvas->GetTrackState(), TrackState::kIdle);
    }
    EXPECT_EQ(g_dropsEditors.made, 2);
    EXPECT_EQ(g_dropsEditors.retargeted, 1);
    // The lighting tool alike; a click on empty floor opens nothing.
    SelectObjects(canvas, {});
    Pump();
    view->DoToolCommand(kToolLighting, 0, 1);
    const POINT floor = Screen(200, -300);
    TestMouseMove(floor.x, floor.y);
    Pump();
    EXPECT_STREQ(InfoLine(), "Click on an object to light it in the lighting window.");
    ClickAt(floor);
    EXPECT_EQ(FindLightingWindow(Model()), nullptr);
    ClickAt(Screen(240 + 20, -100));
    EXPECT_NE(FindLightingWindow(Model()), nullptr);
}

TEST_F(DesignDropsTest, AKindNobodyRegisteredAndAGroupOpenNothing)
{
    StartUntitled();
    Boxes();
    view->DoToolCommand(kToolSelect, 0, 1);
    ClickAt(OnBox(0));
    ASSERT_EQ(SelectedObjects(canvas), Pick({0}));
    const int32_t count = Model()->CountObjects();
    const std::string undo = UndoText();
    // No surface editor registered: no window, nothing changed.
    SetDocumentWindowFactory(kSurfaceEditorKind, nullptr);
    view->DoToolCommand(kToolEditSurface, 0, 1);
    ClickAt(OnBox(0));
    EXPECT_EQ(Model()->FindChildWindow(kSurfaceEditorKind), nullptr);
    EXPECT_EQ(Model()->CountObjects(), count);
    EXPECT_EQ(UndoText(), undo);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(canvas->GetTrackState(), TrackState::kIdle);
    EXPECT_EQ(canvas->GetDragCount(), 0u);
    // A group has no surface to edit.
    SetDocumentWindowFactory(kSurfaceEditorKind, DropsNewEditor);
    SelectObjects(canvas, Pick({0, 1}));
    GroupSelection(canvas, 1);
    Pump();
    const std::vector<DesignObject*> group = SelectedObjects(canvas);
    ASSERT_EQ(group.size(), 1u);
    ASSERT_TRUE(group[0]->IsGroup());
    ClickAt(OnBox(0));
    EXPECT_EQ(g_dropsEditors.made, 0);
    EXPECT_EQ(Model()->FindChildWindow(kSurfaceEditorKind), nullptr);
}

// Before an editor opens on what a click hit, the view checks it: a rigid object opens none and
// says nothing; a hit that is not one object (the observer's icon) is warned of and opens none.
TEST_F(DesignDropsTest, AnEditorToolOpensOnlyOnOneHitObjectThatIsNotRigid)
{
    StartUntitled();
    Boxes();
    SetDocumentWindowFactory(kSurfaceEditorKind, DropsNewEditor);
    TestClearMessageBoxLog();
    boxes[1]->flags |= kDesignRigid;
    view->DoToolCommand(kToolEditSurface, 0, 1);
    ClickAt(OnBox(1));
    EXPECT_EQ(g_dropsEditors.made, 0);
    EXPECT_EQ(Model()->FindChildWindow(kSurfaceEditorKind), nullptr);
    EXPECT_TRUE(TestMessageBoxLog().empty());
    EXPECT_EQ(canvas->GetTrackState(), TrackState::kIdle);

    const FixedPoint2 eye = canvas->GetViewState()->ProjectPoint(Model()->observer->position);
    const ScrollPoint at = canvas->WorldToScreen(eye.x, eye.y, 1);
    POINT icon{at.x, at.y};
    ClientToScreen(canvas->GetHWND(), &icon);
    view->DoToolCommand(kToolEditSurface, 0, 1);
    ClickAt(icon);
    const auto log = TestMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Too Many in edit list");
    EXPECT_EQ(log[0].caption, "BAD");
    EXPECT_EQ(log[0].type & 0xF, UINT(MB_OK));
    EXPECT_EQ(g_dropsEditors.made, 0);
    EXPECT_EQ(Model()->FindChildWindow(kSurfaceEditorKind), nullptr);

    // The same object once it may be edited: one click opens its editor, without a word.
    boxes[1]->flags &= ~kDesignRigid;
    view->DoToolCommand(kToolEditSurface, 0, 1);
    ClickAt(OnBox(1));
    EXPECT_EQ(g_dropsEditors.made, 1);
    EXPECT_EQ(g_dropsEditors.target.object, boxes[1]);
    EXPECT_EQ(TestMessageBoxLog().size(), 1u);
}

// ---- Layer actions on the selection -------------------------------------------------------------

TEST_F(DesignDropsTest, MovingTheSelectionToALockedLayerMovesItAndEmptiesTheSelection)
{
    StartUntitled();
    Boxes();
    Layer* locked = Model()->AddLayer("Locked");
    ASSERT_NE(locked, nullptr);
    locked->SetFlag(kLayerLocked, 1);
    Layer* open = Model()->AddLayer("Open");
    ASSERT_NE(open, nullptr);
    SelectObjects(canvas, Pick({0, 2}));
    const DropsBytes before = Saved("before.gwx");
    // An open layer keeps the selection.
    ScriptBox(IDOK);
    EXPECT_EQ(view->OnLayerAction(open, 5, 0), 1);
    EXPECT_EQ(boxes[0]->GetLayer(), open);
    EXPECT_EQ(boxes[2]->GetLayer(), open);
    EXPECT_EQ(boxes[1]->GetLayer(), Model()->LayerAt(0));
    EXPECT_EQ(SelectedObjects(canvas), Pick({0, 2}));
    // A locked one takes the objects out of the selection.
    ScriptBox(IDOK);
    EXPECT_EQ(view->OnLayerAction(locked, 5, 0), 1);
    EXPECT_EQ(boxes[0]->GetLayer(), locked);
    EXPECT_EQ(boxes[2]->GetLayer(), locked);
    EXPECT_TRUE(SelectedObjects(canvas).empty());
    EXPECT_EQ(boxes[0]->GetMark(), kMarkNone);
    EXPECT_TRUE(Model()->IsDirty());
    // The saved document keeps them in the layer.
    EXPECT_TRUE(Saved("after.gwx") != before);
    // Keys that edit the selection now leave the locked objects alone.
    FixedPoint3 lo0, hi0;
    boxes[0]->GetExtent(&lo0, &hi0);
    Chord(VK_CONTROL, VK_RIGHT);
    FixedPoint3 lo1, hi1;
    boxes[0]->GetExtent(&lo1, &hi1);
    EXPECT_EQ(lo1.x, lo0.x);
}

TEST_F(DesignDropsTest, LockingOrHidingALayerTakesItsObjectsOutOfTheViewsSelection)
{
    StartUntitled();
    Boxes();
    Layer* other = Model()->AddLayer("Other");
    ASSERT_NE(other, nullptr);
    boxes[3]->SetLayer(other, 1);
    Layer* first = Model()->LayerAt(0);
    for (uint16_t flag : {uint16_t(kLayerLocked), uint16_t(kLayerHidden)}) {
        SCOPED_TRACE(flag);
        SelectObjects(canvas, Pick({0, 1, 3}));
        first->SetFlag(flag, 1);
        EXPECT_EQ(view->OnLayerAction(first, 6, 0), 1);
        EXPECT_EQ(SelectedObjects(canvas), Pick({3}));
        // An arrow key nudges only what stayed selected.
        FixedPoint3 lo0, hi0, lo3, hi3;
        boxes[0]->GetExtent(&lo0, &hi0);
        boxes[3]->GetExtent(&lo3, &hi3);
        Chord(VK_CONTROL, VK_RIGHT);
        FixedPoint3 lo0b, hi0b, lo3b, hi3b;
        boxes[0]->GetExtent(&lo0b, &hi0b);
        boxes[3]->GetExtent(&lo3b, &hi3b);
        EXPECT_EQ(lo0b.x, lo0.x);
        EXPECT_GT(lo3b.x, lo3.x);
        first->SetFlag(flag, 0);
    }
}

} // namespace
