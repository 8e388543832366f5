// A design document's windows in the running editor: their layout goes into the document when it
// is saved and comes back when it is opened again (a damaged layout gives the default places), a
// file already open is brought to the front instead of being read twice, the Window menu lists
// the document's windows and brings the chosen one to the front, and closing the last window
// closes the document.
#include "tests/editors/EditorWindowsFixture.h"

#include "editors/DesignViewState.h"
#include "editors/DesignViewPane.h"
#include "editors/DesignWindow.h"
#include "editors/DocumentWindows.h"
#include "editors/InfoBarWindoid.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/TumbleEditor.h"
#include "editors/WindowBorrowing.h"
#include "editors/ViewPane.h"
#include "framework/DocumentFrames.h"
#include "framework/LayersWindoid.h"
#include "framework/WindowMenu.h"
#include "apps/gridwork/TextureReaders.h"
#include "media/panels/TexturePanes.h"
#include "model/TextureStore.h"
#include "model/ChangeGroup.h"
#include "model/DocumentFile.h"
#include "model/WindowLayoutServices.h"
#include "framework/WindowServices.h"
#include "platform/PortDrawing.h"
#include "platform/Preferences.h"
#include "platform/WindowPlacement.h"
#include "win32/golden_util.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>

namespace {

// A document window of a kind the test makes: an MDI window with a title, or none at all.
class DocWindowsTestChild : public ViewEntry {
public:
    explicit DocWindowsTestChild(bool withWindow)
    {
        ++alive;
        FrameWindow* frame = GetCurrentFrame();
        if (!withWindow || !frame)
            return;
        RECT r{60, 260, 360, 460};
        window_ = new Window;
        window_->Create(&r, "Surface Editor", 50, 50, 32000, 32000, 50, 50,
            kWindowCaption | kWindowSizable | kWindowSysMenu, 2);
        frame->AddWindow(window_);
    }
    ~DocWindowsTestChild() override
    {
        --alive;
        if (window_) {
            Window* w = window_;
            window_ = nullptr;
            w->Destroy();
        }
    }
    void* GetWindow() const override { return window_; }
    void ShowWindow() override
    {
        if (window_)
            window_->Show();
    }
    void BringToFront() override
    {
        if (window_)
            window_->BringToFront();
    }
    void ForgetWindow() override { window_ = nullptr; }

    static int alive;

private:
    Window* window_ = nullptr;
};
int DocWindowsTestChild::alive = 0;

ViewEntry* DocWindowsWindowless(Document*, int32_t) { return new DocWindowsTestChild(false); }
ViewEntry* DocWindowsWithWindow(Document*, int32_t) { return new DocWindowsTestChild(true); }

// Counts the documents made, whatever became of their frames.
struct DocWindowsCountingServices : DesignDocumentServices {
    int made = 0;
    FrameDocument* NewDocument() override
    {
        ++made;
        return DesignDocumentServices::NewDocument();
    }
};

class DocumentWindowsTest : public DesignWindowsShellTest {
protected:
    void TearDown() override
    {
        DesignWindowsShellTest::TearDown();
        SetDocumentWindowFactory(kSurfaceEditorKind, nullptr);
        SetDocumentWindowFactory(kTumbleEditorKind, nullptr);
        SetDocumentWindowFactory(kLightingWindowKind, nullptr);
        Undo_Clear();
    }
    // The stored placements' kinds, in their order.
    std::vector<int16_t> PlacementKinds()
    {
        std::vector<int16_t> kinds;
        WindowPreferences* placements = Model()->GetPreferences()->Windows();
        for (int32_t i = 0; i < placements->GetCount(); ++i)
            kinds.push_back(placements->GetPlacement(i)->kind);
        return kinds;
    }
    // The tumble editor on the level's object, opened from the design view's selection.
    TumblePane* OpenTumble()
    {
        auto* canvas = dynamic_cast<DesignCanvas*>(Design()->GetViewPane()->GetCanvas());
        auto* object = static_cast<DesignObject*>(Model()->world->root->GetMember(0));
        if (canvas == nullptr || object == nullptr)
            return nullptr;
        SelectObjects(canvas, {object});
        TumblePane* editor = OpenTumbleEditor(Model(), nullptr);
        Pump();
        Pump();
        return editor;
    }
    DesignWindowChild* Design()
    {
        DesignDocument* d = Model();
        return d ? dynamic_cast<DesignWindowChild*>(d->FindChildWindow(kDesignViewKind)) : nullptr;
    }
    HWND DesignHwnd()
    {
        DesignWindowChild* c = Design();
        return c && c->GetDesignWindow() ? c->GetDesignWindow()->GetHWND() : nullptr;
    }
    static RECT ClientOnScreen(Window* w)
    {
        RECT r{};
        w->GetClientScreenRect(&r);
        return r;
    }
    // A point of the window's frame that answers the hit test, searched from its top row down,
    // each row from `fromRight` side.
    static POINT FindHit(HWND hwnd, int want, bool fromRight)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        for (int y = r.top; y < r.top + 40 && y < r.bottom; ++y)
            for (int i = 0; i < r.right - r.left; ++i) {
                const int x = fromRight ? r.right - 1 - i : r.left + 24 + i;
                if (x >= r.right)
                    break;
                if (SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == want)
                    return POINT{x, y};
            }
        ADD_FAILURE() << "no hit " << want;
        return POINT{r.left, r.top};
    }
    // A window's upper left corner dragged in by (shrinkX, shrinkY), then its caption by
    // (dx, dy).
    void MoveAndSize(HWND hwnd, int dx, int dy, int shrinkX, int shrinkY)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        if (shrinkX != 0 || shrinkY != 0) {
            EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(r.left, r.top)), HTTOPLEFT);
            Drag(POINT{r.left, r.top}, POINT{r.left + shrinkX, r.top + shrinkY});
        }
        const POINT caption = FindHit(hwnd, HTCAPTION, false);
        Drag(caption, POINT{caption.x + dx, caption.y + dy});
    }
    void CloseBox(HWND hwnd)
    {
        const POINT box = FindHit(hwnd, HTCLOSE, true);
        ClickApart(box, false);
        Pump();
    }
    void OpenThroughFileMenu(const std::filesystem::path& path)
    {
        TestScriptFileName(path.string().c_str());
        Chord(VK_CONTROL, 'O');
        Pump();
        EXPECT_EQ(TestScriptsLeft(), 0);
    }
    // Alt+W, then the letter of the item, which must be enabled (else the menu would stay open).
    void WindowMenuKey(int letter, int item)
    {
        WindowMenu* menu = UpdatedWindowMenu(nullptr);
        ASSERT_NE(menu, nullptr);
        Front()->UpdateMenus();
        ASSERT_NE(menu->Item(item), nullptr);
        ASSERT_TRUE(menu->Item(item)->flags & 1) << "item " << item << " is disabled";
        MenuItemByKeys('W', letter);
    }
    // Another window (a stand-in surface editor) opened and chosen from the Window menu, then the
    // design window closed by its box: the document stays.
    void CloseDesignWindowBesideAnother()
    {
        SetDocumentWindowFactory(kSurfaceEditorKind, DocWindowsWithWindow);
        ASSERT_NE(Model()->CreateChildWindow(nullptr, kSurfaceEditorKind), nullptr);
        Pump();
        WindowMenuKey('1', WindowMenu::k2DGalleries + 2);
        CloseBox(DesignHwnd());
        ASSERT_NE(Frame(), nullptr);
    }
    // A saved level with a tetrahedron, open in the editor.
    std::filesystem::path SavedLevel()
    {
        EXPECT_EQ(Start(""), 0);
        Pump();
        AddTetrahedron(0, 64);
        const std::filesystem::path path = dir / "windows.GWX";
        TestScriptFileName(path.string().c_str());
        Chord(VK_CONTROL, 'S');
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(Frame()->IsDirty(), 0);
        return path;
    }
};

TEST(DocumentWindowsKinds, DesignViewsMapToPlacementKindsAndBack)
{
    struct Case {
        int orientation;
        int16_t kind;
        int reopensAs;
    };
    // Front and right views are stored by their own kinds but reopen as top views.
    const Case cases[] = {
        {1, 1, 1}, {2, 2, 2}, {3, 5, 1}, {4, 6, 4}, {5, 4, 1}, {6, 3, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesignPlacementKind(c.orientation), c.kind) << c.orientation;
        EXPECT_EQ(DesignOrientationOfPlacement(c.kind), c.reopensAs) << c.kind;
    }
    for (int16_t other : {0, 7, 8, 12, 19, -1})
        EXPECT_EQ(DesignOrientationOfPlacement(other), 0) << other;
    EXPECT_EQ(DesignPlacementKind(0), 0);
    EXPECT_EQ(DesignPlacementKind(7), 0);
}

TEST_F(DocumentWindowsTest, AControllerThatGetsNoWindowIsNotKept)
{
    ASSERT_EQ(Start(""), 0);
    DesignDocument* d = Model();
    ASSERT_NE(d, nullptr);
    const size_t before = d->Children().size();
    DocWindowsTestChild::alive = 0;
    // A design window whose window could not be made, and no layout kept for it.
    class Windowless : public WindowServices {
    public:
        ViewEntry* NewDesignWindow(Document* document, int32_t kind) override
        {
            return DocWindowsWindowless(document, kind);
        }
    } windowless;
    ScopedService<WindowServices> windows(InstallWindowServices, &windowless);
    ScopedService<WindowLayoutServices> layout(InstallWindowLayoutServices, nullptr);
    d->DestroyChildren();
    EXPECT_EQ(d->CreateChildWindow(nullptr, kDesignViewKind), nullptr);
    EXPECT_TRUE(d->Children().empty());
    EXPECT_EQ(DocWindowsTestChild::alive, 0);
    // An editor kind nobody can make yet gives nothing; one whose maker finds no window neither.
    EXPECT_EQ(d->CreateChildWindow(nullptr, kSurfaceEditorKind), nullptr);
    SetDocumentWindowFactory(kSurfaceEditorKind, DocWindowsWindowless);
    EXPECT_EQ(d->CreateChildWindow(nullptr, kSurfaceEditorKind), nullptr);
    EXPECT_TRUE(d->Children().empty());
    EXPECT_EQ(DocWindowsTestChild::alive, 0);
    // With a window it is made, listed and current.
    SetDocumentWindowFactory(kSurfaceEditorKind, DocWindowsWithWindow);
    ViewEntry* made = d->CreateChildWindow(nullptr, kSurfaceEditorKind);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(d->Children().size(), 1u);
    EXPECT_EQ(d->CurrentChild(), made);
    EXPECT_GE(before, 1u);
}

TEST_F(DocumentWindowsTest, MovedWindowsComeBackWhereTheyWereWhenTheLevelIsOpenedAgain)
{
    const std::filesystem::path path = SavedLevel();
    DesignWindowChild* designChild = Design();
    ASSERT_NE(designChild, nullptr);
    ASSERT_NE(designChild->GetToolWindoid(), nullptr);
    // Nothing moved: nothing changed. The frame is the program's: moving it changes no document.
    EXPECT_EQ(Frame()->IsDirty(), 0);
    const POINT frameCaption = FindHit(Front()->GetHWND(), HTCAPTION, false);
    Drag(frameCaption, POINT{frameCaption.x + 12, frameCaption.y + 8});
    EXPECT_EQ(Frame()->IsDirty(), 0);
    const RECT before = ClientOnScreen(designChild->GetDesignWindow());

    // The person opens the Layers windoid, moves and sizes the design window, moves the tools
    // and the layers, and shows the back view at twice the zoom.
    WindowMenuKey('L', WindowMenu::kLayers);
    Window* layersWindoid = FindLayersWindoid(Front());
    ASSERT_NE(layersWindoid, nullptr);
    ASSERT_TRUE(layersWindoid->IsVisible());
    MoveAndSize(DesignHwnd(), -20, 30, 60, 40);
    const RECT moved = ClientOnScreen(designChild->GetDesignWindow());
    EXPECT_EQ(moved.left, before.left + 40);
    EXPECT_EQ(moved.top, before.top + 70);
    EXPECT_EQ(moved.right - moved.left, before.right - before.left - 60);
    EXPECT_EQ(moved.bottom - moved.top, before.bottom - before.top - 40);
    MoveAndSize(designChild->GetToolWindoid()->GetHWND(), -30, 40, 0, 0);
    const RECT tools = ClientOnScreen(designChild->GetToolWindoid());
    MoveAndSize(layersWindoid->GetHWND(), -200, 10, 0, 0);
    const RECT layers = ClientOnScreen(layersWindoid);
    // Back to the design window, by its caption.
    const POINT caption = FindHit(DesignHwnd(), HTCAPTION, false);
    Drag(caption, caption);
    designChild->GetViewPane()->SetOrientation(4);
    designChild->GetViewPane()->SetZoom(2.0, 1);
    Pump();
    // Moved windows alone are no change: nothing asks to save them.
    EXPECT_EQ(Frame()->IsDirty(), 0);
    // An edit is; its save keeps the layout with the level, and closing asks nothing.
    Model()->SetDirty(1);
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(Frame()->IsDirty(), 0);
    ClearBoxLog();
    Chord(VK_CONTROL, 'W');
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(Alerts().empty()) << "no question asked";

    OpenThroughFileMenu(path);
    ASSERT_NE(Frame(), nullptr);
    DesignWindowChild* again = Design();
    ASSERT_NE(again, nullptr);
    const RECT reopened = ClientOnScreen(again->GetDesignWindow());
    EXPECT_EQ(reopened.left, moved.left);
    EXPECT_EQ(reopened.top, moved.top);
    EXPECT_EQ(reopened.right, moved.right);
    EXPECT_EQ(reopened.bottom, moved.bottom);
    ASSERT_NE(again->GetViewPane()->GetViewState(), nullptr);
    EXPECT_EQ(again->GetViewPane()->GetViewState()->GetOrientation(), 4);
    EXPECT_DOUBLE_EQ(again->GetViewPane()->GetZoom(), 2.0);
    EXPECT_EQ(Caption(DesignHwnd()), "Back View");
    ASSERT_NE(again->GetToolWindoid(), nullptr);
    EXPECT_TRUE(again->GetToolWindoid()->IsVisible());
    const RECT toolsAgain = ClientOnScreen(again->GetToolWindoid());
    EXPECT_EQ(toolsAgain.left, tools.left);
    EXPECT_EQ(toolsAgain.top, tools.top);
    Window* layersAgain = FindLayersWindoid(Front());
    ASSERT_NE(layersAgain, nullptr);
    EXPECT_TRUE(layersAgain->IsVisible());
    EXPECT_EQ(ClientOnScreen(layersAgain).left, layers.left);
    EXPECT_EQ(ClientOnScreen(layersAgain).top, layers.top);
    // Opened as it was saved, it is unchanged.
    EXPECT_EQ(Frame()->IsDirty(), 0);

    // What a person sees: the document area with the windows where they were left.
    Pump();
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    RECT area;
    GetWindowRect(Front()->GetHWND(), &area);
    golden::Compare(golden::Crop(shot, area), "document_windows_reopened.png");
}

// The depth ruler stands in a windoid of its own, which shows with the design view, keeps its
// place with the level, and goes when no design view is left.
TEST_F(DocumentWindowsTest, TheDepthRulerStandsInItsOwnWindoidWhichTheLayoutKeeps)
{
    const std::filesystem::path path = SavedLevel();
    DesignWindowChild* designChild = Design();
    ASSERT_NE(designChild, nullptr);
    auto* view = dynamic_cast<DesignPane*>(designChild->GetViewPane());
    ASSERT_NE(view, nullptr);
    DesignRuler* ruler = view->GetDepthRuler();
    ASSERT_NE(ruler, nullptr);
    Window* depth = FindInfoBarWindoid(Front());
    ASSERT_NE(depth, nullptr);
    // The window the view asks for as its info window is the windoid, not its own window.
    EXPECT_EQ(view->GetWindow(kWindowInfo), depth);
    EXPECT_NE(depth, designChild->GetDesignWindow());
    EXPECT_TRUE(depth->IsWindoid());
    EXPECT_TRUE(depth->IsVisible());
    EXPECT_TRUE(ruler->IsAttached());
    EXPECT_EQ(ruler->GetWindow(), depth);
    for (Pane* p : designChild->GetDesignWindow()->Panes())
        EXPECT_NE(p, static_cast<Pane*>(ruler));
    // As wide as a ruler beside a scroll bar, which fills it; the strip stays at the foot of the
    // view's window.
    RECT client{};
    depth->GetBounds(&client);
    EXPECT_EQ(client.right - client.left, GetScrollThumbHeight() + 20);
    EXPECT_GE(client.bottom - client.top, 200);
    EXPECT_TRUE(EqualRect(&ruler->FrameRect(), &client));
    EXPECT_EQ(view->GetStrip()->GetWindow(), designChild->GetDesignWindow());
    EXPECT_TRUE(view->GetStrip()->IsAttached());

    // Moved, it is kept with the level and comes back at its place.
    MoveAndSize(depth->GetHWND(), 150, 60, 0, 0);
    const RECT moved = ClientOnScreen(depth);
    const POINT caption = FindHit(DesignHwnd(), HTCAPTION, false);
    Drag(caption, caption);
    EXPECT_TRUE(depth->IsVisible());
    Model()->SetDirty(1);
    Chord(VK_CONTROL, 'S');
    const std::vector<int16_t> kinds = PlacementKinds();
    ASSERT_EQ(std::count(kinds.begin(), kinds.end(), kPlacementInfoBar), 1);
    for (int32_t i = 0; i < Model()->GetPreferences()->Windows()->GetCount(); ++i) {
        const WindowPlacement* p = Model()->GetPreferences()->Windows()->GetPlacement(i);
        if (p->kind == kPlacementInfoBar) {
            EXPECT_TRUE(EqualRect(&p->rect, &moved));
        }
    }
    ClearBoxLog();
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);
    EXPECT_TRUE(Alerts().empty());
    OpenThroughFileMenu(path);
    ASSERT_NE(Design(), nullptr);
    depth = FindInfoBarWindoid(Front());
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(depth->IsVisible());
    const RECT again = ClientOnScreen(depth);
    EXPECT_TRUE(EqualRect(&again, &moved));
    view = dynamic_cast<DesignPane*>(Design()->GetViewPane());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->ShowsDepthRulerIn(depth));
    EXPECT_EQ(Frame()->IsDirty(), 0);

    // With another window left, closing the design view hides the windoid; the design view
    // opened again shows its own ruler in it.
    CloseDesignWindowBesideAnother();
    ASSERT_EQ(Model()->FindChildWindow(kDesignViewKind), nullptr);
    EXPECT_EQ(FindInfoBarWindoid(Front()), depth);
    EXPECT_FALSE(depth->IsVisible());
    EXPECT_TRUE(depth->Panes().empty());
    EXPECT_EQ(GetVisibleWindoids(Model()) & kWindoidInfoBar, 0);
    WindowMenuKey('D', WindowMenu::kDesign);
    ASSERT_NE(Design(), nullptr);
    view = dynamic_cast<DesignPane*>(Design()->GetViewPane());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->ShowsDepthRulerIn(depth));
    EXPECT_TRUE(depth->IsVisible());
}

TEST_F(DocumentWindowsTest, TheFrameComesBackToThePlaceTheLevelWasSavedWith)
{
    const std::filesystem::path path = SavedLevel();
    DesignWindowChild* designChild = Design();
    ASSERT_NE(designChild, nullptr);
    // The person moves the frame, then the design window, and saves on closing.
    const POINT frameCaption = FindHit(Front()->GetHWND(), HTCAPTION, false);
    Drag(frameCaption, POINT{frameCaption.x + 24, frameCaption.y + 16});
    RECT saved{};
    Front()->GetContentRect(&saved);
    MoveAndSize(DesignHwnd(), -20, 30, 0, 0);

    const RECT moved = ClientOnScreen(designChild->GetDesignWindow());
    Pump();
    // Closing asks nothing for moved windows; the next save of an edit keeps them.
    EXPECT_EQ(Frame()->IsDirty(), 0);
    Model()->SetDirty(1);
    Chord(VK_CONTROL, 'S');
    ClearBoxLog();
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);
    EXPECT_TRUE(Alerts().empty());
    // The frame is elsewhere when the level opens again.
    const POINT again = FindHit(Front()->GetHWND(), HTCAPTION, false);
    Drag(again, POINT{again.x - 40, again.y - 12});
    RECT elsewhere{};
    Front()->GetContentRect(&elsewhere);
    ASSERT_NE(elsewhere.left, saved.left);

    OpenThroughFileMenu(path);
    ASSERT_NE(Frame(), nullptr);
    RECT content{};
    Front()->GetContentRect(&content);
    EXPECT_EQ(content.left, saved.left);
    EXPECT_EQ(content.top, saved.top);
    EXPECT_EQ(content.right, saved.right);
    EXPECT_EQ(content.bottom, saved.bottom);
    ASSERT_NE(Design(), nullptr);
    const RECT reopened = ClientOnScreen(Design()->GetDesignWindow());
    EXPECT_EQ(reopened.left, moved.left);
    EXPECT_EQ(reopened.top, moved.top);
    EXPECT_EQ(Frame()->IsDirty(), 0);
}

TEST_F(DocumentWindowsTest, AHiddenToolWindoidStaysHiddenWhenTheLevelIsOpenedAgain)
{
    const std::filesystem::path path = SavedLevel();
    ASSERT_NE(Design(), nullptr);
    ASSERT_NE(Design()->GetToolWindoid(), nullptr);
    EXPECT_EQ(GetVisibleWindoids(Model()) & 1, 1);
    WindowMenuKey('T', WindowMenu::kTools);
    EXPECT_FALSE(Design()->GetToolWindoid()->IsVisible());
    EXPECT_EQ(GetVisibleWindoids(Model()) & 1, 0);
    // Hiding it is no change; the save of the next edit keeps it hidden.
    EXPECT_EQ(Frame()->IsDirty(), 0);
    Model()->SetDirty(1);
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(Frame()->IsDirty(), 0);
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);
    // The design window took the keyboard focus with it; the frame's keys still reach the frame.
    ASSERT_NE(GetFocus(), nullptr);
    OpenThroughFileMenu(path);
    ASSERT_NE(Design(), nullptr);
    ASSERT_NE(Design()->GetToolWindoid(), nullptr);
    EXPECT_FALSE(Design()->GetToolWindoid()->IsVisible());
    EXPECT_EQ(Frame()->IsDirty(), 0);
}

// What the user set comes back when the level is opened again: a maximised design view, the
// Textures windoid on show, and a texture added but not yet given to any object.
TEST_F(DocumentWindowsTest, AMaximisedViewTheTexturesWindoidAndAnUnusedTextureComeBack)
{
    InstallGridworkTextures();
    InstallTexturePanes();
    ASSERT_TRUE(std::filesystem::exists(SavedLevel()));
    ASSERT_NE(DesignHwnd(), nullptr);
    // The maximise box of the design window, clicked.
    const POINT box = FindHit(DesignHwnd(), HTMAXBUTTON, true);
    TestAdvanceClock(1000);
    TestMouseMove(box.x, box.y);
    TestMouseDown(box.x, box.y);
    TestMouseUp(box.x, box.y);
    Pump();
    ASSERT_TRUE(IsZoomed(DesignHwnd()));
    // Save As while the view is maximised: the frame is named after the new file, also once the
    // view is restored.
    const HWND frame = Frame()->GetHWND();
    EXPECT_EQ(Caption(frame), "Kelbor Gridwork - windows.GWX - [Top View]");
    const std::filesystem::path renamed = dir / "renamed.GWX";
    TestScriptFileName(renamed.string().c_str());
    FileMenuItem('A');
    EXPECT_EQ(TestScriptsLeft(), 0);
    ASSERT_TRUE(std::filesystem::exists(renamed));
    EXPECT_EQ(Caption(frame), "Kelbor Gridwork - renamed.GWX - [Top View]");
    SendMessageA(DesignHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    EXPECT_EQ(Caption(frame), "Kelbor Gridwork - renamed.GWX");
    SendMessageA(DesignHwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump();
    ASSERT_TRUE(IsZoomed(DesignHwnd()));
    WindowMenuKey('X', WindowMenu::kTextures);
    ASSERT_EQ(TexturesWindoidHook(Frame(), 0), 1);
    // An 8 x 8 grey picture dropped on the Textures windoid's grid.
    const std::filesystem::path picture = dir / "grey.bmp";
    {
        std::vector<uint8_t> bmp(54, 0);
        auto put = [&bmp](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bmp[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        bmp[0] = 'B';
        bmp[1] = 'M';
        put(2, 54 + 192);
        put(10, 54);
        put(14, 40);
        put(18, 8);
        put(22, 8);
        bmp[26] = 1;
        bmp[28] = 24;
        put(34, 192);
        bmp.resize(54 + 192, 0x80);
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    }
    ASSERT_EQ(Model()->textures.GetCount(), 0);
    const std::vector<const char*> files{picture.c_str()};
    ASSERT_EQ(AddTextureFiles(&Model()->textures, files), 0);
    Model()->SetDirty(1);
    ASSERT_EQ(Model()->textures.GetCount(), 1);
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(Frame()->IsDirty(), 0);
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);
    OpenThroughFileMenu(renamed);
    ASSERT_NE(DesignHwnd(), nullptr);
    EXPECT_TRUE(IsZoomed(DesignHwnd()));
    EXPECT_EQ(TexturesWindoidHook(Frame(), 0), 1);
    ASSERT_EQ(Model()->textures.GetCount(), 1);
    EXPECT_STREQ(Model()->textures.Get(0)->GetName(), "grey");
    EXPECT_EQ(Frame()->IsDirty(), 0);
    RemoveTexturePanes();
    RemoveGridworkTextures();
}

// With the Textures panel on show a maximised design view fits beside it, and restored it takes
// its place again, the panel floating over the document area. Opened again, the view is
// maximised beside the panel as it was saved.
TEST_F(DocumentWindowsTest, AMaximisedViewFitsBesideTheTexturesPanelAndComesBackSo)
{
    InstallGridworkTextures();
    InstallTexturePanes();
    const std::filesystem::path path = SavedLevel();
    ASSERT_NE(DesignHwnd(), nullptr);
    RECT area;
    GetWindowRect(Frame()->GetMDIClient(), &area);
    const RECT placed = ClientOnScreen(Design()->GetDesignWindow());
    WindowMenuKey('X', WindowMenu::kTextures);
    ASSERT_EQ(TexturesWindoidHook(Frame(), 0), 1);
    Window* panel = FindTexturesWindoid(Front());
    ASSERT_NE(panel, nullptr);
    RECT panelRect, now;
    GetWindowRect(panel->GetHWND(), &panelRect);
    GetWindowRect(Frame()->GetMDIClient(), &now);
    // The panel takes its strip from the frame: the document area is what is left beside it,
    // and the windows in it move along with it.
    EXPECT_GE(now.left, panelRect.right) << "nothing maximised: the area beside the panel";
    EXPECT_EQ(now.right, area.right);
    // The Top View moved along, and back inside the area where it reached past its edge.
    RECT kept = ClientOnScreen(Design()->GetDesignWindow());
    EXPECT_GT(kept.left, placed.left);
    EXPECT_EQ(kept.top, placed.top);
    RECT outer, both;
    GetWindowRect(DesignHwnd(), &outer);
    EXPECT_FALSE(IntersectRect(&both, &outer, &panelRect)) << "the Top View under the panel";
    EXPECT_GE(outer.left, now.left);
    EXPECT_LE(outer.right, now.right);

    const POINT box = FindHit(DesignHwnd(), HTMAXBUTTON, true);
    TestAdvanceClock(1000);
    TestMouseMove(box.x, box.y);
    TestClick(box.x, box.y);
    Pump();
    ASSERT_TRUE(IsZoomed(DesignHwnd()));
    const RECT beside = ClientOnScreen(Design()->GetDesignWindow());
    EXPECT_GE(beside.left, panelRect.right) << "the maximised view beside the panel";
    Model()->SetDirty(1);
    Chord(VK_CONTROL, 'S');
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);

    OpenThroughFileMenu(path);
    ASSERT_NE(DesignHwnd(), nullptr);
    EXPECT_EQ(TexturesWindoidHook(Frame(), 0), 1);
    EXPECT_TRUE(IsZoomed(DesignHwnd()));
    const RECT again = ClientOnScreen(Design()->GetDesignWindow());
    EXPECT_TRUE(EqualRect(&again, &beside)) << again.left << "," << again.top << " for "
                                            << beside.left << "," << beside.top;
    SendMessageA(DesignHwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    ASSERT_FALSE(IsZoomed(DesignHwnd()));
    RECT beside2;
    GetWindowRect(Frame()->GetMDIClient(), &beside2);
    EXPECT_GE(beside2.left, panelRect.right) << "restored, the area stays beside the panel";
    WindowMenuKey('X', WindowMenu::kTextures);
    ASSERT_EQ(TexturesWindoidHook(Frame(), 0), 0);
    RECT whole;
    GetWindowRect(Frame()->GetMDIClient(), &whole);
    EXPECT_TRUE(EqualRect(&whole, &area)) << "the panel hidden, the area is whole again";
    RemoveTexturePanes();
    RemoveGridworkTextures();
}

// Tiled with the Textures panel docked, the windows share the area beside it: none lies under
// the panel, and together they reach from its edge to the frame's right edge.
TEST_F(DocumentWindowsTest, TilingPlacesTheWindowsBesideTheTexturesPanel)
{
    InstallGridworkTextures();
    InstallTexturePanes();
    ASSERT_EQ(Start(""), 0);
    Pump();
    ASSERT_NE(DesignHwnd(), nullptr);
    SetDocumentWindowFactory(kSurfaceEditorKind, DocWindowsWithWindow);
    ASSERT_NE(Model()->CreateChildWindow(nullptr, kSurfaceEditorKind), nullptr);
    Pump();
    HWND surface = static_cast<Window*>(Model()->FindChildWindow(kSurfaceEditorKind)->GetWindow())
                       ->GetHWND();
    RECT area;
    GetWindowRect(Frame()->GetMDIClient(), &area);
    WindowMenuKey('X', WindowMenu::kTextures);
    ASSERT_EQ(TexturesWindoidHook(Frame(), 0), 1);
    Window* panel = FindTexturesWindoid(Front());
    ASSERT_NE(panel, nullptr);
    RECT panelRect;
    GetWindowRect(panel->GetHWND(), &panelRect);
    WindowMenuKey('H', WindowMenu::kTileHorizontal);
    Pump();
    RECT client;
    GetClientRect(Frame()->GetMDIClient(), &client);
    MapWindowPoints(Frame()->GetMDIClient(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_GE(client.left, panelRect.right);
    for (HWND h : {DesignHwnd(), surface}) {
        RECT r, both;
        GetWindowRect(h, &r);
        EXPECT_FALSE(IntersectRect(&both, &r, &panelRect))
            << "a tiled window at " << r.left << "," << r.top << " under the panel";
        EXPECT_EQ(r.left, client.left);
        EXPECT_EQ(r.right, client.right);
    }
    EXPECT_EQ(client.right, area.right);
    RemoveTexturePanes();
    RemoveGridworkTextures();
}

// Right after a level opens, with its Top View in front, Window > Tools and Layers are offered,
// whichever way it opened.
TEST_F(DocumentWindowsTest, ToolsAndLayersAreOfferedWithTheTopViewInFrontOnceALevelOpens)
{
    const std::filesystem::path path = SavedLevel();
    auto offered = [&](const char* how) {
        SCOPED_TRACE(how);
        ASSERT_NE(DesignHwnd(), nullptr);
        ASSERT_EQ(GetActiveWindowObject(Front()), Design()->GetDesignWindow());
        WindowMenu* menu = UpdatedWindowMenu(Front());
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->Item(WindowMenu::kTools)->flags & 1) << "Tools greyed";
        EXPECT_TRUE(menu->Item(WindowMenu::kLayers)->flags & 1) << "Layers greyed";
    };
    offered("saved");
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);
    OpenThroughFileMenu(path);
    offered("opened");
    Chord(VK_CONTROL, 'N');
    Pump();
    offered("new");
}

// Window > Tools brings a tool windoid that reaches past the work area back onto it, 5 pixels
// in from the edge it crossed, at its own size; one on the work area stays where it is.
TEST_F(DocumentWindowsTest, WindowToolsBringsTheToolWindoidBackOntoTheWorkArea)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    Window* tools = Front()->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(tools->IsVisible());
    RECT work;
    GetScreenWorkRect(&work);
    RECT outer, inner;
    GetWindowRect(tools->GetHWND(), &outer);
    tools->GetClientScreenRect(&inner);
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    const int d = inner.top - outer.top, bx = inner.left - outer.left;
    const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
    struct Case {
        const char* what;
        int x, y; // where the window is put
        int wantX, wantY; // where its client area comes back
    } cases[] = {
        {"partly below", 300, int(work.bottom) - oh + 30, 300 + bx, int(work.bottom) - (h - 4 + 5)},
        {"partly left", int(work.left) - 20, 200, int(work.left) + 5, 200 + d},
        {"partly right", int(work.right) - ow + 20, 200, int(work.right) - (w + 5), 200 + d},
        {"partly above", 300, int(work.top) - 10, 300 + bx, int(work.top) + d + 5},
        {"inside", 300, 200, 300 + bx, 200 + d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowPos(
            tools->GetHWND(), nullptr, c.x, c.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        WindowMenuKey('T', WindowMenu::kTools);
        ASSERT_FALSE(tools->IsVisible());
        WindowMenuKey('T', WindowMenu::kTools);
        ASSERT_TRUE(tools->IsVisible());
        RECT now;
        tools->GetClientScreenRect(&now);
        EXPECT_EQ(now.left, c.wantX);
        EXPECT_EQ(now.top, c.wantY);
        EXPECT_EQ(now.right - now.left, w) << "its own size";
        EXPECT_EQ(now.bottom - now.top, h);
    }
}

// A maximised design window made floating becomes a top-level window where it stood, restored,
// with the view's panes; the other windows go on working. Put back, it is a window of the frame
// again, maximised as before, with the same panes, and still the document's only child.
TEST_F(DocumentWindowsTest, ADesignWindowFloatsAndComesBackMaximised)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    DesignWindowChild* child = Design();
    ASSERT_NE(child, nullptr);
    ViewPane* view = child->GetViewPane();
    ASSERT_NE(view, nullptr);
    Window* before = child->GetDesignWindow();
    const std::vector<Pane*> panes = before->Panes();
    ASSERT_FALSE(panes.empty());
    const std::string title = Caption(before->GetHWND());
    SendMessageA(before->GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump();
    ASSERT_TRUE(IsZoomed(before->GetHWND()));
    SendMessageA(before->GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    RECT standing;
    GetWindowRect(before->GetHWND(), &standing);
    SendMessageA(before->GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump();
    const HWND client = Frame()->GetMDIClient();

    ASSERT_EQ(Model()->SetChildWindowMode(child, 1), 0);
    Pump();
    EXPECT_EQ(Model()->floatingMode, 1);
    EXPECT_EQ(Model()->wasMaximised, 1);
    Window* floating = child->GetDesignWindow();
    ASSERT_NE(floating, nullptr);
    ASSERT_NE(floating, before);
    const HWND top = floating->GetHWND();
    ASSERT_NE(top, nullptr);
    EXPECT_NE(GetParent(top), client) << "not a window of the frame";
    EXPECT_FALSE(IsZoomed(top));
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_EQ(Caption(top), title);
    // Over the place of the restored window; the kept rectangle is that place in the frame.
    RECT now;
    GetWindowRect(top, &now);
    EXPECT_EQ(now.left + now.right, standing.left + standing.right);
    EXPECT_EQ(now.top + now.bottom, standing.top + standing.bottom);
    EXPECT_LE(now.left, standing.left);
    EXPECT_LE(now.top, standing.top);
    RECT kept{Model()->windowRect[0], Model()->windowRect[1], Model()->windowRect[2],
        Model()->windowRect[3]};
    MapWindowPoints(client, nullptr, reinterpret_cast<POINT*>(&kept), 2);
    EXPECT_EQ(kept.left, standing.left + 1);
    EXPECT_EQ(kept.top, standing.top + 1);
    EXPECT_EQ(kept.right, standing.right - 1);
    EXPECT_EQ(kept.bottom, standing.bottom - 1);
    EXPECT_EQ(floating->Panes(), panes);
    for (Pane* pane : panes)
        EXPECT_EQ(GetParent(pane->GetHWND()), top);
    EXPECT_TRUE(IsWindowEnabled(Frame()->GetHWND())) << "the frame still works";
    EXPECT_EQ(Model()->Children().size(), 1u);
    EXPECT_EQ(Model()->FindChildWindow(kDesignViewKind), child);

    ASSERT_EQ(Model()->SetChildWindowMode(child, 0), 0);
    Pump();
    EXPECT_EQ(Model()->floatingMode, 0);
    Window* back = child->GetDesignWindow();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, floating);
    EXPECT_EQ(GetParent(back->GetHWND()), client);
    EXPECT_TRUE(IsZoomed(back->GetHWND()));
    EXPECT_EQ(back->Panes(), panes);
    for (Pane* pane : panes)
        EXPECT_EQ(GetParent(pane->GetHWND()), back->GetHWND());
    EXPECT_EQ(Model()->Children().size(), 1u);
    EXPECT_EQ(Frame()->GetFrontKind(), 'M');
    // Restored, its client is the kept rectangle.
    SendMessageA(back->GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    const RECT restored = ClientOnScreen(back);
    EXPECT_EQ(restored.left, kept.left);
    EXPECT_EQ(restored.top, kept.top);
    EXPECT_EQ(restored.right, kept.right);
    EXPECT_EQ(restored.bottom, kept.bottom);
    // A child that is not the document's is refused.
    EXPECT_EQ(Model()->SetChildWindowMode(nullptr, 1), -1);
    EXPECT_EQ(child->GetDesignWindow(), back);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(DocumentWindowsTest, ADamagedStoredLayoutOpensTheDefaultPlaces)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    ASSERT_NE(Design(), nullptr);
    const RECT defaults = ClientOnScreen(Design()->GetDesignWindow());
    const double defaultZoom = Design()->GetViewPane()->GetZoom();
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);

    struct Case {
        const char* what;
        RECT rect;
        Fixed scale;
        int16_t kind;
        bool placed; // the rectangle is taken
    };
    const Case cases[] = {
        {"inverted", RECT{400, 300, 100, 100}, kFixedOne, 1, false},
        {"empty", RECT{100, 100, 100, 300}, kFixedOne, 2, false},
        {"far off the screen", RECT{30000, 30000, 30400, 30300}, kFixedOne, 1, false},
        {"larger than any screen", RECT{-32000, -32000, 32000, 32000}, kFixedOne, 1, false},
        {"a zoom of nothing", RECT{60, 90, 460, 390}, 0, 1, true},
        {"a negative zoom", RECT{60, 90, 460, 390}, -kFixedOne, 1, true},
        {"no design view at all", RECT{60, 90, 460, 390}, kFixedOne, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is written by the model alone, as a damaged or foreign file would come.
        auto* level = new DesignDocument;
        ASSERT_EQ(level->Init(), 0);
        WindowPreferences* w = level->GetPreferences()->Windows();
        w->ClearPlacements();
        w->AddPlacement(c.rect, c.scale, c.kind);
        const std::filesystem::path path = dir / (std::string("damaged-") + std::to_string(&c - cases) + ".GWX");
        ASSERT_EQ(SaveDocumentFile(level, path.string().c_str(), kSaveCopy, 1), 0);
        level->Destroy();

        OpenThroughFileMenu(path);
        ASSERT_NE(Frame(), nullptr);
        ASSERT_NE(Design(), nullptr);
        EXPECT_TRUE(Alerts().empty());
        const RECT opened = ClientOnScreen(Design()->GetDesignWindow());
        if (c.placed) {
            EXPECT_EQ(opened.left, c.rect.left);
            EXPECT_EQ(opened.top, c.rect.top);
        } else {
            EXPECT_EQ(opened.left, defaults.left);
            EXPECT_EQ(opened.top, defaults.top);
            EXPECT_EQ(opened.right, defaults.right);
            EXPECT_EQ(opened.bottom, defaults.bottom);
        }
        EXPECT_DOUBLE_EQ(Design()->GetViewPane()->GetZoom(), defaultZoom);
        EXPECT_EQ(Design()->GetViewPane()->GetViewState()->GetOrientation(), 1);
        // The damage is not a change of the person's: closing asks nothing.
        EXPECT_EQ(Frame()->IsDirty(), 0);
        Chord(VK_CONTROL, 'W');
        ASSERT_EQ(Frame(), nullptr);
    }
}

TEST_F(DocumentWindowsTest, OpeningTheOpenFileAgainBringsItsWindowToTheFront)
{
    const std::filesystem::path path = SavedLevel();
    static DocWindowsCountingServices counting;
    counting.made = 0;
    SetDocumentServices(&counting);
    AddTetrahedron(100, 16); // a change not saved yet
    // The design window hidden from the Window menu.
    WindowMenuKey('D', WindowMenu::kDesign);
    ASSERT_FALSE(IsWindowVisible(DesignHwnd()));
    ClearBoxLog();
    OpenThroughFileMenu(path);
    // Not read again, nothing asked, the change kept, the window shown in front.
    EXPECT_EQ(counting.made, 0);
    EXPECT_TRUE(BoxLog().empty());
    ASSERT_NE(Model(), nullptr);
    EXPECT_TRUE(Model()->IsDirty());
    EXPECT_EQ(Model()->CountObjects(), 3);
    EXPECT_TRUE(IsWindowVisible(DesignHwnd()));
    EXPECT_EQ(GetActiveWindowObject(Front()), Design()->GetDesignWindow());
    // The same file under another spelling of its path is the same file.
    const std::filesystem::path other = dir / "." / "windows.GWX";
    OpenThroughFileMenu(other);
    EXPECT_EQ(counting.made, 0);
    EXPECT_TRUE(BoxLog().empty());
    // Another file opens as usual (after the save question, answered No here).
    const std::filesystem::path second = dir / "second.GWX";
    std::filesystem::copy_file(path, second);
    ScriptBox(IDNO);
    OpenThroughFileMenu(second);
    EXPECT_GE(counting.made, 1);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(Caption(Front()->GetHWND()), "Kelbor Gridwork - second.GWX");
    EXPECT_EQ(IsShowingFile(Frame(), Frame()->GetFile()), 1);
    EXPECT_EQ(FindFrameForFile(nullptr, Frame()->GetFile()), Front());
    EXPECT_EQ(FindFrameForFile(Front(), Frame()->GetFile()), nullptr);
    EXPECT_EQ(GetDesignWindow(Front()), Design()->GetDesignWindow());
}

TEST_F(DocumentWindowsTest, TheWindowMenuListsTheDocumentsWindowsAndBringsTheChosenOneForward)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    ASSERT_NE(Design(), nullptr);
    SetDocumentWindowFactory(kSurfaceEditorKind, DocWindowsWithWindow);
    ASSERT_NE(Model()->CreateChildWindow(nullptr, kSurfaceEditorKind), nullptr);
    Pump();
    Window* surface
        = static_cast<Window*>(Model()->FindChildWindow(kSurfaceEditorKind)->GetWindow());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(GetActiveWindowObject(Front()), surface);
    WindowMenu* menu = UpdatedWindowMenu(nullptr);
    ASSERT_NE(menu, nullptr);
    Front()->UpdateMenus();
    ASSERT_EQ(menu->ListedWindows().size(), 2u);
    const int first = menu->FirstListedItem();
    // In the frame's order, numbered.
    char text[64];
    menu->GetItemText(first, text);
    EXPECT_EQ(std::string(text), "1 Top View");
    menu->GetItemText(first + 1, text);
    EXPECT_EQ(std::string(text), "2 Surface Editor");
    const int designItem = first, surfaceItem = first + 1;
    ASSERT_NE(designItem, 0);
    ASSERT_NE(surfaceItem, 0);
    // The active window is the checked one.
    EXPECT_TRUE(menu->Item(surfaceItem)->flags & 2);
    EXPECT_FALSE(menu->Item(designItem)->flags & 2);
    // Its digit brings the design window forward.
    WindowMenuKey('1' + (designItem - first), designItem);
    EXPECT_EQ(GetActiveWindowObject(Front()), Design()->GetDesignWindow());
    Front()->UpdateMenus();
    EXPECT_TRUE(menu->Item(designItem)->flags & 2);
    EXPECT_FALSE(menu->Item(surfaceItem)->flags & 2);
    // A window that goes leaves the list.
    WindowMenuKey('1' + (surfaceItem - first), surfaceItem);
    EXPECT_EQ(GetActiveWindowObject(Front()), surface);
    CloseBox(surface->GetHWND());
    Front()->UpdateMenus();
    ASSERT_EQ(menu->ListedWindows().size(), 1u);
    menu->GetItemText(menu->FirstListedItem(), text);
    EXPECT_EQ(std::string(text), "1 Top View");
    EXPECT_EQ(menu->ItemCount(), WindowMenu::k2DGalleries + 2);
}

// Every item of the Window menu has a key of its own, the numbered windows' digits included:
// a key two items share only moves between them and leaves the menu open.
TEST_F(DocumentWindowsTest, TheWindowMenuItemsHaveKeysOfTheirOwn)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    SetDocumentWindowFactory(kSurfaceEditorKind, DocWindowsWithWindow);
    ASSERT_NE(Model()->CreateChildWindow(nullptr, kSurfaceEditorKind), nullptr);
    Pump();
    WindowMenu* menu = UpdatedWindowMenu(nullptr);
    ASSERT_NE(menu, nullptr);
    Front()->UpdateMenus();
    ASSERT_EQ(menu->ListedWindows().size(), 2u);
    std::map<char, std::string> owners;
    for (int n = 1; n <= menu->ItemCount(); ++n) {
        const MenuItem* item = menu->Item(n);
        if (item->separator || item->mnemonic < 0 || item->mnemonic >= (int)strlen(item->text))
            continue;
        const char key = (char)toupper((unsigned char)item->text[item->mnemonic]);
        const auto [at, fresh] = owners.emplace(key, item->text);
        EXPECT_TRUE(fresh) << "'" << key << "' is the key of \"" << at->second << "\" and \""
                           << item->text << "\"";
    }
    // The digit of the second window chooses it, and the galleries' items are there.
    WindowMenuKey('2', menu->FirstListedItem() + 1);
    EXPECT_EQ(
        GetActiveWindowObject(Front()), Model()->FindChildWindow(kSurfaceEditorKind)->GetWindow());
    char text[64];
    menu->GetItemText(WindowMenu::k3DGalleries, text);
    EXPECT_EQ(std::string(text), "3-D Galleries");
    menu->GetItemText(WindowMenu::k2DGalleries, text);
    EXPECT_EQ(std::string(text), "2-D Galleries");
}

TEST_F(DocumentWindowsTest, ClosingTheDesignWindowLastClosesTheDocument)
{
    const std::filesystem::path path = SavedLevel();
    // A changed document asks first; Cancel keeps it, its window back where it stood.
    AddTetrahedron(100, 16);
    const RECT before = ClientOnScreen(Design()->GetDesignWindow());
    ScriptBox(IDCANCEL);
    CloseBox(DesignHwnd());
    Pump();
    ASSERT_NE(Frame(), nullptr);
    ASSERT_EQ(Alerts().size(), 1u);
    ASSERT_NE(Design(), nullptr);
    EXPECT_TRUE(IsWindowVisible(DesignHwnd()));
    const RECT back = ClientOnScreen(Design()->GetDesignWindow());
    EXPECT_EQ(back.left, before.left);
    EXPECT_EQ(back.top, before.top);
    EXPECT_EQ(back.right, before.right);
    EXPECT_EQ(back.bottom, before.bottom);
    EXPECT_TRUE(Model()->IsDirty());
    // With another window open, closing the design window leaves the document; closing that
    // other window last leaves the document in front with no window, and Window > Design
    // brings the design window back.
    ClearBoxLog();
    CloseDesignWindowBesideAnother();
    EXPECT_EQ(Model()->FindChildWindow(kDesignViewKind), nullptr);
    Window* surface
        = static_cast<Window*>(Model()->FindChildWindow(kSurfaceEditorKind)->GetWindow());
    CloseBox(surface->GetHWND());
    Pump();
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Model()->Children().empty());
    EXPECT_EQ(Frame()->GetFrontKind(), 'K');
    EXPECT_TRUE(Alerts().empty());
    ASSERT_NE(GetFocus(), nullptr);
    WindowMenuKey('D', WindowMenu::kDesign);
    ASSERT_NE(Design(), nullptr);
    EXPECT_TRUE(IsWindowVisible(DesignHwnd()));
    // Closing it now, and No to the question: the document goes without being saved.
    ScriptBox(IDNO);
    CloseBox(DesignHwnd());
    Pump();
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(Alerts().size(), 1u);
    // Saved before the change: it opens with one object.
    OpenThroughFileMenu(path);
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->CountObjects(), 2);
}

} // namespace

namespace {
// The program's start lays its frame out once more (a move message) after the document opened;
// that is no change of the document's.
TEST_F(DocumentWindowsTest, TheStartsLayoutOfTheFrameIsNoChange)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    ASSERT_NE(Design(), nullptr);
    RECT r;
    Front()->GetContentRect(&r);
    SendMessageA(Front()->GetHWND(), WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    Pump();
    Pump();
    EXPECT_EQ(WindowLayoutChanged(Model()), 0);
    EXPECT_EQ(Frame()->IsDirty(), 0);
}
} // namespace

namespace {

TEST_F(DocumentWindowsTest, ALevelSavedWhileTheTumbleEditorHoldsTheDesignWindowReopensInItsView)
{
    const std::filesystem::path path = SavedLevel();
    ASSERT_NE(Design(), nullptr);
    Window* window = Design()->GetDesignWindow();
    const RECT place = ClientOnScreen(window);
    ASSERT_TRUE(Design()->GetToolWindoid()->IsVisible());
    TumblePane* editor = OpenTumble();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetTumbleWindow(), window);
    // The tool windoid holds the editor's palettes now.
    ASSERT_TRUE(Design()->GetToolWindoid()->IsVisible());
    ASSERT_EQ(editor->GetReturnPane()->GetWindow(), Design()->GetToolWindoid());
    // The depth windoid waits out of sight for the design view.
    Window* depth = FindInfoBarWindoid(Front());
    ASSERT_NE(depth, nullptr);
    EXPECT_FALSE(depth->IsVisible());
    // Saved now: the design view's place, the tool windoid's and the depth windoid's (it comes
    // back with the view), and the editor in the same place.
    Model()->SetDirty(1);
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(Frame()->IsDirty(), 0);
    const std::vector<int16_t> kinds = PlacementKinds();
    EXPECT_EQ(kinds,
        (std::vector<int16_t>{
            kPlacementTools, kPlacementInfoBar, kPlacementContent, 1, kPlacementTumble}));
    const WindowPlacement* view = Model()->GetPreferences()->Windows()->GetPlacement(3);
    EXPECT_TRUE(EqualRect(&view->rect, &place));
    // Closed with the editor still open, and opened again: the design view, where it was, with
    // its palettes, and no editor.
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);
    OpenThroughFileMenu(path);
    ASSERT_NE(Design(), nullptr);
    EXPECT_EQ(FindTumbleEditor(Model()), nullptr);
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowNone);
    const RECT again = ClientOnScreen(Design()->GetDesignWindow());
    EXPECT_TRUE(EqualRect(&again, &place));
    EXPECT_TRUE(Design()->GetToolWindoid()->IsVisible());
    ASSERT_NE(FindInfoBarWindoid(Front()), nullptr);
    EXPECT_TRUE(FindInfoBarWindoid(Front())->IsVisible());
    EXPECT_EQ(Frame()->IsDirty(), 0);
}

TEST_F(DocumentWindowsTest, TheVisibleWindoidsCarryABitEach)
{
    InstallGridworkTextures();
    InstallTexturePanes();
    ASSERT_TRUE(std::filesystem::exists(SavedLevel()));
    FrameWindow* frame = Frame();
    // The tool windoid shows the palettes, the depth windoid the view's depth ruler.
    EXPECT_EQ(GetVisibleWindoids(Model()), kWindoidTools | kWindoidInfoBar);
    Window* depth = FindInfoBarWindoid(frame);
    ASSERT_NE(depth, nullptr);
    ASSERT_EQ(ShowLayersWindoid(frame, 3), 0);
    ASSERT_EQ(TexturesWindoidHook(frame, 3), 0);
    Pump();
    EXPECT_EQ(GetVisibleWindoids(Model()),
        kWindoidTools | kWindoidInfoBar | kWindoidLayers | kWindoidTextures);
    // The tumble editor holds the design window: its palettes stand in the tool windoid, its
    // Slices show, the view's Layers and depth windoids go.
    TumblePane* editor = OpenTumble();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetVisibleWindoids(Model()), kWindoidTools | kWindoidTextures | kWindoidSlices);
    ReturnBorrowedWindow(Model(), nullptr);
    Pump();
    // The design view in front again brings its Layers and depth windoids back.
    EXPECT_EQ(GetVisibleWindoids(Model()),
        kWindoidTools | kWindoidInfoBar | kWindoidLayers | kWindoidTextures);
    ASSERT_EQ(ShowLayersWindoid(frame, 4), 0);
    Pump();
    EXPECT_EQ(GetVisibleWindoids(Model()), kWindoidTools | kWindoidInfoBar | kWindoidTextures);
    ASSERT_EQ(ShowLayersWindoid(frame, 3), 0);
    Pump();
    EXPECT_EQ(GetVisibleWindoids(Model()),
        kWindoidTools | kWindoidInfoBar | kWindoidLayers | kWindoidTextures);
    // The bit is the depth windoid's alone: hidden, it goes while the tool windoid shows; the
    // tool windoid hidden, it stays.
    ASSERT_EQ(ShowInfoBarWindoid(frame, 4), 0);
    Pump();
    EXPECT_EQ(GetVisibleWindoids(Model()), kWindoidTools | kWindoidLayers | kWindoidTextures);
    ASSERT_EQ(ShowInfoBarWindoid(frame, 3), 0);
    Design()->GetToolWindoid()->Hide();
    Pump();
    EXPECT_EQ(GetVisibleWindoids(Model()), kWindoidInfoBar | kWindoidLayers | kWindoidTextures);
    Design()->GetToolWindoid()->Show();
    // A windoid whose window was destroyed counts as hidden.
    FindLayersWindoid(frame)->Destroy();
    depth->Destroy();
    Pump();
    EXPECT_EQ(FindInfoBarWindoid(frame), nullptr);
    EXPECT_EQ(GetVisibleWindoids(Model()), kWindoidTools | kWindoidTextures);
    // The view kept its depth ruler; a new windoid shows it when the view next comes forward.
    auto* view = dynamic_cast<DesignPane*>(Design()->GetViewPane());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetDepthRuler(), nullptr);
    EXPECT_FALSE(view->GetDepthRuler()->IsAttached());
    view->SetState(7);
    Pump();
    ASSERT_NE(FindInfoBarWindoid(frame), nullptr);
    EXPECT_TRUE(view->ShowsDepthRulerIn(FindInfoBarWindoid(frame)));
    EXPECT_EQ(GetVisibleWindoids(Model()), kWindoidTools | kWindoidInfoBar | kWindoidTextures);
}

TEST_F(DocumentWindowsTest, WholeWindowModeHidesTheWindoidsAndBringsBackThoseThatShowed)
{
    InstallGridworkTextures();
    InstallTexturePanes();
    ASSERT_TRUE(std::filesystem::exists(SavedLevel()));
    FrameWindow* frame = Frame();
    ASSERT_EQ(ShowLayersWindoid(frame, 3), 0);
    Pump();
    HWND view = DesignHwnd();
    RECT before;
    GetWindowRect(view, &before);
    const int32_t shown = GetVisibleWindoids(Model());
    ASSERT_EQ(shown, kWindoidTools | kWindoidInfoBar | kWindoidLayers);

    ASSERT_EQ(RestoreWindows(Model(), Design(), 1), 0);
    Pump();
    EXPECT_EQ(IsWholeWindow(Model()), 1);
    EXPECT_EQ(GetVisibleWindoids(Model()), 0);
    EXPECT_TRUE(IsZoomed(view));
    // Saved meanwhile, the layout keeps the windoids that showed before.
    SaveWindowLayout(Model(), Model()->GetPreferences());
    const std::vector<int16_t> kinds = PlacementKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kPlacementTools), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kPlacementInfoBar), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kPlacementLayers), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kPlacementTextures), 0);
    EXPECT_FALSE(FindInfoBarWindoid(frame)->IsVisible());
    // Asked again while on, nothing changes.
    EXPECT_EQ(RestoreWindows(Model(), Design(), 1), -1);

    ASSERT_EQ(RestoreWindows(Model(), Design(), 0), 0);
    Pump();
    EXPECT_EQ(IsWholeWindow(Model()), 0);
    EXPECT_EQ(GetVisibleWindoids(Model()), shown) << "the Textures windoid stays hidden";
    EXPECT_TRUE(FindInfoBarWindoid(frame)->IsVisible());
    EXPECT_FALSE(IsZoomed(view));
    RECT after;
    GetWindowRect(view, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(RestoreWindows(Model(), Design(), 0), -1);
}

} // namespace
