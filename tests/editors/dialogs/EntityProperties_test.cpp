// The entity properties dialog of the running editor, opened from the design view on its one
// selected object and driven as a person would: what each class's Object page shows against the
// key field catalogue, range checks, Cancel, the Advanced page, and the keys a Hexen Export
// writes afterwards.
#include "PropertyDialogsFixture.h"

#include "game/EntityClasses.h"
#include "framework/DialogTemplate.h"
#include "game/KeyFields.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Drives the entity properties dialog by clicks and keys, then checks what it showed, what it
// stored in the object's record and what an export writes from it. A test opens the design window,
// makes and selects a box, and hands RunEntityDialog a list of steps that work on the open dialog;
// captured locals carry what the steps saw to the checks after it. Class names become ids by a
// search from 1, and an unknown name fails the test and falls back to id 1, Geometry. The box must
// be selected before the dialog runs, and the box log cleared before alerts are compared.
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
    // Labels are kept in row order with hidden rows left out, so an index here is a position among
    // the shown rows and not a row number of the page.
    std::vector<std::string> valueLabels, textLabels, spawnNames;
    // Per value row: the choices of a list row, empty for a number row.
    std::vector<std::vector<std::string>> rowChoices;
    // Whether the deathmatch box can be clicked, not whether it is checked.
    bool deathmatchEnabled = false;
};

// Look and Expected fill the same layout struct, one from the live windows and one from the
// catalogue, so a test can compare them field by field. The box builders leave their box selected,
// ready for the dialog to open on it.
class EntityDialogTest : public PropertyDialogsTest {
protected:
    static EntityDialogLayout Look()
    {
        EntityDialogLayout l;
        l.className = ComboText(PageWindow(kEntityClassList));
        // The angle row counts as shown when its list, its field and its label are all visible; a
        // row with one part missing therefore reads as absent and fails against the catalogue.
        l.angleRow = Shown(PageItem(kEntityAngleChoice)) && Shown(PageItem(kEntityAngleField))
            && Shown(PageItem(kEntityAngleLabel));
        for (int i = 0; i < kEntityValueRows; i++) {
            if (!Shown(PageItem(kEntityValueLabelIds[i])))
                continue;
            l.valueLabels.push_back(LabelText(PageItem(kEntityValueLabelIds[i])));
            const bool list = Shown(PageItem(kEntityRowChoiceIds[i]));
            const bool number = Shown(PageItem(kEntityValueFieldIds[i]));
            // A shown row has either a list or a number field. Both at once, or neither, would
            // make the two flags equal and fail here.
            EXPECT_NE(list, number) << "row " << i + 1 << " shows one control";
            // Pushed once for each label, so rowChoices and valueLabels stay the same length and
            // share their indexes. A number row adds an empty list to hold its place.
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
        // Sorts the catalogue's fields in their own order into text rows, the angle row and value
        // rows. That order matters, because the labels are later compared as whole vectors with
        // those read from the top of the page down.
        for (const KeyField& f : fields) {
            if (f.kind == kKeyFieldText) {
                l.textLabels.push_back(f.label);
            } else if (f.maskNumber == 1 && f.keyBit == (1u << 4) && f.kind == kKeyFieldChoice) {
                // A choice field with mask number 1 and key bit 4 has the page's separate angle
                // controls, so it takes up no value row. A field that has the same bit but is no
                // choice falls through and is listed as an ordinary value row.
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
        // Spawn flags are asked for by position from 1 to 8, and a position with an empty name is
        // skipped, just as Look skips a hidden box.
        for (int p = 1; p <= 8; p++)
            if (EntitySpawnFlagName(classId, p)[0])
                l.spawnNames.push_back(EntitySpawnFlagName(classId, p));
        // Ids 3 to 39 have the deathmatch box greyed. Archer Lord, id 4, gives false here, while
        // Geometry, id 1, gives true.
        l.deathmatchEnabled = !(classId >= 3 && classId <= 39);
        return l;
    }
    // Opens the dialog on a fresh box with a record of the class.
    DesignObject* BoxOfClass(int32_t classId)
    {
        DesignObject* box = AddBox(0, 0);
        EntityRecord r;
        // The defaults come first because they fill the whole record; setting the class id before
        // them could lose it.
        r.SetDefaults();
        r.class_id = classId;
        StoreRecord(box, r);
        Select(box);
        return box;
    }
    // A box of the named class whose record `change` has altered; null when it cannot be read.
    DesignObject* BoxOfClassWith(
        const char* className, const std::function<void(EntityRecord*)>& change)
    {
        DesignObject* box = BoxOfClass(EntityDialogClassNamed(className));
        EntityRecord r;
        if (!RecordOf(box, &r))
            return nullptr;
        // The change works on a copy read back from the box, so it has no effect on the object
        // until StoreRecord writes the copy again. The box is still selected from BoxOfClass.
        change(&r);
        StoreRecord(box, r);
        return box;
    }
    // A box of the named class with fields of both pages filled in: a target name, health, the
    // first object flag and a torch count. Null when its record cannot be read back.
    DesignObject* FilledBoxOfClass(const char* className)
    {
        DesignObject* box = BoxOfClass(EntityDialogClassNamed(className));
        EntityRecord r;
        if (!RecordOf(box, &r))
            return nullptr;
        std::snprintf(r.targetname, sizeof r.targetname, "%s", "gate");
        r.health = 25;
        // Or-ed in, so flags the defaults may have set are kept.
        r.object_flags |= 0x1;
        r.cnt_torch = 2;
        StoreRecord(box, r);
        return box;
    }
    // The field of the value row, or the edit of the text row, labelled so.
    static HWND FieldLabelled(const char* label)
    {
        // Hidden rows are passed over, so a label left in a row that the class does not use cannot
        // match. Value rows are searched before text rows, and the first match wins. The separate
        // angle controls are not searched at all; tests reach those by their ids.
        for (int i = 0; i < kEntityValueRows; i++)
            if (Shown(PageItem(kEntityValueLabelIds[i]))
                && LabelText(PageItem(kEntityValueLabelIds[i])) == label)
                return PageWindow(Shown(PageItem(kEntityRowChoiceIds[i])) ? kEntityRowChoiceIds[i]
                                                                            : kEntityValueFieldIds[i]);
        for (int i = 0; i < kEntityTextRows; i++)
            if (Shown(PageItem(kEntityTextLabelIds[i]))
                && LabelText(PageItem(kEntityTextLabelIds[i])) == label)
                return PageWindow(kEntityTextFieldIds[i]);
        ADD_FAILURE() << "no row " << label;
        return nullptr;
    }
    // The texts keep the order of the log, so comparing the result with a one-element vector
    // checks the wording and also that no second alert came.
    static std::vector<std::string> AlertTexts()
    {
        std::vector<std::string> texts;
        for (const auto& e : BoxLog())
            texts.push_back(e.text);
        return texts;
    }
    // The class list moved one down by its key, as a person does with the list closed.
    static void NextClass()
    {
        // The click gives the class list the keyboard and drops it down, and F4 closes it again.
        // Down then changes the class directly instead of moving a highlight in an open list.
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
        // Checked from the catalogue before the dialog opens, so a class with too many rows is
        // named here rather than showing up later as a confusing difference between two layouts.
        const EntityDialogLayout e = Expected(c);
        EXPECT_LE(e.valueLabels.size(), size_t(kEntityValueRows)) << EntityClassDisplayName(c);
        EXPECT_LE(e.textLabels.size(), size_t(kEntityTextRows)) << EntityClassDisplayName(c);
    }
    std::vector<EntityDialogLayout> seen;
    std::vector<std::function<void()>> steps;
    for (int32_t c = 1; c <= kEntityClassCount; c++) {
        // The class number is captured by value because the step runs long after the loop has
        // moved on; a reference would be dangling by then. Step c reads the page for class c and
        // then moves the list to c + 1, so the next step finds its own class already chosen. The
        // last step cancels instead.
        steps.push_back([&seen, c] {
            seen.push_back(Look());
            if (c < kEntityClassCount)
                NextClass();
            else
                ClickEntityButton(kEntityCancel);
        });
    }
    RunEntityDialog(steps);
    // Must stop the test on a mismatch, since the loop below indexes seen by class number.
    ASSERT_EQ(seen.size(), size_t(kEntityClassCount));
    for (int32_t c = 1; c <= kEntityClassCount; c++) {
        // Class ids start at 1 and the vector at 0, so class 1 is found in seen[0].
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


TEST_F(EntityDialogTest, TheViewOpensNoDialogUnlessExactlyOneObjectIsSelected)
{
    Open();
    DesignObject* a = AddBox(0, 0);
    DesignObject* b = AddBox(100, 0);
    // Static, so that the handler given to OnNextBox can count without capturing anything. It is
    // set to 0 separately because a static keeps its value if the test runs again in the same
    // process.
    static int opened;
    opened = 0;
    auto tryOpen = [this] {
        // The handler is set before the command is posted, so a dialog that does appear is counted
        // and closed at once and cannot hold up the test.
        OnNextBox([](ModalDialog* d) {
            opened++;
            d->EndWith(2);
        });
        PostFrameCommand(kCommandEntityProperties);
        for (int i = 0; i < 5; i++)
            Pump();
        // When no dialog came, the handler is still waiting. Left in place it would be there for
        // the next attempt too.
        ClearBoxScripts();
    };
    Select(a);
    // Select leaves one object selected, so the second is appended to the canvas's edit list by
    // hand to make a selection of two.
    canvas->editList->Append(&b);
    tryOpen();
    EXPECT_EQ(opened, 0) << "two selected";
    Select(nullptr);
    tryOpen();
    EXPECT_EQ(opened, 0) << "none selected";
    Select(b);
    tryOpen();
    EXPECT_EQ(opened, 1) << "one selected";
    EntityRecord r;
    EXPECT_FALSE(RecordOf(b, &r)) << "closed without OK";
}

TEST_F(EntityDialogTest, AnObjectWithoutARecordShowsGeometryAndOkGivesItTheDefaults)
{
    Open();
    DesignObject* box = AddBox(0, 0);
    Select(box);
    EntityDialogLayout shown;
    // The starting values are the opposite of what is expected, four skills off and deathmatch on,
    // so the checks fail if the step never ran.
    bool skills[4] = {}, deathmatch = true;
    RunEntityDialog({[&] {
        shown = Look();
        for (int i = 0; i < 4; i++)
            skills[i] = SendMessageA(PageWindow(kEntitySkillBoxIds[i]), BM_GETCHECK, 0, 0) != 0;
        deathmatch = SendMessageA(PageWindow(kEntityDeathmatch), BM_GETCHECK, 0, 0) != 0;
        ClickEntityButton(kEntityOk);
    }});
    EXPECT_EQ(shown.className, "Geometry");
    EXPECT_TRUE(shown.valueLabels.empty());
    EXPECT_TRUE(shown.textLabels.empty());
    EXPECT_TRUE(shown.spawnNames.empty());
    EXPECT_FALSE(shown.angleRow);
    EXPECT_TRUE(skills[0] && skills[1] && skills[2] && skills[3]);
    EXPECT_FALSE(deathmatch);
    EntityRecord got, want;
    ASSERT_TRUE(RecordOf(box, &got));
    want.SetDefaults();
    want.class_id = 1;
    // Both records are turned into their byte form before comparing. This covers the whole record
    // without naming its fields, and padding inside the struct cannot upset the result.
    uint8_t a[EntityRecord::kSize], b[EntityRecord::kSize];
    got.ToBytes(a);
    want.ToBytes(b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_EQ(Model()->dirty, 1);
}

TEST_F(EntityDialogTest, ANewClassKeepsTheValuesTheOldOneShowedAndOkStoresThem)
{
    Open();
    DesignObject* box = BoxOfClass(EntityDialogClassNamed("(Monster) Archer"));
    EntityDialogLayout after;
    std::string angle, name, target;
    RunEntityDialog({
        [&] {
            // For a monster "Angle" is an ordinary value row and FieldLabelled finds it. A door
            // has the separate angle row instead, which has to be reached by its control id.
            TypeInto(FieldLabelled("Angle"), "90");
            TypeInto(FieldLabelled("Name"), "guard");
            TypeInto(FieldLabelled("Target"), "gate");
            // Ambush, then a new class.
            ClickItem(kEntitySpawnBoxIds[0]);
        },
        [&] { NextClass(); },
        [&] {
            after = Look();
            angle = WindowText(FieldLabelled("Angle"));
            name = WindowText(FieldLabelled("Name"));
            target = WindowText(FieldLabelled("Target"));
            // Every spawn flag the new class names starts cleared.
            for (int id : kEntitySpawnBoxIds)
                EXPECT_EQ(SendMessageA(PageWindow(id), BM_GETCHECK, 0, 0), 0);
            // Clicked after the class change, so the stored flags show which clicks survived: the
            // second box is bit 0x2, and the first box, clicked under the old class, would have
            // added 0x1.
            ClickItem(kEntitySpawnBoxIds[1]);
        },
        [&] { ClickEntityButton(kEntityOk); },
    });
    EXPECT_EQ(after.className, "(Monster) Archer Lord");
    EXPECT_EQ(angle, "90");
    EXPECT_EQ(name, "guard");
    EXPECT_EQ(target, "gate");
    EntityRecord r;
    ASSERT_TRUE(RecordOf(box, &r));
    // Archer Lord is expected to be class 4. If the catalogue gave id 4 another name, the expected
    // value would become -1 and the check would fail rather than pass on a mere number.
    EXPECT_EQ(r.class_id, EntityClassDisplayName(4) == std::string("(Monster) Archer Lord") ? 4 : -1);
    EXPECT_EQ(r.angle, 90);
    EXPECT_STREQ(r.targetname, "guard");
    EXPECT_STREQ(r.target, "gate");
    // "Stuck" alone: the Ambush the old class had checked was cleared by the change.
    EXPECT_EQ(r.object_flags & 0xFF, 0x2u);
}

TEST_F(EntityDialogTest, AValueOutOfRangeIsSaidOnceAndPutBackAndOkKeepsEveryOtherEdit)
{
    // Each case types one bad value and names the single alert it must raise and the text the
    // field must return to. The last is the value a fresh record of that class shows, such as 100
    // for a door's Speed or 100.00 for the ballista's Abslight.
    const struct {
        const char* className;
        const char* label; // "" for the angle field
        const char* typed;
        const char* message;
        const char* shownAfter;
    } cases[] = {
        {"(Functioning) Door", "Health", "5000", "Health field out of range. (0 to 999)", "0"},
        {"(Functioning) Door", "Damage", "-4", "Damage field out of range. (0 to 999)", "2"},
        {"(Functioning) Door", "", "400", "Angle field out of range. (-2 to 360)", "0"},
        {"(Object) Ballista", "Abslight", "1000.5",
            "Abslight field out of range. (0.00 to 999.00)", "100.00"},
        // Text that is no number is never read as 0.
        {"(Functioning) Door", "Speed", "abc", "Speed field out of range. (0 to 999)", "100"},
        {"(Functioning) Door", "Wait", "3-1", "Wait field out of range. (0 to 999)", "3"},
        {"(Functioning) Door", "", "9O", "Angle field out of range. (-2 to 360)", "0"},
        {"(Object) Ballista", "Abslight", "1.2.5",
            "Abslight field out of range. (0.00 to 999.00)", "100.00"},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        DesignObject* box = BoxOfClass(EntityDialogClassNamed(c.className));
        EntityRecord before;
        ASSERT_TRUE(RecordOf(box, &before));
        // Cleared for each case, so the single-alert check below does not see the alert of the
        // case before.
        ClearBoxLog();
        bool stillOpen = false;
        std::string shown, kept;
        const bool ballista = std::strcmp(c.className, "(Object) Ballista") == 0;
        // A second row gets a valid edit in the same visit, to show that refusing one field does
        // not throw away the others. It must not be a row under test for that class: Health is
        // tested on the door, so the door uses Name.
        const char* otherRow = ballista ? "Health" : "Name";
        RunEntityDialog({
            [&] {
                TypeInto(FieldLabelled(otherRow), "77");
                // An empty label stands for the separate angle field, which FieldLabelled does not
                // search.
                TypeInto(c.label[0] ? FieldLabelled(c.label) : PageWindow(kEntityAngleField),
                    c.typed);
                // The field takes what was typed when the person moves on.
                TestKeyPress(VK_TAB);
            },
            [&] {
                stillOpen = EntityDialog() != nullptr;
                shown = WindowText(c.label[0] ? FieldLabelled(c.label) : PageWindow(kEntityAngleField));
                kept = WindowText(FieldLabelled(otherRow));
                // By now the field holds its old value again, so OK has nothing left to refuse and
                // raises no second alert.
                ClickEntityButton(kEntityOk);
            },
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(AlertTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(shown, c.shownAfter);
        EXPECT_EQ(kept, "77");
        EntityRecord after;
        ASSERT_TRUE(RecordOf(box, &after));
        if (ballista) {
            EXPECT_EQ(after.health, 77);
            EXPECT_EQ(after.abslight, before.abslight);
        } else {
            EXPECT_STREQ(after.targetname, "77");
            // All the door's tested fields are compared in every door case, so a refused value
            // that landed in the wrong field would be noticed too.
            EXPECT_EQ(after.health, before.health);
            EXPECT_EQ(after.dmg, before.dmg);
            EXPECT_EQ(after.angle, before.angle);
            EXPECT_EQ(after.speed, before.speed);
            EXPECT_EQ(after.wait, before.wait);
        }
    }
}

// An inventory count typed as text that is no number is refused by the count itself.
TEST_F(EntityDialogTest, ACountThatIsNoNumberIsRefusedAndPutBack)
{
    Open();
    // The count starts at 4, so the text put back must come from the record and cannot be mistaken
    // for an empty or zero field.
    DesignObject* monster
        = BoxOfClassWith("(Monster) Archer", [](EntityRecord* r) { r->cnt_torch = 4; });
    ASSERT_NE(monster, nullptr);
    ClearBoxLog();
    std::string shown;
    RunEntityDialog({
        [&] { ClickEntityTab(2); },
        [&] {
            // A valid count goes in first. Moving on to the other field commits it, and the
            // refusal that follows must leave it alone.
            TypeInto(PageWindow(kEntityCountFieldIds[1]), "2");
            TypeInto(PageWindow(kEntityCountFieldIds[0]), "many");
            TestKeyPress(VK_TAB);
        },
        [&] {
            shown = WindowText(PageWindow(kEntityCountFieldIds[0]));
            ClickEntityButton(kEntityOk);
        },
    });
    EXPECT_EQ(shown, "4");
    // The message starts with a blank because a count field puts no label before it, where a value
    // row would put its name.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{" field out of range. (0 to 255)"});
    EntityRecord r;
    ASSERT_TRUE(RecordOf(monster, &r));
    EXPECT_EQ(r.cnt_torch, 4);
    EXPECT_EQ(r.cnt_h_boost, 2);
}

TEST_F(EntityDialogTest, OkWithAValueThatSlippedPastItsFieldKeepsTheDialogOpenAndCommitsNothing)
{
    Open();
    DesignObject* box = BoxOfClass(EntityDialogClassNamed("(Functioning) Door"));
    EntityRecord before;
    ASSERT_TRUE(RecordOf(box, &before));
    ClearBoxLog();
    bool stillOpen = false;
    std::string name, health;
    RunEntityDialog({
        [&] {
            TypeInto(FieldLabelled("Name"), "bridge");
            TestKeyPress(VK_TAB);
        },
        [&] {
            // Put in whole (as a paste would), never committed by the field itself.
            SetWindowTextA(FieldLabelled("Health"), "5000");
            // Ends the dialog by command instead of by a click, so the Health field never loses
            // the keyboard and does not check itself. OK must then find the bad value on its own.
            EntityDialog()->EndCommand(kEntityOk);
        },
        [&] {
            stillOpen = EntityDialog() != nullptr;
            name = WindowText(FieldLabelled("Name"));
            health = WindowText(FieldLabelled("Health"));
            ClickEntityButton(kEntityCancel);
        },
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(name, "bridge");
    EXPECT_EQ(health, "0");
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Health field out of range. (0 to 999)"});
    EntityRecord after;
    ASSERT_TRUE(RecordOf(box, &after));
    // The name was valid and is still shown in the dialog, yet it is not in the record: one
    // refused value stops the whole commit, not just its own field.
    EXPECT_STREQ(after.targetname, before.targetname);
}

TEST_F(EntityDialogTest, UpAndDownAreStoredAsMinusOneAndTwoAndShownAgainWithTheSavedAngleGreyed)
{
    Open();
    DesignObject* box = BoxOfClass(EntityDialogClassNamed("(Functioning) Door"));
    // "Up" chosen from the angle list with its keys.
    RunEntityDialog({
        [&] {
            ClickItem(kEntityAngleChoice);
            TestKeyPress(VK_F4);
            // One step down from the first entry, "User Entry", reaches "Up"; a second step would
            // reach "Down".
            TestKeyPress(VK_DOWN);
        },
        [&] {
            EXPECT_EQ(ComboText(PageWindow(kEntityAngleChoice)), "Up");
            // With a fixed direction chosen there is no number to type, so the angle field is
            // greyed.
            EXPECT_FALSE(IsWindowEnabled(PageWindow(kEntityAngleField)));
            ClickEntityButton(kEntityOk);
        },
    });
    EntityRecord r;
    ASSERT_TRUE(RecordOf(box, &r));
    EXPECT_EQ(r.angle, -1);
    // Reopened: "Up", the field greyed with the new dialog's saved angle; "User Entry" again
    // shows that "0", and -1 typed there is taken and stored.
    std::string choice, greyedText, userText;
    bool greyed = false, enabledAgain = false;
    RunEntityDialog({
        [&] {
            choice = ComboText(PageWindow(kEntityAngleChoice));
            greyed = !IsWindowEnabled(PageWindow(kEntityAngleField));
            greyedText = WindowText(PageWindow(kEntityAngleField));
            ClickItem(kEntityAngleChoice);
            TestKeyPress(VK_F4);
            TestKeyPress(VK_UP);
        },
        [&] {
            enabledAgain = IsWindowEnabled(PageWindow(kEntityAngleField)) != 0;
            userText = WindowText(PageWindow(kEntityAngleField));
            // -2 is the lowest angle the field takes, and it is also the value that stands for
            // "Down". Typed as a number under "User Entry", it is stored as it is and the list
            // shows "Down" at the next opening.
            TypeInto(PageWindow(kEntityAngleField), "-2");
            TestKeyPress(VK_TAB);
        },
        [&] { ClickEntityButton(kEntityOk); },
    });
    EXPECT_EQ(choice, "Up");
    EXPECT_TRUE(greyed);
    EXPECT_EQ(greyedText, "0");
    EXPECT_TRUE(enabledAgain);
    EXPECT_EQ(userText, "0");
    ASSERT_TRUE(RecordOf(box, &r));
    EXPECT_EQ(r.angle, -2);
    std::string reopened;
    RunEntityDialog({[&] {
        reopened = ComboText(PageWindow(kEntityAngleChoice));
        ClickEntityButton(kEntityCancel);
    }});
    EXPECT_EQ(reopened, "Down");
}

TEST_F(EntityDialogTest, CancelLeavesTheObjectAsItWasAfterEditsOnBothPages)
{
    Open();
    DesignObject* box = BoxOfClass(EntityDialogClassNamed("(Object) Ballista"));
    DesignObject* bare = AddBox(100, 0);
    EntityRecord before;
    ASSERT_TRUE(RecordOf(box, &before));
    // Building the boxes may mark the document as changed. Clearing the mark here means that any
    // change seen at the end came from the dialog.
    Model()->SetDirty(0);
    RunEntityDialog({
        [&] {
            TypeInto(FieldLabelled("Health"), "12");
            ClickItem(kEntitySkillBoxIds[0]);
            // The class is changed as well, after edits to a value and a skill box, so Cancel has
            // to drop a new class together with the values carried over to it.
            NextClass();
        },
        [&] { ClickEntityTab(2); },
        [&] {
            TypeInto(PageWindow(kEntityCountFieldIds[0]), "9");
            TestKeyPress(VK_TAB);
        },
        [&] { ClickEntityButton(kEntityCancel); },
    });
    EntityRecord after;
    ASSERT_TRUE(RecordOf(box, &after));
    uint8_t a[EntityRecord::kSize], b[EntityRecord::kSize];
    before.ToBytes(a);
    after.ToBytes(b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_FALSE(Model()->IsDirty());
    // An object without a record gets none from Esc either.
    Select(bare);
    RunEntityDialog({[&] { TestKeyPress(VK_ESCAPE); }});
    EntityRecord none;
    EXPECT_FALSE(RecordOf(bare, &none));
}

TEST_F(EntityDialogTest, TheAdvancedPageSetsTheGeometryModeAndTheInventoryCounts)
{
    Open();
    // A Geometry object with both hollow bits: "Expand In" shown, its radios enabled, no counts.
    DesignObject* geometry = AddBox(0, 0);
    EntityRecord r;
    r.SetDefaults();
    r.class_id = 1;
    // Two modes that exclude each other are set on purpose to see which one the page shows, with
    // spawn flag 0x4 beside them to show that other bits are left alone.
    r.object_flags = kEntityExpandIn | kEntityExpandOut | 0x4;
    StoreRecord(geometry, r);
    Select(geometry);
    bool radiosEnabled = false, countsShown = true, expandIn = false, customEnabled = true;
    RunEntityDialog({
        [&] { ClickEntityTab(2); },
        [&] {
            radiosEnabled = IsWindowEnabled(PageWindow(kEntityExpandInRadio))
                && IsWindowEnabled(PageWindow(kEntitySolidRadio));
            customEnabled = IsWindowEnabled(PageWindow(kEntityCustomBox)) != 0;
            expandIn = SendMessageA(PageWindow(kEntityExpandInRadio), BM_GETCHECK, 0, 0) != 0;
            // It starts as true so that a step that never ran fails the check below. Here it is
            // reset and then gathers whether any count field or the amounts label is visible.
            countsShown = false;
            for (int id : kEntityCountFieldIds)
                countsShown = countsShown || Shown(PageItem(id));
            countsShown = countsShown || Shown(PageItem(kEntityAmountsLabel));
            ClickItem(kEntityExpandOutRadio);
        },
        [&] { ClickEntityButton(kEntityOk); },
    });
    EXPECT_TRUE(radiosEnabled);
    EXPECT_FALSE(customEnabled);
    EXPECT_TRUE(expandIn);
    EXPECT_FALSE(countsShown);
    ASSERT_TRUE(RecordOf(geometry, &r));
    // The mask keeps the three mode bits, and exactly one may remain. The record began with Expand
    // In and Expand Out both set; after the click on Expand Out, the Expand In bit must be gone.
    EXPECT_EQ(r.object_flags & (kEntitySolid | kEntityExpandIn | kEntityExpandOut), uint32_t(kEntityExpandOut));
    EXPECT_EQ(r.object_flags & 0x4, 0x4u) << "the spawn flags stay";

    // A monster: radios off, counts shown and taken; 300 is refused by the count itself.
    DesignObject* monster = BoxOfClass(EntityDialogClassNamed("(Monster) Archer"));
    bool monsterRadios = true;
    std::vector<bool> shown;
    std::string refusedShows;
    ClearBoxLog();
    RunEntityDialog({
        [&] { ClickEntityTab(2); },
        [&] {
            monsterRadios = IsWindowEnabled(PageWindow(kEntityExpandInRadio)) != 0;
            for (int id : kEntityCountFieldIds)
                shown.push_back(Shown(PageItem(id)) && IsWindowEnabled(PageWindow(id)));
            TypeInto(PageWindow(kEntityCountFieldIds[0]), "7");
            TypeInto(PageWindow(kEntityCountFieldIds[4]), "3");
            TypeInto(PageWindow(kEntityCountFieldIds[16]), "255");
            // The bad value is typed last and Tab makes the field check it. The three good counts
            // before it, 255 at the very top of the range among them, must be stored all the same.
            TypeInto(PageWindow(kEntityCountFieldIds[10]), "300");
            TestKeyPress(VK_TAB);
        },
        [&] {
            refusedShows = WindowText(PageWindow(kEntityCountFieldIds[10]));
            ClickEntityButton(kEntityOk);
        },
    });
    EXPECT_FALSE(monsterRadios);
    // One entry for each count field, true when it is both visible and enabled, so this also
    // checks how many there are.
    EXPECT_EQ(shown, std::vector<bool>(kEntityCounts, true));
    EXPECT_EQ(refusedShows, "0");
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{" field out of range. (0 to 255)"});
    ASSERT_TRUE(RecordOf(monster, &r));
    EXPECT_EQ(r.cnt_torch, 7);
    EXPECT_EQ(r.cnt_teleport, 3);
    EXPECT_EQ(r.greenmana, 255);
    EXPECT_EQ(r.cnt_blast, 0);
}

TEST_F(EntityDialogTest, ACustomObjectKeepsOrClearsItsGeometrySwitch)
{
    Open();
    DesignObject* custom = BoxOfClass(kEntityClassCustom);
    EntityRecord r;
    ASSERT_TRUE(RecordOf(custom, &r));
    r.object_flags |= kEntityCustomGeometry;
    StoreRecord(custom, r);
    bool enabled = false;
    RunEntityDialog({[&] { ClickEntityTab(2); },
        [&] {
            enabled = IsWindowEnabled(PageWindow(kEntityCustomBox)) != 0;
            ClickEntityButton(kEntityOk);
        }});
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(RecordOf(custom, &r));
    // The first visit opened the Advanced page and pressed OK without touching the box, so the bit
    // must come through unchanged.
    EXPECT_NE(r.object_flags & kEntityCustomGeometry, 0u);
    // The box opens checked from the record, so a single click clears it.
    RunEntityDialog({[&] { ClickEntityTab(2); }, [&] { ClickItem(kEntityCustomBox); },
        [&] { ClickEntityButton(kEntityOk); }});
    ASSERT_TRUE(RecordOf(custom, &r));
    EXPECT_EQ(r.object_flags & kEntityCustomGeometry, 0u);
}

namespace {

// The entities of a .map file, read by this test alone: blocks of "key" "value" lines at depth
// one, brushes (depth two) passed over.
std::vector<std::map<std::string, std::string>> EntityDialogReadMap(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::map<std::string, std::string>> entities;
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        // The file is read in binary, so lines that end in CR LF still carry the CR. Without this
        // a brace line would never equal "{" and no entity would be found.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        line = line.substr(first);
        if (line == "{") {
            // The depth before the increment decides. A brace at depth 0 starts a new entity,
            // while one at depth 1 opens a brush and only raises the depth, so the brush's lines
            // are skipped until its closing brace.
            if (depth++ == 0)
                entities.emplace_back();
        } else if (line == "}") {
            depth--;
        } else if (depth == 1 && line[0] == '"') {
            // For the line "angle" "-1" the quotes stand at 0, 6, 8 and 11, so the key is the 5
            // characters from 1 and the value the 2 characters from 9. A line with a quote missing
            // fails the test and is skipped.
            const size_t keyEnd = line.find('"', 1);
            const size_t valueStart = line.find('"', keyEnd + 1);
            const size_t valueEnd = valueStart == std::string::npos
                ? std::string::npos
                : line.find('"', valueStart + 1);
            EXPECT_NE(valueEnd, std::string::npos) << line;
            if (valueEnd == std::string::npos)
                continue;
            const std::string key = line.substr(1, keyEnd - 1);
            entities.back()[key] = line.substr(valueStart + 1, valueEnd - valueStart - 1);
            // After the value only blanks, or a comment (a message's text beside its number).
            const std::string rest = line.substr(valueEnd + 1);
            const size_t comment = rest.find("//");
            // When there is no comment, find gives npos and substr takes the whole rest, so the
            // same check covers both kinds of line.
            EXPECT_EQ(rest.substr(0, comment).find_first_not_of(" \t"), std::string::npos) << line;
            if (comment != std::string::npos)
                entities.back()[key + "//"] = rest.substr(comment + 2);
        }
    }
    return entities;
}

} // namespace

TEST_F(EntityDialogTest, ALevelKeyedThroughTheDialogExportsEveryKeyAndSpawnFlagSet)
{
    Open();
    DesignObject* door = AddBox(0, 0);
    DesignObject* archer = AddBox(200, 0);
    // A message longer than the old 59 characters, with a quote that cannot go into the map.
    const std::string typedMessage = "The gate to the \"keep\" opens when both levers are pulled; "
                                     "the guards of the west tower come running at once, so be "
                                     "ready with whatever is left in your satchel and in your legs.";
    std::string wantMessage;
    // A quote ends a value in the map format, so the expected text is the typed one with its
    // quotes dropped and everything else kept.
    for (char ch : typedMessage)
        if (ch != '"')
            wantMessage += ch;
    ASSERT_GT(wantMessage.size(), 150u);

    Select(door);
    RunEntityDialog({
        // Geometry becomes a door: the class list walked down to it by its keys.
        [&] { ClickItem(kEntityClassList); TestKeyPress(VK_F4); TestTypeText("(F"); },
        [&] {
            // The list's own typing finds the first class that begins so; walk to the door.
            HWND list = PageWindow(kEntityClassList);
            const int want = EntityDialogClassNamed("(Functioning) Door");
            // The list counts from 0 and class ids from 1, hence the + 1. Typing "(F" may land
            // before or after the door, so one loop walks down and the other up, and at most one
            // of them does anything.
            int now = int(SendMessageA(list, CB_GETCURSEL, 0, 0)) + 1;
            for (; now < want; now++)
                TestKeyPress(VK_DOWN);
            for (; now > want; now--)
                TestKeyPress(VK_UP);
        },
        [&] {
            ASSERT_EQ(ComboText(PageWindow(kEntityClassList)), "(Functioning) Door");
            TypeInto(FieldLabelled("Name"), "door1");
            TypeInto(FieldLabelled("Health"), "40");
            TypeInto(FieldLabelled("Message"), typedMessage.c_str());
            ClickItem(kEntitySpawnBoxIds[0]); // Start Open
            ClickItem(kEntitySpawnBoxIds[3]); // Toggle
            // This box starts checked, so the click clears it. A cleared skill box adds a bit to
            // the exported spawn flags, here 0x100.
            ClickItem(kEntitySkillBoxIds[0]); // not for beginners
            ClickItem(kEntityAngleChoice);
            TestKeyPress(VK_F4);
            TestKeyPress(VK_DOWN);
        },
        [&] {
            ClickWindow(FieldLabelled("Sound Type"));
            TestKeyPress(VK_F4);
        },
        [&] {
            HWND list = FieldLabelled("Sound Type");
            // Counts from 1 as well, so the walk stops on the seventh entry, "Drawbridge". The map
            // gets its index from 0, which is why soundtype is expected to be 6.
            for (int now = int(SendMessageA(list, CB_GETCURSEL, 0, 0)) + 1; now < 7; now++)
                TestKeyPress(VK_DOWN);
        },
        [&] {
            EXPECT_EQ(ComboText(FieldLabelled("Sound Type")), "Drawbridge");
            ClickEntityButton(kEntityOk);
        },
    });
    Select(archer);
    RunEntityDialog({
        [&] { ClickItem(kEntityClassList); TestKeyPress(VK_F4); TestKeyPress(VK_DOWN); TestKeyPress(VK_DOWN); },
        [&] {
            ASSERT_EQ(ComboText(PageWindow(kEntityClassList)), "(Monster) Archer");
            TypeInto(FieldLabelled("Angle"), "90");
            TypeInto(FieldLabelled("Target"), "door1");
            ClickItem(kEntitySpawnBoxIds[0]); // Ambush
            ClickItem(kEntitySpawnBoxIds[3]); // Dormant
        },
        [&] { ClickEntityButton(kEntityOk); },
    });

    const std::string path = (dir / "keyed.map").string();
    ClearBoxLog();
    // The file name is queued before the menu item is used, because the export asks for it while
    // it runs. That no script is left afterwards shows the name was taken.
    TestScriptFileName(path.c_str());
    FileMenuItem('E');
    ASSERT_EQ(TestScriptsLeft(), 0);
    const auto entities = EntityDialogReadMap(path);
    // These point into entities, which must stay alive and unchanged while they are used.
    const std::map<std::string, std::string>* doorKeys = nullptr;
    const std::map<std::string, std::string>* archerKeys = nullptr;
    for (const auto& e : entities) {
        auto c = e.find("classname");
        if (c != e.end() && c->second == "func_door")
            doorKeys = &e;
        if (c != e.end() && c->second == "monster_archer")
            archerKeys = &e;
    }
    ASSERT_NE(doorKeys, nullptr);
    ASSERT_NE(archerKeys, nullptr);
    auto key = [](const std::map<std::string, std::string>* e, const char* k) {
        auto i = e->find(k);
        return i == e->end() ? std::string("<none>") : i->second;
    };
    EXPECT_EQ(key(doorKeys, "targetname"), "door1");
    EXPECT_EQ(key(doorKeys, "health"), "40");
    EXPECT_EQ(key(doorKeys, "angle"), "-1");
    EXPECT_EQ(key(doorKeys, "soundtype"), "6");
    // Start Open gives 0x1, Toggle 0x8 and the cleared skill box 0x100, so 265 is written.
    EXPECT_EQ(key(doorKeys, "spawnflags"), std::to_string(0x1 | 0x8 | 0x100));
    // Without a strings file to number it by, the message goes out as its text (a line 0
    // would name no message and lose it).
    EXPECT_EQ(key(doorKeys, "message"), wantMessage);
    EXPECT_EQ(key(doorKeys, "message//"), "<none>");
    EXPECT_EQ(key(archerKeys, "angle"), "90");
    EXPECT_EQ(key(archerKeys, "target"), "door1");
    // Ambush gives 0x1 and Dormant 0x10, so 17 is written. Dormant is in the same fourth box that
    // gives a door's Toggle 0x8, so the exported bit cannot be worked out from the box's position
    // alone.
    EXPECT_EQ(key(archerKeys, "spawnflags"), std::to_string(0x1 | 0x10));
    // No value was refused on the way out.
    for (const auto& e : BoxLog())
        EXPECT_EQ(e.text.find("was not written"), std::string::npos) << e.text;
}

// A door's Speed typed as text that is no number is refused in the dialog, and the Hexen Export
// then writes the speed the door had, not 0.
TEST_F(EntityDialogTest, ASpeedThatIsNoNumberIsRefusedAndTheExportKeepsTheDoorsSpeed)
{
    Open();
    // 150 differs from the 100 a fresh door has, so the check tells the door's own speed from the
    // default as well as from 0.
    ASSERT_NE(BoxOfClassWith("(Functioning) Door", [](EntityRecord* r) { r->speed = 150; }),
        nullptr);
    ClearBoxLog();
    std::string shown;
    RunEntityDialog({
        [&] {
            TypeInto(FieldLabelled("Speed"), "abc");
            TestKeyPress(VK_TAB);
        },
        [&] {
            shown = WindowText(FieldLabelled("Speed"));
            ClickEntityButton(kEntityOk);
        },
    });
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{"Speed field out of range. (0 to 999)"});
    EXPECT_EQ(shown, "150");

    const std::string path = (dir / "door.map").string();
    ClearBoxLog();
    TestScriptFileName(path.c_str());
    FileMenuItem('E');
    ASSERT_EQ(TestScriptsLeft(), 0);
    // Three outcomes are kept apart: no door in the map, a door without a speed key, and the speed
    // that was written.
    std::string speed = "<no door>";
    for (const auto& e : EntityDialogReadMap(path)) {
        auto c = e.find("classname");
        if (c != e.end() && c->second == "func_door") {
            auto k = e.find("speed");
            speed = k == e.end() ? "<none>" : k->second;
        }
    }
    EXPECT_EQ(speed, "150");
}

TEST_F(EntityDialogTest, BothPagesOfTwoClassesMatchTheirReviewedPictures)
{
    const struct {
        const char* className;
        const char* objectPicture;
        const char* advancedPicture;
    } cases[] = {
        {"(Functioning) Door", "entity_door_object.png", "entity_door_advanced.png"},
        {"(Monster) Archer", "entity_archer_object.png", "entity_archer_advanced.png"},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        ASSERT_NE(FilledBoxOfClass(c.className), nullptr);
        TestImage object, advanced;
        // The first picture is taken before the tab click. The empty step puts one more step
        // between that click and the second picture, so that the new page can settle.
        RunEntityDialog({
            [&] { object = DialogPicture(EntityDialog()); ClickEntityTab(2); },
            [] {},
            [&] {
                advanced = DialogPicture(EntityDialog());
                ClickEntityButton(kEntityCancel);
            },
        });
        golden::Compare(object, c.objectPicture);
        golden::Compare(advanced, c.advancedPicture);
    }
}

// The page's labels without an id of their own ("Class:" and the "Attributes" and "Flags"
// frames) keep their own texts when the Object page is shown again after the Advanced page: it
// looks as it did at first.
TEST_F(EntityDialogTest, TheObjectPageLooksAsBeforeAfterTheAdvancedPage)
{
    Open();
    ASSERT_NE(FilledBoxOfClass("(Functioning) Door"), nullptr);
    // The texts of the page's controls without an id, in the template's order.
    auto unnamed = [] {
        std::vector<std::string> texts;
        EntityPropertiesDialog* d = EntityDialog();
        // Without a dialog or a page the list stays empty, and the comparison with the three
        // expected texts then fails.
        if (d == nullptr || d->CurrentPage() == nullptr)
            return texts;
        for (Control* c : d->CurrentPage()->GetTemplate()->controls) {
            auto* t = dynamic_cast<TextControl*>(c);
            // Controls without an id carry 0xFFFF, which reads as -1 when taken as a signed 16-bit
            // number, so both forms are accepted.
            if (t == nullptr || (c->GetId() != 0xFFFF && c->GetId() != -1))
                continue;
            const std::string shown = WindowText(c->GetWindow());
            // When the window gives no text, the text stored in the control is used instead, so
            // the label still keeps its place in the list.
            texts.push_back(shown.empty() ? t->StoredText() : shown);
        }
        return texts;
    };
    std::vector<std::string> first, again;
    TestImage back;
    RunEntityDialog({
        [&] {
            first = unnamed();
            ClickEntityTab(2);
        },
        [] { ClickEntityTab(1); },
        [&] {
            again = unnamed();
            back = DialogPicture(EntityDialog());
            ClickEntityButton(kEntityCancel);
        },
    });
    EXPECT_EQ(first, (std::vector<std::string>{"Class:", "Attributes", "Flags"}));
    EXPECT_EQ(again, first);
    // The page below the tabs is the reviewed one; the tabs and buttons now show where the
    // keyboard is.
    TestImage reviewed;
    ASSERT_TRUE(golden::ReadPng(golden::GoldenPath("entity_door_object.png"), &reviewed));
    // Both sizes must agree before the pixels are compared, since the loop below uses one index
    // for both crops.
    ASSERT_EQ(back.width, reviewed.width);
    ASSERT_EQ(back.height, reviewed.height);
    // Leaves out the top 56 rows with the tabs and the bottom 45 with the buttons, where the
    // keyboard focus is drawn differently after the tab clicks.
    const RECT page{0, 56, back.width, back.height - 45};
    const TestImage shown = golden::Crop(back, page), want = golden::Crop(reviewed, page);
    // Counts the differing pixels instead of stopping at the first, so a failure tells how large
    // the difference is.
    int differ = 0;
    for (size_t i = 0; i < want.pixels.size(); i++)
        differ += shown.pixels[i] != want.pixels[i];
    EXPECT_EQ(differ, 0);
}
