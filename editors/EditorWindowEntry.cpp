/*
 * Runs an editor's entry around a borrowed window. The constructor may borrow the window,
 * AdoptPane puts a pane in it, and KeepIfMade discards an entry that lacks either. Teardown drops
 * the pane first, then the entry's part in the tool windoid.
 */
#include "editors/EditorWindowEntry.h"

#include "editors/ViewPane.h"
#include "editors/WindowBorrowing.h"
#include "model/Document.h"

EditorWindowEntry::EditorWindowEntry(Document* document, int32_t windowKind, bool wanted)
    : PaneWindowEntry(document, windowKind)
{
    // Without a frame window_ stays null, which KeepIfMade treats as a failure.
    if (frame_ != nullptr && wanted)
        window_ = CreateWindowByKind(document, windowKind);
}

EditorWindowEntry* EditorWindowEntry::KeepIfMade(EditorWindowEntry* entry)
{
    if (entry == nullptr || (entry->window_ != nullptr && entry->pane_ != nullptr))
        return entry;
    // Both pointers are copied out because the entry is deleted before the window goes back.
    Window* lent = entry->window_;
    Document* document = entry->document_;
    delete entry;
    if (lent != nullptr)
        ReturnBorrowedWindow(document, lent);
    return nullptr;
}

void EditorWindowEntry::AdoptPane(ViewPane* pane, void* owner)
{
    pane_ = pane;
    pane_->SetSupervisor(&supervisor_);
    pane_->Init(owner);
    pane_->SetState(3);
    if (document_ != nullptr)
        pane_->ApplyPreferences(document_->GetPreferences(), 1);
}

void EditorWindowEntry::DestroyPane()
{
    if (pane_ == nullptr)
        return;
    ViewPane* p = pane_;
    // Cleared before PaneGoing and Destroy, so a call back into this entry meanwhile finds no pane
    // instead of a dying one.
    pane_ = nullptr;
    PaneGoing(p);
    p->Destroy();
}

void EditorWindowEntry::DestroyAll()
{
    DestroyPane();
    window_ = nullptr;
    DestroyToolPanes();
}

void EditorWindowEntry::ReleaseWindow()
{
    DestroyPane();
    LeaveToolWindoid();
}

bool EditorWindowEntry::PaletteColumn(RECT* out) const
{
    if (pane_ == nullptr)
        return false;
    pane_->GetPaletteColumn(out);
    return true;
}

void EditorWindowEntry::SetTitle(const char*)
{
    if (pane_ != nullptr)
        pane_->SetTitle(nullptr);
}

void EditorWindowEntry::WindowShown()
{
    if (pane_ != nullptr)
        pane_->SetState(7);
}

int EditorWindowEntry::HasSelection() const { return pane_ != nullptr ? pane_->HasSelection() : 0; }
