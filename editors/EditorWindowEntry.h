// The window entry of an editor that borrows a design view's window (editors/WindowBorrowing.h):
// the surface editor and the tumble editor. It shows the editor's one view pane, whose supervisor
// it is; the pane's palettes stand in the frame's tool windoid (PaneWindowEntry).
#pragma once
#include <cstdint>

#include "editors/PaneWindowEntry.h"

class Document;
class ViewPane;

class EditorWindowEntry : public PaneWindowEntry {
public:
    void SetTitle(const char*) override;
    int HasSelection() const override;
    Document* GetDocument() const { return document_; }
    // A new entry that got its window and its pane; else it is deleted, the window lent to it
    // going straight back, and the answer is null.
    static EditorWindowEntry* KeepIfMade(EditorWindowEntry* entry);

protected:
    // The window is borrowed for the kind when `wanted`, once the frame stands; it stays null
    // when none can be.
    EditorWindowEntry(Document* document, int32_t kind, bool wanted);

    // The pane made for the window: this entry supervises it, it is set up in the window and
    // follows the document's preferences.
    void AdoptPane(ViewPane* pane, void* owner);
    // The pane goes (its own leave-taking first); the entry then has none.
    void DestroyPane();
    // What the pane holds on to goes before it does (the entry no longer holding it).
    virtual void PaneGoing(ViewPane* /*pane*/) {}
    // The entry going: the pane, then the parts it made for the tool windoid. The window is
    // borrowed: it and the panes left in it are the lender's to dispose of.
    void DestroyAll();

    ViewPane* ShownPane() const override { return pane_; }
    bool PaletteColumn(RECT* out) const override;
    void WindowShown() override;
    // The panes go with the window, and nothing is left to use the tool windoid.
    void ReleaseWindow() override;

    ViewPane* pane_ = nullptr;
    int active_ = 0;
};
