/*
 * Connects the design views' drag and drop to the open library windows through two hooks. One
 * copies the item being dragged out of a library; the other finds the library window under a
 * screen point and returns a target that can take an object in as a new item. Both walk
 * OpenLibraries(), match by window and pass over a library without a controller. New items arrive
 * by a paste, so the object must be on the clipboard before AddClipboardItem is called.
 */
#include "apps/gridwork/LibraryDrops.h"

#include "editors/DesignDrops.h"
#include "framework/Framework.h"
#include "library/LibraryDocument.h"
#include "library/LibraryItemGrid.h"
#include "library/LibraryWindow.h"
#include "model/DocumentEvents.h"
#include "platform/File.h"

namespace {

// 1 when the pane is no library window's; else the library's 'COPY' answer.
int CopyDraggedLibraryItem(Pane* source)
{
    if (source == nullptr || source->GetWindow() == nullptr)
        return 1;
    // Any non-zero result of the copy command becomes -1, which keeps a failed copy apart from 1.
    for (LibraryDocument* library : OpenLibraries())
        if (library->GetWindow() == source->GetWindow() && library->Controller() != nullptr)
            return library->Controller()->DoCommand(kCommandCopy, 0) == 0 ? 0 : -1;
    return 1;
}

// The library window under a point, for objects dragged out of a design view.
class LibraryWindowDrop : public LibraryDropTarget {
public:
    LibraryWindow* window = nullptr;
    bool IsReadOnly() const override
    {
        return window->file == nullptr || window->file->IsReadOnly() != 0;
    }
    int ItemCount() const override { return window->grid ? window->grid->CellCount() : 0; }
    bool HasItemNamed(const char* name) const override
    {
        // ItemCount() is 0 without a grid, so the body never runs with a null one.
        for (int i = 0; i < ItemCount(); ++i)
            if (window->grid->Cell(i)->name == name)
                return true;
        return false;
    }
    int AddClipboardItem(const char* name) override
    {
        if (int r = window->DoCommand(kCommandPaste, 0); r != 0)
            return r;
        // The selection is the only link to the pasted item, so the paste has to leave the new
        // cell selected.
        LibraryGridCell* cell = window->grid->Cell(window->grid->GetSelected());
        if (cell == nullptr)
            return -1;
        cell->name = name;
        // The name goes into the file, then the grid, the name and the preview show the item.
        window->Notify(nullptr, kEventEdit, kLibraryGridEvent, 0);
        // Read before the redraw notices, so that it is the edit's result that is returned.
        const int r = window->LastResult();
        window->Notify(nullptr, kEventRedraw, kCodeLibraryItem, 0);
        window->Notify(nullptr, kEventRedraw, kDocumentRedraw, 0);
        return r;
    }
};

LibraryDropTarget* LibraryDropAt(POINT screen)
{
    // One target serves every call: the next hit points it at another window, so an earlier result
    // must not be kept.
    static LibraryWindowDrop drop;
    HWND under = WindowFromPoint(screen);
    if (under == nullptr)
        return nullptr;
    for (LibraryDocument* library : OpenLibraries()) {
        Window* w = library->GetWindow();
        HWND h = w != nullptr ? w->GetHWND() : nullptr;
        if (h == nullptr || library->Controller() == nullptr || !IsWindowVisible(h))
            continue;
        if (under == h || IsChild(h, under)) {
            drop.window = library->Controller();
            return &drop;
        }
    }
    return nullptr;
}

} // namespace

void InstallLibraryDrops()
{
    LibraryItemCopyHook = CopyDraggedLibraryItem;
    LibraryDropTargetHook = LibraryDropAt;
}

void RemoveLibraryDrops()
{
    // Each hook is cleared only while it still holds the function installed here; one set by
    // someone else stays.
    if (LibraryItemCopyHook == CopyDraggedLibraryItem)
        LibraryItemCopyHook = nullptr;
    if (LibraryDropTargetHook == LibraryDropAt)
        LibraryDropTargetHook = nullptr;
}
