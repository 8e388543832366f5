// The colour palette pop-up with its recent and standard colours, the colour bar of the view
// panes and the swatch button of dialogs.
#include "framework/ColorPalette.h"

#include "model/DocumentEvents.h"
#include "platform/Geometry.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <map>
#include <new>
#include <vector>

namespace {

constexpr RGB16 kBlack{0, 0, 0};
constexpr RGB16 kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGB16 kBarGrey{0xBAE1, 0xBAE1, 0xBAE1};
// The answer GetEntry gives for a cell outside the recent grid.
constexpr RGB16 kEmptyColour{1, 2, 3};
// The six steps each component can take in rows 0 to 5 of the standard colours; they are not
// evenly spaced.
constexpr uint16_t kLevels[6] = {0, 0x4000, 0x8000, 0xC000, 0xE000, 0xFFFF};
// Held this many units of 16 ms (and one more), the colour bar pops the palette up.
constexpr int32_t kColorBarHoldUnits = 15;

bool SameColour(const RGB16& a, const RGB16& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void Fill(const RGB16& colour, const RECT& r)
{
    PortSetForeColor(colour);
    PortPaintRect(&r);
}

void Frame(const RGB16& colour, const RECT& r)
{
    PortSetForeColor(colour);
    PortFrameRect(&r);
}

// A negative `by` shrinks the rectangle, which is how the inner frames and fills are made.
RECT Outset(const RECT& r, int by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// Keyed by the address of the recent-colour record, so everyone who asks with the same preferences
// shares one palette. The map is made on first use.
std::map<RecentColours*, ColorPalette*>& DocumentPalettes()
{
    static std::map<RecentColours*, ColorPalette*> palettes;
    return palettes;
}

} // namespace

// Mode 1 is the single row of 16 greys for shallow displays; mode 3 is the grid of 36 by 11
// colours.
int ColorPaletteModeForDepth(int depth) { return depth < 4 ? 1 : 3; }

// Computes a standard colour from its cell, so no table is kept and drawing and picking agree.
// Columns beyond the range are clamped; a row outside 0..10 gives black, except in mode 1, which
// ignores the row.
RGB16 StandardPaletteColor(int mode, int c, int row)
{
    auto grey = [](int v) { return RGB16{uint16_t(v), uint16_t(v), uint16_t(v)}; };
    if (mode == 1)
        return grey(std::clamp(c, 0, 15) * 0x1111);
    c = std::clamp(c, 0, 35);
    // A colour cube cut into six slices: the column gives red (c % 6) and green (c / 6), the row
    // gives blue. Column 8 in row 1 is red 0x8000, green 0x4000, blue 0x4000.
    if (row >= 0 && row <= 5)
        return RGB16{kLevels[c % 6], kLevels[c / 6], kLevels[row]};
    // The last column reaches 35 * 1872 = 65520, just inside 16 bits.
    if (row == 6)
        return grey(c * 1872);
    // Rows 7, 8 and 9 are red, green and blue. The left 18 columns rise from dark to full (18 *
    // 3640 = 65520); the right 18 hold the component at full and raise the other two towards
    // white, ending at 18 * 3449 = 62082.
    if (row >= 7 && row <= 9) {
        uint16_t ramp[3];
        if (c < 18) {
            ramp[0] = ramp[1] = ramp[2] = 0;
            ramp[row - 7] = uint16_t((c + 1) * 3640);
        } else {
            ramp[0] = ramp[1] = ramp[2] = uint16_t((c - 17) * 3449);
            ramp[row - 7] = 0xFFFF;
        }
        return RGB16{ramp[0], ramp[1], ramp[2]};
    }
    if (row == 10) {
        // Six blocks of six steps: dark then light cyan, magenta and yellow. Column 13 is block 2,
        // step 2, so red and blue are 21844 and green is 0.
        const int n = c % 6 + 1;
        const uint16_t dark = uint16_t(n * 10922), light = uint16_t(n * 9362);
        switch (c / 6) {
        case 0:
            return RGB16{0, dark, dark};
        case 1:
            return RGB16{light, 0xFFFF, 0xFFFF};
        case 2:
            return RGB16{dark, 0, dark};
        case 3:
            return RGB16{0xFFFF, light, 0xFFFF};
        case 4:
            return RGB16{dark, dark, 0};
        default:
            return RGB16{0xFFFF, 0xFFFF, light};
        }
    }
    return kBlack;
}

// ---------------------------------------------------------------------------------------------
// ColorPalette

ColorPalette::ColorPalette(int flags) : Pane(flags)
{
    // The palette begins on a record of its own, so `recent_` can be used before anyone calls
    // UseRecentColours.
    own_ = new RecentColours();
    recent_ = own_;
    // Gives the grids valid sizes before the first ComputeLayout measures the real depth.
    SetLayoutMode(3);
}

ColorPalette::~ColorPalette()
{
    // A record handed in through UseRecentColours is not freed here; it belongs to the caller and
    // must outlive its use by the palette.
    delete own_;
    own_ = nullptr;
}

// Null goes back to the palette's own record, which keeps `recent_` from being null.
void ColorPalette::UseRecentColours(RecentColours* record) { recent_ = record ? record : own_; }

// Sets cell sizes and the rectangles that both drawing and hit testing use. The two modes come out
// equally wide: 16 * 18 and 36 * 8 are both 288.
void ColorPalette::SetLayoutMode(int mode)
{
    layoutMode_ = mode;
    if (mode == 1) {
        standardCellWidth_ = 18;
        standardCellHeight_ = 49;
        standardColumns_ = 16;
        standardRows_ = 1;
    } else {
        standardCellWidth_ = 8;
        standardCellHeight_ = 8;
        standardColumns_ = 36;
        standardRows_ = 11;
    }
    well_ = RECT{8, 4, 48, 44};
    recentGrid_ = RECT{well_.right + 7, 8, well_.right + 7 + kRecentColumns * kRecentCell,
        8 + kRecentRows * kRecentCell};
    // One pixel less than the cells add up to, since each cell's last pixel is its dividing line
    // and the last column and row need none.
    standardGrid_ = RECT{8, recentGrid_.bottom + 8,
        8 + standardColumns_ * standardCellWidth_ - 1,
        recentGrid_.bottom + 8 + standardRows_ * standardCellHeight_ - 1};
}

void ColorPalette::ComputeLayout(RECT* rect, POINT*, int mode, int)
{
    // The pane's depth: the pop-up measures it before it lays the palette out.
    SetLayoutMode(ColorPaletteModeForDepth(GetPaneDepth()));
    int w = standardGrid_.right + 8, h = standardGrid_.bottom + 8;
    // Mode 4 asks for a size from the origin, 5 pixels smaller each way; the other modes keep the
    // caller's top left corner.
    if (mode == 4) {
        w -= 5;
        h -= 5;
        *rect = RECT{0, 0, w, h};
        return;
    }
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
}

// May be an empty entry, so callers test it with IsEmpty before use.
RGB16 ColorPalette::GetFirstColor() const { return recent_->entries[0]; }

RGB16 ColorPalette::GetEntry(int column, int row) const
{
    const int i = column + row * kRecentColumns;
    if (column < 0 || column >= kRecentColumns || row < 0 || row >= kRecentRows)
        return kEmptyColour;
    return recent_->entries[i];
}

RGB16 ColorPalette::StandardColor(int column, int row) const
{
    return StandardPaletteColor(layoutMode_, column, row);
}

// Makes the colour current and moves it to the front of the recent list; null does the same with
// the colour already current.
void ColorPalette::SelectColor(const RGB16* colour)
{
    if (colour)
        current_ = *colour;
    RGB16* e = recent_->entries;
    constexpr int n = RecentColours::kCount;
    // A colour not in the list pushes out the last entry. One that is there leaves its old place,
    // so no duplicate is added: choosing C from A, B, C, D gives C, A, B, D.
    int drop = n - 1;
    for (int i = 0; i < n; ++i)
        if (SameColour(e[i], current_)) {
            drop = i;
            break;
        }
    // Everything before the dropped entry moves down one place.
    for (int i = drop; i > 0; --i)
        e[i] = e[i - 1];
    e[0] = current_;
}

int ColorPalette::TransferEntries(ChunkStream* stream) { return recent_->TransferEntries(stream); }

// Answers 0 and leaves `column` and `row` alone outside the grid. A dividing line counts with the
// cell to its left or above: with 8-pixel cells, offset 7 is still column 0 and offset 8 is column
// 1.
int ColorPalette::StandardCellAt(int x, int y, int* column, int* row) const
{
    if (x < standardGrid_.left || x >= standardGrid_.right || y < standardGrid_.top
        || y >= standardGrid_.bottom)
        return 0;
    *column = std::min<int>((x - standardGrid_.left) / standardCellWidth_, standardColumns_ - 1);
    *row = std::min<int>((y - standardGrid_.top) / standardCellHeight_, standardRows_ - 1);
    return 1;
}

// Finds what lies under the pointer and stores it in hitArea_, hitColumn_ and hitRow_, which
// Choose reads once the pop-up has closed. While the button is held it also moves the highlight
// and previews the colour in the well.
void ColorPalette::TrackControls(int x, int y, int flags, int)
{
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    const POINT p{x, y};
    int area = kColorAreaNone, column = 0, row = 0;
    RECT cell{0, 0, 0, 0};
    // Off every colour the well goes back to the current one.
    RGB16 show = current_;
    if (PtInRect(&well_, p)) {
        area = kColorAreaWell;
        cell = well_;
    } else if (PtInRect(&recentGrid_, p)) {
        column = (x - recentGrid_.left) / kRecentCell;
        row = (y - recentGrid_.top) / kRecentCell;
        const RGB16 c = GetEntry(column, row);
        // An empty recent cell counts as no hit, so it is neither highlighted nor chosen.
        if (!RecentColours::IsEmpty(c)) {
            area = kColorAreaRecent;
            show = c;
            cell = RECT{recentGrid_.left + column * kRecentCell, recentGrid_.top + row * kRecentCell,
                recentGrid_.left + (column + 1) * kRecentCell,
                recentGrid_.top + (row + 1) * kRecentCell};
        }
    } else if (StandardCellAt(x, y, &column, &row)) {
        area = kColorAreaStandard;
        show = StandardColor(column, row);
        // Reaches one pixel beyond the cell on the left and top, so the frame falls on the
        // dividing lines and hides no colour.
        cell = RECT{standardGrid_.left + column * standardCellWidth_ - 1,
            standardGrid_.top + row * standardCellHeight_ - 1,
            standardGrid_.left + (column + 1) * standardCellWidth_,
            standardGrid_.top + (row + 1) * standardCellHeight_};
    }
    const int previous = hitArea_;
    hitArea_ = area;
    hitColumn_ = column;
    // The hit is stored before this test, so the position of a release is recorded too; just the
    // drawing is skipped.
    hitRow_ = row;
    if (!PointerEvent(flags).held())
        return;
    if (!GetCurrentDC())
        return;
    MoveHighlight(area == kColorAreaNone ? nullptr : &cell, previous);
    if (!SameColour(show, shown_))
        DrawWell(show);
}

// Takes the old highlight off and puts the new one on without redrawing the palette. A null `cell`
// just takes it off, and an unchanged cell returns at once, which avoids flicker.
void ColorPalette::MoveHighlight(const RECT* cell, int previousArea)
{
    if (cell && EqualRect(cell, &highlight_))
        return;
    const int deep = GetPaneDepth();
    if (!IsRectEmpty(&highlight_)) {
        // The old frame goes back to the colour under it.
        const POINT corner{highlight_.left + 1, highlight_.top + 1};
        // These choices repeat the backgrounds Draw paints: black lines in the standard grid, the
        // recent grid's fill, or the palette's face. A change to one must be made in the other.
        RGB16 under = deep < 4 ? kWhite : RaisedButtonColors[0];
        if (PtInRect(&standardGrid_, corner))
            under = kBlack;
        else if (PtInRect(&recentGrid_, corner))
            under = deep < 4 ? kWhite : RaisedButtonColors[1];
        Frame(under, highlight_);
        if (PtInRect(&recentGrid_, corner)) {
            // A recent colour's own black frame lies one pixel inside the cell.
            RECT inner = Outset(highlight_, -1);
            const int column = (corner.x - recentGrid_.left) / kRecentCell;
            const int row = (corner.y - recentGrid_.top) / kRecentCell;
            if (!RecentColours::IsEmpty(GetEntry(column, row)))
                Frame(kBlack, inner);
        } else if (EqualRect(&highlight_, &well_)) {
            Frame(kBlack, Outset(well_, 1));
        }
    }
    highlight_ = cell ? *cell : RECT{0, 0, 0, 0};
    if (cell)
        Frame(deep > 3 || previousArea == kColorAreaStandard ? kWhite : kBlack, highlight_);
}

// Shows a colour in the well without making it current; `shown_` lets TrackControls skip
// repainting the same colour.
void ColorPalette::DrawWell(const RGB16& colour)
{
    shown_ = colour;
    if (!GetCurrentDC())
        return;
    PortSetPattern(1);
    Fill(colour, well_);
    // The well's rim: a sunken bevel inside the colour, as the artwork has it.
    RECT rim = Outset(well_, -4);
    PortSetForeColor(RaisedButtonColors[2]);
    PortMoveTo(rim.left, rim.bottom - 1);
    PortLineTo(rim.left, rim.top);
    PortLineTo(rim.right - 1, rim.top);
    PortSetForeColor(RaisedButtonColors[1]);
    // Goes on from where the pen stopped, at the top right corner, so changing the colour here
    // splits the rim into its two halves.
    PortLineTo(rim.right - 1, rim.bottom - 1);
    PortLineTo(rim.left, rim.bottom - 1);
    // The fill has just covered the highlight frame, so it is drawn again.
    if (EqualRect(&highlight_, &well_))
        Frame(kWhite, well_);
}

// The fills overlap by one pixel at each shared edge, so the dividing lines must be drawn after
// all of them.
void ColorPalette::DrawStandardGrid()
{
    const RECT& g = standardGrid_;
    for (int row = 0; row < standardRows_; ++row)
        for (int column = 0; column < standardColumns_; ++column) {
            const RECT cell{column * standardCellWidth_ + g.left - 1,
                row * standardCellHeight_ + g.top - 1,
                column * standardCellWidth_ + g.left + standardCellWidth_,
                row * standardCellHeight_ + g.top + standardCellHeight_};
            Fill(StandardColor(column, row), cell);
        }
    PortSetForeColor(kBlack);
    for (int column = 1; column < standardColumns_; ++column) {
        const int x = g.left + column * standardCellWidth_ - 1;
        PortMoveTo(x, g.top);
        PortLineTo(x, g.bottom);
    }
    for (int row = 1; row < standardRows_; ++row) {
        const int y = g.top + row * standardCellHeight_ - 1;
        PortMoveTo(g.left, y);
        PortLineTo(g.right, y);
    }
}

void ColorPalette::Draw(int, int, int)
{
    if (!GetCurrentDC())
        return;
    PortPenNormal();
    PortSetPattern(1);
    const int deep = GetPaneDepth();
    RECT all = visibleRect_;
    // Deeper displays get a raised face with light and dark edges; shallow ones a white face with
    // black on the right and bottom.
    if (deep > 2) {
        Fill(RaisedButtonColors[0], all);
        PortSetForeColor(RaisedButtonColors[1]);
        PortMoveTo(all.left, all.bottom - 1);
        PortLineTo(all.left, all.top);
        PortLineTo(all.right - 1, all.top);
        PortSetForeColor(kBlack);
        PortLineTo(all.right - 1, all.bottom - 1);
        PortLineTo(all.left, all.bottom - 1);
    } else {
        Fill(kWhite, all);
        PortSetForeColor(kBlack);
        PortMoveTo(all.right - 1, all.top);
        PortLineTo(all.right - 1, all.bottom - 1);
        PortLineTo(all.left - 1, all.bottom - 1);
    }
    Frame(kBlack, Outset(well_, 1));
    Frame(kBlack, Outset(recentGrid_, 1));
    Fill(deep < 4 ? kWhite : RaisedButtonColors[1], recentGrid_);
    for (int row = 0; row < kRecentRows; ++row)
        for (int column = 0; column < kRecentColumns; ++column) {
            const RGB16 c = GetEntry(column, row);
            // Empty entries are left as the grid's background.
            if (RecentColours::IsEmpty(c))
                continue;
            const RECT cell{recentGrid_.left + column * kRecentCell + 1,
                recentGrid_.top + row * kRecentCell + 1,
                recentGrid_.left + (column + 1) * kRecentCell - 1,
                recentGrid_.top + (row + 1) * kRecentCell - 1};
            Fill(c, cell);
            Frame(kBlack, cell);
        }
    Frame(kBlack, Outset(standardGrid_, 1));
    DrawStandardGrid();
    // The repaint has wiped any highlight frame. Forgetting it first keeps DrawWell from framing
    // the well and MoveHighlight from "restoring" a frame that is gone.
    highlight_ = RECT{0, 0, 0, 0};
    DrawWell(current_);
}

// Runs the palette as a pop-up and answers 1 with the choice in `colour`, or 0 with `colour`
// untouched. A `colour` passed in becomes the current one even when nothing is chosen.
int ColorPalette::Pick(int x, int y, RGB16* colour, const RECT* placement)
{
    if (colour)
        current_ = *colour;
    shown_ = current_;
    // Cleared so that a hit left from an earlier pop-up cannot be taken as this one's choice.
    hitArea_ = kColorAreaNone;
    highlight_ = RECT{0, 0, 0, 0};
    PopUpPlacement at;
    at.x = x;
    at.y = y;
    at.margin = 1;
    at.beside = placement;
    PopUp(&at);
    highlight_ = RECT{0, 0, 0, 0};
    if (Choose() != 1)
        return 0;
    if (colour)
        *colour = current_;
    return 1;
}

// Turns the last hit into a colour and records it through SelectColor. A miss, an empty cell or a
// cancelled dialog answers 0 and leaves the recent list as it was.
int ColorPalette::Choose()
{
    RGB16 chosen = current_;
    switch (hitArea_) {
    case kColorAreaWell:
        if (!ChooseColorDialog("Select new color:", &chosen))
            return 0;
        break;
    case kColorAreaRecent:
        chosen = GetEntry(hitColumn_, hitRow_);
        if (RecentColours::IsEmpty(chosen))
            return 0;
        break;
    case kColorAreaStandard:
        chosen = StandardColor(hitColumn_, hitRow_);
        break;
    default:
        return 0;
    }
    SelectColor(&chosen);
    return 1;
}

// Finds or makes the palette shared by everything that uses these preferences. Null when there are
// no preferences or defaults, or when the allocation fails. The map owns the palette, so callers
// must not delete it.
ColorPalette* DocumentColorPalette(Preferences* preferences)
{
    if (!preferences || !preferences->Defaults())
        return nullptr;
    RecentColours* record = &preferences->Defaults()->palette;
    auto& palettes = DocumentPalettes();
    auto it = palettes.find(record);
    if (it != palettes.end())
        return it->second;
    auto* palette = new (std::nothrow) ColorPalette(0);
    if (!palette)
        return nullptr;
    palette->UseRecentColours(record);
    palettes[record] = palette;
    return palette;
}

// Call this while the preferences still exist, because the map key is the address of a record
// inside them. Bars and swatch buttons hold plain pointers to the palette and must not use them
// afterwards.
void ReleaseDocumentColorPalette(Preferences* preferences)
{
    if (!preferences || !preferences->Defaults())
        return;
    auto& palettes = DocumentPalettes();
    auto it = palettes.find(&preferences->Defaults()->palette);
    if (it == palettes.end())
        return;
    delete it->second;
    palettes.erase(it);
}

// ---------------------------------------------------------------------------------------------
// ColorBar

void ColorBar::SetPane(PaletteOwner* view)
{
    // A null view detaches the bar from both owner and palette; the other methods then skip what
    // needs them.
    owner_ = view;
    palette_ = view ? DocumentColorPalette(view->OwnerPreferences()) : nullptr;
    // A document without recent colours keeps the bar's colour.
    if (palette_ && !RecentColours::IsEmpty(palette_->GetFirstColor()))
        colour_ = palette_->GetFirstColor();
}

void ColorBar::SelectInPalette(const RGB16& colour)
{
    if (palette_)
        palette_->SelectColor(&colour);
}

void ColorBar::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (owner_)
        owner_->GetControlRect(8, rect);
}

void ColorBar::Draw(int, int, int)
{
    if (!GetCurrentDC())
        return;
    PortPenNormal();
    PortSetPattern(1);
    RECT r = visibleRect_;
    if (GetPaneDepth() < 3)
        PortEraseRect(&r);
    else
        Fill(kBarGrey, r);
    Frame(kBlack, r);
    Fill(colour_, Outset(r, -2));
    PortSetForeColor(kBlack);
    // Four upright strokes, each one pixel further right and two shorter, form a small triangle
    // pointing right, the side on which the palette opens.
    for (int i = 0; i < 4; ++i) {
        PortMoveTo(r.right - 7 + i, r.top + 2 + i);
        PortLineTo(r.right - 7 + i, r.top + 8 - i + 1);
    }
    Frame(kBlack, r);
    PortPenNormal();
}

// The event carries no colour, so `colour_` must be set before this is called.
void ColorBar::NotifyOwner()
{
    if (owner_)
        owner_->Notify(nullptr, kEventEdit, kCodeColor, 0);
}

void ColorBar::MouseDown(int, int, int flags)
{
    // Counted in the 16 ms units TrackControls compares with. The division also keeps the value
    // below 2^28, so the cast to a signed type loses nothing.
    downTime_ = int32_t(GetTickCount() / 16);
    if (PointerEvent(flags).doubleClick())
        NotifyOwner();
}

void ColorBar::MouseUp(int, int, int flags)
{
    if (PointerEvent(flags).doubleClick())
        NotifyOwner();
}

int ColorBar::DoCommand(int32_t code, int32_t)
{
    // 0 tells the caller that the command was not handled here.
    if (code != kCommandColor)
        return 0;
    NotifyOwner();
    return 1;
}

void ColorBar::TrackControls(int, int, int flags, int inside)
{
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // The palette's own pop-up loop must not pick again from under it.
    if (!PointerEvent(flags).held() || !inside || !palette_ || IsPopUpActive())
        return;
    // Pressed at unit 1000, the bar opens the palette from unit 1016 on, about a quarter of a
    // second; a shorter press does not open it.
    if (int32_t(GetTickCount() / 16) - downTime_ <= kColorBarHoldUnits)
        return;
    RECT screen = visibleRect_;
    // The rectangle is converted as its two corner points, since the pop-up is placed beside it in
    // screen coordinates.
    if (hwnd_)
        MapWindowPoints(hwnd_, nullptr, (POINT*)&screen, 2);
    RGB16 colour = colour_;
    if (palette_->Pick(visibleRect_.right + 2, 0, &colour, &screen)) {
        colour_ = colour;
        Refresh(kDrawWhole);
        NotifyOwner();
    }
}

void ColorBar::MouseMoved(int x, int y, int flags) { ShowInfoText(x, y, flags, kHelpText); }

// ---------------------------------------------------------------------------------------------
// ColorSwatchButton

void ColorSwatchButton::SetRightAligned(int flag)
{
    rightAligned_ = flag;
    // SetRect is run again on the same rectangle because the swatch and text areas depend on the
    // flag.
    RECT r = rect_;
    SetRect(&r);
}

// Splits the control into a swatch of 44 by 12 and a label 4 pixels away. For a control from 10 to
// 200 the swatch spans 10 to 54 and the label 58 to 200; right-aligned, the swatch spans 156 to
// 200 and the label 10 to 152.
void ColorSwatchButton::SetRect(const RECT* rect)
{
    rect_ = *rect;
    if (rightAligned_) {
        swatch_ = RECT{rect->right - 44, rect->top, rect->right, rect->top + 12};
        textRect_ = RECT{rect->left, rect->top, swatch_.left - 4, rect->bottom};
    } else {
        swatch_ = RECT{rect->left, rect->top, rect->left + 44, rect->top + 12};
        textRect_ = RECT{swatch_.right + 4, rect->top, rect->right, rect->bottom};
    }
}

void ColorSwatchButton::Draw()
{
    if (!owner_ || !GetCurrentDC())
        return;
    PortPenNormal();
    PortSetPattern(1);
    PortSetForeColor(kBlack);
    IntRect frame{swatch_.left, swatch_.top, swatch_.right, swatch_.bottom};
    DrawBevelFrame(&frame);
    const RECT in = Outset(swatch_, -1);
    if (!enabled_) {
        // A disabled swatch is filled with black through pattern 3 in place of its colour; pattern
        // 1 must come back for later drawing.
        PortSetPattern(3);
        Fill(kBlack, in);
        PortSetPattern(1);
    } else {
        Fill(owner_->GetPaneDepth() > 3 ? colour_ : kWhite, in);
    }
    // The label goes in the text area beside the swatch.
    const RECT whole = rect_;
    // TextControl::Draw works from rect_, so it is narrowed for the call and put back after, as
    // SetRightAligned needs the whole rectangle.
    rect_ = textRect_;
    TextControl::Draw();
    rect_ = whole;
}

namespace {
// Gathers the disabled windows into the vector passed through `l`. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK CollectDisabledWindow(HWND w, LPARAM l)
{
    if (!IsWindowEnabled(w))
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
    return TRUE;
}
} // namespace

// Answers 1 for a click on the swatch even when it is disabled or nothing is picked, and 0 for a
// click elsewhere or without an owner.
int ColorSwatchButton::Click(int x, int y, int)
{
    const POINT p{x, y};
    if (!PtInRect(&swatch_, p) || !owner_)
        return 0;
    // Read before the pop-up runs, since that can change which window is active; it is made active
    // again at the end.
    const HWND active = GetActiveWindow();
    if (enabled_ && palette_) {
        // The windows a modal dialog around the swatch keeps disabled: the pop-up's end enables
        // every other window, so they are disabled again after it.
        std::vector<HWND> disabled;
        EnumThreadWindows(
            GetCurrentThreadId(), CollectDisabledWindow, reinterpret_cast<LPARAM>(&disabled));
        RECT screen = swatch_;
        if (owner_->GetHWND())
            MapWindowPoints(owner_->GetHWND(), nullptr, (POINT*)&screen, 2);
        RGB16 colour = colour_;
        if (palette_->Pick(swatch_.left, swatch_.top, &colour, &screen)) {
            colour_ = colour;
            owner_->Refresh(kDrawWhole);
        }
        for (HWND w : disabled)
            if (IsWindow(w) && w != active)
                EnableWindow(w, FALSE);
        if (active && IsWindow(active))
            SetActiveWindow(active);
    }
    return 1;
}
