// The Textures windoid of a design document: a grid of the document's textures (the first cell
// is the "no texture" choice) above a swatch that shows the selected one large with its name,
// image type, source and use, and a pop-up menu to add, remove and set up textures.
#pragma once
#include "media/panels/TextureListPane.h"
#include "media/panels/TexturePopupMenu.h"
#include "media/panels/TextureRow.h"
#include "media/panels/TextureSwatchPane.h"

class FrameWindow;
class Window;

// The Textures windoid of the frame's design document: how 3 shows it (made when missing), 4
// hides it. 0, or -1 when the frame holds no design document.
int ShowTexturesWindoid(FrameWindow* frame, int how);
Window* FindTexturesWindoid(FrameWindow* frame);
TextureListPane* FindTextureList(FrameWindow* frame);

// Installs the texture dialogs, the windoid's announcements (each texture added to a document
// gets its cell) and the Window menu's Textures item.
void InstallTexturePanes();
void RemoveTexturePanes();
