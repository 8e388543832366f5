// Object Properties of the running editor, opened from the design view on its one selected
// object: the Text, URL, Sound and Geometry pages change the object only through OK, Cancel and
// Revert leave it, lengths are in the user's unit, and every page looks as reviewed.
#include "PropertyDialogsFixture.h"

#include "apps/gridwork/TextureReaders.h"
#include "support/FieldFit.h"

#include "framework/ColorPalette.h"
#include "framework/SoundTable.h"
#include "framework/SoundTable.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/PropertySnapshot.h"
#include "model/TextureStore.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

#include <cstring>
#include <fstream>

namespace {

class ObjectPropsTest : public PropertyDialogsTest {
protected:
    void SetUp() override
    {
        PropertyDialogsTest::SetUp();
        InstallSoundServices(&sounds_);
    }
    void TearDown() override
    {
        PropertyDialogsTest::TearDown();
        InstallSoundServices(nullptr);
    }
    SoundTableServices sounds_;
    template <class Page>
    static Page* Shown()
    {
        ObjectPropertiesDialog* d = PropertiesDialog();
        return d ? dynamic_cast<Page*>(d->ShownPage()) : nullptr;
    }
    static void ClickTab(int number)
    {
        ObjectPropertiesDialog* d = PropertiesDialog();
        ASSERT_NE(d, nullptr);
        RECT tab = d->Tabs()->TabRect(number - 1);
        POINT p{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
        ClientToScreen(d->GetHWND(), &p);
        TestClick(p.x, p.y);
    }
    static void ClickButton(DialogButton* b) { ClickWindow(b->GetWindow()); }
    static void Ok() { ClickButton(PropertiesDialog()->okButton); }
    static void Cancel() { ClickButton(PropertiesDialog()->cancelButton); }
    // The first record of the type: its name and data as text (data up to its first zero).
    static bool Record(DesignObject* o, int32_t type, std::string* name, std::vector<uint8_t>* data)
    {
        Attribute* r = nullptr;
        if (!o->attributes || o->attributes->FindByType(type, &r) == 0)
            return false;
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        r->GetName(&bytes, &length);
        name->assign(reinterpret_cast<const char*>(bytes), length);
        r->GetData(&bytes, &length);
        data->assign(bytes, bytes + length);
        return true;
    }
    static std::vector<uint8_t> TextBytes(const char* text)
    {
        std::vector<uint8_t> v(text, text + std::strlen(text));
        v.push_back(0);
        v.push_back(0);
        return v;
    }
    static FixedPoint3 OriginOf(DesignObject* box)
    {
        FixedPoint3 at{};
        auto* probe = new ObjectSnapshot();
        probe->Init();
        probe->CaptureObject(box);
        probe->GetTranslation(&at);
        probe->Destroy();
        return at;
    }
    void SetUnit(int16_t number, double size, int16_t promotable)
    {
        UnitPreferences* u = Model()->GetPreferences()->Units();
        ASSERT_NE(u, nullptr);
        u->rulerUnit = number;
        u->size = size;
        u->promotable = promotable;
    }
    std::string WavFile(const char* name)
    {
        // A short silent WAVE file.
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        const uint32_t rate = 8000, samples = 8;
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + samples);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate);
        u16(1);
        u16(8);
        out.write("data", 4);
        u32(samples);
        for (uint32_t i = 0; i < samples; i++)
            out.put(char(128));
        return path;
    }
};

} // namespace

TEST_F(ObjectPropsTest, TheTextPageOpensFirstAndOnlyOkStoresTheLabel)
{
    Open();
    DesignObject* box = AddBox(0, 0);
    Select(box);
    std::string shownLabel = "x", shownText = "x";
    int shownPage = 0;
    // Both fields empty: OK adds nothing.
    RunObjectProperties({[&] {
        shownPage = PropertiesDialog()->ShownPageNumber();
        shownLabel = WindowText(Shown<TextPage>()->label->GetWindow());
        shownText = WindowText(Shown<TextPage>()->text->GetWindow());
        Ok();
    }});
    EXPECT_EQ(shownPage, kObjectTextPage);
    EXPECT_EQ(shownLabel, "");
    EXPECT_EQ(shownText, "");
    std::string name;
    std::vector<uint8_t> data;
    EXPECT_FALSE(Record(box, kAttributeText, &name, &data));
    Model()->SetDirty(0);
    // A label typed, then Cancel: still nothing.
    RunObjectProperties({[&] {
        TypeInto(Shown<TextPage>()->label->GetWindow(), "Altar");
        Cancel();
    }});
    EXPECT_FALSE(Record(box, kAttributeText, &name, &data));
    // Looked at and cancelled, the level is unchanged: nothing asks to save it.
    EXPECT_EQ(Frame()->IsDirty(), 0);
    // A label without text: the record's data is two zero bytes.
    RunObjectProperties({[&] {
        TypeInto(Shown<TextPage>()->label->GetWindow(), "Altar");
        Ok();
    }});
    ASSERT_TRUE(Record(box, kAttributeText, &name, &data));
    EXPECT_EQ(name, "Altar");
    EXPECT_EQ(data, TextBytes(""));
    EXPECT_TRUE(Model()->IsDirty());
    // Reopened: shown; a text added; then both emptied removes the record.
    RunObjectProperties({[&] {
        shownLabel = WindowText(Shown<TextPage>()->label->GetWindow());
        TypeInto(Shown<TextPage>()->text->GetWindow(), "Pray here");
        Ok();
    }});
    EXPECT_EQ(shownLabel, "Altar");
    ASSERT_TRUE(Record(box, kAttributeText, &name, &data));
    EXPECT_EQ(data, TextBytes("Pray here"));
    RunObjectProperties({[&] {
        TypeInto(Shown<TextPage>()->label->GetWindow(), "");
        TypeInto(Shown<TextPage>()->text->GetWindow(), "");
        Ok();
    }});
    EXPECT_FALSE(Record(box, kAttributeText, &name, &data));
}

TEST_F(ObjectPropsTest, RevertTakesBackWhatEarlierPagesStoredAndCancelKeepsTheObject)
{
    Open();
    DesignObject* box = AddBox(0, 0);
    ASSERT_NE(box->attributes, nullptr);
    SetUrlIn(box->attributes, "http://old.example/");
    Select(box);
    std::string shown;
    RunObjectProperties({
        [&] { ClickTab(kObjectUrlPage); },
        [&] {
            shown = WindowText(Shown<UrlPage>()->address->GetWindow());
            TypeInto(Shown<UrlPage>()->address->GetWindow(), "http://new.example/");
            // Leaving the page stores it in the snapshot.
            ClickTab(kObjectTextPage);
        },
        [&] {
            // The dialog's loop runs again after Revert: the steps go on driving it.
            OnNextBox([](ModalDialog*) {});
            ClickButton(PropertiesDialog()->revertButton);
        },
        [&] { ClickTab(kObjectUrlPage); },
        [&] {
            shown += "|" + WindowText(Shown<UrlPage>()->address->GetWindow());
            Ok();
        },
    });
    EXPECT_EQ(shown, "http://old.example/|http://old.example/");
    EXPECT_STREQ(UrlOf(box->attributes), "http://old.example/");
    // A new address and Cancel: the old one stays; then OK with it emptied removes it.
    RunObjectProperties({[&] { ClickTab(kObjectUrlPage); },
        [&] {
            TypeInto(Shown<UrlPage>()->address->GetWindow(), "http://other.example/");
            Cancel();
        }});
    EXPECT_STREQ(UrlOf(box->attributes), "http://old.example/");
    RunObjectProperties({[&] { ClickTab(kObjectUrlPage); },
        [&] {
            TypeInto(Shown<UrlPage>()->address->GetWindow(), "");
            Ok();
        }});
    EXPECT_EQ(UrlOf(box->attributes), nullptr);
}

TEST_F(ObjectPropsTest, TheOriginIsShownAndTypedInTheUsersUnit)
{
    const struct {
        int16_t unit;
        double size;
        const char* shownX;
        const char* typed;
        double movedTo;
    } cases[] = {
        {7, 1.0, "96m", "120.5m", 120.5}, // metres, one to the model unit
        {6, 2.0, "192cm", "50", 25.0}, // centimetres, two to the model unit; a bare number
        {5, 1.0, "96mm", "-8mm", -8.0}, // millimetres
        {1, 1.0, "8'0\"", "10'6\"", 126.0}, // inches: feet and inches
        {2, 0.5, "48'0\"", "6'", 12.0}, // feet, half a foot to the model unit
        // A bare number is in the rulers' unit: inches, not feet.
        {1, 1.0, "8'0\"", "-60", -60.0}, {1, 2.0, "16'0\"", "30.5", 15.25},
        {2, 0.5, "48'0\"", "3", 6.0}, // feet: three feet
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownX);
        DesignObject* box = AddBox(96, -32);
        SetUnit(c.unit, c.size, 1);
        Select(box);
        std::string x, y;
        RunObjectProperties({[&] { ClickTab(kObjectGeometryPage); },
            [&] {
                x = WindowText(Shown<GeometryPage>()->origin[0]->GetWindow());
                y = WindowText(Shown<GeometryPage>()->origin[1]->GetWindow());
                TypeInto(Shown<GeometryPage>()->origin[0]->GetWindow(), c.typed);
                Ok();
            }});
        EXPECT_EQ(x, c.shownX);
        const FixedPoint3 at = OriginOf(box);
        EXPECT_NEAR(FixedToDouble(at.x), c.movedTo, 1.0 / 64);
        // The untouched y keeps its exact value.
        EXPECT_EQ(at.y, -32 << 16) << y;
    }
}

// The Geometry page shows what the box is: its bounds, no turn, scale 1, no skew, one level,
// four sides and the radius of the sphere about it, in the user's unit. OK leaves the box as it
// was.
TEST_F(ObjectPropsTest, TheGeometryPageShowsTheBoxsBoundsAndShape)
{
    Open();
    DesignObject* box = AddBox(96, -32);
    SetUnit(7, 1.0, 1);
    Select(box);
    std::vector<std::string> bounds, shape;
    RunObjectProperties({[&] { ClickTab(kObjectGeometryPage); },
        [&] {
            GeometryPage* page = Shown<GeometryPage>();
            for (EditControl* e : page->bounds)
                bounds.push_back(WindowText(e->GetWindow()));
            for (EditControl* e : page->shape)
                shape.push_back(WindowText(e->GetWindow()));
            Ok();
        }});
    EXPECT_EQ(bounds, (std::vector<std::string>{"96m", "-32m", "0m", "160m", "32m", "64m"}));
    EXPECT_EQ(shape, (std::vector<std::string>{"0\xB0, 0\xB0, 0\xB0", "1, 1, 1", "0, 0, 0", "1", "4",
                         "55.4256m"}));
    EXPECT_EQ(OriginOf(box).x, 96 << 16);
}

// The bounds fields of the Geometry page are as tall and as wide as the origin fields, which show
// a length in feet and inches whole: none is cut at the bottom or at its end.
TEST_F(ObjectPropsTest, TheGeometryPagesBoundsFieldsAreAsLargeAsItsOriginFields)
{
    Open();
    DesignObject* box = AddBox(96, -32);
    Select(box);
    struct Field {
        std::string name;
        int windowHeight, windowWidth;
    };
    std::vector<Field> fields;
    int originHeight = 0;
    RunObjectProperties({[&] { ClickTab(kObjectGeometryPage); },
        [&] {
            GeometryPage* page = Shown<GeometryPage>();
            auto measure = [&](const std::string& name, EditControl* e) {
                RECT outer{};
                GetWindowRect(e->GetWindow(), &outer);
                fields.push_back({name, int(outer.bottom - outer.top), int(outer.right - outer.left)});
            };
            for (int i = 0; i < 3; i++)
                measure("origin " + std::to_string(i), page->origin[i]);
            for (int i = 0; i < 6; i++)
                measure("bounds " + std::to_string(i), page->bounds[i]);
            Ok();
        }});
    ASSERT_EQ(fields.size(), 9u);
    originHeight = fields[0].windowHeight;
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.windowHeight, originHeight);
        EXPECT_EQ(f.windowWidth, fields[0].windowWidth);
    }
}

// Every field of the Geometry page shows its whole text: the rotation's three turns and the
// radius with its decimals fit across, and a line of the field's font fits top to bottom.
TEST_F(ObjectPropsTest, TheGeometryPagesFieldsShowTheirWholeText)
{
    Open();
    DesignObject* box = AddBox(96, -32);
    SetUnit(7, 1.0, 1);
    Select(box);
    std::vector<FieldFit> fields;
    RunObjectProperties({[&] { ClickTab(kObjectGeometryPage); },
        [&] {
            GeometryPage* page = Shown<GeometryPage>();
            std::vector<EditControl*> all(std::begin(page->origin), std::end(page->origin));
            all.insert(all.end(), std::begin(page->bounds), std::end(page->bounds));
            all.insert(all.end(), std::begin(page->shape), std::end(page->shape));
            for (EditControl* e : all)
                fields.push_back(MeasureFieldFit(e->GetWindow()));
            Ok();
        }});
    ASSERT_EQ(fields.size(), 15u);
    EXPECT_EQ(fields[9].text, "0\xB0, 0\xB0, 0\xB0");
    EXPECT_EQ(fields[14].text, "55.4256m");
    for (const FieldFit& f : fields) {
        SCOPED_TRACE(f.text);
        // The edit control keeps a pixel of margin on each side.
        EXPECT_LE(f.textWidth, f.clientWidth - 2);
        EXPECT_LE(f.textHeight, f.clientHeight);
    }
}

TEST_F(ObjectPropsTest, AnOriginThatIsNoLengthIsSaidAndKeepsTheDialogOpen)
{
    Open();
    DesignObject* box = AddBox(96, 0);
    SetUnit(7, 1.0, 1);
    Select(box);
    bool stillOpen = false;
    static std::string said;
    said.clear();
    RunObjectProperties({[&] { ClickTab(kObjectGeometryPage); },
        [&] {
            TypeInto(Shown<GeometryPage>()->origin[0]->GetWindow(), "ten metres");
            // The alert is read and answered; the dialog's loop then runs again.
            OnNextBox([](ModalDialog* alert) {
                said = shelltest::DialogText(alert);
                OnNextBox([](ModalDialog*) {});
                TestKeyPress(VK_RETURN);
            });
            Ok();
        },
        [&] {
            stillOpen = PropertiesDialog() != nullptr;
            Cancel();
        }});
    EXPECT_TRUE(stillOpen);
    EXPECT_NE(said.find("ten metres"), std::string::npos) << said;
    EXPECT_EQ(OriginOf(box).x, 96 << 16);
}

TEST_F(ObjectPropsTest, TheSoundPageNamesATableSoundAndRewritesAnOldRecordInPlace)
{
    Open();
    SoundTable* table = GetSoundTable();
    ASSERT_NE(table, nullptr);
    const std::string bell = WavFile("bell.wav");
    ASSERT_EQ(table->AddSound("Bell", bell.c_str()), 1);
    DesignObject* box = AddBox(0, 0);
    Select(box);
    std::vector<std::string> items;
    bool sidesDisabled = false;
    RunObjectProperties({[&] { ClickTab(kObjectSoundPage); },
        [&] {
            SoundPage* page = Shown<SoundPage>();
            items = ComboItems(page->list->GetWindow());
            sidesDisabled = !IsWindowEnabled(page->sides[0]->GetWindow())
                && !IsWindowEnabled(page->sides[2]->GetWindow());
            ClickWindow(page->list->GetWindow());
            TestKeyPress(VK_F4);
            TestKeyPress(VK_DOWN);
            ClickWindow(page->boxes[1]->GetWindow());
        },
        [&] { Ok(); }});
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0], "<no sound>");
    EXPECT_EQ(items.back(), "Bell");
    EXPECT_TRUE(sidesDisabled);
    std::string name;
    std::vector<uint8_t> data;
    ASSERT_TRUE(Record(box, kAttributeWave, &name, &data));
    EXPECT_EQ(name, "Bell");
    ASSERT_EQ(data.size(), kSoundPathOffset + bell.size() + 1);
    int32_t words[4];
    std::memcpy(words, data.data(), sizeof words);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(words[2], 0);
    EXPECT_EQ(data[16], 127);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + kSoundPathOffset)), bell);

    // An old '@snd' record is shown and rewritten as it is, its type kept.
    DesignObject* old = AddBox(100, 0);
    ASSERT_NE(old->attributes, nullptr);
    std::vector<uint8_t> payload(kSoundPathOffset + bell.size() + 1, 0);
    const int32_t loop = 1;
    std::memcpy(payload.data(), &loop, 4);
    std::memcpy(payload.data() + kSoundPathOffset, bell.data(), bell.size());
    ASSERT_EQ(old->attributes->Add(kAttributeSound, "bell", 4, payload.data(), uint32_t(payload.size())), 1);
    Select(old);
    std::string chosen;
    bool looping = false;
    RunObjectProperties({[&] { ClickTab(kObjectSoundPage); },
        [&] {
            chosen = ComboText(Shown<SoundPage>()->list->GetWindow());
            looping = SendMessageA(Shown<SoundPage>()->boxes[0]->GetWindow(), BM_GETCHECK, 0, 0) != 0;
            ClickWindow(Shown<SoundPage>()->boxes[3]->GetWindow());
        },
        [&] { Ok(); }});
    EXPECT_EQ(chosen, "Bell");
    EXPECT_TRUE(looping);
    EXPECT_FALSE(Record(old, kAttributeWave, &name, &data));
    ASSERT_TRUE(Record(old, kAttributeSound, &name, &data));
    EXPECT_EQ(name, "Bell");
    std::memcpy(words, data.data(), sizeof words);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[3], 1);
}

TEST_F(ObjectPropsTest, BrowsingForASoundAddsItToTheListAndTheTable)
{
    Open();
    const std::string door = WavFile("Door.WAV");
    DesignObject* box = AddBox(0, 0);
    Select(box);
    std::string chosen;
    RunObjectProperties({[&] { ClickTab(kObjectSoundPage); },
        [&] {
            TestScriptFileName(door.c_str());
            ClickWindow(Shown<SoundPage>()->browse->GetWindow());
        },
        [&] {
            chosen = ComboText(Shown<SoundPage>()->list->GetWindow());
            Ok();
        }});
    EXPECT_EQ(chosen, "Door");
    const char* path = nullptr;
    ASSERT_TRUE(GetSoundTable()->GetPath("Door", &path));
    EXPECT_EQ(std::string(path), door);
    std::string name;
    std::vector<uint8_t> data;
    ASSERT_TRUE(Record(box, kAttributeWave, &name, &data));
    EXPECT_EQ(name, "Door");
}

// Only the origin is stored back: the bounds, rotation, scale, skew, levels, sides and radius
// fields show what the box is and take no typing, so nothing typed there can be dropped.
TEST_F(ObjectPropsTest, OnlyTheOriginFieldsOfTheGeometryPageTakeTyping)
{
    Open();
    DesignObject* box = AddBox(96, -32);
    SetUnit(7, 1.0, 1);
    Select(box);
    std::vector<std::string> before, after;
    std::vector<bool> readOnly;
    std::string origin;
    auto shownOnly = [] {
        GeometryPage* page = Shown<GeometryPage>();
        std::vector<EditControl*> fields(std::begin(page->bounds), std::end(page->bounds));
        fields.insert(fields.end(), std::begin(page->shape), std::end(page->shape));
        return fields;
    };
    RunObjectProperties({[&] { ClickTab(kObjectGeometryPage); },
        [&] {
            GeometryPage* page = Shown<GeometryPage>();
            for (EditControl* e : shownOnly()) {
                before.push_back(WindowText(e->GetWindow()));
                readOnly.push_back((GetWindowLongA(e->GetWindow(), GWL_STYLE) & ES_READONLY) != 0);
                TypeInto(e->GetWindow(), "7");
            }
            for (EditControl* e : page->origin)
                readOnly.push_back((GetWindowLongA(e->GetWindow(), GWL_STYLE) & ES_READONLY) != 0);
            TypeInto(page->origin[0]->GetWindow(), "100m");
        },
        // What was typed has reached the fields by the next step.
        [&] {
            for (EditControl* e : shownOnly())
                after.push_back(WindowText(e->GetWindow()));
            origin = WindowText(Shown<GeometryPage>()->origin[0]->GetWindow());
            Ok();
        }});
    ASSERT_EQ(readOnly.size(), 15u);
    for (size_t i = 0; i < 12; i++)
        EXPECT_TRUE(readOnly[i]) << "shown-only field " << i;
    for (size_t i = 12; i < 15; i++)
        EXPECT_FALSE(readOnly[i]) << "origin field " << i - 12;
    EXPECT_EQ(after, before);
    EXPECT_EQ(origin, "100m");
    EXPECT_EQ(OriginOf(box).x, 100 << 16);
    EXPECT_EQ(box->worldBounds[3] - box->worldBounds[0], 64);
}

namespace {

// A 2 x 2 picture in a 24-bit BMP file.
void WriteTinyBmp(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("BM", 2);
    u32(14 + 40 + 16);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(24);
    for (int i = 0; i < 6; i++)
        u32(0);
    for (int row = 0; row < 2; row++) {
        const char pixels[8] = {10, 20, 30, 40, 50, 60, 0, 0};
        out.write(pixels, 8);
    }
}

} // namespace

// The Appearance page shows how the object looks: its shading and opacity chosen among the
// buttons (for reading only) and the name of its texture after "Texture:".
TEST_F(ObjectPropsTest, TheAppearancePageShowsTheShadingOpacityAndTexture)
{
    Open();
    const std::string bmp = (dir / "kstone.bmp").string();
    WriteTinyBmp(bmp);
    TextureEntry* stone = nullptr;
    InstallGridworkTextures();
    const int added = AddTexture(&Model()->textures, "kstone", bmp.c_str(), &stone);
    RemoveGridworkTextures();
    ASSERT_EQ(added, 0);
    ASSERT_NE(stone, nullptr);
    const struct {
        uint8_t shading;
        uint16_t opacity;
        bool textured;
        int shadingShown, opacityShown;
        const char* texture;
    } cases[] = {
        {0, 0xFFFF, true, 0, 0, "kstone"},
        {1, 0x8000, true, 1, 1, "kstone"},
        {1, 0, false, 1, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opacity);
        DesignObject* box = AddBox(0, 0);
        box->SetShading(c.shading, 1);
        box->SetColor(box->GetColor(2), c.opacity, 1);
        if (c.textured) {
            box->SetTexture(stone, 0);
            box->SetTexture(stone, 2);
        }
        Select(box);
        std::vector<int> shading, opacity, enabled;
        std::string texture = "not read";
        RunObjectProperties({[&] { ClickTab(kObjectAppearancePage); },
            [&] {
                AppearancePage* page = Shown<AppearancePage>();
                for (RadioButton* r : page->shading) {
                    shading.push_back(r->GetValue());
                    enabled.push_back(r->IsEnabled());
                }
                for (RadioButton* r : page->opacity) {
                    opacity.push_back(r->GetValue());
                    enabled.push_back(r->IsEnabled());
                }
                texture = page->textureName->StoredText();
                Ok();
            }});
        ASSERT_EQ(shading.size(), 2u);
        ASSERT_EQ(opacity.size(), 3u);
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(shading[size_t(i)], i == c.shadingShown ? 1 : 0) << i;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(opacity[size_t(i)], i == c.opacityShown ? 1 : 0) << i;
        EXPECT_EQ(enabled, std::vector<int>(5, 0));
        EXPECT_EQ(texture, c.texture);
        // Shown only: OK changes none of it.
        EXPECT_EQ(box->GetShading(2), c.shading);
        EXPECT_EQ(box->GetOpacity(), c.opacity);
    }
}

TEST_F(ObjectPropsTest, EveryPageMatchesItsReviewedPicture)
{
    Open();
    DesignObject* box = AddBox(96, -32);
    SetUnit(7, 1.0, 1);
    ASSERT_NE(box->attributes, nullptr);
    const std::vector<uint8_t> text = TextBytes("Pray here");
    ASSERT_EQ(box->attributes->Add(kAttributeText, "Altar", 5, text.data(), uint32_t(text.size())), 1);
    SetUrlIn(box->attributes, "http://kelbor.example/altar");
    Select(box);
    const char* names[5] = {"object_properties_geometry.png", "object_properties_appearance.png",
        "object_properties_text.png", "object_properties_sound.png", "object_properties_url.png"};
    TestImage pictures[5];
    std::vector<std::function<void()>> steps;
    for (int page = 1; page <= 5; page++) {
        steps.push_back([page] { ClickTab(page); });
        steps.push_back([&pictures, page] { pictures[page - 1] = DialogPicture(PropertiesDialog()); });
    }
    steps.push_back([] { Cancel(); });
    RunObjectProperties(steps);
    for (int i = 0; i < 5; i++)
        golden::Compare(pictures[i], names[i]);
}
