// The document's side of the surface editor's window (SurfaceCanvas.h has the editor), and the
// editor opened on a surface.
#pragma once
#include <cstdint>

#include "editors/DesignDrops.h"
#include "editors/EditorWindowEntry.h"
#include "model/Document.h"

class DesignObject;
class DesignSurface;
class SurfacePane;
class ViewPane;
class Window;

// The surface editor in the document's list of windows: the window it borrows from the design
// view (editors/WindowBorrowing.h), its tool windoid and the pane. The pane's supervisor keeps the
// palettes and bars the pane made for the windoid. The return button, 'VRGB' and the close box
// give the window back to the view it came from.
class SurfaceWindowChild : public EditorWindowEntry, public ObjectEditorWindow {
public:
    SurfaceWindowChild(Document* document, DesignSurface* target);
    ~SurfaceWindowChild() override;

    int CanAcceptClipboard() const override;
    // (6, 1007), the texture double-clicked in the Textures windoid, goes onto the canvas's
    // selection while the editor's window is the active one; every event goes to the pane.
    void HandleEvent(int32_t kind, int32_t event, void* sender, int32_t value) override;
    void WindowActivated(int active) override;

    // A design view's editor tools: the clicked surface of the object.
    int ShowsTarget(const ObjectEditorTarget& target) const override;
    void ShowTarget(const ObjectEditorTarget& target) override;

    SurfacePane* GetPane() const;
    Window* GetSurfaceWindow() const { return window_; }

private:
    friend class SurfacePane;
    // A column with room for its right edge; none leaves the windoid as it is.
    int ToolWindoidWidth(const RECT& column) const override
    {
        return column.right <= column.left ? -1 : column.right + 2;
    }
    // The surface's outlines go first, while it is still there.
    void PaneGoing(ViewPane* pane) override;
};

// The surface of the object that faces the view best: the one whose normal leans most along
// the direction (x, y, z); -1 for an object without surfaces.
int32_t FacingSurface(DesignObject* object, int dx, int dy, int dz);
// Opens the document's surface editor on the object's surface, or turns the open one to it, as
// a design view does (OpenObjectEditorWindow); null when the document can show no window or the
// object has no such surface.
SurfacePane* OpenSurfaceEditor(Document* document, DesignObject* object, int32_t surfaceIndex);
SurfacePane* FindSurfaceEditor(Document* document);
// Documents make their surface editors ('N') here: on the surface they are asked for (the
// pending editor target), else on the front design view's one selected object, its surface facing the viewer. Outlines
// in the surface editor are drawn textured from here on.
void InstallSurfaceEditor();
