// The walk window of the running editor: opened from the Window menu on the current document, it
// draws the pipeline's frames of a small textured level, walks and turns with the keys, the
// pointer and its controls strip (stopped by walls, through the doorway), levels and goes home,
// picks and textures surfaces, and records, plays, saves and reads the observer's path.
#include "tests/framework/DesignShellFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "bench/walkview/WalkLevel.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewPane.h"
#include "editors/DesignWindow.h"
#include "editors/DocumentWindows.h"
#include "editors/EditorHooks.h"
#include "editors/InfoBarWindoid.h"
#include "tests/model/ModelTestSupport.h"
#include "editors/ViewPane.h"
#include "editors/SurfaceCanvas.h"
#include "editors/SurfacePane.h"
#include "editors/SurfaceWindowChild.h"
#include "editors/TumbleEditor.h"
#include "framework/InfoLine.h"
#include "framework/LayersWindoid.h"
#include "framework/PanePicture.h"
#include "framework/PropertyDialogs.h"
#include "model/DesignSurface.h"
#include "model/PropertySnapshot.h"
#include "framework/ColorPalette.h"
#include "apps/gridwork/MediaServices.h"
#include "media/panels/TexturePanes.h"
#include "tests/media/TextureCells.h"
#include "tests/codecs/AviTestFrames.h"
#include "tests/codecs/AviTestWrite.h"
#include "editors/dialogs/PreferencesDialog.h"
#include "tests/editors/dialogs/PreferencesDriver.h"
#include "apps/gridwork/WalkViewTables.h"
#include "apps/gridwork/TextureReaders.h"
#include "apps/gridwork/ProgramWiring.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/ChangeGroup.h"
#include "model/DocumentFile.h"
#include "model/SoundServices.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/WindowPlacement.h"
#include "walkview/Observer.h"
#include "walkview/PathObserver.h"
#include "walkview/PathResample.h"
#include "walkview/RenderTables.h"
#include "walkview/SurfaceTextureCoords.h"
#include "walkview/PathButtons.h"
#include "walkview/WalkControlPalette.h"
#include "walkview/WalkControls.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindowChild.h"
#include "win32/golden_util.h"
#include "framework/Progress.h"
#include "codecs/AviWriter.h"
#include "codecs/BmpFile.h"
#include "codecs/MovieOutput.h"
#include "tests/codecs/FlicTestReader.h"
#include "tests/codecs/MovieProbe.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "tests/support/StreamBytes.h"
#include "tests/walkview/SoundRecords.h"

namespace {

constexpr int kWalkWinViewW = 160, kWalkWinViewH = 120;

struct WalkWinPlace {
    const char* name;
    int16_t at[3];
    int16_t heading;
};

// Two of the pipeline's reviewed viewpoints (tests/walkview/WalkScene_test.cpp).
const WalkWinPlace kWalkWinPlaces[] = {
    {"doorway", {30, 100, 50}, 192},
    {"back", {290, 100, 45}, 64},
};

class WalkWindowShellTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        // In place before the editor starts, as the program has them.
        InstallMediaServices();
        InstallGridworkWindows();
        InstallWalkViewTables();
        InstallWalkWindows();
        InstallTexturePanes();
        InstallGridworkTextures();
    }
    void TearDown() override
    {
        // The level owns its textures: the document must not free those it was lent.
        if (level && Model())
            for (TextureEntry* t : {level->brick, level->tile})
                Model()->textures.Remove(t);
        DesignShellTest::TearDown();
        RemoveTexturePanes();
        RemoveGridworkTextures();
        // The documents are gone: the level's textures can go.
        level.reset();
        RemoveMediaServices();
        RemoveGridworkWindows();
        RemoveWalkWindows();
        NewObserverHook = nullptr;
        SetWalkViewTables(WalkViewTables{});
        ComputeSurfaceTextureCoordsHook = nullptr;
        Undo_Clear();
    }

    // The editor with the level in its untitled document, drawn as the pipeline's reviewed
    // frames are (fills, shades, textures, see-through sides, no smoothing or dither), and
    // navigation `flags` (1 press to move, 2 cross hair, 4 zone ticks, 8 collision).
    void OpenLevel(int32_t flags)
    {
        ASSERT_EQ(Start(""), 0);
        Pump();
        DesignDocument* d = Model();
        ASSERT_NE(d, nullptr);
        level = std::make_unique<walklevel::Level>(static_cast<DesignWorld*>(d->world), d->LayerAt(0));
        walklevel::DrawAsReviewed(d->GetPreferences()->Rendering());
        NavigationPreferences* n = d->GetPreferences()->Navigation();
        n->flags = flags;
        n->sizeSwitch = 0;
        n->lens[0] = 15;
        n->lens[1] = 35;
        observer = dynamic_cast<PathObserver*>(d->observer);
        ASSERT_NE(observer, nullptr);
        observer->FindContainingSpace();
    }

    // The level's texture `t` is the document's and is chosen in its Textures windoid (null:
    // the "no texture" cell); the walk window comes back to the front.
    TextureListPane* ChooseTexture(TextureEntry* t)
    {
        TextureList& textures = Model()->textures;
        bool listed = false;
        for (int32_t i = 0; i < textures.GetCount(); ++i)
            listed = listed || textures.Get(i) == t;
        if (t && !listed)
            textures.Append(t);
        EXPECT_EQ(ShowTexturesWindoid(Front(), 3), 0);
        Pump();
        TextureListPane* list = FindTextureList(Front());
        EXPECT_NE(list, nullptr);
        if (!list)
            return nullptr;
        for (int i = 0; i < list->CellCount(); ++i)
            if (list->RowAt(i)->GetTexture() == t)
                list->Select(i);
        EXPECT_EQ(list->CurrentTexture(), t);
        if (child)
            child->GetWalkWindow()->BringToFront();
        Pump();
        return list;
    }

    // Window > Walk, by its keys.
    void WindowMenuWalk() { WindowMenuByKey('W'); }
    // The Window menu's item by its letter.
    void WindowMenuByKey(int letter)
    {
        MenuItemByKeys('W', letter);
    }
    // Saves the changed document as `path`, closes it and opens it again (the walk window's
    // pointer goes with the closed one).
    void SaveCloseAndReopen(const std::filesystem::path& path)
    {
        Model()->SetDirty(1);
        TestScriptFileName(path.string().c_str());
        Chord(VK_CONTROL, 'S');
        ASSERT_TRUE(std::filesystem::exists(path));
        ClearBoxLog();
        Chord(VK_CONTROL, 'W');
        ASSERT_EQ(Frame(), nullptr);
        child = nullptr;
        TestScriptFileName(path.string().c_str());
        Chord(VK_CONTROL, 'O');
        Pump();
        Pump();
        ASSERT_NE(Frame(), nullptr);
    }
    // Window > Walk: the walk window where it opens, at the lower right of the document area.
    void OpenWalkWindowWhereItOpens()
    {
        WindowMenuWalk();
        child = dynamic_cast<WalkWindowChild*>(Model()->FindChildWindow(kWalkWindowKind));
        ASSERT_NE(child, nullptr);
        walk = child->Controller();
        ASSERT_NE(walk, nullptr);
    }

    // The level open with the walk window where it opens, in select-surface mode from the middle
    // of the level, facing a wall: the view point on the wall.
    void FaceAWallToSelect(POINT* onWall)
    {
        OpenLevel(1 | 2);
        OpenWalkWindowWhereItOpens();
        walk->ApplyPreferences(Model()->GetPreferences(), 1);
        const int16_t middle[3] = {100, 20, 60};
        Place(middle, 0);
        PressButton(walk->controls, 1);
        ASSERT_EQ(walk->controls->GetMode(), kWalkModeSelectSurface);
        RECT view;
        GetClientRect(walk->view->GetHWND(), &view);
        WalkPickResult wall;
        ASSERT_EQ(walk->view->Pick(view.right / 2, 10, &wall), 1);
        *onWall = POINT{view.right / 2, 10};
    }

    // From the middle of the level, the decal labelled "Painted sign" and a view point on it.
    void LabelTheDecalInView(POINT* onDecal)
    {
        const int16_t middle[3] = {100, 20, 60};
        Place(middle, 0);
        const char* sign = "Painted sign";
        ASSERT_EQ(level->decal->attributes->Add(
                      kAttributeText, sign, uint32_t(std::strlen(sign)), "x", 1),
            1);
        *onDecal = POINT{-1, -1};
        for (int y = 1; y < kWalkWinViewH && onDecal->x < 0; y += 2)
            for (int x = 1; x < kWalkWinViewW && onDecal->x < 0; x += 2) {
                WalkPickResult pick;
                if (walk->view->Pick(x, y, &pick) == 1 && pick.feature == level->decal)
                    *onDecal = POINT{x, y};
            }
        ASSERT_GE(onDecal->x, 0) << "the decal is in view";
    }

    // Opens the walk window and sizes it so the view is as large as the pipeline's frames.
    void OpenWalkWindow()
    {
        WindowMenuWalk();
        child = dynamic_cast<WalkWindowChild*>(Model()->FindChildWindow(kWalkWindowKind));
        ASSERT_NE(child, nullptr);
        walk = child->Controller();
        ASSERT_NE(walk, nullptr);
        ASSERT_NE(walk->view, nullptr);
        HWND hwnd = child->GetWalkWindow()->GetHWND();
        RECT outer, inner;
        GetWindowRect(hwnd, &outer);
        GetClientRect(hwnd, &inner);
        const int w = kWalkWinViewW + (outer.right - outer.left) - inner.right;
        const int h = kWalkWinViewH + GetSystemMetrics(SM_CYVTHUMB)
            + (outer.bottom - outer.top) - inner.bottom;
        SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
        Pump();
        walk->ApplyPreferences(Model()->GetPreferences(), 1);
        Pump();
    }

    // The level in the walk window (navigation flags 2) with the observer at (100, 100, 50)
    // facing north, where the recorded paths start, and the window's buttons there.
    void OpenAtTheStartOfAPath()
    {
        OpenLevel(2);
        OpenWalkWindow();
        const int16_t start[3] = {100, 100, 50};
        Place(start, 0);
        ASSERT_NE(walk->toolPalette, nullptr);
    }
    void Place(const int16_t at[3], int16_t heading)
    {
        observer->SetPosition(at);
        observer->SetAngles(0, 0, heading);
        observer->FindContainingSpace();
        Redraw();
    }
    void Redraw()
    {
        walk->view->Refresh(kDrawWhole);
        Pump();
    }
    void ClickAt(Pane* pane, int x, int y, int modifierKey = 0)
    {
        TestAdvanceClock(1000);
        const POINT p = OnDesktop(pane, x, y);
        if (modifierKey)
            TestKeyDown(modifierKey);
        TestMouseMove(p.x, p.y);
        TestMouseDown(p.x, p.y);
        TestMouseUp(p.x, p.y);
        Pump();
        if (modifierKey)
            TestKeyUp(modifierKey);
        Pump();
    }
    // The centre of a button of the controls strip or of the path buttons.
    static POINT ButtonCentre(ButtonPalette* palette, int index)
    {
        RECT r;
        palette->GetButtonRect(index, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void PressButton(ToolPalettePane* pane, int index)
    {
        const POINT c = ButtonCentre(pane->GetPalette(), index);
        ClickAt(pane, c.x, c.y);
    }
    // A key pressed and released with the view's window in front.
    void Key(int vk, int modifierKey = 0)
    {
        if (modifierKey)
            TestKeyDown(modifierKey);
        TestKeyDown(vk);
        TestKeyUp(vk);
        Pump();
        if (modifierKey)
            TestKeyUp(modifierKey);
        Pump();
    }
    // The design views' outlines, which their clicks hit, for as long as it stands.
    struct EditorHooksInPlace {
        EditorHooksInPlace() { InstallEditorHooks(); }
        ~EditorHooksInPlace() { RemoveEditorHooks(); }
        DesignViewEditing editing;
        ScopedService<EditingServices> installed{InstallEditingServices, &editing};
    };
    // The document's design view at the left and the walk window beside it, as a person puts
    // them; answers the design view's canvas (null, and the test failed, when there is none).
    DesignCanvas* DesignViewBesideTheWalkWindow()
    {
        auto* designChild
            = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        EXPECT_NE(designChild, nullptr);
        auto* canvas = designChild
            ? dynamic_cast<DesignCanvas*>(designChild->GetViewPane()->GetCanvas())
            : nullptr;
        EXPECT_NE(canvas, nullptr);
        if (!canvas)
            return nullptr;
        const HWND walkHwnd = child->GetWalkWindow()->GetHWND();
        MoveWindow(designChild->GetDesignWindow()->GetHWND(), 0, 0, 420, 420, TRUE);
        RECT w;
        GetWindowRect(walkHwnd, &w);
        MoveWindow(walkHwnd, 430, 0, w.right - w.left, w.bottom - w.top, TRUE);
        return canvas;
    }
    TestImage ViewPicture()
    {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        RECT r;
        GetWindowRect(walk->view->GetHWND(), &r);
        return golden::Crop(shot, r);
    }

    std::unique_ptr<walklevel::Level> level;
    PathObserver* observer = nullptr;
    WalkWindowChild* child = nullptr;
    WalkWindow* walk = nullptr;
};

// Window > Walk makes the current document's walk window on its own observer, titled "Walk
// Window", with the view above the strip of controls; asked again it hides and shows it.
TEST_F(WalkWindowShellTest, OpensFromTheWindowMenuOnTheDocumentsObserver)
{
    OpenLevel(2);
    ASSERT_EQ(Model()->FindChildWindow(kWalkWindowKind), nullptr);
    OpenWalkWindow();
    HWND hwnd = child->GetWalkWindow()->GetHWND();
    EXPECT_EQ(Caption(hwnd), "Walk Window");
    EXPECT_TRUE(child->GetWalkWindow()->IsVisible());
    EXPECT_EQ(walk->observer, observer);
    EXPECT_EQ(walk->view->observer, observer);
    RECT view, strip, client;
    GetWindowRect(walk->view->GetHWND(), &view);
    GetWindowRect(walk->controls->GetHWND(), &strip);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(view.right - view.left, kWalkWinViewW);
    EXPECT_EQ(view.bottom - view.top, kWalkWinViewH);
    EXPECT_EQ(strip.top, view.bottom);
    EXPECT_EQ(strip.bottom - strip.top, GetSystemMetrics(SM_CYVTHUMB));
    EXPECT_GT(walk->view->FramesDrawn(), 0);

    WindowMenuWalk();
    EXPECT_FALSE(child->GetWalkWindow()->IsVisible());
    EXPECT_EQ(Model()->FindChildWindow(kWalkWindowKind), child) << "hidden, not made again";
    WindowMenuWalk();
    EXPECT_TRUE(child->GetWalkWindow()->IsVisible());
}

// The view shows what the pipeline draws: from the pipeline's reviewed viewpoints the window's
// view holds those very frames (its last row is the line over the strip), and the whole window
// matches its own reviewed pictures.
TEST_F(WalkWindowShellTest, ShowsThePipelinesFramesFromTwoViewpoints)
{
    OpenLevel(0);
    OpenWalkWindow();
    for (const WalkWinPlace& p : kWalkWinPlaces) {
        Place(p.at, p.heading);
        const TestImage shot = ViewPicture();
        TestImage want;
        ASSERT_TRUE(golden::ReadPng(
            golden::GoldenPath((std::string("walk_") + p.name + "_32.png").c_str()), &want));
        ASSERT_EQ(shot.width, want.width);
        ASSERT_EQ(shot.height, want.height);
        int differ = 0;
        for (int y = 0; y + 1 < shot.height; y++)
            for (int x = 0; x < shot.width; x++)
                differ += shot.At(x, y) != want.At(x, y);
        EXPECT_EQ(differ, 0) << p.name;
        for (int x = 0; x < shot.width; x++)
            ASSERT_EQ(shot.At(x, shot.height - 1), 0u) << p.name << " at " << x;
        golden::Compare(golden::WindowPicture(child->GetWalkWindow()->GetHWND()),
            (std::string("walk_window_") + p.name + ".png").c_str());
    }
}

// The keys move and turn the observer by the view's steps; the cross hair's zones do the same
// with the pointer; the strip's buttons by theirs.
TEST_F(WalkWindowShellTest, KeysPointerAndButtonsMoveAndTurnTheObserver)
{
    OpenLevel(2);
    OpenWalkWindow();
    const int16_t start[3] = {100, 100, 50};
    struct Case {
        const char* what;
        int vk, modifier;
        int16_t dx, dy, dz, roll, pitch, heading;
    } cases[] = {
        // Heading 0 looks along +y.
        {"Up walks forward", VK_UP, 0, 0, 4, 0, 0, 0, 0},
        {"Down walks back", VK_DOWN, 0, 0, -4, 0, 0, 0, 0},
        {"Left turns left", VK_LEFT, 0, 0, 0, 0, 0, 0, 1},
        {"Right turns right", VK_RIGHT, 0, 0, 0, 0, 0, 0, -1},
        {"Page Up slides right", VK_PRIOR, 0, 4, 0, 0, 0, 0, 0},
        {"Home slides left", VK_HOME, 0, -4, 0, 0, 0, 0, 0},
        {"Ctrl+Up rises", VK_UP, VK_CONTROL, 0, 0, 4, 0, 0, 0},
        {"Ctrl+Left slides left", VK_LEFT, VK_CONTROL, -4, 0, 0, 0, 0, 0},
        {"Shift+Up pitches", VK_UP, VK_SHIFT, 0, 0, 0, 0, 1, 0},
        {"Shift+Right rolls", VK_RIGHT, VK_SHIFT, 0, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Place(start, 0);
        Key(c.vk, c.modifier);
        EXPECT_EQ(observer->x, start[0] + c.dx) << c.what;
        EXPECT_EQ(observer->y, start[1] + c.dy) << c.what;
        EXPECT_EQ(observer->z, start[2] + c.dz) << c.what;
        EXPECT_EQ(observer->roll, c.roll) << c.what;
        EXPECT_EQ(observer->pitch, c.pitch) << c.what;
        EXPECT_EQ(observer->heading, c.heading & 255) << c.what;
    }

    // The pointer moved without a button: two zones above the centre walks 8 forward, two
    // zones right turns right by 2.
    WalkView* v = walk->view;
    const int cx = kWalkWinViewW / 2, cy = kWalkWinViewH / 2;
    const int zw = v->navigator.zoneWidth, zh = -v->navigator.zoneHeight;
    Place(start, 0);
    const POINT above = OnDesktop(v, cx, cy - 2 * zh - 1);
    TestMouseMove(above.x, above.y);
    Pump();
    EXPECT_EQ(observer->y, start[1] + 8);
    EXPECT_EQ(observer->heading, 0);
    Place(start, 0);
    const POINT right = OnDesktop(v, cx + 2 * zw + 1, cy);
    TestMouseMove(right.x, right.y);
    Pump();
    EXPECT_EQ(observer->y, start[1]);
    EXPECT_EQ(observer->heading, 256 - 2);

    // The strip: a click on a button is one step (forward 20, turn left 4, up 10).
    ToolPalettePane* strip = walk->controls;
    struct ButtonCase {
        int index;
        int dy, dz, heading;
    } buttons[] = {{5, 20, 0, 0}, {6, -20, 0, 0}, {7, 0, 0, 4}, {8, 0, 0, -4}, {9, 0, 10, 0},
        {10, 0, -10, 0}};
    const int steps = 1;
    for (const ButtonCase& b : buttons) {
        Place(start, 0);
        PressButton(strip, b.index);
        const int moved = b.dy ? (observer->y - start[1]) / b.dy
            : b.dz          ? (observer->z - start[2]) / b.dz
                            : int8_t(observer->heading) / b.heading;
        EXPECT_EQ(moved, steps) << "button " << b.index;
        EXPECT_EQ(observer->y, start[1] + steps * b.dy) << "button " << b.index;
        EXPECT_EQ(observer->z, start[2] + steps * b.dz) << "button " << b.index;
        EXPECT_EQ(observer->heading, (steps * b.heading) & 255) << "button " << b.index;
        EXPECT_EQ(strip->GetPalette()->GetState(b.index), 0) << "up again after the release";
    }

    // Held, the forward button steps once until the hold delay has passed, then repeats while
    // the pane layer tracks, and stops at the release.
    Place(start, 0);
    const POINT c = ButtonCentre(strip->GetPalette(), 5);
    const POINT at = OnDesktop(strip, c.x, c.y);
    TestAdvanceClock(1000);
    TestMouseMove(at.x, at.y);
    TestMouseDown(at.x, at.y);
    Pump(40);
    EXPECT_EQ(observer->y, start[1] + 20) << "one step before the hold delay";
    TestAdvanceClock(WalkControlPalette::kHoldDelay);
    Pump(40);
    const int held = observer->y;
    EXPECT_GT(held, start[1] + 20) << "repeats while held";
    EXPECT_EQ((held - start[1]) % 20, 0);
    TestMouseUp(at.x, at.y);
    Pump();
    const int released = observer->y;
    Pump();
    EXPECT_EQ(observer->y, released) << "no step after the release";
}

// With the collision option a wall stops the observer; the doorway lets it through into the
// second room. Level Observer levels it, Home sends it to the preferences' home.
TEST_F(WalkWindowShellTest, WallsStopTheObserverTheDoorwayLetsItThrough)
{
    OpenLevel(2 | 8);
    OpenWalkWindow();
    ASSERT_TRUE(walk->view->HasOption(kWalkCollision));
    // Facing the solid part of room A's east wall (x = 200), then the doorway (y 80..120).
    const int16_t wall[3] = {150, 20, 40};
    Place(wall, 192);
    for (int i = 0; i < 30; i++)
        Key(VK_UP, VK_TAB);
    EXPECT_LT(observer->x, 200) << "stopped by the wall";
    EXPECT_GT(observer->x, 150) << "walked up to it";
    EXPECT_EQ(observer->space->GetOwner(), level->roomA);

    const int16_t door[3] = {150, 100, 40};
    Place(door, 192);
    for (int i = 0; i < 8; i++)
        Key(VK_UP, VK_TAB);
    EXPECT_GT(observer->x, 210) << "through the doorway";
    ASSERT_NE(observer->space, nullptr);
    EXPECT_EQ(observer->space->GetOwner(), level->roomB);

    // Level Observer and Home post their commands to the frame; the view answers them.
    const int16_t tilted[3] = {100, 100, 50};
    Place(tilted, 32);
    Key(VK_UP, VK_SHIFT);
    Key(VK_RIGHT, VK_SHIFT);
    ASSERT_NE(observer->pitch, 0);
    ASSERT_NE(observer->roll, 0);
    PressButton(walk->controls, 12);
    Pump();
    EXPECT_EQ(observer->pitch, 0);
    EXPECT_EQ(observer->roll, 0);
    EXPECT_EQ(observer->heading, 32);
    Model()->GetPreferences()->Defaults()->origin = FixedPoint3{20 << 16, 30 << 16, 40 << 16};
    PressButton(walk->controls, 13);
    Pump();
    EXPECT_EQ(observer->x, 20);
    EXPECT_EQ(observer->y, 30);
    EXPECT_EQ(observer->z, 40);
    EXPECT_EQ(observer->heading, 0);
}

// With Collision Detect on, an observer standing on room A's floor (at the floor's height, as
// its home height puts it in a room drawn from 0) walks along it with the keys and the strip's
// buttons without a sound; the wall beside the doorway stops it with the room's sound, and the
// doorway, whose sill is the floor, lets it through into room B's floor.
TEST_F(WalkWindowShellTest, WithCollisionDetectTheObserverWalksAlongTheFloor)
{
    OpenLevel(2 | 8);
    OpenWalkWindow();
    ASSERT_TRUE(walk->view->HasOption(kWalkCollision));
    static std::vector<std::string> heard;
    heard.clear();
    class : public SoundServices {
    public:
        void PlayWalkSound(const char* name, int32_t, uint8_t, uint8_t, int32_t) override
        {
            heard.push_back(name);
        }
    } listener;
    ScopedService<SoundServices> soundsInstalled(InstallSoundServices, &listener);
    GiveSoundRecord(level->roomA, kAttributeWave, "thud", {0, 0, 1, 0}, 127, 1);
    const int16_t onFloor[3] = {100, 60, 0};
    Place(onFloor, 192);
    ASSERT_EQ(observer->touchingSpaces->GetCount(), 1) << "on room A's floor";
    for (int i = 0; i < 5; i++)
        Key(VK_UP);
    EXPECT_EQ(observer->x, 120);
    PressButton(walk->controls, 5);
    EXPECT_EQ(observer->x, 140);
    EXPECT_EQ(observer->z, 0);
    EXPECT_TRUE(heard.empty());
    for (int i = 0; i < 20; i++)
        Key(VK_UP, VK_TAB);
    EXPECT_LT(observer->x, 200) << "stopped by the wall beside the doorway";
    EXPECT_GT(observer->x, 190) << "walked up to it";
    EXPECT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "thud");

    heard.clear();
    const int16_t byTheDoor[3] = {150, 100, 0};
    Place(byTheDoor, 192);
    for (int i = 0; i < 20; i++)
        Key(VK_UP);
    EXPECT_EQ(observer->x, 230) << "through the doorway, along the floor";
    EXPECT_EQ(observer->z, 0);
    EXPECT_TRUE(heard.empty());
}

// The pointer over the decal shows its label; texture mode paints the texture chosen in the
// Textures windoid over a picked object with Ctrl, unless the object is locked or rigid, and
// changes nothing while no texture is chosen.
TEST_F(WalkWindowShellTest, PicksLabelsAndTexturesSurfaces)
{
    OpenLevel(1 | 2);
    OpenWalkWindow();
    // The decal on room A's back wall, straight ahead from the middle of the room.
    const int16_t middle[3] = {100, 20, 60};
    Place(middle, 0);
    ASSERT_NE(level->decal, nullptr);
    ASSERT_NE(level->decal->attributes, nullptr);
    const char* sign = "Painted sign";
    ASSERT_EQ(level->decal->attributes->Add(kAttributeText, sign, uint32_t(std::strlen(sign)), "x", 1),
        1);
    WalkView* v = walk->view;
    // Where the view shows the decal, found by picking across it.
    POINT onDecal{-1, -1};
    for (int y = 1; y < kWalkWinViewH && onDecal.x < 0; y += 2)
        for (int x = 1; x < kWalkWinViewW && onDecal.x < 0; x += 2) {
            WalkPickResult pick;
            if (v->Pick(x, y, &pick) == 1 && pick.feature == level->decal) {
                EXPECT_EQ(pick.object, level->roomA);
                onDecal = POINT{x, y};
            }
        }
    ASSERT_GE(onDecal.x, 0) << "the decal is in view";
    const POINT centre = OnDesktop(v, onDecal.x, onDecal.y);
    TestMouseMove(centre.x, centre.y);
    Pump();
    EXPECT_EQ(v->HoverLabel(), "Painted sign");
    EXPECT_EQ(v->hoverItem, level->decal);
    // Off the decal, on the bare wall: no label of its own, none of the wall's or room's.
    const POINT corner = OnDesktop(v, 6, 6);
    TestMouseMove(corner.x, corner.y);
    Pump();
    EXPECT_EQ(v->HoverLabel(), "");

    // Texture mode, with no Textures windoid: no texture is chosen, and a click takes none off.
    PressButton(walk->controls, 3);
    ASSERT_EQ(walk->controls->GetMode(), kWalkModeTexture);
    level->roomA->SetTexture(level->brick, 0);
    ClickAt(v, kWalkWinViewW / 2, 10, VK_CONTROL);
    EXPECT_EQ(level->roomA->GetTexture(0), level->brick) << "nothing chosen";

    // The level's tile, chosen in the Textures windoid, goes on the object; the windoid's
    // "no texture" cell takes its texture off; locked and rigid objects keep theirs.
    struct Case {
        const char* what;
        uint8_t flags;
        TextureEntry* chosen;
        TextureEntry* want;
    } cases[] = {
        {"locked", kDesignLocked, level->tile, level->brick},
        {"rigid", kDesignRigid, level->tile, level->brick},
        {"free", 0, level->tile, level->tile},
        {"no texture cell", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_NE(ChooseTexture(c.chosen), nullptr);
        level->roomA->SetTexture(level->brick, 0);
        level->roomA->flags = c.flags;
        ClickAt(v, kWalkWinViewW / 2, 10, VK_CONTROL);
        EXPECT_EQ(level->roomA->GetTexture(0), c.want) << c.what;
    }
    level->roomA->flags = 0;
    level->roomA->SetTexture(level->brick, 0);
}

// A texture cell of the Textures windoid dragged onto the walk view textures the surface under
// the drop, on both sides; the windoid's grid is the one pane the view takes drops from.
TEST_F(WalkWindowShellTest, TexturesDroppedFromTheTexturesWindoid)
{
    OpenLevel(1 | 2);
    OpenWalkWindow();
    const int16_t middle[3] = {100, 20, 60};
    Place(middle, 0);
    WalkView* v = walk->view;
    TextureListPane* list = ChooseTexture(level->tile);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->WindoidKind(), 2);
    EXPECT_EQ(v->AcceptsDrop(list), 1);
    EXPECT_EQ(v->AcceptsDrop(walk->controls), 0);
    // The drop lands on the wall straight ahead, clear of the decal.
    const POINT at{kWalkWinViewW / 2, 10};
    WalkPickResult pick;
    ASSERT_EQ(v->Pick(at.x, at.y, &pick), 1);
    ASSERT_EQ(pick.object, level->roomA);
    Surface* wall = pick.object->GetSurface(pick.surface);
    ASSERT_NE(wall, nullptr);
    wall->SetTexture(level->brick, 1);
    level->roomA->SetTexture(level->brick, 0);
    // The windoid stands clear of the view, so the drag ends over the view.
    RECT cells, view;
    GetWindowRect(list->GetHWND(), &cells);
    GetWindowRect(v->GetHWND(), &view);
    POINT into = OnDesktop(v, at.x, at.y);
    ASSERT_FALSE(PtInRect(&cells, into));
    texturecells::QueueDrag(list, 1, into);
    Pump();
    EXPECT_FALSE(list->Dragging());
    EXPECT_EQ(wall->GetTexture(0), level->tile);
    EXPECT_EQ(wall->GetTexture(2), level->tile);
    EXPECT_EQ(level->roomA->GetTexture(0), level->brick) << "only the surface";
}

// The walk view takes textures, so Window > Textures is there while the walk window is in
// front: chosen by its keys it shows the Textures windoid, and again hides it.
TEST_F(WalkWindowShellTest, WindowTexturesWorksWhileTheWalkWindowIsInFront)
{
    OpenLevel(1 | 2);
    OpenWalkWindow();
    ASSERT_EQ(GetActiveWindowObject(nullptr), child->GetWalkWindow());
    auto windowTextures = [&] {
        TestKeyDown(VK_MENU);
        TestKeyPress('W');
        TestKeyUp(VK_MENU);
        TestKeyPress('X');
        // Were the item greyed the menu would stay open: the keys close it, and otherwise reach
        // the walk view, which has no use for them.
        TestKeyPress(VK_ESCAPE);
        TestKeyPress(VK_ESCAPE);
        Pump();
        Pump();
    };
    ASSERT_EQ(FindTextureList(Front()), nullptr);
    windowTextures();
    TextureListPane* list = FindTextureList(Front());
    ASSERT_NE(list, nullptr) << "Window > Textures answered";
    ASSERT_NE(list->GetWindow(), nullptr);
    EXPECT_TRUE(list->GetWindow()->IsVisible());
    child->GetWalkWindow()->BringToFront();
    Pump();
    windowTextures();
    EXPECT_FALSE(list->GetWindow()->IsVisible());
}

// With frames shown an opening is drawn as its outline, yet picking passes through it: a hover
// or a click in the doorway reaches what lies behind, never the door itself.
TEST_F(WalkWindowShellTest, PickingPassesThroughAnOpeningShownByItsFrame)
{
    OpenLevel(0);
    Model()->GetPreferences()->Rendering()->shading |= 2;
    OpenWalkWindow();
    Place(kWalkWinPlaces[0].at, kWalkWinPlaces[0].heading);
    WalkView* v = walk->view;
    ASSERT_NE(level->doorA, nullptr);
    int picked = 0;
    for (int y = 1; y < kWalkWinViewH; y += 3)
        for (int x = 1; x < kWalkWinViewW; x += 3) {
            WalkPickResult pick;
            if (v->Pick(x, y, &pick) != 1)
                continue;
            picked++;
            EXPECT_NE(pick.feature, level->doorA) << x << "," << y;
            EXPECT_NE(pick.feature, level->doorB) << x << "," << y;
        }
    EXPECT_GT(picked, 0);
    // The middle of the view looks through both doors into room B.
    WalkPickResult middle;
    ASSERT_EQ(v->Pick(kWalkWinViewW / 2, kWalkWinViewH / 2, &middle), 1);
    EXPECT_EQ(middle.object, level->roomB);
    const POINT centre = OnDesktop(v, kWalkWinViewW / 2, kWalkWinViewH / 2);
    TestMouseMove(centre.x, centre.y);
    Pump();
    EXPECT_NE(v->hoverItem, level->doorA);
    // A texture click there paints room B, not the wall the doorway is cut in.
    PressButton(walk->controls, 3);
    ASSERT_EQ(walk->controls->GetMode(), kWalkModeTexture);
    ASSERT_NE(ChooseTexture(level->tile), nullptr);
    level->roomA->SetTexture(level->brick, 0);
    level->roomB->SetTexture(level->brick, 0);
    ClickAt(v, kWalkWinViewW / 2, kWalkWinViewH / 2, VK_CONTROL);
    EXPECT_EQ(level->roomA->GetTexture(0), level->brick);
    EXPECT_EQ(level->roomB->GetTexture(0), level->tile);
}

// The label under the pointer shows in every mode of the view: walking, selecting a surface or an
// object, and texturing.
TEST_F(WalkWindowShellTest, TheLabelUnderThePointerShowsInEveryMode)
{
    OpenLevel(1 | 2);
    OpenWalkWindow();
    POINT onDecal{-1, -1};
    ASSERT_NO_FATAL_FAILURE(LabelTheDecalInView(&onDecal));
    WalkView* v = walk->view;
    const POINT on = OnDesktop(v, onDecal.x, onDecal.y), off = OnDesktop(v, 6, 6);
    for (int button : {0, 1, 2, 3}) {
        PressButton(walk->controls, button);
        SCOPED_TRACE(testing::Message() << "mode " << walk->controls->GetMode());
        TestAdvanceClock(1000);
        TestMouseMove(off.x, off.y);
        Pump();
        TestMouseMove(on.x, on.y);
        Pump();
        ASSERT_NE(v->toolTip->window, nullptr);
        EXPECT_EQ(v->toolTipShown, 1);
        EXPECT_TRUE(IsWindowVisible(v->toolTip->window));
        EXPECT_STREQ(v->toolTip->text, "Painted sign");
    }
}

// The label under the pointer shows in a tooltip just below it, until the pointer leaves what
// carries it; a select-surface click opens the surface editor on the clicked surface, from the
// side it was seen from; a select-object click selects the object, and a right click asks the
// design views for its properties.
TEST_F(WalkWindowShellTest, LabelsShowAndClicksEditWhatWasPicked)
{
    OpenLevel(1 | 2);
    OpenWalkWindow();
    POINT onDecal{-1, -1};
    ASSERT_NO_FATAL_FAILURE(LabelTheDecalInView(&onDecal));
    WalkView* v = walk->view;
    ASSERT_NE(v->toolTip, nullptr);
    const POINT centre = OnDesktop(v, onDecal.x, onDecal.y);
    TestAdvanceClock(1000);
    TestMouseMove(centre.x, centre.y);
    Pump();
    ASSERT_NE(v->toolTip->window, nullptr);
    EXPECT_EQ(v->toolTipShown, 1);
    EXPECT_TRUE(IsWindowVisible(v->toolTip->window));
    EXPECT_STREQ(v->toolTip->text, "Painted sign");
    RECT tip;
    GetWindowRect(v->toolTip->window, &tip);
    // Just below the 32-pixel square about the pointer (the text sits one pixel in).
    EXPECT_EQ(tip.left, centre.x - 16 + 1);
    EXPECT_EQ(tip.top, centre.y + 16 + 1);
    // Along the same decal the tip stays where it is.
    TestMouseMove(centre.x + 1, centre.y);
    Pump();
    RECT still;
    GetWindowRect(v->toolTip->window, &still);
    EXPECT_EQ(still.left, tip.left);
    const POINT corner = OnDesktop(v, 6, 6);
    TestMouseMove(corner.x, corner.y);
    Pump();
    EXPECT_EQ(v->toolTipShown, 0);
    EXPECT_FALSE(IsWindowVisible(v->toolTip->window));

    // Select surface: room A's back wall, seen from inside the room.
    PressButton(walk->controls, 1);
    ASSERT_EQ(walk->controls->GetMode(), kWalkModeSelectSurface);
    WalkPickResult wall;
    ASSERT_EQ(v->Pick(kWalkWinViewW / 2, 10, &wall), 1);
    ASSERT_EQ(wall.object, level->roomA);
    EXPECT_EQ(FindSurfaceEditor(Model()), nullptr);
    ClickAt(v, kWalkWinViewW / 2, 10);
    SurfacePane* editor = FindSurfaceEditor(Model());
    ASSERT_NE(editor, nullptr) << "the surface editor opened";
    // In front of the walk window that asked for it, and the active window.
    const HWND editorWindow = editor->GetSurfaceWindow()->GetHWND();
    EXPECT_EQ((HWND)SendMessageA(Frame()->GetMDIClient(), WM_MDIGETACTIVE, 0, 0), editorWindow);
    EXPECT_EQ(GetWindow(Frame()->GetMDIClient(), GW_CHILD), editorWindow);
    ASSERT_NE(editor->GetCanvas(), nullptr);
    EXPECT_EQ(editor->GetCanvas()->GetObject(), level->roomA);
    EXPECT_EQ(static_cast<Surface*>(editor->GetCanvas()->GetSurface()),
        level->roomA->GetSurface(wall.surface));
    EXPECT_EQ(editor->GetCanvas()->GetOrientation(), wall.side == 0 ? 7 : 8);
    // A locked object opens nothing. (The editor is closed with its close box: it gives the
    // design view back the window it borrowed.)
    SendMessageA(editor->GetSurfaceWindow()->GetHWND(), WM_CLOSE, 0, 0);
    Pump();
    ASSERT_EQ(FindSurfaceEditor(Model()), nullptr);
    level->roomA->flags = kDesignLocked;
    child->GetWalkWindow()->BringToFront();
    Pump();
    ClickAt(v, kWalkWinViewW / 2, 10);
    EXPECT_EQ(FindSurfaceEditor(Model()), nullptr);
    level->roomA->flags = 0;

    // Select object, then a right click: the properties of the selected object are asked for.
    PressButton(walk->controls, 2);
    ASSERT_EQ(walk->controls->GetMode(), kWalkModeSelectObject);
    static int asked;
    static ModelObject* askedFor;
    asked = 0;
    askedFor = nullptr;
    EntityPropertiesDialogHook = [](PropertySnapshot* snapshot, Document*, int) {
        ++asked;
        auto* o = dynamic_cast<ObjectSnapshot*>(snapshot);
        askedFor = o ? o->target : nullptr;
        return 0;
    };
    ClickAt(v, kWalkWinViewW / 2, 10);
    EXPECT_EQ(asked, 0) << "a left click only selects";
    TestAdvanceClock(1000);
    const POINT p = OnDesktop(v, kWalkWinViewW / 2, 10);
    TestMouseMove(p.x, p.y);
    TestMouseDown(p.x, p.y, 1);
    TestMouseUp(p.x, p.y, 1);
    Pump();
    Pump();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedFor, level->roomA);
    EntityPropertiesDialogHook = nullptr;
}

// The document's events heard by one more of its windows: (6, 1019) and (6, 1020) with their
// sender and value, for as long as it stands.
struct HeardEdits : ViewEntry {
    struct Heard {
        int32_t code;
        void* sender;
        int32_t value;
        bool operator==(const Heard&) const = default;
    };
    explicit HeardEdits(Document* d) : document(d) { document->children.push_back(this); }
    ~HeardEdits() override { std::erase(document->children, static_cast<ViewEntry*>(this)); }
    void HandleEvent(int32_t eventKind, int32_t event, void* sender, int32_t value) override
    {
        if (eventKind == kEventEdit && (event == kCodeObjectSelected || event == kCodeOpenSurface))
            heard.push_back({event, sender, value});
    }
    Document* document;
    std::vector<Heard> heard;
};

// Where the middle of an object's bounds stands in a design view, in the canvas's pixels.
ScrollPoint MiddleInView(DesignCanvas* canvas, DesignObject* object)
{
    FixedPoint3 lo, hi;
    object->GetExtent(&lo, &hi);
    const FixedPoint2 at = canvas->GetViewState()->ProjectPoint(FixedPoint3{
        Fixed((int64_t(lo.x) + hi.x) / 2), Fixed((int64_t(lo.y) + hi.y) / 2),
        Fixed((int64_t(lo.z) + hi.z) / 2)});
    return canvas->WorldToScreen(at.x, at.y, 1);
}

// A select-object click in the walk view is told to the document's windows with the object and
// the clear flag; each design view selects the object and scrolls it to its middle (Shift adds
// it to the selection), and a tumble editor in the design window gives the window back first. A
// locked object is neither selected nor scrolled to.
TEST_F(WalkWindowShellTest, ASelectObjectClickSelectsTheObjectInTheMiddleOfTheDesignView)
{
    EditorHooksInPlace hooks;
    OpenLevel(1 | 2);
    OpenWalkWindow();
    DesignCanvas* canvas = DesignViewBesideTheWalkWindow();
    ASSERT_NE(canvas, nullptr);
    Pump();
    HeardEdits told(Model());
    // Room A's back wall straight ahead; room B lies beyond its east wall.
    const int16_t middle[3] = {100, 20, 60};
    Place(middle, 0);
    WalkView* v = walk->view;
    const POINT onA{kWalkWinViewW / 2, 10};
    WalkPickResult pick;
    ASSERT_EQ(v->Pick(onA.x, onA.y, &pick), 1);
    ASSERT_EQ(pick.object, level->roomA);
    PressButton(walk->controls, 2);
    ASSERT_EQ(walk->controls->GetMode(), kWalkModeSelectObject);
    const ScrollPoint extent = canvas->VisibleExtent();
    auto offMiddle = [&](DesignObject* o) {
        const ScrollPoint at = MiddleInView(canvas, o);
        return std::max(std::abs(at.x - extent.x / 2), std::abs(at.y - extent.y / 2));
    };

    // Room A well away from the design view's middle.
    const Fixed away = 150 << 16;
    canvas->ShiftOrigin(0, 0, away, away);
    canvas->GetOwnerPane()->AlignCanvasOrigin(1);
    Pump();
    ASSERT_GT(offMiddle(level->roomA), 20);

    // Locked: the click is told, and nothing is selected or scrolled.
    level->roomA->flags = kDesignLocked;
    const FixedPoint2 origin = canvas->GetWorldOrigin();
    ClickAt(v, onA.x, onA.y);
    ASSERT_EQ(told.heard.size(), 1u);
    EXPECT_EQ(told.heard[0], (HeardEdits::Heard{kCodeObjectSelected, level->roomA, 1}));
    EXPECT_TRUE(SelectedObjects(canvas).empty());
    EXPECT_EQ(canvas->GetWorldOrigin(), origin);
    level->roomA->flags = 0;

    // The tumble editor borrows the design window.
    child->GetWalkWindow()->BringToFront();
    Pump();
    ASSERT_NE(OpenTumbleEditor(Model(), level->roomB), nullptr);
    Pump();
    ASSERT_NE(FindTumbleEditor(Model()), nullptr);
    child->GetWalkWindow()->BringToFront();
    Pump();
    ASSERT_GT(offMiddle(level->roomA), 20);
    told.heard.clear();
    ClickAt(v, onA.x, onA.y);
    ASSERT_EQ(told.heard.size(), 1u);
    EXPECT_EQ(told.heard[0], (HeardEdits::Heard{kCodeObjectSelected, level->roomA, 1}));
    EXPECT_EQ(FindTumbleEditor(Model()), nullptr) << "the tumble editor gave the window back";
    EXPECT_EQ(SelectedObjects(canvas), std::vector<DesignObject*>{level->roomA});
    EXPECT_LE(offMiddle(level->roomA), 1) << "room A in the middle of the design view";

    // Room B through both doorways, with Shift: added to the selection, and now the one in the
    // middle.
    Place(kWalkWinPlaces[0].at, kWalkWinPlaces[0].heading);
    const POINT onB{kWalkWinViewW / 2, kWalkWinViewH / 2};
    ASSERT_EQ(v->Pick(onB.x, onB.y, &pick), 1);
    ASSERT_EQ(pick.object, level->roomB);
    ASSERT_GT(offMiddle(level->roomB), 20);
    told.heard.clear();
    ClickAt(v, onB.x, onB.y, VK_SHIFT);
    ASSERT_EQ(told.heard.size(), 1u);
    EXPECT_EQ(told.heard[0], (HeardEdits::Heard{kCodeObjectSelected, level->roomB, 0}));
    EXPECT_EQ(SelectedObjects(canvas), (std::vector<DesignObject*>{level->roomA, level->roomB}));
    EXPECT_LE(offMiddle(level->roomB), 1) << "room B in the middle of the design view";
}

// A select-surface click in the walk view is told to the document's windows with the object and
// the surface's index; the design view opens the surface editor on that surface, in front of
// the walk window, seen from the side the click saw.
TEST_F(WalkWindowShellTest, ASelectSurfaceClickOpensTheSurfaceEditorThroughTheDesignView)
{
    EditorHooksInPlace hooks;
    OpenLevel(1 | 2);
    OpenWalkWindow();
    HeardEdits told(Model());
    const int16_t middle[3] = {100, 20, 60};
    Place(middle, 0);
    WalkView* v = walk->view;
    PressButton(walk->controls, 1);
    ASSERT_EQ(walk->controls->GetMode(), kWalkModeSelectSurface);
    WalkPickResult wall;
    ASSERT_EQ(v->Pick(kWalkWinViewW / 2, 10, &wall), 1);
    ASSERT_EQ(wall.object, level->roomA);
    ASSERT_EQ(FindSurfaceEditor(Model()), nullptr);
    ClickAt(v, kWalkWinViewW / 2, 10);
    ASSERT_EQ(told.heard.size(), 1u);
    EXPECT_EQ(told.heard[0], (HeardEdits::Heard{kCodeOpenSurface, level->roomA, wall.surface}));
    SurfacePane* editor = FindSurfaceEditor(Model());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GetCanvas(), nullptr);
    EXPECT_EQ(static_cast<Surface*>(editor->GetCanvas()->GetSurface()),
        level->roomA->GetSurface(wall.surface));
    EXPECT_EQ(editor->GetCanvas()->GetOrientation(), wall.side == 0 ? 7 : 8);
    EXPECT_EQ((HWND)SendMessageA(Frame()->GetMDIClient(), WM_MDIGETACTIVE, 0, 0),
        editor->GetSurfaceWindow()->GetHWND());

    // The event alone, as the design view hears it, turns the open editor to another surface;
    // one without an object, or with no such surface, opens nothing new.
    int32_t other = -1;
    for (int32_t k = 0; k < level->roomA->CountSurfaces() && other < 0; k++)
        if (k != wall.surface && level->roomA->GetSurface(k) != nullptr)
            other = k;
    ASSERT_GE(other, 0);
    Model()->HandleEvent(kEventEdit, kCodeOpenSurface, level->roomA, other);
    Pump();
    ASSERT_EQ(FindSurfaceEditor(Model()), editor);
    EXPECT_EQ(static_cast<Surface*>(editor->GetCanvas()->GetSurface()),
        level->roomA->GetSurface(other));
    SendMessageA(editor->GetSurfaceWindow()->GetHWND(), WM_CLOSE, 0, 0);
    Pump();
    ASSERT_EQ(FindSurfaceEditor(Model()), nullptr);
    // (With one object selected, a surface editor asked for on no surface would open on it.)
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* canvas = dynamic_cast<DesignCanvas*>(designChild->GetViewPane()->GetCanvas());
    ASSERT_NE(canvas, nullptr);
    canvas->SelectObject(level->roomB, 1);
    for (int32_t bad : {-1, level->roomA->CountSurfaces()})
        Model()->HandleEvent(kEventEdit, kCodeOpenSurface, level->roomA, bad);
    Model()->HandleEvent(kEventEdit, kCodeOpenSurface, nullptr, 0);
    Pump();
    EXPECT_EQ(FindSurfaceEditor(Model()), nullptr);
}

// The design views' tool windoid and depth windoid go while the walk window is the active one
// and come back when a design window is activated again; the walk window's own Tools windoid
// does the opposite.
TEST_F(WalkWindowShellTest, TheToolWindoidGivesWayToTheWalkWindow)
{
    OpenLevel(1 | 2);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    Window* tools = designChild->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsVisible());
    Window* depth = FindInfoBarWindoid(tools->Owner());
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(depth->IsVisible());
    OpenWalkWindow();
    EXPECT_FALSE(tools->IsVisible()) << "Window > Walk";
    EXPECT_FALSE(depth->IsVisible()) << "Window > Walk";

    // A click on the design window's caption where the walk window leaves it free.
    RECT d, w;
    GetWindowRect(designChild->GetDesignWindow()->GetHWND(), &d);
    GetWindowRect(child->GetWalkWindow()->GetHWND(), &w);
    POINT free{-1, -1};
    for (int x = d.right - 60; x > d.left + 10 && free.x < 0; x -= 8) {
        const POINT p{x, d.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
        if (!PtInRect(&w, p) && WindowFromPoint(p) == designChild->GetDesignWindow()->GetHWND())
            free = p;
    }
    ASSERT_GE(free.x, 0);
    TestAdvanceClock(1000);
    TestMouseMove(free.x, free.y);
    TestClick(free.x, free.y);
    Pump();
    Pump();
    EXPECT_TRUE(tools->IsVisible()) << "the design window active again";
    EXPECT_TRUE(depth->IsVisible()) << "the design window active again";
    ASSERT_NE(walk->GetToolWindoid(), nullptr);
    EXPECT_FALSE(walk->GetToolWindoid()->IsVisible()) << "the walk window's Tools go";

    // Ctrl+F6: the next window, the walk window, comes in front.
    TestKeyDown(VK_CONTROL);
    TestKeyPress(VK_F6);
    TestKeyUp(VK_CONTROL);
    Pump();
    Pump();
    ASSERT_EQ(GetActiveWindowObject(nullptr), child->GetWalkWindow());
    EXPECT_FALSE(tools->IsVisible()) << "the walk window active again";
    EXPECT_FALSE(depth->IsVisible()) << "the walk window active again";
    EXPECT_TRUE(walk->GetToolWindoid()->IsVisible()) << "its own Tools are back";
}

// While the walk window is the active one its Tools windoid stands beside it with the trackball
// cube, which takes the observer's turn when a click or a strip button ends and when the
// observer is levelled; it is hidden and shown with the walk window.
TEST_F(WalkWindowShellTest, TheToolsWindoidsCubeTurnsWithTheObserver)
{
    OpenLevel(0);
    OpenWalkWindow();
    Window* tools = walk->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsVisible());
    EXPECT_EQ(Caption(tools->GetHWND()), "Tools");
    TumblePreviewCanvas* cube = walk->preview;
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->GetWindow(), tools);
    RECT client, pane, walkRect, toolsRect;
    GetClientRect(tools->GetHWND(), &client);
    GetWindowRect(cube->GetHWND(), &pane);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 83);
    EXPECT_EQ(pane.right - pane.left, 100) << "across the windoid";
    EXPECT_EQ(pane.bottom - pane.top, 83) << "83 high at its foot";
    GetWindowRect(child->GetWalkWindow()->GetHWND(), &walkRect);
    GetWindowRect(tools->GetHWND(), &toolsRect);
    EXPECT_GE(toolsRect.left, walkRect.right) << "beside the walk window";

    // The cube's matrix at a heading (1/256 turns): about the screen's up axis, which stays.
    auto expectHeading = [&](int heading, const char* what) {
        int32_t m[9];
        cube->GetMatrix(m);
        const double angle = 2 * 3.14159265358979 * heading / 256;
        EXPECT_NEAR(m[0], 16384 * std::cos(angle), 300) << what;
        EXPECT_NEAR(std::abs(m[1]), 16384 * std::abs(std::sin(angle)), 300) << what;
        EXPECT_NEAR(m[8], 16384, 300) << what;
        EXPECT_NEAR(m[2], 0, 300) << what;
        EXPECT_NEAR(m[5], 0, 300) << what;
    };
    const int16_t start[3] = {100, 100, 50};
    Place(start, 0);
    Key(VK_LEFT);
    ClickAt(walk->view, kWalkWinViewW / 2, kWalkWinViewH / 2);
    ASSERT_NE(observer->heading, 0);
    expectHeading(observer->heading, "keys, then a click");

    // The strip's turn-left button: eight steps of 4 from heading 0 are an eighth of a turn.
    Place(start, 0);
    for (int i = 0; i < 8; ++i)
        PressButton(walk->controls, 7);
    ASSERT_EQ(observer->heading, 32);
    expectHeading(32, "eight presses of Turn Left");
    Pump();
    golden::Compare(golden::WindowPicture(tools->GetHWND()), "walk_tools_cube_eighth.png");

    // Tilted and rolled, then Level Observer: the cube is level again at the same heading.
    observer->SetAngles(10, 20, 64);
    walk->Notify(nullptr, 7, 1021, 0);
    int32_t tilted[9];
    cube->GetMatrix(tilted);
    EXPECT_GT(std::abs(tilted[5]) + std::abs(tilted[2]), 2000) << "the cube shows the tilt";
    PressButton(walk->controls, 12);
    Pump();
    ASSERT_EQ(observer->pitch, 0);
    ASSERT_EQ(observer->roll, 0);
    expectHeading(observer->heading, "levelled");

    // Window > Walk hides the walk window and the windoid with it; asked again, both are back.
    WindowMenuWalk();
    ASSERT_FALSE(child->GetWalkWindow()->IsVisible());
    EXPECT_FALSE(tools->IsVisible());
    WindowMenuWalk();
    ASSERT_TRUE(child->GetWalkWindow()->IsVisible());
    EXPECT_TRUE(tools->IsVisible());
}

// Record, stop and play: each move while recording adds a point; playing goes back to the
// first point and plays until a key is pressed; the path is saved with the document and read
// back, and a crafted point count is refused.
TEST_F(WalkWindowShellTest, RecordsPlaysSavesAndReadsThePath)
{
    ASSERT_NO_FATAL_FAILURE(OpenAtTheStartOfAPath());
    ToolPalettePane* buttons = walk->toolPalette;
    PressButton(buttons, 0);
    EXPECT_EQ(walk->pathMode, kPathRecording);
    EXPECT_EQ(observer->recording, 1);
    EXPECT_EQ(buttons->GetPalette()->GetState(0), 1);
    // Presses a frame of the path movie apart: one point each.
    for (int i = 0; i < 3; i++) {
        TestAdvanceClock(100);
        Key(VK_UP);
    }
    TestAdvanceClock(100);
    Key(VK_LEFT);
    PressButton(buttons, 1);
    EXPECT_EQ(walk->pathMode, kPathStopped);
    EXPECT_EQ(observer->recording, 0);
    ASSERT_EQ(observer->PathLength(), 4);
    EXPECT_EQ(observer->PointAt(0)->position, (FixedPoint3{100 << 16, 104 << 16, 50 << 16}));
    EXPECT_EQ(observer->PointAt(3)->orientation, (FixedPoint3{0, 0, 1 << 16}));
    EXPECT_EQ(buttons->GetPalette()->GetState(1), 1);

    // The recorded path resampled as the path movie takes it, forwards and backwards: every
    // recorded point once, in order, with placements between those that lie apart.
    struct ResampleCase {
        int32_t first, last;
    } runs[] = {{0, 3}, {3, 0}, {1, 2}, {2, 2}};
    for (const ResampleCase& run : runs) {
        DynArray* smooth = ResamplePath(observer->path, run.first, run.last, 2);
        ASSERT_NE(smooth, nullptr) << run.first << ".." << run.last;
        const int32_t step = run.last < run.first ? -1 : 1;
        int32_t k = run.first, found = 0;
        for (int32_t i = 0; i < PathCount(smooth); i++)
            if (found <= step * (run.last - run.first)
                && PathAt(smooth, i)->position == observer->PointAt(k)->position
                && PathAt(smooth, i)->orientation == observer->PointAt(k)->orientation) {
                found++;
                k += step;
            }
        EXPECT_EQ(found, step * (run.last - run.first) + 1) << run.first << ".." << run.last;
        if (run.first != run.last) {
            EXPECT_GT(PathCount(smooth), found) << "placements between the recorded points";
        }
        DestroyPathList(smooth);
    }
    EXPECT_EQ(ResamplePath(observer->path, 0, 4, 2), nullptr) << "a run past the path's end";

    // Play: a key waiting ends the playback at its first point.
    Key(VK_UP);
    ASSERT_EQ(observer->y, 116);
    const POINT play = ButtonCentre(buttons->GetPalette(), 2);
    const POINT at = OnDesktop(buttons, play.x, play.y);
    TestAdvanceClock(1000);
    TestMouseMove(at.x, at.y);
    TestMouseDown(at.x, at.y);
    TestMouseUp(at.x, at.y);
    TestKeyDown(VK_ESCAPE);
    TestKeyUp(VK_ESCAPE);
    Pump();
    EXPECT_EQ(observer->y, 104) << "at the path's first point";
    EXPECT_EQ(walk->pathMode, kPathStopped);
    EXPECT_EQ(buttons->GetPalette()->GetState(1), 1) << "stop shown after playing";
    EXPECT_EQ(observer->PathLength(), 4) << "playing records nothing";

    // Saved and read back with the document.
    const std::string file = (dir / "walked.gwx").string();
    ASSERT_EQ(SaveDocumentFile(Model(), file.c_str(), kSaveCopy, 0), 0);
    DesignDocument* back = nullptr;
    ASSERT_EQ(OpenDocumentFile(file.c_str(), &back), 0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->observer->PathLength(), 4);
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_EQ(back->observer->PointAt(i)->position, observer->PointAt(i)->position) << i;
        EXPECT_EQ(back->observer->PointAt(i)->orientation, observer->PointAt(i)->orientation) << i;
    }
    back->Destroy();

    // The observer record's point count made far larger than the record: the path is refused,
    // the document read without it.
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string tag = "KPRF";
    auto it = std::find_end(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(it, bytes.end());
    const size_t countAt = size_t(it - bytes.begin()) + 8 + 2 + 12 + 12 + 2 + 2;
    ASSERT_LT(countAt + 1, bytes.size());
    ASSERT_EQ(bytes[countAt], 0);
    ASSERT_EQ(bytes[countAt + 1], 4);
    bytes[countAt] = 0x7F;
    bytes[countAt + 1] = char(0xFF);
    const std::string crafted = (dir / "crafted.gwx").string();
    std::ofstream(crafted, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    back = nullptr;
    const int r = OpenDocumentFile(crafted.c_str(), &back);
    if (r == 0) {
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->observer->PathLength(), 0);
        EXPECT_EQ(back->CountObjects(), Model()->CountObjects());
        back->Destroy();
    } else {
        EXPECT_EQ(back, nullptr);
    }
    EXPECT_EQ(observer->PathLength(), 4) << "the open document keeps its path";
}

} // namespace

namespace {

// A held arrow key keeps walking through the key-downs the view posts to its window, and the
// release stops it.
TEST_F(WalkWindowShellTest, AHeldKeyWalksUntilItIsReleased)
{
    OpenLevel(2);
    OpenWalkWindow();
    const int16_t start[3] = {100, 40, 50};
    Place(start, 0);
    TestKeyDown(VK_UP);
    Pump(40);
    const int walked = observer->y - start[1];
    EXPECT_GT(walked, 8) << "more than the one press";
    EXPECT_EQ(walked % 4, 0);
    TestKeyUp(VK_UP);
    Pump();
    const int16_t stopped = observer->y;
    Pump();
    Pump();
    EXPECT_EQ(observer->y, stopped) << "the release ends the repeats";
}

// A key held while recording walks as fast as the view draws, yet the path keeps one placement
// per frame of the movie (ten a second): 1.3 seconds of walking make about 13 points, the last
// where the walk ended.
TEST_F(WalkWindowShellTest, ARecordedWalkHoldsAPointPerFrameOfTheMovie)
{
    ASSERT_NO_FATAL_FAILURE(OpenAtTheStartOfAPath());
    ToolPalettePane* buttons = walk->toolPalette;
    PressButton(buttons, 0);
    ASSERT_EQ(observer->recording, 1);
    const int32_t framesBefore = walk->view->FramesDrawn();
    TestKeyDown(VK_LEFT);
    for (int i = 0; i < 26; i++) {
        TestAdvanceClock(50);
        Pump(4);
    }
    TestKeyUp(VK_LEFT);
    Pump();
    const FixedPoint3 ended = observer->orientation;
    PressButton(buttons, 1);
    ASSERT_EQ(observer->recording, 0);
    const int32_t moves = walk->view->FramesDrawn() - framesBefore;
    ASSERT_GT(moves, 30) << "the held key walked many steps";
    EXPECT_GE(observer->PathLength(), 12);
    EXPECT_LE(observer->PathLength(), 15);
    EXPECT_EQ(observer->PointAt(observer->PathLength() - 1)->orientation, ended)
        << "the last point is where the walk ended";
}

// Key repeats that pile up while a frame is drawn (a slow frame, the window just restored) are
// one step, not one step each: the release that follows them stops the walk at once.
TEST_F(WalkWindowShellTest, RepeatsQueuedBehindAFrameAreOneStep)
{
    OpenLevel(2);
    OpenWalkWindow();
    const int16_t start[3] = {100, 40, 50};
    Place(start, 0);
    TestKeyPress(VK_UP);
    Pump();
    const int one = observer->y - start[1];
    ASSERT_GT(one, 0);
    Place(start, 0);
    TestKeyDown(VK_UP);
    for (int i = 0; i < 20; ++i)
        TestKeyDown(VK_UP, true);
    TestKeyUp(VK_UP);
    Pump();
    EXPECT_EQ(observer->y - start[1], one) << "twenty repeats waiting behind the first step";
}

// The Navigation and Rendering preferences reach the view and the observer: options, the fixed
// aspect with its black bars, the lens and the render flags.
// The Preferences dialog opened from the walk window by its key and closed with the mouse
// (Cancel, then OK) leaves the arrow keys walking: the Ctrl let go while the dialog was up is
// not taken as still held.
TEST_F(WalkWindowShellTest, TheArrowKeysStillWalkAfterThePreferencesWereOpen)
{
    OpenLevel(2);
    OpenWalkWindow();
    InstallPreferencesDialog();
    const int16_t start[3] = {100, 100, 50};
    for (const char* button : {"Cancel", "OK"}) {
        SCOPED_TRACE(button);
        int dialogs = 0;
        static std::string wanted;
        wanted = button;
        OnNextBox([&dialogs](ModalDialog*) {
            dialogs++;
            TestKeyUp(VK_CONTROL);
            HWND found = nullptr;
            EnumChildWindows(
                GetActiveWindow(),
                [](HWND h, LPARAM out) -> BOOL {
                    char text[32] = "";
                    GetWindowTextA(h, text, sizeof text);
                    if (wanted == text && IsWindowVisible(h)) {
                        *(HWND*)out = h;
                        return FALSE;
                    }
                    return TRUE;
                },
                (LPARAM)&found);
            ASSERT_NE(found, nullptr);
            RECT r;
            GetWindowRect(found, &r);
            TestMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        });
        // Edit > Preferences... by its key.
        TestKeyDown(VK_CONTROL);
        Pump();
        TestKeyPress(0xBA);
        Pump();
        Pump();
        EXPECT_EQ(dialogs, 1);
        Place(start, 0);
        Key(VK_UP);
        EXPECT_EQ(observer->y, start[1] + 4);
        EXPECT_EQ(observer->z, start[2]);
        Key(VK_LEFT);
        EXPECT_EQ(observer->heading, 1);
        EXPECT_EQ(observer->x, start[0]);
    }
    RemovePreferencesDialog();
}

// The document places the observer its walk window shows through the window: the placement is
// rounded half up to whole units and 1/256 turns (1.5 to 2, 1.25 to 1, -1.5 to -1), and the view
// draws it at once.
TEST_F(WalkWindowShellTest, TheDocumentPlacesTheWalkWindowsObserverRoundedHalfUp)
{
    OpenLevel(2);
    OpenWalkWindow();
    const auto F = [](double v) { return Fixed(std::lround(v * 65536.0)); };
    const struct {
        double value;
        int16_t whole;
    } cases[] = {{1.5, 2}, {1.25, 1}, {-1.5, -1}, {-1.75, -2}, {2.0, 2}, {99.5, 100}};
    for (const auto& c : cases) {
        const int32_t drawn = walk->view->FramesDrawn();
        child->PlaceObserver(FixedPoint3{F(100 + c.value), F(c.value), F(50 + c.value)},
            FixedPoint3{0, F(c.value), F(64 + c.value)});
        EXPECT_EQ(observer->x, 100 + c.whole) << c.value;
        EXPECT_EQ(observer->y, c.whole) << c.value;
        EXPECT_EQ(observer->z, 50 + c.whole) << c.value;
        EXPECT_EQ(observer->roll, 0) << c.value;
        EXPECT_EQ(observer->pitch, c.whole & 255) << c.value;
        EXPECT_EQ(observer->heading, (64 + c.whole) & 255) << c.value;
        EXPECT_GT(walk->view->FramesDrawn(), drawn) << c.value;
    }
}

// Edit > Preferences on its Navigation page, Collision Detect ticked and Cross Hair unticked,
// OK: the open walk window takes both at once. The observer stops at a wall it walked through
// before, and the cross hair is gone from the view on the screen.
TEST_F(WalkWindowShellTest, NavigationPreferencesTakeEffectInTheOpenWalkWindowAtOnce)
{
    OpenLevel(2);
    OpenWalkWindow();
    InstallPreferencesDialog();
    ASSERT_FALSE(walk->view->HasOption(kWalkCollision));
    ASSERT_TRUE(walk->view->HasOption(kWalkCrossHair));
    // The cross hair's arms through the middle of the view, black on the screen.
    const auto blackOnArms = [this] {
        const TestImage shot = ViewPicture();
        const int cx = walk->view->navigator.centreX, cy = walk->view->navigator.centreY;
        int black = 0;
        for (int d = -9; d <= 9; d++)
            black += (shot.At(cx + d, cy) & 0xFFFFFF) == 0;
        for (int d = -9; d <= 9; d++)
            black += (shot.At(cx, cy + d) & 0xFFFFFF) == 0;
        return black;
    };
    const int16_t facingTheWall[3] = {150, 20, 40};
    Place(facingTheWall, 192);
    EXPECT_EQ(blackOnArms(), 38);

    Model()->GetPreferences()->word = 3; // the dialog opens on the Navigation page
    int dialogs = 0;
    OnNextBox([&dialogs](ModalDialog*) {
        dialogs++;
        TestKeyUp(VK_CONTROL);
        EXPECT_EQ(PrefsShown()->GetShownPage(), 3);
        EXPECT_EQ(PrefsValue(kPrefsCollisionBox), 0);
        PrefsClick(kPrefsCollisionBox);
        PrefsClick(kPrefsCrossHairBox);
        TestKeyPress(VK_RETURN);
    });
    // Edit > Preferences... by its key.
    TestKeyDown(VK_CONTROL);
    Pump();
    TestKeyPress(0xBA);
    Pump();
    Pump();
    ASSERT_EQ(dialogs, 1);
    EXPECT_EQ(Model()->GetPreferences()->Navigation()->flags, 1 | 8);
    EXPECT_TRUE(walk->view->HasOption(kWalkCollision));
    EXPECT_FALSE(walk->view->HasOption(kWalkCrossHair));

    Place(facingTheWall, 192);
    EXPECT_LT(blackOnArms(), 10) << "the cross hair drawn still";
    for (int i = 0; i < 30; i++)
        Key(VK_UP, VK_TAB);
    EXPECT_LT(observer->x, 200) << "stopped by the wall";
    EXPECT_GT(observer->x, 150) << "walked up to it";
    RemovePreferencesDialog();
}

TEST_F(WalkWindowShellTest, PreferencesSetTheViewAndTheObserver)
{
    OpenLevel(0);
    OpenWalkWindow();
    Preferences* prefs = Model()->GetPreferences();
    WalkView* v = walk->view;

    struct NavigationCase {
        int32_t flags;
        int16_t options;
    } navigation[] = {
        {0, 0},
        {1, kWalkPressToMove},
        {2, kWalkCrossHair},
        {4, kWalkZoneTicks},
        {8, kWalkCollision},
        {15, kWalkPressToMove | kWalkCrossHair | kWalkZoneTicks | kWalkCollision},
    };
    for (const NavigationCase& c : navigation) {
        prefs->Navigation()->flags = c.flags;
        walk->ApplyPreferences(prefs, 1);
        EXPECT_EQ(v->navigator.options, c.options) << c.flags;
    }

    struct RenderingCase {
        int32_t shading, drawing, options;
        uint8_t bytes[4];
        int expected;
    } rendering[] = {
        {1, 4, 3, {0, 0, 0, 0},
            kRenderFills | kRenderTextures | kRenderSmoothShading | kRenderShaded
                | kRenderSeeThroughOuter | kRenderSeeThroughInner},
        {2 | 8 | 0x10, 1, 4, {1, 0, 0, 0},
            kRenderFrames | kRenderUnshaded | kRenderSeeThroughConnected | kRenderBlackFrames},
        {1 | 8, 2, 0, {0, 0, 1, 1}, kRenderFills | kRenderSmoothShading | kRenderWhite
                | kRenderDither | kRenderTransparency},
    };
    for (const RenderingCase& c : rendering) {
        RenderingPreferences* r = prefs->Rendering();
        r->shading = c.shading;
        r->drawing = c.drawing;
        r->options = c.options;
        std::copy(std::begin(c.bytes), std::end(c.bytes), std::begin(r->bytes));
        walk->ApplyPreferences(prefs, 1);
        EXPECT_EQ(observer->GetRenderFlags(0x3FFF), c.expected) << c.shading << "/" << c.drawing;
    }

    // A 2:1 picture on the 160 x 120 view: 80 rows in the middle, black bars above and below.
    prefs->Navigation()->flags = 0;
    prefs->Navigation()->sizeSwitch = 1;
    prefs->Navigation()->size[0] = 2;
    prefs->Navigation()->size[1] = 1;
    prefs->Navigation()->lens[0] = 20;
    walk->ApplyPreferences(prefs, 1);
    Pump();
    EXPECT_EQ(observer->lens, 20);
    const RECT& view = v->navigator.viewRect;
    EXPECT_EQ(view.top, 20);
    EXPECT_EQ(view.bottom, 100);
    EXPECT_EQ(view.right - view.left, kWalkWinViewW);
    EXPECT_EQ(observer->halfWidth, 80);
    EXPECT_EQ(observer->halfHeight, 40);
    Redraw();
    const TestImage shot = ViewPicture();
    for (int x = 0; x < shot.width; x += 7)
        for (int y : {0, 10, 19, 101, 110, 119}) {
            EXPECT_EQ(shot.At(x, y), 0u) << x << "," << y;
        }
    int lit = 0;
    for (int x = 0; x < shot.width; x++)
        lit += shot.At(x, 60) != 0;
    EXPECT_GT(lit, shot.width / 2) << "the picture between the bars";
}

// The document's broadcasts redraw the view, and find the observer's space again where the
// change may have moved the model under it; a pick's redraw (5, 1018) does not.
TEST_F(WalkWindowShellTest, BroadcastsRedrawAndReseatTheView)
{
    OpenLevel(0);
    OpenWalkWindow();
    struct Case {
        int32_t kind, code;
        bool redraws, reseats;
    } cases[] = {
        {1, 1001, true, true},
        {7, 1028, true, true},
        {7, 1013, true, true},
        {3, 1015, true, true},
        {6, 1002, true, true},
        {5, 1018, true, false},
        {5, 1016, true, false},
        {5, 1002, false, false},
        {2, 1016, false, false},
        {9, 1001, false, false},
    };
    const int16_t inA[3] = {100, 100, 50}, inB[3] = {260, 100, 50};
    for (const Case& c : cases) {
        Place(inA, 0);
        ASSERT_EQ(observer->space->GetOwner(), level->roomA);
        // Moved without looking for its space, as a model change would leave it.
        observer->x = inB[0];
        observer->y = inB[1];
        observer->z = inB[2];
        const int32_t before = walk->view->FramesDrawn();
        Model()->HandleEvent(c.kind, c.code);
        EXPECT_EQ(walk->view->FramesDrawn() > before, c.redraws) << c.kind << "/" << c.code;
        EXPECT_EQ(observer->space->GetOwner() == level->roomB, c.reseats)
            << c.kind << "/" << c.code;
    }
}

// The colour bar colours the window's object and marks the document changed; without an object
// the change is skipped and nothing else is touched.
TEST_F(WalkWindowShellTest, TheColourBarSkipsAMissingObject)
{
    OpenLevel(0);
    OpenWalkWindow();
    auto* bar = dynamic_cast<ColorBar*>(walk->CreatePaneByKind(kWalkPaneColorBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(walk->colorBar, bar);
    bar->SetColor(RGB16{0xFFFF, 0, 0});
    const ModelColor before = level->roomA->GetColor(1);

    walk->targetObject = nullptr;
    Model()->SetDirty(0);
    walk->Notify(nullptr, 6, 1006, 0);
    walk->Notify(nullptr, 6, kWalkEditLighting, 0);
    EXPECT_FALSE(Model()->IsDirty());
    EXPECT_EQ(level->roomA->GetColor(1), before);

    walk->targetObject = level->roomA;
    walk->Notify(nullptr, 6, 1006, 0);
    EXPECT_TRUE(Model()->IsDirty());
    EXPECT_EQ(level->roomA->GetColor(1), (ModelColor{0xFFFF, 0, 0}));
}

} // namespace

namespace {

// The program's start-up makes the walk view's tables through the shell's steps and its
// shut-down frees them again.
TEST_F(WalkWindowShellTest, StartUpMakesAndShutDownFreesTheWalkTables)
{
    ASSERT_FALSE(RenderTablesReady());
    ASSERT_EQ(g_observerLists[0], nullptr);
    ASSERT_EQ(Start(""), 0);
    Pump();
    EXPECT_TRUE(RenderTablesReady());
    for (DynArray* list : g_observerLists)
        EXPECT_NE(list, nullptr);
    Stop();
    EXPECT_FALSE(RenderTablesReady());
    for (DynArray* list : g_observerLists)
        EXPECT_EQ(list, nullptr);
}


// The still picture and the path movie of the walk window, as its export command writes them.
class WalkExportTest : public WalkWindowShellTest {
protected:
    // The recorded path: three steps forward and a turn from the start, recorded by the keys.
    void RecordWalkExportPath()
    {
        const int16_t start[3] = {100, 100, 50};
        Place(start, 0);
        PressButton(walk->toolPalette, 0);
        ASSERT_EQ(observer->recording, 1);
        // A frame of the movie apart: one point each.
        for (int vk : {VK_UP, VK_UP, VK_LEFT, VK_LEFT}) {
            TestAdvanceClock(100);
            Key(vk);
        }
        PressButton(walk->toolPalette, 1);
        ASSERT_EQ(observer->PathLength(), 4);
    }
    // The export settings of a 160 x 120 movie of points first..last at 10 frames a second.
    void SetWalkExportSettings(int16_t first, int16_t last, int16_t depth)
    {
        ExportPreferences* e = Model()->GetPreferences()->Export();
        e->value10 = 0;
        e->value11 = RECT{0, 0, kWalkWinViewW, kWalkWinViewH};
        e->value12 = depth;
        e->extra16[1] = first;
        e->extra16[2] = last;
        e->value20 = 0;
        e->value19 = 10;
        e->value14 = 1;
        e->extraWord = 0;
    }
    // What the view shows at a path point without its aids: the window's own pixels, less
    // the line over the strip.
    TestImage WalkExportViewAt(int32_t point)
    {
        const int16_t options = walk->view->navigator.options;
        walk->view->navigator.options
            = int16_t(options & ~(kWalkCrossHair | kWalkZoneTicks));
        observer->GoToPoint(point);
        Redraw();
        TestImage shot = ViewPicture();
        walk->view->navigator.options = options;
        return shot;
    }
    int WriteWalkAvi(const std::string& path)
    {
        return WriteAviFile(path, [this](AviFile* file) { return walk->Export(file, 28); });
    }
    int WriteWalkFlic(const std::string& path)
    {
        MovieOutputFile out;
        if (out.OpenBeside(path.c_str()) != 0)
            return -100;
        return out.CloseAndSettle(walk->Export(&out, 26));
    }
    // The picture of the BMP file at `path`, row by row, each pixel as 0xRRGGBB, and its size;
    // empty when the file does not read as a picture.
    static std::vector<uint32_t> BmpPixels(const std::string& path, int* width, int* height)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ChunkStream s(0);
        streambytes::Load(s, streambytes::Bytes(bytes.begin(), bytes.end()));
        auto* reader = new BmpReader;
        reader->Init(&s);
        K_Offscreen* picture = reader->Import(-1) == 0 ? reader->TakeOffscreen() : nullptr;
        FreeImageFile(reader);
        std::vector<uint32_t> pixels;
        *width = *height = 0;
        if (!picture)
            return pixels;
        *width = picture->GetWidth();
        *height = picture->GetHeight();
        for (int y = 0; y < picture->GetHeight(); y++)
            for (int x = 0; x < picture->GetWidth(); x++) {
                const RGB16 c = picture->GetPixel(x, y);
                pixels.push_back(uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8
                    | (c.blue >> 8));
            }
        picture->Dispose();
        return pixels;
    }
    // A progress window with Stop, as the export command opens it, whose Stop is pressed: the
    // movie sees it at its first step, when its first frame is already written.
    void OpenProgressWithStopPressed()
    {
        ASSERT_EQ(Progress_OpenWithStop(), 0);
        Progress_Show();
        Pump();
        HWND stop = GetProgressDialog()->GetButton();
        ASSERT_NE(stop, nullptr);
        RECT r;
        GetWindowRect(stop, &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ASSERT_NE(Progress_Step(0), 0) << "the press is seen";
    }
};

// The picture holds exactly what the view shows (without its aids); the settings' rectangle
// sets its size; a format the view has no picture for writes nothing.
TEST_F(WalkExportTest, StillPictureHoldsTheViewsPixels)
{
    OpenLevel(0);
    OpenWalkWindow();
    Place(kWalkWinPlaces[0].at, kWalkWinPlaces[0].heading);
    // The window shows its cross hair and zone ticks; the picture leaves them out.
    const int16_t options = walk->view->navigator.options;
    walk->view->navigator.options = int16_t(options & ~(kWalkCrossHair | kWalkZoneTicks));
    Redraw();
    const TestImage screen = ViewPicture();
    walk->view->navigator.options = int16_t(options | kWalkCrossHair | kWalkZoneTicks);
    Redraw();
    const TestImage withAids = ViewPicture();
    ASSERT_NE(withAids.pixels, screen.pixels);
    SetWalkExportSettings(0, 0, 24);
    const std::string path = (dir / "walk.bmp").string();
    File file(kFileFromPath, 0, 0, nullptr, nullptr);
    file.InitFromPath(path.c_str());
    ASSERT_EQ(walk->Export(&file, 24), 0);
    int width = 0, height = 0;
    const std::vector<uint32_t> picture = BmpPixels(path, &width, &height);
    ASSERT_FALSE(picture.empty());
    ASSERT_EQ(width, kWalkWinViewW);
    ASSERT_EQ(height, kWalkWinViewH);
    int differ = 0;
    for (int y = 0; y + 1 < kWalkWinViewH; y++)
        for (int x = 0; x < kWalkWinViewW; x++)
            differ += picture[size_t(y * width + x)] != (screen.At(x, y) & 0xFFFFFF);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(walk->view->navigator.options, int16_t(options | kWalkCrossHair | kWalkZoneTicks));
    EXPECT_LT(walk->Export(&file, 3), 0) << "no writer for that kind: a failure";
    EXPECT_EQ(walk->Export(&file, 22), -1) << "not the walk window's format";
}

// The still picture is drawn and written while the texture images are locked (the images the
// view draws from keep their frames while the copy is made), and all are unlocked after.
TEST_F(WalkExportTest, StillPictureLocksTheTextureImages)
{
    OpenLevel(0);
    OpenWalkWindow();
    Place(kWalkWinPlaces[0].at, kWalkWinPlaces[0].heading);
    SetWalkExportSettings(0, 0, 24);
    static int lockDepth;
    static int (*writer)(ChunkStream*, K_Offscreen*, int32_t, int, int, int);
    lockDepth = -1;
    writer = PictureWriterHook;
    ASSERT_NE(writer, nullptr);
    PictureWriterHook = [](ChunkStream* out, K_Offscreen* picture, int32_t format, int depth,
                            int compress, int flags) {
        lockDepth = TextureIO::LockDepth();
        return writer(out, picture, format, depth, compress, flags);
    };
    const std::string path = (dir / "locked.bmp").string();
    File file(kFileFromPath, 0, 0, nullptr, nullptr);
    file.InitFromPath(path.c_str());
    const int r = walk->Export(&file, 24);
    PictureWriterHook = writer;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(lockDepth, 1);
    EXPECT_EQ(TextureIO::LockDepth(), 0);
}

// A movie of points 3 down to 1 of the recorded path: frame by frame the view at those points
// (AVI exactly; FLC through its own palette, with the ring frame back to the first), as ffprobe
// reads them too; the placement, the path, recording and the aids are as before.
TEST_F(WalkExportTest, PathMovieHoldsTheViewAtEachPoint)
{
    OpenLevel(2 | 4);
    OpenWalkWindow();
    RecordWalkExportPath();
    const int16_t here[3] = {60, 90, 40};
    Place(here, 10);
    // Recording goes on (keeping the path) while the movie is written.
    observer->SetRecording(1, 0);
    const int32_t length = observer->PathLength();
    const int16_t options = walk->view->navigator.options;
    SetWalkExportSettings(3, 1, 24);

    const std::string avi = (dir / "walk.avi").string();
    ASSERT_EQ(WriteWalkAvi(avi), 0);
    const std::string flc = (dir / "walk.flc").string();
    ASSERT_EQ(WriteWalkFlic(flc), 0);
    EXPECT_EQ(observer->x, 60);
    EXPECT_EQ(observer->y, 90);
    EXPECT_EQ(observer->heading, 10);
    EXPECT_EQ(observer->PathLength(), length) << "the movie recorded nothing";
    EXPECT_EQ(observer->recording, 1);
    EXPECT_EQ(walk->view->navigator.options, options);
    EXPECT_EQ(walk->view->writingMovie, 0);
    observer->SetRecording(0, 0);

    std::vector<TestImage> want;
    for (int32_t point : {3, 2, 1})
        want.push_back(WalkExportViewAt(point));
    const auto frames = AviTestFrames(avi, kWalkWinViewW, kWalkWinViewH);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t f = 0; f < frames.size(); f++) {
        int differ = 0;
        for (int y = 0; y + 1 < kWalkWinViewH; y++)
            for (int x = 0; x < kWalkWinViewW; x++)
                differ += frames[f][size_t(y) * kWalkWinViewW + x] != (want[f].At(x, y) & 0xFFFFFF);
        EXPECT_EQ(differ, 0) << "AVI frame " << f;
    }

    const flictest::FlicMovie movie = flictest::FlicReader(flictest::FlicReadFile(flc)).Read();
    ASSERT_EQ(movie.error, "");
    EXPECT_EQ(movie.magic, 0xAF12);
    EXPECT_EQ(movie.width, kWalkWinViewW);
    EXPECT_EQ(movie.height, kWalkWinViewH);
    EXPECT_EQ(movie.frames, 3);
    ASSERT_EQ(movie.images.size(), 4u) << "three frames and the ring frame";
    EXPECT_EQ(movie.images[3].pixels, movie.images[0].pixels) << "the ring frame is the first";
    // Each frame through its palette is the view, as near as 8 bits give it: pixels of one
    // colour in the view have one index in the frame, and different views differ.
    for (size_t f = 0; f < 3; f++) {
        std::map<uint32_t, uint8_t> indexOf;
        int clash = 0;
        for (int y = 0; y + 1 < kWalkWinViewH; y++)
            for (int x = 0; x < kWalkWinViewW; x++) {
                const uint8_t i = movie.images[f].pixels[size_t(y) * kWalkWinViewW + x];
                const auto [it, added] = indexOf.emplace(want[f].At(x, y) & 0xFFFFFF, i);
                clash += !added && it->second != i;
            }
        EXPECT_EQ(clash, 0) << "FLC frame " << f;
    }
    EXPECT_NE(movie.images[0].pixels, movie.images[1].pixels);
    EXPECT_NE(movie.images[1].pixels, movie.images[2].pixels);

    if (!MovieProbeInstalled()) {
        GTEST_SKIP() << "ffprobe is not installed: the movies were not checked with it";
    }
    const std::string probedAvi = MovieProbe(avi);
    EXPECT_NE(probedAvi.find("width=160\nheight=120\nr_frame_rate=10/1\nnb_read_frames=3"),
        std::string::npos)
        << probedAvi;
    const std::string probedFlc = MovieProbe(flc);
    EXPECT_NE(probedFlc.find("width=160"), std::string::npos) << probedFlc;
    EXPECT_NE(probedFlc.find("height=120"), std::string::npos) << probedFlc;
    EXPECT_NE(probedFlc.find("nb_read_frames=4"), std::string::npos) << probedFlc;
}

// Stop in the progress window during the movie: the export answers the stop, writes no file
// (an older one stays as it was), no temporary is left, and the observer is back in place.
TEST_F(WalkExportTest, StopMidMovieLeavesNoFile)
{
    OpenLevel(2);
    OpenWalkWindow();
    RecordWalkExportPath();
    const int16_t here[3] = {60, 90, 40};
    Place(here, 10);
    SetWalkExportSettings(0, 3, 24);
    struct Case {
        const char* name;
        bool avi;
        bool older;
    } cases[] = {{"new.avi", true, false}, {"old.avi", true, true}, {"new.flc", false, false},
        {"old.flc", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / c.name;
        if (c.older)
            std::ofstream(path, std::ios::binary) << "an older movie";
        const auto entries = std::distance(std::filesystem::directory_iterator(dir), {});
        OpenProgressWithStopPressed();
        const int r = c.avi ? WriteWalkAvi(path.string()) : WriteWalkFlic(path.string());
        Progress_Close();
        Pump();
        EXPECT_NE(r, 0);
        EXPECT_EQ(std::filesystem::exists(path), c.older);
        if (c.older) {
            std::ifstream in(path, std::ios::binary);
            EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), {}) == "an older movie");
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), entries);
        EXPECT_EQ(observer->x, 60);
        EXPECT_EQ(observer->y, 90);
        EXPECT_EQ(observer->heading, 10);
        EXPECT_EQ(observer->PathLength(), 4);
    }
}

// The drivers without a file of their own: the picture sequence and QuickTime, which this
// platform cannot store, are refused with "Error #-1" once and draw nothing. A run outside the
// path (plain or smoothed) starts no driver and leaves the observer where it was. A one-point
// movie is one frame, counted down to "Frames Remaining: 0".
TEST_F(WalkExportTest, DriversWithoutOutputAndRunsOutsideThePath)
{
    OpenLevel(0);
    OpenWalkWindow();
    RecordWalkExportPath();
    const int16_t here[3] = {60, 90, 40};
    Place(here, 10);
    File file(kFileFromPath, 0, 0, nullptr, nullptr);
    const std::string path = (dir / "frames.pic").string();
    file.InitFromPath(path.c_str());
    struct Case {
        const char* what;
        int32_t format;
        int16_t first, last, smooth;
        int result;
        int drawn; // frames drawn into the driver's port
        const char* alert;
    } cases[] = {
        {"picture sequence", 4, 0, 3, 0, -1, 0, "Error #-1"},
        {"one-point sequence", 4, 2, 2, 0, -1, 0, "Error #-1"},
        {"one-point Animator movie", 26, 2, 2, 0, 0, 1, nullptr},
        {"QuickTime", 5, 0, 3, 0, -1, 0, "Error #-1"},
        {"past the path", 28, 0, 4, 0, -1, 0, nullptr},
        {"smoothed past the path", 26, 5, 1, 1, -1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWalkExportSettings(c.first, c.last, 24);
        Model()->GetPreferences()->Export()->value20 = c.smooth;
        ClearBoxLog();
        ASSERT_EQ(Progress_OpenWithStop(), 0);
        const int32_t before = walk->view->FramesDrawn();
        const std::string flic = (dir / "one.flc").string();
        EXPECT_EQ(c.result == 0 ? WriteWalkFlic(flic) : walk->Export(&file, c.format), c.result);
        EXPECT_EQ(std::filesystem::exists(flic), c.result == 0);
        std::filesystem::remove(flic);
        const int32_t drawn = walk->view->FramesDrawn() - before;
        ProgressDialog* progress = GetProgressDialog();
        ASSERT_NE(progress, nullptr);
        const std::string line = progress->GetLine2() ? progress->GetLine2()->StoredText() : "";
        Progress_Close();
        Pump();
        // The view redraws itself in the window after a movie as well.
        EXPECT_GE(drawn, c.drawn);
        EXPECT_LE(drawn, c.drawn + 2);
        if (c.drawn > 0) {
            EXPECT_EQ(line, "Frames Remaining: 0");
        }
        const std::vector<std::string> alerts = Alerts();
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0], c.alert);
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(observer->x, 60);
        EXPECT_EQ(observer->y, 90);
        EXPECT_EQ(observer->heading, 10);
        EXPECT_EQ(observer->PathLength(), 4);
    }
}

} // namespace

namespace {

// A point of the window's caption row, searched from its right end, that answers the hit test
// and shows on the screen.
POINT WalkWinShownHit(HWND hwnd, int want)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    for (int y = r.top; y < r.top + 30 && y < r.bottom; ++y)
        for (int x = r.right - 1; x > r.left; --x)
            if (SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == want
                && WindowFromPoint(POINT{x, y}) == hwnd)
                return POINT{x, y};
    return POINT{-1, -1};
}

// A person's click on that part of the window where it shows; false, and nothing clicked, when
// no point of it does.
bool ClickShownHit(HWND hwnd, int want)
{
    const POINT p = WalkWinShownHit(hwnd, want);
    if (p.x < 0)
        return false;
    TestAdvanceClock(1000);
    TestMouseMove(p.x, p.y);
    TestClick(p.x, p.y);
    return true;
}

// Every point of the window's minimise, maximise and close boxes.
std::vector<POINT> WalkWinBoxPoints(HWND hwnd)
{
    std::vector<POINT> points;
    RECT r;
    GetWindowRect(hwnd, &r);
    for (int y = r.top; y < r.top + 30 && y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y));
            if (hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE)
                points.push_back(POINT{x, y});
        }
    return points;
}

// The walk window at the right of the screen, the Top View's caption boxes just left of its top:
// the cube's Tools windoid stands in the walk window's own corner, off the Top View's boxes; it
// goes while the walk window is minimised and comes back with it.
TEST_F(WalkWindowShellTest, TheCubesWindoidKeepsToTheWalkWindowAndGoesWhileItIsMinimised)
{
    OpenLevel(2);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    // The frame against the screen's right edge, as a frame filling the screen stands.
    RECT f;
    GetWindowRect(Front()->GetHWND(), &f);
    SetWindowPos(Front()->GetHWND(), nullptr, GetSystemMetrics(SM_CXSCREEN) - (f.right - f.left),
        f.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    OpenWalkWindowWhereItOpens();
    const HWND walkWindow = child->GetWalkWindow()->GetHWND();
    const HWND designWindow = designChild->GetDesignWindow()->GetHWND();
    const HWND client = Frame()->GetMDIClient();
    RECT w;
    GetWindowRect(walkWindow, &w);
    ASSERT_GT(w.right + 100 + 12, GetSystemMetrics(SM_CXSCREEN)) << "no room at its right";
    // The Top View ends 20 pixels left of the walk window, its caption at the walk window's top.
    POINT corner{w.left, w.top};
    ScreenToClient(client, &corner);
    SetWindowPos(designWindow, nullptr, 0, corner.y - 4, corner.x - 20, 200,
        SWP_NOZORDER | SWP_NOACTIVATE);
    child->GetWalkWindow()->BringToFront();
    Pump();
    Pump();
    Window* tools = walk->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(tools->IsVisible());
    RECT t;
    GetWindowRect(tools->GetHWND(), &t);
    const std::vector<POINT> boxes = WalkWinBoxPoints(designWindow);
    ASSERT_FALSE(boxes.empty());
    for (const POINT& p : boxes)
        ASSERT_FALSE(PtInRect(&t, p)) << "over the Top View's box at " << p.x << "," << p.y;
    RECT both;
    EXPECT_TRUE(IntersectRect(&both, &t, &w) && EqualRect(&both, &t)) << "in its own window";
    for (const POINT& p : WalkWinBoxPoints(walkWindow))
        ASSERT_FALSE(PtInRect(&t, p)) << "over the walk window's own box";
    const TestImage placed = golden::WindowPicture(Front()->GetHWND());

    ASSERT_TRUE(ClickShownHit(walkWindow, HTMINBUTTON));
    EXPECT_LT(Pump(5000), 5000);
    ASSERT_TRUE(IsIconic(walkWindow));
    EXPECT_FALSE(tools->IsVisible()) << "hidden with its window";
    const POINT was{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
    EXPECT_NE(WindowFromPoint(was), tools->GetHWND());

    ASSERT_TRUE(ClickShownHit(walkWindow, HTMINBUTTON));
    EXPECT_LT(Pump(5000), 5000);
    ASSERT_FALSE(IsIconic(walkWindow));
    EXPECT_TRUE(tools->IsVisible()) << "back with its window";
    RECT back;
    GetWindowRect(tools->GetHWND(), &back);
    EXPECT_TRUE(EqualRect(&back, &t));
    golden::Compare(placed, "walk_tools_in_its_corner.png");
}

// The surface editor opened on a wall in the walk view: its Tools windoid, far taller than
// the walk window's cube, stands where it covers neither the walk window's caption boxes nor its
// strip of buttons.
TEST_F(WalkWindowShellTest, TheSurfaceEditorsToolsLeaveTheWalkWindowsButtonsFree)
{
    POINT onWall{};
    ASSERT_NO_FATAL_FAILURE(FaceAWallToSelect(&onWall));
    ClickAt(walk->view, onWall.x, onWall.y);
    SurfacePane* editor = FindSurfaceEditor(Model());
    ASSERT_NE(editor, nullptr);
    Pump();
    auto* entry = dynamic_cast<SurfaceWindowChild*>(Model()->FindChildWindow(kSurfaceEditorKind));
    ASSERT_NE(entry, nullptr);
    Window* tools = entry->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(tools->IsVisible());
    Window* walkWindow = child->GetWalkWindow();
    RECT strip;
    GetWindowRect(walk->controls->GetHWND(), &strip);
    RECT own = walkWindow->OwnControls();
    RECT both;
    EXPECT_TRUE(IntersectRect(&both, &own, &strip) && EqualRect(&both, &strip))
        << "the strip is the walk window's own controls";
    // Where the editor's window, the one in front, hides the walk window, nothing is covered.
    RECT t, surface;
    GetWindowRect(tools->GetHWND(), &t);
    GetWindowRect(editor->GetSurfaceWindow()->GetHWND(), &surface);
    std::vector<POINT> shown = WalkWinBoxPoints(walkWindow->GetHWND());
    ASSERT_FALSE(shown.empty());
    for (LONG y = strip.top; y < strip.bottom; ++y)
        for (LONG x = strip.left; x < strip.right; ++x)
            shown.push_back(POINT{x, y});
    int covered = 0;
    for (const POINT& p : shown)
        covered += PtInRect(&t, p) && !PtInRect(&surface, p);
    EXPECT_EQ(covered, 0) << "points of the walk window's caption and buttons under the Tools";
    golden::Compare(golden::WindowPicture(Front()->GetHWND()), "surface_tools_off_the_walk_window.png");
}

// Window > Walk, then a click on the Top View's caption: the design Tools windoid comes back
// over the walk window. A click where the walk window's caption shows right of the windoid, on
// its minimise box, minimises it; its view then has nothing to draw, and its paint still ends:
// the program goes on serving its windows.
TEST_F(WalkWindowShellTest, TheWalkWindowMinimisedUnderTheToolsWindoidStillEndsItsPaint)
{
    OpenLevel(2);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    OpenWalkWindowWhereItOpens();
    const HWND walkWindow = child->GetWalkWindow()->GetHWND();
    ASSERT_TRUE(ClickShownHit(designChild->GetDesignWindow()->GetHWND(), HTCAPTION));
    Pump();
    Window* tools = designChild->GetToolWindoid();
    ASSERT_TRUE(tools->IsVisible());
    RECT toolsRect, walkRect, both;
    GetWindowRect(tools->GetHWND(), &toolsRect);
    GetWindowRect(walkWindow, &walkRect);
    ASSERT_TRUE(IntersectRect(&both, &toolsRect, &walkRect)) << "the windoid over the walk window";
    golden::Compare(golden::WindowPicture(Front()->GetHWND()), "walk_under_the_tools.png");

    const POINT minimise = WalkWinShownHit(walkWindow, HTMINBUTTON);
    ASSERT_GT(minimise.x, toolsRect.right) << "right of the windoid";
    TestAdvanceClock(1000);
    TestMouseMove(minimise.x, minimise.y);
    TestClick(minimise.x, minimise.y);
    EXPECT_LT(Pump(5000), 5000) << "the paints end";
    MSG waiting;
    EXPECT_FALSE(PeekMessageA(&waiting, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_TRUE(IsIconic(walkWindow));

    // The program answers: Window > Walk gives the minimised walk window back.
    WindowMenuWalk();
    EXPECT_LT(Pump(5000), 5000);
    EXPECT_TRUE(child->GetWalkWindow()->IsVisible());
    EXPECT_FALSE(IsIconic(walkWindow));
}

// The walk window minimised stays in sight in the frame, at the bottom of the window area, with
// no scroll bars there; its box (the restore box now) and Window > Walk each give it back as it
// was, in front and taking the keys; Window > Walk on the walk window shown hides it as before.
TEST_F(WalkWindowShellTest, AMinimisedWalkWindowStaysInSightAndComesBackByItsBoxOrTheWindowMenu)
{
    OpenLevel(2);
    OpenWalkWindowWhereItOpens();
    Window* window = child->GetWalkWindow();
    const HWND walkWindow = window->GetHWND();
    const HWND client = Frame()->GetMDIClient();
    RECT shown;
    GetWindowRect(walkWindow, &shown);
    for (const char* how : {"its box", "Window > Walk"}) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(ClickShownHit(walkWindow, HTMINBUTTON));
        EXPECT_LT(Pump(5000), 5000);
        ASSERT_TRUE(IsIconic(walkWindow));
        RECT icon, area, both;
        GetWindowRect(walkWindow, &icon);
        GetClientRect(client, &area);
        MapWindowPoints(client, nullptr, reinterpret_cast<POINT*>(&area), 2);
        EXPECT_TRUE(IntersectRect(&both, &icon, &area) && EqualRect(&both, &icon))
            << "inside the window area";
        EXPECT_EQ(icon.bottom, area.bottom);
        EXPECT_EQ(GetWindowLongA(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
        if (std::string(how) == "its box") {
            ASSERT_TRUE(ClickShownHit(walkWindow, HTMINBUTTON))
                << "a box of its own under the pointer";
        } else {
            WindowMenuWalk();
        }
        EXPECT_LT(Pump(5000), 5000);
        EXPECT_FALSE(IsIconic(walkWindow));
        EXPECT_TRUE(window->IsVisible());
        EXPECT_FALSE(window->IsMinimised());
        RECT back;
        GetWindowRect(walkWindow, &back);
        EXPECT_TRUE(EqualRect(&back, &shown));
        EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), walkWindow);
        EXPECT_EQ(GetWindow(client, GW_CHILD), walkWindow) << "in front";
        // And it takes the keys again: Left turns the observer.
        const uint8_t heading = observer->heading;
        Key(VK_LEFT);
        EXPECT_EQ(observer->heading, uint8_t(heading + 1));
    }
    WindowMenuWalk();
    EXPECT_LT(Pump(5000), 5000);
    EXPECT_FALSE(window->IsVisible());
}

// The walk window minimised, the Top View maximised, the observer dragged up in the Front View,
// then the walk window chosen by its name in the Window menu: it comes back maximised in the Top
// View's place, not minimised, and its view paints every frame again, takes the keys and a click
// on its controls.
TEST_F(WalkWindowShellTest, AMinimisedWalkWindowChosenOverAMaximisedViewPaintsAgain)
{
    OpenLevel(2);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    OpenWalkWindowWhereItOpens();
    Window* window = child->GetWalkWindow();
    const HWND walkWindow = window->GetHWND();
    const HWND designWindow = designChild->GetDesignWindow()->GetHWND();
    ASSERT_TRUE(ClickShownHit(walkWindow, HTMINBUTTON));
    EXPECT_LT(Pump(5000), 5000);
    ASSERT_TRUE(IsIconic(walkWindow));
    ASSERT_TRUE(ClickShownHit(designWindow, HTMAXBUTTON));
    EXPECT_LT(Pump(5000), 5000);
    ASSERT_TRUE(IsZoomed(designWindow));
    // The observer moved up meanwhile, as its drag in a design view moves it.
    const int16_t up[3] = {100, 100, 80};
    Model()->PlaceObserver(FixedPoint3{Fixed(up[0]) << 16, Fixed(up[1]) << 16, Fixed(up[2]) << 16},
        FixedPoint3{0, 0, 0});
    Model()->HandleEvent(kEventRedraw, kDocumentRedraw);
    Pump();

    // Window > 2 Walk Window: the windows the menu lists, the walk window second.
    WindowMenuByKey('2');
    EXPECT_LT(Pump(5000), 5000);
    ASSERT_FALSE(IsIconic(walkWindow));
    EXPECT_FALSE(window->IsMinimised());
    EXPECT_EQ((HWND)SendMessageA(Frame()->GetMDIClient(), WM_MDIGETACTIVE, 0, 0), walkWindow);

    // Painted: asked to draw again, the view draws a frame and shows it.
    const int32_t before = walk->view->FramesDrawn();
    InvalidateRect(walk->view->GetHWND(), nullptr, FALSE);
    EXPECT_LT(Pump(5000), 5000);
    EXPECT_GT(walk->view->FramesDrawn(), before);
    EXPECT_EQ(observer->z, up[2]);
    const TestImage shown = ViewPicture();
    // The keys and the controls act on it again, and what they turn reaches the screen.
    const uint8_t heading = observer->heading;
    Key(VK_LEFT);
    EXPECT_EQ(observer->heading, uint8_t(heading + 1));
    const int32_t drawn = walk->view->FramesDrawn();
    PressButton(walk->controls, 7);
    EXPECT_EQ(observer->heading, uint8_t(heading + 1 + 4));
    EXPECT_GT(walk->view->FramesDrawn(), drawn);
    const TestImage turned = ViewPicture();
    ASSERT_EQ(turned.width, shown.width);
    ASSERT_EQ(turned.height, shown.height);
    int changed = 0;
    for (int y = 0; y < shown.height; y++)
        for (int x = 0; x < shown.width; x++)
            changed += shown.At(x, y) != turned.At(x, y);
    EXPECT_GT(changed, shown.width * shown.height / 10) << "the turned view on the screen";
}

} // namespace

namespace {

// While the walk window is the active one, a click inside the design view (not on its caption)
// brings that window to the front and activates it, and the click does what it does in an active
// view: the object under it is selected.
TEST_F(WalkWindowShellTest, AClickInsideTheInactiveDesignViewActivatesItAndActs)
{
    EditorHooksInPlace hooks;
    ASSERT_EQ(Start(""), 0);
    Pump();
    // A box in the part of the world the view shows at first.
    DesignDocument* d = Model();
    auto* box = static_cast<DesignObject*>(d->world->NewObject());
    box->Init(d->world);
    DynArray* outline = OutlineList({{0, 0}, {0, 100}, {150, 100}, {150, 0}});
    box->MakeExtrusion(3, 1, outline, 0, 40 << 16);
    outline->Destroy();
    box->SetTranslation(100 << 16, -350 * 65536, 0);
    d->world->root->AddChild(box);
    box->SetLayer(d->LayerAt(0), 1);
    box->Update();
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* canvas = dynamic_cast<DesignCanvas*>(designChild->GetViewPane()->GetCanvas());
    ASSERT_NE(canvas, nullptr);
    Pump();
    OpenWalkWindowWhereItOpens();
    ASSERT_EQ(GetActiveWindowObject(nullptr), child->GetWalkWindow());
    ASSERT_TRUE(SelectedObjects(canvas).empty());

    const ScrollPoint at = canvas->WorldToScreen(175 << 16, -300 * 65536, 1);
    POINT p{at.x, at.y};
    ClientToScreen(canvas->GetHWND(), &p);
    RECT walkRect;
    GetWindowRect(child->GetWalkWindow()->GetHWND(), &walkRect);
    ASSERT_FALSE(PtInRect(&walkRect, p));
    TestAdvanceClock(1000);
    TestMouseMove(p.x, p.y);
    TestClick(p.x, p.y);
    Pump();
    Pump();
    EXPECT_EQ(GetActiveWindowObject(nullptr), designChild->GetDesignWindow());
    HWND client = GetParent(designChild->GetDesignWindow()->GetHWND());
    EXPECT_EQ(GetWindow(client, GW_CHILD), designChild->GetDesignWindow()->GetHWND()) << "in front";
    EXPECT_EQ(SelectedObjects(canvas).size(), 1u) << "the click selected the object";
    EXPECT_TRUE(designChild->GetToolWindoid()->IsVisible());
}

} // namespace

namespace {

// The observer dragged in the design view beside the walk window: the walk view shows it from its
// new place at once (not only when activated again), and the document has changed.
TEST_F(WalkWindowShellTest, TheWalkViewFollowsTheObserverMovedInTheDesignView)
{
    EditorHooksInPlace hooks;
    OpenLevel(2);
    OpenWalkWindow();
    DesignCanvas* canvas = DesignViewBesideTheWalkWindow();
    ASSERT_NE(canvas, nullptr);
    // Outside the level, looking at its south wall.
    const int16_t start[3] = {150, -200, 50};
    Place(start, 0);
    Pump();
    Model()->SetDirty(0);
    const TestImage before = ViewPicture();
    const int framesBefore = walk->view->FramesDrawn();

    auto onScreen = [&](int x, int y) {
        const ScrollPoint s = canvas->WorldToScreen(x * 65536, y * 65536, 1);
        POINT p{s.x, s.y};
        ClientToScreen(canvas->GetHWND(), &p);
        return p;
    };
    // Pressed, carried there in four steps, each taken before the next, and released.
    auto drag = [&](POINT from, POINT to, int modifier) {
        TestAdvanceClock(1000);
        TestMouseMove(from.x, from.y);
        if (modifier)
            TestKeyDown(modifier);
        TestMouseDown(from.x, from.y);
        Pump(24);
        for (int k = 1; k <= 4; k++) {
            TestMouseMove(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
            Pump(24);
        }
        TestMouseUp(to.x, to.y);
        if (modifier)
            TestKeyUp(modifier);
        Pump();
        Pump();
    };
    drag(onScreen(150, -200), onScreen(150, -120), 0);
    ASSERT_NEAR(observer->y, -120, 1) << "the drag moved the observer";
    EXPECT_GT(walk->view->FramesDrawn(), framesBefore) << "the walk view drew again";
    const TestImage after = ViewPicture();
    EXPECT_NE(before.pixels, after.pixels);
    golden::Compare(after, "walk_follows_the_observer.png");
    EXPECT_TRUE(Model()->IsDirty()) << "the observer is kept in the document";

    // Ctrl turns it to face where the pointer went, and the walk view looks that way: east is a
    // quarter turn right (heading 0 looks north, along +y).
    const POINT eye = onScreen(150, -120), east = onScreen(250, -120);
    const int framesTurned = walk->view->FramesDrawn();
    drag(eye, east, VK_CONTROL);
    EXPECT_EQ(observer->heading, 256 - 64);
    EXPECT_NEAR(observer->y, -120, 1) << "turned where it stood";
    EXPECT_GT(walk->view->FramesDrawn(), framesTurned);
}

} // namespace

namespace {

// A texture dropped from the Textures windoid on an object in the design view shows at once in
// the open walk window: the edit repaints every view of the document.
TEST_F(WalkWindowShellTest, ATextureDroppedInTheDesignViewShowsInTheWalkView)
{
    EditorHooksInPlace hooks;
    OpenLevel(2);
    OpenWalkWindow();
    DesignCanvas* canvas = DesignViewBesideTheWalkWindow();
    ASSERT_NE(canvas, nullptr);
    // In room A, looking at its brick back wall.
    const int16_t middle[3] = {100, 60, 50};
    Place(middle, 0);
    TextureListPane* list = ChooseTexture(level->tile);
    ASSERT_NE(list, nullptr);
    HWND windoid = list->GetWindow()->GetHWND();
    RECT cells;
    GetWindowRect(windoid, &cells);
    MoveWindow(windoid, 900, 0, cells.right - cells.left, cells.bottom - cells.top, TRUE);
    Pump();
    const TestImage before = ViewPicture();
    const int32_t framesBefore = walk->view->FramesDrawn();

    // A point of room A in sight in the view, away from the observer's icon: the view scrolled
    // up to it.
    canvas->ScrollBy(0, -260);
    Pump();
    RECT client;
    GetClientRect(canvas->GetHWND(), &client);
    POINT into{-1, -1};
    for (int y = 190; y >= 10 && into.x < 0; y -= 10)
        for (int x = 20; x <= 180 && into.x < 0; x += 10) {
            const ScrollPoint s = canvas->WorldToScreen(x * 65536, y * 65536, 1);
            if (s.x > 8 && s.y > 8 && s.x < client.right - 8 && s.y < client.bottom - 8)
                into = POINT{s.x, s.y};
        }
    ASSERT_GE(into.x, 0) << "room A is in sight";
    ClientToScreen(canvas->GetHWND(), &into);
    int32_t tileRow = -1;
    for (int i = 0; i < list->CellCount(); ++i)
        if (list->RowAt(i)->GetTexture() == level->tile)
            tileRow = i;
    ASSERT_GE(tileRow, 0);
    texturecells::QueueDrag(list, tileRow, into);
    Pump();
    Pump();
    ASSERT_EQ(level->roomA->GetTexture(0), level->tile) << "the drop textured room A";
    EXPECT_GT(walk->view->FramesDrawn(), framesBefore) << "the walk view drew again";
    const TestImage after = ViewPicture();
    EXPECT_NE(before.pixels, after.pixels);
    golden::Compare(after, "walk_shows_a_dropped_texture.png");
}

// The picture is the window in front: with the design view active and the walk window hidden
// from the Window menu, the document writes the design view, not the hidden walk window that
// was activated last.
TEST_F(WalkExportTest, ThePictureIsTheWindowInFront)
{
    OpenLevel(0);
    OpenWalkWindow();
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    TestKeyDown(VK_CONTROL);
    TestKeyPress(VK_F6);
    TestKeyUp(VK_CONTROL);
    Pump();
    ASSERT_EQ(GetActiveWindowObject(nullptr), designChild->GetDesignWindow());
    WindowMenuWalk();
    ASSERT_FALSE(child->GetWalkWindow()->IsVisible());
    ASSERT_TRUE(designChild->GetDesignWindow()->IsVisible());
    SetWalkExportSettings(0, 0, 24);
    // What a writer put in its file, pixel by pixel.
    auto written = [this](const char* name, const std::function<int(File*)>& write) {
        const std::string path = (dir / name).string();
        File file(kFileFromPath, 0, 0, nullptr, nullptr);
        file.InitFromPath(path.c_str());
        EXPECT_EQ(write(&file), 0) << name;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels = BmpPixels(path, &width, &height);
        EXPECT_FALSE(pixels.empty()) << name;
        return pixels;
    };
    const auto document = written("document.bmp", [this](File* f) { return Model()->WritePicture(f, 24); });
    const auto designView
        = written("design.bmp", [designChild](File* f) { return designChild->Export(f, 24); });
    const auto walkView = written("walk.bmp", [this](File* f) { return walk->Export(f, 24); });
    ASSERT_FALSE(document.empty());
    ASSERT_NE(designView, walkView);
    EXPECT_EQ(document, designView) << "the design view in front is written";
}

} // namespace

namespace {

// Opening the walk window changes nothing of a saved level: the walk window only looks at it
// (walking in it moves the observer, which the level keeps: see below), and the Tools and Layers
// windoids it puts out of sight while it is in front come back when the design view is in front
// again. Closing then asks no question.
TEST_F(WalkWindowShellTest, OpeningTheWalkWindowLeavesTheLevelUnchanged)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    AddTetrahedron(0, 64);
    MenuItemByKeys('W', 'L');
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    Window* tools = designChild->GetToolWindoid();
    Window* layers = FindLayersWindoid(Front());
    ASSERT_NE(layers, nullptr);
    ASSERT_TRUE(layers->IsVisible());
    const std::filesystem::path path = dir / "walked.GWX";
    TestScriptFileName(path.string().c_str());
    Chord(VK_CONTROL, 'S');
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_EQ(Frame()->IsDirty(), 0);

    OpenWalkWindowWhereItOpens();
    EXPECT_FALSE(tools->IsVisible());
    EXPECT_FALSE(layers->IsVisible());
    EXPECT_EQ(Frame()->IsDirty(), 0) << "the walk window opened";

    ASSERT_TRUE(ClickShownHit(designChild->GetDesignWindow()->GetHWND(), HTCAPTION));
    Pump();
    Pump();
    ASSERT_EQ(GetActiveWindowObject(nullptr), designChild->GetDesignWindow());
    EXPECT_TRUE(tools->IsVisible());
    EXPECT_TRUE(layers->IsVisible()) << "the Layers windoid is back";
    EXPECT_EQ(Frame()->IsDirty(), 0) << "the design view in front again";

    ClearBoxLog();
    Chord(VK_CONTROL, 'W');
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(Alerts().empty()) << "no question asked";
}

// A path recorded through the walk window's own buttons is part of the level, and so is where the
// observer walked: the walk marks the document changed, closing asks to save it (Cancel keeps
// it open with its path), and Yes saves the path with the level. An untitled level and a saved
// one alike.
class RecordedPathTest : public WalkWindowShellTest {
protected:
    void RecordAndClose(bool saved)
    {
        ASSERT_EQ(Start(""), 0);
        Pump();
        const std::filesystem::path path = dir / "recorded.GWX";
        std::string title = "Untitled";
        if (saved) {
            AddTetrahedron(0, 64);
            TestScriptFileName(path.string().c_str());
            Chord(VK_CONTROL, 'S');
            ASSERT_TRUE(std::filesystem::exists(path));
            title = "recorded.GWX";
        }
        ASSERT_EQ(Frame()->IsDirty(), 0);
        OpenWalkWindowWhereItOpens();
        EXPECT_EQ(Frame()->IsDirty(), 0) << "the walk window opened";
        ToolPalettePane* buttons = walk->toolPalette;
        ASSERT_NE(buttons, nullptr);
        PressButton(buttons, 0);
        ASSERT_EQ(walk->pathMode, kPathRecording);
        for (int i = 0; i < 3; i++) {
            TestAdvanceClock(100);
            Key(VK_UP);
        }
        PressButton(buttons, 1);
        ASSERT_EQ(walk->pathMode, kPathStopped);
        auto* walker = dynamic_cast<PathObserver*>(Model()->observer);
        ASSERT_NE(walker, nullptr);
        const int32_t points = walker->PathLength();
        ASSERT_GE(points, 3);
        EXPECT_EQ(Frame()->IsDirty(), 1) << "the recorded walk changed the level";

        DocumentFrame* frame = Frame();
        ClearBoxLog();
        ScriptBox(IDCANCEL);
        Chord(VK_CONTROL, 'W');
        EXPECT_EQ(Alerts(), std::vector<std::string>{"Save changes to \"" + title + "\"?"});
        ASSERT_EQ(Frame(), frame) << "Cancel keeps the level open";
        EXPECT_EQ(walker->PathLength(), points);

        ClearBoxLog();
        ScriptBox(IDYES);
        if (!saved)
            TestScriptFileName(path.string().c_str());
        Chord(VK_CONTROL, 'W');
        EXPECT_EQ(Alerts(), std::vector<std::string>{"Save changes to \"" + title + "\"?"});
        EXPECT_EQ(Frame(), nullptr);
        DesignDocument* back = nullptr;
        ASSERT_EQ(OpenDocumentFile(path.string().c_str(), &back), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->observer->PathLength(), points) << "the path was saved with the level";
        back->Destroy();
    }
};

TEST_F(RecordedPathTest, InAnUntitledLevelIsAskedToBeSaved) { RecordAndClose(false); }

TEST_F(RecordedPathTest, InASavedLevelIsAskedToBeSaved) { RecordAndClose(true); }

// The walk window maximised over the maximised Top View, saved, closed and opened again: it
// comes back maximised, and restored it stands with its caption inside the document area,
// where a person sees and takes it.
TEST_F(WalkWindowShellTest, AWalkWindowSavedMaximisedComesBackMaximisedAndInSight)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    AddTetrahedron(0, 64);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    ASSERT_TRUE(ClickShownHit(designChild->GetDesignWindow()->GetHWND(), HTMAXBUTTON));
    Pump();
    ASSERT_TRUE(IsZoomed(designChild->GetDesignWindow()->GetHWND()));
    OpenWalkWindowWhereItOpens();
    ASSERT_TRUE(IsZoomed(child->GetWalkWindow()->GetHWND())) << "maximised as the window before";
    SaveCloseAndReopen(dir / "maximised.GWX");
    if (HasFatalFailure())
        return;
    child = dynamic_cast<WalkWindowChild*>(Model()->FindChildWindow(kWalkWindowKind));
    ASSERT_NE(child, nullptr);
    const HWND walkWindow = child->GetWalkWindow()->GetHWND();
    const HWND client = Frame()->GetMDIClient();
    EXPECT_TRUE(IsZoomed(walkWindow));
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), walkWindow);
    ASSERT_NE(child->Controller()->GetToolWindoid(), nullptr);
    EXPECT_TRUE(child->Controller()->GetToolWindoid()->IsVisible()) << "the window in front";
    EXPECT_EQ(Frame()->IsDirty(), 0);
    golden::Compare(golden::WindowPicture(
                        {Front()->GetHWND(), child->Controller()->GetToolWindoid()->GetHWND()}),
        "walk_reopened_maximised.png");

    SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(walkWindow), 0);
    Pump();
    ASSERT_FALSE(IsZoomed(walkWindow));
    RECT area, outer;
    GetClientRect(client, &area);
    MapWindowPoints(client, nullptr, reinterpret_cast<POINT*>(&area), 2);
    GetWindowRect(walkWindow, &outer);
    RECT both;
    EXPECT_TRUE(IntersectRect(&both, &outer, &area) && EqualRect(&both, &outer))
        << "the walk window inside the document area";
    const POINT caption = WalkWinShownHit(walkWindow, HTCAPTION);
    EXPECT_GE(caption.x, 0) << "its caption shows";
}

// While the walk window fills the document area in whole-window mode, the layout keeps the
// place it had before as every placement is kept, by its client rectangle: opened again it
// stands where it stood, not a caption higher.
TEST_F(WalkWindowShellTest, InWholeWindowModeTheWalkWindowIsStoredByItsOwnPlace)
{
    OpenLevel(0);
    OpenWalkWindowWhereItOpens();
    RECT before;
    child->GetWalkWindow()->GetClientScreenRect(&before);
    ASSERT_EQ(RestoreWindows(Model(), child, 1), 0);
    Pump();
    ASSERT_TRUE(IsZoomed(child->GetWalkWindow()->GetHWND()));
    SaveWindowLayout(Model(), Model()->GetPreferences());
    const WindowPreferences* placements = Model()->GetPreferences()->Windows();
    const WindowPlacement* stored = nullptr;
    for (int32_t i = 0; i < placements->GetCount(); ++i)
        if (placements->GetPlacement(i)->kind == kPlacementWalk)
            stored = placements->GetPlacement(i);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(EqualRect(&stored->rect, &before))
        << stored->rect.left << "," << stored->rect.top << " for " << before.left << ","
        << before.top;
    EXPECT_EQ(RestoreWindows(Model(), child, 0), 0);
}

// The walk window maximised, then Window > Textures: the panel docks at the document area's
// left and the maximised window fits beside it, its strip of buttons in sight; hidden again,
// the window takes the whole area back.
TEST_F(WalkWindowShellTest, TheTexturesPanelDocksBesideTheMaximisedWalkWindow)
{
    OpenLevel(1 | 2);
    OpenWalkWindowWhereItOpens();
    const HWND walkWindow = child->GetWalkWindow()->GetHWND();
    ASSERT_TRUE(ClickShownHit(walkWindow, HTMAXBUTTON));
    Pump();
    ASSERT_TRUE(IsZoomed(walkWindow));
    RECT whole;
    GetWindowRect(walk->controls->GetHWND(), &whole);

    WindowMenuByKey('X');
    Window* textures = FindTexturesWindoid(Front());
    ASSERT_NE(textures, nullptr);
    ASSERT_TRUE(textures->IsVisible());
    ASSERT_TRUE(IsZoomed(walkWindow));
    RECT panel, strip, both;
    GetWindowRect(textures->GetHWND(), &panel);
    GetWindowRect(walk->controls->GetHWND(), &strip);
    EXPECT_FALSE(IntersectRect(&both, &panel, &strip)) << "the panel over the walk window's buttons";
    RECT view;
    GetWindowRect(walk->view->GetHWND(), &view);
    EXPECT_FALSE(IntersectRect(&both, &panel, &view)) << "the panel over the walk view";
    EXPECT_GE(strip.left, panel.right);
    EXPECT_EQ(strip.right, whole.right) << "the window keeps the area's right edge";
    golden::Compare(golden::WindowPicture(
                        {Front()->GetHWND(), walk->GetToolWindoid()->GetHWND()}),
        "walk_maximised_beside_textures.png");

    // Restored with the panel on show: the area stays beside the panel, and the cube's windoid
    // stays with its window.
    SendMessageA(walkWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    Pump();
    ASSERT_FALSE(IsZoomed(walkWindow));
    RECT area;
    GetClientRect(Frame()->GetMDIClient(), &area);
    MapWindowPoints(Frame()->GetMDIClient(), nullptr, reinterpret_cast<POINT*>(&area), 2);
    EXPECT_GE(area.left, panel.right) << "nothing maximised: the area is what the panel leaves";
    RECT restored;
    GetWindowRect(walkWindow, &restored);
    EXPECT_FALSE(IntersectRect(&both, &panel, &restored)) << "the panel over the walk window";
    EXPECT_TRUE(walk->GetToolWindoid()->IsVisible()) << "the cube's windoid with its window";
    SendMessageA(Frame()->GetMDIClient(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(walkWindow), 0);
    Pump();
    ASSERT_TRUE(IsZoomed(walkWindow));

    WindowMenuByKey('X');
    ASSERT_FALSE(textures->IsVisible());
    RECT back;
    GetWindowRect(walk->controls->GetHWND(), &back);
    EXPECT_TRUE(EqualRect(&back, &whole)) << "the whole area again";
}

} // namespace

namespace {

bool WalkWinOverlap(const RECT& a, const RECT& b)
{
    RECT both;
    return IntersectRect(&both, &a, &b) != 0;
}

RECT WalkWinRectOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

bool WalkWinMenuItemOn(FrameWindow* frame, int item)
{
    WindowMenu* menu = UpdatedWindowMenu(frame);
    return menu != nullptr && (menu->Item(item)->flags & 1) != 0;
}

bool WalkWinBarHas(const char* title)
{
    for (Menu* m : MenuBar::Menus())
        if (std::strcmp(m->GetTitle(), title) == 0)
            return true;
    return false;
}

// The Textures panel stays docked at the frame's left edge through every state of the frame and
// of the walk window: the maximised walk window's buttons and view stay clear of it.
TEST_F(WalkWindowShellTest, TheTexturesDockHoldsThroughEveryFrameAndWindowState)
{
    OpenLevel(1 | 2);
    OpenWalkWindowWhereItOpens();
    const HWND walkWindow = child->GetWalkWindow()->GetHWND();
    const HWND frame = Front()->GetHWND();
    ASSERT_TRUE(ClickShownHit(walkWindow, HTMAXBUTTON));
    Pump();
    WindowMenuByKey('X');
    Window* textures = FindTexturesWindoid(Front());
    ASSERT_NE(textures, nullptr);
    auto docked = [&](const char* after, bool walkMaximised) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(textures->IsVisible());
        RECT want, panel;
        Front()->GetTexturePanelRect(&want);
        textures->GetScreenRect(&panel);
        EXPECT_TRUE(EqualRect(&want, &panel))
            << "panel " << panel.left << "," << panel.top << "," << panel.right << "," << panel.bottom
            << " docked at " << want.left << "," << want.top << "," << want.right << "," << want.bottom;
        if (!walkMaximised)
            return;
        EXPECT_TRUE(IsZoomed(walkWindow));
        const RECT outer = WalkWinRectOf(textures->GetHWND());
        EXPECT_FALSE(WalkWinOverlap(outer, WalkWinRectOf(walk->controls->GetHWND())))
            << "the panel over the walk window's buttons";
        EXPECT_FALSE(WalkWinOverlap(outer, WalkWinRectOf(walk->view->GetHWND())))
            << "the panel over the walk view";
    };
    docked("shown", true);
    struct Step {
        const char* what;
        WPARAM command;
    };
    const Step steps[] = {{"frame minimised", SC_MINIMIZE}, {"frame restored", SC_RESTORE},
        {"frame maximised", SC_MAXIMIZE}, {"frame minimised from maximised", SC_MINIMIZE},
        {"frame back maximised", SC_RESTORE}, {"frame restored again", SC_RESTORE}};
    for (const Step& step : steps) {
        SendMessageA(frame, WM_SYSCOMMAND, step.command, 0);
        Pump();
        Pump();
        if (step.command != SC_MINIMIZE)
            docked(step.what, true);
    }
    // The frame maximised, then the walk window at its own size, then the frame restored: the
    // panel keeps to the frame's edge, and the cube's windoid to the walk window.
    auto cubeWithItsWindow = [&](const char* after) {
        SCOPED_TRACE(after);
        Window* cube = walk->GetToolWindoid();
        ASSERT_TRUE(cube != nullptr && cube->IsVisible());
        const RECT c = WalkWinRectOf(cube->GetHWND()), w = WalkWinRectOf(walkWindow);
        EXPECT_TRUE(c.left >= w.left && c.left <= w.right + 12 && c.top >= w.top && c.top <= w.top + 48)
            << "the cube at " << c.left << "," << c.top << ", its window at " << w.left << ","
            << w.top << "," << w.right;
    };
    SendMessageA(frame, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Pump();
    SendMessageA(walkWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    Pump();
    docked("frame maximised, walk window restored", false);
    cubeWithItsWindow("frame maximised, walk window restored");
    SendMessageA(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    Pump();
    docked("frame restored", false);
    cubeWithItsWindow("frame restored");
}

// The design view in front beside the walk window, the frame maximised and restored: the design
// Tools windoid covers none of the walk window's caption boxes where they show, nor the Top
// View's own.
TEST_F(WalkWindowShellTest, AMaximisedFrameLeavesTheWalkWindowsBoxesFreeOfTheDesignTools)
{
    OpenLevel(2);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    OpenWalkWindowWhereItOpens();
    const HWND walkWindow = child->GetWalkWindow()->GetHWND();
    const HWND designWindow = designChild->GetDesignWindow()->GetHWND();
    ASSERT_TRUE(ClickShownHit(designWindow, HTCAPTION));
    Pump();
    Window* tools = designChild->GetToolWindoid();
    ASSERT_TRUE(tools->IsVisible());
    for (WPARAM command : {(WPARAM)SC_MAXIMIZE, (WPARAM)SC_RESTORE}) {
        SCOPED_TRACE(command == SC_MAXIMIZE ? "maximised" : "restored");
        SendMessageA(Front()->GetHWND(), WM_SYSCOMMAND, command, 0);
        Pump();
        Pump();
        ASSERT_EQ(GetActiveWindowObject(Front()), designChild->GetDesignWindow());
        ASSERT_TRUE(tools->IsVisible());
        const RECT t = WalkWinRectOf(tools->GetHWND()), front = WalkWinRectOf(designWindow);
        int covered = 0;
        for (const POINT& p : WalkWinBoxPoints(walkWindow))
            covered += PtInRect(&t, p) && !PtInRect(&front, p);
        EXPECT_EQ(covered, 0) << "points of the walk window's boxes under the Tools windoid";
        int own = 0;
        for (const POINT& p : WalkWinBoxPoints(designWindow))
            own += PtInRect(&t, p);
        EXPECT_EQ(own, 0) << "points of the Top View's own boxes under its Tools windoid";
    }
}

// The walk window minimised beside the Top View: its icon lies where neither the docked Textures
// panel covers it nor it covers the Top View, and the Top View takes the activation with its
// Tools windoid and Design menu. Restored, the walk window is in front again and Window > Tools
// and Layers are greyed as they were before.
TEST_F(WalkWindowShellTest, AMinimisedWalkWindowsIconStaysClearAndTheActivationMovesOn)
{
    OpenLevel(2);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* designView = dynamic_cast<DesignPane*>(designChild->GetViewPane());
    ASSERT_NE(designView, nullptr);
    OpenWalkWindowWhereItOpens();
    Window* walkWindow = child->GetWalkWindow();
    const HWND designWindow = designChild->GetDesignWindow()->GetHWND();
    for (bool withTextures : {true, false}) {
        SCOPED_TRACE(withTextures ? "Textures shown" : "Textures hidden");
        ShowTexturesWindoid(Front(), withTextures ? 3 : 4);
        walkWindow->BringToFront();
        Pump();
        ASSERT_EQ(GetActiveWindowObject(Front()), walkWindow);
        EXPECT_FALSE(WalkWinMenuItemOn(Front(), WindowMenu::kTools));
        EXPECT_FALSE(WalkWinMenuItemOn(Front(), WindowMenu::kLayers));
        ASSERT_TRUE(ClickShownHit(walkWindow->GetHWND(), HTMINBUTTON));
        Pump();
        Pump();
        ASSERT_TRUE(IsIconic(walkWindow->GetHWND()));
        const RECT icon = WalkWinRectOf(walkWindow->GetHWND());
        Window* textures = FindTexturesWindoid(Front());
        if (withTextures) {
            ASSERT_TRUE(textures != nullptr && textures->IsVisible());
            EXPECT_FALSE(WalkWinOverlap(icon, WalkWinRectOf(textures->GetHWND())))
                << "the icon behind the Textures panel";
        }
        // Beside the docked panel the Top View may fill the area's width: with no free place
        // the icon lies behind it, never over its view buttons.
        bool behind = false;
        for (HWND h = GetWindow(designWindow, GW_HWNDNEXT); h; h = GetWindow(h, GW_HWNDNEXT))
            behind = behind || h == walkWindow->GetHWND();
        if (!withTextures || !behind) {
            EXPECT_FALSE(
                WalkWinOverlap(icon, WalkWinRectOf(designView->GetViewSwitch()->GetHWND())))
                << "the icon over the Top View's view buttons";
            EXPECT_FALSE(WalkWinOverlap(icon, WalkWinRectOf(designWindow)))
                << "the icon over the Top View";
        }
        RECT area;
        GetClientRect(Front()->GetMDIClient(), &area);
        MapWindowPoints(Front()->GetMDIClient(), nullptr, reinterpret_cast<POINT*>(&area), 2);
        RECT inside;
        EXPECT_TRUE(IntersectRect(&inside, &icon, &area) && EqualRect(&inside, &icon))
            << "the icon in the document area";
        // The Top View is the active window now, with its Tools windoid and Design menu.
        EXPECT_EQ(GetActiveWindowObject(Front()), designChild->GetDesignWindow());
        EXPECT_EQ(Frame()->GetFrontKind(), 'M');
        EXPECT_TRUE(designChild->GetToolWindoid()->IsVisible());
        EXPECT_TRUE(WalkWinBarHas("Design"));
        EXPECT_TRUE(WalkWinMenuItemOn(Front(), WindowMenu::kTools));
        EXPECT_TRUE(WalkWinMenuItemOn(Front(), WindowMenu::kLayers));
        // Its box gives it back, in front, with the items greyed as before.
        ASSERT_TRUE(ClickShownHit(walkWindow->GetHWND(), HTMINBUTTON));
        Pump();
        Pump();
        ASSERT_FALSE(IsIconic(walkWindow->GetHWND()));
        EXPECT_EQ(GetActiveWindowObject(Front()), walkWindow);
        EXPECT_EQ(Frame()->GetFrontKind(), 'P');
        EXPECT_FALSE(WalkWinMenuItemOn(Front(), WindowMenu::kTools));
        EXPECT_FALSE(WalkWinMenuItemOn(Front(), WindowMenu::kLayers));
    }
}

// The label under the pointer goes once the pointer leaves the walk view for its window's
// minimise box, and does not come back with the window; the info line keeps none of the walk
// view's help once the window is minimised.
TEST_F(WalkWindowShellTest, TheHoverLabelAndHelpGoWhenTheWalkWindowIsMinimised)
{
    OpenLevel(1 | 2);
    OpenWalkWindow();
    POINT onDecal{-1, -1};
    ASSERT_NO_FATAL_FAILURE(LabelTheDecalInView(&onDecal));
    WalkView* v = walk->view;
    const POINT on = OnDesktop(v, onDecal.x, onDecal.y);
    TestAdvanceClock(1000);
    TestMouseMove(on.x, on.y);
    Pump();
    ASSERT_EQ(v->toolTipShown, 1);
    ASSERT_TRUE(IsWindowVisible(v->toolTip->window));
    ASSERT_STRNE(GetInfoLineText(), "");
    const std::string help = GetInfoLineText();
    const HWND walkWindow = child->GetWalkWindow()->GetHWND();
    const POINT box = WalkWinShownHit(walkWindow, HTMINBUTTON);
    ASSERT_GE(box.x, 0);
    TestMouseMove(box.x, box.y);
    Pump();
    EXPECT_FALSE(IsWindowVisible(v->toolTip->window)) << "the label left behind on the pointer's way";
    TestClick(box.x, box.y);
    Pump();
    ASSERT_TRUE(IsIconic(walkWindow));
    EXPECT_FALSE(IsWindowVisible(v->toolTip->window));
    EXPECT_NE(std::string(GetInfoLineText()), help) << "the walk view's help after it went";
    ASSERT_TRUE(ClickShownHit(walkWindow, HTMINBUTTON));
    Pump();
    ASSERT_FALSE(IsIconic(walkWindow));
    EXPECT_FALSE(IsWindowVisible(v->toolTip->window)) << "the label back with the window";
}

// A select-surface click in the walk view opens the surface editor in front: neither the walk
// view's help nor its label stays behind in the info line or on the screen.
TEST_F(WalkWindowShellTest, TheWalkViewsHelpGoesWhenItsClickOpensTheSurfaceEditor)
{
    POINT onWall{};
    ASSERT_NO_FATAL_FAILURE(FaceAWallToSelect(&onWall));
    const POINT at = OnDesktop(walk->view, onWall.x, onWall.y);
    TestAdvanceClock(1000);
    TestMouseMove(at.x, at.y);
    Pump();
    ASSERT_STREQ(GetInfoLineText(), "Click on an object's surface to edit it.");
    ClickAt(walk->view, onWall.x, onWall.y);
    ASSERT_NE(FindSurfaceEditor(Model()), nullptr);
    ASSERT_NE(GetActiveWindowObject(Front()), child->GetWalkWindow());
    EXPECT_STRNE(GetInfoLineText(), "Click on an object's surface to edit it.");
    ASSERT_NE(walk->view->toolTip, nullptr);
    EXPECT_FALSE(IsWindowVisible(walk->view->toolTip->window));
}

} // namespace

namespace {

// The walk window maximised, then minimised by the box the menu bar shows for it: its icon and
// the document area leave the Top View's view buttons and boxes free (no scroll bars appear),
// and Window > 2 Walk Window gives it back, not just its icon.
TEST_F(WalkWindowShellTest,
    AWalkWindowMinimisedFromTheMenuBarLeavesTheTopViewFreeAndComesBackByItsNumber)
{
    OpenLevel(2);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* designView = dynamic_cast<DesignPane*>(designChild->GetViewPane());
    ASSERT_NE(designView, nullptr);
    OpenWalkWindowWhereItOpens();
    Window* walkWindow = child->GetWalkWindow();
    const HWND walkHwnd = walkWindow->GetHWND();
    const HWND designWindow = designChild->GetDesignWindow()->GetHWND();
    const HWND client = Front()->GetMDIClient();
    ASSERT_TRUE(ClickShownHit(walkHwnd, HTMAXBUTTON));
    Pump();
    ASSERT_TRUE(IsZoomed(walkHwnd));
    // The menu bar's minimise box minimises the maximised child.
    SendMessageA(walkHwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Pump();
    Pump();
    ASSERT_TRUE(IsIconic(walkHwnd));
    EXPECT_EQ(GetWindowLongA(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0)
        << "scroll bars over the document area";
    const RECT icon = WalkWinRectOf(walkHwnd);
    EXPECT_FALSE(WalkWinOverlap(icon, WalkWinRectOf(designView->GetViewSwitch()->GetHWND())))
        << "the icon over the Top View's view buttons";
    RECT area, inside;
    GetClientRect(client, &area);
    MapWindowPoints(client, nullptr, reinterpret_cast<POINT*>(&area), 2);
    EXPECT_TRUE(IntersectRect(&inside, &icon, &area) && EqualRect(&inside, &icon))
        << "the icon in the document area";
    const RECT view = WalkWinRectOf(designWindow);
    EXPECT_TRUE(IntersectRect(&inside, &view, &area) && EqualRect(&inside, &view))
        << "the Top View whole in the document area";

    WindowMenuByKey('2');
    Pump();
    Pump();
    EXPECT_FALSE(IsIconic(walkHwnd)) << "restored, not only activated";
    EXPECT_FALSE(walkWindow->IsMinimised());
    EXPECT_EQ((HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0), walkHwnd);
}

} // namespace

namespace {

// A level saved with its walk window open and the Top View in front opens with the Top View in
// front again, and Window > Tools and Layers offered for it.
TEST_F(WalkWindowShellTest, ALevelReopenedWithTheTopViewInFrontOffersToolsAndLayers)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    AddTetrahedron(0, 64);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    OpenWalkWindowWhereItOpens();
    ASSERT_TRUE(ClickShownHit(designChild->GetDesignWindow()->GetHWND(), HTCAPTION));
    Pump();
    ASSERT_EQ(GetActiveWindowObject(Front()), designChild->GetDesignWindow());
    SaveCloseAndReopen(dir / "both.GWX");
    if (HasFatalFailure())
        return;
    designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    ASSERT_NE(Model()->FindChildWindow(kWalkWindowKind), nullptr);
    const bool designInFront = GetActiveWindowObject(Front()) == designChild->GetDesignWindow();
    if (!designInFront)
        ADD_FAILURE() << "the walk window came back in front";
    EXPECT_EQ(Frame()->GetFrontKind(), designInFront ? 'M' : 'P');
    if (designInFront) {
        EXPECT_TRUE(WalkWinMenuItemOn(Front(), WindowMenu::kTools)) << "Tools greyed";
        EXPECT_TRUE(WalkWinMenuItemOn(Front(), WindowMenu::kLayers)) << "Layers greyed";
    }
}

} // namespace
