// Button palettes and the pane that shows one: layout, drawing, hit testing and the press / hold
// / release protocol with sub-palettes that pop up when a button is held.
#include "framework/Palette.h"

#include "framework/ToolGlyphs.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"

#include <algorithm>
#include <new>

// Lays out, draws and tracks palettes of tool buttons. A ToolButton holds one cell's picture,
// state and rectangle, a ButtonPalette owns the buttons and handles them by index, and a
// ToolPalettePane passes on the mouse and draws. Changes mark buttons for redraw, and DrawChanged
// paints just those. A press toggles a button, tracking moves the selection, and holding a button
// that has a sub-palette opens a second pane on it. LoadSystemColors must fill the two colour sets
// before anything is drawn in colour: entry 0 is the face, 1 to 4 the top, right, bottom and left
// edges, 6 the raised glyph.
RGB16 RaisedButtonColors[7];
RGB16 PressedButtonColors[9];

namespace {

// One value for all palettes: a press, or a move onto another button, forgets it.
int32_t g_holdStart = -1;

constexpr RGB16 kPaletteBlack{0, 0, 0};
constexpr RGB16 kPaletteWhite{0xFFFF, 0xFFFF, 0xFFFF};
// A down button's glyph.
constexpr RGB16 kDownGlyph{0xFFFF, 0xFFFF, 0x4000};
constexpr int kButtonFont = 125;
constexpr int kLargeCellHeight = 25;
constexpr int kSmallCellHeight = 18;
constexpr int kCellWidth = 27;

// Each 8-bit channel shifted into the high byte (times 256, as the stored colours are).
RGB16 SystemColour(int index)
{
    const COLORREF c = GetSysColor(index);
    return RGB16{uint16_t(GetRValue(c) << 8), uint16_t(GetGValue(c) << 8),
        uint16_t(GetBValue(c) << 8)};
}

void Line(int x0, int y0, int x1, int y1)
{
    PortMoveTo(x0, y0);
    PortLineTo(x1, y1);
}

// A line with both ends drawn (GDI leaves the last pixel out).
void LineIncl(int x0, int y0, int x1, int y1)
{
    Line(x0, y0, x1, y1);
    RECT dot{x1, y1, x1 + 1, y1 + 1};
    PortPaintRect(&dot);
}

void FillWith(const RGB16& colour, const RECT& r)
{
    PortSetForeColor(colour);
    PortPaintRect(&r);
}

void FrameWith(const RGB16& colour, const RECT& r)
{
    PortSetForeColor(colour);
    PortFrameRect(&r);
}

// The frame (left - 1, top - 1, right, bottom) in black, the inner rectangle in the face colour
// and the four edges in the set's edge colours.
void DrawBevelFace(const RECT& rect, const RGB16* set)
{
    // The frame reaches one pixel left and above, so neighbouring cells share their black line:
    // with cells 27 wide the second one's frame starts at 26, the last column of the first.
    RECT outer{rect.left - 1, rect.top - 1, rect.right, rect.bottom};
    FrameWith(kPaletteBlack, outer);
    // For a cell {0, 0, 27, 25} this is {1, 1, 25, 23}, which leaves a ring one pixel wide inside
    // the black frame for the edges.
    RECT in{outer.left + 2, outer.top + 2, outer.right - 2, outer.bottom - 2};
    if (in.right > in.left && in.bottom > in.top)
        FillWith(set[0], in);
    PortSetForeColor(set[1]);
    LineIncl(in.left - 1, in.top - 1, in.right + 1, in.top - 1);
    PortSetForeColor(set[2]);
    LineIncl(in.right, in.top, in.right, in.bottom);
    PortSetForeColor(set[3]);
    LineIncl(in.right, in.bottom, in.left - 2, in.bottom);
    PortSetForeColor(set[4]);
    LineIncl(in.left - 1, in.bottom, in.left - 1, in.top);
}

// The face without edges, for markers and for cells too low for a bevel. The size test keeps an
// empty cell from being filled.
void DrawFlatFace(const RECT& rect, const RGB16* set)
{
    RECT outer{rect.left - 1, rect.top - 1, rect.right, rect.bottom};
    FrameWith(kPaletteBlack, outer);
    RECT in{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
    if (in.right > in.left && in.bottom > in.top)
        FillWith(set[0], in);
}

// Relies on the ids that stand for no real button being numbered up to kButtonRowEnd. They are
// drawn plain and cannot be hit.
int IsMarker(int id) { return id <= kButtonRowEnd; }

// The button's picture centred in its cell, or, for an id without one, its font character at
// charAt; both in the current fore colour.
void DrawButtonGlyph(int icon, const RECT& cell, int shift, POINT charAt)
{
    if (icon == kButtonNoGlyph)
        return;
    if (const ToolGlyph* glyph = FindToolGlyph(icon)) {
        DrawToolGlyph(*glyph, ToolGlyphOrigin(*glyph, cell, shift));
        return;
    }
    // The character comes from the current font, which DrawButtons selects before it draws the
    // buttons.
    PortSetTextMode(5);
    PortDrawChar(char(icon), charAt);
}

} // namespace

int32_t PaletteHoldStart() { return g_holdStart; }

void LoadSystemColors()
{
    const RGB16 face = SystemColour(COLOR_BTNFACE), shadow = SystemColour(COLOR_BTNSHADOW),
                light = SystemColour(COLOR_BTNHIGHLIGHT), text = SystemColour(COLOR_BTNTEXT);
    const RGB16 raised[7] = {face, light, shadow, shadow, light, text, text};
    // The edges are those of the raised set with light and shadow exchanged, which makes the
    // button look sunken.
    const RGB16 pressed[9] = {face, shadow, light, light, shadow, text, text,
        SystemColour(COLOR_WINDOWTEXT), SystemColour(COLOR_WINDOW)};
    std::copy(raised, raised + 7, RaisedButtonColors);
    std::copy(pressed, pressed + 9, PressedButtonColors);
}

// ---------------------------------------------------------------------------------------------
// ToolButton

void ToolButton::Init(int id)
{
    *this = ToolButton();
    icon_ = uint8_t(id);
}

void ToolButton::SetState(int state)
{
    // Setting the same state again does not mark the button, so DrawChanged leaves it alone.
    if (state_ != state)
        redraw_ = 1;
    state_ = state;
}

void ToolButton::SetRect(const RECT* rect)
{
    rect_ = *rect;
    redraw_ = 1;
}

// The right and bottom edges count as inside, so x = 27 lies in both of two cells 27 wide; HitTest
// then takes the one with the lower index.
int ToolButton::Contains(int x, int y) const
{
    return rect_.left <= x && x <= rect_.right && rect_.top <= y && y <= rect_.bottom;
}

// Three columns, 1, 3 and 5 pixels high from right to left, make a triangle pointing right near
// the lower right corner. It uses the fore colour the glyph was drawn in.
void ToolButton::DrawTriangle(int tall)
{
    const int inset = tall ? 4 : 3;
    const int y0 = tall ? rect_.bottom - 6 : rect_.bottom - 5;
    const int x = rect_.right - inset;
    // GDI draws nothing for a line of no length; the tip comes from LineIncl's extra dot.
    LineIncl(x, y0, x, y0);
    LineIncl(x - 1, y0 - 1, x - 1, y0 + 1);
    LineIncl(x - 2, y0 - 2, x - 2, y0 + 2);
}

// The colour version. Cells up to 10 high get the flat face, and markers keep the raised look
// whatever their state.
void ToolButton::Draw()
{
    const int tall = rect_.bottom - rect_.top > 10;
    const RGB16* set = state_ == 0 ? RaisedButtonColors : PressedButtonColors;
    if (IsMarker(icon_)) {
        DrawFlatFace(rect_, RaisedButtonColors);
        redraw_ = 0;
        return;
    }
    if (tall)
        DrawBevelFace(rect_, set);
    else
        DrawFlatFace(rect_, set);
    // Centres a box 16 wide. In {0, 0, 27, 25} x is 5 and y is 7, so the character goes to (5, 4).
    int x = rect_.left + ((rect_.right - 1 - rect_.left - 16) >> 1);
    int y = tall ? (rect_.top + rect_.bottom - 11) / 2 : (rect_.top + rect_.bottom - 8) / 2;
    // The glyph of a down button moves one pixel right and down with the sunken face.
    if (tall && state_ != 0) {
        ++x;
        ++y;
    }
    PortSetForeColor(state_ == 0 ? set[6] : kDownGlyph);
    DrawButtonGlyph(icon_, rect_, tall && state_ != 0 ? 1 : 0, POINT{x, y - 3});
    if (sub_)
        DrawTriangle(tall);
    redraw_ = 0;
}

// The version for two or fewer bits of depth: a down button is filled black instead of bevelled.
void ToolButton::DrawFlat()
{
    const int tall = rect_.bottom - rect_.top > 10;
    RECT outer{rect_.left - 1, rect_.top - 1, rect_.right, rect_.bottom};
    if (IsMarker(icon_)) {
        PortEraseRect(&outer);
        FrameWith(kPaletteBlack, outer);
        redraw_ = 0;
        return;
    }
    PortSetForeColor(kPaletteBlack);
    if (state_ != 0)
        PortPaintRect(&outer);
    else
        PortEraseRect(&outer);
    PortFrameRect(&outer);
    const int x = rect_.left + ((rect_.right - 1 - rect_.left - 16) >> 1);
    const int y = tall ? (rect_.top + rect_.bottom - 11) / 2 : (rect_.top + rect_.bottom - 8) / 2;
    // Drawn over a down button's black face the glyph shows in white.
    PortSetForeColor(state_ != 0 ? kPaletteWhite : kPaletteBlack);
    DrawButtonGlyph(icon_, rect_, 0, POINT{x + 2, y - 3});
    if (sub_)
        DrawTriangle(tall);
    redraw_ = 0;
}

// The button takes on the picture and help text of the sub-palette's down button. With several
// down the last one counts, with none the first button.
void ToolButton::SetSubPalette(ButtonPalette* palette)
{
    sub_ = palette;
    if (!palette || palette->GetCount() == 0)
        return;
    int shown = -1;
    for (int i = 0; i < palette->GetCount(); ++i)
        if (palette->GetState(i))
            shown = i;
    if (shown < 0)
        shown = 0;
    icon_ = uint8_t(palette->GetId(shown));
    help_ = palette->GetHelpText(shown);
    redraw_ = 1;
}

// Steps to the next choice without opening the pop-up. With 3 buttons the index goes 0, 1, 2 and
// back to 0; the old choice is released before the index moves.
void ToolButton::CycleSubPalette()
{
    if (!sub_ || sub_->GetCount() == 0)
        return;
    sub_->SetSelected(subIndex_, 0);
    subIndex_ = subIndex_ + 1 >= sub_->GetCount() ? 0 : subIndex_ + 1;
    icon_ = uint8_t(sub_->GetId(subIndex_));
    help_ = sub_->GetHelpText(subIndex_);
    sub_->SetSelected(subIndex_, 1);
    redraw_ = 1;
}

// Opens the sub-palette next to this button and takes on the choice made there. Returns nonzero
// only when the choice differs from the one before; an empty sub-palette answers 0.
int ToolButton::PopUpSubPalette(int large)
{
    if (!sub_ || sub_->GetCount() == 0)
        return 0;
    sub_->SetButtonSize(large);
    RECT laid{0, 0, 0, 0};
    // Laid out before the pop-up is made, so that the buttons already have rectangles.
    sub_->Layout(&laid, nullptr);
    POINT corner{rect_.left, rect_.top};
    Pane* caller = GetFocusedPane();
    if (caller && caller->GetHWND())
        ClientToScreen(caller->GetHWND(), &corner);
    // One cell's area at the button's corner, in screen coordinates when the focused pane has a
    // window.
    RECT beside{corner.x, corner.y, corner.x + sub_->GetCellWidth(),
        corner.y + sub_->GetCellHeight()};

    auto* pane = new (std::nothrow) ToolPalettePane(0);
    if (!pane)
        return 0;
    pane->SetPalette(sub_);
    // ComputeLayout has no case for 9, so the layout falls to its default branch.
    pane->SetPlacement(nullptr, 9);
    // Something must be down before and after the pop-up, so that both FirstDown calls give a
    // usable index to compare.
    int i = sub_->FirstDown();
    if (i < 0) {
        sub_->SetSelected(0, 1);
        i = 0;
    }
    PopUpPlacement at;
    at.x = rect_.left;
    at.y = rect_.top + 1;
    at.margin = 3;
    at.beside = &beside;
    pane->PopUp(&at);
    // Closed with nothing down, the pop-up falls back to the earlier choice. Without this k would
    // be -1.
    if (sub_->FirstDown() < 0)
        sub_->SetSelected(i, 1);
    // The sub-palette stays with its button: the pop-up only borrowed it.
    pane->TakePalette();
    delete pane;
    const int k = sub_->FirstDown();
    icon_ = uint8_t(sub_->GetId(k));
    help_ = sub_->GetHelpText(k);
    subIndex_ = k;
    redraw_ = 1;
    return k != i;
}

// ---------------------------------------------------------------------------------------------
// ButtonPalette

ButtonPalette::~ButtonPalette()
{
    for (int i = 0; i < GetCount(); ++i)
        delete Button(i);
}

// A positive column count makes a grid. A negative one makes flowing rows of at most that many
// buttons, and 0 sets no limit on a row.
int ButtonPalette::Init(int columns)
{
    columns_ = columns;
    const int r = DynArray::Init(0, int32_t(sizeof(ToolButton*)), 16);
    // Starting from 0 makes the next call see a change, so that it sets the cell size.
    large_ = 0;
    SetButtonSize(1);
    return r;
}

int ButtonPalette::RemoveAt(int32_t index)
{
    // Fetched first, because after the removal the array no longer leads to the button. It is
    // deleted only if the removal succeeded.
    ToolButton* b = Button(index);
    const int r = DynArray::RemoveAt(index);
    if (r == 0)
        delete b;
    return r;
}

void ButtonPalette::Destroy() { DynArray::Destroy(); }

void ButtonPalette::SetButtonSize(int large)
{
    if (large == large_ && cellHeight_ != 0)
        return;
    large_ = large;
    cellWidth_ = kCellWidth;
    cellHeight_ = large ? kLargeCellHeight : kSmallCellHeight;
}

// Answers 0 on success, not the new index. The palette owns the button once it has been appended.
int ButtonPalette::AddButton(int id)
{
    auto* b = new (std::nothrow) ToolButton();
    if (!b)
        return kArrayNoMemory;
    b->Init(id);
    // Append answers the new index, or a negative failure.
    const int r = Append(&b);
    if (r < 0) {
        delete b;
        return r;
    }
    return 0;
}

// Null for an index out of range, on which the accessors below rely: they ignore such an index or
// answer 0, null or an empty rectangle. HitTest's -1 may therefore be passed on.
ToolButton* ButtonPalette::Button(int index) const
{
    ToolButton* b = nullptr;
    if (index >= 0 && index < GetCount())
        GetItem(index, &b);
    return b;
}

void ButtonPalette::SetSubPalette(int index, ButtonPalette* palette)
{
    if (ToolButton* b = Button(index))
        b->SetSubPalette(palette);
}

void ButtonPalette::SetSelected(int index, int state)
{
    if (ToolButton* b = Button(index))
        b->SetState(state);
}

int ButtonPalette::GetState(int index) const
{
    ToolButton* b = Button(index);
    return b ? b->GetState() : 0;
}

int ButtonPalette::GetId(int index) const
{
    ToolButton* b = Button(index);
    return b ? b->GetIcon() : 0;
}

void ButtonPalette::SetHelpText(int index, const char* text)
{
    if (ToolButton* b = Button(index))
        b->SetHelpText(text);
}

const char* ButtonPalette::GetHelpText(int index) const
{
    ToolButton* b = Button(index);
    return b ? b->GetHelpText() : nullptr;
}

void ButtonPalette::GetButtonRect(int index, RECT* out) const
{
    ToolButton* b = Button(index);
    *out = b ? b->Rect() : RECT{0, 0, 0, 0};
}

int ButtonPalette::FirstDown() const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetState(i))
            return i;
    return -1;
}

// Gives each button its rectangle and returns the area used through rect. A grid sizes itself from
// its cells, while flowing rows fit the width of the given rectangle and need a pane.
void ButtonPalette::Layout(RECT* rect, const POINT* offset)
{
    if (!pane_ && columns_ <= 0)
        return;
    const int n = GetCount();
    const int dx = offset ? offset->x : 0, dy = offset ? offset->y : 0;
    if (columns_ > 0) {
        // Rounded up: 7 buttons in 3 columns take 2 + 1 = 3 rows.
        rows_ = n / columns_ + (n % columns_ ? 1 : 0);
        int right = 0, bottom = 0;
        for (int i = 0; i < n; ++i) {
            const int col = i % columns_, row = i / columns_;
            // With cells of 27 by 25 and 3 columns, button 5 is in column 2 of row 1 and gets {54,
            // 25, 81, 50}.
            RECT r{col * cellWidth_, row * cellHeight_, col * cellWidth_ + cellWidth_,
                row * cellHeight_ + cellHeight_};
            // Measured before the offset is added, so the bounds give the plain size from 0, 0.
            right = std::max<int>(right, r.right);
            bottom = std::max<int>(bottom, r.bottom);
            OffsetRect(&r, dx, dy);
            Button(i)->SetRect(&r);
        }
        // A row ending in an empty cell shares that cell's width among its other buttons.
        if (columns_ > 1) {
            // With 4 columns of 27 the share is 9, and the three buttons span 0 to 36, 36 to 72
            // and 72 to 108, the full row. The test for more than one column keeps the divisor
            // above 0.
            const int extra = cellWidth_ / (columns_ - 1);
            for (int row = 0; row < rows_; ++row) {
                const int last = row * columns_ + columns_ - 1;
                if (last >= n || GetId(last) != kButtonEmptyCell)
                    continue;
                for (int k = 0; k < columns_ - 1; ++k) {
                    ToolButton* b = Button(row * columns_ + k);
                    RECT r = b->Rect();
                    r.left += extra * k;
                    r.right += extra * (k + 1);
                    b->SetRect(&r);
                }
                RECT none{0, 0, 0, 0};
                Button(last)->SetRect(&none);
            }
        }
        bounds_ = RECT{0, 0, right, bottom};
        if (rect)
            *rect = bounds_;
        return;
    }
    // Flow rows across the rectangle's width.
    const int width = rect ? rect->right - rect->left : 0;
    const int most = columns_ < 0 ? -columns_ : n;
    int y = 0, i = 0;
    rows_ = 0;
    while (i < n) {
        if (GetId(i) == kButtonRowEnd) {
            // A row end becomes a strip 4 high across the whole width, and rows_ does not count
            // it.
            RECT sep{dx, y + dy, width + dx, y + 4 + dy};
            Button(i)->SetRect(&sep);
            y += 4;
            ++i;
            continue;
        }
        int end = i;
        // A row takes at least one button, so count is never 0 in the division below and the outer
        // loop moves on.
        while (end < n && end - i < std::max(most, 1) && GetId(end) != kButtonRowEnd)
            ++end;
        const int count = end - i;
        // The division's remainder goes to the first flex cell, or to the last button without one:
        // 3 buttons across 100 get 33, 33 and 34.
        const int each = width / count, left = width % count;
        int flex = -1;
        for (int k = i; k < end && flex < 0; ++k)
            if (GetId(k) == kButtonFlexCell)
                flex = k;
        if (flex < 0)
            flex = end - 1;
        int x = 0;
        for (int k = i; k < end; ++k) {
            const int w = each + (k == flex ? left : 0);
            RECT r{x + dx, y + dy, x + w + dx, y + cellHeight_ + dy};
            Button(k)->SetRect(&r);
            x += w;
        }
        y += cellHeight_;
        ++rows_;
        i = end;
    }
    bounds_ = rect ? *rect : RECT{0, 0, width, 0};
    // The bounds only grow: a rectangle taller than the rows keeps its height.
    if (bounds_.bottom < bounds_.top + y)
        bounds_.bottom = bounds_.top + y;
    if (rect)
        *rect = bounds_;
}

// Answers the first button that holds the point, or -1 outside and on markers.
int ButtonPalette::HitTest(int x, int y) const
{
    if (x < 0 || y < 0)
        return -1;
    for (int i = 0; i < GetCount(); ++i) {
        ToolButton* b = Button(i);
        if (b->Contains(x, y))
            return IsMarker(b->GetIcon()) ? -1 : i;
    }
    return -1;
}

// Paints all buttons or just the marked ones, with bevels in colour above a depth of 2 and in
// black and white otherwise. Without a drawing context the marks stay for the next time.
void ButtonPalette::DrawButtons(int all, int depth)
{
    if (!GetCurrentDC())
        return;
    PortSetFont(kButtonFont, 16, 0);
    PortSetPattern(1);
    for (int i = 0; i < GetCount(); ++i) {
        ToolButton* b = Button(i);
        if (!all && !b->NeedsRedraw())
            continue;
        if (depth > 2)
            b->Draw();
        else
            b->DrawFlat();
    }
    // Leaves a fixed text mode and black as the fore colour for whatever draws next.
    PortSetTextMode(4);
    PortSetForeColor(kPaletteBlack);
}

void ButtonPalette::DrawAll(const RECT*, int depth) { DrawButtons(1, depth); }
void ButtonPalette::DrawChanged(int depth) { DrawButtons(0, depth); }

// Toggles the button, so pressing one that is down releases it. The state changes before the
// two-argument Press hears of it, and the drawing comes last, which also shows changes made there.
void ButtonPalette::Press(int index, int modifiers, int depth)
{
    g_holdStart = -1;
    if (index < 0)
        return;
    SetSelected(index, GetState(index) ? 0 : 1);
    Press(index, modifiers);
    DrawChanged(depth);
}

// Must be called repeatedly while the mouse button is held, since the hold time is checked here
// and nowhere else.
void ButtonPalette::TrackPress(int index, int lastIndex, int* pressed, int modifiers, int depth)
{
    if (index != lastIndex) {
        // MouseDown leaves *pressed at 0, so sliding straight off the first button into empty
        // space keeps its state. Once a button has been entered by dragging, sliding off it
        // releases it.
        if (*pressed && lastIndex != -1)
            SetSelected(lastIndex, 0);
        if (index != -1) {
            *pressed = 1;
            for (int i = 0; i < GetCount(); ++i)
                SetSelected(i, 0);
            SetSelected(index, 1);
        }
        DrawChanged(depth);
        g_holdStart = -1;
    }
    ToolButton* b = Button(index);
    if (b && b->GetSubPalette()) {
        // Units of 16 milliseconds. The quotient stays below 2 to the 28th, so it is not negative
        // and -1 is free to mean that no hold is being timed.
        const int32_t now = int32_t(GetTickCount() / 16);
        if (g_holdStart < 0)
            g_holdStart = now;
        else if (now - g_holdStart > kSubPaletteHoldUnits) {
            // Cleared before the pop-up opens, so the next one needs a full hold again.
            g_holdStart = -1;
            // Only a changed choice counts as a press. The three-argument Press is not used,
            // because it would toggle the button.
            if (b->PopUpSubPalette(large_)) {
                DrawChanged(depth);
                Press(index, modifiers);
            }
        }
        return;
    }
    Track(index, lastIndex, modifiers);
}

void ButtonPalette::Release(int index, int downIndex, int modifiers, int depth)
{
    // The two-argument Release goes first, so that the state changes it makes are drawn at once.
    Release(index, downIndex, modifiers);
    DrawChanged(depth);
}

// Moves the selection from code, without a press: the first button down gives way to index, and a
// negative index just clears it. The pane, if there is one, then draws the marked buttons.
void ButtonPalette::SelectAndRefresh(int index)
{
    const int down = FirstDown();
    if (down >= 0)
        SetSelected(down, 0);
    if (index >= 0)
        SetSelected(index, 1);
    if (pane_)
        pane_->Refresh(kDrawPaletteChanges);
}

// ---------------------------------------------------------------------------------------------
// ToolPalettePane

ToolPalettePane::~ToolPalettePane()
{
    if (palette_) {
        palette_->SetPane(nullptr);
        palette_->Destroy();
    }
    palette_ = nullptr;
}

// The palette points back to its pane, so the old one is unhooked first. It is not destroyed; its
// holder keeps that duty.
void ToolPalettePane::SetPalette(ButtonPalette* palette)
{
    if (palette_ && palette_ != palette)
        palette_->SetPane(nullptr);
    palette_ = palette;
    if (palette_)
        palette_->SetPane(this);
}

// Hands the palette back, and the pane's destructor then has nothing to destroy.
ButtonPalette* ToolPalettePane::TakePalette()
{
    ButtonPalette* p = palette_;
    if (p)
        p->SetPane(nullptr);
    palette_ = nullptr;
    return p;
}

void ToolPalettePane::SetPlacement(Pane* anchor, int mode)
{
    anchor_ = anchor;
    placement_ = mode;
}

// On entry rect is the space on offer, on return the pane's place. The palette is laid out first
// for its size, b; then the pane goes beside the anchor or, without one, to a place in the offered
// space, p.
void ToolPalettePane::ComputeLayout(RECT* rect, POINT*, int mode, int)
{
    if (!palette_)
        return;
    palette_->SetButtonSize(1);
    // The same flag bits make Draw paint a frame around the buttons; the 3 pixels leave room for
    // it.
    const POINT offset = (popUpFlags_ & (0x40 | 0x10)) ? POINT{3, 3} : POINT{0, 0};
    RECT b = *rect;
    palette_->Layout(&b, &offset);
    const RECT p = *rect;
    if (anchor_) {
        RECT a;
        anchor_->GetBounds(&a);
        switch (placement_) {
        case 1:
            *rect = RECT{a.right + b.left, a.top + b.top, a.right + b.right, a.top + b.bottom};
            break;
        case 2:
            *rect = RECT{a.left + b.left, a.bottom + b.top, a.left + b.right, a.bottom + b.bottom};
            break;
        // Above the anchor: for an anchor top of 100 and a palette 50 high, the pane runs from 50
        // to 100.
        case 4:
            *rect = RECT{a.left + b.left, a.top - (b.bottom - b.top), a.left + b.right, a.top};
            break;
        // Below the anchor with the right edges in line: 3 columns of 27 under an anchor ending at
        // 300 start at 219.
        case 8:
            *rect = RECT{a.right - palette_->GetColumns() * palette_->GetCellWidth(), a.bottom,
                a.right, a.bottom + palette_->GetRows() * palette_->GetCellHeight()};
            break;
        default:
            break;
        }
        return;
    }
    switch (placement_) {
    case 0:
        *rect = b;
        OffsetRect(rect, offsetX_, offsetY_);
        rect->bottom += extraHeight_;
        break;
    case 5:
        *rect = b;
        rect->bottom += extraHeight_;
        break;
    case 6:
        *rect = RECT{p.left, p.bottom - b.bottom, b.right, p.bottom};
        // Bottom right corner: a palette of 81 by 75 in {0, 0, 800, 600} gets {719, 525, 800,
        // 600}.
        break;
    case 7:
        *rect = RECT{p.right - b.right, p.bottom - b.bottom, p.right, p.bottom};
        break;
    case 8:
        *rect = RECT{p.right - b.right, p.top, p.right, b.bottom + extraHeight_};
        break;
    default:
        if (mode == 4) {
            *rect = b;
            rect->bottom += extraHeight_;
            rect->right -= 3;
            rect->bottom -= 3;
        }
        break;
    }
}

// Without a palette the pane shows just a patterned ground. A request for changes alone ends
// before the frame is drawn, because the frame would paint over buttons that are not drawn again.
void ToolPalettePane::Draw(int kind, int, int)
{
    if (!GetCurrentDC())
        return;
    PortSetPenMode(7);
    const int depth = GetPaneDepth();
    if (!palette_) {
        RECT r = visibleRect_;
        PortSetForeColor(kPaletteBlack);
        PortSetPattern(3);
        PortPaintRect(&r);
        PortSetPattern(1);
        Line(r.right - 1, r.top, r.right - 1, r.bottom);
        return;
    }
    if (kind == kDrawPaletteChanges) {
        palette_->DrawChanged(depth);
        return;
    }
    if (popUpFlags_ & (0x40 | 0x10)) {
        RECT r = visibleRect_;
        r.left += 1;
        r.top += 1;
        DrawBevelFace(r, RaisedButtonColors);
    }
    palette_->DrawAll(&visibleRect_, depth);
}

// Notes the button under the mouse for the drag and the release that follow. pressed_ is 0 until
// the drag enters another button, as TrackPress expects.
void ToolPalettePane::MouseDown(int x, int y, int flags)
{
    if (!palette_)
        return;
    const int index = palette_->HitTest(x, y);
    downIndex_ = lastIndex_ = index;
    palette_->Press(index, flags, GetPaneDepth());
    pressed_ = 0;
}

void ToolPalettePane::TrackControls(int x, int y, int flags, int)
{
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // While a pop-up runs, only the pop-up tracks: the palette it came from must not open it again.
    if (!palette_ || !PointerEvent(flags).held() || (IsPopUpActive() && !(popUpFlags_ & 0x40)))
        return;
    const int index = palette_->HitTest(x, y);
    palette_->TrackPress(index, lastIndex_, &pressed_, flags, GetPaneDepth());
    // Stored after the call, because TrackPress compares the new index with the previous one to
    // notice a move.
    lastIndex_ = index;
}

void ToolPalettePane::MouseUp(int x, int y, int flags)
{
    if (!palette_)
        return;
    const int index = palette_->HitTest(x, y);
    lastIndex_ = index;
    // Passes both the button under the mouse and the one first pressed, so that the handler can
    // tell a release elsewhere.
    palette_->Release(index, downIndex_, flags, GetPaneDepth());
    pressed_ = 0;
}

void ToolPalettePane::MouseMoved(int x, int y, int flags)
{
    const int index = palette_ ? palette_->HitTest(x, y) : -1;
    const char* text = index >= 0 ? palette_->GetHelpText(index) : nullptr;
    // An empty text stands in when the mouse is over no button or the button has no help.
    ShowInfoText(x, y, flags, text ? text : "");
}
