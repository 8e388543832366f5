// File > World Info on the running editor: the panel's fields typed, OK and Cancel, values out
// of range refused with the panel kept open, and what was typed in the exported worldspawn.
// Also the options dialog host every export format's panel runs in: the registry, the shell's
// buttons and the refresh.
#include "tests/media/panels/OptionPanelsFixture.h"
#include "win32/golden_util.h"

#include "game/ExportDispatch.h"
#include "media/panels/OptionsPanel.h"
#include "media/panels/WorldInfoPanel.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string WorldInfoText(HWND h)
{
    char buffer[512] = {};
    GetWindowTextA(h, buffer, sizeof buffer);
    return buffer;
}

void WorldInfoClick(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Replaces what a field holds as a person would: click, select all, type.
void WorldInfoTypeInto(HWND h, const char* text)
{
    WorldInfoClick(h);
    TypeOverField(text);
}

// The panel's controls as the dialog holds them.
struct WorldInfoControls {
    std::vector<RadioButton*> types; // in the order shown
    EditControl* title = nullptr;
    IntegerField* cdTrack = nullptr;
    IntegerField* light = nullptr;
    std::vector<std::string> labels;
    std::vector<DialogButton*> buttons;
};

WorldInfoControls WorldInfoFind(ModalDialog* d)
{
    WorldInfoControls c;
    ControlList* list = d->GetControls();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Control* control = list->At(i);
        if (auto* radio = dynamic_cast<RadioButton*>(control))
            c.types.push_back(radio);
        else if (auto* field = dynamic_cast<IntegerField*>(control))
            (std::string(field->GetLabel()) == "CD Track" ? c.cdTrack : c.light) = field;
        else if (auto* edit = dynamic_cast<EditControl*>(control))
            c.title = edit;
        else if (auto* button = dynamic_cast<DialogButton*>(control))
            c.buttons.push_back(button);
        else if (auto* label = dynamic_cast<TextControl*>(control))
            c.labels.push_back(label->StoredText());
    }
    return c;
}

class WorldInfoPanelTest : public OptionPanelsShellTest {
protected:
    void WorldInfo() { FileMenuItem('W'); }
    AttributeList* RootList() { return Model()->world->root->GetAttributes(); }
    bool RootRecord(EntityRecord* record) { return record->LoadFrom(RootList()) == 1; }
    std::string RootRecordName()
    {
        Attribute* a = nullptr;
        if (!RootList()->FindByType(kAttributeHexen, &a))
            return "";
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        a->GetName(&bytes, &length);
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }
};

constexpr uint32_t kWorldInfoTypeBits = kEntityWorldMedieval | kEntityWorldMesoAmerican
    | kEntityWorldEgyptian | kEntityWorldGrecoRoman;

} // namespace

// A root without a record shows Medieval, "Untitled", 1 and 100; Cancel after typing leaves it
// without one and unchanged; OK then gives it a new "HEXNE 2" record with those values.
TEST_F(WorldInfoPanelTest, NewRecordDefaultsCancelAndOk)
{
    ASSERT_EQ(Start(""), 0);
    ASSERT_NE(Model(), nullptr);
    Model()->SetDirty(0);
    static std::vector<std::string> captions, labels;
    static std::vector<int> checked;
    static std::string title;
    captions.clear();
    checked.clear();
    OnNextBox([](ModalDialog* d) {
        WorldInfoControls seen = WorldInfoFind(d);
        title = d->GetTitle();
        labels = seen.labels;
        for (RadioButton* radio : seen.types) {
            captions.push_back(radio->GetCaption());
            checked.push_back(radio->GetValue());
        }
        WorldInfoTypeInto(seen.title->GetWindow(), "Changed");
        WorldInfoClick(seen.types[3]->GetWindow());
        TestKeyPress(VK_ESCAPE);
    });
    WorldInfo();
    EXPECT_EQ(title, "World Info");
    EXPECT_EQ(
        captions, (std::vector<std::string>{"Medieval", "Meso-American", "Egyptian", "Roman"}));
    EXPECT_EQ(checked, (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(labels,
        (std::vector<std::string>{
            "", "World Type", "Level Title", "CD Track", "World Light Level"}));
    EntityRecord record;
    EXPECT_FALSE(RootRecord(&record)) << "Cancel stored a record";
    EXPECT_FALSE(Model()->IsDirty());

    static std::string shownTitle, shownCd, shownLight;
    OnNextBox([](ModalDialog* d) {
        WorldInfoControls c = WorldInfoFind(d);
        shownTitle = WorldInfoText(c.title->GetWindow());
        shownCd = WorldInfoText(c.cdTrack->GetWindow());
        shownLight = WorldInfoText(c.light->GetWindow());
        TestKeyPress(VK_RETURN);
    });
    WorldInfo();
    EXPECT_EQ(shownTitle, "Untitled");
    EXPECT_EQ(shownCd, "1");
    EXPECT_EQ(shownLight, "100");
    ASSERT_TRUE(RootRecord(&record));
    EXPECT_EQ(RootRecordName(), "HEXNE 2");
    EXPECT_EQ(record.object_flags & kWorldInfoTypeBits, kEntityWorldMedieval);
    EXPECT_STREQ(record.message, "Untitled");
    EXPECT_EQ(record.soundtype, 1);
    EXPECT_EQ(record.abslight, 100.0f);
    EXPECT_TRUE(Model()->IsDirty());
}

// An existing record: its type shown, a new type replaces the old bit alone, and every other
// field of the record is carried over.
TEST_F(WorldInfoPanelTest, ExistingRecordKeepsItsOtherFields)
{
    ASSERT_EQ(Start(""), 0);
    EntityRecord old;
    old.object_flags = kEntityWorldEgyptian | kEntitySolid;
    std::strcpy(old.message, "Sand");
    std::strcpy(old.midi, "casa1");
    old.health = 77;
    ASSERT_EQ(old.StoreIn(RootList()), 1);
    static int shownType;
    OnNextBox([](ModalDialog* d) {
        WorldInfoControls c = WorldInfoFind(d);
        shownType = -1;
        for (size_t i = 0; i < c.types.size(); ++i)
            if (c.types[i]->GetValue())
                shownType = int(i);
        WorldInfoClick(c.types[3]->GetWindow());
        TestKeyPress(VK_RETURN);
    });
    WorldInfo();
    EXPECT_EQ(shownType, 2) << "Egyptian";
    EntityRecord record;
    ASSERT_TRUE(RootRecord(&record));
    EXPECT_EQ(record.object_flags, kEntityWorldGrecoRoman | kEntitySolid);
    EXPECT_STREQ(record.message, "Sand");
    EXPECT_STREQ(record.midi, "casa1");
    EXPECT_EQ(record.health, 77);
    EXPECT_EQ(RootRecordName(), "HEXNE 2");
}

// A value outside a field's range is refused with the field's alert box, the panel stays open
// with the field's previous value back, and the value typed next is the one stored.
namespace {
struct WorldInfoRangeCase {
    const char* field;
    const char* bad;
    const char* good;
    const char* alert;
};
struct WorldInfoRangeState {
    const WorldInfoRangeCase* current = nullptr;
    std::string alert;
    std::string afterRefusal; // the field's text once the alert was answered
    std::string dialogAfterRefusal; // the title of the dialog then running
    bool panelActive = false; // the panel, not the frame, is the active window then
    bool stuck = false;
    UINT_PTR laterTimer = 0;
};
WorldInfoRangeState& WorldInfoRange()
{
    static WorldInfoRangeState state;
    return state;
}
HWND WorldInfoRangeField(ModalDialog* d)
{
    WorldInfoControls w = WorldInfoFind(d);
    IntegerField* field
        = std::string(WorldInfoRange().current->field) == "CD Track" ? w.cdTrack : w.light;
    return field ? field->GetWindow() : nullptr;
}
// The panel should have ended on the good value; when it did not (the input went elsewhere), it
// is ended here so that the test fails instead of waiting.
void CALLBACK WorldInfoRangeLater(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    WorldInfoRange().laterTimer = 0;
    if (auto* d = dynamic_cast<OptionsDialog*>(ModalDialog::Current())) {
        WorldInfoRange().stuck = true;
        d->EndWith(0);
    }
}
// Runs once the alert's loop has ended and the panel's own waits again (a timer comes only
// when the queue is empty): the panel is still there, and gets the good value.
void CALLBACK WorldInfoRangeRetry(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    ModalDialog* d = ModalDialog::Current();
    if (!dynamic_cast<OptionsDialog*>(d)) {
        SetTimer(nullptr, 0, 0, WorldInfoRangeRetry);
        return;
    }
    WorldInfoRange().dialogAfterRefusal = d->GetTitle();
    WorldInfoRange().panelActive = GetActiveWindow() == d->GetWindow()->GetHWND();
    HWND field = WorldInfoRangeField(d);
    WorldInfoRange().afterRefusal = WorldInfoText(field);
    WorldInfoTypeInto(field, WorldInfoRange().current->good);
    TestKeyPress(VK_RETURN);
    WorldInfoRange().laterTimer = SetTimer(nullptr, 0, 0, WorldInfoRangeLater);
}
} // namespace

TEST_F(WorldInfoPanelTest, OutOfRangeValuesAreRefusedAndThePanelStays)
{
    ASSERT_EQ(Start(""), 0);
    const WorldInfoRangeCase cases[] = {
        {"CD Track", "21", "20", "CD Track out of range. (0 to 20)"},
        {"World Light Level", "1001", "0", "World Light Level out of range. (0 to 1000)"},
        {"World Light Level", "-5", "1000", "World Light Level out of range. (0 to 1000)"},
    };
    for (const WorldInfoRangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.bad);
        WorldInfoRange() = WorldInfoRangeState();
        WorldInfoRange().current = &c;
        OnNextBox([](ModalDialog* d) {
            WorldInfoTypeInto(WorldInfoRangeField(d), WorldInfoRange().current->bad);
            TestKeyPress(VK_RETURN);
            // The alert box the refusal brings up: read, answered, and the panel retried.
            OnNextBox([](ModalDialog* alert) {
                WorldInfoRange().alert = shelltest::DialogText(alert);
                SetTimer(nullptr, 0, 0, WorldInfoRangeRetry);
                TestKeyPress(VK_RETURN);
            });
        });
        WorldInfo();
        // Not left to go off in the next case's panel.
        if (WorldInfoRange().laterTimer)
            KillTimer(nullptr, WorldInfoRange().laterTimer);
        EXPECT_EQ(WorldInfoRange().alert, c.alert);
        EXPECT_EQ(WorldInfoRange().dialogAfterRefusal, "World Info");
        EXPECT_TRUE(WorldInfoRange().panelActive) << "the panel went behind its frame";
        EXPECT_FALSE(WorldInfoRange().stuck) << "the good value did not end the panel";
        EXPECT_EQ(WorldInfoRange().afterRefusal, std::string(c.field) == "CD Track" ? "1" : "100");
        EntityRecord record;
        ASSERT_TRUE(RootRecord(&record));
        const int stored
            = std::string(c.field) == "CD Track" ? record.soundtype : int(record.abslight);
        EXPECT_EQ(stored, std::atoi(c.good));
        // The next case starts from a root without a record again.
        Attribute* a = nullptr;
        ASSERT_TRUE(RootList()->FindByType(kAttributeHexen, &a));
        RootList()->Remove(&a);
    }
}

// What was typed reaches the next Hexen Export's worldspawn.
TEST_F(WorldInfoPanelTest, TypedValuesReachTheExportedWorldspawn)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 60, false);
    OnNextBox([](ModalDialog* d) {
        WorldInfoControls c = WorldInfoFind(d);
        WorldInfoClick(c.types[1]->GetWindow());
        WorldInfoTypeInto(c.title->GetWindow(), "Temple of the Sun");
        WorldInfoTypeInto(c.cdTrack->GetWindow(), "7");
        WorldInfoTypeInto(c.light->GetWindow(), "300");
        WorldInfoClick(c.buttons[0]->GetWindow());
    });
    WorldInfo();
    EntityRecord record;
    ASSERT_TRUE(RootRecord(&record));
    EXPECT_EQ(record.object_flags & kWorldInfoTypeBits, kEntityWorldMesoAmerican);

    const std::filesystem::path path = dir / "temple.map";
    TestScriptFileName(path.string().c_str());
    FileMenuItem('E');
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string world = text.substr(0, text.find('}'));
    EXPECT_NE(world.find("\"classname\" \"worldspawn\""), std::string::npos) << world;
    // The writer numbers Meso-American 2.
    EXPECT_NE(world.find("\"worldtype\" \"2\""), std::string::npos) << world;
    // No strings file here: the title goes out as its text.
    EXPECT_NE(world.find("\"message\" \"Temple of the Sun\""), std::string::npos) << world;
    EXPECT_NE(world.find("\"cd\" \"7\""), std::string::npos) << world;
    EXPECT_NE(world.find("\"light\" \"300\""), std::string::npos) << world;
}

// The panel as a person sees it, against its reviewed picture.
TEST_F(WorldInfoPanelTest, PanelAsAPersonSeesIt)
{
    ASSERT_EQ(Start(""), 0);
    static TestImage shot;
    static SIZE client;
    shot = TestImage();
    OnNextBox([](ModalDialog* d) {
        PaintNow();
        RECT r{};
        GetClientRect(d->GetHWND(), &r);
        client = SIZE{r.right, r.bottom};
        TestCaptureWindow(d->GetWindow()->GetHWND(), &shot);
        TestKeyPress(VK_ESCAPE);
    });
    WorldInfo();
    EXPECT_EQ(client.cx, 270);
    EXPECT_EQ(client.cy, 250);
    ASSERT_GT(shot.width, 0);
    golden::Compare(shot, "world_info_panel.png");
}

// Each field's text area is tall enough for a line of its text down to the base line: no field
// cuts off the lower part of the number or title it shows ("0" reading "n").
TEST_F(WorldInfoPanelTest, EachFieldShowsItsTextWhole)
{
    ASSERT_EQ(Start(""), 0);
    static std::vector<std::pair<std::string, int>> spare;
    spare.clear();
    OnNextBox([](ModalDialog* d) {
        PaintNow();
        const WorldInfoControls c = WorldInfoFind(d);
        const std::pair<const char*, Control*> fields[] = {
            {"Level Title", c.title}, {"CD Track", c.cdTrack}, {"World Light Level", c.light}};
        for (const auto& [name, field] : fields) {
            HWND h = field ? field->GetWindow() : nullptr;
            if (!h)
                continue;
            RECT inside{};
            SendMessageA(h, EM_GETRECT, 0, LPARAM(&inside));
            HDC dc = GetDC(h);
            HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(h, WM_GETFONT, 0, 0));
            TEXTMETRIC tm{};
            GetTextMetrics(dc, &tm);
            SelectObject(dc, old);
            ReleaseDC(h, dc);
            spare.emplace_back(name, int(inside.bottom - inside.top - tm.tmAscent));
        }
        TestKeyPress(VK_ESCAPE);
    });
    WorldInfo();
    ASSERT_EQ(spare.size(), 3u);
    for (const auto& [name, room] : spare)
        EXPECT_GE(room, 0) << name;
}

// ---- The options dialog host ----------------------------------------------------------------

TEST(OptionsPanelRegistry, FormatsTitlesAndSizes)
{
    struct Case {
        int32_t format, variant;
        const char* title;
        int width, height;
    };
    const Case cases[] = {
        {1, 1, "Export Options", 263, 211},
        {1, 0, "Import Options", 240, 163},
        {1, 2, "Import Options", 240, 163},
        {2, 0, "Export Options", 263, 211},
        {3, 0, "PICT Snapshot Options", 287, 184},
        {5, 0, "Quicktime Options", 287, 211},
        {7, 0, "Export Options", 217, 146},
        {13, 0, "Publish KMDL", 270, 250},
        {27, 0, "Snapshot Options", 287, 184},
        {28, 0, "Video for Windows Options", 287, 211},
        {29, 0, "PNG Snapshot Options", 287, 184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format * 10 + c.variant);
        const OptionsPanelFormat* row = FindOptionsPanelFormat(c.format, c.variant);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->title, c.title);
        EXPECT_EQ(row->width, c.width);
        EXPECT_EQ(row->height, c.height);
    }
    for (int32_t format : {0, 9, 10, 15, 16, 17, 18, 19, 20, 21, 22, 23, 30, -1})
        EXPECT_EQ(FindOptionsPanelFormat(format, 0), nullptr) << format;
}

// The shell's pair of buttons centred under panels of each width, the header line, and the
// answers of OK and Cancel through the export dispatch.
TEST_F(WorldInfoPanelTest, ShellButtonsHeaderAndAnswers)
{
    ASSERT_EQ(Start(""), 0);
    struct Case {
        int32_t format;
        int okLeft, cancelLeft, width, height;
        const char* title;
        const char* header;
    };
    const Case cases[] = {
        {13, 64, 145, 270, 250, "Publish KMDL", ""},
        {29, 72, 153, 287, 184, "PNG Snapshot Options", ""},
        {25, 72, 153, 287, 184, "Snapshot Options", "Snapshot Options: TIFF..."},
        {6, 37, 118, 217, 146, "Export Options", "Export Options: Claris CAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        static std::vector<RECT> buttons;
        static std::vector<std::string> captions, labels;
        static std::string title;
        static SIZE client;
        buttons.clear();
        captions.clear();
        OnNextBox([](ModalDialog* d) {
            WorldInfoControls w = WorldInfoFind(d);
            for (DialogButton* b : w.buttons) {
                RECT r;
                b->GetRect(&r);
                buttons.push_back(r);
                captions.push_back(b->GetCaption());
            }
            labels = w.labels;
            title = d->GetTitle();
            RECT r{};
            GetClientRect(d->GetHWND(), &r);
            client = SIZE{r.right, r.bottom};
            TestKeyPress(VK_ESCAPE);
        });
        // Cancel ends the export quietly.
        EXPECT_EQ(ExportDocument(Model(), 1, c.format, "Level", MapExportServices()), 0);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(client.cx, c.width);
        EXPECT_EQ(client.cy, c.height);
        // The header comes first; the family's own labels follow it.
        ASSERT_GE(labels.size(), 1u);
        EXPECT_EQ(labels[0], c.header);
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(captions, (std::vector<std::string>{"OK", "Cancel"}));
        EXPECT_EQ(buttons[0].left, c.okLeft);
        EXPECT_EQ(buttons[1].left, c.cancelLeft);
        EXPECT_EQ(buttons[0].right - buttons[0].left, 61);
        EXPECT_EQ(buttons[0].bottom - buttons[0].top, 28);
        EXPECT_EQ(buttons[0].bottom, c.height - 13);
    }
    // OK answers 1 from the panel (what the picture export does after it is followed by the
    // picture export tests).
    OnNextBox([](ModalDialog* d) {
        WorldInfoControls w = WorldInfoFind(d);
        ASSERT_FALSE(w.buttons.empty());
        RECT r{};
        GetWindowRect(w.buttons[0]->GetWindow(), &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    EXPECT_EQ(OptionsDialog::NewOptionsPanel(Model(), 29, 0), 1);
    // Enter in the picture panel's size list presses OK too.
    OnNextBox([](ModalDialog*) { TestKeyPress(VK_RETURN); });
    EXPECT_EQ(OptionsDialog::NewOptionsPanel(Model(), 29, 0), 1);
    // Both World Info formats run the World Info panel; Cancel answers 0.
    for (int32_t format : {17, 19}) {
        static std::string worldTitle;
        worldTitle.clear();
        OnNextBox([](ModalDialog* d) {
            worldTitle = d->GetTitle();
            TestKeyPress(VK_ESCAPE);
        });
        EXPECT_EQ(ExportDocument(Model(), 1, format, "Level", MapExportServices()), 0);
        EXPECT_EQ(worldTitle, "World Info") << format;
    }
    // A format without a panel shows nothing.
    size_t before = BoxLog().size();
    EXPECT_EQ(OptionsDialog::NewOptionsPanel(Model(), 22, 0), 0);
    EXPECT_EQ(BoxLog().size(), before);
}

namespace {

// A panel whose second value follows the first: what a refresh recomputes.
class WorldInfoDoublingPanel : public OptionsPanel {
public:
    const char* GetTitle() const override { return "Doubling"; }
    void Build(OptionsDialog* dialog) override
    {
        BuildShell(dialog);
        field = dialog->Place(new OptionField(), RECT{20, 40, 100, 58}, true);
        derived = dialog->AddText(RECT{120, 40, 200, 58}, "");
    }
    void Load(ExportPreferences* settings) override
    {
        field->SetText(std::to_string(settings->value3).c_str());
        derived->SetText(std::to_string(settings->value4).c_str());
        derivedSeen = derived->StoredText();
        ++loads;
    }
    void Store(ExportPreferences* settings) override
    {
        char text[32] = {};
        field->GetText(text, sizeof text);
        settings->value3 = int16_t(std::atoi(text));
        settings->value4 = int16_t(settings->value3 * 2);
        ++stores;
    }
    OptionField* field = nullptr;
    TextControl* derived = nullptr;
    static inline int loads = 0, stores = 0;
    static inline std::string derivedSeen;
};

} // namespace

// Leaving a numeric option field refreshes the derived values from what was typed, and the
// refreshed values stay in the export settings after Cancel.
TEST_F(WorldInfoPanelTest, RefreshRecomputesAndOutlivesCancel)
{
    ASSERT_EQ(Start(""), 0);
    auto* settings = dynamic_cast<ExportPreferences*>(Model()->GetPreferences()->GetGroup(8));
    ASSERT_NE(settings, nullptr);
    settings->value3 = 4;
    settings->value4 = 8;
    WorldInfoDoublingPanel::loads = WorldInfoDoublingPanel::stores = 0;
    static WorldInfoDoublingPanel* panel;
    panel = new WorldInfoDoublingPanel();
    OnNextBox([](ModalDialog*) {
        WorldInfoTypeInto(panel->field->GetWindow(), "21");
        // The focus moves on: the field refreshes the panel.
        TestKeyPress(VK_TAB);
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(OptionsDialog::RunPanel(Model(), panel), 0);
    EXPECT_EQ(settings->value3, 21);
    EXPECT_EQ(settings->value4, 42);
    EXPECT_EQ(WorldInfoDoublingPanel::stores, 1) << "Cancel stored";
    EXPECT_EQ(WorldInfoDoublingPanel::loads, 2);
    EXPECT_EQ(WorldInfoDoublingPanel::derivedSeen, "42");
}
