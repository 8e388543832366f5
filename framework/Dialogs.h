// The editor's own modal dialogs: a dialog pane in a dialog-like windoid with a nested loop, the
// dialogs built from a dialog resource (`DialogDriver`, the pages of a `TabbedDialog`), and the
// standard alerts and questions every subsystem reports and asks through.
#pragma once
#include "framework/Controls.h"
#include "framework/Framework.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Command code that ends the innermost nested dialog loop.
constexpr int32_t kEndDialogCommand = 13;

// A pane that fills a dialog-like windoid and holds the dialog's controls (child windows of the
// pane, so the dialog manager's keys work on them: Enter presses the default button, Esc the
// Cancel button, Tab walks the tab stops, Alt+letter presses the mnemonic). The window owns
// the pane: `Close` destroys both, so read what is needed before it.
class ModalDialog : public Pane {
public:
    ModalDialog();
    ~ModalDialog() override;

    // Centres a dialog of `width` by `height` in the screen's work area (measured from x = 0);
    // with a text width above 0 the width is clamped to the widest allowed dialog and the answer
    // is the number of lines the text takes in it.
    static int FitRect(RECT* rect, int width, int height, int textWidth);

    // Creates the window (caption, dialog-like, hidden) on the rectangle as its client area and
    // adds this pane to it.
    void Init(const RECT* rect);
    void SetTitle(const char* text);
    const char* GetTitle() const { return title_; }

    // The program's own controls, in pane coordinates, added to the pane's control list. A
    // button ends the dialog with `result` (-1: with its control id); `windowId` is its Win32
    // id, by which Enter and Esc find it. The pane owns what these make.
    DialogButton* AddButton(const RECT& rect, const char* caption, int result, int windowId,
        RadioButtonGroup* group = nullptr);
    TextControl* AddText(const RECT& rect, const char* text);
    EditControl* AddEdit(const RECT& rect, const char* text);
    IconControl* AddIcon(const RECT& rect, int systemIcon);
    // A push button that acts inside the dialog's loop, which goes on; a tab stop.
    PushButton* AddPushButton(
        const RECT& rect, const char* caption, int id, RadioButtonGroup* group = nullptr);
    // Any control joins the list at `rect`, in the box font.
    template <class T>
    T* AddBoxControl(T* control, const RECT& rect)
    {
        const FontSpec font = BoxFont();
        control->SetFont(&font);
        control->SetRect(&rect);
        AddControl(control);
        return control;
    }
    // The font every control of the standard boxes shows its text in.
    static FontSpec BoxFont();
    // A control made elsewhere (a template's window) joins the dialog's list; buttons end the
    // dialog with their identifier.
    void AdoptControl(HWND control);
    void RemoveControl(HWND control);
    using Pane::RemoveControl;
    // The windows of the dialog: the adopted ones, then those of the pane's controls.
    std::vector<HWND> Controls() const;
    // The default button, which also takes the keyboard focus; null for none.
    void SetFocusControl(HWND button);
    // The control that has the keys when the dialog shows, leaving the default button as it is.
    void SetInitialFocus(HWND control) { initialFocus_ = control; }
    void SetFocusControl(PushButton* button);
    HWND GetFocusControl() const { return focusControl_; }
    PushButton* GetDefaultButton() const { return defaultButton_; }
    // The answer of Esc when the dialog has no Cancel button; none by default (Esc then does
    // nothing).
    void SetEscapeResult(int result);
    int HasEscape() const { return hasEscape_; }
    // The text of a control, cut to size - 1 characters.
    static void GetControlText(HWND control, char* buffer, int size);

    void SetBuilt(int built) { built_ = built; }
    int IsBuilt() const { return built_; }
    void Show();
    // Runs the nested loop until a button (or command 13) ends it; answers `result`.
    int Run();
    // Runs the loop again and again until `ends` takes its answer: true, with that answer in
    // *result. False when the window went while the loop ran (the program is ending), and the
    // dialog with it.
    template <class Ends>
    bool RunUntil(Ends ends, int* result)
    {
        const std::shared_ptr<int> alive = Alive();
        for (;;) {
            *result = Run();
            if (!*alive)
                return false;
            if (ends(*result))
                return true;
        }
    }
    // Hides and destroys the window, and with it this pane.
    void CloseDialog();
    // Ends the nested loop with the result.
    void EndWith(int result);
    void PressDefaultButton();
    int GetResult() const { return result_; }
    void SetResult(int result) { result_ = result; }
    int IsRunning() const { return running_; }

    void Draw(int kind, int hScroll, int vScroll) override;
    int KeyDown(int key, int modifiers) override;
    // A dialog button of the control classes ends the dialog so (it posts the command that
    // ends the loop itself).
    void SetDialogResult(int result) override;
    int Owns(HWND control) const;

    // The dialog pane of a window handle (the pane or one of its controls); null otherwise.
    static ModalDialog* FromHandle(HWND hwnd);
    // The innermost dialog whose loop runs now; null when none.
    static ModalDialog* Current();

    // A button press: the button's result, or its identifier.
    virtual void ButtonPressed(HWND button, int id);
    // Whether the dialog still exists (its window may close it while a loop runs).
    std::shared_ptr<int> Alive() const { return alive_; }
    // Init with the window's size limits (client sizes) and window flags.
    void InitWindow(const RECT* rect, int minW, int minH, int maxW, int maxH, int layoutW,
        int layoutH, int flags);
    // Tells the observer that the dialog's loop is about to wait.
    static void NotifyObserver(ModalDialog* dialog);
    // A message of the dialog's loop before the dialog manager's keys see it: 1 when taken.
    virtual int PreTranslate(MSG*) { return 0; }
    // The dialog pane's own window took or lost the keyboard.
    virtual void PaneFocusChanged() {}

protected:

    char title_[256] = {};
    int built_ = 0;
    int result_ = 0;
    HWND focusControl_ = nullptr;
    HWND initialFocus_ = nullptr;
    PushButton* defaultButton_ = nullptr;

private:
    static LRESULT CALLBACK DialogPaneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    std::vector<HWND> controls_;
    int escapeResult_ = 0;
    int hasEscape_ = 0;
    int running_ = 0;
    std::shared_ptr<int> alive_;
    ModalDialog* outer_ = nullptr;
    // The window active and the one with the keyboard when the dialog's window was made: they
    // have them back once it closes (an alert over a dialog hands the keyboard back to the
    // field it refused).
    HWND activeBefore_ = nullptr;
    HWND focusBefore_ = nullptr;
};

// Told of each dialog when its loop is about to wait for an answer (the dialog is shown and its
// focus set). Tests look at the dialog here and answer it with input.
void SetModalDialogObserver(void (*observer)(ModalDialog* dialog));

// ---- Dialogs from dialog resources -----------------------------------------------------------

struct DialogTemplate;
class TabPageStrip;

// The controls of one dialog resource, made as the editor's own controls inside a dialog pane at
// the page offset (`DialogTemplate`). As the page of a tabbed dialog its controls are made anew
// each time the page is entered and destroyed when it is left; what they held when they went is
// kept and given back to them, so a page shows again what was typed or chosen on it.
class DialogDriver {
public:
    virtual ~DialogDriver();
    // Keeps the dialog and loads the template (a missing resource gives an empty one): 0, or -1
    // when there is no template (out of memory).
    virtual int Init(ModalDialog* dialog, int templateId);
    // Loads the template and opens `dialog` at its size, centred, with its caption: 0 when the
    // dialog's window stands, -1 for a missing or empty template or no window.
    int OpenFromTemplate(ModalDialog* dialog, int templateId);
    // Removes the controls and frees the driver (made with new).
    virtual void Destroy();
    // Makes the template's controls in the dialog at (pageLeft, pageTop): 4 when there is a
    // dialog and every control was made, else 2.
    virtual int Run(int templateId);
    virtual int EnterPage(int32_t) { return 4; }
    virtual int LeavePage(int32_t) { return 4; }
    virtual int ControlSelected(Control*, int) { return 4; }
    // Answering anything but 4 keeps the page when its tab strip asks to leave it.
    virtual int ControlChanged(Control*, int, int, int) { return 4; }
    // A control of the page's own class for the template item; null for the default one.
    virtual Control* CreateItemControl(int) { return nullptr; }

    // Takes the template's controls out of the dialog and destroys them, keeping their values.
    int RemoveControls();
    int HasTemplate() const { return template_ != nullptr; }
    DialogTemplate* GetTemplate() const { return template_; }
    // The template's caption, cut to size - 1 characters; empty for a missing resource.
    void GetTitle(char* buffer, int size) const;
    // The template's rectangle in pixels.
    void GetRect(RECT* out) const;
    // The page's control with that identifier while the page is shown, else null.
    Control* ControlWithId(int id) const;
    // The text of a field or label, shown or kept from the last time the page was left (cut to
    // size - 1 characters): 1, or 0 when the page has no such field.
    int ReadText(int id, char* buffer, int size) const;
    // The value of a check box, radio button, list or pop-up, shown or kept; `fallback` when
    // the page has no such control.
    int32_t ReadValue(int id, int32_t fallback) const;
    void SetOffsets(int left, int top)
    {
        pageLeft_ = left;
        pageTop_ = top;
    }
    ModalDialog* GetDialog() const { return dialog_; }
    int GetTemplateId() const { return templateId_; }

protected:
    ModalDialog* dialog_ = nullptr;
    int templateId_ = 0;
    int pageTop_ = 0;
    int pageLeft_ = 0;

private:
    struct Kept {
        int hasText = 0;
        std::string text;
        int32_t value = 0;
    };
    void KeepValues();
    void RestoreValues();
    DialogTemplate* template_ = nullptr;
    std::map<int, Kept> kept_;
    // Whether the dialog (and so the page's controls) still exists.
    std::shared_ptr<int> dialogAlive_;
};

// A modal dialog with a strip of tabs above an exchangeable page: each tab owns one
// `DialogDriver`. A switch asks the page being left (`ControlChanged` answering 4 lets it go, and
// its fields must accept their values), then removes its controls and makes the new page's.
// Switches happen at the next draw. Ctrl+Tab and Ctrl+Shift+Tab (Ctrl+PgDn, Ctrl+PgUp) switch
// pages from anywhere in the dialog; the arrows, Home and End do once a tab was clicked.
class TabbedDialog : public ModalDialog {
public:
    ~TabbedDialog() override;
    // Makes the tab strip (framed: a frame round the page area); before `Init`.
    void InitPages(int framed = 1);
    // A template's own strip replaces the present one, taking over its pages.
    void SetStrip(TabPageStrip* strip);
    TabPageStrip* GetStrip() const { return strip_; }
    // Adds a page: the driver's Init with this dialog, then a tab named by the template's
    // caption, with `value` (-1: the page's position). The dialog takes the driver: when no tab
    // can be added it is destroyed. 1 when the page was added.
    int AddPage(int templateId, DialogDriver* driver, int32_t value = -1);
    void SelectPage(DialogDriver* driver);
    // One page that fills the window as its template lays it out (no tab strip drawn): opens the
    // dialog at the template's size and caption and shows it. 1 when shown; 0 when the dialog
    // could not be made, and then the driver and this dialog (made with new) are gone.
    int ShowSinglePage(int templateId, DialogDriver* driver);
    // Asks the strip for tab n (from 1): 1 when it was chosen, 0 refused or out of range.
    int SelectPageByNumber(int n);
    // Measures the tabs and grows the window by what more rows need; the page starts below.
    void FitToTabs();
    void SwitchPage();
    void SetPageOrigin(int left, int top)
    {
        pageLeft_ = left;
        pageTop_ = top;
    }
    int PageLeft() const { return pageLeft_; }
    int PageTop() const { return pageTop_; }
    void SetPageContext(int32_t context) { pageContext_ = context; }
    DialogDriver* CurrentPage() const { return currentPage_; }
    DialogDriver* PreviousPage() const { return previousPage_; }
    DialogDriver* PendingPage() const { return pendingPage_; }
    int SwitchIsPending() const { return switchPending_; }
    // The fields of the shown page accept their values (those that refuse have said so).
    int CheckPageValues();
    // The strip's pages are going: the dialog holds on to none of them.
    void ForgetPages(TabPageStrip* strip);

    void Draw(int kind, int hScroll, int vScroll) override;
    Control* CreateItemControl(void* item) override;
    int ControlSelected(Control* control, int value) override;
    int ControlChanged(Control* control, int value, int flag, int extra) override;
    int KeyDown(int key, int modifiers) override;
    int PreTranslate(MSG* msg) override;
    void PaneFocusChanged() override;

private:
    TabPageStrip* strip_ = nullptr;
    DialogDriver* previousPage_ = nullptr;
    DialogDriver* currentPage_ = nullptr;
    DialogDriver* pendingPage_ = nullptr;
    int32_t pageContext_ = 0;
    int switchPending_ = 1;
    int pageTop_ = 0;
    int pageLeft_ = 0;
};

// ---- Alerts and standard questions -------------------------------------------------------------

// The modal alert with OK.
class AlertDialog : public ModalDialog {
public:
    // Shows the text until OK (before the first frame: the system's message box), then closes
    // and frees the dialog, as every box does. Answers 1.
    int Run(const char* text);
    using ModalDialog::Run;
};
// "Save changes to "name"?": 1 "&Yes", 2 "&No", 3 "Cancel".
int AskSaveChanges(const char* name);
// AskDiscardChanges ("Discard changes to "name"?", 1 Yes, 0 No) is declared in Framework.h.
// Two buttons: the left with `leftCaption` answers 1, the right with `rightCaption` 0; flag 2
// swaps the answers, flag 1 makes the right button the default.
int AskYesNo(const char* message, const char* rightCaption, const char* leftCaption, int flags);
// Three or six buttons laid out from the right; the answer is the number of the button pressed.
// Button 2 is the default; flag 4 makes it button 3 and, with six buttons, 8 button 4, 0x40
// button 5, 0x80 button 6 (the last named stands).
int ChoiceBox3(const char* message, const char* c1, const char* c2, const char* c3, int flags);
int ChoiceBox6(const char* message, const char* c1, const char* c2, const char* c3,
    const char* c4, const char* c5, const char* c6, int flags);
// A prompt and a field holding the buffer's text (kind 1 wide, 2 narrow): OK copies the field
// into the buffer, cut to size - 1 characters, and answers 1; Cancel leaves it and answers 0.
int AskText(const char* title, const char* prompt, char* buffer, int size, int kind);
// As AskText, 200 pixels wider.
int AskTextWithValue(const char* title, const char* prompt, char* buffer, int size, int kind);
// The system's open-file dialog, owned by the focus window: `filter` in "Name|pattern|" pairs,
// `folder` where it starts (null: where the system likes). `file` holds the name proposed and
// takes the path chosen, `name` the chosen file's name alone. 0 when cancelled.
int AskOpenFile(const char* filter, const char* title, const char* extension, const char* folder,
    char (&file)[260], char (&name)[260]);
// The caption's standard dialog identifier: "OK" 1, "Cancel" 2, "&Yes" 6, "&No" 7, else 5011.
int CaptionResult(const char* caption);

// The question for a texture whose name is taken: the message with 3 or 6 buttons ("Use New",
// "Use Old", "Rename New" and their "All" forms); the button, or 0 when closed.
int TextureConflictBox(const char* message, int buttons);
// Installs the boxes as the platform's alert.
void InstallStandardBoxes();
void RemoveStandardBoxes();
