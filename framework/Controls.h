// The editor's own controls: rectangles of a pane that draw themselves or own a child window of
// the pane, kept in the pane's control list with its tab order. Everything here lives on the one
// UI thread. A control is made with new (its constructor leaves it initialised), set up, then
// handed to a pane (`Pane::AddControl`), which destroys it with itself.
#pragma once
#include "win32/windows.h"

#include <cstdint>
#include <string>
#include <vector>

class Pane;
class Menu;

// A control's font: the number, style and size pick a cached GDI font of the port layer.
struct FontSpec {
    int32_t reserved = 0;
    int32_t number = 7;
    int32_t style = 0;
    int32_t size = 8;
    int16_t flags = 3; // kFontOpaque: text drawn opaque, else transparent
    char name[32] = {};
};
constexpr int16_t kFontOpaque = 4;

class Control {
public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Frees the control (made with new).
    virtual void Destroy();
    virtual void Attach(Pane* pane) { owner_ = pane; }
    virtual void Detach() { owner_ = nullptr; }
    virtual void Draw() {}
    virtual void Redraw() {}
    // Non-zero when the click at (x, y) in pane coordinates was taken.
    virtual int Click(int, int, int) { return 0; }
    virtual int Track(int, int, int) { return 1; }
    virtual void SetRect(const RECT* rect) { rect_ = *rect; }
    virtual void Offset(const RECT* rect, int dx, int dy);
    virtual void GetRect(RECT* out) const { *out = rect_; }
    virtual void Select() {}
    // Runs whenever the pane starts drawing through the shared buffer.
    virtual void Refresh() {}
    virtual void SetEnabled(int flag) { enabled_ = flag; }
    virtual int IsEnabled() { return enabled_; }
    virtual void SetFont(const FontSpec* font) { font_ = *font; }
    virtual void GetFont(FontSpec* out) const { *out = font_; }
    virtual int32_t GetStyle() { return 0; }
    virtual void AddListener(void* object);
    virtual void RemoveListener(void* object);
    virtual void SetValue(int32_t) {}
    virtual int32_t GetValue() { return 0; }
    // Shows or hides the control's window, if it has one, with it.
    virtual int SetVisible(int flag);
    // A Win32 notification of a child window of the pane: non-zero when it is this control's.
    virtual int Notify(HWND, int) { return 0; }
    virtual void SetFocus() {}
    // Another control of the list took a notification.
    virtual void PeerNotified() {}
    // The Win32 control id of a window-backed control (buttons); others ignore it.
    virtual void SetRefValue(int) {}
    // Asked before a dialog ends with anything but Cancel: 0 keeps it open (a number field with
    // a value it refuses, after saying so).
    virtual int CheckValue() { return 1; }
    // The control's Win32 window, null for drawn controls and while detached.
    virtual HWND GetWindow() const { return nullptr; }

    void SetId(int id) { id_ = id; }
    int GetId() const { return id_; }
    Pane* GetOwner() const { return owner_; }
    int IsVisible() const { return visible_; }
    const std::vector<void*>& Listeners() const { return listeners_; }
    // Selects the control's font into the current drawing DC (transparent text unless opaque).
    void ApplyFont();

protected:
    // A new window of the control takes the control's font, and is disabled with it.
    void DressWindow();
    // The control's window, if it has one, over the control's rectangle.
    void FitWindow();

    Pane* owner_ = nullptr;
    RECT rect_{};
    FontSpec font_;
    int id_ = 0;
    std::vector<void*> listeners_;
    int enabled_ = 1;
    int visible_ = 1;
};

// A pane's controls in drawing order, with the tab stops in their own order.
class ControlList {
public:
    ControlList() = default;
    ~ControlList();
    ControlList(const ControlList&) = delete;
    ControlList& operator=(const ControlList&) = delete;

    void SetOwner(Pane* pane);
    Pane* GetOwner() const { return owner_; }
    void DetachAll();
    void Add(Control* control);
    void Remove(Control* control);
    void AddTabStop(Control* control);
    void RemoveTabStop(Control* control);
    // Selects the tab stop after `control` (the first when it is none); 1 when one was selected.
    int FocusNext(Control* control);
    void DrawAll();
    // The 1-based position of the control that took the click, 0 when none did.
    int MouseDown(int x, int y, int flags);
    int TrackAt(int x, int y, int flags);
    int Notify(HWND window, int code);
    Control* FindWithStyle(int32_t bits);
    void ForEachRefresh();
    // Every control asked `CheckValue`; 0 when one refused (each refusing one has said so).
    int CheckValues(Control* except);

    int GetCount() const { return (int)controls_.size(); }
    Control* At(int i) const { return controls_[(size_t)i]; }
    int TabStopCount() const { return (int)tabStops_.size(); }
    Control* TabStopAt(int i) const { return tabStops_[(size_t)i]; }

private:
    std::vector<Control*> controls_;
    std::vector<Control*> tabStops_;
    Pane* owner_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Text, edit and number fields

// A label that draws its text, word-wrapped, in its rectangle.
class TextControl : public Control {
public:
    TextControl() = default;
    void Draw() override;
    virtual void SetText(const char* text);
    // Copies the text into buffer (size bytes with the terminator; longer text is cut).
    virtual void GetText(char* buffer, int size);
    virtual int GetTextLength();
    const std::string& StoredText() const { return text_; }
    // Back to the standard font, opaque text unless transparent was asked.
    void SelectFont();
    // Long text (a path) wraps after a '/' or '\\' as well as at blanks, with nothing added to it.
    void SetBreakAtSeparators(int flag) { breakAtSeparators_ = flag ? 1 : 0; }

protected:
    std::string text_;
    int hasText_ = 0;
    int breakAtSeparators_ = 0;
};

enum EditVariant : int {
    kEditSingleLine = 0,
    kEditMultiLine, // Enter makes a new line
    kEditMultiLineScrolling,
    kEditMultiLineHScroll,
};

// A text field backed by a Win32 EDIT window while its pane has a window.
class EditControl : public TextControl {
public:
    explicit EditControl(int variant = kEditSingleLine) : variant_(variant) {}
    ~EditControl() override;
    void Attach(Pane* pane) override;
    void Detach() override;
    void Draw() override;
    void Redraw() override;
    int Click(int, int, int) override { return 0; }
    void SetRect(const RECT* rect) override;
    void Select() override;
    void SetEnabled(int flag) override;
    int IsEnabled() override;
    int Notify(HWND window, int code) override;
    void SetFocus() override;
    void SetText(const char* text) override;
    // The window's text (at most 255 characters), without double quotes, cut to the buffer.
    void GetText(char* buffer, int size) override;
    int GetTextLength() override;
    HWND GetWindow() const override { return window_; }
    // Tab, Enter and 43 (the field lost the focus) notify the pane; non-zero when taken.
    virtual int KeyDown(int key, int modifiers);
    int SetMaxLength(int n);
    void SelectText(int from, int to);
    int GetVariant() const { return variant_; }
    // A field that shows a value and takes no typing (it can still be selected and copied).
    void SetReadOnly(int flag);
    int IsReadOnly() const { return readOnly_; }

protected:
    void ReadWindowText();
    HWND window_ = nullptr;
    int variant_;
    int readOnly_ = 0;
};

// The key an edit field sends itself when it loses the focus.
constexpr int kEditLostFocusKey = 43;

// Whether the text of a number field is a number the field takes: only the allowed characters,
// a sign only at the start (so at most one), at most one separator (0: the field takes none).
// `compact` gets the text without its blanks.
bool ReadNumberEntry(
    const char* text, const char* allowed, char sign, char separator, std::string* compact);

// An edit field for an integer within limits; a bad entry is reported and taken back.
// What the integer and real fields share: an entry that leaves the limits is undone and said
// once, and the refusal answers the check of the button that took the focus.
class RangeCheckedField : public EditControl {
public:
    virtual int CheckRange() = 0;
    int KeyDown(int key, int modifiers) override;
    void PeerNotified() override;
    int CheckValue() override;

private:
    int refused_ = 0;
};

class IntegerField : public RangeCheckedField {
public:
    IntegerField();
    void SetLimits(int32_t min, int32_t max, const char* label);
    int CheckRange() override;
    int Validate();
    int32_t GetNumber();
    void SetNumber(int32_t value);
    const char* GetLabel() const { return label_; }
    const char* AllowedChars() const { return allowedChars_; }

private:
    int32_t max_ = INT32_MAX;
    int32_t min_ = INT32_MIN;
    char label_[256] = {};
    char negativeSign_[8] = {};
    char allowedChars_[80] = {};
};

// An edit field for a real number within limits, shown with the locale's separator and sign.
class RealField : public RangeCheckedField {
public:
    RealField();
    void SetLimits(float min, float max, int width, int decimals, const char* label);
    // Whether the text is a number this field takes (its digits, sign and separator).
    bool IsNumberEntry(const char* text) const;
    int CheckRange() override;
    int Validate();
    double GetNumber();
    void SetNumber(float value);

private:
    float max_ = 3.4028235e38f;
    float min_ = -3.4028235e38f;
    char label_[256] = {};
    int width_ = 6;
    int decimals_ = 4;
    char decimalSeparator_[8] = {};
    char negativeSign_[8] = {};
    char allowedChars_[80] = {};
};

// How a length (16.16 inches) or an angle (16.16 radians) is written: one unit, and for feet and
// inches kLengthDecimals to write the inches in decimals rather than in fractions.
enum LengthTextMode : int {
    kLengthFeetInches = 1,
    kLengthMetric = 2,
    kAngleRadians = 4,
    kAngleDegrees = 8,
    kLengthUnitMask = 15,
    kLengthDecimals = 0x10,
};

// Lengths and angles as text in `mode` (LengthTextMode); a mode of no unit writes only the sign.
// Writes at most `size` bytes; returns the length.
int FormatFeetInches(char* buffer, int size, int32_t value, int mode);
// 1 and the 16.16 value on success, 0 when the text is no valid entry (kLengthMetric: a plain
// number).
int ParseFeetInches(const char* text, int32_t* value, int mode);

// ---------------------------------------------------------------------------------------------
// Buttons, lists, pop-up menu control, icons and scroll bars

class ButtonControl;
// A radio group: the buttons that share it; the last button to leave deletes it.
using RadioButtonGroup = std::vector<ButtonControl*>;

// A control backed by a Win32 BUTTON, STATIC, LISTBOX or COMBOBOX window.
class ButtonControl : public Control {
public:
    ButtonControl() = default;
    ~ButtonControl() override;
    void Attach(Pane* pane) override;
    void Detach() override;
    void Draw() override;
    int Click(int, int, int) override { return 0; }
    void SetRect(const RECT* rect) override;
    void Offset(const RECT* rect, int dx, int dy) override;
    void SetEnabled(int flag) override;
    int IsEnabled() override;
    void SetFont(const FontSpec* font) override;
    int32_t GetStyle() override;
    void SetValue(int32_t value) override;
    int32_t GetValue() override;
    int Notify(HWND window, int code) override;
    void SetFocus() override;
    void SetRefValue(int id) override;
    HWND GetWindow() const override { return window_; }
    virtual const char* GetClassName() const { return "BUTTON"; }
    virtual void Clicked() {}

    void SetRange(int32_t min, int32_t max);
    void SetCaption(const char* text);
    const char* GetCaption() const { return caption_.c_str(); }
    void SetGroup(RadioButtonGroup* group);
    RadioButtonGroup* GetGroup() const { return group_; }
    int GetWindowId() const { return windowId_; }
    // The standard dialog id of a caption: "OK" 1, "Cancel" 2, "&Yes" 6, "&No" 7, else 5011.
    static int CaptionResult(const char* caption);

protected:
    void LeaveGroup();
    HWND window_ = nullptr;
    int windowId_ = 5011;
    std::string caption_;
    int hasCaption_ = 0;
    int32_t rangeMin_ = 0, rangeMax_ = 1;
    int32_t checkState_ = 0;
    RadioButtonGroup* group_ = nullptr;
};

class PushButton : public ButtonControl {
public:
    void Attach(Pane* pane) override;
    int32_t GetStyle() override;
    void Clicked() override;
    void SetDefault(int flag);
    int IsDefault() const { return isDefault_; }

protected:
    int isDefault_ = 0;
};

// A push button that ends the modal dialog with its result (-1: the control's id).
class DialogButton : public PushButton {
public:
    void Clicked() override;
    void SetResult(int result) { dialogResult_ = result; }
    int GetResult() const { return dialogResult_; }

private:
    int dialogResult_ = -1;
};

class StaticText : public PushButton {
public:
    const char* GetClassName() const override { return "STATIC"; }
    int32_t GetStyle() override { return ButtonControl::GetStyle(); }
};

class GroupBox : public ButtonControl {
public:
    int32_t GetStyle() override { return BS_GROUPBOX; }
};

class RadioButton : public ButtonControl {
public:
    int32_t GetStyle() override;
    void Clicked() override;
};

class CheckBox : public ButtonControl {
public:
    int32_t GetStyle() override;
    void Clicked() override { Toggle(); }
    void Toggle();
};

class ListBoxControl : public ButtonControl {
public:
    explicit ListBoxControl(int multiple = 0);
    const char* GetClassName() const override { return "LISTBOX"; }
    int32_t GetStyle() override { return multiple_ ? 0xA00801 : 0xA00001; }
    int AddString(const char* text);
    int GetSelCount();
    int GetSelItems(int count, int* indices);

private:
    int multiple_;
};

class ComboControl : public ButtonControl {
public:
    const char* GetClassName() const override { return "COMBOBOX"; }
    int32_t GetStyle() override { return 0x230203; }
    void Attach(Pane* pane) override;
    // 1-based; 0 when nothing is selected.
    void SetValue(int32_t n) override;
    int32_t GetValue() override;
    int Notify(HWND window, int code) override;
    void Clicked() override { SelectionChanged(); }
    void SelectionChanged();
    // Base: the pane fills the list (`ControlSelected`).
    virtual void FillItems();
    int AddString(const char* text);
    void ResetContent();
    int GetDroppedState();
};

// A drop-down whose choice made with the keys while the list is closed counts at once, not
// only one made in the dropped list.
class KeyedComboControl : public ComboControl {
public:
    int Notify(HWND window, int code) override;
};

// Shows a menu as a pop-up and displays the chosen item.
class PopupMenuControl : public TextControl {
public:
    PopupMenuControl();
    ~PopupMenuControl() override;
    void Draw() override;
    int Click(int x, int y, int flags) override;
    void SetRect(const RECT* rect) override;
    void SetValue(int32_t n) override;
    int32_t GetValue() override { return current_; }
    void SetText(const char* text) override;
    virtual void Changed();
    void AppendItem(const char* text);
    void AppendSeparator();
    void InsertItem(int position, const char* text);
    Menu* GetMenu() const { return menu_; }
    const RECT& GetFrame() const { return frame_; }
    void SetMarkCurrent(int flag) { markCurrent_ = flag; }

protected:
    Menu* menu_ = nullptr;
    RECT frame_{};
    int current_ = 0;
    int markCurrent_ = 1;
};
// 1 after a pop-up menu control's menu closed without a choice, 0 after a choice.
extern uint8_t PopupMenuCancelled;

// Draws a system icon (IDI_EXCLAMATION and the like) at its rectangle's top-left corner.
class IconControl : public Control {
public:
    ~IconControl() override;
    void SetIcon(int number);
    void Draw() override;
    HICON GetIcon() const { return icon_; }

private:
    HICON icon_ = nullptr;
    int iconName_ = 0;
};

// Drives one of the owner pane window's standard scroll bars.
class ScrollBarControl : public Control {
public:
    explicit ScrollBarControl(int bar) : bar_(bar) {}
    void SetValue(int32_t v) override;
    int32_t GetValue() override;
    void SetRange(int32_t min, int32_t max);
    void GetRange(int32_t* min, int32_t* max);
    // A WM_HSCROLL / WM_VSCROLL of the pane window.
    using Control::Track;
    void Track(int code, int thumb);
    int GetBar() const { return bar_; }
    void SetUnit(int u) { unit_ = u; }
    void SetPage(int p) { page_ = p; }
    void SetLine(int l) { line_ = l; }
    int GetUnit() const { return unit_; }
    int GetPage() const { return page_; }
    int GetLine() const { return line_; }
    void SetBarEnabled(int flag);

private:
    HWND PaneWindow() const;
    int bar_;
    int unit_ = 1, page_ = 1, line_ = 1;
};
