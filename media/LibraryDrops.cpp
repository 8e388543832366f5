/*
 * Copies an item dragged out of a library window by finding the open library that shares the
 * source pane's window and sending its controller the copy command. The function is reached
 * through a hook.
 */
#include "media/LibraryDrops.h"

#include "editors/DesignDrops.h"
#include "framework/Framework.h"
#include "library/LibraryWindow.h"

namespace {

// 1 when the pane is no library window's; else the library's 'COPY' answer.
int CopyDraggedLibraryItem(Pane* source)
{
    if (source == nullptr || source->GetWindow() == nullptr)
        return 1;
    // A failed copy becomes -1, which keeps it apart from the 1 for panes elsewhere.
    for (LibraryDocument* library : OpenLibraries())
        if (library->GetWindow() == source->GetWindow() && library->Controller() != nullptr)
            return library->Controller()->DoCommand(kLibraryCopy, 0) == 0 ? 0 : -1;
    return 1;
}

} // namespace

void InstallLibraryDrops() { LibraryItemCopyHook = CopyDraggedLibraryItem; }

void RemoveLibraryDrops()
{
    if (LibraryItemCopyHook == CopyDraggedLibraryItem)
        LibraryItemCopyHook = nullptr;
}
