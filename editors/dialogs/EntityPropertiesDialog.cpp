// The entity properties dialog and its two pages, over a property snapshot of one object.
#include "editors/dialogs/EntityPropertiesDialog.h"

#include "editors/dialogs/DialogGroupBox.h"

#include "framework/DialogTemplate.h"
#include "framework/PropertyDialogs.h"
#include "framework/TabControl.h"
#include "game/EntityClasses.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/Document.h"
#include "model/EntityRecord.h"
#include "model/PropertySnapshot.h"
#include "platform/Services.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// Edits one entity record held in a property snapshot through two tab pages, leaving the object
// itself alone until OK. Load takes the record out of the snapshot's first attribute list and
// fills the controls; Apply reads the controls and stores the record back. The pages share no
// control values directly: leaving a page applies it and entering one loads it, so the snapshot
// carries changes between them. Choosing another class applies and reloads the page at once
// through EndCommand(3). On OK the numbers are checked, the front page is applied and the snapshot
// is committed, in that order.
const int kEntityValueLabelIds[kEntityValueRows] = {1019, 1020, 1021, 1022, 1023, 1024, 1025,
    1026, 1034, 1035, 1039, 1040, 1041, 1042, 1043, 1044};
// Index i names the same row in the label, field and choice arrays. A row shows either its number
// field or its choice list. The ids have gaps (row 7 is label 1026, field 1036, list 1068), so
// they cannot be computed from the row.
const int kEntityValueFieldIds[kEntityValueRows] = {1027, 1028, 1029, 1030, 1031, 1032, 1033,
    1036, 1037, 1038, 1046, 1047, 1048, 1049, 1050, 1051};
const int kEntityRowChoiceIds[kEntityValueRows] = {1059, 1060, 1061, 1064, 1065, 1066, 1067,
    1068, 1069, 1070, 1071, 1072, 1073, 1074, 1075, 1076};
const int kEntityTextLabelIds[kEntityTextRows] = {1017, 1018, 1045, 1052};
const int kEntityTextFieldIds[kEntityTextRows] = {1053, 1054, 1055, 1058};
// Ids are unique within a page but not between pages: 1016 is a spawn box here and the expand-in
// radio on the Advanced page, as 1056 is both a skill box and the custom box. Look them up through
// the page they belong to.
const int kEntitySpawnBoxIds[kEntitySpawnBoxes] = {1016, 1008, 1010, 1011, 1012, 1013, 1014, 1015};
const int kEntitySkillBoxIds[4] = {1009, 1005, 1006, 1056};
// These rows must stay in the order of CountByte's table, since one index picks the label, the
// field and the record's count.
const int kEntityCountLabelIds[kEntityCounts] = {1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026,
    1034, 1035, 1039, 1040, 1041, 1042, 1043, 1044, 1045};
const int kEntityCountFieldIds[kEntityCounts] = {1027, 1028, 1029, 1030, 1031, 1032, 1033, 1036,
    1037, 1038, 1046, 1047, 1048, 1049, 1050, 1051, 1052};

void (*EntityPropertiesShownHook)(EntityPropertiesDialog* dialog) = nullptr;

namespace {

// List values count from 1, so "User Entry" is 1, "Up" 2 and "Down" 3. LoadFields, Apply and
// ControlChanged rely on this order.
constexpr const char* kAngleChoices[] = {"User Entry", "Up", "Down"};
constexpr uint64_t kAngleKey = uint64_t(1) << 4;

// The mask number is tested along with the bit, because a bit identifies a key only within its own
// mask.
bool IsAngleField(const KeyField& field)
{
    return field.maskNumber == 1 && field.keyBit == kAngleKey && field.kind == kKeyFieldChoice;
}

// A value text as the map file can carry it: no double quote and no line break, which would end
// the quoted value early; at most the record's 255 characters.
std::string PlainValue(const char* text)
{
    // Dropped characters do not count towards the limit, and the limit leaves one place for the
    // terminator in valueText. The text a"b comes out as ab.
    std::string out;
    for (const char* p = text; *p && out.size() < KeyField::kValueSize - 1; ++p)
        if (*p != '"' && *p != '\r' && *p != '\n')
            out += *p;
    return out;
}

void CopyValue(KeyField* field, const std::string& text)
{
    // Text too long for the field is cut and still terminated. The "%s" format keeps a percent
    // sign in the value from being read as a format.
    std::snprintf(field->valueText, sizeof field->valueText, "%s", text.c_str());
}

// The count fields' record bytes, in the order of the page's rows.
uint8_t* CountByte(EntityRecord* r, int i)
{
    // Entries 4 and 10 are null because CountValue and SetCountValue reach those two counts by
    // name. Callers must handle both indices before dereferencing the result.
    uint8_t* const bytes[kEntityCounts] = {&r->cnt_torch, &r->cnt_h_boost, &r->cnt_sh_boost,
        &r->cnt_mana_boost, nullptr, &r->cnt_tome, &r->cnt_summon, &r->cnt_flight, &r->cnt_glyph,
        &r->cnt_haste, nullptr, &r->cnt_polymorph, &r->cnt_invisibility, &r->cnt_cubeofforce,
        &r->cnt_invincibility, &r->bluemana, &r->greenmana};
    return bytes[i];
}

int32_t CountValue(EntityRecord* r, int i)
{
    if (i == 4)
        return r->cnt_teleport;
    if (i == 10)
        return r->cnt_blast;
    return *CountByte(r, i);
}

// Keeps the low eight bits, so 255 is stored whole while 256 would become 0. The page gives its
// count fields a range of 0 to 255 to match.
void SetCountValue(EntityRecord* r, int i, int32_t value)
{
    if (i == 4)
        r->cnt_teleport = value & 0xFF;
    else if (i == 10)
        r->cnt_blast = value & 0xFF;
    else
        *CountByte(r, i) = uint8_t(value & 0xFF);
}

// Has the form the design views' hook is assigned from, and passes Run's answer on unchanged: 1, 2
// or -1.
int RunForDesignViews(PropertySnapshot* snapshot, Document* document, int firstPage)
{
    return EntityPropertiesDialog::Run(snapshot, document, firstPage);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// NumericField

NumericField::NumericField()
{
    // The field starts hidden, and the page's loading code shows it when a key or count needs it.
    // The default limits are set twice because ValidateText checks those in key_ while Validate
    // checks the field's own.
    visible_ = 0;
    key_.kind = kKeyFieldInteger;
    key_.minimum = 0.0f;
    key_.maximum = 9999.0f;
    SetRange(0.0f, 9999.0f, 1, 0);
}

// Copies the key with its label, limits and value text, but leaves the field's own range alone.
// Call it before SetRange, which hands the key's label on to SetLimits.
void NumericField::SetKeyField(const KeyField& field) { key_ = field; }

void NumericField::SetRange(float minimum, float maximum, int width, int decimals)
{
    minimum_ = minimum;
    maximum_ = maximum;
    width_ = width;
    decimals_ = decimals;
    SetLimits(minimum, maximum, width, decimals, key_.label);
}

// Reads the text now in the control without checking its range; the caller must have had the field
// checked if the limits matter.
int32_t NumericField::GetInteger()
{
    char text[KeyField::kValueSize] = {};
    GetText(text, int(sizeof text));
    return KeyFieldReadInteger(text);
}

void NumericField::Alert(float minimum, float maximum)
{
    char message[400];
    if (IsIntegerKind())
        std::snprintf(message, sizeof message, "%s field out of range. (%d to %d)", key_.label,
            int(minimum), int(maximum));
    else
        std::snprintf(message, sizeof message, "%s field out of range. (%4.2f to %4.2f)",
            key_.label, double(minimum), double(maximum));
    ShowAlertOnce(message);
}

// Checks against the SetRange limits. A number is rewritten before its range is tested, so one out
// of range is left in the field in normal form, and CheckValue puts the old text back. With two
// decimals, 1.5 becomes 1.50. Text that is no number is left as typed.
int NumericField::Validate()
{
    char text[KeyField::kValueSize] = {};
    GetText(text, int(sizeof text));
    // A text that is no number is no value in the range either: it is never read as 0.
    if (!IsNumberEntry(text)) {
        Alert(minimum_, maximum_);
        return 0;
    }
    // A double holds any 32-bit integer exactly, so both kinds can share the range test below
    // without rounding.
    double value;
    char shown[64];
    if (IsIntegerKind()) {
        const int32_t n = KeyFieldReadInteger(text);
        value = n;
        std::snprintf(shown, sizeof shown, "%d", int(n));
    } else {
        const float f = KeyFieldReadReal(text);
        value = f;
        std::snprintf(shown, sizeof shown, "%.*f", decimals_, double(f));
    }
    SetText(shown);
    if (value < double(minimum_) || value > double(maximum_)) {
        Alert(minimum_, maximum_);
        return 0;
    }
    return 1;
}

int NumericField::CheckValue()
{
    if (!IsEnabled())
        return 1;
    // The text the field last took, put back when the one shown is refused.
    const std::string kept = StoredText();
    // Validate may replace the field's text, so the text to restore has to be taken before this
    // call.
    if (Validate())
        return 1;
    SetText(kept.c_str());
    return 0;
}

// The answer is the reverse of Validate's: 1 means refused. The text is filtered and copied into
// key_ but not reformatted in the control. With the angle's limits of -2 to 360, 361 is refused
// and both the control and key_ return to the kept text, so a caller can read GetKeyField() after
// either answer.
int NumericField::ValidateText()
{
    const std::string kept = StoredText();
    char text[KeyField::kValueSize] = {};
    GetText(text, int(sizeof text));
    CopyValue(&key_, PlainValue(text));
    const bool number = IsNumberEntry(key_.valueText);
    double value = 0;
    if (IsIntegerKind())
        value = KeyFieldReadInteger(key_.valueText);
    else
        value = double(KeyFieldReadReal(key_.valueText));
    if (!number || value < double(key_.minimum) || value > double(key_.maximum)) {
        Alert(key_.minimum, key_.maximum);
        SetText(kept.c_str());
        CopyValue(&key_, kept);
        return 1;
    }
    return 0;
}

void NumericField::ShowAlertOnce(const char* text)
{
    // The count rises before the box opens. A check started while it is open sees 1 or more and
    // stays silent, and the outer call brings the count back to 0 on closing. Each field has its
    // own count.
    if (alerts_++ == 0)
        AlertBox(text);
    alerts_--;
}

int HiddenComboControl::Notify(HWND window, int code)
{
    // The null test comes first because window_ may itself be null, and two nulls would otherwise
    // match. Other codes go to the base class.
    if (window && window == window_ && code == CBN_SELCHANGE) {
        SelectionChanged();
        return 1;
    }
    return ComboControl::Notify(window, code);
}

// ---------------------------------------------------------------------------------------------
// What both pages share

int EntityPage::Run(int templateId)
{
    // The template's controls have to exist before FindControls can look them up by id.
    const int made = DialogDriver::Run(templateId);
    FindControls();
    return made;
}

namespace {

// Dialogs whose page changed while they drew: the drawing's clip was made while the old page's
// windows stood, and the paint that follows is taken as done, so they are drawn again at once
// afterwards.
std::vector<HWND>& PagesToRedraw()
{
    static std::vector<HWND> windows;
    return windows;
}

void CALLBACK RedrawPages(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer without a window repeats until it is killed, so this makes it fire once. The id is
    // the one the system chose, since SetTimer was given no window.
    KillTimer(nullptr, id);
    std::vector<HWND> windows;
    // The shared list is emptied before the windows are redrawn, so a page entered from here on
    // finds it empty and starts a new timer.
    windows.swap(PagesToRedraw());
    for (HWND w : windows)
        if (IsWindow(w))
            RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

} // namespace

int EntityPage::EnterPage(int32_t)
{
    // Reading the snapshot again on each entry shows what the other page stored when it was left.
    Load();
    if (dialog_ && dialog_->GetHWND()) {
        // The test must come before the push: the first window starts the timer and later ones
        // join the list it will work through.
        if (PagesToRedraw().empty())
            SetTimer(nullptr, 0, 0, RedrawPages);
        PagesToRedraw().push_back(dialog_->GetHWND());
    }
    return 4;
}

// Apply's answer is not passed on. A number it refuses has already been reported and put back to
// its last text, and that text is what gets stored.
int EntityPage::LeavePage(int32_t)
{
    Apply();
    return 4;
}

void EntityPage::Show(int id, int show)
{
    if (Control* c = Item(id))
        c->SetVisible(show);
}

void EntityPage::Enable(int id, int enable)
{
    if (Control* c = Item(id))
        c->SetEnabled(enable);
}

// An id with no control counts as unchecked. Show, Enable and Check likewise do nothing for one,
// so callers need not test for it.
int EntityPage::Checked(int id) const
{
    Control* c = Item(id);
    return c && c->GetValue() ? 1 : 0;
}

void EntityPage::Check(int id, int checked)
{
    if (Control* c = Item(id))
        c->SetValue(checked ? 1 : 0);
}

// Null until SetOwner has been called; ReadRecord and StoreRecord then answer 0.
PropertySnapshot* EntityPage::Snapshot() const { return owner_ ? owner_->Snapshot() : nullptr; }

int EntityPage::ReadRecord(EntityRecord* record) const
{
    PropertySnapshot* s = Snapshot();
    return s && record->LoadFrom(s->attributes1) == 1 ? 1 : 0;
}

// Changes the snapshot and not the object. A snapshot without a first attribute list gets one
// here, which stays with it; if that allocation fails the answer is 0.
int EntityPage::StoreRecord(const EntityRecord& record)
{
    PropertySnapshot* s = Snapshot();
    if (!s)
        return 0;
    if (!s->attributes1)
        s->attributes1 = new (std::nothrow) AttributeList();
    return s->attributes1 && record.StoreIn(s->attributes1) == 1 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Object page

Control* EntityObjectPage::CreateItemControl(int id)
{
    if (id == kEntityAngleField)
        return new (std::nothrow) NumericField();
    for (int i = 0; i < kEntityValueRows; i++) {
        if (id == kEntityValueFieldIds[i])
            return new (std::nothrow) NumericField();
        if (id == kEntityRowChoiceIds[i])
            return new (std::nothrow) HiddenComboControl();
    }
    if (id == kEntityAngleChoice)
        return new (std::nothrow) HiddenComboControl();
    if (id == kEntityClassList)
        return new (std::nothrow) KeyedComboControl();
    return nullptr;
}

void EntityObjectPage::FindControls()
{
    // The template's labels of the rows stay hidden until a key takes them.
    for (int i = 0; i < kEntityValueRows; i++)
        Show(kEntityValueLabelIds[i], 0);
    for (int i = 0; i < kEntityTextRows; i++) {
        Show(kEntityTextLabelIds[i], 0);
        Show(kEntityTextFieldIds[i], 0);
    }
    Show(kEntityAngleLabel, 0);
}

int EntityObjectPage::ControlSelected(Control* control, int)
{
    auto* combo = dynamic_cast<ComboControl*>(control);
    if (!combo)
        return 4;
    if (control->GetId() == kEntityClassList) {
        // The names are added in list-index order, because the list's value is turned back into a
        // class with EntityClassFromListIndex.
        for (int32_t position = 1; position <= kEntityClassCount; position++)
            combo->AddString(EntityClassDisplayName(EntityClassFromListIndex(position)));
        return 1;
    }
    if (control->GetId() == kEntityAngleChoice) {
        for (const char* a : kAngleChoices)
            combo->AddString(a);
        return 1;
    }
    return 4;
}

int EntityObjectPage::Load()
{
    EntityRecord record;
    const int has = ReadRecord(&record);
    // The class as the list shows it: one the catalogue lacks shows as Geometry.
    const int32_t classId = EntityClassFromListIndex(
        EntityClassToListIndex(has ? record.class_id : kEntityClassGeometry));
    // Without a record the page still gets a full set of fields, here those of the Geometry class
    // with the values the key table gives them.
    LoadFields(has ? &record : nullptr, classId);
    return 0;
}

void EntityObjectPage::LoadFields(const EntityRecord* record, int32_t classId)
{
    // TransferField takes a record it may change, so it works on a copy and the caller's record
    // stays as it was.
    EntityRecord copy;
    if (record)
        Attribute::StoreEntityRecord(&copy, *record);
    const uint32_t flags = record ? record->object_flags : 0;
    fields_.clear();
    table_.BuildFields(classId, &fields_);

    PropertySnapshot* snapshot = Snapshot();
    // A rigid snapshot locks the class list; the other fields can still be edited.
    Enable(kEntityClassList, !(snapshot && snapshot->rigid));
    Show(kEntityAngleLabel, 0);
    Show(kEntityAngleChoice, 0);
    Show(kEntityAngleField, 0);
    Enable(kEntityAngleField, 0);
    for (int i = 0; i < kEntityValueRows; i++) {
        Show(kEntityValueLabelIds[i], 0);
        Show(kEntityValueFieldIds[i], 0);
        // A row's field that no key takes checks nothing.
        Enable(kEntityValueFieldIds[i], 0);
        Show(kEntityRowChoiceIds[i], 0);
    }
    for (int i = 0; i < kEntityTextRows; i++) {
        Show(kEntityTextLabelIds[i], 0);
        Show(kEntityTextFieldIds[i], 0);
    }

    // Rows are handed out in the order of fields_, counted separately for text keys and the rest.
    // Apply repeats this walk to find each key's control, so a change to how rows are counted or
    // skipped must be made in both.
    int valueRow = 0, textRow = 0;
    for (KeyField& field : fields_) {
        KeyField value = field;
        value.choices.clear();
        // The last argument gives the direction: 0 reads the record into the field and 1, in
        // Apply, writes the field into the record. Without a record, the text from BuildFields
        // stays.
        if (record)
            table_.TransferField(&copy, &value, 0);
        if (field.kind == kKeyFieldText) {
            // A text key past the fourth gets no control. Apply skips it in the same way, so the
            // record keeps its value.
            if (textRow >= kEntityTextRows)
                continue;
            if (auto* label = dynamic_cast<TextControl*>(Item(kEntityTextLabelIds[textRow])))
                label->SetText(field.label);
            if (auto* edit = dynamic_cast<TextControl*>(Item(kEntityTextFieldIds[textRow])))
                edit->SetText(value.valueText);
            Show(kEntityTextLabelIds[textRow], 1);
            Show(kEntityTextFieldIds[textRow], 1);
            textRow++;
        } else if (IsAngleField(field)) {
            auto* angle = dynamic_cast<NumericField*>(Item(kEntityAngleField));
            auto* choice = dynamic_cast<ComboControl*>(Item(kEntityAngleChoice));
            if (!angle || !choice)
                continue;
            // Typed angles are checked as integers, so the copy changes its kind and limits. Both
            // the key and the field's own range are set, as ValidateText uses the one and Validate
            // the other.
            KeyField asInteger = value;
            asInteger.kind = kKeyFieldInteger;
            asInteger.minimum = -2.0f;
            asInteger.maximum = 360.0f;
            angle->SetKeyField(asInteger);
            angle->SetRange(-2.0f, 360.0f, 1, 0);
            const int32_t n = KeyFieldReadInteger(value.valueText);
            // Two stored numbers are directions: -1 selects "Up" (2) and -2 selects "Down" (3).
            // Another value, such as 90, selects "User Entry" (1) and is shown as typed.
            const int pick = n == -1 ? 2 : n == -2 ? 3 : 1;
            choice->SetValue(pick);
            if (pick == 1) {
                angle->SetText(value.valueText);
                // Forty characters and the terminator fill savedAngle exactly. It lives in the
                // dialog so that it survives a reload of the page.
                std::snprintf(owner_->savedAngle, sizeof owner_->savedAngle, "%.40s",
                    value.valueText);
            } else {
                angle->SetText(owner_->savedAngle);
            }
            angle->SetEnabled(pick == 1);
            Show(kEntityAngleLabel, 1);
            Show(kEntityAngleChoice, 1);
            Show(kEntityAngleField, 1);
        } else {
            if (valueRow >= kEntityValueRows)
                continue;
            if (auto* label = dynamic_cast<TextControl*>(Item(kEntityValueLabelIds[valueRow])))
                label->SetText(field.label);
            Show(kEntityValueLabelIds[valueRow], 1);
            if (field.kind == kKeyFieldChoice) {
                if (auto* combo = dynamic_cast<ComboControl*>(Item(kEntityRowChoiceIds[valueRow]))) {
                    combo->ResetContent();
                    for (const KeyFieldChoice& c : field.choices)
                        combo->AddString(c.name);
                    const int32_t n = KeyFieldReadInteger(value.valueText);
                    // The list is matched by value, not position: with choices worth 0 and 5, a
                    // stored 5 selects entry 2. A value that is not listed shows as the first
                    // entry.
                    int pick = 1;
                    for (size_t i = 0; i < field.choices.size(); i++)
                        if (field.choices[i].value == n)
                            pick = int(i) + 1;
                    combo->SetValue(pick);
                }
                Show(kEntityRowChoiceIds[valueRow], 1);
            } else if (auto* number =
                           dynamic_cast<NumericField*>(Item(kEntityValueFieldIds[valueRow]))) {
                const bool integer = field.kind == kKeyFieldInteger;
                number->SetKeyField(value);
                // An integer gets width 1 and no decimals, a real number width 4 and two decimals.
                number->SetRange(field.minimum, field.maximum, integer ? 1 : 4, integer ? 0 : 2);
                number->SetText(value.valueText);
                number->SetEnabled(1);
                Show(kEntityValueFieldIds[valueRow], 1);
            }
            // The row counts as used even when its control was not found, which keeps this walk in
            // step with Apply's.
            valueRow++;
        }
    }

    // Boxes are filled without gaps, while the flag bit follows the position. If a class names
    // only positions 1 and 3, the first box shows bit 0 and the second shows bit 2.
    int box = 0;
    for (int position = 1; position <= kEntitySpawnBoxes; position++) {
        const char* name = EntitySpawnFlagName(classId, position);
        if (!name[0])
            continue;
        if (auto* check = dynamic_cast<ButtonControl*>(Item(kEntitySpawnBoxIds[box]))) {
            check->SetCaption(name);
            check->SetValue((flags >> (position - 1)) & 1);
            check->SetVisible(1);
        }
        box++;
    }
    // Boxes the class does not need are unchecked as well as hidden, so no old tick remains in
    // them.
    for (; box < kEntitySpawnBoxes; box++) {
        Check(kEntitySpawnBoxIds[box], 0);
        Show(kEntitySpawnBoxIds[box], 0);
    }

    if (Control* list = Item(kEntityClassList))
        list->SetValue(EntityClassToListIndex(classId));
    // With no record to read, all four skill boxes are ticked.
    const int32_t skills[4] = {record ? record->beginner : 1, record ? record->intermediate : 1,
        record ? record->advanced : 1, record ? record->expert : 1};
    for (int i = 0; i < 4; i++)
        Check(kEntitySkillBoxIds[i], skills[i]);
    // Monsters are never in deathmatch: the box keeps whatever it showed.
    const bool monster = classId >= 3 && classId <= 39;
    Enable(kEntityDeathmatch, !monster);
    if (!monster)
        Check(kEntityDeathmatch, record ? record->deathmatch : 0);
    if (dialog_ && dialog_->GetHWND())
        InvalidateRect(dialog_->GetHWND(), nullptr, FALSE);
}

// Builds the record from the controls and stores it even when a number was refused, with that
// field's last text in place of the refused one. The answer 1 then tells EndCommand to keep the
// dialog open.
int EntityObjectPage::Apply()
{
    if (!Snapshot())
        return 1;
    int failed = 0;
    EntityRecord record;
    Control* list = Item(kEntityClassList);
    const int32_t classId = EntityClassFromListIndex(list ? list->GetValue() : 0);
    // Starting from the stored record keeps what this page does not show, such as the inventory
    // counts. Defaults are used when there is no record yet.
    if (!ReadRecord(&record)) {
        record.SetDefaults();
        record.class_id = classId;
    }
    record.class_id = classId;
    int32_t* skills[4] = {&record.beginner, &record.intermediate, &record.advanced, &record.expert};
    for (int i = 0; i < 4; i++)
        *skills[i] = Checked(kEntitySkillBoxIds[i]);
    record.deathmatch = Checked(kEntityDeathmatch);

    int box = 0;
    for (int position = 1; position <= kEntitySpawnBoxes; position++) {
        if (!EntitySpawnFlagName(classId, position)[0])
            continue;
        // Follows the same walk as LoadFields: the box number moves on for named positions, while
        // the bit comes from the position. Bits the class has no name for keep their old value.
        const uint32_t bit = uint32_t(1) << (position - 1);
        if (Checked(kEntitySpawnBoxIds[box++]))
            record.object_flags |= bit;
        else
            record.object_flags &= ~bit;
    }

    // Just after a class change, fields_ still describes the old class although the record already
    // has the new id. That is how the values on screen are carried over before Load rebuilds the
    // list.
    int valueRow = 0, textRow = 0;
    for (const KeyField& field : fields_) {
        KeyField value = field;
        value.choices.clear();
        if (field.kind == kKeyFieldText) {
            if (textRow >= kEntityTextRows)
                continue;
            char text[KeyField::kValueSize] = {};
            if (auto* edit = dynamic_cast<TextControl*>(Item(kEntityTextFieldIds[textRow])))
                edit->GetText(text, int(sizeof text));
            CopyValue(&value, PlainValue(text));
            textRow++;
        } else if (IsAngleField(field)) {
            auto* angle = dynamic_cast<NumericField*>(Item(kEntityAngleField));
            const int pick = Item(kEntityAngleChoice) ? Item(kEntityAngleChoice)->GetValue() : 1;
            // The reverse of LoadFields: "Up" is stored as -1 and "Down" as -2, whatever the
            // disabled angle field shows.
            if (pick == 2) {
                CopyValue(&value, "-1");
            } else if (pick == 3) {
                CopyValue(&value, "-2");
            } else if (angle) {
                if (angle->ValidateText())
                    failed = 1;
                CopyValue(&value, angle->GetKeyField().valueText);
            }
        } else {
            if (valueRow >= kEntityValueRows)
                continue;
            if (field.kind == kKeyFieldChoice) {
                auto* combo = dynamic_cast<ComboControl*>(Item(kEntityRowChoiceIds[valueRow]));
                int pick = combo ? combo->GetValue() : 1;
                // With no valid selection the first choice is taken, which keeps the index below
                // inside the list when there are choices.
                if (pick < 1 || pick > int(field.choices.size()))
                    pick = 1;
                if (!field.choices.empty())
                    std::snprintf(value.valueText, sizeof value.valueText, "%d",
                        int(field.choices[size_t(pick - 1)].value));
            } else if (auto* number =
                           dynamic_cast<NumericField*>(Item(kEntityValueFieldIds[valueRow]))) {
                if (number->ValidateText())
                    failed = 1;
                CopyValue(&value, number->GetKeyField().valueText);
            }
            valueRow++;
        }
        table_.TransferField(&record, &value, 1);
    }
    if (!StoreRecord(record))
        failed = 1;
    return failed;
}

int EntityObjectPage::ControlChanged(Control* control, int, int, int)
{
    const int id = control ? control->GetId() : 0;
    if (id == kEntityClassList && owner_) {
        // The new class takes the values of the keys the old one showed, with its own spawn
        // flags cleared.
        for (int id2 : kEntitySpawnBoxIds)
            Check(id2, 0);
        owner_->EndCommand(3);
    } else if (id == kEntityAngleChoice) {
        const int userEntry = control->GetValue() == 1;
        if (auto* angle = dynamic_cast<NumericField*>(Item(kEntityAngleField))) {
            if (!userEntry) {
                char typed[41] = {};
                angle->GetText(typed, int(sizeof typed));
                // An enabled field holds what the user typed; a disabled one merely shows the
                // saved angle. If 90 is typed and "Up" chosen, 90 is saved and shown disabled, and
                // it is ready again on return to "User Entry".
                if (angle->IsEnabled())
                    std::snprintf(owner_->savedAngle, sizeof owner_->savedAngle, "%s", typed);
                angle->SetText(owner_->savedAngle);
            }
            angle->SetEnabled(userEntry);
        }
    }
    return 4;
}

// ---------------------------------------------------------------------------------------------
// Advanced page

Control* EntityAdvancedPage::CreateItemControl(int id)
{
    // The three geometry modes are one group of their own.
    if (id == kEntityExpandInRadio && GetTemplate() && !GetTemplate()->radioGroup)
        CreatePointerList(GetTemplate());
    for (int f : kEntityCountFieldIds)
        if (id == f) {
            auto* field = new (std::nothrow) NumericField();
            // The range matches the eight bits SetCountValue keeps.
            if (field)
                field->SetRange(0.0f, 255.0f, 1, 0);
            return field;
        }
    return nullptr;
}

int EntityAdvancedPage::Load()
{
    EntityRecord record;
    if (!ReadRecord(&record)) {
        // The Object page stores a record before this page is first shown; should the list have
        // refused it, the page shows what a new entity would get.
        record.SetDefaults();
        record.class_id = kEntityClassGeometry;
    }
    const uint32_t flags = record.object_flags;
    const int radios[3] = {kEntityExpandInRadio, kEntityExpandOutRadio, kEntitySolidRadio};
    for (int id : radios)
        Enable(id, 0);
    Enable(kEntityCustomBox, 0);
    // Exactly one radio ends up checked: expand-in wins if both expand flags are set, and with
    // neither the mode is solid. The radios array must stay in this order.
    const int mode = (flags & kEntityExpandIn) ? 0 : (flags & kEntityExpandOut) ? 1 : 2;
    for (int i = 0; i < 3; i++)
        Check(radios[i], i == mode);
    Check(kEntityCustomBox, (flags & kEntityCustomGeometry) != 0);
    // The modes can be changed for the Geometry class and the custom box for the Custom class.
    // Other classes show the flags but cannot edit them.
    if (record.class_id == kEntityClassGeometry)
        for (int id : radios)
            Enable(id, 1);
    if (record.class_id == kEntityClassCustom)
        Enable(kEntityCustomBox, 1);

    // All counts are hidden first, because the page may still show those of a class chosen
    // earlier.
    for (int i = 0; i < kEntityCounts; i++) {
        Enable(kEntityCountFieldIds[i], 0);
        Show(kEntityCountFieldIds[i], 0);
        Show(kEntityCountLabelIds[i], 0);
        Enable(kEntityCountLabelIds[i], 0);
    }
    Show(kEntityAmountsLabel, 0);
    Enable(kEntityAmountsLabel, 0);
    uint64_t mask1 = 0, mask2 = 0;
    EntityClassKeyMasks(record.class_id, &mask1, &mask2);
    // A class without inventory counts stops here with its rows hidden, and Apply then leaves
    // those counts alone.
    if (!(mask2 & kKeyInventoryCounts))
        return 0;
    Show(kEntityAmountsLabel, 1);
    Enable(kEntityAmountsLabel, 1);
    for (int i = 0; i < kEntityCounts; i++) {
        Show(kEntityCountLabelIds[i], 1);
        Enable(kEntityCountLabelIds[i], 1);
        if (auto* field = dynamic_cast<NumericField*>(Item(kEntityCountFieldIds[i]))) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", int(CountValue(&record, i)));
            field->SetText(text);
            field->SetVisible(1);
            field->SetEnabled(1);
        }
    }
    return 0;
}

int EntityAdvancedPage::Apply()
{
    EntityRecord record;
    if (!ReadRecord(&record)) {
        record.SetDefaults();
        record.class_id = kEntityClassGeometry;
    }
    // With neither expand radio checked the mode is solid, the same fallback Load uses.
    const uint32_t mode = Checked(kEntityExpandInRadio) ? uint32_t(kEntityExpandIn)
        : Checked(kEntityExpandOutRadio)                ? uint32_t(kEntityExpandOut)
                                                        : uint32_t(kEntitySolid);
    const uint32_t modes = uint32_t(kEntitySolid) | uint32_t(kEntityExpandIn) | uint32_t(kEntityExpandOut);
    // All three mode bits are cleared before one is set, so changing from expand-in to expand-out
    // cannot leave both. Other flags, the spawn flags among them, are kept.
    record.object_flags = (record.object_flags & ~modes) | mode;
    if (Checked(kEntityCustomBox))
        record.object_flags |= kEntityCustomGeometry;
    else
        record.object_flags &= ~uint32_t(kEntityCustomGeometry);
    for (int i = 0; i < kEntityCounts; i++) {
        auto* field = dynamic_cast<NumericField*>(Item(kEntityCountFieldIds[i]));
        // A hidden count (a class that carries nothing) keeps the record's value.
        if (field && field->IsVisible())
            SetCountValue(&record, i, field->GetInteger());
    }
    // StoreRecord answers 1 for success while Apply answers 0, so the result is turned round.
    return StoreRecord(record) ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// The dialog

Control* EntityPropertiesDialog::CreateItemControl(void* item)
{
    auto* dialogItem = static_cast<DialogItem*>(item);
    if (!makingFrame_ && dialogItem && dialogItem->kind == kItemGroupBox) {
        auto* box = new (std::nothrow) DialogGroupBox();
        if (box)
            box->SetText(dialogItem->text ? dialogItem->text : "");
        return box;
    }
    if (!makingFrame_)
        return TabbedDialog::CreateItemControl(item);
    const int id = item ? static_cast<DialogItem*>(item)->id : 0;
    if (id == kEntityOk || id == kEntityCancel) {
        // Their windows answer to the items' ids, by which Enter and Esc find them.
        auto* button = new (std::nothrow) PushButton();
        if (button)
            button->SetRefValue(id);
        return button;
    }
    return nullptr;
}

int EntityPropertiesDialog::ControlChanged(Control* control, int value, int flag, int extra)
{
    const int handled = TabbedDialog::ControlChanged(control, value, flag, extra);
    // The base class goes first. Its answer 4 lets the buttons be looked at here; any other answer
    // ends the handling.
    if (handled != 4 || !control)
        return handled;
    if (control->GetId() == kEntityOk)
        EndCommand(kEntityOk);
    else if (control->GetId() == kEntityCancel)
        EndWith(2);
    return handled;
}

void EntityPropertiesDialog::EndCommand(int command)
{
    EntityPage* page = FrontPage();
    if (command == 3) {
        if (page) {
            // Apply must come before Load: it stores the new class, which Load then reads back to
            // rebuild the rows. In the other order the old class would return to the list.
            page->Apply();
            page->Load();
        }
        if (hwnd_)
            InvalidateRect(hwnd_, nullptr, FALSE);
        return;
    }
    if (command != kEntityOk)
        return;
    // A field refusing its value keeps the dialog open with every edit, having said why.
    if (!CheckPageValues())
        return;
    // Applying the front page is enough, as the other page was written to the snapshot when it was
    // left. Apply checks the numbers against the keys' own limits and can still refuse after the
    // check above.
    if (page && page->Apply() != 0)
        return;
    // The document is marked changed only if the snapshot reports success, but the dialog ends
    // with 1 either way.
    if (snapshot_ && snapshot_->Apply() && document_)
        document_->SetDirty(1);
    EndWith(1);
}

int EntityPropertiesDialog::Run(PropertySnapshot* snapshot, Document* document, int firstPage)
{
    if (!snapshot)
        return -1;
    auto* dialog = new EntityPropertiesDialog();
    dialog->snapshot_ = snapshot;
    dialog->document_ = document;
    // The backup is taken before a page can write to the snapshot.
    snapshot->MakeBackup();
    dialog->InitPages(1);
    // The frame's template gives the caption, the size, OK, Cancel and where the tabs go.
    auto* frame = new DialogDriver();
    // Nothing has been built at this point, so both objects are simply deleted. Later exits use
    // CloseDialog and Destroy instead.
    if (frame->OpenFromTemplate(dialog, kEntityDialogTemplate) != 0) {
        delete frame;
        delete dialog;
        return -1;
    }
    // Set for this one call, so that CreateItemControl treats the items as the frame's and not a
    // page's.
    dialog->makingFrame_ = 1;
    frame->Run(kEntityDialogTemplate);
    dialog->makingFrame_ = 0;
    if (auto* ok = dynamic_cast<PushButton*>(frame->ControlWithId(kEntityOk)))
        dialog->SetFocusControl(ok);
    auto* object = new EntityObjectPage();
    // The owner must be set before the page is shown, because loading reaches the snapshot and the
    // saved angle through it.
    object->SetOwner(dialog);
    auto* advanced = new EntityAdvancedPage();
    advanced->SetOwner(dialog);
    if (!dialog->AddPage(kEntityObjectTemplate, object)
        || !dialog->AddPage(kEntityAdvancedTemplate, advanced)) {
        dialog->CloseDialog();
        frame->Destroy();
        return -1;
    }
    dialog->object_ = object;
    dialog->advanced_ = advanced;
    dialog->FitToTabs();
    // Any number other than 2 opens the Object page. The cast gives both branches one pointer
    // type.
    dialog->SelectPage(firstPage == 2 ? static_cast<DialogDriver*>(advanced) : object);
    // Esc gives the same result as the Cancel button.
    dialog->SetEscapeResult(2);
    dialog->SetBuilt(1);
    dialog->Show();
    // Paints at once, so the dialog is already drawn when the hook below is told of it.
    UpdateWindow(dialog->GetWindow()->GetHWND());
    if (EntityPropertiesShownHook)
        EntityPropertiesShownHook(dialog);
    // The class's own static Run hides the inherited one, so the modal loop has to be named
    // through its base class.
    const int answer = dialog->ModalDialog::Run();
    // Cleared before closing, so ObjectPage and AdvancedPage give null while the dialog is taken
    // down.
    dialog->object_ = nullptr;
    dialog->advanced_ = nullptr;
    dialog->CloseDialog();
    frame->Destroy();
    // Any ending other than OK is reported as Cancel.
    return answer == 1 ? 1 : 2;
}

void InstallEntityPropertiesDialog() { EntityPropertiesDialogHook = RunForDesignViews; }
