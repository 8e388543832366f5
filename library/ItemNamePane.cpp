/*
 * Paints the strip that names the grid's selected item, taking its place from the owner window and
 * its text from the grid, and shows an info text under the mouse.
 */
#include "library/ItemNamePane.h"

#include "library/LibraryItemGrid.h"
#include "library/LibraryWindow.h"
#include "library/LibraryWindowShared.h"
#include "platform/PortDrawing.h"

void ItemNamePane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    owner_->LayoutPane(kLibraryPaneName, rect);
}

void ItemNamePane::Draw(int kind, int, int)
{
    // BeginDraw comes last in the test, so it is not started for a draw that is then skipped.
    if (!IsScreenDrawKind(kind) || !hwnd_ || BeginDraw() != 0)
        return;
    const RECT all = visibleRect_;
    PortSetPenMode(7);
    PortSetPattern(1);
    PortSetForeColor(kLibraryNameGrey);
    PortPaintRect(&all);
    PortSetForeColor(kLibraryBlack);
    PortMoveTo(all.left, all.top);
    PortLineTo(all.right, all.top);
    // Without a grid or a selected cell the strip stays empty.
    const LibraryGridCell* cell = owner_->grid ? owner_->grid->Cell(owner_->grid->GetSelected()) : nullptr;
    if (cell) {
        PortSelectFont(1, 9, 1);
        PortSetTextMode(5);
        PortDrawText(cell->name.c_str(), 0, int(cell->name.size()), POINT{all.left + 12, all.top + 4});
    }
    EndDraw();
    CopyFromOffscreen(&all);
}

void ItemNamePane::MouseMoved(int x, int y, int)
{
    ShowInfoText(x, y, 0, "This is the name of the currently selected gallery item below.");
}
