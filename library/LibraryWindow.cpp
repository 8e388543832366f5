/*
 * Runs the window that shows a library's items. Init makes the panes, WindowNotify hands them to
 * the frame window, and a selected item travels from the file through ReadItemBody into a memory
 * stream and then, through LoadItemIntoScene, into a freshly reset scene that the preview looks
 * at. Grid cells and index items share one numbering, so commands change both together, and shown_
 * remembers which number the scene holds. An edit has to call ForgetShownItem before ShowItem, or
 * a reused number would be taken for the item already shown. The grid's selection has to be set
 * before ShowItem too, because the stored camera is read from the selected item.
 */
#include "library/LibraryWindow.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/ClipboardStream.h"
#include "library/GalleryWindows.h"
#include "library/IconCache.h"
#include "library/ItemNamePane.h"
#include "library/LibraryPreviewPane.h"
#include "library/LibraryScene.h"
#include "library/LibraryWindowShared.h"
#include "model/DocumentEvents.h"
#include "model/ModelObject.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/File.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"
#include "walkview/PathObserver.h"

namespace {

// Paste and CanAcceptClipboard both test the clipboard's first word with this, so they agree on
// which contents count as an item.
bool IsItemKind(int32_t word)
{
    return word == kLibraryKindObject || word == kLibraryKindGroup || word == kLibraryKindFeature;
}

// Everything the clipboard holds; its mode and position are kept.
std::vector<uint8_t> ClipboardBytes(ChunkStream* clipboard)
{
    // A size that cannot be had stays 0, and a negative one is clamped to 0; either way the result
    // is an empty vector and the clipboard is not touched.
    int32_t size = 0;
    clipboard->GetSize(&size);
    std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
    if (bytes.empty())
        return bytes;
    // IsWriting gives the mode in the form SetMode takes, so it can be handed back unchanged after
    // the read.
    const int32_t mode = clipboard->IsWriting(), position = clipboard->GetPosition();
    clipboard->SetMode(0);
    clipboard->Seek(0);
    // A failed read gives no bytes at all rather than a part of them, and the mode and position
    // are still put back below.
    if (clipboard->TransferBytes(bytes.data(), size) != 0)
        bytes.clear();
    clipboard->SetMode(mode);
    clipboard->Seek(position);
    return bytes;
}

} // namespace

namespace {

// A pane that only keeps a place in the window's list: its layout is an empty rectangle.
class PlaceholderPane : public Pane {
public:
    // Pane kind and place do not matter here; the pane exists so that the window's pane list has
    // an entry between the name and the grid.
    PlaceholderPane() : Pane(0) {}
    void ComputeLayout(RECT* rect, POINT*, int, int) override
    {
        rect->right = rect->left;
        rect->bottom = rect->top;
    }
};

} // namespace

// Tabs, selector and grid are measured from the top, the rest from the bottom, so the grid takes
// up any change in height. For a rectangle from 0 to 500 the tabs get 0-25, the selector 25-45,
// the grid 45-309, the name 309-330, the preview 330-485 and the rotate buttons 485-500. Left and
// right stay as they came, and an unknown kind leaves the whole rectangle.
void LibraryWindow::LayoutPane(int32_t paneKind, RECT* r) const
{
    const LONG top = r->top, bottom = r->bottom;
    switch (paneKind) {
    case kLibraryPaneTabs:
        r->bottom = top + 25;
        break;
    case kLibraryPaneSelector:
        r->top = top + 25;
        r->bottom = top + 45;
        break;
    case kLibraryPaneGrid:
        r->top = top + 45;
        // In a window less than 236 high, bottom - 191 lies above the grid's top; the grid then
        // gets height 0 instead of a negative one.
        r->bottom = std::max<LONG>(r->top, bottom - 191);
        break;
    case kLibraryPaneName:
        r->top = bottom - 191;
        r->bottom = bottom - 170;
        break;
    case kLibraryPanePreview:
        r->top = bottom - 170;
        r->bottom = bottom - 15;
        break;
    case kLibraryPaneRotate:
        r->top = bottom - 15;
        break;
    default:
        break;
    }
}

// The observer may be null here, either without a scene or before the scene has made one; ShowItem
// takes the scene's current observer later.
LibraryWindow::LibraryWindow(LibraryScene* libraryScene, Window* hostWindow, File* libraryFile)
    : WalkWindow(libraryScene,
        libraryScene ? dynamic_cast<PathObserver*>(libraryScene->observer) : nullptr, hostWindow),
      scene(libraryScene), file(libraryFile), frameWindow_(hostWindow)
{
}

void LibraryWindow::Init(void* ownerObject)
{
    // This calls Controller::Init directly, past WalkWindow, because the panes of this window are
    // made below from its own list.
    Controller::Init(ownerObject);
    if (scene)
        scene->window = this;
    // The results can be dropped because CreatePane stores the panes in the window's members.
    // Their order in the frame comes from PanesInOrder, not from this list.
    for (int32_t paneKind :
        {kLibraryPanePreview, kLibraryPaneIndex, kLibraryPaneGrid, kLibraryPaneSelector,
            kLibraryPaneName, kLibraryPaneTabs, kLibraryPanePlaceholder, kLibraryPaneRotate})
        CreatePane(paneKind);
    // -1 stands for no item, so the first ShowItem(0) is not mistaken for one already done.
    shown_ = -1;
}

Pane* LibraryWindow::CreatePane(int32_t paneKind)
{
    switch (paneKind) {
    case kLibraryPanePreview: {
        auto* previewPane = new LibraryPreviewPane();
        previewPane->Init(0);
        // The target is given again in ShowItem, since the observer is replaced with each scene
        // reset.
        previewPane->SetTarget(this, observer);
        view = previewPane;
        return previewPane;
    }
    case kLibraryPaneGrid:
        return grid = new LibraryItemGrid(this);
    case kLibraryPaneIndex:
        // The item index is a member, filled by Transfer: no pane.
        return nullptr;
    case kLibraryPaneSelector:
        return selector = NewGallerySelectorPane(this);
    case kLibraryPaneName:
        return namePane = new ItemNamePane(this);
    case kLibraryPaneRotate:
        return rotate = NewGalleryRotatePane(this);
    case kLibraryPanePlaceholder:
        return placeholder = new PlaceholderPane();
    case kLibraryPaneTabs:
        return tabs = NewGalleryTabPane(this);
    default:
        // Kinds outside this window's own list are passed on, and no member here keeps the pane
        // that comes back.
        return CreatePaneByKind(paneKind);
    }
}

void LibraryWindow::Destroy()
{
    // The scene may have been given to another window by now; its link is cleared only if it still
    // points here, so that no event reaches a destroyed window.
    if (scene && scene->window == this)
        scene->window = nullptr;
    index.Destroy();
    for (Pane* p : {tabs, selector, rotate, placeholder, static_cast<Pane*>(grid),
             static_cast<Pane*>(namePane)})
        if (p)
            p->Destroy();
    // The members are cleared before the base class runs, so that HasItems, RedrawAll and the
    // event handlers find null instead of destroyed panes if they are reached from there.
    tabs = nullptr;
    selector = nullptr;
    rotate = nullptr;
    placeholder = nullptr;
    grid = nullptr;
    namePane = nullptr;
    WalkWindow::Destroy();
}

// Entries can be null, before Init or after Destroy, so callers test them before use.
std::vector<Pane*> LibraryWindow::PanesInOrder() const
{
    return {tabs, selector, static_cast<Pane*>(namePane), placeholder, static_cast<Pane*>(grid),
        static_cast<Pane*>(view), rotate};
}

void LibraryWindow::SetState(int32_t value)
{
    state = value;
    WindowNotify(value);
}

void LibraryWindow::WindowNotify(int32_t value)
{
    if (!frameWindow_)
        return;
    // In state 3 all panes are added in window order first; the loop further down then adds just
    // those of its four that are still unattached.
    if (value == 3) {
        for (Pane* p : PanesInOrder())
            if (p && !p->IsAttached())
                frameWindow_->AddPane(p);
        SetTitle(nullptr);
        if (HasItems()) {
            // The selection comes first: ShowItem uses the stored camera only when the item it
            // shows is the selected one.
            grid->Select(0);
            ShowItem(0);
        }
    }
    if (value != 2)
        // The panes that draw in the window have it, whatever came before.
        for (Pane* p : {tabs, static_cast<Pane*>(namePane), placeholder, static_cast<Pane*>(grid)})
            if (p && !p->IsAttached())
                frameWindow_->AddPane(p);
}

// The text passed in is ignored; the title depends on threeD alone, and the controller and the
// frame window get the same one.
void LibraryWindow::SetTitle(const char*)
{
    const char* text = threeD ? "3-D Galleries" : "2-D Galleries";
    Controller::SetTitle(text);
    if (frameWindow_)
        frameWindow_->SetTitle(text);
}

void LibraryWindow::RedrawAll()
{
    for (Pane* p : PanesInOrder())
        if (p && p->IsAttached())
            p->Refresh(kDrawWhole);
}

void LibraryWindow::RedrawPane(Pane* pane)
{
    if (pane && pane->IsAttached())
        pane->Refresh(kDrawWhole);
}

void LibraryWindow::RelayoutPane(Pane* pane)
{
    if (pane && pane->IsAttached())
        pane->AdjustToWindow();
}

int LibraryWindow::Transfer(ChunkStream* stream)
{
    // The grid is rebuilt only from an index that was read whole; after a failure it keeps the
    // cells it had.
    const int r = index.Transfer(stream);
    if (r == 0 && grid)
        grid->Rebuild(index);
    return r;
}

int LibraryWindow::ReadIndex()
{
    char path[1024] = {};
    file->GetFullPath(path);
    // The stored icons go into this window's caches (none: pictures of the items' own).
    IconCache* wasColour = CurrentColourIconCache();
    // The current caches are shared by all windows, so both are remembered here and put back after
    // the read, whether it succeeded or not.
    IconCache* wasMonochrome = CurrentMonochromeIconCache();
    SetCurrentIconCaches(colourCache, monochromeCache);
    lastResult_ = ReadLibraryFile(path, &index, this);
    SetCurrentIconCaches(wasColour, wasMonochrome);
    // A failed read may have filled part of the index, so it is emptied.
    if (lastResult_ != 0)
        index.Destroy();
    return lastResult_;
}

// Works on the root member, so root must already point into the present world when this is called;
// without a root or model preferences nothing changes.
void LibraryWindow::ColourRootFromPreferences()
{
    Preferences* preferences = scene ? scene->GetPreferences() : nullptr;
    ModelPreferences* model = preferences ? preferences->Model() : nullptr;
    if (root && model)
        root->SetColor(
            ModelColor{model->colour.red, model->colour.green, model->colour.blue}, 0xFFFF, 1);
}

void LibraryWindow::Notify(void* sender, int32_t type, int32_t code, int32_t value)
{
    // The rows the library window answers; the preview's own notices go on as a walk view's.
    const bool library = code == kLibraryGridEvent || code == kCodeLibraryItem
        || (type == kEventRedraw
            && (code == kCodeObjects || code == kCodeApply || code == kDocumentRedraw))
        || (type == kEventUpdate && (code == kCodeApply || code == kDocumentNew));
    // The type matters as well as the code: a redraw for kCodeObjects is handled here, while an
    // update with the same code goes on to the walk window.
    if (library)
        HandleEvent(sender, type, code, value);
    else
        WalkWindow::Notify(sender, type, code, value);
}

void LibraryWindow::HandleEvent(void*, int32_t type, int32_t code, int32_t)
{
    switch (type) {
    case kEventRemove:
        // The item pop-up's "Remove Object", after the person said so.
        if (code == kLibraryGridEvent)
            lastResult_ = DoCommand(kCommandDelete, 0);
        break;
    case kEventRedraw:
        if (code == kCodeObjects || code == kCodeApply || code == kDocumentRedraw)
            RedrawPane(view);
        else if (code == kLibraryGridEvent)
            RedrawPane(grid);
        else if (code == kCodeLibraryItem) {
            // A changed item shows in two places, its cell and the name below the grid.
            RedrawPane(grid);
            RedrawPane(namePane);
        }
        break;
    case kEventEdit:
        // "Change Name..." or a drop named the selected cell: the name goes into the file.
        if (code == kLibraryGridEvent)
            lastResult_ = DoCommand(kCommandRename, 0);
        break;
    case kEventUpdate:
        if (code == kLibraryGridEvent) {
            RelayoutPane(grid);
        } else if (code == kCodeApply) {
            // The observer's space is looked up before the redraw, so the preview is drawn from
            // the space the eye is now in.
            if (observer)
                observer->FindContainingSpace();
            RedrawPane(view);
        } else if (code == kDocumentNew) {
            RelayoutPane(grid);
            RelayoutPane(view);
            RelayoutPane(selector);
        }
        break;
    default:
        break;
    }
}

// Cases run into one another on purpose. An update with kCodeApply applies the preferences,
// redraws the preview, looks up the observer's space and then redraws again with that space known;
// add, remove and edit join at the lookup, and a redraw joins at the last step. The "done" events
// return before any of this.
void LibraryWindow::HandleDocumentEvent(int32_t type, int32_t code)
{
    Preferences* preferences = scene ? scene->GetPreferences() : nullptr;
    switch (type) {
    case kEventDone:
        if (code == kDocumentRead) {
            if (HasItems()) {
                grid->Select(0);
                RelayoutPane(grid);
                // Icons are built before the item is shown, because the camera that ShowItem
                // places is stored with the icon.
                BuildMissingIcons();
                ShowItem(0);
            }
        } else if (code == kDocumentNew) {
            // A new scene has a new world, so the root is taken again before it is coloured; the
            // old pointer would lead into a released world.
            root = scene && scene->world ? scene->world->root : nullptr;
            ColourRootFromPreferences();
            ApplyPreferences(preferences, 1);
        } else if (code == kCodeApply) {
            ApplyPreferences(preferences, 1);
        }
        return;
    case kEventUpdate:
        if (code == kLibraryGridEvent) {
            RelayoutPane(grid);
        } else if (code == kCodeApply) {
            ApplyPreferences(preferences, 1);
            RedrawPane(view);
        } else if (code == kDocumentRead) {
            ApplyPreferences(preferences, 1);
        } else if (code == kDocumentNew) {
            ColourRootFromPreferences();
            ApplyPreferences(preferences, 1);
        }
        [[fallthrough]];
    case kEventAdd:
    case kEventRemove:
    case kEventEdit:
        if (observer)
            observer->FindContainingSpace();
        [[fallthrough]];
    case kEventRedraw:
        if (code == kCodeObjectSetting || code == kCodeObjects || code == kCodeApply
            || code == kDocumentRedraw)
            RedrawPane(view);
        else if (code == kLibraryGridEvent)
            RedrawPane(grid);
        return;
    default:
        return;
    }
}

// Objects are added to the root as they are read, so after an error the ones before it stay in the
// scene. The caller must have reset the scene, taken its observer and opened the texture transfer
// on this stream.
int LibraryWindow::LoadItemIntoScene(ChunkStream* body)
{
    body->SetMode(0);
    body->Seek(0);
    int32_t shownKind = 0;
    // The leading kind word is read to get past it to the first chunk; its value is not used,
    // since the chunk tags decide how things are read.
    if (body->TransferValue(&shownKind, kValueInt32) != 0)
        return kLibraryBadSource;
    ModelObject* rootObject = scene && scene->world ? scene->world->root : nullptr;
    if (!rootObject)
        return -4;
    bool first = true;
    Fixed offset[3] = {0, 0, 0};
    int r = 0;
    while (r == 0) {
        // Tag 0 means both the end of the body and a chunk that could not be read; the chunk error
        // tells them apart. Tags not handled below are skipped by the EndChunk at the bottom of
        // the loop.
        const int32_t tag = body->NextChunk();
        if (tag == 0) {
            if (body->GetChunkError() != 0)
                r = kLibraryDamaged;
            break;
        }
        if (tag == MakeTag("TXTB")) {
            // The textures the objects name; a table that cannot be read ends the item.
            if (TextureIO::StreamTable(body) != 0) {
                body->EndChunk();
                break;
            }
        } else if (tag == kLibraryKindObject || tag == kLibraryKindGroup || tag == MakeTag("MESH")) {
            ModelObject* object = scene->world->NewObject();
            if (!object) {
                body->EndChunk();
                r = -4;
                break;
            }
            object->Init(scene->world);
            r = tag == kLibraryKindGroup ? object->TransferGroup(body) : object->Transfer(body);
            if (r != 0) {
                // The object is not yet a child of the root here, so it has to be destroyed by
                // hand.
                object->Destroy();
                body->EndChunk();
                break;
            }
            if (first) {
                // The first object stands on z = 0 with its middle over the origin, seen from
                // in front.
                const int16_t* b = object->worldBounds;
                // Bounds hold the three minimums and then the three maximums. Shifting the sum by
                // 15 instead of 16 halves it in 16.16 fixed point and keeps an odd half: x from
                // 100 to 300 gives -200, so the object then spans -100 to 100. For z the minimum
                // alone is taken away, which puts the underside at 0.
                offset[0] = -(Fixed(b[0] + b[3]) << 15);
                offset[1] = -(Fixed(b[1] + b[4]) << 15);
                offset[2] = -(Fixed(b[2]) << 16);
                // Without a stored camera the eye stands in front at half the object's height,
                // far enough back for the whole of it.
                const int extent = std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2], 1});
                // The distance is three times the largest side but at least 120. An object 100 by
                // 80 by 60 puts the eye at y = -300, z = 30; one with a largest side of 20 would
                // give 60, so 120 is used.
                const int16_t at[3] = {0, int16_t(-std::max(120, 3 * extent)), int16_t((b[5] - b[2]) / 2)};
                observer->SetPosition(at);
                observer->SetAngles(0, 0, 0);
                first = false;
            }
            // The first object's offset moves the later ones too, so the objects of an item keep
            // their places relative to each other.
            object->Translate(offset[0], offset[1], offset[2]);
            rootObject->AddChild(object);
        }
        body->EndChunk();
    }
    // Done once after the loop, when the children are all in the tree, and also after an error for
    // those that were added.
    rootObject->ClearUnit();
    rootObject->RelightTree();
    return r;
}

// Item -1 shows an empty scene. The order inside is fixed: reset, new observer and root, load,
// preferences, camera, and last the observer's space, which depends on where the eye ended up.
void LibraryWindow::ShowItem(int item)
{
    if (item == shown_ || !scene)
        return;
    shown_ = item;
    if (scene->ResetScene() != 0)
        return;
    // The reset destroyed the old observer and released the old world, so both members are renewed
    // before anything below uses them.
    observer = dynamic_cast<PathObserver*>(scene->observer);
    root = scene->world ? scene->world->root : nullptr;
    if (view) {
        view->SetTarget(this, observer);
        // The new observer gets the preview's view size; without it nothing is projected into
        // the preview and it stays black.
        view->LayoutChanged();
    }
    ChunkStream body(1);
    if (item >= 0 && index.ReadItemBody(file, item, &body) == 0) {
        // The item's textures go into the scene's own list.
        TextureIO::BeginTransfer(&body, &scene->textures);
        LoadItemIntoScene(&body);
        TextureIO::EndLibraryTransfer(&body);
    }
    ApplyPreferences(scene->GetPreferences(), 1);
    // This comes after the load because it replaces the default eye set there. PlaceStoredCamera
    // reads the selected item's icon, so for any other item it would place the wrong camera.
    if (grid && item >= 0 && item == grid->GetSelected())
        PlaceStoredCamera();
    if (observer)
        observer->FindContainingSpace();
}

bool LibraryWindow::CanAcceptClipboard() const
{
    ChunkStream* clipboard = GetClipboardStream();
    if (!clipboard)
        return false;
    int32_t size = 0;
    clipboard->GetSize(&size);
    // The kind word takes four bytes; anything shorter cannot name an item.
    if (size < 4)
        return false;
    const int32_t mode = clipboard->IsWriting(), position = clipboard->GetPosition();
    clipboard->SetMode(0);
    clipboard->Seek(0);
    int32_t word = 0;
    const bool read = clipboard->TransferValue(&word, kValueInt32) == 0;
    clipboard->SetMode(mode);
    clipboard->Seek(position);
    return read && IsItemKind(word);
}

const LibraryIcon* LibraryWindow::ItemIcon(int item) const
{
    // The cast gives null for a missing item or one that cannot hold an icon. The result points at
    // the icon itself, not a copy, so it should not be kept across a change to the index.
    auto* iconItem = dynamic_cast<LibraryIconItem*>(index.GetItem(item));
    return iconItem && iconItem->HasIcon() ? &iconItem->GetIcon() : nullptr;
}

void LibraryWindow::PlaceStoredCamera()
{
    const LibraryIcon* icon = ItemIcon(grid ? grid->GetSelected() : -1);
    // Without a stored icon the observer stays where LoadItemIntoScene put it.
    if (!icon || !observer)
        return;
    const int16_t at[3] = {icon->cameraPosition.x, icon->cameraPosition.y, icon->cameraPosition.z};
    observer->SetPosition(at);
    observer->SetAngles(icon->cameraOrientation.x, icon->cameraOrientation.y,
        icon->cameraOrientation.z);
}

// A case that breaks ends at the bottom, where the result is stored and a failure is shown to the
// user. One that returns skips this: a -1 for nothing to do raises no alert, and cut and duplicate
// return because the commands they call have already reported.
int LibraryWindow::DoCommand(int32_t code, int32_t modifiers)
{
    ChunkStream* clipboard = GetClipboardStream();
    const int selected = grid ? grid->GetSelected() : -1;
    int r = 0;
    switch (code) {
    case kCommandCopy: {
        if (!HasItems() || !clipboard || selected < 0)
            return -1;
        // The clipboard keeps what it held unless the copy is whole.
        ChunkStream copy(1);
        if ((r = index.ReadItemBody(file, selected, &copy)) != 0)
            break;
        int32_t size = 0;
        copy.GetSize(&size);
        std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
        copy.SetMode(0);
        copy.Seek(0);
        if (size > 0 && copy.TransferBytes(bytes.data(), size) != 0) {
            r = kLibraryDamaged;
            break;
        }
        // Reached only once the whole item is in memory; from here the old contents are dropped.
        // The item's kind word comes first, which is what Paste looks for.
        clipboard->SetMode(1);
        clipboard->Seek(0);
        clipboard->SetSize(0);
        if (size > 0)
            r = clipboard->TransferBytes(bytes.data(), size);
        break;
    }
    case kCommandPaste: {
        if (!clipboard || !grid)
            return -1;
        int32_t size = 0;
        clipboard->GetSize(&size);
        if (size < 4)
            return -1;
        const int32_t mode = clipboard->IsWriting(), position = clipboard->GetPosition();
        clipboard->SetMode(0);
        clipboard->Seek(0);
        int32_t word = 0;
        clipboard->TransferValue(&word, kValueInt32);
        if (!IsItemKind(word)) {
            clipboard->SetMode(mode);
            clipboard->Seek(position);
            return -1;
        }
        // The new cell gives the position for the item, so it is added before the file is changed
        // and has to be taken away again if the insert fails.
        const int at = grid->AddCell();
        // Reading the kind word moved the position on by four bytes; the insert needs the body
        // from its start.
        clipboard->Seek(0);
        r = index.InsertItem(file, at, clipboard);
        clipboard->SetMode(mode);
        clipboard->Seek(position);
        if (r != 0) {
            // This counts on the new cell being the selected one; the earlier selection is then
            // restored.
            grid->DeleteSelectedCell();
            grid->Select(selected);
            break;
        }
        // The name is made after the insert, because it is taken from the item now in the index.
        grid->Cell(at)->name = CellName(index.GetItem(at), index.GetCount());
        ForgetShownItem();
        // The item is in the library whether or not its icon could be written with it; an icon
        // left unwritten is built again the next time the library opens.
        BuildIcon(at);
        // Forgotten a second time in case building the icon left this number in shown_. ShowItem
        // then reloads the item and can use the camera stored with its new icon.
        ForgetShownItem();
        ShowItem(at);
        break;
    }
    case kCommandDelete: {
        if (!HasItems() || selected < 0)
            return -1;
        // The file comes first: if it cannot be changed, the cell stays and grid and index still
        // match.
        if ((r = index.DeleteItem(file, selected)) != 0)
            break;
        grid->DeleteSelectedCell();
        // Later items move down a number. If item 1 was shown and is deleted, the next one becomes
        // item 1, and ShowItem(1) would otherwise return at once.
        ForgetShownItem();
        if (HasItems()) {
            // If the deletion left nothing selected, -1 becomes 0 and the first item is chosen.
            grid->Select(std::max(grid->GetSelected(), 0));
            ShowItem(grid->GetSelected());
        } else {
            // An empty scene: the window takes its new root, and the preview shows it.
            ShowItem(-1);
            // The scene passes this pair of codes to the window alone, where HandleDocumentEvent
            // takes the new root, colours it and applies the preferences.
            if (scene)
                scene->HandleEvent(kEventDone, kDocumentNew);
            HandleEvent(this, kEventRedraw, kCodeApply, 0);
        }
        break;
    }
    case kCommandCut: {
        if (!HasItems() || !clipboard || selected < 0)
            return -1;
        // A cut whose removal fails leaves the clipboard as it was too.
        const std::vector<uint8_t> held = ClipboardBytes(clipboard);
        // Copy runs first, so an item is not removed before it is whole on the clipboard.
        if ((r = DoCommand(kCommandCopy, modifiers)) != 0)
            return r;
        if ((r = DoCommand(kCommandDelete, modifiers)) != 0) {
            clipboard->SetMode(1);
            clipboard->Seek(0);
            clipboard->SetSize(0);
            // TransferBytes takes one non-const pointer for reading and writing alike; in writing
            // mode the held bytes are its source, hence the cast.
            if (!held.empty())
                clipboard->TransferBytes(const_cast<uint8_t*>(held.data()), int32_t(held.size()));
            clipboard->SetMode(0);
            clipboard->Seek(0);
        }
        return r;
    }
    case kCommandDuplicate:
        if ((r = DoCommand(kCommandCopy, modifiers)) != 0)
            return r;
        // The duplicate travels over the clipboard, so the copied item replaces what was there.
        return DoCommand(kCommandPaste, modifiers);
    case kCommandRename: {
        const LibraryGridCell* cell = grid ? grid->Cell(selected) : nullptr;
        if (!cell)
            return -1;
        // The name is taken from the grid cell, so whoever sends this command must have put the
        // new name there first.
        r = index.RenameItem(file, selected, cell->name.c_str());
        break;
    }
    default:
        // An unknown command counts as done and leaves lastResult_ alone.
        return 0;
    }
    lastResult_ = r;
    if (r != 0) {
        // The file and the index are as they were; the user hears why the edit did not happen.
        char path[1024] = {};
        file->GetFullPath(path);
        // A path of up to 1023 characters leaves over 300 for the reason, and snprintf cuts off
        // anything beyond the buffer.
        char text[1400];
        std::snprintf(text, sizeof text, "The library \"%s\" was not changed: %s", path,
            LibraryResultText(r));
        AlertBox(text);
    }
    return r;
}
