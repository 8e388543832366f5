// The swatch below the Textures windoid's grid: the selected texture shown large with its name,
// image type, source and use, and the button that pops up the texture menu.
#pragma once
#include "framework/Pane.h"

#include <string>

class FrameWindow;
class TextControl;
class TextureEntry;
class TextureListPane;
class TexturePopupMenu;
class TextureRow;

class TextureSwatchPane : public Pane {
public:
    TextureSwatchPane();
    ~TextureSwatchPane() override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    void Activate() override;
    void Deactivate();

    // Keeps the list and builds the controls and the pop-up menu.
    void BuildPopup(TextureListPane* list, FrameWindow* frame);
    TextureEntry* SetItem(TextureRow* row);
    TextureRow* GetItem() const { return row_; }
    TexturePopupMenu* GetMenu() const { return menu_; }
    // The texts shown: name, "<type> image", source; and whether "Used" is ticked.
    std::string NameText() const;
    std::string TypeText() const;
    std::string SourceText() const;
    int UsedShown() const { return used_; }
    static RECT PopupButtonRect() { return RECT{182, 5, 197, 20}; }

private:
    void UpdateTexts();
    TextureListPane* list_ = nullptr;
    TextureRow* row_ = nullptr;
    TexturePopupMenu* menu_ = nullptr;
    TextControl* name_ = nullptr;
    TextControl* type_ = nullptr;
    TextControl* source_ = nullptr;
    int used_ = 1;
    int inactive_ = 0;
};
