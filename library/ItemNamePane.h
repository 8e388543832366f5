#pragma once

#include "framework/Pane.h"
#include "library/LibraryDocument.h"

class LibraryWindow;

// The name of a library window's selected item, between the grid and the preview.
class ItemNamePane : public Pane {
public:
    explicit ItemNamePane(LibraryWindow* owner) : owner_(owner) {}
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int, int, int) override { GiveKeysToLibraryOf(this); }
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseMoved(int x, int y, int flags) override;

private:
    LibraryWindow* owner_;
};
