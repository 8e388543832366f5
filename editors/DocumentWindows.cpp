#include "editors/DocumentWindows.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "editors/DesignViewState.h"
#include "editors/DesignWindow.h"
#include "editors/InfoBarWindoid.h"
#include "editors/InfoPalette.h"
#include "editors/TumbleEditor.h"
#include "editors/WindowBorrowing.h"
#include "editors/ViewPane.h"
#include "framework/WindowEntry.h"
#include "framework/DesignDocumentServices.h"
#include "framework/DocumentFrames.h"
#include "framework/Framework.h"
#include "framework/LayersWindoid.h"
#include "framework/WindowMenu.h"
#include "model/Document.h"
#include "model/WindowLayoutServices.h"
#include "platform/PortDrawing.h"
#include "platform/Preferences.h"
#include "platform/WindowPlacement.h"

namespace {

// A zoom a design view can hold; anything else in a stored layout is damage.
constexpr double kLayoutZoomMin = 1.0 / 4096.0, kLayoutZoomMax = 4096.0;
// The largest window a layout may describe, in pixels each way.
constexpr int32_t kLayoutSizeMax = 32000;

FrameWindow* FrameOf(const Document* document)
{
    return document ? dynamic_cast<DocumentFrame*>(document->host) : nullptr;
}

DesignWindowChild* DesignChildOf(const Document* document)
{
    for (ViewEntry* child : document->Children())
        if (auto* design = dynamic_cast<DesignWindowChild*>(child); design && design->GetWindow())
            return design;
    return nullptr;
}

RECT ClientOnScreen(const Window* window)
{
    RECT r{};
    window->GetClientScreenRect(&r);
    return r;
}

Fixed ZoomOf(const ViewEntry* child)
{
    auto* design = dynamic_cast<const DesignWindowChild*>(child);
    ViewPane* view = design ? design->GetViewPane() : nullptr;
    if (!view)
        return kFixedOne;
    const double zoom = view->GetZoom();
    return zoom > 0 && zoom < 32767.0 ? Fixed(std::lround(zoom * 65536.0)) : kFixedOne;
}

int OrientationOf(const ViewEntry* child)
{
    auto* design = dynamic_cast<const DesignWindowChild*>(child);
    ViewPane* view = design ? design->GetViewPane() : nullptr;
    return view && view->GetViewState() ? view->GetViewState()->GetOrientation() : 1;
}

bool SameEntry(const LayoutEntry& a, const WindowPlacement& b)
{
    return a.kind == b.kind && a.scale == b.scale && a.rect.left == b.rect.left
        && a.rect.top == b.rect.top && a.rect.right == b.rect.right
        && a.rect.bottom == b.rect.bottom;
}

// A rectangle a window can take: not empty, not inverted, not absurdly large.
bool UsableRect(const RECT& r)
{
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    return w > 0 && h > 0 && w <= kLayoutSizeMax && h <= kLayoutSizeMax;
}

// Enough of the rectangle lies on the screen's work area to be reached there.
bool OnScreen(const RECT& r)
{
    RECT work{}, common{};
    GetScreenWorkRect(&work);
    return IntersectRect(&common, &r, &work) && common.right - common.left >= 100
        && common.bottom - common.top >= 100;
}

bool UsableZoom(Fixed scale)
{
    const double zoom = FixedToDouble(scale);
    return zoom >= kLayoutZoomMin && zoom <= kLayoutZoomMax;
}

// The layout every new preferences starts with (a windoid, the content, a top view at half
// zoom, the walk window): the program then opens its own default windows.
bool IsDefaultLayout(const WindowPreferences* placements)
{
    static constexpr int16_t kDefaultKinds[] = {kPlacementTools, kPlacementContent, 1, kPlacementWalk};
    if (placements->GetCount() != 4)
        return false;
    for (int32_t i = 0; i < 4; ++i)
        if (placements->GetPlacement(i)->kind != kDefaultKinds[i])
            return false;
    return placements->GetPlacement(2)->scale == kFixedOne / 2
        && placements->GetPlacement(3)->scale == kFixedOne;
}

// The MDI area on the screen: a design window must overlap it to be reachable.
RECT DocumentArea(FrameWindow* frame)
{
    RECT area{};
    if (HWND client = frame->GetMDIClient())
        GetWindowRect(client, &area);
    else
        frame->GetContentRect(&area);
    return area;
}

// The kinds of window that stand inside the document area (MDI windows).
bool InDocumentArea(int16_t kind)
{
    return (kind >= 1 && kind <= 6) || (kind >= kPlacementSurfaceBack && kind <= kPlacementLighting);
}

bool Overlaps(const RECT& a, const RECT& b, int32_t margin)
{
    return std::min(a.right, b.right) - std::max(a.left, b.left) >= margin
        && std::min(a.bottom, b.bottom) - std::max(a.top, b.top) >= margin;
}

// The windoid keeps its own size (a palette fits its buttons); only its place comes back, and for
// a windoid sized along one side (the depth windoid) its length within the work area.
void PlaceWindoid(Window* windoid, const RECT& rect, bool takesLength = false)
{
    if (!windoid)
        return;
    RECT now = ClientOnScreen(windoid);
    LONG height = now.bottom - now.top;
    if (takesLength) {
        RECT work{};
        GetLimitedWorkRect(&work);
        height = std::clamp<LONG>(rect.bottom - rect.top, 200, work.bottom - work.top);
    }
    windoid->PlaceClientAt(
        RECT{rect.left, rect.top, rect.left + (now.right - now.left), rect.top + height});
    windoid->KeepOnScreen();
}

// Whether a stored client rectangle covers the frame's whole document area, beside the docked
// Textures panel when it shows: the window was maximised.
bool FillsDocumentArea(FrameWindow* frame, const RECT& stored)
{
    HWND client = frame->GetMDIClient();
    if (!client)
        return false;
    RECT inner{};
    GetClientRect(client, &inner);
    MapWindowPoints(client, nullptr, reinterpret_cast<POINT*>(&inner), 2);
    if (const int edge = frame->DockedPanelEdge()) {
        POINT at{edge, 0};
        ClientToScreen(frame->GetHWND(), &at);
        inner.left = std::max(inner.left, at.x);
    }
    return stored.left <= inner.left && stored.top <= inner.top && stored.right >= inner.right
        && stored.bottom >= inner.bottom;
}

void Maximise(FrameWindow* frame, ViewEntry* child)
{
    HWND client = frame->GetMDIClient();
    Window* window = child ? WindowOf(child) : nullptr;
    if (client && window && window->GetHWND())
        SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window->GetHWND()), 0);
}

// Whole-window mode: the windoids that showed before it, and where the view's window stood.
struct WholeWindowState {
    int32_t mask = 0;
    Window* window = nullptr;
    RECT frameRect{};
};

std::map<const Document*, WholeWindowState>& WholeWindowStates()
{
    static std::map<const Document*, WholeWindowState> states;
    return states;
}

// A windoid counts for the layout when it shows, or in whole-window mode when it showed before.
bool CountsAsShown(const Document* document, const Window* windoid, int32_t bit)
{
    auto at = WholeWindowStates().find(document);
    if (at != WholeWindowStates().end())
        return windoid && (at->second.mask & bit) != 0;
    // Put out of sight by the window in front (the walk window), it comes back with the others.
    const ViewEntry* front = document ? document->CurrentChild() : nullptr;
    if (windoid && !windoid->IsVisible() && front && front->PutsAway(windoid))
        return true;
    // The Layers and depth windoids wait out of sight for a design view to come forward.
    if (windoid && windoid->IsAwayWithView())
        return true;
    return windoid && windoid->IsVisible();
}

} // namespace

int16_t DesignPlacementKind(int orientation)
{
    static constexpr int16_t kByOrientation[] = {0, 1, 2, 5, 6, 4, 3};
    return orientation >= 1 && orientation <= 6 ? kByOrientation[orientation] : 0;
}

int DesignOrientationOfPlacement(int16_t kind)
{
    static constexpr int kByKind[] = {0, 1, 2, 6, 1, 1, 4};
    return kind >= 1 && kind <= 6 ? kByKind[kind] : 0;
}

std::vector<LayoutEntry> CurrentWindowLayout(const Document* document)
{
    std::vector<LayoutEntry> layout;
    FrameWindow* frame = FrameOf(document);
    if (!document || !frame)
        return layout;
    DesignWindowChild* design = DesignChildOf(document);
    Window* tools = design ? design->GetToolWindoid() : nullptr;
    // While an editor borrows the design window the palettes wait out of sight: they come back
    // with the window.
    if (tools && design && IsBorrowedWindow(document, design->GetDesignWindow()) && !IsWholeWindow(document))
        layout.push_back({ClientOnScreen(tools), kFixedOne, kPlacementTools});
    else if (CountsAsShown(document, tools, kWindoidTools))
        layout.push_back({ClientOnScreen(tools), kFixedOne, kPlacementTools});
    Window* info = FindInfoBarWindoid(frame);
    if (CountsAsShown(document, info, kWindoidInfoBar))
        layout.push_back({ClientOnScreen(info), kFixedOne, kPlacementInfoBar});
    Window* layers = FindLayersWindoid(frame);
    if (CountsAsShown(document, layers, kWindoidLayers))
        layout.push_back({ClientOnScreen(layers), kFixedOne, kPlacementLayers});
    // The Textures windoid stands at the frame's texture panel place whenever it shows.
    const auto whole = WholeWindowStates().find(document);
    if (whole != WholeWindowStates().end() ? (whole->second.mask & kWindoidTextures) != 0
                                           : TexturesWindoidHook && TexturesWindoidHook(frame, 0) == 1) {
        RECT panel{};
        frame->GetTexturePanelRect(&panel);
        layout.push_back({panel, kFixedOne, kPlacementTextures});
    }
    // The frame's content: the windows inside the document area are placed against it, and
    // move with it.
    RECT content{};
    frame->GetContentRect(&content);
    layout.push_back({content, kFixedOne, kPlacementContent});
    for (ViewEntry* child : document->Children()) {
        Window* window = WindowOf(child);
        if (!window)
            continue;
        switch (child->kind) {
        case kDesignViewKind:
            layout.push_back(
                {ClientOnScreen(window), ZoomOf(child), DesignPlacementKind(OrientationOf(child))});
            break;
        case kSurfaceEditorKind:
            layout.push_back({ClientOnScreen(window), kFixedOne, kPlacementSurfaceFront});
            break;
        case kTumbleEditorKind:
            layout.push_back({ClientOnScreen(window), kFixedOne, kPlacementTumble});
            break;
        case kWalkWindowKind:
        case kGalleryPanelKind:
            // In whole-window mode the walk window's place is the one it had before.
            if (whole != WholeWindowStates().end() && whole->second.window == window)
                layout.push_back({whole->second.frameRect, kFixedOne, kPlacementWalk});
            else
                layout.push_back({ClientOnScreen(window), kFixedOne, kPlacementWalk});
            break;
        case kLightingWindowKind:
            layout.push_back({ClientOnScreen(window), kFixedOne / 2, kPlacementLighting});
            break;
        default:
            break;
        }
    }
    return layout;
}

int32_t GetVisibleWindoids(const Document* document)
{
    int32_t mask = 0;
    FrameWindow* frame = FrameOf(document);
    DesignWindowChild* design = document ? DesignChildOf(document) : nullptr;
    if (Window* tools = design ? design->GetToolWindoid() : nullptr; tools && tools->IsVisible())
        mask |= kWindoidTools;
    if (Window* info = FindInfoBarWindoid(frame); info && info->IsVisible())
        mask |= kWindoidInfoBar;
    if (frame && TexturesWindoidHook && TexturesWindoidHook(frame, 0) == 1)
        mask |= kWindoidTextures;
    // The document itself (kWindoidDocument) has no window of its own to be visible.
    if (Window* layers = FindLayersWindoid(frame); layers && layers->IsVisible())
        mask |= kWindoidLayers;
    if (TumblePane* tumble = document ? FindTumbleEditor(const_cast<Document*>(document)) : nullptr)
        if (Window* slices = tumble->GetSlicesWindoid(); slices && slices->IsVisible())
            mask |= kWindoidSlices;
    return mask;
}

void ActivateWindoidPanes(Document* document, int kind, int active)
{
    Window* windoid = nullptr;
    if (kind == kLayersWindoidKind)
        windoid = FindLayersWindoid(FrameOf(document));
    else if (kind == kSlicesWindoidKind)
        windoid = FindSlicesWindoid(document);
    if (windoid == nullptr)
        return;
    for (Pane* pane : windoid->Panes()) {
        if (active)
            pane->Activate();
        else
            pane->Deactivate();
    }
}

int RestoreWindows(Document* document, ViewEntry* child, int32_t flag)
{
    FrameWindow* frame = FrameOf(document);
    if (!frame)
        return -1;
    auto& states = WholeWindowStates();
    auto at = states.find(document);
    DesignWindowChild* design = DesignChildOf(document);
    Window* tools = design ? design->GetToolWindoid() : nullptr;
    if (flag & 0xFF) {
        Window* window = WindowOf(child);
        if (at != states.end() || !window || !window->GetHWND())
            return -1;
        WholeWindowState& state = states[document];
        state.mask = GetVisibleWindoids(document);
        state.window = window;
        // Stored as every placement is: the client rectangle on the screen.
        state.frameRect = ClientOnScreen(window);
        if (tools && tools->IsVisible())
            tools->Hide();
        ShowInfoBarWindoid(frame, 4);
        if (TexturesWindoidHook)
            TexturesWindoidHook(frame, 4);
        if (Window* layers = FindLayersWindoid(frame); layers && layers->IsVisible())
            ShowLayersWindoid(frame, 4);
        // The view fills the document area.
        if (HWND client = frame->GetMDIClient())
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(window->GetHWND()), 0);
        return 0;
    }
    if (at == states.end())
        return -1;
    const WholeWindowState state = at->second;
    states.erase(at);
    // The view comes back to where it stood, unless it went meanwhile.
    Window* window = nullptr;
    for (ViewEntry* c : document->Children())
        if (WindowOf(c) == state.window)
            window = state.window;
    if (window && window->GetHWND()) {
        if (HWND client = frame->GetMDIClient())
            SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window->GetHWND()), 0);
    }
    if (tools) {
        if (state.mask & kWindoidTools)
            tools->Show();
        else
            tools->Hide();
    }
    if ((state.mask & kWindoidInfoBar) || FindInfoBarWindoid(frame))
        ShowInfoBarWindoid(frame, (state.mask & kWindoidInfoBar) ? 3 : 4);
    if (TexturesWindoidHook)
        TexturesWindoidHook(frame, (state.mask & kWindoidTextures) ? 3 : 4);
    if ((state.mask & kWindoidLayers) || FindLayersWindoid(frame))
        ShowLayersWindoid(frame, (state.mask & kWindoidLayers) ? 3 : 4);
    return 0;
}

int IsWholeWindow(const Document* document)
{
    return WholeWindowStates().count(document) != 0;
}

void SaveWindowLayout(Document* document, Preferences* preferences)
{
    WindowPreferences* placements = preferences ? preferences->Windows() : nullptr;
    if (!document || !placements || !FrameOf(document))
        return;
    RemoveWindowlessChildren(document);
    if (document->Children().empty())
        return;
    placements->ClearPlacements();
    for (const LayoutEntry& entry : CurrentWindowLayout(document))
        placements->AddPlacement(entry.rect, entry.scale, entry.kind);
}

int WindowLayoutChanged(const Document* document)
{
    if (!document || document->Children().empty() || !document->GetPreferences())
        return 0;
    const WindowPreferences* placements = document->GetPreferences()->Windows();
    if (!placements)
        return 0;
    // The frame is the program's, not the document's: its moves change no document. The
    // windows inside the document area are compared by their place in it.
    std::vector<LayoutEntry> now = CurrentWindowLayout(document);
    RECT nowArea{}, storedArea{};
    for (const LayoutEntry& e : now)
        if (e.kind == kPlacementContent)
            nowArea = e.rect;
    now.erase(std::remove_if(now.begin(), now.end(),
                  [](const LayoutEntry& e) { return e.kind == kPlacementContent; }),
        now.end());
    std::vector<WindowPlacement> stored;
    bool haveArea = false;
    for (int32_t i = 0; i < placements->GetCount(); ++i) {
        const WindowPlacement* p = placements->GetPlacement(i);
        if (!p)
            continue;
        if (p->kind != kPlacementContent)
            stored.push_back(*p);
        else if (!haveArea) {
            storedArea = p->rect;
            haveArea = true;
        }
    }
    // A walk window only looks at the document: opened or closed it changes nothing. One kept
    // with the document and still open is compared by its place.
    const auto isWalk = [](int16_t kind) { return kind == kPlacementWalk; };
    const bool walkNow = std::any_of(now.begin(), now.end(), [&](const LayoutEntry& e) { return isWalk(e.kind); });
    const bool walkStored = std::any_of(stored.begin(), stored.end(), [&](const WindowPlacement& p) { return isWalk(p.kind); });
    if (walkNow != walkStored) {
        now.erase(std::remove_if(now.begin(), now.end(), [&](const LayoutEntry& e) { return isWalk(e.kind); }), now.end());
        stored.erase(std::remove_if(stored.begin(), stored.end(), [&](const WindowPlacement& p) { return isWalk(p.kind); }), stored.end());
    }
    if (now.size() != stored.size())
        return 1;
    for (size_t i = 0; i < now.size(); ++i) {
        if (InDocumentArea(now[i].kind)) {
            OffsetRect(&now[i].rect, -nowArea.left, -nowArea.top);
            OffsetRect(&stored[i].rect, -storedArea.left, -storedArea.top);
        }
        if (!SameEntry(now[i], stored[i]))
            return 1;
    }
    return 0;
}

void RemoveWindowlessChildren(Document* document)
{
    if (!document)
        return;
    std::vector<ViewEntry*> gone;
    auto& children = document->children;
    for (auto it = children.begin(); it != children.end();) {
        if ((*it)->GetWindow()) {
            ++it;
            continue;
        }
        gone.push_back(*it);
        if (document->current == *it)
            document->current = nullptr;
        it = children.erase(it);
    }
    for (ViewEntry* child : gone)
        delete child;
}

int RestoreWindowLayout(DocumentFrame* frame)
{
    auto* held = frame ? dynamic_cast<DesignFrameDocument*>(frame->GetDocument()) : nullptr;
    DesignDocument* document = held ? held->Model() : nullptr;
    if (!document || !document->GetPreferences())
        return -1;
    document->SetHost(frame);
    RemoveWindowlessChildren(document);
    WindowPreferences* placements = document->GetPreferences()->Windows();

    // What the stored layout asks for, checked: a damaged entry is left out, and without a
    // usable design view the program's default places serve.
    const WindowPlacement* design = nullptr;
    const WindowPlacement* tools = nullptr;
    const WindowPlacement* info = nullptr;
    const WindowPlacement* layers = nullptr;
    const WindowPlacement* walk = nullptr;
    bool textures = false;
    RECT storedContent{};
    bool haveContent = false;
    const bool saved = placements && !IsDefaultLayout(placements);
    for (int32_t i = 0; saved && i < placements->GetCount(); ++i) {
        const WindowPlacement* p = placements->GetPlacement(i);
        if (!p || !UsableRect(p->rect))
            continue;
        if (p->kind == kPlacementContent && !haveContent) {
            storedContent = p->rect;
            haveContent = true;
        } else if (DesignOrientationOfPlacement(p->kind) != 0 && !design) {
            design = p;
        } else if (p->kind == kPlacementTools && !tools) {
            tools = p;
        } else if (p->kind == kPlacementInfoBar && !info) {
            info = p;
        } else if (p->kind == kPlacementLayers && !layers) {
            layers = p;
        } else if (p->kind == kPlacementWalk && !walk) {
            walk = p;
        } else if (p->kind == kPlacementTextures) {
            textures = true;
        }
    }
    // The frame takes the place it had, when that place is on this screen. Where it cannot,
    // the windows in the document area move with it; the windoids keep their places.
    if (haveContent && OnScreen(storedContent))
        frame->SetContentRect(
            storedContent.left, storedContent.top, storedContent.right, storedContent.bottom);
    RECT content{};
    frame->GetContentRect(&content);
    const int32_t dx = haveContent ? content.left - storedContent.left : 0;
    const int32_t dy = haveContent ? content.top - storedContent.top : 0;
    auto moved = [dx, dy](const WindowPlacement* p) {
        RECT r = p->rect;
        if (InDocumentArea(p->kind))
            OffsetRect(&r, dx, dy);
        return r;
    };
    RECT designRect{};
    if (design) {
        designRect = moved(design);
        if (!Overlaps(designRect, DocumentArea(frame), 24))
            design = nullptr;
    }

    ViewEntry* child = nullptr;
    // The Textures panel first: the document area starts beside it while it shows, and the
    // windows are placed in that area.
    if (design && textures && TexturesWindoidHook)
        TexturesWindoidHook(frame, 3);
    if (design) {
        const int32_t rect[4] = {designRect.left, designRect.top, designRect.right, designRect.bottom};
        child = document->CreateChildWindow(rect, kDesignViewKind);
        auto* view = dynamic_cast<DesignWindowChild*>(child);
        if (ViewPane* pane = view ? view->GetViewPane() : nullptr) {
            const int orientation = DesignOrientationOfPlacement(design->kind);
            if (pane->GetViewState() && pane->GetViewState()->GetOrientation() != orientation)
                pane->SetOrientation(orientation);
            if (UsableZoom(design->scale))
                pane->SetZoom(FixedToDouble(design->scale), 1);
            view->SetTitle(nullptr);
        }
        if (view && view->GetToolWindoid()) {
            if (tools) {
                PlaceWindoid(view->GetToolWindoid(), moved(tools));
            } else {
                view->GetToolWindoid()->Hide();
            }
        }
        // The depth windoid shows with the design view; the layout gives it its place and
        // length (its width is the ruler's).
        if (Window* windoid = FindInfoBarWindoid(frame); windoid && info) {
            PlaceWindoid(windoid, moved(info), true);
            SetInfoBarWindoidPlaced(windoid);
        }
        if (layers && ShowLayersWindoid(frame, 3) == 0)
            PlaceWindoid(FindLayersWindoid(frame), moved(layers));
        // The walk window opens again once the program has one. Saved maximised, its stored
        // client rectangle is the whole document area, and placed as a window that would put
        // its caption above the area: it opens at its own place and is maximised instead.
        ViewEntry* walkChild = nullptr;
        const bool walkMaximised = walk && FillsDocumentArea(frame, moved(walk));
        if (walk && GetDocumentWindowFactory(kWalkWindowKind)) {
            const RECT w = moved(walk);
            const int32_t at[4] = {w.left, w.top, w.right, w.bottom};
            walkChild = document->CreateChildWindow(walkMaximised ? nullptr : at, kWalkWindowKind);
        }
        if (child && child->GetWindow())
            child->BringToFront();
        // A view saved filling the whole document area was maximised: it comes back so.
        if (FillsDocumentArea(frame, designRect))
            Maximise(frame, child);
        // Only the window in front is maximised: the walk window was, when it was saved so.
        if (walkChild && walkMaximised) {
            walkChild->BringToFront();
            Maximise(frame, walkChild);
        }
    } else {
        child = document->CreateChildWindow(nullptr, kDesignViewKind);
    }
    if (!child)
        return -1;
    // What stands now is the layout the document holds: unmoved, it is no change.
    SaveWindowLayout(document, document->GetPreferences());
    return 0;
}

void DesignWindowing::StoreWindowLayout(Document* document, Preferences* preferences)
{
    SaveWindowLayout(document, preferences);
}

int DesignWindowing::WindowLayoutChanged(const Document* document)
{
    return ::WindowLayoutChanged(document);
}

int DesignWindowing::RestoreDocumentWindows(DocumentFrame* frame)
{
    return RestoreWindowLayout(frame);
}

int32_t DesignWindowing::VisibleWindoids(FrameWindow* frame)
{
    DesignDocument* document = frame ? ExportableDocument(frame) : nullptr;
    return document ? GetVisibleWindoids(document) : 0;
}
