// The surface editor's Surface Properties dialog and hover labels in the running editor: the
// dialog opened by a double click on a decal and by a right click on the bare wall, values typed,
// Apply, OK and Cancel; each applied change is one step that Undo takes back byte for byte;
// wrong values are refused with a message and change nothing.
#include "tests/editors/SurfaceShellFixture.h"
#include "tests/framework/DialogSteps.h"
#include "support/WaitUntil.h"

#include "editors/DesignWindow.h"
#include "editors/EditorHooks.h"
#include "editors/SurfaceCanvas.h"
#include "editors/SurfacePane.h"
#include "editors/SurfaceWindowChild.h"
#include "platform/PortDrawing.h"
#include "tests/editors/SurfacePaletteButtons.h"
#include "editors/dialogs/SurfacePropertiesDialog.h"
#include "framework/DocumentFrames.h"
#include "framework/InfoLine.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/DocumentFile.h"
#include "model/FeatureOutline.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "win32/golden_util.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

template <typename Placed>
SurfaceTexturePlacement SurfacePropsPlacement(const Placed* p)
{
    return {p->textureOffsetX, p->textureOffsetY, p->textureRotation, p->textureScaleX,
        p->textureScaleY};
}

std::string SurfacePropsText(HWND w)
{
    char text[256] = {};
    if (w)
        GetWindowTextA(w, text, sizeof text);
    return text;
}

class SurfacePropsTest : public SurfaceShellTest {
protected:
    void TearDown() override
    {
        dialogsteps::Clear();
        SurfaceShellTest::TearDown();
    }
    // The surface editor on the long face of a wall 128 units along x, 16 thick, 96 high, with
    // a decal drawn on it with the Rectangle tool; the Select tool is on again.
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        ASSERT_NO_FATAL_FAILURE(AddWall());
        DesignDocument* d = Model();
        pane = OpenSurfaceEditor(d, wall, face);
        ASSERT_NE(pane, nullptr);
        Pump();
        surface = pane->GetTarget();
        ASSERT_NE(surface, nullptr);
        // Snapping off: the decal stands where it was dragged.
        d->GetPreferences()->Editor()->flags &= ~kSnapToGrid;
        pane->ApplyPreferences(d->GetPreferences(), 1);
        Pump();
        Button(1);
        Drag(At(0.2, 0.2), At(0.4, 0.6));
        ASSERT_EQ(pane->GetCanvas()->Selection().size(), 1u);
        decal = pane->GetCanvas()->Selection()[0];
        Button(0);
        ASSERT_EQ(pane->GetTool(), kSurfaceToolSelect);
        Undo_Clear();
        d->SetDirty(0);
    }
    POINT At(double fx, double fy)
    {
        const IntRect b = surface->GetEditorBounds();
        const FixedPoint2 p = {Fixed(std::lround((b.left + fx * (b.right - b.left)) * 65536.0)),
            Fixed(std::lround((b.bottom + fy * (b.top - b.bottom)) * 65536.0))};
        const POINT local = pane->GetCanvas()->PlaneToPane(p);
        RECT w;
        GetWindowRect(pane->GetCanvas()->GetHWND(), &w);
        return POINT{w.left + local.x, w.top + local.y};
    }
    // A control of the editor by its place in the list of SurfaceControl.
    void Button(int index)
    {
        const POINT at = SurfaceControlPoint(pane, SurfaceControl(index));
        ASSERT_GE(at.x, 0) << "control " << index << " is on the screen";
        TestClick(at.x, at.y);
        Pump();
    }
    void Undo()
    {
        Chord(VK_CONTROL, 'Z');
        Pump();
    }
    // The document as it is saved.
    std::string Saved()
    {
        const std::string path = (dir / "saved.gwx").string();
        EXPECT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 1), 0);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A double click with the Select tool, as a person makes it (the last click was in another
    // window, so these two make the pair).
    void DoubleClick(POINT at)
    {
        TestMouseMove(at.x, at.y);
        TestClick(at.x, at.y);
        TestClick(at.x, at.y);
    }
    static SurfacePropertiesDialog* Dialog()
    {
        return dynamic_cast<SurfacePropertiesDialog*>(ModalDialog::Current());
    }
    static HWND Item(int id)
    {
        SurfacePropertiesDialog* d = Dialog();
        Control* c = d != nullptr ? d->Item(id) : nullptr;
        return c != nullptr ? c->GetWindow() : nullptr;
    }
    static void ClickItem(int id)
    {
        HWND w = Item(id);
        ASSERT_NE(w, nullptr) << id;
        RECT r{};
        GetWindowRect(w, &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Replaces a field's text as typed: click, to the end, erase, type.
    static void TypeInto(int id, const char* text)
    {
        HWND w = Item(id);
        ASSERT_NE(w, nullptr) << id;
        ClickItem(id);
        TestKeyPress(VK_END);
        for (int n = GetWindowTextLengthA(w); n >= 0; n--)
            TestKeyPress(VK_BACK);
        TestTypeText(text);
    }
    static std::vector<std::string> FieldTexts()
    {
        std::vector<std::string> texts;
        for (int id : {kSurfaceOffsetXField, kSurfaceOffsetYField, kSurfaceRotationField,
                 kSurfaceScaleXField, kSurfaceScaleYField})
            texts.push_back(SurfacePropsText(Item(id)));
        return texts;
    }

    SurfacePane* pane = nullptr;
    DesignSurface* surface = nullptr;
    DesignFeature* decal = nullptr;
};

TEST_F(SurfacePropsTest, ADoubleClickedDecalGetsItsTexturePlacedAsOneStepThatUndoTakesBack)
{
    Open();
    decal->textureScaleX = 1.0 / 3.0;
    const SurfaceTexturePlacement was = SurfacePropsPlacement(decal);
    const std::string before = Saved();
    std::vector<std::string> shown;
    std::string caption;
    RunDialog([this] { DoubleClick(At(0.3, 0.4)); },
        {
            [&] {
                ASSERT_NE(Dialog(), nullptr);
                caption = SurfacePropsText(Dialog()->GetWindow()->GetHWND());
                shown = FieldTexts();
                TypeInto(kSurfaceOffsetXField, "16");
                TypeInto(kSurfaceRotationField, "-45");
                TypeInto(kSurfaceScaleYField, "2.5");
            },
            [] { ClickItem(kSurfaceOkButton); },
        });
    EXPECT_EQ(caption, "Surface Properties");
    // A scale shows four decimals at most; the field left alone keeps the exact value.
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "0", "0", "0.3333", "1.0"}));
    EXPECT_EQ(pane->GetCanvas()->Selection(), std::vector<DesignFeature*>{decal});
    const SurfaceTexturePlacement placed{16, 0, -45, 1.0 / 3.0, 2.5};
    EXPECT_TRUE(SurfacePropsPlacement(decal) == placed);
    EXPECT_TRUE(SurfacePropsPlacement(surface) == SurfaceTexturePlacement{}) << "the wall's own";
    EXPECT_TRUE(Model()->IsDirty());
    ASSERT_NE(Undo_CurrentGroup(), nullptr);
    EXPECT_STREQ(Undo_CurrentGroup()->GetName(), "Surface Properties");
    const std::string after = Saved();
    EXPECT_NE(after, before);

    // Undo gives back the document exactly as it was; a second Undo does the change again.
    Undo();
    EXPECT_TRUE(SurfacePropsPlacement(decal) == was);
    EXPECT_EQ(Saved(), before);
    Undo();
    EXPECT_TRUE(SurfacePropsPlacement(decal) == placed);
    EXPECT_EQ(Saved(), after);

    // The saved placement is the one read back.
    const std::string path = (dir / "placed.gwx").string();
    ASSERT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 1), 0);
    DesignDocument* back = nullptr;
    ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
    ASSERT_NE(back, nullptr);
    ModelObject* wallBack = back->world->root->GetMember(0);
    Surface* faceBack = nullptr;
    for (int32_t k = 0; wallBack != nullptr && k < wallBack->CountSurfaces(); k++)
        if (wallBack->GetSurface(k) != nullptr && wallBack->GetSurface(k)->CountFeatures(1) == 1)
            faceBack = wallBack->GetSurface(k);
    ASSERT_NE(faceBack, nullptr);
    EXPECT_TRUE(SurfacePropsPlacement(faceBack->GetFeature(1, 0)) == placed);
    delete back;
}

TEST_F(SurfacePropsTest, ARightClickOnTheBareWallAppliesToTheSurfaceAndCancelPutsItBack)
{
    Open();
    const std::string before = Saved();
    std::vector<std::string> shown;
    SurfaceTexturePlacement applied;
    std::string appliedName;
    bool openAfterApply = false;
    RunDialog(
        [this] {
            const POINT at = At(0.8, 0.8);
            TestMouseMove(at.x, at.y);
            TestClick(at.x, at.y, 1);
        },
        {
            [&] {
                shown = FieldTexts();
                TypeInto(kSurfaceOffsetXField, "-12");
                TypeInto(kSurfaceOffsetYField, "24");
                TypeInto(kSurfaceScaleXField, "0.5");
            },
            [] { ClickItem(kSurfaceApplyButton); },
            [&] {
                // Applied at once, the dialog still open.
                applied = SurfacePropsPlacement(surface);
                appliedName = Undo_CurrentGroup() ? Undo_CurrentGroup()->GetName() : "";
                openAfterApply = Dialog() != nullptr;
                ClickItem(kSurfaceCancelButton);
            },
        });
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "0", "0", "1.0", "1.0"}));
    EXPECT_TRUE(pane->GetCanvas()->IsSurfaceSelected());
    EXPECT_TRUE(pane->GetCanvas()->Selection().empty());
    EXPECT_TRUE(openAfterApply);
    EXPECT_TRUE((applied == SurfaceTexturePlacement{-12, 24, 0, 0.5, 1.0}));
    EXPECT_EQ(appliedName, "Surface Properties");
    EXPECT_TRUE(SurfacePropsPlacement(decal) == SurfaceTexturePlacement{}) << "the decal's own";
    // Cancel takes back what Apply put on, as a step of its own.
    EXPECT_TRUE(SurfacePropsPlacement(surface) == SurfaceTexturePlacement{});
    EXPECT_EQ(Saved(), before);
    Undo();
    EXPECT_TRUE(SurfacePropsPlacement(surface) == applied);

    // Esc is Cancel; with nothing applied nothing changes and no step is made.
    Undo_Clear();
    RunDialog(
        [this] {
            const POINT at = At(0.8, 0.8);
            TestClick(at.x, at.y, 1);
        },
        {
            [] { TypeInto(kSurfaceRotationField, "90"); },
            [] { TestKeyPress(VK_ESCAPE); },
        });
    EXPECT_TRUE(SurfacePropsPlacement(surface) == applied);
    EXPECT_EQ(Undo_CurrentGroup(), nullptr);
}

// A wrong value typed into a field, and what the editor says to it.
struct SurfacePropsWrongCase {
    int field;
    const char* typed;
    const char* alert;
};

TEST_F(SurfacePropsTest, AWrongValueIsRefusedWithAMessageAndChangesNothing)
{
    Open();
    const std::string before = Saved();
    const SurfacePropsWrongCase cases[] = {
        {kSurfaceOffsetXField, "1x", "X Offset out of range. (-32768 to 32767)"},
        {kSurfaceOffsetYField, "40000", "Y Offset out of range. (-32768 to 32767)"},
        {kSurfaceRotationField, "12.5", "Rotation out of range. (-32768 to 32767)"},
        {kSurfaceScaleXField, "0", "X Scale cannot be 0."},
        {kSurfaceScaleYField, "0.0", "Y Scale cannot be 0."},
        {kSurfaceScaleXField, "two", "X Scale out of range. (-1000.0000 to 1000.0000)"},
    };
    for (const SurfacePropsWrongCase& c : cases) {
        SCOPED_TRACE(c.typed);
        ClearBoxLog();
        bool stillOpen = false;
        std::string kept;
        RunDialog([this] { DoubleClick(At(0.3, 0.4)); },
            {
                [&] { TypeInto(c.field, c.typed); },
                [] { ClickItem(kSurfaceOkButton); },
                [&] {
                    stillOpen = Dialog() != nullptr;
                    kept = SurfacePropsText(Item(c.field));
                    // (The OK button still holds the pointer it took when the alert came.)
                    TestKeyPress(VK_ESCAPE);
                },
            });
        const std::vector<std::string> alerts = Alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0], c.alert);
        EXPECT_TRUE(stillOpen) << "OK did not close the dialog over a wrong value";
        // The field has its last good text back.
        EXPECT_EQ(kept, c.field >= kSurfaceScaleXField ? "1.0" : "0");
        EXPECT_TRUE(SurfacePropsPlacement(decal) == SurfaceTexturePlacement{});
        EXPECT_EQ(Undo_CurrentGroup(), nullptr);
        EXPECT_EQ(Saved(), before);
    }
}

TEST_F(SurfacePropsTest, TheDialogMatchesItsReviewedPicture)
{
    Open();
    decal->textureOffsetX = 8;
    decal->textureRotation = 30;
    decal->textureScaleX = 2.0;
    TestImage picture{};
    RunDialog([this] { DoubleClick(At(0.3, 0.4)); },
        {
            [&] { picture = golden::WindowPicture(Dialog()->GetWindow()->GetHWND()); },
            [] { ClickItem(kSurfaceCancelButton); },
        });
    golden::Compare(picture, "surface_properties_dialog.png");
}

TEST_F(SurfacePropsTest, ThePointerShowsTheEditorsHelpAndTheLabelOfWhatItIsOver)
{
    Open();
    auto pointTo = [this](POINT at) {
        TestMouseMove(at.x, at.y);
        Pump();
    };
    const std::string help
        = "The Surface Editor allows you to edit features on the object surface. ";
    pointTo(At(0.7, 0.7));
    EXPECT_EQ(std::string(Frame()->InfoLineText()), help);
    {
        POINT local = At(0.7, 0.7);
        ScreenToClient(pane->GetCanvas()->GetHWND(), &local);
        const RECT area = pane->GetCanvas()->InfoTextArea();
        EXPECT_EQ(area.left, local.x - 8);
        EXPECT_EQ(area.bottom, local.y + 8);
        EXPECT_EQ(area.right - area.left, 16);
        EXPECT_EQ(area.bottom - area.top, 16);
    }
    // The labels are off by default: no strip.
    EXPECT_EQ(pane->GetCanvas()->GetLabelText(), "");

    static const char kDecalLabel[] = "Door sign";
    static const char kWallLabel[] = "North wall";
    if (decal->attributes == nullptr)
        decal->attributes = new AttributeList();
    ASSERT_EQ(decal->attributes->Add(kAttributeText, "Label", 5, kDecalLabel, sizeof kDecalLabel), 1);
    ASSERT_EQ(surface->GetAttributes()->Add(
                  kAttributeText, "Label", 5, kWallLabel, sizeof kWallLabel - 1),
        1);
    Model()->GetPreferences()->Editor()->flags |= 0x80;
    pointTo(At(0.3, 0.4));
    EXPECT_EQ(pane->GetCanvas()->GetLabelText(), "Label: Door sign");
    pointTo(At(0.8, 0.8));
    EXPECT_EQ(pane->GetCanvas()->GetLabelText(), "Database Text Label:  North wall");
    EXPECT_EQ(std::string(Frame()->InfoLineText()), help);

    // The strip stands at the foot of the pane, over its scroll bar, grey with the label in
    // black over it.
    RECT w;
    GetWindowRect(pane->GetCanvas()->GetHWND(), &w);
    const RECT& r = pane->GetCanvas()->VisibleRect();
    const int bar = pane->GetCanvas()->GetHScrollBar() != nullptr ? GetScrollThumbHeight() : 0;
    TestImage shot{};
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    int dark = 0, grey = 0;
    for (int y = r.bottom - bar - 16; y < r.bottom - bar - 2; y++)
        for (int x = r.left + 77; x < r.left + 260; x++) {
            const uint32_t p = shot.At(w.left + x, w.top + y) & 0xFFFFFF;
            dark += p == 0;
            grey += p == 0xC0C0C0;
        }
    EXPECT_GT(dark, 40) << "the label's letters";
    EXPECT_GT(grey, 1000) << "the strip's ground";
    // Showing the strip leaves the rest of the pane as it was: the bare wall still shows.
    const POINT wallPoint = At(0.8, 0.5);
    EXPECT_NE(shot.At(wallPoint.x, wallPoint.y) & 0xFFFFFF, 0u);

    // Off the wall the strip is empty.
    RECT c;
    GetWindowRect(pane->GetCanvas()->GetHWND(), &c);
    pointTo(POINT{c.left + 4, c.top + r.top + 4});
    EXPECT_EQ(pane->GetCanvas()->GetLabelText(), "");
}

// A page or picture the canvas is drawn into, as Print and the picture exports do.
struct SurfacePropsPicturePort : K_Offscreen {
    int Open() override { return BeginDraw(); }
    int Close() override
    {
        EndDraw();
        return 0;
    }
};

// The canvas drawn into a port of the kind, one 0xRRGGBB entry per pixel. The port is twice the
// pane's size, so that a page shows the whole pane at the screen's scale.
std::vector<uint32_t> SurfacePropsDrawn(SurfaceCanvas* canvas, int32_t kind)
{
    const RECT& pane = canvas->VisibleRect();
    RECT bounds{0, 0, 2 * (pane.right - pane.left), 2 * (pane.bottom - pane.top)};
    auto* port = new SurfacePropsPicturePort();
    std::vector<uint32_t> pixels;
    if (port->Init(&bounds, 32, nullptr, 0, 1) != 0) {
        ADD_FAILURE() << "no picture port";
        port->Dispose();
        return pixels;
    }
    port->SetKind(kind);
    EXPECT_EQ(canvas->DrawIntoPort(port), 0);
    for (int y = 0; y < bounds.bottom; y++)
        for (int x = 0; x < bounds.right; x++) {
            const RGB16 c = port->GetPixel(x, y);
            pixels.push_back(
                uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8));
        }
    port->Dispose();
    return pixels;
}

TEST_F(SurfacePropsTest, TheLabelStripStaysOnTheScreenButStaysOutOfPrintsAndPictures)
{
    Open();
    static const char kDecalLabel[] = "Door sign";
    if (decal->attributes == nullptr)
        decal->attributes = new AttributeList();
    ASSERT_EQ(
        decal->attributes->Add(kAttributeText, "Label", 5, kDecalLabel, sizeof kDecalLabel), 1);
    int32_t& flags = Model()->GetPreferences()->Editor()->flags;
    flags |= 0x80;
    const POINT over = At(0.3, 0.4);
    TestMouseMove(over.x, over.y);
    Pump();
    SurfaceCanvas* canvas = pane->GetCanvas();
    ASSERT_EQ(canvas->GetLabelText(), "Label: Door sign");

    // On the screen a repaint of the whole pane draws the strip again, as it was.
    RECT w;
    GetWindowRect(canvas->GetHWND(), &w);
    // The strip's place: the foot of the pane less its scroll bars, from 75 pixels in.
    RECT strip = canvas->VisibleRect();
    if (canvas->GetHScrollBar() != nullptr)
        strip.bottom -= GetScrollThumbHeight();
    if (canvas->GetVScrollBar() != nullptr)
        strip.right -= GetScrollThumbHeight();
    auto band = [&] {
        TestImage shot{};
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        std::vector<uint32_t> pixels;
        for (int y = strip.bottom - 18; y < strip.bottom; y++)
            for (int x = strip.left + 75; x < strip.right; x++)
                pixels.push_back(shot.At(w.left + x, w.top + y) & 0xFFFFFF);
        return pixels;
    };
    const std::vector<uint32_t> shown = band();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0u) << "the strip's frame";
    EXPECT_GT(std::count(shown.begin(), shown.end(), 0xC0C0C0u), 1000) << "the strip's ground";
    InvalidateRect(canvas->GetHWND(), nullptr, TRUE);
    Pump();
    EXPECT_TRUE(band() == shown) << "the strip as the pointer left it";

    // A printed page or an exported picture is the same with the labels on as with them off:
    // the pointer's strip is no part of the surface.
    for (const int32_t kind : {int32_t(kPortPrintJob), int32_t(kPortPicture)}) {
        SCOPED_TRACE(kind);
        flags |= 0x80;
        const std::vector<uint32_t> labelled = SurfacePropsDrawn(canvas, kind);
        flags &= ~0x80;
        const std::vector<uint32_t> bare = SurfacePropsDrawn(canvas, kind);
        ASSERT_EQ(labelled.size(), bare.size());
        EXPECT_GT(std::count(bare.begin(), bare.end(), 0xB0B0A0u), 1000) << "the wall was drawn";
        size_t differing = 0;
        for (size_t i = 0; i < bare.size(); i++)
            differing += labelled[i] != bare[i];
        EXPECT_EQ(differing, 0u) << "pixels the pointer's strip put in";
    }
    // Drawing the pictures left the strip as it was on the screen.
    flags |= 0x80;
    EXPECT_EQ(canvas->GetLabelText(), "Label: Door sign");
    InvalidateRect(canvas->GetHWND(), nullptr, TRUE);
    Pump();
    EXPECT_TRUE(band() == shown) << "the strip as the pointer left it";
}

// The handles of a selected feature or of the selected surface are for the pointer: a printed
// page or an exported picture of the surface is the same with them selected as without, while
// the same drawing for the screen shows them.
TEST_F(SurfacePropsTest, SelectionHandlesStayOutOfPrintsAndPictures)
{
    Open();
    SurfaceCanvas* canvas = pane->GetCanvas();
    // Open() leaves the decal it drew selected.
    ASSERT_EQ(canvas->Selection().size(), 1u);
    const std::vector<uint32_t> screenSelected = SurfacePropsDrawn(canvas, kPortOffscreen);
    const std::vector<uint32_t> printSelected = SurfacePropsDrawn(canvas, kPortPrintJob);
    const std::vector<uint32_t> pictureSelected = SurfacePropsDrawn(canvas, kPortPicture);
    canvas->SelectItem(nullptr, 0);
    ASSERT_TRUE(canvas->Selection().empty());
    const std::vector<uint32_t> screenBare = SurfacePropsDrawn(canvas, kPortOffscreen);
    auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        EXPECT_EQ(a.size(), b.size());
        size_t n = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); i++)
            n += a[i] != b[i];
        return n;
    };
    EXPECT_GT(differing(screenSelected, screenBare), 0u) << "the screen shows the handles";
    EXPECT_EQ(differing(printSelected, SurfacePropsDrawn(canvas, kPortPrintJob)), 0u)
        << "pixels the feature's handles put on the page";
    EXPECT_EQ(differing(pictureSelected, SurfacePropsDrawn(canvas, kPortPicture)), 0u)
        << "pixels the feature's handles put in the picture";

    // The surface itself selected, by a click on the bare wall: its outline's handles stay on
    // the screen as well.
    const std::vector<uint32_t> printBare = SurfacePropsDrawn(canvas, kPortPrintJob);
    const std::vector<uint32_t> pictureBare = SurfacePropsDrawn(canvas, kPortPicture);
    const POINT bare = At(0.8, 0.85);
    TestClick(bare.x, bare.y);
    Pump();
    ASSERT_TRUE(canvas->Selection().empty());
    ASSERT_TRUE(canvas->IsSurfaceSelected());
    EXPECT_GT(differing(SurfacePropsDrawn(canvas, kPortOffscreen), screenBare), 0u)
        << "the screen shows the surface's handles";
    EXPECT_EQ(differing(SurfacePropsDrawn(canvas, kPortPrintJob), printBare), 0u);
    EXPECT_EQ(differing(SurfacePropsDrawn(canvas, kPortPicture), pictureBare), 0u);
}

} // namespace

// Opened when the right button is let go, the dialog has the mouse: the canvas that took the
// press holds no capture and no held button while the dialog runs, so the pointer moving over
// the dialog reaches the dialog, not the canvas behind it.
TEST_F(SurfacePropsTest, TheDialogOpenedByARightClickHasTheMouseWhileItRuns)
{
    Open();
    static bool held, canvasCaptured;
    static std::string infoBefore, infoAfter;
    held = canvasCaptured = true;
    static HWND canvasWindow;
    canvasWindow = pane->GetCanvas()->GetHWND();
    RunDialog(
        [this] {
            const POINT at = At(0.8, 0.8);
            TestMouseMove(at.x, at.y);
            TestClick(at.x, at.y, 1);
        },
        {
            [] {
                held = IsButtonHeld() != 0;
                canvasCaptured = GetCapture() == canvasWindow;
                // Over the dialog's Apply button: the canvas behind must not hear of it.
                SetInfoLineText("over the dialog");
                infoBefore = GetInfoLineText();
                RECT r{};
                GetWindowRect(Item(kSurfaceApplyButton), &r);
                TestMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            },
            [] {
                infoAfter = GetInfoLineText();
                ClickItem(kSurfaceCancelButton);
            },
        });
    EXPECT_FALSE(held) << "the right button counts as held in the dialog";
    EXPECT_FALSE(canvasCaptured) << "the canvas behind the dialog holds the mouse";
    EXPECT_EQ(infoAfter, infoBefore) << "the canvas behind the dialog took the pointer's move";
}
