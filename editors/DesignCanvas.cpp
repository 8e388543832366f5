/*
 * Draws a document's model in one design view and keeps its outlines, selection handles and
 * observer icon up to date. Each canvas enters itself in a shared list on construction and leaves
 * it on destruction; the list serves to pick view numbers and to invalidate all canvases. Outlines
 * belong to the model's objects, one set per view, and are brought up to date before each drawing
 * by comparing the view's zoom and orientation with those last built. The observer icon can be
 * moved without a full drawing while its recorded place matches the screen. Invalidations can be
 * held back and merged into one.
 */
#include "editors/DesignCanvas.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "editors/DesignViewState.h"
#include "editors/DocumentObserver.h"
#include "editors/ViewPane.h"
#include "framework/PropertyDialogs.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/PtrAt.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"

namespace {

// The live design canvases: each view's number is its slot in every object's outline list, so
// two live views never share one.
std::vector<DesignCanvas*>& LiveCanvases()
{
    // A static inside the function is built on first use, so the list is ready even for a caller
    // that runs during static initialization.
    static std::vector<DesignCanvas*> all;
    return all;
}

// Returns the lowest number no other live canvas holds: with 0, 1 and 3 taken it gives 2. Canvases
// that have no view state yet are passed over.
int32_t FreeViewNumber(const DesignCanvas* self)
{
    for (int32_t n = 0;; n++) {
        const bool taken = std::any_of(
            LiveCanvases().begin(), LiveCanvases().end(), [&](const DesignCanvas* c) {
                return c != self && c->GetViewState() != nullptr && c->GetViewState()->number == n;
            });
        if (!taken)
            return n;
    }
}

// Appends an object before its members, in tree order. Entries of chosen are compared as addresses
// and never followed, so the set may hold pointers to objects that are gone. A member that is not
// a DesignObject is skipped along with whatever lies under it.
void CollectSelected(DesignObject* o, const std::unordered_set<const void*>& chosen,
    std::vector<DesignObject*>* out)
{
    if (chosen.count(o) != 0)
        out->push_back(o);
    for (int32_t i = 0; i < o->CountMembers(); i++)
        if (auto* m = dynamic_cast<DesignObject*>(o->GetMember(i)))
            CollectSelected(m, chosen, out);
}

} // namespace

// The canvas is listed before it has a view state, which is why code walking the list must allow
// for a null one.
DesignCanvas::DesignCanvas() { LiveCanvases().push_back(this); }

// Returns a copy, so canvases made or destroyed later do not change the caller's list.
std::vector<DesignCanvas*> LiveDesignCanvases() { return LiveCanvases(); }

DesignCanvas::~DesignCanvas()
{
    auto& all = LiveCanvases();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // The document's objects keep no outline for a view that is gone.
    if (DesignObject* root = ModelRoot(); root != nullptr && viewState != nullptr)
        root->RemoveViewOutline(viewState);
    if (DesignObject* traces = TraceRoot(); traces != nullptr && viewState != nullptr)
        traces->RemoveViewOutline(viewState);
    if (editList != nullptr)
        editList->Destroy();
}

// ViewCanvas::Init has to leave a view state behind, because the number is stored in it without a
// check. The edit list is made once and survives a second call.
int DesignCanvas::Init(int flags)
{
    const int result = ViewCanvas::Init(flags);
    viewState->number = FreeViewNumber(this);
    if (editList == nullptr)
        editList = DynArray::Create(0, int32_t(sizeof(DesignObject*)), 8);
    return result;
}

// Null when the pane, document or world is missing, or when the world's root is not a
// DesignObject.
DesignObject* DesignCanvas::ModelRoot() const
{
    const DesignDocument* d = ownerPane != nullptr ? ownerPane->document : nullptr;
    return d != nullptr && d->world != nullptr ? dynamic_cast<DesignObject*>(d->world->root)
                                               : nullptr;
}

DesignObject* DesignCanvas::TraceRoot() const
{
    const DesignDocument* d = ownerPane != nullptr ? ownerPane->document : nullptr;
    return d != nullptr ? d->traceRoot : nullptr;
}

void DesignCanvas::EditEntityProperties()
{
    ::EditEntityProperties(editList, ownerPane != nullptr ? ownerPane->document : nullptr);
}

void DesignCanvas::EditProperties()
{
    ::EditObjectProperties(editList, ownerPane != nullptr ? ownerPane->document : nullptr);
}

int DesignCanvas::HasSingleSelection() { return SingleSelectedObject(editList) != nullptr ? 1 : 0; }

void DesignCanvas::Attach(ViewPane* owner)
{
    ViewCanvas::Attach(owner);
    if (DesignObject* root = ModelRoot(); root != nullptr && viewState != nullptr)
        root->BuildOutlines(viewState);
    // KeepOutlinesCurrent compares against these two values to tell whether the outlines still fit
    // the view.
    builtZoom_ = viewState != nullptr ? viewState->GetZoom() : 0;
    builtOrientation_ = viewState != nullptr ? viewState->GetOrientation() : 0;
}

void DesignCanvas::GetContentRect(RECT* out)
{
    const DesignDocument* d = ownerPane != nullptr ? ownerPane->document : nullptr;
    FixedPoint3 lo{0, 0, 0}, hi{0, 0, 0};
    if (d != nullptr)
        d->GetModelBounds(&lo, &hi);
    // A low corner beyond the high one marks bounds that enclose nothing; the base class then
    // supplies the rectangle.
    if (d == nullptr || viewState == nullptr || lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) {
        ScrollPane::GetContentRect(out);
        return;
    }
    // The bounds are a box: in a view along an axis two opposite corners span it.
    const FixedPoint2 a = viewState->ProjectPoint(lo), b = viewState->ProjectPoint(hi);
    // Fixed holds 16 fraction bits, and the rectangle is rounded outward so that it covers partial
    // units: 1.25 goes down to 1 and up to 2, while 2.0 stays 2 both ways. The 64-bit sum keeps
    // values near the top of the range from overflowing.
    auto down = [](Fixed v) { return LONG(v >> 16); };
    auto up = [](Fixed v) { return LONG((int64_t(v) + 0xFFFF) >> 16); };
    // Projection can reverse an axis, so either corner may be the smaller one.
    out->left = down(std::min(a.x, b.x));
    out->right = up(std::max(a.x, b.x));
    out->top = down(std::min(a.y, b.y));
    out->bottom = up(std::max(a.y, b.y));
    ScrollPane::GetContentRect(out);
}

void DesignCanvas::KeepOutlinesCurrent()
{
    DesignObject* root = ModelRoot();
    if (root == nullptr || viewState == nullptr)
        return;
    // Objects added since the last drawing get their outlines here; the others keep theirs.
    for (DesignObject* tree : {root, TraceRoot()}) {
        if (tree == nullptr)
            continue;
        tree->BuildOutlines(viewState);
        // A changed orientation takes precedence, so a tree is rebuilt once even when the zoom
        // changed as well.
        if (viewState->GetOrientation() != builtOrientation_)
            tree->RebuildOutlines(2);
        else if (viewState->GetZoom() != builtZoom_)
            tree->RebuildOutlines(1);
    }
    builtZoom_ = viewState->GetZoom();
    builtOrientation_ = viewState->GetOrientation();
}

// The order is back to front: model, traces, edit handles, observer icon, then the strip. Prints
// and pictures leave out the handles, icon and strip, and pictures leave out the traces too.
void DesignCanvas::DrawContents(int kind)
{
    KeepOutlinesCurrent();
    DesignObject* root = ModelRoot();
    if (root != nullptr && viewState != nullptr) {
        root->DrawTree(viewState);
        // The traces are drawn everywhere but in a picture of the model.
        if (DesignObject* traces = TraceRoot(); traces != nullptr && kind != kDrawPicture)
            traces->DrawTree(viewState);
        if (kind != kDrawPrint && kind != kDrawPicture) {
            // Handles over every outline, so that no object covers them.
            if (editList != nullptr && editList->GetCount() > 0) {
                std::unordered_set<const void*> chosen;
                for (int32_t i = 0; i < editList->GetCount(); i++)
                    chosen.insert(PtrAt<DesignObject>(editList, i));
                // Only objects still in the model: the list may name one removed since.
                std::vector<DesignObject*> selected;
                CollectSelected(root, chosen, &selected);
                for (DesignObject* o : selected)
                    o->DrawEditHandles(viewState);
            }
            // No null test is needed: a root was found, and ModelRoot finds one only through a
            // pane with a document.
            const DesignDocument* d = ownerPane->document;
            if (d->observer != nullptr) {
                DocumentObserver(d->observer).DrawIcon(viewState);
                // Records what the screen now shows, which RedrawObserver needs to decide whether
                // the icon can be moved in place.
                iconShown_ = true;
                iconPosition_ = d->observer->position;
                iconAngles_ = d->observer->orientation;
            }
        }
        PortSetPenMode(7);
        PortSetPattern(1);
        PortSetForeColor(RGB16{0, 0, 0});
    }
    if (kind != kDrawPrint && kind != kDrawPicture) {
        RedrawStrip();
        PortSetPenMode(7);
        PortSetPattern(1);
        PortSetForeColor(RGB16{0, 0, 0});
    }
    ViewCanvas::DrawContents(kind);
}

// Moves the observer icon after the observer has changed place, without redrawing the model where
// possible. It does nothing when the icon already stands at the current position and angles.
void DesignCanvas::RedrawObserver()
{
    const DesignDocument* d = ownerPane != nullptr ? ownerPane->document : nullptr;
    if (d == nullptr || d->observer == nullptr || viewState == nullptr || hwnd_ == nullptr)
        return;
    const ObserverPlacement* p = d->observer;
    if (iconShown_ && iconPosition_ == p->position && iconAngles_ == p->orientation)
        return;
    // Drawn twice in XOR the old icon goes: only where the screen shows it at the previous
    // place. Anything else (several moves since, a drawing owed) takes a whole drawing.
    if (!iconShown_ || !(iconPosition_ == p->previousPosition)
        || !(iconAngles_ == p->previousOrientation) || !IsWindowVisible(hwnd_)) {
        // With the flag cleared, further moves also ask for a whole drawing until DrawContents has
        // shown the icon again.
        iconShown_ = false;
        Invalidate();
        return;
    }
    // Drawing goes to the focused pane's device context, so this canvas takes the focus for the
    // moment and gives it back at the end.
    Pane* before = GetFocusedPane();
    Focus();
    if (GetCurrentDC() != nullptr) {
        DocumentObserver(d->observer).DrawIconWithPrevious(viewState);
        // Must follow the drawing, so that the next move compares against the icon now on screen.
        iconPosition_ = p->position;
        iconAngles_ = p->orientation;
    } else {
        iconShown_ = false;
        Invalidate();
    }
    if (before != nullptr && before != this)
        before->Focus();
}

namespace {
// Number of HeldCanvasInvalidation objects alive; while it is above zero, requests are just noted
// in the flag below.
int g_invalidationHolds = 0;
bool g_invalidationAsked = false;
} // namespace

void InvalidateDesignCanvases()
{
    if (g_invalidationHolds > 0) {
        g_invalidationAsked = true;
        return;
    }
    for (DesignCanvas* c : LiveCanvases())
        c->Invalidate();
}

// Invalidates the canvases showing this world, and also those without a document. A null world
// means all canvases. During a hold the world is not remembered, so the release invalidates every
// canvas.
void InvalidateDesignCanvasesOf(const World* world)
{
    if (world == nullptr || g_invalidationHolds > 0) {
        InvalidateDesignCanvases();
        return;
    }
    for (DesignCanvas* c : LiveCanvases()) {
        const DesignDocument* d
            = c->GetOwnerPane() != nullptr ? c->GetOwnerPane()->document : nullptr;
        if (d == nullptr || d->world == world)
            c->Invalidate();
    }
}

HeldCanvasInvalidation::HeldCanvasInvalidation() { g_invalidationHolds++; }

// Holds nest, and the last one to end does the work: three requests under two nested holds give
// one invalidation, when the count reaches 0. Without a request nothing is invalidated.
HeldCanvasInvalidation::~HeldCanvasInvalidation()
{
    if (--g_invalidationHolds > 0 || !g_invalidationAsked)
        return;
    // Cleared so that a later hold without requests of its own does not invalidate again.
    g_invalidationAsked = false;
    InvalidateDesignCanvases();
}
