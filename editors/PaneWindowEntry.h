// The window entry of a design view, a surface editor, a tumble editor or the lighting window:
// its window shows one view pane (none for the lighting window), whose palettes, colour bar and
// info bar stand in the frame's "Tools" windoid (editors/ToolWindoid.h) while the window is the
// active one. The entry is the pane's supervisor: it keeps the parts the pane made for the
// windoid and tells the document of a moved ruler origin or depth range.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "framework/Controller.h"
#include "framework/WindowEntry.h"

class Document;
class FrameWindow;
class Pane;
class ViewPane;
class Window;

class PaneWindowEntry : public WindowEntry {
public:
    void ApplyPreferences(Preferences* preferences, int32_t force) override;
    // The shown pane's picture (BMP, PNG and the others its canvas writes) and the size of its
    // canvas, which the picture options offer as the "Window" size.
    int Export(File* file, int32_t format) override;
    int GetViewSize(int32_t* size) const override;
    // The frame's tool windoid, once made.
    Window* GetToolWindoid() const;
    // Whether the tool windoid holds this entry's palettes now.
    bool HoldsToolWindoid() const;
    // The tool windoid going first (the frame closing) leaves the entry's parts to the entry.
    void OtherWindowClosing(void* window) override;

protected:
    // `windowKind` is the id the pane asks its window by.
    PaneWindowEntry(Document* document, int32_t windowKind);

    // The view pane in the window, or null (always, for a window without one).
    virtual ViewPane* ShownPane() const = 0;
    // The palettes' column in the windoid, in its client's coordinates; false without one.
    virtual bool PaletteColumn(RECT* out) const = 0;
    // The windoid's client width for the column, or -1 to leave the windoid as it is.
    virtual int ToolWindoidWidth(const RECT& column) const = 0;
    // A part the frame rather than the pane provides: true when `id` is one, `pane` it (or
    // null while the frame has none). The layer list is the frame's Layers windoid's.
    virtual bool FramePart(int32_t id, Pane** pane);
    // The view's menu asks for a new layer (kEventAdd) or to delete the current one
    // (kEventRemove): it is done in the frame's Layers windoid, shown for it.
    virtual void LayerCommand(int32_t what);
    // The screen rectangle of what the window shows of its own besides the canvas (a column of
    // controls): no windoid may cover it. Empty when there is none.
    virtual RECT OwnControls() const { return RECT{0, 0, 0, 0}; }

    // The windoid, made at the first asking once there is a window; null when it cannot be.
    Window* ToolWindoid();
    // The parts made for the windoid, each once, in the order of their ids.
    std::vector<Pane*> ToolPanes() const;
    // The panes of another window leave the windoid (they stay that window's).
    void ClearForeignToolPanes();
    // The windoid's client fits the palettes' column with the shown pane's colour bar and info
    // bar under it; it stays on the screen and off the window's own controls.
    void FitToolWindoid();
    // The parts made for the windoid go (out of the windoid first); the windoid stays the frame's.
    void DestroyToolPanes();
    // The entry's parts leave the windoid (they stay the entry's); the windoid hides when it is
    // left empty.
    void LeaveToolWindoid();

    Document* document_ = nullptr;
    FrameWindow* frame_ = nullptr;
    std::map<int32_t, Pane*> components_;

    // The pane's supervisor: the document's side of the window.
    class Supervisor : public Controller {
    public:
        explicit Supervisor(PaneWindowEntry* entry) : entry_(entry) {}
        // The parts are kept here once a pane made them: the palettes are shared.
        Pane* GetControl(Controller* requester, int32_t id) override;
        // The info bar stands under the colour bar in the tool windoid.
        void GetControlRect(RECT* rect, Controller* requester, int32_t id) override;
        Window* GetWindow(int32_t id) override;
        Preferences* ForwardQuery() override;
        void Notify(void* sender, int32_t what, int32_t code, int32_t value) override;
        // The document's views hear it as brought up to date (kind 7) about the object.
        int ForwardPair(void* object, int32_t code) override;
        // A view coming or going makes the panes of the document's windoid group active or not.
        void ShowWindoids(int group, int show) override;

    private:
        PaneWindowEntry* entry_;
    };
    Supervisor supervisor_{this};

private:
    int32_t windowKind_;
};
