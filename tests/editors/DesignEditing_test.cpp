// The running editor's edits of a design view: nudges by the arrow keys, the Edit menu's
// commands with the clipboard, the object commands and grouping, each one step that Edit > Undo
// takes back to the very bytes the document saved before it and redoes to the bytes after it;
// the clipboard record between documents, and a crafted record refused.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/dialogs/AnchorDialog.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignClipboard.h"
#include "editors/DesignEditing.h"
#include "editors/DesignMenu.h"
#include "editors/DesignViewState.h"
#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/ViewPane.h"
#include "framework/ClipboardStream.h"
#include "framework/EditMenus.h"
#include "framework/PropertyDialogs.h"
#include "framework/Ruler.h"
#include "model/ChangeGroup.h"
#include "model/DocumentFile.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "model/ObjectChange.h"
#include "model/PropertySnapshot.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/TextureReaders.h"
#include "model/Layer.h"
#include "platform/BlockAlloc.h"
#include "platform/ChunkStream.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"
#include "tests/model/ModelTestSupport.h"
#include "win32/golden_util.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using EditingBytes = std::vector<char>;

const char* DesignStripClassName(int32_t id) { return id == 3 ? "(Monster) Archer" : nullptr; }

class DesignEditingTest : public DesignWindowShellTest {
protected:
    void Open() { StartUntitled(); }
    // Two boxes, the first selected.
    void Scene()
    {
        first = AddBox(40, -80, 60, 40, 30);
        second = AddBox(200, -160, 30, 30, 50);
        SelectObjects(canvas, {first});
        Pump();
    }
    // The pointer moved over the canvas's world point (in units), the move handled by
    // `pumps` pumps.
    void PointTo(double wx, double wy, int pumps = 1)
    {
        const ScrollPoint at = canvas->WorldToScreen(F(wx), F(wy), 1);
        POINT p{at.x, at.y};
        ClientToScreen(canvas->GetHWND(), &p);
        TestMouseMove(p.x, p.y);
        for (int i = 0; i < pumps; i++)
            Pump();
    }
    // The scene, its second box an archer (class 3), the class strip on and named by
    // DesignStripClassName.
    void AnArcherUnderTheStrip()
    {
        EntityClassNameHook = DesignStripClassName;
        Open();
        Scene();
        EntityRecord entity;
        entity.class_id = 3;
        ASSERT_EQ(entity.StoreIn(second->GetAttributes()), 1);
        canvas->SetGuideFlags(uint8_t(canvas->GetGuideFlags() | 8));
    }
    EditingBytes Saved(const char* name)
    {
        const std::string path = (dir / name).string();
        EXPECT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 1), 0);
        std::ifstream in(path, std::ios::binary);
        return EditingBytes(std::istreambuf_iterator<char>(in), {});
    }
    // Alt+E, then the item's letter.
    void EditMenuItem(int letter)
    {
        MenuItemByKeys('E', letter);
    }
    // A key as the design window gets it: the window passes it to its panes.
    void Key(int vk, int modifier = 0)
    {
        QueueKey(vk, modifier);
        Pump();
    }
    bool UndoEnabled()
    {
        for (Menu* m : MenuBar::Menus())
            if (auto* edit = dynamic_cast<DocumentEditMenu*>(m)) {
                edit->UpdateItems();
                return (edit->Item(EditMenu::kUndo)->flags & 1) != 0;
            }
        return false;
    }
    DesignMenu* FindDesignMenu()
    {
        for (Menu* m : MenuBar::Menus())
            if (auto* designMenu = dynamic_cast<DesignMenu*>(m))
                return designMenu;
        return nullptr;
    }
    int32_t Objects() { return Model()->CountObjects(); }

    DesignObject* first = nullptr;
    DesignObject* second = nullptr;
};

FixedPoint3 EditingLow(DesignObject* o)
{
    FixedPoint3 mn, mx;
    o->GetExtent(&mn, &mx);
    return mn;
}

class DesignEditingCaseTest;

struct EditingCase {
    const char* name;
    // Performs the edit as a person would.
    std::function<void(DesignEditingCaseTest&)> edit;
    const char* undoName;
    // The document file keeps what the edit changed (a hidden object is not hidden there).
    bool stored;
    // What the model shows once the edit is made.
    std::function<bool(DesignEditingCaseTest&)> done;
    // Made before the first save, not part of the step (a transform to reset, a texture in the
    // document's table).
    std::function<void(DesignEditingCaseTest&)> prepare = nullptr;
    // Edits that make no undo step of their own (grouping, a layer move): undo leaves them.
    bool undoable = true;
};

using EditingStep = DesignEditingCaseTest&;

// The fixture's steps, open to the table of edits.
class DesignEditingCaseTest : public DesignEditingTest {
public:
    void PressKey(int vk, int modifier = 0) { Key(vk, modifier); }
    void MenuItem(int letter) { EditMenuItem(letter); }
    void Chords(int modifier, int vk) { Chord(modifier, vk); }
    int32_t ObjectCount() { return Objects(); }
    DesignCanvas* Canvas() { return canvas; }
    ViewPane* View() { return view; }
    DesignDocument* Doc() { return Model(); }
    std::filesystem::path Dir() { return dir; }
    DesignObject* First() { return first; }
    DesignObject* Second() { return second; }
    // A picture file added to the document's texture table, as the Textures windoid adds one.
    TextureEntry* AddSlateTexture()
    {
        const std::string path = (dir / "editing-slate.bmp").string();
        const std::vector<uint8_t> bytes = EditingBmp(60, 70, 80);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        TextureEntry* added = nullptr;
        EXPECT_EQ(AddTexture(&Model()->textures, "slate", path.c_str(), &added), 0);
        EXPECT_NE(added, nullptr);
        return added;
    }

protected:
    void SetUp() override
    {
        DesignEditingTest::SetUp();
        InstallMediaServices();
        InstallGridworkTextures();
    }
    void TearDown() override
    {
        DesignEditingTest::TearDown();
        RemoveGridworkTextures();
        RemoveMediaServices();
    }

private:
    static void EditingPut32(std::vector<uint8_t>* out, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            (*out)[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    // An 8 x 8 24-bit BMP of one colour.
    static std::vector<uint8_t> EditingBmp(uint8_t r, uint8_t g, uint8_t b)
    {
        std::vector<uint8_t> out(54, 0);
        out[0] = 'B';
        out[1] = 'M';
        EditingPut32(&out, 2, 54 + 8 * 8 * 3);
        EditingPut32(&out, 10, 54);
        EditingPut32(&out, 14, 40);
        EditingPut32(&out, 18, 8);
        EditingPut32(&out, 22, 8);
        out[26] = 1;
        out[28] = 24;
        EditingPut32(&out, 34, 8 * 8 * 3);
        for (int i = 0; i < 64; ++i) {
            out.push_back(b);
            out.push_back(g);
            out.push_back(r);
        }
        return out;
    }
};

// A record of `code` made by a drag or command over the first box, through the one path every
// drag commits by.
int EditingRecord(
    EditingStep t, const char* name, int code, const std::function<void(ChangeRecord*)>& fill)
{
    return RecordObjectEdit(t.Canvas(), name, {t.First()}, [&](ChangeGroup* group) {
        ChangeRecord* r = MakeChangeRecord(group, code);
        if (r == nullptr)
            return -1;
        fill(r);
        return 0;
    });
}

// The top end of the first box moved aside, as the Skew tool's drag records it.
void EditingSkew(EditingStep t)
{
    EditingRecord(t, "Skew", 29,
        [](ChangeRecord* r) { static_cast<SkewChange*>(r)->SetOffsets(0, 0, F(12), F(6)); });
}

const EditingCase kEditingCases[] = {
    {"nudge right by a pixel", [](EditingStep t) { t.PressKey(VK_RIGHT); }, "Move", true,
        [](EditingStep t) { return EditingLow(t.First()).x > F(40); }},
    {"nudge down by the grid", [](EditingStep t) { t.PressKey(VK_DOWN, VK_CONTROL); }, "Move", true,
        [](EditingStep t) { return EditingLow(t.First()).y < F(-80); }},
    {"delete from the Edit menu", [](EditingStep t) { t.MenuItem('E'); }, "Delete", true,
        [](EditingStep t) { return t.ObjectCount() == 2; }},
    {"cut", [](EditingStep t) { t.Chords(VK_CONTROL, 'X'); }, "Delete", true,
        [](EditingStep t) { return t.ObjectCount() == 2; }},
    {"duplicate", [](EditingStep t) { t.Chords(VK_CONTROL, 'D'); }, "Duplicate", true,
        [](EditingStep t) { return t.ObjectCount() == 4; }},
    {"copy and paste",
        [](EditingStep t) {
            t.Chords(VK_CONTROL, 'C');
            t.Chords(VK_CONTROL, 'V');
        },
        "Paste", true, [](EditingStep t) { return t.ObjectCount() == 4; }},
    {"hide", [](EditingStep t) { t.Chords(VK_CONTROL, 'H'); }, "Hide", false,
        [](EditingStep t) { return (t.First()->flags & kDesignHidden) != 0; }},
    {"lock", [](EditingStep t) { t.Chords(VK_CONTROL, 'J'); }, "Lock", true,
        [](EditingStep t) { return (t.First()->flags & kDesignLocked) != 0; }},
    {"flip", [](EditingStep) { PostFrameCommand(kCommandFlip); }, "Flip", true, nullptr},
    {"smooth shading", [](EditingStep) { PostFrameCommand(kCommandSmoothShading); }, "Shading",
        true, [](EditingStep t) { return t.First()->GetShading(2) != 0; }},
    {"colour",
        [](EditingStep t) {
            SetSelectionColor(t.Canvas(), {0x1200, 0x3400, 0x5600});
        },
        "Color", true,
        [](EditingStep t) {
            return t.First()->GetColor(2) == ModelColor{0x1200, 0x3400, 0x5600};
        }},
    {"translucent", [](EditingStep t) { SetSelectionOpacity(t.Canvas(), 0x8000); }, "Opacity", true,
        [](EditingStep t) { return t.First()->GetOpacity() == 0x8000; }},
    {"resize",
        [](EditingStep t) {
            ResizeObjects(t.Canvas(), {t.First()}, {F(2), F(1.5), kFixedOne}, {F(40), F(-80), 0});
        },
        "Resize", true,
        [](EditingStep t) {
            FixedPoint3 mn, mx;
            t.First()->GetExtent(&mn, &mx);
            return mx.x - mn.x > F(100);
        }},
    {"rotate",
        [](EditingStep t) {
            RotateObjects(t.Canvas(), {t.First()}, {0, 0, F(0.5)}, {F(70), F(-60), 0});
        },
        "Rotate", true, nullptr},
    {"move",
        [](EditingStep t) {
            MoveObjects(t.Canvas(), {t.First()}, {F(24), F(-8), F(4)});
        },
        "Move", true, [](EditingStep t) { return EditingLow(t.First()).x == F(64); }},
    {"vertex",
        [](EditingStep t) {
            EditingRecord(t, "Reshape", 9, [](ChangeRecord* r) {
                auto* vertex = static_cast<VectorChange*>(r);
                vertex->SetValues({0, 0, 0}, {F(8), F(4), 0});
                vertex->SetSubIndex(2);
            });
        },
        "Reshape", true, nullptr},
    {"skew", [](EditingStep t) { EditingSkew(t); }, "Skew", true, nullptr},
    {"align to the depth range", [](EditingStep t) { t.View()->SnapToRuler(0x10000 | 3); }, "Align",
        true,
        [](EditingStep t) {
            FixedPoint3 mn, mx;
            t.First()->GetExtent(&mn, &mx);
            return mn.z == F(10) && mx.z == F(50);
        },
        [](EditingStep t) {
            DefaultPreferences* range = t.Doc()->GetPreferences()->Defaults();
            range->from.z = F(50);
            range->to.z = F(10);
        }},
    {"texture from the Design menu's command",
        [](EditingStep t) { ApplySelectionTexture(t.Canvas(), t.Doc()->textures.Get(0)); },
        "Texture", true,
        [](EditingStep t) {
            return t.First()->GetTexture(0) == t.Doc()->textures.Get(0)
                && t.First()->GetTexture(2) == t.Doc()->textures.Get(0);
        },
        [](EditingStep t) { t.AddSlateTexture(); }},
    {"texture over a textured box",
        [](EditingStep t) { ApplySelectionTexture(t.Canvas(), t.Doc()->textures.Get(1)); },
        "Texture", true,
        [](EditingStep t) { return t.First()->GetTexture(2) == t.Doc()->textures.Get(1); },
        [](EditingStep t) {
            t.AddSlateTexture();
            TextureEntry* other = nullptr;
            const std::string path = (t.Dir() / "editing-slate.bmp").string();
            EXPECT_EQ(AddTexture(&t.Doc()->textures, "granite", path.c_str(), &other), 0);
            ApplySelectionTexture(t.Canvas(), t.Doc()->textures.Get(0));
            Undo_Clear();
        }},
    {"rotation reset", [](EditingStep t) { ResetSelectionTransform(t.Canvas(), kToolRotate); },
        "Rotate", true, nullptr,
        [](EditingStep t) {
            RotateObjects(t.Canvas(), {t.First()}, {0, 0, F(0.5)}, {F(70), F(-60), 0});
            Undo_Clear();
        }},
    {"skew reset", [](EditingStep t) { ResetSelectionTransform(t.Canvas(), kToolSkew); }, "Skew",
        true, nullptr,
        [](EditingStep t) {
            EditingSkew(t);
            Undo_Clear();
        }},
    {"scale reset", [](EditingStep t) { ResetSelectionTransform(t.Canvas(), kToolResize); },
        "Resize", true, nullptr,
        [](EditingStep t) {
            EditingRecord(t, "Resize", 31, [](ChangeRecord* r) {
                static_cast<ScaleChange*>(r)->SetSecondValues({F(2), F(1.5), kFixedOne}, {0, 0, 0});
            });
            Undo_Clear();
        }},
    {"anchor", [](EditingStep t) { SetSelectionAnchor(t.Canvas(), "http://example.org/crate"); },
        "Anchor URL", true, nullptr},
    {"group",
        [](EditingStep t) {
            SelectObjects(t.Canvas(), {t.First(), t.Second()});
            t.Chords(VK_CONTROL, 'G');
        },
        "", true, [](EditingStep t) { return t.First()->parent != t.Doc()->world->root; }, nullptr,
        false},
    {"ungroup",
        [](EditingStep t) {
            TestKeyDown(VK_SHIFT);
            t.Chords(VK_CONTROL, 'G');
            TestKeyUp(VK_SHIFT);
        },
        "", true, [](EditingStep t) { return t.First()->parent == t.Doc()->world->root; },
        [](EditingStep t) {
            SelectObjects(t.Canvas(), {t.First(), t.Second()});
            t.Chords(VK_CONTROL, 'G');
            Undo_Clear();
        },
        false},
};

TEST_F(DesignEditingCaseTest, EveryEditIsOneStepThatUndoRestoresByteForByteAndRedoRepeats)
{
    for (const EditingCase& c : kEditingCases) {
        SCOPED_TRACE(c.name);
        Open();
        Scene();
        if (c.prepare) {
            c.prepare(*this);
            Pump();
        }
        const EditingBytes before = Saved("before.GWX");
        c.edit(*this);
        Pump();
        if (c.done) {
            EXPECT_TRUE(c.done(*this));
        }
        const EditingBytes after = Saved("after.GWX");
        if (c.stored) {
            EXPECT_NE(before, after);
        }
        EXPECT_TRUE(Model()->IsDirty());
        if (!c.undoable) {
            // No step of its own: Undo is greyed, and the key does not take it back.
            EXPECT_FALSE(UndoEnabled());
            EXPECT_EQ(UndoText(), "Undo");
            Chord(VK_CONTROL, 'Z');
            EXPECT_EQ(Saved("not-undone.GWX"), after);
            Stop();
            Undo_Clear();
            continue;
        }
        EXPECT_TRUE(UndoEnabled());
        EXPECT_EQ(UndoText(), std::string("Undo ") + c.undoName);

        Chord(VK_CONTROL, 'Z');
        EXPECT_EQ(Saved("undone.GWX"), before);
        EXPECT_EQ(UndoText(), std::string("Redo ") + c.undoName);
        Chord(VK_CONTROL, 'Z');
        EXPECT_EQ(Saved("redone.GWX"), after);
        Chord(VK_CONTROL, 'Z');
        EXPECT_EQ(Saved("again.GWX"), before);
        Stop();
        Undo_Clear();
    }
}

TEST_F(DesignEditingTest, TheArrowKeysMoveTheSelectionByAPixelOrWithCtrlByTheGridStep)
{
    Open();
    Scene();
    Fixed gx = 0, gy = 0;
    view->GetGridSteps(&gx, &gy);
    ASSERT_NE(gx, 0);
    const FixedPoint3 start = EditingLow(first);
    const FixedPoint2 pixel = canvas->ScreenToWorld(1, 0, 0);
    Key(VK_LEFT);
    EXPECT_EQ(EditingLow(first).x, start.x - pixel.x);
    Key(VK_RIGHT);
    EXPECT_EQ(EditingLow(first).x, start.x);
    Key(VK_UP, VK_CONTROL);
    EXPECT_EQ(EditingLow(first).y, start.y + gy);
    // The other object stays where it was.
    EXPECT_EQ(EditingLow(second).x, F(200));
    // Without a selection the keys change nothing and leave the last step as it was.
    SelectObjects(canvas, {});
    Key(VK_LEFT);
    EXPECT_EQ(EditingLow(first).y, start.y + gy);
    EXPECT_EQ(UndoText(), "Undo Move");
}

TEST_F(DesignEditingTest, ADeletedObjectLeavesTheSelectionAndComesBackSelectedWithUndo)
{
    Open();
    Scene();
    SelectObjects(canvas, {first, second});
    EditMenuItem('E');
    EXPECT_EQ(Objects(), 1); // the root alone
    EXPECT_TRUE(SelectedObjects(canvas).empty());
    EXPECT_EQ(canvas->editList->GetCount(), 0);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Objects(), 3);
    const std::vector<DesignObject*> back = SelectedObjects(canvas);
    EXPECT_EQ(back.size(), 2u);
    // Delete with nothing selected beeps and leaves the step to undo.
    SelectObjects(canvas, {});
    EXPECT_EQ(ClearSelection(canvas, 0), -1);
    EXPECT_EQ(UndoText(), "Redo Delete");
}

TEST_F(DesignEditingTest, DuplicateOffsetsByAGridStepThenRepeatsTheStepFromTheLastCopy)
{
    Open();
    Scene();
    Fixed gx = 0, gy = 0;
    view->GetGridSteps(&gx, &gy);
    const FixedPoint3 step = canvas->GetViewState()->TransformPoint(kViewToWorld, gx, gy, 0);
    const FixedPoint3 origin = EditingLow(first);
    Chord(VK_CONTROL, 'D');
    std::vector<DesignObject*> sel = SelectedObjects(canvas);
    ASSERT_EQ(sel.size(), 1u);
    DesignObject* copy = sel.front();
    ASSERT_NE(copy, first);
    EXPECT_EQ(EditingLow(copy).x, origin.x + step.x);
    EXPECT_EQ(EditingLow(copy).y, origin.y + step.y);
    // The copy moved by (10, 0, 0): the next copy lands one grid step plus that beyond it.
    MoveObjects(canvas, {copy}, {F(10), 0, 0});
    Chord(VK_CONTROL, 'D');
    sel = SelectedObjects(canvas);
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(EditingLow(sel.front()).x, EditingLow(copy).x + step.x + F(10));
    EXPECT_EQ(Objects(), 5);
    // Another selection between two Duplicates starts again from one grid step.
    SelectObjects(canvas, {second});
    Chord(VK_CONTROL, 'D');
    sel = SelectedObjects(canvas);
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(EditingLow(sel.front()).x, F(200) + step.x);
}

TEST_F(DesignEditingTest, ARepeatedDuplicateRepeatsTheTurnAsWellAsTheMove)
{
    Open();
    Scene();
    auto centre = [](DesignObject* o) {
        FixedPoint3 mn, mx;
        o->GetExtent(&mn, &mx);
        return std::pair<double, double>{
            (FixedToDouble(mn.x) + FixedToDouble(mx.x)) / 2, (FixedToDouble(mn.y) + FixedToDouble(mx.y)) / 2};
    };
    Chord(VK_CONTROL, 'D');
    std::vector<DesignObject*> sel = SelectedObjects(canvas);
    ASSERT_EQ(sel.size(), 1u);
    DesignObject* copy = sel.front();
    // The copy is moved away and turned a little about its own middle.
    MoveObjects(canvas, {copy}, {F(100), F(20), 0});
    const auto c1 = centre(copy);
    RotateObjects(canvas, {copy}, {0, 0, F(0.5)}, {F(c1.first), F(c1.second), 0});
    ASSERT_TRUE(copy->IsRotated());
    const auto c0 = centre(first);
    Chord(VK_CONTROL, 'D');
    sel = SelectedObjects(canvas);
    ASSERT_EQ(sel.size(), 1u);
    DesignObject* next = sel.front();
    ASSERT_NE(next, copy);
    // Turned once more by the same angle, and placed as far from the copy as the copy is from
    // the first box, the step itself turned.
    EXPECT_NEAR(FixedToDouble(next->localTransform->GetRotation().z), 1.0, 0.01);
    const auto c2 = centre(next);
    const double d01 = std::hypot(c1.first - c0.first, c1.second - c0.second);
    const double d12 = std::hypot(c2.first - c1.first, c2.second - c1.second);
    EXPECT_NEAR(d12, d01, 0.5);
    const double a01 = std::atan2(c1.second - c0.second, c1.first - c0.first);
    const double a12 = std::atan2(c2.second - c1.second, c2.first - c1.first);
    EXPECT_NEAR(a12 - a01, 0.5, 0.01);
    // One step that Undo takes back whole.
    const int32_t count = Objects();
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Objects(), count - 1);
}

TEST_F(DesignEditingTest, TheSelectionSummaryHasABitForEachPropertyOfTheSelectedObjects)
{
    Open();
    Scene();
    struct Case {
        const char* name;
        std::function<void(DesignObject*)> shape;
        int32_t expected;
    };
    const Case cases[] = {
        {"a plain box: prism, opaque, one end", [](DesignObject*) {}, 0x1011},
        {"translucent", [](DesignObject* o) { o->opacity = 0x8000; }, 0x1021},
        {"transparent", [](DesignObject* o) { o->opacity = 0x0FFF; }, 0x1041},
        {"scaled",
            [](DesignObject* o) {
                o->localTransform->SetScale({F(2), kFixedOne, kFixedOne});
                o->Update();
            },
            0x1211},
        {"end offsets", [](DesignObject* o) { o->endOffsets[1] = F(3); }, 0x1411},
        {"sweep style 3", [](DesignObject* o) { o->sweepStyle = 3; }, 0x2012},
        {"sweep style 4", [](DesignObject* o) { o->sweepStyle = 4; }, 0x5014},
        {"sweep style 5", [](DesignObject* o) { o->sweepStyle = 5; }, 0x6014},
        {"extrusion type 3", [](DesignObject* o) { o->extrusionType = 3; }, 0x9011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignObject* o = AddBox(300, 300, 20, 20, 20);
        c.shape(o);
        SelectObjects(canvas, {o});
        // What the menus read: the view pane's summary.
        EXPECT_EQ(view->GetSelectionState(), c.expected);
    }
    SelectObjects(canvas, {});
    EXPECT_EQ(view->GetSelectionState(), 0);
    RotateObjects(canvas, {first}, {0, 0, F(0.5)}, {F(70), F(-60), 0});
    SelectObjects(canvas, {first});
    EXPECT_EQ(view->GetSelectionState(), 0x1111);
    SelectObjects(canvas, {first, second});
    EXPECT_EQ(view->GetSelectionState(), 0x21111);
    // A group: its own bits and the group bit; Ungroup reads it.
    Chord(VK_CONTROL, 'G');
    std::vector<DesignObject*> sel = SelectedObjects(canvas);
    ASSERT_EQ(sel.size(), 1u);
    ASSERT_TRUE(sel.front()->IsGroup());
    const uint16_t o = sel.front()->GetOpacity();
    const int32_t opacityBit = o >= 0xF000 ? 0x10 : o >= 0x1000 ? 0x20 : 0x40;
    EXPECT_EQ(view->GetSelectionState(), 0x10000 | opacityBit);
    DesignMenu* menu = FindDesignMenu();
    ASSERT_NE(menu, nullptr);
    menu->UpdateItems();
    EXPECT_TRUE(menu->Item(DesignMenu::kUngroup)->flags & 1);
    EXPECT_FALSE(menu->Item(DesignMenu::kGroup)->flags & 1);
}

TEST_F(DesignEditingTest, TheDesignMenuGroupsAndUngroupsTheSelectionWithItsKeys)
{
    Open();
    Scene();
    DesignMenu* menu = FindDesignMenu();
    ASSERT_NE(menu, nullptr);
    menu->UpdateItems();
    EXPECT_FALSE(menu->Item(DesignMenu::kGroup)->flags & 1);
    EXPECT_FALSE(menu->Item(DesignMenu::kUngroup)->flags & 1);
    SelectObjects(canvas, {first, second});
    menu->UpdateItems();
    EXPECT_TRUE(menu->Item(DesignMenu::kGroup)->flags & 1);
    Chord(VK_CONTROL, 'G');
    std::vector<DesignObject*> sel = SelectedObjects(canvas);
    ASSERT_EQ(sel.size(), 1u);
    DesignObject* group = sel.front();
    EXPECT_TRUE(group->IsGroup());
    EXPECT_EQ(group->CountMembers(), 2);
    EXPECT_EQ(Model()->world->root->CountMembers(), 1);
    EXPECT_EQ(first->parent, group);
    // Grouping leaves nothing to undo: Undo is greyed, and the key changes nothing.
    EXPECT_FALSE(UndoEnabled());
    EXPECT_EQ(UndoText(), "Undo");
    const EditingBytes grouped = Saved("grouped.GWX");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Saved("grouped-undone.GWX"), grouped);
    // The grouping is a change of the document all the same.
    EXPECT_TRUE(Model()->IsDirty());
    menu->UpdateItems();
    EXPECT_TRUE(menu->Item(DesignMenu::kUngroup)->flags & 1);
    // The group moves as one, its members with it.
    const FixedPoint3 low = EditingLow(first);
    MoveObjects(canvas, {group}, {F(16), 0, 0});
    EXPECT_EQ(EditingLow(first).x, low.x + F(16));
    // Ctrl+Shift+G ungroups: the members stand in the root again, where the group had them.
    TestKeyDown(VK_SHIFT);
    Chord(VK_CONTROL, 'G');
    TestKeyUp(VK_SHIFT);
    Pump();
    EXPECT_EQ(Model()->world->root->CountMembers(), 2);
    EXPECT_EQ(first->parent, Model()->world->root);
    EXPECT_EQ(EditingLow(first).x, low.x + F(16));
    EXPECT_EQ(SelectedObjects(canvas).size(), 2u);
    EXPECT_EQ(UndoText(), "Undo");
}

TEST_F(DesignEditingTest, AGuideDraggedOutOfARulerIsAChangeOfTheDocument)
{
    Open();
    Preferences* preferences = Model()->GetPreferences();
    preferences->Editor()->flags |= kShowGuides;
    Model()->ApplyPreferences(preferences, 1);
    Pump();
    Model()->SetDirty(0);
    ASSERT_FALSE(Frame()->IsDirty());
    Ruler* ruler = view->GetHorizontalRuler();
    int start = 0, end = 0;
    ruler->EndBox(&start, &end);
    // Along the ruler's band, from its end box to 80 pixels in.
    auto at = [&](int along) {
        POINT p{along, 15};
        ClientToScreen(ruler->GetHWND(), &p);
        return p;
    };
    const POINT a = at(start + 7), m = at((start + 80) / 2), b = at(80);
    TestAdvanceClock(1000);
    TestMouseMove(a.x, a.y);
    TestMouseDown(a.x, a.y);
    Pump();
    TestMouseMove(m.x, m.y);
    Pump();
    TestMouseMove(b.x, b.y);
    TestMouseUp(b.x, b.y);
    Pump();
    ASSERT_EQ(view->MarkerCount(), 1);
    EXPECT_EQ(UndoText(), "Undo Guide");
    EXPECT_TRUE(Frame()->IsDirty());
}

TEST_F(DesignEditingTest, HideAndLockTakeObjectsOutOfTheSelectionAndUnhideAllShowsThemAgain)
{
    Open();
    Scene();
    SelectObjects(canvas, {first, second});
    Chord(VK_CONTROL, 'H');
    EXPECT_TRUE(first->flags & kDesignHidden);
    EXPECT_TRUE(second->flags & kDesignHidden);
    EXPECT_TRUE(SelectedObjects(canvas).empty());
    // Unhide All is no step of its own: the hide stays the one to undo.
    PostFrameCommand(kCommandUnhideAll);
    Pump();
    EXPECT_FALSE(first->flags & kDesignHidden);
    EXPECT_EQ(UndoText(), "Undo Hide");
    SelectObjects(canvas, {second});
    Chord(VK_CONTROL, 'J');
    EXPECT_TRUE(second->flags & kDesignLocked);
    EXPECT_FALSE(first->flags & kDesignLocked);
    Chord(VK_CONTROL, 'Z');
    EXPECT_FALSE(second->flags & kDesignLocked);
    ASSERT_EQ(SelectedObjects(canvas).size(), 1u);
    EXPECT_EQ(SelectedObjects(canvas).front(), second);
}

TEST_F(DesignEditingTest, CopiedObjectsPasteIntoTheNextDocumentWithTheirShapeAndLayer)
{
    Open();
    Scene();
    SelectObjects(canvas, {first, second});
    Chord(VK_CONTROL, 'C');
    FixedPoint3 mn0, mx0, mn1, mx1;
    first->GetExtent(&mn0, &mx0);
    second->GetExtent(&mn1, &mx1);
    // File > New: the changed document is let go without saving.
    Model()->SetDirty(1);
    ScriptBox(IDNO);
    Chord(VK_CONTROL, 'N');
    Attach();
    EXPECT_EQ(Objects(), 1);
    EXPECT_TRUE(child->CanAcceptClipboard());
    Chord(VK_CONTROL, 'V');
    ASSERT_EQ(Objects(), 3);
    std::vector<DesignObject*> pasted = SelectedObjects(canvas);
    ASSERT_EQ(pasted.size(), 2u);
    // The same shapes, moved together by one vector.
    FixedPoint3 a0, b0, a1, b1;
    pasted[0]->GetExtent(&a0, &b0);
    pasted[1]->GetExtent(&a1, &b1);
    EXPECT_EQ(b0.x - a0.x, mx0.x - mn0.x);
    EXPECT_EQ(b1.y - a1.y, mx1.y - mn1.y);
    EXPECT_EQ(a1.x - a0.x, mn1.x - mn0.x);
    EXPECT_EQ(a1.y - a0.y, mn1.y - mn0.y);
    EXPECT_EQ(pasted[0]->GetLayer(), Model()->LayerAt(0));
    // The clipboard stays for another paste.
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(Objects(), 5);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Objects(), 3);
}

TEST_F(DesignEditingTest, AGroupCopiedAndPastedComesBackAsAGroupOfItsMembers)
{
    Open();
    Scene();
    SelectObjects(canvas, {first, second});
    Chord(VK_CONTROL, 'G');
    Chord(VK_CONTROL, 'C');
    Chord(VK_CONTROL, 'V');
    DesignObject* root = static_cast<DesignObject*>(Model()->world->root);
    ASSERT_EQ(root->CountMembers(), 2);
    std::vector<DesignObject*> pasted = SelectedObjects(canvas);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_TRUE(pasted[0]->IsGroup());
    EXPECT_EQ(pasted[0]->CountMembers(), 2);
    EXPECT_EQ(pasted[0]->parent, root);
    EXPECT_EQ(UndoText(), "Undo Paste");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(root->CountMembers(), 1);
    EXPECT_TRUE(SelectedObjects(canvas).empty());
}

TEST_F(DesignEditingTest, ResettingTheRotationIsAStepOfItsOwn)
{
    Open();
    Scene();
    RotateObjects(canvas, {first}, {0, 0, F(0.5)}, {F(70), F(-60), 0});
    ASSERT_TRUE(first->IsRotated());
    const EditingBytes turned = Saved("turned.GWX");
    PostFrameCommand(kCommandUnrotate);
    Pump();
    EXPECT_FALSE(first->IsRotated());
    EXPECT_EQ(UndoText(), "Undo Rotate");
    Chord(VK_CONTROL, 'Z');
    EXPECT_TRUE(first->IsRotated());
    EXPECT_EQ(Saved("turned-again.GWX"), turned);
}

int g_designStripDialogs = 0;
int32_t g_designStripDialogClass = -1;
int DesignStripDialog(PropertySnapshot* snapshot, Document*, int)
{
    g_designStripDialogs++;
    EntityRecord r;
    g_designStripDialogClass = snapshot->attributes1 != nullptr && r.LoadFrom(snapshot->attributes1) == 1
        ? r.class_id
        : -1;
    return 1;
}

TEST_F(DesignEditingTest, TheStripNamesTheEntityClassUnderThePointerAndTheLinkOpensItsProperties)
{
    ASSERT_NO_FATAL_FAILURE(AnArcherUnderTheStrip());
    EntityRecord entity;
    entity.class_id = 217;
    ASSERT_EQ(entity.StoreIn(first->GetAttributes()), 1);
    Pump();
    auto pointTo = [&](double wx, double wy) { PointTo(wx, wy); };
    // The box's outline under the pointer: its edge at x = 40.
    pointTo(40, -60);
    EXPECT_EQ(canvas->GetStripText(), "Geometry");
    EXPECT_EQ(canvas->classShown, first);
    pointTo(215, -160);
    EXPECT_EQ(canvas->GetStripText(), "(Monster) Archer");
    // Empty space empties the strip.
    pointTo(320, -260);
    EXPECT_EQ(canvas->GetStripText(), "");
    EXPECT_EQ(canvas->classShown, nullptr);

    // The entity link: one selected object opens its properties, two open nothing.
    EntityPropertiesDialogHook = DesignStripDialog;
    g_designStripDialogs = 0;
    SelectObjects(canvas, {first, second});
    PostFrameCommand(kCommandEntityProperties);
    Pump();
    EXPECT_EQ(g_designStripDialogs, 0);
    SelectObjects(canvas, {second});
    PostFrameCommand(kCommandEntityProperties);
    Pump();
    EXPECT_EQ(g_designStripDialogs, 1);
    EXPECT_EQ(g_designStripDialogClass, 3);
    EntityPropertiesDialogHook = nullptr;
    EntityClassNameHook = nullptr;

    // Guide flag 16 alone: the strip shows the object's text label instead.
    static const char kLabel[] = "Crate 7";
    ASSERT_EQ(second->GetAttributes()->Add(kAttributeText, "Label", 5, kLabel, sizeof kLabel), 1);
    canvas->SetGuideFlags(uint8_t((canvas->GetGuideFlags() & ~8) | 16));
    pointTo(215, -160);
    EXPECT_EQ(canvas->GetStripText(), "Database Text Label:  Crate 7");
    EXPECT_EQ(canvas->labelShown, second);
    pointTo(40, -60);
    EXPECT_EQ(canvas->GetStripText(), "");
}

// The canvas's strip band as shown on the screen, one pixel per entry.
// The band is the 18 rows right above the horizontal scroll bar, from 75 pixels in.
std::vector<uint32_t> StripBand(DesignCanvas* canvas)
{
    HWND canvasWindow = canvas->GetHWND();
    TestImage shot;
    EXPECT_TRUE(TestCaptureWindow(canvasWindow, &shot));
    RECT window{}, client{};
    GetWindowRect(canvasWindow, &window);
    GetClientRect(canvasWindow, &client);
    POINT origin{0, 0};
    ClientToScreen(canvasWindow, &origin);
    const int dx = origin.x - window.left, dy = origin.y - window.top;
    const RECT& pane = canvas->VisibleRect();
    const int bottom = pane.bottom - GetSystemMetrics(SM_CXHSCROLL);
    // Below the band: the scroll bar, with no canvas rows between.
    EXPECT_EQ(bottom, std::min<LONG>(client.bottom, pane.bottom - GetSystemMetrics(SM_CYHSCROLL)));
    std::vector<uint32_t> band;
    for (int y = bottom - 18; y < bottom; y++)
        for (int x = 75; x < client.right; x++)
            if (x + dx < shot.width && y + dy >= 0 && y + dy < shot.height)
                band.push_back(shot.At(x + dx, y + dy));
    return band;
}

TEST_F(DesignEditingTest, TheStripStaysThroughARepaintOfTheCanvas)
{
    ASSERT_NO_FATAL_FAILURE(AnArcherUnderTheStrip());
    Pump();
    PointTo(215, -160);
    ASSERT_EQ(canvas->GetStripText(), "(Monster) Archer");
    const std::vector<uint32_t> shown = StripBand(canvas);
    ASSERT_FALSE(shown.empty());
    // Framed in black, filled in grey: what the pointer showed is on the screen.
    EXPECT_EQ(shown.front(), 0x000000u);
    EXPECT_NE(std::find(shown.begin(), shown.end(), 0xC0C0C0u), shown.end());

    // A repaint of the whole canvas (the pointer has not moved) draws the same strip again
    // rather than leaving it to the next move, or wiping it.
    InvalidateRect(canvas->GetHWND(), nullptr, TRUE);
    Pump();
    EXPECT_EQ(StripBand(canvas), shown);
    // Its text stays the object's under the pointer, and it goes with the flag.
    EXPECT_EQ(canvas->GetStripText(), "(Monster) Archer");
    canvas->SetGuideFlags(uint8_t(canvas->GetGuideFlags() & ~8));
    InvalidateRect(canvas->GetHWND(), nullptr, TRUE);
    Pump();
    const std::vector<uint32_t> off = StripBand(canvas);
    EXPECT_EQ(std::count(off.begin(), off.end(), 0xC0C0C0u), 0);
    EntityClassNameHook = nullptr;
}

// The strip stands only while it has something to say: before the pointer has shown anything
// and after it left the entity it named, the canvas draws where the strip was, white as the
// rest of the empty view.
TEST_F(DesignEditingTest, TheStripIsThereOnlyWhileItNamesSomething)
{
    ASSERT_NO_FATAL_FAILURE(AnArcherUnderTheStrip());
    InvalidateRect(canvas->GetHWND(), nullptr, TRUE);
    Pump();
    auto pointTo = [&](double wx, double wy) { PointTo(wx, wy, 2); };
    auto greys = [&] {
        const std::vector<uint32_t> band = StripBand(canvas);
        EXPECT_FALSE(band.empty());
        return std::count(band.begin(), band.end(), 0xC0C0C0u);
    };
    EXPECT_EQ(greys(), 0) << "nothing named yet";
    pointTo(215, -160);
    ASSERT_EQ(canvas->GetStripText(), "(Monster) Archer");
    EXPECT_GT(greys(), 100) << "the strip names the entity";
    pointTo(320, -260);
    ASSERT_EQ(canvas->GetStripText(), "");
    EXPECT_EQ(greys(), 0) << "the canvas again where the strip was";
    EntityClassNameHook = nullptr;
}

TEST_F(DesignEditingTest, ADoubleClickedRangeMarkerPutsTheSelectionOnTheDepthRange)
{
    Open();
    Scene();
    DefaultPreferences* range = Model()->GetPreferences()->Defaults();
    range->from.z = F(50);
    range->to.z = F(10);
    const EditingBytes before = Saved("before.GWX");
    // What the ruler asks of its design view on a double click on its range marker.
    view->SnapToRuler(0x10000 | 3);
    FixedPoint3 mn, mx;
    first->GetExtent(&mn, &mx);
    EXPECT_EQ(mn.z, F(10));
    EXPECT_EQ(mx.z, F(50));
    // Only the selection: the other box keeps its ends.
    second->GetExtent(&mn, &mx);
    EXPECT_EQ(mn.z, 0);
    EXPECT_EQ(mx.z, F(50));
    EXPECT_EQ(UndoText(), "Undo Align");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Saved("undone.GWX"), before);
    // An axis the selection is not extruded along changes nothing.
    Undo_NewGroup(kChangeNone);
    view->SnapToRuler(0x10000 | 1);
    EXPECT_EQ(Saved("other-axis.GWX"), before);
}

TEST_F(DesignEditingTest, TheViewCommandsTurnTheViewAndTheOppositeViewSwapsIt)
{
    Open();
    const std::pair<int32_t, int> views[] = {{kCommandViewFront, 3}, {kCommandViewOpposite, 4},
        {kCommandViewOpposite, 3}, {kCommandViewLeft, 6}, {kCommandViewOpposite, 5},
        {kCommandViewBottom, 2}, {kCommandViewTop, 1}};
    for (const auto& [code, orientation] : views) {
        PostFrameCommand(code);
        Pump();
        EXPECT_EQ(canvas->GetViewState()->GetOrientation(), orientation);
    }
}

TEST_F(DesignEditingTest, ARegularOutlineTakesTheSidesAskedForAndGivesThemBackWithUndo)
{
    Open();
    DesignDocument* doc = Model();
    auto* o = static_cast<DesignObject*>(doc->world->NewObject());
    o->Init(doc->world);
    DynArray* hexagon = RegularOutline(6, 20);
    o->MakeExtrusion(3, 1, hexagon, 0, F(10));
    hexagon->Destroy();
    o->SetExtrusionType(3);
    doc->world->root->AddChild(o);
    o->SetLayer(doc->LayerAt(0), 1);
    o->Update();
    SelectObjects(canvas, {o});
    EXPECT_EQ(SetSelectionSides(canvas, 2, 1), 0); // fewer than three: nothing
    EXPECT_EQ(o->outline->GetCount(), 6);
    EXPECT_EQ(SetSelectionSides(canvas, 8, 1), 1);
    EXPECT_EQ(o->outline->GetCount(), 8);
    EXPECT_EQ(UndoText(), "Undo Reshape");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(o->outline->GetCount(), 6);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(o->outline->GetCount(), 8);
}

TEST_F(DesignEditingTest, ATextureGoesOnBothSidesOfTheSelectionAndUndoTakesItOff)
{
    // Outlives the objects: they drop their textures as they go.
    static TextureEntry texture;
    Open();
    Scene();
    SelectObjects(canvas, {first, second});
    EXPECT_EQ(ApplySelectionTexture(canvas, &texture), 1);
    for (DesignObject* o : {first, second}) {
        EXPECT_EQ(o->GetTexture(0), &texture);
        EXPECT_EQ(o->GetTexture(2), &texture);
    }
    EXPECT_EQ(UndoText(), "Undo Texture");
    Chord(VK_CONTROL, 'Z');
    for (DesignObject* o : {first, second}) {
        EXPECT_EQ(o->GetTexture(0), nullptr);
        EXPECT_EQ(o->GetTexture(2), nullptr);
    }
    EXPECT_EQ(SelectedObjects(canvas).size(), 2u);
}

TEST_F(DesignEditingTest, ADragsEditIsRecordedAsOneStepOverItsObjects)
{
    Open();
    Scene();
    const EditingBytes before = Saved("before.GWX");
    // A vertex drag as the Select tool commits it: code 9 on handle 2 of both boxes.
    const int r = RecordObjectEdit(canvas, "Reshape", {first, second}, [](ChangeGroup* group) {
        auto* vertex = static_cast<VectorChange*>(MakeChangeRecord(group, 9));
        if (vertex == nullptr)
            return -1;
        vertex->SetValues({0, 0, 0}, {F(8), F(4), 0});
        vertex->SetSubIndex(2);
        return 0;
    });
    EXPECT_EQ(r, 0);
    const EditingBytes after = Saved("after.GWX");
    EXPECT_NE(after, before);
    EXPECT_EQ(SelectedObjects(canvas).size(), 2u);
    EXPECT_EQ(UndoText(), "Undo Reshape");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Saved("undone.GWX"), before);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Saved("redone.GWX"), after);
    // A drag that makes no record leaves no step to undo.
    EXPECT_EQ(RecordObjectEdit(canvas, "Move", {first}, [](ChangeGroup*) { return 0; }), -1);
    EXPECT_EQ(UndoText(), "Undo");
    EXPECT_EQ(Saved("nothing.GWX"), after);
}

// Memory runs out once the edit's step holds the records of its first object: the second
// object's records cannot be had, so the edit fails before it changes anything. Refused once.
bool g_failedEditRefused = false;

bool RefuseTheSecondTarget(size_t)
{
    ChangeGroup* step = Undo_CurrentGroup();
    if (g_failedEditRefused || step == nullptr || step->GetKind() != kChangeModel
        || step->CountLists() == 0)
        return false;
    g_failedEditRefused = true;
    return true;
}

struct FailedEditCase {
    const char* name;
    std::function<void(DesignEditingCaseTest&)> edit;
    // Made before the document is saved for the comparison.
    std::function<void(DesignEditingCaseTest&)> prepare = nullptr;
};

const FailedEditCase kFailedEditCases[] = {
    {"nudge", [](EditingStep t) { t.PressKey(VK_RIGHT); }},
    {"delete", [](EditingStep) { PostFrameCommand(kCommandDelete); }},
    {"copy and paste",
        [](EditingStep t) {
            t.Chords(VK_CONTROL, 'C');
            t.Chords(VK_CONTROL, 'V');
        }},
    {"duplicate", [](EditingStep t) { t.Chords(VK_CONTROL, 'D'); }},
    {"hide", [](EditingStep t) { t.Chords(VK_CONTROL, 'H'); }},
    {"flip", [](EditingStep) { PostFrameCommand(kCommandFlip); }},
    {"smooth shading", [](EditingStep) { PostFrameCommand(kCommandSmoothShading); }},
    {"translucent", [](EditingStep) { PostFrameCommand(kCommandTranslucent); }},
    {"colour bar's colour",
        [](EditingStep t) {
            t.View()->colour = RGB16{0x1200, 0x3400, 0x5600};
            PostFrameCommand(kCommandColor);
        }},
    {"scale reset", [](EditingStep) { PostFrameCommand(kCommandUnscale); }},
    {"cone", [](EditingStep) { PostFrameCommand(kCommandConical); }},
    {"align to the depth range", [](EditingStep t) { t.View()->SnapToRuler(0x10000 | 3); },
        [](EditingStep t) {
            DefaultPreferences* range = t.Doc()->GetPreferences()->Defaults();
            range->from.z = F(50);
            range->to.z = F(10);
        }},
    {"resize",
        [](EditingStep t) {
            ResizeObjects(
                t.Canvas(), {t.First(), t.Second()}, {F(2), F(1.5), kFixedOne}, {F(40), F(-80), 0});
        }},
};

TEST_F(DesignEditingCaseTest, AnEditThatFailsLeavesTheDocumentAndNoStepToUndo)
{
    for (const FailedEditCase& c : kFailedEditCases) {
        SCOPED_TRACE(c.name);
        Open();
        Scene();
        SelectObjects(canvas, {first, second});
        if (c.prepare)
            c.prepare(*this);
        Undo_Clear();
        Pump();
        const EditingBytes before = Saved("before.GWX");
        g_failedEditRefused = false;
        BlockAllocFailHook = RefuseTheSecondTarget;
        c.edit(*this);
        Pump();
        BlockAllocFailHook = nullptr;
        EXPECT_TRUE(g_failedEditRefused);
        EXPECT_EQ(Saved("failed.GWX"), before);
        // No Undo item for an edit that was never made, and Undo changes nothing.
        EXPECT_FALSE(UndoEnabled());
        EXPECT_EQ(UndoText(), "Undo");
        Chord(VK_CONTROL, 'Z');
        EXPECT_EQ(Saved("undone.GWX"), before);
        Stop();
        Undo_Clear();
    }
}

TEST(DesignClipboardRecord, ObjectsTravelBetweenTwoDocumentsInTheUnitOfEach)
{
    TextureIO::Init();
    auto* from = new DesignDocument;
    auto* to = new DesignDocument;
    ASSERT_EQ(from->Init(), 0);
    ASSERT_EQ(to->Init(), 0);
    auto* o = static_cast<DesignObject*>(from->world->NewObject());
    o->Init(from->world);
    DynArray* outline = OutlineList({{0, 0}, {0, 10}, {20, 10}, {20, 0}});
    o->MakeExtrusion(3, 1, outline, 0, F(8));
    outline->Destroy();
    from->world->root->AddChild(o);
    o->SetLayer(from->LayerAt(0), 1);
    o->Update();
    // The second document counts in units twice as large: the pasted box is half as long.
    ASSERT_NE(from->world->root->GetUnit(), nullptr);
    ModelUnit half;
    half.SetScale(from->world->root->GetUnit()->GetScale() * 2);
    to->world->root->RescaleToUnit(&half);

    ChunkStream clip(1);
    ASSERT_EQ(CopyObjectsToClipboard(&clip, from, {o}), 0);
    std::vector<DesignObject*> read;
    ASSERT_EQ(ReadObjectsFromClipboard(&clip, to, &read), 0);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->world, to->world);
    FixedPoint3 mn, mx;
    read[0]->GetExtent(&mn, &mx);
    EXPECT_NEAR(FixedToDouble(mx.x - mn.x), 10.0, 0.01);
    EXPECT_NEAR(FixedToDouble(mx.z - mn.z), 4.0, 0.01);
    // The source keeps no unit of its own from the copy.
    EXPECT_EQ(o->unit, nullptr);
    // A read leaves the clipboard whole: it reads again.
    std::vector<DesignObject*> again;
    EXPECT_EQ(ReadObjectsFromClipboard(&clip, to, &again), 0);
    EXPECT_EQ(again.size(), 1u);
    for (DesignObject* r : read)
        r->Destroy();
    for (DesignObject* r : again)
        r->Destroy();
    // Copying nothing empties the clipboard and answers 1; reading it then finds nothing.
    EXPECT_EQ(CopyObjectsToClipboard(&clip, from, {}), 1);
    EXPECT_EQ(ReadObjectsFromClipboard(&clip, to, &read), 1);
    EXPECT_TRUE(read.empty());
    // The record alone goes the way its stream goes: written from the list, read into it.
    ChunkStream record(1);
    std::vector<DesignObject*> listed{o};
    ASSERT_EQ(TransferClipboard(&record, from, &listed), 0);
    EXPECT_EQ(listed, std::vector<DesignObject*>{o}) << "writing leaves the list as it was";
    record.SetMode(0);
    record.Seek(0);
    std::vector<DesignObject*> back;
    ASSERT_EQ(TransferClipboard(&record, to, &back), 0);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_NE(back[0], o);
    EXPECT_EQ(back[0]->world, to->world);
    back[0]->Destroy();
    std::vector<DesignObject*> none;
    ChunkStream empty(1);
    EXPECT_EQ(TransferClipboard(&empty, from, &none), 1) << "nothing to write";
    from->Destroy();
    to->Destroy();
    TextureIO::Destroy();
}

// A good record's bytes, then changed as an attacker would.
struct CraftedClipCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> craft;
};

void CraftedPut32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The offset of the first chunk with this tag after the check word, or 0.
size_t CraftedFind(const std::vector<uint8_t>& b, const char* tag)
{
    for (size_t i = 4; i + 4 <= b.size(); i++)
        if (std::equal(tag, tag + 4, b.begin() + long(i)))
            return i;
    return 0;
}

const CraftedClipCase kCraftedClipCases[] = {
    {"cut in the middle", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
    {"cut inside a chunk header", [](std::vector<uint8_t>& b) {
         b.resize(CraftedFind(b, "PRSM") + 6);
     }},
    {"an object chunk longer than the record", [](std::vector<uint8_t>& b) {
         CraftedPut32(b, CraftedFind(b, "PRSM") + 4, 0x7FFFFFF0);
     }},
    {"an object chunk of negative length", [](std::vector<uint8_t>& b) {
         CraftedPut32(b, CraftedFind(b, "PRSM") + 4, 0xFFFFFFF8);
     }},
    {"an outline with a huge point count", [](std::vector<uint8_t>& b) {
         const size_t poly = CraftedFind(b, "POLY");
         ASSERT_NE(poly, 0u);
         // Every word of the outline's body claims a vast number of points.
         for (size_t i = poly + 8; i + 4 <= b.size() && i < poly + 24; i += 4)
             CraftedPut32(b, i, 0x7FFFFFFF);
     }},
    {"a group chunk holding a shape's body", [](std::vector<uint8_t>& b) {
         const size_t at = CraftedFind(b, "PRSM");
         std::copy_n("PGRP", 4, b.begin() + long(at));
     }},
    {"bytes after the last chunk", [](std::vector<uint8_t>& b) {
         b.push_back(0x41);
         b.push_back(0x42);
     }},
};

TEST_F(DesignEditingTest, ACraftedClipboardRecordIsRefusedWithAnAlertAndChangesNothing)
{
    Open();
    Scene();
    ChunkStream* clip = GetClipboardStream();
    ASSERT_NE(clip, nullptr);
    Chord(VK_CONTROL, 'C');
    int32_t size = 0;
    clip->GetSize(&size);
    ASSERT_GT(size, 16);
    std::vector<uint8_t> good(static_cast<size_t>(size));
    clip->SetMode(0);
    clip->Seek(0);
    ASSERT_EQ(clip->TransferBytes(good.data(), size), 0);
    clip->Seek(size);
    for (const CraftedClipCase& c : kCraftedClipCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.craft(bytes);
        clip->SetMode(1);
        clip->Seek(0);
        clip->SetSize(0);
        ASSERT_EQ(clip->TransferBytes(bytes.data(), int32_t(bytes.size())), 0);
        ClearBoxLog();
        const int32_t objects = Objects();
        Chord(VK_CONTROL, 'V');
        EXPECT_EQ(Objects(), objects);
        const std::vector<std::string> alerts = Alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], "The clipboard holds no objects that can be pasted.");
        // The selection is the one before.
        ASSERT_EQ(SelectedObjects(canvas).size(), 1u);
        EXPECT_EQ(SelectedObjects(canvas).front(), first);
    }
    // A record of another kind (surface features) is not offered to the view at all.
    std::vector<uint8_t> features = good;
    std::copy_n("FEAT", 4, features.begin());
    clip->SetMode(1);
    clip->Seek(0);
    clip->SetSize(0);
    ASSERT_EQ(clip->TransferBytes(features.data(), int32_t(features.size())), 0);
    EXPECT_EQ(child->CanAcceptClipboard(), 0);
    ClearBoxLog();
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(Objects(), 3);
    EXPECT_TRUE(Alerts().empty());
    // The good record still pastes.
    clip->SetMode(1);
    clip->Seek(0);
    clip->SetSize(0);
    ASSERT_EQ(clip->TransferBytes(good.data(), int32_t(good.size())), 0);
    EXPECT_EQ(child->CanAcceptClipboard(), 1);
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(Objects(), 4);
    EXPECT_TRUE(Alerts().empty());
}

TEST(DesignPastePlacement, TheBoxComesToTheTargetOnTheGridAndStaysInsideTheModel)
{
    auto f2 = [](double x, double y) { return FixedPoint2{F(x), F(y)}; };
    // A box 10 wide centred on (5, 5) brought to (103, 47) on a grid of 8: snapped moves.
    FixedPoint3 m = PlacementMove({0, 0, 0}, {F(10), F(10), F(4)}, f2(103, 47), F(8), F(8));
    EXPECT_EQ(m.x, F(96));
    EXPECT_EQ(m.y, F(40));
    EXPECT_EQ(m.z, 0);
    // A zero grid step leaves the move unsnapped instead of dividing by it.
    m = PlacementMove({0, 0, 0}, {F(10), F(10), F(4)}, f2(103.5, 47.25), 0, 0);
    EXPECT_EQ(m.x, F(98.5));
    EXPECT_EQ(m.y, F(42.25));
    // Near the edge of the range the box stays two grid steps inside it.
    m = PlacementMove({0, 0, 0}, {F(100), F(100), F(4)}, f2(32760, -32760), F(16), F(16));
    EXPECT_LE(FixedToDouble(m.x) + 100, 32767 - 32);
    EXPECT_GE(FixedToDouble(m.y), -32767 + 32);
    // A box reaching past the far depth comes back inside it.
    m = PlacementMove({0, 0, F(32750)}, {F(10), F(10), F(32760)}, f2(0, 0), 0, F(8));
    EXPECT_LE(32760 + FixedToDouble(m.z), 32767 - 16);
}

} // namespace
