// A design document's design window: an MDI child of the document's frame whose view pane shows
// the rulers around the canvas. The document makes it through its frame when it opens.
#pragma once
#include "framework/Controller.h"
#include "model/Document.h"

#include <map>
#include <memory>

class FrameWindow;
class Pane;
class ViewPane;
class Window;

// A new "Tools" windoid at the right of the frame's document area, beside the window; null when
// it could not be made.
Window* NewToolWindoidBeside(FrameWindow* frame, Window* window);

class DesignWindowChild : public ViewEntry {
public:
    explicit DesignWindowChild(Document* document);
    ~DesignWindowChild() override;

    void ApplyPreferences(Preferences* preferences, int32_t force) override;
    int ScaleView(Fixed factor) override;
    void SetTitle(const char* title) override;
    void* GetWindow() const override { return window_; }
    void PlaceWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void ShowWindow() override;
    void BringToFront() override;
    // The window goes away by itself: the view's panes go first, while the window still has them.
    void ForgetWindow() override;

    // The Edit menu's view of the design view: its selection and whether it can paste.
    int HasSelection() const override;
    int CanAcceptClipboard() const override;
    // The view's picture (BMP, PNG) and the size of its canvas.
    int Export(File* file, int32_t format) override;
    int GetViewSize(int32_t* size) const override;

    // (6, 1007), the texture double-clicked in the Textures windoid, goes onto the view's
    // selection while the design window is the active one.
    void HandleEvent(int32_t kind, int32_t event) override;
    // Activated, the view brings back its tool windoid, which another window may have hidden.
    void WindowActivated(int active) override;
    // The window is lent to an editor: the view's palettes would act on a view no one sees.
    void HidePalettes();

    ViewPane* GetViewPane() const { return view_; }
    Window* GetDesignWindow() const { return window_; }
    // The floating windoid of the tool palette and colour bar, once made.
    Window* GetToolWindoid() const { return tools_; }

private:
    // The view pane's supervisor: the document's side of the window.
    class Supervisor : public Controller {
    public:
        explicit Supervisor(DesignWindowChild* child) : child_(child) {}
        // The components are kept here once a view made them: the palettes are shared.
        Pane* GetControl(Controller* requester, int32_t id) override;
        // The info bar stands under the colour bar in the tool windoid.
        void GetControlRect(RECT* rect, Controller* requester, int32_t id) override;
        Window* GetWindow(int32_t id) override;
        Preferences* ForwardQuery() override;
        void Notify(void* sender, int32_t what, int32_t code, int32_t value) override;

    private:
        DesignWindowChild* child_;
    };

    void DestroyView();
    Window* ToolWindoid();
    // The windoid fits the tool palette with the colour bar under it.
    void FitToolWindoid();

    Document* document_ = nullptr;
    FrameWindow* frame_ = nullptr;
    Window* window_ = nullptr;
    Window* tools_ = nullptr;
    std::map<int32_t, Pane*> components_;
    ViewPane* view_ = nullptr;
    Supervisor supervisor_{this};
    int active_ = 0;
};

// Makes the design window ('M') of a document; null for other kinds or without a frame.
ViewEntry* NewDesignWindowChild(Document* document, int32_t kind);
// The program's documents open in their design windows.
void InstallDesignWindows();
