// The editor's own modal dialogs: a dialog pane in a dialog-like windoid with a nested loop, the
// dialogs built from a dialog resource (`DialogDriver`, the pages of a `TabbedDialog`), and the
// standard alerts and questions every subsystem reports and asks through.
#pragma once
#include "framework/Controls.h"
#include "framework/Framework.h"

#include <cstdint>
#include <memory>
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
        ButtonGroup* group = nullptr);
    TextControl* AddText(const RECT& rect, const char* text);
    EditControl* AddEdit(const RECT& rect, const char* text);
    IconControl* AddIcon(const RECT& rect, int systemIcon);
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

protected:

    char title_[256] = {};
    int built_ = 0;
    int result_ = 0;
    HWND focusControl_ = nullptr;
    PushButton* defaultButton_ = nullptr;

private:
    static LRESULT CALLBACK DialogPaneProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    std::vector<HWND> controls_;
    int escapeResult_ = 0;
    int hasEscape_ = 0;
    int running_ = 0;
    std::shared_ptr<int> alive_;
    ModalDialog* outer_ = nullptr;
};

// Told of each dialog when its loop is about to wait for an answer (the dialog is shown and its
// focus set). Tests look at the dialog here and answer it with input.
void SetModalDialogObserver(void (*observer)(ModalDialog* dialog));

// ---- Dialogs from dialog resources -----------------------------------------------------------

// The controls of one dialog resource, made inside a dialog pane. The resource is read through
// a hidden dialog of the stand-in (which gives Windows' own dialog-unit conversion), whose
// items are then made again as controls of the pane at the page offset.
class DialogDriver {
public:
    virtual ~DialogDriver();
    virtual int Init(ModalDialog* dialog, int templateId);
    virtual void Destroy();
    // Makes the template's controls in the dialog at (pageLeft, pageTop): 4 when there is a
    // dialog and every control was made, else 2.
    virtual int Run(int templateId);
    virtual int EnterPage(int32_t) { return 4; }
    virtual int LeavePage(int32_t) { return 4; }
    virtual int ControlSelected(Control*, int) { return 4; }
    virtual int ControlChanged(Control*, int, int, int) { return 4; }

    // Takes the template's controls out of the dialog and destroys them.
    int RemoveControls();
    int HasTemplate() const { return hidden_ != nullptr; }
    // The template's caption, cut to size - 1 characters; empty for a missing resource.
    void GetTitle(char* buffer, int size) const;
    // The template's rectangle in pixels.
    void GetRect(RECT* out) const;
    const std::vector<HWND>& Controls() const { return controls_; }
    HWND ControlWithId(int id) const;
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
    HWND hidden_ = nullptr;
    std::vector<HWND> controls_;
};

// A modal dialog whose page changes: each page is a `DialogDriver`; a switch asks the current
// page first (`ControlChanged` answering 4 lets it go), then removes its controls and makes the
// new page's. Switches requested with `SelectPage` happen at the next draw.
class TabbedDialog : public ModalDialog {
public:
    ~TabbedDialog() override;
    void InitPages();
    // Adds a page: the driver's Init with this dialog; 1 when the page was added.
    int AddPage(int templateId, DialogDriver* driver);
    void SelectPage(DialogDriver* driver);
    int SelectPageByNumber(int n);
    // A switch the current page may refuse: 1 switched (at the next draw), 0 refused.
    int RequestPage(DialogDriver* driver);
    void SwitchPage();
    void SetPageOrigin(int left, int top)
    {
        pageLeft_ = left;
        pageTop_ = top;
    }
    void SetPageContext(int32_t context) { pageContext_ = context; }
    DialogDriver* CurrentPage() const { return currentPage_; }
    DialogDriver* PreviousPage() const { return previousPage_; }
    DialogDriver* PendingPage() const { return pendingPage_; }
    int SwitchIsPending() const { return switchPending_; }
    const std::vector<DialogDriver*>& Pages() const { return pages_; }

    void Draw(int kind, int hScroll, int vScroll) override;
    int ControlSelected(Control* control, int value) override;
    int ControlChanged(Control* control, int value, int flag, int extra) override;

private:
    std::vector<DialogDriver*> pages_;
    DialogDriver* previousPage_ = nullptr;
    DialogDriver* currentPage_ = nullptr;
    DialogDriver* pendingPage_ = nullptr;
    int32_t pageContext_ = 0;
    int switchPending_ = 1;
    int pageTop_ = 0;
    int pageLeft_ = 0;
};

// ---- Alerts and standard questions -------------------------------------------------------------

// The modal alert with OK (before the first frame: the system's message box). Answers 1.
int AlertDialogRun(const char* text);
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
// The caption's standard dialog identifier: "OK" 1, "Cancel" 2, "&Yes" 6, "&No" 7, else 5011.
int CaptionResult(const char* caption);

// Installs the boxes as the platform's alert and the texture store's conflict question.
void InstallStandardBoxes();
void RemoveStandardBoxes();
