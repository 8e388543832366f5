// The grid of the Textures windoid: its layout in rows of four, the cells kept in step with the
// document's textures, selection, dragging and what it tells of changed textures.
#include "media/panels/TextureListPane.h"

#include "framework/DocumentFrame.h"
#include "media/panels/TextureCells.h"
#include "media/panels/TextureSwatchPane.h"
#include "model/Document.h"
#include "model/DocumentEvents.h"
#include "model/TextureEntry.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstring>

namespace {

// Taken off the top of the pane in ComputeLayout, so that the grid starts below the tabs.
constexpr int kTabStripHeight = 25;

} // namespace

// No cell is selected at first, which selected_ shows as -1. A later Rebind to this same document
// returns at once; Follow is what brings in its textures.
TextureListPane::TextureListPane(DesignDocument* document) : ListPane(4), document_(document)
{
    selected_ = -1;
    SetLayoutMargin(16);
    SetDragEnabled(1);
    // The kind the walk view takes texture drops from.
    SetWindoidKind(2);
}

TextureListPane::~TextureListPane() = default;

void TextureListPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (!rect)
        return;
    rect->top += kTabStripHeight;
    rect->bottom -= kSwatchHeight;
    // A cell is never narrower than the 32 pixels of a thumbnail. A width of 216 gives (216 - 16)
    // / 4 = 50, while 100 would give 21 and is raised to 32.
    cellWidth_ = std::max(32, int(rect->right - rect->left - 16) / kColumns);
}

int TextureListPane::CellCount() const { return items_ ? items_->GetCount() : 0; }

// Rounds up, so a partly filled last row counts: 9 cells make (9 + 3) / 4 = 3 rows.
int TextureListPane::GetRowCount() const { return (CellCount() + kColumns - 1) / kColumns; }

// The content is measured in rows, not pixels, and an empty grid still counts as one row.
void TextureListPane::GetContentRect(RECT* out)
{
    *out = RECT{0, 0, 0, std::max(1, GetRowCount())};
}

void TextureListPane::ComputeScrollLimits()
{
    hScrollMin_ = hScrollMax_ = 0;
    vScrollMin_ = 0;
    // Scrolling also goes by rows, and the largest value puts the last row at the bottom of the
    // list; when everything fits it is 0.
    vScrollMax_ = std::max(0, GetRowCount() - VisibleRows());
}

void TextureListPane::DrawRows(int start, int)
{
    RECT list;
    GetListRect(&list);
    TextureFace(list);
    PortSetForeColor(kTextureBlack);
    TextureLine(list.right - 1, list.top, list.right - 1, list.bottom);
    const int rows = GetRowCount();
    const int height = std::max(0, int(list.bottom - list.top));
    firstRow_ = std::clamp(start, 0, std::max(0, rows - 1));
    // The height divided by the row height is rounded to the nearest whole number: room for 2.6
    // rows counts as 3. The cap makes lastRow_ -1 when there are no cells.
    lastRow_ = std::min(firstRow_ + (2 * height + kRowHeight) / (2 * kRowHeight), rows - 1);
    for (int i = 0; i < CellCount(); ++i) {
        TextureRow* row = RowAt(i);
        if (!row)
            continue;
        // Cell 5 falls in row 1, column 1. The position is set for each cell, the selected one
        // included, before drawing is decided; rows outside the visible range are marked hidden.
        const int r = i / kColumns;
        row->cellLeft = (i % kColumns) * cellWidth_;
        row->rowBottom = (r < firstRow_ || r > lastRow_)
            ? kListRowHidden
            : list.top + (r - firstRow_ + 1) * kRowHeight;
        if (i != selected_)
            row->Draw();
    }
    // The selected cell was passed over in the loop and gets its turn here, after all the others.
    if (TextureRow* row = GetSelectedRow())
        row->SetSelected(1);
}

void TextureListPane::Draw(int kind, int, int vScroll)
{
    // The cells are matched to the document before anything is drawn, so no cell is drawn for a
    // texture that has left the list.
    Follow();
    if (!IsScreenDrawKind(kind) || !hwnd_ || BeginDraw() != 0)
        return;
    PortSetPenMode(7);
    PortSetPattern(1);
    DrawRows(vScroll, kind);
    EndDraw();
    RECT all = visibleRect_;
    CopyFromOffscreen(&all);
}

int TextureListPane::HitRow(int x, int y)
{
    RECT list;
    GetListRect(&list);
    const int rows = GetRowCount();
    // Points outside the grid go to the nearest cell. With 6 cells, a click in row 1, column 3
    // works out as 7 and is brought back to 5. An empty grid would give 0, so the caller checks
    // for cells first.
    const int row
        = std::clamp((y - int(list.top)) / kRowHeight + firstRow_, 0, std::max(0, rows - 1));
    const int column = std::clamp(x / std::max(1, cellWidth_), 0, kColumns - 1);
    selected_ = std::clamp(column + row * kColumns, 0, std::max(0, CellCount() - 1));
    return selected_;
}

void TextureListPane::ShowSelectionInSwatch()
{
    if (!swatch_)
        return;
    swatch_->SetItem(GetSelectedRow());
    if (swatch_->GetHWND())
        swatch_->Refresh(kDrawWhole);
}

void TextureListPane::MouseDown(int x, int y, int flags)
{
    Follow();
    if (inactive_ || !IsActive() || CellCount() == 0)
        return;
    // The first click of the pair has already selected the cell, so the second one just announces
    // the edit.
    if (PointerEvent(flags).doubleClick()) {
        TextureEvent(kEventEdit, kCodeTexture);
        return;
    }
    const int old = selected_;
    // HitRow changes selected_ but not the marks in the cells, so the old mark is cleared before
    // it and the new one set after it.
    if (TextureRow* before = GetSelectedRow())
        before->selected = 0;
    HitRow(x, y);
    if (TextureRow* now = GetSelectedRow())
        now->selected = 1;
    Refresh(kDrawWhole);
    if (selected_ != old)
        ShowSelectionInSwatch();
    // Holding Shift selects without starting a drag.
    if (!PointerEvent(flags).shift() && GetSelectedRow()) {
        // The cell is dragged to a design view, which takes its texture (or none).
        dragging_ = true;
        // dragged_ is valid only for the length of the DragItem call and is null for the "no
        // texture" cell; dragging_ tells that case from no drag at all.
        dragged_ = GetSelectedRow()->GetTexture();
        dropped_ = 0;
        DragItem(GetSelectedRow(), 0);
        dragging_ = false;
        dragged_ = nullptr;
        // A drop may have given the texture its first user: the swatch's "Used" says so now.
        if (swatch_ && swatch_->GetHWND())
            swatch_->Refresh(kDrawWhole);
    }
}

void TextureListPane::TrackControls(int, int, int, int) { SetCursorKind(kCursorArrow); }

void TextureListPane::Select(int index)
{
    const int old = selected_;
    // The cells, not the rows of four, are what is selected.
    if (TextureRow* before = GetSelectedRow())
        before->selected = 0;
    // An index out of range goes to the nearest cell, and an empty grid has no selection.
    selected_ = CellCount() == 0 ? -1 : std::clamp(index, 0, CellCount() - 1);
    if (TextureRow* now = GetSelectedRow())
        now->selected = 1;
    if (selected_ != old) {
        ShowSelectionInSwatch();
        if (hwnd_)
            Refresh(kDrawWhole);
    }
}

void TextureListPane::ScrollToSelection()
{
    if (selected_ < 0 || !hwnd_)
        return;
    const int row = selected_ / kColumns;
    const int shown = std::max(1, VisibleRows());
    int first = GetVScrollValue();
    // Scrolls no further than needed: a row above the view becomes the first, a row below it the
    // last. With 3 rows shown from row 0, cell 14 is in row 3 and the first row becomes 1.
    if (row < first)
        first = row;
    else if (row >= first + shown)
        first = row - shown + 1;
    // Cells may just have been added or removed, so the scroll bars are updated before the
    // position is compared and changed.
    UpdateScrollBars(0);
    if (first != GetVScrollValue())
        ScrollTo(0, first, 1);
}

// A null texture finds the "no texture" cell. When nothing matches, the selection stays as it was.
void TextureListPane::SelectTexture(TextureEntry* texture)
{
    for (int i = 0; i < CellCount(); ++i)
        if (TextureRow* row = RowAt(i); row && row->GetTexture() == texture) {
            Select(i);
            ScrollToSelection();
            return;
        }
}

// This cell has a null texture and goes in at index 0. As it is then selected, textures added next
// line up behind it.
void TextureListPane::AddNoTextureRow()
{
    if (TextureRow* old = GetSelectedRow())
        old->selected = 0;
    auto* row = new TextureRow(this, nullptr);
    row->SetName("");
    row->selected = 1;
    items_->InsertAt(0, &row);
    selected_ = 0;
    ShowSelectionInSwatch();
    ScrollToSelection();
}

void TextureListPane::AddTexture(TextureEntry* texture)
{
    if (!texture)
        return;
    // A texture that already has a cell is ignored, which lets Follow offer the whole list each
    // time it runs.
    for (int i = 0; i < CellCount(); ++i)
        if (RowAt(i) && RowAt(i)->GetTexture() == texture)
            return;
    AddTextureRow(texture);
}

void TextureListPane::AddTextureRow(TextureEntry* texture)
{
    const char* name = texture->GetName();
    const size_t n = std::strlen(name);
    // Textures named with these endings get no cell. The comparison is exact, so a mixed-case
    // ending such as ".Bmp" is let through.
    if (n >= 4
        && (std::strcmp(name + n - 4, ".bmp") == 0 || std::strcmp(name + n - 4, ".BMP") == 0))
        return;
    if (TextureRow* old = GetSelectedRow())
        old->selected = 0;
    auto* row = new TextureRow(this, texture);
    row->selected = 1;
    // A new cell goes right behind the selected one and becomes the selection itself, so textures
    // added one after another keep their order.
    const int at = selected_ < 0 ? 0 : selected_ + 1;
    items_->InsertAt(std::min(at, CellCount()), &row);
    selected_ = std::min(at, CellCount() - 1);
    ShowSelectionInSwatch();
    ScrollToSelection();
}

int TextureListPane::DeleteSelected()
{
    TextureRow* row = GetSelectedRow();
    if (!row)
        return 0;
    // The cell leaves the list and the swatch before it is destroyed, so neither keeps a pointer
    // to it. Only the cell goes: while the document still lists the texture, the next Follow gives
    // it a cell again.
    items_->RemoveAt(selected_);
    if (swatch_ && swatch_->GetItem() == row)
        swatch_->SetItem(nullptr);
    row->Destroy();
    // The index stays put, which selects the cell that moved up into the gap; after removing the
    // last cell it steps back by one.
    selected_ = std::min(selected_, CellCount() - 1);
    if (selected_ < 0 && CellCount() > 0)
        selected_ = 0;
    if (TextureRow* now = GetSelectedRow())
        now->selected = 1;
    ShowSelectionInSwatch();
    ScrollToSelection();
    return 1;
}

int TextureListPane::DoCommand(int32_t code, int32_t)
{
    Follow();
    if (code != kCommandSelectNoTexture)
        return 0;
    // The "no texture" cell is found by its null texture. The answer is 1 even if there is no such
    // cell.
    SelectTexture(nullptr);
    return 1;
}

void TextureListPane::Activate()
{
    inactive_ = 0;
    ListPane::Activate();
}

void TextureListPane::Deactivate()
{
    // MouseDown ignores clicks while this is set; Activate clears it.
    inactive_ = 1;
    Pane::Deactivate();
}

void TextureListPane::Rebind(DesignDocument* document)
{
    if (document == document_)
        return;
    document_ = document;
    // Removal runs from the end so that the indexes still to come stay valid.
    for (int i = CellCount() - 1; i >= 0; --i) {
        TextureRow* row = RowAt(i);
        items_->RemoveAt(i);
        if (row)
            row->Destroy();
    }
    selected_ = -1;
    if (swatch_)
        swatch_->SetItem(nullptr);
    AddNoTextureRow();
    if (document_)
        for (int32_t i = 0; i < document_->textures.GetCount(); ++i)
            AddTexture(document_->textures.Get(i));
    // Each added texture moved the selection to itself, so it is put back on the "no texture" cell
    // here. With no document that is the only cell.
    Select(0);
}

// Draw, MouseDown and DoCommand call this first, since textures can come and go in the document
// without the grid being told. It drops cells whose texture is gone, then adds cells for new ones.
void TextureListPane::Follow()
{
    if (frame_)
        Rebind(ExportableDocument(frame_));
    if (!document_)
        return;
    const TextureList& textures = document_->textures;
    // Compares addresses and does not look inside the texture, which may no longer exist.
    auto listed = [&textures](const TextureEntry* t) {
        for (int32_t i = 0; i < textures.GetCount(); ++i)
            if (textures.Get(i) == t)
                return true;
        return false;
    };
    for (int i = CellCount() - 1; i >= 0; --i) {
        TextureRow* row = RowAt(i);
        if (!row || !row->GetTexture() || listed(row->GetTexture()))
            continue;
        items_->RemoveAt(i);
        if (swatch_ && swatch_->GetItem() == row)
            swatch_->SetItem(nullptr);
        row->Destroy();
        // Keeps the selection on the same texture when an earlier cell goes: with cell 5 selected,
        // removing cell 2 makes it 4. If the selected cell itself goes, the one before it is
        // selected.
        if (selected_ >= i)
            selected_ = std::max(0, selected_ - 1);
    }
    if (selected_ >= CellCount())
        selected_ = CellCount() - 1;
    if (TextureRow* now = GetSelectedRow()) {
        now->selected = 1;
        // A swatch emptied by the removals above is given the cell that is selected now.
        if (swatch_ && !swatch_->GetItem())
            swatch_->SetItem(now);
    }
    for (int32_t i = 0; i < textures.GetCount(); ++i)
        AddTexture(textures.Get(i));
}

TextureEntry* TextureListPane::CurrentTexture()
{
    // Null can mean that nothing is selected or that the "no texture" cell is.
    TextureRow* row = GetSelectedRow();
    return row ? row->GetTexture() : nullptr;
}

// The code alone decides what happens; the first argument is not used. Grid and swatch are redrawn
// for any code, and the document hears only of a changed texture list or a double-clicked texture.
void TextureListPane::TextureEvent(int, int code)
{
    // A renamed or re-set texture shows its new name; its objects are drawn again.
    if (code == kCodeObjects || code == kCodeApply)
        for (int i = 0; i < CellCount(); ++i)
            if (TextureRow* row = RowAt(i); row && row->GetTexture())
                row->SetName(row->GetTexture()->GetName());
    if (hwnd_)
        Refresh(kDrawWhole);
    if (swatch_ && swatch_->GetHWND())
        swatch_->Refresh(kDrawWhole);
    if (document_ && code == kCodeTextureList)
        document_->HandleEvent(kEventRedraw, code);
    // A double-clicked texture: the document's windows hear of it, and the active editor puts
    // it onto what it has picked.
    if (document_ && code == kCodeTexture)
        document_->HandleEvent(kEventEdit, code);
}

void TextureListPane::TextureChanged(int)
{
    // Marks the document as changed, whatever the argument; nothing is redrawn here.
    if (document_)
        document_->SetDirty(1);
}
