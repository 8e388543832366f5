/*
 * Lists an object's slices as rows, row i standing for slice i. Rows keep an index and no slice
 * pointer, so a slice is looked up in the object when it is asked for. Rebuild makes the rows anew
 * for another object or a changed count, and a chosen row is reported to the owner by its number.
 */
#include "editors/SliceList.h"

#include <cstdio>

#include "model/DocumentEvents.h"
#include "model/ModelObject.h"
#include "model/Slice.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"

SliceListItem::SliceListItem(SliceListPane* owner, int at) : pane(owner), index(at)
{
    char buffer[256];
    // The label counts from one, so index 0 reads "slice 1".
    std::snprintf(buffer, sizeof buffer, "%s %i", "slice", at + 1);
    text = buffer;
}

void SliceListItem::Draw()
{
    const int top = rowBottom - GetRowHeight();
    PortSetPattern(1);
    PortSetForeColor(RGB16{0, 0, 0});
    // The marker bar at the row's left, with its shadow along the bottom and right.
    RECT bar{0, top, 6, rowBottom};
    PortPaintRect(&bar);
    PortMoveTo(1, rowBottom);
    PortLineTo(7, rowBottom);
    PortLineTo(7, top + 1);
    PortSetFont(1, 9, 0);
    PortDrawText(text.c_str(), 0, int(text.size()), POINT{9, top});
    PortSetFont(0, 12, 0);
}

void SliceListItem::Activate(int, int, int)
{
    if (pane != nullptr)
        pane->Chosen(this);
}

void SliceListItem::GetRowRect(RECT* out) const
{
    // Starts right of the marker bar; the right edge stays as the caller set it.
    out->left = 7;
    out->top = rowBottom - GetRowHeight();
    out->bottom = rowBottom;
}

SliceListPane::~SliceListPane() { ClearRows(); }

void SliceListPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    RECT r;
    if (owner_ != nullptr && owner_->GetControlRect(26, &r))
        *rect = r;
}

void SliceListPane::SetObject(ModelObject* object)
{
    object_ = object;
    Rebuild();
}

void SliceListPane::Rebuild()
{
    ClearRows();
    for (int32_t i = 0; object_ != nullptr && i < object_->CountSlices(); i++) {
        ListItem* row = new SliceListItem(this, int(i));
        // A row the list did not take has no other owner and is destroyed here.
        if (Items()->Append(&row) < 0)
            row->Destroy();
    }
    SelectItem(-1);
    selected_ = -1;
    if (IsAttached())
        AdjustToWindow();
}

void SliceListPane::Draw(int kind, int hScroll, int vScroll)
{
    const int32_t count = object_ != nullptr ? object_->CountSlices() : 0;
    // Comparing counts is enough, because labels and lookups depend on the index alone.
    if (count != GetRowCount())
        Rebuild();
    WindoidListPane::Draw(kind, hScroll, vScroll);
}

Slice* SliceListPane::SliceAt(int row) const
{
    if (object_ == nullptr || row < 0 || row >= object_->CountSlices())
        return nullptr;
    return dynamic_cast<Slice*>(object_->GetSlice(row));
}

void SliceListPane::SelectSlice(Slice* slice)
{
    // A null or unknown slice selects the first row; in an empty list SelectRow refuses it.
    int row = 0;
    for (int i = 0; i < GetRowCount(); i++)
        if (slice != nullptr && SliceAt(i) == slice) {
            row = i;
            break;
        }
    SelectRow(row);
}

void SliceListPane::SelectRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    if (row != GetSelectedIndex()) {
        if (IsAttached() && GetHWND() != nullptr)
            SelectAndDraw(row);
        else
            SelectItem(row);
    }
}

Slice* SliceListPane::GetSelectedSlice() const
{
    auto* item = dynamic_cast<SliceListItem*>(GetSelectedItem());
    return item != nullptr ? SliceAt(item->index) : nullptr;
}

void SliceListPane::ClearSelection()
{
    if (GetSelectedIndex() < 0)
        return;
    // The flag is cleared while the row can still be reached through the selection.
    if (ListItem* item = GetSelectedItem())
        item->selected = 0;
    SelectItem(-1);
    selected_ = -1;
    if (IsAttached())
        Refresh(kDrawWhole);
}

void SliceListPane::Chosen(SliceListItem* item)
{
    // A row no longer in the list matches nothing and is not reported.
    for (int i = 0; i < GetRowCount(); i++)
        if (ItemAt(i) == item) {
            if (owner_ != nullptr)
                owner_->Notify(this, kEventListCommand, i, 0);
            return;
        }
}
