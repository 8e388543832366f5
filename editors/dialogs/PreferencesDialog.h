// Edit > Preferences: the document's preferences edited page by page on a working copy (Editor,
// Rendering and Navigation under tabs; the defaults for new objects and the units without one).
// OK copies the copy into the document and applies it to its views, Cancel drops it, &Revert
// reloads it from the preferences file, &Default saves it as the preferences file.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/Dialogs.h"
#include "framework/TabControl.h"

class Document;
class FrameWindow;
class Preferences;
class PreferencesDialog;

// Result codes of the dialog's buttons and of the fields that ask for a re-read.
enum : int {
    kPreferencesCancel = 0,
    kPreferencesOk = 1,
    kPreferencesRevert = 2,
    kPreferencesDefault = 3,
    kPreferencesReread = 4,
};
constexpr int kPreferencesRevertId = 5012;
constexpr int kPreferencesDefaultId = 5013;
// The dialog resource the Editor page is made from.
constexpr int kPreferencesEditorTemplate = 5120;

// One page: made when shown, destroyed when another is shown or the dialog closes. The controls
// it makes belong to the dialog's list while it lives and go with it.
class PreferencesPage {
public:
    virtual ~PreferencesPage();
    virtual void Init() {}
    virtual void Destroy() { delete this; }
    virtual void Build(PreferencesDialog* dialog) = 0;
    virtual void Load(Preferences* working) = 0;
    virtual void Store(Preferences* working) = 0;
    void AttachTo(PreferencesDialog* dialog) { dialog_ = dialog; }

protected:
    // The control joins the dialog at the rectangle in the dialog's font; fields and buttons
    // are tab stops. The page removes it again when it goes.
    template <class T>
    T* Place(T* control, const RECT& rect, bool tabStop = false)
    {
        PlaceControl(control, rect, tabStop);
        return control;
    }
    TextControl* Label(const RECT& rect, const char* text);
    void PlaceControl(Control* control, const RECT& rect, bool tabStop);
    // Takes a control out of the dialog and destroys it (the page forgets it).
    void Drop(Control* control);
    void DropAll();

    PreferencesDialog* dialog_ = nullptr;
    std::vector<Control*> controls_;
};

// The page of a number (1 Editor, 2 Rendering, 3 Navigation, 4 defaults, 5 units); null for any
// other number.
PreferencesPage* NewPreferencesPage(int32_t number);

// The tab strip: choosing tab i selects page i + 1.
class PreferencesTabs : public TabControl {
public:
    explicit PreferencesTabs(PreferencesDialog* dialog) : dialog_(dialog) {}
    int SelectTab(int index) override;
    // Without a current tab (pages 4 and 5) no tab stands in front.
    void Draw() override;

private:
    PreferencesDialog* dialog_;
};

// A length or text field of a page: '+' (which it also sends itself when it loses the focus)
// makes the dialog re-read the page.
class PrefsField : public EditControl {
public:
    int KeyDown(int key, int modifiers) override;
};

class PreferencesDialog : public ModalDialog {
public:
    ~PreferencesDialog() override;
    // Runs the dialog on the document from the page (0: the one the preferences remember);
    // answers the last result.
    static int Run(Document* document, int32_t page);

    // Whether the dialog ends on this result (applying it first).
    int HandleResult(int result);
    // The page shown at the next redraw.
    void SelectPage(int32_t page);
    // Stores the shown page into the working copy and loads it back (a field asked).
    void Reread();

    Preferences* GetWorkingCopy() const { return working_; }
    Document* GetDocument() const { return document_; }
    int32_t GetSelectedPage() const { return selected_; }
    int32_t GetShownPage() const { return shownNumber_; }
    PreferencesPage* GetShownPageObject() const { return page_; }
    PreferencesTabs* GetTabs() const { return tabs_; }
    DialogButton* GetOkButton() const { return ok_; }

    void Draw(int kind, int hScroll, int vScroll) override;
    int ControlChanged(Control* control, int value, int flag, int extra) override;

private:
    PreferencesDialog() = default;
    // Puts the selected page in place of the shown one.
    void SwitchPage();
    void RememberPage();

    Document* document_ = nullptr;
    Preferences* working_ = nullptr;
    PreferencesPage* page_ = nullptr;
    int32_t selected_ = -1;
    int32_t shownNumber_ = -1;
    PreferencesTabs* tabs_ = nullptr;
    DialogButton* ok_ = nullptr;
    int busy_ = 0;
};

// Copies every stored group of one preferences object into another through a memory stream: 0,
// or the stream's failure (the target is then as far as it was read).
int CopyPreferences(Preferences* from, Preferences* to);

// Edit > Preferences of the document frames runs the dialog on the front document.
void InstallPreferencesDialog();
void RemovePreferencesDialog();
