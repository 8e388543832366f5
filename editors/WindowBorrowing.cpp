#include "editors/WindowBorrowing.h"

#include <algorithm>
#include <map>
#include <vector>

#include "editors/DesignWindow.h"
#include "framework/WindowEntry.h"
#include "framework/DesignDocumentServices.h"
#include "framework/Framework.h"
#include "framework/WindowServices.h"
#include "model/Document.h"
#include "model/WindowLayoutServices.h"

namespace {


// What a document lent: the mode, and for the design and the tumble window the window and its
// own panes, kept aside in their order.
struct BorrowState {
    int32_t mode = kBorrowNone;
    Window* designWindow = nullptr;
    std::vector<Pane*> designPanes;
    Window* tumbleWindow = nullptr;
    std::vector<Pane*> tumblePanes;
};

// Kept only while something is lent; a document's windows all close before it goes.
std::map<const Document*, BorrowState>& States()
{
    static std::map<const Document*, BorrowState> states;
    return states;
}

BorrowState* StateOf(const Document* document, bool make)
{
    auto& states = States();
    auto it = states.find(document);
    if (it != states.end())
        return &it->second;
    return make && document != nullptr ? &states[document] : nullptr;
}

// Forgets a document's state once nothing is lent, whatever the mode says.
void Settle(const Document* document)
{
    BorrowState* state = StateOf(document, false);
    if (state != nullptr && state->designWindow == nullptr && state->tumbleWindow == nullptr
        && state->mode == kBorrowNone)
        States().erase(document);
}

void SetMode(const Document* document, int32_t mode)
{
    if (BorrowState* state = StateOf(document, false))
        state->mode = mode;
}

bool LendsWindow(const Document* document, const ViewEntry* child)
{
    const BorrowState* state = StateOf(document, false);
    if (state == nullptr || child == nullptr || child->GetWindow() == nullptr)
        return false;
    return (child->kind == kDesignViewKind && child->GetWindow() == state->designWindow)
        || (child->kind == kTumbleEditorKind && child->GetWindow() == state->tumbleWindow);
}

// The controllers from the front: the current one, then the newest first.
std::vector<ViewEntry*> FrontOrder(const Document* document)
{
    std::vector<ViewEntry*> order;
    if (document->current != nullptr)
        order.push_back(document->current);
    for (auto it = document->children.rbegin(); it != document->children.rend(); ++it)
        if (*it != document->current)
            order.push_back(*it);
    return order;
}

// The controller leaves the document without touching the window it showed in.
void CloseController(Document* document, ViewEntry* child)
{
    auto& children = document->children;
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
    if (document->current == child)
        document->current = nullptr;
    child->ForgetWindow();
    delete child;
}

// What an editor left in a window goes with it.
void DestroyPanesIn(Window* window)
{
    while (!window->Panes().empty()) {
        Pane* pane = window->Panes().front();
        window->RemovePane(pane);
        delete pane;
    }
}

void SetAside(Window* window, std::vector<Pane*>* saved)
{
    saved->clear();
    while (!window->Panes().empty()) {
        Pane* pane = window->Panes().front();
        window->RemovePane(pane);
        saved->push_back(pane);
    }
}

// One level given back: the editor in the window closes, the lender's panes come back. False
// when that level has nothing lent, or lent another window.
bool RestoreOne(Document* document, bool tumble, Window* window, bool quiet)
{
    BorrowState* state = StateOf(document, false);
    if (state == nullptr)
        return false;
    Window*& borrowed = tumble ? state->tumbleWindow : state->designWindow;
    if (borrowed == nullptr)
        return false;
    if (window == nullptr)
        window = borrowed;
    if (window != borrowed)
        return false;
    for (ViewEntry* child : FrontOrder(document))
        if (WindowOf(child) == window && !LendsWindow(document, child)) {
            CloseController(document, child);
            break;
        }
    // The editor may have asked a question on its way: the state is looked up afresh.
    state = StateOf(document, false);
    if (state == nullptr || (tumble ? state->tumbleWindow : state->designWindow) != window)
        return true;
    Window*& lent = tumble ? state->tumbleWindow : state->designWindow;
    std::vector<Pane*> panes;
    panes.swap(tumble ? state->tumblePanes : state->designPanes);
    lent = nullptr;
    DestroyPanesIn(window);
    for (Pane* pane : panes)
        window->AddPane(pane);
    window->Resized();
    for (ViewEntry* child : std::vector<ViewEntry*>(document->children))
        if (WindowOf(child) == window)
            child->SetTitle(nullptr);
    if (tumble)
        window->SetTitle("Tumble Editor");
    if (!quiet) {
        // The view takes up its palettes again only when its window is the one in front: with
        // another window active (the walk window) they would stand over that one.
        FrameWindow* frame = window->Owner();
        if (window->GetHWND() != nullptr && IsWindowEnabled(window->GetHWND())
            && (frame == nullptr || GetActiveWindowObject(frame) == window))
            window->Activated();
        PostFrameCommand(kCommandArrowChosen);
    }
    return true;
}

// Every level of the window given back (all windows with null), quietly: the windows are about
// to close.
void GiveBackBeforeClosing(Document* document, void* window)
{
    BorrowState* state = StateOf(document, false);
    if (state == nullptr)
        return;
    auto* w = static_cast<Window*>(window);
    if (state->tumbleWindow != nullptr && (w == nullptr || state->tumbleWindow == w))
        RestoreOne(document, true, state->tumbleWindow, true);
    state = StateOf(document, false);
    if (state != nullptr && state->designWindow != nullptr
        && (w == nullptr || state->designWindow == w))
        RestoreOne(document, false, state->designWindow, true);
    state = StateOf(document, false);
    if (state == nullptr)
        return;
    state->mode = state->tumbleWindow != nullptr ? kBorrowTumble
        : state->designWindow != nullptr         ? kBorrowDesign
                                                 : kBorrowNone;
    Settle(document);
}

// Closing a lent window closes the editor in it: the window goes back to its lender, one editor
// for each close, as its return button would.
bool GiveBackOnClose(Window* window)
{
    auto* frame = window != nullptr ? dynamic_cast<DocumentFrame*>(window->Owner()) : nullptr;
    auto* held = frame != nullptr ? dynamic_cast<DesignFrameDocument*>(frame->GetDocument()) : nullptr;
    Document* document = held != nullptr ? held->Model() : nullptr;
    if (!IsBorrowedWindow(document, window))
        return false;
    BorrowState* state = StateOf(document, false);
    if (state->tumbleWindow == window) {
        RestoreOne(document, true, window, false);
        state = StateOf(document, false);
        if (state != nullptr)
            state->mode = state->designWindow != nullptr ? kBorrowDesign : kBorrowNone;
    } else if (RestoreOne(document, false, window, false)) {
        SetMode(document, kBorrowNone);
    }
    Settle(document);
    return true;
}

} // namespace

Window* CreateWindowByKind(Document* document, int32_t kind)
{
    if (document == nullptr
        || (kind != kSurfaceEditorKind && kind != kTumbleEditorKind && kind != kLightingWindowKind))
        return nullptr;
    for (ViewEntry* child : FrontOrder(document)) {
        Window* window = WindowOf(child);
        if (window == nullptr || window->GetHWND() == nullptr || LendsWindow(document, child))
            continue;
        switch (child->kind) {
        case kSurfaceEditorKind:
            // The open surface editor makes way for the new editor in its window.
            CloseController(document, child);
            DestroyPanesIn(window);
            return window;
        case kTumbleEditorKind: {
            // The tumble editor's Slices windoid goes out of sight while it lends.
            child->WindowActivated(0);
            BorrowState* state = StateOf(document, true);
            SetAside(window, &state->tumblePanes);
            state->tumbleWindow = window;
            state->mode = kBorrowTumble;
            return window;
        }
        case kDesignViewKind: {
            child->WindowActivated(0);
            if (auto* view = dynamic_cast<DesignWindowChild*>(child))
                view->HidePalettes();
            BorrowState* state = StateOf(document, true);
            SetAside(window, &state->designPanes);
            state->designWindow = window;
            state->mode = kBorrowDesign;
            return window;
        }
        default:
            break;
        }
    }
    return nullptr;
}

void SetBorrowMode(Document* document, int32_t mode)
{
    if (BorrowState* state = StateOf(document, true)) {
        state->mode = mode;
        Settle(document);
    }
}

int32_t GetBorrowMode(const Document* document)
{
    const BorrowState* state = StateOf(document, false);
    return state != nullptr ? state->mode : kBorrowNone;
}

Window* FindPaneWindow(const Document* document, int32_t kind)
{
    if (document == nullptr)
        return nullptr;
    for (ViewEntry* child : FrontOrder(document))
        if (child->kind == kind)
            return WindowOf(child);
    return nullptr;
}

bool IsBorrowedWindow(const Document* document, const Window* window)
{
    const BorrowState* state = StateOf(document, false);
    return state != nullptr && window != nullptr
        && (state->designWindow == window || state->tumbleWindow == window);
}

void ReturnBorrowedWindow(Document* document, Window* window)
{
    BorrowState* state = StateOf(document, false);
    if (state == nullptr)
        return;
    switch (state->mode) {
    case kBorrowTumble:
        RestoreOne(document, true, window, false);
        // The mode steps down even when nothing matched.
        SetMode(document, kBorrowDesign);
        break;
    case kBorrowBoth: {
        Window* w = window != nullptr ? window : state->tumbleWindow;
        RestoreOne(document, true, w, false);
        if (RestoreOne(document, false, w, false))
            SetMode(document, kBorrowNone);
        break;
    }
    case kBorrowDesign:
        if (RestoreOne(document, false, window, false))
            SetMode(document, kBorrowNone);
        break;
    default:
        break;
    }
    Settle(document);
}

ReturnPalettePane::ReturnPalettePane(Document* document, PaletteOwner* owner, int cellWidth)
    : document_(document)
{
    group_ = new ReturnButtonGroup();
    group_->Init();
    group_->SetOwner(owner);
    if (cellWidth > 0)
        group_->SetCellWidth(cellWidth);
    SetPalette(group_);
    SetPlacement(nullptr, 0);
}

void ReturnPalettePane::Pressed()
{
    group_->Reset();
    Refresh(kDrawWhole);
    PostFrameCommand(kCommandReturn);
}

int ReturnPalettePane::DoCommand(int32_t code, int32_t arg)
{
    if (code != kCommandReturn)
        return ToolPalettePane::DoCommand(code, arg);
    Window* window = lent_ != nullptr ? lent_ : GetWindow();
    if (window == nullptr || !IsBorrowedWindow(document_, window))
        return 0;
    // This pane goes with the editor: nothing of it is touched after the return.
    ReturnBorrowedWindow(document_, window);
    return 1;
}

bool DesignWindowing::LendsWindow(const Document* document, const ViewEntry* child)
{
    return ::LendsWindow(document, child);
}

void DesignWindowing::GiveBackBorrowedWindows(Document* document, void* window)
{
    GiveBackBeforeClosing(document, window);
}

bool DesignWindowing::TakeWindowClose(Window* window) { return GiveBackOnClose(window); }
