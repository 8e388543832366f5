#include "library/LibraryWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/ClipboardStream.h"
#include "framework/Dialogs.h"
#include "framework/Framework.h"
#include "library/Galleries.h"
#include "library/GalleryWindows.h"
#include "library/IconCache.h"
#include "model/ModelObject.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/LightList.h"
#include "platform/Preferences.h"
#include "platform/Path.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "walkview/PathObserver.h"

namespace {

constexpr RGB16 kLibraryGridGrey{0xB000, 0xB000, 0xB000};
constexpr RGB16 kLibraryNameGrey{0xBF00, 0xBF00, 0xBF00};
constexpr RGB16 kLibraryShadow{0x451F, 0x451F, 0x451F};
constexpr RGB16 kLibraryBlack{0, 0, 0};
constexpr RGB16 kLibraryWhite{0xFFFF, 0xFFFF, 0xFFFF};

std::vector<LibraryDocument*>& Libraries()
{
    static std::vector<LibraryDocument*> open;
    return open;
}

bool IsItemKind(int32_t word)
{
    return word == kLibraryKindObject || word == kLibraryKindGroup || word == kLibraryKindFeature;
}

// The cell's label: the item's name, else "Object %i" with its place counted from 1.
std::string CellName(const LibraryItem* item, int position)
{
    if (item && item->GetName())
        return item->GetName();
    char text[32];
    std::snprintf(text, sizeof text, "Object %i", position);
    return text;
}

// The text cut to the width with "..." when it does not fit.
std::string FitText(const std::string& text, int width)
{
    if (GetTextWidth(text.c_str(), 0, int(text.size())) <= width)
        return text;
    std::string cut = text;
    while (!cut.empty() && GetTextWidth((cut + "...").c_str(), 0, int(cut.size() + 3)) > width)
        cut.pop_back();
    return cut + "...";
}

// Everything the clipboard holds; its mode and position are kept.
std::vector<uint8_t> ClipboardBytes(ChunkStream* clipboard)
{
    int32_t size = 0;
    clipboard->GetSize(&size);
    std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
    if (bytes.empty())
        return bytes;
    const int32_t mode = clipboard->IsWriting(), position = clipboard->GetPosition();
    clipboard->SetMode(0);
    clipboard->Seek(0);
    if (clipboard->TransferBytes(bytes.data(), size) != 0)
        bytes.clear();
    clipboard->SetMode(mode);
    clipboard->Seek(position);
    return bytes;
}

} // namespace

void LibraryPaneRect(int32_t kind, RECT* r)
{
    const LONG top = r->top, bottom = r->bottom;
    switch (kind) {
    case kLibraryPaneGrid:
        r->top = top + 45;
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

// ---------------------------------------------------------------------------------------------
// The scene

int LibraryScene::ResetScene()
{
    DestroyObserver();
    if (world) {
        world->Release();
        world = nullptr;
    }
    world = NewWorld();
    if (!world || world->Attach(this) != 0)
        return -4;
    observer = NewObserver();
    if (!observer || observer->Init(world) != 0)
        return -4;
    observer->notifyTarget = this;
    // The root is the space the item stands in: its colour is the lighting model's (white
    // unless changed), and the item is lit by the model's lights; without them all is black.
    Preferences* preferences = GetPreferences();
    if (ModelPreferences* model = preferences ? preferences->Model() : nullptr)
        world->root->SetColor(ModelColor{model->colour.red, model->colour.green, model->colour.blue},
            0xFFFF, 1);
    if (LightList* model = preferences && preferences->Model() ? preferences->Model()->lights : nullptr) {
        if (!world->root->lights)
            world->root->lights = LightList::Create();
        if (world->root->lights)
            model->CopyTo(world->root->lights);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The grid

LibraryItemGrid::LibraryItemGrid(LibraryWindow* owner) : Pane(0), owner_(owner)
{
    // A design view that takes a drop tells a library item (kind 1) by the source's kind.
    SetWindoidKind(1);
}

void LibraryItemGrid::Rebuild(const LibraryIndex& index)
{
    cells_.clear();
    for (int32_t i = 0; i < index.GetCount(); ++i)
        cells_.push_back({CellName(index.GetItem(i), i + 1), false});
    selected_ = cells_.empty() ? -1 : std::clamp(selected_, 0, CellCount() - 1);
    if (selected_ >= 0)
        cells_[size_t(selected_)].selected = true;
    firstRow_ = 0;
}

int LibraryItemGrid::AddCell()
{
    if (selected_ >= 0 && selected_ < CellCount())
        cells_[size_t(selected_)].selected = false;
    selected_ = std::max(selected_, 0);
    cells_.insert(cells_.begin() + selected_, LibraryGridCell{});
    cells_[size_t(selected_)].selected = true;
    return selected_;
}

void LibraryItemGrid::DeleteSelectedCell()
{
    if (selected_ < 0 || selected_ >= CellCount())
        return;
    cells_.erase(cells_.begin() + selected_);
    selected_ = cells_.empty() ? -1 : std::max(0, selected_ - 1);
    for (size_t i = 0; i < cells_.size(); ++i)
        cells_[i].selected = int(i) == selected_;
}

void LibraryItemGrid::Select(int index)
{
    if (cells_.empty()) {
        selected_ = -1;
        return;
    }
    selected_ = std::clamp(index, 0, CellCount() - 1);
    for (size_t i = 0; i < cells_.size(); ++i)
        cells_[i].selected = int(i) == selected_;
    ScrollToSelected();
}

LibraryGridCell* LibraryItemGrid::Cell(int index)
{
    return index >= 0 && index < CellCount() ? &cells_[size_t(index)] : nullptr;
}

int LibraryItemGrid::ColumnWidth() const
{
    return std::max<int>(1, (visibleRect_.right - visibleRect_.left - 16) / kLibraryGridColumns);
}

RECT LibraryItemGrid::CellRect(int index) const
{
    const int row = index / kLibraryGridColumns;
    if (row < firstRow_)
        return RECT{0, -32000, 0, -32000};
    const int w = ColumnWidth();
    RECT r;
    r.top = visibleRect_.top + kLibraryGridRowHeight * (row - firstRow_);
    r.bottom = r.top + kLibraryGridRowHeight;
    r.left = visibleRect_.left + (index % kLibraryGridColumns) * w;
    r.right = index % kLibraryGridColumns == kLibraryGridColumns - 1 ? visibleRect_.right - 1
                                                                     : r.left + w;
    return r;
}

int LibraryItemGrid::HitCell(int x, int y) const
{
    for (int i = firstRow_ * kLibraryGridColumns; i < CellCount(); ++i) {
        const RECT r = CellRect(i);
        if (r.top >= visibleRect_.bottom)
            break;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

void LibraryItemGrid::ScrollToSelected()
{
    if (selected_ < 0)
        return;
    const int rows = std::max<int>(1, (visibleRect_.bottom - visibleRect_.top) / kLibraryGridRowHeight);
    const int row = selected_ / kLibraryGridColumns;
    if (row < firstRow_)
        firstRow_ = row;
    else if (row >= firstRow_ + rows)
        firstRow_ = row - rows + 1;
}

void LibraryItemGrid::ComputeLayout(RECT* rect, POINT*, int, int)
{
    LibraryPaneRect(kLibraryPaneGrid, rect);
}

void LibraryItemGrid::Draw(int kind, int, int)
{
    if (kind < 1 || kind > 8 || !hwnd_ || BeginDraw() != 0)
        return;
    const RECT all = visibleRect_;
    PortSetPenMode(7);
    PortSetPattern(1);
    PortSetForeColor(kLibraryGridGrey);
    PortPaintRect(&all);
    PortSetForeColor(kLibraryBlack);
    PortMoveTo(all.right - 1, all.top);
    PortLineTo(all.right - 1, all.bottom);
    PortSelectFont(1, 9, 1);
    const int w = ColumnWidth();
    for (int i = firstRow_ * kLibraryGridColumns; i < CellCount(); ++i) {
        const RECT cell = CellRect(i);
        if (cell.top >= all.bottom)
            break;
        const LibraryGridCell& c = cells_[size_t(i)];
        if (c.selected) {
            PortSetForeColor(kLibraryBlack);
            PortPaintRect(&cell);
        }
        // The icon: 50 x 50, centred in the column, from 65 to 15 pixels above the bottom.
        const RECT icon = IconRect(cell);
        PortSetForeColor(kLibraryWhite);
        PortPaintRect(&icon);
        if (const LibraryIcon* built = owner_->ItemIcon(i)) {
            // Screens of fewer than 4 bits per pixel show the monochrome icon.
            const bool colour = GetDepth() > 3 && built->colourPicture;
            K_Offscreen* picture = colour ? built->colourPicture : built->monochromePicture;
            const RECT& from = colour ? built->colourRect : built->monochromeRect;
            if (picture && GetCurrentDC())
                if (HDC source = picture->AcquireDC(nullptr))
                    BitBlt(GetCurrentDC(), icon.left, icon.top, kLibraryIconSize, kLibraryIconSize,
                        source, from.left, from.top, SRCCOPY);
        }
        PortSetForeColor(kLibraryBlack);
        RECT frame{icon.left - 1, icon.top - 1, icon.right + 1, icon.bottom + 1};
        PortFrameRect(&frame);
        PortSetForeColor(kLibraryShadow);
        PortMoveTo(frame.right, frame.top + 1);
        PortLineTo(frame.right, frame.bottom);
        PortLineTo(frame.left + 1, frame.bottom);
        // The name, centred in the 13 pixels above the cell's bottom.
        RECT label{cell.left + 2, cell.bottom - 13, cell.right - 2, cell.bottom};
        PortSetForeColor(kLibraryNameGrey);
        PortPaintRect(&label);
        const std::string shown = FitText(c.name, w - 4);
        const int tw = GetTextWidth(shown.c_str(), 0, int(shown.size()));
        PortSetForeColor(kLibraryBlack);
        PortSetTextMode(5);
        PortDrawText(shown.c_str(), 0, int(shown.size()),
            POINT{cell.left + std::max(0, (int(cell.right - cell.left) - tw) / 2), cell.bottom - 13});
    }
    EndDraw();
    CopyFromOffscreen(&all);
}

RECT LibraryItemGrid::IconRect(const RECT& cell) const
{
    RECT icon;
    icon.left = cell.left + (ColumnWidth() - kLibraryIconSize) / 2;
    icon.right = icon.left + kLibraryIconSize;
    icon.top = cell.bottom - 65;
    icon.bottom = icon.top + kLibraryIconSize;
    return icon;
}

void LibraryItemGrid::MouseDown(int x, int y, int flags)
{
    GiveKeysToLibraryOf(this);
    const int hit = HitCell(x, y);
    if (hit < 0)
        return;
    if (hit != selected_) {
        Select(hit);
        rotation = 0;
        owner_->ShowItem(hit);
        owner_->RedrawAll();
    }
    // The right button: the item's pop-up menu.
    if (PointerEvent(flags).button() == kMouseRightDown) {
        ItemMenu(x, y);
        return;
    }
    // The left button drags the item out: a design view that takes it asks for it with
    // 'COPY' (the pane's DoCommand) and pastes the clipboard.
    DragItem(nullptr, flags);
}

int LibraryItemGrid::DoCommand(int32_t code, int32_t arg)
{
    // Delete asks first, as the item menu does: the item is not kept anywhere else.
    if (code == kLibraryClear)
        return RemoveSelectedAsked() ? 0 : -1;
    if (code == kLibraryCopy || code == kLibraryPaste || code == kLibraryDuplicate
        || code == kLibraryCut) {
        const int r = owner_->DoCommand(code, arg);
        if (code != kLibraryCopy)
            owner_->RedrawAll();
        return r;
    }
    return Pane::DoCommand(code, arg);
}

bool LibraryItemGrid::RemoveSelectedAsked()
{
    const LibraryGridCell* cell = Cell(selected_);
    if (!cell)
        return false;
    char question[400];
    std::snprintf(question, sizeof question, "Are you sure you want to delete \"%s\"?",
        cell->name.c_str());
    if (AskYesNo(question, "Cancel", "Remove", 1) != 1)
        return false;
    const int r = owner_->DoCommand(kLibraryClear, 0);
    owner_->RedrawAll();
    return r == 0;
}

void LibraryItemGrid::DrawDragFeedback(int x, int y)
{
    // A 50 x 50 box with its diagonals, centred on the pointer.
    const int h = kLibraryIconSize / 2;
    PortMoveTo(x - h, y - h);
    PortLineTo(x + h, y - h);
    PortLineTo(x + h, y + h);
    PortLineTo(x - h, y + h);
    PortLineTo(x - h, y - h);
    PortLineTo(x + h, y + h);
    PortMoveTo(x + h, y - h);
    PortLineTo(x - h, y + h);
}

int LibraryItemGrid::KeyDown(int key, int modifiers)
{
    // The item commands on their usual keys: objects copied in a design view are pasted into
    // the library as a new item.
    if (GetKeyState(VK_CONTROL) < 0) {
        const int32_t code = key == 'C' ? kLibraryCopy
            : key == 'V'                ? kLibraryPaste
            : key == 'D'                ? kLibraryDuplicate
            : key == 'X'                ? kLibraryCut
                                        : 0;
        if (code != 0) {
            DoCommand(code, modifiers);
            return 1;
        }
    }
    // Delete (the frame's key handling hands it on as Backspace when no menu item took it).
    if (key == VK_DELETE || key == VK_BACK) {
        DoCommand(kLibraryClear, modifiers);
        return 1;
    }
    int to = selected_;
    switch (key) {
    case VK_LEFT:
        to -= 1;
        break;
    case VK_RIGHT:
        to += 1;
        break;
    case VK_UP:
        to -= kLibraryGridColumns;
        break;
    case VK_DOWN:
        to += kLibraryGridColumns;
        break;
    default:
        return 0;
    }
    if (to < 0 || to >= CellCount() || to == selected_)
        return 1;
    Select(to);
    rotation = 0;
    owner_->ShowItem(to);
    owner_->RedrawAll();
    return 1;
}

void LibraryItemGrid::ItemMenu(int x, int y)
{
    const int at = selected_;
    LibraryGridCell* cell = Cell(at);
    if (!cell)
        return;
    Menu menu("Library...", nullptr);
    menu.AppendItem("Change Name...");
    menu.AppendItem("Remove Object");
    // A library that may not be written keeps its names and items.
    const bool writable = owner_->file && !owner_->file->IsReadOnly();
    menu.EnableItem(1, writable);
    menu.EnableItem(2, writable);
    const int chosen = menu.PopUpAt(this, x + 5, y);
    if (chosen == 1) {
        char name[256];
        std::snprintf(name, sizeof name, "%s", cell->name.c_str());
        if (AskText("Change Name", "Object Name", name, sizeof name, 1) == 1 && name[0] != 0) {
            const std::string old = cell->name;
            cell->name = name;
            if (owner_->DoCommand(kLibraryRename, 0) != 0)
                if (LibraryGridCell* again = Cell(at))
                    again->name = old;
            owner_->RedrawAll();
        }
    } else if (chosen == 2) {
        RemoveSelectedAsked();
    }
}

// ---------------------------------------------------------------------------------------------
// The name and the preview

void ItemNamePane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    LibraryPaneRect(kLibraryPaneName, rect);
}

void ItemNamePane::Draw(int kind, int, int)
{
    if (kind < 1 || kind > 8 || !hwnd_ || BeginDraw() != 0)
        return;
    const RECT all = visibleRect_;
    PortSetPenMode(7);
    PortSetPattern(1);
    PortSetForeColor(kLibraryNameGrey);
    PortPaintRect(&all);
    PortSetForeColor(kLibraryBlack);
    PortMoveTo(all.left, all.top);
    PortLineTo(all.right, all.top);
    const LibraryGridCell* cell = owner_->grid ? owner_->grid->Cell(owner_->grid->GetSelected()) : nullptr;
    if (cell) {
        PortSelectFont(1, 9, 1);
        PortSetTextMode(5);
        PortDrawText(cell->name.c_str(), 0, int(cell->name.size()), POINT{all.left + 12, all.top + 4});
    }
    EndDraw();
    CopyFromOffscreen(&all);
}

void ItemNamePane::MouseMoved(int x, int y, int)
{
    ShowInfoText(x, y, 0, "This is the name of the currently selected gallery item below.");
}

void LibraryPreviewPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    LibraryPaneRect(kLibraryPanePreview, rect);
}

void LibraryPreviewPane::MouseMoved(int x, int y, int)
{
    // Only the help: the preview has no mouse navigation.
    ShowInfoText(x, y, 0, "The preview window displays the curently selected gallery item.");
}

void LibraryItemGrid::MouseMoved(int x, int y, int)
{
    ShowInfoText(x, y, 0,
        "Click on an item to display below; drag it to the Design window to add to your world.");
}

// ---------------------------------------------------------------------------------------------
// The controller

LibraryWindow::LibraryWindow(LibraryScene* libraryScene, Window* window, File* libraryFile)
    : WalkWindow(libraryScene, libraryScene ? dynamic_cast<PathObserver*>(libraryScene->observer) : nullptr,
          window),
      scene(libraryScene), file(libraryFile), frameWindow_(window)
{
}

void LibraryWindow::Init(void* ownerObject)
{
    Controller::Init(ownerObject);
    auto* preview = new LibraryPreviewPane();
    preview->Init(0);
    preview->SetTarget(this, observer);
    view = preview;
    grid = new LibraryItemGrid(this);
    namePane = new ItemNamePane(this);
    shown_ = -1;
}

void LibraryWindow::Destroy()
{
    index.Destroy();
    for (Pane* p : {tabs, selector, rotate, static_cast<Pane*>(grid), static_cast<Pane*>(namePane)})
        if (p)
            p->Destroy();
    tabs = nullptr;
    selector = nullptr;
    rotate = nullptr;
    grid = nullptr;
    namePane = nullptr;
    WalkWindow::Destroy();
}

void LibraryWindow::SetState(int32_t value)
{
    state = value;
    if (value == 3 && frameWindow_) {
        for (Pane* p : {tabs, selector, rotate, static_cast<Pane*>(grid), static_cast<Pane*>(namePane), static_cast<Pane*>(view)})
            if (p && !p->IsAttached())
                frameWindow_->AddPane(p);
        SetTitle(nullptr);
    }
}

void LibraryWindow::SetTitle(const char*)
{
    const char* text = threeD ? "3-D Galleries" : "2-D Galleries";
    Controller::SetTitle(text);
    if (frameWindow_)
        frameWindow_->SetTitle(text);
}

void LibraryWindow::RedrawAll()
{
    for (Pane* p : {tabs, selector, rotate, static_cast<Pane*>(grid), static_cast<Pane*>(namePane), static_cast<Pane*>(view)})
        if (p && p->IsAttached())
            p->Refresh(1);
}

int LibraryWindow::ReadIndex()
{
    char path[1024] = {};
    file->GetFullPath(path);
    // The stored icons go into this window's caches (none: pictures of the items' own).
    IconCache* wasColour = CurrentColourIconCache();
    IconCache* wasMonochrome = CurrentMonochromeIconCache();
    SetCurrentIconCaches(colourCache, monochromeCache);
    lastResult_ = ReadLibraryFile(path, &index);
    SetCurrentIconCaches(wasColour, wasMonochrome);
    if (lastResult_ != 0) {
        index.Destroy();
        return lastResult_;
    }
    grid->Rebuild(index);
    return 0;
}

int LibraryWindow::LoadItemIntoScene(ChunkStream* body)
{
    body->SetMode(0);
    body->Seek(0);
    int32_t kind = 0;
    if (body->TransferValue(&kind, kValueInt32) != 0)
        return kLibraryBadSource;
    ModelObject* root = scene && scene->world ? scene->world->root : nullptr;
    if (!root)
        return -4;
    bool first = true;
    Fixed offset[3] = {0, 0, 0};
    int r = 0;
    while (r == 0) {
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
                object->Destroy();
                body->EndChunk();
                break;
            }
            if (first) {
                // The first object stands on z = 0 with its middle over the origin, seen from
                // in front.
                const int16_t* b = object->worldBounds;
                offset[0] = -(Fixed(b[0] + b[3]) << 15);
                offset[1] = -(Fixed(b[1] + b[4]) << 15);
                offset[2] = -(Fixed(b[2]) << 16);
                // Without a stored camera the eye stands in front at half the object's height,
                // far enough back for the whole of it.
                const int extent = std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2], 1});
                const int16_t at[3] = {0, int16_t(-std::max(120, 3 * extent)), int16_t((b[5] - b[2]) / 2)};
                observer->SetPosition(at);
                observer->SetAngles(0, 0, 0);
                first = false;
            }
            object->Translate(offset[0], offset[1], offset[2]);
            root->AddChild(object);
        }
        body->EndChunk();
    }
    root->ClearUnit();
    root->RelightTree();
    return r;
}

void LibraryWindow::ShowItem(int item)
{
    if (item == shown_ || !scene)
        return;
    shown_ = item;
    if (scene->ResetScene() != 0)
        return;
    observer = dynamic_cast<PathObserver*>(scene->observer);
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
    auto* iconItem = dynamic_cast<LibraryIconItem*>(index.GetItem(item));
    return iconItem && iconItem->HasIcon() ? &iconItem->GetIcon() : nullptr;
}

void LibraryWindow::PlaceStoredCamera()
{
    const LibraryIcon* icon = ItemIcon(grid ? grid->GetSelected() : -1);
    if (!icon || !observer)
        return;
    const int16_t at[3] = {icon->cameraPosition.x, icon->cameraPosition.y, icon->cameraPosition.z};
    observer->SetPosition(at);
    observer->SetAngles(icon->cameraOrientation.x, icon->cameraOrientation.y,
        icon->cameraOrientation.z);
}

int LibraryWindow::DoCommand(int32_t code, int32_t modifiers)
{
    ChunkStream* clipboard = GetClipboardStream();
    const int selected = grid ? grid->GetSelected() : -1;
    int r = 0;
    switch (code) {
    case kLibraryCopy: {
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
        clipboard->SetMode(1);
        clipboard->Seek(0);
        clipboard->SetSize(0);
        if (size > 0)
            r = clipboard->TransferBytes(bytes.data(), size);
        break;
    }
    case kLibraryPaste: {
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
        const int at = grid->AddCell();
        clipboard->Seek(0);
        r = index.InsertItem(file, at, clipboard);
        clipboard->SetMode(mode);
        clipboard->Seek(position);
        if (r != 0) {
            grid->DeleteSelectedCell();
            grid->Select(selected);
            break;
        }
        grid->Cell(at)->name = CellName(index.GetItem(at), index.GetCount());
        ForgetShownItem();
        // The item is in the library whether or not its icon could be written with it; an icon
        // left unwritten is built again the next time the library opens.
        BuildIcon(at);
        ForgetShownItem();
        ShowItem(at);
        break;
    }
    case kLibraryClear: {
        if (!HasItems() || selected < 0)
            return -1;
        if ((r = index.DeleteItem(file, selected)) != 0)
            break;
        grid->DeleteSelectedCell();
        ForgetShownItem();
        if (HasItems()) {
            grid->Select(std::max(grid->GetSelected(), 0));
            ShowItem(grid->GetSelected());
        } else {
            ShowItem(-1);
        }
        break;
    }
    case kLibraryCut: {
        if (!HasItems() || !clipboard || selected < 0)
            return -1;
        // A cut whose removal fails leaves the clipboard as it was too.
        const std::vector<uint8_t> held = ClipboardBytes(clipboard);
        if ((r = DoCommand(kLibraryCopy, modifiers)) != 0)
            return r;
        if ((r = DoCommand(kLibraryClear, modifiers)) != 0) {
            clipboard->SetMode(1);
            clipboard->Seek(0);
            clipboard->SetSize(0);
            if (!held.empty())
                clipboard->TransferBytes(const_cast<uint8_t*>(held.data()), int32_t(held.size()));
            clipboard->SetMode(0);
            clipboard->Seek(0);
        }
        return r;
    }
    case kLibraryDuplicate:
        if ((r = DoCommand(kLibraryCopy, modifiers)) != 0)
            return r;
        return DoCommand(kLibraryPaste, modifiers);
    case kLibraryRename: {
        const LibraryGridCell* cell = grid ? grid->Cell(selected) : nullptr;
        if (!cell)
            return -1;
        r = index.RenameItem(file, selected, cell->name.c_str());
        break;
    }
    default:
        return 0;
    }
    lastResult_ = r;
    if (r != 0) {
        // The file and the index are as they were; the user hears why the edit did not happen.
        char path[1024] = {};
        file->GetFullPath(path);
        char text[1400];
        std::snprintf(text, sizeof text, "The library \"%s\" was not changed: %s", path,
            LibraryResultText(r));
        AlertBox(text);
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// The open libraries

LibraryDocument::LibraryDocument(File* file, int galleryKind)
    : file_(file), galleryKind_(galleryKind)
{
}

LibraryDocument::~LibraryDocument()
{
    if (controller_) {
        LibraryWindow* c = controller_;
        controller_ = nullptr;
        c->Destroy();
    }
    if (window_) {
        Window* w = window_;
        window_ = nullptr;
        w->Destroy();
    }
    delete scene_;
    delete file_;
}

int LibraryDocument::Open()
{
    char path[1024] = {};
    file_->GetFullPath(path);
    char name[256] = {};
    file_->GetName(name);
    scene_ = new LibraryScene();
    if (scene_->Init() != 0) {
        AlertBox("There is not enough memory allocated to complete this operation.");
        return -4;
    }
    // Beside the front frame's tool palette, as high as its content area.
    RECT area{};
    if (FrameWindow* frame = GetCurrentFrame())
        frame->GetContentRect(&area);
    else
        GetLimitedWorkRect(&area);
    const int height = std::max<int>(400, area.bottom - area.top - 40);
    RECT r{area.left + 40, area.top + 20, area.left + 40 + kLibraryWindowWidth, area.top + 20 + height};
    window_ = new Window();
    window_->Create(&r, "2-D Galleries", kLibraryWindowWidth, 300, kLibraryWindowWidth, 32000,
        32000, 32000, kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    if (!window_->GetHWND()) {
        delete window_;
        window_ = nullptr;
        return -4;
    }
    controller_ = new LibraryWindow(scene_, window_, file_);
    controller_->Init(this);
    controller_->threeD = galleryKind_ == 3;
    if (galleryKind_ == 2 || galleryKind_ == 3) {
        controller_->colourCache = GetIconCache(galleryKind_, false);
        controller_->monochromeCache = GetIconCache(galleryKind_, true);
    }
    controller_->tabs = NewGalleryTabPane();
    controller_->selector = NewGallerySelectorPane(controller_);
    controller_->rotate = NewGalleryRotatePane(controller_);
    if (int read = controller_->ReadIndex(); read != 0) {
        char text[1400];
        std::snprintf(text, sizeof text, "Error in loading file \"%s.\"\n\n%s", name,
            LibraryResultText(read));
        AlertBox(text);
        return read;
    }
    controller_->SetState(3);
    window_->Show();
    window_->BringToFront();
    if (controller_->HasItems()) {
        controller_->grid->Select(0);
        controller_->BuildMissingIcons();
        controller_->ShowItem(0);
    }
    controller_->RedrawAll();
    (void)path;
    return 0;
}

const std::vector<LibraryDocument*>& OpenLibraries() { return Libraries(); }

int OpenLibraryFile(File* file)
{
    if (!file)
        return -1;
    char path[1024] = {};
    file->GetFullPath(path);
    for (LibraryDocument* open : Libraries())
        if (open->GetFile()->MatchesPath(path)) {
            delete file;
            if (open->GetWindow()) {
                open->GetWindow()->Show();
                open->GetWindow()->BringToFront();
            }
            return 0;
        }
    auto* library = new LibraryDocument(file);
    const int r = library->Open();
    if (r != 0) {
        delete library;
        return r;
    }
    Libraries().push_back(library);
    return 0;
}

void CloseLibraries()
{
    std::vector<LibraryDocument*> open;
    open.swap(Libraries());
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        delete *it;
}

void CloseLibrary(LibraryDocument* library)
{
    auto& open = Libraries();
    const auto it = std::find(open.begin(), open.end(), library);
    if (it == open.end())
        return;
    open.erase(it);
    delete library;
}

LibraryDocument* ShownGallery(int galleryKind)
{
    for (LibraryDocument* open : Libraries())
        if (open->GalleryKind() == galleryKind)
            return open;
    return nullptr;
}

int OpenGalleryDocument(const File* galleryFile, int galleryKind)
{
    if (!galleryFile)
        return -1;
    char path[1024] = {};
    galleryFile->GetFullPath(path);
    auto* file = new File(kFileNamed, kLibraryFileType, MakeTag("ZLM "), nullptr, nullptr);
    PathRecord record;
    record.Set(path);
    file->SetPathRecord(&record);
    auto* library = new LibraryDocument(file, galleryKind);
    const int r = library->Open();
    if (r != 0) {
        delete library;
        return r;
    }
    Libraries().push_back(library);
    return 0;
}

void GiveKeysToLibraryOf(const Pane* pane)
{
    if (pane == nullptr || pane->GetWindow() == nullptr)
        return;
    for (LibraryDocument* open : OpenLibraries())
        if (open->GetWindow() == pane->GetWindow() && open->Controller() != nullptr
            && open->Controller()->grid != nullptr && open->Controller()->grid->GetHWND() != nullptr) {
            SetFocus(open->Controller()->grid->GetHWND());
            return;
        }
}
