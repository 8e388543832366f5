#include "editors/DesignWindow.h"

#include <algorithm>
#include <cstdio>

#include "editors/DesignViewPane.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/DocumentWindows.h"
#include "editors/LightingWindow.h"
#include "editors/SurfaceEditor.h"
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

DesignWindowChild::DesignWindowChild(Document* document) : document_(document)
{
    FrameWindow* frame = GetCurrentFrame();
    frame_ = frame;
    if (frame == nullptr)
        return;
    // The document area's upper left, its frame and caption inside the area too, leaving room
    // at the right for the palettes' windoids.
    RECT content{};
    frame->GetDocumentAreaRect(&content);
    const int w = content.right - content.left, h = content.bottom - content.top;
    const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int left = 8 + fx, top = 8 + fy + caption;
    RECT r{left, top, left + std::max(200, w * 3 / 4 - 2 * fx),
        top + std::max(150, h - top - fy - 8)};
    window_ = new Window;
    window_->Create(&r, "Top View", 120, 120, 32000, 32000, 200, 150,
        kWindowCaption | kWindowSizable | kWindowSysMenu, 2);
    if (window_->GetHWND() == nullptr) {
        delete window_;
        window_ = nullptr;
        return;
    }
    frame->AddWindow(window_);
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

void DesignWindowChild::HandleEvent(int32_t kind, int32_t event)
{
    // Only the window the user works in takes the double-clicked texture.
    if (kind == kEventEdit && event == kCodeTexture && active_ && view_ != nullptr && window_ != nullptr
        && window_->IsVisible())
        view_->Notify(nullptr, kEventEdit, kCodeTexture, 0);
    // A layer's colour or flags, or the document redrawn: every object may look different.
    if (kind == kEventRedraw && (event == kCodeGeometry || event == kDocumentRedraw) && view_ != nullptr)
        if (Pane* canvas = view_->GetCanvas())
            canvas->Invalidate();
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

int DesignWindowChild::Export(File* file, int32_t format)
{
    return view_ != nullptr ? view_->Export(file, format) : -1;
}

int DesignWindowChild::GetViewSize(int32_t* size) const
{
    const Pane* canvas = view_ != nullptr ? view_->GetCanvas() : nullptr;
    if (canvas == nullptr)
        return -1;
    const RECT& r = canvas->VisibleRect();
    size[0] = r.right - r.left;
    size[1] = r.bottom - r.top;
    return 0;
}

DesignWindowChild::~DesignWindowChild()
{
    DestroyView();
    if (window_ != nullptr) {
        Window* w = window_;
        window_ = nullptr;
        w->Destroy();
    }
    if (tools_ != nullptr && frame_ != nullptr && frame_->GetToolWindoid() == tools_)
        frame_->SetToolWindoid(nullptr);
    // The windoid takes its panes with it; a frame on its way out may have taken it already.
    if (tools_ != nullptr && frame_ != nullptr) {
        const std::vector<Window*>& all = frame_->Windows();
        if (std::find(all.begin(), all.end(), tools_) != all.end())
            tools_->Destroy();
        else
            for (auto& [id, pane] : components_)
                if (pane != nullptr && !pane->IsAttached())
                    delete pane;
    } else {
        for (auto& [id, pane] : components_)
            delete pane;
    }
    tools_ = nullptr;
    components_.clear();
    // The colour bar is gone with the windoid: the document's colour palette can go too.
    if (document_ != nullptr && document_->GetPreferences() != nullptr)
        ReleaseDocumentColorPalette(document_->GetPreferences());
}

namespace {

// The palettes' column of the Tools windoid, over the colour bar and the info bar.
void PaletteColumn(ViewPane* view, RECT* out)
{
    if (auto* design = dynamic_cast<DesignPane*>(view))
        design->GetPaletteColumn(out);
    else
        view->toolPane->GetBounds(out);
}

} // namespace

Window* NewToolWindoidBeside(FrameWindow* frame, Window* window)
{
    // At the right of the document area, beside the window.
    RECT content;
    frame->GetContentRect(&content);
    RECT beside;
    window->GetScreenRect(&beside);
    const int left = std::min<int>(beside.right + 8, content.right - 90);
    RECT r{left, beside.top + 24, left + 60, beside.top + 24 + 200};
    auto* tools = new Window;
    tools->Create(&r, "Tools", 20, 20, 800, 800, 0, 0,
        kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    if (tools->GetHWND() == nullptr) {
        delete tools;
        return nullptr;
    }
    frame->AddWindow(tools);
    return tools;
}

Window* DesignWindowChild::ToolWindoid()
{
    if (tools_ != nullptr || frame_ == nullptr || window_ == nullptr)
        return tools_;
    tools_ = NewToolWindoidBeside(frame_, window_);
    if (tools_ == nullptr)
        return nullptr;
    // The frame's Window menu shows and hides it.
    frame_->SetToolWindoid(tools_);
    return tools_;
}

void DesignWindowChild::FitToolWindoid()
{
    if (tools_ == nullptr || view_ == nullptr || view_->toolPane == nullptr)
        return;
    RECT palette;
    PaletteColumn(view_, &palette);
    RECT client;
    tools_->GetClientScreenRect(&client);
    const int height = palette.bottom + (view_->colourBar != nullptr ? 14 : 0)
        + (view_->infoBar != nullptr ? kInfoBarHeight - 1 : 0);
    if (client.right - client.left == palette.right && client.bottom - client.top == height)
        return;
    RECT r{client.left, client.top, client.left + palette.right, client.top + height};
    tools_->SetBounds(&r);
}

Pane* DesignWindowChild::Supervisor::GetControl(Controller* requester, int32_t id)
{
    // The layer list is the frame's Layers windoid's, when it is open.
    if (id == kLayoutLayerList)
        return child_->frame_ != nullptr ? FindLayerList(child_->frame_) : nullptr;
    auto at = child_->components_.find(id);
    if (at != child_->components_.end())
        return at->second;
    Pane* made = requester != nullptr ? requester->GetControl(requester, id) : nullptr;
    if (made != nullptr)
        child_->components_[id] = made;
    return made;
}

void DesignWindowChild::Supervisor::GetControlRect(RECT* rect, Controller*, int32_t id)
{
    ViewPane* view = child_->view_;
    if (id != kLayoutInfoBar || view == nullptr || view->toolPane == nullptr)
        return;
    RECT t;
    PaletteColumn(view, &t);
    const int top = t.bottom - 1 + (view->colourBar != nullptr ? 14 : 0);
    *rect = RECT{t.left, top, t.right, top + kInfoBarHeight};
}

void DesignWindowChild::DestroyView()
{
    if (view_ != nullptr) {
        ViewPane* v = view_;
        view_ = nullptr;
        v->Destroy();
    }
}

void DesignWindowChild::ForgetWindow()
{
    DestroyView();
    window_ = nullptr;
}

void DesignWindowChild::ApplyPreferences(Preferences* preferences, int32_t force)
{
    if (view_ != nullptr)
        view_->ApplyPreferences(preferences, force);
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

void DesignWindowChild::PlaceWindow(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (window_ == nullptr)
        return;
    RECT r{left, top, right, bottom};
    window_->SetBounds(&r);
}

void DesignWindowChild::ShowWindow()
{
    if (window_ == nullptr)
        return;
    window_->Show();
    if (view_ != nullptr)
        view_->SetState(7);
    FitToolWindoid();
}

void DesignWindowChild::WindowActivated(int active)
{
    active_ = active;
    if (active && view_ != nullptr && tools_ != nullptr && !tools_->IsVisible())
        view_->ShowPalettes();
}

void DesignWindowChild::HidePalettes()
{
    if (tools_ != nullptr && tools_->IsVisible())
        tools_->Hide();
}

void DesignWindowChild::BringToFront()
{
    if (window_ != nullptr)
        window_->BringToFront();
}

Window* DesignWindowChild::Supervisor::GetWindow(int32_t id)
{
    // The layers' windoid comes with its pane.
    if (id == kWindowTools)
        return child_->ToolWindoid();
    return id == kDesignViewKind ? child_->window_ : nullptr;
}

Preferences* DesignWindowChild::Supervisor::ForwardQuery()
{
    return child_->document_ != nullptr ? child_->document_->GetPreferences() : nullptr;
}

void DesignWindowChild::Supervisor::Notify(void*, int32_t, int32_t code, int32_t)
{
    // A moved origin or depth range is kept in the document's preferences.
    if ((code == kCodeRulerOrigin || code == kCodeRulerRange) && child_->document_ != nullptr)
        child_->document_->SetDirty(1);
}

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

void InstallDesignWindows()
{
    NewDesignWindowHook = NewDesignWindowChild;
    InstallLightingWindow();
    InstallTumbleEditor();
    InstallSurfaceEditor();
    InstallWindowBorrowing();
    // The windows' layout is kept with the document and comes back with it.
    InstallDocumentWindows();
}
