// List panes: one column of fixed-height rows (ListItem, model/ListItem.h) with one selected row,
// a vertical scroll bar counted in rows, selection by mouse and by Ctrl+arrow keys, and, in
// DragListPane, reordering by dragging a dotted outline of the row.
#pragma once
#include "framework/Commands.h"
#include "framework/Framework.h"
#include "model/ListItem.h"

class DynArray;

class ListPane : public Pane {
public:
    // Always with a vertical scroll bar; flags as Pane's.
    explicit ListPane(int flags = 0);
    // Destroys every item, then the array.
    ~ListPane() override;

    void ComputeScrollLimits() override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int x, int y, int flags) override;
    int KeyDown(int key, int modifiers) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    void GetContentRect(RECT* out) override;
    void VScrollAttached() override;

    // Lays out the rows from `start` and draws them; kind 2 follows a scroll.
    virtual void DrawRows(int start, int kind);
    // A move with the button held: selection follows, the list scrolls at its ends.
    virtual void TrackMouse(int x, int y, int modifiers);
    // Selects the row at the point (clamped to the list) and answers its index.
    virtual int HitRow(int x, int y);
    virtual int GetRowCount() const;
    virtual int GetRowHeight() const { return kListRowHeight; }
    // 0 here; the windoid lists keep the owner they report to.
    virtual int SetOwner(class ListOwner*) { return 0; }
    // The rows' part of the pane (the whole visible rectangle here).
    virtual void GetListRect(RECT* out) const;
    // 1 when the selected row was removed, 0 when none was selected.
    virtual int DeleteSelected();

    // Moves the selection flag (no drawing): min(index, count - 1), or -1 for an empty list.
    int SelectItem(int index);
    // The same, drawing the old row plain and the new one highlighted.
    int SelectAndDraw(int index);
    ListItem* GetSelectedItem() const;
    ListItem* ItemAt(int index) const;
    void MoveItem(int from, int to);
    // Destroys every row, last first, and leaves nothing selected.
    void ClearRows();
    void SetDragEnabled(int flag) { dragEnabled_ = flag; }
    int IsDragEnabled() const { return dragEnabled_; }
    DynArray* Items() const { return items_; }
    int GetSelectedIndex() const { return selected_; }
    int FirstRow() const { return firstRow_; }
    int LastRow() const { return lastRow_; }
    int BottomGap() const { return bottomGap_; }
    // Rows that fit the list area whole.
    int VisibleRows() const;

protected:
    // Row drawing stays inside the list area, whatever a row's rectangle says.
    void ClipToList();
    void EndClip();
    // Draws the change from row `old` to the current selection.
    void DrawSelectionChange(int old);

    DynArray* items_ = nullptr;
    int selected_ = 0;
    int firstRow_ = 0;
    int lastRow_ = 0;
    int bottomGap_ = 0;
    int outlineShown_ = 1;
    int dragEnabled_ = 0;
};

class DragListPane : public ListPane {
public:
    explicit DragListPane(int flags = 0) : ListPane(flags) {}
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackMouse(int x, int y, int modifiers) override;
    int IsDragging() const { return dragging_; }

protected:
    // The dotted outline of the dragged row, drawn or taken away (xor).
    void ToggleOutline();

    RECT dragRect_{};
    int pressX_ = 0, pressY_ = 0;
    int pressOffset_ = 0;
    int16_t dragging_ = 0;
    int16_t outlineVisible_ = 0;
    int dragRow_ = -1;
};

// Who a windoid list works for (a view or the document): told of the list's commands and asked
// where the list goes.
class ListOwner {
public:
    virtual ~ListOwner() = default;
    virtual void Notify(Pane* sender, int kind, int code, int value) = 0;
    // The rectangle (window coordinates) of the owner's control `id`; 0 when it has none.
    virtual int GetControlRect(int, RECT*) { return 0; }
};

// The list pane of the floating windoids: grey surround with a frame and a shadow, the layer
// commands 'NLAY' and 'DLAY' passed to its owner, right clicks to its own operation.
class WindoidListPane : public DragListPane {
public:
    explicit WindoidListPane(int flags = 0);
    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    int DoCommand(int32_t code, int32_t arg) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    void VScrollAttached() override { SetScrollSteps(); }
    virtual void SetScrollSteps();
    int SetOwner(ListOwner* owner) override;
    int DeleteSelected() override;
    // A right click, 5 pixels right of the pointer; nothing here.
    virtual void RightClick(int, int, int) {}
    void GetListRect(RECT* out) const override;

    // The list becomes the pane's items (the old array is not destroyed); its first row is
    // selected.
    void SetItems(DynArray* list);
    ListOwner* GetOwner() const { return owner_; }
    int MouseIsDown() const { return mouseDown_; }

protected:
    ListOwner* owner_ = nullptr;
    int16_t mouseDown_ = 0;
};
