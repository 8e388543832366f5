/*
 * Supplies a list row's default rectangle and its redraw on selection, which calls the virtual
 * GetRowRect and Draw so that subclasses decide area and contents.
 */
#include "model/ListItem.h"

#include "platform/PortDrawing.h"

void ListItem::GetRowRect(RECT* out) const
{
    out->left = 0;
    out->top = rowBottom - GetRowHeight();
    out->bottom = rowBottom;
}

void ListItem::SetSelected(int flag)
{
    selected = flag;
    // GetRowRect may leave the right edge alone, so 500 stands.
    RECT r{0, 0, 500, 0};
    GetRowRect(&r);
    PortEraseRect(&r);
    Draw();
    if (flag != 0) {
        // Not-xor with the black pen inverts the row.
        PortSetForeColor(RGB16{0, 0, 0});
        PortSetPattern(1);
        PortSetPenMode(1);
        PortPaintRect(&r);
    }
    PortSetPenMode(7);
}
