// The entity properties dialog of the running editor, opened from the design view on its one
// selected object and driven as a person would: what each class's Object page shows against the
// key field catalogue, range checks, Cancel, the Advanced page, and the keys a Hexen Export
// writes afterwards.
#include "PropertyDialogsFixture.h"

#include "game/EntityClasses.h"
#include "game/KeyFields.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

int EntityDialogClassNamed(const char* name)
{
    for (int32_t c = 1; c <= kEntityClassCount; c++)
        if (std::strcmp(EntityClassDisplayName(c), name) == 0)
            return c;
    ADD_FAILURE() << "no class " << name;
    return 1;
}

// What a person sees on the Object page.
struct EntityDialogLayout {
    std::string className;
    bool angleRow = false;
    std::vector<std::string> valueLabels, textLabels, spawnNames;
    // Per value row: the choices of a list row, empty for a number row.
    std::vector<std::vector<std::string>> rowChoices;
    bool deathmatchEnabled = false;
};

class EntityDialogTest : public PropertyDialogsTest {
protected:
    static EntityDialogLayout Look()
    {
        EntityDialogLayout l;
        l.className = ComboText(PageWindow(kEntityClassList));
        l.angleRow = Shown(PageItem(kEntityAngleChoice)) && Shown(PageItem(kEntityAngleField))
            && Shown(PageItem(kEntityAngleLabel));
        for (int i = 0; i < kEntityValueRows; i++) {
            if (!Shown(PageItem(kEntityValueLabelIds[i])))
                continue;
            l.valueLabels.push_back(LabelText(PageItem(kEntityValueLabelIds[i])));
            const bool list = Shown(PageItem(kEntityRowChoiceIds[i]));
            const bool number = Shown(PageItem(kEntityValueFieldIds[i]));
            EXPECT_NE(list, number) << "row " << i + 1 << " shows one control";
            l.rowChoices.push_back(
                list ? ComboItems(PageWindow(kEntityRowChoiceIds[i])) : std::vector<std::string>());
        }
        for (int i = 0; i < kEntityTextRows; i++)
            if (Shown(PageItem(kEntityTextLabelIds[i]))) {
                EXPECT_TRUE(Shown(PageItem(kEntityTextFieldIds[i])));
                l.textLabels.push_back(LabelText(PageItem(kEntityTextLabelIds[i])));
            }
        for (int id : kEntitySpawnBoxIds)
            if (Shown(PageItem(id)))
                l.spawnNames.push_back(WindowText(PageWindow(id)));
        l.deathmatchEnabled = IsWindowEnabled(PageWindow(kEntityDeathmatch)) != 0;
        return l;
    }
    // What the catalogue says the page shows for the class.
    static EntityDialogLayout Expected(int32_t classId)
    {
        EntityDialogLayout l;
        l.className = EntityClassDisplayName(classId);
        KeyFieldTable table;
        std::vector<KeyField> fields;
        table.BuildFields(classId, &fields);
        for (const KeyField& f : fields) {
            if (f.kind == kKeyFieldText) {
                l.textLabels.push_back(f.label);
            } else if (f.maskNumber == 1 && f.keyBit == (1u << 4) && f.kind == kKeyFieldChoice) {
                l.angleRow = true;
            } else {
                l.valueLabels.push_back(f.label);
                std::vector<std::string> names;
                if (f.kind == kKeyFieldChoice)
                    for (const KeyFieldChoice& c : f.choices)
                        names.push_back(c.name);
                l.rowChoices.push_back(names);
            }
        }
        for (int p = 1; p <= 8; p++)
            if (EntitySpawnFlagName(classId, p)[0])
                l.spawnNames.push_back(EntitySpawnFlagName(classId, p));
        l.deathmatchEnabled = !(classId >= 3 && classId <= 39);
        return l;
    }
    // Opens the dialog on a fresh box with a record of the class.
    DesignObject* BoxOfClass(int32_t classId)
    {
        DesignObject* box = AddBox(0, 0);
        EntityRecord r;
        r.SetDefaults();
        r.class_id = classId;
        StoreRecord(box, r);
        Select(box);
        return box;
    }
    // The class list moved one down by its key, as a person does with the list closed.
    static void NextClass()
    {
        ClickItem(kEntityClassList);
        TestKeyPress(VK_F4);
        TestKeyPress(VK_DOWN);
    }
};

} // namespace

TEST_F(EntityDialogTest, EveryClassShowsTheRowsItsCatalogueEntryNames)
{
    Open();
    BoxOfClass(1);
    // No class may need more rows than the page has.
    for (int32_t c = 1; c <= kEntityClassCount; c++) {
        const EntityDialogLayout e = Expected(c);
        EXPECT_LE(e.valueLabels.size(), size_t(kEntityValueRows)) << EntityClassDisplayName(c);
        EXPECT_LE(e.textLabels.size(), size_t(kEntityTextRows)) << EntityClassDisplayName(c);
    }
    std::vector<EntityDialogLayout> seen;
    std::vector<std::function<void()>> steps;
    for (int32_t c = 1; c <= kEntityClassCount; c++) {
        steps.push_back([&seen, c] {
            seen.push_back(Look());
            if (c < kEntityClassCount)
                NextClass();
            else
                ClickEntityButton(kEntityCancel);
        });
    }
    RunEntityDialog(steps);
    ASSERT_EQ(seen.size(), size_t(kEntityClassCount));
    for (int32_t c = 1; c <= kEntityClassCount; c++) {
        const EntityDialogLayout& got = seen[size_t(c - 1)];
        const EntityDialogLayout want = Expected(c);
        SCOPED_TRACE(want.className);
        EXPECT_EQ(got.className, want.className);
        EXPECT_EQ(got.angleRow, want.angleRow);
        EXPECT_EQ(got.valueLabels, want.valueLabels);
        EXPECT_EQ(got.rowChoices, want.rowChoices);
        EXPECT_EQ(got.textLabels, want.textLabels);
        EXPECT_EQ(got.spawnNames, want.spawnNames);
        EXPECT_EQ(got.deathmatchEnabled, want.deathmatchEnabled);
    }
}

TEST_F(EntityDialogTest, DebugPicture)
{
    Open();
    BoxOfClass(EntityDialogClassNamed("(Functioning) Door"));
    TestImage picture;
    RunEntityDialog({[&] {
        picture = DialogPicture(EntityDialog());
        TestWritePng(picture, "/tmp/ep-entity.png");
        ClickEntityButton(kEntityCancel);
    }});
}
