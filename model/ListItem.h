// One row of the editor's list panes. It lives with the model because the model's own records
// (layers, viewpoints) are rows that the list panes show directly.
#pragma once

#include <cstdint>

#include "platform/Persistent.h"
#include "win32/windows.h"

constexpr int32_t kListRowHidden = -32000;
constexpr int kListRowHeight = 13;

class ListItem : public Persistent {
public:
    int Transfer(ChunkStream*) override { return 0; }
    // Ends the item (made with new).
    virtual void Destroy() { delete this; }
    // Stores the mark and draws the row again in the current port: erased, its contents, and
    // inverted when selected.
    virtual void SetSelected(int flag);
    // The row's contents, in the current port.
    virtual void Draw() {}
    // A double click, a selection by the keyboard, the end of a drag.
    virtual void Activate(int, int, int) {}
    virtual int GetRowHeight() const { return kListRowHeight; }
    // Left 0, top and bottom from the row's bottom; the right edge is left as the caller set it.
    virtual void GetRowRect(RECT* out) const;

    // Pane y of the row's bottom edge while it is laid out, kListRowHidden otherwise.
    int32_t rowBottom = kListRowHidden;
    int32_t selected = 0;
};
