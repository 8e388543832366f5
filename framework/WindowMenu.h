// The Window menu of a document frame: the design and walk windows, the tool palette and the
// Layers windoid shown or hidden, and the MDI windows tiled.
#pragma once
#include "framework/Framework.h"

class WindowMenu : public Menu {
public:
    enum Position {
        kDesign = 1,
        kWalk = 2,
        kTools = 3,
        kLayers = 4,
        kTileHorizontal = 6,
        kTileVertical = 7,
        kTextures = 8,
    };
    explicit WindowMenu(FrameWindow* frame);
    int DoCommand(int item, int modifiers) override;
    void UpdateItems() override;
};

// The document's Textures windoid, kept by a higher layer: how 3 shows it, 4 hides it, 0 asks
// whether it shows (1). Null: the Window menu offers no Textures item.
extern int (*TexturesWindoidHook)(FrameWindow* frame, int how);
