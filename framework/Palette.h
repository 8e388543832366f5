// Button palettes: strips and grids of small square icon buttons (the design views' tools, the
// secondary editors' toggles and return button, the walk view's and galleries' strips), the pane
// that shows one, the groups that report the chosen tool to a view pane, and the system 3-D
// colours buttons, tabs and several panes draw with.
#pragma once
#include "framework/Framework.h"
#include "framework/ToolIds.h"
#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// The system 3-D colours: read at start-up and whenever Windows reports changed system colours.
// Index 0 face, 1-4 the top, right, bottom and left edges, 5 and 6 text; the pressed set adds
// 7 window text and 8 window background.
extern RGB16 RaisedButtonColors[7];
extern RGB16 PressedButtonColors[9];
void LoadSystemColors();

class ButtonPalette;
class ToolPalettePane;
class Preferences;

// What a palette, the colour bar and the colour palette ask of the view pane that owns them.
class PaletteOwner {
public:
    virtual ~PaletteOwner() = default;
    // A tool button was pressed (clicks 2 for a double click).
    virtual void DoToolCommand(int toolId, int modifiers, int clicks) = 0;
    // Notices: (group, 6, 1038, 0) a toggle group changed; (null, 6, 1006, 0) apply the colour.
    virtual void Notify(void* from, int kind, int code, int arg) = 0;
    // Where the control of this id goes in the owner's window (8: the colour bar).
    virtual void GetControlRect(int id, RECT* out) { *out = RECT{0, 0, 0, 0}; }
    // The document preferences whose recent colours the colour bar picks from.
    virtual Preferences* OwnerPreferences() { return nullptr; }
};

// Layout markers of the icon ids: no glyph, never hit.
enum : int {
    kButtonEmptyCell = 0, // widens the other buttons of its grid row
    kButtonFlexCell = 1, // takes a flow row's left-over width
    kButtonRowEnd = 2, // ends a flow row; at a row's start a 4-pixel separator row
    kButtonNoGlyph = 32,
};

// One button of a palette (also used on its own by the gallery windows).
class ToolButton {
public:
    void Init(int id);
    // Marks the button for redraw when the state changes.
    void SetState(int state);
    int GetState() const { return state_; }
    void SetRect(const RECT* rect);
    void GetRect(RECT* out) const { *out = rect_; }
    const RECT& Rect() const { return rect_; }
    void SetIcon(int id) { icon_ = uint8_t(id); }
    int GetIcon() const { return icon_; }
    void SetHelpText(const char* text) { help_ = text; }
    const char* GetHelpText() const { return help_; }
    // Edges included.
    int Contains(int x, int y) const;
    int NeedsRedraw() const { return redraw_; }
    void MarkForRedraw() { redraw_ = 1; }

    void Draw(); // the 3-D look
    void DrawFlat(); // screens of 2 bits per pixel or less

    // The button shows the sub-palette's last down button (its first when none is down).
    void SetSubPalette(ButtonPalette* palette);
    ButtonPalette* GetSubPalette() const { return sub_; }
    int GetSubIndex() const { return subIndex_; }
    // Steps to the sub-palette's next button, shows it and sets it down.
    void CycleSubPalette();
    // Pops the sub-palette up beside the button until the mouse is released; non-zero when the
    // choice changed.
    int PopUpSubPalette(int large);

private:
    void DrawTriangle(int tall);

    int32_t redraw_ = 0;
    int32_t state_ = 0;
    RECT rect_{};
    ButtonPalette* sub_ = nullptr;
    int32_t subIndex_ = 0;
    uint8_t icon_ = 0;
    const char* help_ = nullptr;
};

// An ordered list of button records (it owns them) with a grid or flow layout, drawing, hit
// testing and the press / hold / release protocol.
class ButtonPalette : public DynArray {
public:
    ButtonPalette() = default;
    ~ButtonPalette() override;
    using DynArray::Init;

    // Removing a button frees its record.
    int RemoveAt(int32_t index) override;
    // Frees every record, then the palette (made with new).
    void Destroy() override;
    virtual void SetCellWidth(int width) { cellWidth_ = width; }
    virtual void SetButtonSize(int large);
    // What the palette does with a press, a release and a move of the held mouse.
    virtual void Press(int index, int modifiers) { (void)index, (void)modifiers; }
    virtual void Release(int index, int downIndex, int modifiers)
    {
        (void)index, (void)downIndex, (void)modifiers;
    }
    virtual void Track(int index, int lastIndex, int modifiers)
    {
        (void)index, (void)lastIndex, (void)modifiers;
    }

    // Above 0 a grid of that many columns; 0 or below flow rows of at most minus that many.
    int Init(int columns);
    int AddButton(int id);
    ToolButton* Button(int index) const;
    void SetSubPalette(int index, ButtonPalette* palette);
    void SetSelected(int index, int state);
    int GetState(int index) const;
    int GetId(int index) const;
    void SetHelpText(int index, const char* text);
    const char* GetHelpText(int index) const;
    void GetButtonRect(int index, RECT* out) const;
    void GetBounds(RECT* out) const { *out = bounds_; }
    // Lays the buttons out in the rectangle (a flow palette across its width), moved by the
    // offset when given; the rectangle becomes the bounds.
    void Layout(RECT* rect, const POINT* offset);
    int HitTest(int x, int y) const;
    void DrawAll(const RECT* rect, int depth);
    void DrawChanged(int depth);
    // The press protocol, driven by the pane with its screen depth.
    void Press(int index, int modifiers, int depth);
    void TrackPress(int index, int lastIndex, int* pressed, int modifiers, int depth);
    void Release(int index, int downIndex, int modifiers, int depth);
    // Raises the first down button, sets `index` down (when not negative) and redraws the
    // changed buttons on the palette's pane.
    void SelectAndRefresh(int index);
    // The first down button, -1 when none is.
    int FirstDown() const;

    int IsLarge() const { return large_; }
    int GetColumns() const { return columns_; }
    int GetRows() const { return rows_; }
    int GetCellWidth() const { return cellWidth_; }
    int GetCellHeight() const { return cellHeight_; }
    ToolPalettePane* GetPane() const { return pane_; }
    void SetPane(ToolPalettePane* pane) { pane_ = pane; }

protected:
    void DrawButtons(int all, int depth);

    int32_t large_ = 0;
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    RECT bounds_{};
    ToolPalettePane* pane_ = nullptr;
};

// The hold start all palettes share: GetTickCount() / 16 when the mouse came to rest on a
// button with a sub-palette, -1 when none is running.
int32_t PaletteHoldStart();
// Held this many units of 16 ms (and one more), a button opens its sub-palette.
constexpr int32_t kSubPaletteHoldUnits = 30;

// The pane that shows one palette (and owns it), places itself beside an anchor pane, turns
// mouse events into presses and shows each button's help text in the info line.
class ToolPalettePane : public Pane {
public:
    explicit ToolPalettePane(int flags = 0) : Pane(flags) {}
    ~ToolPalettePane() override;

    // Shows a palette (or none); the palette's back link points here.
    void SetPalette(ButtonPalette* palette);
    ButtonPalette* GetPalette() const { return palette_; }
    // Lets go of the palette without destroying it.
    ButtonPalette* TakePalette();
    void SetPlacement(Pane* anchor, int mode);
    void SetExtraHeight(int pixels) { extraHeight_ = pixels; }
    void SetOffset(int x, int y)
    {
        offsetX_ = x;
        offsetY_ = y;
    }
    void SetReference(int32_t value) { reference_ = value; }
    int32_t GetReference() const { return reference_; }
    int GetPlacement() const { return placement_; }
    int GetDownIndex() const { return downIndex_; }
    int GetLastIndex() const { return lastIndex_; }

    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    void MouseMoved(int x, int y, int flags) override;

private:
    ButtonPalette* palette_ = nullptr;
    int32_t offsetX_ = 0, offsetY_ = 0;
    int32_t reference_ = 0;
    Pane* anchor_ = nullptr;
    int32_t placement_ = 0;
    int32_t extraHeight_ = 0;
    int32_t downIndex_ = -1;
    int32_t lastIndex_ = -1;
    int32_t pressed_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Groups: palettes whose presses go to an owner view pane.

class ButtonGroup : public ButtonPalette {
public:
    using ButtonPalette::Init;
    using ButtonPalette::Press;
    // Fills the group (its set-up).
    virtual void Init() {}
    // The owner, also of every button's sub-palette.
    virtual void SetOwner(PaletteOwner* owner);
    PaletteOwner* GetOwner() const { return owner_; }
    // Icon id of the first down button at or after `start`; 0 when none.
    int GetSelectedId(int start) const;
    // 1 choose button `index`, 2 back to the previous tool, 3 step the current tool's
    // sub-palette.
    void SwitchTool(int index, int mode);
    virtual int GetFlags() const { return 0; }
    int GetPreviousIndex() const { return previous_; }
    int GetHomeIndex() const { return home_; }
    void Press(int index, int modifiers) override;

protected:
    PaletteOwner* owner_ = nullptr;
    int32_t previous_ = 0;
    int32_t home_ = 0;
};

// A group whose press keeps no previous tool.
class PlainButtonGroup : public ButtonPalette {
public:
    using ButtonPalette::Init;
    using ButtonPalette::Press;
    virtual void Init() {}
    virtual void SetOwner(PaletteOwner* owner) { owner_ = owner; }
    PaletteOwner* GetOwner() const { return owner_; }
    void Press(int index, int modifiers) override;

protected:
    PaletteOwner* owner_ = nullptr;
};

// The design views' main tools: zoom, connect, select, lock, hide, resize, skew, the creation
// tools, handles, rotate, surfaces and slice.
class DesignToolGroup : public ButtonGroup {
public:
    void Init() override;
};
// Sides of a regular polygon: eight, six, four, three and the stored default.
class SidesToolGroup : public ButtonGroup {
public:
    void Init() override;
};
class LockHideToolGroup : public ButtonGroup {
public:
    void Init() override;
};
class ResizeSkewToolGroup : public ButtonGroup {
public:
    void Init() override;
};
// The secondary editors' way back to the previous editor.
class ReturnButtonGroup : public ButtonGroup {
public:
    void Init() override;
    void Reset();
};
// Three toggles (tumble editor, lighting window): at least one stays on.
class ToggleButtonGroup : public ButtonGroup {
public:
    using ButtonGroup::Press;
    void Init() override;
    int GetFlags() const override { return flags_; }
    void Press(int index, int modifiers) override;

private:
    int RebuildFlags();
    int32_t flags_ = 0;
};
// The surface editor's tools: select, zoom out and in, resize, rectangle, rotate, lock,
// corners and irregular features; then hide, the colour pick-up and the tumble editor, which
// no user could reach otherwise.
class SurfaceToolPalette : public ButtonGroup {
public:
    void Init() override;
};
// The surface editor's second tools: rotate and resize.
class SurfaceModifierPalette : public ButtonGroup {
public:
    void Init() override;
};
// Make opaque and make transparent.
class ModifierButtonGroup : public PlainButtonGroup {
public:
    void Init() override;
};
// Three buttons, each opening a sub-palette of shapes.
class DesignToolPalette : public PlainButtonGroup {
public:
    ~DesignToolPalette() override;
    void Init() override;
    void SetOwner(PaletteOwner* owner) override;
    ButtonGroup* GetSubGroup(int i) const { return subs_[i]; }

private:
    ButtonGroup* subs_[3] = {};
};
