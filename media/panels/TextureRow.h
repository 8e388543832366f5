// One cell of the Textures windoid's grid: a texture's thumbnail, or the "no texture" cell's
// empty frame, bevelled and ringed in green while selected.
#pragma once
#include "framework/ListPane.h"

class TextureEntry;
class TextureListPane;

// One cell of the grid: a texture, or none for the "no texture" cell.
class TextureRow : public ListItem {
public:
    TextureRow(TextureListPane* pane, TextureEntry* texture);
    void SetName(const char* text);
    const char* GetName() const { return name_; }
    TextureEntry* GetTexture() const { return texture_; }
    void SetTexture(TextureEntry* texture) { texture_ = texture; }
    void SetSelected(int flag) override;
    void Draw() override;
    // The cell in pane coordinates (its top off the pane while scrolled away).
    void GetRect(RECT* out) const;
    // The thumbnail's 32 x 32 place in the cell.
    void GetThumbRect(RECT* out) const;
    int32_t cellLeft = 0;

private:
    TextureListPane* pane_;
    TextureEntry* texture_;
    char name_[64] = {};
};
