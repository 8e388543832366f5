// Object Properties: the origin, appearance, text label, sound and link of one object (or of
// the current surface) on five pages over a property snapshot. Lengths are shown and typed in
// the user's unit; only OK applies the snapshot, Cancel and Revert restore it.
#pragma once

#include "framework/Dialogs.h"
#include "framework/TabControl.h"
#include "platform/Fixed.h"
#include "platform/Unit.h"

#include <cstdint>
#include <string>
#include <vector>

class AttributeList;
class ColorSwatchButton;
class Document;
class PropertySnapshot;

enum ObjectPropertiesPageNumber : int {
    kObjectGeometryPage = 1,
    kObjectAppearancePage = 2,
    kObjectTextPage = 3,
    kObjectSoundPage = 4,
    kObjectUrlPage = 5,
};

constexpr int kObjectRevertId = 5012;

class ObjectPropertiesDialog;

// One page: made when shown, gone when another is shown or the dialog closes.
class ObjectPropertiesPage {
public:
    explicit ObjectPropertiesPage(ObjectPropertiesDialog* dialog) : dialog_(dialog) {}
    virtual ~ObjectPropertiesPage() = default;
    virtual void Init() {}
    // Takes the page's controls out of the dialog and frees the page.
    virtual void Destroy();
    virtual void Build() = 0;
    virtual void Load() {}
    // Writes the page into the snapshot: 1, or 0 after saying why a value could not be taken.
    virtual int Store() { return 1; }

protected:
    template <class T>
    T* Add(T* control, const RECT& rect);
    TextControl* AddText(const RECT& rect, const char* text);
    EditControl* AddEdit(const RECT& rect, int variant = kEditSingleLine);
    // "Side:" and the three side buttons; `choice` 0 Outside, 1 Inside, 2 Both.
    void AddSideControls(int choice);
    // The side choice the surface's pages show (the Sound page's own rule aside).
    int SideChoice(bool soundPage) const;
    PropertySnapshot* Snapshot() const;
    AttributeList* List() const;

    ObjectPropertiesDialog* dialog_;
    std::vector<Control*> controls_;

public:
    // The side radios, for tests: Outside, Inside, Both.
    ButtonControl* sides[3] = {nullptr, nullptr, nullptr};
    TextControl* sideLabel = nullptr;
};

class GeometryPage : public ObjectPropertiesPage {
public:
    using ObjectPropertiesPage::ObjectPropertiesPage;
    void Build() override;
    void Load() override;
    int Store() override;
    EditControl* origin[3] = {nullptr, nullptr, nullptr};
    // Shown only: bounds minimum and maximum x, y, z; rotation, scale, skew; levels, sides,
    // radius.
    EditControl* bounds[6] = {};
    EditControl* shape[6] = {};

private:
    void LoadShape(const Unit& unit);
    // What Load showed, so that an untouched field keeps its exact value.
    std::string shown_[3];
    Fixed loaded_[3] = {0, 0, 0};
};

class AppearancePage : public ObjectPropertiesPage {
public:
    using ObjectPropertiesPage::ObjectPropertiesPage;
    void Build() override;
    void Load() override;
    ColorSwatchButton* swatch = nullptr;
    TextControl* textureName = nullptr;
    RadioButton* shading[2] = {nullptr, nullptr}; // Flat, Smooth
    RadioButton* opacity[3] = {nullptr, nullptr, nullptr}; // Opaque, Translucent, Transparent
};

class TextPage : public ObjectPropertiesPage {
public:
    using ObjectPropertiesPage::ObjectPropertiesPage;
    void Build() override;
    void Load() override;
    int Store() override;
    EditControl* label = nullptr;
    EditControl* text = nullptr;
};

// The list of sounds: "<no sound>", then the sound table's names in table order.
class SoundCombo : public ComboControl {
public:
    void FillItems() override;
    // The text of the item at a position from 1; empty outside the list.
    std::string ItemText(int position);
    int Count();
};

class SoundPage : public ObjectPropertiesPage {
public:
    using ObjectPropertiesPage::ObjectPropertiesPage;
    void Build() override;
    void Load() override;
    int Store() override;
    void Browse();
    void Test();
    SoundCombo* list = nullptr;
    PushButton* browse = nullptr;
    PushButton* test = nullptr;
    // "Loop Sound", "Play On Entry", "Play On Collision", "Play On Activation".
    CheckBox* boxes[4] = {nullptr, nullptr, nullptr, nullptr};
};

class UrlPage : public ObjectPropertiesPage {
public:
    using ObjectPropertiesPage::ObjectPropertiesPage;
    void Build() override;
    void Load() override;
    int Store() override;
    EditControl* address = nullptr;
};

// The dialog's tab strip: choosing a tab chooses its page.
class ObjectPropertiesTabs : public TabControl {
public:
    explicit ObjectPropertiesTabs(ObjectPropertiesDialog* dialog) : dialog_(dialog) {}
    int SelectTab(int index) override;

private:
    ObjectPropertiesDialog* dialog_;
};

class ObjectPropertiesDialog : public ModalDialog {
public:
    // A page still shown when the window went with the dialog: its controls went with the pane.
    ~ObjectPropertiesDialog() override { delete page_; }
    // Runs the dialog on the snapshot with `page` in front; answers the last result (1 OK,
    // 0 Cancel), negative when it could not be made.
    static int Run(PropertySnapshot* snapshot, Document* document, int page);
    // 1 OK: the page is stored and the snapshot applied; 0 Cancel: the snapshot restored; 2
    // Revert: restored, and the dialog stays. Answers whether the dialog ends.
    int HandleResult(int result);
    // The page shown from the next redraw on.
    void SelectPage(int page);
    void Draw(int kind, int hScroll, int vScroll) override;

    PropertySnapshot* Snapshot() const { return snapshot_; }
    Document* GetDocument() const { return document_; }
    ObjectPropertiesPage* ShownPage() const { return page_; }
    int ShownPageNumber() const { return shown_; }
    ObjectPropertiesTabs* Tabs() const { return tabs_; }
    DialogButton* okButton = nullptr;
    DialogButton* cancelButton = nullptr;
    DialogButton* revertButton = nullptr;
    // The unit the Geometry page shows and reads lengths in.
    Unit LengthUnit() const;

private:
    void SwitchPage();
    PropertySnapshot* snapshot_ = nullptr;
    Document* document_ = nullptr;
    ObjectPropertiesPage* page_ = nullptr;
    ObjectPropertiesTabs* tabs_ = nullptr;
    int selected_ = -1;
    int shown_ = -1;
};

// Told when the dialog is on screen with its first page, before it waits for the user.
extern void (*ObjectPropertiesShownHook)(ObjectPropertiesDialog* dialog);

// A length as the Geometry page shows it in the unit, and back: 1 and the value, 0 for a text
// that is no length.
std::string ObjectLengthText(const Unit& unit, Fixed value);
int ObjectLengthValue(const Unit& unit, const char* text, Fixed* value);

// The design views' Object Properties hook runs this dialog.
void InstallObjectPropertiesDialog();
