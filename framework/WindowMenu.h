// The Window menu of a document frame: the design and walk windows, the tool palette and the
// Layers windoid shown or hidden, the MDI windows tiled, the Textures windoid and the current 3-D
// and 2-D galleries shown, then a list of the document's windows, the active one checked, each
// brought to the front when chosen.
#pragma once
#include "framework/Framework.h"

#include <string>
#include <vector>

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
        k3DGalleries = 9,
        k2DGalleries = 10,
    };
    explicit WindowMenu(FrameWindow* frame);
    int DoCommand(int item, int modifiers) override;
    void UpdateItems() override;
    // The windows listed at the end of the menu, in order, as they were last updated.
    const std::vector<HWND>& ListedWindows() const { return listed_; }
    // The position of the first listed window (items added before the list move it on).
    int FirstListedItem() const;

private:
    // The list follows the frame's windows: items past the fixed ones are made again when the
    // windows or their titles changed.
    void UpdateWindowList();
    std::vector<HWND> listed_;
    std::vector<std::string> titles_;
};

// The document's Textures windoid, kept by a higher layer: how 3 shows it, 4 hides it, 0 asks
// whether it shows (1). Null: the Window menu offers no Textures item.
extern int (*TexturesWindoidHook)(FrameWindow* frame, int how);
// Window > Tools brings the tool windoid back onto the work area before showing it, 5 pixels
// in from the edge it crossed.
void KeepToolsOnScreen(Window* tools);
