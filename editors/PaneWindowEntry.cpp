#include "editors/PaneWindowEntry.h"

#include <algorithm>
#include <vector>

#include "editors/InfoPalette.h"
#include "editors/ViewPane.h"
#include "framework/Framework.h"
#include "model/Document.h"
#include "model/DocumentEvents.h"

namespace {

// The height under the palettes' column: the colour bar, then the info bar overlapping it by a
// line.
constexpr int kColourBarHeight = 14;

int BarsHeight(const ViewPane* view)
{
    return (view->colourBar != nullptr ? kColourBarHeight : 0)
        + (view->infoBar != nullptr ? kInfoBarHeight - 1 : 0);
}

// A new "Tools" windoid at the right of the frame's document area, beside the window; null when
// it could not be made.
Window* NewToolWindoidBeside(FrameWindow* frame, Window* window)
{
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

} // namespace

PaneWindowEntry::PaneWindowEntry(Document* document, int32_t windowKind)
    : document_(document), frame_(GetCurrentFrame()), windowKind_(windowKind)
{}

void PaneWindowEntry::ApplyPreferences(Preferences* preferences, int32_t force)
{
    if (ViewPane* pane = ShownPane())
        pane->ApplyPreferences(preferences, force);
}

int PaneWindowEntry::Export(File* file, int32_t format)
{
    ViewPane* pane = ShownPane();
    return pane != nullptr ? pane->Export(file, format) : -1;
}

int PaneWindowEntry::GetViewSize(int32_t* size) const
{
    const ViewPane* pane = ShownPane();
    const Pane* canvas = pane != nullptr ? pane->GetCanvas() : nullptr;
    if (canvas == nullptr)
        return -1;
    const RECT& r = canvas->VisibleRect();
    size[0] = r.right - r.left;
    size[1] = r.bottom - r.top;
    return 0;
}

Window* PaneWindowEntry::ToolWindoid()
{
    if (tools_ != nullptr || frame_ == nullptr || window_ == nullptr)
        return tools_;
    tools_ = NewToolWindoidBeside(frame_, window_);
    if (tools_ != nullptr)
        ToolWindoidMade();
    return tools_;
}

void PaneWindowEntry::FitToolWindoid()
{
    ViewPane* pane = ShownPane();
    RECT column;
    if (tools_ == nullptr || pane == nullptr || !PaletteColumn(&column))
        return;
    const int width = ToolWindoidWidth(column);
    if (width < 0)
        return;
    RECT client;
    tools_->GetClientScreenRect(&client);
    const int height = column.bottom + BarsHeight(pane);
    if (client.right - client.left == width && client.bottom - client.top == height)
        return;
    RECT r{client.left, client.top, client.left + width, client.top + height};
    tools_->SetBounds(&r);
}

void PaneWindowEntry::DestroyToolWindoid()
{
    if (tools_ != nullptr && frame_ != nullptr && frame_->GetToolWindoid() == tools_)
        frame_->SetToolWindoid(nullptr);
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
}

Pane* PaneWindowEntry::Supervisor::GetControl(Controller* requester, int32_t id)
{
    Pane* framePart = nullptr;
    if (entry_->FramePart(id, &framePart))
        return framePart;
    auto at = entry_->components_.find(id);
    if (at != entry_->components_.end())
        return at->second;
    Pane* made = requester != nullptr ? requester->GetControl(requester, id) : nullptr;
    if (made != nullptr)
        entry_->components_[id] = made;
    return made;
}

void PaneWindowEntry::Supervisor::GetControlRect(RECT* rect, Controller*, int32_t id)
{
    ViewPane* pane = entry_->ShownPane();
    RECT t;
    if (id != kLayoutInfoBar || pane == nullptr || !entry_->PaletteColumn(&t))
        return;
    const int top = t.bottom - 1 + (pane->colourBar != nullptr ? kColourBarHeight : 0);
    *rect = RECT{t.left, top, t.right, top + kInfoBarHeight};
}

Window* PaneWindowEntry::Supervisor::GetWindow(int32_t id)
{
    if (id == kWindowTools)
        return entry_->ToolWindoid();
    return id == entry_->windowKind_ ? entry_->window_ : nullptr;
}

Preferences* PaneWindowEntry::Supervisor::ForwardQuery()
{
    return entry_->document_ != nullptr ? entry_->document_->GetPreferences() : nullptr;
}

void PaneWindowEntry::Supervisor::Notify(void*, int32_t what, int32_t code, int32_t)
{
    // A moved origin or depth range is kept in the document's preferences.
    if ((code == kCodeRulerOrigin || code == kCodeRulerRange) && entry_->document_ != nullptr)
        entry_->document_->SetDirty(1);
    // The observer moved or turned in the view: a change of the document, which every one of
    // its windows shows at once.
    if (what == kEventEdit && code == kDocumentRedraw && entry_->document_ != nullptr) {
        entry_->document_->SetDirty(1);
        entry_->document_->HandleEvent(what, code);
    }
}
