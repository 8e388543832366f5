/*
 * Ties a document window to the frame's shared tool windoid. A pane asks the supervisor for its
 * palettes by id, and each part the pane makes is kept in components_. That map decides which
 * panes in the windoid belong to this window: clearing, fitting, leaving and destroying all read
 * it. Reports from the pane pass through the supervisor, which marks the document changed, raises
 * events on it or starts a layer command.
 */
#include "editors/PaneWindowEntry.h"

#include <algorithm>
#include <vector>

#include "editors/DocumentWindows.h"
#include "editors/InfoBarWindoid.h"
#include "editors/InfoPalette.h"
#include "editors/ToolWindoid.h"
#include "editors/TumbleEditor.h"
#include "framework/LayersWindoid.h"
#include "editors/ViewCanvas.h"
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
    if (view == nullptr)
        return 0;
    // This sum must agree with Supervisor::GetControlRect: with both bars, the info bar placed
    // there ends at the column's bottom - 1 + 14 + kInfoBarHeight, the height FitToolWindoid asks
    // for.
    return (view->colourBar != nullptr ? kColourBarHeight : 0)
        + (view->infoBar != nullptr ? kInfoBarHeight - 1 : 0);
}

} // namespace

// The current frame is read once, here, and the windoid and layer lookups use it later, so the
// right frame must be current when an entry is made.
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

Window* PaneWindowEntry::GetToolWindoid() const { return StandingToolWindoid(frame_); }

Window* PaneWindowEntry::ToolWindoid() { return DocumentToolWindoid(frame_, window_); }

std::vector<Pane*> PaneWindowEntry::ToolPanes() const
{
    // One pane may be kept under several ids; the search lets it through once, so a caller that
    // destroys the list meets it once.
    std::vector<Pane*> panes;
    for (const auto& [id, pane] : components_)
        if (pane != nullptr && std::find(panes.begin(), panes.end(), pane) == panes.end())
            panes.push_back(pane);
    return panes;
}

bool PaneWindowEntry::HoldsToolWindoid() const
{
    return ToolWindoidHolds(GetToolWindoid(), ToolPanes());
}

void PaneWindowEntry::OtherWindowClosing(void* window)
{
    KeepPanesFromClosingWindoid(window, GetToolWindoid(), ToolPanes());
}

void PaneWindowEntry::ClearForeignToolPanes()
{
    Window* tools = GetToolWindoid();
    if (tools == nullptr)
        return;
    // Collected first and removed afterwards, so the walk over the windoid's panes is finished
    // before any of them leaves.
    std::vector<Pane*> foreign;
    for (Pane* p : tools->Panes()) {
        bool own = false;
        for (const auto& [id, pane] : components_)
            own = own || pane == p;
        if (!own)
            foreign.push_back(p);
    }
    for (Pane* p : foreign)
        tools->RemovePane(p);
}

void PaneWindowEntry::FitToolWindoid()
{
    ViewPane* pane = ShownPane();
    RECT column;
    Window* tools = GetToolWindoid();
    // PaletteColumn is asked last because it fills column, which holds nothing usable until the
    // call returns true. A windoid that holds another window's palettes keeps its size.
    if (tools == nullptr || !HoldsToolWindoid() || !PaletteColumn(&column))
        return;
    const int width = ToolWindoidWidth(column);
    if (width < 0)
        return;
    // The size is set before the windoid is moved clear, since what it covers depends on it.
    // Without a shown pane the bars add 0.
    FitWindoid(tools, width, column.bottom + BarsHeight(pane));
    KeepWindoidOff(tools, OwnControls());
    KeepWindoidOffOtherWindows(tools, window_);
}

void PaneWindowEntry::LeaveToolWindoid()
{
    Window* tools = GetToolWindoid();
    if (tools == nullptr)
        return;
    for (const auto& [id, pane] : components_)
        if (pane != nullptr)
            tools->RemovePane(pane);
    if (tools->Panes().empty() && tools->IsVisible())
        tools->Hide();
}

void PaneWindowEntry::DestroyToolPanes()
{
    LeaveToolWindoid();
    // The list is taken before the map is cleared, and the map is cleared before the panes are
    // destroyed, so no lookup by id can return a destroyed pane.
    const std::vector<Pane*> panes = ToolPanes();
    components_.clear();
    ::DestroyToolPanes(frame_, panes);
}

bool PaneWindowEntry::FramePart(int32_t id, Pane** pane)
{
    if (id != kLayoutLayerList)
        return false;
    *pane = frame_ != nullptr ? FindLayerList(frame_) : nullptr;
    return true;
}

void PaneWindowEntry::LayerCommand(int32_t what)
{
    // The new layer shows, current, where a person picks the layer new objects go into.
    if (frame_ == nullptr || ShowLayersWindoid(frame_, 3) != 0)
        return;
    // Anything but kEventAdd deletes a layer here, so callers must pass only add or remove, as
    // Supervisor::Notify does.
    if (LayerListPane* list = FindLayerList(frame_))
        list->DoCommand(what == kEventAdd ? kCommandNewLayer : kCommandDeleteLayer, 0);
}

// Looks first at the frame's parts, then at the kept ones, and last asks the requester to make the
// part. A null answer is not kept, so the next request asks again.
Pane* PaneWindowEntry::Supervisor::GetControl(Controller* requester, int32_t id)
{
    // A view about to show its palettes: another view's leave the windoid.
    if (id == kComponentToolWindoid) {
        entry_->ClearForeignToolPanes();
        return nullptr;
    }
    // A frame part ends the search even when it is null, so the requester is not asked to make one
    // instead.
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
    // With a column bottom of 260 and a colour bar, top is 260 - 1 + 14 = 273; without the bar it
    // is 259.
    const int top = t.bottom - 1 + (pane->colourBar != nullptr ? kColourBarHeight : 0);
    *rect = RECT{t.left, top, t.right, top + kInfoBarHeight};
}

Window* PaneWindowEntry::Supervisor::GetWindow(int32_t id)
{
    switch (id) {
    case kWindowTools:
        return entry_->ToolWindoid();
    case kWindowLayers:
        return FindLayersWindoid(entry_->frame_);
    case kWindowInfo:
        return InfoBarWindoid(entry_->frame_);
    case kWindowSlices:
        return FindSlicesWindoid(entry_->document_);
    default:
        return id == entry_->windowKind_ ? entry_->window_ : nullptr;
    }
}

Preferences* PaneWindowEntry::Supervisor::ForwardQuery()
{
    return entry_->document_ != nullptr ? entry_->document_->GetPreferences() : nullptr;
}

int PaneWindowEntry::Supervisor::ForwardPair(void* object, int32_t code)
{
    if (entry_->document_ != nullptr && object != nullptr)
        entry_->document_->HandleEvent(kEventUpdate, code, object, 0);
    return 0;
}

void PaneWindowEntry::Supervisor::ShowWindoids(int group, int show)
{
    ActivateWindoidPanes(entry_->document_, group, show);
}

void PaneWindowEntry::Supervisor::Notify(void*, int32_t what, int32_t code, int32_t)
{
    if (code == kCodeLayers && (what == kEventAdd || what == kEventRemove)) {
        entry_->LayerCommand(what);
        return;
    }
    // A moved origin or depth range is kept in the document's preferences.
    if ((code == kCodeRulerOrigin || code == kCodeRulerRange) && entry_->document_ != nullptr)
        entry_->document_->SetDirty(1);
    // An object made: the model's bounds take it in; when they grew, every view of the document
    // follows (its rulers and the range it scrolls over).
    if (what == kEventEdit && code == kCodeObjectMade && entry_->document_ != nullptr) {
        Document* d = entry_->document_;
        d->SetDirty(1);
        auto* design = dynamic_cast<DesignDocument*>(d);
        // The bounds are updated before the event goes out, so a view that reads them in answer
        // gets the new ones. Bounds that did not grow, or a document that is no DesignDocument,
        // lead to kEventEdit.
        const bool grew = design != nullptr && design->world != nullptr
            && design->UpdateModelBounds(design->world->root);
        d->HandleEvent(grew ? kEventUpdate : kEventEdit, code);
        return;
    }
    // The observer moved or turned in the view: a change of the document, which every one of
    // its windows shows at once.
    if (what == kEventEdit && code == kDocumentRedraw && entry_->document_ != nullptr) {
        entry_->document_->SetDirty(1);
        entry_->document_->HandleEvent(what, code);
    }
}
