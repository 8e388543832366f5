// The Textures windoid of a design document: a grid of the document's textures (the first cell
// is the "no texture" choice) above a swatch that shows the selected one large with its name,
// image type, source and use, and a pop-up menu to add, remove and set up textures.
#pragma once
#include "media/panels/TextureListPane.h"
#include "media/panels/TexturePopupMenu.h"
#include "media/panels/TextureRow.h"
#include "media/panels/TextureSwatchPane.h"

class DesignDocument;
class FrameWindow;
class TextureEntry;
class Window;

// The Textures windoid of the frame's design document: how 3 shows it (made when missing), 4
// hides it. 0, or -1 when the frame holds no design document.
int ShowTexturesWindoid(FrameWindow* frame, int how);
Window* FindTexturesWindoid(FrameWindow* frame);
TextureListPane* FindTextureList(FrameWindow* frame);

// A texture added to the document (the owner): the cell of it in the document's windoids.
void AnnounceTexture(void* owner, TextureEntry* entry);
// The cell selected in the Textures windoid bound to the document: false when there is none.
bool ChosenTextureOf(DesignDocument* document, TextureEntry** texture);
// The document's current texture: the one selected in the Textures windoid bound to it.
TextureEntry* SelectedTextureOf(DesignDocument* document);

// Installs the Window menu's Textures item.
void InstallTexturePanes();
void RemoveTexturePanes();
