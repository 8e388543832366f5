// The Textures grid's cells under a person's mouse: clicked, double-clicked and dragged out by
// their thumbnails. The input is only queued; the fixture's pump runs it.
#pragma once

#include "media/panels/TextureListPane.h"
#include "media/panels/TextureRow.h"
#include "win32/testing.h"
#include "win32/windows.h"

namespace texturecells {

// The middle of cell i's thumbnail, on the desktop.
inline POINT CellPoint(TextureListPane* list, int i)
{
    RECT thumb;
    list->RowAt(i)->GetThumbRect(&thumb);
    POINT p{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    ClientToScreen(list->GetHWND(), &p);
    return p;
}

// `clicks` clicks on the cell, close enough together to be one double click when there are
// two; the clock first moves past any click before.
inline void QueueClicks(TextureListPane* list, int cell, int clicks)
{
    const POINT p = CellPoint(list, cell);
    TestAdvanceClock(2000);
    TestMouseMove(p.x, p.y);
    for (int k = 0; k < clicks; k++) {
        TestMouseDown(p.x, p.y, 0);
        TestMouseUp(p.x, p.y, 0);
    }
}

// The cell pressed, carried half-way and then onto the desktop point `into`, and released there.
inline void QueueDrag(TextureListPane* list, int cell, POINT into)
{
    const POINT from = CellPoint(list, cell);
    TestAdvanceClock(2000);
    TestMouseMove(from.x, from.y);
    TestMouseDown(from.x, from.y, 0);
    TestMouseMove((from.x + into.x) / 2, (from.y + into.y) / 2);
    TestMouseMove(into.x, into.y);
    TestMouseUp(into.x, into.y, 0);
}

} // namespace texturecells
