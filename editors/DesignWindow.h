// A design document's design window: an MDI child of the document's frame whose view pane shows
// the rulers around the canvas. The document makes it through its frame when it opens.
#pragma once
#include "editors/PaneWindowEntry.h"
#include "framework/WindowServices.h"
#include "model/Document.h"
#include "model/WindowLayoutServices.h"

class Pane;
class ViewPane;
class Window;

class DesignWindowChild : public PaneWindowEntry {
public:
    explicit DesignWindowChild(Document* document);
    ~DesignWindowChild() override;

    int ScaleView(Fixed factor) override;
    void SetTitle(const char* title) override;

    // The Edit menu's view of the design view: its selection and whether it can paste.
    int HasSelection() const override;
    int CanAcceptClipboard() const override;

    // (6, 1007), the texture double-clicked in the Textures windoid, goes onto the view's
    // selection while the design window is the active one.
    void HandleEvent(int32_t kind, int32_t event, void* sender, int32_t value) override;
    // Activated, the view shows its palettes in the tool windoid again: another window may have
    // hidden it or put its own there.
    void WindowActivated(int active) override;
    // The window is lent to an editor: the view's palettes, which would act on a view no one
    // sees, leave the tool windoid.
    void HidePalettes();
    // The depth windoid going first (the frame closing) leaves the view its ruler.
    void OtherWindowClosing(void* window) override;

    ViewPane* GetViewPane() const { return view_; }
    Window* GetDesignWindow() const { return window_; }

private:
    ViewPane* ShownPane() const override { return view_; }
    bool PaletteColumn(RECT* out) const override;
    int ToolWindoidWidth(const RECT& column) const override { return column.right; }
    // The view's windoid fits what it shows.
    void WindowShown() override;
    // The window goes away by itself: the view's panes go first, while the window still has them.
    void ReleaseWindow() override { DestroyView(); }
    void DestroyView();

    ViewPane* view_ = nullptr;
    int active_ = 0;
};

// Makes the design window ('M') of a document; null for other kinds or without a frame.
ViewEntry* NewDesignWindowChild(Document* document, int32_t kind);
// The design windows as the shell and the model reach them: a document's design window, its
// windows' layout kept with the document and restored with it, the windoids it shows, and window
// borrowing (a lent window's notices, its close and its return, editors/WindowBorrowing.h).
class DesignWindowing : public WindowLayoutServices, public WindowServices {
public:
    void StoreWindowLayout(Document* document, Preferences* preferences) override;
    int WindowLayoutChanged(const Document* document) override;
    bool LendsWindow(const Document* document, const ViewEntry* child) override;
    void GiveBackBorrowedWindows(Document* document, void* window) override;
    ViewEntry* NewDesignWindow(Document* document, int32_t kind) override;
    int RestoreDocumentWindows(DocumentFrame* frame) override;
    bool TakeWindowClose(Window* window) override;
    int32_t VisibleWindoids(FrameWindow* frame) override;
};

// The editors that open in a document's windows (surface, tumble, lighting) register their
// window kinds.
void InstallDesignWindows();
