// The library window: an object library opened from File > Open shows in a floating window of
// its own, 204 pixels wide, with the grid of its items, the selected item's name and a turning
// preview of it. `LibraryDocument` is one open library (its file, scene and window),
// `LibraryScene` the model rebuilt for each item shown, `LibraryWindow` the window's controller
// that carries out the item commands on the file. Every edit goes through LibraryIndex, which
// writes the changed library beside the old one and puts it in place only when whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/LibraryIndex.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindow.h"

class File;
class IconCache;
class K_Offscreen;
class LibraryWindow;
class ModelObject;

// The item commands.
constexpr int32_t kLibraryCopy = MakeTag("COPY");
constexpr int32_t kLibraryCut = MakeTag("CUTT");
constexpr int32_t kLibraryPaste = MakeTag("PAST");
constexpr int32_t kLibraryClear = MakeTag("CLER");
constexpr int32_t kLibraryDuplicate = MakeTag("DUPL");
constexpr int32_t kLibraryRename = MakeTag("NNAM");

// Pane kinds of the library window.
enum : int32_t {
    kLibraryPanePreview = '-',
    kLibraryPaneGrid = '0',
    kLibraryPaneSelector = '2',
    kLibraryPaneName = '3',
    kLibraryPaneRotate = '4',
};

// The window's width, and the grid's geometry.
constexpr int kLibraryWindowWidth = 204;
constexpr int kLibraryGridColumns = 3;
constexpr int kLibraryGridRowHeight = 68;
constexpr int kLibraryIconSize = 50;

// The pane's place in the window's content rectangle, by pane kind.
void LibraryPaneRect(int32_t kind, RECT* rect);

// The model an item is shown in: a world and an observer made anew for each item.
class LibraryScene : public Document {
public:
    // The old world and observer go; a new, empty world with its root and an observer in it.
    // 0, or -4 when they could not be had.
    int ResetScene();
};

// A cell shows its item's icon (kept by the item in the index) and name.
struct LibraryGridCell {
    std::string name;
    bool selected = false;
    // Built in this session and not yet written into the library.
    bool iconToSave = false;
};

// A press in one of a library window's panes gives that library the keyboard (its grid), so the
// Edit menu acts on it and not on the design view behind it.
void GiveKeysToLibraryOf(const Pane* pane);

class LibraryItemGrid : public Pane {
public:
    explicit LibraryItemGrid(LibraryWindow* owner);
    // One cell per item of the index, in order; an unnamed item is "Object %i".
    void Rebuild(const LibraryIndex& index);
    // A new cell at the selection (at 0 when nothing is selected), selected. Its index.
    int AddCell();
    // The selected cell goes; the one before it becomes selected.
    void DeleteSelectedCell();
    int GetSelected() const { return selected_; }
    void Select(int index);
    int CellCount() const { return int(cells_.size()); }
    LibraryGridCell* Cell(int index);
    // The cell under a pane point, or -1.
    int HitCell(int x, int y) const;
    // The cell's rectangle in the pane; empty when it is scrolled out of sight.
    RECT CellRect(int index) const;

    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int x, int y, int flags) override;
    int KeyDown(int key, int modifiers) override;
    void MouseMoved(int x, int y, int flags) override;
    // A design view that takes a dragged item asks for it with 'COPY'; the Edit menu's Copy,
    // Cut, Paste, Duplicate and Delete (asked first) come here while the grid has the keys.
    int DoCommand(int32_t code, int32_t arg) override;
    void DrawDragFeedback(int x, int y) override;
    // The icon's 50 x 50 place in a cell's rectangle.
    RECT IconRect(const RECT& cell) const;
    // 1/256 turns the selected item's camera was rotated by (reset when another is selected).
    int rotation = 0;

private:
    int ColumnWidth() const;
    // Keeps the selected cell's row in sight.
    void ScrollToSelected();
    // The item pop-up: rename or remove the cell.
    void ItemMenu(int x, int y);
    // "Are you sure...?", then the selected item goes from the library. True when it went.
    bool RemoveSelectedAsked();

    LibraryWindow* owner_;
    std::vector<LibraryGridCell> cells_;
    int selected_ = -1;
    int firstRow_ = 0;
};

class ItemNamePane : public Pane {
public:
    explicit ItemNamePane(LibraryWindow* owner) : owner_(owner) {}
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int, int, int) override { GiveKeysToLibraryOf(this); }
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseMoved(int x, int y, int flags) override;

private:
    LibraryWindow* owner_;
};

// The preview: a walk view of the scene, with its keys but without mouse navigation.
class LibraryPreviewPane : public WalkView {
public:
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void MouseDown(int, int, int) override { GiveKeysToLibraryOf(this); }
    void MouseUp(int, int, int) override {}
    void MouseMoved(int x, int y, int flags) override;
    int AcceptsDrop(Pane*) override { return 0; }
};

class LibraryWindow : public WalkWindow {
public:
    // The scene and file are the library document's; the window is the floating window.
    LibraryWindow(LibraryScene* scene, Window* window, File* file);

    void Init(void* owner) override;
    void Destroy() override;
    void SetState(int32_t value) override;
    void SetTitle(const char* text) override;

    // Reads the item index from the library file and builds the grid from it.
    int ReadIndex();
    // 0 done, -1 nothing to do, else the library's result (the file and the index unchanged).
    int DoCommand(int32_t code, int32_t modifiers);
    // The item's objects in a fresh scene; nothing when it is shown already.
    void ShowItem(int index);
    // The item body's chunks (kind word first) into the scene's root.
    int LoadItemIntoScene(ChunkStream* body);
    bool HasItems() const { return grid && grid->CellCount() > 0; }
    // Whether the object clipboard holds what Paste adds as an item (objects, a group or
    // features); its mode and position are kept.
    bool CanAcceptClipboard() const;
    // The item's icon and camera, or null while it has none.
    const LibraryIcon* ItemIcon(int item) const;
    // Renders the item's icon (colour and monochrome) and its preview camera from its objects,
    // into the current icon caches or pictures of the item's own, and writes them into the
    // library unless it is read-only or `store` is false. Nothing when the item has an icon
    // already. 0, or the library's result.
    int BuildIcon(int item, bool store = true);
    // Every item without an icon gets one, under the progress window.
    void BuildMissingIcons();
    // The rotate buttons: the camera turns about the item's centre by 4/256 of a turn, left
    // (direction 0) or right (1).
    void RotateItem(int direction);
    // The icons rendered since the window opened.
    int IconsRendered() const { return iconsRendered_; }
    // What the last command or read found wrong, for the user.
    int LastResult() const { return lastResult_; }
    int ShownItem() const { return shown_; }
    // Redraws the panes that show the selection.
    void RedrawAll();

    LibraryIconList index;
    LibraryItemGrid* grid = nullptr;
    ItemNamePane* namePane = nullptr;
    // The tab strip and the gallery pop-up at the window's top.
    Pane* tabs = nullptr;
    Pane* selector = nullptr;
    Pane* rotate = nullptr;
    // The icon caches this window's icons are read and built into; none: pictures of their own.
    IconCache* colourCache = nullptr;
    IconCache* monochromeCache = nullptr;
    LibraryScene* scene = nullptr;
    File* file = nullptr;
    bool threeD = false;

private:
    // The next show reloads the scene, even the empty one of -1.
    void ForgetShownItem() { shown_ = -2; }
    // The scene's observer into the target at the observer's present view size.
    void RenderScene(K_Offscreen* target, int flagsOn, int flagsOff);
    // The preview's observer at the selected item's stored camera.
    void PlaceStoredCamera();
    int shown_ = -1;
    int iconsRendered_ = 0;
    int lastResult_ = 0;
    Window* frameWindow_ = nullptr;
};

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

private:
    File* file_;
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
