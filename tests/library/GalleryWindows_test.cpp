// The galleries and icons of the running editor: icons are rendered from each item when a
// library without them opens and are stored in it; objects copied in the design view are added
// to a library; the galleries beside the program are shown from the Window menu, and the gallery
// pop-up switches, creates and removes galleries; an item dragged out of the grid hands its body
// to the pane that takes it.
#include "tests/library/LibraryWindowFixture.h"

#include "library/Galleries.h"
#include "library/GalleryWindows.h"
#include "library/IconCache.h"
#include "library/ItemNamePane.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/ViewPane.h"
#include "editors/EditorHooks.h"
#include "framework/DocumentFrames.h"
#include "framework/EditMenus.h"
#include "framework/Ruler.h"
#include "framework/InfoLine.h"
#include "framework/TabControl.h"
#include "apps/gridwork/LibraryDrops.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/TextureReaders.h"
#include "apps/gridwork/ProgramWiring.h"
#include "model/TextureEntry.h"
#include "model/Surface.h"
#include "model/SurfaceRender.h"
#include "model/TextureRenderer.h"
#include "model/RenderNode.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "media/panels/TexturePanes.h"
#include "model/ChangeGroup.h"
#include "platform/K_Offscreen.h"
#include "platform/Services.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkControls.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindowChild.h"
#include "bench/walkview/WalkLevel.h"

#include "win32/golden_util.h"
#include "tests/win32/dialog_person.h"
#include "tests/support/MenuPicture.h"
#include "tests/support/StreamBytes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <strings.h>
#include <thread>

namespace {

class GalleryWindowsTest : public LibraryWindowTest {
protected:
    void SetUp() override
    {
        LibraryWindowTest::SetUp();
        // The design views, where objects are copied from and items dropped.
        static DesignViewEditing editing;
        InstallEditingServices(&editing);
        InstallEditorHooks();
        InstallGridworkWindows();
    }
    void TearDown() override
    {
        LibraryWindowTest::TearDown();
        RemoveGridworkWindows();
        RemoveLibraryDrops();
        RemoveEditorHooks();
        InstallEditingServices(nullptr);
        Undo_Clear();
    }
    // A library of three named items opened in its library window; its window, or null.
    LibraryWindow* OpenLibraryOfThree(std::string* path)
    {
        if (Start("") != 0)
            return nullptr;
        *path = MakeLibrary({"Pillar", "Torch", "Door"});
        OpenInLibraryWindow(*path);
        Pump();
        return Library();
    }
    // The level's top view, where objects are drawn and copied.
    DesignCanvas* TopViewCanvas()
    {
        auto* child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        return child ? dynamic_cast<DesignCanvas*>(child->GetViewPane()->GetCanvas()) : nullptr;
    }
    // Each item of the library as read again: does it carry an icon?
    // The editor with Window > 3-D Galleries showing the gallery of one item, "Hall", beside
    // the design view; drops into libraries go through the program's own services.
    void ShowRoomsGallery()
    {
        InstallMediaServices();
        InstallLibraryDrops();
        ASSERT_EQ(Start(""), 0);
        GalleryFolders();
        GalleryWindowMenu('G');
        ASSERT_NE(Gallery(3), nullptr);
        ASSERT_EQ(CellNames(), (std::vector<std::string>{"Hall"}));
    }
    // Pressed at `start`, then dragged slowly, a few pixels a move, to `to`; still held there.
    void SlowDragTo(POINT start, POINT to)
    {
        TestAdvanceClock(2000);
        TestMouseMove(start.x, start.y);
        TestMouseDown(start.x, start.y);
        Pump();
        const int steps = std::max<int>(10, std::abs(start.x - to.x) / 4);
        for (int k = 1; k <= steps; ++k) {
            TestMouseMove(
                start.x + (to.x - start.x) * k / steps, start.y + (to.y - start.y) * k / steps);
            Pump();
        }
    }
    std::vector<bool> GalleryStoredIcons(const std::string& path)
    {
        LibraryIconList index;
        EXPECT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
        std::vector<bool> icons;
        for (int32_t i = 0; i < index.GetCount(); ++i)
            icons.push_back(static_cast<LibraryIconItem*>(index.GetItem(i))->HasIcon());
        return icons;
    }
    // The warm pixels of the item in a 50 x 50 picture at a rectangle.
    int GalleryWarmPixels(K_Offscreen* picture, const RECT& r)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const RGB16 c = picture->GetPixel(x, y);
                n += c.red > c.green && c.green > c.blue && c.red - c.blue > 0x3C00;
            }
        return n;
    }
    // The galleries from folders in the test's directory: ROOMSNHALLS, ARCH and ZOO (3-D) and
    // FLOORS (2-D).
    void GalleryFolders()
    {
        for (const char* folder : {"2GALLERY", "3GALLERY"})
            std::filesystem::create_directories(dir / folder);
        MakeLibrary({"Hall"}, (dir / "3GALLERY" / "ROOMSNHALLS.AMZ").string());
        MakeLibrary({"Arch", "Vault"}, (dir / "3GALLERY" / "ARCH.AMZ").string());
        MakeLibrary({"Lion", "Bear", "Owl"}, (dir / "3GALLERY" / "ZOO.AMZ").string());
        MakeLibrary({"Tiles"}, (dir / "2GALLERY" / "FLOORS.AMZ").string());
        UnloadGalleries();
        LoadGalleriesFrom(dir.string().c_str());
    }
    std::vector<std::string> GalleryLabels(GalleryList* list)
    {
        std::vector<std::string> labels;
        for (int32_t i = 0; list && i < list->GetCount(); ++i) {
            char label[300];
            list->GetLabel(i, label, sizeof label);
            labels.push_back(label);
        }
        return labels;
    }
    // Window > 3-D Galleries (Alt+W, G) or 2-D Galleries (Alt+W, A), as a person picks them.
    void GalleryWindowMenu(int letter)
    {
        // The menu bar is the frame's: a click on the frame makes it the active window.
        SetActiveWindow(GetFrameHWND());
        Pump();
        Front()->UpdateMenus();
        MenuItemByKeys('W', letter);
    }
    // The frame's command that shows the current gallery of the kind ('3': -141, '2': -142).
    void GalleryShowCommand(int letter)
    {
        SetActiveWindow(GetFrameHWND());
        Pump();
        PostFrameCommand(letter == '3' ? kCommandShow3DGallery : kCommandShow2DGallery);
        Pump();
        Pump();
    }
    LibraryWindow* Gallery(int kind)
    {
        LibraryDocument* shown = ShownGallery(kind);
        return shown ? shown->Controller() : nullptr;
    }
    std::string GalleryShownName(int kind)
    {
        LibraryDocument* shown = ShownGallery(kind);
        char name[256] = {};
        if (shown)
            shown->GetFile()->GetName(name);
        return name;
    }
    // A click on the gallery pop-up and the entry `downs` Down keys along; `look` runs while
    // the pop-up is open.
    void GallerySelectorEntry(LibraryWindow* window, int downs, std::function<void()> look = {})
    {
        // The menu opens with no entry highlighted: the first Down reaches the first.
        PopupMenuAt(MiddleOnDesktop(window->selector->GetHWND()), 0,
            MenuPick(downs < 0 ? -1 : downs + 1), [look](HWND) {
                if (look)
                    look();
            });
    }
};

// A library written without icons: opening it renders one icon per item, shows it in the grid,
// and stores it in the file, which then reads back with every icon; the next opening renders
// none.
TEST_F(GalleryWindowsTest, IconsAreRenderedFromEachItemAndStored)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch", "Door", "Arch"});
    EXPECT_EQ(GalleryStoredIcons(path), std::vector<bool>(4, false));
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Library()->IconsRendered(), 4);
    for (int i = 0; i < 4; ++i) {
        const LibraryIcon* icon = Library()->ItemIcon(i);
        ASSERT_NE(icon, nullptr) << i;
        ASSERT_NE(icon->colourPicture, nullptr);
        // The item, framed to fill the icon, covers much of it in its lit colour.
        EXPECT_GT(GalleryWarmPixels(icon->colourPicture, icon->colourRect), 400) << i;
        // The preview's camera stands in front of the item, looking at its centre.
        EXPECT_LT(icon->cameraPosition.y, icon->centre.y) << i;
    }
    EXPECT_EQ(GalleryStoredIcons(path), std::vector<bool>(4, true));
    // The stored camera is where the preview shows the selected item from.
    ClickCell(2);
    EXPECT_EQ(Library()->observer->y, Library()->ItemIcon(2)->cameraPosition.y);
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Pillar", "Torch", "Door", "Arch"}));

    // The grid shows the stored icons: the cells on screen carry the item's colour.
    Pump();
    TestImage desktop;
    ASSERT_TRUE(TestCaptureDesktop(&desktop));
    RECT cell = Library()->grid->IconRect(Library()->grid->CellRect(0));
    POINT corner{cell.left, cell.top};
    ClientToScreen(Library()->grid->GetHWND(), &corner);
    int warm = 0;
    for (int y = corner.y; y < corner.y + kLibraryIconSize; ++y)
        for (int x = corner.x; x < corner.x + kLibraryIconSize; ++x) {
            const uint32_t c = desktop.At(x, y);
            const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
            warm += r > g && g > b && r - b > 60;
        }
    EXPECT_GT(warm, 400);

    // Closed and opened again: the icons come from the file.
    CloseLibraries();
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    EXPECT_EQ(Library()->IconsRendered(), 0);
    ASSERT_NE(Library()->ItemIcon(3), nullptr);
    EXPECT_GT(GalleryWarmPixels(Library()->ItemIcon(3)->colourPicture, Library()->ItemIcon(3)->colourRect), 400);
}

// The rotate buttons turn the preview's camera about the item's centre, 4/256 of a turn a click;
// selecting another item and back starts again from the stored camera.
TEST_F(GalleryWindowsTest, TheRotateButtonsTurnThePreviewAboutTheItem)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch"});
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    PathObserver* o = Library()->observer;
    const LibraryIcon* icon = Library()->ItemIcon(0);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(o->x, icon->cameraPosition.x);
    const int16_t heading = o->heading;
    const double radius = std::hypot(o->x - icon->centre.x, o->y - icon->centre.y);
    RECT r;
    GetWindowRect(Library()->rotate->GetHWND(), &r);
    for (int i = 0; i < 12; ++i) {
        TestAdvanceClock(2000);
        TestClick(r.left + 5, (r.top + r.bottom) / 2);
        Pump();
    }
    EXPECT_EQ(Library()->grid->rotation, 48);
    EXPECT_EQ(o->heading, int16_t((heading + 48) & 255));
    const double angle = std::atan2(o->y - icon->centre.y, o->x - icon->centre.x)
        - std::atan2(icon->cameraPosition.y - icon->centre.y, icon->cameraPosition.x - icon->centre.x);
    EXPECT_NEAR(std::remainder(angle, 2 * M_PI), 48 * 2 * M_PI / 256, 0.05);
    EXPECT_NEAR(std::hypot(o->x - icon->centre.x, o->y - icon->centre.y), radius, 1.5);
    // The right button turns it back.
    TestAdvanceClock(2000);
    TestClick(r.right - 5, (r.top + r.bottom) / 2);
    Pump();
    EXPECT_EQ(Library()->grid->rotation, 44);
    ClickCell(1);
    ClickCell(0);
    EXPECT_EQ(Library()->grid->rotation, 0);
    EXPECT_EQ(Library()->observer->x, icon->cameraPosition.x);
    EXPECT_EQ(Library()->observer->y, icon->cameraPosition.y);
}

// Icons that cannot be written are shown all the same; the library stays as it was and the
// person hears why.
TEST_F(GalleryWindowsTest, AFailedIconWriteLeavesTheLibraryAsItWas)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch"});
    const std::vector<uint8_t> before = LibraryWinBytes(path);
    LibraryWriteFailHook = [](int64_t, int32_t) { return 1; };
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    EXPECT_EQ(Library()->IconsRendered(), 2);
    EXPECT_NE(Library()->ItemIcon(1), nullptr);
    EXPECT_EQ(LibraryWinBytes(path), before);
    // One alert: the rest are not tried once the first could not be written.
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0].rfind("Could not save the library \"Parts.AMZ\"", 0), 0u) << Alerts()[0];
    LibraryWriteFailHook = nullptr;
    EXPECT_EQ(GalleryStoredIcons(path), std::vector<bool>(2, false));
}

// Objects selected and copied in the design view are pasted into the library as a new item,
// with an icon rendered from them; the file reads back with the item's objects.
TEST_F(GalleryWindowsTest, ObjectsCopiedInTheDesignViewAreAddedToTheLibrary)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch"});
    AddTetrahedron(0, 32);
    AddTetrahedron(64, 16);
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    const int rendered = Library()->IconsRendered();

    // The design view: both objects selected and copied.
    auto* child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(child, nullptr);
    auto* canvas = dynamic_cast<DesignCanvas*>(child->GetViewPane()->GetCanvas());
    ASSERT_NE(canvas, nullptr);
    std::vector<DesignObject*> both;
    for (int32_t i = 0; i < Model()->world->root->CountMembers(); ++i)
        both.push_back(static_cast<DesignObject*>(Model()->world->root->GetMember(i)));
    ASSERT_EQ(both.size(), 2u);
    static_cast<Window*>(child->GetWindow())->BringToFront();
    SelectObjects(canvas, both);
    SetFocus(canvas->GetHWND());
    Pump();
    Chord(VK_CONTROL, 'C');
    int32_t copied = 0;
    GetClipboardStream()->GetSize(&copied);
    ASSERT_GT(copied, 4);
    // The grid: pasted before the selected item.
    ClickCell(1);
    SetFocus(Library()->grid->GetHWND());
    Chord(VK_CONTROL, 'V');
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
    ASSERT_EQ(Library()->grid->CellCount(), 3);
    EXPECT_EQ(Library()->grid->GetSelected(), 1);
    EXPECT_EQ(Library()->grid->Cell(1)->name, "Object 3");
    EXPECT_EQ(Library()->IconsRendered(), rendered + 1);
    EXPECT_EQ(SceneObjects(), 2) << "both objects stand in the preview";

    LibraryIconList index;
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
    ASSERT_EQ(index.GetCount(), 3);
    EXPECT_TRUE(static_cast<LibraryIconItem*>(index.GetItem(1))->HasIcon());
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Pillar", "", "Torch"}));
    File* file = LibraryWinFile(path);
    ChunkStream body(1);
    EXPECT_EQ(index.ReadItemBody(file, 1, &body), 0);
    delete file;
    body.SetMode(0);
    body.Seek(0);
    int32_t kind = 0;
    body.TransferValue(&kind, kValueInt32);
    EXPECT_TRUE(kind == kLibraryKindObject || kind == kLibraryKindGroup) << kind;
}

// A click in any pane of the library window gives it the keyboard: Edit > Paste (Ctrl+V) then
// adds to the library, never to the design view behind it.
TEST_F(GalleryWindowsTest, AClickInAnyLibraryPaneMakesItTheTargetOfTheEditMenu)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch"});
    AddTetrahedron(0, 32);
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    DesignCanvas* canvas = TopViewCanvas();
    ASSERT_NE(canvas, nullptr);
    const int32_t objects = Model()->world->root->CountMembers();
    SelectObjects(canvas, {static_cast<DesignObject*>(Model()->world->root->GetMember(0))});
    SetFocus(canvas->GetHWND());
    Pump();
    Chord(VK_CONTROL, 'C');
    int32_t copied = 0;
    GetClipboardStream()->GetSize(&copied);
    ASSERT_GT(copied, 4);
    auto undoText = [] {
        for (Menu* m : MenuBar::Menus())
            if (auto* edit = dynamic_cast<DocumentEditMenu*>(m)) {
                edit->UpdateItems();
                return std::string(edit->Item(EditMenu::kUndo)->text);
            }
        return std::string();
    };
    const std::string undo = undoText();
    struct Case {
        const char* pane;
        Pane* (*find)(LibraryWindow*);
    } const cases[] = {
        {"grid", [](LibraryWindow* w) -> Pane* { return w->grid; }},
        {"preview", [](LibraryWindow* w) -> Pane* { return w->view; }},
        {"name", [](LibraryWindow* w) -> Pane* { return w->namePane; }},
        {"tabs", [](LibraryWindow* w) -> Pane* { return w->tabs; }},
    };
    int items = Library()->grid->CellCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        // The design view had the keys last.
        SetFocus(canvas->GetHWND());
        Pump();
        Pane* pane = c.find(Library());
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->GetHWND(), nullptr);
        RECT r;
        GetClientRect(pane->GetHWND(), &r);
        // The grid's first cell; the middle of the others.
        POINT p = pane == Library()->grid ? CellPoint(0) : POINT{r.right / 2, r.bottom / 2};
        if (pane != Library()->grid)
            ClientToScreen(pane->GetHWND(), &p);
        TestAdvanceClock(2000);
        TestMouseMove(p.x, p.y);
        TestClick(p.x, p.y);
        Pump();
        Chord(VK_CONTROL, 'V');
        Pump();
        EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
        EXPECT_EQ(Library()->grid->CellCount(), ++items);
        EXPECT_EQ(int(ReadBackNames(path).size()), items);
        EXPECT_EQ(Model()->world->root->CountMembers(), objects);
        EXPECT_EQ(undoText(), undo);
    }
}

// The drag source: the grid is a library pane (kind 1) and answers 'COPY' with the selected
// item's body (kind word and chunks) in the program's clipboard, as a design view pastes it.
TEST_F(GalleryWindowsTest, TheGridHandsADraggedItemToTheViewThatTakesIt)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch"});
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    ClickCell(1);
    Pane* source = Library()->grid;
    EXPECT_EQ(source->WindoidKind(), 1);
    ASSERT_EQ(source->DoCommand(kCommandCopy, 0), 0);

    ChunkStream expected(1);
    File* file = LibraryWinFile(path);
    ASSERT_EQ(Library()->index.ReadItemBody(file, 1, &expected), 0);
    delete file;
    int32_t size = 0, clipSize = 0;
    expected.GetSize(&size);
    ChunkStream* clipboard = GetClipboardStream();
    clipboard->GetSize(&clipSize);
    ASSERT_EQ(clipSize, size);
    std::vector<uint8_t> a(static_cast<size_t>(size)), b(static_cast<size_t>(size));
    expected.SetMode(0);
    expected.Seek(0);
    expected.TransferBytes(a.data(), size);
    clipboard->SetMode(0);
    clipboard->Seek(0);
    clipboard->TransferBytes(b.data(), size);
    EXPECT_EQ(a, b);
    // The design view pastes what it was given: the model then holds the item's object.
    const int32_t before = Model()->world->root->CountMembers();
    Window* designChild = GetDesignWindow(Front());
    ASSERT_NE(designChild, nullptr);
    designChild->BringToFront();
    // The keys come back to the design view as a click in it gives them: the grid took them.
    SetFocus(designChild->GetHWND());
    Pump();
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(Model()->world->root->CountMembers(), before + 1);
}

// A real drag with the mouse: pressed on a cell of the library's grid, moved across and
// released over the design view, which then holds the item's object, placed as one step that
// Undo takes back.
TEST_F(GalleryWindowsTest, AnItemDraggedFromTheGridOntoTheDesignViewIsPlaced)
{
    InstallLibraryDrops();
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch"});
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    DesignCanvas* canvas = TopViewCanvas();
    ASSERT_NE(canvas, nullptr);
    const int32_t before = Model()->world->root->CountMembers();

    // A point of the canvas that the library window does not cover.
    RECT onCanvas, library;
    GetWindowRect(canvas->GetHWND(), &onCanvas);
    GetWindowRect(OpenLibraries().back()->GetWindow()->GetHWND(), &library);
    const POINT to{std::max<LONG>(library.right + 40, (onCanvas.left + onCanvas.right) / 2),
        (onCanvas.top + onCanvas.bottom) / 2};
    ASSERT_LT(to.x, onCanvas.right) << "the design view is hidden behind the library window";
    const POINT from = CellPoint(1);
    DragPointer(from, to);

    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
    EXPECT_EQ(Library()->grid->GetSelected(), 1) << "the pressed cell is the dragged one";
    ASSERT_EQ(Model()->world->root->CountMembers(), before + 1);
    // The item's object: the library's second tetrahedron (12 units), selected in the view.
    const std::vector<DesignObject*> placed = SelectedObjects(canvas);
    ASSERT_EQ(placed.size(), 1u);
    FixedPoint3 lo, hi;
    placed[0]->GetExtent(&lo, &hi);
    EXPECT_NEAR(FixedToDouble(hi.x - lo.x), 12.0, 0.5);
    ChangeGroup* group = Undo_CurrentGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), "Paste");
    // One step: Undo takes the whole item away.
    SetFocus(canvas->GetHWND());
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Model()->world->root->CountMembers(), before);
}

namespace {
std::vector<int> g_dragCursors;
void RecordDragCursor(int kind) { g_dragCursors.push_back(kind); }
} // namespace

// Objects selected in the design view and dragged with the Select tool onto the Textures panel
// become a new item of the library shown there, under a name the user gives ("Save object as"):
// a name an item has already is refused with a message and asked again; the objects stay where
// they were in the model. Over the panel the drag shows its frame on the screen and the arrow;
// a library window elsewhere takes nothing.
TEST_F(GalleryWindowsTest, ObjectsDraggedOntoTheLibraryBecomeANamedItem)
{
    InstallMediaServices();
    InstallTexturePanes();
    InstallGridworkTextures();
    InstallLibraryDrops();
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar"});
    auto* child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(child, nullptr);
    auto* canvas = dynamic_cast<DesignCanvas*>(child->GetViewPane()->GetCanvas());
    ASSERT_NE(canvas, nullptr);
    // Two tetrahedra in the top view's sight, a little in from its top-left corner.
    const FixedPoint2 corner = canvas->ScreenToWorld(20, 60, 1);
    std::vector<DesignObject*> both;
    for (int i = 0; i < 2; ++i) {
        DesignDocument* d = Model();
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        MakeTetrahedron(o, {corner.x + (i * 64 << 16), corner.y, 0}, (32 - 16 * i) << 16);
        d->world->root->AddChild(o);
        static_cast<DesignObject*>(o)->SetLayer(d->LayerAt(0), 1);
        both.push_back(static_cast<DesignObject*>(o));
    }
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    static_cast<Window*>(child->GetWindow())->BringToFront();
    SelectObjects(canvas, both);
    Pump();
    EXPECT_EQ(canvas->CanDragToLibrary(), 1);
    FixedPoint3 lo0, hi0;
    both[0]->GetExtent(&lo0, &hi0);

    static std::string refusal;
    static std::vector<std::string> prompts;
    refusal.clear();
    prompts.clear();
    OnNextBox([](ModalDialog* first) {
        prompts.push_back(first->GetTitle());
        TestTypeText("Pillar");
        TestKeyPress(VK_RETURN);
        OnNextBox([](ModalDialog* alert) {
            refusal = shelltest::DialogText(alert);
            TestKeyPress(VK_RETURN);
            OnNextBox([](ModalDialog* again) {
                prompts.push_back(again->GetTitle());
                TestTypeText("Arch");
                TestKeyPress(VK_RETURN);
            });
        });
    });
    const ScrollPoint on = canvas->WorldToScreen(corner.x + (8 << 16), corner.y + (8 << 16), 1);
    POINT from{on.x, on.y};
    ClientToScreen(canvas->GetHWND(), &from);
    // Window > Textures: the frame's Textures panel; the library window shows over it, at its
    // point (100, 100), and the view stands clear of both.
    SetActiveWindow(GetFrameHWND());
    TestKeyDown(VK_MENU);
    TestKeyPress('W');
    TestKeyUp(VK_MENU);
    TestKeyPress('X');
    Pump();
    Window* panel = FindTexturesWindoid(Front());
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(Front()->GetTexturePanel(), panel);
    POINT to{100, 100};
    ClientToScreen(panel->GetHWND(), &to);
    HWND libraryWindow = OpenLibraries().back()->GetWindow()->GetHWND();
    SetWindowPos(libraryWindow, HWND_TOP, to.x - 60, to.y - 60, 0, 0, SWP_NOSIZE);
    RECT panelRect{};
    Front()->GetTexturePanelRect(&panelRect);
    HWND view = static_cast<Window*>(child->GetWindow())->GetHWND();
    RECT viewRect{};
    GetWindowRect(view, &viewRect);
    if (viewRect.left < panelRect.right + 20)
        SetWindowPos(view, nullptr, viewRect.left + (panelRect.right + 20 - viewRect.left),
            viewRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    static_cast<Window*>(child->GetWindow())->BringToFront();
    Pump();
    SelectObjects(canvas, both);
    Pump();
    const ScrollPoint onAgain = canvas->WorldToScreen(corner.x + (8 << 16), corner.y + (8 << 16), 1);
    from = POINT{onAgain.x, onAgain.y};
    ClientToScreen(canvas->GetHWND(), &from);
    ASSERT_EQ(WindowFromPoint(from), canvas->GetHWND()) << "the pressed point is on the view";
    ASSERT_TRUE(PtInRect(&panelRect, to));

    // Held over the panel: the frame on the screen round the pointer, and the arrow.
    void (*savedCursorHook)(int) = SetCursorKindHook;
    SetCursorKindHook = RecordDragCursor;
    g_dragCursors.clear();
    TestAdvanceClock(2000);
    TestMouseMove(from.x, from.y);
    TestMouseDown(from.x, from.y);
    // The objects start moving inside the view, then leave it.
    TestMouseMove(from.x - 6, from.y + 4);
    Pump();
    TestMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    Pump();
    TestMouseMove(to.x, to.y);
    Pump();
    TestImage framed;
    ASSERT_TRUE(TestCaptureDesktop(&framed));
    ASSERT_FALSE(g_dragCursors.empty());
    EXPECT_EQ(g_dragCursors.back(), kCursorArrow);
    EXPECT_EQ(canvas->GetDropState(), DropState::kLibrary);
    // Moved on within the panel, the frame goes with the pointer: where it stood the screen is
    // as it was.
    const POINT next{to.x, to.y + 70};
    TestMouseMove(next.x, next.y);
    Pump();
    TestImage moved;
    ASSERT_TRUE(TestCaptureDesktop(&moved));
    SetCursorKindHook = savedCursorHook;
    // The 50 x 50 box with its diagonals, 2 pixels wide: some hundreds of pixels, fewer where
    // the xor of the screen's colours leaves one as it was; none without the frame.
    int changed = 0;
    for (int y = to.y - 27; y <= to.y + 27; ++y)
        for (int x = to.x - 27; x <= to.x + 27; ++x)
            changed += framed.At(x, y) != moved.At(x, y);
    EXPECT_GE(changed, 100) << "the frame stood round the pointer";
    TestMouseMove(to.x, to.y);
    TestMouseUp(to.x, to.y);
    Pump();
    Pump();

    EXPECT_EQ(prompts, (std::vector<std::string>{"Save object as", "Save object as"}));
    EXPECT_NE(refusal.find("Found an item with the same name.  Please enter a unique name."),
        std::string::npos)
        << refusal;
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Arch", "Pillar"}));
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Arch", "Pillar"}));
    EXPECT_EQ(Model()->world->root->CountMembers(), 2);
    FixedPoint3 lo1, hi1;
    both[0]->GetExtent(&lo1, &hi1);
    EXPECT_EQ(lo1.x, lo0.x) << "the dragged objects did not move";
    EXPECT_EQ(lo1.y, lo0.y);
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
    EXPECT_EQ(canvas->GetDropFramePoint().x, -256) << "the frame went with the drop";

    // The library window away from the panel, over the view beside the objects: a drop on it
    // asks nothing and adds nothing.
    SetWindowPos(libraryWindow, HWND_TOP, from.x + 60, from.y - 40, 0, 0, SWP_NOSIZE);
    Pump();
    SelectObjects(canvas, both);
    Pump();
    prompts.clear();
    OnNextBox([](ModalDialog* box) {
        prompts.push_back(box->GetTitle());
        TestKeyPress(VK_ESCAPE);
    });
    DragPointer(from, CellPoint(0));
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Arch", "Pillar"}));
    OnNextBox(nullptr);

    // A single object goes however it was grabbed: whole, by its outline, a corner or a resize
    // handle (a box's outline is made of those); only an empty selection has nothing to give.
    SelectObjects(canvas, {both[1]});
    const struct {
        int16_t mark;
        int can;
    } marks[] = {{kMarkSelected, 1}, {kMarkEdge, 1}, {kMarkVertex, 1}, {kMarkResize, 1}};
    for (const auto& m : marks) {
        both[1]->SetMark(m.mark);
        EXPECT_EQ(canvas->CanDragToLibrary(), m.can) << m.mark;
    }
    both[1]->SetMark(kMarkSelected);
    SelectObjects(canvas, {});
    EXPECT_EQ(canvas->CanDragToLibrary(), 0);
    RemoveTexturePanes();
    RemoveGridworkTextures();
    RemoveMediaServices();
}

// Window > 3-D Galleries shows the gallery in the frame's Textures panel, over the design view
// while the Textures windoid is not open; an object dragged slowly from the view onto the
// gallery's items goes into the gallery as a named item, and stays where it was in the model.
TEST_F(GalleryWindowsTest, AnObjectDraggedSlowlyOntoTheGalleryShownBesideTheViewBecomesAnItem)
{
    ShowRoomsGallery();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(FindTexturesWindoid(Front()), nullptr);
    const std::string path = (dir / "3GALLERY" / "ROOMSNHALLS.AMZ").string();
    // The gallery stands where the Textures panel would.
    RECT panel{}, gallery{};
    Front()->GetTexturePanelRect(&panel);
    GetWindowRect(ShownGallery(3)->GetWindow()->GetHWND(), &gallery);
    EXPECT_EQ(gallery.left, panel.left);
    EXPECT_EQ(gallery.top, panel.top);
    EXPECT_EQ(gallery.bottom, panel.bottom);

    // A box in the view right of the gallery, selected.
    auto* child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(child, nullptr);
    auto* canvas = dynamic_cast<DesignCanvas*>(child->GetViewPane()->GetCanvas());
    ASSERT_NE(canvas, nullptr);
    const ScrollPoint extent = canvas->VisibleExtent();
    // Clear of the Tools windoid that floats over the view's right part.
    POINT from{extent.x / 2, extent.y / 3};
    ClientToScreen(canvas->GetHWND(), &from);
    ASSERT_GT(from.x, gallery.right + 40);
    POINT local = from;
    ScreenToClient(canvas->GetHWND(), &local);
    const FixedPoint2 at = canvas->ScreenToWorld(local.x, local.y, 1);
    DesignDocument* d = Model();
    ModelObject* o = d->world->NewObject();
    o->Init(d->world);
    MakeTetrahedron(o, {at.x, at.y, 0}, 24 << 16);
    d->world->root->AddChild(o);
    auto* box = static_cast<DesignObject*>(o);
    box->SetLayer(d->LayerAt(0), 1);
    SelectObjects(canvas, {box});
    Pump();
    ASSERT_EQ(canvas->CanDragToLibrary(), 1);
    FixedPoint3 lo0, hi0;
    box->GetExtent(&lo0, &hi0);
    const int32_t objects = d->world->root->CountMembers();

    static std::vector<std::string> prompts;
    prompts.clear();
    OnNextBox([](ModalDialog* asked) {
        prompts.push_back(asked->GetTitle());
        TestTypeText("Crate");
        TestKeyPress(VK_RETURN);
    });
    // Pressed on the box's middle, then a slow drag, a few pixels a move, onto the item area.
    const FixedPoint2 middle{at.x + (6 << 16), at.y + (6 << 16)};
    const ScrollPoint on = canvas->WorldToScreen(middle.x, middle.y, 1);
    POINT start{on.x, on.y};
    ClientToScreen(canvas->GetHWND(), &start);
    const POINT to{(gallery.left + gallery.right) / 2, CellPoint(0).y + 60};
    ASSERT_EQ(WindowFromPoint(start), canvas->GetHWND());
    SlowDragTo(start, to);
    EXPECT_EQ(canvas->GetDropState(), DropState::kLibrary);
    TestMouseUp(to.x, to.y);
    Pump();
    Pump();
    EXPECT_EQ(prompts, (std::vector<std::string>{"Save object as"}));
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Crate", "Hall"}));
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Crate", "Hall"}));
    EXPECT_EQ(d->world->root->CountMembers(), objects);
    FixedPoint3 lo1, hi1;
    box->GetExtent(&lo1, &hi1);
    EXPECT_EQ(lo1.x, lo0.x) << "the dragged object did not move";
    EXPECT_EQ(lo1.y, lo0.y);
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
    RemoveMediaServices();
}

// A box drawn with the rectangle tool in the Top view, selected as a person selects it (a click
// on it, or Ctrl+A), then pressed on its outline with the Select tool and dragged slowly onto the
// gallery's items: each way it becomes an item, and the box stays where it was.
TEST_F(GalleryWindowsTest, ADrawnBoxPressedOnItsOutlineAndDraggedOntoTheGalleryBecomesAnItem)
{
    ShowRoomsGallery();
    if (HasFatalFailure())
        return;
    const std::string path = (dir / "3GALLERY" / "ROOMSNHALLS.AMZ").string();
    RECT gallery{};
    GetWindowRect(ShownGallery(3)->GetWindow()->GetHWND(), &gallery);

    auto* child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(child, nullptr);
    ViewPane* view = child->GetViewPane();
    auto* canvas = dynamic_cast<DesignCanvas*>(view->GetCanvas());
    ASSERT_NE(canvas, nullptr);
    const ScrollPoint extent = canvas->VisibleExtent();
    auto onDesktop = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(canvas->GetHWND(), &p);
        return p;
    };
    // About the middle: the Tools windoid floats over the view's right side.
    const int x0 = extent.x / 2 - 20, y0 = extent.y / 4, x1 = x0 + 90, y1 = y0 + 60;
    ASSERT_GT(onDesktop(x0, y0).x, gallery.right + 40);
    view->DoToolCommand(kToolRectangle, 0, 1);
    Drag(onDesktop(x0, y0), onDesktop(x1, y1), 0, 4);
    DesignDocument* d = Model();
    ASSERT_EQ(d->world->root->CountMembers(), 1);
    auto* box = static_cast<DesignObject*>(d->world->root->GetMember(0));
    view->DoToolCommand(kToolSelect, 0, 1);
    FixedPoint3 lo0, hi0;
    box->GetExtent(&lo0, &hi0);

    // A point of the box where the view shows it now, at fractions of its width from the left
    // and of its height from the top.
    auto onBox = [&](double across, double down) {
        FixedPoint3 lo, hi;
        box->GetExtent(&lo, &hi);
        const ScrollPoint at = canvas->WorldToScreen(
            Fixed(lo.x + (hi.x - lo.x) * across), Fixed(hi.y - (hi.y - lo.y) * down), 1);
        POINT p{at.x, at.y};
        ClientToScreen(canvas->GetHWND(), &p);
        return p;
    };
    struct Way {
        const char* name;
        std::function<void()> select;
    };
    const Way ways[] = {
        {"Clicked",
            [&] {
                const POINT middle = onBox(0.5, 0.5);
                TestClick(middle.x, middle.y);
            }},
        {"All", [&] { Chord(VK_CONTROL, 'A'); }},
    };
    std::vector<std::string> names{"Hall"};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SelectObjects(canvas, {});
        way.select();
        Pump();
        ASSERT_EQ(SelectedObjects(canvas), std::vector<DesignObject*>{box});
        static std::vector<std::string> prompts;
        static std::string typed;
        prompts.clear();
        typed = way.name;
        OnNextBox([](ModalDialog* asked) {
            prompts.push_back(asked->GetTitle());
            TestTypeText(typed.c_str());
            TestKeyPress(VK_RETURN);
        });
        // On the left side of its outline, a third of the way down, then slowly onto the items.
        const POINT start = onBox(0, 1.0 / 3);
        ASSERT_EQ(WindowFromPoint(start), canvas->GetHWND());
        const POINT to{(gallery.left + gallery.right) / 2, CellPoint(0).y + 60};
        const FixedPoint2 shown = canvas->GetWorldOrigin();
        SlowDragTo(start, to);
        EXPECT_EQ(canvas->GetDropState(), DropState::kLibrary);
        TestMouseUp(to.x, to.y);
        Pump();
        Pump();
        OnNextBox(nullptr);
        // On the way to the gallery and after the drop the view stays where the person had it.
        EXPECT_EQ(canvas->GetWorldOrigin(), shown);
        EXPECT_EQ(view->GetHorizontalRuler()->Origin(), shown.x);
        EXPECT_EQ(prompts, (std::vector<std::string>{"Save object as"}));
        names.push_back(way.name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(CellNames(), names);
        EXPECT_EQ(ReadBackNames(path), names);
        EXPECT_EQ(d->world->root->CountMembers(), 1);
        FixedPoint3 lo1, hi1;
        box->GetExtent(&lo1, &hi1);
        EXPECT_EQ(lo1.x, lo0.x) << "the dragged box did not move";
        EXPECT_EQ(lo1.y, lo0.y);
        EXPECT_EQ(hi1.x, hi0.x);
        EXPECT_EQ(hi1.y, hi0.y);
    }
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
    RemoveMediaServices();
}

// Edit > Cut and Delete with the library window in front act on its selected item, never on the
// objects selected in the design view behind it: Cut puts the item on the clipboard and takes
// it out of the file, Delete asks first; each change reads back. A write that fails leaves the
// file, the grid and the clipboard as they were.
TEST_F(GalleryWindowsTest, CutAndDeleteInTheLibraryWindowChangeTheLibraryOnly)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch", "Door", "Arch"});
    AddTetrahedron(0, 32);
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    // The design view's object selected: its Cut and Delete are enabled in the Edit menu.
    DesignCanvas* canvas = TopViewCanvas();
    ASSERT_NE(canvas, nullptr);
    auto* object = static_cast<DesignObject*>(Model()->world->root->GetMember(0));
    const int32_t objects = Model()->world->root->CountMembers();

    // With nothing selected in the design view, the Edit menu follows the library's grid while
    // it has the keys: an item is selected, so Cut, Copy, Duplicate and Delete are on.
    DocumentEditMenu* edit = nullptr;
    for (Menu* m : MenuBar::Menus())
        if (auto* e = dynamic_cast<DocumentEditMenu*>(m))
            edit = e;
    ASSERT_NE(edit, nullptr);
    SelectObjects(canvas, {});
    ClickCell(1);
    SetFocus(Library()->grid->GetHWND());
    Front()->UpdateMenus();
    for (int item : {EditMenu::kCut, EditMenu::kCopy, EditMenu::kDuplicate, EditMenu::kDelete})
        EXPECT_TRUE(edit->Item(item)->flags & 1) << "item " << item;
    EXPECT_FALSE(edit->Item(EditMenu::kUndo)->flags & 1) << "library edits have no undo";
    SetFocus(canvas->GetHWND());
    Front()->UpdateMenus();
    EXPECT_FALSE(edit->Item(EditMenu::kCut)->flags & 1) << "the design view selects nothing";
    SelectObjects(canvas, {object});

    // Cut (Ctrl+X): the item goes from the grid and the file, and is on the clipboard.
    ClickCell(1);
    ChunkStream torch(1);
    {
        File* file = LibraryWinFile(path);
        ASSERT_EQ(Library()->index.ReadItemBody(file, 1, &torch), 0);
        delete file;
    }
    SetFocus(Library()->grid->GetHWND());
    Chord(VK_CONTROL, 'X');
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Pillar", "Door", "Arch"}));
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Pillar", "Door", "Arch"}));
    EXPECT_EQ(Model()->world->root->CountMembers(), objects) << "the design view kept its object";
    int32_t torchSize = 0, clipSize = 0;
    torch.GetSize(&torchSize);
    GetClipboardStream()->GetSize(&clipSize);
    EXPECT_EQ(clipSize, torchSize);
    // Pasted back it is an item again.
    SetFocus(Library()->grid->GetHWND());
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(ReadBackNames(path).size(), 4u);

    // Delete: Cancel keeps the item; Remove takes it out.
    ClickCell(2);
    const std::string doomed = CellNames()[2];
    SetFocus(Library()->grid->GetHWND());
    PressButton("Cancel");
    TestKeyPress(VK_DELETE);
    Pump();
    EXPECT_EQ(ReadBackNames(path).size(), 4u);
    PressButton("Remove");
    TestKeyPress(VK_DELETE);
    Pump();
    const std::vector<std::string> left = CellNames();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(std::count(left.begin(), left.end(), doomed), 0);
    EXPECT_EQ(ReadBackNames(path).size(), 3u);
    EXPECT_EQ(Model()->world->root->CountMembers(), objects);
    EXPECT_EQ(SelectedObjects(canvas).size(), 1u);
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);

    // A write that fails: the file, the cells and the clipboard stay.
    const std::vector<uint8_t> file = LibraryWinBytes(path);
    const std::vector<std::string> cells = CellNames();
    const std::vector<uint8_t> clipboard = streambytes::Contents(*GetClipboardStream());
    LibraryWriteFailHook = [](int64_t, int32_t) { return 1; };
    ClickCell(0);
    SetFocus(Library()->grid->GetHWND());
    Chord(VK_CONTROL, 'X');
    PressButton("Remove");
    TestKeyPress(VK_DELETE);
    Pump();
    LibraryWriteFailHook = nullptr;
    EXPECT_EQ(LibraryWinBytes(path), file);
    EXPECT_EQ(CellNames(), cells);
    EXPECT_EQ(streambytes::Contents(*GetClipboardStream()), clipboard);
    int notChanged = 0;
    for (const std::string& a : Alerts())
        notChanged += a.rfind("The library \"" + path + "\" was not changed", 0) == 0;
    EXPECT_EQ(notChanged, 2);
    EXPECT_EQ(ReadBackNames(path), cells);
}

// The galleries beside the program: the Window menu shows the current 3-D gallery (the default
// one first), the pop-up shows another, creates a new gallery and removes galleries; the 2-D
// galleries have their own window and list.
// File > Open of one of the galleries' files shows it as that gallery in the front frame; a
// document stays open in front of it.
TEST_F(GalleryWindowsTest, FileOpenOfAGalleryShowsItAsTheGalleryInTheFrontFrame)
{
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    ASSERT_NE(Frame(), nullptr);
    const int32_t objects = Model()->world->root->CountMembers();
    OpenThroughFileMenu((dir / "3GALLERY" / "ZOO.AMZ").string());
    ASSERT_NE(ShownGallery(3), nullptr);
    EXPECT_EQ(GalleryShownName(3), "ZOO.AMZ");
    EXPECT_EQ(CurrentGallery3D(), 2);
    EXPECT_EQ(Caption(ShownGallery(3)->GetWindow()->GetHWND()), "3-D Galleries");
    EXPECT_EQ(OpenLibraries().size(), 1u);
    ASSERT_NE(Gallery(3), nullptr);
    EXPECT_EQ(Gallery(3)->grid->CellCount(), 3);
    ASSERT_NE(Frame(), nullptr) << "the document stays";
    EXPECT_EQ(Model()->world->root->CountMembers(), objects);
    EXPECT_TRUE(Alerts().empty());
}

// The captions of the frames, windows and windoids on show, in the order met.
std::vector<std::string> ShownWindowCaptions()
{
    std::vector<std::string> captions;
    EnumChildWindows(
        nullptr,
        [](HWND h, LPARAM into) -> BOOL {
            char cls[64] = {};
            GetClassNameA(h, cls, sizeof cls);
            const std::string kind = cls;
            if (IsWindowVisible(h)
                && (kind == "Kelbor:DocProc" || kind == "Kelbor:WindowProc"
                    || kind == "Kelbor:WindoidProc"))
                reinterpret_cast<std::vector<std::string>*>(into)->push_back(Caption(h));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&captions));
    return captions;
}

// File > Open of a library that is none of the galleries opens nothing: no library window, and
// the changed document in front stays as it was, with no save question; from the start-up frame
// no document is made. Once "Add Gallery to List..." has listed it, File > Open shows it as the
// gallery.
TEST_F(GalleryWindowsTest, FileOpenOfALibraryThatIsNoGalleryOpensNothing)
{
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    AddTetrahedron(0, 32);
    DocumentFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    const std::string title = Caption(GetFrameHWND());
    const int32_t objects = Model()->world->root->CountMembers();
    const std::string barn = (dir / "BARN.AMZ").string();
    MakeLibrary({"Hay", "Cart"}, barn);
    const std::string shed = (dir / "SHED.AMZ").string();
    MakeLibrary({"Rake"}, shed);
    const std::vector<std::string> shown = ShownWindowCaptions();
    ASSERT_FALSE(shown.empty());
    ClearBoxLog();
    // Were the save question asked, Cancel would keep the document.
    ScriptBox(IDCANCEL);

    OpenThroughFileMenu(barn);
    Pump();
    EXPECT_EQ(TestScriptsLeft(), 0) << "the name was typed into the open dialog";
    EXPECT_TRUE(OpenLibraries().empty()) << "no library window";
    EXPECT_EQ(ShownGallery(3), nullptr);
    EXPECT_EQ(ShownWindowCaptions(), shown);
    ASSERT_EQ(Frame(), frame);
    EXPECT_EQ(Caption(GetFrameHWND()), title);
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_EQ(Model()->world->root->CountMembers(), objects);
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
    EXPECT_EQ(shelltest::TheBoxes().answers.size(), 1u) << "no save question";

    // Listed through the gallery pop-up, the same file opens as that gallery.
    GalleryWindowMenu('G');
    ASSERT_NE(Gallery(3), nullptr);
    TestScriptFileName(barn.c_str());
    GallerySelectorEntry(Gallery(3), 0);
    ASSERT_EQ(GalleryLabels(GalleryList3D()),
        (std::vector<std::string>{
            "Roomsnhalls 3-D Gallery", "Arch 3-D Gallery", "Barn 3-D Gallery", "Zoo 3-D Gallery"}));
    GallerySelectorEntry(Gallery(3), 6);
    ASSERT_EQ(GalleryShownName(3), "ZOO.AMZ");
    OpenThroughFileMenu(barn);
    ASSERT_NE(Gallery(3), nullptr);
    EXPECT_EQ(GalleryShownName(3), "BARN.AMZ");
    EXPECT_EQ(CurrentGallery3D(), 2);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Hay", "Cart"}));
    EXPECT_EQ(OpenLibraries().size(), 1u);
    ASSERT_EQ(Frame(), frame);
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);

    // With only the start-up frame in front, a library that is no gallery makes no document.
    ClearBoxScripts();
    ScriptBox(IDNO);
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);
    ASSERT_EQ(FrontDocumentWindow(), GetStartupFrame());
    const size_t libraries = OpenLibraries().size();
    const std::vector<std::string> before = ShownWindowCaptions();
    ClearBoxLog();
    OpenThroughFileMenu(shed);
    Pump();
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Frame(), nullptr) << "no new document";
    EXPECT_EQ(FrontDocumentWindow(), GetStartupFrame());
    EXPECT_EQ(OpenLibraries().size(), libraries);
    EXPECT_EQ(ShownWindowCaptions(), before);
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
}

TEST_F(GalleryWindowsTest, GalleriesAreShownCreatedAndRemovedThroughThePopUp)
{
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    EXPECT_EQ(GalleryLabels(GalleryList3D()),
        (std::vector<std::string>{"Roomsnhalls 3-D Gallery", "Arch 3-D Gallery", "Zoo 3-D Gallery"}));
    EXPECT_EQ(GalleryLabels(GalleryList2D()), (std::vector<std::string>{"Floors 2-D Gallery"}));

    GalleryWindowMenu('G');
    ASSERT_NE(Gallery(3), nullptr) << "Window > 3-D Galleries";
    EXPECT_EQ(GalleryShownName(3), "ROOMSNHALLS.AMZ");
    EXPECT_EQ(Caption(ShownGallery(3)->GetWindow()->GetHWND()), "3-D Galleries");
    EXPECT_EQ(Gallery(3)->grid->CellCount(), 1);
    EXPECT_EQ(GallerySelectorShownEntry(Gallery(3)), kGalleryEntryFirst);

    // The pop-up: the third gallery (entries 1-3, the separator, then the galleries).
    GallerySelectorEntry(Gallery(3), 5);
    ASSERT_NE(Gallery(3), nullptr);
    EXPECT_EQ(GalleryShownName(3), "ZOO.AMZ");
    EXPECT_EQ(CurrentGallery3D(), 2);
    EXPECT_EQ(Gallery(3)->grid->CellCount(), 3);
    EXPECT_EQ(OpenLibraries().size(), 1u) << "the previous gallery's window closed";

    // "Create New Gallery": named in the save dialog, written empty, listed in name order and
    // shown; the gallery on show before keeps its place.
    const std::string created = (dir / "3GALLERY" / "BRIDGES.AMZ").string();
    TestScriptFileName(created.c_str());
    GallerySelectorEntry(Gallery(3), 2);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(LibraryWinBytes(created).size(), 12u);
    EXPECT_EQ(GalleryLabels(GalleryList3D()),
        (std::vector<std::string>{"Roomsnhalls 3-D Gallery", "Arch 3-D Gallery",
            "Bridges 3-D Gallery", "Zoo 3-D Gallery"}));
    ASSERT_NE(Gallery(3), nullptr);
    EXPECT_EQ(GalleryShownName(3), "BRIDGES.AMZ");
    EXPECT_EQ(CurrentGallery3D(), 2);
    EXPECT_EQ(Gallery(3)->grid->CellCount(), 0);

    // "Remove Gallery from List...": Arch and Bridges (the one on show) selected, OK. The
    // gallery after the removed current one is shown; the files stay on disk.
    OnNextBox([](ModalDialog* d) {
        for (HWND h : d->Controls()) {
            char cls[32] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (strcasecmp(cls, "LISTBOX") == 0) {
                SendMessageA(h, LB_SETSEL, TRUE, 1);
                SendMessageA(h, LB_SETSEL, TRUE, 2);
            }
        }
        TestKeyPress(VK_RETURN);
    });
    GallerySelectorEntry(Gallery(3), 1);
    EXPECT_EQ(GalleryLabels(GalleryList3D()),
        (std::vector<std::string>{"Roomsnhalls 3-D Gallery", "Zoo 3-D Gallery"}));
    EXPECT_EQ(CurrentGallery3D(), 1);
    ASSERT_NE(Gallery(3), nullptr);
    EXPECT_EQ(GalleryShownName(3), "ZOO.AMZ");
    EXPECT_TRUE(std::filesystem::exists(created));

    // Cancel in the removal dialog changes nothing.
    OnNextBox([](ModalDialog*) { TestKeyPress(VK_ESCAPE); });
    GallerySelectorEntry(Gallery(3), 1);
    EXPECT_EQ(GalleryLabels(GalleryList3D()).size(), 2u);

    // The 2-D galleries: their own window beside the 3-D one; no galleries are created there.
    GalleryWindowMenu('A');
    ASSERT_NE(Gallery(2), nullptr) << "Window > 2-D Galleries";
    EXPECT_EQ(GalleryShownName(2), "FLOORS.AMZ");
    EXPECT_EQ(Caption(ShownGallery(2)->GetWindow()->GetHWND()), "2-D Galleries");
    EXPECT_NE(Gallery(3), nullptr);
    EXPECT_EQ(GalleryKindInFront(), 2);
    EXPECT_EQ(ChooseGalleryEntry(Gallery(2), kGalleryEntryCreate), -1);
    ToggleMode();
    EXPECT_EQ(GalleryKindInFront(), 3);
}

// The walk window beside the galleries: a small level in the untitled document.
class GalleryWalkTest : public GalleryWindowsTest {
protected:
    void SetUp() override
    {
        GalleryWindowsTest::SetUp();
        InstallWalkWindows();
    }
    void TearDown() override
    {
        GalleryWindowsTest::TearDown();
        // The documents are gone: the level's textures can go.
        level.reset();
        RemoveWalkWindows();
    }
    std::unique_ptr<walklevel::Level> level;
};

// Select Object in the walk window: a click on an object brings the 3-D (object) gallery in front
// of the 2-D one; with the 3-D gallery in front, a click leaves it there.
TEST_F(GalleryWalkTest, AnObjectChosenInTheWalkWindowBringsTheObjectGalleryInFront)
{
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    GalleryWindowMenu('G');
    GalleryWindowMenu('A');
    ASSERT_NE(Gallery(3), nullptr);
    ASSERT_NE(Gallery(2), nullptr);
    ASSERT_EQ(GalleryKindInFront(), 2);

    DesignDocument* d = Model();
    ASSERT_NE(d, nullptr);
    level = std::make_unique<walklevel::Level>(static_cast<DesignWorld*>(d->world), d->LayerAt(0));
    auto* observer = dynamic_cast<PathObserver*>(d->observer);
    ASSERT_NE(observer, nullptr);
    const int16_t middle[3] = {100, 20, 60};
    observer->SetPosition(middle);
    observer->SetAngles(0, 0, 0);
    observer->FindContainingSpace();
    // Window > Walk.
    GalleryWindowMenu('W');
    auto* child = dynamic_cast<WalkWindowChild*>(d->FindChildWindow(kWalkWindowKind));
    ASSERT_NE(child, nullptr);
    WalkWindow* walk = child->Controller();
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(GalleryKindInFront(), 2) << "opening the walk window switches nothing";

    auto click = [&](ToolPalettePane* pane, POINT at) {
        POINT p = at;
        ClientToScreen(pane ? pane->GetHWND() : walk->view->GetHWND(), &p);
        ClickApart(p, false);
        Pump();
    };
    RECT button;
    walk->controls->GetPalette()->GetButtonRect(2, &button);
    click(walk->controls, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    ASSERT_EQ(walk->controls->GetMode(), kWalkModeSelectObject);
    WalkPickResult pick;
    RECT view;
    GetClientRect(walk->view->GetHWND(), &view);
    const POINT onWall{view.right / 2, 10};
    ASSERT_EQ(walk->view->Pick(onWall.x, onWall.y, &pick), 1);
    ASSERT_EQ(pick.object, level->roomA);

    click(nullptr, onWall);
    EXPECT_EQ(GalleryKindInFront(), 3) << "the object gallery in front";
    LibraryDocument* objects = ShownGallery(3);
    ASSERT_NE(objects, nullptr);
    EXPECT_TRUE(objects->GetWindow()->IsVisible());
    click(nullptr, onWall);
    EXPECT_EQ(GalleryKindInFront(), 3) << "and it stays there";

    // In walk mode a click chooses nothing: the 2-D gallery brought back in front stays there.
    ToggleMode();
    ASSERT_EQ(GalleryKindInFront(), 2);
    walk->controls->GetPalette()->GetButtonRect(0, &button);
    click(walk->controls, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    ASSERT_EQ(walk->controls->GetMode(), kWalkModeWalk);
    click(nullptr, onWall);
    EXPECT_EQ(GalleryKindInFront(), 2);
}

// No gallery folders beside the program: Window > 3-D Galleries says where none was found and
// offers the pop-up's Create New Gallery, which makes a first gallery and shows it; 2-D Galleries says so too
// and offers to add a library to its list. Cancel shows and changes nothing.
TEST_F(GalleryWindowsTest, WithoutGalleriesTheWindowMenuSaysSoAndOffersAFirstOne)
{
    ASSERT_EQ(Start(""), 0);
    UnloadGalleries();
    LoadGalleriesFrom(dir.string().c_str());
    ASSERT_EQ(GalleryList3D()->GetCount(), 0);
    ASSERT_EQ(GalleryList2D()->GetCount(), 0);
    const std::string where = (dir / "3GALLERY").string();
    struct Asked {
        std::string text;
        bool offered = false;
    };
    // Notes the question and whether it offers `press`, then presses it.
    auto answer = [](Asked* asked, const char* press) {
        OnNextBox([asked, press](ModalDialog* d) {
            asked->text = shelltest::DialogText(d);
            for (HWND h : d->Controls())
                if (Caption(h) == press) {
                    asked->offered = true;
                    RECT r;
                    GetWindowRect(h, &r);
                    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                    return;
                }
            TestKeyPress(VK_ESCAPE);
        });
    };
    Asked cancelled;
    answer(&cancelled, "Cancel");
    GalleryWindowMenu('G');
    EXPECT_EQ(cancelled.text,
        "No 3-D galleries were found in\n\"" + where + "\".\nCreate a new gallery?");
    EXPECT_EQ(Gallery(3), nullptr);
    EXPECT_EQ(GalleryList3D()->GetCount(), 0);

    // Create New Gallery: named in the save dialog, written, listed and shown.
    Asked create;
    answer(&create, "Create");
    const std::string first = (dir / "FIRST.AMZ").string();
    TestScriptFileName(first.c_str());
    GalleryWindowMenu('G');
    EXPECT_TRUE(create.offered);
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(GalleryLabels(GalleryList3D()), (std::vector<std::string>{"First 3-D Gallery"}));
    ASSERT_NE(Gallery(3), nullptr);
    EXPECT_EQ(GalleryShownName(3), "FIRST.AMZ");

    // 2-D: said too; the library just made is added to its list and shown.
    Asked add;
    answer(&add, "Add...");
    TestScriptFileName(first.c_str());
    GalleryWindowMenu('A');
    EXPECT_EQ(add.text,
        "No 2-D galleries were found in\n\"" + (dir / "2GALLERY").string()
            + "\".\nAdd a gallery to the list?");
    EXPECT_TRUE(add.offered);
    ASSERT_NE(Gallery(2), nullptr);
    EXPECT_EQ(GalleryShownName(2), "FIRST.AMZ");
}

// Create, as a person answers the save box: it opens in the galleries folder beside the
// program, made for it, so the name typed alone puts the gallery there, and the galleries found
// at the next start include it.
TEST_F(GalleryWindowsTest, ANewGalleryIsSavedInTheGalleriesFolderAndFoundAtTheNextStart)
{
    ASSERT_EQ(Start(""), 0);
    UnloadGalleries();
    LoadGalleriesFrom(dir.string().c_str());
    const std::filesystem::path folder = dir / "3GALLERY";
    ASSERT_FALSE(std::filesystem::exists(folder));
    PressBoxButton("Create");
    // A box that starts elsewhere starts at home: the test's own folder stands for it.
    const char* home = std::getenv("HOME");
    const std::string oldHome = home ? home : "";
    setenv("HOME", (dir / "home").string().c_str(), 1);
    std::filesystem::create_directories(dir / "home");
    TestInteractiveCommonDialogs(TRUE);
    std::string shownFolder;
    {
        person::Person p("Name the New Library", [&](HWND dlg, person::Person& who) {
            shownFolder = person::Text(dlg, 1088);
            who.Enter(
                "first", [] { return FindWindowA("#32770", "Name the New Library") == nullptr; },
                "the save box stayed");
        });
        GalleryWindowMenu('G');
        p.Join();
        EXPECT_EQ(p.failure, "");
    }
    TestInteractiveCommonDialogs(FALSE);
    setenv("HOME", oldHome.c_str(), 1);
    EXPECT_EQ(shownFolder, folder.string());
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
    EXPECT_TRUE(std::filesystem::exists(folder / "first.AMZ"));
    ASSERT_NE(Gallery(3), nullptr);
    EXPECT_EQ(GalleryShownName(3), "first.AMZ");

    // The next start finds it beside the program.
    Stop();
    ASSERT_EQ(Start(""), 0);
    UnloadGalleries();
    LoadGalleriesFrom(dir.string().c_str());
    EXPECT_EQ(GalleryLabels(GalleryList3D()), (std::vector<std::string>{"first 3-D Gallery"}));
    GalleryWindowMenu('G');
    ASSERT_NE(Gallery(3), nullptr);
    EXPECT_EQ(GalleryShownName(3), "first.AMZ");
}

// A gallery added from another folder goes into the list in name order; the gallery on show
// stays current with its index moved along.
TEST_F(GalleryWindowsTest, AnAddedGalleryKeepsTheCurrentOneCurrent)
{
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    CurrentGallery3D() = 2; // ZOO
    GalleryShowCommand('3');
    ASSERT_EQ(GalleryShownName(3), "ZOO.AMZ");
    const std::string elsewhere = (dir / "BARN.AMZ").string();
    MakeLibrary({"Hay"}, elsewhere);
    TestScriptFileName(elsewhere.c_str());
    GallerySelectorEntry(Gallery(3), 0);
    EXPECT_EQ(GalleryLabels(GalleryList3D()),
        (std::vector<std::string>{"Roomsnhalls 3-D Gallery", "Arch 3-D Gallery", "Barn 3-D Gallery",
            "Zoo 3-D Gallery"}));
    // "Add Gallery to List..." shows the added gallery.
    EXPECT_EQ(CurrentGallery3D(), 2);
    EXPECT_EQ(GalleryShownName(3), "BARN.AMZ");
    // A cancelled dialog adds nothing.
    TestScriptFileName(nullptr);
    GallerySelectorEntry(Gallery(3), 0);
    EXPECT_EQ(GalleryLabels(GalleryList3D()).size(), 4u);
}

// The gallery window's tab strip is one of the shared tab panes: beside a Textures windoid it
// shows both pages with "Gallery" first; a click on "Textures" hides the gallery and brings the
// Textures windoid up, and "Gallery" in the Textures windoid shows the gallery again.
TEST_F(GalleryWindowsTest, TheGalleryTabsAreTheSharedPages)
{
    InstallMediaServices();
    InstallTexturePanes();
    InstallGridworkTextures();
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    SetActiveWindow(GetFrameHWND());
    Pump();
    MenuItemByKeys('W', 'X');
    Window* texturesWindoid = FindTexturesWindoid(Front());
    ASSERT_NE(texturesWindoid, nullptr) << "Window > Textures";
    GalleryShowCommand('3');
    ASSERT_NE(Gallery(3), nullptr);
    Window* gallery = ShownGallery(3)->GetWindow();

    auto* tabs = dynamic_cast<GalleryTabPane*>(Gallery(3)->tabs);
    ASSERT_NE(tabs, nullptr);
    TexturesTabPane* texturesTabs = nullptr;
    for (TabbedWindoid* w : TabRegistry::Instance()->Windoids())
        if (auto* t = dynamic_cast<TexturesTabPane*>(w))
            texturesTabs = t;
    ASSERT_NE(texturesTabs, nullptr);
    auto names = [](const TabStripPane* p) {
        std::vector<std::string> n;
        for (int i = 0; i < p->TabCount(); ++i)
            n.push_back(p->Tab(i).name);
        return n;
    };
    const std::vector<std::string> both{"Gallery", "Textures"};
    EXPECT_EQ(names(tabs), both);
    EXPECT_EQ(names(texturesTabs), both);
    EXPECT_EQ(tabs->Current(), 0);
    EXPECT_EQ(texturesTabs->Current(), 0);
    RECT strip;
    GetWindowRect(tabs->GetHWND(), &strip);
    EXPECT_EQ(strip.bottom - strip.top, 25);

    auto click = [&](TabStripPane* p, int i) {
        p->GetWindow()->BringToFront();
        Pump();
        p->Refresh(kDrawWhole);
        const TabRecord& t = p->Tab(i);
        POINT at{(t.left + t.right) / 2, 12};
        ClientToScreen(p->GetHWND(), &at);
        TestAdvanceClock(2000);
        TestMouseMove(at.x, at.y);
        TestClick(at.x, at.y);
        Pump();
    };
    click(tabs, 1);
    EXPECT_EQ(tabs->Current(), 1);
    EXPECT_EQ(texturesTabs->Current(), 1);
    EXPECT_FALSE(gallery->IsVisible());
    EXPECT_TRUE(texturesWindoid->IsVisible());
    click(texturesTabs, 0);
    EXPECT_EQ(tabs->Current(), 0);
    EXPECT_TRUE(gallery->IsVisible());

    RemoveTexturePanes();

    RemoveGridworkTextures();
    RemoveMediaServices();
}

// The panes of a gallery window say what they are for in the info line as the pointer moves
// over them, and the pop-up reports a dismissed menu as the pop-up controls do.
TEST_F(GalleryWindowsTest, ThePanesShowTheirHelpAndThePopUpItsChoice)
{
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    GalleryShowCommand('3');
    ASSERT_NE(Gallery(3), nullptr);
    LibraryWindow* window = Gallery(3);
    const struct {
        Pane* pane;
        const char* text;
    } cases[] = {
        {window->namePane, "This is the name of the currently selected gallery item below."},
        {window->view, "The preview window displays the curently selected gallery item."},
        {window->grid,
            "Click on an item to display below; drag it to the Design window to add to your "
            "world."},
        {window->selector, "Click here for a pop-up list of available galleries."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(c.pane, nullptr);
        SetInfoLineText("");
        RECT r;
        GetWindowRect(c.pane->GetHWND(), &r);
        TestAdvanceClock(2000);
        TestMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Pump();
        EXPECT_STREQ(GetInfoLineText(), c.text);
    }

    PopupMenuCancelled = 0;
    GallerySelectorEntry(window, -1);
    EXPECT_EQ(PopupMenuCancelled, 1);
    EXPECT_EQ(GalleryShownName(3), "ROOMSNHALLS.AMZ");
    GallerySelectorEntry(Gallery(3), 4);
    EXPECT_EQ(PopupMenuCancelled, 0);
    EXPECT_EQ(GalleryShownName(3), "ARCH.AMZ");
}

// The 3-D gallery's window: its caption, the pop-up naming the gallery on show (cut to the
// pane with "...") with the triangle at its right, and the grid below.
TEST_F(GalleryWindowsTest, TheGallerySelectorAsAPersonSeesIt)
{
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    GalleryShowCommand('3');
    ASSERT_NE(Gallery(3), nullptr);
    HWND window = ShownGallery(3)->GetWindow()->GetHWND();
    SetActiveWindow(window);
    Pump();
    const TestImage whole = golden::WindowPicture(window);
    golden::Compare(golden::Crop(whole, RECT{0, 0, whole.width, 140}), "gallery_selector.png");
}

} // namespace

namespace {

// The Window menu pulled down (Alt+W) with a document open and the galleries loaded, as a person
// sees it: the two gallery items under Textures, each with a letter of its own underlined, then
// the numbered window.
TEST_F(GalleryWindowsTest, TheWindowMenuWithItsGalleriesAsAPersonSeesIt)
{
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    SetActiveWindow(GetFrameHWND());
    Pump();
    Front()->UpdateMenus();
    TestImage shot;
    RECT popupRect{};
    const bool taken = PullDownMenuPicture('W', [this] { Pump(); }, &shot, &popupRect);
    ASSERT_TRUE(taken) << "the Window menu never showed";
    ASSERT_GT(popupRect.right, popupRect.left);
    ASSERT_GT(popupRect.bottom, popupRect.top);
    golden::Compare(golden::Crop(shot, popupRect), "window_menu_galleries.png");
}

// A gallery serves the document frame it was shown from: its page setup is that frame's, Alt and
// a letter pressed in it open that frame's menus, and when the frame goes the gallery outlives it
// and serves the frame that shows it next.
TEST_F(GalleryWindowsTest, AGalleryServesTheFrameItWasShownFrom)
{
    ASSERT_EQ(Start(""), 0);
    GalleryFolders();
    FrameWindow* document = Front();
    ASSERT_NE(document, nullptr);
    GalleryWindowMenu('G');
    ASSERT_NE(Gallery(3), nullptr);
    Window* gallery = ShownGallery(3)->GetWindow();
    ASSERT_NE(document->GetPrintSettings(), nullptr);
    EXPECT_EQ(gallery->GetPrintSettings(), document->GetPrintSettings());

    // Window > 2-D Galleries chosen with the keys while the 3-D gallery has them.
    ClickCell(0);
    ASSERT_EQ(GetFocus(), Gallery(3)->grid->GetHWND());
    MenuItemByKeys('W', 'A');
    ASSERT_NE(Gallery(2), nullptr) << "Alt+W, A in the gallery";
    EXPECT_EQ(ShownGallery(2)->GetWindow()->GetPrintSettings(), document->GetPrintSettings());

    // Another 3-D gallery replaces the first, then the document closes: the galleries stay.
    GallerySelectorEntry(Gallery(3), 4);
    Pump();
    ASSERT_EQ(GalleryShownName(3), "ARCH.AMZ");
    EXPECT_EQ(ShownGallery(3)->Frame()->GetTarget(), document);
    const HWND window = document->GetHWND();
    document->Close();
    Pump();
    ASSERT_EQ(Front(), GetStartupFrame());
    ASSERT_NE(Gallery(3), nullptr);
    // Both galleries' frames are among the application's frames, now the start-up frame's.
    for (int kind : {2, 3}) {
        FrameWindow* frame = ShownGallery(kind)->Frame();
        EXPECT_NE(std::find(FrameList().begin(), FrameList().end(), frame), FrameList().end());
        EXPECT_EQ(frame->GetTarget(), GetStartupFrame());
        EXPECT_EQ(ShownGallery(kind)->GetWindow()->GetPrintSettings(),
            GetStartupFrame()->GetPrintSettings());
    }

    // File > New: the new document's frame takes the one frame window over and the galleries
    // with it, without their being shown again.
    Chord(VK_CONTROL, 'N');
    Pump();
    FrameWindow* next = Front();
    ASSERT_NE(next, GetStartupFrame());
    ASSERT_TRUE(next->IsDocumentFrame());
    EXPECT_EQ(next->GetHWND(), window) << "one frame window, handed on";
    for (int kind : {2, 3}) {
        ASSERT_NE(ShownGallery(kind), nullptr);
        EXPECT_EQ(ShownGallery(kind)->Frame()->GetTarget(), next);
        EXPECT_EQ(ShownGallery(kind)->GetWindow()->GetPrintSettings(), next->GetPrintSettings());
    }
    // The frame window's close then takes the galleries' frames with the others (the end of
    // the test closes every frame).
}

} // namespace

namespace {

// A level's textured box dropped into a gallery: the item's icon is drawn with its textures as
// the preview is. The texture painter here fills each textured face in one colour, so that the
// picture says which faces it was handed.
TEST_F(GalleryWindowsTest, ATexturedObjectsIconShowsItsTexturesAsThePreviewDoes)
{
    // The clipboard carries the texture's picture through the media services.
    InstallMediaServices();
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar"});
    DesignCanvas* canvas = TopViewCanvas();
    ASSERT_NE(canvas, nullptr);
    // A box drawn with the rectangle tool, all its faces textured.
    canvas->GetOwnerPane()->DoToolCommand(kToolRectangle, 0, 1);
    POINT from{60, 60}, to{140, 140};
    ClientToScreen(canvas->GetHWND(), &from);
    ClientToScreen(canvas->GetHWND(), &to);
    Drag(from, to);
    ASSERT_EQ(Model()->world->root->CountMembers(), 1);
    TextureEntry* texture
        = walklevel::PaintedTexture(16, [](int, int) { return walklevel::Rgb(30, 200, 60); });
    texture->owner = &Model()->textures;
    texture->SetName("green");
    Model()->textures.Append(texture);
    auto* box = static_cast<DesignObject*>(Model()->world->root->GetMember(0));
    for (int32_t f = 0; f < box->CountSurfaces(); ++f)
        box->GetSurface(f)->SetTexture(texture, 1);
    texture->ReloadUsers(false);

    static constexpr RGB16 kPainted{0xFFFF, 0, 0xFFFF};
    auto* const installed = WalkTextureRenderer;
    WalkTextureRenderer
        = [](RenderContext*, Polygon2D*, SurfaceRender* r, int, TextureEntry*, int, int32_t) {
              RECT around{32767, 32767, -32768, -32768};
              for (int16_t i : r->drawIndices) {
                  const IntPoint& p = r->node->screenPoints[size_t(i)];
                  around = {std::min<LONG>(around.left, p.x), std::min<LONG>(around.top, p.y),
                      std::max<LONG>(around.right, p.x), std::max<LONG>(around.bottom, p.y)};
              }
              PortSetForeColor(kPainted);
              PortPaintRect(&around);
              return 0;
          };

    SelectObjects(canvas, {box});
    SetFocus(canvas->GetHWND());
    Pump();
    Chord(VK_CONTROL, 'C');
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    ClickCell(0);
    SetFocus(Library()->grid->GetHWND());
    Chord(VK_CONTROL, 'V');
    Pump();
    ASSERT_EQ(Library()->grid->CellCount(), 2);
    const LibraryIcon* icon = Library()->ItemIcon(0);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->colourPicture, nullptr);
    int painted = 0;
    for (int y = icon->colourRect.top; y < icon->colourRect.bottom; ++y)
        for (int x = icon->colourRect.left; x < icon->colourRect.right; ++x) {
            const RGB16 c = icon->colourPicture->GetPixel(x, y);
            painted += c.red > 0xE000 && c.green < 0x2000 && c.blue > 0xE000;
        }
    // The box's front face covers much of the icon, as it covers the preview.
    EXPECT_GT(painted, 300);
    HWND window = OpenLibraries().back()->GetWindow()->GetHWND();
    SetActiveWindow(window);
    Pump();
    golden::Compare(golden::WindowPicture(window), "library_textured_item.png");
    WalkTextureRenderer = installed;
    // The program ends with the item still shown: its textures go with the gallery.
    Stop();
    RemoveMediaServices();
}

} // namespace

namespace {

constexpr COLORREF kStale = RGB(255, 0, 255);

// Paints the pane's window in a colour no pane draws, as if it had not been drawn since.
void PaintStale(Pane* pane)
{
    HWND w = pane ? pane->GetHWND() : nullptr;
    if (!w)
        return;
    HDC dc = GetDC(w);
    RECT all;
    GetClientRect(w, &all);
    HBRUSH brush = CreateSolidBrush(kStale);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(w, dc);
}

// The pane's window as it shows now (its scroll bars with it).
TestImage Shot(Pane* pane)
{
    TestImage shot;
    if (pane && pane->GetHWND())
        TestCaptureWindow(pane->GetHWND(), &shot);
    return shot;
}

// Whether the pane drew itself again over the stale colour it showed.
bool Redrawn(Pane* pane, const TestImage& stale)
{
    const TestImage now = Shot(pane);
    return now.width > 0 && now.pixels != stale.pixels;
}

// Moves the pane's window out of its place, as if the window's layout had not been applied;
// panes moved together go to places of their own, so that none draws over another.
void Misplace(Pane* pane, int slot = 0)
{
    if (pane && pane->GetHWND())
        MoveWindow(pane->GetHWND(), 1 + 20 * slot, 1, 7, 7, FALSE);
}

bool LaidOut(Pane* pane)
{
    RECT r{};
    if (!pane || !pane->GetHWND())
        return false;
    GetWindowRect(pane->GetHWND(), &r);
    return r.right - r.left != 7 || r.bottom - r.top != 7;
}

} // namespace

// The library window's panes and the scene tell the window what happened by events; each row
// of its two tables has its own effect and no other: which panes draw again, which are laid
// out again, whether the observer finds its space, the preferences reach the preview and the
// root takes the lighting model's colour.
TEST_F(GalleryWindowsTest, TheLibraryWindowAnswersEachEventAsItsRowSays)
{
    std::string path;
    LibraryWindow* w = OpenLibraryOfThree(&path);
    ASSERT_NE(w, nullptr);
    enum : int {
        kPreview = 1,
        kGrid = 2,
        kName = 4,
        kGridLayout = 8,
        kPreviewLayout = 16,
        kSelectorLayout = 32,
        kSpace = 64,
        kPreferences = 128,
        kRootColour = 256,
    };
    const struct Row {
        bool document;
        int32_t type, code;
        int effects;
    } rows[] = {
        // The panes' events.
        {false, 5, 1002, kPreview},
        {false, 5, 1015, kPreview},
        {false, 5, 1016, kPreview},
        {false, 5, 1003, kGrid},
        {false, 5, 1039, kGrid | kName},
        {false, 7, 1003, kGridLayout},
        {false, 7, 1015, kSpace | kPreview},
        {false, 7, 1030, kGridLayout | kPreviewLayout | kSelectorLayout},
        // The scene's events.
        {true, 1, 1030, kRootColour | kPreferences},
        {true, 1, 1015, kPreferences},
        {true, 7, 1003, kGridLayout | kSpace | kGrid},
        {true, 7, 1015, kPreferences | kPreview | kSpace},
        {true, 7, 1029, kPreferences | kSpace},
        {true, 7, 1030, kRootColour | kPreferences | kSpace},
        {true, 3, 1002, kSpace | kPreview},
        {true, 4, 1016, kSpace | kPreview},
        {true, 6, 1001, kSpace | kPreview},
        {true, 6, 1003, kSpace | kGrid},
        {true, 5, 1001, kPreview},
        {true, 5, 1015, kPreview},
        {true, 5, 1003, kGrid},
    };
    Preferences* preferences = w->scene->GetPreferences();
    ASSERT_NE(preferences, nullptr);
    const RGB16 lighting{0x1200, 0x3400, 0x5600};
    preferences->Model()->colour = lighting;
    const std::vector<std::string> names = CellNames();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.document ? "scene " : "pane ") + std::to_string(row.type)
            + ", " + std::to_string(row.code));
        // Everything stale: panes undrawn and out of place, no space found, the preview's
        // cross hair the opposite of the preferences', the root another colour.
        Misplace(w->view, 0);
        Misplace(w->grid, 1);
        Misplace(w->selector, 2);
        for (Pane* p : {static_cast<Pane*>(w->view), static_cast<Pane*>(w->grid),
                 static_cast<Pane*>(w->namePane)})
            PaintStale(p);
        const TestImage staleView = Shot(w->view), staleGrid = Shot(w->grid),
                        staleName = Shot(w->namePane);
        w->observer->space = nullptr;
        const bool crossHair = (preferences->Navigation()->flags & 2) != 0;
        w->view->SetOptions(int16_t(crossHair ? 0 : kWalkCrossHair));
        ModelObject* root = w->scene->world->root;
        root->SetColor(ModelColor{0xFFFF, 0, 0}, 0xFFFF, 1);

        if (row.document)
            w->scene->HandleEvent(row.type, row.code);
        else
            w->Notify(w->grid, row.type, row.code, 0);

        if (row.effects & kPreview) {
            EXPECT_TRUE(Redrawn(w->view, staleView)) << "preview drawn";
        }
        if (row.effects & kGrid) {
            EXPECT_TRUE(Redrawn(w->grid, staleGrid)) << "grid drawn";
        } else if (!(row.effects & kGridLayout)) {
            EXPECT_FALSE(Redrawn(w->grid, staleGrid)) << "grid left";
        }
        EXPECT_EQ(Redrawn(w->namePane, staleName), (row.effects & kName) != 0) << "name";
        EXPECT_EQ(LaidOut(w->grid), (row.effects & kGridLayout) != 0) << "grid layout";
        EXPECT_EQ(LaidOut(w->selector), (row.effects & kSelectorLayout) != 0) << "selector layout";
        if (row.effects & kPreviewLayout) {
            EXPECT_TRUE(LaidOut(w->view)) << "preview layout";
        } else if (!(row.effects & kPreferences)) {
            // Applying the preferences may lay the preview out for a new aspect.
            EXPECT_FALSE(LaidOut(w->view)) << "preview layout left";
        }
        EXPECT_EQ(w->observer->space != nullptr, (row.effects & (kSpace | kPreferences)) != 0)
            << "containing space";
        EXPECT_EQ(w->view->HasOption(kWalkCrossHair) != 0,
            (row.effects & kPreferences) ? crossHair : !crossHair)
            << "preferences";
        const ModelColor c = root->outsideColor;
        EXPECT_EQ(c.red == lighting.red && c.green == lighting.green && c.blue == lighting.blue,
            (row.effects & kRootColour) != 0)
            << "root colour";
        // No row runs an item command.
        EXPECT_EQ(CellNames(), names);
        EXPECT_EQ(ReadBackNames(path), names);
    }
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
}

// The item commands the panes ask for by event: (6, 1003) writes the selected cell's new name
// into the file, (4, 1003) removes the selected item; the library read (1, 1029) selects, lays
// out and shows the first item; and the window made (state 3) holds every pane in its order.
TEST_F(GalleryWindowsTest, TheLibraryWindowsCommandEventsAndWindowStateActOnTheLibrary)
{
    std::string path;
    LibraryWindow* w = OpenLibraryOfThree(&path);
    ASSERT_NE(w, nullptr);
    // Every pane the window shows is in it, and the item index is no pane.
    EXPECT_EQ(w->CreatePane(kLibraryPaneIndex), nullptr);
    for (Pane* p : {w->tabs, w->selector, static_cast<Pane*>(w->namePane), w->placeholder,
             static_cast<Pane*>(w->grid), static_cast<Pane*>(w->view), w->rotate}) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->IsAttached());
    }
    // Their places, cut from the window's content.
    RECT content{};
    GetClientRect(OpenLibraries().back()->GetWindow()->GetHWND(), &content);
    auto place = [&](Pane* p) {
        RECT r{};
        GetWindowRect(p->GetHWND(), &r);
        POINT tl{r.left, r.top};
        ScreenToClient(OpenLibraries().back()->GetWindow()->GetHWND(), &tl);
        return std::pair<LONG, LONG>{tl.y, tl.y + (r.bottom - r.top)};
    };
    const LONG b = content.bottom;
    EXPECT_EQ(place(w->selector), (std::pair<LONG, LONG>{25, 45}));
    EXPECT_EQ(place(w->grid), (std::pair<LONG, LONG>{45, b - 191}));
    EXPECT_EQ(place(w->namePane), (std::pair<LONG, LONG>{b - 191, b - 170}));
    EXPECT_EQ(place(w->view), (std::pair<LONG, LONG>{b - 170, b - 15}));
    EXPECT_EQ(place(w->rotate), (std::pair<LONG, LONG>{b - 15, b}));
    RECT placeholder{};
    GetClientRect(w->placeholder->GetHWND(), &placeholder);
    EXPECT_EQ(placeholder.right * placeholder.bottom, 0);

    // Rename by event.
    ClickCell(1);
    w->grid->Cell(1)->name = "Brazier";
    w->Notify(w->grid, kEventEdit, kLibraryGridEvent, 0);
    EXPECT_EQ(w->LastResult(), 0);
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Pillar", "Brazier", "Door"}));
    // Remove by event.
    w->Notify(w->grid, kEventRemove, kLibraryGridEvent, 0);
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Pillar", "Door"}));
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Pillar", "Door"}));

    // The library read: the first cell selected and its item shown, the grid in its place.
    ClickCell(1);
    EXPECT_EQ(w->ShownItem(), 1);
    Misplace(w->grid);
    w->scene->HandleEvent(kEventDone, kDocumentRead);
    EXPECT_EQ(w->grid->GetSelected(), 0);
    EXPECT_EQ(w->ShownItem(), 0);
    EXPECT_TRUE(LaidOut(w->grid));

    // Removing the last items: the empty scene's root is the window's, in the lighting colour.
    const RGB16 lighting{0x2200, 0x4400, 0x6600};
    w->scene->GetPreferences()->Model()->colour = lighting;
    for (int i = 0; i < 2; i++) {
        ClickCell(0);
        w->Notify(w->grid, kEventRemove, kLibraryGridEvent, 0);
    }
    EXPECT_TRUE(ReadBackNames(path).empty());
    ASSERT_NE(w->root, nullptr);
    EXPECT_EQ(w->root, w->scene->world->root);
    // The root is a special object: its colour is read from the record itself.
    EXPECT_EQ(w->root->outsideColor.blue, lighting.blue);
    EXPECT_TRUE(Alerts().empty()) << (Alerts().empty() ? "" : Alerts()[0]);
}
