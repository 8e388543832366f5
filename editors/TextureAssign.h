// Textures given to objects by dragging them from the document's Textures windoid: the source
// side a design canvas recognises, and the assignment it carries out on the selection.
#pragma once

class DesignDocument;
class TextureEntry;

// A pane that can be dragged from with a texture (the Textures windoid's grid). The texture is
// null for the "no texture" choice; `Dragging` tells a real texture row from a miss.
class TextureDragSource {
public:
    virtual ~TextureDragSource() = default;
    virtual bool Dragging() const = 0;
    virtual TextureEntry* DraggedTexture() const = 0;
};

// Gives every selected object of the document (a selected group's members too) the texture on
// `side` (0 inside, 2 outside, 1 both; null takes the texture off). Answers how many objects
// changed; a changed document is marked so.
int ApplyTextureToSelection(DesignDocument* document, TextureEntry* texture, int side);
