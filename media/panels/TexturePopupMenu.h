// The pop-up menu of the Textures windoid's swatch: add textures, remove the selected one,
// and its Texture Options.
#pragma once
#include "framework/Menu.h"

class FrameWindow;
class TextureListPane;

class TexturePopupMenu : public Menu {
public:
    enum : int {
        kAdd = 1,
        kRemove = 2,
        kOptions = 4
    };
    TexturePopupMenu(TextureListPane* list, FrameWindow* frame);
    void UpdateItems() override;
    int DoCommand(int item, int modifiers) override;

private:
    TextureListPane* list_;
};
