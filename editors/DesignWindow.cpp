#include "editors/DesignWindow.h"

#include <algorithm>
#include <cstdio>

#include "editors/DesignViewPane.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/DocumentWindows.h"
#include "editors/InfoBarWindoid.h"
#include "editors/LightingWindow.h"
#include "editors/SurfaceWindowChild.h"
#include "editors/ToolWindoid.h"
#include "editors/TumbleEditor.h"
#include "editors/ViewCanvas.h"
#include "editors/ViewPane.h"
#include "editors/WindowBorrowing.h"
#include "framework/ClipboardStream.h"
#include "framework/ColorPalette.h"
#include "framework/DesignDocumentServices.h"
#include "framework/Framework.h"
#include "framework/LayersWindoid.h"
#include "platform/PortDrawing.h"
#include "model/DocumentEvents.h"

namespace {

// The design view's window (lent to the editors too): moved, sized, or carried along by its
// frame (maximised, say), it keeps the Tools windoid it shows off the other windows' caption boxes
// and controls.
class DesignMdiWindow : public Window {
public:
    void Placed() override
    {
        FrameWindow* frame = Owner();
        Window* tools = StandingToolWindoid(frame);
        if (tools != nullptr && tools->IsVisible() && GetActiveWindowObject(frame) == this)
            KeepWindoidOffOtherWindows(tools, this);
    }
};

} // namespace

DesignWindowChild::DesignWindowChild(Document* document)
    : PaneWindowEntry(document, kDesignViewKind)
{
    FrameWindow* frame = frame_;
    if (frame == nullptr)
        return;
    // The document area's upper left, its frame and caption inside the area too, leaving room
    // at the right for the palettes' windoids.
    RECT content{};
    frame->GetDocumentAreaRect(&content);
    const int w = content.right - content.left, h = content.bottom - content.top;
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    const int caption = GetCaptionHeight();
    const int left = 8 + fx, top = 8 + fy + caption;
    RECT r{left, top, left + std::max(200, w * 3 / 4 - 2 * fx),
        top + std::max(150, h - top - fy - 8)};
    window_ = new DesignMdiWindow;
    window_->Create(&r, "Top View", 120, 120, 32000, 32000, 200, 150,
        kWindowCaption | kWindowSizable | kWindowSysMenu, 2);
    window_ = frame->AddMadeWindow(window_);
    if (window_ == nullptr)
        return;
    view_ = new DesignPane(1);
    view_->SetSupervisor(&supervisor_);
    view_->document = dynamic_cast<DesignDocument*>(document_);
    view_->Init(this);
    view_->SetTitle("Top View");
    view_->SetOrientation(1);
    view_->SetState(3);
    if (document_ != nullptr)
        view_->ApplyPreferences(document_->GetPreferences(), 1);
}

void DesignWindowChild::HandleEvent(int32_t eventKind, int32_t event, void* sender, int32_t value)
{
    // Only the window the user works in takes the double-clicked texture.
    if (eventKind == kEventEdit && event == kCodeTexture && active_ && view_ != nullptr
        && window_ != nullptr && window_->IsVisible())
        view_->Notify(nullptr, kEventEdit, kCodeTexture, 0);
    if (view_ != nullptr)
        view_->HandleEvent(sender, eventKind, event, value);
}

int DesignWindowChild::HasSelection() const
{
    auto* canvas = view_ != nullptr ? dynamic_cast<DesignCanvas*>(view_->GetCanvas()) : nullptr;
    return canvas != nullptr && !SelectedObjects(canvas).empty() ? 1 : 0;
}

int DesignWindowChild::CanAcceptClipboard() const
{
    return view_ != nullptr ? view_->CanAccept(GetClipboardStream()) : 0;
}

DesignWindowChild::~DesignWindowChild()
{
    DestroyView();
    DestroyWindow();
    DestroyToolPanes();
    // The colour bar is gone with the windoid: the document's colour palette can go too.
    if (document_ != nullptr && document_->GetPreferences() != nullptr)
        ReleaseDocumentColorPalette(document_->GetPreferences());
}

bool DesignWindowChild::PaletteColumn(RECT* out) const
{
    if (view_ == nullptr || view_->toolPane == nullptr)
        return false;
    view_->GetPaletteColumn(out);
    return true;
}

void DesignWindowChild::DestroyView()
{
    if (view_ == nullptr)
        return;
    ViewPane* v = view_;
    view_ = nullptr;
    v->Destroy();
    // The depth ruler went with the view: another design view shows its own in the windoid, or
    // the windoid goes with the last one.
    DesignPane* other = nullptr;
    if (document_ != nullptr)
        for (ViewEntry* child : document_->Children())
            if (auto* design = dynamic_cast<DesignWindowChild*>(child);
                design != nullptr && design != this)
                if (auto* pane = dynamic_cast<DesignPane*>(design->view_);
                    pane != nullptr && other == nullptr)
                    other = pane;
    if (other != nullptr)
        other->AttachInfoBar();
    else
        ShowInfoBarWindoid(frame_, 4);
}

void DesignWindowChild::OtherWindowClosing(void* window)
{
    PaneWindowEntry::OtherWindowClosing(window);
    // The depth windoid going first (the frame closing) leaves the view its ruler.
    auto* design = dynamic_cast<DesignPane*>(view_);
    if (design != nullptr && design->ShowsDepthRulerIn(static_cast<Window*>(window)))
        static_cast<Window*>(window)->RemovePane(design->GetDepthRuler());
}

int DesignWindowChild::ScaleView(Fixed factor)
{
    return view_ != nullptr ? view_->ScaleBy(factor) : 0;
}

void DesignWindowChild::SetTitle(const char*)
{
    // The window is named after its view.
    if (window_ == nullptr || view_ == nullptr || view_->GetViewState() == nullptr)
        return;
    const char* name = ViewOrientationName(view_->GetViewState()->GetOrientation());
    char text[64];
    std::snprintf(text, sizeof text, "%s %s", name != nullptr ? name : "Design", "View");
    window_->SetTitle(text);
}

void DesignWindowChild::WindowShown()
{
    if (view_ != nullptr)
        view_->SetState(7);
    FitToolWindoid();
}

void DesignWindowChild::WindowActivated(int active)
{
    active_ = active;
    if (view_ == nullptr || window_ == nullptr || !window_->IsVisible())
        return;
    if (!active) {
        view_->SetState(2);
        return;
    }
    // Coming from a window of another kind (an editor given back, the walk window) the view
    // takes up its palettes and its tool afresh; between design views the tool stays.
    const ViewEntry* front = document_ != nullptr ? document_->CurrentChild() : nullptr;
    if (front != this && (front == nullptr || front->kind != kind)) {
        view_->SetState(7);
        FitToolWindoid();
        return;
    }
    view_->SetState(front == this ? 12 : 1);
    // The windoid may hold another window's palettes, or have been hidden by it.
    Window* tools = GetToolWindoid();
    if (tools == nullptr || !tools->IsVisible() || !HoldsToolWindoid()) {
        view_->ShowPalettes();
        FitToolWindoid();
    }
}

void DesignWindowChild::HidePalettes() { LeaveToolWindoid(); }

ViewEntry* NewDesignWindowChild(Document* document, int32_t kind)
{
    if (kind != kDesignViewKind)
        return nullptr;
    auto* child = new DesignWindowChild(document);
    if (child->GetWindow() == nullptr) {
        delete child;
        return nullptr;
    }
    return child;
}

ViewEntry* DesignWindowing::NewDesignWindow(Document* document, int32_t kind)
{
    return NewDesignWindowChild(document, kind);
}

void InstallDesignWindows()
{
    InstallLightingWindow();
    InstallTumbleEditor();
    InstallSurfaceEditor();
}
