/*
 * Shows a library's items as a scrolling three-column grid and turns clicks, keys and the pop-up
 * menu into work for the owning window. The cells hold only names and flags; pictures are asked
 * from the owner by cell number while drawing, so cell order has to match item order. Removing and
 * renaming go to the owner through Notify, and its LastResult tells whether they worked. Drawing
 * and hit testing share CellRect, which depends on the first visible row and the pane's current
 * width. A new selection made by mouse or arrow key is followed by a rotation reset, ShowItem and
 * a redraw.
 */
#include "library/LibraryItemGrid.h"

#include "model/DocumentEvents.h"

#include <algorithm>
#include <cstdio>

#include "framework/Dialogs.h"
#include "framework/Menu.h"
#include "library/LibraryDocument.h"
#include "library/LibraryIndex.h"
#include "library/LibraryWindow.h"
#include "library/LibraryWindowShared.h"
#include "platform/File.h"
#include "platform/InputFlags.h"
#include "platform/K_Offscreen.h"
#include "platform/PortDrawing.h"

namespace {

constexpr RGB16 kLibraryGridGrey{0xB000, 0xB000, 0xB000};
constexpr RGB16 kLibraryShadow{0x451F, 0x451F, 0x451F};
constexpr RGB16 kLibraryWhite{0xFFFF, 0xFFFF, 0xFFFF};

} // namespace

LibraryItemGrid::LibraryItemGrid(LibraryWindow* owner) : Pane(0), owner_(owner)
{
    // A design view that takes a drop tells a library item (kind 1) by the source's kind.
    SetWindoidKind(1);
}

// The selection survives by number, not by item: with cell 7 selected and 5 items left, it becomes
// 4. A grid that had no selection gets cell 0 as soon as there are items, and an empty index gives
// -1.
void LibraryItemGrid::Rebuild(const LibraryIndex& index)
{
    cells_.clear();
    // The number passed is i + 1, so an unnamed third item is called "Object 3".
    for (int32_t i = 0; i < index.GetCount(); ++i)
        cells_.push_back({CellName(index.GetItem(i), i + 1), false});
    selected_ = cells_.empty() ? -1 : std::clamp(selected_, 0, CellCount() - 1);
    if (selected_ >= 0)
        cells_[size_t(selected_)].selected = true;
    firstRow_ = 0;
}

int LibraryItemGrid::AddCell()
{
    if (selected_ >= 0 && selected_ < CellCount())
        cells_[size_t(selected_)].selected = false;
    // With nothing selected, -1 becomes 0, which is also a valid insert position in an empty
    // vector. Otherwise the new cell takes the selected cell's place and pushes that one back by
    // one.
    selected_ = std::max(selected_, 0);
    cells_.insert(cells_.begin() + selected_, LibraryGridCell{});
    cells_[size_t(selected_)].selected = true;
    return selected_;
}

void LibraryItemGrid::DeleteSelectedCell()
{
    if (selected_ < 0 || selected_ >= CellCount())
        return;
    cells_.erase(cells_.begin() + selected_);
    // Deleting cell 4 selects 3; deleting cell 0 keeps 0, now the cell that followed it. All flags
    // are then set again, so exactly one cell is marked unless the grid is empty.
    selected_ = cells_.empty() ? -1 : std::max(0, selected_ - 1);
    for (size_t i = 0; i < cells_.size(); ++i)
        cells_[i].selected = int(i) == selected_;
}

// An index out of range is clamped to the nearest cell. This changes only the grid's own state:
// showing the item and redrawing are left to the caller.
void LibraryItemGrid::Select(int index)
{
    if (cells_.empty()) {
        selected_ = -1;
        return;
    }
    selected_ = std::clamp(index, 0, CellCount() - 1);
    for (size_t i = 0; i < cells_.size(); ++i)
        cells_[i].selected = int(i) == selected_;
    ScrollToSelected();
}

LibraryGridCell* LibraryItemGrid::Cell(int index)
{
    // The pointer goes into the vector, so it must not be kept across AddCell, DeleteSelectedCell
    // or Rebuild.
    return index >= 0 && index < CellCount() ? &cells_[size_t(index)] : nullptr;
}

int LibraryItemGrid::ColumnWidth() const
{
    // 16 pixels are held back from the width before dividing: a pane 316 wide gives columns of
    // 100. The lower limit of 1 keeps a very narrow pane from giving zero or negative widths.
    return std::max<int>(1, (visibleRect_.right - visibleRect_.left - 16) / kLibraryGridColumns);
}

RECT LibraryItemGrid::CellRect(int index) const
{
    const int row = index / kLibraryGridColumns;
    // Only rows above the first visible one get the empty rectangle. Rows below the pane still get
    // real coordinates, which lets Draw and HitCell stop at the first cell whose top reaches the
    // bottom.
    if (row < firstRow_)
        return RECT{0, -32000, 0, -32000};
    const int w = ColumnWidth();
    RECT r;
    r.top = visibleRect_.top + kLibraryGridRowHeight * (row - firstRow_);
    r.bottom = r.top + kLibraryGridRowHeight;
    r.left = visibleRect_.left + (index % kLibraryGridColumns) * w;
    // The last column also takes the held-back pixels, less one: in a pane 316 wide it runs from
    // 200 to 315, leaving the rightmost pixel for the border line.
    r.right = index % kLibraryGridColumns == kLibraryGridColumns - 1 ? visibleRect_.right - 1
                                                                     : r.left + w;
    return r;
}

int LibraryItemGrid::HitCell(int x, int y) const
{
    for (int i = firstRow_ * kLibraryGridColumns; i < CellCount(); ++i) {
        const RECT r = CellRect(i);
        if (r.top >= visibleRect_.bottom)
            break;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

void LibraryItemGrid::ScrollToSelected()
{
    if (selected_ < 0)
        return;
    // Only whole rows count, and at least one, so a partly visible bottom row is scrolled fully
    // into sight. In a pane 204 high, 3 rows fit; selecting cell 10 (row 3) from the top makes row
    // 1 the first.
    const int rows = std::max<int>(1, (visibleRect_.bottom - visibleRect_.top) / kLibraryGridRowHeight);
    const int row = selected_ / kLibraryGridColumns;
    if (row < firstRow_)
        firstRow_ = row;
    else if (row >= firstRow_ + rows)
        firstRow_ = row - rows + 1;
}

void LibraryItemGrid::ComputeLayout(RECT* rect, POINT*, int, int)
{
    owner_->LayoutPane(kLibraryPaneGrid, rect);
}

void LibraryItemGrid::Draw(int kind, int, int)
{
    // BeginDraw comes last in the test, so it is not called for a draw that is refused anyway.
    if (!IsScreenDrawKind(kind) || !hwnd_ || BeginDraw() != 0)
        return;
    const RECT all = visibleRect_;
    PortSetPenMode(7);
    PortSetPattern(1);
    PortSetForeColor(kLibraryGridGrey);
    PortPaintRect(&all);
    PortSetForeColor(kLibraryBlack);
    PortMoveTo(all.right - 1, all.top);
    PortLineTo(all.right - 1, all.bottom);
    PortSelectFont(1, 9, 1);
    const int w = ColumnWidth();
    for (int i = firstRow_ * kLibraryGridColumns; i < CellCount(); ++i) {
        const RECT cell = CellRect(i);
        if (cell.top >= all.bottom)
            break;
        const LibraryGridCell& c = cells_[size_t(i)];
        if (c.selected) {
            PortSetForeColor(kLibraryBlack);
            PortPaintRect(&cell);
        }
        // The icon: 50 x 50, centred in the column, from 65 to 15 pixels above the bottom.
        const RECT icon = IconRect(cell);
        PortSetForeColor(kLibraryWhite);
        PortPaintRect(&icon);
        // An item without an icon keeps the blank white square painted just above.
        if (const LibraryIcon* built = owner_->ItemIcon(i)) {
            // Screens of fewer than 4 bits per pixel show the monochrome icon.
            const bool colour = GetDepth() > 3 && built->colourPicture;
            // A missing colour picture falls back to the monochrome one on deep screens too, and
            // the source rectangle must switch along with the picture.
            K_Offscreen* picture = colour ? built->colourPicture : built->monochromePicture;
            const RECT& from = colour ? built->colourRect : built->monochromeRect;
            if (picture && GetCurrentDC())
                if (HDC source = picture->AcquireDC(nullptr))
                    BitBlt(GetCurrentDC(), icon.left, icon.top, kLibraryIconSize, kLibraryIconSize,
                        source, from.left, from.top, SRCCOPY);
        }
        PortSetForeColor(kLibraryBlack);
        RECT frame{icon.left - 1, icon.top - 1, icon.right + 1, icon.bottom + 1};
        PortFrameRect(&frame);
        PortSetForeColor(kLibraryShadow);
        PortMoveTo(frame.right, frame.top + 1);
        PortLineTo(frame.right, frame.bottom);
        PortLineTo(frame.left + 1, frame.bottom);
        // The name, centred in the 13 pixels above the cell's bottom.
        RECT label{cell.left + 2, cell.bottom - 13, cell.right - 2, cell.bottom};
        PortSetForeColor(kLibraryNameGrey);
        PortPaintRect(&label);
        // The 4 pixels match the label's inset of 2 on each side.
        const std::string shown = FitText(c.name, w - 4);
        const int tw = GetTextWidth(shown.c_str(), 0, int(shown.size()));
        PortSetForeColor(kLibraryBlack);
        PortSetTextMode(5);
        PortDrawText(shown.c_str(), 0, int(shown.size()),
            POINT{cell.left + std::max(0, (int(cell.right - cell.left) - tw) / 2), cell.bottom - 13});
    }
    EndDraw();
    CopyFromOffscreen(&all);
}

RECT LibraryItemGrid::IconRect(const RECT& cell) const
{
    RECT icon;
    icon.left = cell.left + (ColumnWidth() - kLibraryIconSize) / 2;
    icon.right = icon.left + kLibraryIconSize;
    // In a row 68 high the icon covers 3 to 53 from the top and the label starts at 55, leaving
    // room for the frame and its shadow.
    icon.top = cell.bottom - 65;
    icon.bottom = icon.top + kLibraryIconSize;
    return icon;
}

void LibraryItemGrid::MouseDown(int x, int y, int flags)
{
    GiveKeysToLibraryOf(this);
    const int hit = HitCell(x, y);
    if (hit < 0)
        return;
    // Clicking the cell already selected skips all this, so the camera rotation is kept. Selecting
    // comes before the menu and the drag because both work on the selected item.
    if (hit != selected_) {
        Select(hit);
        rotation = 0;
        owner_->ShowItem(hit);
        owner_->RedrawAll();
    }
    // The right button: the item's pop-up menu.
    if (PointerEvent(flags).button() == kMouseRightDown) {
        ItemMenu(x, y);
        return;
    }
    // The left button drags the item out: a design view that takes it asks for it with
    // 'COPY' (the pane's DoCommand) and pastes the clipboard.
    DragItem(nullptr, flags);
}

int LibraryItemGrid::DoCommand(int32_t code, int32_t arg)
{
    // Delete asks first, as the item menu does: the item is not kept anywhere else.
    if (code == kCommandDelete)
        return RemoveSelectedAsked() ? 0 : -1;
    if (code == kCommandCopy || code == kCommandPaste || code == kCommandDuplicate
        || code == kCommandCut) {
        const int r = owner_->DoCommand(code, arg);
        // Copy leaves the grid as it was; the others redraw whatever their result.
        if (code != kCommandCopy)
            owner_->RedrawAll();
        return r;
    }
    return Pane::DoCommand(code, arg);
}

bool LibraryItemGrid::RemoveSelectedAsked()
{
    const LibraryGridCell* cell = Cell(selected_);
    if (!cell)
        return false;
    char question[400];
    std::snprintf(question, sizeof question, "Are you sure you want to delete \"%s\"?",
        cell->name.c_str());
    if (AskYesNo(question, "Cancel", "Remove", 1) != 1)
        return false;
    // The name is used only before this call, as the owner may change the cells while handling the
    // event.
    owner_->Notify(this, kEventRemove, kLibraryGridEvent, 0);
    owner_->RedrawAll();
    return owner_->LastResult() == 0;
}

void LibraryItemGrid::DrawDragFeedback(int x, int y)
{
    // A 50 x 50 box with its diagonals, centred on the pointer.
    const int h = kLibraryIconSize / 2;
    // The pen draws the four sides and one diagonal in a single path, then moves once for the
    // other diagonal. Half the icon size is 25.
    PortMoveTo(x - h, y - h);
    PortLineTo(x + h, y - h);
    PortLineTo(x + h, y + h);
    PortLineTo(x - h, y + h);
    PortLineTo(x - h, y - h);
    PortLineTo(x + h, y + h);
    PortMoveTo(x + h, y - h);
    PortLineTo(x - h, y + h);
}

int LibraryItemGrid::KeyDown(int key, int modifiers)
{
    // The item commands on their usual keys: objects copied in a design view are pasted into
    // the library as a new item.
    if (GetKeyState(VK_CONTROL) < 0) {
        const int32_t code = key == 'C' ? kCommandCopy
            : key == 'V'                ? kCommandPaste
            : key == 'D'                ? kCommandDuplicate
            : key == 'X'                ? kCommandCut
                                        : 0;
        if (code != 0) {
            // The key counts as handled even when the command fails; its result is dropped.
            DoCommand(code, modifiers);
            return 1;
        }
    }
    // Delete (the frame's key handling hands it on as Backspace when no menu item took it).
    if (key == VK_DELETE || key == VK_BACK) {
        DoCommand(kCommandDelete, modifiers);
        return 1;
    }
    int to = selected_;
    switch (key) {
    case VK_LEFT:
        to -= 1;
        break;
    case VK_RIGHT:
        to += 1;
        break;
    case VK_UP:
        to -= kLibraryGridColumns;
        break;
    case VK_DOWN:
        to += kLibraryGridColumns;
        break;
    default:
        return 0;
    }
    // A step off either end is swallowed without moving: with 6 cells, Down from 4 would give 7.
    // Left and Right run on across rows, so Left from 3 goes to 2.
    if (to < 0 || to >= CellCount() || to == selected_)
        return 1;
    Select(to);
    rotation = 0;
    owner_->ShowItem(to);
    owner_->RedrawAll();
    return 1;
}

void LibraryItemGrid::ItemMenu(int x, int y)
{
    // The number is kept so that the cell can be looked up afresh after the owner has handled an
    // event.
    const int at = selected_;
    LibraryGridCell* cell = Cell(at);
    if (!cell)
        return;
    Menu menu("Library...", nullptr);
    menu.AppendItem("Change Name...");
    menu.AppendItem("Remove Object");
    // A library that may not be written keeps its names and items.
    const bool writable = owner_->file && !owner_->file->IsReadOnly();
    // Items are numbered from 1 in the order appended, and the same numbers come back as the
    // choice. With no file open both are disabled.
    menu.EnableItem(1, writable);
    menu.EnableItem(2, writable);
    const int chosen = menu.PopUpAt(this, x + 5, y);
    if (chosen == 1) {
        // Room for 255 characters and the terminator, the most the library stores for a name.
        char name[256];
        std::snprintf(name, sizeof name, "%s", cell->name.c_str());
        if (AskText("Change Name", "Object Name", name, sizeof name, 1) == 1 && name[0] != 0) {
            const std::string old = cell->name;
            // The cell carries the new name while the owner handles the edit, and gets the old one
            // back if LastResult is not 0. An empty name never gets this far.
            cell->name = name;
            owner_->Notify(this, kEventEdit, kLibraryGridEvent, 0);
            if (owner_->LastResult() != 0)
                if (LibraryGridCell* again = Cell(at))
                    again->name = old;
            owner_->Notify(this, kEventRedraw, kCodeLibraryItem, 0);
        }
    } else if (chosen == 2) {
        RemoveSelectedAsked();
    }
}

void LibraryItemGrid::MouseMoved(int x, int y, int)
{
    ShowInfoText(x, y, 0,
        "Click on an item to display below; drag it to the Design window to add to your world.");
}
