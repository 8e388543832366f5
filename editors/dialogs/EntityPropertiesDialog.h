// The entity properties dialog: a tabbed dialog (resource 104) over a property snapshot of one
// object, whose Object page (247) sets the class, angle, key fields, spawn flags and skills and
// whose Advanced page (250) sets the geometry mode and the inventory counts. Only OK commits the
// snapshot to the object.
#pragma once

#include "framework/Dialogs.h"
#include "game/KeyFields.h"

#include <cstdint>
#include <vector>

class Document;
class EntityRecord;
class PropertySnapshot;

constexpr int kEntityDialogTemplate = 104;
constexpr int kEntityObjectTemplate = 247;
constexpr int kEntityAdvancedTemplate = 250;

// The dialog's own items.
enum : int {
    kEntityTabArea = 1250,
    kEntityOk = 1291,
    kEntityCancel = 1292,
};

// The Object page's items.
enum : int {
    kEntityClassList = 1002,
    kEntityAngleLabel = 1063,
    kEntityAngleChoice = 1057,
    kEntityAngleField = 1062,
    kEntityDeathmatch = 1007,
};
constexpr int kEntityValueRows = 16;
constexpr int kEntityTextRows = 4;
constexpr int kEntitySpawnBoxes = 8;
extern const int kEntityValueLabelIds[kEntityValueRows];
extern const int kEntityValueFieldIds[kEntityValueRows];
extern const int kEntityRowChoiceIds[kEntityValueRows];
extern const int kEntityTextLabelIds[kEntityTextRows];
extern const int kEntityTextFieldIds[kEntityTextRows];
extern const int kEntitySpawnBoxIds[kEntitySpawnBoxes];
// "Beginner", "Intermediate", "Advanced", "Expert".
extern const int kEntitySkillBoxIds[4];

// The Advanced page's items.
enum : int {
    kEntityExpandInRadio = 1016,
    kEntityExpandOutRadio = 1017,
    kEntitySolidRadio = 1018,
    kEntityCustomBox = 1056,
    kEntityAmountsLabel = 1053,
};
constexpr int kEntityCounts = 17;
extern const int kEntityCountLabelIds[kEntityCounts];
extern const int kEntityCountFieldIds[kEntityCounts];

// A number field for one key: its range check names the key in its message, which is shown once
// however often the check runs while it is open.
class NumericField : public RealField {
public:
    NumericField();
    void SetKeyField(const KeyField& field);
    const KeyField& GetKeyField() const { return key_; }
    // The limits the field's own check (on every commit of its text) holds to.
    void SetRange(float minimum, float maximum, int width, int decimals);
    // The text read as a decimal integer.
    int32_t GetInteger();
    // Rewrites the value in the field's format: 1 in range, 0 (after saying so) out of it.
    int Validate();
    int CheckRange() override { return Validate(); }
    // Asked before the dialog ends: a disabled field agrees; otherwise its value is checked now
    // (a value refused a moment ago was put back and agrees).
    int CheckValue() override;
    // The check of the page's apply, against the key's own limits: the window's text becomes the
    // key's value text; out of range it is said, the field gets its last text back and the
    // answer is 1; in range 0.
    int ValidateText();
    void ShowAlertOnce(const char* text);
    int IsIntegerKind() const { return key_.kind != kKeyFieldReal; }

private:
    void Alert(float minimum, float maximum);
    KeyField key_;
    int alerts_ = 0;
    float minimum_ = 0.0f;
    float maximum_ = 9999.0f;
    int width_ = 1;
    int decimals_ = 0;
};

// A list of choices whose window is made hidden: its row is seen only once a key is placed in it.
class HiddenComboControl : public ComboControl {
public:
    HiddenComboControl() { visible_ = 0; }
    // The choice made with the keys while the list is closed counts as a choice too.
    int Notify(HWND window, int code) override;
};

class EntityPropertiesDialog;

// What both pages share: the snapshot's record and the controls found by id.
class EntityPage : public DialogDriver {
public:
    void SetOwner(EntityPropertiesDialog* owner) { owner_ = owner; }
    int Run(int templateId) override;
    int EnterPage(int32_t) override;
    // Leaving the page writes it into the snapshot.
    int LeavePage(int32_t) override;
    // After the template's controls exist: keeps the snapshot and finds the controls.
    virtual void FindControls() = 0;
    // Shows the snapshot's record: 0, or 1 on failure.
    virtual int Load() = 0;
    // Writes the page into the snapshot's record: 0, or 1 when a field refused its value or
    // the record could not be stored.
    virtual int Apply() = 0;

protected:
    Control* Item(int id) const { return ControlWithId(id); }
    void Show(int id, int show);
    void Enable(int id, int enable);
    int Checked(int id) const;
    void Check(int id, int checked);
    // The snapshot's record; 0 when it has none.
    int ReadRecord(EntityRecord* record) const;
    int StoreRecord(const EntityRecord& record);
    PropertySnapshot* Snapshot() const;

    EntityPropertiesDialog* owner_ = nullptr;
};

class EntityObjectPage : public EntityPage {
public:
    void FindControls() override;
    int Load() override;
    int Apply() override;
    // The class and angle lists' entries.
    int ControlSelected(Control* control, int value) override;
    // A new class applies and reloads the page; the angle choice enables its field.
    int ControlChanged(Control* control, int value, int flag, int extra) override;
    Control* CreateItemControl(int id) override;

    // The key fields of the class shown, in row order.
    const std::vector<KeyField>& Fields() const { return fields_; }

private:
    void LoadFields(const EntityRecord* record, int32_t classId);
    std::vector<KeyField> fields_;
    KeyFieldTable table_;
};

class EntityAdvancedPage : public EntityPage {
public:
    void FindControls() override {}
    int Load() override;
    int Apply() override;
    Control* CreateItemControl(int id) override;
};

class EntityPropertiesDialog : public TabbedDialog {
public:
    // Shows the dialog on the snapshot with page `firstPage` (1 Object, 2 Advanced) in front and
    // returns when it has ended: 1 OK (the snapshot committed to its object, the document marked
    // changed), 2 Cancel, negative when the dialog could not be made.
    static int Run(PropertySnapshot* snapshot, Document* document, int firstPage);

    // The page first; then OK applies the page in front and commits, Cancel ends.
    int ControlChanged(Control* control, int value, int flag, int extra) override;
    Control* CreateItemControl(void* item) override;
    // 3: the page in front is applied and shown again (a new class); 1291: OK.
    void EndCommand(int command);

    PropertySnapshot* Snapshot() const { return snapshot_; }
    EntityObjectPage* ObjectPage() const { return object_; }
    EntityAdvancedPage* AdvancedPage() const { return advanced_; }
    EntityPage* FrontPage() const { return dynamic_cast<EntityPage*>(CurrentPage()); }
    // The last angle typed under "User Entry".
    char savedAngle[41] = "0";

private:
    PropertySnapshot* snapshot_ = nullptr;
    Document* document_ = nullptr;
    EntityObjectPage* object_ = nullptr;
    EntityAdvancedPage* advanced_ = nullptr;
    int makingFrame_ = 0;
};

// Told when the dialog is on screen with its first page made, before it waits for the user.
extern void (*EntityPropertiesShownHook)(EntityPropertiesDialog* dialog);

// The design views' entity dialog hook runs this dialog.
void InstallEntityPropertiesDialog();
