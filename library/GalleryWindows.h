// The galleries on screen: the gallery pop-up at the top of a library window (add a library
// file to the list, remove galleries from it, create a new gallery, show another one), the
// dialog that removes galleries, and the commands that show the current 2-D or 3-D gallery in
// its window, switch between the two and choose the gallery textures.
#pragma once
#include <cstdint>

#include "framework/GallerySteps.h"

class File;
class FrameWindow;
class GalleryList;
class LibraryWindow;
class Pane;


// The pop-up's entries, counted from 1; gallery i is entry kGalleryEntryFirst + i.
enum : int {
    kGalleryEntryAdd = 1,
    kGalleryEntryRemove = 2,
    kGalleryEntryCreate = 3,
    kGalleryEntryFirst = 5,
};

// The library window's tab strip (pane kind 'a'): the shared tab pages with "Gallery" first.
Pane* NewGalleryTabPane(LibraryWindow* owner);
// The rotate buttons under the preview (pane kind '4').
Pane* NewGalleryRotatePane(LibraryWindow* owner);
// The library window's gallery pop-up (pane kind '2').
Pane* NewGallerySelectorPane(LibraryWindow* owner);
// The entry of the pop-up the pane shows: the current gallery of the kind on show.
int GallerySelectorShownEntry(const LibraryWindow* owner);
// Carries out a pop-up entry for the window's kind of gallery. 0 done, -1 nothing done
// (cancelled, out of range, disabled).
int ChooseGalleryEntry(LibraryWindow* owner, int entry);

// A library file chosen in the open dialog goes into the list in name order; its index, or -1
// when the dialog was cancelled.
int AddGalleryFile(GalleryList* list, const char* title);
// "Remove galleries from the list": 1 after OK (the selected galleries, possibly none, are taken
// out and their files closed; *current follows), 0 after Cancel.
int UnloadGalleriesDialog(GalleryList* list, int32_t* current);

// File > Open of a library: one of the galleries is shown as that gallery in the front frame
// (a new untitled document's when no document is open); any other library is left unopened
// and -1 answered. 0 when shown; takes the file.
int OpenGalleryLibraryFile(File* file);
// Gallery `index` of the list in its window (gallery 0 when it cannot be shown). 0 when shown.
int Show3DGallery(int32_t index);
int Show2DGallery(int32_t index);
// Brings the window of the other kind of gallery to the front (shows it when it has none).
void ToggleMode();
// Makes texture gallery list `index` the current one when it is in range; 0 when it did.
int SelectTextureGallery(int32_t index);
// 3 while the 3-D gallery's window is the one in front, else 2.
int GalleryKindInFront();

// The frame's gallery commands (-140 to -142); 1 when the code was one of them.
int DoGalleryCommand(FrameWindow* frame, int32_t code);
// The Edit menu's view of the library window with the keyboard focus: 0 when none has it.
int LibraryEditStates(int* selection, int* paste);
