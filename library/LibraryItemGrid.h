// The grid of a library window's items: three columns of cells, each the item's icon over its
// name, a cell selected; a cell is dragged out into a design view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Pane.h"

class LibraryIndex;
class LibraryWindow;

// The grid's geometry.
constexpr int kLibraryGridColumns = 3;
constexpr int kLibraryGridRowHeight = 68;
constexpr int kLibraryIconSize = 50;

// A cell shows its item's icon (kept by the item in the index) and name.
struct LibraryGridCell {
    std::string name;
    bool selected = false;
    // Built in this session and not yet written into the library.
    bool iconToSave = false;
};

class LibraryItemGrid : public Pane {
public:
    explicit LibraryItemGrid(LibraryWindow* owner);
    // One cell per item of the index, in order; an unnamed item is "Object %i".
    void Rebuild(const LibraryIndex& index);
    // A new cell at the selection (at 0 when nothing is selected), selected. Its index.
    int AddCell();
    // The selected cell goes; the one before it becomes selected.
    void DeleteSelectedCell();
    int GetSelected() const { return selected_; }
    void Select(int index);
    int CellCount() const { return int(cells_.size()); }
    LibraryGridCell* Cell(int index);
    // The cell under a pane point, or -1.
    int HitCell(int x, int y) const;
    // The cell's rectangle in the pane; empty when it is scrolled out of sight.
    RECT CellRect(int index) const;

    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int x, int y, int flags) override;
    int KeyDown(int key, int modifiers) override;
    void MouseMoved(int x, int y, int flags) override;
    // A design view that takes a dragged item asks for it with 'COPY'; the Edit menu's Copy,
    // Cut, Paste, Duplicate and Delete (asked first) come here while the grid has the keys.
    int DoCommand(int32_t code, int32_t arg) override;
    void DrawDragFeedback(int x, int y) override;
    // The icon's 50 x 50 place in a cell's rectangle.
    RECT IconRect(const RECT& cell) const;
    // 1/256 turns the selected item's camera was rotated by (reset when another is selected).
    int rotation = 0;

private:
    int ColumnWidth() const;
    // Keeps the selected cell's row in sight.
    void ScrollToSelected();
    // The item pop-up: rename or remove the cell.
    void ItemMenu(int x, int y);
    // "Are you sure...?", then the selected item goes from the library. True when it went.
    bool RemoveSelectedAsked();

    LibraryWindow* owner_;
    std::vector<LibraryGridCell> cells_;
    int selected_ = -1;
    int firstRow_ = 0;
};
