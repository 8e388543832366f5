// List panes: rows laid out from the first shown one, the selection drawn by inverting its row,
// scrolling by whole rows, and reordering by dragging an outline.
#include "framework/ListPane.h"

#include "model/DocumentEvents.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <algorithm>

// The array made here holds ListItem pointers, and the pane owns both it and the rows. A subclass
// may swap in another array through items_.
ListPane::ListPane(int flags) : Pane(flags | 1)
{
    items_ = DynArray::Create(0, int32_t(sizeof(ListItem*)), 16);
}

// Whatever items_ points to at this moment is destroyed, rows included. A subclass showing a
// borrowed list must therefore set items_ to null in its own destructor, which runs before this
// one.
ListPane::~ListPane()
{
    if (items_) {
        for (int i = 0; i < items_->GetCount(); i++)
            if (ListItem* item = ItemAt(i))
                item->Destroy();
        items_->Destroy();
        items_ = nullptr;
    }
}

// Each pointer leaves the array before its row is destroyed, so the array never holds a dead row.
// The array itself stays for new rows, and nothing is redrawn.
void ListPane::ClearRows()
{
    while (items_ != nullptr && items_->GetCount() > 0) {
        ListItem* row = ItemAt(items_->GetCount() - 1);
        items_->RemoveAt(items_->GetCount() - 1);
        if (row != nullptr)
            row->Destroy();
    }
    selected_ = -1;
}

void ListPane::VScrollAttached()
{
    SetVScrollPage(5);
    SetVScrollLine(1);
}

int ListPane::GetRowCount() const { return items_ ? items_->GetCount() : 0; }

// Answers null for a missing array or an index out of range. Other methods lean on this: selected_
// may be -1 or point past the end, and GetSelectedItem then simply finds no row.
ListItem* ListPane::ItemAt(int index) const
{
    if (!items_ || index < 0 || index >= items_->GetCount())
        return nullptr;
    ListItem* item = nullptr;
    items_->GetItem(index, &item);
    return item;
}

ListItem* ListPane::GetSelectedItem() const { return ItemAt(selected_); }

void ListPane::GetListRect(RECT* out) const { *out = visibleRect_; }

// A row cut by the bottom edge is not counted: an area 50 high with rows of 20 gives 2.
// GetRowHeight must not answer 0.
int ListPane::VisibleRows() const
{
    RECT r;
    GetListRect(&r);
    return std::max(0, int(r.bottom - r.top)) / GetRowHeight();
}

// The extent is in rows, not pixels, to match a scroll bar that moves by rows. An empty list still
// counts as 1 so that the rectangle has a height.
void ListPane::GetContentRect(RECT* out) { *out = RECT{0, 0, 0, std::max(1, GetRowCount())}; }

void ListPane::ComputeScrollLimits()
{
    hScrollMin_ = hScrollMax_ = 0;
    vScrollMin_ = 0;
    // The highest first row that still fills the area: 10 rows with 4 fitting give 6. A list that
    // fits whole gives 0.
    vScrollMax_ = std::max(0, GetRowCount() - VisibleRows());
}

// The current clip is dropped, not saved, and EndClip leaves none at all. Pairs therefore cannot
// be nested: an inner EndClip would also end the outer clip.
void ListPane::ClipToList()
{
    HDC dc = GetCurrentDC();
    if (!dc)
        return;
    RECT r;
    GetListRect(&r);
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
}

void ListPane::EndClip()
{
    if (HDC dc = GetCurrentDC())
        SelectClipRgn(dc, nullptr);
}

// Sets rowBottom, firstRow_, lastRow_ and bottomGap_, which hit testing, selection drawing and
// drag scrolling read until the next layout. Every row is first marked hidden so that one scrolled
// out of sight does not keep an old position. An empty list ends with firstRow_ 0 and lastRow_ -1.
void ListPane::DrawRows(int start, int kind)
{
    const int count = GetRowCount();
    for (int i = 0; i < count; i++)
        if (ListItem* item = ItemAt(i))
            item->rowBottom = kListRowHidden;
    RECT list;
    GetListRect(&list);
    const int height = std::max(0, int(list.bottom - list.top));
    const int row = GetRowHeight();
    int first = start, last;
    if (kind == 2) {
        // Rounded: a row more than half shown counts.
        last = std::min((2 * height + row) / (2 * row) + start, count - 1);
        first = std::max(0, start);
    } else {
        // Away from a scroll, the start is pulled back rather than leaving blank space at the end.
        // With height 100, rows of 20, 10 rows and start 8, last is 13 and up is -3, so first
        // becomes 5, last 10 and then 9: five rows fill the area.
        last = height / row + start;
        if (last >= count) {
            const int up = count - last;
            first = std::max(0, first + up);
            last += up;
        }
        first = std::max(0, first);
        last = std::min(last, count - 1);
    }
    firstRow_ = first;
    lastRow_ = last;
    int bottom = list.top;
    for (int i = first; i <= last; i++) {
        bottom += row;
        if (ListItem* item = ItemAt(i)) {
            item->rowBottom = bottom;
            item->Draw();
        }
    }
    // -1 means the last row ends exactly at the bottom, and anything lower means it is cut off.
    // With list.top 0 and height 100, five rows of 20 give -1 and six give -21. The tracking
    // methods test for < -1 to see whether there is more to scroll to.
    bottomGap_ = list.bottom - bottom - 1;
    if (ListItem* item = GetSelectedItem())
        if (item->selected && item->rowBottom != kListRowHidden)
            item->SetSelected(1);
}

void ListPane::Draw(int kind, int, int vScroll)
{
    if (!IsScreenDrawKind(kind) || !GetCurrentDC())
        return;
    PortSetPenMode(7);
    PortSetPattern(1);
    RECT list;
    GetListRect(&list);
    ClipToList();
    PortEraseRect(&list);
    // lastRow_ still describes the previous layout here. A scroll that jumps past it is laid out
    // as a fresh draw, filled up to the end; a shorter one keeps vScroll as its first row.
    if (kind == kDrawScrolled)
        DrawRows(vScroll, lastRow_ < vScroll ? 1 : 2);
    else
        DrawRows(vScroll, kind);
    EndClip();
}

// Changes selected_ only, not the rows' selected flags, so callers keep the old index and pass it
// to DrawSelectionChange. With list.top 10, rows of 20 and firstRow_ 3, y 55 gives 45 / 20 + 3 =
// 5. An empty list would give 0, which is why callers check the row count first.
int ListPane::HitRow(int, int y)
{
    RECT list;
    GetListRect(&list);
    const int count = GetRowCount();
    int row = (y - list.top) / GetRowHeight() + firstRow_;
    // Division rounds toward zero, so a point just above the list would otherwise count as the
    // first shown row.
    if (y < list.top)
        row = firstRow_ - 1;
    selected_ = std::clamp(row, 0, std::max(0, count - 1));
    return selected_;
}

// The old row's flag is cleared before selected_ moves, while the index still finds it. A negative
// index passes through and leaves no row selected.
int ListPane::SelectItem(int index)
{
    if (ListItem* old = GetSelectedItem())
        old->selected = 0;
    const int count = GetRowCount();
    if (count == 0) {
        selected_ = -1;
        return -1;
    }
    selected_ = std::min(index, count - 1);
    if (ListItem* item = GetSelectedItem())
        item->selected = 1;
    return selected_;
}

// Hidden rows have no place on screen, so only their flag changes and the next layout shows it.
// `old` must still name the same row: call this before rows are added, removed or moved.
void ListPane::DrawSelectionChange(int old)
{
    ClipToList();
    ListItem* before = ItemAt(old);
    ListItem* now = GetSelectedItem();
    if (before && before != now) {
        if (before->rowBottom != kListRowHidden)
            before->SetSelected(0);
        else
            before->selected = 0;
    }
    if (now) {
        if (now->rowBottom != kListRowHidden)
            now->SetSelected(1);
        else
            now->selected = 1;
    }
    EndClip();
}

// Borrows the focus when another pane has it and gives it back afterwards. Without a drawing
// context only the flags change, and the highlight appears at the next draw.
int ListPane::SelectAndDraw(int index)
{
    const bool focused = GetFocusedPane() == this;
    if (!focused)
        Focus();
    const int old = selected_;
    const int count = GetRowCount();
    selected_ = count == 0 ? -1 : std::min(index, count - 1);
    if (GetCurrentDC())
        DrawSelectionChange(old);
    else {
        if (ListItem* before = ItemAt(old))
            before->selected = 0;
        if (ListItem* now = GetSelectedItem())
            now->selected = 1;
    }
    if (!focused)
        Unfocus();
    return selected_;
}

// The selection moves to the row above: deleting row 3 selects row 2, and deleting row 0 leaves
// none selected even if rows remain. The caller redraws.
int ListPane::DeleteSelected()
{
    ListItem* item = GetSelectedItem();
    if (!item)
        return 0;
    items_->RemoveAt(selected_);
    item->Destroy();
    selected_ -= 1;
    if (ListItem* now = GetSelectedItem())
        now->selected = 1;
    return 1;
}

// `to` is the row's final index, counted after its removal: moving 0 to 2 turns A B C D into B C A
// D. If C was selected, its index goes from 2 to 1. Indexes out of range are ignored.
void ListPane::MoveItem(int from, int to)
{
    const int count = GetRowCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    ListItem* item = ItemAt(from);
    items_->RemoveAt(from);
    items_->InsertAt(to, &item);
    // The selection stays with its row.
    if (selected_ == from)
        selected_ = to;
    else if (from < selected_ && to >= selected_)
        selected_ -= 1;
    else if (from > selected_ && to <= selected_)
        selected_ += 1;
}

void ListPane::MouseDown(int x, int y, int flags)
{
    if (GetRowCount() == 0)
        return;
    const int old = selected_;
    HitRow(x, y);
    if (selected_ != old)
        DrawSelectionChange(old);
    if (PointerEvent(flags).doubleClick())
        if (ListItem* item = GetSelectedItem())
            item->Activate(x, y, flags);
}

void ListPane::TrackControls(int x, int y, int flags, int)
{
    SetCursorKind(kCursorArrow);
    if (PointerEvent(flags).held())
        TrackMouse(x, y, flags);
}

void ListPane::TrackMouse(int x, int y, int)
{
    const int count = GetRowCount();
    if (count == 0)
        return;
    RECT list;
    GetListRect(&list);
    const int old = selected_;
    if (y >= list.top && y < list.bottom) {
        HitRow(x, y);
    } else if (y >= list.bottom) {
        // Rows left below the last laid-out one, or a last row cut by the bottom.
        if (lastRow_ < count - 1 || bottomGap_ < -1) {
            // One row per call, so holding the pointer outside keeps scrolling only as further
            // calls arrive. lastRow_ is read after the scroll.
            ScrollBy(0, -1);
            Focus();
            selected_ = lastRow_;
        }
    } else if (firstRow_ > 0) {
        ScrollBy(0, 1);
        Focus();
        selected_ = firstRow_;
    }
    if (selected_ != old)
        DrawSelectionChange(old);
}

// Answers 0 when the key is not used, including at the end of the list or with nothing selected.
// With 5 rows and row 1 selected, Ctrl+Down goes to 2 and Ctrl+Shift+Down to 4.
int ListPane::KeyDown(int key, int modifiers)
{
    if (!(modifiers & kModifierControl) || (key != VK_UP && key != VK_DOWN))
        return 0;
    const int count = GetRowCount();
    int next;
    if (key == VK_UP) {
        if (selected_ <= 0 || selected_ >= count)
            return 0;
        next = (modifiers & kModifierShift) ? 0 : selected_ - 1;
    } else {
        if (selected_ < 0 || selected_ >= count - 1)
            return 0;
        next = (modifiers & kModifierShift) ? count - 1 : selected_ + 1;
    }
    SelectItem(next);
    Refresh(kDrawWhole);
    if (ListItem* item = GetSelectedItem())
        item->Activate(0, 0, modifiers);
    return 1;
}

// ---- Dragging ----------------------------------------------------------------------------------

void DragListPane::MouseDown(int x, int y, int flags)
{
    // Cleared before any early return, so an empty list or a double click leaves no drag armed;
    // TrackMouse does nothing while dragRow_ is -1.
    dragRow_ = -1;
    dragging_ = 0;
    if (GetRowCount() == 0)
        return;
    pressX_ = x;
    pressY_ = y;
    const int old = selected_;
    HitRow(x, y);
    DrawSelectionChange(old);
    ListItem* item = GetSelectedItem();
    if (!item)
        return;
    if (PointerEvent(flags).doubleClick()) {
        item->Activate(x, y, flags);
        return;
    }
    RECT list;
    GetListRect(&list);
    RECT r{list.left, 0, list.right, 0};
    item->GetRowRect(&r);
    r.left = list.left;
    r.right = list.right;
    dragRect_ = r;
    // Keeps the outline at the same place under the pointer: a press at y 47 in a row whose top is
    // 40 gives 7, and the outline's top is later y - 7.
    pressOffset_ = y - r.top;
    dragRow_ = selected_;
    outlineVisible_ = 0;
}

// A second call with the same dragRect_ erases the first, so the outline must be taken away before
// dragRect_ changes or the rows under it scroll. Without a drawing context the flag stays as it
// was.
void DragListPane::ToggleOutline()
{
    if (!GetCurrentDC())
        return;
    ClipToList();
    PortSetPenMode(8);
    PortFrameRect(&dragRect_);
    PortSetPenMode(7);
    PortSetPattern(1);
    EndClip();
    outlineVisible_ = !outlineVisible_;
}

void DragListPane::TrackMouse(int x, int y, int)
{
    if (dragRow_ < 0 || !dragEnabled_)
        return;
    RECT list;
    GetListRect(&list);
    const int count = GetRowCount();
    if (!dragging_) {
        POINT p{x, y};
        // A press held perfectly still is not a drag; the first move by even one pixel starts it.
        if (x == pressX_ && y == pressY_ && PtInRect(&dragRect_, p))
            return;
        if (outlineShown_ && !outlineVisible_)
            ToggleOutline();
        dragging_ = 1;
    }
    if (y >= list.top && y < list.bottom) {
        if (outlineVisible_)
            ToggleOutline();
        const int h = dragRect_.bottom - dragRect_.top;
        dragRect_.top = y - pressOffset_;
        dragRect_.bottom = dragRect_.top + h;
        if (outlineShown_)
            ToggleOutline();
        return;
    }
    if (outlineVisible_)
        ToggleOutline();
    if (y >= list.bottom) {
        if (lastRow_ < count - 1 || bottomGap_ < -1) {
            ScrollBy(0, -1);
            Focus();
        }
    } else if (firstRow_ > 0) {
        ScrollBy(0, 1);
        Focus();
    }
}

void DragListPane::MouseUp(int x, int y, int flags)
{
    if (outlineVisible_)
        ToggleOutline();
    // Runs on every release over a selected row, dragged or not, and before the reordering, so the
    // row is activated while still at its old index.
    if (ListItem* item = GetSelectedItem())
        item->Activate(x, y, flags);
    if (dragging_ && dragRow_ >= 0) {
        const int from = dragRow_;
        const int drop = HitRow(x, y);
        if (drop != from) {
            // HitRow has just put selected_ on the drop row. It goes back to the dragged row so
            // that MoveItem carries it along: for 1 to 3 it ends at 3, where without this line
            // MoveItem would turn 3 into 2, a different row.
            selected_ = from;
            MoveItem(from, drop);
            Refresh(kDrawWhole);
        } else {
            selected_ = from;
        }
    }
    dragging_ = 0;
    dragRow_ = -1;
}

// ---- Windoid list pane -------------------------------------------------------------------------

namespace {
// The grey around the list on displays with colour.
constexpr RGB16 kWindoidGrey{0xBAE1, 0xBAE1, 0xBAE1};
// Room at the right between the list and its frame, and below it for the shadow.
constexpr int kRightMargin = 10;
constexpr int kBottomMargin = 2;
} // namespace

WindoidListPane::WindoidListPane(int flags) : DragListPane(flags)
{
    layoutMargin_ = 8;
    dragEnabled_ = 1;
}

void WindoidListPane::SetScrollSteps()
{
    SetVScrollPage(5);
    SetVScrollLine(1);
}

// The base class lays out, clips and hit-tests through this virtual, so the margins apply to all
// of these at once. The limits keep a tiny pane from giving an inverted rectangle.
void WindoidListPane::GetListRect(RECT* out) const
{
    *out = visibleRect_;
    out->right = std::max(out->left, out->right - kRightMargin);
    out->bottom = std::max(out->top, out->bottom - kBottomMargin);
}

int WindoidListPane::SetOwner(ListOwner* owner)
{
    owner_ = owner;
    return 0;
}

// An empty or null list leaves selected_ unchanged, which is harmless because ItemAt checks the
// range.
void WindoidListPane::SetItems(DynArray* list)
{
    items_ = list;
    if (GetRowCount() > 0) {
        selected_ = 0;
        if (ListItem* item = ItemAt(0))
            item->selected = 1;
    }
}

// The proposed rectangle stands unless the owner answers for its control 10.
void WindoidListPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    RECT r;
    if (owner_ && owner_->GetControlRect(10, &r))
        *rect = r;
}

void WindoidListPane::Draw(int kind, int hScroll, int vScroll)
{
    // A scroll redraws only the rows, as the surround does not move. Otherwise everything is
    // composed between BeginDraw and EndDraw and then copied to the screen in one step.
    if (kind == kDrawScrolled || !hwnd_) {
        ListPane::Draw(kind, hScroll, vScroll);
        return;
    }
    if (!IsScreenDrawKind(kind) || BeginDraw() != 0)
        return;
    RECT all = visibleRect_;
    PortSetPenMode(7);
    PortSetPattern(1);
    if (GetPaneDepth() > 8 || GetDisplayBits() > 8) {
        PortSetForeColor(kWindoidGrey);
        PortPaintRect(&all);
    } else {
        PortEraseRect(&all);
    }
    // Erases and draws only inside GetListRect, so the grey stays around it. It ends with no clip
    // set, which lets the frame and shadow below be drawn outside the list area.
    ListPane::Draw(kind, hScroll, vScroll);
    RECT list;
    GetListRect(&list);
    PortSetForeColor(RGB16{0, 0, 0});
    // The frame takes in the margin on the right; the shadow runs under it and up its right.
    RECT frame{list.left - 1, list.top - 1, list.right + 8, list.bottom + 1};
    PortFrameRect(&frame);
    PortMoveTo(list.left, frame.bottom);
    PortLineTo(frame.right + 1, frame.bottom);
    PortMoveTo(frame.right, frame.bottom);
    PortLineTo(frame.right, list.top);
    EndDraw();
    CopyFromOffscreen(&all);
}

void WindoidListPane::MouseDown(int x, int y, int flags)
{
    // RightClick runs before the base class selects the row under the pointer, so it sees the
    // earlier selection unless an override changes it first.
    if (PointerEvent(flags).button() == kMouseRightDown) {
        x += 5;
        RightClick(x, y, flags);
        mouseDown_ = 0;
    } else {
        mouseDown_ = 1;
    }
    DragListPane::MouseDown(x, y, flags);
}

void WindoidListPane::MouseUp(int x, int y, int flags)
{
    mouseDown_ = 0;
    DragListPane::MouseUp(x, y, flags);
}

void WindoidListPane::TrackControls(int x, int y, int flags, int inside)
{
    SetCursorKind(kCursorArrow);
    // Goes through the virtual TrackMouse, so a held button drags the outline here instead of
    // moving the selection.
    ListPane::TrackControls(x, y, flags, inside);
}

// Nothing is added or removed here: the owner is told and does the work. The command counts as
// handled even without an owner.
int WindoidListPane::DoCommand(int32_t code, int32_t)
{
    if (code == kCommandNewLayer) {
        if (owner_)
            owner_->Notify(nullptr, kEventAdd, kCodeLayers, 0);
        return 1;
    }
    if (code == kCommandDeleteLayer) {
        if (owner_)
            owner_->Notify(nullptr, kEventRemove, kCodeLayers, 0);
        return 1;
    }
    return 0;
}

// Unlike the base version, keeps the same index, so the following row becomes current: of 4 rows,
// deleting 1 selects the new row 1, and deleting 3 selects 2. Removing the only row gives -1.
// Answers 1 even when nothing was selected.
int WindoidListPane::DeleteSelected()
{
    const int count = GetRowCount();
    ListItem* item = GetSelectedItem();
    if (count == 0 || !item)
        return 1;
    const int old = selected_;
    items_->RemoveAt(old);
    item->Destroy();
    int next = old;
    if (next >= GetRowCount())
        next = old - 1;
    if (next < 0 && GetRowCount() > 0)
        next = 0;
    // Set before SelectItem, which first clears the flag of the row at selected_ and so needs an
    // index that fits the shortened list.
    selected_ = next;
    SelectItem(next);
    AdjustToWindow();
    return 1;
}
