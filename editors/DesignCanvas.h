// The canvas of a design view: draws the document's model in the view's projection, every
// visible object's outline in its layer's colour, the handles of the selected objects and the
// observer's icon, and draws again when the model tells of a changed object.
#pragma once
#include "editors/ViewCanvas.h"

class DesignObject;

class DesignCanvas : public ViewCanvas {
public:
    DesignCanvas();
    ~DesignCanvas() override;

    int Init(int flags) override;
    // Builds the outlines of the document's objects for this view.
    void Attach(ViewPane* owner) override;
    // Kind 10 (print) and 11 (picture) draw the model alone; the screen adds the selection's
    // handles and the observer.
    void DrawContents(int kind) override;

    // The document's model root, or null without a document.
    DesignObject* ModelRoot() const;
    // 'OBJP' opens the entity properties dialog on the one selected object.
    int DoCommand(int32_t code, int32_t arg) override;
    // The object dialogs on the one selected object (nothing unless exactly one is).
    void EditEntityProperties();
    void EditProperties();
    int HasSingleSelection() const;
    // The selection whose handles are drawn: DesignObject pointers, not owned.
    DynArray* editList = nullptr;

private:
    // Outlines are kept in pixels of one zoom and one orientation: a change of either rebuilds.
    void KeepOutlinesCurrent();
    Fixed builtZoom_ = 0;
    int builtOrientation_ = 0;
};

// Every design canvas draws again at the next paint; the model calls it on its change notices.
void InvalidateDesignCanvases();
