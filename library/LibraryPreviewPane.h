#pragma once

#include "library/LibraryDocument.h"
#include "walkview/WalkView.h"

// A library window's preview: a walk view of the scene, with its keys but without mouse
// navigation.
class LibraryPreviewPane : public WalkView {
public:
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int, int, int) override { GiveKeysToLibraryOf(this); }
    void MouseUp(int, int, int) override {}
    void MouseMoved(int x, int y, int flags) override;
    int AcceptsDrop(Pane*) override { return 0; }
};
