// The library window: an object library opened from File > Open shows in a floating window of
// its own, 204 pixels wide, with the grid of its items (LibraryItemGrid.h), the selected item's
// name (ItemNamePane.h) and a turning preview of it (LibraryPreviewPane.h). `LibraryWindow` is
// the window's controller that carries out the item commands on the file of its
// `LibraryDocument` (LibraryDocument.h), showing each item in the document's `LibraryScene`
// (LibraryScene.h). Every edit goes through LibraryIndex, which writes the changed library beside
// the old one and puts it in place only when whole.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/Commands.h"
#include "library/LibraryIndex.h"
#include "library/LibraryItemGrid.h"
#include "walkview/WalkWindow.h"

class ChunkStream;
class File;
class IconCache;
class ItemNamePane;
class K_Offscreen;
class LibraryScene;
class ModelObject;
class Pane;
class Window;

// The item commands.

// Pane kinds of the library window.
enum : int32_t {
    kLibraryPanePreview = '-',
    kLibraryPaneWalk = '.',
    kLibraryPaneGrid = '0',
    kLibraryPaneIndex = '1',
    kLibraryPaneSelector = '2',
    kLibraryPaneName = '3',
    kLibraryPaneRotate = '4',
    kLibraryPanePlaceholder = '5',
    kLibraryPaneTabs = 'a',
};

// The events the library window's panes and scene send about its grid (the other codes are the
// document's, DocumentEvents.h).
constexpr int32_t kLibraryGridEvent = 1003;

// The window's width.
constexpr int kLibraryWindowWidth = 204;

class LibraryWindow : public WalkWindow {
public:
    // The scene and file are the library document's; the window is the floating window.
    LibraryWindow(LibraryScene* scene, Window* window, File* file);

    void Init(void* owner) override;
    void Destroy() override;
    // The window's state: WindowNotify.
    void SetState(int32_t value) override;
    void SetTitle(const char* text) override;
    // The item index from the library's bytes; on success the grid is built from it again.
    int Transfer(ChunkStream* stream) override;
    // The window's panes by kind (the item index, kind '1', is no pane: null).
    Pane* CreatePane(int32_t kind);
    // The pane's place, cut from the window's content rectangle.
    void LayoutPane(int32_t kind, RECT* rect) const;
    // State 3 (the window exists): the panes go into it, the title is set and the first item
    // is shown; every state but 2 gives the window to the panes that draw in it.
    void WindowNotify(int32_t state);
    // The events the panes send (type, code): item commands, redraws and relayouts.
    void HandleEvent(void* sender, int32_t type, int32_t code, int32_t value) override;
    void Notify(void* sender, int32_t type, int32_t code, int32_t value) override;
    // The events the scene sends.
    void HandleDocumentEvent(int32_t type, int32_t code);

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
    // The tab strip and the gallery pop-up at the window's top; a pane that only keeps a place.
    Pane* tabs = nullptr;
    Pane* selector = nullptr;
    Pane* rotate = nullptr;
    Pane* placeholder = nullptr;
    // The root of the item shown.
    ModelObject* root = nullptr;
    // The icon caches this window's icons are read and built into; none: pictures of their own.
    IconCache* colourCache = nullptr;
    IconCache* monochromeCache = nullptr;
    LibraryScene* scene = nullptr;
    File* file = nullptr;
    bool threeD = false;

private:
    // The next show reloads the scene, even the empty one of -1.
    void ForgetShownItem() { shown_ = -2; }
    void RedrawPane(Pane* pane);
    void RelayoutPane(Pane* pane);
    // The root's colour is the lighting model's.
    void ColourRootFromPreferences();
    // The panes in the order the window holds them.
    std::vector<Pane*> PanesInOrder() const;
    // The scene's observer into the target at the observer's present view size.
    void RenderScene(K_Offscreen* target, int flagsOn, int flagsOff);
    // The preview's observer at the selected item's stored camera.
    void PlaceStoredCamera();
    int shown_ = -1;
    int iconsRendered_ = 0;
    int lastResult_ = 0;
    Window* frameWindow_ = nullptr;
};
