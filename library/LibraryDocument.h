// The open libraries: each is a `LibraryDocument` with its file, its scene and its window, opened
// from File > Open or shown as a gallery.
#pragma once

#include <vector>

class File;
class FrameWindow;
class LibraryScene;
class LibraryWindow;
class Pane;
class Window;

// One open library: its file, its scene and its window.
class LibraryDocument {
public:
    // Takes the file. Gallery kind 2 or 3 shows it as a 2-D or 3-D gallery (its title and
    // icon caches), 0 as a library opened from File > Open.
    explicit LibraryDocument(File* file, int galleryKind = 0);
    ~LibraryDocument();
    LibraryDocument(const LibraryDocument&) = delete;
    LibraryDocument& operator=(const LibraryDocument&) = delete;

    // Reads the library and shows its window. 0, or the reading's result (an alert said so).
    int Open();
    LibraryWindow* Controller() const { return controller_; }
    Window* GetWindow() const { return window_; }
    File* GetFile() const { return file_; }
    int GalleryKind() const { return galleryKind_; }
    // The library's own frame: it owns the window, and a gallery's is linked to the frame it
    // was shown from, whose menus, commands and page setup then serve it.
    FrameWindow* Frame() const { return frame_; }
    // Links a gallery's frame to `frame`'s target (unlinks it for null).
    void LinkTo(FrameWindow* frame);
    // The frame is going by itself (with the application's other frames): it is not the
    // library's to free any more.
    void FrameGoing();

private:
    File* file_;
    FrameWindow* frame_;
    int galleryKind_ = 0;
    LibraryScene* scene_ = nullptr;
    Window* window_ = nullptr;
    LibraryWindow* controller_ = nullptr;
};

// File > Open of a library: a library already open comes to the front, else a new library
// window. Takes the file. 0 when the library shows.
int OpenLibraryFile(File* file);
// The open libraries, oldest first.
const std::vector<LibraryDocument*>& OpenLibraries();
// Closes every library window (at shut-down).
void CloseLibraries();
// Closes one library window; the document is freed.
void CloseLibrary(LibraryDocument* library);
// The library shown as a gallery of the kind (2 or 3), or null.
LibraryDocument* ShownGallery(int galleryKind);
// Opens a gallery's library file (a copy of its file object is kept) in a window of its own. 0
// when it shows; the document goes to the open libraries.
int OpenGalleryDocument(const File* galleryFile, int galleryKind);

// The galleries on show serve `frame` (LinkGalleryFramesHook); null unlinks them.
void LinkGalleryFrames(FrameWindow* frame);

// A press in one of a library window's panes gives that library the keyboard (its grid), so the
// Edit menu acts on it and not on the design view behind it.
void GiveKeysToLibraryOf(const Pane* pane);
